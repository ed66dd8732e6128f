#pragma once
// The read side of the stock ledger for the two stock information forms ("仓库库存信息", "工程库存信息"): the
// depot list and the project tree of the logged-in user, stock lines per depot, per chosen depots and per
// project with the average batch price, the movement journals, where a material lies, its brands and
// suppliers, and the stock repair started from the depot form. It reads the ledger by SQL (every value bound)
// and fills the grids the forms hand it; it works headless on TdxTreeList grids.
#include "platform/grid/TreeList.h"
#include "shell/WorkspaceModule.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::organisation {
class TItemInfoMan;
class TLibInfoTable;
class TSysUser;
} // namespace senvara::organisation
namespace senvara::shell {
class TDocumentMan;
}

namespace senvara::stockinfo {

// ---- grid columns (the forms' captions) ---------------------------------------------------------------------

// Stock list "材料库存".
enum TStockColumn {
    scNo = 0,    // 序号
    scResNo,     // 编号
    scName,      // 材料名称
    scSpec,      // 规格
    scUnit,      // 单位
    scType,      // 材料类别
    scQuantity,  // 数量
    scPrice,     // 单价
    scAmount,    // 金额
    scDepotName, // 所属仓库
    scRemark,    // 备注
    scResId,     // material ID (hidden)
    scLastDate,  // 修改时间
    scSpare,     // hidden, never filled
    scColumnCount
};
// Journal "材料流水账".
enum TJournalColumn {
    jcNo = 0,   // 序号
    jcDate,     // 日期
    jcKind,     // 操作类别
    jcRecNo,    // 所属单据
    jcResNo,    // 编号
    jcName,     // 材料名称
    jcSpec,     // 规格
    jcUnit,     // 单位
    jcQuantity, // 数量
    jcPrice,    // 单价
    jcAmount,   // 金额
    jcOpUser,   // 操作员
    jcProName,  // 工程名称
    jcLibNo,    // 仓库编号
    jcRemark,   // 备注
    jcColumnCount
};
// Left lists: the depot list and the project tree share their three columns.
enum TLeftColumn { lcNumber = 0, lcName, lcCheck };
// Distribution "存储分布".
enum TDistributionColumn { dcLibNo = 0, dcQuantity };
// Brand split "品牌分类".
enum TBrandColumn { bcLibNo = 0, bcBrand, bcQuantity, bcPrice, bcAmount, bcProName };
// Supplier split " 供应商分类 ".
enum TSupplierColumn { spLibNo = 0, spQuantity, spPrice, spSupplier, spRemark };

// The captioned rows of the left lists.
QString AllDepotsCaption();       // "全部仓库库存"
QString CheckedDepotsCaption();   // "勾选仓库库存"
QString CheckedProjectsCaption(); // "勾选工程库存"

// Column set-ups (the forms call them; tests build grids headless with them).
void SetupDepotListGrid(platform::TdxTreeList &grid);
void SetupProjectTreeGrid(platform::TdxTreeList &grid);
// depotForm: the depot form's "修改时间" sorts as a date.
void SetupStockGrid(platform::TdxTreeList &grid, bool depotForm);
void SetupJournalGrid(platform::TdxTreeList &grid);
void SetupDistributionGrid(platform::TdxTreeList &grid);
void SetupBrandGrid(platform::TdxTreeList &grid);
void SetupSupplierGrid(platform::TdxTreeList &grid);

// ---- filters (texts as typed; the manager binds them) -------------------------------------------------------

// Filter of the stock page: number and name match anywhere; categories are identifiers.
struct TMaterialFilter {
    QString ResNo;
    QString ResName;
    QStringList CategoryIds; // empty: every category
};

// Filter of the journal page.
struct TJournalFilter {
    QString ResNo;
    QString ResName;
    QString RecNo;  // document number, anywhere
    QString OpUser; // operator, anywhere
    QString ProNo;  // a picked project (exact number); empty: every project
    QString Kind;   // movement kind ("入库", "领料" ...); empty: every kind
    QStringList CategoryIds;
    QDate Begin; // from the start of that day; invalid: no lower bound
    QDate End;   // up to the end of that day; invalid: no upper bound
};

// The projects (and the one depot of a focused depot row) a project-tree selection stands for.
struct TProjectSelection {
    QStringList ProNos;
    QString LibNo;
    bool IsEmpty() const { return ProNos.isEmpty(); }
};

// Progress of a recalculation: a text and whether the hint shows.
using TProgressCallback = std::function<void(const QString &text, bool visible)>;

class TStockMatInfoMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    explicit TStockMatInfoMan(shell::TDocumentMan &workspace);
    ~TStockMatInfoMan() override;

    db::TIntfDbOp *DbOp() const;
    organisation::TSysUser *GetUser() const;
    // The rights text of the logged-in user (empty without one).
    QString UserRights() const;

    // ---- grids (the form activated last binds its own) ----
    void SetDepotListGrid(platform::TdxTreeList *grid) { m_depotList = grid; }
    // Binds the stock list: keys are swallowed, the footer sums quantity, price and amount ("0.000").
    void SetMaterialGrid(platform::TdxTreeList *grid);
    // Binds the journal: the footer shows the totals of quantity and amount ("0.000", see JournalTotal).
    void SetJournalGrid(platform::TdxTreeList *grid);
    // Binds the project tree; a row change lists the stock of the focused project or of the checked ones.
    void SetProjectTree(platform::TdxTreeList *grid);
    void SetDistributionGrid(platform::TdxTreeList *grid) { m_distribution = grid; }
    platform::TdxTreeList *DepotListGrid() const { return m_depotList; }
    platform::TdxTreeList *MaterialGrid() const { return m_stock; }
    platform::TdxTreeList *JournalGrid() const { return m_journal; }
    platform::TdxTreeList *ProjectTree() const { return m_projectTree; }
    platform::TdxTreeList *DistributionGrid() const { return m_distribution; }

    // ---- left lists ----
    // The depots the user may browse (whole entries of their browse lists), by number.
    bool OpenDepotTable();
    // The projects that are not deleted, by SEQ.
    bool OpenProjectTable();
    // "全部仓库库存" (unless the user holds "3701-1"), "勾选仓库库存", then one row per depot. False without a list.
    bool FillDepotList();
    // "勾选工程库存", then the projects the user may browse as a tree, each with one row per depot in which it has
    // stock movements. False without a tree.
    bool FillProjectTree();
    // The trimmed numbers of the checked depot rows (top level only).
    QStringList CheckedDepots() const;
    // The focused project row: a project with sub-projects stands for all of them, a depot row for its project in
    // that depot, any other row for itself; the captioned row for nothing.
    TProjectSelection FocusedProjectSelection() const;
    // The checked top-level project rows, each with its sub-projects.
    TProjectSelection CheckedProjectSelection() const;
    // Whether a project-tree row is a depot row (under its project).
    static bool IsDepotRow(const platform::TdxTreeListNode *node);

    // ---- stock lists ----
    // The stock lines of one depot (blank: of every depot in the list), each priced from that depot's batches.
    bool QueryDepotStock(const QString &libNo, const TMaterialFilter &filter = {});
    // The stock of all depots summed per material, priced from every batch.
    bool QueryAllDepotStock(const TMaterialFilter &filter = {});
    // The stock of the checked depots summed per material, priced from the batches of those depots. With no
    // depot checked the list is emptied and the result is false.
    bool QueryCheckedDepotStock(const TMaterialFilter &filter = {});
    // The project stock of the focused project row / of the checked projects, priced from their batches.
    bool QueryProjectStock(const TMaterialFilter &filter = {});
    bool QueryCheckedProjectStock(const TMaterialFilter &filter = {});

    // ---- journals (ordered by date) ----
    bool QueryDepotJournal(const QString &libNo, const TJournalFilter &filter = {});
    bool QueryAllDepotJournal(const TJournalFilter &filter = {});
    // With no depot checked the journal keeps its rows and the result is false.
    bool QueryCheckedDepotJournal(const TJournalFilter &filter = {});
    bool QueryProjectJournal(const TJournalFilter &filter = {});
    bool QueryCheckedProjectJournal(const TJournalFilter &filter = {});

    // The journal's total of a column as shown: an outgoing movement (of a kind that takes stock: an issue, a
    // transfer out, a return to supplier, a loss ...) counts against the incoming ones. Kept until the rows change.
    static double JournalTotal(platform::TdxTreeList *grid, int column);

    // ---- where a material lies ----
    // Every depot row of the material (zero quantities included).
    bool ShowDepotDistribution(const QString &resId);
    // The project stock rows of the focused project selection (all its depots).
    bool ShowProjectDistribution(const QString &resId);
    // The batches (quantity > 0) of the material with the brand of the stock-in or opening-stock line that made
    // them; proNos / libNo narrow them when given. Identical rows show once.
    bool FillBrandSplit(platform::TdxTreeList &grid, const QString &resId, const QStringList &proNos = {},
                        const QString &libNo = {});
    // The batches (quantity > 0) of the material in the depot (blank: every depot) with their supplier; the
    // default batch shows "期初登记".
    bool FillSupplierSplit(platform::TdxTreeList &grid, const QString &libNo, const QString &resId);

    // ---- pickers, print, log ----
    bool PickOperator(QString &id, QString &name);
    bool PickProject(QString &proNo, QString &name);
    // Whether this build prints (a report engine is there).
    bool CanPrint() const;
    bool PrintStockList(int reportCode, const QString &variables, platform::TdxTreeList *grid);
    // A log row (number, "库存信息", content) when the content is not blank.
    void LogAction(const QString &docNo, const QString &content);
    void FillMaterialTypeTree(platform::TdxTreeList &tree);

    // ---- stock repair ----
    void SetProgressCallback(TProgressCallback callback);
    // The depots in which the project holds project stock; shared is set when one of them also holds stock of
    // another project.
    QStringList ProjectDepots(const QString &proNo, bool &shared);
    // "重算库存": batches and journals of every project from the documents, then depot and project stock, all in
    // the ledger's one transaction; then the rebuilds of depot and project stock with their messages and log
    // rows. Open tabs settle their edits first (a tab that refuses stops it, nothing changed); afterwards the
    // open tabs reload and the program goes on. True when everything committed.
    bool RecalculateAll();
    // "指定重算库存" for one project: refused (false, nothing changed) when a depot of the project holds another
    // project's stock (see ProjectDepots). True when committed.
    bool RecalculateProject(const QString &proNo);

private:
    bool RunJournal(const QString &where, const QVariantList &params, bool projectJournal,
                    const TJournalFilter &filter);
    bool QueryProjects(const TProjectSelection &selection, const TMaterialFilter &filter);
    bool QueryProjectJournals(const TProjectSelection &selection, const TJournalFilter &filter);
    bool LedgerReady() const;
    void Progress(const QString &text, bool visible);
    void ReloadOpenTabs();
    // The recalculation of one project (with the depots it holds stock in) or of every project (blank).
    bool Recalculate(const QString &proNo, const QStringList &depots);
    QStringList BrowsableDepotNumbers();

    QPointer<platform::TdxTreeList> m_depotList;
    QPointer<platform::TdxTreeList> m_stock;
    QPointer<platform::TdxTreeList> m_journal;
    QPointer<platform::TdxTreeList> m_projectTree;
    QPointer<platform::TdxTreeList> m_distribution;
    std::unique_ptr<organisation::TLibInfoTable> m_depots;
    std::unique_ptr<organisation::TItemInfoMan> m_projectMan; // the project table and the browse rules of the tree
    TProgressCallback m_progress;
    bool m_filling = false; // the tree is being filled: its row changes query nothing
    mutable bool m_ledgerReady = false;
    bool m_depotBusy = false;
    bool m_journalBusy = false;
};

} // namespace senvara::stockinfo
