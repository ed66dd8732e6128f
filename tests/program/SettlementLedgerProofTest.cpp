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

// How each kind of journal row moves stock, as the documents of the seed post it. A row of another kind fails the
// test, so a kind the seed starts to post is looked at before it is counted.
const QHash<QString, int> &JournalSigns()
{
    static const QHash<QString, int> signs = {
        {QStringLiteral("入库"), 1},         {QStringLiteral("甲供入库"), 1}, {QStringLiteral("退货"), -1},
        {QStringLiteral("甲供退货"), -1},    {QStringLiteral("领料"), -1},    {QStringLiteral("甲供领料"), -1},
        {QStringLiteral("返料"), 1},         {QStringLiteral("甲供返料"), 1}, {QStringLiteral("调拨出库"), -1},
        {QStringLiteral("调拨入库"), 1},     {QStringLiteral("损耗"), -1},    {QStringLiteral("盘点"), 1},
        {QStringLiteral("材料期初登记"), 1},
    };
    return signs;
}

// Per material (key as the reader keys it), or per material and depot ("RESID|LIBNO").
using Quantities = QHash<QString, double>;

class SettlementLedgerProof : public testenv::ProgramTest<testenv::Backend> {
protected:
    QStringList Tree() const { return {Seed::ProNo, SettlementSeed::SubProNo}; }

    // The project journal of the tree dated before the moment (every row when it is not valid).
    Quantities Journal(const QDateTime &before, bool perDepot)
    {
        Quantities sums;
        const auto rows = app().Rows(QStringLiteral("SELECT RESID,LIBNO,RECKIND,QUANTITY,OPDATE FROM "
                                                    "tbProStockRunAccount WHERE PRONO IN (?,?)"),
                                     {Tree()[0], Tree()[1]});
        for (const QVariantList &r : rows) {
            const QString kind = r[2].toString().trimmed();
            EXPECT_TRUE(JournalSigns().contains(kind)) << "a journal row of the kind " << kind.toStdString();
            const QDateTime at = platform::TSqlDialect::DateTimeFromValue(r[4]);
            if (before.isValid() && !(at < before))
                continue;
            sums[Key(r[0].toString(), r[1].toString(), perDepot)] += JournalSigns().value(kind) * r[3].toDouble();
        }
        return sums;
    }

    // The project stock of the tree as it stands.
    Quantities ProjectStock(bool perDepot)
    {
        Quantities sums;
        for (const QVariantList &r :
             app().Rows(QStringLiteral("SELECT RESID,LIBNO,QUANTITY FROM tbProStock WHERE PRONO IN (?,?)"),
                        {Tree()[0], Tree()[1]}))
            sums[Key(r[0].toString(), r[1].toString(), perDepot)] += r[2].toDouble();
        return sums;
    }

    static QString Key(const QString &resId, const QString &libNo, bool perDepot)
    {
        return perDepot ? TermKey(resId) + QLatin1Char('|') + libNo.trimmed() : TermKey(resId);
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
    for (auto it = JournalSigns().cbegin(); it != JournalSigns().cend(); ++it)
        EXPECT_TRUE(kinds.contains(it.key())) << "no journal row of " << it.key().toStdString();

    const QStringList materials = {p.MaterialId(Seed::Rebar), p.MaterialId(Seed::RoundBar), p.MaterialId(Seed::Cement)};
    // every term moves a quantity over the seed's days (the count surplus too), so each is held to the ledger below
    const TTermSums whole = Read(SettlementSeed::Day(100), SettlementSeed::Day(0));
    for (int t = 0; t < kStockTermCount; ++t) {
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
