/*
 * Types stock registrations and an opening entry into their manager and reads the posted tables
 * back with SQL, on each backend. SetUp seeds project P1, depots L1 and L2 and two materials; a
 * RegDriver then plays the form: New, Line, Save, and for a later change Alter first, then the
 * edit, then Save. Quantities are compared in the batch and depot stock tables, and the journal is
 * checked for what each save posted. EXPECT_LEDGER_CONSISTENT closes the posting tests, so a
 * figure that is right in one table but disagrees with the others still fails.
 */
#include "CountFixture.h"
#include "stock/count/CountTables.h"
#include "stock/count/MatRegTables.h"
#include "stock/count/MatRegisterMan.h"
#include "support/DatabaseDay.h"
#include "support/LedgerCheck.h"
#include "toolkit/DocRoutines.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::count;
using namespace counttest;
using testenv::Backend;

namespace {

class OpeningStock : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready());
        env.Project(QStringLiteral("P1"), QStringLiteral("一号楼"), QStringLiteral("L1"));
        env.Depot(QStringLiteral("L2"));
        ASSERT_TRUE(env.Open(QStringLiteral("P1")));
        M = env.Material(QStringLiteral("M1"), QStringLiteral("钢筋"));
        N = env.Material(QStringLiteral("M2"), QStringLiteral("水泥"));
    }
    // Filters by depot and material only, not by project or batch, so rows of different batches
    // all match.
    double Stock(const QString &table, const QString &libNo, const QString &resId)
    {
        return env.Qty(table, QStringLiteral("LIBNO=? AND RESID=?"), {libNo, resId});
    }

    CountEnv env{GetParam()};
    QString M, N;
};

TEST_P(OpeningStock, RegistrationPostsItsLinesInOneBatchAndEveryChangeOnce)
{
    RegDriver reg(env);
    // The document number and the batch are stamped with the database's day, not with the document
    // date of 2024-03-05 nor the test machine's clock. The first number in a new database ends in
    // 001.
    const QString stamp = testenv::DatabaseDayStamp(&env.op());
    const QString no = reg.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 5));
    EXPECT_EQ(no, QStringLiteral("CLCQDJ") + stamp + QStringLiteral("001"));
    reg.Line(M, QStringLiteral("L1"), 10, 3);
    reg.Line(N, QStringLiteral("L1"), 4, 2);
    ASSERT_TRUE(reg.Save()) << reg.man->LastSaveError().toStdString();
    const QString batch = reg.BatchOf(no);
    EXPECT_TRUE(batch.startsWith(stamp)) << batch.toStdString();
    EXPECT_EQ(env.Count(QStringLiteral("tbMatRegDetail"), QStringLiteral("RECNO=? AND BATCHNO=?"), {no, batch}), 2);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("tbBatchStock"), QStringLiteral("L1"), M), 10);
    // Unlike the batch number, LASTDATE follows the date of the document.
    EXPECT_EQ(
        env.op()
            .QueryValue(QStringLiteral("SELECT LASTDATE FROM tbBatchStock WHERE RESID=? AND BATCHNO=?"), {M, batch})
            .toDateTime()
            .date(),
        QDate(2024, 3, 5));
    EXPECT_LEDGER_CONSISTENT(env.op());

    // depotL1 and depotL2 are what tbStock must hold of M once the step is saved, not the amounts
    // the step posts.
    struct Step {
        const char *name;
        std::function<void()> change;
        double depotL1, depotL2;
    };
    // The steps build on each other and their order matters: M goes from 10 to 7 at price 3, then
    // to price 5, then its 7 move from L1 to L2. The last step touches only N, so M must stay at 0
    // and 7.
    const QList<Step> steps = {
        {"10 to 7", [&] { reg.Line(M, QStringLiteral("L1"), 7, 3); }, 7, 0},
        {"price only", [&] { reg.Line(M, QStringLiteral("L1"), 7, 5); }, 7, 0},
        {"moved to another depot",
         [&] { reg.LineOf(M, QStringLiteral("L1"))->setValue(rcLibNo, QStringLiteral("L2")); }, 0, 7},
        {"line removed",
         [&] {
             // DeleteLines takes no argument and works on the focused line, so the focus has to be
             // set first.
             reg.lines.setFocusedNode(reg.LineOf(N, QStringLiteral("L1")));
             reg.man->DeleteLines();
         },
         0, 7},
    };
    for (const Step &s : steps) {
        // Each step reopens the saved document, so its save has to post the difference from what
        // is stored. Posting the full line again would give 17 instead of 7 in the first step.
        reg.Alter(no);
        s.change();
        ASSERT_TRUE(reg.Save()) << s.name;
        // The batch carries the price the registration now gives it, wherever the line went.
        EXPECT_DOUBLE_EQ(env.op()
                             .QueryValue(QStringLiteral("SELECT MAX(PRICE) FROM tbBatchStock WHERE RESID=? AND "
                                                        "BATCHNO=? AND QUANTITY<>0"),
                                         {M, batch})
                             .toDouble(),
                         reg.LineOf(M, s.depotL1 ? QStringLiteral("L1") : QStringLiteral("L2"))->number(rcPrice))
            << s.name;
        // Both depots are read after each step, because a move that only added to L2 would leave 7
        // behind in L1.
        EXPECT_DOUBLE_EQ(Stock(QStringLiteral("tbStock"), QStringLiteral("L1"), M), s.depotL1) << s.name;
        EXPECT_DOUBLE_EQ(Stock(QStringLiteral("tbStock"), QStringLiteral("L2"), M), s.depotL2) << s.name;
        EXPECT_LEDGER_CONSISTENT(env.op()) << s.name;
    }
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("tbStock"), QStringLiteral("L1"), N), 0);
    EXPECT_EQ(reg.BatchOf(no), batch); // an altered registration keeps its batch

    // Deletion has to take back the postings and also release the number held in TBRECNO.
    ASSERT_TRUE(reg.Delete(no));
    // The condition 1=1 takes in the whole table, so a remainder under another depot or material
    // would show too.
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("1=1")), 0);
    EXPECT_EQ(env.Count(QStringLiteral("TBRECNO"), QStringLiteral("RECNO=?"), {no}), 0);
    EXPECT_LEDGER_CONSISTENT(env.op());
}

// The journal rows of an altered registration say why the stock went down: "修改数量" for a lowered quantity
// (a removed line of stock included), "删除明细" for a removed line that raises it (a negative line).
TEST_P(OpeningStock, JournalRowsNameLoweredAndRemovedLines)
{
    RegDriver reg(env);
    const QString no = reg.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 5));
    reg.Line(M, QStringLiteral("L1"), 10, 3);
    // A negative line takes 5 out of stock, so removing it later raises the stock by 5.
    reg.Line(N, QStringLiteral("L1"), -5, 2);
    reg.Line(M, QStringLiteral("L2"), 1, 3); // stays, so that a registration without lines is never saved
    ASSERT_TRUE(reg.Save());
    // Returns a closure so that the line is looked up when the step runs, after Alter has loaded
    // the document again. resId is captured by value because the reference parameter may be gone
    // by then; reg outlives the steps and is captured by reference.
    const auto remove = [&reg](const QString &resId) {
        return [&reg, resId] {
            reg.lines.setFocusedNode(reg.LineOf(resId, QStringLiteral("L1")));
            reg.man->DeleteLines();
        };
    };
    // posted is the signed change, new quantity minus old, and not the quantity on the line.
    struct Step {
        const char *name;
        std::function<void()> change;
        QString resId;
        double posted;
        const char *remark;
    };
    // Chained on the saved state: 7 - 10 = -3, 9 - 7 = 2, 0 - (-5) = 5 and 0 - 9 = -9. Reordering
    // the steps changes the expected postings.
    const QList<Step> steps = {
        {"lowered", [&] { reg.Line(M, QStringLiteral("L1"), 7, 3); }, M, -3, "修改数量"},
        {"raised", [&] { reg.Line(M, QStringLiteral("L1"), 9, 3); }, M, 2, ""},
        {"negative line removed", remove(N), N, 5, "删除明细"},
        {"line of stock removed", remove(M), M, -9, "修改数量"},
    };
    for (const Step &s : steps) {
        reg.Alter(no);
        s.change();
        ASSERT_TRUE(reg.Save()) << s.name;
        // Both journals must hold exactly one matching row, so a missing and a doubled posting
        // both fail. COALESCE lets a null remark count as the empty one expected for a raised
        // quantity.
        for (const char *journal : {"tbProStockRunAccount", "tbStockRunAccount"})
            EXPECT_EQ(env.Count(QString::fromLatin1(journal),
                                QStringLiteral("RECNO=? AND RESID=? AND QUANTITY=? AND COALESCE(REMARK,'')=?"),
                                {no, s.resId, s.posted, QString::fromUtf8(s.remark)}),
                      1)
                << s.name << " " << journal;
    }
    EXPECT_LEDGER_CONSISTENT(env.op());
}

TEST_P(OpeningStock, LineChecksRefuseWhatCannotBeRegistered)
{
    RegDriver reg(env);
    // This document is never saved; the checks are called directly on the lines in the grid.
    reg.New(QStringLiteral("P1"), QStringLiteral("L1"));
    // An answer of 0 means no question is expected, so no button is queued. An empty message means
    // the check must stay silent.
    struct Case {
        const char *name;
        double qty, price;
        const char *libNo;
        int answer;
        bool ok;
        const char *message;
    };
    const Case cases[] = {
        {"zero quantity", 0, 1, "L1", 0, false, "单据明细中存在数量为0的材料!"},
        {"negative quantity", -2, 1, "L1", 0, true, ""},
        {"zero price refused", 3, 0, "L1", platform::mrNo, false, "单据明细中存在单价为0的材料，是否继续？"},
        {"zero price accepted", 3, 0, "L1", platform::mrYes, true, "单据明细中存在单价为0的材料，是否继续？"},
        {"no depot", 3, 1, "", 0, false, "单据明细中仓库编号不能为空！"},
    };
    for (const Case &c : cases) {
        // Lines and messages of the case before are cleared, otherwise its bad line or its text
        // could decide this one.
        reg.lines.clearNodes();
        reg.Line(M, QString::fromLatin1(c.libNo), c.qty, c.price);
        env.messages->Clear();
        if (c.answer)
            env.messages->QueueButton(c.answer);
        // The zero price question is asked during this call, so its button has to be queued
        // beforehand. Both zero price cases show the same text and differ only in the result.
        EXPECT_EQ(document::RunAsking([&](const document::TDocAnswers &a) { return reg.man->CheckOwnLines(a); }), c.ok)
            << c.name;
        const QStringList texts = env.messages->Texts();
        EXPECT_EQ((texts.isEmpty() ? QString() : texts.last()).toStdString(), c.message) << c.name;
    }
    // The same material twice in one depot is refused; in two depots it is accepted.
    reg.lines.clearNodes();
    reg.Line(M, QStringLiteral("L1"), 1, 1);
    reg.Line(M, QStringLiteral("L2"), 1, 1);
    EXPECT_TRUE(reg.man->CheckDuplicateLines());
    // The second line is found under its old depot L2 and then given L1, which leaves two lines
    // for M in L1.
    reg.LineOf(M, QStringLiteral("L2"))->setValue(rcLibNo, QStringLiteral("L1"));
    EXPECT_FALSE(reg.man->CheckDuplicateLines());
}

TEST_P(OpeningStock, TheEntryPostsOnTheDefaultBatchAndSavingAgainDoublesNothing)
{
    // The module argument turns the same driver into an opening entry, which numbers with QCKC and
    // posts on kDefaultBatchNo instead of a batch of its own.
    RegDriver entry(env, document::TDocModule::OpeningEntry);
    const QString no = entry.New(QStringLiteral("P1"), QStringLiteral("L1"));
    EXPECT_TRUE(no.startsWith(QStringLiteral("QCKC"))) << no.toStdString();
    entry.Line(M, QStringLiteral("L1"), 5, 2);
    entry.Line(N, QStringLiteral("L2"), 3, 1);
    ASSERT_TRUE(entry.Save()) << entry.man->LastSaveError().toStdString();
    entry.Alter(no);
    ASSERT_TRUE(entry.Save()); // the same rows again
    EXPECT_DOUBLE_EQ(
        env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("BATCHNO=? AND RESID=?"), {kDefaultBatchNo, M}), 5);
    EXPECT_DOUBLE_EQ(Stock(QStringLiteral("tbStock"), QStringLiteral("L2"), N), 3);
    // Two rows, one for each line of the first save: saving unchanged lines must add neither a
    // second posting nor a reversal.
    EXPECT_EQ(
        env.Count(QStringLiteral("tbProStockRunAccount"), QStringLiteral("RECKIND=?"), {QStringLiteral("材料登记")}),
        2);
    EXPECT_LEDGER_CONSISTENT(env.op());
}

TEST_P(OpeningStock, PriceAdjustmentChangesTheLineAndItsBatchInOneTransaction)
{
    RegDriver reg(env);
    const QString no = reg.New(QStringLiteral("P1"), QStringLiteral("L1"));
    reg.Line(M, QStringLiteral("L1"), 10, 3);
    ASSERT_TRUE(reg.Save());
    // The order matters: the list is loaded, the document is focused and its change handler called
    // by hand, and only then is the line looked up and focused for the price change.
    reg.man->LoadDocuments();
    reg.list.setFocusedNode(Row(reg.list, no, 1));
    reg.man->DocumentNodeChanged(nullptr, Row(reg.list, no, 1));
    reg.lines.setFocusedNode(reg.LineOf(M, QStringLiteral("L1")));
    ASSERT_TRUE(reg.man->AdjustBatchPrice(4.5).IsDone());
    // The price must go from 3 to 4.5 on the registration line and on the batch alike; the ledger
    // check below covers the two together.
    EXPECT_DOUBLE_EQ(
        env.op().QueryValue(QStringLiteral("SELECT PRICE FROM tbMatRegDetail WHERE RECNO=?"), {no}).toDouble(), 4.5);
    EXPECT_DOUBLE_EQ(
        env.op().QueryValue(QStringLiteral("SELECT PRICE FROM tbBatchStock WHERE RESID=?"), {M}).toDouble(), 4.5);
    EXPECT_LEDGER_CONSISTENT(env.op());
}

INSTANTIATE_TEST_SUITE_P(Backends, OpeningStock, testenv::AllBackends(), testenv::BackendName);

} // namespace
