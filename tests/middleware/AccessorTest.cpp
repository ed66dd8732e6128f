// The remote database accessor against the test node: its readiness codes, the parameters it sends, failures
// inside a transaction, the paged fetch, the heartbeats that keep a transaction alive, a reply that never
// comes, load-balanced targets, and the pool that lends accessors.
#include "NodeSite.h"
#include "middleware/DbAccessor.h"
#include "platform/data/DataSet.h"

#include <QElapsedTimer>

using namespace senvara::middleware;
using namespace senvara::platform;
using namespace middlewaretest;

namespace {

class AccessorTest : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        Sql(QStringLiteral("CREATE TABLE ITEMS (ID VARCHAR(16) PRIMARY KEY, NAME VARCHAR(50), QTY REAL)"));
    }
    std::unique_ptr<TDBAccessor> Make(TAccessorTimings timings = {})
    {
        auto a = std::make_unique<TDBAccessor>(nullptr, std::move(timings));
        a->SetUserConnection(&connection);
        a->SetTargetNodeId(peer().options().rootNodeId);
        a->SetTargetDatabaseId(testpeer::PeerSite::databaseId());
        return a;
    }
    static QString Code(TDBAccessor &a)
    {
        QString code, text;
        a.GetLastError(code, text);
        return code;
    }
    void AddItems(int n)
    {
        Sql(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM k WHERE i<?) "
                           "INSERT INTO ITEMS (ID, NAME, QTY) SELECT 'I'||i, 'item '||i, i FROM k"),
            {n});
    }
};

} // namespace

// Each operation refuses before anything is sent when it cannot run, with its own code.
TEST_F(AccessorTest, NotReadyCallsFailWithTheirCodesAndSendNothing)
{
    auto a = Make();
    TDataSet two;
    two.AddField(QStringLiteral("ID"), TFieldType::String, 16);
    two.CreateDataSet();
    two.AppendRecord({QStringLiteral("A")});
    two.AppendRecord({QStringLiteral("B")});
    TDataSet none;
    none.AddField(QStringLiteral("ID"), TFieldType::String, 16);
    none.CreateDataSet();
    QString value;
    int sets = 0;
    const int before = peer().received(Channel::Task).size();

    EXPECT_FALSE(a->UpdateRecord(QStringLiteral("ITEMS"), QStringLiteral("ID='A'"), two));
    EXPECT_EQ(Code(*a), QStringLiteral("0206405"));
    EXPECT_FALSE(a->ExecuteProc(QString(), nullptr, sets));
    EXPECT_EQ(Code(*a), QStringLiteral("0205605"));
    EXPECT_FALSE(a->CommitDelta(QStringLiteral("ITEMS"), QStringLiteral(" "), two, false));
    EXPECT_EQ(Code(*a), QStringLiteral("0206806"));
    EXPECT_FALSE(a->CommitTransaction());
    EXPECT_EQ(Code(*a), QStringLiteral("0207503"));
    // nothing changed: nothing to commit, and nothing sent
    EXPECT_TRUE(a->CommitDelta(QStringLiteral("ITEMS"), QStringLiteral("ID"), none, false));
    a->SetTargetDatabaseId(QStringLiteral("  "));
    EXPECT_FALSE(a->ExecuteSql(QStringLiteral("SELECT 1"), true, value));
    EXPECT_EQ(Code(*a), QStringLiteral("0205405"));
    EXPECT_EQ(peer().received(Channel::Task).size(), before);

    // a second transaction on the same accessor is refused, without raising
    auto b = Make();
    ASSERT_TRUE(b->BeginTransaction());
    EXPECT_NO_THROW(EXPECT_FALSE(b->BeginTransaction()));
    EXPECT_EQ(Code(*b), QStringLiteral("0207403"));
    EXPECT_TRUE(b->RollbackTransaction());
}

// "Parameters" go only with SQL that holds ":" and a filled parcel; either way the parcel is emptied.
TEST_F(AccessorTest, ParametersTravelOnlyWithNamedPlaceholdersAndAreEmptiedAfterwards)
{
    auto a = Make();
    QString rows;
    a->Params().PutString("name", QStringLiteral("螺纹钢 O'Brien"));
    ASSERT_TRUE(a->ExecuteSql(QStringLiteral("INSERT INTO ITEMS (ID, NAME) VALUES ('P1', 'literal')"), false, rows));
    EXPECT_FALSE(Tasks(54).back().has("Parameters"));
    EXPECT_EQ(a->Params().Count(), 0);

    a->Params().PutString("name", QStringLiteral("螺纹钢 O'Brien"));
    a->Params().PutInteger("qty", 7);
    ASSERT_TRUE(
        a->ExecuteSql(QStringLiteral("INSERT INTO ITEMS (ID, NAME, QTY) VALUES ('P2', :name, :qty)"), false, rows));
    EXPECT_TRUE(Tasks(54).back().has("Parameters"));
    EXPECT_EQ(a->Params().Count(), 0);
    EXPECT_EQ(rows, QStringLiteral("1")); // the rows the statement changed
    EXPECT_EQ(Value(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID='P2' AND QTY=7")).toString(),
              QStringLiteral("螺纹钢 O'Brien"));
    // a failed call empties it too
    a->Params().PutInteger("qty", 1);
    EXPECT_FALSE(a->ExecuteSql(QStringLiteral("UPDATE NO_SUCH SET QTY=:qty"), false, rows));
    EXPECT_EQ(a->Params().Count(), 0);
    EXPECT_EQ(Code(*a), QStringLiteral("0209901")); // the node's own code
}

// Inside a transaction a failure raises the node's text; a failed commit keeps the transaction, and the
// rollback ends it even when its reply does not come.
TEST_F(AccessorTest, InsideATransactionFailuresRaiseAndTheRollbackAlwaysEndsIt)
{
    auto a = Make();
    a->SetTaskTimeout(1);
    ASSERT_TRUE(a->BeginTransaction());
    QString rows;
    try {
        a->ExecuteSql(QStringLiteral("INSERT INTO NO_SUCH (A) VALUES (1)"), false, rows);
        FAIL() << "no exception";
    } catch (const EAccessorError &e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("NO_SUCH"))) << e.what();
    }
    peer().onTask(75, [&](const PeerParcel &) {
        PeerParcel r;
        const QByteArray &key = peer().options().transferKey;
        return r.addBool("ProcessResult", false)
            .addEnc("ErrorCode", QStringLiteral("0750001"), key)
            .addEnc("ErrorText", QStringLiteral("提交被拒绝"), key);
    });
    EXPECT_THROW(a->CommitTransaction(), EAccessorError);
    EXPECT_TRUE(a->InTransaction());
    peer().setTaskFault(MiddlewarePeer::TaskFault::NoAnswer);
    EXPECT_FALSE(a->RollbackTransaction());
    EXPECT_FALSE(a->InTransaction());
    // outside a transaction nothing raises
    EXPECT_NO_THROW(EXPECT_FALSE(a->ExecuteSql(QStringLiteral("SELECT 1"), true, rows)));
}

// A reply that never comes: the call ends after the task time-out with the communication error.
TEST_F(AccessorTest, AReplyThatNeverComesTimesOutWithTheCommunicationError)
{
    auto a = Make();
    a->SetTaskTimeout(1);
    int failed = 0;
    a->OnCommandFail = [&] { ++failed; };
    peer().setTaskFault(MiddlewarePeer::TaskFault::NoAnswer);
    QString value;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(a->ExecuteSql(QStringLiteral("SELECT 1"), true, value));
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_EQ(a->LastErrorCode(), QStringLiteral("0205408"));
    EXPECT_EQ(a->LastErrorText(), QStringLiteral("Communication error on commit task."));
    EXPECT_EQ(a->LastFailure(), TTaskFailure::NoReply);
    EXPECT_EQ(failed, 1);
}

// 10001 rows in pages of 4000: pages 0, 1 and 2, progress 1/3, 2/3, 3/3, every row once; a second fetch while
// one runs is refused.
TEST_F(AccessorTest, APagedFetchReadsEveryPageInOrderAndRefusesASecondFetchMeanwhile)
{
    AddItems(10001);
    auto a = Make();
    QList<QPair<int, int>> progress;
    bool reentered = true;
    a->OnDatasetFetchProgress = [&](int all, int current) {
        progress << qMakePair(all, current);
        TDataSet other;
        reentered = reentered && a->CreateDataSetByPages(QStringLiteral("SELECT * FROM ITEMS"), 10, other);
    };
    TDataSet ds;
    ASSERT_TRUE(a->CreateDataSetByPages(QStringLiteral("SELECT ID, QTY FROM ITEMS ORDER BY QTY"), 4000, ds))
        << a->LastErrorText().toStdString();
    EXPECT_EQ(ds.RecordCount(), 10001);
    ds.Last();
    EXPECT_EQ(ds.Value(QStringLiteral("ID")).toString(), QStringLiteral("I10001"));
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{3, 1}, {3, 2}, {3, 3}}));
    EXPECT_FALSE(reentered);
    QList<int> pages;
    for (const PeerParcel &p : Tasks(71))
        pages << p.i32("PageNumber");
    EXPECT_EQ(pages, (QList<int>{0, 1, 2}));
    EXPECT_EQ(Tasks(73).size(), 1);
    EXPECT_FALSE(a->PageQueryOpen());

    // inside a transaction a second fetch raises
    ASSERT_TRUE(a->BeginTransaction());
    a->OnDatasetFetchProgress = [&](int, int) {
        TDataSet other;
        EXPECT_THROW(a->CreateDataSetByPages(QStringLiteral("SELECT * FROM ITEMS"), 10, other), EAccessorError);
    };
    ASSERT_TRUE(a->CreateDataSetByPages(QStringLiteral("SELECT ID FROM ITEMS"), 6000, ds));
    EXPECT_EQ(ds.RecordCount(), 10001);
    // a query that finds nothing comes back empty, in one piece, without raising
    a->OnDatasetFetchProgress = nullptr;
    TDataSet none;
    EXPECT_NO_THROW(
        EXPECT_TRUE(a->CreateDataSetByPages(QStringLiteral("SELECT ID FROM ITEMS WHERE QTY < 0"), 10, none)));
    EXPECT_TRUE(none.Active());
    EXPECT_EQ(none.RecordCount(), 0);
    EXPECT_TRUE(a->InTransaction());
    EXPECT_TRUE(a->CommitTransaction());
}

// A transaction that outlives the node's idle limit stays alive through its heartbeats; one without them is
// rolled back by the node, and its commit fails.
TEST_F(AccessorTest, HeartbeatsKeepALongTransactionAlive)
{
    node().setTransactionIdleLimitMs(700);
    TAccessorTimings fast;
    fast.tickMs = 50;
    fast.transactionHeartbeatMs = 200;
    auto a = Make(fast);
    int beats = 0;
    std::atomic<int> beatsSeen{0};
    a->OnTransactionHeartbeat = [&] { ++beatsSeen; };
    ASSERT_TRUE(a->BeginTransaction());
    QString rows;
    ASSERT_TRUE(a->ExecuteSql(QStringLiteral("INSERT INTO ITEMS (ID) VALUES ('H1')"), false, rows));
    WaitWithMessages(1600);
    beats = node().heartbeats();
    EXPECT_GE(beats, 4);
    EXPECT_GE(beatsSeen.load(), 4);
    EXPECT_TRUE(a->CommitTransaction()) << a->LastErrorText().toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE ID='H1'")).toInt(), 1);

    TAccessorTimings never;
    never.transactionHeartbeatMs = 3600 * 1000;
    auto silent = Make(never);
    ASSERT_TRUE(silent->BeginTransaction());
    ASSERT_TRUE(silent->ExecuteSql(QStringLiteral("INSERT INTO ITEMS (ID) VALUES ('H2')"), false, rows));
    WaitWithMessages(1000);
    silent->RaiseInTransaction = false;
    EXPECT_FALSE(silent->CommitTransaction());
    EXPECT_EQ(node().rolledBackIdle(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE ID='H2'")).toInt(), 0);
}

// With load balancing a call goes straight to the least-loaded node with its balance text; a transaction keeps
// the target it began on.
TEST_F(AccessorTest, LoadBalancedCallsGoToTheLeastLoadedNodeAndATransactionKeepsItsTarget)
{
    const int port = peer().port(Channel::Task);
    connection.SetBalanceQueryEnabled(true);
    // "NodeId TAB Address TAB value0 TAB port TAB value2 TAB value3 TAB load TAB text" CR ...
    const auto table = [&](const char *busy, const char *idle) {
        connection.LoadBalanceList(QStringLiteral("n1#root\t127.0.0.1\t1\t%1\t0\t0\t%2\tLB-one\r"
                                                  "n2#root\t127.0.0.1\t1\t%1\t0\t0\t%3\tLB-two\r")
                                       .arg(port)
                                       .arg(QString::fromLatin1(busy), QString::fromLatin1(idle)));
    };
    table("9", "1");
    auto a = Make();
    a->EnableLoadBalance = true;
    QString value;
    const auto balance = [&] { return Tasks(54).back().enc("CKLBString", peer().options().transferKey); };
    ASSERT_TRUE(a->ExecuteSql(QStringLiteral("SELECT 1"), true, value)) << a->LastErrorText().toStdString();
    EXPECT_EQ(balance(), QStringLiteral("LB-two"));
    ASSERT_TRUE(a->BeginTransaction());
    table("1", "9");
    ASSERT_TRUE(a->ExecuteSql(QStringLiteral("SELECT 2"), true, value));
    EXPECT_EQ(balance(), QStringLiteral("LB-two"));
    ASSERT_TRUE(a->CommitTransaction());
    ASSERT_TRUE(a->ExecuteSql(QStringLiteral("SELECT 3"), true, value));
    EXPECT_EQ(balance(), QStringLiteral("LB-one"));
}

// The pool lends at most MaxObjects accessors, trims its free slots from the end, and refuses bad limits.
TEST_F(AccessorTest, ThePoolLendsUpToItsLimitAndRefusesBadLimits)
{
    TDBAPool pool;
    ASSERT_TRUE(pool.SetMaxObjects(2));
    TDBAccessor *first = pool.Acquire();
    TDBAccessor *second = pool.Acquire();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pool.Acquire(), nullptr);
    EXPECT_FALSE(pool.SetMaxObjects(5)); // accessors are lent
    pool.Release(second);
    EXPECT_EQ(pool.Slots(), 1);
    pool.Release(first);
    EXPECT_EQ(pool.Slots(), 0);

    struct Case {
        bool max;
        int value;
        const char *text;
    };
    const Case cases[] = {
        {false, 0, "Invalid value! (1-16 be allowed)"},
        {false, 17, "Invalid value! (1-16 be allowed)"},
        {true, 65, "Invalid value! (1-64 be allowed)"},
        {true, 0, "Invalid value! (1-64 be allowed)"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(c.max ? pool.SetMaxObjects(c.value) : pool.SetMinObjects(c.value)) << c.value;
        EXPECT_EQ(presenter->Last().text(), QString::fromLatin1(c.text));
        EXPECT_EQ(presenter->Last().caption(), QStringLiteral("Invalid"));
    }
    ASSERT_TRUE(pool.SetMinObjects(4));
    EXPECT_EQ(pool.MaxObjects(), 4);
    EXPECT_FALSE(pool.SetMaxObjects(3));
    EXPECT_EQ(presenter->Last().text(), QStringLiteral("Invalid value! (MaxObjects must be higher than MinObjects)"));

    TDBAccessor a;
    EXPECT_FALSE(a.SetTaskTimeout(0));
    EXPECT_EQ(presenter->Last().text(), QStringLiteral("Invalid value! (Must be 1-300 seconds)"));
    EXPECT_EQ(a.TaskTimeout(), 30);
}

// A query read in pages holds what the same query reads in one piece: every record once, in its order, each value in
// its own column, the last page shorter than the others; pages of one record, of a size that divides the count and
// of one that leaves a short last page.
TEST_F(AccessorTest, APagedFetchHoldsWhatTheQueryReadsInOnePiece)
{
    AddItems(11);
    Sql(QStringLiteral("UPDATE ITEMS SET NAME = NULL WHERE QTY IN (2, 7, 11)"));
    Sql(QStringLiteral("UPDATE ITEMS SET QTY = NULL WHERE ID IN ('I4', 'I9')"));
    auto a = Make();
    const QString sql = QStringLiteral("SELECT ID, NAME, QTY FROM ITEMS ORDER BY ID");
    TDataSet whole;
    ASSERT_TRUE(a->CreateDataSet(sql, whole)) << a->LastErrorText().toStdString();
    ASSERT_EQ(whole.RecordCount(), 11);
    const auto rows = [](TDataSet &ds) {
        QList<QVariantList> out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QVariantList row;
            for (int c = 0; c < ds.FieldCount(); ++c)
                row << (ds.Fields(c).IsNull() ? QVariant() : ds.Value(c));
            out << row;
        }
        return out;
    };
    const QList<QVariantList> expected = rows(whole);
    for (const int pageSize : {1, 3, 11, 4}) {
        TDataSet paged;
        ASSERT_TRUE(a->CreateDataSetByPages(sql, pageSize, paged))
            << pageSize << ": " << a->LastErrorText().toStdString();
        ASSERT_EQ(paged.FieldCount(), 3) << pageSize;
        EXPECT_EQ(rows(paged), expected) << "pages of " << pageSize;
    }
}
