// Reads that must not write, and the lock that serialises two clients' transactions, on both backends.
#include "DB/Engine/ReadOnlyQuery.h"

#include "DB/Engine/EngineTestSupport.h"
#include "DB/Engine/RowLock.h"
#include "platform/data/DataSet.h"
#include "support/LockWait.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

using namespace senvara::db;

namespace {

// A connection whose database says yes to the read-only set-up and does nothing (as a pooler that drops a
// session's settings would): the statement must not run on it.
class TDeafToReadOnly : public TInstAdoOp {
protected:
    static bool SetUp(const QString &sql)
    {
        return sql.contains(QLatin1String("query_only = ON")) || sql.contains(QLatin1String("transaction_read_only"));
    }
    bool DoExecSQL(const QString &sql, const QVariantList &params, bool isBatch, int *rowsAffected) override
    {
        return SetUp(sql) || TInstAdoOp::DoExecSQL(sql, params, isBatch, rowsAffected);
    }
    std::unique_ptr<senvara::platform::TDataSet> DoOpenQuery(const QString &sql, const QVariantList &params,
                                                             const TFieldTypeHints &hints) override
    {
        return TInstAdoOp::DoOpenQuery(SetUp(sql) ? QStringLiteral("SELECT 'off' AS S") : sql, params, hints);
    }
};

class ReadOnlyQueryTest : public EngineTest {
protected:
    void MakeNotes(TIntfDbOp &on)
    {
        ASSERT_TRUE(on.ExecSQL(QStringLiteral("CREATE TABLE NOTES (ID INTEGER, NAME VARCHAR(20))"), true));
        ASSERT_TRUE(on.ExecSQL(QStringLiteral("INSERT INTO NOTES VALUES (1, 'a')"), QVariantList{}));
    }
    int Notes() { return RawValue(QStringLiteral("SELECT COUNT(*) FROM NOTES")).toInt(); }
};

// The database that does not confirm the read-only set-up gets no statement: the read stops with its error, the
// table keeps its rows, and the connection is left writable and outside any transaction.
TEST_P(ReadOnlyQueryTest, ASetUpTheDatabaseDoesNotConfirmStopsTheRead)
{
    TDeafToReadOnly deaf;
    ASSERT_TRUE(deaf.ConnectTo(db->connectionString()));
    MakeNotes(deaf);
    for (const QString &sql : {QStringLiteral("SELECT NAME FROM NOTES"),
                               QStringLiteral("WITH D AS (DELETE FROM NOTES RETURNING ID) SELECT ID FROM D")}) {
        SCOPED_TRACE(sql.toStdString());
        try {
            OpenReadOnly(deaf, sql);
            ADD_FAILURE() << "the read ran";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.message().startsWith(ReadOnlySetUpFailed(QString()))) << e.message().toStdString();
        }
        EXPECT_EQ(Notes(), 1);
        EXPECT_FALSE(deaf.InTransaction());
        EXPECT_TRUE(deaf.ExecSQL(QStringLiteral("UPDATE NOTES SET NAME='b' WHERE ID=1"), QVariantList{}));
    }
    // the connection that does confirm it reads
    EXPECT_EQ(OpenReadOnly(*op, QStringLiteral("SELECT NAME FROM NOTES"))->RecordCount(), 1);
}

// A client that takes the lock for a key waits while another client's transaction holds it for that key, and then
// reads what that one committed; another key does not wait. Outside a transaction the lock is nothing.
TEST_P(ReadOnlyQueryTest, TheTransactionLockMakesTheSecondClientReadWhatTheFirstCommitted)
{
    MakeNotes(*op);
    LockForTransaction(*op, TTransactionLock::UpstreamQuantities, QStringLiteral("P1")); // no transaction: nothing
    if (!op->Dialect().IsPostgreSQL())
        return; // SQLite: the transaction's write lock, taken at its start, serialises the writers already
    TInstAdoOp other;
    ASSERT_TRUE(other.ConnectTo(db->connectionString()));
    op->BeginTrans();
    LockForTransaction(*op, TTransactionLock::UpstreamQuantities, QStringLiteral("P1"));

    std::atomic<int> seen{-1};
    std::atomic<bool> locked{false};
    QThread *second = QThread::create([&] {
        TInstAdoOp client;
        if (!client.ConnectTo(db->connectionString()))
            return;
        client.BeginTrans();
        LockForTransaction(client, TTransactionLock::UpstreamQuantities, QStringLiteral("P1"));
        locked = true;
        seen = client.QueryValue(QStringLiteral("SELECT COUNT(*) FROM NOTES")).toInt();
        client.CommitTrans();
    });
    second->start();
    // another key is free meanwhile
    other.BeginTrans();
    QElapsedTimer t;
    t.start();
    LockForTransaction(other, TTransactionLock::UpstreamQuantities, QStringLiteral("P2"));
    EXPECT_LT(t.elapsed(), 5000);
    other.CommitTrans();
    // the second client waits on the first one's lock (the server shows it), and has not gone past it
    EXPECT_TRUE(testenv::WaitUntilWaitingOnLock(db->connectionString(), testenv::BackendPid(*op), [&] {
        return !locked;
    })) << "the second client never waited for the first";
    EXPECT_FALSE(locked);
    ASSERT_TRUE(op->ExecSQL(QStringLiteral("INSERT INTO NOTES VALUES (2, 'b')"), QVariantList{}));
    ASSERT_TRUE(op->CommitTrans());
    ASSERT_TRUE(second->wait(20000));
    delete second;
    EXPECT_TRUE(locked);
    EXPECT_EQ(seen, 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReadOnlyQueryTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
