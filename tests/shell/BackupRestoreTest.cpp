// Backup and restore of the program's database on both engines: real backup files, the rows of the backup
// back after a restore, the overwrite question, cancelled dialogs and failures that say so.
#include "shell/BackupRestore.h"

#include "shell/ShellTestSupport.h"

#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;
using namespace senvara::shell;

using namespace shelltest;
using testenv::Backend;

namespace {

// Runs the backup and restore functions against a new test database for each test and backend,
// filled with three known rows. SetUp leaves op connected, and the functions under test work
// through that same operation. Their dialogs and questions are answered by the scripted presenter:
// answers are queued before the call that needs them, and Clear separates the messages of one step
// from the next. Results are judged by row snapshots, by the first bytes of the backup file and by
// the folder contents.
class BackupRestoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The database has to exist first, since op connects with the connection string it
        // supplies.
        db = std::make_unique<testenv::TestDatabase>(GetParam());
        SENVARA_REQUIRE_DB(*db);
        ASSERT_TRUE(op.ConnectTo(db->connectionString()));
        // The type of QTY comes from the dialect, so the same statement can create the table on
        // either engine.
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("CREATE TABLE TBSTOCK (ID VARCHAR(16) PRIMARY KEY, NAME VARCHAR(50), QTY ") +
                       op.Dialect().ColumnType(ckFloat, 0) + QLatin1Char(')')));
        // Gives the quantities 1.5, 3 and 4.5; the second row reads back as "R2|钢筋2|3".
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBSTOCK (ID, NAME, QTY) VALUES (?,?,?)"),
                                   {QStringLiteral("R%1").arg(i), QStringLiteral("钢筋%1").arg(i), i * 1.5}));
    }

    // The rows as "ID|NAME|QTY", in ID order, read through the program's operation.
    QStringList Rows()
    {
        QStringList out;
        auto ds = op.OpenQuery(QStringLiteral("SELECT ID, NAME, QTY FROM TBSTOCK ORDER BY ID"));
        // A failed query returns a marker line, so it cannot be mistaken for an empty table or
        // equal a snapshot of real rows.
        if (!ds)
            return {QStringLiteral("<no result>")};
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("ID")).AsString() + QLatin1Char('|') +
                       ds->FieldByName(QStringLiteral("NAME")).AsString() + QLatin1Char('|') +
                       QString::number(ds->FieldByName(QStringLiteral("QTY")).AsFloat());
        return out;
    }
    // Changes one row, deletes one and adds one, so the count stays at three and only the contents
    // tell the states apart. ID is the primary key, so a second call works only after R9 has gone
    // again, for instance through a restore.
    void ChangeRows()
    {
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE TBSTOCK SET QTY = 99 WHERE ID = ?"), {QStringLiteral("R1")}));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("DELETE FROM TBSTOCK WHERE ID = ?"), {QStringLiteral("R2")}));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBSTOCK (ID, NAME, QTY) VALUES (?,?,?)"),
                               {QStringLiteral("R9"), QStringLiteral("新增"), 1.0}));
    }
    // A backup of this engine: a database file, or a pg_dump custom-format archive.
    bool IsRealBackup(const QString &file) const
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // The SQLite header is sixteen bytes including its closing zero, hence the explicit
        // length; without it the zero would be dropped from the comparison. A shorter file simply
        // fails to match.
        const QByteArray head = f.read(16);
        return GetParam() == Backend::SQLite ? head == QByteArray("SQLite format 3\0", 16) : head.startsWith("PGDMP");
    }
    QStringList FolderEntries(const QString &folder) const
    {
        // Subfolders and hidden files are not listed, so the application's own folders do not
        // disturb the counts.
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    QString TodaysFile(const QString &folder) const
    {
        return BackupFileName(QStringLiteral("ResourceDB"), folder, QDate::currentDate());
    }

    // The order of these members matters at the end of a test: they are destroyed from the bottom
    // up, so op goes before the database it is connected to, and the temporary folder goes last.
    testenv::TempAppDir dir;
    AppDirScope scope{dir.path()};
    std::unique_ptr<testenv::TestDatabase> db;
    TInstAdoOp op;
    TScriptedPresenterScope presenter;
};

// Needs no database, so it is a plain test outside the fixture and runs once instead of once per
// backend. The folder is given with and without its closing slash and must yield a single
// separator; 5 March becomes "03-05".
TEST(BackupFileNameTest, FolderNameDateAndExtension)
{
    EXPECT_EQ(BackupFileName(QStringLiteral("ResourceDB"), QStringLiteral("/data/BackUp/"), QDate(2024, 3, 5)),
              QStringLiteral("/data/BackUp/ResourceDB_2024-03-05.bak"));
    EXPECT_EQ(BackupFileName(QStringLiteral("ResourceDB"), QStringLiteral("/data/BackUp"), QDate(2024, 12, 31)),
              QStringLiteral("/data/BackUp/ResourceDB_2024-12-31.bak"));
}

TEST_P(BackupRestoreTest, BackupThenRestoreBringsBackTheRowsOfTheBackup)
{
    const QStringList original = Rows();
    ASSERT_EQ(original.size(), 3);

    // The second argument picks the direction: false makes a backup, true restores one.
    ASSERT_TRUE(BackupOrRestore(&op, false));
    const QString file = TodaysFile(MenuBackupFolder());
    // The message says where the file was written.
    EXPECT_EQ(presenter->Texts(), QStringList{QStringLiteral("数据备份成功！\n备份文件：") + file});
    EXPECT_TRUE(IsRealBackup(file));
    EXPECT_EQ(FolderEntries(MenuBackupFolder()), QStringList{QFileInfo(file).fileName()}); // no leftovers
    EXPECT_TRUE(op.IsConnected());

    ChangeRows();
    // Guards the comparison after the restore: if the rows had not changed, a restore that did
    // nothing would pass.
    ASSERT_NE(Rows(), original);

    presenter->Clear();
    // The restore asks for the file first and for the confirmation second, so both answers have to
    // wait before the call.
    presenter->QueueFile(file);
    presenter->QueueButton(mrYes);
    EXPECT_TRUE(BackupOrRestore(&op, true));
    const auto opened = presenter->OfKind(TMessageKind::OpenFile);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].request.initialDir, MenuBackupFolder());
    EXPECT_TRUE(presenter->HasText(QStringLiteral("您真的要执行数据库恢复吗？")));
    EXPECT_EQ(presenter->Last().text(), QStringLiteral("数据恢复成功！"));
    ASSERT_TRUE(op.IsConnected());
    EXPECT_EQ(Rows(), original);
    // The program goes on working on the restored database.
    ChangeRows();
    // ChangeRows can insert R9 again because the restore removed it, and its one delete and one
    // insert leave three rows.
    EXPECT_EQ(Rows().size(), 3);
}

TEST_P(BackupRestoreTest, AnExistingBackupIsReplacedOnlyAfterYes)
{
    // The folder is prepared by hand so that a file can be planted under today's name, the name
    // the backup on exit will want to use.
    const QString folder = PrepareBackupFolder(ExitBackupFolder());
    ASSERT_EQ(folder, IncludeTrailingSeparator(dir.file(QStringLiteral("澄翊材料管理软件数据备份"))));
    const QString file = TodaysFile(folder);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old backup");
    }
    presenter->QueueButton(mrNo);
    EXPECT_FALSE(BackupOnExit(&op));
    EXPECT_EQ(presenter->Texts(),
              QStringList{QStringLiteral("备份文件:") + file + QStringLiteral(" 已存在，是否覆盖？")});
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old backup"));
    // On Windows an open handle can stop a file from being replaced, so it is released before the
    // second backup.
    old.close();

    presenter->Clear();
    presenter->QueueButton(mrYes);
    EXPECT_TRUE(BackupOnExit(&op));
    EXPECT_EQ(presenter->Last().text(), QStringLiteral("数据备份成功！\n备份文件：") + file);
    // The planted text matches neither engine's header, so this also proves that the old content
    // was replaced.
    EXPECT_TRUE(IsRealBackup(file));
    EXPECT_EQ(FolderEntries(folder).size(), 1);
}

TEST_P(BackupRestoreTest, CancelledDialogsAndNoDoNothing)
{
    const QStringList original = Rows();
    // No folder: the user picks the file; cancelling ends the backup.
    presenter->QueueFileCancel();
    // An empty folder makes the function ask for a file, with the database name as the suggestion.
    // The presenter records that dialog as a message, which is why one message is expected
    // although no text was shown.
    EXPECT_FALSE(BackupDatabase(QStringLiteral("ResourceDB"), QString(), op));
    ASSERT_EQ(presenter->Messages().size(), 1);
    EXPECT_EQ(presenter->Messages()[0].kind(), TMessageKind::SaveFile);
    EXPECT_EQ(presenter->Messages()[0].request.value, QStringLiteral("ResourceDB"));
    // A cancelled backup must not even create the default folder.
    EXPECT_FALSE(QDir(MenuBackupFolder()).exists());

    // A picked file is written.
    presenter->Clear();
    const QString picked = dir.file(QStringLiteral("mine.bak"));
    presenter->QueueFile(picked);
    EXPECT_TRUE(BackupDatabase(QStringLiteral("ResourceDB"), QString(), op));
    EXPECT_TRUE(IsRealBackup(picked));

    // Restore: a cancelled file dialog asks nothing more; No to the question changes nothing.
    ChangeRows();
    const QStringList changed = Rows();
    presenter->Clear();
    presenter->QueueFileCancel();
    EXPECT_FALSE(RestoreDatabase(QStringLiteral("ResourceDB"), QString(), op));
    EXPECT_EQ(presenter->Messages().size(), 1);
    presenter->Clear();
    presenter->QueueFile(picked);
    presenter->QueueButton(mrNo);
    EXPECT_FALSE(RestoreDatabase(QStringLiteral("ResourceDB"), QString(), op));
    // Two entries are the file dialog and the question; a third would mean that a result was
    // reported after No.
    EXPECT_EQ(presenter->Messages().size(), 2);
    EXPECT_TRUE(op.IsConnected());
    EXPECT_EQ(Rows(), changed);
    EXPECT_NE(Rows(), original);
}

TEST_P(BackupRestoreTest, FailuresSaySoAndChangeNothing)
{
    // A folder that cannot exist (a plain file stands in its way): the backup fails and leaves no file.
    const QString blocker = dir.file(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // An empty result is how PrepareBackupFolder reports that the folder could not be made.
    EXPECT_EQ(PrepareBackupFolder(blocker + QStringLiteral("/sub")), QString());
    EXPECT_FALSE(BackupDatabase(QStringLiteral("ResourceDB"), blocker + QStringLiteral("/sub/"), op));
    ASSERT_EQ(presenter->Messages().size(), 1);
    EXPECT_TRUE(presenter->Last().text().startsWith(QStringLiteral("数据备份失败！")));
    EXPECT_FALSE(presenter->HasText(QStringLiteral("成功")));
    // Lists the application folder itself, to show that the failed backup did not fall back to
    // writing there.
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{QStringLiteral("blocker")});

    // The open database file itself is no place for its backup.
    if (GetParam() == Backend::SQLite) {
        presenter->Clear();
        presenter->QueueFile(db->sqliteFile());
        // The chosen file already exists, so Yes is queued for an overwrite question; even that
        // consent must not let the backup replace its own source.
        presenter->QueueButton(mrYes);
        EXPECT_FALSE(BackupDatabase(QStringLiteral("ResourceDB"), QString(), op));
        EXPECT_TRUE(presenter->Last().text().startsWith(QStringLiteral("数据备份失败！")));
        // Writes through op and then reads through db, to show that the database still takes
        // changes. It renames R3, so the snapshot for the restore part is taken after this branch.
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE TBSTOCK SET NAME = ? WHERE ID = ?"),
                               {QStringLiteral("仍在"), QStringLiteral("R3")}));
        EXPECT_EQ(RawValue(*db, QStringLiteral("SELECT NAME FROM TBSTOCK WHERE ID = ?"), {QStringLiteral("R3")}),
                  QVariant(QStringLiteral("仍在")));
    }

    // A file that is no backup: the restore fails, the rows stay, the program stays connected.
    const QStringList original = Rows();
    const QString junk = dir.file(QStringLiteral("junk.bak"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of the same letter carry neither engine's header, so the file has a plausible
        // size but is not a backup.
        f.write(QByteArray(4096, 'x'));
    }
    presenter->Clear();
    presenter->QueueFile(junk);
    presenter->QueueButton(mrYes);
    EXPECT_FALSE(RestoreDatabase(QStringLiteral("ResourceDB"), QString(), op));
    EXPECT_TRUE(presenter->Last().text().startsWith(QStringLiteral("数据恢复失败！")));
    ASSERT_TRUE(op.IsConnected());
    EXPECT_EQ(Rows(), original);

    // Without a connection there is no database to back up.
    op.Disconnect();
    presenter->Clear();
    EXPECT_FALSE(DatabaseExists(QStringLiteral("ResourceDB"), op));
    EXPECT_FALSE(BackupOrRestore(&op, false));
    EXPECT_EQ(presenter->Texts(), QStringList{QStringLiteral("没有找到名称为'ResourceDB'的数据库，无法备份！")});
    EXPECT_FALSE(QFileInfo::exists(TodaysFile(MenuBackupFolder())));
}

// Without this the TEST_P cases would have no parameter and would not run; BackendName supplies
// the suffix that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Backends, BackupRestoreTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
