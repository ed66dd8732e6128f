/*
 * Shows the roles beside a tree of rights and writes the ticks of the tree back to the focused
 * role as a rights text. A showing loads the roles, gathers the rights lists, builds the tree from
 * them and then ticks the rows the focused role holds. Ticking a row, taking a template or pasting
 * only changes the tree and sets m_modified; the role is written when the user saves or agrees to
 * save on changing role or closing. Saving goes to whichever role is focused, so focus and tree
 * must belong together, and m_refocusing silences the focus handler while code moves the focus
 * itself.
 */
#include "basedata/organisation/RightsForm.h"

#include "basedata/organisation/RightsTemplates.h"
#include "basedata/organisation/RightsTree.h"
#include "basedata/organisation/UserTypeMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridSetup.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::organisation {

namespace {

// Replaces only the Button colour in a copy of the view's own palette, so its other colours stay
// as they were.
void ColourHeader(TdxTreeListView *view)
{
    QPalette p = view->palette();
    p.setColor(QPalette::Button, OddRowColor());
    view->setPalette(p);
}

} // namespace

TRightsForm::TRightsForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("用户角色管理"));
    setObjectName(QStringLiteral("RightsForm"));
    auto *layout = new QVBoxLayout(this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter);

    // Roles.
    auto *left = new QWidget;
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    tbRoles = new QToolBar(left);
    btnAdd = tbRoles->addAction(QStringLiteral("增加"));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAlter = tbRoles->addAction(QStringLiteral("修改"));
    btnAlter->setObjectName(QStringLiteral("btnAlter"));
    btnDel = tbRoles->addAction(QStringLiteral("删除"));
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnSave = tbRoles->addAction(QStringLiteral("保存"));
    btnSave->setVisible(false);
    btnExport = tbRoles->addAction(QStringLiteral("导出Excel"));
    leftLayout->addWidget(tbRoles);
    tlUserTypeListView = new TdxTreeListView(left);
    tlUserTypeListView->setObjectName(QStringLiteral("tlUserTypeList"));
    tlUserTypeList = tlUserTypeListView->grid();
    tlUserTypeList->addColumn(QStringLiteral("系统用户类型"), TdxColumnKind::Text, QStringLiteral("tlcUserTypeName"));
    // Without automatic sorting the roles stay in the order in which they were loaded.
    tlUserTypeList->setOption(aoAutoSort, false);
    ColourHeader(tlUserTypeListView);
    leftLayout->addWidget(tlUserTypeListView);
    splitter->addWidget(left);

    // Rights.
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("系统内置岗位权限：")));
    cbPosition = new QComboBox;
    cbPosition->setObjectName(QStringLiteral("cbPosition"));
    cbPosition->addItems(PositionTemplateNames());
    cbPosition->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Filling an empty combo box selects its first entry, so the selection is taken back here.
    // Until the user picks a position the current text is empty, and the template lookup returns
    // an empty rights text for it.
    cbPosition->setCurrentIndex(-1);
    bar->addWidget(cbPosition);
    btnGetRights = new QPushButton(QStringLiteral("取权限"));
    btnCopy = new QPushButton(QStringLiteral("复制"));
    btnPaste = new QPushButton(QStringLiteral("粘贴"));
    btnSaveRights = new QPushButton(QStringLiteral("保存当前权限"));
    for (QPushButton *b : {btnGetRights, btnCopy, btnPaste, btnSaveRights})
        bar->addWidget(b);
    bar->addStretch();
    rightLayout->addLayout(bar);
    tlRightsView = new TdxTreeListView(right);
    tlRightsView->setObjectName(QStringLiteral("tlRights"));
    tlRights = tlRightsView->grid();
    // Creates the columns, so it has to run before the check column is fetched below to receive
    // its click handler.
    SetupRightsTree(*tlRights, false);
    ColourHeader(tlRightsView);
    rightLayout->addWidget(tlRightsView);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 3);

    // ApplyToggledRightsRow reads the new tick from the row itself and carries it to the related
    // rows. The refresh shows those other rows, which the user did not click.
    tlRights->column(rtcCheck)->OnToggleClick = [this](TdxTreeList *grid, TdxTreeListNode *node, int) {
        ApplyToggledRightsRow(node);
        grid->postEditor();
        grid->refresh();
        m_modified = true;
    };
    // Editing is on for the whole grid, so each other column is refused here; codes and names come
    // from the registered rights and are not the user's to change.
    tlRights->OnEditing = [](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) { allow = column == rtcCheck; };
    tlUserTypeList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *oldNode, TdxTreeListNode *newNode) {
        GuardUi([&] { RoleChanged(oldNode, newNode); });
    };

    connect(btnAdd, &QAction::triggered, this, Guarded([this] { btnAddClick(); }));
    connect(btnAlter, &QAction::triggered, this, Guarded([this] { btnAlterClick(); }));
    connect(btnDel, &QAction::triggered, this, Guarded([this] { btnDelClick(); }));
    connect(btnExport, &QAction::triggered, this, Guarded([this] { btnExportClick(); }));
    connect(btnSaveRights, &QPushButton::clicked, this, Guarded([this] { btnSaveRightsClick(); }));
    connect(btnGetRights, &QPushButton::clicked, this, Guarded([this] { btnGetRightsClick(); }));
    connect(btnCopy, &QPushButton::clicked, this, Guarded([this] { btnCopyClick(); }));
    connect(btnPaste, &QPushButton::clicked, this, Guarded([this] { btnPasteClick(); }));

    CloseOnEscape(this);

    // The form registers its own commands as rights too. The "-1" item is the heading and has no
    // control; the empty marks make the three commands disabled, not hidden, when the user does
    // not hold their code.
    m_rights.AddRight(QStringLiteral("460"), QStringLiteral("用户角色管理"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("461"), QStringLiteral("新增用户角色"), btnAdd, QString());
    m_rights.AddRight(QStringLiteral("462"), QStringLiteral("修改用户角色"), btnAlter, QString());
    m_rights.AddRight(QStringLiteral("463"), QStringLiteral("删除用户角色"), btnDel, QString());
}

// The child widgets are destroyed by the QWidget base, after this class's own members are gone.
// Dropping the callback first keeps a focus change during that teardown from reaching RoleChanged
// on a half-destroyed form.
TRightsForm::~TRightsForm()
{
    tlUserTypeList->OnChangeNode = nullptr;
}

void TRightsForm::showEvent(QShowEvent *event)
{
    // The first showing opens on the main window at a size that shows the lists.
    if (!event->spontaneous() && !m_placed) {
        // Set once and never reset, so a later showing keeps the size and position the user gave
        // the window.
        m_placed = true;
        PlaceOnMainWindow(this, 0.85, 0.88);
    }
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not reload the roles and rebuild the tree, which would drop unsaved
    // ticks.
    if (!event->spontaneous())
        GuardUi([this] { FormShow(); });
}

void TRightsForm::closeEvent(QCloseEvent *event)
{
    // The question about unsaved rights comes before the event is accepted, while the tree and the
    // focused role are still there to save from.
    GuardUi([this] { FormCloseQuery(); });
    event->accept();
}

TUserType *TRightsForm::FocusedRole() const
{
    TdxTreeListNode *n = tlUserTypeList->focusedNode();
    return n ? n->recordAs<TUserType>() : nullptr;
}

void TRightsForm::FormShow()
{
    if (!m_man)
        return;
    m_refocusing = true; // loading the roles is no change of role
    m_man->OpenRolesTable();
    m_man->SetRoleGrid(tlUserTypeList);
    m_man->LoadRoleGrid();
    // The lists belong to other forms and are only borrowed as plain pointers. They are gathered
    // anew at each showing because a list may have been destroyed since the last one.
    m_lists.clear();
    m_man->CollectRights(m_lists);
    // A freshly built tree has no row ticked, so the role's rights can be shown only after this.
    BuildRightsTree(*tlRights, m_lists);
    PrepareTreeList(tlRights, true);
    if (tlUserTypeList->count() > 0) {
        // RoleChanged is silenced at this point, so the first role's rights have to be shown by
        // hand.
        tlUserTypeList->setFocusedNode(tlUserTypeList->topNode());
        if (TUserType *role = FocusedRole())
            ShowRightsText(*tlRights, role->Competence);
    }
    m_refocusing = false;
    if (TSysUser *user = m_man->LoggedInUser())
        m_rights.ApplyRightsAfresh(user->Permission);
}

// Runs after the focus has moved, while the tree still shows the old role's ticks.
void TRightsForm::RoleChanged(TdxTreeListNode *oldNode, TdxTreeListNode *newNode)
{
    if (m_refocusing)
        return;
    if (m_modified && oldNode && oldNode->recordAs<TUserType>() &&
        AskBox(QStringLiteral("数据正在编辑中，是否保存？")) == mrYes) {
        // The focus goes back to the old role before saving because SaveFocusedRights pairs the
        // tree with the focused role; saving first would give the old role's ticks to the new one.
        // The flag keeps this step back from asking the question again.
        m_refocusing = true;
        tlUserTypeList->setFocusedNode(oldNode);
        m_refocusing = false;
        btnSaveRightsClick();
        return; // the old role stays focused
    }
    if (newNode)
        if (auto *role = newNode->recordAs<TUserType>())
            ShowRightsText(*tlRights, role->Competence);
}

bool TRightsForm::SaveFocusedRights()
{
    // Without a manager this is a failed save, and the tree is not read.
    return m_man && m_man->SaveRoleRights(FocusedRole(), GetRightsText(*tlRights));
}

bool TRightsForm::FormCloseQuery()
{
    if (m_modified && AskBox(QStringLiteral("数据被修改，是否需要保存？")) == mrYes) {
        // Only a successful save clears the flag.
        if (SaveFocusedRights())
            m_modified = false;
    }
    return true;
}

void TRightsForm::btnAddClick()
{
    if (m_man)
        m_man->EditRole(true);
}

void TRightsForm::btnAlterClick()
{
    if (m_man)
        m_man->EditRole(false);
}

void TRightsForm::btnDelClick()
{
    if (!m_man || !tlUserTypeList->focusedNode())
        return;
    if (AskDestructive(QStringLiteral("是否确认删除！")) != mrYes)
        return;
    m_refocusing = true; // the row's removal moves the focus; that is no change the user made
    // The flag must be lowered on failure too, or later role changes would be ignored and the tree
    // would keep showing another role's rights. The exception then goes on to the guard around the
    // handler.
    try {
        m_man->DeleteRole();
    } catch (...) {
        m_refocusing = false;
        throw;
    }
    m_refocusing = false;
    // The focus change caused by the removal was ignored, so the tree is brought in line with the
    // role that is focused now.
    if (TUserType *role = FocusedRole())
        ShowRightsText(*tlRights, role->Competence);
}

void TRightsForm::btnExportClick()
{
    ExportGridToExcel(tlRights);
}

void TRightsForm::btnSaveRightsClick()
{
    if (!m_modified)
        return;
    // The button stays disabled while the save runs, so it cannot be pressed a second time in
    // between.
    btnSaveRights->setEnabled(false);
    const bool saved = SaveFocusedRights();
    btnSaveRights->setEnabled(true);
    if (saved) {
        // After a failure m_modified stays set, so pressing the button again retries with the same
        // ticks.
        m_modified = false;
        HintBox(QStringLiteral("保存成功！"));
    } else {
        HintBox(QStringLiteral("保存失败！"));
    }
}

void TRightsForm::btnGetRightsClick()
{
    m_modified = true;
    // Replaces the ticks entirely and does not add to them: rows whose code the template lacks are
    // unticked. The role itself is unchanged until the rights are saved.
    ShowRightsText(*tlRights, PositionTemplateRights(cbPosition->currentText()));
}

void TRightsForm::btnCopyClick()
{
    // Takes the ticks as they stand in the tree, unsaved ones included. The text is kept in the
    // form, not on the system clipboard, so it survives a change of role and can be pasted into
    // another one.
    m_copied = GetRightsText(*tlRights);
}

void TRightsForm::btnPasteClick()
{
    m_modified = true;
    ShowRightsText(*tlRights, m_copied);
}

} // namespace senvara::organisation
