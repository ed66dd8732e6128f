// The road from a fresh installation to the main window and back, on both database engines.
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/ClassName.h"
#include "shell/ShellForms.h"
#include "shell/ShellTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::organisation;
using namespace senvara::shell;

using namespace shelltest;
using testenv::Backend;

namespace {

class StartupRoad : public ::testing::TestWithParam<Backend> {};

TEST_P(StartupRoad, FreshInstallationLogsInOpensATabAndExits)
{
    testenv::TestDatabase db(GetParam());
    SENVARA_REQUIRE_DB(db);
    testenv::TempAppDir dir;
    AppDirScope appDir(dir.path());
    StoreConnection(db.connectionString());
    TestModulesScope modules({QStringLiteral("材料入库")});

    // First start: the schema is made and the person sets the administrator's password.
    {
        TScriptedPresenterScope presenter;
        QStringList otherDialogs;
        TModalHandlerScope modal(
            LoginHandler(QStringLiteral("admin"), QString::fromLatin1(kAdminPassword), [&](QDialog &dlg) {
                otherDialogs << ClassNameOf(&dlg);
                if (auto *close = qobject_cast<TCloseHintForm *>(&dlg))
                    close->btnExit->click();
                else
                    dlg.reject();
            }));
        TAppBuilder builder;
        TMainForm window(&builder);
        ASSERT_TRUE(builder.Initialize()) << presenter->Texts().join(QLatin1Char('|')).toStdString();
        window.SetBuilder(&builder);
        EXPECT_EQ(window.StatusText(1), QStringLiteral("操作员：系统管理员"));
        // The first administrator holds also the rights of the forms made after the login (projects, depots).
        for (const char *code : {"204", "481", "17005", "162"})
            EXPECT_TRUE(senvara::organisation::IsRightHeld(builder.User()->Permission, QString::fromLatin1(code)))
                << code;
        EXPECT_TRUE(senvara::organisation::IsRightHeld(
            RawValue(db, QStringLiteral("SELECT PERMISSION FROM TBSYSUSER WHERE SYSUSERID='admin'")).toString(),
            QStringLiteral("204")));

        const QString stored = RawValue(db, QStringLiteral("SELECT SYSPASSWORD FROM TBSYSUSER WHERE SYSUSERID=?"),
                                        {QStringLiteral("admin")})
                                   .toString();
        EXPECT_FALSE(stored.isEmpty());
        EXPECT_NE(stored, QString::fromLatin1(kAdminPassword)); // kept as a hash only
        EXPECT_EQ(
            RawValue(db, QStringLiteral("SELECT OPCONTENT FROM TBSYSLOG WHERE OPTYPE=?"), {QStringLiteral("登陆")})
                .toString(),
            QStringLiteral("admin/系统管理员"));

        // A command opens its module in a tab; closing the last tab frees the tab host.
        QToolButton *stockIn = window.Button(QStringLiteral("btnMatStorage2"));
        ASSERT_NE(stockIn, nullptr);
        EXPECT_EQ(window.Button(QStringLiteral("btnReceiveMat2")), nullptr); // no module, no button
        stockIn->click();
        ASSERT_TRUE(builder.HasTabHost());
        EXPECT_EQ(builder.TabHost()->Titles(), QStringList{QStringLiteral("材料入库")});
        QWidget *form = modules.Form(QStringLiteral("材料入库"));
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(window.ClientPanel()->isAncestorOf(form));
        stockIn->click(); // a second click finds the same page
        EXPECT_EQ(builder.TabHost()->PageCount(), 1);

        QPointer<TDocForm> host = builder.TabHost();
        ASSERT_TRUE(host->CloseActivePage());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(host.isNull());
        EXPECT_FALSE(builder.HasTabHost());
        EXPECT_EQ(form->parent(), nullptr); // the workspace took its form back

        // Exit: the close question, "直接退出", and not a single message.
        EXPECT_TRUE(window.close());
        EXPECT_TRUE(otherDialogs.contains(QStringLiteral("TCloseHintForm")));
        EXPECT_TRUE(presenter->Messages().isEmpty()) << presenter->Texts().join(QLatin1Char('|')).toStdString();
    }

    // Next start, wrong password three times: three messages and no program.
    {
        TScriptedPresenterScope presenter;
        TModalHandlerScope modal(LoginHandler(QStringLiteral("admin"), QStringLiteral("wrong")));
        TAppBuilder builder;
        EXPECT_FALSE(builder.Initialize());
        EXPECT_EQ(modal.handled(), 3);
        ASSERT_EQ(presenter->Messages().size(), 3);
        for (const auto &m : presenter->Messages())
            EXPECT_EQ(m.text(), QStringLiteral("用户名或密码错误！"));
    }

    // The right password: the main window with the operator; the account (never the password) is remembered.
    {
        TScriptedPresenterScope presenter;
        TModalHandlerScope modal(LoginHandler(QStringLiteral("admin"), QString::fromLatin1(kAdminPassword)));
        TAppBuilder builder;
        TMainForm window(&builder);
        ASSERT_TRUE(builder.Initialize());
        window.SetBuilder(&builder);
        EXPECT_EQ(window.StatusText(1), QStringLiteral("操作员：系统管理员"));
        EXPECT_TRUE(presenter->Messages().isEmpty());
        QFile ini(dir.file(QStringLiteral("Conf/UserIni.ini")));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(ini.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("admin")));
        EXPECT_FALSE(text.contains(QString::fromLatin1(kAdminPassword)));
    }
}

TEST_P(StartupRoad, CancelledLoginEndsWithoutMessage)
{
    testenv::TestDatabase db(GetParam());
    SENVARA_REQUIRE_DB(db);
    testenv::TempAppDir dir;
    AppDirScope appDir(dir.path());
    StoreConnection(db.connectionString());
    TScriptedPresenterScope presenter;
    TModalHandlerScope modal([](QDialog &dlg) { dlg.reject(); });
    TAppBuilder builder;
    EXPECT_FALSE(builder.Initialize());
    EXPECT_TRUE(presenter->Messages().isEmpty());
    EXPECT_EQ(builder.User(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, StartupRoad, testenv::AllBackends(), testenv::BackendName);

} // namespace
