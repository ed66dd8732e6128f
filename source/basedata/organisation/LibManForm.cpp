/*
 * Shows the depots in a window that serves both for maintaining them and for picking one, and
 * hands its commands to a TLibMan. SetLibMan has to come before the window is shown, as there is
 * nothing to list without a manager. Each showing drops the last pick, loads the depots of the
 * mode and applies the user's rights to the actions and the browse-list column. In mdPick a double
 * click or "确定" puts the focused depot in m_picked and accepts; that depot is a record of the
 * manager's table and lasts only as long as the table.
 */
#include "basedata/organisation/LibManForm.h"

#include "basedata/organisation/GridColumnRights.h"
#include "basedata/organisation/LibMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/DialogButtons.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::organisation {

TLibManForm::TLibManForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("仓库管理"));
    setObjectName(QStringLiteral("LibManForm"));
    resize(760, 480);
    auto *layout = new QVBoxLayout(this);

    tbLib = new QToolBar(QStringLiteral("工具条"), this);
    tbLib->setAutoFillBackground(true);
    QPalette tp = tbLib->palette();
    tp.setColor(QPalette::Window, OddRowColor());
    tbLib->setPalette(tp);
    tbxtmLibAdd = tbLib->addAction(QStringLiteral("增加"));
    tbxtmLibAdd->setObjectName(QStringLiteral("tbxtmLibAdd"));
    tbxtmLibUpdate = tbLib->addAction(QStringLiteral("修改"));
    tbxtmLibUpdate->setObjectName(QStringLiteral("tbxtmLibUpdate"));
    tbxtmLibDelete = tbLib->addAction(QStringLiteral("删除"));
    tbxtmLibDelete->setObjectName(QStringLiteral("tbxtmLibDelete"));
    tbxtmLibSearch = tbLib->addAction(QStringLiteral("查询"));
    // Hidden in the toolbar; the popup's mnuSearch runs the same SearchClick.
    tbxtmLibSearch->setVisible(false);
    layout->addWidget(tbLib);

    tlLibManView = new TdxTreeListView(this);
    tlLibManView->setObjectName(QStringLiteral("tlLibMan"));
    tlLibMan = tlLibManView->grid();
    SetupDepotGrid(*tlLibMan);
    QPalette gp = tlLibManView->palette();
    gp.setColor(QPalette::Button, OddRowColor());
    tlLibManView->setPalette(gp);
    layout->addWidget(tlLibManView);

    // The popup shares the toolbar's actions, so the rights that guard the toolbar guard the popup too.
    pmLib = new QMenu(this);
    pmLib->addAction(tbxtmLibAdd);
    pmLib->addAction(tbxtmLibUpdate);
    pmLib->addAction(tbxtmLibDelete);
    // Search and refresh are actions of the menu alone and get no right below, so the user's
    // rights do not switch them.
    mnuSearch = pmLib->addAction(QStringLiteral("查询"));
    mnuRefrsh = pmLib->addAction(QStringLiteral("刷新"));
    tlLibMan->setPopupMenu(pmLib);

    pnlBottom = new QWidget(this);
    OkCancelButtons(this, btnOk, btnCancel, QStringLiteral("确定"), false, pnlBottom, QStringLiteral("btnOk"));
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    layout->addWidget(pnlBottom);
    pnlBottom->setVisible(false);

    // Shades every second row, starting with index 1, and leaves a selected row its own colour so
    // the selection stays visible.
    tlLibMan->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int, TdxCellStyle &style) {
        if (node->index() % 2 == 1 && !style.selected)
            style.background = OddRowColor();
    };
    // Only the browse-list cell of a focused row is edited in place (its button opens the user picker).
    tlLibMan->OnEditing = [](TdxTreeList *grid, TdxTreeListNode *node, int column, bool &allow) {
        allow = column == lcRights && node && node == grid->focusedNode();
    };
    tlLibMan->OnKeyPress = [](TdxTreeList *grid, QChar &key) {
        if (grid->focusedColumn() == lcRights)
            key = QChar(); // the list is chosen, not typed
    };
    tlLibMan->column(lcRights)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        GuardUi([this] { tlLibManColRightsButtonClick(); });
    };
    tlLibMan->OnDblClick = [this](TdxTreeList *) { GuardUi([this] { tlLibManDblClick(); }); };

    connect(tbxtmLibAdd, &QAction::triggered, this, Guarded([this] { AddClick(); }));
    connect(tbxtmLibUpdate, &QAction::triggered, this, Guarded([this] { UpdateClick(); }));
    connect(tbxtmLibDelete, &QAction::triggered, this, Guarded([this] { DeleteClick(); }));
    connect(tbxtmLibSearch, &QAction::triggered, this, Guarded([this] { SearchClick(); }));
    connect(mnuSearch, &QAction::triggered, this, Guarded([this] { SearchClick(); }));
    connect(mnuRefrsh, &QAction::triggered, this, Guarded([this] { RefreshClick(); }));
    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Ties the rights to what they switch: 481 to 483 to the three actions, 484 to the lcRights
    // column, while 480 has no control. FormShow applies them, and the commands then look at the
    // action's enabled state.
    m_rights.AddRight(QStringLiteral("480"), QStringLiteral("仓库管理"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("481"), QStringLiteral("新增"), tbxtmLibAdd, QString());
    m_rights.AddRight(QStringLiteral("482"), QStringLiteral("修改"), tbxtmLibUpdate, QString());
    m_rights.AddRight(QStringLiteral("483"), QStringLiteral("删除"), tbxtmLibDelete, QString());
    m_rights.AddRight(QStringLiteral("484"), QStringLiteral("浏览权限"), ColumnRights(tlLibMan, lcRights),
                      QStringLiteral("0"));
}

// The manager may outlive the window, so it has to let go of the grid. This is done only while it
// still holds this grid, since another window may have given it its own in the meantime.
TLibManForm::~TLibManForm()
{
    tlLibMan->OnDblClick = nullptr;
    if (m_man && m_man->DepotGrid() == tlLibMan)
        m_man->SetDepotGrid(nullptr);
}

void TLibManForm::SetLibMan(TLibMan *man)
{
    m_man = man;
    m_picked = nullptr;
    if (!man)
        return;
    // The grid is handed over before the table is opened, so that OpenDepotsTable can clear rows
    // that carry records of the previous table. The rows themselves come with FormShow.
    man->SetDepotGrid(tlLibMan);
    man->OpenDepotsTable();
}

TLibInfo *TLibManForm::GetSelectedLibInfo() const
{
    TdxTreeListNode *row = tlLibMan->focusedNode();
    return row ? row->recordAs<TLibInfo>() : nullptr;
}

void TLibManForm::SetPickerPanelVisible(bool visible)
{
    // Remembered apart from the mode, because FormShow works out the panel's visibility again from
    // both.
    m_panelRequested = visible;
    pnlBottom->setVisible(visible || m_mode == mdPick);
}

void TLibManForm::btnOkClick()
{
    // The picker takes the focused depot as a double click would.
    if (m_mode == mdPick) {
        m_picked = GetSelectedLibInfo();
        if (!m_picked) {
            HintBox(QStringLiteral("请选择一个仓库！"));
            return;
        }
    }
    // Outside mdPick the window is accepted without a pick, and m_picked stays empty as FormShow
    // left it.
    accept();
}

bool TLibManForm::PickerPanelVisible() const
{
    // isHidden looks at the panel's own flag, so the answer holds before the window is shown;
    // isVisible would be false until then.
    return !pnlBottom->isHidden();
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// They must not place the window again, reload the grid or drop the pick.
void TLibManForm::showEvent(QShowEvent *event)
{
    // The first showing opens on the main window at a size that shows the lists.
    if (!event->spontaneous() && !m_placed) {
        // Set once, so a later showing keeps the size and position the user has given the window.
        m_placed = true;
        PlaceOnMainWindow(this, 0.65, 0.65);
    }
    QDialog::showEvent(event);
    if (!event->spontaneous())
        GuardUi([this] { FormShow(); });
}

void TLibManForm::FormShow()
{
    // Cleared at each showing, so that a cancelled second use does not return the depot of the
    // first.
    m_picked = nullptr;
    // Every picker offers "确定"/"取消" besides the double click.
    pnlBottom->setVisible(m_panelRequested || m_mode == mdPick);
    if (!m_man)
        return;
    RefreshClick();
    // Applied at each showing, so that a different user or changed permissions count the next time
    // the window opens.
    if (TSysUser *user = m_man->LoggedInUser())
        m_rights.ApplyRightsAfresh(user->Permission);
}

void TLibManForm::AddClick()
{
    // A disabled action sends no signal; the test covers calls that do not come from the action.
    if (m_man && tbxtmLibAdd->isEnabled())
        m_man->NewDepot(true);
}

void TLibManForm::UpdateClick()
{
    if (m_man && tbxtmLibUpdate->isEnabled())
        m_man->EditDepot();
}

void TLibManForm::DeleteClick()
{
    // A focused row without a depot passes the check below; DeleteDepot then just removes the row.
    if (!m_man || !tbxtmLibDelete->isEnabled() || !tlLibMan->focusedNode())
        return;
    // A depot in use is refused before the question.
    if (TLibInfo *depot = GetSelectedLibInfo(); depot && !m_man->CheckDepotUnused(depot))
        return;
    if (AskDestructive(QStringLiteral("确定删除？")) == mrNo)
        return;
    // Others can save documents while the question stands open, which is why the earlier check is
    // not relied on and DeleteDepot counts the uses again.
    m_man->DeleteDepot();
}

void TLibManForm::SearchClick()
{
    // The search covers the depots loaded for the mode, so in the browse modes it does not bring
    // up hidden ones.
    if (m_man)
        m_man->SearchDepots();
}

// The depots of the mode: every depot in mode 3, those the user may browse otherwise.
void TLibManForm::RefreshClick()
{
    if (!m_man)
        return;
    // LoadAllDepots queries the database each time. LoadDepots refills the grid from the browse
    // table while that is loaded, which also ends a search.
    if (m_mode == mdAllDepots)
        m_man->LoadAllDepots();
    else
        m_man->LoadDepots();
}

void TLibManForm::tlLibManDblClick()
{
    // A double click does nothing in the other modes; changing a depot goes through the action.
    if (m_mode != mdPick)
        return;
    TLibInfo *depot = GetSelectedLibInfo();
    if (!depot)
        return;
    m_picked = depot;
    accept();
}

void TLibManForm::tlLibManColRightsButtonClick()
{
    // EditDepotRights works on the focused row. OnEditing opens the cell only there, so it is the
    // row whose button was pressed.
    if (m_man)
        m_man->EditDepotRights();
}

} // namespace senvara::organisation
