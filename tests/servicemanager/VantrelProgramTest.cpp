// The program `vantrel` as an administrator and the main program run it: its switches, a second start, the
// password set from standard input, and the end of the session.
#include "VantrelSite.h"
#include "servicemanager/ControlProtocol.h"
#include "servicemanager/VantrelSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QUdpSocket>
#include <csignal>
#include <gtest/gtest.h>

using namespace senvara::servicemanager;
using namespace vantreltest;

namespace {

struct TRun {
    int exitCode = -1;
    QString output;
};

TRun RunProgram(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return {};
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// The manager started until its server answers, then the end of the session (SIGTERM): server and manager end.
void RunUntilTheSessionEnds(const QString &program, const TVantrelSite &site)
{
    QProcess manager;
    manager.start(program, {});
    ASSERT_TRUE(manager.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers(); }, 120000));
    manager.terminate();
    ASSERT_TRUE(manager.waitForFinished(60000));
    EXPECT_EQ(manager.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(manager.exitCode(), 0);
    EXPECT_TRUE(site.ServerPids().isEmpty());
    EXPECT_FALSE(site.ServerAnswers());
}

TEST(VantrelProgram, TheFirstArgumentStartsWakesStopsOrShutsDownAndAnythingElseEndsAtOnce)
{
    TVantrelSite site;
    site.WriteIni();
    const QString program = site.InstallProgram();
    // A manager that runs without its server holds the control port; the program's datagrams come here.
    QUdpSocket manager;
    ASSERT_TRUE(manager.bind(QHostAddress::LocalHost, quint16(site.port()), QAbstractSocket::DontShareAddress));

    struct Case {
        QStringList args;
        bool serverServes; // something listens on the TCP port
        QString command;   // the command sent, or none
    };
    const Case cases[] = {
        {{}, false, QStringLiteral("STARTUP")},
        {{QStringLiteral("/S")}, false, QStringLiteral("STARTUP")},
        {{QStringLiteral("/s")}, false, QStringLiteral("STARTUP")},
        {{QStringLiteral("/")}, false, QStringLiteral("STARTUP")},
        {{QStringLiteral("/S,/T")}, false, QStringLiteral("STARTUP")},
        {{QStringLiteral("/t")}, false, QStringLiteral("STOP")},
        {{QStringLiteral("/T,/D")}, false, QStringLiteral("STOP")},
        {{QStringLiteral("/d")}, false, QStringLiteral("SHUTDOWN")},
        {{QStringLiteral("/D"), QStringLiteral("/S")}, false, QStringLiteral("SHUTDOWN")}, // only the first counts
        {{QStringLiteral("/t")}, true, QStringLiteral("STOP")},
        {{}, true, QString()}, // the server already serves the port
        {{QStringLiteral("S")}, false, QString()},
        {{QStringLiteral("T")}, false, QString()},
        {{QStringLiteral("D")}, false, QString()},
        {{QStringLiteral(",")}, false, QString()},
        {{QStringLiteral("/X")}, false, QString()},
    };
    // Nothing was sent: a "/t" run next (the site's ini as written) sends its STOP, and that STOP is the first and
    // only datagram to come. Each run ends before the next starts, so anything an earlier run sent came first.
    const auto nothingSentBefore = [&] {
        const TRun probe = RunProgram(program, {QStringLiteral("/t")});
        EXPECT_EQ(probe.exitCode, 0) << probe.output.toStdString();
        if (!WaitUntil([&] { return manager.hasPendingDatagrams(); }, 5000)) {
            ADD_FAILURE() << "the STOP of a \"/t\" run never came";
            return false;
        }
        const QNetworkDatagram d = manager.receiveDatagram();
        const std::optional<TControlRequest> request = ParseControlRequest(d.data(), site.password(), site.key());
        EXPECT_TRUE(request.has_value()) << d.data().toStdString();
        const bool stopFirst = request && CommandName(request->command) == QStringLiteral("STOP");
        const bool nothingElse = !manager.hasPendingDatagrams();
        while (manager.hasPendingDatagrams())
            manager.receiveDatagram();
        return stopFirst && nothingElse;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString() + (c.serverServes ? " (server serves)" : ""));
        QTcpServer server;
        if (c.serverServes) {
            ASSERT_TRUE(server.listen(QHostAddress::LocalHost, quint16(site.port())));
        }
        const TRun run = RunProgram(program, c.args);
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        if (c.command.isEmpty()) {
            EXPECT_TRUE(nothingSentBefore());
            continue;
        }
        ASSERT_TRUE(WaitUntil([&] { return manager.hasPendingDatagrams(); }, 5000));
        const QNetworkDatagram d = manager.receiveDatagram();
        const std::optional<TControlRequest> request = ParseControlRequest(d.data(), site.password(), site.key());
        ASSERT_TRUE(request.has_value()) << d.data().toStdString();
        EXPECT_EQ(request->replyPort, 20088);
        EXPECT_EQ(CommandName(request->command), c.command);
        EXPECT_TRUE(d.senderAddress().isLoopback());
        EXPECT_FALSE(d.data().contains(site.password().toUtf8()));
    }

    // Without a usable password there is nothing to send: said on standard error, the password never shown.
    site.WriteIni({{QStringLiteral("SA Password"), QStringLiteral("plain-secret")}});
    TRun run = RunProgram(program, {QStringLiteral("/t")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("SA Password"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("plain-secret")));
    site.WriteIni();
    EXPECT_TRUE(nothingSentBefore());

    // Without its ini the manager is not set up here: the main program's calls do nothing.
    QFile::remove(site.file(QStringLiteral("vantrel.ini")));
    for (const QStringList &args : {QStringList(), QStringList{QStringLiteral("/d")}}) {
        run = RunProgram(program, args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
    }
    site.WriteIni();
    EXPECT_TRUE(nothingSentBefore());
    QFile::remove(site.file(QStringLiteral("vantrel.ini")));

    // The administrator sets the password from standard input; the key is made with it.
    run = RunProgram(program, {QStringLiteral("--set-password")}, "chosen by the admin\n");
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("chosen")));
    const TVantrelSettings settings = ReadVantrelSettings(site.folder());
    EXPECT_EQ(settings.passwordState, TPasswordState::Ok);
    EXPECT_EQ(settings.saPassword, QStringLiteral("chosen by the admin"));
    // Typed text that would be stored as another password is refused, and the stored one stays.
    struct Refused {
        QByteArray typed;
        QString says;
    };
    const Refused refused[] = {
        {"\n", QStringLiteral("密码不能为空")},
        {"\xff\xfe-not-utf8\n", QStringLiteral("不是UTF-8文本")},
        {QByteArray("with\x01") + "control\n", QStringLiteral("控制字符")},
    };
    for (const Refused &r : refused) {
        run = RunProgram(program, {QStringLiteral("--set-password")}, r.typed);
        EXPECT_EQ(run.exitCode, 1) << r.typed.toStdString();
        EXPECT_TRUE(run.output.contains(r.says)) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("没有保存"))) << run.output.toStdString();
        EXPECT_EQ(ReadVantrelSettings(site.folder()).saPassword, QStringLiteral("chosen by the admin"));
    }
    run = RunProgram(program, {QStringLiteral("--set-password")}, QStringLiteral("工地密码€😀\n").toUtf8());
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(ReadVantrelSettings(site.folder()).saPassword, QStringLiteral("工地密码€😀"));
}

TEST(VantrelProgram, ASecondStartWakesTheFirstAndTheManagerEndsWithItsSession)
{
    TVantrelSite site;
    QString error;
    ASSERT_TRUE(site.InitCluster(&error)) << error.toStdString();
    site.WriteIni();
    const QString program = site.InstallProgram();
    QProcess first;
    first.setStandardOutputFile(site.file(QStringLiteral("first.out")));
    first.setStandardErrorFile(site.file(QStringLiteral("first.out")));
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers(); }, 120000));
    ASSERT_EQ(site.ServerPids().size(), 1);

    // The server serves the port: a second start ends at once.
    EXPECT_EQ(RunProgram(program, {}).exitCode, 0);
    EXPECT_EQ(site.ServerPids().size(), 1);
    // "/T" stops the server and leaves the manager running. Until the manager's own check has seen the server
    // answer (within 5 seconds) a STOP leaves it alone, so it is sent until it takes effect.
    ASSERT_TRUE(WaitUntil(
        [&] {
            EXPECT_EQ(RunProgram(program, {QStringLiteral("/T")}).exitCode, 0);
            return WaitUntil([&] { return site.ServerPids().isEmpty(); }, 1000);
        },
        60000));
    EXPECT_EQ(first.state(), QProcess::Running);
    // A start now finds the manager without its server and wakes it instead of starting a second manager.
    EXPECT_EQ(RunProgram(program, {}).exitCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers(); }, 120000));
    EXPECT_EQ(site.ServerPids().size(), 1);
    // the stop and the start it was woken for are in the manager's log, in that order
    {
        QFile log(QFileInfo(program).dir().filePath(QStringLiteral("Log/vantrel.log")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        const QString text = QString::fromUtf8(log.readAll());
        const qsizetype stop = text.indexOf(QStringLiteral("收到STOP命令")),
                        start = text.indexOf(QStringLiteral("收到STARTUP命令"));
        EXPECT_GE(stop, 0) << text.toStdString();
        EXPECT_GT(start, stop) << text.toStdString();
    }
    // A killed server is started again by the running manager's own checks.
    const qint64 killed = site.ServerPids().value(0);
    ::kill(pid_t(killed), SIGKILL);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QList<qint64> pids = site.ServerPids();
            return pids.size() == 1 && pids.first() != killed && site.ServerAnswers();
        },
        120000));
    // "/d", as the main program passes it at its exit, ends server and manager.
    EXPECT_EQ(RunProgram(program, {QStringLiteral("/d")}).exitCode, 0);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(site.ServerPids().isEmpty());

    // The end of the session (SIGTERM from the system or its service unit) ends the server first.
    RunUntilTheSessionEnds(program, site);
}

// Whether a signal waits for the process (sent, not yet handled: the process is stopped).
bool SignalPending(qint64 pid, int signal)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const quint64 bit = quint64(1) << (signal - 1);
    for (const QByteArray &line : f.readAll().split('\n'))
        if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) &&
            (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) != 0)
            return true;
    return false;
}

// The end of the session while the manager still makes its cluster: initdb is interrupted (and removes what it
// made), no server is started, and the manager ends in order; the next start makes the cluster anew. initdb is held
// (stopped) from the moment it is seen until the manager's interrupt waits for it, so it is always interrupted in the
// middle, however fast the machine makes a cluster.
TEST(VantrelProgram, TheEndOfTheSessionDuringTheStartEndsTheStartInOrder)
{
    TVantrelSite site;
    site.WriteIni();
    const QString program = site.InstallProgram();
    QProcess manager;
    manager.setProcessChannelMode(QProcess::MergedChannels);
    manager.start(program, {});
    ASSERT_TRUE(manager.waitForStarted(10000));
    qint64 initdb = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            initdb = site.ProgramPids("initdb").value(0);
            return initdb != 0 && ::kill(pid_t(initdb), SIGSTOP) == 0;
        },
        60000))
        << QString::fromLocal8Bit(manager.readAll()).toStdString();
    manager.terminate();
    const bool interrupted = WaitUntil([&] { return SignalPending(initdb, SIGINT); }, 60000);
    ::kill(pid_t(initdb), SIGCONT);
    EXPECT_TRUE(interrupted) << "the manager did not interrupt initdb";
    ASSERT_TRUE(manager.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(manager.readAll());
    EXPECT_EQ(manager.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(manager.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("启动已中止"))) << output.toStdString();
    EXPECT_TRUE(site.ProgramPids("initdb").isEmpty());
    EXPECT_TRUE(site.ServerPids().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(site.dataFolder() + QStringLiteral("/PG_VERSION"))) << output.toStdString();

    RunUntilTheSessionEnds(program, site);
}

} // namespace
