/*
 * Checks the conversions from QVariant to plain types, the day-number form of dates, and range
 * deletion in string lists. Unreadable input must give a default instead of an error: 2147483647
 * for integers, 0 for floats, false for booleans, an invalid date or an empty string. Further
 * tables trace dates to doubles and back, and deletion ranges that reach past either end of the
 * list.
 */
#include "util/Variants.h"

#include <gtest/gtest.h>

using namespace senvara::util;

namespace {

// Unlike QVariant(), this value has a type but no content, so both forms of null need their own
// check.
const QVariant Null = QVariant(QMetaType::fromType<int>()); // a typed Null, as a NULL column gives

TEST(Variants, NullAndBadTextGiveTheDefaults)
{
    // The double 3.5 is listed for the date checks: a plain number must not be taken as a date.
    for (const QVariant &v :
         {QVariant(), Null, QVariant(QString()), QVariant(QStringLiteral("12a")), QVariant(QStringLiteral("1,5")),
          QVariant(QStringLiteral("yes")), QVariant(QStringLiteral("2024-02-30")), QVariant(3.5)}) {
        SCOPED_TRACE(v.toString().toStdString());
        if (v.metaType().id() != QMetaType::Double) {
            EXPECT_EQ(VarToIntDef(v), 2147483647);
        }
        EXPECT_FALSE(VarToDateDef(v).isValid());
        EXPECT_FALSE(VarToDateTimeDef(v).isValid());
    }
    EXPECT_EQ(VarToIntDef(QVariant(3.5)), 2147483647);
    // 2^40 has zeros in its low 32 bits, so plain truncation would give 0 instead of the default.
    EXPECT_EQ(VarToIntDef(QVariant(qint64(1) << 40)), 2147483647);
    EXPECT_EQ(VarToIntDef(QVariant(QStringLiteral("99999999999"))), 2147483647);
    EXPECT_DOUBLE_EQ(VarToFloatDef(Null), 0);
    // A comma is accepted neither as decimal sign nor as thousands separator; the whole text then
    // counts as unreadable.
    EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(QStringLiteral("1,5"))), 0);
    EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(QStringLiteral("1,000.5"))), 0);
    EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(QStringLiteral("abc"))), 0);
    EXPECT_FALSE(VarToBoolDef(QVariant(QStringLiteral("yes"))));
    EXPECT_FALSE(VarToBoolDef(Null));
    EXPECT_EQ(VarToStrNull(Null), QString());
    EXPECT_EQ(VarToStrNull(QVariant()), QString());
}

TEST(Variants, ReadsValuesAndTheirTexts)
{
    EXPECT_EQ(VarToIntDef(QVariant(QStringLiteral(" 42 "))), 42);
    // A leading $ marks hexadecimal: 1F is 16 + 15 = 31.
    EXPECT_EQ(VarToIntDef(QVariant(QStringLiteral("$1F"))), 31);
    EXPECT_EQ(VarToIntDef(QVariant(-7)), -7);
    // A double is accepted when it is whole; 3.5 above gives the default.
    EXPECT_EQ(VarToIntDef(QVariant(3.0)), 3);
    EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(3)), 3.0);
    EXPECT_DOUBLE_EQ(VarToFloatDef(QVariant(QStringLiteral("-12.75"))), -12.75);
    EXPECT_TRUE(VarToBoolDef(QVariant(QStringLiteral("True"))));
    EXPECT_TRUE(VarToBoolDef(QVariant(1)));
    EXPECT_TRUE(VarToBoolDef(QVariant(QStringLiteral("-2"))));
    EXPECT_FALSE(VarToBoolDef(QVariant(QStringLiteral("False"))));
    EXPECT_FALSE(VarToBoolDef(QVariant(0.0)));
    EXPECT_EQ(VarToStrNull(QVariant(0)), QStringLiteral("0"));
    // The sum is stored as 0.30000000000000004, so the text must be rounded to fewer digits.
    EXPECT_EQ(VarToStrNull(QVariant(0.1 + 0.2)), QStringLiteral("0.3"));
    EXPECT_EQ(VarToStrNull(QVariant(true)), QStringLiteral("True"));
    EXPECT_EQ(VarToStrNull(QVariant(QDate(2024, 3, 5))), QStringLiteral("2024-03-05"));
    // The hour has no leading zero, while minutes and seconds do.
    EXPECT_EQ(VarToStrNull(QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9)))),
              QStringLiteral("2024-03-05 8:05:09"));

    EXPECT_EQ(VarToDateDef(QVariant(QStringLiteral("2024-02-29"))), QDate(2024, 2, 29));
    EXPECT_EQ(VarToDateDef(QVariant(QStringLiteral("2024/3/5"))), QDate(2024, 3, 5));
    // Stored timestamps (text in the embedded database) give their date.
    EXPECT_EQ(VarToDateDef(QVariant(QStringLiteral("2024-03-05 13:45:00.250"))), QDate(2024, 3, 5));
    EXPECT_EQ(VarToDateTimeDef(QVariant(QStringLiteral("2024-03-05 13:45:00.250"))),
              QDateTime(QDate(2024, 3, 5), QTime(13, 45, 0, 250)));
    EXPECT_EQ(VarToDateTimeDef(QVariant(QStringLiteral("2024-03-05 8:05:09"))),
              QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9)));
    EXPECT_EQ(VarToDateTimeDef(QVariant(QDate(2024, 3, 5))), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
}

TEST(Variants, DateTimeAsDaysSince1899)
{
    // Day 0 is 30 December 1899. Before it the whole part is negative but the time still counts
    // forward as a fraction's size: 29 December is day -1, and 6:00 adds .25 to the digits, giving
    // -1.25 and not -0.75.
    const struct {
        QDateTime dt;
        double days;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(2024, 1, 1), QTime(6, 0)), 45292.25},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(DateTimeToDouble(c.dt), c.days);
        EXPECT_EQ(DoubleToDateTime(c.days), c.dt);
    }
    // An invalid date gives 0, the same number as day 0 itself, so it can't be told apart
    // afterwards.
    EXPECT_DOUBLE_EQ(DateTimeToDouble(QDateTime()), 0);
    EXPECT_FALSE(DoubleToDateTime(std::nan("")).isValid());
    // The value is less than a microsecond short of midnight, so rounding must carry into the next
    // day instead of giving an hour of 24.
    EXPECT_EQ(DoubleToDateTime(45292.99999999999), QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
}

TEST(Variants, DeleteStrings)
{
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // The range is cut to the items that exist: index -1 with count 2 covers -1 and 0, so one item
    // goes. Index 1 with count 5 removes b and c.
    const struct {
        int index, count, deleted;
        QStringList left;
    } cases[] = {
        {1, 5, 2, {QStringLiteral("a")}},
        {0, 1, 1, {QStringLiteral("b"), QStringLiteral("c")}},
        {-1, 2, 1, {QStringLiteral("b"), QStringLiteral("c")}},
        {-2, 2, 0, abc},
        {3, 1, 0, abc},
        {1, 0, 0, abc},
    };
    for (const auto &c : cases) {
        // The call changes its list, so each case starts from a new copy.
        QStringList l = abc;
        EXPECT_EQ(DeleteStrings(l, c.index, c.count), c.deleted) << c.index << "," << c.count;
        EXPECT_EQ(l, c.left);
    }
    QStringList empty;
    EXPECT_EQ(DeleteStrings(empty, 0, 1), 0);
}

} // namespace
