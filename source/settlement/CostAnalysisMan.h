#pragma once
// The cost analysis of the project workspace: what the projects' documents hold of each material along the
// purchase chain (budget, requisition, purchase plan, contract) beside what the stock documents moved (opening
// registration, stock-in, issue, returns, transfers, loss, counts) and the batch stock; per material, per material
// category and per project. The engine reads and never writes; its forms only show what it fills into their grids.
//
// Which projects an analysis covers (one rule for every view, CostProjects):
//   - a chosen project roots the tree: that project and the enabled projects below it (a NULL DISABLE is enabled;
//     a disabled project takes its subtree out; a looping tree still ends), whatever its own place in the tree;
//   - no project chosen: every enabled project reachable from the top of the tree;
//   - of these, only the projects the logged-in user may see (ProjectVisibleTo): the one rule of every module
//     (ListedProjectNumbers). The walk passes through a project the user may not see to the visible ones below it
//     (the project tree offers such a child), and a visible group project covers its own documents even when
//     none of its sub-projects is seen. The right "1695" sees every project.
// A project list that cannot be read stops the analysis with the database error ("读取项目列表失败"); an
// analysis never runs company-wide in its place.
//
// Periods are whole days, half-open: from the begin day's 00:00 up to (not including) the day after the end day.
#include "shell/WorkspaceModule.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QHeaderView;
namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::settlement {

// The criteria of one analysis, and the drill-down record one cost form hands through the workspace to the next
// (ToShell / FromShell keep every field).
struct TSearchRec {
    QString ProjectID;    // the chosen project (tbProjectInfo.ID), root of the covered tree; blank: none
    QString ProjectNo;    // its number (PRONO)
    QString ProjectName;  // its name, for display
    QString MaterialName; // material name filter: contained text
    QString MaterialType; // category: RESTYPE filter of the per-material analysis, category node name of the
                          // category analysis
    QString MaterialNo;   // material number filter: contained text
    QString HandlerName;  // material cost form: handler filter
    QString MakerName;    // material cost form: document maker filter
    QString DepotName;    // material cost form: the depot's name
    QString DepotNo;      // material cost form: the depot (LIBNO)
    QDate BeginDate;      // the period, both days valid; otherwise no date bounds
    QDate EndDate;
    int Level = -1; // category level 1..5 of the category analysis; -1: none

    bool HasPeriod() const { return BeginDate.isValid() && EndDate.isValid(); }
    // The workspace's drill-down record (texts): fields 1-11 as above, 13 the level, 14 and 15 the period's days
    // ("yyyy-MM-dd"), and back.
    shell::TSearchRec ToShell() const;
    static TSearchRec FromShell(const shell::TSearchRec &rec);
};

// ---- the projects of an analysis -------------------------------------------------------------------------------

// Who looks: the user's display name (matched against a project's RIGHTS) and rights text.
struct TProjectViewer {
    QString UserName;
    QString Rights;
};

// Whether a project with that RIGHTS text is visible to the user: the text is a list of display names, each
// followed by ";"; blank means everybody. Names are compared whole (surrounding blanks ignored): "三" does not see
// a project of "张三;".
bool ProjectVisibleTo(const QString &rights, const QString &userName);
// Whether the viewer sees every project (the right "1695").
bool SeesAllProjects(const TProjectViewer &viewer);
// The one rule of whose documents and items a list shows (fees, labour items, payments, the ledgers): the numbers
// (trimmed) of the enabled projects reachable from the top of the tree whose own RIGHTS admit the viewer, also
// below a project the viewer may not see (the project tree offers such a child), and a group project whose
// sub-projects are all hidden with the documents booked on it (CostProjects without a chosen project); nullopt
// when the viewer sees every project, deleted ones included. Throws db::EDatabaseError ("读取项目列表失败") when
// the projects cannot be read.
std::optional<QStringList> ListedProjectNumbers(db::TIntfDbOp *db, const TProjectViewer &viewer);

struct TCostProject {
    QString ID, ProNo, Name, ParentID;
    int Depth = 0; // 0 for a root of the list, 1 below it, ...
};

// The projects an analysis of the criteria covers, for the viewer (the rule at the top of this file): depth
// first, each parent before its children, siblings by SEQ then number. A disabled project chosen gives no project;
// a chosen project the viewer may not see gives the visible ones below it. Throws db::EDatabaseError
// ("读取项目列表失败") when the projects cannot be read; never returns a silently widened list.
QList<TCostProject> CostProjects(db::TIntfDbOp *db, const TSearchRec &search, const TProjectViewer &viewer);
// Their numbers (trimmed), in the same order.
QStringList CostProjectNumbers(const QList<TCostProject> &projects);

// ---- the per-material analysis ---------------------------------------------------------------------------------

// The per-material grid's 41 columns.
enum TCostMaterialColumn : int {
    cmSeq = 0,       // 序号
    cmResNo,         // 材料编号
    cmName,          // 材料名称
    cmSpec,          // 规格
    cmUnt,           // 单位
    cmResType,       // 材料类别
    cmAvgPrice,      // 平均价: the batch stock's quantity-weighted price
    cmBudgetQty,     // 预算
    cmBudgetTotal,   //
    cmReqQty,        // 申请采购
    cmPurQty,        // 采购计划
    cmPurTotal,      //
    cmContractQty,   // 采购合同
    cmContractTotal, //
    cmInLibQty,      // 入库
    cmInLibTotal,    //
    cmOutLibQty,     // 领料
    cmOutLibTotal,   //
    cmReturnQty,     // 退货
    cmReturnTotal,   //
    cmReturnZkTotal, //   退货折扣差: what the returns' discounts gave up
    cmBackQty,       // 返料
    cmBackTotal,     //
    cmInQty,         // 调入
    cmInTotal,       //
    cmOutQty,        // 调出
    cmOutTotal,      //
    cmLossQty,       // 损耗
    cmLossTotal,     //
    cmCheckQty,      // 盘点盈/亏: overage less shortage
    cmCheckTotal,    //
    cmStockQty,      // 库存
    cmStockTotal,    //
    cmQtyPercent,    // 预算完成百分比: received quantity of the budget quantity, %
    cmTotalPercent,  //   received amount of the budget amount, %
    cmMatRegQty,     // 期初登记
    cmMatRegTotal,   //
    cmCompareQty,    // 对比数量差: written by the form's comparisons
    cmCompareTotal,  // 对比金额差
    cmQtyDiff,       // 数量对账差
    cmTotalDiff,     // 金额对账差
    cmColumnCount
};

// One material of the per-material analysis; Values holds the figures by TCostMaterialColumn (cmAvgPrice ..
// cmTotalDiff; the text columns and the two contrast columns stay 0).
struct TCostMaterialRow {
    QString ResID, ResNo, Name, Spec, Unt, ResType;
    double Values[cmColumnCount] = {};
    double operator[](TCostMaterialColumn c) const { return Values[c]; }
};

// The per-material analysis over the projects given (their numbers; none: no rows), by material number. Throws
// db::EDatabaseError.
QList<TCostMaterialRow> ReadCostMaterials(db::TIntfDbOp *db, const QStringList &proNos, const TSearchRec &search);

// ---- the engine ------------------------------------------------------------------------------------------------

// Sets up the per-material grid: the 41 columns under their bands, read-only, numbers shown "0.000".
void SetUpCostMaterialGrid(platform::TdxTreeList *grid);
// Where a view of that grid shows its columns, as the bands run: 材料基本信息 (the material's cells and the
// comparison and reconciliation differences) first, then 预算, 申请采购, 采购计划, 采购合同, 期初登记, 入库 ... The
// values stay addressed by the column numbers above.
void PlaceCostMaterialColumns(QHeaderView *header);
// Clears the grid and shows the rows, numbered from 1, in one update.
void FillCostMaterialGrid(platform::TdxTreeList *grid, const QList<TCostMaterialRow> &rows);

class TCostAnalysisMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    explicit TCostAnalysisMan(shell::TDocumentMan &workspace);
    ~TCostAnalysisMan() override;
    db::TIntfDbOp *DbOp() const;
    // The logged-in user (nobody: a viewer without name and rights).
    TProjectViewer Viewer() const;
    // The projects an analysis of the criteria covers for the logged-in user (CostProjects). Throws
    // db::EDatabaseError when the projects cannot be read.
    QList<TCostProject> ProjectList(const TSearchRec &search) const;

    // The grids of the forms (owned by them). Binding installs the hooks (InstallCostGridHooks) with the footers
    // of the grid: material grid the columns of TCostMaterialColumn noted in BindMaterialGrid, category grid every
    // column from 2 on, project summary grid 3, 4, 6 to 10 and 12 to 18. A null grid is stored and nothing
    // installed.
    void BindMaterialGrid(platform::TdxTreeList *grid);
    void BindCategoryGrid(platform::TdxTreeList *grid);
    void BindProjectSumGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *MaterialGrid() const { return m_materialGrid; }
    platform::TdxTreeList *CategoryGrid() const { return m_categoryGrid; }
    platform::TdxTreeList *ProjectSumGrid() const { return m_projectSumGrid; }

    // The analyses into the bound grids. AnalyseMaterials: false when no grid is bound. Each throws
    // db::EDatabaseError when a read fails (the project list included); the forms show its message.
    bool AnalyseMaterials(const TSearchRec &search);
    void AnalyseIndexNodes(const TSearchRec &search);
    void AnalyseProjects(const TSearchRec &search);

    // The workspace's pickers; false when the user cancels.
    bool PickProject(QString &proId, QString &proNo, QString &name);
    bool PickEmployee(QString &id, QString &name);
    bool PickDepot(QString &libNo, QString &name);
    // Navigation: the per-material and category tabs open and search with the record; a document module of a
    // project (TDocumentKind) opens on that project; the document detail query opens with the conditions.
    void OpenMaterialDetail(const TSearchRec &search);
    void OpenCategoryAnalysis(const TSearchRec &search);
    void OpenProjectModule(int documentKind, const QString &proNo);
    void OpenDocumentQuery(const shell::TSearchInfo &conditions);
    // Prints the report code with the variables ("caption=value" joined by "\") and the grid; false without a
    // report printer.
    bool PrintGrid(int code, const QString &variables, platform::TdxTreeList *grid);
    // Fills an empty popup tree with the material categories (column 0 the ID, 1 the name); a tree with rows is
    // kept.
    void FillMaterialTypeTree(platform::TdxTreeList &tree);

private:
    platform::TdxTreeList *m_materialGrid = nullptr;
    platform::TdxTreeList *m_categoryGrid = nullptr;
    platform::TdxTreeList *m_projectSumGrid = nullptr;
};

// The hooks every cost grid gets (BindMaterialGrid and its twins): keys typed on the grid dropped, no cell edited,
// footers under the columns footed: the sum of the top-level cells as shown, "0.000".
void InstallCostGridHooks(platform::TdxTreeList *grid, const QList<int> &footed);

} // namespace senvara::settlement
