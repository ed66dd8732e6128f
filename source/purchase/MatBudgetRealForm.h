#pragma once
// "材料预算实况表": the open project's budget plans against what happened to their materials. Page "预算单列表":
// the plans found by the filter with their budget and actual totals, and below them the materials of the focused
// plan; page "全部预算明细": every budgeted material of the project's plans together. The filter panel follows the
// page. Reports 13 (the focused plan), 14 (the list) and 15 (all materials) under "报表打印", each guarded by its
// right (2101-2103, group 2100). The reading and filling is the shared budget plan manager's (BudgetReal.h).
#include "basedata/organisation/RightsControl.h"
#include "document/FigureRights.h"
#include "shell/WorkspaceModule.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::purchase {

class TBudgetPlanMan;

class TMatBudgetRealForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TMatBudgetRealForm(QWidget *parent = nullptr);
    ~TMatBudgetRealForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    // The tab activated: grids cleared, rights applied, page "预算单列表", both dates today and unticked.
    void ReloadModule() override;
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override { lists << &m_rights; }
    TBudgetPlanMan *BudgetMan() const { return m_man; }

    QToolButton *mnuPrint = nullptr; // "报表打印"
    QAction *actPrintPlan = nullptr; // "打印当前预算单"
    QAction *actPrintList = nullptr; // "打印预算单列表"
    QAction *actPrintAll = nullptr;  // "打印全部预算明细"
    QStackedWidget *pgcFilter = nullptr;
    QLineEdit *edtPlanNo = nullptr;
    QLineEdit *edtPlanName = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QCheckBox *cbDate = nullptr;
    QLabel *lblBegin = nullptr;
    QLabel *lblEnd = nullptr;
    QDateEdit *dtpBegin = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QPushButton *btnSearchList = nullptr; // "查询" of the list page
    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtResName = nullptr;
    QLineEdit *edtResType = nullptr;
    QPushButton *btnSearchAll = nullptr; // "查询" of the all-materials page
    QTabWidget *pgcMain = nullptr;
    platform::TdxTreeList *tlBudgetList = nullptr;
    platform::TdxTreeList *tlMaterials = nullptr;
    platform::TdxTreeList *tlAllMaterials = nullptr;
    platform::TdxTreeListView *BudgetListView() const { return m_listView; }
    platform::TdxTreeListView *MaterialsView() const { return m_materialsView; }
    platform::TdxTreeListView *AllMaterialsView() const { return m_allView; }

    void SearchList();
    void SearchAll();
    void PrintPlan();
    void PrintList();
    void PrintAll();

private:
    void ShowFocusedPlan();
    void DateBoxToggled(bool on);

    TBudgetPlanMan *m_man = nullptr;
    organisation::TRightsControlList m_rights;
    document::TWithheldFigures m_figures;
    platform::TdxTreeListView *m_listView = nullptr;
    platform::TdxTreeListView *m_materialsView = nullptr;
    platform::TdxTreeListView *m_allView = nullptr;
};

} // namespace senvara::purchase
