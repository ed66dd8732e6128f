#pragma once
// "材料预算实况表": a project's budget plans set against what happened to the budgeted materials. Three reads, each
// over the open project and the projects below it, every per-material figure from the shared reader
// (MaterialSums.h):
//   the budget list   the plans (filtered by number, name, handler and compile dates) with their budget total and
//                     their actual total;
//   one plan          the plan's materials: the plan's budget beside the project-wide transfers, purchase plans and
//                     stock-in of each material (two plans with one material show the same project figures);
//   all plans         every budgeted material with tender, supplementary and total budget beside the same figures.
// The actual total of a plan is its share of the project's stock-in amount (net of returns, with the discount) of
// each material of the plan: a material's stock-in is split among all the plans of the scope that hold it, in
// proportion to each plan's budget quantity of it (in equal shares when those quantities sum to 0). The split is
// over every plan of the scope, not only the listed ones, so a plan's figure does not change with the list's
// filter; with every plan listed, the footer is the stock-in of the budgeted materials, each counted once. (The
// plan's material grid still shows each material's whole project stock-in.)
// The grids' columns, bands and footers are built here as well, so the budget plan manager only hands its grids over.
#include "purchase/MaterialSums.h"

#include <QDate>
#include <QList>
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::purchase {

// ---- the budget list ----

// What narrows the list: each text, when not blank, anywhere in the plan's number, name or handler (without regard
// to case; "%" and "_" literal); with Dates, plans compiled from the day From to the end of the day To.
struct TBudgetListFilter {
    QString PlanNo, PlanName, Handled;
    bool Dates = false;
    QDate From, To;
};

struct TBudgetListRow {
    QString PlanNo, PlanName, Date, Handled, Remark;
    TSum Budget; // the plan's lines: quantity; quantity × price
    TSum Actual; // the plan's shares of stock-in (see above); Any false when none of its materials came in
};

// The plans of the project and its sub-projects, the last saved first. Throws db::EDatabaseError.
QList<TBudgetListRow> ReadBudgetList(db::TIntfDbOp *db, const QString &proNo, const TBudgetListFilter &filter = {});

// ---- the material grids ----

struct TBudgetRealRow {
    QString ResID, ResNo, Name, Spec, Unt, ResType;
    TSum Tender, Added, Budget, TransferIn, TransferOut, PurchasePlan, Received;
    // 调拨数量: confirmed transfers in less out
    double Transferred() const { return TransferIn.Qty - TransferOut.Qty; }
    // 应采购数量: the budget less what transfers brought
    double ToBuy() const { return Budget.Qty - Transferred(); }
    // 未入库数量: planned for purchase and not (yet) received
    double NotReceived() const { return PurchasePlan.Qty - Received.Qty; }
};

// The materials of one plan (none for a blank plan number), ordered by material number. A line whose material the
// library no longer has is left out. Throws db::EDatabaseError.
QList<TBudgetRealRow> ReadPlanBudgetReal(db::TIntfDbOp *db, const QString &proNo, const QString &planNo);
// Every budgeted material of the project's plans whose number, name and category contain the filter's texts.
QList<TBudgetRealRow> ReadAllBudgetReal(db::TIntfDbOp *db, const QString &proNo, const TSumMaterialFilter &filter = {});

// The columns of both material grids (the all-plans grid shows the tender and supplementary columns and names
// some columns its own way).
enum TBudgetRealColumn : int {
    brSeq = 0,
    brResNo,
    brName,
    brSpec,
    brUnt,
    brResType,
    brTenderQty,
    brAddedQty,
    brPlanQty,
    brTransferQty,
    brToBuyQty,
    brPurchaseQty,
    brReceivedQty,
    brNotReceivedQty,
    brPlanPrice,
    brReceivedPrice,
    brPlanAmount,
    brReceivedAmount,
    brColumnCount
};
// The budget list's columns.
enum TBudgetListRealColumn : int {
    blrSeq = 0,
    blrPlanNo,
    blrPlanName,
    blrBudgetTotal,
    blrActualTotal,
    blrDate,
    blrHandled,
    blrRemark,
    blrColumnCount
};

// Builds the grids' columns, bands, footers and row colours (read-only; sorting renumbers 序号).
void SetUpBudgetListGrid(platform::TdxTreeList *grid);
void SetUpBudgetRealGrid(platform::TdxTreeList *grid, bool allPlans);
// Clears and fills them in one update.
void FillBudgetListGrid(platform::TdxTreeList *grid, const QList<TBudgetListRow> &rows);
void FillBudgetRealGrid(platform::TdxTreeList *grid, const QList<TBudgetRealRow> &rows, bool allPlans);

} // namespace senvara::purchase
