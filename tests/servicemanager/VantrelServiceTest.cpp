// The running manager against a real PostgreSQL server each test makes: start, checks, control datagrams with
// the right and a wrong password, malformed datagrams, a crashed server, and the messages of a start that fails.
#include "DB/Engine/InstAdoOp.h"
#include "VantrelSite.h"
#include "servicemanager/EngineProbe.h"
#include "servicemanager/VantrelForm.h"
#include "util/TextScramble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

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
    // FormCreate, then the server's first answer.
    ::testing::AssertionResult StartedAndAnswered()
    {
        if (!form->FormCreate())
            return ::testing::AssertionFailure() << "FormCreate: " << Errors();
        if (!Answered())
            return ::testing::AssertionFailure() << "no answer: " << Errors();
        return ::testing::AssertionSuccess();
    }
    qint64 ServerPid() const { return form->Engine() ? form->Engine()->ProcessId() : 0; }
    std::string Errors() const { return errors.join(QStringLiteral(" | ")).toStdString(); }

    // Waits until n more checks have run.
    bool Passes(int n)
    {
        const int until = form->TimerPasses() + n;
        return WaitUntil([&] { return form->TimerPasses() >= until; }, 60000);
    }

    std::unique_ptr<TVantrelForm> form;
    QStringList errors, notes;
    int closedWith = -1;
};

// Makes the site's cluster with its password (serverPassword), then puts another password in the ini.
bool HideTheServersPassword(TVantrelSite &site, QString *serverPassword, QString *error)
{
    if (!site.InitCluster(error))
        return false;
    *serverPassword = site.password();
    site.ChangePassword(QStringLiteral("not-the-servers"));
    return true;
}

// HELLO's text is a connection string the program reads, and the program connects with it as it stands.
void ExpectHelloConnects(const std::optional<QString> &reply, const TVantrelSite &site, const QString &database)
{
    ASSERT_TRUE(reply.has_value()) << "no reply to HELLO";
    QString error;
    const std::optional<senvara::db::TConnectionParams> params = senvara::db::ParseConnectionString(*reply, &error);
    ASSERT_TRUE(params.has_value()) << error.toStdString();
    EXPECT_EQ(params->provider, senvara::db::TConnectionParams::Provider::PostgreSQL);
    EXPECT_EQ(params->host, QStringLiteral("127.0.0.1")) << "the address the server admits the login from here";
    EXPECT_EQ(params->port, site.port());
    EXPECT_EQ(params->database, database);
    EXPECT_EQ(params->userName, QStringLiteral("sa"));
    EXPECT_EQ(params->password, site.password());
    senvara::db::TInstAdoOp op;
    EXPECT_TRUE(op.ConnectTo(*reply, &error)) << error.toStdString();
}

// A server on the port that stalls: one that takes the connection and never says a word, and one that lets the SA
// log in and then never answers a statement. The check, and the making of the application database on the first
// answer, give up by their deadline and say so, so the manager's only thread goes on (the bound of the wait here
// only keeps a regression from hanging the test run).
TEST(EngineProbe, AServerThatStallsIsGivenUpAndSaidToGiveNoAnswer)
{
    using TCall = std::function<bool(const TEngineLogin &, QString *)>;
    const struct {
        const char *what;
        TCall call;
    } calls[] = {
        {"the check", [](const TEngineLogin &login, QString *error) { return ProbeEngine(login, error, 1000); }},
        {"the application database",
         [](const TEngineLogin &login, QString *error) {
             return EnsureDatabase(login, QStringLiteral("工地库"), error, 1000);
         }},
    };
    const struct {
        const char *what;
        bool logsIn;
    } servers[] = {{"accepts and never answers", false}, {"accepts the login and stalls", true}};
    for (const auto &call : calls)
        for (const auto &c : servers) {
            SCOPED_TRACE(std::string(call.what) + ", " + c.what);
            const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(listener, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof address;
            ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
            ASSERT_EQ(::listen(listener, 4), 0);
            ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
            std::atomic<bool> done{false};
            // the stalled server: it reads what comes and, when it lets the login in, answers the start-up only
            std::thread server([&] {
                int peer = -1;
                while (peer < 0 && !done) {
                    pollfd ready{listener, POLLIN, 0};
                    if (::poll(&ready, 1, 50) > 0)
                        peer = ::accept(listener, nullptr, nullptr);
                }
                if (peer < 0)
                    return;
                const auto readAll = [peer](char *into, size_t n) {
                    for (size_t got = 0; got < n;) {
                        const ssize_t r = ::recv(peer, into + got, n - got, 0);
                        if (r <= 0)
                            return false;
                        got += size_t(r);
                    }
                    return true;
                };
                // an encryption request (8 bytes) is refused with "N"; then the start-up packet
                bool ok = c.logsIn;
                while (ok) {
                    unsigned char head[4];
                    ok = readAll(reinterpret_cast<char *>(head), 4);
                    const uint32_t size =
                        uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
                    std::string body(size > 4 ? size - 4 : 0, '\0');
                    ok = ok && size >= 8 && size < 10000 && readAll(body.data(), body.size());
                    if (!ok)
                        break;
                    if (size == 8) {
                        ok = ::send(peer, "N", 1, MSG_NOSIGNAL) == 1;
                        continue;
                    }
                    // AuthenticationOk, then ReadyForQuery (idle): the login is in
                    const char in[] = {'R', 0, 0, 0, 8, 0, 0, 0, 0, 'Z', 0, 0, 0, 5, 'I'};
                    ::send(peer, in, sizeof in, MSG_NOSIGNAL);
                    break;
                }
                while (!done)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ::close(peer);
            });
            // the check on a thread of its own, so that a check that never returns fails instead of hanging the run
            auto outcome = std::make_shared<std::promise<std::pair<bool, QString>>>();
            std::future<std::pair<bool, QString>> result = outcome->get_future();
            const TEngineLogin login{ntohs(address.sin_port), QStringLiteral("sa"), QStringLiteral("secret")};
            std::thread([outcome, login, check = call.call] {
                QString error;
                const bool ok = check(login, &error);
                outcome->set_value({ok, error});
            }).detach();
            const bool returned = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
            done = true;
            server.join();
            ::close(listener);
            ASSERT_TRUE(returned) << "the check waited for the stalled server";
            const auto [ok, error] = result.get();
            EXPECT_FALSE(ok);
            EXPECT_TRUE(error.contains(QStringLiteral("没有回应"))) << error.toStdString();
        }
}

TEST(VantrelService, EveryCommandActsWithTheRightPasswordOnlyAndTheManagerMakesItsClusterAndDatabase)
{
    TVantrelSite site;
    site.WriteIni(
        {{QStringLiteral("AutoRun"), QStringLiteral("1")}, {QStringLiteral("App Database"), QStringLiteral("工地库")}});
    TManagerRun run(site);
    ASSERT_TRUE(run.StartedAndAnswered());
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

    EXPECT_TRUE(client.Dropped(client.Request(QStringLiteral("HELLO"), wrong)));
    client.Send(client.Request(QStringLiteral("HELLO")));
    ExpectHelloConnects(client.NextReply(), site, QStringLiteral("工地库"));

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
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers() && run.form->EngineState() == 2; }, kServerUp));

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
    ASSERT_TRUE(run.StartedAndAnswered());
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

    // Accepted however the command is written, and with a new seed every time; 1024 bytes are still a request.
    client.Send(client.Request(QStringLiteral("HELLO")));
    const std::optional<QString> hello = client.NextReply();
    ExpectHelloConnects(hello, site, QStringLiteral("senvara"));
    const QByteArray hello1024 = port + "\t" + pw + "\tHELLO" + QByteArray(1024 - 7 - port.size() - pw.size(), ' ');
    ASSERT_EQ(hello1024.size(), 1024);
    for (const QByteArray &request : QList<QByteArray>{
             client.Request(QStringLiteral("hello")), client.Request(QStringLiteral("  Hello \r\n")),
             client.Request(QStringLiteral("H")), client.Request(QStringLiteral("HELL")),
             client.Request(QStringLiteral("HELLO,STARTUP")),
             // read up to the zero byte
             QByteArray(client.Request(QStringLiteral("HELLO")) + QByteArray("\0\tSTOP", 6)), hello1024}) {
        client.Send(request);
        EXPECT_EQ(client.NextReply(), hello) << request.toStdString();
    }
    for (const char *command : {"S", "st", "START"}) {
        client.Send(client.Request(QString::fromLatin1(command)));
        EXPECT_EQ(client.NextReply(), QStringLiteral("OK")) << command;
    }
    EXPECT_EQ(site.ServerPids().size(), 1) << "STARTUP while running starts no second server";

    // From another host: refused, even with the password.
    run.form->ServiceUDPDataReceived(client.Request(QStringLiteral("STOP")), QHostAddress(QStringLiteral("192.0.2.10")),
                                     quint16(client.port()));
    EXPECT_TRUE(client.Dropped(QByteArray()));
    EXPECT_EQ(run.form->EngineState(), 2);
    EXPECT_TRUE(site.ServerAnswers());

    // A new password, and a new key, in the ini count from the next datagram on; the reply is scrambled under
    // the key of the request.
    const QString oldPassword = site.password();
    site.ChangePassword(QStringLiteral("a-new-one"));
    EXPECT_TRUE(client.Dropped(client.Request(QStringLiteral("STOP"), oldPassword)));
    client.Send(client.Request(QStringLiteral("HELLO")));
    EXPECT_TRUE(client.NextReply()->endsWith(QStringLiteral(";Password=a-new-one")));
    const QByteArray oldRequest = client.Request(QStringLiteral("STOP"));
    site.ChangeKey("Another-Key-4567");
    EXPECT_TRUE(client.Dropped(oldRequest));
    client.Send(client.Request(QStringLiteral("HELLO")));
    EXPECT_TRUE(client.NextReply()->endsWith(QStringLiteral(";Password=a-new-one")));
    EXPECT_TRUE(run.errors.isEmpty()) << run.Errors();

    // An ini whose password cannot be read drops every datagram, and the administrator is told once.
    site.WriteIni({{QStringLiteral("SA Password"), QStringLiteral("plainword")}});
    for (int i = 0; i < 3; ++i) {
        client.Send(client.Request(QStringLiteral("HELLO")));
        EXPECT_FALSE(client.NextReply(500).has_value());
    }
    EXPECT_TRUE(run.form->Engine()->IsRunning());
    ASSERT_EQ(run.errors.size(), 1) << run.Errors();
    EXPECT_TRUE(run.errors.first().startsWith(PasswordStateText(TPasswordState::Unreadable))) << run.Errors();
    EXPECT_FALSE(run.errors.first().contains(QStringLiteral("plainword")));
    // Readable again: answered again, and a later fault is told again.
    site.WriteIni();
    client.Send(client.Request(QStringLiteral("HELLO")));
    EXPECT_TRUE(client.NextReply().has_value());
    site.WriteIni({{QStringLiteral("Scramble Key"), QString()}});
    client.Send(client.Request(QStringLiteral("HELLO")));
    EXPECT_FALSE(client.NextReply(500).has_value());
    ASSERT_EQ(run.errors.size(), 2) << run.Errors();
    EXPECT_TRUE(run.errors.last().startsWith(PasswordStateText(TPasswordState::NoKey))) << run.Errors();
}

TEST(VantrelService, TheControlPortIsOnLoopbackOnlyAndDatagramsFromOtherAddressesAreRefused)
{
    const std::optional<QHostAddress> other = OtherLocalAddress();
    if (!other)
        GTEST_SKIP() << "this machine has no IPv4 address besides loopback to send from or to";
    TVantrelSite site;
    QString error;
    ASSERT_TRUE(site.InitCluster(&error)) << error.toStdString();
    site.WriteIni();
    TManagerRun run(site);
    ASSERT_TRUE(run.StartedAndAnswered());
    TControlClient client(site);
    ASSERT_TRUE(client.ok());
    // To this machine's other address: nothing listens there.
    client.Send(client.Request(QStringLiteral("HELLO")), *other);
    EXPECT_FALSE(client.NextReply(1000).has_value());
    // From it to loopback: refused, even with the password.
    TControlClient foreign(site, *other);
    ASSERT_TRUE(foreign.ok());
    foreign.Send(foreign.Request(QStringLiteral("STOP")));
    foreign.Send(foreign.Request(QStringLiteral("HELLO")));
    EXPECT_FALSE(foreign.NextReply(1000).has_value());
    client.Send(client.Request(QStringLiteral("HELLO")));
    ExpectHelloConnects(client.NextReply(), site, QStringLiteral("senvara"));
    EXPECT_EQ(run.form->EngineState(), 2);
    EXPECT_EQ(site.ServerPids().size(), 1);
}

TEST(VantrelService, EveryCheckThatHasNotReachedTheServerSetsOneAndTheFirstAnswerPassRunsOnce)
{
    // The ini's password is not the server's: the checks cannot log in until it is put right.
    TVantrelSite site;
    QString right, error;
    ASSERT_TRUE(HideTheServersPassword(site, &right, &error)) << error.toStdString();
    const QString entry =
        TAutoStart(true, site.file(QStringLiteral("units"))).EntryPath(QStringLiteral("Test %1").arg(site.port()));
    const auto writeEntry = [&] {
        QDir().mkpath(QFileInfo(entry).absolutePath());
        QFile f(entry);
        return f.open(QIODevice::WriteOnly) && f.write("[Unit]\n") > 0;
    };
    ASSERT_TRUE(writeEntry()); // "AutoRun" is 0: the first answer removes it
    TManagerRun run(site, 200);
    ASSERT_TRUE(run.form->FormCreate()) << run.Errors();
    EXPECT_EQ(run.form->EngineState(), 0);
    const qint64 pid = run.ServerPid();
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers(right); }, kServerUp));
    ASSERT_TRUE(run.Passes(2));
    EXPECT_EQ(run.form->EngineState(), 1);
    EXPECT_TRUE(QFileInfo::exists(entry));

    TControlClient client(site);
    ASSERT_TRUE(client.ok());
    // STARTUP sets 2 at once (handed over directly, so that no check runs in between) and starts no second
    // server; the next check sets 1 again.
    run.form->ServiceUDPDataReceived(client.Request(QStringLiteral("STARTUP")), QHostAddress::LocalHost,
                                     quint16(client.port()));
    EXPECT_EQ(run.form->EngineState(), 2);
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    ASSERT_TRUE(run.Passes(1));
    EXPECT_EQ(run.form->EngineState(), 1);
    // STOP at 1 answers and leaves the server alone.
    run.form->ServiceUDPDataReceived(client.Request(QStringLiteral("STOP")), QHostAddress::LocalHost,
                                     quint16(client.port()));
    EXPECT_EQ(run.form->EngineState(), 1);
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    ASSERT_TRUE(run.Passes(2));
    EXPECT_EQ(site.ServerPids(), QList<qint64>{pid});
    EXPECT_EQ(run.closedWith, -1);

    // The right password in the ini: the next datagram takes it, the next check reaches the server, and the
    // first-answer pass makes the application database and removes the entry.
    site.ChangePassword(right);
    client.Send(client.Request(QStringLiteral("HELLO")));
    EXPECT_TRUE(client.NextReply().has_value());
    ASSERT_TRUE(WaitUntil([&] { return run.form->EngineState() == 2; }, 60000)) << run.Errors();
    EXPECT_FALSE(QFileInfo::exists(entry));
    client.Send(client.Request(QStringLiteral("HELLO")));
    ExpectHelloConnects(client.NextReply(), site, QStringLiteral("senvara"));

    // It does not run again: not after a crash, not after STOP and STARTUP.
    ASSERT_TRUE(writeEntry());
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(WaitUntil(
        [&] { return run.ServerPid() != pid && run.form->EngineState() == 2 && site.ServerAnswers(); }, kServerUp));
    client.Send(client.Request(QStringLiteral("STOP")));
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    ASSERT_TRUE(WaitUntil([&] { return site.ServerPids().isEmpty(); }, 30000));
    // a second STOP finds nothing to stop, and says so
    client.Send(client.Request(QStringLiteral("STOP")));
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    EXPECT_TRUE(run.notes.contains(QStringLiteral("收到STOP命令：数据库服务器未在运行，无需停止。")))
        << run.notes.join(QStringLiteral(" | ")).toStdString();
    client.Send(client.Request(QStringLiteral("STARTUP")));
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    ASSERT_TRUE(
        WaitUntil([&] { return site.ServerAnswers() && run.Passes(1) && run.form->EngineState() == 2; }, kServerUp));
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(run.errors.isEmpty()) << run.Errors();
}

TEST(VantrelService, StopBeforeTheFirstAnswerLeavesTheServerAloneAndStartupStartsNoSecondOne)
{
    TVantrelSite site;
    QString error;
    ASSERT_TRUE(site.InitCluster(&error)) << error.toStdString();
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
    // the sender was told "OK": the log says the command came and why nothing was stopped
    EXPECT_TRUE(run.notes.contains(QStringLiteral("收到STOP命令：数据库服务器尚未应答（正在启动或连接），未停止。")))
        << run.notes.join(QStringLiteral(" | ")).toStdString();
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
    QString error;
    ASSERT_TRUE(site.InitCluster(&error)) << error.toStdString();
    site.WriteIni();
    TManagerRun run(site, 400);
    ASSERT_TRUE(run.StartedAndAnswered());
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
    QString error;
    ASSERT_TRUE(site.InitCluster(&error)) << error.toStdString();
    site.WriteIni();
    TManagerRun run(site, 200);
    ASSERT_TRUE(run.StartedAndAnswered());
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

TEST(VantrelService, AServerStoppedBeforeItEverAnsweredThatFailsWhenWokenLeavesTheManagerRunning)
{
    // The checks never log in (the ini's password is not the server's), so the server never counts as answered.
    TVantrelSite site;
    QString right, error;
    ASSERT_TRUE(HideTheServersPassword(site, &right, &error)) << error.toStdString();
    TManagerRun run(site, 200);
    ASSERT_TRUE(run.form->FormCreate()) << run.Errors();
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers(right); }, kServerUp));
    TControlClient client(site);
    ASSERT_TRUE(client.ok());
    // STARTUP then STOP with no check in between: the state is 2, so STOP ends the server.
    for (const QString &command : {QStringLiteral("STARTUP"), QStringLiteral("STOP")})
        run.form->ServiceUDPDataReceived(client.Request(command), QHostAddress::LocalHost, quint16(client.port()));
    ASSERT_TRUE(WaitUntil([&] { return site.ServerPids().isEmpty(); }, 30000));
    // Woken with a broken configuration: the start fails, is tried again at the checks and reported once; the
    // manager goes on and the server comes up once the configuration is back.
    const QString conf = site.dataFolder() + QStringLiteral("/postgresql.conf");
    ASSERT_TRUE(QFile::rename(conf, conf + QStringLiteral(".away")));
    client.Send(client.Request(QStringLiteral("STARTUP")));
    EXPECT_EQ(client.NextReply(), QStringLiteral("OK"));
    ASSERT_TRUE(WaitUntil([&] { return !run.errors.isEmpty(); }, 60000));
    ASSERT_TRUE(run.Passes(5));
    EXPECT_EQ(run.errors.size(), 1) << run.Errors();
    EXPECT_TRUE(run.errors.first().contains(QStringLiteral("postgresql.conf"))) << run.Errors();
    EXPECT_EQ(run.closedWith, -1) << "the manager closed";
    ASSERT_TRUE(QFile::rename(conf + QStringLiteral(".away"), conf));
    ASSERT_TRUE(WaitUntil([&] { return site.ServerAnswers(right); }, kServerUp));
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
        {"server programs not found",
         [](TVantrelSite &site) {
             QString error;
             ASSERT_TRUE(site.InitCluster(&error)) << error.toStdString();
             site.WriteIni({{QStringLiteral("Server Folder"), site.file(QStringLiteral("no-such-folder"))}});
         },
         false, cannotStart + QStringLiteral("错误代码=%1\r\n命令行=").arg(ENOENT),
         QStringLiteral("找不到PostgreSQL服务器程序postgres")},
        {"server program not executable",
         [](TVantrelSite &site) {
             QString error;
             ASSERT_TRUE(site.InitCluster(&error)) << error.toStdString();
             QDir().mkpath(site.file(QStringLiteral("bin")));
             QFile f(site.file(QStringLiteral("bin/postgres")));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             site.WriteIni({{QStringLiteral("Server Folder"), site.file(QStringLiteral("bin"))}});
         },
         false, cannotStart + QStringLiteral("错误代码=%1\r\n命令行=").arg(EACCES),
         QStringLiteral("找不到PostgreSQL服务器程序postgres")},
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
