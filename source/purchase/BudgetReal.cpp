/*
 * Compares a project's budget with what was planned for purchase, transferred and received. The
 * read functions turn grouped material sums into plain row lists, the setup functions give a grid
 * its columns, footers and sorting, and the fill functions replace a grid's rows with such a list.
 * No result is kept between calls: the caller sets a grid up once, then reads and fills as often
 * as needed, passing the same allPlans flag to setup and fill. Cells are addressed by column enum,
 * so the column tables must keep the enum's order.
 */
#include "purchase/BudgetReal.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

using namespace senvara::platform;

namespace senvara::purchase {

namespace {

// Three places for quantities and two for money. The footers repeat these widths in their own
// number formatting, so change both together.
const QString kQtyFormat = QStringLiteral("0.000");
const QString kMoneyFormat = QStringLiteral("0.00");

// Materials ordered by number (then identifier), the library's texts taken in.
QList<TBudgetRealRow> RowsOf(const TMaterialSums &sums, const QHash<QString, TSumMaterial> &materials)
{
    QList<TBudgetRealRow> rows;
    rows.reserve(materials.size());
    // The materials decide the rows, not the sums: a material that the library read or its filter
    // left out gets no row, even where sums for it exist.
    for (auto it = materials.cbegin(); it != materials.cend(); ++it) {
        const QString &id = it.key();
        const TSumMaterial &m = *it;
        TBudgetRealRow r;
        r.ResID = m.ID;
        r.ResNo = m.ResNo;
        r.Name = m.Name;
        r.Spec = m.Spec;
        r.Unt = m.Unt;
        r.ResType = m.ResType;
        r.Tender = sums.Get(id, TSumKind::Tender);
        r.Added = sums.Get(id, TSumKind::BudgetAdded);
        r.Budget = sums.Get(id, TSumKind::Budget);
        r.TransferIn = sums.Get(id, TSumKind::TransferIn);
        r.TransferOut = sums.Get(id, TSumKind::TransferOut);
        r.PurchasePlan = sums.Get(id, TSumKind::PurchasePlan);
        r.Received = sums.Get(id, TSumKind::Received);
        rows << r;
    }
    // Needed because a QHash is walked in no particular order.
    SortByMaterialNumber(rows);
    return rows;
}

// Read for the whole project by both material reports, each of which adds its own budget kinds in
// front.
const QList<TSumKind> kProjectKinds = {TSumKind::PurchasePlan, TSumKind::Received, TSumKind::TransferIn,
                                       TSumKind::TransferOut};

// A number cell, left empty for an empty value.
void SetNumber(TdxTreeListNode *node, int column, double value, bool shown = true)
{
    // Nothing is cleared when the value is not shown, so this relies on a newly added node whose
    // cell is still empty.
    if (shown)
        node->setValue(column, value);
}

} // namespace

QList<TBudgetListRow> ReadBudgetList(db::TIntfDbOp *db, const QString &proNo, const TBudgetListFilter &filter)
{
    QList<TBudgetListRow> rows;
    if (!db || proNo.trimmed().isEmpty())
        return rows;
    // The scope's text goes in front of the SELECT and defines SCOPE, the project numbers whose
    // plans are listed.
    const TProjectScope scope = ProjectScope(proNo, true);
    QString sql =
        scope.With + QStringLiteral("SELECT PLANNO, PLANNAME, OPERATORDATE, HANDLED, REMARK FROM tbBudgetPlan "
                                    "WHERE PRONO IN (SELECT PRONO FROM SCOPE)");
    // Parameters bind by position, so they must be appended in the order of their question marks:
    // scope first, then the text filters, then the dates.
    QVariantList params = scope.Params;
    const TSqlDialect &dialect = db->Dialect();
    // Blank filters add no condition. The column names come from this fixed list, while the typed
    // text travels as a parameter: a plan number of " A1 " alone adds one condition on PLANNO,
    // with a pattern made from "A1".
    for (const auto &[column, text] : {std::pair{"PLANNO", filter.PlanNo}, std::pair{"PLANNAME", filter.PlanName},
                                       std::pair{"HANDLED", filter.Handled}})
        if (!text.trimmed().isEmpty()) {
            sql += QStringLiteral(" AND ") + dialect.ILikeExpr(QLatin1String(column));
            params << TSqlDialect::LikePattern(text.trimmed());
        }
    if (filter.Dates) {
        // half-open: every moment of the last day counts, up to (not including) the next day's midnight
        sql += QStringLiteral(" AND OPERATORDATE>=? AND OPERATORDATE<?");
        // A range of 1 to 31 March runs from 1 March 00:00 to before 1 April 00:00, so a plan of
        // 31 March 23:59 is found. Equal dates cover one whole day.
        params << TSqlDialect::DateTimeParam(QDateTime(filter.From, QTime(0, 0)))
               << TSqlDialect::DateTimeParam(QDateTime(filter.To.addDays(1), QTime(0, 0)));
    }
    // The plan number breaks ties between equal save times, which keeps the order the same from
    // one read to the next.
    sql += QStringLiteral(" ORDER BY LASTDATE DESC, PLANNO");
    std::unique_ptr<TDataSet> ds = db->OpenQuery(sql, params);
    // A query that could not be opened raises an error, so it is not mistaken for a project
    // without plans.
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TBudgetListRow r;
        // The positions follow the SELECT list. The trimmed plan number is also the key that finds
        // the plan's sums below.
        r.PlanNo = ds->Value(0).toString().trimmed();
        r.PlanName = ds->Value(1).toString().trimmed();
        const QDateTime date = TSqlDialect::DateTimeFromValue(ds->Value(2));
        r.Date = date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        r.Handled = ds->Value(3).toString().trimmed();
        r.Remark = ds->Value(4).toString().trimmed();
        rows << r;
    }
    if (rows.isEmpty())
        return rows;

    // each plan's lines per material (every plan of the scope, listed or not), then the stock-in of every material
    // of a listed plan in one read
    TMaterialSumsQuery q;
    // The same query object serves both reads: first the budget of each plan, then, narrowed by
    // the settings below, the stock-in. The project set here applies to both.
    q.ProNo = proNo;
    const QHash<QString, TMaterialSums> plans = ReadMaterialSumsPerDocument(db, q, TSumKind::Budget);
    QSet<QString> listed;
    for (const TBudgetListRow &r : rows)
        for (const QString &id : plans.value(r.PlanNo).Materials())
            listed.insert(id);
    q.Kinds = {TSumKind::Received};
    q.LimitToMaterials = true;
    q.ResIds = QStringList(listed.cbegin(), listed.cend());
    const TMaterialSums received = ReadMaterialSums(db, q);
    // a material's stock-in is shared among the plans holding it by their budget quantities of it; a plan whose lines
    // of the material sum to nothing or less (a supplementary budget lowering it) takes no share, and when no plan
    // holds any of it nobody does; more returned than received is no stock-in to share: so no plan shows more than
    // the project received nor a negative figure
    QHash<QString, double> held;
    // Runs over every plan of the scope, including those the filter hides, so narrowing the list
    // does not change the share of a plan that stays in it. Negative quantities count as 0 and do
    // not shrink the total.
    for (const TMaterialSums &plan : plans)
        for (const QString &id : plan.Materials())
            if (listed.contains(id))
                held[id] += std::max(plan.Get(id, TSumKind::Budget).Qty, 0.0);
    for (TBudgetListRow &r : rows) {
        // A plan without sums keeps both totals unset, and FillBudgetListGrid leaves its two cells
        // blank.
        const auto plan = plans.constFind(r.PlanNo);
        if (plan == plans.cend())
            continue;
        for (const QString &id : plan->Materials()) {
            const TSum budget = plan->Get(id, TSumKind::Budget);
            // Budget totals keep their sign, so a supplementary plan that lowers a material also
            // lowers its own total. The quantities add up unlike materials; the list grid shows
            // only the amounts.
            r.Budget.Qty += budget.Qty;
            r.Budget.Amount += budget.Amount;
            r.Budget.Any = true;
            const TSum in = received.Get(id, TSumKind::Received);
            // A material never received adds nothing and does not set Actual.Any, so a plan with
            // no receipts at all shows a blank cell and not 0.00.
            if (!in.Any)
                continue;
            const double heldQty = held.value(id);
            // If plans hold 30, 10 and -5 of a material, the held total is 40 and the shares are
            // 0.75, 0.25 and 0. Of 100 received they show 75, 25 and 0. The small limit keeps a
            // total of practically nothing out of the division.
            const double share = heldQty < 1e-9 ? 0.0 : std::max(budget.Qty, 0.0) / heldQty;
            r.Actual.Qty += std::max(in.Qty, 0.0) * share;
            r.Actual.Amount += std::max(in.Amount, 0.0) * share;
            r.Actual.Any = true;
        }
    }
    return rows;
}

QList<TBudgetRealRow> ReadPlanBudgetReal(db::TIntfDbOp *db, const QString &proNo, const QString &planNo)
{
    if (!db || planNo.trimmed().isEmpty())
        return {};
    // one read: the budget of the plan alone, the other kinds the project's (its grouped sums, as one statement
    // costs less than the same sums limited to the plan's materials)
    TMaterialSumsQuery q;
    q.ProNo = proNo;
    // Since the other kinds cover the project, a material used by two plans shows its full
    // received quantity in each plan's report. ReadBudgetList, in contrast, divides it among the
    // plans.
    q.Kinds = QList<TSumKind>{TSumKind::Budget} + kProjectKinds;
    q.BudgetPlanNo = planNo;
    const TMaterialSums sums = ReadMaterialSums(db, q);
    // Only materials with a budget in this plan get a row; one that was merely received or
    // transferred in the project does not appear.
    const QStringList planned = sums.Materials(TSumKind::Budget);
    if (planned.isEmpty())
        return {};
    return RowsOf(sums, ReadSumMaterials(db, planned));
}

QList<TBudgetRealRow> ReadAllBudgetReal(db::TIntfDbOp *db, const QString &proNo, const TSumMaterialFilter &filter)
{
    if (!db)
        return {};
    TMaterialSumsQuery q;
    q.ProNo = proNo;
    // The supplementary and tender sums are read only for this report, as the single plan's grid
    // hides their columns.
    q.Kinds = QList<TSumKind>{TSumKind::Budget, TSumKind::BudgetAdded, TSumKind::Tender} + kProjectKinds;
    const TMaterialSums sums = ReadMaterialSums(db, q);
    // The filter acts on the library read, after the sums are made: it drops rows but does not
    // alter the figures of those that remain. Tender or received materials without any budget are
    // not listed.
    return RowsOf(sums, ReadSumMaterials(db, sums.Materials(TSumKind::Budget), filter));
}

// ---- grids ----

namespace {

void AddColumn(TdxTreeList *grid, const QString &caption, const char *name, int band, const QString &format,
               bool visible = true)
{
    // The format decides the kind: empty gives a text column, anything else a right-aligned
    // currency column. A negative band skips the band assignment, as the list grid needs, which
    // adds no bands.
    TdxTreeListColumn *c =
        grid->addColumn(caption, format.isEmpty() ? TdxColumnKind::Text : TdxColumnKind::Currency, QLatin1String(name));
    c->setReadOnly(true);
    c->setVisible(visible);
    if (band >= 0)
        c->setBandIndex(band);
    if (!format.isEmpty()) {
        c->setDisplayFormat(format);
        c->setTag(1);
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void CommonGridSetUp(TdxTreeList *grid, int seqColumn)
{
    grid->setOption(aoEditing, false);
    grid->setShowFooter(true);
    grid->OnCompare = [](TdxTreeList *g, TdxTreeListNode *a, TdxTreeListNode *b, int &compare) {
        toolkit::CompareTreeListNodes(g, a, b, compare);
    };
    // The stored numbers move with their rows when sorting, so the sequence column is numbered
    // again afterwards. The column is captured by value because the handler outlives this call.
    grid->OnColumnSorted = [seqColumn](TdxTreeList *g) { toolkit::NumberRowsByIndex(g, seqColumn); };
    grid->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        // Shades the second, fourth and following rows, whose indexes are odd; a selected row
        // keeps its own colour.
        if (node && !style.selected && node->index() % 2 == 1)
            style.background = OddRowColor();
    };
}

} // namespace

void SetUpBudgetListGrid(TdxTreeList *grid)
{
    grid->clearNodes();
    // The array bound rejects surplus entries but not missing ones, which would be left null. A
    // new column therefore needs both an enum value and an entry at the same position.
    const struct {
        const char *caption, *name;
        bool money;
    } columns[blrColumnCount] = {
        {"序号", "tlBudgetListColSeq", false},         {"预算单号", "tlBudgetListColPlanNo", false},
        {"预算名称", "tlBudgetListColName", false},    {"计划总金额", "tlBudgetListColBudget", true},
        {"实用总金额", "tlBudgetListColActual", true}, {"预算日期", "tlBudgetListColDate", false},
        {"经办人", "tlBudgetListColHandled", false},   {"备注", "tlBudgetListColRemark", false},
    };
    for (const auto &c : columns)
        AddColumn(grid, QString::fromUtf8(c.caption), c.name, -1, c.money ? kMoneyFormat : QString());
    CommonGridSetUp(grid, blrSeq);
    grid->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) {
        exist = column == blrBudgetTotal || column == blrActualTotal;
    };
    // Computed from the grid's own cells, so the footer follows the rows shown. Both footer
    // handlers must name the same columns.
    grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        if (column == blrBudgetTotal || column == blrActualTotal)
            text = QString::number(toolkit::SumColumn(g, column), 'f', 2);
    };
}

void SetUpBudgetRealGrid(TdxTreeList *grid, bool allPlans)
{
    grid->clearNodes();
    grid->setShowBands(true);
    // Added before the columns, whose band numbers 0 to 3 refer to this order.
    for (const char *band : {"材料信息", "数量", "单价", "金额"})
        grid->addBand(QString::fromUtf8(band));
    const struct {
        const char *caption, *allCaption, *name;
        int band;
        const QString *format;
        bool planGrid; // shown in one plan's grid
    } columns[brColumnCount] = {
        {"序号", "序号", "ColSeq", 0, nullptr, true},
        {"材料编号", "材料编号", "ColResNo", 0, nullptr, true},
        {"材料名称", "材料名称", "ColName", 0, nullptr, true},
        {"材料规格", "材料规格", "ColSpec", 0, nullptr, true},
        {"材料单位", "材料单位", "ColUnt", 0, nullptr, true},
        {"材料类别", "材料类别", "ColResType", 0, nullptr, true},
        {"标书数量", "标书数量", "ColTenderQty", 1, &kQtyFormat, false},
        {"追加预算量", "追加预算量", "ColAddedQty", 1, &kQtyFormat, false},
        {"计划数量", "计划数量", "ColPlanQty", 1, &kQtyFormat, true},
        {"调拨数量", "调拨数量", "ColTransferQty", 1, &kQtyFormat, true},
        {"应采购数量", "应采购数量", "ColToBuyQty", 1, &kQtyFormat, true},
        {"计划采购数量", "采购数量", "ColPurchaseQty", 1, &kQtyFormat, true},
        {"入库数量", "到货数量", "ColReceivedQty", 1, &kQtyFormat, true},
        {"未入库数量", "未到货数量", "ColNotReceivedQty", 1, &kQtyFormat, true},
        {"计划单价", "计划单价", "ColPlanPrice", 2, &kMoneyFormat, true},
        {"入库单价", "到货单价", "ColReceivedPrice", 2, &kMoneyFormat, true},
        {"计划金额", "计划金额", "ColPlanAmount", 3, &kMoneyFormat, true},
        {"入库金额", "到货金额", "ColReceivedAmount", 3, &kMoneyFormat, true},
    };
    // Gives the two grids distinct column names, such as tlAllMaterialsColSeq and
    // tlMaterialsColSeq.
    const QString prefix = allPlans ? QStringLiteral("tlAllMaterials") : QStringLiteral("tlMaterials");
    // Columns not meant for the single plan are hidden, not left out, so the same enum positions
    // hold in both grids.
    for (const auto &c : columns)
        AddColumn(grid, QString::fromUtf8(allPlans ? c.allCaption : c.caption),
                  QString(prefix + QLatin1String(c.name)).toLatin1().constData(), c.band,
                  c.format ? *c.format : QString(), allPlans || c.planGrid);
    CommonGridSetUp(grid, brSeq);
    // quantities and amounts summed; a unit price's footer is the footer amount ÷ the footer quantity (a sum of
    // unit prices means nothing), blank while that quantity is 0
    static const QHash<int, int> priceOf = {{brPlanPrice, brPlanAmount}, {brReceivedPrice, brReceivedAmount}};
    // Needs an entry for each key of priceOf: value() returns 0 for a missing key, and the footer
    // would then divide by the sum of column 0. Being static, both maps are usable in the handlers
    // without a capture.
    static const QHash<int, int> qtyOf = {{brPlanPrice, brPlanQty}, {brReceivedPrice, brReceivedQty}};
    grid->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) {
        exist = column == brPlanQty || column == brPurchaseQty || column == brReceivedQty ||
                column == brNotReceivedQty || column == brPlanAmount || column == brReceivedAmount ||
                priceOf.contains(column);
    };
    grid->OnGetFooterCellText = [](TdxTreeList *g, int column, QString &text) {
        if (priceOf.contains(column)) {
            const double qty = toolkit::SumColumn(g, qtyOf.value(column));
            // Rows of 10 at 2.00 and 30 at 4.00 have amounts 20 and 120, so the footer reads 140 ÷
            // 40 = 3.50, where averaging the prices would give 3.00.
            text = qty == 0 ? QString() : QString::number(toolkit::SumColumn(g, priceOf.value(column)) / qty, 'f', 2);
        } else if (column == brPlanAmount || column == brReceivedAmount) {
            text = QString::number(toolkit::SumColumn(g, column), 'f', 2);
        } else {
            text = QString::number(toolkit::SumColumn(g, column), 'f', 3);
        }
    };
}

void FillBudgetListGrid(TdxTreeList *grid, const QList<TBudgetListRow> &rows)
{
    grid->beginUpdate();
    grid->clearNodes();
    for (const TBudgetListRow &r : rows) {
        TdxTreeListNode *node = grid->add();
        // The node is already in the grid, so the count includes it and numbering starts at 1.
        node->setValue(blrSeq, QString::number(grid->count()));
        node->setValue(blrPlanNo, r.PlanNo);
        node->setValue(blrPlanName, r.PlanName);
        SetNumber(node, blrBudgetTotal, r.Budget.Amount, r.Budget.Any);
        SetNumber(node, blrActualTotal, r.Actual.Amount, r.Actual.Any);
        node->setValue(blrDate, r.Date);
        node->setValue(blrHandled, r.Handled);
        node->setValue(blrRemark, r.Remark);
    }
    grid->endUpdate();
}

void FillBudgetRealGrid(TdxTreeList *grid, const QList<TBudgetRealRow> &rows, bool allPlans)
{
    grid->beginUpdate();
    grid->clearNodes();
    for (const TBudgetRealRow &r : rows) {
        TdxTreeListNode *node = grid->add();
        node->setValue(brSeq, QString::number(grid->count()));
        node->setValue(brResNo, r.ResNo);
        node->setValue(brName, r.Name);
        node->setValue(brSpec, r.Spec);
        node->setValue(brUnt, r.Unt);
        node->setValue(brResType, r.ResType);
        // For a single plan these sums were not read, so the hidden cells stay empty instead of
        // holding a misleading 0.
        if (allPlans) {
            SetNumber(node, brTenderQty, r.Tender.Qty);
            SetNumber(node, brAddedQty, r.Added.Qty);
        }
        SetNumber(node, brPlanQty, r.Budget.Qty);
        SetNumber(node, brTransferQty, r.Transferred());
        SetNumber(node, brToBuyQty, r.ToBuy());
        SetNumber(node, brPurchaseQty, r.PurchasePlan.Qty);
        SetNumber(node, brReceivedQty, r.Received.Qty);
        SetNumber(node, brNotReceivedQty, r.NotReceived());
        // A unit price is left blank at a quantity of exactly 0, as in the footer. Quantities and
        // amounts are written even when 0, so a material not yet received shows 0 received and no
        // received price.
        SetNumber(node, brPlanPrice, r.Budget.Price(), r.Budget.Qty != 0);
        SetNumber(node, brReceivedPrice, r.Received.Price(), r.Received.Qty != 0);
        SetNumber(node, brPlanAmount, r.Budget.Amount);
        SetNumber(node, brReceivedAmount, r.Received.Amount);
    }
    grid->endUpdate();
}

} // namespace senvara::purchase
