#include "CountFixture.h"
#include "platform/core/UiGuard.h"
#include "stock/count/CountLines.h"
#include "stock/count/CountMan.h"
#include "stock/count/CountTables.h"
#include "support/DatabaseDay.h"
#include "support/FailingWrites.h"
#include "support/LedgerCheck.h"
#include "toolkit/DocRoutines.h"

#include <functional>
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
        stamp = testenv::DatabaseDayStamp(&env.op());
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
    // 10 of M at 3 in P1/L1, registered as opening stock on 2024-03-01.
    void RegisterTen()
    {
        RegDriver reg(env);
        reg.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 1));
        reg.Line(M, QStringLiteral("L1"), 10, 3);
        ASSERT_TRUE(reg.Save());
    }
    // A new count of P1/L1 (2024-03-20, its place set as the form's pickers set it) finds this stock of M.
    void ExpectNextCountFinds(double stock)
    {
        CountDriver next(env);
        next.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 20));
        next.man->SetCountPlace(QStringLiteral("P1"), QStringLiteral("L1"));
        next.Line(M, 0, 8, 0);
        ASSERT_TRUE(next.man->FillStockQuantities());
        EXPECT_DOUBLE_EQ(next.LineOf(M)->number(ccStockNum), stock);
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

// The save itself checks the lines of counts and registrations (not only their forms): a line it refuses or
// a question not yet answered stores nothing, and the question is the save's own result.
TEST_P(CountDocument, TheSaveChecksCountAndRegistrationLinesItself)
{
    using document::TDocResult;
    CountDriver count(env);
    RegDriver reg(env);
    struct Case {
        const char *name;
        DocDriver *driver;
        std::function<void()> fill;
        TDocResult::Kind kind;
        const char *text;
        bool destructive;
    };
    const QList<Case> cases = {
        {"count: every line counted 0", &count, [&] { count.Line(M, 5, 0); }, TDocResult::Kind::Question,
         "单据明细中所有材料的实际数量都为0，保存后这些材料的库存将全部盘亏，是否继续保存？", true},
        {"count: a material not in the library", &count, [&] { count.Line(QStringLiteral("-1"), 5, 3); },
         TDocResult::Kind::Refused, "单据明细中被选中的材料不在于材料库，请添加", false},
        {"count: the same material twice", &count,
         [&] {
             count.Line(M, 5, 3);
             count.lines.add()->setValues(count.LineOf(M)->values());
         },
         TDocResult::Kind::Refused, "单据明细中存在相同的材料,不允许保存！", false},
        {"registration: a quantity of 0", &reg, [&] { reg.Line(M, QStringLiteral("L1"), 0, 3); },
         TDocResult::Kind::Refused, "单据明细中存在数量为0的材料!", false},
        {"registration: a price of 0", &reg, [&] { reg.Line(M, QStringLiteral("L1"), 4, 0); },
         TDocResult::Kind::Question, "单据明细中存在单价为0的材料，是否继续？", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.driver->New(QStringLiteral("P1"), QStringLiteral("L1"));
        c.fill();
        const TDocResult r = c.driver->base.Save(shell::esAdd, {});
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.text.toStdString(), c.text);
        EXPECT_EQ(r.destructive, c.destructive);
        EXPECT_EQ(env.Count(QStringLiteral("tbCheck"), QStringLiteral("1=1"), {}), 0);
        EXPECT_EQ(env.Count(QStringLiteral("tbMatReg"), QStringLiteral("1=1"), {}), 0);
        EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("RESID=?"), {M}), 0);
    }
}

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
    env.messages->QueueButton(platform::mrYes); // "单据明细中存在库存数量为0的材料，是否继续保存？"
    env.messages->QueueButton(platform::mrOk); // "新增失败！" of the table layer
    env.messages->QueueButton(platform::mrOk); // "保存数据失败！" of the rollback
    env.messages->QueueButton(platform::mrNo); // "保存失败，是否导出成Excel?"
    EXPECT_FALSE(count.Save());
    EXPECT_EQ(env.messages->Texts(), (QStringList{QStringLiteral("单据明细中存在库存数量为0的材料，是否继续保存？"),
                                                  QStringLiteral("新增失败！"), QStringLiteral("保存数据失败！"),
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

// A stored count is counted against the stock before it: filling its book quantities again, as the form offers
// at every save, leaves out what the count booked itself, so an unchanged count books nothing more.
TEST_P(CountDocument, RefilledBookQuantitiesOfAStoredCountLeaveOutItsOwnDifference)
{
    ASSERT_NO_FATAL_FAILURE(RegisterTen());
    CountDriver count(env);
    const QString no = count.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 15));
    count.man->SetCountPlace(QStringLiteral("P1"), QStringLiteral("L1")); // as the form's pickers do
    count.Line(M, 0, 8, 0);
    ASSERT_TRUE(count.man->FillStockQuantities());
    EXPECT_DOUBLE_EQ(count.LineOf(M)->number(ccStockNum), 10);
    ASSERT_TRUE(count.Save());
    EXPECT_DOUBLE_EQ(Depot(QStringLiteral("L1"), M), 8);

    struct Step {
        const char *name;
        double counted;
        double depot;
    };
    const Step steps[] = {{"counted still 8", 8, 8}, {"counted 9", 9, 9}, {"counted 8 again", 8, 8}};
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        count.Alter(no);
        count.LineOf(M)->setValue(ccInventory, s.counted);
        ASSERT_TRUE(count.man->FillStockQuantities());
        EXPECT_DOUBLE_EQ(count.LineOf(M)->number(ccStockNum), 10);
        EXPECT_DOUBLE_EQ(count.LineOf(M)->number(ccAvgPrice), 3);
        EXPECT_DOUBLE_EQ(count.LineOf(M)->number(ccProfitQty), s.counted - 10);
        ASSERT_TRUE(count.Save());
        EXPECT_DOUBLE_EQ(Depot(QStringLiteral("L1"), M), s.depot);
        EXPECT_LEDGER_CONSISTENT(env.op());
    }
    // Another count sees the stock the first one left.
    ExpectNextCountFinds(8);
}

// What a count booked itself is the count's being altered, not a number its caller passes: a caller that sets
// only the count's place (project and depot), as the guide, the stock list and an import know it, fills the
// altered count's book quantities with the stock before it too, so its save books nothing twice; a new count of the
// same place is counted against the stock the stored count left.
TEST_P(CountDocument, TheAlteredCountsOwnDifferenceIsLeftOutWhoeverSetsItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(RegisterTen());
    CountDriver count(env);
    const QString no = count.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 15));
    count.Line(M, 10, 8, 3);
    ASSERT_TRUE(count.Save());
    EXPECT_DOUBLE_EQ(Depot(QStringLiteral("L1"), M), 8);

    count.Alter(no);
    count.man->SetCountPlace(QStringLiteral("P1"), QStringLiteral("L1"));
    ASSERT_TRUE(count.man->FillStockQuantities());
    EXPECT_DOUBLE_EQ(count.LineOf(M)->number(ccStockNum), 10);
    EXPECT_DOUBLE_EQ(count.LineOf(M)->number(ccProfitQty), -2);
    count.man->SetCountPlace(QStringLiteral("P1"), QStringLiteral("L1"));
    ASSERT_TRUE(count.Save());
    EXPECT_DOUBLE_EQ(Depot(QStringLiteral("L1"), M), 8);
    EXPECT_LEDGER_CONSISTENT(env.op());

    ExpectNextCountFinds(8);
}

// Deleting a count takes back what it booked; where that leaves a batch below zero the user is told which
// batches and asked first (No, the default, keeps the count).
TEST_P(CountDocument, DeletingACountThatLeavesBatchesBelowZeroAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(RegisterTen());
    const QString D = kDefaultBatchNo;
    CountDriver gain(env);
    const QString first = gain.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 15));
    gain.Line(M, 10, 15, 3); // the registered batch is full: the gain of 5 goes to the default batch
    ASSERT_TRUE(gain.Save());
    CountDriver loss(env);
    loss.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 16));
    loss.Line(M, 15, 3, 3); // a loss of 12: the registered batch, then 2 of the default batch
    ASSERT_TRUE(loss.Save());
    ASSERT_DOUBLE_EQ(Batch(D, M), 3);
    const auto remove = [&](int answer) {
        gain.man->LoadDocuments();
        gain.list.setFocusedNode(Row(gain.list, first, 1));
        env.messages->Clear();
        env.messages->QueueButton(platform::mrYes); // "确定删除？"
        env.messages->QueueButton(answer);          // the batches below zero
        bool deleted = false;
        platform::GuardUi([&] { deleted = gain.man->DeleteDocument(); });
        return deleted;
    };
    EXPECT_FALSE(remove(platform::mrNo));
    // the confirmation, then the question naming the batch: no failure is announced before it
    ASSERT_EQ(env.messages->Texts().size(), 2) << env.messages->Texts().join('|').toStdString();
    EXPECT_TRUE(env.messages->Texts()[1].startsWith(QStringLiteral("删除后以下批次的库存将小于0")));
    EXPECT_TRUE(env.messages->Texts()[1].contains(QStringLiteral("10000000000")))
        << env.messages->Texts().join('|').toStdString();
    EXPECT_EQ(env.Count(QStringLiteral("tbCheck"), QStringLiteral("CHECKNO=?"), {first}), 1);
    EXPECT_DOUBLE_EQ(Batch(D, M), 3);
    EXPECT_TRUE(remove(platform::mrYes));
    EXPECT_EQ(env.Count(QStringLiteral("tbCheck"), QStringLiteral("CHECKNO=?"), {first}), 0);
    EXPECT_DOUBLE_EQ(Batch(D, M), -2);
    EXPECT_LEDGER_CONSISTENT(env.op());
}

// The count's own words: un-auditing a count never sent, and the log row of its deletion.
TEST_P(CountDocument, UnauditAndDeletionSpeakOfCounts)
{
    CountDriver count(env);
    const QString no = count.New(QStringLiteral("P1"), QStringLiteral("L1"));
    count.Line(M, 0, 2);
    ASSERT_TRUE(count.Save());
    count.man->LoadDocuments();
    count.list.setFocusedNode(Row(count.list, no, 1));
    env.messages->Clear();
    EXPECT_FALSE(count.man->UnauditDocument());
    EXPECT_EQ(env.messages->Texts(), QStringList{QStringLiteral("原始状态不需要反审核！")});
    ASSERT_TRUE(count.Delete(no));
    EXPECT_EQ(env.Count(QStringLiteral("TBSYSLOG"), QStringLiteral("DOCNO=? AND OPCONTENT=?"),
                        {no, QStringLiteral("删除盘点单")}),
              1);
}

// The header's fields are rules of the save, whoever saves: a count or a registration without one of them is
// refused in the form's words and nothing is stored.
TEST_P(CountDocument, ASaveWithoutAHeaderFieldIsRefusedInTheFormsWords)
{
    using document::TDocResult;
    CountDriver count(env);
    RegDriver reg(env);
    const struct {
        DocDriver *driver;
        const char *column;
        const char *said;
    } cases[] = {{&count, "CHECKNO", "单据编号有误，请取消此单据重新增加！"},
                 {&count, "WORKERS", "请选择盘点人！"},
                 {&count, "LIBNO", "请选择目标仓库！"},
                 {&count, "PRONO", "请选择目标项目！"},
                 {&reg, "RECNO", "单据编号有误，请取消此单据重新增加！"},
                 {&reg, "PRONO", "请选择工程编号！"},
                 {&reg, "LIBNO", "请选择仓库编号！"},
                 {&reg, "HANDLED", "请输入经办人！"},
                 {&reg, "REGDATE", "请选择登记日期! "}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        document::TDocModuleMan &man = c.driver->base;
        const auto exchange = man.OnExchange;
        man.OnExchange = [&](int direction, db::TIoObject *header) {
            const bool ok = exchange(direction, header);
            if (direction == 0)
                header->SetValue(QString::fromLatin1(c.column), QVariant());
            return ok;
        };
        c.driver->New(QStringLiteral("P1"), QStringLiteral("L1"));
        if (c.driver == &count)
            count.Line(M, 5, 3);
        else
            reg.Line(M, QStringLiteral("L1"), 4, 3);
        const TDocResult r = man.Save(shell::esAdd, {});
        man.OnExchange = exchange;
        man.SetEditStatus(shell::esNone);
        EXPECT_EQ(r.kind, TDocResult::Kind::Refused);
        EXPECT_EQ(r.text.toStdString(), c.said);
        EXPECT_EQ(env.Count(QStringLiteral("tbCheck"), QStringLiteral("1=1"), {}), 0);
        EXPECT_EQ(env.Count(QStringLiteral("tbMatReg"), QStringLiteral("1=1"), {}), 0);
        EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("RESID=?"), {M}), 0);
    }
    reg.New(QStringLiteral("P1"), QStringLiteral("L1"));
    reg.Line(M, QStringLiteral("L1"), 4, 3);
    EXPECT_TRUE(reg.Save());
    count.New(QStringLiteral("P1"), QStringLiteral("L1"));
    count.Line(M, 4, 3);
    EXPECT_TRUE(count.Save());
}

INSTANTIATE_TEST_SUITE_P(Backends, CountDocument, testenv::AllBackends(), testenv::BackendName);

} // namespace
