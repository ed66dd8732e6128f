/*
 * Turns stock-in and return lines into price rows and lays them out in a grid. OpenLines runs the
 * statement with the filters; ReadPriceAnalysis then gathers its lines in a hash of groups, each
 * holding running sums and its distinct prices. After the last line the groups that have a price
 * are sorted, numbered and flattened to one row per price. SetUpPriceGrid has to run before
 * FillPriceGrid, which writes cells by the column positions laid down there.
 */
#include "settlement/PriceAnalysis.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "purchase/MaterialSums.h"
#include "purchase/PurchaseQuery.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace senvara::platform;

namespace senvara::settlement {

namespace {

// Two prices are one price when they agree to this many decimals (a float read back may differ in its last bits).
constexpr double kPriceScale = 1e6;

// Gives the price as a whole number of millionths, fit to be part of a text key. 12.5 and
// 12.5000001 both give 12500000. Rounding matters: cutting off would turn a price read back a hair
// under 12.5 into 12499999.
qint64 PriceKey(double price)
{
    return qint64(std::llround(price * kPriceScale));
}

// The lines of the search: each with its document's project, kind, supplier and date, and the material's texts.
// One statement; the projects, categories and texts are all bound values.
std::unique_ptr<TDataSet> OpenLines(db::TIntfDbOp *db, const TPriceSearchRec &search)
{
    // the projects as the cost analyses take them for this viewer, their numbers bound as a table
    TSearchRec projects;
    projects.ProjectNo = search.ProNo.trimmed();
    const purchase::TProjectScope scope =
        purchase::ProjectListScope(CostProjectNumbers(CostProjects(db, projects, search.Viewer)));
    // the category walk is recursive: the statement's WITH says so before the project table
    QString with = scope.With;
    // Values are bound by position. The scope's come first because its WITH text opens the
    // statement; each later value has to be appended in the order its question mark appears.
    QVariantList params = scope.Params;
    const QString categoryId = search.CategoryId.trimmed();
    // The scope's own leading "WITH " is cut off so that RECURSIVE can stand behind a new one,
    // which relies on the scope text starting with that word and one blank. CATS then follows as a
    // further table.
    if (!categoryId.isEmpty()) {
        // UNION drops a category met twice, so a parent loop ends the walk
        with = QStringLiteral("WITH RECURSIVE ") + with.trimmed().mid(QStringLiteral("WITH ").size()) +
               QStringLiteral(", CATS(ID) AS (SELECT CAST(? AS VARCHAR(50)) UNION SELECT CAST(C.ID AS VARCHAR(50)) "
                              "FROM tbResIndex C JOIN CATS P ON C.PARENTID=P.ID) ");
        // The category's question mark stands in the WITH, so its value goes in ahead of those of
        // the WHERE conditions.
        params << categoryId;
    }
    // ReadPriceAnalysis reads these columns by position, 0 for PRONO up to 13 for RESTYPE, so a
    // change in their order has to be made there too. The left joins keep a line whose supplier or
    // material record is gone; the joined texts are then null.
    QString sql =
        with + QStringLiteral("SELECT A.PRONO, A.KIND, A.SUPPLIERSID, D.COMPANYNAME, A.INLIBDATE, B.RESID, B.QUANTITY, "
                              "B.PRICE, B.BRAND, R.RESNO, R.NAME, R.SPEC, R.UNT, R.RESTYPE "
                              "FROM tbInLib A JOIN tbInLibDetail B ON A.INLIBNO=B.INLIBNO "
                              "LEFT JOIN tbSuppliers D ON D.ID=A.SUPPLIERSID "
                              "LEFT JOIN tbResource R ON R.ID=B.RESID "
                              "WHERE A.KIND IN (1,2) AND B.QUANTITY<>0");
    // without a picked project a viewer of every project reads every project's stock-ins, a deleted project's too
    if (!search.ProNo.trimmed().isEmpty() || !SeesAllProjects(search.Viewer))
        sql += QStringLiteral(" AND A.PRONO IN (SELECT PRONO FROM SCOPE)");
    // Filters on the document's supplier whether or not the result is split by supplier.
    if (!search.SupplierId.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND A.SUPPLIERSID=?");
        params << search.SupplierId.trimmed();
    }
    if (search.Dates)
        purchase::AddDayBounds(sql, params, QStringLiteral("A.INLIBDATE"), search.Begin, search.End);
    // A line without a material record has a null category here and drops out as soon as a
    // category is chosen.
    if (!categoryId.isEmpty())
        sql += QStringLiteral(" AND R.RESINDEXID IN (SELECT ID FROM CATS)");
    purchase::AddLikeConditions(db->Dialect(), sql, params, {{"R.RESNO", search.ResNo}, {"R.NAME", search.ResName}});
    // in the order the lines were taken in: the first line of a price gives its brand, the days come in order
    sql += QStringLiteral(" ORDER BY A.INLIBDATE, A.INLIBNO, B.SEQ");
    std::unique_ptr<TDataSet> ds = db->OpenQuery(sql, params);
    // A missing data set becomes an exception, so the caller can use the result without testing
    // it.
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    return ds;
}

// Reads the whole project register once, so the loop over the lines needs no query per project. If
// two numbers are equal after trimming, the later name wins.
QHash<QString, QString> ProjectNames(db::TIntfDbOp *db)
{
    QHash<QString, QString> names;
    std::unique_ptr<TDataSet> ds = db->OpenQuery(QStringLiteral("SELECT PRONO, NAME FROM tbProjectInfo"), {});
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    for (ds->First(); !ds->Eof(); ds->Next())
        names.insert(ds->Value(0).toString().trimmed(), ds->Value(1).toString().trimmed());
    return names;
}

// One material (of one project): its sums and its prices.
struct TGroup {
    TPriceRow head; // the material's texts and project
    double boughtQty = 0, boughtAmount = 0, returnedQty = 0, returnedAmount = 0;
    // Marks that a bought line was seen. maxPrice and minPrice start at 0, so without it a single
    // purchase at 8 would report a lowest price of 0.
    bool anyBought = false;
    double maxPrice = 0, minPrice = 0;
    QList<TPriceRow> prices;
    // Holds positions rather than pointers, because appending to prices may move its rows in
    // memory.
    QHash<QString, int> priceIndex; // supplier + price -> index in prices
};

} // namespace

QList<TPriceRow> ReadPriceAnalysis(db::TIntfDbOp *db, const TPriceSearchRec &search)
{
    if (!db || !db->IsConnected())
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    std::unique_ptr<TDataSet> ds = OpenLines(db, search);
    // The names are read only for the split by project; otherwise the hash is empty and every
    // project name stays blank.
    const QHash<QString, QString> projectNames = search.ByProject ? ProjectNames(db) : QHash<QString, QString>();

    QHash<QString, TGroup> groups;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString resId = ds->Value(5).toString().trimmed();
        // A line that names no material belongs to no group and counts nowhere.
        if (resId.isEmpty())
            continue;
        const QString proNo = search.ByProject ? ds->Value(0).toString().trimmed() : QString();
        // The line break keeps the two parts apart, so 1 with project 23 and 12 with project 3 do
        // not run together. Without the split proNo is empty, and the lines of all projects meet
        // in one group.
        const QString groupKey = purchase::SumKey(resId) + QLatin1Char('\n') + proNo;
        auto it = groups.find(groupKey);
        if (it == groups.end()) {
            // The first line of a group supplies the texts of its head, which is later copied into
            // each of the group's rows.
            TGroup g;
            g.head.ResID = resId;
            g.head.ResNo = ds->Value(9).toString().trimmed();
            g.head.Name = ds->Value(10).toString().trimmed();
            g.head.Spec = ds->Value(11).toString().trimmed();
            g.head.Unt = ds->Value(12).toString().trimmed();
            g.head.ResType = ds->Value(13).toString().trimmed();
            g.head.ProNo = proNo;
            g.head.ProName = projectNames.value(proNo);
            it = groups.insert(groupKey, g);
        }
        // A reference, because the sums have to land in the group held by the hash and not in a
        // copy.
        TGroup &g = *it;
        const double qty = ds->Value(6).toDouble();
        const double price = ds->Value(7).toDouble();
        // A return only feeds the returned sums and never touches the prices, so a material with
        // nothing but returns ends up without a row. The statement admits kinds 1 and 2 only, so
        // what passes this test is a bought line.
        if (ds->Value(1).toInt() == 2) {
            g.returnedQty += qty;
            g.returnedAmount += qty * price;
            continue;
        }
        // The sums and extremes are updated before the supplier test below. Moved after it, lines
        // of unregistered suppliers would be lost from the average, highest and lowest price.
        g.boughtQty += qty;
        g.boughtAmount += qty * price;
        g.maxPrice = g.anyBought ? std::max(g.maxPrice, price) : price;
        g.minPrice = g.anyBought ? std::min(g.minPrice, price) : price;
        g.anyBought = true;

        // Both stay blank without the split, so the same price from two suppliers shares one key
        // and one row.
        QString supplierId, supplier;
        if (search.BySupplier) {
            // a supplier the register no longer has lists no price
            if (ds->Value(3).isNull())
                continue;
            supplierId = ds->Value(2).toString().trimmed();
            supplier = ds->Value(3).toString().trimmed();
        }
        const QString day = TSqlDialect::DateTimeFromValue(ds->Value(4)).date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString priceKey = supplierId + QLatin1Char('\n') + QString::number(PriceKey(price));
        const auto at = g.priceIndex.constFind(priceKey);
        if (at == g.priceIndex.cend()) {
            TPriceRow row;
            row.SupplierId = supplierId;
            row.Supplier = supplier;
            row.Price = price;
            row.Brand = ds->Value(8).toString().trimmed();
            row.Dates << day;
            // Stored before the append, while the size still equals the position the new row will
            // take.
            g.priceIndex.insert(priceKey, int(g.prices.size()));
            g.prices << row;
        } else if (!g.prices[*at].Dates.contains(day)) {
            g.prices[*at].Dates << day;
        }
    }

    // These point into groups, so the hash must not change until the rows are built. Groups
    // without a price are left out before numbering, which keeps the numbers free of gaps.
    QList<TGroup *> ordered;
    for (TGroup &g : groups)
        if (!g.prices.isEmpty())
            ordered << &g;
    // A hash has no dependable order. Identifier and project number break ties between equal or
    // blank material numbers, so the same data gives the same order each time.
    std::sort(ordered.begin(), ordered.end(), [](const TGroup *a, const TGroup *b) {
        if (a->head.ResNo != b->head.ResNo)
            return a->head.ResNo < b->head.ResNo;
        if (a->head.ResID != b->head.ResID)
            return a->head.ResID < b->head.ResID;
        return a->head.ProNo < b->head.ProNo;
    });
    QList<TPriceRow> rows;
    int seq = 0;
    for (TGroup *g : ordered) {
        // Counts groups, not rows: a material with three prices followed by one with two gives 1,
        // 1, 1, 2, 2.
        ++seq;
        const double netQty = g->boughtQty - g->returnedQty;
        // Buying 10 at 5 and 10 at 7, then returning 4 at 5, gives (120 - 20) / 16 = 6.25, while
        // the highest stays 7 and the lowest 5. A net quantity of 0 gives 0 instead of a division
        // by zero.
        const double average = netQty == 0 ? 0 : (g->boughtAmount - g->returnedAmount) / netQty;
        // Sorting moves the prices in place, so the positions in priceIndex no longer hold from
        // here on.
        std::sort(g->prices.begin(), g->prices.end(), [](const TPriceRow &a, const TPriceRow &b) {
            if (a.Supplier != b.Supplier)
                return a.Supplier < b.Supplier;
            if (a.SupplierId != b.SupplierId)
                return a.SupplierId < b.SupplierId;
            return a.Price < b.Price;
        });
        for (const TPriceRow &price : std::as_const(g->prices)) {
            // Starts from the head for the material and project texts, then adds the group's
            // figures and the fields of this one price.
            TPriceRow row = g->head;
            row.Seq = seq;
            row.AvgPrice = average;
            row.MaxPrice = g->maxPrice;
            row.MinPrice = g->minPrice;
            row.SupplierId = price.SupplierId;
            row.Supplier = price.Supplier;
            row.Brand = price.Brand;
            row.Price = price.Price;
            row.Dates = price.Dates;
            rows << row;
        }
    }
    return rows;
}

void SetUpPriceGrid(TdxTreeList *grid)
{
    grid->clearColumns();
    // The order has to match TPriceColumn, from paSeq at 0 to paDates at 13: the widths below and
    // FillPriceGrid address the columns by those values.
    purchase::AddQueryColumns(grid, {{"序号", "Seq", false},
                                     {"材料编号", "ResNo", false},
                                     {"材料名称", "Name", false},
                                     {"规格", "Spec", false},
                                     {"单位", "Unt", false},
                                     {"材料类别", "ResType", false},
                                     {"项目名称", "ProName", false},
                                     {"平均价", "AvgPrice", true},
                                     {"最高价", "MaxPrice", true},
                                     {"最低价", "MinPrice", true},
                                     {"供应商", "Supplier", false},
                                     {"品牌", "Brand", false},
                                     {"单价", "Price", true},
                                     {"时间", "Dates", false}});
    // room for the texts (时间 lists several days) within a screen's width
    const std::pair<int, int> widths[] = {{paSeq, 45},      {paResNo, 90},    {paName, 120},     {paSpec, 100},
                                          {paUnt, 45},      {paResType, 90},  {paProName, 110},  {paAvgPrice, 80},
                                          {paMaxPrice, 80}, {paMinPrice, 80}, {paSupplier, 130}, {paBrand, 80},
                                          {paPrice, 80},    {paDates, 200}};
    for (const auto &[column, width] : widths)
        grid->column(column)->setWidth(width);
    // the rows of one material stay together under its number
    grid->setOption(aoAutoSort, false);
    // Any sort handler set up to this point is dropped as well, so this comes after the columns
    // are added.
    grid->OnColumnSorted = nullptr;
}

void FillPriceGrid(TdxTreeList *grid, const QList<TPriceRow> &rows)
{
    grid->beginUpdate();
    grid->clearNodes();
    for (const TPriceRow &r : rows) {
        TdxTreeListNode *node = grid->add();
        node->setValue(paSeq, QString::number(r.Seq));
        node->setValue(paResNo, r.ResNo);
        node->setValue(paName, r.Name);
        node->setValue(paSpec, r.Spec);
        node->setValue(paUnt, r.Unt);
        node->setValue(paResType, r.ResType);
        node->setValue(paProName, r.ProName);
        // Prices go in as numbers, not as text, which leaves the decimals shown to the column.
        node->setValue(paAvgPrice, r.AvgPrice);
        node->setValue(paMaxPrice, r.MaxPrice);
        node->setValue(paMinPrice, r.MinPrice);
        node->setValue(paSupplier, r.Supplier);
        node->setValue(paBrand, r.Brand);
        node->setValue(paPrice, r.Price);
        node->setValue(paDates, r.Dates.join(QLatin1Char(';')));
    }
    grid->endUpdate();
}

} // namespace senvara::settlement
