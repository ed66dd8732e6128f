// The grid batch check and split over plain lines: which lines are short, and how a short line is spread over
// the project's batches in the ledger's order.
#include "stock/out/SplitLines.h"

#include <gtest/gtest.h>

using namespace senvara::out;

namespace {

// Checks lines against stock batches held in memory and spreads the uncovered quantity over other
// batches. The check writes a flag into each line, and the split reads those flags and changes the
// same vector, so the check has to run first. Batches are passed oldest first and the split relies
// on that order, trying the line's own depot before the others. No database is involved.
TBatchRow Batch(const QString &res, const QString &lib, const QString &batch, double qty, double price = 1)
{
    return TBatchRow{res, lib, batch, qty, price};
}

// kept is the quantity already stored for the line, so only qty - kept has to be covered by stock.
// The price 9 matches no batch in the cases, which makes it visible whether a line kept its price
// or took the batch's.
TSplitLine Line(const QString &res, const QString &lib, const QString &batch, double qty, double kept = 0)
{
    TSplitLine l;
    l.ResID = res;
    l.LibNo = lib;
    l.BatchNo = batch;
    l.Quantity = qty;
    l.Kept = kept;
    l.Price = 9;
    return l;
}

QStringList Describe(const QVector<TSplitLine> &lines)
{
    QStringList out;
    for (const TSplitLine &l : lines)
        out << QStringLiteral("%1/%2/%3=%4@%5 %6%7")
                   .arg(l.ResID, l.LibNo, l.BatchNo)
                   .arg(l.Quantity)
                   .arg(l.Price)
                   .arg(l.Flag)
                   .arg(l.Copy ? QStringLiteral(" new") : QString());
    return out;
}

TEST(BatchSplit, CheckPassMarksLinesTheirBatchCannotCover)
{
    struct Case {
        const char *name;
        QVector<TBatchRow> batches;
        QVector<TSplitLine> lines;
        QStringList flags;
    };
    // Covered lines are flagged 0 here, not left empty. Two lines of 4 on a batch of 6 give 0 and
    // 1, since the first leaves 2. A batch in another depot does not cover a line, even under the
    // same batch number.
    const QVector<Case> cases = {
        {"covered", {Batch("M", "A", "B1", 5)}, {Line("M", "A", "B1", 5)}, {"0"}},
        {"two lines share one batch",
         {Batch("M", "A", "B1", 6)},
         {Line("M", "A", "B1", 4), Line("M", "A", "B1", 4)},
         {"0", "1"}},
        {"five decimals", {Batch("M", "A", "B1", 1.999996)}, {Line("M", "A", "B1", 2)}, {"0"}},
        {"other depot", {Batch("M", "C", "B1", 5)}, {Line("M", "A", "B1", 1)}, {"1"}},
        {"no batch", {Batch("M", "A", "B1", 5)}, {Line("M", "A", "", 1)}, {"1"}},
        {"nothing anywhere", {}, {Line("M", "A", "B1", 1)}, {"1"}},
        // a stored line raised from 5 to 8 needs 3; lowered or unchanged it needs nothing, even on an empty batch
        {"raised stored line", {Batch("M", "A", "B1", 3)}, {Line("M", "A", "B1", 8, 5)}, {"0"}},
        {"raised beyond", {Batch("M", "A", "B1", 2)}, {Line("M", "A", "B1", 8, 5)}, {"1"}},
        {"lowered stored line", {}, {Line("M", "A", "B1", 2, 5)}, {"0"}},
    };
    for (const Case &c : cases) {
        QVector<TSplitLine> lines = c.lines;
        const bool covered = CheckLinesAgainstBatches(lines, c.batches);
        QStringList flags;
        for (const TSplitLine &l : lines)
            flags << l.Flag;
        EXPECT_EQ(flags, c.flags) << c.name;
        EXPECT_EQ(covered, !c.flags.contains("1")) << c.name;
    }
}

TEST(BatchSplit, SplitSpreadsShortLinesOldestBatchFirst)
{
    struct Case {
        const char *name;
        QVector<TBatchRow> batches;
        QVector<TSplitLine> lines;
        bool placed;
        QStringList expected;
    };
    // In the worked example the line of 9 keeps 3 on B1, then B2 gives 4 and B3 in depot C the
    // last 2; later shares stand higher in the list. A stored 5 raised to 8 needs 3: B1 gives 1,
    // so the line holds 5 + 1 = 6, and B2 gives 2. A line that stays on its batch keeps price 9,
    // while one that had no batch takes the price of the batch it gets.
    const QVector<Case> cases = {
        // batches of M oldest first: B1 in A holding 3, B2 in A holding 4, B3 in C holding 10
        {"worked example",
         {Batch("M", "A", "B1", 3, 1), Batch("M", "A", "B2", 4, 2), Batch("M", "C", "B3", 10, 3)},
         {Line("M", "A", "B1", 9)},
         true,
         {"M/C/B3=2@3 0 new", "M/A/B2=4@2 0 new", "M/A/B1=3@9 0"}},
        {"a line without batch takes the oldest batch of its depot itself",
         {Batch("M", "C", "B0", 5, 7), Batch("M", "A", "B1", 3, 1), Batch("M", "A", "B2", 4, 2)},
         {Line("M", "A", "", 5)},
         true,
         {"M/A/B2=2@2 0 new", "M/A/B1=3@1 0"}},
        {"a depot without the material: the line takes another depot's batch",
         {Batch("M", "C", "B3", 10, 3)},
         {Line("M", "A", "", 4)},
         true,
         {"M/C/B3=4@3 0"}},
        {"a raised stored line keeps its stored quantity and spreads the increase",
         {Batch("M", "A", "B1", 1, 1), Batch("M", "A", "B2", 5, 2)},
         {Line("M", "A", "B1", 8, 5)},
         true,
         {"M/A/B2=2@2 0 new", "M/A/B1=6@9 0"}},
        {"a raised stored line on an empty batch",
         {Batch("M", "A", "B2", 5, 2)},
         {Line("M", "A", "B1", 8, 5)},
         true,
         {"M/A/B2=3@2 0 new", "M/A/B1=5@9 0"}},
        {"what covered lines take is not given again",
         {Batch("M", "A", "B1", 6, 1), Batch("M", "A", "B2", 1, 2)},
         {Line("M", "A", "B1", 4), Line("M", "A", "B1", 4)},
         false,
         {"M/A/B1=4@9 0", "M/A/=1@9 1 new", "M/A/B2=1@2 0 new", "M/A/B1=2@9 0"}},
        {"no stock anywhere", {}, {Line("M", "A", "B1", 2)}, false, {"M/A/=2@9 1"}},
    };
    for (const Case &c : cases) {
        QVector<TSplitLine> lines = c.lines;
        SetLineOrigins(lines);
        double entered = 0;
        for (const TSplitLine &l : lines)
            entered += l.Quantity;
        EXPECT_FALSE(CheckLinesAgainstBatches(lines, c.batches)) << c.name;
        EXPECT_EQ(SplitLinesOverBatches(lines, c.batches), c.placed) << c.name;
        EXPECT_EQ(Describe(lines), c.expected) << c.name;
        double after = 0;
        for (const TSplitLine &l : lines)
            after += l.Quantity;
        EXPECT_DOUBLE_EQ(after, entered) << c.name;
        // Unplaced cases are left out because they still hold a line without a batch, which the
        // check would mark again.
        if (c.placed) {
            EXPECT_TRUE(CheckLinesAgainstBatches(lines, c.batches)) << c.name << ": the next save finds all covered";
        }
    }
}

} // namespace
