// The one posting rule of the stock documents: what a save, a deletion and the full recalculation post for
// each kind of line change.
#include "document/DocPosting.h"

#include <gtest/gtest.h>

using namespace senvara::document;

namespace postingruletest {

// Price and material have defaults, so a case spells out only the fields it is about; the two
// prices or materials appear just where they differ.
TDocLineState Line(const char *id, const char *lib, const char *batch, double qty, double price = 2,
                   const char *res = "R1")
{
    return TDocLineState{QString::fromLatin1(id),
                         QString::fromLatin1(res),
                         QString::fromLatin1(lib),
                         QString::fromLatin1(batch),
                         qty,
                         price};
}

struct Case {
    const char *name;
    bool hasOld;
    TDocLineState old;
    bool hasNew;
    TDocLineState now;
    // expected movements as "depot/batch:quantity"
    QStringList expected;
};

// The text leaves the material out, which is why the "material changed" case expects two entries
// for the same D1/B1. Quantities print with QString::number's default of six significant digits,
// so 10.0 becomes "10".
QStringList Describe(const QList<TDocMovement> &moves)
{
    QStringList out;
    for (const TDocMovement &m : moves)
        out << m.LibNo + QLatin1Char('/') + m.BatchNo + QLatin1Char(':') + QString::number(m.Quantity);
    return out;
}

TEST(PostingRule, EachKindOfChangePostsItsDifferenceAtTheRightPlace)
{
    // While depot, batch and material stay the same, one movement carries the difference: 10 to 12
    // gives 2, 8 to 5 gives -3. Once one of them changes, the whole old quantity leaves the old
    // place first and the whole new one enters the new place, so 5 in B1 against 7 in B2 gives -5
    // and 7, not 2. The lists are compared in order. In doubles 0.1 + 0.2 differs from 0.3 in the
    // last digits, and that must post nothing.
    const QList<Case> cases = {
        {"new line", false, {}, true, Line("L1", "D1", "B1", 10), {"D1/B1:10"}},
        {"quantity raised", true, Line("L1", "D1", "B1", 10), true, Line("L1", "D1", "B1", 12), {"D1/B1:2"}},
        {"quantity lowered", true, Line("L1", "D1", "B1", 8), true, Line("L1", "D1", "B1", 5), {"D1/B1:-3"}},
        {"price only", true, Line("L1", "D1", "B1", 10, 2), true, Line("L1", "D1", "B1", 10, 9), {}},
        {"depot changed",
         true,
         Line("L1", "D1", "B1", 10),
         true,
         Line("L1", "D2", "B1", 10),
         {"D1/B1:-10", "D2/B1:10"}},
        {"batch changed", true, Line("L1", "D1", "B1", 5), true, Line("L1", "D1", "B2", 5), {"D1/B1:-5", "D1/B2:5"}},
        {"batch and quantity",
         true,
         Line("L1", "D1", "B1", 5),
         true,
         Line("L1", "D1", "B2", 7),
         {"D1/B1:-5", "D1/B2:7"}},
        {"material changed",
         true,
         Line("L1", "D1", "B1", 5, 2, "R1"),
         true,
         Line("L1", "D1", "B1", 5, 2, "R2"),
         {"D1/B1:-5", "D1/B1:5"}},
        {"removed", true, Line("L1", "D1", "B1", 4), false, {}, {"D1/B1:-4"}},
        {"rounding noise", true, Line("L1", "D1", "B1", 0.1 + 0.2), true, Line("L1", "D1", "B1", 0.3), {}},
    };
    for (const Case &c : cases) {
        TDocChange change;
        change.HasOld = c.hasOld;
        change.Old = c.old;
        change.HasNew = c.hasNew;
        change.New = c.now;
        // One test runs all the cases, so the name tells which failed, and the loop goes on after
        // a failure.
        EXPECT_EQ(Describe(PlanMovements(change)), c.expected) << c.name;
    }
}

TEST(PostingRule, ChangesMatchStoredAndSavedLinesByIdentifier)
{
    // A and B have no saved line, C meets "c", and N has no stored line: four changes.
    const QList<TDocLineState> stored = {Line("A", "D1", "B", 1), Line("B", "D1", "B", 2), Line("C", "D1", "B", 3)};
    const QList<TDocLineState> saved = {Line("c", "D1", "B", 5), Line("N", "D2", "B", 7)};
    const QList<TDocChange> changes = BuildChanges(stored, saved);
    // The checks below index up to 3, so a shorter list has to end the test here.
    ASSERT_EQ(changes.size(), 4);
    // removed lines first, then the saved lines in their order
    EXPECT_TRUE(changes[0].HasOld && !changes[0].HasNew);
    EXPECT_EQ(changes[0].Old.LineID, QStringLiteral("A"));
    EXPECT_EQ(changes[1].Old.LineID, QStringLiteral("B"));
    EXPECT_TRUE(changes[2].HasOld && changes[2].HasNew); // identifiers compare without regard to case
    // The stored 3 became 5.
    EXPECT_DOUBLE_EQ(changes[2].QuantityChange(), 2);
    EXPECT_TRUE(!changes[3].HasOld && changes[3].HasNew);
    // With no old line the whole quantity counts as the change.
    EXPECT_DOUBLE_EQ(changes[3].QuantityChange(), 7);
}

} // namespace
