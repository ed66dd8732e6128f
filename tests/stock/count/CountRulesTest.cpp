/*
 * Checks the arithmetic behind a stock count without grid or database. The main part spreads a
 * counted difference over a material's batches and puts the remainder on the default batch; the
 * rest covers average prices, warning levels and reorder quantities. Shares are compared as text,
 * so their order counts too.
 */
#include "stock/count/CountRules.h"

#include "stock/count/CountTables.h"

#include <gtest/gtest.h>

using namespace senvara::count;

namespace {

// qty is signed: a gain is positive and a loss negative. The expected shares of a case add up to
// it.
struct SpreadCase {
    const char *name;
    QVector<TCountBatch> batches;
    double qty;
    QVector<TBatchShare> expected;
};

// Turns shares into text such as "A:2@2", batch, quantity and price, so a mismatch can be read
// directly in the failure output.
QString Describe(const QVector<TBatchShare> &shares)
{
    QStringList parts;
    for (const TBatchShare &s : shares)
        parts << QStringLiteral("%1:%2@%3").arg(s.BatchNo).arg(s.Quantity).arg(s.Price);
    return parts.join(QLatin1Char(' '));
}

TEST(CountSpread, GainsFillBatchesLossesEmptyThemAndTheRestGoesToTheDefaultBatch)
{
    const QString D = kDefaultBatchNo;
    // A batch lists number, quantity, created quantity and price. In the first case A lacks 2 of
    // its 10 and B is full, so 3 of the gain of 5 go to the default batch, at B's price and not
    // the line's 1.5. In the second, A is 2 over and gives -2, so the default batch takes 5 and
    // the sum stays 3.
    const QVector<SpreadCase> cases = {
        {"gain fills up to the created quantity", {{"A", 8, 10, 2}, {"B", 10, 10, 3}}, 5, {{"A", 2, 2}, {D, 3, 3}}},
        {"gain brings an overfull batch down", {{"A", 12, 10, 2}}, 3, {{"A", -2, 2}, {D, 5, 2}}},
        {"loss skips batches below zero",
         {{"A", 3, 3, 1}, {"B", -1, 5, 1}, {"C", 4, 4, 1}},
         -5,
         {{"A", -3, 1}, {"C", -2, 1}}},
        {"loss larger than the stock drives the default batch negative",
         {{"A", 2, 2, 4}},
         -5,
         {{"A", -2, 4}, {D, -3, 4}}},
        {"no batch: everything on the default batch at the line price", {}, 7, {{D, 7, 1.5}}},
        {"zero difference books nothing", {{"A", 1, 5, 1}}, 0, {}},
    };
    for (const SpreadCase &c : cases) {
        // The spread changes the batches it is given, so it works on a copy of the constant case.
        QVector<TCountBatch> batches = c.batches;
        const QVector<TBatchShare> got = SpreadCountDifference(batches, c.qty, 1.5);
        EXPECT_EQ(Describe(got), Describe(c.expected)) << c.name;
    }
}

TEST(CountSpread, ASecondSpreadOfTheSameMaterialSeesTheFirst)
{
    // Two losses of 3 from one batch of 4 must not both take 3 from it.
    QVector<TCountBatch> batches{{QStringLiteral("A"), 4, 4, 2}};
    // Leaves 4 - 3 = 1 in A. The next loss of 3 can take just that 1, and the other 2 go to the
    // default batch, which is appended to the list as batches[1].
    SpreadCountDifference(batches, -3, 2);
    const QVector<TBatchShare> second = SpreadCountDifference(batches, -3, 2);
    EXPECT_EQ(Describe(second), QStringLiteral("A:-1@2 %1:-2@2").arg(kDefaultBatchNo));
    EXPECT_DOUBLE_EQ(batches[0].Quantity, 0);
    EXPECT_DOUBLE_EQ(batches[1].Quantity, -2);
}

TEST(CountRules, AveragePriceAndWarningLevels)
{
    // The arguments are total quantity and total money: 0 pieces worth -10 give 0, and 10 pieces
    // worth 28 give 2.8.
    EXPECT_DOUBLE_EQ(AverageBatchPrice(10 - 10, 10 * 2 - 10 * 3), 0); // batches that cancel out
    EXPECT_DOUBLE_EQ(AverageBatchPrice(4 + 6, 4 * 2.5 + 6 * 3), 2.8);

    struct WarnCase {
        double remaining, lower, upper;
        TWarnState state;
        std::optional<double> replenish;
    };
    // The lower limit itself is still normal: 5 of 5 needs nothing, while 3 of 5 is below and asks
    // for 5 - 3 = 2. Where nothing is to be reordered the result is empty, not 0.
    const WarnCase cases[] = {
        {3, 5, 10, TWarnState::BelowLower, 2},
        {5, 5, 10, TWarnState::Normal, std::nullopt},
        {12, 5, 10, TWarnState::AboveUpper, std::nullopt},
        {4, 0, 0, TWarnState::Normal, std::nullopt}, // no upper limit set: never "above"
    };
    for (const WarnCase &c : cases) {
        EXPECT_EQ(WarnStateOf(c.remaining, c.lower, c.upper), c.state) << c.remaining;
        EXPECT_EQ(ReplenishQuantity(c.remaining, c.lower), c.replenish) << c.remaining;
    }
    EXPECT_EQ(WarnColour(TWarnState::BelowLower), QColor(252, 97, 80));
    EXPECT_EQ(WarnColour(TWarnState::AboveUpper), QColor(199, 187, 247));
}

} // namespace
