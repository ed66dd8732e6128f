#pragma once
// "材料大类成本分析": the category cost analysis (CostCategories.h) of a picked project and the sub-projects the user
// may see, over every date or a period, by category level or the leaves of the tree, with four pie charts of its
// amounts. A row drills down to the per-material analysis of its category; the grid's popup exports it to Excel.
#include "settlement/CostAnalysisMan.h"
#include "settlement/CostCriteria.h"
#include "shell/WorkspaceModule.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::settlement {

class TCategoryPopup;
class TCostPieChart;

class TCostAnalysisMatTypeForm : public TCostForm {
    Q_OBJECT
public:
    explicit TCostAnalysisMatTypeForm(QWidget *parent = nullptr);
    ~TCostAnalysisMatTypeForm() override;

    // A drill-down: clears the project and category shown, takes the record's (each when not blank) and, when it
    // brought either, runs "查询". The level and the period stay as they are on this form.
    void StartSearch(const shell::TSearchRec &search) override;

    QLineEdit *edtResType = nullptr; // 材料类别: a node name, picked from the popup tree or typed
    QToolButton *btnResType = nullptr;
    QComboBox *cbLevel = nullptr;     // 类别等级: "", 一级 .. 五级
    QPushButton *btnSearch = nullptr; // 查询
    QTabWidget *pgcClient = nullptr;  // the grid page and the four chart pages
    platform::TdxTreeList *tlMatType = nullptr;
    QMenu *pmMatType = nullptr;
    QAction *btnMatDetailSearch = nullptr; // 查看材料成本明细
    QWidget *pnlResIndex = nullptr;        // the category popup
    platform::TdxTreeList *tlResIndex = nullptr;
    platform::TdxTreeListView *View() const { return m_view; }
    // The chart pages 1..4: 预算金额, 采购计划金额, 入库金额, 出库金额.
    TCostPieChart *Chart(int page) const;

    // The picked project's number and ID (blank when none is picked, or once its name was edited).
    QString ProjectNo() const;
    QString ProjectID() const;
    // The criteria the boxes give now.
    TSearchRec Criteria() const;
    // "查询": without a picked project it asks for one.
    void Search();
    // The popup's drill-down: the per-material analysis of the focused row's category (nothing without a row).
    void OpenMaterialsOfRow();
    // Refills the chart of a chart page from the grid's rows.
    void FillPieChart(int page);
    // Opens the category popup below its edit.
    void ResTypeDropDown();

protected:
    void BindGrid(TCostAnalysisMan &man) override;
    // The chart pages of withheld amounts are not offered.
    void FiguresApplied() override;

private:
    platform::TdxTreeListView *m_view = nullptr;
    QList<TCostPieChart *> m_charts;
    TCategoryPopup *m_types = nullptr;
};

} // namespace senvara::settlement
