/*
 * Tests the user and role managers without their windows, on each backend: login, first
 * administrator, creating, editing and moving users, keeping roles and picking users by name.
 * Roles and users are stored directly, then the managers load them into two bare grids and act on
 * the focused nodes, while handlers fill in the dialogs that open. Results are mostly read back by
 * SQL, so that they show what was stored and not just what a loaded record holds. Rows have to be
 * stored before the grids are bound, and focus has to be set before an edit or delete.
 */
#include "basedata/organisation/GridColumnRights.h"
#include "basedata/organisation/OrganisationDialogs.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "basedata/organisation/PasswordHash.h"
#include "basedata/organisation/SysUserMan.h"
#include "basedata/organisation/UserTypeMan.h"
#include "platform/core/IniFile.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::organisation;

using namespace orgtest;
using testenv::Backend;

namespace {

class OrganisationMan : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        // Everything below stays null when the backend isn't ready, so ORG_REQUIRE has to be the
        // first statement of each test.
        if (!env->ready())
            return;
        users = std::make_unique<TSysUserMan>(&env->hub);
        users->SetDbOp(&env->op);
        roles = std::make_unique<TUserTypeMan>(&env->hub);
        roles->SetDbOp(&env->op);
        // The forms' lists the rights editor collects: just one here.
        formRights = std::make_unique<TRightsControlList>();
        // Nothing hands this list to the managers: a rights list is found simply because it
        // exists. Tests can therefore add a right here, or make another list, and see it turn up
        // in the next role or administrator.
        formRights->AddRight(QStringLiteral("470"), QStringLiteral("系统用户管理"), nullptr, QStringLiteral("-1"));
        formRights->AddRight(QStringLiteral("471"), QStringLiteral("新增用户"), nullptr, QString());
    }

    // A role stored directly (name, rights text); returns its ID.
    QString AddRole(const QString &name, const QString &rights, int seq)
    {
        TUserTypeTable t(&env->op);
        t.Open();
        auto *r = t.NewRecordAs<TUserType>();
        r->Name = name;
        r->Competence = rights;
        r->Seq = seq;
        // Non-fatal on purpose: ASSERT needs a function returning void, and this one returns the
        // ID.
        EXPECT_TRUE(r->Save());
        return r->ID;
    }
    // A user stored directly with the given stored password text (a hash, or a plain text from before hashing).
    QString AddUser(const QString &account, const QString &storedPassword, const QString &roleId, const QString &rights,
                    const QString &name = QStringLiteral("张三"))
    {
        // The password text is stored as given, so callers hash it themselves unless they want an
        // old plain one. The rights are independent of the role's, which lets a test give a user
        // more than the role holds.
        TSysUserTable t(&env->op);
        t.Open();
        auto *u = t.NewRecordAs<TSysUser>();
        u->SysUserID = account;
        u->SysPassWord = storedPassword;
        u->SysUserName = name;
        u->SysUserTypeID = roleId;
        u->Permission = rights;
        EXPECT_TRUE(u->Save());
        return u->ID;
    }
    QString StoredPassword(const QString &account)
    {
        // Asks the database instead of a loaded record, so a change made only in memory would be
        // noticed.
        return env->op.QueryValue(QStringLiteral("SELECT SYSPASSWORD FROM tbSysUser WHERE SYSUSERID=?"), {account})
            .toString();
    }
    // Role grid and user grid bound headless, the given role focused.
    void BindGrids(const QString &roleName)
    {
        // The order matters: tables are opened and both grids set before the roles are loaded, and
        // a role can be focused only once its node exists. Roles and users stored after this call
        // need another load to be seen.
        users->OpenUsersTable();
        users->OpenUserTypesTable();
        users->SetRoleGrid(&roleGrid);
        users->SetUserGrid(&userGrid);
        users->LoadRoleGrid();
        for (int i = 0; i < roleGrid.count(); ++i)
            if (roleGrid.item(i)->text(0) == roleName)
                roleGrid.setFocusedNode(roleGrid.item(i));
        // There is no focused role when no role is stored. The users are loaded by an explicit
        // call here, since no window is there to follow the focus.
        if (TUserType *role = users->FocusedRole())
            users->ShowUsersOfRole(role->ID);
    }
    void FocusUser(const QString &account)
    {
        // Needs the users of the role to be loaded already. The comparison is exact, case
        // included, and when no row matches the focus stays where it was.
        for (int i = 0; i < userGrid.count(); ++i)
            if (userGrid.item(i)->text(sucAccount) == account)
                userGrid.setFocusedNode(userGrid.item(i));
    }
    // Answers "用户信息" with these texts; role name empty keeps the preset.
    std::unique_ptr<TModalHandlerScope> FillUserDialog(const QString &account, const QString &password,
                                                       const QString &name, const QString &role = {})
    {
        // Captures by value, because the dialog opens long after this function has returned and
        // its parameters are gone. The caller must keep the returned object alive until then; the
        // tests do so with a block around the manager call.
        return AnswerDialogs<TUserInfoForm>([=](TUserInfoForm &d) {
            d.edtAccount->setText(account);
            d.edtPassword->setText(password);
            d.edtUserName->setText(name);
            if (!role.isEmpty())
                d.cbUserType->setCurrentText(role);
            d.btnOk->click();
        });
    }

    // Comes first so that it is destroyed last, after the managers that were given pointers to its
    // hub and op.
    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TSysUserMan> users;
    std::unique_ptr<TUserTypeMan> roles;
    std::unique_ptr<TRightsControlList> formRights;
    TdxTreeList roleGrid, userGrid;
};

TEST_P(OrganisationMan, LoginMatchesWholeAccountAndHashedPassword)
{
    ORG_REQUIRE(*env);
    const QString role = AddRole(QStringLiteral("仓管员"), QStringLiteral("100;"), 1);
    AddUser(QStringLiteral("wang"), HashPassword(QStringLiteral("pw1")), role, QStringLiteral("100;"));
    AddUser(QStringLiteral("old"), QStringLiteral("plain9"), role, QStringLiteral("100;"));

    TSysUser *u = users->Login(QStringLiteral("wang"), QStringLiteral("pw1"));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->SysUserID, QStringLiteral("wang"));
    // Three near misses: no password at all, an account that is only the beginning of "wang", and
    // a password that is only the beginning of "pw1". A prefix match would let the last two in.
    EXPECT_EQ(users->Login(QStringLiteral("wang"), QString()), nullptr);
    EXPECT_EQ(users->Login(QStringLiteral("wan"), QStringLiteral("pw1")), nullptr);
    EXPECT_EQ(users->Login(QStringLiteral("wang"), QStringLiteral("pw")), nullptr);

    // A password stored before hashing works once more and is then stored as its hash.
    EXPECT_EQ(users->Login(QStringLiteral("old"), QStringLiteral("plain")), nullptr);
    // The wrong try before this one must not have changed the stored text, or "plain9" would no
    // longer fit. This successful login is what replaces the plain text by its hash.
    ASSERT_NE(users->Login(QStringLiteral("old"), QStringLiteral("plain9")), nullptr);
    const QString stored = StoredPassword(QStringLiteral("old"));
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(VerifyPassword(QStringLiteral("plain9"), stored));
    // Loads the users afresh, so that the last login is checked against the stored hash and not
    // against a record still in memory.
    users->OpenUsersTable();
    EXPECT_NE(users->Login(QStringLiteral("old"), QStringLiteral("plain9")), nullptr);
}

// An account and a password compare the same way wherever they are typed: the account trimmed and without
// regard to case (as it is kept unique), the password exactly as typed.
TEST_P(OrganisationMan, AccountsAndPasswordsCompareAlikeAtCreationAndLogin)
{
    ORG_REQUIRE(*env);
    TSysUser *admin =
        users->CreateFirstAdministrator(QStringLiteral(" Admin "), QStringLiteral("管理员"), QStringLiteral(" Start "));
    ASSERT_NE(admin, nullptr);
    EXPECT_EQ(admin->SysUserID, QStringLiteral("Admin"));
    // NewUser needs a role to put the user in; the handler below chooses none, so the role focused
    // by BindGrids is taken.
    AddRole(QStringLiteral("预算员"), QStringLiteral("100;"), 1);
    BindGrids(QStringLiteral("预算员"));
    {
        auto answer = FillUserDialog(QStringLiteral(" Zhao "), QStringLiteral(" p w "), QStringLiteral("赵六"));
        users->NewUser();
    }
    // Both accounts were created through the manager; the table is loaded again so that the logins
    // compare with what was stored.
    users->OpenUsersTable();
    // For example "ZHAO " finds the account typed as " Zhao ", since blanks around it and case
    // don't count. The password " p w" fails against " p w ", because its last blank is missing.
    const struct {
        const char *account, *password;
        bool ok;
    } logins[] = {
        {"Admin", " Start ", true}, {"ADMIN", " Start ", true}, {" admin", " Start ", true},
        {"Admin", "Start", false},  {"Admin", " Start", false}, {"zhao", " p w ", true},
        {"ZHAO ", " p w ", true},   {"Zhao", "p w", false},     {"Zhao", " p w", false},
    };
    for (const auto &c : logins)
        EXPECT_EQ(users->Login(QString::fromUtf8(c.account), QString::fromUtf8(c.password)) != nullptr, c.ok)
            << c.account << "/" << c.password;
}

TEST_P(OrganisationMan, RememberedLoginKeepsTheAccountOnly)
{
    ORG_REQUIRE(*env);
    TIniFile ini(UserIniFileName());
    // Stands for an entry already in the user's file; RememberUser has to remove it, not merely
    // avoid writing a new one.
    ini.WriteString(QStringLiteral("USER"), QStringLiteral("PASSWORD"), QStringLiteral("left-over"));
    users->RememberUser(QStringLiteral("wang"), QStringLiteral("secret"));
    // The password starts as "x" to prove that the read empties it, rather than leaving the
    // caller's variable untouched.
    QString account, password = QStringLiteral("x");
    users->ReadRememberedUser(account, password);
    EXPECT_EQ(account, QStringLiteral("wang"));
    EXPECT_TRUE(password.isEmpty());
    // Opens the file anew, since `ini` was made before RememberUser changed it.
    EXPECT_FALSE(TIniFile(UserIniFileName()).ValueExists(QStringLiteral("USER"), QStringLiteral("PASSWORD")));
}

// The first administrator holds every right that gives, and none that takes something away: he sees the prices
// of a stock-in and picks an issue's receiver without a fingerprint reader.
TEST_P(OrganisationMan, FirstAdministratorHoldsEveryRightThatGives)
{
    ORG_REQUIRE(*env);
    // Registered before the administrator is created, because the rights are gathered at that
    // moment. In these tests the rights that take something away are registered with "0" as the
    // last argument.
    formRights->AddRight(QStringLiteral("259"), QStringLiteral("材料明细-隐藏单价"), nullptr, QStringLiteral("0"));
    EXPECT_FALSE(users->HasAnyUser());
    // A blank password is refused with a message and nothing is stored, so the database is still
    // empty for the next, valid call.
    EXPECT_EQ(users->CreateFirstAdministrator(QStringLiteral("admin"), QStringLiteral("管理员"), QString()), nullptr);
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("请输入密码！")));
    TSysUser *admin =
        users->CreateFirstAdministrator(QStringLiteral("admin"), QStringLiteral("管理员"), QStringLiteral("Start#1"));
    ASSERT_NE(admin, nullptr);
    EXPECT_TRUE(users->HasAnyUser());
    // The codes come from several sources: registered lists, the positions and the registration.
    // Each code stands for itself and numbers near each other say nothing: 258-4 is held because
    // it only asks, while 258-6 and 258-9 are not.
    const struct {
        const char *code;
        bool held;
    } cases[] = {
        {"471", true},        // a registered form right
        {"158", true},        // a right of the positions
        {"MatReg250", true},  // the registration's "新增"
        {"259", false},       // 隐藏单价 of the stock-in (registered)
        {"2591", false},      // 隐藏金额 (from the positions)
        {"278", false},       // the 隐藏单价
        {"279-1", false},     // 验证领料人: the receiver would need a fingerprint reader
        {"258-6", false},     // 强制控制
        {"258-9", false},     // 审核控制: approved documents only
        {"258-4", true},      // 超采购计划数量检查: asks before saving
        {"258-8", true},      // 超采购合同单价检查: asks before saving
        {"2594", false},      // paid documents locked
        {"3703", false},      // the stock list's 单价 hidden
        {"MatReg257", false}, // the registration's 隐藏金额
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsRightHeld(admin->Permission, QString::fromLatin1(c.code)), c.held) << c.code;
    const QString roleRights =
        env->op.QueryValue(QStringLiteral("SELECT COMPETENCE FROM tbUserType WHERE ID=?"), {admin->SysUserTypeID})
            .toString();
    // Role and user start with the same text, so another user given this role begins with the same
    // rights.
    EXPECT_EQ(roleRights, admin->Permission);

    // Forms made after the login: the administrator takes their rights that give, and keeps none that restrict.
    TRightsControlList later;
    senvara::platform::TdxTreeList grid;
    grid.addColumn(QStringLiteral("金额"));
    // This list exists only from here on and is passed to nobody; GrantEveryRight must still find
    // 901 in it.
    later.AddRight(QStringLiteral("900"), QStringLiteral("新窗口"), nullptr, QStringLiteral("-1"));
    later.AddRight(QStringLiteral("901"), QStringLiteral("打印"), nullptr, QString());
    later.AddRight(QStringLiteral("902"), QStringLiteral("明细-金额"), ColumnRights(&grid, 0), QStringLiteral("0"));
    ASSERT_TRUE(users->GrantEveryRight(admin));
    EXPECT_TRUE(IsRightHeld(admin->Permission, QStringLiteral("901")));
    EXPECT_FALSE(IsRightHeld(admin->Permission, QStringLiteral("902")));
    // The record in memory was checked above; this makes sure the grant was also stored.
    EXPECT_TRUE(IsRightHeld(
        env->op.QueryValue(QStringLiteral("SELECT PERMISSION FROM tbSysUser WHERE ID=?"), {admin->ID}).toString(),
        QStringLiteral("901")));
    EXPECT_NE(StoredPassword(QStringLiteral("admin")), QStringLiteral("Start#1"));
    // Only on an empty database.
    EXPECT_EQ(users->CreateFirstAdministrator(QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("b")), nullptr);
    // After this reload the test no longer uses `admin` but the record that the new login returns.
    users->OpenUsersTable();
    TSysUser *again = users->Login(QStringLiteral("admin"), QStringLiteral("Start#1"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(
        env->op.QueryValue(QStringLiteral("SELECT NAME FROM tbUserType WHERE ID=?"), {again->SysUserTypeID}).toString(),
        QStringLiteral("系统管理员"));
}

TEST_P(OrganisationMan, NewUserTakesTheChosenRoleAndItsRights)
{
    ORG_REQUIRE(*env);
    const QString r1 = AddRole(QStringLiteral("系统管理员"), QStringLiteral("100;101;158;"), 1);
    const QString r2 = AddRole(QStringLiteral("仓管员"), QStringLiteral("CW-01;"), 2);
    struct Case {
        const char *account;
        const char *chosenRole; // "" keeps the preset (the focused role)
        QString roleId, rights;
    };
    // The focused role only presets the dialog: a clerk created as 仓管员 must not get the administrator's rights.
    const Case cases[] = {
        {"li", "仓管员", r2, QStringLiteral("CW-01;")},
        {"wang", "", r1, QStringLiteral("100;101;158;")},
    };
    for (const Case &c : cases) {
        const QString account = QString::fromUtf8(c.account);
        // Needed in each round: after the first one the focus has moved to 仓管员, the new user's
        // role, and the second case relies on the administrator role being focused again.
        BindGrids(QStringLiteral("系统管理员"));
        {
            auto answer =
                FillUserDialog(account, QStringLiteral("pw"), QStringLiteral("李四"), QString::fromUtf8(c.chosenRole));
            users->NewUser();
        }
        EXPECT_TRUE(env->messages->HasText(QStringLiteral("保存成功！")));
        // The values below are read by position in this SELECT: 0 role, 1 rights, 2 password hash,
        // 3 the in-use flag, which must be 1 for a new user.
        auto ds = env->op.OpenQuery(
            QStringLiteral("SELECT SYSUSERTYPEID, PERMISSION, SYSPASSWORD, SYSISUSE FROM tbSysUser WHERE SYSUSERID=?"),
            {account});
        ASSERT_TRUE(ds && !ds->IsEmpty()) << c.account;
        EXPECT_EQ(ds->Value(0).toString(), c.roleId) << c.account;
        EXPECT_EQ(ds->Value(1).toString(), c.rights) << c.account;
        EXPECT_TRUE(VerifyPassword(QStringLiteral("pw"), ds->Value(2).toString()));
        EXPECT_EQ(ds->Value(3).toInt(), 1);
        // The new user is shown and focused under its own role; no cell shows the password or its hash.
        ASSERT_NE(users->FocusedRole(), nullptr);
        EXPECT_EQ(users->FocusedRole()->ID, c.roleId) << c.account;
        ASSERT_NE(userGrid.focusedNode(), nullptr);
        EXPECT_EQ(userGrid.focusedNode()->text(sucAccount), account);
        for (int col = 0; col < userGrid.columnCount(); ++col) {
            EXPECT_NE(userGrid.column(col)->caption(), QStringLiteral("密码"));
            // Compares with the hash read from the database, column by column, so it would be
            // found under whatever caption it stood.
            EXPECT_NE(userGrid.focusedNode()->text(col), ds->Value(2).toString());
        }
    }
}

TEST_P(OrganisationMan, DuplicateAccountsAreRefusedOnCreateAndChange)
{
    ORG_REQUIRE(*env);
    const QString r1 = AddRole(QStringLiteral("预算员"), QStringLiteral("100;"), 1);
    AddUser(QStringLiteral("zhang"), HashPassword(QStringLiteral("a")), r1, QStringLiteral("100;"));
    AddUser(QStringLiteral("li"), HashPassword(QStringLiteral("b")), r1, QStringLiteral("100;"),
            QStringLiteral("李四"));
    BindGrids(QStringLiteral("预算员"));
    {
        // Differs from the stored "zhang" only in case, which must still count as the same
        // account; the number of users stays 2.
        auto answer = FillUserDialog(QStringLiteral("ZHANG"), QStringLiteral("pw"), QStringLiteral("另一个"));
        users->NewUser();
    }
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("已经存在一个相同的账号！")));
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbSysUser")).toInt(), 2);

    // Without this the message from the first half would still be found and the check after the
    // edit would prove nothing.
    env->messages->Clear();
    FocusUser(QStringLiteral("li"));
    {
        // An empty password is allowed in an edit, so the clash of accounts is the only thing that
        // can stop the save.
        auto answer = FillUserDialog(QStringLiteral("zhang"), QString(), QStringLiteral("李四"));
        users->EditUser();
    }
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("已经存在一个相同的账号！")));
    EXPECT_FALSE(env->messages->HasText(QStringLiteral("保存成功！")));
    // The refused edit must leave the row under its old account.
    EXPECT_EQ(
        env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbSysUser WHERE SYSUSERID=?"), {QStringLiteral("li")})
            .toInt(),
        1);
    // The unique index backs the check up.
    TSysUserTable t(&env->op);
    t.Open();
    // Saves the record directly, past the manager and its check, so only the database can refuse
    // it. The account is spelt exactly like the stored one.
    auto *dup = t.NewRecordAs<TSysUser>();
    dup->SysUserID = QStringLiteral("zhang");
    bool saved = true;
    // A refusal may arrive as a false result or as an exception; either one satisfies the test.
    try {
        saved = dup->Save();
    } catch (const std::exception &) {
        saved = false;
    }
    EXPECT_FALSE(saved);
}

TEST_P(OrganisationMan, EditKeepsOrReplacesPasswordAndRights)
{
    ORG_REQUIRE(*env);
    const QString r1 = AddRole(QStringLiteral("预算员"), QStringLiteral("100;"), 1);
    const QString r2 = AddRole(QStringLiteral("财务"), QStringLiteral("CW-01;"), 2);
    // The 999 isn't among the role's rights. It tells the two outcomes apart: kept rights still
    // contain it, rights copied again from the role would not.
    AddUser(QStringLiteral("li"), HashPassword(QStringLiteral("old")), r1, QStringLiteral("100;999;"));
    BindGrids(QStringLiteral("预算员"));
    FocusUser(QStringLiteral("li"));
    {
        // A blank password keeps the old one; the same role keeps the own rights.
        auto answer = FillUserDialog(QStringLiteral("li2"), QString(), QStringLiteral("李四"));
        users->EditUser();
    }
    // Runs a new query at each call, so each step sees the row as stored at that time. It finds
    // the user by account, hence "li2" after the first edit.
    auto row = [&](const QString &account) {
        return env->op.OpenQuery(
            QStringLiteral("SELECT SYSPASSWORD, PERMISSION, SYSUSERTYPEID FROM tbSysUser WHERE SYSUSERID=?"),
            {account});
    };
    auto ds = row(QStringLiteral("li2"));
    ASSERT_TRUE(ds && !ds->IsEmpty());
    EXPECT_TRUE(VerifyPassword(QStringLiteral("old"), ds->Value(0).toString()));
    EXPECT_EQ(ds->Value(1).toString(), QStringLiteral("100;999;"));

    // Looks for the new account, as the grid row was renamed by the edit.
    FocusUser(QStringLiteral("li2"));
    {
        auto answer = FillUserDialog(QStringLiteral("li2"), QStringLiteral("new"), QStringLiteral("李四"),
                                     QStringLiteral("财务"));
        users->EditUser();
    }
    ds = row(QStringLiteral("li2"));
    ASSERT_TRUE(ds && !ds->IsEmpty());
    EXPECT_TRUE(VerifyPassword(QStringLiteral("new"), ds->Value(0).toString()));
    // Changing the role in the dialog replaces the user's rights by those of the new role:
    // "100;999;" becomes "CW-01;" and the extra 999 is gone.
    EXPECT_EQ(ds->Value(1).toString(), QStringLiteral("CW-01;"));
    EXPECT_EQ(ds->Value(2).toString(), r2);
    EXPECT_EQ(userGrid.count(), 0); // moved out of the shown role

    // Dragging to another role keeps the rights.
    users->ShowUsersOfRole(r2);
    ASSERT_EQ(userGrid.count(), 1);
    TSysUser *u = userGrid.item(0)->recordAs<TSysUser>();
    // Item 0 is 预算员, the role with Seq 1. Afterwards the user has role r1 but still "CW-01;",
    // unlike the change of role in the dialog, which brought the new role's rights along.
    users->MoveUserToRole(u, roleGrid.item(0));
    ds = row(QStringLiteral("li2"));
    EXPECT_EQ(ds->Value(2).toString(), r1);
    EXPECT_EQ(ds->Value(1).toString(), QStringLiteral("CW-01;"));
}

TEST_P(OrganisationMan, RolesRefuseClashingNamesAndDeletionWhileUsed)
{
    ORG_REQUIRE(*env);
    const QString r1 = AddRole(QStringLiteral("预算员"), QStringLiteral("100;"), 1);
    AddRole(QStringLiteral("财务"), QStringLiteral("CW-01;"), 2);
    AddUser(QStringLiteral("li"), HashPassword(QStringLiteral("a")), r1, QStringLiteral("100;"));
    roles->OpenRolesTable();
    roles->SetRoleGrid(&roleGrid);
    roles->LoadRoleGrid();
    ASSERT_EQ(roleGrid.count(), 2);

    // A new role named like another asks again; cancelling then stores nothing.
    QStringList names = {QStringLiteral("财务"), QString()};
    {
        // The handler runs once for each dialog that opens. The first opening takes 财务, which
        // clashes; the second takes the empty text and cancels. The list has just these two
        // entries, and takeFirst needs a list that isn't empty, so no third opening is provided
        // for.
        TModalHandlerScope scope([&](QDialog &d) {
            // Other kinds of dialog are left alone and use up no entry of the list.
            auto *dlg = qobject_cast<TUserTypeForm *>(&d);
            if (!dlg)
                return;
            const QString next = names.takeFirst();
            if (next.isEmpty())
                return dlg->btnCancel->click();
            dlg->edtName->setText(next);
            dlg->btnOk->click();
        });
        roles->EditRole(true);
    }
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("名称重复，请重新输入!")));
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbUserType")).toInt(), 2);

    // Renaming a role to its own name is no clash.
    env->messages->Clear();
    roleGrid.setFocusedNode(roleGrid.item(0));
    {
        // OK is pressed without touching the name, so the role is saved under the one it already
        // has. The check for clashes has to leave out the role being edited.
        auto answer = AnswerDialogs<TUserTypeForm>([](TUserTypeForm &d) { d.btnOk->click(); });
        roles->EditRole(false);
    }
    EXPECT_FALSE(env->messages->HasText(QStringLiteral("名称重复，请重新输入!")));

    // A new role holds every collected right that gives, none that restricts.
    formRights->AddRight(QStringLiteral("279-1"), QStringLiteral("验证领料人"), nullptr, QStringLiteral("0"));
    {
        auto answer = AnswerDialogs<TUserTypeForm>([](TUserTypeForm &d) {
            d.edtName->setText(QStringLiteral("采购员"));
            d.btnOk->click();
        });
        roles->EditRole(true);
    }
    // The new role goes to the end: 1 and 2 are taken, so it gets 3. The creation cancelled
    // earlier used up no number.
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT SEQ FROM tbUserType WHERE NAME=?"), {QStringLiteral("采购员")})
                  .toInt(),
              3);
    const QString newRole =
        env->op.QueryValue(QStringLiteral("SELECT COMPETENCE FROM tbUserType WHERE NAME=?"), {QStringLiteral("采购员")})
            .toString();
    EXPECT_TRUE(IsRightHeld(newRole, QStringLiteral("471")));
    EXPECT_FALSE(IsRightHeld(newRole, QStringLiteral("279-1")));

    // The used role stays; deleting is aborted after the message.
    roleGrid.setFocusedNode(roleGrid.item(0));
    // DeleteRole reports the refusal by throwing EAbort, so the flag shows that it really stopped
    // there and didn't return normally.
    bool aborted = false;
    try {
        roles->DeleteRole();
    } catch (const EAbort &) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("请先删除该角色下面的账号！")));
    // Three roles remain: the two stored at the start and 采购员. The role with a user is still both
    // in the grid and in the database.
    EXPECT_EQ(roleGrid.count(), 3);
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbUserType WHERE ID=?"), {r1}).toInt(), 1);

    // Item 1 is 财务, which has no users, so this deletion goes through and takes both the grid and
    // the table from 3 to 2.
    roleGrid.setFocusedNode(roleGrid.item(1));
    roles->DeleteRole();
    EXPECT_EQ(roleGrid.count(), 2);
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbUserType")).toInt(), 2);
}

TEST_P(OrganisationMan, PickerMatchesWholeNamesAndSkipsUsersWithoutRole)
{
    ORG_REQUIRE(*env);
    const QString r1 = AddRole(QStringLiteral("仓管员"), QStringLiteral("100;"), 1);
    AddUser(QStringLiteral("a"), HashPassword(QStringLiteral("a")), r1, {}, QStringLiteral("张三"));
    AddUser(QStringLiteral("b"), HashPassword(QStringLiteral("b")), r1, {}, QStringLiteral("李张三"));
    // No role has the ID GONE, so 王五 belongs to none and is left out; the picker lists two of the
    // three users.
    AddUser(QStringLiteral("c"), HashPassword(QStringLiteral("c")), QStringLiteral("GONE"), {}, QStringLiteral("王五"));
    TSysUserListForm form;
    // 张三 is contained in 李张三, so a search for part of the text would tick both rows. Only the
    // whole name between the separators counts, and the list read back is unchanged.
    form.LoadUsers(env->op, QStringLiteral("李张三;"));
    ASSERT_EQ(form.tlUserList->count(), 2);
    EXPECT_EQ(form.CheckedBrowseList(), QStringLiteral("李张三;"));

    QString list = QStringLiteral("李张三;");
    {
        auto answer = AnswerDialogs<TSysUserListForm>([](TSysUserListForm &d) {
            // Ticks each listed row through its value in column 2; 王五 can't be among them, as the
            // list doesn't show him.
            for (int i = 0; i < d.tlUserList->count(); ++i)
                d.tlUserList->item(i)->setValue(2, true);
            d.btnOk->click();
        });
        // The same string goes in as the present choice and comes back as the new one, so it
        // starts with one name and must end with both.
        ASSERT_TRUE(SelectSysUsers(&env->op, list));
    }
    EXPECT_TRUE(IsInBrowseList(list, QStringLiteral("张三")));
    EXPECT_TRUE(IsInBrowseList(list, QStringLiteral("李张三")));
    EXPECT_FALSE(IsInBrowseList(list, QStringLiteral("王五")));
}

INSTANTIATE_TEST_SUITE_P(Backends, OrganisationMan, testenv::AllBackends(), testenv::BackendName);

} // namespace
