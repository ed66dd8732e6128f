/*
 * Builds one SQL statement that sums, per material, what a project holds at the stages of its
 * material flow, and totals a calling grid's own lines by material. BuildFlowSql first writes a
 * subquery M of the materials to list, taken from one stored document or from the project's
 * documents that hold the given identifiers, then left-joins one grouped subquery per stage to it.
 * The stage table drives those joins, while the figure names must follow the order of TFlowFigure.
 * The grid functions supply the identifiers and the calling document's totals without touching the
 * database.
 */
#include "reports/queries/MatFlowSum.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/grid/TreeList.h"

#include <QSet>

namespace senvara::queries {

namespace {

using toolkit::TSqlFilter;

// clang-format off
const QList<TFlowKind> kFlowKinds = {
    {"预算单", "YS", "tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO"},
    {"申请采购单", "SQ", "tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO"},
    {"采购计划单", "CG", "tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO"},
    {"采购合同", "HT", "tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO"},
    {"入库单", "RK", "tbInLib", "tbInLibDetail", "INLIBNO"},
    {"出库单", "CK", "tbOutLib", "tbOutLibDetail", "OUTLIBNO"},
    {"直进直出", "ZJ", "tbDirectInOut", "tbDirectInOutDetail", "INOUTNO"},
    {"调拨", "DB", "tbAllocation", "tbAllocationDetail", "ALLOCATIONNO"},
    {"损耗", "SH", "tbLoss", "tbLossDetail", "RECNO"},
    {"期初登记", "DJ", "tbMatReg", "tbMatRegDetail", "RECNO"},
    {"盘点", "PD", "tbCheck", "tbCheckDetail", "CHECKNO"},
    {"销售单", "XS", "tbSale", "tbSaleDetail", "RECNO"},
};
// clang-format on

// The kinds whose documents hold a material being entered (a material none of them holds is not listed).
const char *const kEnteredSources[] = {"预算单", "申请采购单", "采购计划单", "采购合同",
                                       "入库单", "调拨",       "期初登记",   "盘点"};

// One stage: its tables, what it sums per material (figure, expression over the lines L and the header H).
struct TStage {
    const char *header;
    const char *lines;
    const char *key; // "" for a stage over one table (the batch stock)
    // The expressions go into the SELECT as written, so they may use H only in a stage that has a
    // header. A figure belongs to one stage: a second stage naming the same one would replace the
    // first's column.
    QList<QPair<TFlowFigure, const char *>> sums;
    // Placed straight after GROUP BY L.RESID, so a text that is not empty has to begin with a
    // blank.
    const char *having;
};

// clang-format off
const QList<TStage> kStages = {
    {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO",
     {{ffBudgetQty, "SUM(L.QUANTITY)"}, {ffBudgetTotal, "SUM(L.QUANTITY*L.PRICE)"}}, ""},
    // a requisition line has no price
    {"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", {{ffReqQty, "SUM(L.QUANTITY)"}}, ""},
    {"tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO",
     {{ffPurQty, "SUM(L.QUANTITY)"}, {ffPurTotal, "SUM(L.QUANTITY*L.PRICE)"}}, ""},
    {"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO",
     {{ffContractQty, "SUM(L.QUANTITY)"}, {ffContractTotal, "SUM(L.QUANTITY*L.PRICE)"}}, ""},
    {"tbMatReg", "tbMatRegDetail", "RECNO",
     {{ffMatRegQty, "SUM(L.QUANTITY)"}, {ffMatRegTotal, "SUM(L.QUANTITY*L.PRICE)"}}, ""},
    {"tbLoss", "tbLossDetail", "RECNO",
     {{ffLossQty, "SUM(L.QUANTITY)"}, {ffLossTotal, "SUM(L.QUANTITY*L.PRICE)"}}, ""},
    // stock-in (kind 1) and returns to the supplier (kind 2), bought and owner-supplied alike
    {"tbInLib", "tbInLibDetail", "INLIBNO",
     {{ffInLibQty, "SUM(CASE WHEN H.KIND=1 THEN L.QUANTITY ELSE 0 END)"},
      {ffInLibTotal, "SUM(CASE WHEN H.KIND=1 THEN L.QUANTITY*L.PRICE ELSE 0 END)"},
      {ffReturnQty, "SUM(CASE WHEN H.KIND=2 THEN L.QUANTITY ELSE 0 END)"},
      {ffReturnTotal, "SUM(CASE WHEN H.KIND=2 THEN L.QUANTITY*L.PRICE*COALESCE(L.DISCOUNT,1) ELSE 0 END)"},
      {ffReturnZkTotal, "SUM(CASE WHEN H.KIND=2 THEN L.QUANTITY*L.PRICE*(1-COALESCE(L.DISCOUNT,1)) ELSE 0 END)"}},
     ""},
    // issues (kind 1) and returns to store (kind 2)
    {"tbOutLib", "tbOutLibDetail", "OUTLIBNO",
     {{ffOutLibQty, "SUM(CASE WHEN H.KIND=1 THEN L.QUANTITY ELSE 0 END)"},
      {ffOutLibTotal, "SUM(CASE WHEN H.KIND=1 THEN L.QUANTITY*L.PRICE ELSE 0 END)"},
      {ffBackQty, "SUM(CASE WHEN H.KIND=2 THEN L.QUANTITY ELSE 0 END)"},
      {ffBackTotal, "SUM(CASE WHEN H.KIND=2 THEN L.QUANTITY*L.PRICE ELSE 0 END)"}},
     ""},
    // a transfer counts for the project its header names: kind 1 out, kind 2 in
    {"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO",
     {{ffOutQty, "SUM(CASE WHEN H.RECKIND=1 THEN L.QUANTITY ELSE 0 END)"},
      {ffOutTotal, "SUM(CASE WHEN H.RECKIND=1 THEN L.QUANTITY*L.PRICE ELSE 0 END)"},
      {ffInQty, "SUM(CASE WHEN H.RECKIND=2 THEN L.QUANTITY ELSE 0 END)"},
      {ffInTotal, "SUM(CASE WHEN H.RECKIND=2 THEN L.QUANTITY*L.PRICE ELSE 0 END)"}},
     ""},
    // counted above book is a gain, valued at the line's average price
    {"tbCheck", "tbCheckDetail", "CHECKNO",
     {{ffCheckQty, "SUM(L.INVENTORYNUM-L.STOCKNUM)"}, {ffCheckTotal, "SUM((L.INVENTORYNUM-L.STOCKNUM)*L.AVGPRICE)"}},
     ""},
    // sales (kind 1) and sales returns (kind 2) to buyers; a return valued at quantity × price × discount
    {"tbSale", "tbSaleDetail", "RECNO",
     {{ffSaleQty, "SUM(CASE WHEN H.KIND=1 THEN L.QUANTITY ELSE 0 END)"},
      {ffSaleTotal, "SUM(CASE WHEN H.KIND=1 THEN L.QUANTITY*L.PRICE ELSE 0 END)"},
      {ffSaleReturnQty, "SUM(CASE WHEN H.KIND=2 THEN L.QUANTITY ELSE 0 END)"},
      {ffSaleReturnTotal, "SUM(CASE WHEN H.KIND=2 THEN L.QUANTITY*L.PRICE*COALESCE(L.DISCOUNT,1) ELSE 0 END)"}},
     ""},
    // the batch stock, only where it is not zero at five decimals
    {nullptr, "tbBatchStock", "",
     {{ffStockQty, "SUM(L.QUANTITY)"}, {ffStockTotal, "SUM(L.QUANTITY*L.PRICE)"}},
     " HAVING ABS(SUM(L.QUANTITY))>=0.000005"},
};
// clang-format on

const char *const kFigureNames[ffFigureCount] = {
    "BudgetQty",   "BudgetTotal",   "ReqQty",        "PurQty",         "PurTotal",   "ContractQty", "ContractTotal",
    "MatRegQty",   "MatRegTotal",   "INLIBQTY",      "INLIBTOTAL",     "OUTLIBQTY",  "OUTLIBTOTAL", "RETURNQTY",
    "RETURNTOTAL", "RETURNZKTOTAL", "BACKQTY",       "BACKTOTAL",      "INQTY",      "INTOTAL",     "OUTQTY",
    "OUTTOTAL",    "LOSSQty",       "LOSSTotal",     "CheckQty",       "CheckTOTAL", "STOCKQTY",    "STOCKTOTAL",
    "SALEQTY",     "SALETOTAL",     "SALERETURNQTY", "SALERETURNTOTAL"};

// Markers for an IN list: 3 gives ?,?,? and 0 gives an empty text, so BuildFlowSql returns before
// it gets here without identifiers.
QString Placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// "the distinct materials of the kind's documents of the project", with a condition after it
TSqlFilter Finder(const TFlowKind &kind, const QString &proNo)
{
    TSqlFilter f;
    // Table and column names cannot be bound and come from the table of kinds. The text ends
    // inside the WHERE clause so that a caller can add an AND condition, whose values must then
    // follow the project in Params.
    f.Sql = QStringLiteral("SELECT DISTINCT B.RESID AS RESID FROM %1 A JOIN %2 B ON B.%3=A.%3 WHERE A.PRONO=?")
                .arg(QLatin1String(kind.header), QLatin1String(kind.lines), QLatin1String(kind.key));
    f.Params << proNo;
    return f;
}

} // namespace

const QList<TFlowKind> &FlowKinds()
{
    return kFlowKinds;
}

const TFlowKind *FindFlowKind(const QString &name)
{
    for (const TFlowKind &kind : kFlowKinds)
        if (QString::fromUtf8(kind.name) == name)
            return &kind;
    return nullptr;
}

TSqlFilter BuildFlowSql(db::TIntfDbOp &db, const QString &proNo, const QString &kind, const QString &recNo,
                        const QStringList &materials)
{
    const QString project = proNo.trimmed();
    if (project.isEmpty())
        return {};
    // Remembers the answers for this one call: the same tables serve both the material list and
    // the stages, so tbInLib, for example, is asked about once.
    QHash<QString, bool> tables;
    const auto exists = [&db, &tables](const char *table) {
        const QString name = QString::fromLatin1(table);
        auto found = tables.constFind(name);
        if (found == tables.cend())
            found = tables.insert(name, db.TableExists(name));
        return *found;
    };

    // the materials listed
    TSqlFilter source;
    // A document number takes precedence: the materials passed in are then not looked at, and the
    // document has to belong to this project.
    if (!recNo.trimmed().isEmpty()) {
        const TFlowKind *k = FindFlowKind(kind);
        if (!k || !exists(k->header) || !exists(k->lines))
            return {};
        source = Finder(*k, project);
        source.Sql += QStringLiteral(" AND A.%1=?").arg(QLatin1String(k->key));
        source.Params << recNo.trimmed();
    } else {
        // Trimmed, without blanks or repeats, so a branch of the union below holds one marker per
        // material.
        QStringList ids;
        for (const QString &id : materials)
            if (!id.trimmed().isEmpty() && !ids.contains(id.trimmed()))
                ids << id.trimmed();
        if (ids.isEmpty())
            return {};
        // Each name here must also be in kFlowKinds, because the pointer found is used without a
        // test for null.
        for (const char *name : kEnteredSources) {
            const TFlowKind *k = FindFlowKind(QString::fromUtf8(name));
            if (!exists(k->header) || !exists(k->lines))
                continue;
            TSqlFilter f = Finder(*k, project);
            f.Sql += QStringLiteral(" AND B.RESID IN (%1)").arg(Placeholders(int(ids.size())));
            for (const QString &id : ids)
                f.Params << id;
            // Tested on the text built so far and not on the loop position, since the first
            // sources may have been skipped. UNION without ALL also removes a material found in
            // several kinds of document, which would otherwise give repeated rows.
            if (!source.IsEmpty())
                source.Sql += QStringLiteral(" UNION ");
            source.Append(f);
        }
        if (source.IsEmpty())
            return {};
    }

    TSqlFilter sql;
    QString select = QStringLiteral("SELECT M.RESID AS RESID,R.RESNO AS RESNO,R.NAME AS NAME,R.SPEC AS SPEC,"
                                    "R.UNT AS UNT,R.RESTYPE AS RESTYPE");
    // The figures start as a constant zero and are replaced when their stage is joined, so a
    // skipped stage still yields its columns.
    QString figures[ffFigureCount];
    for (QString &f : figures)
        f = QStringLiteral("0.0");
    TSqlFilter joins;
    int alias = 0;
    for (const TStage &stage : kStages) {
        if ((stage.header && !exists(stage.header)) || !exists(stage.lines))
            continue; // a stage without its tables holds nothing yet
        // The numbers count the joined stages: if the requisition tables are missing, the purchase
        // plan becomes S2 instead of S3.
        const QString name = QStringLiteral("S%1").arg(++alias);
        QString sums;
        for (const auto &[figure, expr] : stage.sums) {
            sums += QStringLiteral(",%1 AS %2").arg(QLatin1String(expr), QLatin1String(kFigureNames[figure]));
            // The left join gives null for a material the stage has no lines for; COALESCE turns
            // it into zero.
            figures[figure] = QStringLiteral("COALESCE(%1.%2,0.0)").arg(name, QLatin1String(kFigureNames[figure]));
        }
        const QString from =
            stage.header ? QStringLiteral("%1 L JOIN %2 H ON H.%3=L.%3 WHERE H.PRONO=?")
                               .arg(QLatin1String(stage.lines), QLatin1String(stage.header), QLatin1String(stage.key))
                         : QStringLiteral("%1 L WHERE L.PRONO=?").arg(QLatin1String(stage.lines));
        // The stage is grouped to one row per material before it is joined. Joining raw lines
        // would multiply them: 2 stock-in lines and 3 issue lines of a material would meet as 6
        // rows and inflate both sums.
        joins.Sql +=
            QStringLiteral(" LEFT JOIN (SELECT L.RESID AS RESID%1 FROM %2 GROUP BY L.RESID%3) %4 ON %4.RESID=M.RESID")
                .arg(sums, from, QLatin1String(stage.having), name);
        joins.Params << project;
    }
    // Follows the enum and not the stage table, so a reader finds a figure at kFlowMaterialColumns
    // plus its value: ffReqQty is 2 and stands at column 8, counted from 0.
    for (int f = 0; f < ffFigureCount; ++f)
        select += QLatin1Char(',') + figures[f] + QStringLiteral(" AS ") + QLatin1String(kFigureNames[f]);
    sql.Sql = select + QStringLiteral(" FROM (");
    // The markers are positional, so source has to be appended before joins, as it stands earlier
    // in the text. With 2 materials and no table missing, that is 8 × 3 values for the material
    // list, then the project 12 times for the stages.
    sql.Append(source);
    // A left join, so a material without a row in tbResource is still listed, with its descriptive
    // columns null.
    sql.Sql += QStringLiteral(") M LEFT JOIN tbResource R ON R.ID=M.RESID");
    sql.Append(joins);
    sql.Sql += QStringLiteral(" ORDER BY R.RESNO,M.RESID");
    return sql;
}

QStringList GridMaterials(const platform::TdxTreeList *grid, int resIdColumn)
{
    QStringList ids;
    if (!grid || resIdColumn < 0 || resIdColumn >= grid->columnCount())
        return ids;
    QSet<QString> seen;
    for (int i = 0; i < grid->count(); ++i) {
        const QString id = grid->item(i)->text(resIdColumn).trimmed();
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    return ids;
}

TCurrentColumns FindCurrentColumns(const platform::TdxTreeList *grid)
{
    TCurrentColumns c;
    if (!grid)
        return c;
    // Captions 投标数量, 数量, 单价, 金额 at columns 0 to 3 give Qty 1, Price 2, Amount 3: the first is
    // skipped before its 数量 can match.
    for (int i = 0; i < grid->columnCount(); ++i) {
        const QString caption = grid->column(i)->caption();
        if (caption.contains(QStringLiteral("投标")))
            continue;
        if (caption.contains(QStringLiteral("数量")))
            c.Qty = i;
        else if (caption.contains(QStringLiteral("单价")))
            c.Price = i;
        else if (caption.contains(QStringLiteral("金额")))
            c.Amount = i;
    }
    return c;
}

QHash<QString, TCurrentFigures> SumCurrentMaterials(const platform::TdxTreeList *grid, int resIdColumn)
{
    QHash<QString, TCurrentFigures> sums;
    if (!grid || resIdColumn < 0 || resIdColumn >= grid->columnCount())
        return sums;
    const TCurrentColumns c = FindCurrentColumns(grid);
    for (int i = 0; i < grid->count(); ++i) {
        const platform::TdxTreeListNode *node = grid->item(i);
        // Creates the entry on first meeting, so a material appears in the result even if the grid
        // has neither column. Rows with a blank identifier are summed together under the empty
        // key.
        TCurrentFigures &f = sums[node->text(resIdColumn).trimmed()];
        // The flag tells a sum of zero from a grid that has no such column.
        if (c.Qty >= 0) {
            f.Qty += node->number(c.Qty, 0);
            f.HasQty = true;
        }
        if (c.Amount >= 0) {
            f.Amount += node->number(c.Amount, 0);
            f.HasAmount = true;
        }
    }
    return sums;
}

QString CurrentPriceText(const TCurrentFigures &figures)
{
    // The division comes after the summing, which weights the price by quantity: 2 at 10 and 3 at
    // 20 give 80 / 5 = 16.000. The test on Qty keeps a zero or negative quantity from being
    // divided by.
    const double price = figures.Qty > 0 ? figures.Amount / figures.Qty : 0.0;
    return price != 0.0 ? QString::number(price, 'f', 3) : QString();
}

} // namespace senvara::queries
