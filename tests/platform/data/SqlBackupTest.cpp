// Backup and restore on the engines: real backup files, checks of a file before a restore, and a restore that
// brings back exactly the backup's rows.
#include "platform/data/SqlDialect.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace senvara::platform;

using testenv::Backend;

namespace {

// Gives each test its own database on the backend under test, with a table T of two rows that
// later assertions compare against, plus a temporary folder for the backup files.
class SqlBackupTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testenv::TestDatabase>(GetParam());
        SENVARA_REQUIRE_DB(*db);
        Open();
        ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, NAME VARCHAR(20))")));
        ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO T VALUES (1, '甲'), (2, '乙')")));
    }
    void Open() { connection = db->openRawConnection(); }
    // Looks the connection up by name on each call. The false keeps Qt from opening a closed
    // connection on lookup, so after the close ahead of a restore this yields a closed handle
    // until Open() runs.
    QSqlDatabase Db() const { return QSqlDatabase::database(connection, false); }
    bool Exec(const QString &sql)
    {
        QSqlQuery q(Db());
        return q.exec(sql);
    }
    // Lists the rows as "1=甲", ordered by ID so that the comparison doesn't depend on storage
    // order. A failed query gives the single entry "<failed>", which keeps a missing table from
    // looking like an empty one.
    QStringList Rows()
    {
        QStringList out;
        QSqlQuery q(Db());
        if (!q.exec(QStringLiteral("SELECT ID, NAME FROM T ORDER BY ID")))
            return {QStringLiteral("<failed>")};
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return out;
    }
    const TSqlDialect &Dialect() const { return TSqlDialect::For(Db()); }

    std::unique_ptr<testenv::TestDatabase> db;
    QString connection;
    QTemporaryDir folder;
};

TEST_P(SqlBackupTest, BackupIsCheckedAndRestoredExactly)
{
    // Taken while the connection is open, because Restore uses it after that connection has been
    // closed.
    const TDatabaseLocation loc = TDatabaseLocation::Of(Db());
    if (GetParam() == Backend::SQLite) {
        EXPECT_EQ(loc.file, db->sqliteFile());
    } else {
        EXPECT_GE(loc.serverMajor, 10);
    }
    const QString file = folder.filePath(QStringLiteral("b.bak"));
    QString error;
    ASSERT_TRUE(Dialect().Backup(loc, file, &error)) << error.toStdString();
    EXPECT_TRUE(Dialect().CheckBackupFile(loc, file, &error)) << error.toStdString();
    // The target must be new: a second backup to the same name is refused and keeps the file.
    const qint64 size = QFileInfo(file).size();
    EXPECT_FALSE(Dialect().Backup(loc, file, &error));
    EXPECT_EQ(QFileInfo(file).size(), size);

    // A changed row, an added row and an added table: a restore that merely put missing rows back
    // would leave at least one of them visible.
    ASSERT_TRUE(Exec(QStringLiteral("UPDATE T SET NAME = '丙' WHERE ID = 1")));
    ASSERT_TRUE(Exec(QStringLiteral("INSERT INTO T VALUES (3, '丁')")));
    ASSERT_TRUE(Exec(QStringLiteral("CREATE TABLE T2 (X INTEGER)")));
    {
        // QSqlDatabase copies share one connection, so closing this copy closes the one registered
        // under the name. The block drops the handle before the restore begins.
        QSqlDatabase c = Db();
        c.close(); // the caller's own connections are closed around a restore
    }
    ASSERT_TRUE(Dialect().Restore(loc, file, &error)) << error.toStdString();
    Open();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1=甲"), QStringLiteral("2=乙")}));
    if (GetParam() == Backend::SQLite) {
        EXPECT_FALSE(Dialect().TableExists(Db(), QStringLiteral("T2"))); // the file is the backup's
    }
}

TEST_P(SqlBackupTest, FilesThatAreNoBackupAreRefusedBeforeAnythingChanges)
{
    const TDatabaseLocation loc = TDatabaseLocation::Of(Db());
    const QString empty = folder.filePath(QStringLiteral("empty.bak"));
    const QString junk = folder.filePath(QStringLiteral("junk.bak"));
    QFile(empty).open(QIODevice::WriteOnly);
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Both junk files start with their format's signature and continue with filler, so a check
        // that reads only the signature would accept them. The explicit length 16 keeps the NUL
        // after the 15 visible characters; with the 4080 filler bytes the SQLite file is 4096
        // bytes long.
        f.write(GetParam() == Backend::SQLite ? QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x7f')
                                              : QByteArray("PGDMP") + QByteArray(4000, 'x'));
    }
    for (const QString &file : {empty, junk, folder.filePath(QStringLiteral("missing.bak"))}) {
        // Declared inside the loop, so a message left by the previous file can't satisfy the check
        // for this one.
        QString error;
        EXPECT_FALSE(Dialect().CheckBackupFile(loc, file, &error)) << file.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(Dialect().Restore(loc, file, &error)) << file.toStdString();
    }
    Open();
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("1=甲"), QStringLiteral("2=乙")}));

    // A backup into a folder that is not there fails and leaves nothing.
    QString error;
    const QString nowhere = folder.filePath(QStringLiteral("no/such/folder/b.bak"));
    EXPECT_FALSE(Dialect().Backup(loc, nowhere, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

INSTANTIATE_TEST_SUITE_P(Backends, SqlBackupTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
