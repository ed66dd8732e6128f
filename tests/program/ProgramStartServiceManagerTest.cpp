// The program's entry and the service manager: started before the builder, told to shut down ("/d") after the
// builder is freed, whatever ends the run: the message loop, a start that ends (the connection dialog
// cancelled) or an exception that escapes.
#include "DB/Engine/InstAdoOp.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "program/Program.h"
#include "shell/LoginForm.h"
#include "shell/MainForm.h"
#include "support/ServiceManagerDouble.h"
#include "support/TestEnv.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace senvara;

using testenv::WaitFor;

namespace {

// One test: the service manager is found by its program name among all processes of this user, so two tests
// running side by side would see (and stop) each other's copy.
TEST(ProgramStartServiceManager, IsStartedFirstAndToldToShutDownWhateverEndsTheRun)
{
    enum class End { Loop, Exception, StartEnded };
    struct Case {
        const char *what;
        End end;
        int exitCode;
    };
    const Case cases[] = {
        {"the loop ends", End::Loop, 7},
        {"an exception escapes the loop", End::Exception, 1},
        {"the connection dialog is cancelled", End::StartEnded, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        testenv::TempAppDir dir;
        platform::SetAppDir(dir.path());
        testenv::ServiceManagerDouble manager(dir.file(QStringLiteral("Data/RXMWKTsql.exe")));
        ASSERT_TRUE(manager.ok());
        // A start that ends: the stored data file is not there and the connection dialog is cancelled.
        std::optional<testenv::TestDatabase> db;
        if (c.end != End::StartEnded) {
            db.emplace(testenv::Backend::SQLite);
            ASSERT_TRUE(db->ok()) << db->error().toStdString();
        }
        db::TInstAdoOp().SaveConnectionString(db ? db->connectionString()
                                                 : QStringLiteral("Provider=SQLite;Data Source=") +
                                                       dir.file(QStringLiteral("Data/gone.db")));
        platform::TScriptedPresenterScope presenter;
        // Every other dialog (the connection dialog, the project list) is cancelled.
        platform::TModalHandlerScope dialogs([](QDialog &dlg) { dlg.reject(); });

        program::TProgramRun run;
        run.startScope = [] {
            return std::make_shared<platform::TModalHandlerScope>(
                shell::FillLoginDialogs(QStringLiteral("admin"), QStringLiteral("Admin-Pass-1"),
                                        QStringLiteral("系统管理员"), [](QDialog &dlg) { dlg.reject(); }));
        };
        bool looped = false;
        run.loop = [&](shell::TAppBuilder &, shell::TMainForm &mainForm) {
            looped = true;
            EXPECT_TRUE(mainForm.isVisible());
            EXPECT_TRUE(WaitFor([&] { return manager.RunningPid() > 0; })) << "not started before the loop";
            EXPECT_TRUE(manager.Calls().filter(QStringLiteral("stop")).isEmpty()) << "stopped before the end";
            if (c.end == End::Exception)
                throw std::runtime_error("a fault in the loop");
            return 7;
        };
        EXPECT_EQ(program::RunProgram(run), c.exitCode);
        EXPECT_EQ(looped, c.end != End::StartEnded);
        EXPECT_TRUE(manager.WaitForCalls({QStringLiteral("start"), QStringLiteral("stop")}))
            << manager.Calls().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(WaitFor([&] { return manager.RunningPid() == 0; }));
        if (c.end == End::StartEnded) {
            EXPECT_TRUE(presenter->HasText(QStringLiteral("连接数据库失败!")));
        }
        program::UnregisterAllModules();
        platform::SetAppDir(QString());
    }
}

} // namespace
