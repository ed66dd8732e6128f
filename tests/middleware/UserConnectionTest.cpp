// The user connection against the test peer: connect, handshake proof, login, heartbeat, logout, reconnect,
// notices, the framing of the message channel, and every way the node can fail it.
#include "PeerConnection.h"
#include "ResidentMemory.h"
#include "platform/core/AnsiText.h"
#include "platform/core/AppDir.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessagePresenter.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

using namespace senvara::middleware;
using namespace middlewaretest;

namespace {

// Counts filled by the callbacks that Make installs. Connections made in the same test add to the
// same object, so a test either checks running totals or resets it with events = {} just before
// the step it measures.
struct Events {
    int connectSuccess = 0, connectFail = 0, loginSuccess = 0, loginFail = 0, logoutSuccess = 0, disconnect = 0,
        supplant = 0, heartbeatOk = 0, loadQueryEnd = 0, rpc = 0;
    // The senders in order of arrival. Its size also serves as the count of messages, since
    // OnMessageArrived adds one entry per call.
    QStringList messagesFrom;
};

// The fixture owns what the connections refer to: the peer, the socket pool and the event counts.
// Tests keep their connections in locals, so these are destroyed before the fixture's members and
// no callback can reach a counter that is gone.
class UserConnectionTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a peer that did
    // not start.
    void SetUp() override { ASSERT_TRUE(peer.start()); }

    // A connection to the node of p (through addressing when the user node is not the root), its events counted.
    std::unique_ptr<TUserConnection> Make(MiddlewarePeer &p)
    {
        auto c = std::make_unique<TUserConnection>();
        SetUpFor(*c, p, pool);
        // The callbacks hold the fixture through this, so the connection returned must not outlive
        // it. A test that needs other handlers, such as OnHeartbeatSent, adds them to the result.
        c->OnConnectSuccess = [this] { ++events.connectSuccess; };
        c->OnConnectFail = [this] { ++events.connectFail; };
        c->OnLoginSuccess = [this] { ++events.loginSuccess; };
        c->OnLoginFail = [this] { ++events.loginFail; };
        c->OnLogoutSuccess = [this] { ++events.logoutSuccess; };
        c->OnDisconnect = [this] { ++events.disconnect; };
        c->OnUserSupplant = [this] { ++events.supplant; };
        c->OnHeartbeatOk = [this] { ++events.heartbeatOk; };
        c->OnLoadQueryEnd = [this] { ++events.loadQueryEnd; };
        c->OnMessageArrived = [this](TParcel &, const QString &from) { events.messagesFrom << from; };
        c->OnRpcRequest = [this](TParcel &) { ++events.rpc; };
        return c;
    }

    // The requests of one kind that the peer read on its message channel.
    QList<PeerParcel> Requests(int requestId) const
    {
        // Filters what the peer has recorded over its whole life, so the count runs on across the
        // connections of one test; loops therefore take the size before a step and compare with it
        // after. The ids used below are 1 for login, 2 for heartbeat, 3 for logout, 9999 for the
        // handshake query and 8888 for the load query.
        QList<PeerParcel> out;
        for (const PeerParcel &p : peer.received(Channel::Message))
            if (p.i32("RequestId") == requestId)
                out << p;
        return out;
    }

    // Deciphers with the key of the fixture's own peer. Where that yields no value the marker text
    // comes back, so a field sent in clear shows up as a readable mismatch. Tests that start a
    // node of their own pass that node's key to enc themselves.
    QString Enc(const PeerParcel &p, const char *name) const
    {
        return p.enc(name, peer.options().transferKey).value_or(QStringLiteral("<not enciphered>"));
    }

    senvara::platform::TScriptedPresenterScope presenter;
    MiddlewarePeer peer;
    TSocketPool pool;
    Events events;
};

// Keeps the order of the fields in the parcel, so a comparison with it pins the order of the
// fields as well as their presence.
QStringList Names(const PeerParcel &p)
{
    QStringList names;
    for (const testpeer::PeerField &f : p.fields)
        names << QString::fromLatin1(f.name);
    return names;
}

} // namespace

TEST_F(UserConnectionTest, ConnectLoginHeartbeatLogoutAndConnectAgain)
{
    auto c = Make(peer);
    ASSERT_TRUE(c->Connect()) << c->LastErrorText().toStdString();
    EXPECT_TRUE(c->Connected());
    // The peer hands out the connection ids: 4660 for the first message connection and 4661 for
    // the next. The second half of this test relies on that step to tell the new connection from
    // the old.
    EXPECT_EQ(c->ConnectionId(), 4660);
    EXPECT_EQ(c->PublicSessionId(), 77);
    EXPECT_EQ(c->CompressMode(), QStringLiteral("GZIP"));
    EXPECT_EQ(c->UserNodeIP(), kLoopback);
    EXPECT_EQ(c->ThisWebPort(), 2880);
    EXPECT_EQ(c->RootWsPort(), 1881);
    EXPECT_EQ(events.connectSuccess, 1);

    ASSERT_TRUE(c->Login()) << c->LastErrorText().toStdString();
    EXPECT_TRUE(c->LoggedIn());
    EXPECT_EQ(c->SessionId(), 9001);
    EXPECT_EQ(c->UserName(), QStringLiteral("材料员 clerk"));
    EXPECT_EQ(c->UserType(), 2);
    EXPECT_EQ(c->UserDesc(), QStringLiteral("仓库"));
    EXPECT_EQ(events.loginSuccess, 1);
    // No waiting is needed here: Login returned true on the peer's reply, so the peer must have
    // read the request already.
    const auto logins = Requests(1);
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(Names(logins[0]), QStringList({"SystemFlag", "RequestId", "UserId", "UserPassword", "NodeId"}));
    EXPECT_EQ(Enc(logins[0], "SystemFlag"), QStringLiteral("Message_Request"));
    EXPECT_EQ(Enc(logins[0], "UserPassword"), QStringLiteral("s3cret"));
    EXPECT_FALSE(logins[0].raw("UserPassword").contains("s3cret")) << "the password never travels in clear";

    // Sending returns before the answer is there. Waiting for OnHeartbeatOk also ensures that the
    // peer has recorded the request checked next.
    ASSERT_TRUE(c->SendHeartbeat());
    ASSERT_TRUE(WaitFor([this] { return events.heartbeatOk == 1; }));
    ASSERT_EQ(Requests(2).size(), 1);
    EXPECT_EQ(Requests(2)[0].i64("SessionId"), 9001);

    ASSERT_TRUE(c->Logout());
    EXPECT_FALSE(c->Connected());
    EXPECT_FALSE(c->LoggedIn());
    // Logout clears the ids on the client, which is why the values it sent are checked below in
    // the request the peer read: 9001 and 4660 must have been put in before the clearing.
    EXPECT_EQ(c->ConnectionId(), 0);
    EXPECT_EQ(c->SessionId(), 0);
    EXPECT_EQ(events.logoutSuccess, 1);
    EXPECT_EQ(events.disconnect, 1);
    ASSERT_EQ(Requests(3).size(), 1);
    EXPECT_EQ(Requests(3)[0].i64("SessionId"), 9001);
    EXPECT_EQ(Requests(3)[0].i64("_ConnectionId"), 4660);
    // The peer notices the close in its own time, so its count of open connections is waited for
    // instead of read once.
    EXPECT_TRUE(WaitFor([this] { return peer.openConnections(Channel::Message) == 0; }));

    // The same connection object connects and logs in again, on a new message connection.
    ASSERT_TRUE(c->Connect()) << c->LastErrorText().toStdString();
    EXPECT_EQ(c->ConnectionId(), 4661);
    ASSERT_TRUE(c->Login());
    EXPECT_TRUE(c->Disconnect());
    EXPECT_FALSE(c->Connected());
    // A running total: one call came from the logout above, the second from this Disconnect.
    EXPECT_EQ(events.disconnect, 2);
    EXPECT_EQ(peer.accepted(Channel::Message), 2);
}

TEST_F(UserConnectionTest, HandshakeProofOfTheTransferKey)
{
    using Proof = MiddlewarePeer::Proof;
    // One way of answering the handshake, together with the client's settings and whether Connect
    // is expected to succeed.
    struct Case {
        const char *what;
        Proof proof;
        bool requireProof;
        QString clientKey; // empty: the peer's key
        bool ok;
    };
    // Switching the requirement off admits a missing proof, yet a wrong one is still refused. In
    // the last case the peer's proof is correct for its own key, but a client holding another key
    // cannot match it.
    const Case cases[] = {
        {"the key scrambled with the connection id", Proof::Correct, true, {}, true},
        {"another text scrambled", Proof::Wrong, true, {}, false},
        {"a proof that is not hex", Proof::NotHex, true, {}, false},
        {"no proof at all", Proof::Missing, true, {}, false},
        {"no proof, and none required", Proof::Missing, false, {}, true},
        {"a wrong proof when none is required", Proof::Wrong, false, {}, false},
        {"the client's key changed", Proof::Correct, true, QStringLiteral("another transfer key!"), false},
    };
    for (const Case &c : cases) {
        // Set before Connect, because the peer gives its proof in the answer to the handshake.
        peer.setProof(c.proof);
        auto conn = Make(peer);
        conn->SetRequireServerProof(c.requireProof);
        if (!c.clientKey.isEmpty())
            conn->SetTransferKey(c.clientKey);
        EXPECT_EQ(conn->Connect(), c.ok) << c.what;
        EXPECT_EQ(conn->Connected(), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_EQ(conn->LastErrorCode(), QStringLiteral("01005")) << c.what;
            // Nothing more goes to a server that did not prove itself: the connection is closed.
            EXPECT_TRUE(WaitFor([this] { return peer.openConnections(Channel::Message) == 0; })) << c.what;
            // After the failed proof the object counts as not connected, so Login fails with
            // 02001, the same code as on a connection that was never opened.
            EXPECT_FALSE(conn->Login()) << c.what;
            EXPECT_EQ(conn->LastErrorCode(), QStringLiteral("02001")) << c.what;
        }
        conn->Disconnect();
    }
    // The peer's record covers the seven cases together, and the successful ones do not log in
    // either, so one look after the loop is enough.
    EXPECT_TRUE(Requests(1).isEmpty()) << "no login was ever sent";
}

TEST_F(UserConnectionTest, RefusesToConnectWithIncompleteOrWrongSettings)
{
    // A change that spoils otherwise complete settings, and the error code that Connect must then
    // give.
    struct Case {
        const char *what;
        std::function<void(TUserConnection &)> setup;
        const char *code;
    };
    const Case cases[] = {
        {"no root node id", [](TUserConnection &c) { c.SetRootNodeId(QString()); }, "01001"},
        {"no user node id", [](TUserConnection &c) { c.SetUserNodeId(QString()); }, "01001"},
        {"no address of root or user node",
         [](TUserConnection &c) {
             c.SetUserNodeId(QStringLiteral("user#root"));
             c.SetRootNodeAddress(QString());
             c.SetUserNodeAddress(QStringLiteral("0.0.0.0"));
         },
         "01001"},
    };
    for (const Case &c : cases) {
        auto conn = Make(peer);
        c.setup(*conn);
        // Cleared for each case, since the connections of the loop share one set of counters and
        // connectFail is expected to be exactly 1.
        events = {};
        EXPECT_FALSE(conn->Connect()) << c.what;
        EXPECT_EQ(conn->LastErrorCode(), QString::fromLatin1(c.code)) << c.what;
        EXPECT_EQ(conn->LastErrorText(), QStringLiteral("Invalid properties of userconnection component."));
        EXPECT_EQ(events.connectFail, 1) << c.what;
    }
    // Checked once after the loop: the settings are judged before any socket is opened, so none of
    // the three channels may have seen a connection from any case.
    for (Channel ch : {Channel::Addressing, Channel::Task, Channel::Message})
        EXPECT_EQ(peer.accepted(ch), 0) << "no traffic at all";

    // Nobody listens on the message port.
    auto conn = Make(peer);
    // Stopped after Make, so the settings are complete and the failure comes from the connection
    // attempt: 01003, not the 01001 of the cases above.
    peer.stop();
    EXPECT_FALSE(conn->Connect());
    EXPECT_EQ(conn->LastErrorCode(), QStringLiteral("01003"));
    EXPECT_EQ(conn->LastErrorText(), QStringLiteral("Timeout on connecting to user node server."));
}

TEST_F(UserConnectionTest, StandbyRootAndAddressesByName)
{
    auto c = Make(peer);
    // Connect tries this address first and must move on to the standby address by itself, within
    // the one call.
    c->SetRootNodeAddress(QStringLiteral("127.0.0.2")); // loopback too, but nothing listens there
    c->SetStandbyRootNodeAddress(kLoopback);
    ASSERT_TRUE(c->Connect());
    EXPECT_EQ(c->UserNodeIP(), kLoopback);
    // A successful Connect does not clear the error of the attempt before it. Callers must go by
    // the return value, not by an empty error code.
    EXPECT_EQ(c->LastErrorCode(), QStringLiteral("01003")) << "the standby attempt keeps the first error";
    EXPECT_EQ(events.connectSuccess, 1);

    // An address given by name is resolved, and the address found is kept.
    auto named = Make(peer);
    named->SetRootNodeAddress(QStringLiteral("localhost"));
    ASSERT_TRUE(named->Connect()) << named->LastErrorText().toStdString();
    EXPECT_EQ(named->UserNodeIP(), kLoopback);
    // The user node is the root here, so the address resolved for the root is stored as the user
    // node's too, replacing the name.
    EXPECT_EQ(named->UserNodeAddress(), kLoopback);
}

TEST_F(UserConnectionTest, UserNodeFoundThroughTheRoot)
{
    // A user node id that differs from the root's makes Connect ask the root for the address
    // first. One peer plays both parts: its answer for user#root points back to its own message
    // and task ports.
    testpeer::PeerOptions options;
    options.userNodeId = QStringLiteral("user#root");
    MiddlewarePeer node(options);
    ASSERT_TRUE(node.start());
    node.addAddress(QStringLiteral("user#root"), kLoopback, node.port(Channel::Message), node.port(Channel::Task));
    auto c = Make(node);
    // A port that differs from the peer's own, so a client that ignored the root's answer would
    // not reach the node.
    c->SetUserNodeMsgPort(1); // the root's answer replaces it
    ASSERT_TRUE(c->Connect()) << c->LastErrorText().toStdString();
    EXPECT_EQ(c->UserNodeMsgPort(), node.port(Channel::Message));
    EXPECT_EQ(c->UserNodeAddress(), kLoopback);
    const auto asked = node.received(Channel::Addressing);
    // Exactly one question is expected for one Connect, and its id travels enciphered like the
    // fields of the message channel.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].enc("SystemFlag", options.transferKey), QStringLiteral("Addressing_Request"));
    EXPECT_EQ(asked[0].i32("TaskId"), 1);
    EXPECT_EQ(asked[0].enc("NodeId", options.transferKey), QStringLiteral("user#root"));
    ASSERT_TRUE(c->Login());

    // The peer has no address on record for this id. That gives 01002, apart from the 01003 of a
    // node whose address is known but cannot be reached.
    auto unknown = Make(node);
    unknown->SetUserNodeId(QStringLiteral("other#root"));
    EXPECT_FALSE(unknown->Connect());
    EXPECT_EQ(unknown->LastErrorCode(), QStringLiteral("01002"));
    EXPECT_EQ(unknown->LastErrorText(), QStringLiteral("Addressing user node failed."));
}

TEST_F(UserConnectionTest, RefusedOrUnansweredLogin)
{
    // A way to make the login fail, set up on the peer or on the client, and the code and text
    // expected from it.
    struct Case {
        const char *what;
        std::function<void(MiddlewarePeer &, TUserConnection &)> setup;
        QString code, text;
    };
    // A refusal carries the server's own text into LastErrorText. Its code, 01001, is also the one
    // Connect gives for incomplete settings, so the text or the failing call is needed to tell the
    // two apart.
    const Case cases[] = {
        {"refused by the server",
         [](MiddlewarePeer &p, TUserConnection &) { p.setLoginRefusal(QStringLiteral("账号已停用")); },
         QStringLiteral("01001"), QStringLiteral("账号已停用")},
        {"a wrong password", [](MiddlewarePeer &, TUserConnection &c) { c.SetUserPassword(QStringLiteral("guess")); },
         QStringLiteral("01001"), QStringLiteral("Invalid user or password.")},
        {"no reply",
         [](MiddlewarePeer &p, TUserConnection &c) {
             p.setAnswerLogin(false);
             c.Timings().loginMs = 300;
         },
         QStringLiteral("02003"), QStringLiteral("Login timeout.")},
    };
    for (const Case &c : cases) {
        // The peer lives on from case to case, so what an earlier setup changed on it is put back
        // first; otherwise the refusal of the first case would also answer the second.
        peer.setLoginRefusal(QString());
        peer.setAnswerLogin(true);
        auto conn = Make(peer);
        // Applied before Connect. Even the wrong password lets the connection open, as it is
        // checked at the login.
        c.setup(peer, *conn);
        ASSERT_TRUE(conn->Connect()) << c.what;
        // Reset between Connect and Login, so that loginFail and disconnect count what this login
        // caused.
        events = {};
        EXPECT_FALSE(conn->Login()) << c.what;
        EXPECT_FALSE(conn->LoggedIn()) << c.what;
        EXPECT_EQ(conn->LastErrorCode(), c.code) << c.what;
        EXPECT_EQ(conn->LastErrorText(), c.text) << c.what;
        EXPECT_EQ(events.loginFail, 1) << c.what;
        // The message connection is closed, and the clean-up tells so.
        EXPECT_TRUE(WaitFor([this] { return events.disconnect == 1; })) << c.what;
        EXPECT_FALSE(conn->Connected()) << c.what;
        EXPECT_TRUE(WaitFor([this] { return peer.openConnections(Channel::Message) == 0; })) << c.what;
    }
    // Login on an object that never connected is refused by the client itself and must not wait
    // for the login timeout.
    auto never = Make(peer);
    EXPECT_FALSE(never->Login());
    EXPECT_EQ(never->LastErrorCode(), QStringLiteral("02001"));
    EXPECT_EQ(never->LastErrorText(), QStringLiteral("Not connected before user login."));
}

TEST_F(UserConnectionTest, FullRequestQueue)
{
    // Not connected, nothing is sent: 64 requests wait, the 65th is refused.
    auto idle = Make(peer);
    for (int i = 0; i < TUserConnection::kRequestSlots; ++i)
        ASSERT_TRUE(idle->PushRequest(idle->NewParcel())) << i;
    EXPECT_FALSE(idle->PushRequest(idle->NewParcel()));
    EXPECT_EQ(idle->QueuedRequests(), TUserConnection::kRequestSlots);

    // A node that stops reading: the socket's buffers fill, then the queue; the login finds it full.
    auto c = Make(peer);
    // A fresh connection is used, as the idle one above has its slots filled already.
    ASSERT_TRUE(c->Connect());
    peer.setReadMessages(false);
    bool refused = false;
    // The limit ends the loop if no push is ever refused: 2000 parcels of 256 KiB are 500 MiB.
    // Normally it stops much earlier, once the socket takes no more and the queue, 64 slots or 16
    // MiB of these parcels, is full.
    for (int i = 0; i < 2000 && !refused; ++i) {
        auto bulky = c->NewParcel();
        bulky->PutBinary("Filler", QByteArray(256 * 1024, 'f'));
        // The push takes over the parcel, so each round needs a new one.
        refused = !c->PushRequest(std::move(bulky));
    }
    ASSERT_TRUE(refused);
    // A login that finds no slot fails at once with 02004 and is handled like other failed logins:
    // OnLoginFail fires and the connection is closed.
    EXPECT_FALSE(c->Login());
    EXPECT_EQ(c->LastErrorCode(), QStringLiteral("02004"));
    EXPECT_EQ(c->LastErrorText(), QStringLiteral("Request queue full."));
    EXPECT_EQ(events.loginFail, 1);
    EXPECT_TRUE(WaitFor([this] { return events.disconnect == 1; })) << "the message socket is deactivated";
    peer.setReadMessages(true);
}

TEST_F(UserConnectionTest, NoticesKeepTheNodeTableAndReachTheUser)
{
    const QByteArray &key = peer.options().transferKey;
    auto c = Make(peer);
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c->Login());
    // Builds a notice about a node with fixed name, type and ports, so the table entries differ in
    // id and address. The parcel is returned open, which lets the caller add OldNodeId for a
    // change of id.
    const auto node = [&key](int responseId, const QString &id, const QString &address) {
        PeerParcel p;
        p.addI32("ResponseId", responseId).addEnc("NodeId", id, key);
        p.addEnc("NodeName", QStringLiteral("一号库"), key).addEnc("NodeAddress", address, key);
        p.addI32("NodeType", 3).addI32("NodeMsgPort", 6882).addI32("NodeTaskPort", 6881);
        return p.addI32("NodeWebPort", 80).addI32("NodeWsPort", 81);
    };
    peer.push(node(6, QStringLiteral("n1#root"), QStringLiteral("10.0.0.5")));
    peer.push(node(6, QStringLiteral("n2#root"), QStringLiteral("10.0.0.7")));
    peer.push(node(6, QStringLiteral("quiet#root"), QString())); // no address: the sweep takes it
    ASSERT_TRUE(WaitFor([&] { return c->NodeTable().size() == 3; }));
    // A copy taken before the next notices, since those rename this entry and remove others.
    const TNodeAddressRecord n1 = c->NodeTable()[0];
    EXPECT_EQ(n1.NodeId, QStringLiteral("n1#root"));
    EXPECT_EQ(n1.NodeName, QStringLiteral("一号库"));
    EXPECT_EQ(n1.NodeAddress, QStringLiteral("10.0.0.5"));
    EXPECT_EQ(n1.ResolvedAddress, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(n1.TaskPort, 6881);
    EXPECT_EQ(n1.WsPort, 81);

    // Response 7 replaces an entry. OldNodeId finds it without regard to case, N1#ROOT for
    // n1#root, and the record then carries the new id and address.
    peer.push(node(7, QStringLiteral("N3#root"), QStringLiteral("10.0.0.6"))
                  .addEnc("OldNodeId", QStringLiteral("N1#ROOT"), key));
    peer.push(PeerParcel().addI32("ResponseId", 10).addEnc("OfflineNodeId", QStringLiteral("n2#root"), key));
    peer.push(PeerParcel().addI32("ResponseId", 9));
    peer.push(PeerParcel().addI32("ResponseId", 8).addEnc("NodeId", QStringLiteral("n2#root"), key));
    // The sender reported to OnMessageArrived comes from FromUserId here and from FromPluginId in
    // the next one. Notices that name no sender are reported as system@root.
    peer.push(PeerParcel().addI32("ResponseId", 4).addEnc("FromUserId", QStringLiteral("li@root"), key));
    peer.push(PeerParcel().addI32("ResponseId", 21).addEnc("FromPluginId", QStringLiteral("remotefiles"), key));
    // The same response id as the user's message above, but the P2SP_RPC_Request field sends it to
    // OnRpcRequest, and it is not counted as a message.
    peer.push(PeerParcel().addI32("ResponseId", 4).addRaw("P2SP_RPC_Request", "call"));
    peer.push(PeerParcel().addI32("ResponseId", 777)); // not one of ours: ignored
    peer.push(PeerParcel().addI32("ResponseId", 13));
    // Twelve parcels were pushed: ten become messages, one is the RPC call and 777 is ignored.
    // Response 13 goes last, so its arrival as the tenth message shows that 777 went by without
    // adding one.
    ASSERT_TRUE(WaitFor([this] { return events.messagesFrom.size() == 10 && events.rpc == 1; }))
        << events.messagesFrom.join(QLatin1Char(',')).toStdString();
    const QString system = QStringLiteral("system@root");
    EXPECT_EQ(events.messagesFrom, QStringList({system, system, system, system, system, system, system,
                                                QStringLiteral("li@root"), QStringLiteral("remotefiles"), system}));
    const auto table = c->NodeTable();
    ASSERT_EQ(table.size(), 1) << "n2 left, quiet was swept";
    EXPECT_EQ(table[0].NodeId, QStringLiteral("N3#root"));
    EXPECT_EQ(table[0].NodeAddress, QStringLiteral("10.0.0.6"));

    // Another session took the account over.
    peer.push(PeerParcel().addI32("ResponseId", 12));
    // Waits for OnDisconnect, the end of the clean-up, and then checks that the takeover was
    // reported once.
    ASSERT_TRUE(WaitFor([this] { return events.disconnect == 1; }));
    EXPECT_EQ(events.supplant, 1);
    EXPECT_FALSE(c->LoggedIn());
    EXPECT_FALSE(c->Connected());
    EXPECT_TRUE(c->NodeTable().isEmpty()) << "the clean-up empties the node table";
}

// The node table holds kMaxNodes nodes, a figure no site comes near: a node list that long is taken, a node that
// joins a full table is not, and a list that would take the table beyond is refused whole, also one of 32 MiB that
// would cost the client a gigabyte taken apart; the connection says why (01006) and goes on.
TEST_F(UserConnectionTest, TheNodeTableIsBounded)
{
    QString full;
    for (qsizetype i = 0; i < kMaxNodes; ++i)
        full += QStringLiteral("n%1#root\tN\t1\t10.%2.%3.1\t6882\t6881\r").arg(i).arg(i / 256).arg(i % 256);
    MiddlewarePeer::Options options;
    options.nodeList = full;
    MiddlewarePeer node(options);
    ASSERT_TRUE(node.start());
    const QByteArray &key = node.options().transferKey;
    auto c = Make(node);
    ASSERT_TRUE(c->Connect()) << c->LastErrorText().toStdString();
    ASSERT_TRUE(c->Login()) << c->LastErrorText().toStdString();
    ASSERT_EQ(c->NodeTable().size(), kMaxNodes) << "a list as long as the table holds is taken";

    const auto joined = [&key](const QString &id) {
        return PeerParcel()
            .addI32("ResponseId", 6)
            .addEnc("NodeId", id, key)
            .addEnc("NodeAddress", QStringLiteral("10.9.9.9"), key);
    };
    // A heartbeat reply that nobody asked for, with a node list in clear. It is framed here
    // already, so that pushRaw can send it as it is.
    const auto heartbeat = [](const QByteArray &nodeList) {
        return PeerParcel()
            .addI32("ResponseId", 2)
            .addBool("ProcessResult", true)
            .addI64("PublicSessionId", 77)
            .addRaw("NodeList", nodeList)
            .framed();
    };
    // The ids as a set, so a comparison before and after shows nodes added or lost without
    // depending on the table's order.
    const auto ids = [&c] {
        QSet<QString> out;
        for (const TNodeAddressRecord &r : c->NodeTable())
            out.insert(r.NodeId);
        return out;
    };
    // 32 MiB of one node's line again and again (2 million lines): split into lists of fields it took 1 GB
    const QByteArray line = "n1#root\tflood\t1\t10.0.1.1\t1\t2\r";
    // The 4096 bytes left free hold the header and the other fields. The frame must stay below
    // kMaxFrameLength, so that it reaches the check on the node list and is not stopped by the
    // limit on frames.
    const QByteArray flood = heartbeat(line.repeated((kMaxFrameLength - 4096) / line.size()));
    ASSERT_LT(flood.size(), kMaxFrameLength);
    // A frame that would take the table beyond its limit, the event that shows it was handled, and
    // how the error text begins.
    struct Case {
        const char *what;
        QByteArray frame;
        bool heartbeat;     // else a notice
        const char *reason; // the start of the error's text
    };
    const Case cases[] = {
        {"a node that joins the full table", joined(QStringLiteral("extra#root")).framed(), false,
         "The node table is full"},
        {"a list with one node more", heartbeat("extra#root\tX\t1\t10.9.9.9\t1\t2\r"), true,
         "The node table is too large"},
        {"a list of 32 MiB", flood, true, "The node list is too long"},
    };
    const QSet<QString> before = ids();
    for (const Case &k : cases) {
        // The counts before the push, as events are not reset in this loop. The event is expected
        // although the nodes are refused: the notice still reaches the user and the heartbeat
        // still counts as answered.
        const int beats = events.heartbeatOk, messages = int(events.messagesFrom.size());
        // Started after the frames were built, so the memory they occupy is in place before the
        // measuring begins.
        TResidentPeak peak;
        node.pushRaw(k.frame);
        ASSERT_TRUE(WaitFor(
            [&] { return k.heartbeat ? events.heartbeatOk > beats : events.messagesFrom.size() > messages; }, 30000))
            << k.what;
        const long long grew = peak.GrowthBytes();
        EXPECT_EQ(ids(), before) << k.what;
        // Entry 1 is n1, the node named in the 32 MiB list. Had even one of those lines been
        // taken, its name would now be flood.
        EXPECT_EQ(c->NodeTable()[1].NodeName, QStringLiteral("N")) << k.what << ": nothing of the list taken";
        EXPECT_EQ(c->LastErrorCode(), QStringLiteral("01006")) << k.what;
        EXPECT_TRUE(c->LastErrorText().startsWith(QString::fromUtf8(k.reason))) << c->LastErrorText().toStdString();
        EXPECT_TRUE(c->LoggedIn()) << k.what;
        // The growth is judged just where the platform can measure it. The limit of 256 MiB leaves
        // room for several copies of a 32 MiB frame, but not for a list split into its fields.
        if (peak.Available()) {
            EXPECT_LT(grew, 256LL * 1024 * 1024) << k.what << ": " << grew / (1024 * 1024) << " MiB";
        }
    }

    // a node that left makes room for one that joins; a list of known nodes updates them
    node.push(PeerParcel().addI32("ResponseId", 8).addEnc("NodeId", QStringLiteral("N0#ROOT"), key));
    node.push(joined(QStringLiteral("extra#root")));
    node.pushRaw(heartbeat("N1#ROOT\tone\t1\t10.0.1.1\t1\t2\r"));
    // With n0 gone, n1 has moved from entry 1 to entry 0. The list was pushed last, so seeing its
    // name there shows that the two notices before it have been handled too.
    ASSERT_TRUE(WaitFor([&] { return c->NodeTable()[0].NodeName == QStringLiteral("one"); }));
    EXPECT_EQ(c->NodeTable().size(), kMaxNodes);
    EXPECT_TRUE(ids().contains(QStringLiteral("extra#root")));
    EXPECT_FALSE(ids().contains(QStringLiteral("n0#root")));
}

TEST_F(UserConnectionTest, FramingOfTheMessageChannel)
{
    peer.setMessagePieces(true); // the handshake and every reply arrive one byte at a time
    auto c = Make(peer);
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c->Login());
    peer.setMessagePieces(false);
    // Response 11 names no sender and is reported as a message, which makes it a plain probe for
    // whether a frame got through.
    const QByteArray notice = PeerParcel().addI32("ResponseId", 11).framed();

    // Two frames in one write: both arrive.
    peer.pushRaw(notice + notice);
    ASSERT_TRUE(WaitFor([this] { return events.messagesFrom.size() == 2; }));

    // Broken headers and an empty parcel are dropped; the connection stays up and later frames arrive.
    for (const QByteArray &bad :
         {QByteArray("0\r"), QByteArray(33, '7'), QByteArray("abc\rxyz"), PeerParcel().framed()}) {
        peer.pushRaw(bad);
        bool arrived = false;
        // A broken header may swallow some of the bytes after it, so the first notices can be lost
        // with it. One of twenty has to arrive, with up to half a second for each.
        for (int i = 0; i < 20 && !arrived; ++i) {
            const int before = events.messagesFrom.size();
            peer.pushRaw(notice);
            arrived = WaitFor([&] { return events.messagesFrom.size() > before; }, 500);
        }
        EXPECT_TRUE(arrived) << bad.toStdString();
        EXPECT_TRUE(c->Connected());
    }
    EXPECT_TRUE(c->LoggedIn());
}

// While the window's thread is busy (waiting in a task call, say) what the node sends waits in the queue of
// replies, at most kResponseBytes of it: the rest is dropped, and what waited is handled once the window looks.
TEST_F(UserConnectionTest, RepliesWaitingForABusyWindowAreBoundedInBytes)
{
    auto c = Make(peer);
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c->Login());
    // 24 frames of 16 MiB make 384 MiB, well above the 200 MiB of growth allowed below, so a queue
    // without a limit would be noticed.
    const int frames = 24;
    const QByteArray bulky =
        PeerParcel().addI32("ResponseId", 11).addRaw("Filler", QByteArray(16 * 1024 * 1024, 'f')).framed();
    TResidentPeak peak;
    for (int i = 0; i < frames; ++i)
        peer.pushRaw(bulky);
    // no events are processed meanwhile: the receive thread reads them all, nothing is handled
    QElapsedTimer waited;
    waited.start();
    // QThread::msleep and not WaitFor, because WaitFor lets this thread handle replies and would
    // empty the queue. A frame is either queued or dropped, so the sum reaches 24 when the receive
    // thread has dealt with them all.
    while (c->QueuedResponses() + c->DroppedResponses() < frames && waited.elapsed() < 30000)
        QThread::msleep(10);
    const long long grew = peak.GrowthBytes();
    // The loop above also ends after 30 seconds; this tells that case from the normal one.
    ASSERT_EQ(c->QueuedResponses() + c->DroppedResponses(), frames);
    EXPECT_GT(c->DroppedResponses(), 0);
    EXPECT_LE(c->QueuedResponseBytes(), TUserConnection::kResponseBytes);
    if (peak.Available()) {
        EXPECT_LT(grew, 200LL * 1024 * 1024) << grew / (1024 * 1024) << " MiB";
    }
    // Read before events are processed again. Since all 24 frames are accounted for, no more can
    // join, and exactly this many messages must follow.
    const int kept = c->QueuedResponses();
    ASSERT_TRUE(WaitFor([&] { return events.messagesFrom.size() == kept; }));
    // Handling a reply must give its bytes back to the limit; otherwise later replies would be
    // dropped although nothing waits.
    EXPECT_EQ(c->QueuedResponseBytes(), 0);
    EXPECT_TRUE(c->LoggedIn());
}

TEST_F(UserConnectionTest, NodeClosesTheConnection)
{
    auto c = Make(peer);
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c->Login());
    peer.dropMessageConnections();
    // The close is noticed first and the clean-up follows; OnDisconnect marks its end, so the
    // state is checked and the object reused after that.
    ASSERT_TRUE(WaitFor([this] { return events.disconnect == 1; }));
    EXPECT_FALSE(c->Connected());
    EXPECT_FALSE(c->LoggedIn());
    EXPECT_EQ(c->SessionId(), 0);
    ASSERT_TRUE(c->Connect()) << "connecting again after the node closed";
    ASSERT_TRUE(c->Login());
}

TEST_F(UserConnectionTest, HeartbeatAndLoadQueryCadence)
{
    // The time in milliseconds that the connection sees. It is declared before the connection,
    // whose clock refers to it, and moves just when the test moves it, so intervals of minutes
    // pass at once.
    qint64 now = 1'800'000'000'000;
    auto c = Make(peer);
    c->SetClock([&now] { return now; });
    c->SetBalanceQueryEnabled(true);
    ASSERT_TRUE(c->Connect());
    const auto sent = [this](int id) { return int(Requests(id).size()); };
    // Waits until the peer has read exactly n requests of that kind; Poll itself does not wait for
    // them to arrive.
    const auto settle = [&](int id, int n) { return WaitFor([&] { return sent(id) == n; }, 5000); };

    // Not logged in: a handshake query at the first poll (the last heartbeat lies a day back), then every
    // interval less 10 seconds.
    c->Poll();
    ASSERT_TRUE(settle(9999, 1));
    now += 139'000;
    c->Poll(); // 139 s: a load query instead (enabled, more than 60 s since the last)
    ASSERT_TRUE(settle(8888, 1));
    now += 1'000;
    c->Poll(); // 140 s
    ASSERT_TRUE(settle(9999, 2));
    // Traced from the first poll: load query at 139 s, handshake query at 140 s. At 170 s and 198
    // s the load query is 31 s and 59 s old, so nothing goes out; at 200 s it is 61 s old and due.
    // The next handshake query would be due at 280 s.
    now += 30'000;
    c->Poll(); // nothing is due
    now += 28'000;
    c->Poll(); // 59 s after the load query: still nothing
    now += 2'000;
    c->Poll(); // 61 s: the next load query
    ASSERT_TRUE(settle(8888, 2));
    EXPECT_EQ(sent(9999), 2);

    // Logged in: heartbeats with the session id, counted from the login.
    ASSERT_TRUE(c->Login());
    now += 139'000;
    c->Poll(); // a load query
    ASSERT_TRUE(settle(8888, 3));
    EXPECT_EQ(sent(2), 0);
    now += 1'000;
    c->Poll();
    ASSERT_TRUE(settle(2, 1));
    EXPECT_EQ(Requests(2)[0].i64("SessionId"), 9001);
    EXPECT_EQ(sent(9999), 2);

    // A shorter interval.
    EXPECT_TRUE(c->SetUserHeartbeatInterval(60));
    now += 50'000;
    c->Poll();
    ASSERT_TRUE(settle(2, 2));
    EXPECT_TRUE(WaitFor([this] { return events.heartbeatOk == 2; }));
}

TEST(UserConnectionLife, KeepsTheMachineAwakeWhileAConnectionExists)
{
    // The hold is shared by the whole process, so this test needs a start without any connection
    // alive.
    ASSERT_FALSE(TSystemCritical::HeldForConnections());
    {
        TUserConnection first;
        EXPECT_TRUE(TSystemCritical::HeldForConnections());
        {
            // Lives just for this block. Its destructor must not release the hold while the first
            // connection still needs it.
            TUserConnection second;
        }
        EXPECT_TRUE(TSystemCritical::HeldForConnections()) << "the other connection still exists";
    }
    EXPECT_FALSE(TSystemCritical::HeldForConnections());
}

TEST_F(UserConnectionTest, LoadTableAndTheBestNode)
{
    testpeer::PeerOptions options;
    // As read back below, the third field is returned as the value, the fourth as the port and the
    // eighth as the text; the seventh is the load by which nodes are compared. n2 and n3 tie at
    // 1.25 to show which one wins.
    options.balanceList = QStringLiteral("n1#root\t10.0.0.5\t7\t5891\t0\t0\t3.5\tA\r"
                                         "n2#root\t10.0.0.6\t8\t5991\t0\t0\t1.25\tB\r"
                                         "n3#root\t10.0.0.7\t9\t6091\t0\t0\t1.25\tC\r");
    MiddlewarePeer node(options);
    ASSERT_TRUE(node.start());
    auto c = Make(node);
    ASSERT_TRUE(c->Connect());
    // A query sent by hand works while the balance queries are switched off, and its answer fills
    // the table. The switch decides whether GetBestNode gives a node out.
    ASSERT_TRUE(c->SendBalanceQuery());
    ASSERT_TRUE(WaitFor([this] { return events.loadQueryEnd == 1; }));
    ASSERT_EQ(c->LoadTable().size(), 3);
    QString id, address, text;
    // Start values other than zero, so the zeros expected next show that GetBestNode sets its
    // results even when it has no node to give.
    int port = -1, value = -1;
    c->GetBestNode(id, address, text, port, value);
    EXPECT_TRUE(id.isEmpty() && address.isEmpty() && port == 0 && value == 0) << "balance queries are off";
    c->SetBalanceQueryEnabled(true);
    c->GetBestNode(id, address, text, port, value);
    EXPECT_EQ(id, QStringLiteral("n2#root")) << "the lowest load, the first of equal ones";
    EXPECT_EQ(address, QStringLiteral("10.0.0.6"));
    EXPECT_EQ(text, QStringLiteral("B"));
    EXPECT_EQ(port, 5991);
    EXPECT_EQ(value, 8);
}

TEST(UserConnectionLists, NodeListMergeAndLoadList)
{
    TUserConnection c;
    c.SetClock([] { return qint64(1'800'000'000'000); });
    // The second text carries the web and WebSocket ports and is matched to the nodes by position:
    // its first line belongs to a#r, while b#r has no line and gets the defaults 1880 and 1881.
    c.MergeNodeList(QStringLiteral("a#r\tA\t1\t10.0.0.1\t5882\t5881\rb#r\tB\t2\thost.b\t6882\t6881\r"),
                    QStringLiteral("80\t81\r"));
    auto t = c.NodeTable();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].WebPort, 80);
    EXPECT_EQ(t[1].WebPort, 1880) << "a missing port line";
    EXPECT_EQ(t[1].WsPort, 1881);
    // A new entry's state time is set a day before the clock, here 1'800'000'000'000 - 86'400'000.
    EXPECT_EQ(t[1].StateTime, 1'800'000'000'000 - 24 * 3600 * 1000);

    // The same node again, by another case of its id: updated, not added; a new address resets the resolution.
    c.MergeNodeList(QStringLiteral("B#R\tBee\t5\thost.c\t7882\t7881\r"), QString());
    t = c.NodeTable();
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[1].NodeName, QStringLiteral("Bee"));
    EXPECT_EQ(t[1].NodeAddress, QStringLiteral("host.c"));
    EXPECT_EQ(t[1].TaskPort, 7881);
    // Without a CR the text is no list; text after the last CR is not a line.
    c.MergeNodeList(QStringLiteral("c#r\tC\t1\t10.0.0.3\t1\t2"), QString());
    // The line of d#r ends with a CR and is taken; e#r comes after the last CR and is not. With
    // c#r refused above, the table grows from two entries to three.
    c.MergeNodeList(QStringLiteral("d#r\tD\t1\t10.0.0.4\t1\t2\re#r\tE\t1\t10.0.0.5\t1\t2"), QString());
    t = c.NodeTable();
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[2].NodeId, QStringLiteral("d#r"));

    // Both loads equal the figure the search starts from, so neither is lower. The first entry
    // must still be returned, not an empty result.
    c.LoadBalanceList(QStringLiteral("x\t1.1.1.1\t1\t2\t3\t4\t99999999\tX\ry\t1.1.1.2\t5\t6\t7\t8\t99999999\tY\r"));
    c.SetBalanceQueryEnabled(true);
    QString id, address, text;
    int port = 0, value = 0;
    c.GetBestNode(id, address, text, port, value);
    EXPECT_EQ(id, QStringLiteral("x")) << "none below 99999999: the first entry";
    EXPECT_EQ(port, 2);
    c.LoadBalanceList(QStringLiteral("no list without a CR"));
    // A text that is no list leaves the load table as it was, with the two entries from before.
    EXPECT_EQ(c.LoadTable().size(), 2);
}

TEST(UserConnectionProperties, RefusedValuesKeepTheOldOne)
{
    // A refused value is reported through a message to the user. The scripted presenter records
    // these messages, so the test can read them and no dialog waits for an answer.
    senvara::platform::TScriptedPresenterScope presenter;
    TUserConnection c;
    c.SetRootNodeId(QStringLiteral("root"));
    c.SetRootNodeAddress(QStringLiteral("10.1.1.1"));
    c.SetUserNodeId(QStringLiteral("user#root"));
    c.SetUserNodeAddress(QStringLiteral("10.2.2.2"));
    // A value the setter must refuse and the exact text shown for it, including the trailing blank
    // where there is one.
    struct Case {
        const char *what;
        std::function<bool(TUserConnection &)> set;
        const char *text;
    };
    // The limit of the key counts bytes in GBK, not characters: 57 letters are 57 bytes, and 29
    // Chinese characters are 58. The port and heartbeat values lie just outside the allowed
    // ranges.
    const Case cases[] = {
        {"blank transfer key", [](TUserConnection &c) { return c.SetTransferKey(QStringLiteral("  ")); },
         "Invalid transfer key! "},
        {"a key of 57 bytes", [](TUserConnection &c) { return c.SetTransferKey(QString(57, QLatin1Char('k'))); },
         "Invalid transfer key! "},
        {"a key of 29 characters, 58 bytes in GBK",
         [](TUserConnection &c) { return c.SetTransferKey(QString(29, QChar(0x6750))); }, "Invalid transfer key! "},
        {"root id with a blank", [](TUserConnection &c) { return c.SetRootNodeId(QStringLiteral("ro ot")); },
         "Invalid root node id (do not includes space or #, please)! "},
        {"root id with #", [](TUserConnection &c) { return c.SetRootNodeId(QStringLiteral("a#b")); },
         "Invalid root node id (do not includes space or #, please)! "},
        {"root address 0.0.0.0", [](TUserConnection &c) { return c.SetRootNodeAddress(QStringLiteral("0.0.0.0")); },
         "Invalid root node address (Please input a valid IP address or domain)! "},
        {"standby address with a blank",
         [](TUserConnection &c) { return c.SetStandbyRootNodeAddress(QStringLiteral("a b")); },
         "Invalid root node address (Please input a valid IP address or domain)! "},
        {"node id with a blank", [](TUserConnection &c) { return c.SetUserNodeId(QStringLiteral("u 1")); },
         "Invalid node id (do not includes space, please)! "},
        {"node address with a blank", [](TUserConnection &c) { return c.SetUserNodeAddress(QStringLiteral("x y")); },
         "Invalid node address (Please input a valid IP, domain, or '0.0.0.0')! "},
        {"port 0", [](TUserConnection &c) { return c.SetUserNodeMsgPort(0); },
         "Invalid server port! (1-65535 allowed)"},
        {"port 65536", [](TUserConnection &c) { return c.SetRootNodeAddressingPort(65536); },
         "Invalid server port! (1-65535 allowed)"},
        {"heartbeat 14 s", [](TUserConnection &c) { return c.SetUserHeartbeatInterval(14); },
         "Invalid value! (Must be 15-300 seconds)"},
        {"heartbeat 301 s", [](TUserConnection &c) { return c.SetUserHeartbeatInterval(301); },
         "Invalid value! (Must be 15-300 seconds)"},
    };
    for (const Case &k : cases) {
        // Cleared for each case, so that one recorded message means this setter spoke, and spoke
        // once.
        presenter->Clear();
        EXPECT_FALSE(k.set(c)) << k.what;
        ASSERT_EQ(presenter->Messages().size(), 1) << k.what;
        EXPECT_EQ(presenter->Last().caption(), QStringLiteral("Invalid")) << k.what;
        EXPECT_EQ(presenter->Last().text(), QString::fromUtf8(k.text)) << k.what;
    }
    EXPECT_EQ(c.RootNodeId(), QStringLiteral("root"));
    EXPECT_EQ(c.RootNodeAddress(), QStringLiteral("10.1.1.1"));
    EXPECT_EQ(c.UserNodeId(), QStringLiteral("user#root"));
    // These ports and the interval were never set in this test, so the defaults must have survived
    // the refused values.
    EXPECT_EQ(c.UserNodeMsgPort(), 5882);
    EXPECT_EQ(c.UserNodeTaskPort(), 5881);
    EXPECT_EQ(c.RootNodeAddressingPort(), 5880);
    EXPECT_EQ(c.UserHeartbeatInterval(), 150);

    // The longest keys the cipher takes are taken, and key the parcels.
    presenter->Clear();
    // Both keys come to exactly 56 bytes: 56 letters, or 28 characters of two bytes each. The test
    // peer's own cipher reads the field back, which shows that key and text are both turned into
    // GBK before enciphering.
    for (const QString &key : {QString(56, QLatin1Char('k')), QString(28, QChar(0x6750))}) {
        EXPECT_TRUE(c.SetTransferKey(key));
        EXPECT_EQ(c.TransferKey(), key);
        auto parcel = c.NewParcel();
        parcel->PutEncryptedString("Secret", QStringLiteral("材料"));
        EXPECT_EQ(parcel->Key().size(), 56);
        EXPECT_EQ(testpeer::PeerDecrypt(senvara::platform::ToGbk(key), parcel->GetRawString("Secret")),
                  senvara::platform::ToGbk(QStringLiteral("材料")));
    }

    // The user node that is the root shares the root's address, both ways.
    presenter->Clear();
    // Ids are compared without regard to case, so ROOT is the root itself and takes over its
    // address. From then on a change to either address is copied to the other, until the user node
    // gets an id of its own.
    EXPECT_TRUE(c.SetUserNodeId(QStringLiteral("ROOT")));
    EXPECT_EQ(c.UserNodeAddress(), QStringLiteral("10.1.1.1"));
    EXPECT_TRUE(c.SetUserNodeAddress(QStringLiteral("10.3.3.3")));
    EXPECT_EQ(c.RootNodeAddress(), QStringLiteral("10.3.3.3"));
    EXPECT_TRUE(c.SetRootNodeAddress(QStringLiteral("10.4.4.4")));
    EXPECT_EQ(c.UserNodeAddress(), QStringLiteral("10.4.4.4"));
    EXPECT_TRUE(c.SetUserNodeId(QStringLiteral("other#root")));
    EXPECT_TRUE(c.UserNodeAddress().isEmpty()) << "the root's address is not the other node's";
    // Blanks at the ends are trimmed and the case is ignored, so this counts as the same id: the
    // setter succeeds but keeps the spelling stored before.
    EXPECT_TRUE(c.SetRootNodeId(QStringLiteral(" ROOT "))) << "the same id: unchanged";
    EXPECT_EQ(c.RootNodeId(), QStringLiteral("root"));
    EXPECT_TRUE(presenter->Messages().isEmpty());
}

// The installation's settings give the key ("SENVARA_TRANSFER_KEY", else "Conf/NodeInfo.ini"); there is no
// built-in one: without a setting the connection has no key and refuses to connect, sending nothing. A setting
// the property would refuse (blank, or more bytes than the cipher takes) is refused in the same words.
TEST_F(UserConnectionTest, TransferKeyComesOnlyFromTheSettings)
{
    // Puts the process-wide settings back however the test ends, since later tests read the same
    // environment. Whether the variable existed is kept apart from its value, as unset and empty
    // are not the same.
    struct Restore {
        QByteArray env = qgetenv("SENVARA_TRANSFER_KEY");
        bool had = qEnvironmentVariableIsSet("SENVARA_TRANSFER_KEY");
        ~Restore()
        {
            senvara::platform::SetAppDir(QString());
            if (had)
                qputenv("SENVARA_TRANSFER_KEY", env);
            else
                qunsetenv("SENVARA_TRANSFER_KEY");
        }
    } restore;
    testenv::TempAppDir dir;
    senvara::platform::SetAppDir(dir.path());
    const QString ini = dir.file(QStringLiteral("Conf/NodeInfo.ini"));
    const QString peerKey = QString::fromLatin1(peer.options().transferKey);
    // What the environment and the file hold, where empty means not set at all, the key the
    // connection must end up with, and whether the refusal is shown.
    struct Case {
        const char *what;
        QString env, ini, key;
        bool refused = false;
    };
    // The environment wins even with a blank value: that key is refused and the good one in the
    // file is not used instead. A blank value in the file, by contrast, counts as absent and is
    // not reported.
    const Case cases[] = {
        {"nothing set", {}, {}, {}},
        {"the installation's file", {}, peerKey, peerKey},
        {"the environment before the file", peerKey, QStringLiteral("not the node's key"), peerKey},
        {"a blank key in the environment", QStringLiteral("   "), peerKey, {}, true},
        // "TransferKey=" with nothing but blanks after it: no key, as if the line were not there
        {"a blank key in the file", {}, QStringLiteral("   "), {}, false},
        // 29 characters, 58 bytes in GBK: the cipher takes 56
        {"a key in the file longer than the cipher takes", {}, QString(29, QChar(0x94A5)), {}, true},
    };
    for (const Case &c : cases) {
        // Removed for each case, so that a key written by the one before cannot answer for a case
        // without a file.
        QFile::remove(ini);
        if (!c.ini.isEmpty())
            senvara::platform::TIniFile(ini).WriteString(QStringLiteral("Security"), QStringLiteral("TransferKey"),
                                                         c.ini);
        if (c.env.isEmpty())
            qunsetenv("SENVARA_TRANSFER_KEY");
        else
            qputenv("SENVARA_TRANSFER_KEY", c.env.toUtf8());
        presenter->Clear();
        // Created after the environment and the file are in place, as its key comes from them. The
        // last argument of SetUpFor leaves that key alone, which the case without any setting
        // depends on.
        TUserConnection conn;
        SetUpFor(conn, peer, pool, false);
        events = {};
        EXPECT_EQ(conn.TransferKey(), c.key) << c.what;
        EXPECT_EQ(presenter->HasText(QStringLiteral("Invalid transfer key! ")), c.refused) << c.what;
        // Taken before Connect, because earlier cases have already added to the peer's count.
        const int accepted = peer.accepted(Channel::Message);
        EXPECT_EQ(conn.Connect(), !c.key.isEmpty()) << c.what;
        if (c.key.isEmpty()) {
            EXPECT_EQ(conn.LastErrorCode(), QStringLiteral("01001")) << c.what;
            EXPECT_EQ(conn.LastErrorText(), QStringLiteral("Invalid properties of userconnection component."));
            EXPECT_EQ(peer.accepted(Channel::Message), accepted) << c.what << ": no traffic";
        } else {
            EXPECT_TRUE(conn.Login()) << c.what << ": the node's key, from the settings";
        }
        conn.Disconnect();
    }
}

// The logout reply stops the logout timer; without a reply the timer ends the session, and a node may close
// the connection right after its reply. Every way, Logout succeeds and the clean-up tells OnDisconnect once.
TEST_F(UserConnectionTest, LogoutWithoutAReplyOrWithACloseAfterIt)
{
    // Whether the peer answers the logout, and whether it then closes the connection itself.
    struct Case {
        const char *what;
        bool answer, closeAfter;
    };
    const Case cases[] = {
        {"no logout reply: the logout timer ends the session", false, false},
        {"the node closes the connection right after its reply", true, true},
    };
    for (const Case &c : cases) {
        peer.setAnswerLogout(c.answer);
        peer.setCloseAfterLogout(c.closeAfter);
        auto conn = Make(peer);
        // Short enough for the case without a reply, where Logout returns once this time has run
        // out.
        conn->Timings().logoutMs = 300;
        ASSERT_TRUE(conn->Connect()) << c.what;
        ASSERT_TRUE(conn->Login()) << c.what;
        events = {};
        const int logouts = int(Requests(3).size());
        EXPECT_TRUE(conn->Logout()) << c.what;
        EXPECT_FALSE(conn->LoggedIn()) << c.what;
        EXPECT_FALSE(conn->Connected()) << c.what;
        EXPECT_EQ(events.logoutSuccess, 1) << c.what;
        EXPECT_TRUE(WaitFor([this] { return events.disconnect == 1; }, 3000)) << c.what;
        // Time for a second OnDisconnect to turn up. Both the logout and the node's close could
        // lead to a clean-up, and they must end in a single call.
        WaitWithMessages(200);
        EXPECT_EQ(events.disconnect, 1) << c.what << ": once";
        EXPECT_EQ(int(Requests(3).size()), logouts + 1) << c.what;
        EXPECT_TRUE(WaitFor([this] { return peer.openConnections(Channel::Message) == 0; })) << c.what;
    }
}

// A node that closes the connection leaves the clean-up to come: a Disconnect meanwhile does not cancel it
// (OnDisconnect still fires), and a Connect meanwhile runs it first, so that it cannot tear the new connection
// down.
TEST_F(UserConnectionTest, CleanUpAfterACloseByTheNode)
{
    auto c = Make(peer);
    // Widens the gap between the close and its clean-up, so that the calls below fall inside it.
    c->Timings().cleanupMs = 500;
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c->Login());
    peer.dropMessageConnections();
    // The connection reports itself closed as soon as the node's close is seen, while OnDisconnect
    // waits for the clean-up. This wait therefore ends within the gap.
    ASSERT_TRUE(WaitFor([&c] { return !c->Connected(); }));
    EXPECT_TRUE(c->Disconnect());
    EXPECT_TRUE(WaitFor([this] { return events.disconnect == 1; }, 3000));

    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(c->Login());
    peer.dropMessageConnections();
    ASSERT_TRUE(WaitFor([&c] { return !c->Connected(); }));
    EXPECT_EQ(events.disconnect, 1) << "the clean-up is still to come";
    // Called while the clean-up is still pending. Connect has to complete it first, which is why
    // the count is 2 as soon as the call returns.
    ASSERT_TRUE(c->Connect()) << c->LastErrorText().toStdString();
    EXPECT_EQ(events.disconnect, 2) << "the old connection's clean-up ran before the new one opened";
    WaitWithMessages(800); // longer than the clean-up's delay
    EXPECT_TRUE(c->Connected()) << "the new connection stays";
    EXPECT_EQ(events.disconnect, 2);
    EXPECT_TRUE(c->Login());
    EXPECT_EQ(peer.openConnections(Channel::Message), 1);
}

// A handshake that fails the proof on a connection in use (the answer to a handshake query) closes it like any
// close: nothing more is sent or read, the clean-up runs and tells OnDisconnect.
TEST_F(UserConnectionTest, ProofFailingOnAConnectionInUse)
{
    using Proof = MiddlewarePeer::Proof;
    // The proof given to a later handshake, whether one is required, and whether the connection is
    // expected to stay.
    struct Case {
        const char *what;
        Proof proof;
        bool requireProof;
        bool stays;
    };
    const Case cases[] = {
        {"another text scrambled", Proof::Wrong, true, false},
        {"a proof that is not hex", Proof::NotHex, true, false},
        {"no proof", Proof::Missing, true, false},
        {"no proof, and none required", Proof::Missing, false, true},
    };
    for (const Case &c : cases) {
        // Connect and Login need a correct proof; the one under test is set afterwards, so that it
        // comes with the answer to the handshake query.
        peer.setProof(Proof::Correct);
        auto conn = Make(peer);
        conn->SetRequireServerProof(c.requireProof);
        ASSERT_TRUE(conn->Connect()) << c.what;
        ASSERT_TRUE(conn->Login()) << c.what;
        events = {};
        peer.setProof(c.proof);
        // The number of handshakes so far. An unchanged number at the end shows that the client
        // did not open another connection after the failure.
        const int handshakes = int(peer.handshakeIds().size());
        const int queries = int(Requests(9999).size());
        ASSERT_TRUE(conn->SendHandshakeQuery()) << c.what;
        if (c.stays) {
            EXPECT_TRUE(WaitFor([&] { return int(Requests(9999).size()) > queries; })) << c.what;
            // Time for a wrong close to show itself, as the answer to the query arrives after the
            // peer has recorded it.
            WaitWithMessages(300);
            EXPECT_TRUE(conn->Connected() && conn->LoggedIn()) << c.what;
            EXPECT_EQ(events.disconnect, 0) << c.what;
            conn->Disconnect();
            continue;
        }
        EXPECT_TRUE(WaitFor([this] { return events.disconnect == 1; })) << c.what;
        EXPECT_FALSE(conn->Connected()) << c.what;
        EXPECT_FALSE(conn->LoggedIn()) << c.what;
        EXPECT_EQ(conn->SessionId(), 0) << c.what;
        EXPECT_EQ(conn->LastErrorCode(), QStringLiteral("01005")) << c.what;
        EXPECT_TRUE(WaitFor([this] { return peer.openConnections(Channel::Message) == 0; })) << c.what;
        EXPECT_EQ(int(peer.handshakeIds().size()), handshakes) << c.what << ": no new connection was opened";
        EXPECT_TRUE(conn->Disconnect()) << c.what;
        // The clean-up has already run, so this Disconnect succeeds without a second OnDisconnect.
        EXPECT_EQ(events.disconnect, 1) << c.what;
    }
}

// The poll runs on its own timer thread: the first poll after connecting sends a handshake query, later ones a
// heartbeat or a load query when due (OnHeartbeatSent and OnLoadQueryStart fire on that thread); inside the
// web server's process (InIntraWeb) the poll stays off.
TEST_F(UserConnectionTest, PollOnItsTimerThread)
{
    // Atomic because the poll thread reads the clock and raises the counts while the test thread
    // looks at them. They are declared before the connections, whose callbacks refer to them.
    std::atomic<qint64> now{1'800'000'000'000};
    std::atomic<int> heartbeatsSent{0}, loadQueries{0};
    std::atomic<bool> onMainThread{false};
    const auto main = QThread::currentThread();
    const auto make = [&](bool intraWeb) {
        auto c = Make(peer);
        c->SetClock([&now] { return now.load(); });
        c->SetInIntraWeb(intraWeb);
        c->Timings().pollMs = 20;
        c->OnHeartbeatSent = [&] {
            // Once true it stays true, so a single call on the main thread is enough to fail the
            // check at the end.
            onMainThread = onMainThread || QThread::currentThread() == main;
            ++heartbeatsSent;
        };
        c->OnLoadQueryStart = [&] {
            onMainThread = onMainThread || QThread::currentThread() == main;
            ++loadQueries;
        };
        return c;
    };
    const auto sent = [this](int id) { return int(Requests(id).size()); };

    auto web = make(true);
    web->SetBalanceQueryEnabled(true);
    ASSERT_TRUE(web->Connect());
    ASSERT_TRUE(web->Login());
    // Far enough for both a heartbeat and a load query to be due, so silence means that polling is
    // off and not that it was too early.
    now += 300'000;
    WaitWithMessages(400); // twenty poll intervals
    EXPECT_EQ(sent(9999) + sent(2) + sent(8888), 0) << "no poll inside the web server";
    EXPECT_EQ(heartbeatsSent + loadQueries, 0);
    web->Disconnect();

    auto c = make(false);
    ASSERT_TRUE(c->Connect());
    ASSERT_TRUE(WaitFor([&] { return sent(9999) == 1; })) << "the first poll: the last heartbeat lies a day back";
    ASSERT_TRUE(c->Login()); // the heartbeat interval counts from here
    // The timer goes on polling all the while, about ten times at 20 ms. With the clock standing
    // still, none of these polls may send anything.
    WaitWithMessages(200);
    EXPECT_EQ(sent(9999), 1) << "nothing is due while the clock stands";
    EXPECT_EQ(sent(2), 0);
    // The default interval of 150 s less 10 s. Balance queries are still off, so no load query can
    // take the place of the heartbeat.
    now += 140'000;
    ASSERT_TRUE(WaitFor([&] { return heartbeatsSent == 1; }));
    EXPECT_TRUE(WaitFor([&] { return sent(2) == 1; }));
    EXPECT_EQ(Requests(2)[0].i64("SessionId"), 9001);
    c->SetBalanceQueryEnabled(true);
    // More than the 60 s a load query needs, but less than the 140 s to the next heartbeat, so
    // just one of the two is due.
    now += 61'000;
    ASSERT_TRUE(WaitFor([&] { return loadQueries == 1; }));
    EXPECT_TRUE(WaitFor([&] { return sent(8888) == 1; }));
    EXPECT_EQ(heartbeatsSent, 1) << "the heartbeat is not due yet";
    EXPECT_FALSE(onMainThread) << "both events fire on the poll thread";
    EXPECT_TRUE(WaitFor([this] { return events.heartbeatOk == 1 && events.loadQueryEnd == 1; }));
}

// A message connection to a host that never answers gives up after the connect time.
TEST_F(UserConnectionTest, HostThatNeverAnswers)
{
    // Unlike a closed port, which refuses at once, this one leaves the attempt open, so the
    // client's own time limit has to end it.
    TSilentPort silent;
    ASSERT_NE(silent.Port(), 0) << "no loopback port that ignores connections could be set up";
    auto c = Make(peer);
    c->SetUserNodeMsgPort(silent.Port());
    // Shortens that limit for the test. The outcome is the same code and text as for a node that
    // is not listening.
    c->Timings().connectMs = 500;
    EXPECT_FALSE(c->Connect());
    EXPECT_EQ(c->LastErrorCode(), QStringLiteral("01003"));
    EXPECT_EQ(c->LastErrorText(), QStringLiteral("Timeout on connecting to user node server."));
    EXPECT_EQ(events.connectFail, 1);
    EXPECT_FALSE(c->Connected());
}
