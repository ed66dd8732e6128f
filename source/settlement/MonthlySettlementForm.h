#pragma once
// "库存结算" and "工程结算": one window in two configurations over the settlement manager (MonthlyMan.h). The
// depot configuration settles the picked depot over every project and prints report 124 ("打印" / "A4"); the
// project configuration settles the picked project with its sub-projects, for the picked depot or every depot.
// Left, "结算列表": the stored snapshots of the kind, newest first, each shown again by a click; "保存" stores the
// computed settlement the grid shows, with the criteria of the run that produced it. Returning to the tab refreshes
// the list and keeps a computed settlement that was not saved.
#include "settlement/MonthlyMan.h"
#include "settlement/SettlementQuery.h"
#include "shell/WorkspaceModule.h"

class QAction;
class QToolButton;

namespace senvara::settlement {

class TMonthlySettlementForm : public shell::TModuleForm {
    Q_OBJECT
public:
    TMonthlySettlementForm(TSettlementKind kind, QWidget *parent = nullptr);
    ~TMonthlySettlementForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    // The tab activated: the grids handed to the manager and the stored snapshots listed.
    void ReloadModule() override;
    TSettlementKind Kind() const { return m_kind; }
    TMonthlyMan *MonthlyMan() const { return m_man; }
    // The selection the next 查询 runs (dates and category as the boxes show them now).
    TMonthlySearchRec Selection() const;

    QLineEdit *edtLibName = nullptr;
    QPushButton *btnGetLib = nullptr;
    QLineEdit *edtPro = nullptr;         // project configuration
    QPushButton *btnProSearch = nullptr; // project configuration
    QDateEdit *dtpBeginDate = nullptr;
    QDateEdit *dtpEndDate = nullptr;
    QLineEdit *edtResType = nullptr;
    QPushButton *btnSearch = nullptr;    // "查询"
    QPushButton *btnSave = nullptr;      // "保存"
    QPushButton *btnExcel = nullptr;     // "导出Excel"
    QToolButton *btnPrint = nullptr;     // "打印" (depot configuration)
    QAction *btnPrint4 = nullptr;        // its "A4"
    QLineEdit *edtRecInfo = nullptr;     // narrows the snapshot list
    QPushButton *btnSearchRec = nullptr; // "查找单据"
    platform::TdxTreeList *tlRecList = nullptr;
    platform::TdxTreeList *tlLibMonthly = nullptr;
    platform::TdxTreeListView *RecListView() const { return m_listView; }
    platform::TdxTreeListView *SettlementView() const { return m_gridView; }

    void PickDepot();
    void PickProject();
    void Search();
    void Save();
    void Export();
    void PrintA4();
    void FindSnapshots();

private:
    QWidget *BuildTopPanel();
    QWidget *BuildListPanel();
    void ShowClickedSnapshot();

    // The picked depot and project (no dates, no category).
    TMonthlySearchRec Picked() const;

    TSettlementKind m_kind;
    TMonthlyMan *m_man = nullptr;
    TPickedBox *m_depot = nullptr;
    TPickedBox *m_project = nullptr; // project configuration
    platform::TdxTreeListView *m_listView = nullptr;
    platform::TdxTreeListView *m_gridView = nullptr;
};

// The two configurations under their own class names (the workspace's form slots, saved layouts and export titles
// know them by these).
class TLibMonthlyForm : public TMonthlySettlementForm {
    Q_OBJECT
public:
    explicit TLibMonthlyForm(QWidget *parent = nullptr) : TMonthlySettlementForm(skDepot, parent) {}
};

class TProSettlementForm : public TMonthlySettlementForm {
    Q_OBJECT
public:
    explicit TProSettlementForm(QWidget *parent = nullptr) : TMonthlySettlementForm(skProject, parent) {}
};

} // namespace senvara::settlement
