/*
 * Builds a material ledger for printing: a master row per material and, below it, its stock
 * movements with running quantity and amount. PrepareData sets the template, has FillData fill
 * both target tables and registers them under the names 材料表 and 明细表. FillData applies one filter
 * to two queries, the materials and a union of the movement kinds, then regroups the movements by
 * material and day before it writes rows. The movement query stays open as a random-access source,
 * so its row order must not change between grouping and writing.
 */
#include "reports/RptResDetailReceipt.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/SqlDialect.h"
#include "reports/RptDocumentReceipt.h"
#include "ledger/MovementKinds.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <cmath>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::reports {

namespace {

// The column of the ledger that shows a movement of these kind texts; other kinds go to 其他收入 / 其他发出.
struct TLedgerColumn {
    const char *kind;
    const char *field;
};
// Matched by exact text against KINDNAME, which is the row's own RECKIND when that is filled. A
// kind that is renamed or missing here lands in 其他收入 or 其他发出.
const TLedgerColumn kLedgerColumns[] = {{"入库", "入库"}, {"甲供入库", "甲供入库"}, {"甲供退货", "甲供退货"},
                                        {"领料", "出库"}, {"调拨入库", "调入"},     {"调拨出库", "调出"}};
const char *const kStringDetailFields[] = {"RESID", "日期", "单号", "摘要", "制单人"};
const char *const kNumberDetailFields[] = {"实际单价", "入库",     "调入", "甲供入库", "出库",     "甲供退货", "调出",
                                           "结存数量", "结存金额", "数量", "金额",     "其他收入", "其他发出"};

// The number and name columns of a document's header table: those of its document print, or of a document
// that prints from its form only.
QPair<QString, QString> NameColumns(const QString &headerTable)
{
    // Consulted only when DocumentNameColumns gives no name column. For a table known to neither,
    // the name column stays empty and the movement is printed with its kind instead of a document
    // name.
    static const char *const formOnly[][3] = {{"tbLoss", "RECNO", "RECNAME"},
                                              {"tbAllocation", "ALLOCATIONNO", "RECNAME"}};
    QPair<QString, QString> columns = DocumentNameColumns(headerTable);
    for (const auto &t : formOnly)
        if (columns.second.isEmpty() && headerTable.compare(QLatin1String(t[0]), Qt::CaseInsensitive) == 0)
            columns = {QLatin1String(t[1]), QLatin1String(t[2])};
    return columns;
}

// Every movement of the selection: one SELECT per kind that changes project stock and whose tables exist, each
// over the kind's reader; the kind's text, its replay order, whether it adds and the name of its document (where
// its document has one) come with every row.
QString MovementSql(TIntfDbOp &db, const QString &filter, const QVariantList &filterParams, QVariantList &params)
{
    QStringList parts;
    int order = 0;
    for (const ledger::TMovementKind &kind : ledger::MovementKinds()) {
        // Counted before the kinds are skipped, so KORD is the kind's place in the full list
        // whatever tables this database has.
        ++order;
        if (kind.Sides == ledger::TPostingSides::DepotOnly || !kind.Reader)
            continue;
        bool tables = true;
        for (const QString &t : kind.Tables)
            tables = tables && db.TableExists(t);
        if (!tables)
            continue;
        // the document's name from its header (our own table and column names, never user text)
        QString docName = QStringLiteral("''");
        const auto [numberColumn, nameColumn] =
            kind.Tables.isEmpty() ? QPair<QString, QString>() : NameColumns(kind.Tables.first());
        // A database whose header table lacks the name column gets the constant '' instead of a
        // statement that fails. MAX keeps the subquery to one value if several header rows share a
        // number.
        if (!nameColumn.isEmpty() && db.TableColumns(kind.Tables.first()).contains(nameColumn, Qt::CaseInsensitive))
            docName = QStringLiteral("(SELECT MAX(H.%1) FROM %2 H WHERE H.%3=M.RECNO)")
                          .arg(nameColumn, kind.Tables.first(), numberColumn);
        // The three texts go in through one arg call, which replaces their markers together, so a
        // percent sign inside the reader's SQL or the filter is not taken for a marker.
        parts << QStringLiteral(
                     "SELECT M.RESID AS RESID, M.RECNO AS RECNO, M.OPDATE AS EDITDATE, "
                     "COALESCE(NULLIF(M.RECKIND,''),?) AS KINDNAME, M.QUANTITY AS QUANTITY, M.PRICE AS PRICE, "
                     "M.PRONO AS PRONO, M.OPUSER AS OPUSER, %5 AS DOCNAME, "
                     "%1 AS KORD, %2 AS ADDS FROM (%3) M WHERE (%4)")
                     .arg(order)
                     .arg(kind.Direction == shell::TStockDirection::Subtract ? 0 : 1)
                     .arg(kind.Reader(db.Dialect()), filter, docName);
        // Must follow the order of the "?" in the text: the kind's name in the select list, then
        // the filter's values. With two kinds and one filter value the list is name, value, name,
        // value.
        params << kind.Name << filterParams;
    }
    if (parts.isEmpty())
        return {};
    return QStringLiteral("SELECT * FROM (") + parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") U ORDER BY EDITDATE, ADDS DESC, KORD, RECNO");
}

// Reads a null as 0, so a movement without a price still changes the quantity but adds nothing to
// the amount.
double Number(TDataSet &ds, const char *field)
{
    const TField f = ds.FieldByName(QLatin1String(field));
    return f.IsNull() ? 0 : f.AsFloat();
}

} // namespace

// "ID" has to stay first: DefineMasterFields skips the first entry and adds it as the
// auto-increment field. A name added here becomes a table column, but stays unfilled until
// FillData sets it.
const QStringList &ResDetailMasterFields()
{
    static const QStringList fields = {QStringLiteral("ID"),   QStringLiteral("RESID"),    QStringLiteral("序号"),
                                       QStringLiteral("名称"), QStringLiteral("规格"),     QStringLiteral("单位"),
                                       QStringLiteral("编号"), QStringLiteral("工程名称"), QStringLiteral("操作员")};
    return fields;
}

// Assembled once from the same two arrays that DefineDetailFields walks, so the published names
// and the built table cannot drift apart.
const QStringList &ResDetailDetailFields()
{
    static const QStringList fields = [] {
        QStringList f{QStringLiteral("ID")};
        for (const char *name : kStringDetailFields)
            f << QString::fromUtf8(name);
        for (const char *name : kNumberDetailFields)
            f << QString::fromUtf8(name);
        return f;
    }();
    return fields;
}

TRptResDetailReceipt::TRptResDetailReceipt(const TDataSetArray &targets) : TRptData(targets)
{
    MasterTable = targets.size() > 0 ? targets[0] : nullptr;
    DetailTable = targets.size() > 1 ? targets[1] : nullptr;
    Title = QStringLiteral("材料明细账");
}

TRptResDetailReceipt::~TRptResDetailReceipt() = default;

void TRptResDetailReceipt::DefineMasterFields()
{
    // FieldList is shared with the detail definition, hence the clearing first and BuildDataSet
    // before the next definition starts.
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    for (const QString &f : ResDetailMasterFields().mid(1))
        FieldList.Add(f, f == QLatin1String("工程名称") ? 200 : 50, rftString);
    BuildDataSet(QStringLiteral("RESID"), MasterTable);
}

void TRptResDetailReceipt::DefineDetailFields()
{
    FieldList.Clear();
    FieldList.Add(QStringLiteral("ID"), 0, rftAutoInc);
    for (const char *f : kStringDetailFields)
        FieldList.Add(QString::fromUtf8(f), qstrcmp(f, "摘要") == 0 ? 255 : 50, rftString);
    for (const char *f : kNumberDetailFields)
        FieldList.Add(QString::fromUtf8(f), 0, rftFloat);
    BuildDataSet(QStringLiteral("RESID"), DetailTable);
}

bool TRptResDetailReceipt::PrepareData()
{
    TemplatePath = TemplatePathOfKey(QStringLiteral("材料明细账"));
    const bool result = FillData();
    // Both tables are registered even when FillData fails; the result alone tells the caller.
    AddDataSet(MasterTable, QStringLiteral("材料表"));
    AddDataSet(DetailTable, QStringLiteral("明细表"));
    return result;
}

bool TRptResDetailReceipt::FillData()
{
    TSqlFilter filter;
    // Leaves before the tables are defined, so without a database, a target table or a filter the
    // targets keep their former state.
    if (!DbOp || !MasterTable || !DetailTable || !ReportFilter(*this, filter))
        return false;
    DefineMasterFields();
    DefineDetailFields();
    // The COALESCE keeps stock rows whose RECTYPE is null, which a plain <> would drop.
    MasterQuery = DbOp->OpenQuery(
        QStringLiteral("SELECT DISTINCT A.RESID, B.RESNO, B.NAME, B.SPEC, B.UNT FROM TBBATCHSTOCK A, TBRESOURCE B "
                       "WHERE A.RESID=B.ID AND COALESCE(A.RECTYPE,'')<>'材料期初登记' AND (%1) "
                       "ORDER BY B.RESNO, A.RESID")
            .arg(filter.Sql),
        filter.Params);
    if (!MasterQuery)
        return false;
    QVariantList params;
    const QString movementSql = MovementSql(*DbOp, filter.Sql, filter.Params, params);
    if (movementSql.isEmpty())
        return true; // no kind of movement in this database: an empty ledger
    DetailQuery = DbOp->OpenQuery(movementSql, params);
    if (!DetailQuery)
        return false;

    // Movements of each material, by day, receipts before issues within a day (by what the movement does: a
    // count's shortage is an issue, its surplus a receipt), so that no running balance shows a quantity the
    // stock never had; otherwise in the statement's order.
    struct TMovementRow {
        // One-based position in DetailQuery, handed to SetRecNo later to fetch the full row.
        int recNo;
        QDate day;
        bool issue;
    };
    QHash<QString, QList<TMovementRow>> byMaterial;
    int row = 0;
    for (DetailQuery->First(); !DetailQuery->Eof(); DetailQuery->Next()) {
        const bool adds = DetailQuery->FieldByName(QStringLiteral("ADDS")).AsInteger() == 1;
        const double q = Number(*DetailQuery, "QUANTITY");
        // The sign decides together with ADDS: an adding kind with quantity -2 counts as an issue,
        // a subtracting kind with -2 as a receipt.
        byMaterial[DetailQuery->FieldByName(QStringLiteral("RESID")).AsString()].append(
            {++row, TSqlDialect::DateTimeFromValue(DetailQuery->Value(QStringLiteral("EDITDATE"))).date(),
             adds ? q < 0 : q > 0});
    }
    for (auto &movements : byMaterial)
        std::stable_sort(movements.begin(), movements.end(), [](const TMovementRow &a, const TMovementRow &b) {
            // Only the day is compared, so a receipt at 15:00 comes before an issue at 9:00 of the
            // same day. The sort is stable, which preserves the query's order among equals; rows
            // without a valid date come first.
            return a.day != b.day ? a.day < b.day : (!a.issue && b.issue);
        });

    QHash<QString, QString> projectNames;
    // Looks each project up once per run and remembers an empty result too. If a number occurs
    // more than once, the row with the lowest DISABLE wins, null counting as 0.
    const auto projectName = [this, &projectNames](const QString &proNo) {
        if (proNo.isEmpty() || !DbOp->TableExists(QStringLiteral("tbProjectInfo")))
            return QString();
        if (!projectNames.contains(proNo)) {
            auto ds = DbOp->OpenQuery(
                QStringLiteral("SELECT NAME FROM tbProjectInfo WHERE PRONO=? ORDER BY COALESCE(DISABLE,0)"), {proNo});
            projectNames.insert(proNo, ds && !ds->IsEmpty() ? ds->Value(0).toString() : QString());
        }
        return projectNames.value(proNo);
    };
    const QString printUser = OwnerForm ? OwnerForm->UserName() : QString();

    int written = 0;
    for (MasterQuery->First(); !MasterQuery->Eof(); MasterQuery->Next()) {
        const QString resId = MasterQuery->FieldByName(QStringLiteral("RESID")).AsString();
        const QList<TMovementRow> movements = byMaterial.value(resId);
        // Materials without movements get no master row and use up no 序号, so the numbering has no
        // gaps.
        if (movements.isEmpty())
            continue;
        // The project name below is read from this row: a material moved in several projects shows
        // the project of its first sorted movement.
        DetailQuery->SetRecNo(movements.first().recNo);
        AppendReportRow(*MasterTable);
        SetReportText(*MasterTable, QStringLiteral("序号"), QString::number(++written));
        SetReportText(*MasterTable, QStringLiteral("RESID"), resId);
        SetReportText(*MasterTable, QStringLiteral("名称"),
                      MasterQuery->FieldByName(QStringLiteral("NAME")).AsString());
        SetReportText(*MasterTable, QStringLiteral("规格"),
                      MasterQuery->FieldByName(QStringLiteral("SPEC")).AsString());
        SetReportText(*MasterTable, QStringLiteral("单位"), MasterQuery->FieldByName(QStringLiteral("UNT")).AsString());
        SetReportText(*MasterTable, QStringLiteral("编号"),
                      MasterQuery->FieldByName(QStringLiteral("RESNO")).AsString());
        SetReportText(*MasterTable, QStringLiteral("工程名称"),
                      projectName(DetailQuery->FieldByName(QStringLiteral("PRONO")).AsString().trimmed()));
        SetReportText(*MasterTable, QStringLiteral("操作员"), printUser);
        MasterTable->Post();
        // Balances restart at zero for each material and contain only the movements the filter
        // lets through.
        double quantity = 0, amount = 0;
        for (const TMovementRow &movement : movements) {
            DetailQuery->SetRecNo(movement.recNo);
            TDataSet &m = *DetailQuery;
            AppendReportRow(*DetailTable);
            SetReportText(*DetailTable, QStringLiteral("RESID"), resId);
            SetReportText(*DetailTable, QStringLiteral("日期"),
                          movement.day.isValid() ? movement.day.toString(QStringLiteral("yyyy-MM-dd")) : QString());
            SetReportText(*DetailTable, QStringLiteral("单号"), m.FieldByName(QStringLiteral("RECNO")).AsString());
            const QString kind = m.FieldByName(QStringLiteral("KINDNAME")).AsString();
            // the document's name; the kind of movement for a document without one
            const QString name = m.FieldByName(QStringLiteral("DOCNAME")).AsString().trimmed();
            SetReportText(*DetailTable, QStringLiteral("摘要"), name.isEmpty() ? kind : name);
            SetReportText(*DetailTable, QStringLiteral("制单人"), m.FieldByName(QStringLiteral("OPUSER")).AsString());
            const double q = Number(m, "QUANTITY"), price = Number(m, "PRICE"), total = q * price;
            const bool adds = m.FieldByName(QStringLiteral("ADDS")).AsInteger() == 1;
            const double change = adds ? q : -q;
            DetailTable->SetValue(QStringLiteral("实际单价"), price);
            // Each quantity column gets a zero first, so that the ones this movement does not use
            // hold a number and not null.
            for (const char *f : {"入库", "调入", "甲供入库", "出库", "甲供退货", "调出", "其他收入", "其他发出"})
                DetailTable->SetValue(QString::fromUtf8(f), 0.0);
            const char *column = nullptr;
            for (const auto &c : kLedgerColumns)
                if (kind == QString::fromUtf8(c.kind))
                    column = c.field;
            // A named column takes the quantity with its sign, so a negative one shows as negative
            // there. Other kinds pick their column by the effect on stock and show it unsigned: an
            // adding kind with -3 prints 3 under 其他发出.
            if (column)
                DetailTable->SetValue(QString::fromUtf8(column), q);
            else
                DetailTable->SetValue(change >= 0 ? QStringLiteral("其他收入") : QStringLiteral("其他发出"),
                                      std::abs(change));
            DetailTable->SetValue(QStringLiteral("数量"), q);
            DetailTable->SetValue(QStringLiteral("金额"), total);
            quantity += change;
            // Each movement counts at its own price, with no averaging. Receiving 10 at 5 and then
            // issuing 4 at 6 leaves quantity 6 and amount 50 - 24 = 26, so an amount can remain
            // when the quantity reaches 0.
            amount += adds ? total : -total;
            DetailTable->SetValue(QStringLiteral("结存数量"), quantity);
            DetailTable->SetValue(QStringLiteral("结存金额"), amount);
            DetailTable->Post();
        }
    }
    // Writing left both cursors on the last row; whoever reads the tables next starts at the
    // first.
    MasterTable->First();
    DetailTable->First();
    return true;
}

} // namespace senvara::reports
