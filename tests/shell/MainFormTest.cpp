// The main window: buttons by rights, the project gate, recolouring, the close question and change password.
#include "basedata/organisation/LibMan.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/PasswordHash.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/SysUserMan.h"
#include "shell/BasicDataMan.h"
#include "shell/DecimalPlaces.h"
#include "shell/ShellColours.h"
#include "shell/ShellForms.h"
#include "shell/ShellRegistry.h"
#include "shell/ShellTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::organisation;
using namespace senvara::shell;

using namespace shelltest;

namespace {

// Tests TMainForm on an SQLite database with a started administrator and two test modules. Rights
// reach the window through the user's Permission text and take effect at ProjectStateChanged,
// which also opens or closes the gate for pages that need a project. Most commands are run by
// clicking the window's buttons; a click that opens a dialog returns after the handler of the
// current TModalHandlerScope has closed it, so handlers are set first. Results are read from the
// widgets, the scripted presenter, the settings list or the database. A last test asks the close
// question alone, without the fixture.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        // The window was built with the other members, before StartAsAdministrator ran, so it is
        // given the builder again once there is a user.
        window.SetBuilder(&builder);
    }
    void SetRights(const QString &rights)
    {
        // Changes the user object in memory, not the database. The window looks at the rights
        // again at ProjectStateChanged; 0 leaves the project closed.
        builder.User()->Permission = rights;
        window.ProjectStateChanged(0);
    }
    bool Shown(const char *name)
    {
        // Button gives null when the module is not there. isHidden is asked because isVisible
        // would be false for a button whose window has not been shown.
        QToolButton *b = window.Button(QString::fromLatin1(name));
        return b && !b->isHidden();
    }

    // The order of these members matters: the database and the folder come before the builder that
    // uses them, and the builder before the window that points to it, so the window is destroyed
    // first.
    testenv::TestDatabase db{testenv::Backend::SQLite};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TestModulesScope modules{{QStringLiteral("材料入库"), QStringLiteral("领料出库")}};
    TAppBuilder builder;
    TMainForm window{&builder};
};

TEST_F(MainFormTest, ButtonsFollowRightsAndModulesThatExist)
{
    // The first administrator holds every right of the window.
    EXPECT_TRUE(Shown("btnMatStorage2"));
    EXPECT_TRUE(Shown("btnReceiveMat2"));
    EXPECT_TRUE(Shown("btnLog2"));
    EXPECT_TRUE(Shown("btnChangePwd2"));
    EXPECT_TRUE(Shown("btnSysUserMan2"));
    EXPECT_EQ(window.Button(QStringLiteral("btnBudgetPlan2")), nullptr); // module not in this build
    EXPECT_TRUE(Shown("btnBackUp2"));

    SetRights(QStringLiteral("117;120;156;162;"));
    EXPECT_FALSE(Shown("btnMatStorage2")); // lacks 118
    EXPECT_TRUE(Shown("btnReceiveMat2"));
    EXPECT_TRUE(Shown("btnLog2"));
    EXPECT_FALSE(Shown("btnChangePwd2"));
    EXPECT_TRUE(Shown("btnAbout2")); // carries no code
    QTabWidget *pages = window.ToolBarPages();
    EXPECT_TRUE(pages->isTabVisible(window.PageIndex(QStringLiteral("应用管理"))));
    EXPECT_FALSE(pages->isTabVisible(window.PageIndex(QStringLiteral("采购管理"))));

    // Codes are whole entries: "1180;" does not grant "118".
    SetRights(QStringLiteral("117;1180;x118;"));
    EXPECT_FALSE(Shown("btnMatStorage2"));
    // Both lists hold 117. The first also had 120 and kept this tab; here neither 118 nor 120 is
    // granted, and the tab hides.
    EXPECT_FALSE(pages->isTabVisible(window.PageIndex(QStringLiteral("应用管理"))));
}

TEST_F(MainFormTest, RightsAreRegisteredInTheWindowsOrder)
{
    // The root, the guarded pages and controls in their fixed order ("151-1" of the hidden reconciliation
    // settings between the two "151"), then the nine default-tab codes.
    QStringList codes;
    for (int i = 0; i < window.Rights().Count(); ++i)
        codes << window.Rights().Items(i).Code;
    // The root is at 0, the guarded entries at 1 to 71 and the default-tab codes at 72 to 80,
    // which makes 81. Code 151 stands at both 53 and 55, so a list that dropped duplicates would
    // fail.
    ASSERT_EQ(codes.size(), 1 + 71 + 9);
    EXPECT_EQ(codes.first(), QStringLiteral("100"));
    EXPECT_EQ(codes.mid(52, 4), (QStringList{QStringLiteral("150"), QStringLiteral("151"), QStringLiteral("151-1"),
                                             QStringLiteral("151")}));
    EXPECT_EQ(codes.mid(72), QStringLiteral("17001 17002 17003 17004 17005 17006 17007 17008 17009").split(' '));
}

// Each settings dialog has its command: "前缀设置" opens "参数设置", "小数点设置" the decimal places of the
// document types (the main window has no window of its own to set them for); both need the right "163".
TEST_F(MainFormTest, SettingsDialogsHaveTheirCommands)
{
    TScriptedPresenterScope presenter;
    QStringList titles;
    {
        TModalHandlerScope modal([&](QDialog &dlg) {
            titles << dlg.windowTitle();
            // One handler serves both commands: the cast picks out the decimal dialog, and the
            // other one is noted by title and rejected.
            if (auto *decimals = qobject_cast<TDecimalPlacesForm *>(&dlg)) {
                EXPECT_TRUE(decimals->rbRecType->isChecked());
                EXPECT_FALSE(decimals->rbCurReceipt->isEnabled());
                EXPECT_TRUE(decimals->cbbRecType->isEnabled());
                decimals->cbbRecType->setCurrentText(QStringLiteral("材料入库单"));
                decimals->Edit(0)->setText(QStringLiteral("2"));
                decimals->btnOK->click();
                return;
            }
            dlg.reject();
        });
        window.Button(QStringLiteral("btnAppOption2"))->click();
        window.Button(QStringLiteral("btnDecimal2"))->click();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("参数设置"), QStringLiteral("小数点位数设置")}));
    // A fresh list, so the entry has to come from what the dialog saved and not from the dialog's
    // own data. Edit(0) is the field for Qty, hence the 2.
    TDecimalInfoList stored;
    const TDecimalInfo *entry = stored.GetDecimalInfo(QStringLiteral("材料入库单"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Qty, 2);

    SetRights(QStringLiteral("156;"));
    EXPECT_FALSE(Shown("btnAppOption2"));
    EXPECT_FALSE(Shown("btnDecimal2"));
    SetRights(QStringLiteral("156;163;"));
    EXPECT_TRUE(Shown("btnDecimal2"));
}

// A narrow window scrolls the page of buttons sideways; no caption is cut to "初…础".
TEST_F(MainFormTest, ButtonCaptionsStayWholeInANarrowWindow)
{
    TModalHandlerScope modal([](QDialog &dlg) { dlg.reject(); }); // the project list of the first showing
    window.resize(760, 560);
    window.show();
    QTabWidget *pages = window.ToolBarPages();
    pages->setCurrentIndex(window.PageIndex(QStringLiteral("系统设置")));
    // Layout work waits in posted events, so widths read before they are processed could be stale.
    QApplication::processEvents();
    int seen = 0;
    for (QToolButton *b : pages->currentWidget()->findChildren<QToolButton *>()) {
        if (b->isHidden())
            continue;
        ++seen;
        // The button must be 8 pixels wider than its text: a caption of 60 needs a width of at
        // least 68.
        EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8) << b->text().toStdString();
    }
    // Keeps the loop from passing on a page that is empty or mostly hidden.
    EXPECT_GE(seen, 10);
}

// The keeper button of "新建仓库" picks from the employee register; while no module offers the register the
// button, which could do nothing, is not shown.
TEST_F(MainFormTest, DepotKeeperButtonOnlyWithAnEmployeeRegister)
{
    TScriptedPresenterScope presenter;
    // Starts as true, so the first expectation of false also proves that the dialog came up and
    // the handler ran.
    bool shown = true;
    QString keeper;
    const auto newDepot = [&] {
        TModalHandlerScope modal([&](QDialog &dlg) {
            if (auto *d = qobject_cast<TNewDepotForm *>(&dlg)) {
                shown = !d->btnWorkers->isHidden();
                if (shown)
                    d->btnWorkers->click();
                keeper = d->edtWorkers->text();
            }
            dlg.reject();
        });
        window.Button(QStringLiteral("btnNewLib2"))->click();
    };
    newDepot();
    EXPECT_FALSE(shown);

    QObject employee;
    employee.setProperty("Name", QStringLiteral("赵六"));
    // The registration lasts until it is taken back, and its lambda refers to the local employee,
    // so it has to be removed before that object goes out of scope. The name shown as keeper is
    // read from the "Name" property.
    RegisterBasicService(TBasicService::PickEmployee,
                         [&employee](TBasicDataMan &) { return QVariant::fromValue<QObject *>(&employee); });
    newDepot();
    UnregisterBasicService(TBasicService::PickEmployee);
    EXPECT_TRUE(shown);
    EXPECT_EQ(keeper, QStringLiteral("赵六"));
}

TEST_F(MainFormTest, ProjectPagesNeedAnOpenProject)
{
    TScriptedPresenterScope presenter;
    QTabWidget *pages = window.ToolBarPages();
    const int apply = window.PageIndex(QStringLiteral("应用管理"));
    ASSERT_GE(apply, 0);
    const int before = pages->currentIndex();
    EXPECT_FALSE(pages->widget(before)->property("needsProject").toBool());
    pages->setCurrentIndex(apply);
    // The change has been undone by the time setCurrentIndex returns: the index is back on the
    // page that needs no project.
    EXPECT_EQ(pages->currentIndex(), before);
    EXPECT_TRUE(presenter->HasText(QStringLiteral("请先打开一个工程！")));

    window.ProjectStateChanged(1);
    pages->setCurrentIndex(apply);
    EXPECT_EQ(pages->currentIndex(), apply);

    window.ProjectStateChanged(0);
    pages->setCurrentIndex(apply);
    // Which page is current now is left open; it just must not be the gated one.
    EXPECT_NE(pages->currentIndex(), apply);
}

TEST_F(MainFormTest, FormsAreRecolouredTheFirstTimeTheyAreShown)
{
    QWidget form;
    auto *tree = new QTreeView(&form);
    builder.ApplyFormShownHook(&form);
    EXPECT_TRUE(tree->header()->styleSheet().contains(QStringLiteral("213,230,250")));
    // Emptied so that a second recolouring would be seen. The sheet stays empty because the hook
    // leaves a form alone that it has already met.
    tree->header()->setStyleSheet(QString());
    builder.ApplyFormShownHook(&form); // only the first time
    EXPECT_TRUE(tree->header()->styleSheet().isEmpty());
}

TEST_F(MainFormTest, CloseQuestionCancelKeepsTheWindowAndEditingModulesAreAsked)
{
    const auto closeWith = [&](const char *button) {
        // close() returns false when the window refuses the close event, so the result of
        // closeWith tells whether the window agreed to go. Dialogs other than the question are
        // rejected.
        TModalHandlerScope modal([button](QDialog &dlg) {
            if (auto *q = qobject_cast<TCloseHintForm *>(&dlg))
                (qstrcmp(button, "exit") == 0 ? q->btnExit : q->btnCancel)->click();
            else
                dlg.reject();
        });
        return window.close();
    };
    EXPECT_FALSE(closeWith("cancel"));

    // A module still editing refuses, so the program stays.
    window.Button(QStringLiteral("btnMatStorage2"))->click();
    modules.Form(QStringLiteral("材料入库"))->editing = true;
    EXPECT_FALSE(closeWith("exit"));
    EXPECT_TRUE(builder.HasTabHost());
    modules.Form(QStringLiteral("材料入库"))->editing = false;
    EXPECT_TRUE(closeWith("exit"));
}

TEST_F(MainFormTest, ChangePasswordChecksTheCurrentOneAndRefusesAnEmptyOne)
{
    const auto fill = [](const QString &cur, const QString &neu, const QString &confirm) {
        // Captured by copy: the calls further down pass temporaries, which are gone by the time
        // ChangePassword opens the dialog.
        return [=](QDialog &dlg) {
            auto *f = qobject_cast<TChangePasswordForm *>(&dlg);
            ASSERT_NE(f, nullptr);
            f->edtCurPwd->setText(cur);
            f->edtNewPwd->setText(neu);
            f->edtConfirmPwd->setText(confirm);
            f->btnOK->click();
        };
    };
    // Each row breaks one rule and must give exactly one message. In the third the two blank texts
    // agree, so they are refused as empty and not as different.
    const struct {
        QString cur, neu, confirm, message;
    } refused[] = {
        {QStringLiteral("nope"), QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("当前密码输入错误！")},
        {QString::fromLatin1(kAdminPassword), QStringLiteral("abc"), QStringLiteral("abd"),
         QStringLiteral("新输入的密码不相同！")},
        {QString::fromLatin1(kAdminPassword), QStringLiteral("  "), QStringLiteral("  "),
         QStringLiteral("新密码不能为空！")},
        // Blanks count, as at the login: the current password with a blank more is another password, and so is
        // a confirmation without the new one's blanks.
        {QString::fromLatin1(kAdminPassword) + QLatin1Char(' '), QStringLiteral("abc"), QStringLiteral("abc"),
         QStringLiteral("当前密码输入错误！")},
        {QString::fromLatin1(kAdminPassword), QStringLiteral(" n3w "), QStringLiteral("n3w"),
         QStringLiteral("新输入的密码不相同！")},
    };
    for (const auto &c : refused) {
        TScriptedPresenterScope presenter;
        TModalHandlerScope modal(fill(c.cur, c.neu, c.confirm));
        builder.ChangePassword();
        EXPECT_EQ(presenter->Texts(), QStringList{c.message});
        // A refused change must leave the user object with the old password too, or the next row
        // would start from another one.
        EXPECT_TRUE(
            senvara::organisation::VerifyPassword(QString::fromLatin1(kAdminPassword), builder.User()->SysPassWord));
    }
    TScriptedPresenterScope presenter;
    TModalHandlerScope modal(
        fill(QString::fromLatin1(kAdminPassword), QStringLiteral(" n3w "), QStringLiteral(" n3w ")));
    builder.ChangePassword();
    EXPECT_EQ(presenter->Texts(), QStringList{QStringLiteral("修改密码成功！")});
    // Read from the table and not from the user object, to prove that the change was saved.
    const QString stored =
        RawValue(db, QStringLiteral("SELECT SYSPASSWORD FROM TBSYSUSER WHERE SYSUSERID=?"), {QStringLiteral("admin")})
            .toString();
    EXPECT_TRUE(senvara::organisation::VerifyPassword(QStringLiteral(" n3w "), stored)); // kept as typed ...
    EXPECT_FALSE(senvara::organisation::VerifyPassword(QStringLiteral("n3w"), stored));
    builder.BasicDataMan()->SysUserMan()->OpenUsersTable();
    EXPECT_NE(builder.BasicDataMan()->SysUserMan()->Login(QStringLiteral("admin"), QStringLiteral(" n3w ")),
              nullptr); // ... and the login takes it so
    // The change also leaves a log row, found by an OPTYPE equal to the user ID; its text begins
    // with that ID.
    EXPECT_EQ(RawValue(db, QStringLiteral("SELECT OPCONTENT FROM TBSYSLOG WHERE OPTYPE=?"), {QStringLiteral("admin")})
                  .toString(),
              QStringLiteral("admin修改密码！"));
}

TEST(CloseQuestion, ClosingWithoutAButtonMeansCancel)
{
    TModalHandlerScope modal([](QDialog &dlg) { dlg.close(); });
    EXPECT_EQ(AskCloseAction(), caCancel);
    // Declared while the first handler is still alive; the newer one answers the second question.
    // The cast is unchecked, so it relies on AskCloseAction opening a TCloseHintForm.
    TModalHandlerScope exit([](QDialog &dlg) { static_cast<TCloseHintForm &>(dlg).btnExit->click(); });
    EXPECT_EQ(AskCloseAction(), caExit);
}

} // namespace
