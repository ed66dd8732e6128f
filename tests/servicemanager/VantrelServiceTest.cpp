// The running manager against a real PostgreSQL server each test makes: start, checks, control datagrams with
// the right and a wrong password, malformed datagrams, a crashed server, and the messages of a start that fails.
#include "VantrelSite.h"
#include "servicemanager/VantrelForm.h"
#include "util/TextScramble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace senvara::servicemanager;
using namespace senvara::util;
using namespace vantreltest;

namespace {

constexpr int kServerUp = 90000; // bound of a wait for the server (initdb and a first start)

// The manager of a site in this process, with quick checks and its messages kept.
class TManagerRun {
public:
    explicit TManagerRun(const TVantrelSite &site, int probeIntervalMs = 200)
    {
        TVantrelOptions options;
        options.probeIntervalMs = probeIntervalMs;
        options.stopGraceMs = 20000;
        options.autoStart = TAutoStart(true, site.file(QStringLiteral("units")));
        options.messages = [this](const TServiceMessage &m) { (m.error ? errors : notes) << m.text; };
        options.executablePath = QStringLiteral("/opt/senvara/vantrel");
        form = std::make_unique<TVantrelForm>(site.folder(), options);
        QObject::connect(form.get(), &TVantrelForm::Closed, [this](int code) { closedWith = code; });
    }
    bool Answered()
    {
        return WaitUntil([this] { return form->EngineState() == 2; }, kServerUp);
    }
    qint64 ServerPid() const { return form->Engine() ? form->Engine()->ProcessId() : 0; }
    std::string Errors() const { return errors.join(QStringLiteral(" | ")).toStdString(); }

    std::unique_ptr<TVantrelForm> form;
    QStringList errors, notes;
    int closedWith = -1;
};

TEST(VantrelService, EveryCommandActsWithTheRightPasswordOnlyAndTheManagerMakesItsClusterAndDatabase)
{
    TVantrelSite site;
    site.WriteIni(
        {{QStringLiteral("AutoRun"), QStringLiteral("1")}, {QStringLiteral("App Database"), QStringLiteral("工地库")}});
    TManagerRun run(site);
    ASSERT_TRUE(run.form->FormCreate()) << run.Errors();
    ASSERT_TRUE(run.Answered()) << run.Errors();
    // The folder did not exist: initdb made it with the ini's login and password; the first answer made the
    // application database and the start-up entry.
    EXPECT_TRUE(QFileInfo::exists(site.dataFolder() + QStringLiteral("/PG_VERSION")));
    EXPECT_TRUE(site.ServerAnswers());
    EXPECT_TRUE(site.DatabaseExists(QStringLiteral("工地库")));
    EXPECT_TRUE(QFileInfo::exists(
        TAutoStart(true, site.file(QStringLiteral("units"))).EntryPath(QStringLiteral("Test %1").arg(site.port()))));
    EXPECT_EQ(site.ServerPids().size(), 1);

    TControlClient client(site);
    ASSERT_TRUE(client.ok());
    const QString wrong = site.password() + QStringLiteral("x");
    const QString hello = HelloConnectionText(run.form->LocalAddress(), site.port(), QStringLiteral("工地库"),
                                              QStringLiteral("sa"), site.password());

    EXPECT_TRUE(client.Dropped(client.Request(QStringLiteral("HELLO"), wrong)));
    client.Send(client.Request(QStringLiteral("HELLO")));
    EXPECT_EQ(client.NextReply(), hello);

    EXPECT_TRUE(client.Dropped(client.Request(QStringLiteral("STOP"), wrong)));
    EXPECT_TRUE(site.ServerAnswers());
    EXPECT_EQ(run.form->EngineState(), 2);
    client.Send(client.Request(QStringLiteral("STOP")));
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    EXPECT_EQ(run.form->EngineState(), 1);
    ASSERT_TRUE(WaitUntil([&] { return site.ServerPids().isEmpty(); }, 30000));
    EXPECT_FALSE(site.ServerAnswers());
    // Stopped on request: the checks do not start it again.
    EXPECT_FALSE(WaitUntil([&] { return !site.ServerPids().isEmpty(); }, 1500));

    EXPECT_TRUE(client.Dropped(client.Request(QStringLiteral("STARTUP"), wrong)));
    EXPECT_TRUE(site.ServerPids().isEmpty());
    client.Send(client.Request(QStringLiteral("STARTUP")));
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    EXPECT_EQ(run.form->EngineState(), 2);
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers(); }, kServerUp));

    EXPECT_TRUE(client.Dropped(client.Request(QStringLiteral("SHUTDOWN"), wrong)));
    EXPECT_EQ(run.closedWith, -1);
    client.Send(client.Request(QStringLiteral("SHUTDOWN")));
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    ASSERT_TRUE(WaitUntil([&] { return run.closedWith >= 0; }, 30000));
    EXPECT_EQ(run.closedWith, 0);
    EXPECT_TRUE(site.ServerPids().isEmpty());
    EXPECT_FALSE(site.ServerAnswers());
    // A closed manager answers nothing.
    client.Send(client.Request(QStringLiteral("HELLO")));
    EXPECT_FALSE(client.NextReply(300).has_value());
    EXPECT_TRUE(run.errors.isEmpty()) << run.Errors();
}

TEST(VantrelService, MalformedAndForeignDatagramsAreDroppedAndTheManagerGoesOnAnswering)
{
    TVantrelSite site;
    QString error;
    ASSERT_TRUE(site.InitCluster(&error)) << error.toStdString();
    site.WriteIni();
    TManagerRun run(site);
    ASSERT_TRUE(run.form->FormCreate()) << run.Errors();
    ASSERT_TRUE(run.Answered()) << run.Errors();
    TControlClient client(site);
    ASSERT_TRUE(client.ok());
    const QString key = QString::fromLatin1(site.key());
    const QByteArray pw = ScrambleText(site.password(), key).toLatin1();
    const QByteArray port = QByteArray::number(client.port());

    struct Case {
        const char *what;
        QByteArray datagram;
    };
    const Case dropped[] = {
        {"empty", QByteArray()},
        {"a zero byte", QByteArray(1, '\0')},
        {"reply port only", port},
        {"truncated after the first TAB", port + "\t"},
        {"truncated inside the password", port + "\t" + pw.left(5)},
        {"no command", port + "\t" + pw + "\t"},
        {"starts with TAB", "\t" + pw + "\tHELLO"},
        {"reply port 0", "0\t" + pw + "\tHELLO"},
        {"reply port negative", "-1\t" + pw + "\tHELLO"},
        {"reply port a word", "abc\t" + pw + "\tHELLO"},
        {"empty password field", port + "\t\tHELLO"},
        {"password not scrambled", port + "\t" + site.password().toUtf8() + "\tHELLO"},
        {"password under another key",
         port + "\t" + ScrambleText(site.password(), QStringLiteral("NotTheSiteKey123")).toLatin1() + "\tHELLO"},
        {"1025 bytes", port + "\t" + pw + "\tHELLO" + QByteArray(1025 - 7 - port.size() - pw.size(), ' ')},
        {"8000 bytes", port + "\t" + pw + "\tHELLO" + QByteArray(8000, 'x')},
        {"20000 bytes", QByteArray(20000, '\t')},
        {"T", port + "\t" + pw + "\tT"},
        {"O", port + "\t" + pw + "\tO"},
        {"comma", port + "\t" + pw + "\t,"},
    };
    for (const Case &c : dropped)
        EXPECT_TRUE(client.Dropped(c.datagram)) << c.what;

    // Accepted however the command is written, and with a new seed every time.
    const QString hello = HelloConnectionText(run.form->LocalAddress(), site.port(), QStringLiteral("master"),
                                              QStringLiteral("sa"), site.password());
    for (const char *command : {"hello", "  Hello \r\n", "H", "HELL", "HELLO,STARTUP"}) {
        client.Send(client.Request(QString::fromLatin1(command)));
        EXPECT_EQ(client.NextReply(), hello) << command;
    }
    client.Send(client.Request(QStringLiteral("HELLO")) + QByteArray("\0\tSTOP", 6)); // read up to the zero byte
    EXPECT_EQ(client.NextReply(), hello);
    for (const char *command : {"S", "st", "START"}) {
        client.Send(client.Request(QString::fromLatin1(command)));
        EXPECT_EQ(client.NextReply(), QStringLiteral("OK")) << command;
    }
    EXPECT_EQ(site.ServerPids().size(), 1) << "STARTUP while running starts no second server";

    // From another host (or another address of this machine than loopback): refused, even with the password.
    run.form->ServiceUDPDataReceived(client.Request(QStringLiteral("STOP")), QHostAddress(QStringLiteral("192.0.2.10")),
                                     quint16(client.port()));
    if (const std::optional<QHostAddress> other = OtherLocalAddress()) {
        TControlClient foreign(site, *other);
        ASSERT_TRUE(foreign.ok());
        foreign.Send(foreign.Request(QStringLiteral("STOP")));
        EXPECT_FALSE(foreign.NextReply(500).has_value());
    }
    EXPECT_TRUE(client.Dropped(QByteArray()));
    EXPECT_EQ(run.form->EngineState(), 2);
    EXPECT_TRUE(site.ServerAnswers());

    // A new password in the ini counts from the next datagram on.
    const QString old = site.password();
    site.ChangePassword(QStringLiteral("a-new-one"));
    EXPECT_TRUE(client.Dropped(client.Request(QStringLiteral("STOP"), old)));
    client.Send(client.Request(QStringLiteral("HELLO")));
    EXPECT_TRUE(client.NextReply()->endsWith(QStringLiteral(";Password=a-new-one")));
    // An ini whose password cannot be read drops every datagram.
    site.WriteIni({{QStringLiteral("SA Password"), QStringLiteral("plainword")}});
    client.Send(client.Request(QStringLiteral("HELLO")));
    EXPECT_FALSE(client.NextReply(500).has_value());
    EXPECT_TRUE(run.form->Engine()->IsRunning());
    EXPECT_TRUE(run.errors.isEmpty()) << run.Errors();
}

TEST(VantrelService, StopBeforeTheFirstAnswerLeavesTheServerAloneAndStartupStartsNoSecondOne)
{
    TVantrelSite site;
    site.WriteIni();
    TManagerRun run(site, 3600000); // no check within the test: the state stays where the commands put it
    ASSERT_TRUE(run.form->FormCreate()) << run.Errors();
    EXPECT_EQ(run.form->EngineState(), 0);
    const qint64 pid = run.ServerPid();
    ASSERT_GT(pid, 0);
    TControlClient client(site);
    client.Send(client.Request(QStringLiteral("STOP")));
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    EXPECT_EQ(run.form->EngineState(), 1);
    EXPECT_EQ(run.ServerPid(), pid);
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers(); }, kServerUp)) << "the server was left to come up";

    client.Send(client.Request(QStringLiteral("STARTUP")));
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    EXPECT_EQ(run.form->EngineState(), 2);
    EXPECT_EQ(run.ServerPid(), pid);
    EXPECT_EQ(site.ServerPids(), QList<qint64>{pid});
}

TEST(VantrelService, AKilledServerIsNoticedWithinTwoChecksAndStartedAgain)
{
    TVantrelSite site;
    site.WriteIni();
    TManagerRun run(site, 400);
    ASSERT_TRUE(run.form->FormCreate()) << run.Errors();
    ASSERT_TRUE(run.Answered()) << run.Errors();
    for (int round = 0; round < 2; ++round) {
        const qint64 pid = run.ServerPid();
        ASSERT_GT(pid, 0);
        const int passesAtKill = run.form->TimerPasses();
        ::kill(pid_t(pid), SIGKILL);
        int passesAtRestart = -1;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const qint64 now = run.ServerPid();
                if (now > 0 && now != pid && passesAtRestart < 0)
                    passesAtRestart = run.form->TimerPasses();
                return passesAtRestart >= 0;
            },
            60000))
            << "round " << round;
        EXPECT_LE(passesAtRestart - passesAtKill, 2) << "round " << round;
        ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers() && run.form->EngineState() == 2; }, kServerUp));
    }
    EXPECT_EQ(site.ServerPids().size(), 1);
    EXPECT_EQ(run.closedWith, -1);
    EXPECT_TRUE(run.errors.isEmpty()) << run.Errors();
}

TEST(VantrelService, AServerThatKeepsFailingAfterACrashIsReportedOnceAndTriedUntilItComesBack)
{
    TVantrelSite site;
    site.WriteIni();
    TManagerRun run(site, 200);
    ASSERT_TRUE(run.form->FormCreate()) << run.Errors();
    ASSERT_TRUE(run.Answered()) << run.Errors();
    const QString conf = site.dataFolder() + QStringLiteral("/postgresql.conf");
    ASSERT_TRUE(QFile::rename(conf, conf + QStringLiteral(".away")));
    ::kill(pid_t(run.ServerPid()), SIGKILL);
    ASSERT_TRUE(WaitUntil([&] { return !run.errors.isEmpty(); }, 60000));
    const int passes = run.form->TimerPasses();
    ASSERT_TRUE(WaitUntil([&] { return run.form->TimerPasses() >= passes + 10; }, 60000));
    ASSERT_EQ(run.errors.size(), 1) << run.Errors();
    EXPECT_TRUE(run.errors.first().startsWith(QStringLiteral("对不起，无法启动vantrel主服务程序！\r\n错误代码=")))
        << run.Errors();
    EXPECT_TRUE(run.errors.first().contains(QStringLiteral("\r\n命令行=") + run.form->Engine()->CommandLine()));
    EXPECT_TRUE(run.errors.first().contains(QStringLiteral("postgresql.conf"))) << run.Errors();
    EXPECT_EQ(run.closedWith, -1) << "the manager keeps going";
    ASSERT_TRUE(QFile::rename(conf + QStringLiteral(".away"), conf));
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers() && run.form->EngineState() == 2; }, kServerUp));
    EXPECT_EQ(site.ServerPids().size(), 1);
}

TEST(VantrelService, AStartThatCannotGoOnSaysWhyInTheManagersWords)
{
    struct Case {
        const char *what;
        std::function<void(TVantrelSite &)> prepare;
        bool created;  // FormCreate succeeds (the server fails afterwards)
        QString start; // the message starts so
        QString contains;
    };
    QTcpServer holder;
    const QString cannotStart = QStringLiteral("对不起，无法启动vantrel主服务程序！\r\n");
    const Case cases[] = {
        {"port in use",
         [&](TVantrelSite &site) {
             site.WriteIni();
             ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, quint16(site.port())));
         },
         false, QString(), QString()},
        {"data folder that is no cluster",
         [](TVantrelSite &site) {
             site.WriteIni();
             QDir().mkpath(site.dataFolder());
             QFile f(site.dataFolder() + QStringLiteral("/notes.txt"));
             f.open(QIODevice::WriteOnly);
         },
         false, cannotStart + QStringLiteral("错误代码=2\r\n命令行="), QStringLiteral("不是PostgreSQL数据库集群")},
        {"server that does not come up",
         [](TVantrelSite &site) {
             QString error;
             ASSERT_TRUE(site.InitCluster(&error)) << error.toStdString();
             site.WriteIni({{QStringLiteral("Server Options"),
                             QStringLiteral("-c no_such_setting_here=1 -k ") + site.file(QStringLiteral("run"))}});
         },
         true, cannotStart + QStringLiteral("错误代码=1\r\n命令行="), QStringLiteral("FATAL")},
        {"no password",
         [](TVantrelSite &site) {
             site.WriteIni({{QStringLiteral("SA Password"), QString()}});
         },
         false, cannotStart, QStringLiteral("vantrel.ini中没有设置SA Password。")},
        {"plain password",
         [](TVantrelSite &site) {
             site.WriteIni({{QStringLiteral("SA Password"), QStringLiteral("sa12")}});
         },
         false, cannotStart, QStringLiteral("SA Password不是用本机密钥加密的文本")},
        {"no key",
         [](TVantrelSite &site) {
             site.WriteIni({{QStringLiteral("Scramble Key"), QString()}});
         },
         false, cannotStart, QStringLiteral("没有Scramble Key")},
        {"port out of range",
         [](TVantrelSite &site) {
             site.WriteIni({{QStringLiteral("Socket Port"), QStringLiteral("70000")}});
         },
         false, cannotStart, QStringLiteral("Socket Port")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TVantrelSite site;
        c.prepare(site);
        const QString start = c.start.isEmpty() ? PortBusyText(site.port()) : c.start;
        TManagerRun run(site);
        EXPECT_EQ(run.form->FormCreate(), c.created);
        if (c.created) {
            ASSERT_TRUE(WaitUntil([&] { return run.closedWith >= 0; }, kServerUp));
        }
        ASSERT_EQ(run.errors.size(), 1) << run.Errors();
        EXPECT_TRUE(run.errors.first().startsWith(start)) << run.Errors();
        EXPECT_TRUE(run.errors.first().contains(c.contains)) << run.Errors();
        EXPECT_FALSE(run.errors.first().contains(site.password())) << "the password shows";
        EXPECT_EQ(run.closedWith, c.created ? 1 : -1);
        EXPECT_TRUE(site.ServerPids().isEmpty());
        holder.close();
    }
}

} // namespace
