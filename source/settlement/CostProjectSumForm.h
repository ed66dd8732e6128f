#pragma once
// "公司工程成本汇总": the company project cost summary (CostProjectSum.h) of every project the user may see, or of a
// picked project and its sub-projects, over every date or a period. Its rows drill down: the popup opens the
// category analysis or the per-material analysis of the row's project; a double-click on an amount column opens
// the document module of that kind on the row's project. The grid's popup exports it to Excel.
#include "settlement/CostAnalysisMan.h"
#include "settlement/CostCriteria.h"
#include "shell/WorkspaceModule.h"

class QAction;
class QGridLayout;
class QMenu;
class QPushButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::settlement {

class TCostAnalysisProjectSumForm : public TCostForm {
    Q_OBJECT
public:
    explicit TCostAnalysisProjectSumForm(QWidget *parent = nullptr);

    QPushButton *btnSearch = nullptr; // 查询
    platform::TdxTreeList *tlProjectSum = nullptr;
    QMenu *pmProjectSum = nullptr;
    QAction *btnMatTypeSearch = nullptr;   // 查看材料成本大类分析
    QAction *btnMatDetailSearch = nullptr; // 查看材料成本明细
    platform::TdxTreeListView *View() const { return m_view; }

    // The criteria the boxes give now.
    TSearchRec Criteria() const;
    // "查询": the summary of the criteria.
    void Search();
    // The popup's drill-downs from the focused row (nothing without one).
    void OpenCategoryOfRow();
    void OpenMaterialsOfRow();
    // The double-click: the document module of the focused column's kind on the focused row's project.
    void OpenModuleOfCell();
    // The document kind (shell::TDocumentKind) a column opens; -1 for the others.
    static int DocumentKindOfColumn(int column);

protected:
    void BindGrid(TCostAnalysisMan &man) override;

private:
    TSearchRec RowRecord() const;

    platform::TdxTreeListView *m_view = nullptr;
};

} // namespace senvara::settlement
