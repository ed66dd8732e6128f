// The randomized replay of the issue family: receipts, issues, changes of quantity, batch and depot, returns to
// store and deletions, bought and owner-supplied, each through the forms; the ledger equals the recalculation
// from the stored documents after every committed step, on both backends.
#include "DB/Engine/IntfDbOp.h"
#include "IssueFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/OutLibForm.h"
#include "support/LedgerCheck.h"
#include "support/StockReplay.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::out;
using namespace issuetest;
using senvara::document::TDocModule;
using testenv::Backend;
using Outcome = testenv::StockReplay::Outcome;

namespace {

class IssueReplay : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // Without a database ready() is false too, so the database is checked first; the second
        // check then catches only a set-up that failed on a working database.
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready()) << env.messages->presenter().Texts().join('|').toStdString();
    }
    platform::TScriptedPresenter &Messages() { return env.messages->presenter(); }

    // A random row of a query's result (column values), empty when there is none.
    QVariantList Pick(std::mt19937 &rng, const QString &sql, const QVariantList &params = {})
    {
        auto ds = env.Db().OpenQuery(sql, params);
        if (!ds || ds->RecordCount() == 0)
            return {};
        // The row is reached by counting from the first one: with three rows, a draw of 2 steps
        // twice. The same draw finds the same row only if the order is fixed, so the queries
        // passed in end with ORDER BY.
        std::uniform_int_distribution<int> row(0, ds->RecordCount() - 1);
        const int target = row(rng);
        ds->First();
        for (int i = 0; i < target; ++i)
            ds->Next();
        QVariantList values;
        for (int c = 0; c < ds->FieldCount(); ++c)
            values << ds->Fields(c).AsVariant();
        return values;
    }
    // Runs a save; a refused or split save is cancelled and counts as nothing.
    Outcome SaveOrCancel(TDocModule m)
    {
        // The answer has to be queued before the save asks, since nobody is there to press a
        // button.
        Messages().Clear();
        Messages().QueueButton(platform::mrNo); // a split is declined
        if (env.Save(m))
            return Outcome::Committed;
        // The form must leave its edit state, or the next operation would begin inside the refused
        // document.
        env.Form(m)->Run(QStringLiteral("cancel"));
        return Outcome::Nothing;
    }

    IssueEnv env{GetParam()};
};

TEST_P(IssueReplay, TheLedgerFollowsEveryOperation)
{
    // Few values are used on purpose: two materials, two depots and three batches give only 12
    // places for receipts, so the operations keep meeting the same stock. The depots are the two
    // that the fixture stores.
    const QStringList materials{kM, kN};
    const QStringList depots{"01", "02"};
    const QStringList batches{"B1", "B2", "B3"};
    // The list must not be empty, because the upper bound would then be -1.
    auto any = [](std::mt19937 &rng, const QStringList &list) {
        return list[std::uniform_int_distribution<int>(0, int(list.size()) - 1)(rng)];
    };
    auto issueModule = [](std::mt19937 &rng) {
        return std::uniform_int_distribution<int>(0, 1)(rng) ? TDocModule::Issue : TDocModule::PartyAIssue;
    };
    testenv::StockReplay replay(env.Db());
    replay.Add("receive", 2, [&](std::mt19937 &rng) {
        // Receive returns nothing, so this step always counts as committed; a failed receipt shows
        // up through the expectation inside Receive.
        env.Receive(any(rng, materials), any(rng, depots), any(rng, batches),
                    std::uniform_int_distribution<int>(1, 10)(rng), 5);
        return Outcome::Committed;
    });
    replay.Add("stock in", 2, [&](std::mt19937 &rng) {
        // One draw in three is owner-supplied. The batch is passed empty because the stored
        // stock-in gives its lines their batch.
        const bool partyA = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
        const QString supplier =
            partyA ? QStringLiteral("OWNER1") : any(rng, {QStringLiteral("S1"), QStringLiteral("S2")});
        return env.InDocument(partyA ? TDocModule::PartyAStockIn : TDocModule::StockIn, supplier,
                              {{any(rng, materials), any(rng, depots), "",
                                double(std::uniform_int_distribution<int>(1, 10)(rng)), 5}})
                       .isEmpty()
                   ? Outcome::Nothing
                   : Outcome::Committed;
    });
    replay.Add("return to supplier", 2, [&](std::mt19937 &rng) {
        // a batch a stock-in brought in, back to its supplier (one unit)
        const QVariantList b =
            Pick(rng, QStringLiteral("SELECT D.RESID, D.LIBNO, H.BATCHNO, H.SUPPLIERSID, H.PARTYAMAT "
                                     "FROM tbInLibDetail D JOIN tbInLib H ON H.INLIBNO=D.INLIBNO "
                                     "WHERE H.KIND=1 ORDER BY D.ID"));
        if (b.isEmpty())
            return Outcome::Nothing;
        Messages().Clear();
        Messages().QueueButton(platform::mrNo); // a split or another supplier's batch is declined
        // The return goes through the form of the same family as the stock-in it came from. The
        // batch may meanwhile have been issued, in which case a refusal yields an empty number and
        // counts as nothing.
        const TDocModule m = b[4].toInt() == 1 ? TDocModule::PartyAReturn : TDocModule::ReturnToSupplier;
        return env.InDocument(m, b[3].toString(), {{b[0].toString(), b[1].toString(), b[2].toString(), 1, 5}}).isEmpty()
                   ? Outcome::Nothing
                   : Outcome::Committed;
    });
    replay.Add("issue", 4, [&](std::mt19937 &rng) {
        const QVariantList b =
            Pick(rng, QStringLiteral("SELECT RESID, LIBNO, BATCHNO, QUANTITY FROM tbBatchStock "
                                     "WHERE PRONO='A1' AND QUANTITY>=1 ORDER BY RESID, LIBNO, BATCHNO"));
        if (b.isEmpty())
            return Outcome::Nothing;
        const TDocModule m = issueModule(rng);
        env.NewDocument(m);
        // The range ends one above the whole units in stock: a row holding 5 gives 1 to 6, and 6
        // is more than it has. This way refusals for shortage are replayed as well as successful
        // issues.
        const double qty = std::uniform_int_distribution<int>(1, int(b[3].toDouble()) + 1)(rng);
        env.AddLine(m, b[0].toString(), b[1].toString(), b[2].toString(), qty, 5);
        return SaveOrCancel(m);
    });
    replay.Add("change a line", 4, [&](std::mt19937 &rng) {
        const QVariantList d = Pick(rng, QStringLiteral("SELECT OUTLIBNO, PARTYAMAT FROM tbOutLib WHERE KIND=1 "
                                                        "ORDER BY OUTLIBNO"));
        if (d.isEmpty())
            return Outcome::Nothing;
        const TDocModule m = d[1].toInt() == 1 ? TDocModule::PartyAIssue : TDocModule::Issue;
        // The list is reloaded because earlier steps stored or deleted documents; without it Focus
        // could miss the chosen one.
        env.Form(m)->ReloadModule();
        if (!env.Focus(m, d[0].toString()))
            return Outcome::Nothing;
        env.Form(m)->Run(QStringLiteral("alter"));
        // If the form did not enter the alter state, changing cells would test nothing, so the
        // step ends here. There is no edit to cancel.
        if (env.Form(m)->EditStatus() != shell::esAlter)
            return Outcome::Nothing;
        platform::TdxTreeList *grid = env.Form(m)->LineGrid();
        platform::TdxTreeListNode *row = grid->item(std::uniform_int_distribution<int>(0, grid->count() - 1)(rng));
        const TOutLineColumns &c = env.Man(m)->OutColumns();
        // Exactly one cell changes per step. The quantity moves by at most 2 and stays at 1 or
        // more, so 2 with a draw of -2 becomes 1. Batch and depot are drawn without looking at the
        // stock: the draw may repeat the old value, or name a place with too little, which ends as
        // a cancelled save.
        switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
        case 0:
            row->setValue(c.Qty, std::max(1.0, row->number(c.Qty) + std::uniform_int_distribution<int>(-2, 2)(rng)));
            break;
        case 1: row->setValue(c.BatchNo, any(rng, batches)); break;
        default: row->setValue(c.LibNo, any(rng, depots)); break;
        }
        return SaveOrCancel(m);
    });
    replay.Add("return to store", 3, [&](std::mt19937 &rng) {
        const QVariantList l = Pick(rng, QStringLiteral("SELECT D.RESID, D.LIBNO, D.BATCHNO, D.PRICE, H.PARTYAMAT "
                                                        "FROM tbOutLibDetail D JOIN tbOutLib H ON H.OUTLIBNO="
                                                        "D.OUTLIBNO WHERE H.KIND=1 ORDER BY D.ID"));
        if (l.isEmpty())
            return Outcome::Nothing;
        const TDocModule m = l[4].toInt() == 1 ? TDocModule::PartyAReturnToStore : TDocModule::ReturnToStore;
        env.NewDocument(m);
        // One unit goes back at the price, depot and batch of the issued line. The issued cell is
        // set far above any real quantity, so it does not stand in the way. The same line can be
        // picked again in later steps.
        env.AddLine(m, l[0].toString(), l[1].toString(), l[2].toString(), 1, l[3].toDouble(), 1e9);
        return SaveOrCancel(m);
    });
    replay.Add("delete", 1, [&](std::mt19937 &rng) {
        const QVariantList d = Pick(rng, QStringLiteral("SELECT OUTLIBNO, KIND, PARTYAMAT FROM tbOutLib ORDER BY "
                                                        "OUTLIBNO"));
        if (d.isEmpty())
            return Outcome::Nothing;
        const bool partyA = d[2].toInt() == 1;
        // Two stored flags choose among four modules: KIND 1 is an issue and anything else a
        // return, and PARTYAMAT 1 selects the owner-supplied twin. KIND 2 with PARTYAMAT 1
        // therefore opens PartyAReturnToStore.
        const TDocModule m = d[1].toInt() == 1 ? (partyA ? TDocModule::PartyAIssue : TDocModule::Issue)
                                               : (partyA ? TDocModule::PartyAReturnToStore : TDocModule::ReturnToStore);
        env.Form(m)->ReloadModule();
        if (!env.Focus(m, d[0].toString()))
            return Outcome::Nothing;
        // Old messages are cleared first, because the outcome is read by searching all recorded
        // texts for the success message.
        Messages().Clear();
        Messages().QueueButton(platform::mrYes);
        env.Form(m)->Run(QStringLiteral("delete"));
        return Messages().HasText(QStringLiteral("删除成功")) ? Outcome::Committed : Outcome::Nothing;
    });
    // By hand: receipts and stock-ins into stock, returns to supplier and issues out, returns to store back in.
    const QString in = QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbInLib H JOIN tbInLibDetail "
                                      "D ON D.INLIBNO=H.INLIBNO WHERE H.KIND=");
    const QString out = QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.QUANTITY FROM tbOutLib H JOIN "
                                       "tbOutLibDetail D ON D.OUTLIBNO=H.OUTLIBNO WHERE H.KIND=");
    // The expected stock is a signed sum over the stored documents, worked out apart from the
    // ledger's own postings. With 10 received, 4 issued and 1 returned to store, 10 - 4 + 1 leaves
    // 7. Each query must give project, depot, material and quantity in this order, and the KIND
    // value is appended to the open end of the shared text.
    replay.ExpectStock({{"receipts", +1, QStringLiteral("SELECT PRONO, LIBNO, RESID, QUANTITY FROM tbTestReceipt")},
                        {"stock-ins", +1, in + QStringLiteral("1")},
                        {"returns to supplier", -1, in + QStringLiteral("2")},
                        {"issues", -1, out + QStringLiteral("1")},
                        {"returns to store", +1, out + QStringLiteral("2")}});
    EXPECT_TRUE(replay.Run(200));
    // Refused steps count as nothing, so a run could pass without one kind of operation ever being
    // stored. Each must have committed at least once for the comparison to say something about it.
    for (const char *op :
         {"receive", "stock in", "return to supplier", "issue", "change a line", "return to store", "delete"})
        EXPECT_GT(replay.Committed(op), 0) << op;
}

// The whole replay runs once per backend, each time on an environment of its own.
INSTANTIATE_TEST_SUITE_P(Backends, IssueReplay, testenv::AllBackends(), testenv::BackendName);

} // namespace
