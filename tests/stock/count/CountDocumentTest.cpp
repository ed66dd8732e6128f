#include "CountFixture.h"
#include "stock/count/CountLines.h"
#include "stock/count/CountMan.h"
#include "stock/count/CountTables.h"
#include "support/FailingWrites.h"
#include "support/LedgerCheck.h"
#include "toolkit/DocRoutines.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::count;
using namespace counttest;
using testenv::Backend;

namespace {

class CountDocument : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready());
        env.Project(QStringLiteral("P1"), QStringLiteral("一号楼"), QStringLiteral("L1"));
        env.Project(QStringLiteral("P2"), QStringLiteral("二号楼"), QStringLiteral("L2"));
        ASSERT_TRUE(env.Open(QStringLiteral("P1")));
        stamp = toolkit::GetServerDateStamp(&env.op());
        M = env.Material(QStringLiteral("M1"), QStringLiteral("钢筋"));
        N = env.Material(QStringLiteral("M2"), QStringLiteral("水泥"));
    }
    // Two dated batches of M in P1/L1 (10 each), registered as opening stock; the older one is the dearer, so
    // only the batch date puts it first.
    void TwoBatches()
    {
        RegDriver reg(env);
        reg.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 1));
        reg.Line(M, QStringLiteral("L1"), 10, 3);
        ASSERT_TRUE(reg.Save());
        batchA = reg.BatchOf(reg.recNo);
        reg.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 2));
        reg.Line(M, QStringLiteral("L1"), 10, 2);
        ASSERT_TRUE(reg.Save());
        batchB = reg.BatchOf(reg.recNo);
        ASSERT_NE(batchA, batchB);
    }
    double Batch(const QString &batchNo, const QString &resId, const QString &proNo = QStringLiteral("P1"),
                 const QString &libNo = QStringLiteral("L1"))
    {
        return env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("PRONO=? AND LIBNO=? AND RESID=? AND BATCHNO=?"),
                       {proNo, libNo, resId, batchNo});
    }
    double Depot(const QString &libNo, const QString &resId)
    {
        return env.Qty(QStringLiteral("tbStock"), QStringLiteral("LIBNO=? AND RESID=?"), {libNo, resId});
    }

    CountEnv env{GetParam()};
    QString stamp, M, N, batchA, batchB;
};

TEST_P(CountDocument, DifferencesAreSpreadAtSaveAndTakenBackShareByShare)
{
    TwoBatches();
    const QString D = kDefaultBatchNo;
    CountDriver count(env);
    const QString no = count.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 15));
    count.Line(M, 20, 5, 2.5); // loss of 15: the older batch empties, the newer one gives 5
    count.Line(N, 0, 3, 4);    // gain of 3 of a material without batches: the default batch
    ASSERT_TRUE(count.Save()) << count.man->LastSaveError().toStdString();
    EXPECT_DOUBLE_EQ(Batch(batchA, M), 0);
    EXPECT_DOUBLE_EQ(Batch(batchB, M), 5);
    EXPECT_DOUBLE_EQ(Batch(D, N), 3);
    EXPECT_DOUBLE_EQ(Depot(QStringLiteral("L1"), M), 5);
    // The journal rows of the count carry its date and its kind.
    EXPECT_EQ(env.Count(QStringLiteral("tbProStockRunAccount"), QStringLiteral("RECNO=? AND RECKIND=?"),
                        {no, QStringLiteral("盘点")}),
              3);
    EXPECT_EQ(env.op()
                  .QueryValue(QStringLiteral("SELECT MIN(OPDATE) FROM tbStockRunAccount WHERE RECNO=?"), {no})
                  .toDateTime()
                  .date(),
              QDate(2024, 3, 15));
    EXPECT_LEDGER_CONSISTENT(env.op());

    // Counted 8 instead of 5: a gain of 3 fills the older batch towards what it was created with.
    count.Alter(no);
    count.Line(M, 20, 8, 2.5);
    ASSERT_TRUE(count.Save());
    EXPECT_DOUBLE_EQ(Batch(batchA, M), 3);
    EXPECT_DOUBLE_EQ(Batch(batchB, M), 5);
    EXPECT_LEDGER_CONSISTENT(env.op());

    // A removed line takes back what it booked, and only in its own count.
    CountDriver other(env);
    const QString second = other.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 16));
    other.Line(N, 3, 4, 4);
    ASSERT_TRUE(other.Save());
    count.Alter(no);
    count.lines.setFocusedNode(count.LineOf(N));
    count.man->DeleteLines();
    ASSERT_TRUE(count.Save());
    EXPECT_DOUBLE_EQ(Batch(D, N), 1); // the other count's gain stays
    EXPECT_EQ(env.Count(QStringLiteral("tbCheckDetail"), QStringLiteral("CHECKNO=?"), {second}), 1);
    EXPECT_LEDGER_CONSISTENT(env.op());

    // Deleting the count reverses exactly its shares, batch by batch.
    ASSERT_TRUE(count.Delete(no));
    EXPECT_DOUBLE_EQ(Batch(batchA, M), 10);
    EXPECT_DOUBLE_EQ(Batch(batchB, M), 10);
    EXPECT_EQ(env.Count(QStringLiteral("tbCheckShare"), QStringLiteral("CHECKNO=?"), {no}), 0);
    EXPECT_EQ(env.Count(QStringLiteral("TBRECNO"), QStringLiteral("RECNO=?"), {no}), 0);
    EXPECT_LEDGER_CONSISTENT(env.op());
}

TEST_P(CountDocument, AnotherDepotOrProjectTakesEverythingBackAtTheOldPlace)
{
    TwoBatches();
    CountDriver count(env);
    const QString no = count.New(QStringLiteral("P1"), QStringLiteral("L1"));
    count.Line(M, 20, 14);
    ASSERT_TRUE(count.Save());
    EXPECT_DOUBLE_EQ(Batch(batchA, M), 4);
    count.Alter(no);
    count.proNo = QStringLiteral("P2");
    count.libNo = QStringLiteral("L2");
    ASSERT_TRUE(count.Save());
    EXPECT_DOUBLE_EQ(Batch(batchA, M), 10);
    EXPECT_DOUBLE_EQ(Depot(QStringLiteral("L1"), M), 20);
    EXPECT_DOUBLE_EQ(Batch(kDefaultBatchNo, M, QStringLiteral("P2"), QStringLiteral("L2")), -6);
    EXPECT_LEDGER_CONSISTENT(env.op());
}

TEST_P(CountDocument, UnauditMovesNoStockAndTheListShowsEveryProject)
{
    TwoBatches();
    CountDriver count(env);
    const QString no = count.New(QStringLiteral("P2"), QStringLiteral("L2"));
    count.Line(M, 0, 2);
    ASSERT_TRUE(count.Save());
    count.man->LoadDocuments();
    ASSERT_NE(Row(count.list, no, 1), nullptr); // a count of another project than the open one
    EXPECT_EQ(Row(count.list, no, 1)->text(2), QStringLiteral("二号楼"));
    env.op().ExecSQL(QStringLiteral("UPDATE tbCheck SET AUDITSTATUS=2 WHERE CHECKNO=?"), {no});
    count.man->OpenDocumentTable();
    count.man->LoadDocuments();
    count.list.setFocusedNode(Row(count.list, no, 1));
    const double before = Depot(QStringLiteral("L2"), M);
    ASSERT_TRUE(count.man->UnauditDocument());
    EXPECT_DOUBLE_EQ(Depot(QStringLiteral("L2"), M), before);
    EXPECT_EQ(env.op().QueryValue(QStringLiteral("SELECT AUDITSTATUS FROM tbCheck WHERE CHECKNO=?"), {no}).toInt(), 0);
    EXPECT_LEDGER_CONSISTENT(env.op());
}

TEST_P(CountDocument, AFailedWriteRollsTheWholeSaveBack)
{
    TwoBatches();
    CountDriver count(env);
    testenv::RefuseWrites(env.op(), QStringLiteral("tbCheckShare"), QStringLiteral("RESID"), N);
    const QString no = count.New(QStringLiteral("P1"), QStringLiteral("L1"));
    count.Line(M, 20, 5);
    count.Line(N, 0, 3); // its share cannot be stored
    env.messages->Clear();
    env.messages->QueueButton(platform::mrOk); // "新增失败！" of the table layer
    env.messages->QueueButton(platform::mrOk); // "保存数据失败！" of the rollback
    env.messages->QueueButton(platform::mrNo); // "保存失败，是否导出成Excel?"
    EXPECT_FALSE(count.Save());
    EXPECT_EQ(env.messages->Texts(), (QStringList{QStringLiteral("新增失败！"), QStringLiteral("保存数据失败！"),
                                                  QStringLiteral("保存失败，是否导出成Excel?")}));
    EXPECT_EQ(env.Count(QStringLiteral("tbCheck"), QStringLiteral("CHECKNO=?"), {no}), 0);
    EXPECT_EQ(env.Count(QStringLiteral("tbCheckShare")), 0);
    EXPECT_DOUBLE_EQ(Batch(batchA, M), 10);
    EXPECT_DOUBLE_EQ(Batch(batchB, M), 10);
    EXPECT_LEDGER_CONSISTENT(env.op());
    // The edit stays: without the refused material the same count saves.
    count.lines.deleteNode(count.LineOf(N));
    ASSERT_TRUE(count.Save()) << count.man->LastSaveError().toStdString();
    EXPECT_DOUBLE_EQ(Batch(batchA, M), 0);
    EXPECT_LEDGER_CONSISTENT(env.op());
}

INSTANTIATE_TEST_SUITE_P(Backends, CountDocument, testenv::AllBackends(), testenv::BackendName);

} // namespace
