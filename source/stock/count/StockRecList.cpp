/*
 * Sets up and fills the read-only grids of stored counts: a filtered list of headers and the lines
 * of one count, and also reads a count's project and depot. The setup functions fix the column
 * order that the loaders address by index, so they have to run first. A count's number, kept as
 * the data of its list row, is the key for the line and place queries. The functions that query
 * first ensure the schema of the table they read.
 */
#include "stock/count/StockRecList.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "stock/count/CountTables.h"
#include "stock/count/ProResWarningMan.h"
#include "toolkit/GridSetup.h"

#include <QTime>

using namespace senvara::db;
using namespace senvara::platform;

namespace senvara::count {

namespace {

// Columns from firstNumber to lastNumber, both included, become numeric with three decimals.
// Passing -1 for both makes them all text, as no index from 0 up is at most -1.
void AddColumns(TdxTreeList &grid, const QStringList &captions, int firstNumber, int lastNumber)
{
    grid.clearColumns();
    for (int c = 0; c < captions.size(); ++c) {
        const bool numeric = c >= firstNumber && c <= lastNumber;
        TdxTreeListColumn *col = grid.addColumn(captions[c], numeric ? TdxColumnKind::Currency : TdxColumnKind::Text);
        col->setReadOnly(true);
        if (numeric) {
            col->setDecimalPlaces(3);
            col->setTag(1);
        }
    }
    // Shades every second row, starting with index 1; a selected row keeps its selection colour.
    grid.OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
}

} // namespace

void SetupCountListGrid(TdxTreeList &grid)
{
    AddColumns(grid,
               {QStringLiteral("盘点编号"), QStringLiteral("盘点项目"), QStringLiteral("盘点人"),
                QStringLiteral("盘点时间"), QStringLiteral("备注")},
               -1, -1);
    grid.setShowFooter(true);
}

void SetupCountListLineGrid(TdxTreeList &grid)
{
    // The numeric range runs from the book quantity to the amount, so a column inserted between
    // them becomes numeric as well.
    AddColumns(grid,
               {QStringLiteral("序号"), QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("规格"),
                QStringLiteral("单位"), QStringLiteral("库存数量"), QStringLiteral("实际数量"),
                QStringLiteral("盘盈数量"), QStringLiteral("平均价"), QStringLiteral("实际金额")},
               llStockNum, llTotal);
}

bool LoadCountList(TIntfDbOp &db, const TCountListFilter &filter, TdxTreeList &grid)
{
    grid.clearNodes();
    TIoTable::Create<TCheckTable>(&db)->EnsureSchema();
    const TSqlDialect &dialect = db.Dialect();
    // The left join keeps counts whose project has no row, with an empty name. The condition 1=1
    // lets each filter below start with AND, whichever comes first.
    QString sql = QStringLiteral("SELECT A.CHECKNO,B.NAME AS PRONAME,A.WORKERS,A.BEGINDATE,A.REMARK FROM tbCheck A "
                                 "LEFT JOIN tbProjectInfo B ON A.PRONO=B.PRONO WHERE 1=1");
    QVariantList params;
    if (!filter.CheckNo.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ") + dialect.ILikeExpr(QStringLiteral("A.CHECKNO"));
        params << TSqlDialect::LikePattern(filter.CheckNo.trimmed());
    }
    // The project must match exactly, while number and worker are searched by pattern. Parameters
    // are appended in the order of their conditions, which has to stay so.
    if (!filter.ProNo.isEmpty()) {
        sql += QStringLiteral(" AND A.PRONO=?");
        params << filter.ProNo;
    }
    if (!filter.Workers.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND ") + dialect.ILikeExpr(QStringLiteral("A.WORKERS"));
        params << TSqlDialect::LikePattern(filter.Workers.trimmed());
    }
    if (filter.From.isValid()) {
        sql += QStringLiteral(" AND A.BEGINDATE>=?");
        params << TIntfDbOp::DateTimeParam(QDateTime(filter.From, QTime(0, 0)));
    }
    if (filter.To.isValid()) {
        sql += QStringLiteral(" AND A.BEGINDATE<?");
        // The upper bound is midnight after the last day and is itself excluded: with To on the
        // 30th, a count at 18:00 that day is listed and one at 00:00 on the next is not.
        params << TIntfDbOp::DateTimeParam(QDateTime(filter.To.addDays(1), QTime(0, 0)));
    }
    sql += QStringLiteral(" ORDER BY A.BEGINDATE DESC, A.CHECKNO DESC");
    // On failure the grid is already empty, and returning before beginUpdate leaves no update
    // open.
    auto rows = db.OpenQuery(sql, params);
    if (!rows)
        return false;
    grid.beginUpdate();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TdxTreeListNode *node = grid.add();
        const QString checkNo = rows->Value(QStringLiteral("CHECKNO")).toString();
        node->setValue(clCheckNo, checkNo);
        node->setValue(clProName, rows->Value(QStringLiteral("PRONAME")).toString());
        node->setValue(clWorkers, rows->Value(QStringLiteral("WORKERS")).toString());
        node->setValue(
            clDate,
            rows->Value(QStringLiteral("BEGINDATE")).toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")));
        node->setValue(clRemark, rows->Value(QStringLiteral("REMARK")).toString());
        // The number is also kept as node data, so the row can be identified without reading its
        // cell text.
        node->setData(checkNo);
    }
    grid.endUpdate();
    toolkit::PrepareTreeList(&grid);
    return true;
}

bool LoadCountListLines(TIntfDbOp &db, const QString &checkNo, TdxTreeList &grid,
                        const std::function<TMaterialTexts(const QString &resId)> &lookup)
{
    grid.clearNodes();
    // No number means no count is chosen, which gives an empty grid and not a failure.
    if (checkNo.isEmpty())
        return true;
    TIoTable::Create<TCheckDetailTable>(&db)->EnsureSchema();
    auto rows = db.OpenQuery(
        QStringLiteral("SELECT RESID,STOCKNUM,INVENTORYNUM,AVGPRICE FROM tbCheckDetail WHERE CHECKNO=? ORDER BY SEQ"),
        {checkNo});
    if (!rows)
        return false;
    grid.beginUpdate();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TdxTreeListNode *node = grid.add();
        const QString resId = rows->Value(QStringLiteral("RESID")).toString();
        // The line stores only the material's ID. Without a lookup the texts stay empty, but the
        // quantities are still listed.
        const TMaterialTexts m = lookup ? lookup(resId) : TMaterialTexts{};
        const double book = rows->Value(QStringLiteral("STOCKNUM")).toDouble();
        const double counted = rows->Value(QStringLiteral("INVENTORYNUM")).toDouble();
        // The row is already added, so the count gives 1 for the first line.
        node->setValue(llSeq, grid.count());
        node->setValue(llResNo, m.ResNo);
        node->setValue(llName, m.Name);
        node->setValue(llSpec, m.Spec);
        node->setValue(llUnt, m.Unt);
        node->setValue(llStockNum, book);
        node->setValue(llInventoryNum, counted);
        // Positive for a surplus, negative for a shortage. With 10 on the books, 8 counted and a
        // price of 5, the difference is -2 and the amount below is 40, as it values the counted
        // quantity.
        node->setValue(llProfit, counted - book);
        const double price = rows->Value(QStringLiteral("AVGPRICE")).toDouble();
        node->setValue(llAvgPrice, price);
        node->setValue(llTotal, counted * price);
    }
    grid.endUpdate();
    toolkit::PrepareTreeList(&grid);
    return true;
}

// Both results are cleared first, so an unknown number or a failed query leaves them empty and not
// with the caller's earlier values.
void ReadCountPlace(TIntfDbOp &db, const QString &checkNo, QString &proNo, QString &libNo)
{
    proNo.clear();
    libNo.clear();
    TIoTable::Create<TCheckTable>(&db)->EnsureSchema();
    auto row = db.OpenQuery(QStringLiteral("SELECT PRONO,LIBNO FROM tbCheck WHERE CHECKNO=?"), {checkNo});
    if (!row || row->IsEmpty())
        return;
    proNo = row->Value(QStringLiteral("PRONO")).toString().trimmed();
    libNo = row->Value(QStringLiteral("LIBNO")).toString().trimmed();
}

} // namespace senvara::count
