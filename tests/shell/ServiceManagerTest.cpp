// Start and stop of the service manager beside the program.
#include "shell/ServiceManager.h"

#include "support/TestEnv.h"
#include "util/PathUtils.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/types.h>

using namespace senvara::platform;
using namespace senvara::shell;

namespace {

struct AppDirScope {
    explicit AppDirScope(const QString &dir) { SetAppDir(dir); }
    ~AppDirScope() { SetAppDir(QString()); }
};

QString ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Waits (bounded) until the file holds the text; the service manager runs detached.
bool WaitForText(const QString &path, const QString &text)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (ReadAll(path).contains(text))
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

// One test: the service manager is found by its program name among all processes of the machine, so two tests
// running side by side would see (and stop) each other's copy.
TEST(ServiceManager, MissingIsNoErrorThisInstallationsCopyStartsOnceAndStopsWithD)
{
    testenv::TempAppDir dir;
    AppDirScope scope(dir.path());
    // Missing: nothing is started and stopping is no error.
    EXPECT_FALSE(QFileInfo::exists(ServiceManagerPath()));
    StartServiceManager();
    StopServiceManager();
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("Data"))).entryList(QDir::Files).isEmpty());

    const QString script = dir.file(QStringLiteral("Data/RXMWKTsql"));
    const QString log = dir.file(QStringLiteral("Data/calls.log"));
    const QString pidFile = dir.file(QStringLiteral("Data/sleep.pid"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Without arguments it stays up like the real one; "/d" ends the running one. The child keeps no
        // handle of the test's output, so a copy left behind never holds the test runner up.
        f.write("#!/bin/sh\n"
                "cd \"$(dirname \"$0\")\"\n"
                "if [ \"$1\" = \"/d\" ]; then echo stop >> calls.log; kill $(cat sleep.pid) 2>/dev/null; exit 0; fi\n"
                "echo $$ > manager.pid\n"
                "sleep 30 </dev/null >/dev/null 2>&1 &\n"
                "echo $! > sleep.pid\n"
                "echo start >> calls.log\n"
                "wait\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    EXPECT_EQ(ServiceManagerPath(), QFileInfo(script).absoluteFilePath());
    StartServiceManager();
    ASSERT_TRUE(WaitForText(log, QStringLiteral("start")));
    ASSERT_TRUE(WaitForText(pidFile, QStringLiteral("\n")));
    // The running copy is this installation's: it is found and not started twice.
    QDeadlineTimer deadline(20000);
    while (FindRunningProcessPath(QStringLiteral("RXMWKTsql")).isEmpty() && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(QFileInfo(FindRunningProcessPath(QStringLiteral("RXMWKTsql"))).canonicalFilePath(),
              QFileInfo(script).canonicalFilePath());
    StartServiceManager();
    StopServiceManager();
    ASSERT_TRUE(WaitForText(log, QStringLiteral("stop")));
    EXPECT_EQ(ReadAll(log).count(QStringLiteral("start")), 1);
    // Whatever happened above, nothing of this test outlives it.
    for (const QString &name : {QStringLiteral("Data/sleep.pid"), QStringLiteral("Data/manager.pid")}) {
        const qint64 pid = ReadAll(dir.file(name)).trimmed().toLongLong();
        if (pid > 1)
            ::kill(pid_t(pid), SIGKILL);
    }
}

TEST(ServiceManager, TheServiceManagerBuiltBesideTheProgramComesBeforeTheOneInData)
{
    testenv::TempAppDir dir;
    AppDirScope scope(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    for (const QString &name : {QStringLiteral("Data/RXMWKTsql"), QStringLiteral("vantrel")}) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ServiceManagerPath(), QFileInfo(dir.file(QStringLiteral("vantrel"))).absoluteFilePath());
    QFile::remove(dir.file(QStringLiteral("vantrel")));
    EXPECT_EQ(ServiceManagerPath(), QFileInfo(dir.file(QStringLiteral("Data/RXMWKTsql"))).absoluteFilePath());
}
