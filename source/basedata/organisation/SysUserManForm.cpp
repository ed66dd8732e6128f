/*
 * Shows the roles on the left and the users of the focused role on the right, and passes toolbar
 * clicks, the rights button and drag and drop on to m_man, which does the work. Each showing runs
 * FormShow, which reads the tables, binds both grids and lists the first role's users. After that,
 * a change of focus in the role grid refills the user grid. m_dragUser remembers the last focused
 * user for a drop onto a role, and is cleared wherever that user may go away.
 */
#include "basedata/organisation/SysUserManForm.h"

#include "basedata/organisation/SysUserMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::organisation {

// Builds the widgets and handlers only. No data is read here, because m_man is used just from
// FormShow onwards and every handler that needs it copes with its absence.
TSysUserManForm::TSysUserManForm(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("系统用户管理"));
    setObjectName(QStringLiteral("SysUserManForm"));
    auto *layout = new QVBoxLayout(this);
    tbUsers = new QToolBar(this);
    btnAdd = tbUsers->addAction(QStringLiteral("增加"));
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnUpdate = tbUsers->addAction(QStringLiteral("修改"));
    btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
    btnDel = tbUsers->addAction(QStringLiteral("删除"));
    btnDel->setObjectName(QStringLiteral("btnDel"));
    btnSave = tbUsers->addAction(QStringLiteral("保存"));
    btnSave->setVisible(false);
    btnExtraction = tbUsers->addAction(QStringLiteral("提取角色权限"));
    layout->addWidget(tbUsers);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    tlUserTypeListView = new TdxTreeListView(splitter);
    tlUserTypeListView->setObjectName(QStringLiteral("tlUserTypeList"));
    tlUserTypeList = tlUserTypeListView->grid();
    tlUserTypeList->addBand(QStringLiteral("系统用户类型"));
    tlUserTypeList->setShowBands(true);
    // Since the column exists from here on, SetRoleGrid finds a grid with columns and does not add
    // its own.
    tlUserTypeList->addColumn(QStringLiteral("角色名称"), TdxColumnKind::Text, QStringLiteral("tlcUserTypeName"));
    tlUserTypeList->setOption(aoAutoSort, false);
    tlSysUserListView = new TdxTreeListView(splitter);
    tlSysUserListView->setObjectName(QStringLiteral("tlSysUserList"));
    tlSysUserList = tlSysUserListView->grid();
    splitter->addWidget(tlUserTypeListView);
    splitter->addWidget(tlSysUserListView);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter);

    SetupSysUserGrid(*tlSysUserList);
    tlSysUserList->column(sucMobile)->setVisible(false);
    for (TdxTreeListView *v : {tlUserTypeListView, tlSysUserListView}) {
        QPalette p = v->palette();
        p.setColor(QPalette::Button, OddRowColor());
        v->setPalette(p);
    }

    // Main path from a role to its users. A null node, as when the focus is lost, leaves the user
    // grid alone.
    tlUserTypeList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *newNode) {
        GuardUi([&] {
            if (m_man && newNode)
                if (auto *role = newNode->recordAs<TUserType>())
                    m_man->ShowUsersOfRole(role->ID);
        });
    };
    // A dragged row is taken to be the focused one, so the user is noted on each focus change. A
    // null node does not clear the note, so code that reloads or deletes users has to do it.
    tlSysUserList->OnChangeNode = [this](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *newNode) {
        if (newNode)
            m_dragUser = newNode->recordAs<TSysUser>();
    };
    // Only the rights cell takes keys (its button opens the rights dialog; its text is display only).
    tlSysUserList->OnKeyPress = [this](TdxTreeList *grid, QChar &key) {
        // Replacing the character with a null one swallows the key.
        if (grid->focusedColumn() != sucRights)
            key = QChar();
    };
    tlSysUserList->column(sucRights)->OnButtonClick = [this](TdxTreeList *, TdxTreeListNode *, int) {
        GuardUi([this] { tlcSysUserListCompetenceButtonClick(); });
    };
    // Users are dragged from the user grid onto a role.
    tlSysUserList->setDragMode(TdxDragMode::Automatic);
    tlUserTypeList->OnDragOver = [this](TdxTreeList *, TdxTreeList *source, TdxTreeListNode *target, bool &accept) {
        // Accepts only rows from the user grid, and only over a row that carries a role; the empty
        // area below the rows is refused.
        accept = source == tlSysUserList && target && target->recordAs<TUserType>();
    };
    tlUserTypeList->OnDragDrop = [this](TdxTreeList *, TdxTreeList *, TdxTreeListNode *target) {
        GuardUi([&] { tlUserTypeListDragDrop(target); });
    };

    connect(btnAdd, &QAction::triggered, this, Guarded([this] { btnAddClick(); }));
    connect(btnUpdate, &QAction::triggered, this, Guarded([this] { btnUpdateClick(); }));
    connect(btnDel, &QAction::triggered, this, Guarded([this] { btnDelClick(); }));
    connect(btnExtraction, &QAction::triggered, this, Guarded([this] { btnExtractionClick(); }));

    CloseOnEscape(this);

    // Ties each code to the action it governs, so that ApplyRightsAfresh in FormShow can match
    // them with the logged-in user's rights text. Code 470 stands for the form itself and has no
    // action.
    m_rights.AddRight(QStringLiteral("470"), QStringLiteral("系统用户管理"), nullptr, QStringLiteral("-1"));
    m_rights.AddRight(QStringLiteral("471"), QStringLiteral("新增用户"), btnAdd, QString());
    m_rights.AddRight(QStringLiteral("472"), QStringLiteral("修改用户"), btnUpdate, QString());
    m_rights.AddRight(QStringLiteral("473"), QStringLiteral("删除用户"), btnDel, QString());
}

// The grids are child widgets and are destroyed after this body has run. A focus change during
// their teardown would otherwise call handlers that use members of a form already gone.
TSysUserManForm::~TSysUserManForm()
{
    tlUserTypeList->OnChangeNode = nullptr;
    tlSysUserList->OnChangeNode = nullptr;
}

// Spontaneous events come from the window system, for example when a minimised window is restored.
// They neither place the window nor reload the data, so the user's position in the lists is kept.
void TSysUserManForm::showEvent(QShowEvent *event)
{
    // The first showing opens on the main window at a size that shows the lists.
    if (!event->spontaneous() && !m_placed) {
        m_placed = true;
        PlaceOnMainWindow(this, 0.7, 0.75);
    }
    QWidget::showEvent(event);
    if (!event->spontaneous())
        GuardUi([this] { FormShow(); });
}

// The order matters: tables first, then the grids, then the rows, since LoadRoleGrid needs both
// the roles table and its grid.
void TSysUserManForm::FormShow()
{
    if (!m_man)
        return;
    // An existing table is reloaded rather than replaced, because the logged-in user is one of its
    // records.
    if (m_man->UsersTable())
        m_man->ReloadUsersTable();
    else
        m_man->OpenUsersTable();
    m_man->OpenUserTypesTable();
    m_man->SetUserGrid(tlSysUserList);
    m_man->SetRoleGrid(tlUserTypeList);
    // The reload may have dropped the noted user.
    m_dragUser = nullptr;
    m_man->LoadRoleGrid();
    if (tlUserTypeList->count() == 0) {
        tlSysUserList->clearNodes();
    } else {
        TdxTreeListNode *first = tlUserTypeList->topNode();
        // Focusing a row that already has the focus is no change and would not trigger
        // OnChangeNode, so in that case the users are listed directly.
        if (tlUserTypeList->focusedNode() == first) {
            if (auto *role = first->recordAs<TUserType>())
                m_man->ShowUsersOfRole(role->ID);
        } else {
            tlUserTypeList->setFocusedNode(first); // shows its users
        }
    }
    // Applied on each showing, so rights changed since the last one take effect. Without a
    // logged-in user the actions stay as they are.
    if (TSysUser *user = m_man->LoggedInUser())
        m_rights.ApplyRightsAfresh(user->Permission);
}

void TSysUserManForm::btnAddClick()
{
    if (!m_man)
        return;
    TdxTreeListNode *n = tlUserTypeList->focusedNode();
    if (!n || !n->recordAs<TUserType>()) {
        HintBox(QStringLiteral("请选择一个用户类型再新增！"));
        return;
    }
    m_man->NewUser();
}

void TSysUserManForm::btnUpdateClick()
{
    if (m_man)
        m_man->EditUser();
}

// The question comes first because DeleteUser itself does not ask.
void TSysUserManForm::btnDelClick()
{
    if (!m_man || AskDestructive(QStringLiteral("确定删除？")) != mrYes)
        return;
    btnDel->setEnabled(false);
    // The destructor enables the button again on every way out, including an exception, while a
    // second click during the deletion has no effect.
    struct Restore {
        QAction *a;
        ~Restore() { a->setEnabled(true); }
    } restore{btnDel};
    // The deleted user may be the one noted for dragging.
    m_dragUser = nullptr;
    m_man->DeleteUser();
}

void TSysUserManForm::btnExtractionClick()
{
    if (m_man)
        m_man->ExtractRoleRights();
}

void TSysUserManForm::tlcSysUserListCompetenceButtonClick()
{
    if (m_man)
        m_man->EditUserRights();
}

// The note is cleared before the move rather than after it, so that a user who gets the focus
// while the grid is refilled stays noted for the next drag.
void TSysUserManForm::tlUserTypeListDragDrop(TdxTreeListNode *target)
{
    if (!m_man || !target || !m_dragUser)
        return;
    TSysUser *user = m_dragUser;
    m_dragUser = nullptr; // the user grid is refilled
    m_man->MoveUserToRole(user, target);
}

} // namespace senvara::organisation
