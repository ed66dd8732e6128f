/*
 * Checks path expansion, normalisation, file-name helpers, copying and version lookup. The fixture
 * sets a fixed application directory before each test and clears it afterwards, so expected
 * absolute paths don't depend on where the tests run. Expansion and normalisation run through
 * tables of input and expected output. The copy test uses real files in a temporary directory, and
 * its steps build on each other: later expectations rely on what earlier copies left behind.
 */
#include "util/PathUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::util;

namespace {

class PathUtils : public ::testing::Test {
protected:
    void SetUp() override { SetAppDir(QStringLiteral("/opt/senvara")); }
    // The directory is set through a free function and outlives the fixture object, so it is
    // cleared here to keep it from reaching other tests.
    void TearDown() override { SetAppDir(QString()); }
};

TEST_F(PathUtils, ExpandsMacrosAndNormalises)
{
    const QString tmp = QDir::tempPath();
    // Macros match in either case and need no separator after them: $appdirConf gives
    // /opt/senvara/Conf. Only a leading macro is replaced, so a second $APPDIR stays as text. A
    // path with no macro or leading dot stays relative.
    const struct {
        const char *in;
        QString out;
    } cases[] = {
        {".\\Conf\\ColIni\\", QStringLiteral("/opt/senvara/Conf/ColIni/")},
        {"$APPDIR\\Conf\\UpdateDb.Sql", QStringLiteral("/opt/senvara/Conf/UpdateDb.Sql")},
        {"$appdirConf\\Decimal.ini", QStringLiteral("/opt/senvara/Conf/Decimal.ini")},
        {"$AppDir/Data//Old/../New/./a.db", QStringLiteral("/opt/senvara/Data/New/a.db")},
        {"./Report/入库单.fr3", QStringLiteral("/opt/senvara/Report/入库单.fr3")},
        {".\\..\\Shared\\x", QStringLiteral("/opt/Shared/x")},
        {"$APPDIR\\$APPDIR", QStringLiteral("/opt/senvara/$APPDIR")},
        {"$TMPDIR\\senvara\\", tmp + QStringLiteral("/senvara/")},
        {"$SYSDIR\\libz.so", QStringLiteral("/usr/lib/libz.so")},
        {"$WINDIR", QStringLiteral("/usr/")},
        {"/home/u/a/../b", QStringLiteral("/home/u/b")},
        {"/../../etc", QStringLiteral("/etc")},
        {"Data\\.\\.\\New", QStringLiteral("Data/New")},
        {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandPath(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST_F(PathUtils, NormalisesWindowsStylePaths)
{
    // In a\b\..\..\..\c two of the .. steps cancel b and a, and the third has nothing left to
    // remove, so it stays: ..\c. Directly after a drive it is dropped instead.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"C:\\Data\\Old\\..\\New", "C:\\Data\\New"},
        {"C:\\..\\Data", "C:\\Data"},
        {"C:\\..", "C:"},
        {"Data\\.\\.\\New", "Data\\New"},
        {"Data\\\\New", "Data\\New"},
        {"Data\\\\\\New", "Data\\New"},
        {"a\\b\\..\\..\\..\\c", "..\\c"},
        {".", ""},
        {".\\", ""},
        {"a\\.", "a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NormalizePath(QString::fromUtf8(c.in), QLatin1Char('\\')), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(PathUtils, SmallFileRoutines)
{
    // The last dot splits off the extension, but a dot that ends or begins the name does not
    // count.
    EXPECT_EQ(ExtractFileNameWithoutExt(QStringLiteral("/x/y/a.bak.txt")), QStringLiteral("a.bak"));
    EXPECT_EQ(ExtractFileNameWithoutExt(QStringLiteral("C:\\x\\name.")), QStringLiteral("name."));
    EXPECT_EQ(ExtractFileNameWithoutExt(QStringLiteral("/x/.cfg")), QStringLiteral(".cfg"));
    EXPECT_EQ(ExtractFileNameWithoutExt(QStringLiteral("README")), QStringLiteral("README"));
    EXPECT_TRUE(IsDriveSpec(QStringLiteral("d:\\data")));
    EXPECT_FALSE(IsDriveSpec(QStringLiteral("1:")));
    EXPECT_FALSE(IsDriveSpec(QStringLiteral("C")));
    QString s = QStringLiteral("/a");
    AddTrailingBackslash(s);
    EXPECT_EQ(s, QStringLiteral("/a/"));
    // The second call must change nothing, and an empty path must stay empty instead of turning
    // into the root.
    AddTrailingBackslash(s);
    EXPECT_EQ(s, QStringLiteral("/a/"));
    QString empty;
    AddTrailingBackslash(empty);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(GetAppDir(), QStringLiteral("/opt/senvara/"));
    EXPECT_EQ(CleanVersionText(QStringLiteral("7, 1, 0, 5 (beta)")), QStringLiteral("7,1,0,5"));
}

TEST_F(PathUtils, FileCopyAndVersion)
{
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // The marker text keeps a file that can't be opened distinct from an empty one.
    auto read = [&](const QString &name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    write(QStringLiteral("src.db"), "new");
    write(QStringLiteral("dst.db"), "old");
    // With true as the last argument an existing target makes the copy fail and keeps its content.
    EXPECT_FALSE(FileCopy(dir.filePath(QStringLiteral("src.db")), dir.filePath(QStringLiteral("dst.db")), true));
    EXPECT_EQ(read(QStringLiteral("dst.db")), QByteArray("old"));
    EXPECT_TRUE(FileCopy(dir.filePath(QStringLiteral("src.db")), dir.filePath(QStringLiteral("dst.db")), false));
    EXPECT_EQ(read(QStringLiteral("dst.db")), QByteArray("new"));
    // A missing source must fail before the existing target is touched.
    EXPECT_FALSE(FileCopy(dir.filePath(QStringLiteral("none.db")), dir.filePath(QStringLiteral("dst.db")), false));
    EXPECT_EQ(read(QStringLiteral("dst.db")), QByteArray("new"));

    write(QStringLiteral("tool"), "bin");
    write(QStringLiteral("tool.version"), "7, 1, 0, 5 (beta)\n");
    // The version comes from a text file beside the program, named with .version added.
    EXPECT_EQ(GetFileVersion(dir.filePath(QStringLiteral("tool"))), QStringLiteral("7,1,0,5"));
    EXPECT_EQ(GetFileVersion(dir.filePath(QStringLiteral("src.db"))), QString());
}

} // namespace
