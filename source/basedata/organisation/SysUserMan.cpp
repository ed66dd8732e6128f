/*
 * Keeps the system users and their roles in two database tables, shows them in a role grid and a
 * user grid, and carries out the form's commands and the login. SetDbOp has to supply a connection
 * before either table can be opened, while the grids are bound separately and may be absent.
 * ShowUsersOfRole fills the user grid with rows that carry TSysUser records, and the commands pick
 * the record up again through FocusedUser. A command that edits a user changes that shared record,
 * saves it, and puts the old values back when the save fails, so memory and database stay in step.
 * Rights are a text copied from the role into the user, where the copy can be edited on its own.
 */
#include "basedata/organisation/SysUserMan.h"

#include "DB/Engine/IntfDbOp.h"
#include "basedata/organisation/OrganisationDialogs.h"
#include "basedata/organisation/PasswordHash.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/RightsTemplates.h"
#include "basedata/organisation/UserTypeMan.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridSetup.h"
#include "util/PathUtils.h"

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;
using namespace senvara::toolkit;

namespace senvara::organisation {

QString UserIniFileName()
{
    return ExpandPath(QStringLiteral("$APPDIR\\Conf\\UserIni.ini"));
}

TSysUserMan::TSysUserMan(TOrganisationHub *hub, QObject *parent) : QObject(parent), m_hub(hub) {}

TSysUserMan::~TSysUserMan() = default;

// ---- tables ----------------------------------------------------------------------------------------------------

bool TSysUserMan::OpenUsersTable()
{
    // The old table goes first, so a missing connection leaves no table at all. Use
    // ReloadUsersTable instead when TSysUser pointers held elsewhere have to stay usable.
    m_users.reset();
    if (!m_db)
        return false;
    m_users = TIoTable::Create<TSysUserTable>(m_db);
    return m_users->Open();
}

bool TSysUserMan::ReloadUsersTable()
{
    // Without a table there are no records to preserve, so a plain open is enough.
    if (!m_users)
        return OpenUsersTable();
    m_users->Close();
    if (!m_users->Open())
        return false;
    // Same records, current values: the logged-in user stays the same object.
    for (m_users->First(); !m_users->Eof(); m_users->Next()) {
        // Reopening alone would leave the cached records with their earlier values, so the fields
        // of each row are copied into the record that already stands for it.
        if (TIoObject *record = m_users->CurrentRecord())
            m_users->ReadFields(*m_users->DataSet(), record, false);
    }
    // The loop leaves the cursor at the end, so it is put back on the first row.
    m_users->First();
    return true;
}

bool TSysUserMan::OpenUserTypesTable()
{
    // The rows of the role grid point to records of the table replaced here, so LoadRoleGrid has
    // to follow once that grid has been filled.
    m_roles.reset();
    if (!m_db)
        return false;
    // The condition 1=1 holds for every row, so the text filters nothing and serves only to add
    // the order. LoadRoleGrid and BuildRoleList walk the table and so list the roles by SEQ.
    m_roles = TIoTable::Create<TUserTypeTable>(m_db, QStringLiteral(" 1=1 ORDER BY SEQ "));
    return m_roles->Open();
}

// Opens the table on first use and leaves an active one as it is, so it does not refresh the data.
// An exception from opening becomes a plain false, which lets callers such as Login answer with a
// message of their own.
bool TSysUserMan::EnsureUsersTable()
{
    if (m_users && m_users->Active())
        return true;
    try {
        return OpenUsersTable();
    } catch (const std::exception &) {
        // Drops the half-opened table, so that the next call starts again from nothing.
        m_users.reset();
        return false;
    }
}

// ---- grids -----------------------------------------------------------------------------------------------------

void TSysUserMan::AttachEmptyHooks(TdxTreeList *grid)
{
    grid->OnEditChange = nullptr;
    grid->OnEdited = nullptr;
}

// The columns must be added in the order of TSysUserColumn, because rows and handlers address them
// by those values. For example, the rights button is added fifth and sucRights is 4, counting from
// 0. Inserting a column here means inserting it at the same place in the enum.
void SetupSysUserGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    grid.addColumn(QStringLiteral("账号"), TdxColumnKind::Text, QStringLiteral("tlcSysUserID"));
    grid.addColumn(QStringLiteral("使用人"), TdxColumnKind::Text, QStringLiteral("tlcSysUserName"));
    grid.addColumn(QStringLiteral("用户类型"), TdxColumnKind::Text, QStringLiteral("tlcSysUserTypeID"))
        ->setVisible(false);
    grid.addColumn(QStringLiteral("使用手机"), TdxColumnKind::Check, QStringLiteral("tlcIsMobile"))->setVisible(false);
    grid.addColumn(QStringLiteral("权限"), TdxColumnKind::Button, QStringLiteral("tlcSysUserListCompetence"));
    grid.addColumn(QStringLiteral("是否使用"), TdxColumnKind::Text, QStringLiteral("tlcSysIsUse"))->setVisible(false);
    // The rights column is left out of this list because it holds the button that opens the rights
    // dialog.
    for (int c : {sucAccount, sucUserName, sucUserType, sucMobile, sucInUse})
        grid.column(c)->setReadOnly(true);
    grid.setOption(aoAutoSort, false);
}

// Accepts null to unbind the grid. A grid that already has columns is taken as it is, so these
// must follow TSysUserColumn too.
void TSysUserMan::SetUserGrid(TdxTreeList *grid)
{
    m_userGrid = grid;
    if (!grid)
        return;
    if (grid->columnCount() == 0)
        SetupSysUserGrid(*grid);
    AttachEmptyHooks(grid);
}

void TSysUserMan::SetRoleGrid(TdxTreeList *grid)
{
    m_roleGrid = grid;
    if (!grid)
        return;
    if (grid->columnCount() == 0)
        grid->addColumn(QStringLiteral("系统用户类型"), TdxColumnKind::Text, QStringLiteral("tlcUserTypeName"));
    AttachEmptyHooks(grid);
}

// Returns false only when the table or the grid is missing. A table that is not active still gives
// true and leaves the grid empty, so the result does not tell whether any role was listed.
bool TSysUserMan::LoadRoleGrid()
{
    if (!m_roles || !m_roleGrid)
        return false;
    m_roleGrid->beginUpdate();
    m_roleGrid->clearNodes();
    if (m_roles->Active()) {
        for (m_roles->First(); !m_roles->Eof(); m_roles->Next()) {
            auto *role = qobject_cast<TUserType *>(m_roles->CurrentRecord());
            if (!role)
                continue;
            TdxTreeListNode *n = m_roleGrid->add();
            n->setValue(0, role->Name);
            // The row carries the role record itself, which is how FocusedRole and a drop onto the
            // row get from the grid to the role.
            n->setRecord(role);
        }
    }
    m_roleGrid->endUpdate();
    PrepareTreeList(m_roleGrid, true);
    return true;
}

// Queries by role ID instead of filtering the loaded rows. Every call rebuilds all rows, so a
// TdxTreeListNode pointer taken from this grid earlier must not be used afterwards.
void TSysUserMan::ShowUsersOfRole(const QString &roleId)
{
    if (!m_userGrid)
        return;
    m_userGrid->beginUpdate();
    m_userGrid->clearNodes();
    if (m_users && m_users->Active()) {
        TIoObjectArray users;
        m_users->GetRecords(QStringLiteral("SYSUSERTYPEID=?"), users, {roleId});
        for (TIoObject *o : users) {
            if (auto *user = qobject_cast<TSysUser *>(o))
                FillUserRow(m_userGrid->add(), user);
        }
    }
    m_userGrid->endUpdate();
    PrepareTreeList(m_userGrid, true);
}

// Serves both new rows and rows refreshed after an edit. It links row and user in both directions:
// the row gets the record, and LinkObject gets the row, so that the rights commands can update a
// single cell without searching the grid.
void TSysUserMan::FillUserRow(TdxTreeListNode *row, TSysUser *user)
{
    if (!row || !user)
        return;
    row->setValue(sucAccount, user->SysUserID);
    row->setValue(sucUserName, user->SysUserName);
    row->setValue(sucUserType, user->SysUserTypeID);
    // Only the value 1 ticks the box; any other number shows as not ticked.
    row->setValue(sucMobile, user->IsMobile == 1);
    row->setValue(sucRights, user->Permission);
    row->setValue(sucInUse, QString::number(user->SysIsUse));
    row->setRecord(user);
    user->LinkObject = row;
}

TUserType *TSysUserMan::FocusedRole() const
{
    if (!m_roleGrid || !m_roleGrid->focusedNode())
        return nullptr;
    return m_roleGrid->focusedNode()->recordAs<TUserType>();
}

TSysUser *TSysUserMan::FocusedUser() const
{
    if (!m_userGrid || !m_userGrid->focusedNode())
        return nullptr;
    return m_userGrid->focusedNode()->recordAs<TSysUser>();
}

// ---- commands --------------------------------------------------------------------------------------------------

bool TSysUserMan::AccountTaken(const QString &account, const QString &exceptId)
{
    if (!m_db)
        return false;
    // A null text would bind as NULL, and "ID<>NULL" matches nothing.
    const QString except = exceptId.isNull() ? QStringLiteral("") : exceptId;
    std::unique_ptr<TDataSet> ds = m_db->OpenQuery(
        QStringLiteral("SELECT ID FROM tbSysUser WHERE UPPER(SYSUSERID)=UPPER(?) AND ID<>?"), {account, except});
    return ds && !ds->IsEmpty();
}

// Checks, dialog and duplicate test all come before the record is created, so leaving early at any
// of them has nothing to undo.
void TSysUserMan::NewUser()
{
    TUserType *role = FocusedRole();
    if (!role) {
        HintBox(QStringLiteral("请选择一个用户类型再新增！"));
        return;
    }
    if (!EnsureUsersTable())
        return;
    QString roleList;
    // The dialog gets the roles as text and hands back the ID of the chosen one in UserTypeID.
    BuildRoleList(roleList);
    TUserInfoData data;
    if (!ShowUserDialog(true, data, role->Name, roleList))
        return;
    // The null ID exempts no user, since the new one is not stored yet.
    if (AccountTaken(data.Account, QString())) {
        HintBox(QStringLiteral("已经存在一个相同的账号！"));
        return;
    }
    // The role chosen in the dialog (the focused one is only its preset), with that role's rights.
    if (m_roles && !data.UserTypeID.isEmpty())
        if (auto *chosen = qobject_cast<TUserType *>(m_roles->FindByID(data.UserTypeID)))
            role = chosen;
    auto *user = m_users->NewRecordAs<TSysUser>();
    user->SysUserID = data.Account;
    user->SysPassWord = HashPassword(data.Password);
    user->SysUserName = data.UserName;
    user->SysUserTypeID = role->ID;
    user->Permission = role->Competence;
    user->SysIsUse = 1;
    if (!user->Save()) {
        // The new record is already in the table's cache, so without this a user that was not
        // stored would remain among the loaded ones.
        m_users->Uncache(user);
        HintBox(QStringLiteral("保存失败！"));
        return;
    }
    ShowNewUser(role, user);
    SyncNetUser(user, 1);
    WriteUserLog(QString(), QStringLiteral("系统用户管理"), QStringLiteral("新增用户"));
    HintBox(QStringLiteral("保存成功！"));
}

// Relies on the user being saved already, because another role's list is read back from the
// database. In the focused role one row is simply added, which spares a new query.
void TSysUserMan::ShowNewUser(TUserType *role, TSysUser *user)
{
    if (!m_userGrid)
        return;
    if (role == FocusedRole()) {
        FillUserRow(m_userGrid->add(), user);
        PrepareTreeList(m_userGrid, true);
    } else {
        // The user grid lists the focused role's users: a user of another role is shown under that role.
        if (m_roleGrid)
            for (int i = 0; i < m_roleGrid->count(); ++i)
                if (m_roleGrid->item(i)->recordAs<TUserType>() == role)
                    m_roleGrid->setFocusedNode(m_roleGrid->item(i));
        // Called even though moving the focus may already have filled the grid through the form's
        // OnChangeNode. This way the list is right without such a handler, or when the role has no
        // row.
        ShowUsersOfRole(role->ID);
    }
    // Compares IDs rather than pointers, so the row is found whichever object the query delivered
    // for the user.
    for (int i = 0; i < m_userGrid->count(); ++i) {
        auto *shown = m_userGrid->item(i)->recordAs<TSysUser>();
        if (shown && shown->ID == user->ID)
            m_userGrid->setFocusedNode(m_userGrid->item(i));
    }
}

// Changes the focused user through the dialog. An empty password means that the stored one stays,
// and an empty role ID means that the role stays. Since the password field is not prefilled, a
// user can be renamed without knowing or resetting the password.
void TSysUserMan::EditUser()
{
    TSysUser *user = FocusedUser();
    if (!user)
        return;
    TdxTreeListNode *row = m_userGrid->focusedNode();
    TUserType *focusedRole = FocusedRole();
    QString roleList;
    BuildRoleList(roleList);
    TUserInfoData data;
    data.Account = user->SysUserID;
    data.UserName = user->SysUserName;
    if (!ShowUserDialog(false, data, focusedRole ? focusedRole->Name : QString(), roleList))
        return;
    if (AccountTaken(data.Account, user->ID)) {
        HintBox(QStringLiteral("已经存在一个相同的账号！"));
        return;
    }
    // Kept for the case that the save fails: the record is shared with the grid and the table, so
    // unsaved values would otherwise show up there as if they were stored.
    const QString oldAccount = user->SysUserID, oldPassword = user->SysPassWord, oldName = user->SysUserName,
                  oldRole = user->SysUserTypeID, oldRights = user->Permission;
    const bool passwordChanged = !data.Password.isEmpty();
    user->SysUserID = data.Account;
    user->SysUserName = data.UserName;
    if (passwordChanged)
        user->SysPassWord = HashPassword(data.Password);
    // The dialog's role: a role change takes the new role's rights.
    const bool roleChanged = !data.UserTypeID.isEmpty() && data.UserTypeID != oldRole;
    // Rights are replaced only on a real change of role. Confirming the dialog with the same role
    // keeps rights that were set for this user individually.
    if (roleChanged) {
        user->SysUserTypeID = data.UserTypeID;
        if (m_roles)
            if (auto *newRole = qobject_cast<TUserType *>(m_roles->FindByID(data.UserTypeID)))
                user->Permission = newRole->Competence;
    }
    if (!user->Save()) {
        user->SysUserID = oldAccount;
        user->SysPassWord = oldPassword;
        user->SysUserName = oldName;
        user->SysUserTypeID = oldRole;
        user->Permission = oldRights;
        HintBox(QStringLiteral("保存失败！"));
        return;
    }
    WriteUserLog(QString(), QStringLiteral("系统用户管理"), QStringLiteral("修改用户信息"));
    if (passwordChanged)
        SyncNetUser(user, 2);
    if (roleChanged) {
        // The row is about to be deleted, and LinkObject would otherwise keep pointing to it.
        user->LinkObject = nullptr;
        m_userGrid->deleteNode(row); // the grid shows the focused role's users only
    } else {
        FillUserRow(row, user);
    }
    HintBox(QStringLiteral("保存成功！"));
}

// Removes the stored user first and the row second, so the grid does not lose a user who is still
// in the database. A row without a record is just taken out of the grid.
void TSysUserMan::DeleteUser()
{
    if (!m_userGrid)
        return;
    TdxTreeListNode *row = m_userGrid->focusedNode();
    if (!row)
        return;
    // Ends a pending cell edit while its row still exists.
    m_userGrid->postEditor();
    if (auto *user = row->recordAs<TSysUser>()) {
        // Compares objects, not IDs. This works because ReloadUsersTable keeps the record of the
        // logged-in user instead of creating another.
        if (user == LoggedInUser()) {
            HintBox(QStringLiteral("不能删除当前登录的用户！"));
            return;
        }
        if (!user->Delete())
            return; // still stored: keep its row
    }
    m_userGrid->deleteNode(row);
    m_userGrid->refresh();
}

// The dialog works on a copy of the text, so cancelling it leaves the user untouched. The role's
// own rights are not affected by what is saved here.
void TSysUserMan::EditUserRights()
{
    TSysUser *user = FocusedUser();
    if (!user)
        return;
    QList<TRightsControlList *> lists;
    CollectRights(lists);
    QString text = user->Permission;
    if (!EditRightsText(text, lists))
        return;
    const QString old = user->Permission;
    user->Permission = text;
    if (!user->Save()) {
        user->Permission = old;
        HintBox(QStringLiteral("保存失败！"));
        return;
    }
    // LinkObject is an untyped link that FillUserRow set to this user's row, hence the cast. It is
    // current here because the user comes from the focused row.
    if (auto *row = static_cast<TdxTreeListNode *>(user->LinkObject))
        row->setValue(sucRights, user->Permission);
}

// Replaces the user's rights text with that of the role and does not merge the two, so rights
// given to this user individually are lost.
void TSysUserMan::ExtractRoleRights()
{
    TUserType *role = FocusedRole();
    if (!role) {
        HintBox(QStringLiteral("请在左边列表中选择一个系统用户类型！"));
        return;
    }
    TSysUser *user = FocusedUser();
    if (!user) {
        HintBox(QStringLiteral("请在系统用户列表中选择一个用户再进行提取！"));
        return;
    }
    const QString old = user->Permission;
    user->Permission = role->Competence;
    if (user->Save()) {
        if (auto *row = static_cast<TdxTreeListNode *>(user->LinkObject))
            row->setValue(sucRights, user->Permission);
        HintBox(QStringLiteral("提取成功！"));
    } else {
        user->Permission = old;
        HintBox(QStringLiteral("提取失败！"));
    }
}

// Changes the role only. Unlike a role change in EditUser, the user keeps the present rights;
// ExtractRoleRights can bring in those of the new role afterwards.
void TSysUserMan::MoveUserToRole(TSysUser *user, TdxTreeListNode *roleRow)
{
    if (!user || !roleRow)
        return;
    auto *role = roleRow->recordAs<TUserType>();
    if (!role)
        return;
    const QString old = user->SysUserTypeID;
    user->SysUserTypeID = role->ID;
    if (!user->Save()) {
        user->SysUserTypeID = old;
        HintBox(QStringLiteral("保存失败！"));
        return;
    }
    if (m_roleGrid)
        m_roleGrid->setFocusedNode(roleRow);
    // Refills the list even when the target role was focused already, in which case setting the
    // focus alone might change nothing.
    ShowUsersOfRole(role->ID);
}

// ---- login -----------------------------------------------------------------------------------------------------

TSysUser *TSysUserMan::Login(const QString &account, const QString &password)
{
    if (!EnsureUsersTable()) {
        HintBox(QStringLiteral("服务器数据库连接失败！"));
        return nullptr;
    }
    // Accounts compare as they are kept unique: trimmed, without regard to case; the password exactly as typed.
    const QString wanted = account.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    TSysUser *found = nullptr;
    for (m_users->First(); !m_users->Eof(); m_users->Next()) {
        auto *user = qobject_cast<TSysUser *>(m_users->CurrentRecord());
        if (user && user->SysUserID.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            found = user;
            break;
        }
    }
    if (!found || !VerifyPassword(password, found->SysPassWord))
        return nullptr;
    if (!IsPasswordHash(found->SysPassWord)) {
        // A password from before hashing: store its hash from now on.
        const QString plain = found->SysPassWord;
        // The typed password has just been verified, so its hash can take the place of the stored
        // text.
        found->SysPassWord = HashPassword(password);
        // A failed save puts the old text back but does not stop the login; the replacement is
        // tried again at the next one.
        if (!found->Save())
            found->SysPassWord = plain;
    }
    return found;
}

// False also covers a table that could not be opened, so it does not prove that there are no
// users. CreateFirstAdministrator therefore tests both conditions again itself.
bool TSysUserMan::HasAnyUser()
{
    if (!EnsureUsersTable())
        return false;
    return m_users->RecordCount() > 0;
}

// Extends the rights of the user's role and of the user together, in one transaction, so that
// neither is stored without the other. When the user's text would not change, it returns true at
// once and writes nothing, which makes repeated calls cheap.
bool TSysUserMan::GrantEveryRight(TSysUser *user)
{
    if (!user || !m_db)
        return false;
    QList<TRightsControlList *> lists;
    CollectRights(lists);
    // Every right registered by now besides those held, and none that takes something away: the template codes
    // of forms that registered only after the account was made are judged now.
    const QSet<QString> restricting = RestrictingCodesOf(lists);
    const QString every = GrantableRightsCodes(lists, {user->Permission});
    if (every == user->Permission)
        return true;
    if (!m_roles || !m_roles->Active())
        OpenUserTypesTable();
    TIntfDbOp &db = *m_db;
    db.BeginTrans();
    try {
        TUserType *role = m_roles ? qobject_cast<TUserType *>(m_roles->FindByID(user->SysUserTypeID)) : nullptr;
        // A user whose role is not found still gets the rights; only the role part is left out.
        if (role) {
            role->Competence = GrantableRightsCodes(lists, {role->Competence});
            if (!role->Save())
                throw EAppError(QStringLiteral("保存失败！"));
        }
        user->Permission = WithoutCodes(every, restricting);
        if (!user->Save())
            throw EAppError(QStringLiteral("保存失败！"));
        return db.CommitTrans();
    } catch (...) {
        // The transaction may already have ended when the exception arrives, and only an open one
        // can be rolled back.
        if (db.InTransaction())
            db.RollbackTrans();
        return false;
    }
}

// Creates or reuses the administrator role and then adds the first account, both in one
// transaction. Null is returned for every refusal or failure; blank input and a failed connection
// also show a message, while an existing user does not.
TSysUser *TSysUserMan::CreateFirstAdministrator(const QString &account, const QString &userName,
                                                const QString &password)
{
    if (account.trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入账号！"));
        return nullptr;
    }
    if (password.trimmed().isEmpty()) {
        HintBox(QStringLiteral("请输入密码！"));
        return nullptr;
    }
    if (!EnsureUsersTable()) {
        HintBox(QStringLiteral("服务器数据库连接失败！"));
        return nullptr;
    }
    if (m_users->RecordCount() > 0)
        return nullptr;
    if (!m_roles || !m_roles->Active())
        OpenUserTypesTable();

    // Every right any form registers, and every right of the built-in positions (forms that are created
    // only after the login register theirs later), without those that take something away.
    QList<TRightsControlList *> lists;
    CollectRights(lists);
    QStringList templates;
    for (const QString &position : PositionTemplateNames())
        templates << PositionTemplateRights(position);
    const QString allRights = GrantableRightsCodes(lists, templates);

    TIntfDbOp &db = *m_db;
    db.BeginTrans();
    try {
        TUserType *role = nullptr;
        TIoObjectArray same;
        // Looks for the role by name first, so a database that has the role but no users does not
        // get a second one of the same name.
        m_roles->GetRecords(QStringLiteral("NAME=?"), same, {QString::fromUtf8(kAdministratorRoleName)});
        if (!same.isEmpty())
            role = qobject_cast<TUserType *>(same.first());
        if (!role) {
            role = m_roles->NewRecordAs<TUserType>();
            role->Name = QString::fromUtf8(kAdministratorRoleName);
            role->Seq = m_roles->RecordCount() + 1;
        }
        role->Competence = allRights;
        // The role is saved before the user, because the user stores the role's ID and a copy of
        // its rights.
        if (!role->Save())
            throw EAppError(QStringLiteral("保存失败！"));
        auto *user = m_users->NewRecordAs<TSysUser>();
        user->SysUserID = account.trimmed();
        user->SysUserName = userName.isEmpty() ? user->SysUserID : userName;
        user->SysPassWord = HashPassword(password);
        user->SysUserTypeID = role->ID;
        user->Permission = role->Competence;
        user->SysIsUse = 1;
        if (!user->Save()) {
            m_users->Uncache(user);
            throw EAppError(QStringLiteral("保存失败！"));
        }
        db.CommitTrans();
        // Runs after the commit, when the account is really stored.
        SyncNetUser(user, 1);
        return user;
    } catch (...) {
        if (db.InTransaction())
            db.RollbackTrans();
        // The rollback undoes the database only. Opening both tables anew also discards the
        // records that were created or changed in memory, so pointers into the old tables must not
        // be used after a failure.
        OpenUsersTable();
        OpenUserTypesTable();
        return nullptr;
    }
}

// Refuses an empty password and returns false without a message, so informing the user is up to
// the caller.
bool TSysUserMan::ChangePassword(TSysUser *user, const QString &newPassword)
{
    if (!user || newPassword.isEmpty())
        return false;
    const QString old = user->SysPassWord;
    user->SysPassWord = HashPassword(newPassword);
    if (!user->Save()) {
        user->SysPassWord = old;
        return false;
    }
    SyncNetUser(user, 2);
    return true;
}

// Puts a line break after every account, the last one included: the accounts a and b give
// "a\r\nb\r\n". It does not open the table, so the text stays empty until something else has.
void TSysUserMan::GetUserIDList(QString &text)
{
    text.clear();
    if (!m_users || !m_users->Active())
        return;
    for (m_users->First(); !m_users->Eof(); m_users->Next()) {
        if (auto *user = qobject_cast<TSysUser *>(m_users->CurrentRecord()))
            text += user->SysUserID + QStringLiteral("\r\n");
    }
}

void TSysUserMan::ReadRememberedUser(QString &account, QString &password)
{
    TIniFile ini(UserIniFileName());
    account = ini.ReadString(QStringLiteral("USER"), QStringLiteral("USERNAME"));
    // Cleared so that text the caller passed in is not mistaken for a remembered password.
    password.clear();
}

void TSysUserMan::RememberUser(const QString &account, const QString &password)
{
    TIniFile ini(UserIniFileName());
    ini.WriteString(QStringLiteral("USER"), QStringLiteral("USERNAME"), account);
    // Passwords are never remembered; drop one that an older version left there.
    if (ini.ValueExists(QStringLiteral("USER"), QStringLiteral("PASSWORD")))
        ini.DeleteKey(QStringLiteral("USER"), QStringLiteral("PASSWORD"));
}

// For example, role A with ID 1 and role B with ID 2 give "A=1;B=2". Without an active roles table
// the text is empty.
void TSysUserMan::BuildRoleList(QString &text)
{
    QStringList entries;
    if (m_roles && m_roles->Active()) {
        for (m_roles->First(); !m_roles->Eof(); m_roles->Next()) {
            if (auto *role = qobject_cast<TUserType *>(m_roles->CurrentRecord()))
                entries << role->Name + QLatin1Char('=') + role->ID;
        }
    }
    text = entries.join(QLatin1Char(';'));
}

// Goes through the hub when there is one and otherwise asks the general collection, so the rights
// functions also work without a hub.
void TSysUserMan::CollectRights(QList<TRightsControlList *> &lists)
{
    if (m_hub)
        m_hub->CollectRights(lists);
    else
        CollectAllRights(lists);
}

TSysUser *TSysUserMan::LoggedInUser() const
{
    return m_hub ? m_hub->LoggedInUser() : nullptr;
}

// Does nothing without a hub or when the content is blank, so callers need not check either.
void TSysUserMan::WriteUserLog(const QString &documentNo, const QString &operationType, const QString &content)
{
    if (m_hub && !content.trimmed().isEmpty())
        m_hub->WriteLog(documentNo, operationType, content);
}

bool TSysUserMan::SyncNetUser(TSysUser *user, int kind)
{
    return true;
}

} // namespace senvara::organisation
