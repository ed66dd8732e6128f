/*
 * Checks the entry LogSqlError writes and that a blank error leaves no file. The fixture points
 * the application directory at a fresh temporary directory for each test, so no earlier entry can
 * be read back.
 */
#include "util/SqlErrorLog.h"

#include "platform/core/AppDir.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::util;

namespace {

class SqlErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override { SetAppDir(dir.path()); }
    void TearDown() override { SetAppDir(QString()); }
    QString Text() const
    {
        QFile f(SqlErrorLogFile());
        // An unreadable log gives empty text, which splits into a single line and so fails the
        // caller's line count.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir dir;
};

TEST_F(SqlErrorLogTest, AnEntryIsFiveLinesUnderItsTimestamp)
{
    // The line break inside the error text must come out as a blank, or the entry would grow past
    // five lines.
    LogSqlError(QStringLiteral("ExecSQL"), QStringLiteral("no such table:\nTBX"), QStringLiteral("SELECT * FROM TBX"));
    const QStringList lines = Text().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}:\\d{2}:\\d{2} \\d{2}:\\d{2}:\\d{2}==================>>>>>>>>$"))
            .match(lines[0])
            .hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1, 4),
              (QStringList{QStringLiteral("ExecSQL"), QStringLiteral("no such table: TBX"),
                           QStringLiteral("SELECT * FROM TBX"), QStringLiteral("<<<<<<<<==================")}));
}

TEST_F(SqlErrorLogTest, ABlankErrorTextWritesNothing)
{
    for (const QString &error : {QString(), QStringLiteral("  \r\n ")})
        LogSqlError(QStringLiteral("OpenQuery"), error, QStringLiteral("SELECT 1"));
    EXPECT_FALSE(QFile::exists(SqlErrorLogFile()));
}

} // namespace
