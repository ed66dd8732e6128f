// The proof by the ledger: a project with a sub-project and two depots whose stock moved in every way the ledger
// books (SettlementSeed.h, entered through the program; every term moves a quantity, a count short and one over
// included), settled over periods before, across and up to today. For every material the term reader's sums give
// opening + in - out = closing, and both ends agree with the ledger: the opening with the project journal up to the
// period's begin, the closing of a period ending today with the project stock (tbProStock) of the project tree, the
// closing of a period ending earlier with the project journal up to the end of that day; over the tree and per
// depot. What the ledger holds is summed here from its own tables, never through the reader.
#include "SettlementSeed.h"
#include "platform/data/SqlDialect.h"
#include "settlement/StockTerms.h"

#include <QHash>
#include <QSet>

using namespace senvara;
using namespace senvara::settlement;
using testenv::SettlementSeed;
using Seed = testenv::TestProgram::Seed;

namespace {

using Quantities = testenv::LedgerQuantities;

class SettlementLedgerProof : public testenv::ProgramTest<testenv::Backend> {
protected:
    QStringList Tree() const { return {Seed::ProNo, SettlementSeed::SubProNo}; }

    Quantities Journal(const QDateTime &before, bool perDepot)
    {
        return testenv::JournalQuantities(app(), Tree(), before, perDepot);
    }
    Quantities ProjectStock(bool perDepot) { return testenv::ProjectStockQuantities(app(), Tree(), perDepot); }
    static QString Key(const QString &resId, const QString &libNo, bool perDepot)
    {
        return testenv::LedgerKey(resId, libNo, perDepot);
    }

    TTermSums Read(const QDate &begin, const QDate &end, const QString &libNo = {})
    {
        return ReadTermSums(&app().Db(), SettlementTermQuery(Seed::ProNo, true, libNo, begin, end));
    }
};

TEST_P(SettlementLedgerProof, OpeningPlusInMinusOutIsTheClosingTheLedgerHolds)
{
    testenv::TestProgram &p = app();
    ASSERT_TRUE(testenv::SeedSettlement(p));
    ASSERT_TRUE(p.LedgerConsistent());
    // every kind the ledger books stands in the journal of the tree (the opening entry is not reachable in the
    // program; the reader's unit tests count it)
    QSet<QString> kinds;
    for (const QVariantList &r : p.Rows(QStringLiteral("SELECT DISTINCT RECKIND FROM tbProStockRunAccount")))
        kinds.insert(r[0].toString().trimmed());
    for (auto it = testenv::JournalSigns().cbegin(); it != testenv::JournalSigns().cend(); ++it)
        EXPECT_TRUE(kinds.contains(it.key())) << "no journal row of " << it.key().toStdString();

    const QStringList materials = {p.MaterialId(Seed::Rebar), p.MaterialId(Seed::RoundBar), p.MaterialId(Seed::Cement)};
    // every term moves a quantity over the seed's days (the count surplus too), so each is held to the ledger below
    const TTermSums whole = Read(SettlementSeed::Day(100), SettlementSeed::Day(0));
    // (the settlement reads the terms of the stock documents before the sales; 收发存表 and 保管账 hold the sales to
    // the ledger, StockFlowReportsTest)
    for (int t = 0; t < kStoreTermCount; ++t) {
        // the seed holds no lease documents: the lease tests hold those two terms to the ledger
        if (TStockTerm(t) == TStockTerm::OtherIn || TStockTerm(t) == TStockTerm::OtherOut)
            continue;
        double moved = 0;
        for (const QString &resId : materials)
            moved += whole.Get(resId, TStockTerm(t), TTermWindow::In).Qty;
        EXPECT_GT(moved, 0) << "term " << t << " moves nothing in the seed";
    }
    struct TPeriod {
        int beginAgo, endAgo;
    };
    // ending today, across the seed's days, between them, a single day with documents, begin after end
    const TPeriod periods[] = {{40, 0}, {60, 20}, {95, 85}, {30, 30}, {10, 40}, {100, 95}};
    for (const TPeriod &period : periods) {
        const QDate begin = SettlementSeed::Day(period.beginAgo), end = SettlementSeed::Day(period.endAgo);
        const std::string at =
            begin.toString(Qt::ISODate).toStdString() + ".." + end.toString(Qt::ISODate).toStdString();
        for (const bool perDepot : {false, true}) {
            const Quantities opening = Journal(begin.startOfDay(), perDepot);
            // a period whose begin lies after its end moves nothing: it closes as it opens
            const Quantities closing = begin > end          ? opening
                                       : period.endAgo == 0 ? ProjectStock(perDepot)
                                                            : Journal(end.addDays(1).startOfDay(), perDepot);
            for (const QString &depot :
                 perDepot ? QStringList{Seed::Depot, Seed::OtherDepot} : QStringList{QString()}) {
                const TTermSums sums = Read(begin, end, depot);
                for (const QString &resId : materials) {
                    const QString key = Key(resId, depot, perDepot);
                    const std::string what = at + " " + key.toStdString();
                    double in = 0, out = 0;
                    for (int t = 0; t < kStockTermCount; ++t) {
                        const double qty = sums.Get(resId, TStockTerm(t), TTermWindow::In).Qty;
                        (TermSign(TStockTerm(t)) > 0 ? in : out) += qty;
                    }
                    const double open = sums.Net(resId, TTermWindow::Before).Qty;
                    const double close = open + sums.Net(resId, TTermWindow::In).Qty;
                    EXPECT_NEAR(open + in - out, close, 1e-9) << what;
                    EXPECT_NEAR(open, opening.value(key), 1e-9) << what << " opening";
                    EXPECT_NEAR(close, closing.value(key), 1e-9) << what << " closing";
                    if (period.endAgo == 0) {
                        EXPECT_NEAR(sums.Stock(resId).Qty, closing.value(key), 1e-9) << what << " batch stock";
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SettlementLedgerProof, testenv::AllBackends(), testenv::BackendName);

} // namespace
