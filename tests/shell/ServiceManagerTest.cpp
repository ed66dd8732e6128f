// Start and stop of the service manager beside the program.
#include "shell/ServiceManager.h"

#include "shell/ShellTestSupport.h"
#include "support/ServiceManagerDouble.h"
#include "support/TestEnv.h"
#include "util/PathUtils.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace senvara::platform;
using namespace senvara::shell;

using testenv::WaitFor;

namespace {

QString CommandLineOf(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).replace(QChar(0), QChar(' ')) : QString();
}

// A folder another user may enter and write in (the service manager of another account runs from it).
void OpenToEveryone(const QString &folder)
{
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
}

} // namespace

// One test: the service manager is found by its program name among all processes of this user, so two tests
// running side by side would see (and stop) each other's copy.
TEST(ServiceManager, ThisInstallationsCopyStartsOnceAfterAnotherFoldersCopyIsToldToShutDown)
{
    testenv::TempAppDir dir;
    shelltest::AppDirScope scope(dir.path());
    // Missing: nothing is started and stopping is no error.
    EXPECT_FALSE(QFileInfo::exists(ServiceManagerPath()));
    StartServiceManager();
    StopServiceManager();
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("Data"))).entryList(QDir::Files).isEmpty());

    // A copy that runs from another folder is sent "/d" first, then this installation's copy starts.
    testenv::TempAppDir otherDir;
    testenv::ServiceManagerDouble other(otherDir.file(QStringLiteral("Data/RXMWKTsql")));
    testenv::ServiceManagerDouble ours(dir.file(QStringLiteral("Data/RXMWKTsql")));
    ASSERT_TRUE(other.ok() && ours.ok());
    EXPECT_EQ(ServiceManagerPath(), ours.path());
    ASSERT_TRUE(QProcess::startDetached(other.path(), {}));
    ASSERT_TRUE(WaitFor([&] { return other.RunningPid() > 0; }));
    EXPECT_EQ(FindRunningProcessPath(QStringLiteral("RXMWKTsql")), other.path());
    StartServiceManager();
    EXPECT_TRUE(other.WaitForCalls({QStringLiteral("start"), QStringLiteral("stop")}))
        << other.Calls().join(' ').toStdString();
    EXPECT_TRUE(WaitFor([&] { return other.RunningPid() == 0 && ours.RunningPid() > 0; }));
    EXPECT_EQ(FindRunningProcessPath(QStringLiteral("RXMWKTsql")), ours.path());
    // This installation's copy runs: it is not started twice, and "/d" ends it.
    StartServiceManager();
    StopServiceManager();
    EXPECT_TRUE(ours.WaitForCalls({QStringLiteral("start"), QStringLiteral("stop")}))
        << ours.Calls().join(' ').toStdString();
    ASSERT_TRUE(WaitFor([&] { return ours.RunningPid() == 0; }));

    // Processes that only name a service manager on their command line, and one of another user, are not taken
    // for this user's service manager: nothing of theirs is run, and this installation's copy is started.
    testenv::TempAppDir spoofDir;
    const QString spoof = spoofDir.file(QStringLiteral("Data/RXMWKTsql"));
    {
        QDir().mkpath(QFileInfo(spoof).absolutePath());
        QFile f(spoof);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n"
                "if [ \"$1\" = /d ]; then echo ran >> \"$(dirname \"$0\")/ran.log\"; exit 0; fi\n"
                "sleep 30 </dev/null >/dev/null 2>&1\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QList<qint64> spoofs(2, 0);
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("/bin/bash"),
                                        {QStringLiteral("-c"), QStringLiteral("exec -a \"$0\" sleep 30"), spoof},
                                        QString(), &spoofs[0]));
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("/bin/sh"), {spoof}, QString(), &spoofs[1]));
    ASSERT_TRUE(WaitFor([&] { return CommandLineOf(spoofs[0]).startsWith(spoof + QStringLiteral(" 30")); }))
        << CommandLineOf(spoofs[0]).toStdString();
    testenv::TempAppDir foreignDir;
    std::unique_ptr<testenv::ServiceManagerDouble> foreign;
    if (::geteuid() == 0) {
        // As root every process's image is readable: the copy of another account is still not this user's.
        OpenToEveryone(foreignDir.path());
        foreign = std::make_unique<testenv::ServiceManagerDouble>(foreignDir.file(QStringLiteral("Data/RXMWKTsql")));
        OpenToEveryone(QFileInfo(foreign->path()).absolutePath());
        ASSERT_TRUE(QProcess::startDetached(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("nobody"),
                                                                        QStringLiteral("--"), foreign->path()}));
        ASSERT_TRUE(WaitFor([&] { return foreign->RunningPid() > 0; }));
    }
    EXPECT_TRUE(FindRunningProcessPath(QStringLiteral("RXMWKTsql")).isEmpty());
    StartServiceManager();
    EXPECT_TRUE(ours.WaitForCalls({QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("start")}))
        << ours.Calls().join(' ').toStdString();
    StopServiceManager();
    EXPECT_TRUE(ours.WaitForCalls(
        {QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("start"), QStringLiteral("stop")}));
    // A spoofed path told "/d" would have been started before this installation's copy. The spoofed script is
    // now told "/d" on purpose, later than any such run: once its line is in the log, the log holds every run of
    // it, and it is the only one.
    const QString ranLog = spoofDir.file(QStringLiteral("Data/ran.log"));
    const auto runs = [&] {
        QFile f(ranLog);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).count(QStringLiteral("ran")) : 0;
    };
    StopServiceManager(spoof);
    EXPECT_TRUE(WaitFor([&] { return runs() > 0; })) << "the spoofed script told \"/d\" on purpose left no line";
    EXPECT_EQ(runs(), 1) << "a spoofed path was run";
    if (foreign) {
        EXPECT_EQ(foreign->Calls(), QStringList{QStringLiteral("start")});
    }
    for (const qint64 pid : spoofs)
        if (pid > 1)
            ::kill(pid_t(pid), SIGKILL);
}

TEST(ServiceManager, TheServiceManagerBuiltBesideTheProgramComesBeforeTheOneInData)
{
    testenv::TempAppDir dir;
    shelltest::AppDirScope scope(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    for (const QString &name : {QStringLiteral("Data/RXMWKTsql"), QStringLiteral("vantrel")}) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(ServiceManagerPath(), QFileInfo(dir.file(QStringLiteral("vantrel"))).absoluteFilePath());
    QFile::remove(dir.file(QStringLiteral("vantrel")));
    EXPECT_EQ(ServiceManagerPath(), QFileInfo(dir.file(QStringLiteral("Data/RXMWKTsql"))).absoluteFilePath());
}
