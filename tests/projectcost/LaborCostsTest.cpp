// The figures of a labour item: its expected and elapsed days and the two ratios (a table of days around the
// start and the end), and, on both backends, the progress read from its work records (only quantities above 0
// count, two records of one day are two work days, other items' records stay out) and the paid amounts of the
// lists (the payments' write-back's sum, none while finance's tables do not exist).
#include "DB/Engine/InstAdoOp.h"
#include "projectcost/LaborCostsTables.h"
#include "projectcost/PayLines.h"
#include "projectcost/PaymentLinks.h"
#include "shell/PaidAmounts.h"
#include "support/TestEnv.h"

using namespace senvara;
using namespace senvara::projectcost;
using testenv::Backend;

namespace {

TEST(LaborCostsFigures, DaysAndRatiosAroundTheStartAndTheEnd)
{
    const QDate june1(2026, 6, 1);
    struct Case {
        const char *what;
        QDate begin, end, today;
        int expected, elapsed;
        const char *timeRatio;
    } cases[] = {
        {"the fifth of ten days", june1, QDate(2026, 6, 10), QDate(2026, 6, 5), 10, 5, "50.00%"},
        {"the first day", june1, QDate(2026, 6, 10), june1, 10, 1, "10.00%"},
        {"the day before the start", june1, QDate(2026, 6, 10), QDate(2026, 5, 31), 10, 0, "0.00%"},
        {"a month before the start", june1, QDate(2026, 6, 10), QDate(2026, 5, 1), 10, 0, "0.00%"},
        {"past the end", june1, QDate(2026, 6, 10), QDate(2026, 6, 20), 10, 20, "200.00%"},
        {"a one-day item", june1, june1, june1, 1, 1, "100.00%"},
        {"an end before the start counts the same days", QDate(2026, 6, 10), june1, QDate(2026, 6, 12), 10, 3,
         "30.00%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TLaborCosts item;
        item.BeginDate = c.begin.startOfDay();
        item.EndDate = c.end.startOfDay();
        EXPECT_EQ(ExpectedDays(item), c.expected);
        EXPECT_EQ(ElapsedDays(item, c.today), c.elapsed);
        EXPECT_EQ(TimeRatioText(ElapsedDays(item, c.today), ExpectedDays(item)).toStdString(), c.timeRatio);
    }
    // the completion: empty without a planned quantity above 0
    EXPECT_EQ(CompletionRatioText(80, 200).toStdString(), "40.00%");
    EXPECT_EQ(CompletionRatioText(0, 3).toStdString(), "0.00%");
    EXPECT_EQ(CompletionRatioText(250, 200).toStdString(), "125.00%");
    EXPECT_TRUE(CompletionRatioText(80, 0).isEmpty());
    EXPECT_TRUE(CompletionRatioText(80, -10).isEmpty());
    // a new item starts and ends today, without a time of day
    TLaborCosts fresh;
    EXPECT_EQ(fresh.BeginDate, QDate::currentDate().startOfDay());
    EXPECT_EQ(fresh.EndDate, QDate::currentDate().startOfDay());
    EXPECT_EQ(ExpectedDays(fresh), 1);
}

class LaborCostsTables : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        EnsureLaborCostsTables(&op);
    }
    void Record(const char *id, const char *item, double qty, const QDate &day)
    {
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbLaborCostsDetail (ID, MASTERID, QUANTITY, COMPLETEDATE) "
                                              "VALUES (?,?,?,?)"),
                               {QString::fromUtf8(id), QString::fromUtf8(item), qty, day.startOfDay()}));
    }
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
};

TEST_P(LaborCostsTables, ProgressCountsTheRecordsAboveZero)
{
    const QDate day(2026, 6, 1);
    Record("D1", "ITEM-A", 50, day);
    Record("D2", "ITEM-A", 30, day.addDays(1));
    Record("D3", "ITEM-A", 0, day.addDays(2));   // stored, but no progress and no work day
    Record("D4", "ITEM-A", -5, day.addDays(3));  // the same
    Record("D5", "ITEM-A", 2.5, day.addDays(1)); // a second record of one day: a second work day
    Record("D6", "ITEM-B", 40, day);
    struct Case {
        const char *item;
        bool read;
        double completed;
        int days;
    } cases[] = {
        {"ITEM-A", true, 82.5, 3},
        {"ITEM-B", true, 40, 1},
        {"ITEM-C", true, 0, 0}, // no records: nothing done yet
        {"", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        TLaborProgress progress;
        progress.CompletedQty = 99; // overwritten whatever happens
        EXPECT_EQ(ReadLaborProgress(&op, QString::fromUtf8(c.item), progress), c.read);
        EXPECT_DOUBLE_EQ(progress.CompletedQty, c.completed);
        EXPECT_EQ(progress.WorkDays, c.days);
    }
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbLaborCostsDetail")).toInt(), 6);
}

// What the lists show as paid is what the payments' write-back stores: the lines of stored payment documents that
// name the item by its ID (other items' lines, a line of no stored document and a line naming the item's name
// left out), read by the one paid rule before and after the write-back.
TEST_P(LaborCostsTables, PaidAmountsOfTheListsAreTheWriteBacksSum)
{
    EnsureLaborCostsTables(&op);
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbLaborCosts (ID, PRONO, ITEMNAME, PAYTOTAL) VALUES (?,?,?,?)"),
                           {QStringLiteral("ABC"), QStringLiteral("P1"), QStringLiteral("钢筋绑扎"), 0.0}));
    EXPECT_DOUBLE_EQ(PaidOf(op, TPaidItemKind::LaborCosts, QStringLiteral("ABC"), 0).Paid, 0)
        << "no payment table: nothing paid";
    using projectcosttest::AddPayLine;
    const QString kind = QStringLiteral("人工费");
    AddPayLine(op, "1", kind, QStringLiteral("钢筋绑扎"), QStringLiteral("ABC"), 100.0, 5.0);
    AddPayLine(op, "2", kind, QStringLiteral("钢筋绑扎"), QStringLiteral("ABC"), 20.0, QVariant()); // no discount
    AddPayLine(op, "3", kind, QStringLiteral("钢筋绑扎"), QStringLiteral("XYZ"), QVariant(), 3.0);  // another item
    AddPayLine(op, "4", kind, QStringLiteral("钢筋绑扎"), QStringLiteral("ABC"), 1000.0, 0.0,
               QStringLiteral("FK20260101002"), false);             // no stored document
    AddPayLine(op, "5", kind, QStringLiteral("ABC"), {}, 7.0, 0.0); // names no item ID
    const TPaymentLinks before = PaidOf(op, TPaidItemKind::LaborCosts, QStringLiteral("ABC"), 0);
    EXPECT_TRUE(before.Referenced);
    EXPECT_DOUBLE_EQ(before.Paid, 125);
    shell::TPaidTargets targets;
    targets.Add(shell::TPaidGroup::Labour, QStringLiteral("ABC"));
    EXPECT_EQ(shell::WriteBackPaidAmounts(op, targets), 1);
    const double stored = op.QueryValue(QStringLiteral("SELECT PAYTOTAL FROM tbLaborCosts WHERE ID='ABC'")).toDouble();
    EXPECT_DOUBLE_EQ(stored, 125);
    EXPECT_DOUBLE_EQ(PaidOf(op, TPaidItemKind::LaborCosts, QStringLiteral("ABC"), stored).Paid, 125);
}

INSTANTIATE_TEST_SUITE_P(Backends, LaborCostsTables, testenv::AllBackends(), testenv::BackendName);

} // namespace
