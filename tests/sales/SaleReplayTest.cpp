// The randomized replay of the sales modules: receipts, sales (split over batches when the user agrees), changes
// of a sale line's quantity, batch and depot, sales returns (of this buyer or another), approvals and un-audits,
// deletions; the ledger equals the recalculation from the stored documents and the stock worked out by hand after
// every committed step, and no buyer ever has more of a batch back than it bought, on both backends.
#include "DB/Engine/IntfDbOp.h"
#include "SaleFixture.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "support/StockReplay.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::sales;
using namespace salestest;
using Seed = testenv::TestProgram::Seed;
using Outcome = testenv::StockReplay::Outcome;

namespace {

class SaleReplay : public SaleFixture {
protected:
    QVariantList Pick(std::mt19937 &rng, const QString &sql, const QVariantList &params = {})
    {
        return testenv::PickRow(app().Db(), rng, sql, params);
    }
    static Outcome Of(const TDocResult &r) { return r.IsDone() ? Outcome::Committed : Outcome::Nothing; }
};

TEST_P(SaleReplay, TheLedgerFollowsEverySaleAndReturn)
{
    const QStringList materials{Seed::Rebar, Seed::Cement};
    const QStringList depots{Seed::Depot, Seed::OtherDepot};
    const QStringList batches{"B1", "B2", "B3"};
    const QString otherBuyer = QStringLiteral("BUYER00000000002");
    // a buyer of the register (a sale naming a buyer the register does not hold is refused)
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbBuyer (ID, INDEXID, COMPANYNAME, DISABLE) VALUES "
                                                  "(?, '', '市政公司', 0)"),
                                   {otherBuyer}));
    auto any = [](std::mt19937 &rng, const QStringList &list) {
        return list[std::uniform_int_distribution<int>(0, int(list.size()) - 1)(rng)];
    };
    auto coin = [](std::mt19937 &rng) { return std::uniform_int_distribution<int>(0, 1)(rng) == 1; };
    testenv::StockReplay replay(app().Db());
    replay.Add("receive", 2, [&](std::mt19937 &rng) {
        Receive({any(rng, materials), any(rng, depots), any(rng, batches),
                 double(std::uniform_int_distribution<int>(1, 10)(rng)), 5});
        return Outcome::Committed;
    });
    replay.Add("sell", 4, [&](std::mt19937 &rng) {
        const QVariantList b =
            Pick(rng,
                 QStringLiteral("SELECT B.RESID, B.LIBNO, B.BATCHNO, B.QUANTITY, R.RESNO FROM tbBatchStock B "
                                "JOIN tbResource R ON R.ID=B.RESID WHERE B.PRONO=? AND B.QUANTITY>=1 "
                                "ORDER BY B.RESID, B.LIBNO, B.BATCHNO"),
                 {Seed::ProNo});
        if (b.isEmpty())
            return Outcome::Nothing;
        // sometimes more than the batch holds: split over the others when the user agrees, refused otherwise
        const double qty = std::uniform_int_distribution<int>(1, int(b[3].toDouble()) + 2)(rng);
        TDocAnswers answers;
        answers.Set(document::question::kSplitBatches, coin(rng));
        const bool toOther = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
        return New(TDocModule::Sale, {{b[4].toString(), b[1].toString(), b[2].toString(), qty, 8}}, answers, nullptr,
                   toOther ? otherBuyer : QString())
                       .isEmpty()
                   ? Outcome::Nothing
                   : Outcome::Committed;
    });
    replay.Add("change a sale line", 3, [&](std::mt19937 &rng) {
        const QVariantList d = Pick(rng, QStringLiteral("SELECT RECNO FROM tbSale WHERE KIND=1 ORDER BY RECNO"));
        if (d.isEmpty())
            return Outcome::Nothing;
        const int what = std::uniform_int_distribution<int>(0, 2)(rng);
        const QString batch = any(rng, batches), depot = any(rng, depots);
        const int delta = std::uniform_int_distribution<int>(-2, 2)(rng);
        return Of(Alter(TDocModule::Sale, d[0].toString(), [&](platform::TdxTreeList &g, const TSaleLineColumns &c) {
            platform::TdxTreeListNode *row = g.item(0);
            switch (what) {
            case 0: row->setValue(c.Qty, std::max(1.0, row->number(c.Qty) + delta)); break;
            case 1: row->setValue(c.BatchNo, batch); break;
            default: row->setValue(c.LibNo, depot); break;
            }
        }));
    });
    replay.Add("return", 3, [&](std::mt19937 &rng) {
        const QVariantList l =
            Pick(rng, QStringLiteral("SELECT R.RESNO, D.LIBNO, D.BATCHNO, D.QUANTITY, H.BUYERID FROM tbSaleDetail D "
                                     "JOIN tbSale H ON H.RECNO=D.RECNO JOIN tbResource R ON R.ID=D.RESID "
                                     "WHERE H.KIND=1 ORDER BY D.ID"));
        if (l.isEmpty())
            return Outcome::Nothing;
        // sometimes more than was bought (refused), sometimes by a buyer that did not buy it (asked, and declined:
        // a batch taken back unbought is the clerk's word, which the invariant below cannot tell from a fault)
        const double qty = std::uniform_int_distribution<int>(1, int(l[3].toDouble()) + 1)(rng);
        const bool otherOne = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
        const QString buyer = otherOne ? (l[4].toString() == otherBuyer ? BuyerId() : otherBuyer) : l[4].toString();
        TDocAnswers answers;
        answers.Set(TSaleMatMan::NotBoughtQuestion(), false);
        return New(TDocModule::SalesReturn, {{l[0].toString(), l[1].toString(), l[2].toString(), qty, 8}}, answers,
                   nullptr, buyer)
                       .isEmpty()
                   ? Outcome::Nothing
                   : Outcome::Committed;
    });
    replay.Add("approve or un-audit", 2, [&](std::mt19937 &rng) {
        const QVariantList d = Pick(rng, QStringLiteral("SELECT RECNO, KIND, AUDITSTATUS FROM tbSale ORDER BY RECNO"));
        if (d.isEmpty())
            return Outcome::Nothing;
        const TDocModule m = d[1].toInt() == 1 ? TDocModule::Sale : TDocModule::SalesReturn;
        if (!Show(m, d[0].toString()))
            return Outcome::Nothing;
        const bool done = d[2].toInt() == 2 ? Sales(m)->UnauditDocument() : Sales(m)->AuditDocument();
        return done ? Outcome::Committed : Outcome::Nothing;
    });
    replay.Add("delete", 1, [&](std::mt19937 &rng) {
        const QVariantList d = Pick(rng, QStringLiteral("SELECT RECNO, KIND FROM tbSale ORDER BY RECNO"));
        if (d.isEmpty())
            return Outcome::Nothing;
        return Of(Delete(d[1].toInt() == 1 ? TDocModule::Sale : TDocModule::SalesReturn, d[0].toString()));
    });
    // By hand: the receipts into stock, then the sales out and the returns back in.
    QList<testenv::ExpectedStockTerm> terms{
        {"receipts", +1, QStringLiteral("SELECT PRONO, LIBNO, RESID, QUANTITY FROM tbDocTestReceipt")}};
    terms << testenv::SaleStockTerms();
    replay.ExpectStock(terms);
    // No buyer has more of a batch back than it bought.
    replay.AlsoCheck("returns within what was bought", [&]() {
        auto ds = app().Db().OpenQuery(QStringLiteral(
            "SELECT H.BUYERID, D.RESID, D.BATCHNO, SUM(CASE WHEN H.KIND=1 THEN D.QUANTITY ELSE 0 END) AS SOLD, "
            "SUM(CASE WHEN H.KIND=2 THEN D.QUANTITY ELSE 0 END) AS RETURNED FROM tbSale H JOIN tbSaleDetail D ON "
            "D.RECNO=H.RECNO GROUP BY H.BUYERID, D.RESID, D.BATCHNO"));
        if (!ds)
            return QStringLiteral("cannot read the sales");
        QStringList over;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const double sold = ds->FieldByName(QStringLiteral("SOLD")).AsFloat();
            const double back = ds->FieldByName(QStringLiteral("RETURNED")).AsFloat();
            if (back > sold + 1e-6)
                over << ds->FieldByName(QStringLiteral("BATCHNO")).AsString();
        }
        return over.join(QLatin1Char(','));
    });
    EXPECT_TRUE(replay.Run(150));
    for (const char *op : {"receive", "sell", "change a sale line", "return", "approve or un-audit", "delete"})
        EXPECT_GT(replay.Committed(op), 0) << op;
}

INSTANTIATE_TEST_SUITE_P(Backends, SaleReplay, testenv::AllBackends(), testenv::BackendName);

} // namespace
