// The randomized replay of the lease documents: receipts, lease-ins and lease-outs with their lines changed and moved
// to another depot, lease-in returns (with what they compensate) and lease-out returns of random lease lines, more
// than is still out now and then, approvals, un-audits and deletions. After every committed step the ledger equals
// the recalculation from the stored documents and the stock worked out by hand, and no lease document has more given
// back of a material than it leased, on both backends.
#include "DB/Engine/IntfDbOp.h"
#include "LeaseFixture.h"
#include "platform/grid/TreeList.h"
#include "support/StockReplay.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::lease;
using namespace leasetest;
using Seed = testenv::TestProgram::Seed;
using Outcome = testenv::StockReplay::Outcome;

namespace {

// Holds what the operations of the replay share: a random pick of a stored row, the translation of
// a document's result into an outcome, and a check across all returns. The helpers draw from the
// generator handed to them and keep no state of their own, so a step depends only on that
// generator and on what the database holds.
class LeaseReplay : public LeaseFixture {
protected:
    // Callers take an empty list to mean that no row matched and skip their step. Each query
    // passed in has an ORDER BY, because a draw by position means the same row only when the rows
    // come in a fixed order.
    QVariantList Pick(std::mt19937 &rng, const QString &sql, const QVariantList &params = {})
    {
        return testenv::PickRow(app().Db(), rng, sql, params);
    }
    // A refused document is a normal result here, not a test failure: whatever is not done counts
    // as a step that stored nothing.
    static Outcome Of(const TDocResult &r) { return r.IsDone() ? Outcome::Committed : Outcome::Nothing; }
    // Both ends are included, and low must not be above high, which the standard distribution
    // requires.
    static int Between(std::mt19937 &rng, int low, int high)
    {
        return std::uniform_int_distribution<int>(low, high)(rng);
    }

    // What the returns of every lease document gave back of a material beyond what it leased; empty when none did.
    QString OverReturned()
    {
        QStringList out;
        // Leased and given back are each summed per document and material, so depots and batches
        // play no part. A lease of 10 with returns of 6 and of 3 plus 1 compensated comes to 10
        // and passes; one more makes 11 and is reported. The 0.00001 absorbs rounding in the sums.
        for (
            const QVariantList &r : app().Rows(QStringLiteral(
                "SELECT S.RECNO, S.RESID, S.Q, R.Q FROM (SELECT D.RECNO AS RECNO, D.RESID AS RESID, SUM(D.QUANTITY) AS "
                "Q FROM tbLeaseDetail D JOIN tbLease H ON H.RECNO=D.RECNO WHERE H.RECKIND IN (1,2) GROUP BY D.RECNO, "
                "D.RESID) S JOIN (SELECT D.SOURCENO AS RECNO, D.RESID AS RESID, SUM(D.QUANTITY+D.COMPENSATIONQTY) AS Q "
                "FROM tbLeaseDetail D JOIN tbLease H ON H.RECNO=D.RECNO WHERE H.RECKIND IN (3,4) GROUP BY D.SOURCENO, "
                "D.RESID) R ON R.RECNO=S.RECNO AND R.RESID=S.RESID WHERE R.Q>S.Q+0.00001")))
            out << QStringLiteral("%1 %2: leased %3, given back %4")
                       .arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
        // a return whose lease document is gone
        for (const QVariantList &r : app().Rows(QStringLiteral(
                 "SELECT D.RECNO, D.SOURCENO FROM tbLeaseDetail D JOIN tbLease H ON H.RECNO=D.RECNO WHERE H.RECKIND IN "
                 "(3,4) AND NOT EXISTS (SELECT 1 FROM tbLease S WHERE S.RECNO=D.SOURCENO)")))
            out << QStringLiteral("%1 gives back to %2, which is gone").arg(r[0].toString(), r[1].toString());
        return out.join(QLatin1Char('\n'));
    }
};

TEST_P(LeaseReplay, TheLedgerFollowsEveryLeaseAndReturn)
{
    const QStringList materials{Seed::Rebar, Seed::Cement};
    const QStringList depots{Seed::Depot, Seed::OtherDepot};
    const QStringList batches{"B1", "B2"};
    // The list must not be empty, or the upper bound would fall to -1.
    auto any = [](std::mt19937 &rng, const QStringList &list) { return list[Between(rng, 0, int(list.size()) - 1)]; };
    testenv::StockReplay replay(app().Db());
    // The operations hold the lists, the picker and the fixture by reference, so the replay has to
    // run before this test body ends.
    replay.Add("receive", 2, [&](std::mt19937 &rng) {
        Receive({any(rng, materials), any(rng, depots), any(rng, batches), double(Between(rng, 1, 10)), 5});
        return Outcome::Committed;
    });
    replay.Add("lease in", 3, [&](std::mt19937 &rng) {
        QList<LeaseLine> lines{{any(rng, materials), Seed::Depot, "", double(Between(rng, 1, 10)),
                                double(Between(rng, 1, 3)), double(Between(rng, 10, 50))}};
        // About half of the lease-ins get a second line. It takes the other material, so no
        // lease-in made here names one material twice.
        if (Between(rng, 0, 1) == 1)
            lines << LeaseLine{lines[0].resNo == Seed::Rebar ? Seed::Cement : Seed::Rebar,
                               any(rng, depots),
                               "",
                               double(Between(rng, 1, 10)),
                               1,
                               20};
        return New(TDocModule::LeaseIn, lines).isEmpty() ? Outcome::Nothing : Outcome::Committed;
    });
    replay.Add("change a lease document", 3, [&](std::mt19937 &rng) {
        const QVariantList d =
            Pick(rng, QStringLiteral("SELECT RECNO, RECKIND FROM tbLease WHERE RECKIND IN (1,2) ORDER BY RECNO"));
        if (d.isEmpty())
            return Outcome::Nothing;
        const TDocModule module = d[1].toInt() == 1 ? TDocModule::LeaseIn : TDocModule::LeaseOut;
        // The choice, the delta and the depot are all drawn before the edit, though only one of
        // the last two is used, so the draws do not depend on which field changes.
        const int what = Between(rng, 0, 1);
        const int delta = Between(rng, -3, 3);
        const QString depot = any(rng, depots);
        return Of(Alter(module, d[0].toString(), [&](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
            platform::TdxTreeListNode *row = g.item(0);
            // The quantity stays at 1 or more: 2 with a delta of -3 becomes 1, not -1. It may
            // still fall below what was already given back, which the check on returns would show
            // if it were stored.
            if (what == 0)
                row->setValue(c.Qty, std::max(1.0, row->number(c.Qty) + delta));
            else
                row->setValue(c.LibNo, depot);
        }));
    });
    replay.Add("lease out", 3, [&](std::mt19937 &rng) {
        // Only batches of at least 1 are picked, so the whole part used as the base of the draw is
        // never 0. A batch of 4 draws 1 to 6, of which 5 and 6 are too much.
        const QVariantList b = Pick(
            rng,
            QStringLiteral("SELECT B.LIBNO, B.BATCHNO, B.QUANTITY, R.RESNO FROM tbBatchStock B JOIN tbResource R "
                           "ON R.ID=B.RESID WHERE B.PRONO=? AND B.QUANTITY>=1 ORDER BY B.RESID, B.LIBNO, B.BATCHNO"),
            {Seed::ProNo});
        if (b.isEmpty())
            return Outcome::Nothing;
        // sometimes more than the batch holds: refused
        const double qty = Between(rng, 1, int(b[2].toDouble()) + 2);
        return New(TDocModule::LeaseOut, {{b[3].toString(), b[0].toString(), b[1].toString(), qty, 3, 5}}).isEmpty()
                   ? Outcome::Nothing
                   : Outcome::Committed;
    });
    replay.Add("give back", 4, [&](std::mt19937 &rng) {
        // A line is picked rather than a document, so that the return can repeat its material,
        // depot, batch and compensation price.
        const QVariantList l =
            Pick(rng, QStringLiteral("SELECT D.RECNO, H.RECKIND, R.RESNO, D.LIBNO, D.BATCHNO, D.QUANTITY, "
                                     "D.COMPENSATION FROM tbLeaseDetail D JOIN tbLease H ON H.RECNO=D.RECNO JOIN "
                                     "tbResource R ON R.ID=D.RESID WHERE H.RECKIND IN (1,2) ORDER BY D.RECNO, D.ID"));
        if (l.isEmpty())
            return Outcome::Nothing;
        const bool leaseIn = l[1].toInt() == 1;
        // sometimes more than is still out: refused
        const double qty = Between(rng, 0, int(l[5].toDouble()) + 1);
        // Only a lease-in return compensates. With nothing handed back it must compensate 1, so
        // that its line is not wholly zero. Compensation counts towards the limit too: for a line
        // of 5, returning 5 and compensating 1 makes 6. Earlier returns are not subtracted from
        // the draw either.
        const double compensated = leaseIn ? Between(rng, qty == 0 ? 1 : 0, 1) : 0;
        return New(leaseIn ? TDocModule::LeaseInReturn : TDocModule::LeaseOutReturn,
                   {{l[2].toString(), l[3].toString(), l[4].toString(), qty, 2, l[6].toDouble(), compensated,
                     l[0].toString()}})
                       .isEmpty()
                   ? Outcome::Nothing
                   : Outcome::Committed;
    });
    replay.Add("change a return", 2, [&](std::mt19937 &rng) {
        const QVariantList d =
            Pick(rng, QStringLiteral("SELECT RECNO, RECKIND FROM tbLease WHERE RECKIND IN (3,4) ORDER BY RECNO"));
        if (d.isEmpty())
            return Outcome::Nothing;
        const TDocModule module = d[1].toInt() == 3 ? TDocModule::LeaseInReturn : TDocModule::LeaseOutReturn;
        const int delta = Between(rng, -2, 2);
        // Only the quantity changes and the compensated part stays. A return that only compensated
        // therefore gets a quantity of at least 1, and one of 4 can grow to 6, beyond a lease of
        // 5.
        return Of(Alter(module, d[0].toString(), [&](platform::TdxTreeList &g, const TLeaseLineColumns &c) {
            g.item(0)->setValue(c.Qty, std::max(1.0, g.item(0)->number(c.Qty) + delta));
        }));
    });
    replay.Add("approve and take back", 1, [&](std::mt19937 &rng) {
        const QVariantList d = Pick(rng, QStringLiteral("SELECT RECNO, RECKIND FROM tbLease ORDER BY RECNO"));
        if (d.isEmpty())
            return Outcome::Nothing;
        const TDocModule modules[] = {TDocModule::LeaseIn, TDocModule::LeaseOut, TDocModule::LeaseInReturn,
                                      TDocModule::LeaseOutReturn};
        // The array follows RECKIND 1 to 4, so its order must match the kinds; another kind would
        // index outside it.
        const TDocModule module = modules[d[1].toInt() - 1];
        EXPECT_TRUE(SetApproved(module, d[0].toString()));
        // Taking the approval back in the same step leaves the document open to the later changes
        // and deletions, and the step as a whole should leave the stock as it was.
        EXPECT_TRUE(Unaudit(module, d[0].toString()));
        return Outcome::Committed;
    });
    replay.Add("delete", 2, [&](std::mt19937 &rng) {
        const QVariantList d = Pick(rng, QStringLiteral("SELECT RECNO, RECKIND FROM tbLease ORDER BY RECNO"));
        if (d.isEmpty())
            return Outcome::Nothing;
        const TDocModule modules[] = {TDocModule::LeaseIn, TDocModule::LeaseOut, TDocModule::LeaseInReturn,
                                      TDocModule::LeaseOutReturn};
        // a lease document with returns stays; a deletion that takes a batch below 0 is not wanted
        TDocAnswers answers;
        // Answering no makes such a deletion stop, and the step then counts as nothing done.
        answers.Set(document::question::kNegativeBatches, false);
        return Of(Delete(modules[d[1].toInt() - 1], d[0].toString(), answers));
    });
    QList<testenv::ExpectedStockTerm> terms = LeaseStockTerms();
    // Receipts are not lease documents, so they need a term of their own; without it the expected
    // stock would lack every received quantity.
    terms << testenv::ExpectedStockTerm{"receipts", +1,
                                        QStringLiteral("SELECT PRONO, LIBNO, RESID, QUANTITY FROM tbDocTestReceipt")};
    replay.ExpectStock(terms);
    replay.AlsoCheck("nothing given back beyond what was leased", [this] { return OverReturned(); });
    // receipts first, so that the replay has something to lease out from its first steps
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 5});
    EXPECT_TRUE(replay.Run(60));
    // A replay whose operations were all refused would pass every check without testing much, so
    // these four must each have been stored at least once.
    for (const char *op : {"lease in", "lease out", "give back", "delete"})
        EXPECT_GT(replay.Committed(op), 0) << op;
}

// The whole replay runs once for each backend, with the backend's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, LeaseReplay, testenv::AllBackends(), testenv::BackendName);

} // namespace
