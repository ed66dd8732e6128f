// The randomized replay of transfers and losses: new, changed, accepted, refused, un-received and deleted
// transfers, and new, changed and deleted losses, in a fixed-seed mix; after every committed step the ledger
// must equal what the recalculation derives from the stored documents.
#include "TransferFixture.h"
#include "support/StockReplay.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::transfer;
using namespace transfertest;
using testenv::Backend;
using testenv::StockReplay;
using Outcome = StockReplay::Outcome;

namespace transferreplaytest {

const QString P1 = QStringLiteral("P1"), P2 = QStringLiteral("P2");

// Fixture for the replay: each test gets its own environment with stock opened only at P1. Steps
// draw a document with Pick, switch the project with OpenProject and save lines from RandomLines,
// and Done turns their success into the replay's outcome. Transfers run from P1 to P2, and losses
// leave P1 only, so no step here uses up what P2 has received.
class TransferReplay : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TransferEnv>(GetParam());
        SENVARA_REQUIRE_DB(env->Database());
        ASSERT_TRUE(env->ready()) << env->error().toStdString();
        // Two materials in two depots on two batches give eight positions of 200, so each material
        // starts with 800 at P1.
        for (const QString &m : materials)
            for (const QString &l : depots)
                for (const QString &b : batches)
                    env->Opening(P1, l, m, b, 200, 3);
    }
    void OpenProject(const QString &proNo)
    {
        // Switches only on a real change. This relies on current matching the project open in env,
        // so a step that called env->Open directly would leave the next one working in the wrong
        // project.
        if (current != proNo) {
            env->Open(proNo);
            current = proNo;
        }
    }
    QList<Line> RandomLines(std::mt19937 &rng)
    {
        QList<Line> lines;
        const int count = std::uniform_int_distribution<int>(1, 2)(rng);
        // Both lines may draw the same material, depot and batch, so duplicate positions are part
        // of the mix. The braces evaluate their elements from left to right, which keeps the order
        // of draws fixed for a given seed.
        for (int i = 0; i < count; ++i)
            lines << Line{materials[rng() % 2], depots[rng() % 2], batches[rng() % 2],
                          double(std::uniform_int_distribution<int>(1, 8)(rng)), 3};
        return lines;
    }
    // A random document number of a query's rows; empty when there is none.
    QString Pick(std::mt19937 &rng, const QString &sql)
    {
        // The queries passed in end with ORDER BY 1, so the same draw picks the same row whatever
        // order the backend would return.
        auto ds = env->Db().OpenQuery(sql);
        QStringList numbers;
        for (ds->First(); !ds->Eof(); ds->Next())
            numbers << ds->Value(0).toString();
        // The empty case has to be tested first, since the remainder by a size of 0 is undefined;
        // it also consumes no draw.
        return numbers.isEmpty() ? QString() : numbers[int(rng() % numbers.size())];
    }
    static Outcome Done(bool committed) { return committed ? Outcome::Committed : Outcome::Nothing; }

    std::unique_ptr<TransferEnv> env;
    // Starts as P1 because the first step may need no switch at all.
    QString current = P1;
    const QStringList materials = {QStringLiteral("M000000001"), QStringLiteral("M000000002")};
    const QStringList depots = {QStringLiteral("L1"), QStringLiteral("L2")};
    const QStringList batches = {QStringLiteral("20261201001"), QStringLiteral("20261202001")};
};

TEST_P(TransferReplay, LedgerFollowsEveryOperation)
{
    StockReplay replay(env->Db());
    // The join drops out-documents that no longer name an in-document, such as those left after
    // transfer.delete-in, so transfer.change does not pick them. A null receipt counts as
    // unanswered.
    const QString pendingOut = QStringLiteral(
        "SELECT O.ALLOCATIONNO FROM tbAllocation O JOIN tbAllocation I ON I.ALLOCATIONNO=O.RELATIONNO WHERE "
        "O.RECKIND=1 AND COALESCE(I.RECEIVECONFIRM,0)=0 ORDER BY 1");
    replay.Add("transfer.new", 4, [&](std::mt19937 &rng) {
        OpenProject(P1);
        return Done(!env->NewTransfer(P2, QStringLiteral("L3"), RandomLines(rng)).isEmpty());
    });
    replay.Add("transfer.change", 3, [&](std::mt19937 &rng) {
        const QString no = Pick(rng, pendingOut);
        if (no.isEmpty())
            return Outcome::Nothing;
        OpenProject(P1);
        return Done(env->Alter(env->Out(), no, RandomLines(rng)));
    });
    auto answer = [&](TReceiveAnswer a) {
        // The answer is captured by value because the returned lambda outlives this call, and a
        // reference to the parameter would dangle.
        return [&, a](std::mt19937 &rng) {
            // This can also draw an in-document left behind by a deleted out-document; its answer
            // is refused and the step counts as Nothing.
            const QString no = Pick(rng, QStringLiteral("SELECT ALLOCATIONNO FROM tbAllocation WHERE RECKIND=2 AND "
                                                        "COALESCE(RECEIVECONFIRM,0)=0 ORDER BY 1"));
            if (no.isEmpty())
                return Outcome::Nothing;
            OpenProject(P2);
            return Done(env->Answer(no, a));
        };
    };
    replay.Add("transfer.accept", 3, answer(TReceiveAnswer::Accept));
    replay.Add("transfer.refuse", 2, answer(TReceiveAnswer::Refuse));
    replay.Add("transfer.clear", 1, [&](std::mt19937 &rng) {
        const QString no = Pick(rng, QStringLiteral("SELECT ALLOCATIONNO FROM tbAllocation WHERE RECKIND=2 AND "
                                                    "RECEIVECONFIRM=1 ORDER BY 1"));
        if (no.isEmpty())
            return Outcome::Nothing;
        OpenProject(P2);
        // ClearConfirmation takes no number and works on the focused document, so the focus must
        // succeed first.
        if (!env->Focus(env->In(), no))
            return Outcome::Nothing;
        env->Messages().QueueButton(platform::mrYes);
        const bool ok = env->In().ClearConfirmation();
        env->Messages().Clear();
        return Done(ok);
    });
    replay.Add("transfer.delete-out", 2, [&](std::mt19937 &rng) {
        // Leaves out accepted transfers, whose deletion is refused, but keeps pending and refused
        // ones.
        const QString no = Pick(rng, QStringLiteral("SELECT O.ALLOCATIONNO FROM tbAllocation O WHERE O.RECKIND=1 AND "
                                                    "COALESCE(O.RECEIVECONFIRM,0)<>1 ORDER BY 1"));
        if (no.isEmpty())
            return Outcome::Nothing;
        OpenProject(P1);
        // Yes removes a pending in-document along with its out-document, while No leaves it behind
        // as an orphan for later steps to meet.
        const bool ok = env->Delete(env->Out(), no, {rng() % 2 ? platform::mrYes : platform::mrNo});
        env->Messages().Clear();
        return Done(ok);
    });
    replay.Add("transfer.delete-in", 1, [&](std::mt19937 &rng) {
        // Refused in-documents are left out, as they go only with their out-document. An accepted
        // one may be drawn, and deleting it takes its booking back from P2.
        const QString no = Pick(rng, QStringLiteral("SELECT ALLOCATIONNO FROM tbAllocation WHERE RECKIND=2 AND "
                                                    "COALESCE(RECEIVECONFIRM,0)<>2 ORDER BY 1"));
        if (no.isEmpty())
            return Outcome::Nothing;
        OpenProject(P2);
        const bool ok = env->Delete(env->In(), no, {platform::mrYes});
        env->Messages().Clear();
        return Done(ok);
    });
    replay.Add("loss.new", 2, [&](std::mt19937 &rng) {
        OpenProject(P1);
        return Done(!env->NewLoss(RandomLines(rng)).isEmpty());
    });
    replay.Add("loss.change", 2, [&](std::mt19937 &rng) {
        const QString no = Pick(rng, QStringLiteral("SELECT RECNO FROM tbLoss ORDER BY 1"));
        if (no.isEmpty())
            return Outcome::Nothing;
        OpenProject(P1);
        return Done(env->Alter(env->Loss(), no, RandomLines(rng)));
    });
    replay.Add("loss.delete", 1, [&](std::mt19937 &rng) {
        const QString no = Pick(rng, QStringLiteral("SELECT RECNO FROM tbLoss ORDER BY 1"));
        if (no.isEmpty())
            return Outcome::Nothing;
        OpenProject(P1);
        return Done(env->Delete(env->Loss(), no));
    });
    // By hand: the opening stock in; a transfer out leaves its sender unless the receiver refused it; an accepted
    // transfer in enters its receiver; a loss leaves.
    const QString transfer = QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbAllocation H JOIN "
                                            "tbAllocationDetail D ON D.ALLOCATIONNO=H.ALLOCATIONNO WHERE ");
    // Compares by project, depot and material, without the batch. For a transfer of 5 from a depot
    // holding 400, a pending one leaves 395 at the sender and nothing at the receiver, an accepted
    // one adds 5 at L3, and a refused one drops out of both transfer queries, so the sender is
    // back at 400. Deleting an accepted in-document removes only the +5, and the out-document
    // keeps its -5.
    replay.ExpectStock(
        {{"opening stock", +1, QStringLiteral("SELECT PRONO, LIBNO, RESID, QUANTITY FROM tbTransferTestStock")},
         {"transfers out", -1, transfer + QStringLiteral("H.RECKIND=1 AND COALESCE(H.RECEIVECONFIRM,0)<>2")},
         {"accepted transfers in", +1, transfer + QStringLiteral("H.RECKIND=2 AND H.RECEIVECONFIRM=1")},
         {"losses", -1,
          QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbLoss H JOIN tbLossDetail D ON "
                         "D.RECNO=H.RECNO")}});
    EXPECT_TRUE(replay.Run(GetParam() == Backend::SQLite ? 300 : 150));
    // Without this a run in which every step was refused would still pass. The names must match
    // those given to Add; clearing, deleting an in-document and deleting a loss are not required
    // to have committed.
    for (const char *op : {"transfer.new", "transfer.change", "transfer.accept", "transfer.refuse",
                           "transfer.delete-out", "loss.new", "loss.change"})
        EXPECT_GT(replay.Committed(op), 0) << op;
}

INSTANTIATE_TEST_SUITE_P(Backends, TransferReplay, testenv::AllBackends(), testenv::BackendName);

} // namespace
