#pragma once
// System users: the users table, the login check, the remembered account, and the work behind the
// system-user form (new, change, delete, role change, rights of one user).
#include "basedata/organisation/OrganisationHub.h"
#include "basedata/organisation/OrganisationTables.h"

#include <QObject>
#include <memory>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::organisation {

// Columns of the user grid.
// Passwords are stored as hashes and never shown, so the grid has no password column.
enum TSysUserColumn {
    sucAccount = 0, // "账号"
    sucUserName,    // "使用人"
    sucUserType,    // "用户类型" (hidden): the role ID
    sucMobile,      // "使用手机" (hidden)
    sucRights,      // "权限" (with a button)
    sucInUse,       // "是否使用" (hidden)
};

// Name of the role a first administrator gets.
inline constexpr const char *kAdministratorRoleName = "系统管理员";

class TSysUserMan : public QObject {
    Q_OBJECT
public:
    explicit TSysUserMan(TOrganisationHub *hub, QObject *parent = nullptr);
    ~TSysUserMan() override;

    TOrganisationHub *Hub() const { return m_hub; }
    void SetDbOp(db::TIntfDbOp *db) { m_db = db; }
    db::TIntfDbOp *DbOp() const { return m_db; }

    // ---- tables ----
    // A new users table over every user (the previous one is freed).
    bool OpenUsersTable();
    // Re-reads every user into the same table and records (records of deleted users are dropped).
    bool ReloadUsersTable();
    bool OpenUserTypesTable();
    TSysUserTable *UsersTable() const { return m_users.get(); }
    TUserTypeTable *RolesTable() const { return m_roles.get(); }

    // ---- grids ----
    // Bind the grids; columns are added when a grid has none.
    void SetUserGrid(platform::TdxTreeList *grid);
    void SetRoleGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *UserGrid() const { return m_userGrid; }
    platform::TdxTreeList *RoleGrid() const { return m_roleGrid; }
    bool LoadRoleGrid();
    // The users of one role, read from the database.
    void ShowUsersOfRole(const QString &roleId);
    void FillUserRow(platform::TdxTreeListNode *row, TSysUser *user);
    TUserType *FocusedRole() const;
    TSysUser *FocusedUser() const;

    // ---- the system-user form's commands ----
    void NewUser();
    void EditUser();
    // The caller has asked "确定删除？".
    void DeleteUser();
    // "权限" button: edits the focused user's own rights text in the rights dialog.
    void EditUserRights();
    // "提取角色权限": the focused user takes the focused role's rights text.
    void ExtractRoleRights();
    // A user dropped onto a role row: the user moves to that role (the rights text stays).
    void MoveUserToRole(TSysUser *user, platform::TdxTreeListNode *roleRow);

    // ---- login ----
    // The user with exactly this account whose password matches; none otherwise. A password stored before
    // passwords were hashed is replaced by its hash at its first successful use.
    TSysUser *Login(const QString &account, const QString &password);
    // True when the users table holds at least one user.
    bool HasAnyUser();
    // On a database without users: the administrator role with every right and its first account. Refused
    // (none) when a user exists or the account or password is blank.
    TSysUser *CreateFirstAdministrator(const QString &account, const QString &userName, const QString &password);
    // The rights of forms created after the login: the administrator's role and account take every right
    // registered by now besides those they hold. False when nothing could be saved.
    bool GrantEveryRight(TSysUser *user);
    // Sets a new password (stored as its hash) and saves; the shell's own password change uses it.
    bool ChangePassword(TSysUser *user, const QString &newPassword);

    void GetUserIDList(QString &text);
    // The remembered login keeps the account only: password is always returned empty.
    void ReadRememberedUser(QString &account, QString &password);
    void RememberUser(const QString &account, const QString &password);
    // "name=ID" of every role in table order, joined by ";".
    void BuildRoleList(QString &text);

    void CollectRights(QList<TRightsControlList *> &lists);
    TSysUser *LoggedInUser() const;
    void WriteUserLog(const QString &documentNo, const QString &operationType, const QString &content);
    // Hook after a new user (kind 1) or a password change (kind 2); it has no effect.
    bool SyncNetUser(TSysUser *user, int kind);

    // True when another user than exceptId already has the account (letters compared without regard to case).
    bool AccountTaken(const QString &account, const QString &exceptId);

private:
    bool EnsureUsersTable();
    // A new user saved: its row in the user grid, focused (the user's role focused first when it is another).
    void ShowNewUser(TUserType *role, TSysUser *user);
    void AttachEmptyHooks(platform::TdxTreeList *grid);

    TOrganisationHub *m_hub = nullptr;
    db::TIntfDbOp *m_db = nullptr;
    std::unique_ptr<TSysUserTable> m_users;
    std::unique_ptr<TUserTypeTable> m_roles;
    platform::TdxTreeList *m_userGrid = nullptr;
    platform::TdxTreeList *m_roleGrid = nullptr;
};

// The columns of a user grid (see TSysUserColumn).
void SetupSysUserGrid(platform::TdxTreeList &grid);

// Full path of the remembered-login file "$APPDIR\Conf\UserIni.ini".
QString UserIniFileName();

} // namespace senvara::organisation
