/*
 * Checks that a new price for one batch of a material spreads along the transfers that moved it
 * and stops when they lead back to the start. The fixture creates three small tables in a fresh
 * database and fills them through its helpers with rows priced 1.0. The test then runs
 * AdjustBatchPrice inside a transaction and compares the returned batch numbers and the price sums
 * per material. It runs once for each database backend.
 */
#include "stock/count/BatchPrice.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::count;
using testenv::Backend;

namespace {

class BatchPrice : public ::testing::TestWithParam<Backend> {
protected:
    BatchPrice() : db(GetParam()) {}
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        senvara::platform::SetAppDir(app.path());
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
        // The helpers insert without naming columns, so the column order here must match the order
        // of their values.
        for (const char *ddl : {"CREATE TABLE TBALLOCATION (ID VARCHAR(16), ALLOCATIONNO VARCHAR(50), RECKIND INTEGER, "
                                "RELATIONNO VARCHAR(50))",
                                "CREATE TABLE TBALLOCATIONDETAIL (ID VARCHAR(16), ALLOCATIONNO VARCHAR(50), RESID "
                                "VARCHAR(16), BATCHNO VARCHAR(50), PRICE DOUBLE PRECISION)",
                                "CREATE TABLE TBBATCHSTOCK (ID VARCHAR(16), RESID VARCHAR(16), BATCHNO VARCHAR(50), "
                                "PRONO VARCHAR(50), PRICE DOUBLE PRECISION)"})
            ASSERT_TRUE(op.ExecSQL(QString::fromLatin1(ddl)));
    }
    // Stores a transfer as one header and one detail line sharing the number; relation names the
    // counterpart document, and the price of 1.0 marks a line not yet adjusted.
    void Transfer(const QString &no, int kind, const QString &relation, const QString &resId, const QString &batch)
    {
        op.ExecSQL(QStringLiteral("INSERT INTO TBALLOCATION VALUES (?,?,?,?)"), {NewObjectID(), no, kind, relation});
        op.ExecSQL(QStringLiteral("INSERT INTO TBALLOCATIONDETAIL VALUES (?,?,?,?,?)"),
                   {NewObjectID(), no, resId, batch, 1.0});
    }
    void Batch(const QString &resId, const QString &batch, const QString &proNo)
    {
        op.ExecSQL(QStringLiteral("INSERT INTO TBBATCHSTOCK VALUES (?,?,?,?,?)"),
                   {NewObjectID(), resId, batch, proNo, 1.0});
    }
    // One sum covers all matching rows: a single missed detail line among four would give 3 * 7.5
    // + 1 = 23.5 instead of 30.
    double Price(const QString &table, const QString &where, const QVariantList &params)
    {
        return op.QueryValue(QStringLiteral("SELECT SUM(PRICE) FROM %1 WHERE %2").arg(table, where), params).toDouble();
    }

    // Members are destroyed in reverse order, so op goes before the database it is connected to.
    testenv::TestDatabase db;
    testenv::TempAppDir app;
    senvara::platform::TScriptedPresenterScope messages;
    TInstAdoOp op;
};

TEST_P(BatchPrice, FollowsTheTransferChainOnceEvenWhenItLeadsBack)
{
    const QString M = QStringLiteral("M0000000000001"), other = QStringLiteral("M0000000000002");
    // X leaves project P1 (T1) and arrives as Y (T2); Y leaves again (T3) and arrives as X (T4): a cycle.
    Transfer(QStringLiteral("T1"), 1, QStringLiteral("T2"), M, QStringLiteral("X"));
    Transfer(QStringLiteral("T2"), 2, QStringLiteral("T1"), M, QStringLiteral("Y"));
    Transfer(QStringLiteral("T3"), 1, QStringLiteral("T4"), M, QStringLiteral("Y"));
    Transfer(QStringLiteral("T4"), 2, QStringLiteral("T3"), M, QStringLiteral("X"));
    // T5 shares only the batch number X with the chain, which shows whether the material is
    // matched too.
    Transfer(QStringLiteral("T5"), 1, QString(), other, QStringLiteral("X"));
    Batch(M, QStringLiteral("X"), QStringLiteral("P1"));
    Batch(M, QStringLiteral("Y"), QStringLiteral("P2"));
    Batch(other, QStringLiteral("X"), QStringLiteral("P1"));

    ASSERT_TRUE(op.BeginTrans());
    const QStringList done = AdjustBatchPrice(op, M, QStringLiteral("X"), 7.5);
    ASSERT_TRUE(op.CommitTrans());

    // X is listed once although T4 arrives at it again, and the starting batch comes first.
    EXPECT_EQ(done, (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
    EXPECT_DOUBLE_EQ(Price(QStringLiteral("TBALLOCATIONDETAIL"), QStringLiteral("RESID=?"), {M}), 4 * 7.5);
    EXPECT_DOUBLE_EQ(Price(QStringLiteral("TBBATCHSTOCK"), QStringLiteral("RESID=?"), {M}), 2 * 7.5);
    // Another material of the same batch number keeps its price.
    EXPECT_DOUBLE_EQ(Price(QStringLiteral("TBALLOCATIONDETAIL"), QStringLiteral("RESID=?"), {other}), 1.0);
    EXPECT_DOUBLE_EQ(Price(QStringLiteral("TBBATCHSTOCK"), QStringLiteral("RESID=?"), {other}), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchPrice, testenv::AllBackends(), testenv::BackendName);

} // namespace
