// A stored date-time read back from its text: the layouts the database file keeps are read by their digits, every
// text giving the time the general parser gives (and an invalid time where it gives none).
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

} // namespace
