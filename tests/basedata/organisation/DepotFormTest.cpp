/*
 * Drives TLibManForm as a user would, once per backend: which actions and columns the user's
 * rights open, adding and deleting a depot, and picking one in the three modes. SetUp stores two
 * depots and binds one TLibMan to the environment; a test then logs a user in, hands that TLibMan
 * to a form and triggers its actions. Handlers for dialogs and queued buttons for questions must
 * be in place before the action that opens them, because the action returns only after the answer.
 * Results are read back from the grid, the database, the messages and the hub's logs.
 */
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/LibMan.h"
#include "basedata/organisation/LibManForm.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;

using namespace orgtest;
using testenv::Backend;

namespace {

class DepotForm : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        // An environment that is not ready leaves man null, so each test puts ORG_REQUIRE before
        // its first use of man.
        if (!env->ready())
            return;
        TLibInfoTable(&env->op).EnsureSchema();
        // An empty RIGHTS lists no one and so hides the depot from no one: the user logged in
        // below sees both rows.
        for (const char *no : {"0001", "0002"})
            env->Exec(QStringLiteral("INSERT INTO tbLibInfo (ID, LIBNO, NAME, RIGHTS) VALUES (?,?,?,?)"),
                      {NewObjectID(), QString::fromLatin1(no), QString(QStringLiteral("仓") + QString::fromLatin1(no)),
                       QStringLiteral("")});
        man = std::make_unique<TLibMan>(&env->hub);
        man->SetDbOp(&env->op);
    }
    void LogIn(const QString &rights)
    {
        user = MakeUser(QStringLiteral("张三"), rights);
        // The hub gets a bare pointer; the fixture's user member keeps the object alive behind it.
        env->hub.user = user.get();
    }

    // env comes first because man holds pointers to its hub and op: members are destroyed in
    // reverse order, so man goes before them.
    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TLibMan> man;
    std::unique_ptr<TSysUser> user;
};

// This user lacks 481 and 484. The next test holds both, and there adding works and the rights
// column shows.
TEST_P(DepotForm, RightsGuardToolbarPopupAndBrowseColumn)
{
    ORG_REQUIRE(*env);
    LogIn(QStringLiteral("480;482;483;"));
    TLibManForm form;
    form.SetLibMan(man.get());
    form.show();
    EXPECT_EQ(form.tlLibMan->count(), 2);
    EXPECT_FALSE(form.tbxtmLibAdd->isEnabled());
    EXPECT_TRUE(form.tbxtmLibUpdate->isEnabled());
    EXPECT_FALSE(form.tlLibMan->column(lcRights)->isVisible());
    EXPECT_FALSE(form.PickerPanelVisible());
    // The popup offers the same guarded item: adding is refused there too.
    EXPECT_TRUE(form.pmLib->actions().contains(form.tbxtmLibAdd));
    int dialogs = 0;
    auto count = AnswerDialogs<TNewDepotForm>([&](TNewDepotForm &d) {
        ++dialogs;
        d.btnCancel->click();
    });
    form.tbxtmLibAdd->trigger();
    // Qt itself ignores trigger() on a disabled action, so only this direct call shows that the
    // handler checks the right as well.
    form.AddClick();
    EXPECT_EQ(dialogs, 0);
}

TEST_P(DepotForm, KeepADepotThroughTheForm)
{
    ORG_REQUIRE(*env);
    LogIn(QStringLiteral("480;481;482;483;484;"));
    TLibManForm form;
    form.SetLibMan(man.get());
    form.show();
    EXPECT_TRUE(form.tlLibMan->column(lcRights)->isVisible());

    {
        auto answer = AnswerDialogs<TNewDepotForm>([](TNewDepotForm &d) {
            // The stored numbers are 0001 and 0002, so the form proposes 0003, and the handler
            // leaves that text alone.
            EXPECT_EQ(d.edtLibNo->text(), QStringLiteral("0003"));
            d.edtName->setText(QStringLiteral("三号仓"));
            d.btnOk->click();
        });
        form.tbxtmLibAdd->trigger();
    }
    ASSERT_EQ(form.tlLibMan->count(), 3);
    EXPECT_EQ(form.tlLibMan->focusedNode()->text(lcName), QStringLiteral("三号仓"));
    EXPECT_EQ(form.GetSelectedLibInfo()->LibNo, QStringLiteral("0003"));

    // Delete asks first: "no" keeps it, "yes" deletes it.
    env->messages->QueueButton(mrNo);
    form.tbxtmLibDelete->trigger();
    EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("确定删除？"));
    EXPECT_EQ(form.tlLibMan->count(), 3);
    env->messages->QueueButton(mrYes);
    form.tbxtmLibDelete->trigger();
    EXPECT_EQ(form.tlLibMan->count(), 2);
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbLibInfo")).toInt(), 2);
    // Three triggers gave two entries: the deletion answered with "no" logged nothing.
    EXPECT_EQ(env->hub.logs, (QStringList{QStringLiteral("增加仓库|张三"), QStringLiteral("删除仓库|张三")}));
    // The question's default answer is No: Enter deletes nothing.
    form.tbxtmLibDelete->trigger();
    // No button was queued this time, so the question falls back on its own default and the entry
    // is marked as defaulted.
    EXPECT_TRUE(env->messages->Last().defaulted);
    EXPECT_EQ(env->messages->Last().button, mrNo);
    EXPECT_EQ(form.tlLibMan->count(), 2);
}

TEST_P(DepotForm, PickByDoubleClickOrByTheBottomPanel)
{
    ORG_REQUIRE(*env);
    LogIn(QStringLiteral("480;"));
    TLibManForm form;
    form.SetLibMan(man.get());

    // Maintenance: a double click picks nothing.
    form.SetMode(TLibManForm::mdMaintain);
    form.show();
    form.tlLibMan->setFocusedNode(form.tlLibMan->item(1));
    form.tlLibManDblClick();
    EXPECT_EQ(form.PickedDepot(), nullptr);
    EXPECT_TRUE(form.isVisible());
    form.hide();

    // The picker through the modal runner: a double click closes it with the depot.
    form.SetMode(TLibManForm::mdPick);
    // The handler is given whichever modal dialog runs, so it compares addresses and leaves
    // dialogs other than this form alone.
    TModalHandlerScope pick([&](QDialog &d) {
        if (&d != &form)
            return;
        form.tlLibMan->setFocusedNode(form.tlLibMan->item(1));
        // Goes through the grid's event, so the form's connection to it is tested too; the
        // maintenance step above called the form's method directly.
        form.tlLibMan->OnDblClick(form.tlLibMan);
    });
    ASSERT_EQ(RunModal(form), QDialog::Accepted);
    ASSERT_NE(form.PickedDepot(), nullptr);
    EXPECT_EQ(form.PickedDepot()->LibNo, QStringLiteral("0002"));
    EXPECT_EQ(form.Mode(), TLibManForm::mdPick); // the mode stays until the hub sets another
    // The same picker has "确定" besides the double click: it picks the focused depot (maintenance has none).
    TModalHandlerScope pickByButton([&](QDialog &d) {
        // The first handler is still in scope and would pick 0002. The 0001 expected below comes
        // only from this newer one.
        if (&d != &form)
            return;
        EXPECT_TRUE(form.PickerPanelVisible());
        form.tlLibMan->setFocusedNode(form.tlLibMan->item(0));
        form.btnOk->click();
    });
    ASSERT_EQ(RunModal(form), QDialog::Accepted);
    ASSERT_NE(form.PickedDepot(), nullptr);
    EXPECT_EQ(form.PickedDepot()->LibNo, QStringLiteral("0001"));
    form.SetMode(TLibManForm::mdMaintain);
    form.show();
    EXPECT_FALSE(form.PickerPanelVisible());
    form.hide();

    // A numbered service: every depot, the bottom panel, "确定" returns the focused one.
    env->Exec(QStringLiteral("INSERT INTO tbLibInfo (ID, LIBNO, NAME, RIGHTS) VALUES (?,?,?,?)"),
              {NewObjectID(), QStringLiteral("0003"), QStringLiteral("他人仓"), QStringLiteral("王五;")});
    // Depot 0003 lists only 王五, so the browse condition would hide it from 张三. This mode must show
    // it: three rows, with item 2 the new one.
    form.SetMode(TLibManForm::mdAllDepots);
    form.SetPickerPanelVisible(true);
    TModalHandlerScope service([&](QDialog &d) {
        if (&d != &form)
            return;
        EXPECT_EQ(form.tlLibMan->count(), 3);
        form.tlLibMan->setFocusedNode(form.tlLibMan->item(2));
        form.btnOk->click();
    });
    ASSERT_EQ(RunModal(form), QDialog::Accepted);
    EXPECT_EQ(form.GetSelectedLibInfo()->LibNo, QStringLiteral("0003"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DepotForm, testenv::AllBackends(), testenv::BackendName);

} // namespace
