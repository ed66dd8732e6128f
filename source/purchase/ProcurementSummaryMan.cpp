/*
 * Lists the purchase plans that match a filter and sets planned material lines beside what has
 * been received of them. FillPlans stores a TPlanRow on each list row, so PlanOf can hand the
 * record back and OpenPlan can take its project, ID and number. Both line grids share one path: a
 * reader returns TPlanLine values, and FillPlanLineRows joins them with the material finder and
 * the received sums. SetGrids has to come first, since a fill returns false while its own grid is
 * null. A query that returns no data set ends in EDatabaseError.
 */
#include "purchase/ProcurementSummaryMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseQuery.h"
#include "shell/DocumentMan.h"
#include "shell/ShellNumbers.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridStream.h"
#include "toolkit/GridSetup.h"

#include <QSet>

using namespace senvara::platform;

namespace senvara::purchase {

// The entries must keep the order of TPlanListColumn: the fill writes cells by those indexes, and
// the hidden column and the footer below are picked by them too.
void SetUpPlanListGrid(TdxTreeList *grid)
{
    AddQueryColumns(grid, {{"序号", "tlPlanColSeq", false},
                           {"采购日期", "tlPlanColDate", false},
                           {"采购单号", "tlPlanColPlanNo", false},
                           {"采购名称", "tlPlanColPlanName", false},
                           {"总金额", "tlPlanColAmount", true},
                           {"经办人", "tlPlanColHandled", false},
                           {"备注", "tlPlanColRemark", false},
                           {"使用单位", "tlPlanColUseUnit", false}});
    grid->column(plUseUnit)->setVisible(false);
    SetSumFooters(grid, {plAmount}, QStringLiteral("0.000"));
}

void SetUpPlanLineGrid(TdxTreeList *grid)
{
    // Same rule as for the plan list, here with TPlanLineColumn: a column moved in one place must
    // move in the other.
    AddQueryColumns(grid, {{"序号", "ColSeq", false},
                           {"材料编号", "ColResNo", false},
                           {"材料名称", "ColName", false},
                           {"材料规格", "ColSpec", false},
                           {"材料单位", "ColUnit", false},
                           {"材料类别", "ColType", false},
                           {"采购数量", "ColQty", true},
                           {"到货数量", "ColArrivedQty", true},
                           {"未到货数量", "ColMissingQty", true},
                           {"采购单价", "ColPrice", true},
                           {"到货单价", "ColArrivedPrice", true},
                           {"采购金额", "ColAmount", true},
                           {"到货金额", "ColArrivedAmount", true}});
    // A band is given by its first and last column, so its columns must stay neighbours: 数量 runs
    // from psQty (6) to psMissingQty (8).
    SetBands(grid, {{"材料信息", psSeq, psType},
                    {"数量", psQty, psMissingQty},
                    {"单价", psPrice, psArrivedPrice},
                    {"金额", psAmount, psArrivedAmount}});
    // the amounts summed; a unit price is not summed (its footer stays blank)
    SetSumFooters(grid, {psAmount, psArrivedAmount}, QString());
}

TProcurementSummaryMan::TProcurementSummaryMan(shell::TDocumentMan &workspace)
    : TPurchaseQueryMan(workspace, QStringLiteral("采购计划汇总"))
{}

// The pointers are only stored, and any of them may be null. A caller that destroys a grid must
// first replace it here.
void TProcurementSummaryMan::SetGrids(TdxTreeList *plans, TdxTreeList *planLines, TdxTreeList *allLines)
{
    m_plans = plans;
    m_planLines = planLines;
    m_allLines = allLines;
}

bool TProcurementSummaryMan::FillPlans(const TPlanFilter &filter)
{
    if (!m_plans)
        return false;
    // The early return and the branch for a null data set both call endUpdate by hand before
    // leaving; a new return between here and the end needs the same.
    m_plans->beginUpdate();
    // Both grids are emptied before the database and project are checked, so a fill that gives up
    // does not leave old plans or the lines of an earlier plan on screen.
    m_plans->clearNodes();
    if (m_planLines)
        m_planLines->clearNodes();
    db::TIntfDbOp *db = Workspace().DbOp();
    if (!db || ProNo().isEmpty()) {
        m_plans->endUpdate();
        return false;
    }
    // With defines the SCOPE that the query selects from, so it opens the statement, and its
    // parameters go first because the placeholders are bound by position.
    const TProjectScope scope = ProjectScope(ProNo(), true);
    QString sql = scope.With +
                  QStringLiteral("SELECT ID, PRONO, PLANNO, PLANNAME, OPERATORDATE, AMOUNT, HANDLED, REMARK, USEUNIT "
                                 "FROM tbPurChasePlan WHERE PRONO IN (SELECT PRONO FROM SCOPE)");
    QVariantList params = scope.Params;
    // This call and AddDayBounds extend the text and the parameters together. They must stay in
    // this order, before ORDER BY is added.
    AddLikeConditions(db->Dialect(), sql, params,
                      {{"PLANNO", filter.PlanNo},
                       {"PLANNAME", filter.PlanName},
                       {"HANDLED", filter.Handled},
                       {"USEUNIT", filter.UseUnit}});
    AddDayBounds(sql, params, QStringLiteral("OPERATORDATE"), filter.From, filter.To);
    sql += QStringLiteral(" ORDER BY OPERATORDATE DESC, PLANNO DESC");
    std::unique_ptr<TDataSet> ds = db->OpenQuery(sql, params);
    if (!ds) {
        m_plans->endUpdate();
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    }
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TPlanRow plan;
        plan.ID = ds->Value(0).toString().trimmed();
        plan.ProNo = ds->Value(1).toString().trimmed();
        plan.PlanNo = ds->Value(2).toString().trimmed();
        plan.PlanName = ds->Value(3).toString().trimmed();
        plan.OperatorDate = ds->Value(4).toDateTime();
        plan.Amount = ds->Value(5).toDouble();
        plan.Handled = ds->Value(6).toString().trimmed();
        plan.Remark = ds->Value(7).toString().trimmed();
        plan.UseUnit = ds->Value(8).toString().trimmed();
        TdxTreeListNode *node = m_plans->add();
        // The count is taken after add, so the first plan shows 1.
        node->setValue(plSeq, QString::number(m_plans->count()));
        node->setValue(plDate, plan.OperatorDate.date().toString(QStringLiteral("yyyy-MM-dd")));
        node->setValue(plPlanNo, plan.PlanNo);
        node->setValue(plPlanName, plan.PlanName);
        node->setValue(plAmount, plan.Amount);
        node->setValue(plHandled, plan.Handled);
        node->setValue(plRemark, plan.Remark);
        node->setValue(plUseUnit, plan.UseUnit);
        // The record also carries ID and ProNo, which have no column. ProNo matters because the
        // plan may belong to a project below the open one.
        node->setData(QVariant::fromValue(plan));
    }
    m_plans->endUpdate();
    toolkit::PrepareTreeList(m_plans);
    return true;
}

// The type asked for must be the one FillPlans stored with setData.
std::optional<TPlanRow> TProcurementSummaryMan::PlanOf(const TdxTreeListNode *node)
{
    return RowRecord<TPlanRow>(node);
}

QList<TPlanLine> ReadPlanLines(db::TIntfDbOp *db, const QString &planNo)
{
    QList<TPlanLine> lines;
    // A blank plan number gives an empty list without a query, which lets FillPlanLines empty its
    // grid.
    if (!db || planNo.trimmed().isEmpty())
        return lines;
    std::unique_ptr<TDataSet> ds = db->OpenQuery(
        QStringLiteral("SELECT RESID, QUANTITY, PRICE FROM tbPurchasePlanDetail WHERE PLANNO=? ORDER BY SEQ, ID"),
        {planNo.trimmed()});
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    for (ds->First(); !ds->Eof(); ds->Next())
        lines.append({ds->Value(0).toString(), ds->Value(1).toDouble(), ds->Value(2).toDouble()});
    return lines;
}

QList<TPlanLine> ReadAllPlanLines(db::TIntfDbOp *db, const QString &proNo, const QString &resNo, const QString &resName)
{
    QList<TPlanLine> lines;
    if (!db || proNo.trimmed().isEmpty())
        return lines;
    const TProjectScope scope = ProjectScope(proNo.trimmed(), true);
    QString sql = scope.With + QStringLiteral("SELECT B.RESID, B.QUANTITY, B.PRICE FROM tbPurChasePlan A "
                                              "JOIN tbPurchasePlanDetail B ON A.PLANNO=B.PLANNO ");
    // The material table is needed only for the conditions on C.RESNO and C.NAME. As an inner join
    // it also drops lines whose material is not in the table; with both texts blank those lines
    // stay in the result.
    if (!resNo.trimmed().isEmpty() || !resName.trimmed().isEmpty())
        sql += QStringLiteral("JOIN tbResource C ON C.ID=B.RESID ");
    sql += QStringLiteral("WHERE A.PRONO IN (SELECT PRONO FROM SCOPE)");
    QVariantList params = scope.Params;
    AddLikeConditions(db->Dialect(), sql, params, {{"C.RESNO", resNo}, {"C.NAME", resName}});
    sql += QStringLiteral(" ORDER BY A.OPERATORDATE DESC, A.PLANNO DESC, B.SEQ, B.ID");
    std::unique_ptr<TDataSet> ds = db->OpenQuery(sql, params);
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    for (ds->First(); !ds->Eof(); ds->Next())
        lines.append({ds->Value(0).toString(), ds->Value(1).toDouble(), ds->Value(2).toDouble()});
    return lines;
}

void FillPlanLineRows(db::TIntfDbOp *db, const QString &proNo, TdxTreeList *grid, const QList<TPlanLine> &lines,
                      const TFindMaterial &find, bool limitToMaterials)
{
    // The sums are read before the grid is touched, so a read that throws leaves the rows already
    // shown as they were.
    TMaterialSums arrived;
    if (db && !lines.isEmpty() && !proNo.trimmed().isEmpty()) {
        TMaterialSumsQuery query;
        query.ProNo = proNo.trimmed();
        query.Kinds = {TSumKind::Received};
        query.LimitToMaterials = limitToMaterials;
        if (limitToMaterials) {
            QSet<QString> seen;
            // Lines that share a SumKey put one identifier into the query: lines of A, B and A ask
            // for A and B.
            for (const TPlanLine &l : lines)
                if (!seen.contains(SumKey(l.ResID))) {
                    seen.insert(SumKey(l.ResID));
                    query.ResIds << l.ResID.trimmed();
                }
        }
        arrived = ReadMaterialSums(db, query);
    }
    grid->beginUpdate();
    grid->clearNodes();
    // the lines are only shown: their rows kept in the grid's store, no node per row
    grid->beginRows();
    {
        // The inner block ends the writer's life before rowsAppended is called; keep that order.
        toolkit::TStoreRowWriter rows(*grid);
        int row = 0;
        for (const TPlanLine &l : lines) {
            // Counted before the material is checked, so an unknown material uses up its number:
            // with the second of three lines unknown, the rows show 1, nothing, 3.
            ++row;
            const materials::TResource *material = find(l.ResID);
            // The lambda captures row and material by reference, so it has to run before this pass
            // of the loop ends.
            rows.Append([&](TdxTreeListNode *node) {
                // a material no longer in the library: the row stays empty
                if (!material)
                    return;
                node->setValue(psSeq, QString::number(row));
                SetMaterialCells(node, *material, psResNo);
                node->setValue(psQty, l.Qty);
                node->setValue(psPrice, l.Price);
                node->setValue(psAmount, l.Qty * l.Price);
                // The sum belongs to the material in the whole project, not to this line. Two
                // lines of one material, 10 and 20 with 15 received, both show 15 arrived and have
                // -5 and 5 missing.
                const TSum sum = arrived.Get(l.ResID, TSumKind::Received);
                // With nothing received the arrived cells stay blank instead of showing 0, while
                // the missing quantity below is the full planned one.
                if (sum.Any) {
                    node->setValue(psArrivedQty, sum.Qty);
                    node->setValue(psArrivedAmount, sum.Amount);
                    node->setValue(psArrivedPrice, sum.Price());
                }
                node->setValue(psMissingQty, l.Qty - (sum.Any ? sum.Qty : 0));
            });
        }
    }
    grid->rowsAppended();
    grid->endUpdate();
    toolkit::PrepareTreeList(grid);
}

bool TProcurementSummaryMan::FillPlanLines(const QString &planNo)
{
    if (!m_planLines)
        return false;
    // The lines are read while the arguments are evaluated, so a failing read throws before the
    // grid is cleared.
    FillPlanLineRows(Workspace().DbOp(), ProNo(), m_planLines, ReadPlanLines(Workspace().DbOp(), planNo),
                     MaterialFinder(), true);
    return true;
}

bool TProcurementSummaryMan::FillAllLines(const QString &resNo, const QString &resName)
{
    if (!m_allLines)
        return false;
    // Passing false reads the received sums of the whole project, without a list of the materials
    // shown.
    FillPlanLineRows(Workspace().DbOp(), ProNo(), m_allLines,
                     ReadAllPlanLines(Workspace().DbOp(), ProNo(), resNo, resName), MaterialFinder(), false);
    return true;
}

void TProcurementSummaryMan::OpenPlan(const TPlanRow &plan)
{
    // Uses the plan's own project, not the open one, because the list also holds plans of projects
    // below it.
    Workspace().OpenDocument(shell::TOpenRequester::Other, int(shell::TDocumentKind::PurchasePlan), plan.ProNo, plan.ID,
                             plan.PlanNo);
}

bool TProcurementSummaryMan::PickEmployee(QString &id, QString &name)
{
    return Workspace().PickEmployee(id, name);
}

} // namespace senvara::purchase
