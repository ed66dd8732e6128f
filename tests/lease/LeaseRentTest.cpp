// The day count and the rent rule of the lease documents as tables of cases, and the lease table of the module
// manager (groups, kinds, tables, captions and prefixes) against the document modules it names.
#include "lease/LeaseRent.h"

#include "document/DocModules.h"
#include "lease/LeaseMan.h"

#include <gtest/gtest.h>

using namespace senvara::lease;
using senvara::document::DocModuleRow;

namespace leaserenttest {

QDate D(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

struct DaysCase {
    const char *begin;
    const char *end;
    int calcKind;
    int days;
};

// 2024-03-01 to 2024-03-10: 10 / 9 / 9 / 8 by the four kinds; any other kind counts both days; the same day: 1, then
// 0 where a day is left out (never below 0); the dates the other way round count the same.
TEST(LeaseRent, DaysByTheCalculationKind)
{
    const DaysCase cases[] = {
        {"2024-03-01", "2024-03-10", 0, 10}, {"2024-03-01", "2024-03-10", 1, 9},  {"2024-03-01", "2024-03-10", 2, 9},
        {"2024-03-01", "2024-03-10", 3, 8},  {"2024-03-01", "2024-03-10", 4, 10}, {"2024-03-01", "2024-03-10", -1, 10},
        {"2024-03-01", "2024-03-01", 0, 1},  {"2024-03-01", "2024-03-01", 1, 0},  {"2024-03-01", "2024-03-01", 2, 0},
        {"2024-03-01", "2024-03-01", 3, 0},  {"2024-03-02", "2024-03-01", 3, 0},  {"2024-03-10", "2024-03-01", 1, 9},
        {"2024-02-28", "2024-03-01", 0, 3}, // a leap year's February
        {"2024-05-01", "2024-05-11", 1, 10},
    };
    for (const DaysCase &c : cases)
        EXPECT_EQ(LeaseDays(D(c.begin), D(c.end), c.calcKind), c.days)
            << c.begin << " " << c.end << " kind " << c.calcKind;
    EXPECT_EQ(LeaseDays(QDate(), D("2024-03-01"), 0), 0);
}

// Whole months: the days divided by 30.4375, the fraction dropped, whatever the kind; a line rented by the month is
// charged for them, a line with a daily rent for its days.
TEST(LeaseRent, MonthsOfALineRentedByTheMonth)
{
    EXPECT_EQ(LeaseMonths(D("2024-01-01"), D("2024-04-01")), 2); // 91 days: 2.99
    EXPECT_EQ(LeaseMonths(D("2024-01-01"), D("2024-01-31")), 0);
    EXPECT_EQ(LeaseMonths(D("2024-01-01"), D("2025-01-01")), 12);
    EXPECT_EQ(LeaseMonths(D("2024-04-01"), D("2024-01-01")), 2);
    // 2024-01-01 to 2024-04-01: 31 + 29 + 31 days and the last one, 92 with both days, 91 / 91 / 90 without one or
    // both
    const int days[] = {92, 91, 91, 90};
    for (int kind = 0; kind < 4; ++kind) {
        EXPECT_EQ(LeasePeriods(D("2024-01-01"), D("2024-04-01"), kind, 0, 300), 2) << kind;
        EXPECT_EQ(LeasePeriods(D("2024-01-01"), D("2024-04-01"), kind, 2, 0), days[kind]) << kind;
    }
    // with both rents the daily one counts
    EXPECT_EQ(LeasePeriods(D("2024-01-01"), D("2024-04-01"), 0, 2, 300), 92);
    EXPECT_FALSE(RentedByMonth(0, 0));
    EXPECT_TRUE(RentedByMonth(0, 300));
    EXPECT_EQ(LeaseKindText(2.5), QStringLiteral("1"));
    EXPECT_EQ(LeaseKindText(0), QStringLiteral("2"));
}

struct AmountCase {
    double periods, quantity, daily, monthly;
    double amount;
};

TEST(LeaseRent, AmountIsPeriodsTimesQuantityTimesRent)
{
    const AmountCase cases[] = {
        {10, 4, 2.5, 0, 100},          {10, 5, 2.5, 0, 125}, {10, 3, 2, 0, 60},
        {2, 5, 0, 300, 3000},          {10, 3, 0, 0, 0},     {0, 5, 2.5, 0, 0},
        {10, 3, 2, 300, 60},           // the daily rent wins
        {1, 3.3335, 1.0005, 0, 3.337}, // quantity and rent rounded to 3 places first (3.334 x 1.001), then the amount
    };
    for (const AmountCase &c : cases)
        EXPECT_DOUBLE_EQ(LeaseAmount(c.periods, c.quantity, c.daily, c.monthly), c.amount)
            << c.periods << " x " << c.quantity << " x " << c.daily << "/" << c.monthly;
    EXPECT_DOUBLE_EQ(LeaseAmount(10, 4, 2.5, 0, {3, 3, 0}), 100);
    EXPECT_DOUBLE_EQ(LineRent(0, 300), 300);
    EXPECT_DOUBLE_EQ(LineRent(2, 300), 2);
}

TEST(LeaseRent, CalculationKindNames)
{
    EXPECT_EQ(CalcKindNames(), (QStringList{QStringLiteral("记头记尾"), QStringLiteral("记头不记尾"),
                                            QStringLiteral("记尾不记头"), QStringLiteral("不记头尾")}));
    EXPECT_EQ(CalcKindOfName(QStringLiteral(" 记尾不记头 ")), 2);
    EXPECT_EQ(CalcKindOfName(QStringLiteral("按月")), -1);
    EXPECT_TRUE(CalcKindName(4).isEmpty());
    QString name = QStringLiteral("原值");
    GetCalcKindName(4, name);
    EXPECT_EQ(name, QStringLiteral("原值"));
    GetCalcKindName(3, name);
    EXPECT_EQ(name, QStringLiteral("不记头尾"));
}

// The lease table: nine document types; the shared groups number with their own prefixes (a tool return "GH" with
// tbMatBorrow KIND 2, a depreciation "ZJ"); the four lease kinds are the document modules of their rows.
TEST(LeaseRent, LeaseTableOfGroupsAndKinds)
{
    EXPECT_EQ(LeaseGroups().size(), 9);
    const TLeaseGroupRow *toolReturn = FindLeaseGroup(5, 0);
    ASSERT_NE(toolReturn, nullptr);
    EXPECT_STREQ(toolReturn->prefix, "GH");
    EXPECT_STREQ(toolReturn->masterTable, "tbMatBorrow");
    EXPECT_EQ(toolReturn->kind, 2);
    const TLeaseGroupRow *depreciation = FindLeaseGroup(3, 7);
    ASSERT_NE(depreciation, nullptr);
    EXPECT_STREQ(depreciation->prefix, "ZJ");
    EXPECT_STREQ(depreciation->caption, "材料折旧单");
    EXPECT_EQ(FindLeaseGroup(0, 5), nullptr);
    EXPECT_EQ(FindLeaseGroup(6, 0), nullptr);
    for (int kind = 1; kind <= 4; ++kind) {
        const TLeaseGroupRow *row = FindLeaseGroup(0, kind);
        ASSERT_TRUE(row && row->module) << kind;
        const senvara::document::TDocModuleRow &m = DocModuleRow(*row->module);
        EXPECT_EQ(m.kind, kind);
        EXPECT_EQ(m.HeaderTable(), QString::fromLatin1(row->masterTable));
        EXPECT_EQ(m.LineTable(), QString::fromLatin1(row->detailTable));
        EXPECT_EQ(m.LogType(), QString::fromUtf8(row->caption));
        EXPECT_EQ(m.DecimalKind(), QString::fromUtf8(row->caption));
        EXPECT_STREQ(m.prefixBefore, row->prefix);
        EXPECT_STREQ(m.tabTitle, row->tabTitle);
    }
}

} // namespace leaserenttest
