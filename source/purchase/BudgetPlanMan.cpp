/*
 * Plugs the budget plan into the purchase document core: it supplies the tables, line columns and
 * search fields, adds the tender's figures to the transfer between grid row and record, and
 * recalculates the tender amount after an edit. A second part serves the budget query through
 * three grids handed in by the caller. Each query method does nothing until its grid is set; then
 * it reads the open project's figures through the BudgetReal functions and replaces the grid's
 * rows. The grids are held by QPointer, so a destroyed grid reads as null and its query is
 * skipped.
 */
#include "purchase/BudgetPlanMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocLineEntry.h"
#include "platform/core/BusyCursor.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/QueryTables.h"
#include "shell/DocumentMan.h"
#include "stock/transfer/StockLineChecks.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <functional>

using namespace senvara::db;
using namespace senvara::document;
using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::purchase {

const TDocLineColumns &BudgetLineColumns()
{
    // Built once, on the first call. The tender columns are set by name after the shared function
    // has mapped the ordinary ones, which takes no tender arguments.
    static const TDocLineColumns columns = [] {
        TDocLineColumns c =
            PurchaseLineColumns(blcSeq, blcResID, blcResNo, blcQty, blcPrice, blcAmount, blcLineID, blcRemark);
        c.TenderQty = blcTenderQty;
        c.TenderPrice = blcTenderPrice;
        c.TenderAmount = blcTenderAmount;
        return c;
    }();
    return columns;
}

namespace {

const TPurchaseDocKind &BudgetPlanKind()
{
    // Static, so the reference stays valid whatever the base class keeps of it. The column and
    // field names are plain text that the compiler cannot check against TBudgetPlan: a renamed
    // field must be changed here too.
    static const TPurchaseDocKind kind{PurchaseTable<TBudgetPlanTable>,
                                       PurchaseTable<TBudgetPlanDetailTable>,
                                       BudgetLineColumns,
                                       transfer::TextSearchFields({{"预算单号", "PLANNO"},
                                                                   {"单据名称", "PLANNAME"},
                                                                   {"经办人", "HANDLED"},
                                                                   {"日期", "OPERATORDATE"},
                                                                   {"原始单号", "ORGRECNO"}}),
                                       {"PlanNo", "PlanName", "OperatorDate", "OrgRecNo"}};
    return kind;
}

} // namespace

TBudgetPlanMan::TBudgetPlanMan(shell::TDocumentMan &workspace)
    : TPurchaseDocMan(workspace, TDocModule::BudgetPlan, BudgetPlanKind())
{}

void TBudgetPlanMan::FillLineRow(TdxTreeListNode *node, TIoObject *record)
{
    // The cast also yields null for a null record or one of another class, so such a call leaves
    // the row untouched.
    auto *line = qobject_cast<TBudgetPlanDetail *>(record);
    if (!node || !line)
        return;
    TPurchaseDocMan::FillLineRow(node, line);
    node->setValue(blcTenderQty, line->TenderQty);
    node->setValue(blcTenderPrice, line->TenderPrice);
    // The record has no field for this amount, so it is worked out whenever a row is filled: 12 at
    // 3.5 shows 42.
    node->setValue(blcTenderAmount, line->TenderQty * line->TenderPrice);
}

void TBudgetPlanMan::WriteLineRecord(TdxTreeListNode *node, TIoObject *record)
{
    auto *line = qobject_cast<TBudgetPlanDetail *>(record);
    if (!node || !line)
        return;
    TPurchaseDocMan::WriteLineRecord(node, line);
    // Set after the base call, so the price cell has the last word on Price. The tender amount is
    // not written back, as FillLineRow derives it again.
    line->Price = LineCellNumber(node, blcPrice);
    line->TenderQty = LineCellNumber(node, blcTenderQty);
    line->TenderPrice = LineCellNumber(node, blcTenderPrice);
}

void TBudgetPlanMan::LineEdited(TdxTreeListNode *node, int column)
{
    TPurchaseDocMan::LineEdited(node, column);
    // An edit of the amount column stops here, so the amount set below cannot start another round.
    if (!node || (column != blcTenderQty && column != blcTenderPrice))
        return;
    // the tender amount follows its quantity and price, each rounded to its column's places
    TdxTreeList *g = DetailGrid();
    // With 3, 2 and 2 places, 1.2346 × 10.456 becomes 1.235 × 10.46 = 12.9181, shown as 12.92.
    // Multiplying the unrounded figures would give 12.91, which does not match the factors as
    // rounded.
    const double q = RoundValue(LineColumnPlaces(g, blcTenderQty), LineCellNumber(node, blcTenderQty));
    const double p = RoundValue(LineColumnPlaces(g, blcTenderPrice), LineCellNumber(node, blcTenderPrice));
    SetLineCell(node, blcTenderAmount, RoundValue(LineColumnPlaces(g, blcTenderAmount), q * p));
}

void TBudgetPlanMan::FillPickedRow(TdxTreeListNode *, const materials::TResRec &)
{
    // a picked material (the browser, 材料指引) gives the line its identity only: the quantities, prices, brand and
    // remark the planner typed stay as they are, and the library's reference price and remark are not the plan's
}

QString TBudgetPlanMan::ZeroQuantityQuestion() const
{
    return QStringLiteral("单据明细中存在数量为0的材料,是否继续！");
}

void TBudgetPlanMan::ImportBudgetLines()
{
    ImportSheetLines({{"材料编号", 50},
                      {"材料名称", 500},
                      {"材料规格", 50},
                      {"材料单位", 50},
                      {"材料类别", 50},
                      {"材料品牌", 50},
                      {"标书数量", 50},
                      {"标书单价", 50},
                      {"材料数量", 50},
                      {"材料单价", 50},
                      {"备注", 500}},
                     [](const TSheetText &v) {
                         // Values are fetched by heading, so the headings here must match the list
                         // above exactly. The fields are filled by position; the seventh stays
                         // empty because the sheet has no column for it.
                         TDocImportRow r{v("材料编号"), v("材料名称"), v("材料规格"), v("材料单位"), v("材料类别"),
                                         v("材料品牌"), QString(),     v("材料数量"), v("材料单价"), v("备注")};
                         r.TenderQty = v("标书数量");
                         r.TenderPrice = v("标书单价");
                         return r;
                     });
}

// ---- 材料预算实况表 ----

QString TBudgetPlanMan::QueryProjectNo() const
{
    // An empty text stands for no open project. ReadBudgetList returns no rows for it, so the list
    // is cleared instead of still showing an earlier project.
    return Project() ? Project()->ProNo.trimmed() : QString();
}

void TBudgetPlanMan::SetBudgetListGrid(TdxTreeList *grid)
{
    // Null detaches the grid and turns its query off. Setup appends columns at each call, so hand
    // a grid over once, before its first query.
    m_budgetListGrid = grid;
    if (grid)
        SetUpBudgetListGrid(grid);
}

void TBudgetPlanMan::SetMaterialsGrid(TdxTreeList *grid)
{
    m_materialsGrid = grid;
    // False selects the single plan's captions and hides the tender and supplementary columns;
    // QueryPlanBudgetReal must fill with the same flag.
    if (grid)
        SetUpBudgetRealGrid(grid, false);
}

void TBudgetPlanMan::SetAllMaterialsGrid(TdxTreeList *grid)
{
    m_allMaterialsGrid = grid;
    if (grid)
        SetUpBudgetRealGrid(grid, true);
}

void TBudgetPlanMan::FillBudgetList(const TBudgetListFilter &filter)
{
    if (!m_budgetListGrid)
        return;
    TBusyCursor busy;
    EnsureQueryTables(&Workspace());
    FillBudgetListGrid(m_budgetListGrid, ReadBudgetList(DbOp(), QueryProjectNo(), filter));
    PrepareTreeList(m_budgetListGrid);
}

void TBudgetPlanMan::QueryPlanBudgetReal(const QString &planNo)
{
    if (!m_materialsGrid)
        return;
    TBusyCursor busy;
    EnsureQueryTables(&Workspace());
    // A blank plan number or a plan without budgeted materials gives no rows, and the fill then
    // clears what the grid showed before.
    FillBudgetRealGrid(m_materialsGrid, ReadPlanBudgetReal(DbOp(), QueryProjectNo(), planNo), false);
    PrepareTreeList(m_materialsGrid);
}

void TBudgetPlanMan::QueryAllBudgetReal(const TSumMaterialFilter &filter)
{
    if (!m_allMaterialsGrid)
        return;
    TBusyCursor busy;
    EnsureQueryTables(&Workspace());
    FillBudgetRealGrid(m_allMaterialsGrid, ReadAllBudgetReal(DbOp(), QueryProjectNo(), filter), true);
    PrepareTreeList(m_allMaterialsGrid);
}

bool TBudgetPlanMan::OpenPlanDocument(const QString &planNo)
{
    if (planNo.trimmed().isEmpty() || !DbOp())
        return false;
    // the plan's own project: a plan of a sub-project is shown on its own in the module
    const QVariant proNo =
        DbOp()->QueryValue(QStringLiteral("SELECT PRONO FROM tbBudgetPlan WHERE PLANNO=?"), {planNo.trimmed()});
    // A null value means no plan has this number. It is tested first, so no tab is opened for a
    // plan that is gone.
    if (proNo.isNull() || !Workspace().OpenFormTab(shell::TFormId::BudgetPlanForm))
        return false;
    // Comes last, once the tab is open, and passes the plan's own project, which may differ from
    // the open one.
    LocateDocument(proNo.toString().trimmed(), QString(), planNo.trimmed());
    return true;
}

} // namespace senvara::purchase
