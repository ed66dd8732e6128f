// The reconnector beside a user connection, and the list of users online on a node.
#include "middleware/Reconnector.h"

#include "NodeSite.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"

using namespace senvara::middleware;
using namespace senvara::platform;
using namespace middlewaretest;

namespace {

class ReconnectorTest : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        reconnector.SetUserConn(&connection);
        reconnector.SetRetryInterval(100);
        reconnector.OnNeedReconnect = [this](bool &reconnect, bool &relogin) {
            ++asked;
            reconnect = relogin = answer;
        };
    }

    TReconnector reconnector;
    bool answer = true;
    int asked = 0;
};

} // namespace

// While connected a tick does nothing and the timer runs on; answering "no" leaves the connection down and
// asks again at the next tick; "yes" connects and logs in again with the connection's own handlers kept.
TEST_F(ReconnectorTest, TicksReconnectOnlyWhenAskedAndKeepTheConnectionsHandlers)
{
    reconnector.Start();
    reconnector.Tick();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(reconnector.Active());

    int ownLoginSuccess = 0, reconnected = 0, relogged = 0;
    connection.OnLoginSuccess = [&] { ++ownLoginSuccess; };
    reconnector.OnReconnectSuccess = [&] { ++reconnected; };
    reconnector.OnReloginSuccess = [&] { ++relogged; };
    answer = false;
    peer().dropMessageConnections();
    ASSERT_TRUE(WaitFor([&] { return asked >= 2; }));
    EXPECT_FALSE(connection.Connected());
    EXPECT_TRUE(reconnector.Active());

    answer = true;
    ASSERT_TRUE(WaitFor([&] { return connection.LoggedIn(); }));
    EXPECT_EQ(reconnected, 1);
    EXPECT_EQ(relogged, 1);
    EXPECT_EQ(ownLoginSuccess, 0); // set aside while the reconnector logged in
    ASSERT_TRUE(connection.OnLoginSuccess);
    connection.OnLoginSuccess();
    EXPECT_EQ(ownLoginSuccess, 1); // and put back afterwards
}

// A connection that came back without its login (the owner did not log in again that time) is still lost: the
// reconnector asks again at its next tick and logs in when told to.
TEST_F(ReconnectorTest, AConnectionUpWithoutItsLoginIsTriedAgain)
{
    bool relogin = false;
    reconnector.OnNeedReconnect = [&](bool &reconnect, bool &login) {
        ++asked;
        reconnect = true;
        login = relogin;
    };
    reconnector.Start();
    peer().dropMessageConnections();
    ASSERT_TRUE(WaitFor([&] { return asked >= 1 && connection.Connected(); }));
    EXPECT_FALSE(connection.LoggedIn());
    EXPECT_TRUE(WaitFor([&] { return asked >= 3; }, 3000));
    relogin = true;
    ASSERT_TRUE(WaitFor([&] { return connection.LoggedIn(); }));
    EXPECT_TRUE(reconnector.Active());
}

// What the owner's handler raises inside a tick does not cross the event loop: it is shown as an error.
TEST_F(ReconnectorTest, AnErrorInsideATickIsShownNotThrownThroughTheEventLoop)
{
    TScriptedPresenterScope presenter;
    reconnector.OnNeedReconnect = [](bool &, bool &) { throw std::runtime_error("handler failed"); };
    reconnector.Start();
    peer().dropMessageConnections();
    ASSERT_TRUE(WaitFor([&] { return presenter->HasText(QStringLiteral("handler failed")); }));
}

// The node's list of online users: the connection that logged in with its address and connection id, and the
// accounts listed besides; removing one; a list asked without a node fails with its code and event.
TEST_F(ReconnectorTest, TheUserListShowsWhoIsOnlineAndAUserCanBeRemoved)
{
    node().addListedUser(QStringLiteral("storekeeper"), QStringLiteral("10.0.0.7"));
    TUserManage users;
    users.SetUserConnection(&connection);
    int failed = 0, fetched = 0, removed = 0;
    users.OnFetchUserListFail = [&] { ++failed; };
    users.OnFetchUserListSuccess = [&] { ++fetched; };
    users.OnRemoveUserSuccess = [&] { ++removed; };
    TDataSet list;
    EXPECT_FALSE(users.FetchUserList(list));
    EXPECT_EQ(users.LastErrorCode(), QStringLiteral("0200102"));
    EXPECT_EQ(failed, 1);

    users.SetTargetNodeId(peer().options().rootNodeId);
    ASSERT_TRUE(users.FetchUserList(list)) << users.LastErrorText().toStdString();
    EXPECT_EQ(fetched, 1);
    QStringList rows;
    for (list.First(); !list.Eof(); list.Next())
        rows << list.Value(QStringLiteral("UserId")).toString() + QLatin1Char('@') +
                    list.Value(QStringLiteral("IpAddress")).toString();
    EXPECT_EQ(rows, (QStringList{peer().options().userId + QStringLiteral("@127.0.0.1"),
                                 QStringLiteral("storekeeper@10.0.0.7")}));
    list.First();
    EXPECT_EQ(list.Value(QStringLiteral("ConnectionId")).toLongLong(), connection.ConnectionId());

    ASSERT_TRUE(users.RemoveUser(QStringLiteral("storekeeper")));
    EXPECT_FALSE(users.RemoveUser(QStringLiteral("nobody")));
    EXPECT_EQ(removed, 1);
    ASSERT_TRUE(users.FetchUserList(list));
    EXPECT_EQ(list.RecordCount(), 1);
}
