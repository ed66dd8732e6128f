// Task calls: the header of every task request, where a task goes (own node, root, nodes of the root's tree,
// addressing), a task's round trip, and the retrying exchange of file blocks.
#include "PeerConnection.h"
#include "middleware/Parcel.h"
#include "middleware/TaskCalls.h"
#include "platform/core/MessagePresenter.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace senvara::middleware;
using namespace middlewaretest;

namespace {

testpeer::PeerOptions UserNodeOptions()
{
    testpeer::PeerOptions o;
    o.userNodeId = QStringLiteral("user#root");
    return o;
}

// A user node "user#root" found through the root, both played by one peer.
class TaskCallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start());
        peer.addAddress(QStringLiteral("user#root"), kLoopback, peer.port(Channel::Message), peer.port(Channel::Task));
        SetUpFor(c, peer, pool);
        c.SetUserNodeMsgPort(1); // the root's addressing answer tells the real one
    }

    // A task parcel with its header, sent; the reply's byte form in reply.
    bool Commit(const QString &target, int taskId, int timeoutSeconds = 5)
    {
        TParcel p;
        PutTaskHeader(c, target, p, taskId);
        p.PutString("SQLCommand", QStringLiteral("select 1"));
        return CommitTask(c, target, p, reply, timeoutSeconds);
    }

    QStringList LastTaskNames() const
    {
        QStringList names;
        const auto tasks = peer.received(Channel::Task);
        if (!tasks.isEmpty())
            for (const testpeer::PeerField &f : tasks.back().fields)
                names << QString::fromLatin1(f.name);
        return names;
    }

    QString Enc(const PeerParcel &p, const char *name) const
    {
        return p.enc(name, peer.options().transferKey).value_or(QString());
    }

    senvara::platform::TScriptedPresenterScope presenter;
    MiddlewarePeer peer{UserNodeOptions()};
    TSocketPool pool;
    TUserConnection c;
    QByteArray reply;
};

} // namespace

TEST_F(TaskCallTest, HeaderBeforeAndAfterLogin)
{
    peer.onTask(54, [this](const PeerParcel &request) {
        PeerParcel r;
        r.addBool("ProcessResult", true).addText("ReturnValue", QStringLiteral("得到 ") + request.text("SQLCommand"));
        return r.addEnc("Echo", QStringLiteral("回声"), peer.options().transferKey);
    });
    ASSERT_TRUE(c.Connect()) << c.LastErrorText().toStdString();

    ASSERT_TRUE(Commit(QStringLiteral("user#root"), 54));
    EXPECT_EQ(LastTaskNames(),
              QStringList({"SystemFlag", "RequestUserId", "_Admin_Id", "_Admin_Password", "TaskId", "SQLCommand"}));
    const PeerParcel before = peer.received(Channel::Task).back();
    EXPECT_EQ(Enc(before, "SystemFlag"), QStringLiteral("Task_Request"));
    EXPECT_EQ(Enc(before, "RequestUserId"), QStringLiteral("clerk@Abs_Root_Node"));
    EXPECT_EQ(Enc(before, "_Admin_Password"), QStringLiteral("s3cret"));
    EXPECT_EQ(before.i32("TaskId"), 54);
    TParcel answer;
    answer.SetKey(peer.options().transferKey);
    ASSERT_TRUE(answer.LoadFromText(reply));
    EXPECT_TRUE(answer.GetBoolean("ProcessResult"));
    EXPECT_EQ(answer.GetString("ReturnValue"), QStringLiteral("得到 select 1"));
    EXPECT_EQ(answer.GetEncryptedString("Echo"), QStringLiteral("回声"));

    // Logged in: the session instead of the account; the own session for the own node, the public one for
    // another node.
    ASSERT_TRUE(c.Login());
    ASSERT_TRUE(Commit(QStringLiteral("USER#root"), 54));
    EXPECT_EQ(LastTaskNames(), QStringList({"SystemFlag", "RequestUserId", "SessionId", "TaskId", "SQLCommand"}));
    EXPECT_EQ(Enc(peer.received(Channel::Task).back(), "RequestUserId"), QStringLiteral("clerk@user#root"));
    EXPECT_EQ(peer.received(Channel::Task).back().i64("SessionId"), 9001);
    ASSERT_TRUE(Commit(QStringLiteral("root"), 54));
    EXPECT_EQ(peer.received(Channel::Task).back().i64("SessionId"), 77);

    // A task that the node refuses comes back as its reply; the caller reads the error fields.
    c.SetUserId(QStringLiteral("intruder"));
    ASSERT_TRUE(Commit(QStringLiteral("user#root"), 54));
    answer.LoadFromText(reply);
    EXPECT_FALSE(answer.GetBoolean("ProcessResult"));
    EXPECT_EQ(answer.GetEncryptedString("ErrorText"), QStringLiteral("Not authorised."));

    // No task without a connection: the exchange stops at once.
    c.Disconnect();
    EXPECT_FALSE(Commit(QStringLiteral("user#root"), 54));
    EXPECT_FALSE(Commit(QStringLiteral("root"), 54));
}

TEST_F(TaskCallTest, WhereATaskGoes)
{
    ASSERT_TRUE(c.Connect()) << c.LastErrorText().toStdString();
    c.MergeNodeList(QStringLiteral("x#root\tX\t1\t10.0.0.8\t6882\t6881\r"
                                   "y#root\tY\t1\t\t0\t0\r"),
                    QStringLiteral("7080\t7081\r1880\t1881\r"));
    peer.addAddress(QStringLiteral("y#root"), QStringLiteral("10.0.0.9"), 7882, 7881, 7980, 7981);
    peer.addAddress(QStringLiteral("z#root"), QStringLiteral("10.0.0.10"), 8882, 8881);
    struct Case {
        const char *node;
        bool ok;
        const char *address;
        int taskPort;
        bool asksTheRoot;
    };
    const int ownTask = peer.port(Channel::Task);
    const Case cases[] = {
        {"user#root", true, "127.0.0.1", ownTask, false},
        {"ROOT", true, "127.0.0.1", ownTask, false}, // the root's address with the user node's task port
        {"x#root", true, "10.0.0.8", 6881, false},   // listed with a dotted address
        {"y#root", true, "10.0.0.9", 7881, true},    // listed without an address: asked
        {"z#root", true, "10.0.0.10", 8881, true},   // not listed: asked
        {"w#root", false, "", 0, true},              // the root does not know it
        {"x#other", false, "", 0, false},            // another tree
        {"xroot", false, "", 0, false},              // no "#"
        {"#root", false, "", 0, false},              // "#" first
    };
    for (const Case &k : cases) {
        const int asked = peer.received(Channel::Addressing).size();
        TNodeAddress where;
        EXPECT_EQ(c.ResolveTaskNode(QString::fromLatin1(k.node), where), k.ok) << k.node;
        if (k.ok) {
            EXPECT_EQ(where.Address, QString::fromLatin1(k.address)) << k.node;
            EXPECT_EQ(where.TaskPort, k.taskPort) << k.node;
        }
        EXPECT_EQ(peer.received(Channel::Addressing).size() > asked, k.asksTheRoot) << k.node;
    }
    // The answer for a listed node is noted in its record, but later lookups go by its address again.
    for (const TNodeAddressRecord &r : c.NodeTable())
        if (r.NodeId == QStringLiteral("y#root")) {
            EXPECT_EQ(r.ResolvedAddress, QStringLiteral("10.0.0.9"));
            EXPECT_EQ(r.WebPort, 7980);
        }
}

TEST_F(TaskCallTest, FileBlockExchangeRetriesThenGivesUp)
{
    ASSERT_TRUE(c.Connect());
    const auto block = [this] {
        auto p = std::make_unique<TParcel>();
        PutTaskHeader(c, c.UserNodeId(), *p, 36);
        p->PutBinary("BlockData", QByteArray(20000, 'd'));
        return p;
    };
    QString error;
    TBlockTaskOptions quick;
    quick.timeoutSeconds = 5;
    quick.maxAttempts = 3;
    quick.firstByteLimitMs = 300;

    auto parcel = block();
    ASSERT_TRUE(CommitBlockTask(c, {}, kLoopback, error, reply, *parcel, peer.port(Channel::Task), quick));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(peer.received(Channel::Task).back().raw("BlockData"), QByteArray(20000, 'd'));

    // A node that takes the block and never answers: each attempt ends when no byte came, on a fresh connection.
    peer.setTaskFault(MiddlewarePeer::TaskFault::NoAnswer);
    const auto tasks = [this] { return int(peer.received(Channel::Task).size()); };
    int before = tasks();
    const int connections = peer.accepted(Channel::Task);
    EXPECT_FALSE(CommitBlockTask(c, {}, kLoopback, error, reply, *parcel, peer.port(Channel::Task), quick));
    EXPECT_EQ(error, QStringLiteral("Receive task response timeout."));
    EXPECT_EQ(tasks() - before, 3);
    EXPECT_EQ(peer.accepted(Channel::Task) - connections, 3);

    // A cancelled transfer stops retrying (without the cancel this would retry a thousand times a minute).
    std::atomic<bool> cancelled{false};
    std::thread cancel([&cancelled] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancelled = true;
    });
    before = tasks();
    EXPECT_FALSE(CommitBlockTask(
        c, [&cancelled] { return cancelled.load(); }, kLoopback, error, reply, *parcel, peer.port(Channel::Task),
        TBlockTaskOptions{5, 1000, 60000}));
    cancel.join();
    EXPECT_EQ(tasks() - before, 1);

    // Bad replies end an attempt with their own text.
    peer.setTaskFault(MiddlewarePeer::TaskFault::BadLength, "abc");
    EXPECT_FALSE(CommitBlockTask(c, {}, kLoopback, error, reply, *parcel, peer.port(Channel::Task), quick));
    EXPECT_EQ(error, QStringLiteral("Response packet length invalid."));
    peer.setTaskFault(MiddlewarePeer::TaskFault::CloseMidReply);
    EXPECT_FALSE(CommitBlockTask(c, {}, kLoopback, error, reply, *parcel, peer.port(Channel::Task), quick));
    EXPECT_EQ(error, QStringLiteral("Socket error on receive response."));

    // No connection to be had: no retry.
    peer.stop();
    EXPECT_FALSE(CommitBlockTask(c, {}, kLoopback, error, reply, *parcel, peer.port(Channel::Task), quick));
    EXPECT_EQ(error, QStringLiteral("Allocate socket failed."));
}
