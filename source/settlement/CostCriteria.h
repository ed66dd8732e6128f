#pragma once
// What the cost windows share in their criteria: the project box, picked through the cost analysis engine, and the
// category tree that drops down below a category box.
#include "document/FigureRights.h"
#include "settlement/CostAnalysisMan.h"
#include "shell/WorkspaceModule.h"

#include <QObject>
#include <functional>

class QCheckBox;
class QEvent;
class QDateEdit;
class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListView;
} // namespace senvara::platform

namespace senvara::settlement {

class TPickedBox;

// How a cost form reaches its engine (none before the workspace bound it).
using TCostManOf = std::function<TCostAnalysisMan *()>;

// "项目名称：", its edit (edtProName) and its picker button (btnGetProject, TCostAnalysisMan::PickProject) in three
// cells of the criteria panel from column on. The box keeps the picked project's number and ID until the user types
// over its name.
TPickedBox *AddCostProjectBox(QGridLayout *layout, int row, int column, TCostManOf man);
// The picked project into the criteria: number, ID and name (all blank without one).
void FillProject(const TPickedBox &box, TSearchRec &search);

// The box that turns the period on (ckbDate, with its tool tip), on the panel; the caller places it.
QCheckBox *AddPeriodTick(QWidget *panel, const QString &toolTip);
// "查询" (btnSearch) in the layout's cell.
QPushButton *AddSearchButton(QGridLayout *layout, int row, int column, Qt::Alignment alignment = {});
// The material number, name and category of the boxes (trimmed) into the criteria; a box not given leaves its
// field as it is.
void FillMaterialTexts(const QLineEdit *no, const QLineEdit *name, const QLineEdit *type, TSearchRec &search);
// The period of the two boxes into the criteria when the tick is ticked (none otherwise).
void FillPeriod(const QCheckBox *tick, const QDateEdit *begin, const QDateEdit *end, TSearchRec &search);

// The category tree below a category box: a popup of the form (named popupName) holding the tree tlResIndex (the
// node's ID hidden, its name), filled by `fill` (the workspace's category tree) when it drops down; a click on a
// node puts the node's name into the box, tells OnPicked the node's ID and closes the popup.
class TCategoryPopup : public QObject {
    Q_OBJECT
public:
    using TFill = std::function<void(platform::TdxTreeList &tree)>;
    TCategoryPopup(QWidget *form, const char *popupName, QLineEdit *edit, TFill fill);
    // Filled from the engine.
    TCategoryPopup(QWidget *form, const char *popupName, QLineEdit *edit, TCostManOf man);
    QFrame *Popup() const { return m_popup; }
    platform::TdxTreeList *Tree() const { return m_tree; }
    platform::TdxTreeListView *View() const { return m_view; }
    // Opens the popup below the box.
    void DropDown();

    std::function<void(const QString &id)> OnPicked;

private:
    QLineEdit *m_edit;
    TFill m_fill;
    platform::TdxTreeListView *m_view = nullptr;
    QFrame *m_popup = nullptr;
    platform::TdxTreeList *m_tree = nullptr;
};

// What every cost window is: a form on the cost analysis engine with a criteria panel whose first row starts with
// the project box.
class TCostForm : public shell::TModuleForm {
    Q_OBJECT
public:
    explicit TCostForm(QWidget *parent = nullptr);

    // Keeps the engine and binds the form's grid to it (BindGrid).
    void SetManager(shell::TWorkspaceManager *manager) override;
    // A window that starts on the open project (StartOnOpenProject), each time its tab is opened (the form docked
    // into a new page) with no project picked here and a project open in the workspace: that project, searched at
    // once. Shown again after another tab, or a window of another kind, it is as the user left it.
    void ReloadModule() override;
    // The engine (none before the workspace bound the form).
    TCostAnalysisMan *CostMan() const;

    QLineEdit *edtProName = nullptr; // 项目名称
    QPushButton *btnGetProject = nullptr;
    QDateEdit *dtpBeginDate = nullptr; // 起始时间
    QDateEdit *dtpEndDate = nullptr;   // 终止时间
    QCheckBox *ckbDate = nullptr;      // the period on, where the form has such a box

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Makes this a window that starts on the open project, searched by search (the form's "查询").
    void StartOnOpenProject(std::function<void()> search);
    // The criteria panel "pnlTop" titled title, the project box in row 1 from column 0 (its edit at least
    // projectWidth wide); the panel's layout.
    QGridLayout *AddCostCriteria(const QString &title, int projectWidth);
    // Binds the form's grid to the engine (nothing for a form whose grid the engine does not fill).
    virtual void BindGrid(TCostAnalysisMan &man);
    // A drill-down record in place of the criteria shown: the project box and the category and material name boxes
    // given are cleared, then each takes the record's field when it is not blank; true when the record brought any.
    bool TakeRecord(const TSearchRec &record, QLineEdit *type, QLineEdit *name);
    // The criteria of the boxes: the project, the material texts of the boxes given (FillMaterialTexts) and, with
    // the period ticked, the period.
    TSearchRec BoxCriteria(const QLineEdit *no, const QLineEdit *name, const QLineEdit *type) const;

    // The figures of the kinds whose documents have price and amount rights of their own (the budget's, the purchase
    // plan's, the contract's and the opening registration's amounts, and what is made of them), bound by the form on
    // its grid and withheld with the logged-in user's rights each time the form is shown, before it searches. The
    // stock's movements valued (stock-in, issue, returns, transfers, loss, count, stock) are the cost window's own
    // figures and are bound to no kind.
    document::TWithheldFigures m_figures;
    // After the rights were applied to the bound columns: a form with chart pages or comparisons of them follows.
    virtual void FiguresApplied();
    // The grid's amount columns of the budget's, the purchase plan's, the contract's and the opening registration's
    // lines (-1: none), each bound to its kind's amount right.
    struct TKindAmountColumns {
        int budget = -1, plan = -1, contract = -1, registration = -1;
    };
    void BindKindAmounts(platform::TdxTreeList *grid, const TKindAmountColumns &columns);

    TPickedBox *m_project = nullptr;

private:
    void ApplyFigureRights();
    std::function<void()> m_startSearch;
    bool m_opening = true; // the next show opens the tab
};

} // namespace senvara::settlement
