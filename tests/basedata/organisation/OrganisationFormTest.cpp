/*
 * Runs the user window, the rights editor, the account dialog and a grid column right against each
 * test backend. Rows are stored straight through the tables, then the managers and forms work on
 * them over one shared environment, and SQL queries or widget states show the outcome. LogIn comes
 * before the windows are built, because what they enable depends on the user set in the hub. Modal
 * dialogs and message boxes are answered from code, so the answer has to be in place before the
 * call that opens them.
 */
#include "basedata/organisation/GridColumnRights.h"
#include "basedata/organisation/OrganisationDialogs.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "basedata/organisation/PasswordHash.h"
#include "basedata/organisation/RightsForm.h"
#include "basedata/organisation/RightsTree.h"
#include "basedata/organisation/SysUserMan.h"
#include "basedata/organisation/SysUserManForm.h"
#include "basedata/organisation/UserTypeMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::organisation;

using namespace orgtest;
using testenv::Backend;

namespace {

class OrganisationForms : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        // With a backend that isn't ready the managers stay null, which is why each test starts
        // with ORG_REQUIRE before it touches users or roles.
        if (!env->ready())
            return;
        users = std::make_unique<TSysUserMan>(&env->hub);
        users->SetDbOp(&env->op);
        roles = std::make_unique<TUserTypeMan>(&env->hub);
        roles->SetDbOp(&env->op);
    }
    // Stores a role through a table object of its own and returns the ID by value, so the result
    // outlives that table. EXPECT is used because a fatal gtest assertion can't stand in a
    // function that returns a value.
    QString AddRole(const QString &name, const QString &rights, int seq)
    {
        TUserTypeTable t(&env->op);
        t.Open();
        auto *r = t.NewRecordAs<TUserType>();
        r->Name = name;
        r->Competence = rights;
        r->Seq = seq;
        EXPECT_TRUE(r->Save());
        return r->ID;
    }
    // Logs in a user holding the given rights (stored, then logged in through the manager).
    void LogIn(const QString &rights)
    {
        // Seq 9 keeps this role behind those the rights editor test adds with 1 and 2; that test
        // expects 材料员 to be focused on opening, not 管理.
        const QString role = AddRole(QStringLiteral("管理"), rights, 9);
        TSysUserTable t(&env->op);
        t.Open();
        auto *u = t.NewRecordAs<TSysUser>();
        u->SysUserID = QStringLiteral("boss");
        u->SysPassWord = HashPassword(QStringLiteral("pw"));
        u->SysUserName = QStringLiteral("老板");
        u->SysUserTypeID = role;
        // The user carries a rights text of its own beside the role's, so both are filled with the
        // same value.
        u->Permission = rights;
        // A failed ASSERT leaves only this helper and not the calling test, which then goes on
        // with whatever was set up so far.
        ASSERT_TRUE(u->Save());
        env->hub.user = users->Login(QStringLiteral("boss"), QStringLiteral("pw"));
        ASSERT_NE(env->hub.user, nullptr);
    }

    // Declared first and so destroyed last: both managers were given pointers into env->hub and
    // env->op.
    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TSysUserMan> users;
    std::unique_ptr<TUserTypeMan> roles;
};

TEST_P(OrganisationForms, UserFormAppliesTheLoggedInUsersRights)
{
    ORG_REQUIRE(*env);
    // 471, the right to add users, is left out on purpose. The add button must therefore be
    // disabled with rights tag 0, while the update button is enabled with tag 1.
    LogIn(QStringLiteral("470;472;473;"));
    TSysUserManForm form;
    form.SetManager(users.get());
    form.show();
    EXPECT_FALSE(form.btnAdd->isEnabled());
    EXPECT_EQ(RightsTag(form.btnAdd), 0);
    EXPECT_TRUE(form.btnUpdate->isEnabled());
    EXPECT_EQ(RightsTag(form.btnUpdate), 1);
    // The role of the user is listed and its users shown; passwords are hashes, never shown: no password
    // column, no box to show them.
    ASSERT_GE(form.tlUserTypeList->count(), 1);
    // LogIn stored exactly one user, boss, under the role 管理.
    ASSERT_EQ(form.tlSysUserList->count(), 1);
    for (int col = 0; col < form.tlSysUserList->columnCount(); ++col)
        EXPECT_NE(form.tlSysUserList->column(col)->caption(), QStringLiteral("密码"));
    EXPECT_TRUE(form.findChildren<QCheckBox *>().isEmpty());
}

TEST_P(OrganisationForms, PriceColumnHidesForTheHolderOfItsRight)
{
    ORG_REQUIRE(*env);
    TdxTreeListView view;
    TdxTreeList *grid = view.grid();
    grid->addColumn(QStringLiteral("材料名称"), TdxColumnKind::Text, QStringLiteral("tlcName"));
    grid->addColumn(QStringLiteral("单价"), TdxColumnKind::Currency, QStringLiteral("tlcPrice"));
    grid->column(1)->setTag(1);
    TRightsControlList rights;
    // This right works the other way round: holding it takes the column away. "100;111-1;"
    // contains the code, so the price is hidden and the item's rights tag is 1. "100;111;" has
    // only 111, which must not count as 111-1, so the price comes back.
    rights.AddRight(QStringLiteral("111-1"), QStringLiteral("材料明细-隐藏单价"),
                    ColumnRights(grid, QStringLiteral("tlcPrice")), QStringLiteral("0"));
    view.show();
    ASSERT_TRUE(rights.ApplyRights(QStringLiteral("100;111-1;"), true));
    EXPECT_FALSE(grid->column(1)->isVisible());
    EXPECT_EQ(rights.Items(0).Column->RightsTag(), 1);
    EXPECT_EQ(grid->column(1)->tag(), 1); // the column's sort tag is its own
    ASSERT_TRUE(rights.ApplyRights(QStringLiteral("100;111;"), true));
    EXPECT_TRUE(grid->column(1)->isVisible());
}

TEST_P(OrganisationForms, RightsEditorSavesARoleAndANewUserGetsIt)
{
    ORG_REQUIRE(*env);
    LogIn(QStringLiteral("460;461;462;463;470;471;472;473;"));
    const QString clerk = AddRole(QStringLiteral("材料员"), QStringLiteral("460;"), 1);
    AddRole(QStringLiteral("财务"), QStringLiteral("470;"), 2);

    // The editor's tree holds the lists of both forms (they register while they live).
    TSysUserManForm userForm;
    // The user form is built before the editor is shown, so that its list is registered by the
    // time the tree is looked at; the row 471 ticked below is one of its rights.
    userForm.SetManager(users.get());
    TRightsForm editor;
    editor.SetManager(roles.get());
    editor.show();
    ASSERT_EQ(editor.tlUserTypeList->focusedNode()->text(0), QStringLiteral("材料员"));
    EXPECT_EQ(GetRightsText(*editor.tlRights), QStringLiteral("460;"));

    // Tick "新增用户" through the grid's model, as a click does.
    TdxTreeListNode *row = nullptr;
    for (TdxTreeListNode *n = editor.tlRights->topNode(); n; n = n->getNext())
        if (n->text(rtcCode) == QStringLiteral("471"))
            row = n;
    ASSERT_NE(row, nullptr);
    QAbstractItemModel *model = editor.tlRights->itemModel();
    // Going through setData with the check role takes the path of a user's edit, and Modified()
    // must notice it.
    ASSERT_TRUE(model->setData(editor.tlRights->indexOf(row, rtcCheck), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(editor.Modified());
    // Taken before the save as the reference text: the role's COMPETENCE and later the new user's
    // PERMISSION must both equal it character for character.
    const QString edited = GetRightsText(*editor.tlRights);
    EXPECT_TRUE(IsRightHeld(edited, QStringLiteral("471")));
    EXPECT_TRUE(IsRightHeld(edited, QStringLiteral("460"))); // the role's own right stays

    // Moving to the other role with unsaved changes: "yes" saves and keeps the old role focused.
    env->messages->QueueButton(mrYes);
    // The question about unsaved changes comes up inside this call, so its answer had to be queued
    // beforehand. The save belongs to 材料员, although item 1 was the target of the move.
    editor.tlUserTypeList->setFocusedNode(editor.tlUserTypeList->item(1));
    EXPECT_EQ(editor.tlUserTypeList->focusedNode()->text(0), QStringLiteral("材料员"));
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("保存成功！")));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COMPETENCE FROM tbUserType WHERE ID=?"), {clerk}).toString(),
              edited);

    // A new user of that role gets the saved text.
    userForm.show();
    // Looks the role up by its caption. The focused role presets the account dialog, and the
    // handler below sets no role, so the new user gets this one.
    for (int i = 0; i < userForm.tlUserTypeList->count(); ++i)
        if (userForm.tlUserTypeList->item(i)->text(0) == QStringLiteral("材料员"))
            userForm.tlUserTypeList->setFocusedNode(userForm.tlUserTypeList->item(i));
    {
        // The handler works only while this object lives; the inner block ends it right after the
        // one dialog it is meant for.
        auto answer = AnswerDialogs<TUserInfoForm>([](TUserInfoForm &d) {
            d.edtAccount->setText(QStringLiteral("new1"));
            d.edtPassword->setText(QStringLiteral("pw"));
            d.edtUserName->setText(QStringLiteral("新人"));
            d.btnOk->click();
        });
        // Returns only after the dialog has closed, so the new row can be queried directly
        // afterwards.
        userForm.btnAdd->trigger();
    }
    EXPECT_EQ(
        env->op
            .QueryValue(QStringLiteral("SELECT PERMISSION FROM tbSysUser WHERE SYSUSERID=?"), {QStringLiteral("new1")})
            .toString(),
        edited);
}

TEST_P(OrganisationForms, AccountDialogRefusesBlankAccountPasswordOrUserName)
{
    ORG_REQUIRE(*env);
    struct Case {
        bool isNew;
        const char *account;
        const char *password;
        const char *userName;
        const char *message; // nullptr: accepted
    };
    // Checks run in the order account, password, user name: with account and password both blank
    // the message is about the account. Text of spaces alone counts as blank for the account and
    // the user name. An empty password is refused only when isNew is true.
    const Case cases[] = {
        {true, "", "pw", "李四", "请输入账号！"},
        {true, "  ", "pw", "李四", "请输入账号！"},
        {true, "li", "", "李四", "请输入密码！"},
        {false, "", "", "李四", "请输入账号！"},
        {false, "li", "", "李四", nullptr}, // a blank password keeps the old one
        {true, "li", "pw", "李四", nullptr},
        // 使用人 is marked required: logs and browse lists name the user by it
        {true, "li", "pw", "", "请输入使用人！"},
        {false, "li", "", "  ", "请输入使用人！"},
    };
    for (const Case &c : cases) {
        env->messages->Clear();
        bool stayedOpen = false;
        TUserInfoData data;
        // A marker value: after a refusal it must still be there, after an acceptance it must be
        // replaced by the typed account.
        data.Account = QStringLiteral("old");
        bool accepted = false;
        {
            auto answer = AnswerDialogs<TUserInfoForm>([&](TUserInfoForm &d) {
                EXPECT_TRUE(d.edtPassword->text().isEmpty()); // never preset
                d.edtAccount->setText(QString::fromUtf8(c.account));
                d.edtPassword->setText(QString::fromUtf8(c.password));
                d.edtUserName->setText(QString::fromUtf8(c.userName));
                d.btnOk->click();
                // Read right after the click, while the handler still runs: a refused OK leaves
                // the dialog visible, an accepted one has hidden it.
                stayedOpen = d.isVisible();
            });
            accepted = ShowUserDialog(c.isNew, data, QString(), QStringLiteral("财务=ABC"));
        }
        if (c.message) {
            EXPECT_TRUE(env->messages->HasText(QString::fromUtf8(c.message))) << c.account << "/" << c.password;
            EXPECT_TRUE(stayedOpen);
            EXPECT_FALSE(accepted);
            EXPECT_EQ(data.Account, QStringLiteral("old"));
        } else {
            EXPECT_TRUE(accepted) << c.account << "/" << c.password;
            EXPECT_EQ(data.Account, QString::fromUtf8(c.account));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, OrganisationForms, testenv::AllBackends(), testenv::BackendName);

} // namespace
