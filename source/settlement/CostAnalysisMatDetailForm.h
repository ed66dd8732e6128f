#pragma once
// "材料成本分析明细": the per-material cost analysis (CostAnalysisMan.h) of a project and its sub-projects. The
// criteria (project picked, material name, category from the category tree, material number, the period when its
// box is ticked), "查询", the grid with its bands, twenty comparisons of two columns each whose difference goes into
// the contrast columns (optionally keeping only the materials that differ) with the compared cells painted red,
// eight pie charts of the rows shown, and a double-click that lists the document lines behind a figure.
#include "settlement/CostAnalysisMan.h"
#include "settlement/CostCriteria.h"
#include "settlement/CostPieChart.h"
#include "shell/WorkspaceModule.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

class QCheckBox;
class QDialog;
class QFrame;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::settlement {

class TCategoryPopup;

// One comparison box: its caption, the two columns compared (first minus second) and whether it compares amounts
// (the difference goes into 对比金额差, else 对比数量差). The discount box ("折扣差") compares nothing.
struct TCostComparison {
    const char *name;
    const char *caption;
    TCostMaterialColumn first, second;
    bool amount;
};
// The twelve quantity comparisons, the seven amount comparisons and the discount box, in the order shown.
const QList<TCostComparison> &CostComparisons();

class TCostAnalysisMatDetailForm : public TCostForm {
    Q_OBJECT
public:
    explicit TCostAnalysisMatDetailForm(QWidget *parent = nullptr);
    ~TCostAnalysisMatDetailForm() override;

    // Takes the record's project, category and material name (each when not blank; the three are cleared first)
    // and runs "查询" when one was taken; the material number and the period stay as they are.
    void StartSearch(const shell::TSearchRec &search) override;

    QLineEdit *edtMatName = nullptr;
    QLineEdit *edtResType = nullptr;
    QToolButton *btnResType = nullptr; // opens the category tree
    QLineEdit *edtResNo = nullptr;
    QPushButton *btnSearch = nullptr; // "查询"
    QCheckBox *ckbFilter = nullptr;   // "按对比结果过滤显示"
    QList<QCheckBox *> CompareBoxes;  // in the order of CostComparisons()
    QTabWidget *pgcClient = nullptr;
    platform::TdxTreeList *tlMatInfo = nullptr;
    QList<TCostPieChart *> Charts; // the eight chart pages
    QFrame *popResType = nullptr;
    platform::TdxTreeList *tlResIndex = nullptr;
    platform::TdxTreeListView *View() const { return m_view; }

    // The picked project (number and ID; blank once the name is edited by hand).
    QString ProjectNo() const;
    QString ProjectID() const;
    void SetProject(const QString &id, const QString &proNo, const QString &name);
    // "..." beside the project: the picker.
    void PickProject();
    // The criteria the boxes give now.
    TSearchRec Criteria() const;
    // "查询": false when it refused ("请选择项目！") or the analysis failed (its message shown).
    bool Search();
    // A click on a comparison box (its new state already set); nothing for a box not offered.
    void CompareClicked(int box);
    // Writes the box's differences into the contrast column (ticked) or empties both contrast columns (unticked);
    // with the filter ticked, the rows whose difference reads 0 go and 序号 is renumbered.
    void CompareColumns(int box, bool ticked);
    // Whether the cell is painted red.
    bool Highlighted(int row, int column) const;
    // Refills chart page 1..8 from the rows shown.
    void FillPieChart(int page);
    // Opens the category tree below its box (filled on first use).
    void DropDownResType();
    // The double-click: the document lines behind the focused cell (the material's figure of its column; every
    // document of the material on its other columns) in "单据明细查询".
    void OpenDocumentLines();

protected:
    void BindGrid(TCostAnalysisMan &man) override;
    // The chart pages of withheld amounts are not offered, nor an amount comparison with a withheld column (its
    // difference, beside the other column shown, would give the figure away): its box is unticked and disabled.
    void FiguresApplied() override;

private:
    platform::TdxTreeListView *m_view = nullptr;
    TCategoryPopup *m_types = nullptr;
};

} // namespace senvara::settlement
