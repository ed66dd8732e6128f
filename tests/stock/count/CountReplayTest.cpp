// Random sequences of count and opening-stock operations; the ledger must equal its recalculation after each.
#include "CountFixture.h"
#include "platform/core/UiGuard.h"
#include "stock/count/CountLines.h"
#include "stock/count/CountMan.h"
#include "stock/count/MatRegisterMan.h"
#include "support/StockReplay.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::count;
using namespace counttest;
using testenv::Backend;
using testenv::StockReplay;
using Outcome = StockReplay::Outcome;

namespace {

// Holds what the random operations act on: two projects with a depot each, three materials, and
// the numbers of the documents now stored. An operation adds a number after a save and removes it
// after a deletion, so that later ones pick documents that still exist.
class CountReplay : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready());
        // Place hands out these same pairs of project and depot, so the two must be kept in step.
        env.Project(QStringLiteral("P1"), QStringLiteral("一号楼"), QStringLiteral("L1"));
        env.Project(QStringLiteral("P2"), QStringLiteral("二号楼"), QStringLiteral("L2"));
        ASSERT_TRUE(env.Open(QStringLiteral("P1")));
        for (int i = 1; i <= 3; ++i)
            materials << env.Material(QStringLiteral("M%1").arg(i), QStringLiteral("材料%1").arg(i));
    }
    template <class T>
    static const T &Pick(std::mt19937 &rng, const QList<T> &items)
    {
        // The list must not be empty, as the range would then run from 0 to -1. The operations
        // return Nothing on an empty list before they get here.
        return items[std::uniform_int_distribution<int>(0, int(items.size()) - 1)(rng)];
    }
    // Both ends are included: Roll(rng, 0, 2) gives 0, 1 or 2.
    static int Roll(std::mt19937 &rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    QString Place(std::mt19937 &rng, QString &libNo)
    {
        // Two of the three values choose P1 with L1, so most documents meet in one place and touch
        // the same batches.
        const bool first = Roll(rng, 0, 2) > 0;
        libNo = first ? QStringLiteral("L1") : QStringLiteral("L2");
        return first ? QStringLiteral("P1") : QStringLiteral("P2");
    }

    CountEnv env{GetParam()};
    QList<QString> materials, registrations, counts;
};

TEST_P(CountReplay, RandomCountsAndRegistrationsKeepTheLedgerEqualToItsDocuments)
{
    // The operations below capture these drivers and the fixture's lists by reference, so the
    // replay has to run within this test body.
    RegDriver reg(env);
    CountDriver count(env);
    StockReplay replay(env.op());
    replay.Add("new registration", 3, [&](std::mt19937 &rng) {
        QString libNo;
        const QString proNo = Place(rng, libNo);
        const QString no = reg.New(proNo, libNo, QDate(2024, 3, Roll(rng, 1, 28)));
        // Each material has an even chance of a line. Three times in four the line uses the
        // document's depot and otherwise L2, so one registration can spread over two depots.
        for (const QString &m : materials)
            if (Roll(rng, 0, 1))
                reg.Line(m, Roll(rng, 0, 3) ? libNo : QStringLiteral("L2"), Roll(rng, 1, 20), Roll(rng, 1, 9));
        // With three materials, one time in eight none is chosen. A fixed line then keeps the
        // document from being empty.
        if (reg.lines.count() == 0)
            reg.Line(materials.first(), libNo, 5, 2);
        EXPECT_TRUE(reg.Save()) << reg.man->LastSaveError().toStdString();
        registrations << no;
        return Outcome::Committed;
    });
    replay.Add("change a registration", 3, [&](std::mt19937 &rng) {
        if (registrations.isEmpty())
            return Outcome::Nothing;
        reg.Alter(Pick(rng, registrations));
        platform::TdxTreeListNode *line = reg.lines.item(Roll(rng, 0, reg.lines.count() - 1));
        switch (Roll(rng, 0, 2)) {
        // Setting the lowest bit makes the quantity odd and so never 0: 0 becomes 1, -4 becomes
        // -3, 30 becomes 31. Negative quantities down to -5 do occur.
        case 0: line->setValue(rcQty, double(Roll(rng, -5, 30) | 1)); break;
        case 1: line->setValue(rcLibNo, line->text(rcLibNo) == QLatin1String("L1") ? "L2" : "L1"); break;
        default:
            // The last line is never deleted. With a single line the registration is saved again
            // unchanged.
            if (reg.lines.count() > 1) {
                reg.lines.setFocusedNode(line);
                reg.man->DeleteLines();
            }
        }
        // A refused edit is dropped by resetting the mode without a save. The stored registration
        // stays as it was, so Nothing is reported.
        if (!reg.man->CheckDuplicateLines()) {
            reg.mode = shell::esNone;
            return Outcome::Nothing;
        }
        EXPECT_TRUE(reg.Save()) << reg.man->LastSaveError().toStdString();
        return Outcome::Committed;
    });
    replay.Add("delete a registration", 1, [&](std::mt19937 &rng) {
        if (registrations.isEmpty())
            return Outcome::Nothing;
        // A copy, not a reference: removeAll below takes the element out of the list it was picked
        // from.
        const QString no = Pick(rng, registrations);
        EXPECT_TRUE(reg.Delete(no));
        registrations.removeAll(no);
        return Outcome::Committed;
    });
    // The save's line checks ask before a count writes off all it counts (the user says Yes here) and refuse a
    // line with neither book nor counted quantity, so a random line counts at least 1 where it has no book.
    const auto saveCount = [&] {
        // Bound to the question's text and not queued, because the question comes up only for some
        // of the random counts.
        env.messages->AnswerWhenText(QStringLiteral("全部盘亏"), platform::mrYes);
        return count.Save();
    };
    const auto countLine = [&](const QString &m, double book, int counted, double price = 1) {
        // Book 0 with counted 0 becomes counted 1, while book 4 with counted 0 stays as it is, a
        // full write-off of that line.
        count.Line(m, book, qFuzzyIsNull(book) && counted == 0 ? 1 : counted, price);
    };
    replay.Add("new count", 3, [&](std::mt19937 &rng) {
        QString libNo;
        const QString proNo = Place(rng, libNo);
        const QString no = count.New(proNo, libNo, QDate(2024, 4, Roll(rng, 1, 28)));
        for (const QString &m : materials)
            if (Roll(rng, 0, 1))
                countLine(m, Roll(rng, 0, 10), Roll(rng, 0, 15), Roll(rng, 1, 5));
        // The fallback books a loss: 1 counted against 4 on the books is -3.
        if (count.lines.count() == 0)
            count.Line(materials.last(), 4, 1);
        EXPECT_TRUE(saveCount()) << count.man->LastSaveError().toStdString();
        counts << no;
        return Outcome::Committed;
    });
    replay.Add("change a count", 3, [&](std::mt19937 &rng) {
        if (counts.isEmpty())
            return Outcome::Nothing;
        count.Alter(Pick(rng, counts));
        platform::TdxTreeListNode *line = count.lines.item(Roll(rng, 0, count.lines.count() - 1));
        switch (Roll(rng, 0, 3)) {
        // Recounts a material already on the count. Its book quantity is kept, while the price
        // falls back to the default of 1.
        case 0: countLine(line->text(ccResID), line->number(ccStockNum), Roll(rng, 0, 20)); break;
        // The depot changes but the project does not, so a P1 count can end up in L2. The save has
        // to take its difference out of the old depot and book it in the new one.
        case 1: count.libNo = count.libNo == QLatin1String("L1") ? QStringLiteral("L2") : QStringLiteral("L1"); break;
        case 2:
            // Adds the first material not yet on the count. The inner break ends the loop only; if
            // all three are present, the count is saved unchanged.
            for (const QString &m : materials)
                if (!count.LineOf(m)) {
                    countLine(m, Roll(rng, 0, 5), Roll(rng, 0, 9));
                    break;
                }
            break;
        default:
            if (count.lines.count() > 1) {
                count.lines.setFocusedNode(line);
                count.man->DeleteLines();
            }
        }
        EXPECT_TRUE(saveCount()) << count.man->LastSaveError().toStdString();
        return Outcome::Committed;
    });
    // Filled again as the form offers, a stored count's book quantities leave out what it booked itself: after
    // the save the place holds what was counted.
    replay.Add("refill a count's book quantities", 2, [&](std::mt19937 &rng) {
        if (counts.isEmpty())
            return Outcome::Nothing;
        count.Alter(Pick(rng, counts));
        // Say a count found 7 where the books had 10, so it booked -3 and the place holds 7. The
        // refill must give 10 again and not 7; the save then books 7 - 10 = -3 and the place still
        // holds 7.
        EXPECT_TRUE(count.man->FillStockQuantities());
        EXPECT_TRUE(saveCount()) << count.man->LastSaveError().toStdString();
        for (int i = 0; i < count.lines.count(); ++i) {
            platform::TdxTreeListNode *line = count.lines.item(i);
            if (env.Count(QStringLiteral("tbBatchStock"), QStringLiteral("PRONO=? AND LIBNO=? AND RESID=?"),
                          {count.proNo, count.libNo, line->text(ccResID)}) == 0)
                continue; // no batch to fill the book from: the line keeps its book quantity
            // Quantities are sums of doubles, so they are compared with a tolerance.
            EXPECT_NEAR(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("PRONO=? AND LIBNO=? AND RESID=?"),
                                {count.proNo, count.libNo, line->text(ccResID)}),
                        line->number(ccInventory), 1e-6)
                << count.checkNo.toStdString();
        }
        return Outcome::Committed;
    });
    // A deletion that leaves batches below zero asks first; No keeps the count.
    replay.Add("delete a count", 1, [&](std::mt19937 &rng) {
        if (counts.isEmpty())
            return Outcome::Nothing;
        const QString no = Pick(rng, counts);
        const bool yes = Roll(rng, 0, 1) == 1; // the answer should the deletion ask
        // DeleteDocument works on the focused row, so the list is loaded afresh and the count
        // focused first.
        count.man->LoadDocuments();
        count.list.setFocusedNode(Row(count.list, no, 1));
        env.messages->Clear();
        const QString question = QStringLiteral("删除后以下批次的库存将小于0");
        // The confirmation is expected every time and gets a queued answer. The question about
        // negative batches depends on the stock, so its answer is tied to its text.
        env.messages->QueueButton(platform::mrYes); // "确定删除？"
        env.messages->AnswerWhenText(question, yes ? platform::mrYes : platform::mrNo);
        // Starts as false, so a deletion that does not run to its end counts as not done.
        bool deleted = false;
        platform::GuardUi([&] { deleted = count.man->DeleteDocument(); });
        // Has to be read before Clear drops the recorded texts.
        const bool asked = env.messages->HasText(question);
        EXPECT_FALSE(env.messages->HasText(QStringLiteral("保存数据失败！"))) << no.toStdString();
        env.messages->Clear();
        // Not asked means deleted; asked means deleted on Yes and kept on No. The row count in
        // tbCheck must agree.
        EXPECT_EQ(deleted, !asked || yes);
        EXPECT_EQ(env.Count(QStringLiteral("tbCheck"), QStringLiteral("CHECKNO=?"), {no}), deleted ? 0 : 1);
        if (!deleted)
            return Outcome::Nothing;
        counts.removeAll(no);
        return Outcome::Committed;
    });
    replay.Add("approve and un-audit a count", 1, [&](std::mt19937 &rng) {
        if (counts.isEmpty())
            return Outcome::Nothing;
        const QString no = Pick(rng, counts);
        // Approval is written straight into the table, so the document table and the list are read
        // again before the un-audit. The expected stock below sums counts whatever their
        // AUDITSTATUS, so this step must not move any quantity.
        env.op().ExecSQL(QStringLiteral("UPDATE tbCheck SET AUDITSTATUS=2 WHERE CHECKNO=?"), {no});
        count.man->OpenDocumentTable();
        count.man->LoadDocuments();
        count.list.setFocusedNode(Row(count.list, no, 1));
        EXPECT_TRUE(count.man->UnauditDocument());
        return Outcome::Committed;
    });
    // By hand: registrations into stock at their lines' depots; a count moves its counted difference at its depot.
    replay.ExpectStock(
        {{"registrations", +1,
          QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbMatReg H JOIN tbMatRegDetail D ON "
                         "D.RECNO=H.RECNO")},
         {"counts", +1,
          QStringLiteral("SELECT H.PRONO, H.LIBNO, D.RESID, D.INVENTORYNUM-D.STOCKNUM FROM tbCheck H JOIN "
                         "tbCheckDetail D ON D.CHECKNO=H.CHECKNO")}});
    // SQLite gets the longer run of 150, any other backend 50.
    EXPECT_TRUE(replay.Run(GetParam() == Backend::SQLite ? 150 : 50));
    // An operation that keeps returning Nothing would let the run pass without testing it, so the
    // main ones must have committed at least once.
    for (const char *op : {"new registration", "change a registration", "new count", "change a count",
                           "refill a count's book quantities"})
        EXPECT_GT(replay.Committed(op), 0) << op;
}

INSTANTIATE_TEST_SUITE_P(Backends, CountReplay, testenv::AllBackends(), testenv::BackendName);

} // namespace
