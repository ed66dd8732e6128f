#pragma once
// The company project cost summary ("公司工程成本汇总"): per project the budget, purchase plan and contract amounts,
// the opening registrations, stock-in with its other fees, issues, returns to the supplier with their discount,
// returns to the store, losses, transfers in and out, count differences, the current stock and the actual use,
// set out as the project tree. Reads only.
//
// Every figure of a project is its own documents' (the stock terms of StockTerms.h and the purchasing sums of
// MaterialSums.h, each read once for every project at a time, grouped by project); a project with sub-projects
// shows its own figures plus those of every sub-project placed below it. The amounts:
//   budget, plan, contract     QUANTITY*PRICE of the lines; a project without such a document shows an empty cell
//   registration               opening registrations and opening entries
//   stock-in, returns          the lines' QUANTITY*PRICE, the same rule for both kinds; 退货折扣差 is the part of
//                              the returned value the supplier keeps: QUANTITY*PRICE*(1-DISCOUNT)
//   stock-in fees              a stock-in document's total less the value of its lines at their discount rate
//                              (stock-in only; a document without a total has none): the fees the document added,
//                              what a line's discount took off being no fee
//   issue, return to store, loss, transfers in and out   as the stock ledger books them
//   count                      overage less shortage at the count lines' price, each count line once
//   stock                      the current batch stock (never bounded by the period)
//   actual use                 issue - return to store + loss - count
// With a period (whole days, from the first day's 00:00 to before the day after the last) every document amount
// is the period's; the stock is the stock as it stands.
#include "purchase/MaterialSums.h"
#include "settlement/CostAnalysisMan.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::settlement {

// The summary grid's columns.
enum TProjectSumColumn : int {
    pcSeq = 0,
    pcProNo,          // 工程编号
    pcName,           // 工程名称
    pcBudget,         // 预算总金额 (empty without a budget)
    pcPlan,           // 采购计划总金额 (empty without a plan)
    pcContract,       // 采购合同总金额 (empty without a contract)
    pcRegistration,   // 期初登记金额
    pcStockIn,        // 入库总金额
    pcStockInFee,     // 入库其他费总额
    pcIssue,          // 出库总金额
    pcReturn,         // 退货总金额
    pcReturnDiscount, // 退货折扣差
    pcReturnToStore,  // 返料总金额
    pcLoss,           // 损耗总金额
    pcTransferIn,     // 调入总金额
    pcTransferOut,    // 调出总金额
    pcCount,          // 盘点(盈/亏)金额
    pcStock,          // 本工程库存总金额
    pcActualUse,      // 实际使用总金额
    pcID,             // hidden
    pcParentID,       // hidden
    pcColumnCount
};

// One project's figures (columns pcBudget to pcStock, in that order).
struct TProjectCosts {
    static constexpr int kFigures = pcStock - pcBudget + 1;
    double Figures[kFigures] = {};
    // Whether a budget, plan or contract line stands behind the first three figures.
    bool Any[3] = {};

    double &At(TProjectSumColumn column) { return Figures[column - pcBudget]; }
    double At(TProjectSumColumn column) const { return Figures[column - pcBudget]; }
    double ActualUse() const;
    void Add(const TProjectCosts &other);
};

// The projects read and the period: each project by itself.
struct TProjectCostQuery {
    QStringList ProNos; // the projects (none: nothing is read)
    QDate Begin, End;   // both valid: the period (whole days); else every date
    // How the statements are opened (a report's cancellable read); db->OpenQuery when empty.
    purchase::TRowsOpener Open;
};

// The figures of each project given (key: project number, trimmed) that has any. Three statements: the stock terms
// (with the returns' discounts), the purchasing sums and the stock-in fees, each grouped by project. Throws
// db::EDatabaseError.
QHash<QString, TProjectCosts> ReadProjectCosts(db::TIntfDbOp *db, const TProjectCostQuery &query);

// One placed project: its own figures, its figures with every sub-project placed below it, and those sub-projects.
struct TProjectSumRow {
    TCostProject Project;
    TProjectCosts Own, Total;
    QList<TProjectSumRow> Children;
};

// The tree of the projects an analysis covers (CostProjects: depth first, each parent before its children, Depth 0
// for a root), each project with its own figures and, in Total, those plus every project below it.
QList<TProjectSumRow> BuildProjectTree(const QList<TCostProject> &projects, const QHash<QString, TProjectCosts> &costs);

// The summary grid's 21 columns (ID and PID hidden), read-only (TCostAnalysisMan::BindProjectSumGrid adds the
// footers).
void SetUpProjectSumGrid(platform::TdxTreeList *grid);
// Clears the grid and shows the tree, 序号 from 1 under every parent, fully expanded, in one update.
void FillProjectSumGrid(platform::TdxTreeList *grid, const QList<TProjectSumRow> &rows);

} // namespace senvara::settlement
