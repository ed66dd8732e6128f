// Start and stop of the service manager beside the program.
#include "PathUtils.h"
#include "ServiceManager.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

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

TEST(ServiceManager, AMissingServiceManagerIsNoError)
{
    testenv::TempAppDir dir;
    AppDirScope scope(dir.path());
    EXPECT_FALSE(QFileInfo::exists(ServiceManagerPath()));
    StartServiceManager();
    StopServiceManager();
    EXPECT_TRUE(FindRunningProcessPath(QStringLiteral("RXMWKTsql")).isEmpty());
}

TEST(ServiceManager, StartsThisInstallationsCopyAndStopsItWithD)
{
    testenv::TempAppDir dir;
    AppDirScope scope(dir.path());
    const QString script = dir.file(QStringLiteral("Data/RXMWKTsql"));
    const QString log = dir.file(QStringLiteral("Data/calls.log"));
    const QString pidFile = dir.file(QStringLiteral("Data/manager.pid"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Without arguments it stays up like the real one; "/d" ends the running one.
        f.write("#!/bin/sh\n"
                "cd \"$(dirname \"$0\")\"\n"
                "if [ \"$1\" = \"/d\" ]; then echo stop >> calls.log; kill $(cat sleep.pid) $(cat manager.pid); exit 0; fi\n"
                "sleep 60 &\n"
                "echo $! > sleep.pid\n"
                "echo $$ > manager.pid\n"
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
    StopServiceManager();
    ASSERT_TRUE(WaitForText(log, QStringLiteral("stop")));
    EXPECT_EQ(ReadAll(log).count(QStringLiteral("start")), 1);
}
