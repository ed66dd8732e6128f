// A stored date-time read back from its text: the layouts the database file keeps are read by their digits, every
// text giving the time the general parser gives (and an invalid time where it gives none). A date-time bound in a
// statement is written as that text.
#include "platform/data/SqlDialect.h"

#include <QDateTime>
#include <QString>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

// The general parser alone: the layouts in their order, a fraction of other than three digits, then the ISO reading.
QDateTime Parsed(const QString &text)
{
    const QString s = text.trimmed();
    for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                          "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"})
        if (QDateTime dt = QDateTime::fromString(s, QLatin1String(f)); dt.isValid())
            return dt;
    if (const int dot = s.lastIndexOf(QLatin1Char('.')); dot > 0)
        if (QDateTime dt = QDateTime::fromString(s.left(dot), QStringLiteral("yyyy-MM-dd HH:mm:ss")); dt.isValid())
            return dt.addMSecs(QString(s.mid(dot + 1) + QStringLiteral("000")).left(3).toInt());
    return QDateTime::fromString(s, Qt::ISODateWithMs);
}

TEST(DateText, ReadsAsTheGeneralParserReads)
{
    const char *const texts[] = {
        "2025-06-01 08:30:15.123",
        "2025-06-01 08:30:15",
        "2025-06-01 08:30",
        "2025-06-01T08:30:15.007",
        "2025-06-01T08:30:15",
        "2025-06-01",
        "2024-02-29 23:59:59.999",
        "1899-12-30 00:00:00.000",
        " 2025-06-01 08:30:15 ",
        "2025-06-01T08:30",
        "2025-06-01 8:30:15",
        "2025-02-30 08:30:15",
        "2025-13-01",
        "2025-06-01 24:00:00",
        "2025-06-01 08:60:00",
        "2025-06-01 08:30:15.5",
        "2025/06/01",
        "20250601",
        "2025-06-01x08:30:15",
        "2025-06-01 08:30:15.12a",
    };
    for (const char *t : texts) {
        const QString text = QString::fromLatin1(t);
        const QDateTime expected = Parsed(text), read = TSqlDialect::DateTimeFromValue(text);
        EXPECT_EQ(read.isValid(), expected.isValid()) << t;
        if (expected.isValid()) {
            EXPECT_EQ(read, expected) << t;
            EXPECT_EQ(read.date(), expected.date()) << t;
            EXPECT_EQ(read.time(), expected.time()) << t;
            EXPECT_EQ(read.timeSpec(), expected.timeSpec()) << t;
        }
    }
}

// The text a date-time is bound as, written digit by digit, beside the texts written by hand; a year of other than
// four digits as the general formatter writes it; an invalid date-time a NULL text.
TEST(DateText, BoundAsTheStoredText)
{
    const struct {
        QDateTime at;
        const char *text;
    } cases[] = {
        {QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 125)), "2024-02-29 23:59:58.125"},
        {QDateTime(QDate(2025, 6, 1), QTime(8, 5, 7, 9)), "2025-06-01 08:05:07.009"},
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), "1899-12-30 00:00:00.000"},
        {QDateTime(QDate(987, 1, 2), QTime(3, 4, 5, 60)), "0987-01-02 03:04:05.060"},
        {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), "9999-12-31 23:59:59.999"},
    };
    for (const auto &c : cases) {
        const QVariant bound = TSqlDialect::DateTimeParam(c.at);
        EXPECT_EQ(bound.typeId(), QMetaType::QString) << c.text;
        EXPECT_EQ(bound.toString(), QString::fromLatin1(c.text));
        EXPECT_EQ(TSqlDialect::DateTimeFromValue(bound), c.at) << c.text;
    }
    const QDateTime farOff(QDate(10000, 1, 1), QTime(0, 0));
    EXPECT_EQ(TSqlDialect::DateTimeParam(farOff).toString(),
              farOff.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    const QVariant none = TSqlDialect::DateTimeParam(QDateTime());
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.typeId(), QMetaType::QString);
}

} // namespace
