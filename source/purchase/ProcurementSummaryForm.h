#pragma once
// "采购计划汇总": the procurement summary docked in its tab. Page "采购单列表": the plans found by number, name,
// 经办人 (typed or picked) and dates, above the focused plan's lines; page "全部采购明细": the lines of all the
// project's plans narrowed by material number and name, with "导出Excel". The top panel follows the lower page.
// Prints through "报表打印": the current plan, the plan list, all lines. A double-click on a plan opens it in the
// purchase plan module. Reading and printing are TProcurementSummaryMan's.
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

class TProcurementSummaryMan;

class TProcurementSummaryForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TProcurementSummaryForm(QWidget *parent = nullptr);
    ~TProcurementSummaryForm() override;

    void SetManager(shell::TWorkspaceManager *manager) override;
    void ReloadModule() override;
    void CollectRights(QList<organisation::TRightsControlList *> &lists) override { lists << &m_rights; }
    TProcurementSummaryMan *SummaryMan() const { return m_man; }

    // page "采购单列表"
    QLineEdit *edtPlanNo = nullptr;
    QLineEdit *edtPlanName = nullptr;
    QLineEdit *edtHandled = nullptr;
    QPushButton *btnHandled = nullptr;
    QCheckBox *chkBegin = nullptr;
    QDateEdit *dtpBegin = nullptr;
    QCheckBox *chkEnd = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QLabel *lblUseUnit = nullptr;
    QLineEdit *edtUseUnit = nullptr;
    QPushButton *btnSearchPlans = nullptr;
    // page "全部采购明细"
    QLineEdit *edtResNo = nullptr;
    QLineEdit *edtResName = nullptr;
    QPushButton *btnSearchLines = nullptr;
    QPushButton *btnExportExcel = nullptr;
    // "报表打印"
    QToolButton *mnuPrint = nullptr;
    QAction *actPrintPlan = nullptr;
    QAction *actPrintPlanList = nullptr;
    QAction *actPrintAllLines = nullptr;

    QStackedWidget *pgcTop = nullptr;
    QTabWidget *pgcBottom = nullptr;
    platform::TdxTreeListView *tlPlansView = nullptr;
    platform::TdxTreeListView *tlPlanLinesView = nullptr;
    platform::TdxTreeListView *tlAllLinesView = nullptr;
    platform::TdxTreeList *tlPlans = nullptr;
    platform::TdxTreeList *tlPlanLines = nullptr;
    platform::TdxTreeList *tlAllLines = nullptr;

    void SearchPlans();
    void SearchAllLines();
    void ShowFocusedPlan();
    void OpenFocusedPlan();
    void PickHandled();
    void PrintPlan();
    void PrintPlanList();
    void PrintAllLines();
    void ExportAllLines();

private:
    QWidget *BuildPlanFilters();
    QWidget *BuildLineFilters();

    TProcurementSummaryMan *m_man = nullptr;
    organisation::TRightsControlList m_rights;
    document::TWithheldFigures m_figures;
};

} // namespace senvara::purchase
