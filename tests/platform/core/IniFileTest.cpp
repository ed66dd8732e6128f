/*
 * Checks TIniFile against real files in temporary folders: which bytes it writes, what it reads
 * back and when it raises. The first test compares the whole file, then works through two objects
 * on one path, where a change made by one must show in the other. The second reads a missing file
 * and one with odd lines, and expects the caller's default where a value does not parse. The last
 * two cover writes that must end in EIniFileError. ReadAll and WriteAll go round TIniFile, so
 * these checks rest on the bytes on disk.
 */
#include "platform/core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace senvara::platform;

namespace {

// A file that cannot be opened gives the same empty array as an empty file; a caller that must
// tell the two apart has to check that itself.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because a fatal ASSERT needs it, and that ASSERT leaves only this helper, not the
// calling test. The file is opened without the Text flag, so line ends and invalid UTF-8 reach the
// disk as given.
void WriteAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(IniFile, KeepsValuesVerbatimAndWritesThrough)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Conf/NodeInfo.ini")); // folder made on first write
    TIniFile ini(path);
    ini.WriteString(QStringLiteral("数据库"), QStringLiteral("Connection String"),
                    QStringLiteral("Provider=SQLite;Data Source=a,b \"c\"=d"));
    ini.WriteString(QStringLiteral("数据库"), QStringLiteral("名称"), QStringLiteral("一号项目部"));
    ini.WriteInteger(QStringLiteral("Grid"), QStringLiteral("Width"), -12);
    ini.WriteBool(QStringLiteral("Grid"), QStringLiteral("Visible"), true);
    ini.WriteFloat(QStringLiteral("Grid"), QStringLiteral("Ratio"), 0.1);
    // Section and key match without regard to case: this replaces the 0.1 under [Grid] Ratio, and
    // the spelling of the first write stays in the file.
    ini.WriteString(QStringLiteral("grid"), QStringLiteral("RATIO"), QStringLiteral("0.25"));
    ini.WriteString(QStringLiteral("数据库"), QStringLiteral("名称"), QStringLiteral("二号项目部"));

    // Sections and keys stand in the order of their first write, so the second 名称 changes its line
    // in place. True is stored as 1, lines end in a bare LF and there is no byte order mark.
    EXPECT_EQ(ReadAll(path), QStringLiteral("[数据库]\nConnection String=Provider=SQLite;Data Source=a,b \"c\"=d\n"
                                            "名称=二号项目部\n[Grid]\nWidth=-12\nVisible=1\nRatio=0.25\n")
                                 .toUtf8());
    // A second object on the same file, names in another case.
    TIniFile other(path);
    EXPECT_EQ(other.ReadString(QStringLiteral("数据库"), QStringLiteral("connection string")),
              QStringLiteral("Provider=SQLite;Data Source=a,b \"c\"=d"));
    EXPECT_EQ(other.ReadInteger(QStringLiteral("grid"), QStringLiteral("WIDTH")), -12);
    EXPECT_TRUE(other.ReadBool(QStringLiteral("Grid"), QStringLiteral("Visible")));
    EXPECT_DOUBLE_EQ(other.ReadFloat(QStringLiteral("Grid"), QStringLiteral("Ratio")), 0.25);
    EXPECT_EQ(other.ReadSections(), (QStringList{QStringLiteral("数据库"), QStringLiteral("Grid")}));
    EXPECT_EQ(other.ReadSection(QStringLiteral("GRID")),
              (QStringList{QStringLiteral("Width"), QStringLiteral("Visible"), QStringLiteral("Ratio")}));
    EXPECT_EQ(other.ReadSectionValues(QStringLiteral("grid")),
              (QStringList{QStringLiteral("Width=-12"), QStringLiteral("Visible=1"), QStringLiteral("Ratio=0.25")}));

    // Writes of one object are seen by the other at once.
    other.WriteString(QStringLiteral("Grid"), QStringLiteral("Width"), QStringLiteral("80"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Grid"), QStringLiteral("Width")), 80);
    other.DeleteKey(QStringLiteral("grid"), QStringLiteral("visible"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Grid"), QStringLiteral("Visible")));
    // The key was just deleted, so this true is the default passed in and not the 1 written
    // earlier.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Grid"), QStringLiteral("Visible"), true));
    other.EraseSection(QStringLiteral("数据库"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("数据库")));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("grid")));
}

TEST(IniFile, ReadsDefaultsFromMissingBadAndForeignFiles)
{
    QTemporaryDir dir;
    TIniFile missing(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(missing.ReadString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_TRUE(missing.ReadSections().isEmpty());
    // Reading alone must not create the file.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none.ini"))));

    const QString path = dir.filePath(QStringLiteral("old.ini"));
    // One line for each oddity: a byte order mark, a comment containing "=", CRLF ends, spaces
    // round key and value, a number with a trailing letter, a decimal comma, a line without a key,
    // bytes that are not UTF-8 and a section header that is not closed.
    WriteAll(path, QByteArray("\xEF\xBB\xBF; comment=not a key\r\n[Main]\r\n  Port = 0x1F \r\nBad=12a\r\n"
                              "Flag=yes\r\nRate=1,5\r\n=novalue\r\ngarbage \x01\xFF\xFE line\r\n[Main\r\n"
                              "Float=2.5\r\n"));
    TIniFile ini(path);
    // Hexadecimal is accepted once the spaces are trimmed: 0x1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("main"), QStringLiteral("port"), 7), 31);
    // "12a" is not cut down to 12; a value that is only partly a number counts as unreadable.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("Bad"), 7), 7);
    // Asked with both defaults, because one call could not tell whether "yes" was understood or
    // the default came back.
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("Flag"), true));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("Flag"), false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Main"), QStringLiteral("Rate"), -1), -1);
    // Float follows the unclosed "[Main" line and is still found in Main, so that line does not
    // start a section of its own.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("Main"), QStringLiteral("Float")), 2.5);
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Main"), QStringLiteral("; comment")));

    // Rewriting keeps the comment and the unreadable lines.
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Port"), QStringLiteral("80"));
    // The rewrite drops the byte order mark, turns CRLF into LF and writes the padded Port line as
    // Port=80 in its old place.
    const QByteArray after = ReadAll(path);
    EXPECT_TRUE(after.startsWith("; comment=not a key\n[Main]\nPort=80\n"));
    EXPECT_TRUE(after.contains("garbage"));
}

TEST(IniFile, AFailedWriteRaises)
{
    QTemporaryDir dir;
    WriteAll(dir.filePath(QStringLiteral("file")), "x");
    TIniFile ini(dir.filePath(QStringLiteral("file/inside.ini"))); // its folder is a file
    EXPECT_THROW(ini.WriteString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")), EIniFileError);
    // The refused value must not linger in the object either: "c" is not read back.
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("b")), QString());
}

// A file for a secret that belongs to another account cannot be made its writer's only: the secret is not written
// into it, neither by replacing the file (a folder the writer may write in) nor into the file itself (a folder it
// may not). The writer here is an account of no rights ("nobody"), in a process of its own.
TEST(IniFile, ASecretIsNeverWrittenIntoAFileOthersCanRead)
{
    // Root is needed twice: the files must belong to an account other than the writer's, and the
    // child must be able to change its user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "another account's file needs a test run as root";
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char *what;
        mode_t folder, file;
    };
    // Each case leaves one way open. With 0777 and 0644 the writer could replace the file but not
    // write into it; with 0755 and 0666 it is the other way round.
    const Case cases[] = {
        {"a folder the writer may write in, the file readable by all", 0777, 0644},
        {"a folder the writer may not write in, the file writable by all", 0755, 0666},
    };
    QTemporaryDir dir;
    // QTemporaryDir makes its folder accessible to its owner only. Without this the child could
    // not reach the file at all, and the write would fail for a reason the test is not about.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    int n = 0;
    for (const Case &c : cases) {
        const QString folder = dir.filePath(QString::number(++n)), file = folder + QStringLiteral("/n.ini");
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteAll(file, "[Security]\n");
        // Set explicitly after creation, because the modes given by mkpath and WriteAll depend on
        // the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folder), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.file), 0);
        // Giving up root cannot be undone, so it happens in a child while the parent keeps its
        // rights for the next case and for cleaning up.
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        // The group changes first, since after setuid the right to change it is gone. The child
        // leaves by _exit so that it runs neither the destructor that deletes the shared folder
        // nor the rest of the test run.
        if (writer == 0) {
            // 0: refused as it should be; 1: written; 2: no other account to write as
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(2);
            try {
                TIniFile(file, TIniAccess::OwnerOnly)
                    .WriteString(QStringLiteral("Security"), QStringLiteral("TransferKey"), QStringLiteral("secret"));
            } catch (const EIniFileError &) {
                ::_exit(0);
            }
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // The exit status means something only after a normal exit; a child killed by a signal
        // stops the test here.
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        ASSERT_NE(WEXITSTATUS(status), 2) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what << ": the write is refused";
        // The exception alone does not prove that nothing was written, so the parent looks into
        // the file too.
        EXPECT_FALSE(ReadAll(file).contains("secret")) << c.what;
    }
}

} // namespace
