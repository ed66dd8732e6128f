/*
 * Holds what the cost analysis forms share: the criteria boxes, their translation to and from a
 * TSearchRec, the figure rights and the category popup. A form builds its boxes with
 * AddCostCriteria, which must come before anything that reads the project box; SetManager later
 * lets it bind its grid to the engine. Each show applies the figure rights, and the first show
 * after docking may take over the workspace's open project and start the search. BoxCriteria reads
 * the boxes for a search, while TakeRecord fills them from a drill-down.
 */
#include "settlement/CostCriteria.h"

#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/SettlementQuery.h"
#include "shell/DocumentMan.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

using namespace senvara::platform;

namespace senvara::settlement {

// The engine is asked for at each pick and not kept, because the box is built before the form has
// its manager. Without an engine the pick reports false.
TPickedBox *AddCostProjectBox(QGridLayout *layout, int row, int column, TCostManOf man)
{
    const auto pick = [man = std::move(man)](QString &id, QString &number, QString &name) {
        TCostAnalysisMan *engine = man();
        return engine && engine->PickProject(id, number, name);
    };
    return new TPickedBox(pick, layout, row, column, "项目名称：", "edtProName", "btnGetProject");
}

void FillProject(const TPickedBox &box, TSearchRec &search)
{
    search.ProjectNo = box.Number();
    search.ProjectID = box.ID();
    search.ProjectName = box.Name().trimmed();
}

// The tick is only created here; the caller places it in a layout.
QCheckBox *AddPeriodTick(QWidget *panel, const QString &toolTip)
{
    auto *tick = new QCheckBox(panel);
    tick->setObjectName(QStringLiteral("ckbDate"));
    tick->setToolTip(toolTip);
    return tick;
}

// The layout must already belong to a panel, since the button takes that panel as its parent.
QPushButton *AddSearchButton(QGridLayout *layout, int row, int column, Qt::Alignment alignment)
{
    auto *button = new QPushButton(QStringLiteral("查询"), layout->parentWidget());
    button->setObjectName(QStringLiteral("btnSearch"));
    layout->addWidget(button, row, column, alignment);
    return button;
}

// A form passes null for a box it does not have, and that field of the record stays as it was.
void FillMaterialTexts(const QLineEdit *no, const QLineEdit *name, const QLineEdit *type, TSearchRec &search)
{
    if (no)
        search.MaterialNo = no->text().trimmed();
    if (name)
        search.MaterialName = name->text().trimmed();
    if (type)
        search.MaterialType = type->text().trimmed();
}

// Without a tick, or with it unchecked, the record's dates are left alone. A form that has the
// tick must also have both date boxes, as they are not tested for null.
void FillPeriod(const QCheckBox *tick, const QDateEdit *begin, const QDateEdit *end, TSearchRec &search)
{
    if (!tick || !tick->isChecked())
        return;
    search.BeginDate = begin->date();
    search.EndDate = end->date();
}

TCostForm::TCostForm(QWidget *parent) : TModuleForm(parent) {}

// The base class runs first because CostMan reads the manager through Manager().
void TCostForm::SetManager(shell::TWorkspaceManager *manager)
{
    TModuleForm::SetManager(manager);
    if (TCostAnalysisMan *man = CostMan())
        BindGrid(*man);
}

// Null when there is no manager or it is of another kind, so callers have to test the result.
TCostAnalysisMan *TCostForm::CostMan() const
{
    return qobject_cast<TCostAnalysisMan *>(Manager());
}

QGridLayout *TCostForm::AddCostCriteria(const QString &title, int projectWidth)
{
    QGridLayout *layout = AddCriteriaPanel(this, "pnlTop", title);
    // The lambda defers CostMan to the moment of the pick, when the manager has been set.
    m_project = AddCostProjectBox(layout, 1, 0, [this] { return CostMan(); });
    edtProName = m_project->Edit();
    if (projectWidth > 0)
        edtProName->setMinimumWidth(projectWidth);
    btnGetProject = m_project->Button();
    return layout;
}

void TCostForm::BindGrid(TCostAnalysisMan &) {}

void TCostForm::FiguresApplied() {}

// Ties each of these amount columns to the one document kind its figures come from, so that
// ApplyFigureRights can treat them separately.
void TCostForm::BindKindAmounts(TdxTreeList *grid, const TKindAmountColumns &columns)
{
    using document::TDocModule;
    const std::pair<int, TDocModule> kinds[] = {{columns.budget, TDocModule::BudgetPlan},
                                                {columns.plan, TDocModule::PurchasePlan},
                                                {columns.contract, TDocModule::PurchaseContract},
                                                {columns.registration, TDocModule::OpeningRegistration}};
    for (const auto &[column, kind] : kinds)
        m_figures.AddColumn(grid, column, document::TFigure::Amount, {kind});
}

// Without a logged-in user an empty permission string is applied. FiguresApplied comes last, so
// that a form can act on the rights just set.
void TCostForm::ApplyFigureRights()
{
    const organisation::TSysUser *user = Workspace() ? Workspace()->LoggedInUser() : nullptr;
    m_figures.Apply(user ? user->Permission : QString());
    FiguresApplied();
}

// Registering a search is what switches the automatic start on; without one, showing the form only
// applies the rights.
void TCostForm::StartOnOpenProject(std::function<void()> search)
{
    m_startSearch = std::move(search);
}

void TCostForm::changeEvent(QEvent *event)
{
    TModuleForm::changeEvent(event);
    // docked into a new tab page (or taken out of a closed one): the next show is an opening of the tab
    if (event->type() == QEvent::ParentChange)
        m_opening = true;
}

// The rights are applied at every show, so a change of user or permission takes effect when the
// tab is next shown, and before a search started here fills the grid.
void TCostForm::showEvent(QShowEvent *event)
{
    TModuleForm::showEvent(event);
    ApplyFigureRights();
    if (m_startSearch)
        GuardUi([this] { ReloadModule(); });
}

void TCostForm::ReloadModule()
{
    // a tab shown again after another one keeps what the user typed
    if (!std::exchange(m_opening, false))
        return;
    // A project already in the box, such as one brought by a drill-down, is kept and not replaced
    // by the open one.
    if (!m_startSearch || !m_project->Number().isEmpty() || !Workspace())
        return;
    const organisation::TProjectInfo *project = Workspace()->CurrentProject();
    if (!project || project->ProNo.trimmed().isEmpty())
        return;
    // The box is filled before the search runs, so that criteria read from it hold this project.
    m_project->Set(project->ID, project->ProNo, project->Name);
    m_startSearch();
}

TSearchRec TCostForm::BoxCriteria(const QLineEdit *no, const QLineEdit *name, const QLineEdit *type) const
{
    TSearchRec search;
    FillProject(*m_project, search);
    FillMaterialTexts(no, name, type, search);
    FillPeriod(ckbDate, dtpBeginDate, dtpEndDate, search);
    return search;
}

// The project is cleared first and blank texts overwrite the boxes, so nothing of an earlier
// search mixes with the record. A record with only the category 钢材 leaves the project empty, fills
// the type box and returns true. A project ID without a number is not taken. Period and level are
// not touched.
bool TCostForm::TakeRecord(const TSearchRec &record, QLineEdit *type, QLineEdit *name)
{
    m_project->Set({}, {}, {});
    bool taken = false;
    if (!record.ProjectNo.trimmed().isEmpty()) {
        m_project->Set(record.ProjectID, record.ProjectNo, record.ProjectName);
        taken = true;
    }
    const auto take = [&taken](QLineEdit *box, const QString &text) {
        if (!box)
            return;
        box->setText(text.trimmed());
        taken = taken || !text.trimmed().isEmpty();
    };
    take(type, record.MaterialType);
    take(name, record.MaterialName);
    return taken;
}

// The engine is looked up at each fill; when there is none the tree stays as it is.
TCategoryPopup::TCategoryPopup(QWidget *form, const char *popupName, QLineEdit *edit, TCostManOf man)
    : TCategoryPopup(form, popupName, edit, [man = std::move(man)](TdxTreeList &tree) {
          if (TCostAnalysisMan *engine = man())
              engine->FillMaterialTypeTree(tree);
      })
{}

// The popup is a child of the form and goes with it. The edit is only pointed to, so it has to
// live as long as this object.
TCategoryPopup::TCategoryPopup(QWidget *form, const char *popupName, QLineEdit *edit, TFill fill)
    : QObject(form), m_edit(edit), m_fill(std::move(fill))
{
    m_popup = new QFrame(form, Qt::Popup);
    m_popup->setObjectName(QLatin1String(popupName));
    m_popup->resize(260, 320);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new TdxTreeListView(m_popup);
    m_view->setObjectName(QStringLiteral("tlResIndex"));
    layout->addWidget(m_view);
    m_tree = m_view->grid();
    m_tree->setObjectName(QStringLiteral("tlResIndex"));
    // The hidden ID must stay column 0 and the name column 1, as the click handler reads them by
    // number.
    m_tree->addColumn(QStringLiteral("ID"), TdxColumnKind::Text, QStringLiteral("tlResIndexColID"))->setVisible(false);
    m_tree->addColumn(QStringLiteral("材料类别"), TdxColumnKind::Text, QStringLiteral("tlResIndexColName"))
        ->setWidth(220);
    m_tree->setOption(aoEditing, false);
    // The edit gets its text before OnPicked runs, so a handler can already read the new name
    // there. A click with no focused node leaves the popup open.
    m_tree->OnClick = [this](TdxTreeList *) {
        GuardUi([this] {
            if (const TdxTreeListNode *node = m_tree->focusedNode()) {
                m_edit->setText(node->text(1).trimmed());
                if (OnPicked)
                    OnPicked(node->text(0).trimmed());
                m_popup->hide();
            }
        });
    };
}

// The tree is filled anew at each opening, before the popup shows. The point (0, height) of the
// edit is its lower left corner, so the popup opens directly beneath it.
void TCategoryPopup::DropDown()
{
    if (m_fill)
        m_fill(*m_tree);
    m_popup->move(m_edit->mapToGlobal(QPoint(0, m_edit->height())));
    m_popup->show();
}

} // namespace senvara::settlement
