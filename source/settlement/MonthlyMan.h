#pragma once
// The stock settlement of a period: for every material, what stood before the period (上期结存), what each kind of
// movement brought or took in the period, the period's net movement (本期结存), the closing balance (至本期结存),
// the opening registrations of the period and the batch stock as it stands now, each as quantity, unit price and
// amount. A depot settlement (库存结算) covers one depot over every project; a project settlement (工程结算) a
// project with its enabled sub-projects, over every depot or one. Every figure comes from one read of the stock
// terms (StockTerms.h); nothing is posted or changed.
//
// Periods are whole days: from the first day's 00:00 up to (not including) the next day after the last. A
// material is in the settlement when it has a movement before or in the period, or a batch-stock row in the scope
// (of quantity 0 too). The category text keeps the materials whose library category contains it (case ignored,
// "%" and "_" are plain characters); a material the library no longer holds shows empty texts and drops out once a
// category is given. Rows go by material number.
//
// A computed settlement can be stored as a snapshot (MonthlyTables.h) with the criteria of the run that produced
// it; the snapshots of a kind are listed newest first and shown again line by line.
#include "settlement/MonthlyTables.h"
#include "settlement/StockTerms.h"
#include "shell/WorkspaceModule.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::settlement {

// The criteria of one run.
struct TMonthlySearchRec {
    QString ProID, ProNo, ProName; // the project of a project settlement (the root of its tree)
    QString LibName, LibNo;        // the depot (a project settlement without one covers every depot)
    QDate BeginDate, EndDate;      // the period's first and last day
    QString ResType;               // the category text; blank: every category
};

// The settlement grid's 48 columns, left to right under their bands; each figure is three columns: quantity,
// unit price, amount.
enum TSettlementColumn : int {
    scSeq = 0,
    scResNo,
    scName,
    scSpec,
    scUnt,
    scResType,
    scRegistration = 6,      // 期初登记: opening registrations of the period
    scStockIn = 9,           // 入库
    scIssue = 12,            // 出库
    scReturnToSupplier = 15, // 退货
    scReturnToStore = 18,    // 返料
    scTransferIn = 21,       // 调入
    scTransferOut = 24,      // 调出
    scLoss = 27,             // 损耗
    scOverage = 30,          // 盘点: 盘盈
    scShortage = 33,         //       盘亏
    scOpening = 36,          // 上期结存
    scNet = 39,              // 本期结存
    scClosing = 42,          // 至本期结存
    scStock = 45,            // 当前库存: 现有库存
    scColumnCount = 48
};

// The figures of one material.
struct TSettlementFigures {
    // the period's sum of each term (Any: a line stands behind it)
    std::array<TTermSum, kStockTermCount> Period;
    TTermSum Opening; // what every term did to stock before the period (TTermSums::Net)
    TTermSum Net;     // the same over the period
    TTermSum Closing; // Opening + Net
    TTermSum Stock;   // the batch stock of the scope now
};

// The figures of a material from the sums read (a material without sums gives zeros).
TSettlementFigures SettleMaterial(const TTermSums &sums, const QString &resId);

struct TSettlementRow {
    QString ResID, ResNo, Name, Spec, Unt, ResType;
    TSettlementFigures Figures;
};

// The settlement of the kind (skDepot: the criteria's depot over every project; skProject: the criteria's project
// with its sub-projects, the depot when one is given), by material number. Nothing without a depot (depot) or a
// project (project settlement), or without valid dates. Throws db::EDatabaseError when a read fails.
QList<TSettlementRow> ReadSettlement(db::TIntfDbOp *db, TSettlementKind kind, const TMonthlySearchRec &criteria);

// The grids: the settlement (48 columns, 14 bands, read-only, footers "0.000" under the amounts) and the list of
// snapshots (ID hidden, 仓库名称 / 工程名称, 时间段, 操作日期).
void SetUpSettlementGrid(platform::TdxTreeList *grid);
void SetUpSnapshotListGrid(platform::TdxTreeList *grid, TSettlementKind kind);
// Clears the grid and shows the rows, numbered from 1, in one update.
void FillSettlementGrid(platform::TdxTreeList *grid, const QList<TSettlementRow> &rows);

// A stored snapshot as the list shows it.
struct TSnapshotHeader {
    QString ID, LibNo, LibName, ProNo, ProName, ResType;
    QDate BeginDate, EndDate, OpDate;
    // 仓库名称 (depot) or 工程名称 with "-" and the depot's name when one restricted it (project)
    QString Caption(TSettlementKind kind) const;
    // 时间段: "yyyyMMdd-yyyyMMdd"
    QString Period() const;
};

// The snapshots of the kind, newest first (by the day saved, then the moment). Throws db::EDatabaseError.
QList<TSnapshotHeader> ReadSnapshots(db::TIntfDbOp *db, TSettlementKind kind);
// Stores the grid's rows (in the order shown, with their 序号) as a snapshot of the kind under the run's criteria,
// header and lines in one transaction; id receives the snapshot's ID. False, nothing stored, when a write fails
// (the user is told "保存数据失败！").
bool StoreSnapshot(db::TIntfDbOp *db, TSettlementKind kind, const TMonthlySearchRec &run,
                   const platform::TdxTreeList *grid, QString &id);
// Clears the grid and shows the lines of the snapshot in their order: 序号, the texts, the nine movement
// quantities, 上期结存, 本期结存, 至本期结存 (the two together) and 现有库存; prices and amounts stay empty.
void FillStoredLines(db::TIntfDbOp *db, platform::TdxTreeList *grid, const QString &snapshotId);

class TMonthlyMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    explicit TMonthlyMan(shell::TDocumentMan &workspace);
    ~TMonthlyMan() override;
    db::TIntfDbOp *DbOp() const;

    // The grids of the form of the kind (each settlement form has its own): the snapshot list and the settlement.
    void SetGrids(TSettlementKind kind, platform::TdxTreeList *list, platform::TdxTreeList *result);

    // The workspace's pickers: a depot; a project (its ID, number and name). False when the user cancels.
    bool PickDepot(QString &libNo, QString &name);
    bool PickProject(QString &proId, QString &proNo, QString &name);
    // Prints a report code with the variables ("caption=value" joined by "\") and the grid. False, the user told
    // "打印机无法使用，打印没有进行", when the print cannot start (no report printer, or the report was not run).
    bool PrintReport(int code, const QString &variables, platform::TdxTreeList *grid);

    // What refuses a run ("请选择一个仓库！" / "请选择一个工程进行查询！") and a save ("请选择仓库信息!" /
    // "请选择工程信息!") of the selection; empty when it may go on.
    static QString SearchRefusal(TSettlementKind kind, const TMonthlySearchRec &selection);
    static QString SaveRefusal(TSettlementKind kind, const TMonthlySearchRec &selection);

    // Computes the settlement into the kind's grid (cleared first). Throws db::EDatabaseError.
    void RunDepotSettlement(const TMonthlySearchRec &criteria);
    void RunProjectSettlement(const TMonthlySearchRec &criteria);
    // The criteria of the computed settlement the kind's grid shows (none while it shows a snapshot or nothing).
    std::optional<TMonthlySearchRec> ShownRun(TSettlementKind kind) const;
    bool CanSave(TSettlementKind kind) const { return ShownRun(kind).has_value(); }

    // Fills the kind's list grid (with a find text: the snapshots whose caption or period contains it); when the
    // settlement grid shows no computed run, the first snapshot listed is focused and its lines shown.
    void ListSettlements(TSettlementKind kind, const QString &find = {});
    // Shows the lines of a snapshot in the kind's settlement grid, in their order (a blank ID clears it).
    void ShowStoredLines(TSettlementKind kind, const QString &snapshotId);
    // Stores what the kind's grid shows (rows in the order shown, with their 序号) under the criteria of the run
    // that produced it, in one transaction; the list then shows it first. False, nothing stored and the list as it
    // was, when the grid shows no computed run or a write fails ("保存数据失败！").
    bool SaveSettlement(TSettlementKind kind);
    // The variables of report 124 ("仓库名称=…\起始日期=…\终止日期=…") for what the grid shows: the run's depot
    // and period, a snapshot's, or (nothing shown) the selection's.
    QString PrintVariables(TSettlementKind kind, const TMonthlySearchRec &selection) const;

private:
    struct TPane {
        platform::TdxTreeList *List = nullptr;
        platform::TdxTreeList *Result = nullptr;
        std::optional<TMonthlySearchRec> Run;
        QList<TSnapshotHeader> Listed;        // the snapshots the list shows
        std::optional<TSnapshotHeader> Shown; // the snapshot the grid shows
    };
    TPane &Pane(TSettlementKind kind) { return m_panes[kind == skDepot ? 0 : 1]; }
    const TPane &Pane(TSettlementKind kind) const { return m_panes[kind == skDepot ? 0 : 1]; }
    void Run(TSettlementKind kind, const TMonthlySearchRec &criteria);
    void FillList(TSettlementKind kind, const QString &focusId, const QString &find = {});

    std::array<TPane, 2> m_panes;
};

} // namespace senvara::settlement
