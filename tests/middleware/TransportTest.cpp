// The transport: frame reassembly on both channels, the pool of task connections (reuse, idle sweep, refused
// connections, stale connections) and task exchanges against the test peer's faults.
#include "DB/Engine/InstAdoOp.h"
#include "PeerConnection.h"
#include "middleware/FrameReader.h"
#include "middleware/Parcel.h"
#include "middleware/Sockets.h"
#include "middleware/SystemHelpers.h"
#include "support/MiddlewarePeer.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace senvara::middleware;
using testpeer::MiddlewarePeer;
using testpeer::PeerParcel;

namespace {

using Channel = MiddlewarePeer::Channel;
using middlewaretest::kLoopback;

// Frames and invalid headers that a reader makes of pieces fed one after the other.
QStringList Read(TFrameReader reader, const QList<QByteArray> &pieces)
{
    QStringList seen;
    for (const QByteArray &piece : pieces) {
        reader.Append(piece.constData(), piece.size());
        QByteArray frame;
        for (TFrameReader::TResult r; (r = reader.Next(frame)) != TFrameReader::TResult::NeedMore;)
            seen << (r == TFrameReader::TResult::Frame ? QString::fromLatin1(frame) : QStringLiteral("<invalid>"));
    }
    return seen;
}

QList<QByteArray> OneByOne(const QByteArray &bytes)
{
    QList<QByteArray> pieces;
    for (char c : bytes)
        pieces << QByteArray(1, c);
    return pieces;
}

// A port on loopback where nothing listens.
int ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A task request with a valid header for the peer's account (not logged in).
QByteArray TaskRequest(const MiddlewarePeer &peer, int taskId)
{
    const QByteArray &key = peer.options().transferKey;
    PeerParcel p;
    p.addEnc("SystemFlag", QStringLiteral("Task_Request"), key);
    p.addEnc("RequestUserId", peer.options().userId + QStringLiteral("@Abs_Root_Node"), key);
    p.addEnc("_Admin_Id", peer.options().userId, key);
    p.addEnc("_Admin_Password", peer.options().password, key);
    p.addI32("TaskId", taskId);
    return p.framed();
}

struct FakeClock {
    qint64 ms = 1000000;
    TClock clock()
    {
        return [this] { return ms; };
    }
};

// The test peer's task port and a pool of connections to it on a clock that moves only when told.
class PeerPool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.start()); }
    bool Task(int taskId, int timeoutSeconds = 5)
    {
        return CommitTaskTo(kLoopback, peer.port(Channel::Task), TaskRequest(peer, taskId), reply, timeoutSeconds, {},
                            &pool);
    }
    bool ReplyOk() const
    {
        const auto parsed = PeerParcel::parse(reply);
        return parsed && parsed->flag("ProcessResult");
    }

    MiddlewarePeer peer;
    FakeClock clock;
    TSocketPool pool{clock.clock()};
    QByteArray reply;
};

} // namespace

TEST(FrameReader, TaskChannel)
{
    struct Case {
        const char *what;
        QList<QByteArray> pieces;
        QStringList seen;
    };
    const QStringList hello{QStringLiteral("hello")}, invalid{QStringLiteral("<invalid>")};
    const Case cases[] = {
        {"whole", {"5\rhello"}, hello},
        {"one byte at a time", OneByOne("5\rhello"), hello},
        {"bytes after the frame stay out of it", {"5\rhelloEXTRA"}, hello},
        {"twenty digits", {"00000000000000000005\rhello"}, hello},
        {"twenty-one digits", {"000000000000000000005\rhello"}, invalid},
        {"no CR in the first 21 bytes", {"1234567890", "12345678901"}, invalid},
        {"length 0", {"0\rx"}, invalid},
        {"negative", {"-5\rhello"}, invalid},
        {"not a number", {"abc\rhello"}, invalid},
        {"above 33554432", {"33554433\r"}, invalid},
        {"33554432 is allowed, the data still to come", {"33554432\rsome"}, {}},
        {"CR first", {"\rhello"}, invalid},
        {"a blank before the digits", {" 5\rhello"}, invalid},
        {"not yet complete", {"5\rhel"}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Read(TFrameReader::ForTasks(), c.pieces), c.seen) << c.what;
    }
}

TEST(FrameReader, MessageChannel)
{
    struct Case {
        const char *what;
        QList<QByteArray> pieces;
        QStringList seen;
    };
    const Case cases[] = {
        {"two frames in one read", {"3\rone3\rtwo"}, {"one", "two"}},
        {"a frame and the start of the next", {"3\rone3\rtw", "o"}, {"one", "two"}},
        {"one byte at a time", OneByOne("3\rone3\rtwo"), {"one", "two"}},
        {"a trimmed length", {" 3 \rone"}, {"one"}},
        {"32 bytes without CR wait", {QByteArray(32, '1')}, {}},
        {"33 bytes without CR", {QByteArray(33, '1')}, {"<invalid>"}},
        {"length 0, then a good frame in a later read", {"0\rjunk", "3\rnew"}, {"<invalid>", "new"}},
        {"not a number discards what followed in the same read", {"x\r3\rone"}, {"<invalid>"}},
        {"above 33554432", {"33554433\r"}, {"<invalid>"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Read(TFrameReader::ForMessages(), c.pieces), c.seen) << c.what;
    }
}

TEST_F(PeerPool, ReusesAfterTwoSecondsAndSweepsIdleConnections)
{
    ASSERT_TRUE(Task(7));
    clock.ms += 1000; // within 2 seconds of the release: a second connection
    ASSERT_TRUE(Task(7));
    clock.ms += 2000; // 3 seconds after the first release: the first connection again
    ASSERT_TRUE(Task(7));
    EXPECT_EQ(peer.accepted(Channel::Task), 2);
    const auto received = peer.received();
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[2].connection, 1);
    EXPECT_TRUE(ReplyOk());

    // Idle 29 seconds: kept. Idle 30: closed; the array shrinks only from its end.
    const int lent =
        pool.Acquire(kLoopback, peer.port(Channel::Task), 8); // both others were released within 2 seconds: a third
    ASSERT_GE(lent, 0);
    clock.ms += 29000;
    pool.Sweep();
    ASSERT_EQ(pool.Records().size(), 3);
    EXPECT_TRUE(pool.Records()[0].Connected) << "released 29 seconds ago";
    EXPECT_FALSE(pool.Records()[1].Connected) << "released 31 seconds ago";
    clock.ms += 1000;
    pool.Sweep();
    ASSERT_EQ(pool.Records().size(), 3) << "the lent record at the end keeps the closed ones before it";
    EXPECT_FALSE(pool.Records()[0].Connected || pool.Records()[1].Connected);
    EXPECT_TRUE(pool.Records()[2].InUse);
    pool.Release(lent);
    clock.ms += 30000;
    pool.Sweep();
    EXPECT_TRUE(pool.Records().isEmpty());
}

TEST(SocketPool, RefusedConnectionLeavesNoLentRecord)
{
    TSocketPool pool;
    EXPECT_EQ(pool.Acquire(kLoopback, ClosedPort(), 8), -1);
    EXPECT_EQ(pool.Acquire(QStringLiteral("localhost"), 5881, 8), -1) << "names are not resolved here";
    for (const TSocketRecord &r : pool.Records()) {
        EXPECT_FALSE(r.InUse || r.Connected);
    }
    QByteArray reply;
    EXPECT_FALSE(CommitTaskTo(kLoopback, ClosedPort(), QByteArray("8\r" + QByteArray(8, '\0')), reply, 5, {}, &pool));
}

// A host that never answers (its handshakes are dropped) is given up after the pool's 5-second connect limit,
// and leaves no lent record behind.
TEST(SocketPool, GivesUpOnAHostThatNeverAnswers)
{
    middlewaretest::TSilentPort silent;
    ASSERT_NE(silent.Port(), 0) << "no loopback port that ignores connections could be set up";
    TSocketPool pool;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(pool.Acquire(kLoopback, silent.Port(), 8), -1);
    EXPECT_GE(t.elapsed(), 4900) << "not before the connect limit";
    EXPECT_LT(t.elapsed(), 30000) << "the limit ends the wait, not the system's own connect time-out";
    for (const TSocketRecord &r : pool.Records()) {
        EXPECT_FALSE(r.InUse || r.Connected);
    }
}

TEST_F(PeerPool, StaleConnectionIsConnectedAnew)
{
    // The node closes the connection after its reply; the pool must not lend the closed connection again.
    peer.setTaskFault(MiddlewarePeer::TaskFault::CloseAfterReply);
    ASSERT_TRUE(Task(7));
    peer.setTaskFault(MiddlewarePeer::TaskFault::None);
    for (int i = 0; i < 1000 && peer.openConnections(Channel::Task) > 0; ++i) // the close follows the reply
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    clock.ms += 3000;
    ASSERT_TRUE(Task(8));
    EXPECT_TRUE(ReplyOk());
    EXPECT_EQ(peer.accepted(Channel::Task), 2);
}

// The clock stands still: every exchange takes a connection of its own, the last record.
TEST_F(PeerPool, FaultsOfTheNode)
{
    using Fault = MiddlewarePeer::TaskFault;
    struct Case {
        const char *what;
        Fault fault;
        QByteArray lengthText;
        bool ok;
    };
    const Case cases[] = {
        {"a plain reply", Fault::None, {}, true},
        {"a reply in one-byte pieces", Fault::OneBytePieces, {}, true},
        {"a reply with bytes after it", Fault::ExtraBytes, {}, true},
        {"an empty parcel (a valid frame)", Fault::EmptyParcel, {}, true},
        {"length 0", Fault::BadLength, "0", false},
        {"negative length", Fault::BadLength, "-5", false},
        {"not a number", Fault::BadLength, "abc", false},
        {"above 33554432", Fault::BadLength, "33554433", false},
        {"no CR within 21 bytes", Fault::BadLength, "0000000000000000000001", false},
        {"CR first", Fault::BadLength, "", false},
        {"a close in the middle of the reply", Fault::CloseMidReply, {}, false},
        {"no answer", Fault::NoAnswer, {}, false},
    };
    for (const Case &c : cases) {
        peer.setTaskFault(c.fault, c.lengthText);
        const bool ok = Task(7, 1);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (ok && c.fault != Fault::EmptyParcel) {
            EXPECT_TRUE(ReplyOk()) << c.what;
        }
        for (const TSocketRecord &r : pool.Records()) {
            EXPECT_FALSE(r.InUse) << c.what << ": every connection is given back";
        }
        ASSERT_FALSE(pool.Records().isEmpty());
        EXPECT_EQ(pool.Records().back().Connected, ok) << c.what << ": a failed connection is closed";
    }
}

TEST(TaskExchange, StopsWhenTheWatchedConnectionDrops)
{
    MiddlewarePeer peer;
    ASSERT_TRUE(peer.start());
    peer.setTaskFault(MiddlewarePeer::TaskFault::NoAnswer);
    TSocketPool pool;
    std::atomic<bool> connected{true};
    std::thread drop([&connected] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        connected = false;
    });
    QElapsedTimer t;
    t.start();
    QByteArray reply;
    EXPECT_FALSE(CommitTaskTo(
        kLoopback, peer.port(Channel::Task), TaskRequest(peer, 7), reply, 30, [&connected] { return connected.load(); },
        &pool));
    drop.join();
    EXPECT_LT(t.elapsed(), 20000) << "the 30-second time-out did not have to run out";
}

// The threads of this process, by their ids.
QSet<QString> Threads()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return {ids.cbegin(), ids.cend()};
}

// Whether the thread sleeps (state S in its stat: it has run up to a wait and waits there).
bool Asleep(const QString &thread)
{
    QFile f(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    const qsizetype end = stat.lastIndexOf(')'); // the name in parentheses may hold anything
    return end > 0 && stat.mid(end + 2, 1) == "S";
}

TEST(ThreadTimer, CallsOnItsThreadAfterAFullInterval)
{
    std::atomic<int> calls{0};
    std::atomic<bool> otherThread{false};
    const auto caller = std::this_thread::get_id();
    const QSet<QString> before = Threads();
    TThreadTimer timer(20, 1, [&](int tag) {
        EXPECT_EQ(tag, 1);
        otherThread = std::this_thread::get_id() != caller;
        ++calls;
    });
    // The timer's thread is left to run until it sleeps: had it started enabled, its first pass (a full interval
    // since tick 0 has long passed) would have called before it went to sleep.
    const QSet<QString> started = Threads() - before;
    ASSERT_EQ(started.size(), 1);
    for (int i = 0; i < 2500 && !Asleep(*started.cbegin()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(Asleep(*started.cbegin())) << "the timer's thread never went to sleep";
    EXPECT_EQ(calls, 0) << "it starts disabled";
    timer.SetEnabled(true);
    for (int i = 0; i < 500 && calls < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(calls, 3);
    EXPECT_TRUE(otherThread);
    timer.SetEnabled(false);
    const int after = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(calls, after + 1);
}

// The timer's clock is the test's: it stands still unless moved, so each call shows exactly when it was due.
TEST(ThreadTimer, NeverSoonerThanAFullInterval)
{
    std::atomic<qint64> now{5000};
    std::atomic<int> calls{0};
    std::atomic<int> looks{0}; // the timer's thread's looks at the clock (counted before it reads the time)
    const auto test = std::this_thread::get_id();
    TThreadTimer timer(
        20, 1, [&calls](int) { ++calls; },
        [&now, &looks, test] {
            if (std::this_thread::get_id() != test)
                ++looks;
            return now.load();
        });
    // The count once a call that is due has come (or 5 s passed), or once the timer's thread has looked at the
    // clock twice since it moved: at the first look it decided whether a call was due (and made it), the second
    // look came after that.
    const auto due = [&calls](int n) {
        for (int i = 0; i < 2500 && calls < n; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return calls.load();
    };
    const auto notDue = [&calls, &looks] {
        const int seen = looks.load();
        for (int i = 0; i < 2500 && looks.load() < seen + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_GE(looks.load(), seen + 2) << "the timer's thread stopped looking at its clock";
        return calls.load();
    };
    timer.SetEnabled(true);
    now += 19;
    EXPECT_EQ(notDue(), 0) << "19 ms after enabling";
    now += 1;
    EXPECT_EQ(due(1), 1) << "one full interval after enabling";
    now += 19;
    EXPECT_EQ(notDue(), 1) << "19 ms after the call";
    now += 1;
    EXPECT_EQ(due(2), 2);
    // Enabling again starts a full interval, however long the timer was off.
    timer.SetEnabled(false);
    now += 100000;
    timer.SetEnabled(true);
    EXPECT_EQ(notDue(), 2) << "just enabled";
    now += 20;
    EXPECT_EQ(due(3), 3);
    EXPECT_EQ(notDue(), 3);
}

TEST(MiddlewareHelpers, WaitsNamesAndAdapters)
{
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    WaitWithMessages(0);
    EXPECT_FALSE(fired) << "a wait of 0 ms returns without processing anything";
    WaitWithMessages(30);
    EXPECT_TRUE(fired);

    QString address;
    EXPECT_TRUE(ResolveHostAddress(QStringLiteral("localhost"), address));
    EXPECT_EQ(address, kLoopback);
    EXPECT_FALSE(ResolveHostAddress(QStringLiteral("no-such-host.invalid"), address));
    EXPECT_FALSE(ResolveHostAddress(QString(), address));
    EXPECT_TRUE(GetMacAddress(QStringLiteral("203.0.113.77")).isEmpty()) << "no adapter has that address";
}

// A wait for the node inside a transaction of the window's thread handles no event: it only sleeps out its time,
// seeing what the connection's threads finish meanwhile; what came for the window (a timer) waits for the first
// wait after the commit.
TEST(MiddlewareHelpers, AWaitInsideATransactionHandlesNoEvent)
{
    testenv::TestDatabase database(testenv::Backend::SQLite);
    SENVARA_REQUIRE_DB(database);
    senvara::db::TInstAdoOp op;
    ASSERT_TRUE(op.ConnectTo(database.connectionString()));
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });

    ASSERT_EQ(op.BeginTrans(), 1);
    WaitWithMessages(30);
    EXPECT_FALSE(WaitWithMessagesUntil([&fired] { return fired; }, 30));
    EXPECT_FALSE(fired);
    std::atomic<bool> replied = false;
    std::thread connection([&replied] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        replied = true;
    });
    EXPECT_TRUE(WaitWithMessagesUntil([&replied] { return replied.load(); }, 10000));
    connection.join();
    EXPECT_FALSE(fired);
    ASSERT_TRUE(op.CommitTrans());

    WaitWithMessages(30);
    EXPECT_TRUE(fired);
}
