#pragma once
// "人工成本管理": the labour items of the open project with their progress, prices, totals and what was paid, and
// below a splitter the work records of the item focused. The upper toolbar works on items (新增 and 修改 through
// the item dialog, 保存 writes the list's order, 删除, 进度计划 the schedule chart); the lower on the work records
// (新增 a row dated today, 修改, 保存, 删除), which are typed into the grid. A thin form over TLaborCostsMan.
#include "shell/WorkspaceModule.h"

class QAction;
class QSplitter;
class QToolBar;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::projectcost {

class TLaborCostsMan;

class TLaborCostsForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TLaborCostsForm(QWidget *parent = nullptr);
    ~TLaborCostsForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    // The form's grids bound to the manager again, both tables read again, the open project's items listed and
    // the first one's records shown.
    void ReloadModule() override;
    // Records being edited: "是否保存？" (Yes saves). The tab closes in every case but a failed save.
    bool CanCloseModule() override;
    TLaborCostsMan *Man() const { return m_man; }

    QToolBar *tbItems = nullptr;
    QAction *btnAddLabor = nullptr;   // 新增
    QAction *btnAlterLabor = nullptr; // 修改
    QAction *btnSaveLabor = nullptr;  // 保存
    QAction *btnDelLabor = nullptr;   // 删除
    platform::TdxTreeListView *tlLaborListView = nullptr;
    platform::TdxTreeList *tlLaborList = nullptr;
    QToolBar *tbDetails = nullptr;
    QAction *btnAddLaborDetail = nullptr;   // 新增
    QAction *btnAlterLaborDetail = nullptr; // 修改
    QAction *btnSaveLaborDetail = nullptr;  // 保存
    QAction *btnDelLaborDetail = nullptr;   // 删除
    platform::TdxTreeListView *tlLaborDetailView = nullptr;
    platform::TdxTreeList *tlLaborDetail = nullptr;
    QSplitter *splitter = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Bind();

    TLaborCostsMan *m_man = nullptr;
};

} // namespace senvara::projectcost
