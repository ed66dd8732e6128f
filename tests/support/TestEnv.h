#pragma once
// Shared fixtures: a temporary $APPDIR and fresh databases on both backends.
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

namespace testenv {

enum class Backend { SQLite, PostgreSQL };
std::string BackendName(const ::testing::TestParamInfo<Backend> &info);
inline void PrintTo(Backend b, std::ostream *os)
{
    *os << (b == Backend::SQLite ? "SQLite" : "PostgreSQL");
}

// Where the throwaway PostgreSQL server of ./test.sh listens (SENVARA_TEST_PG_HOST / _PORT / _USER).
struct PgServer {
    QString host;
    int port = 5432;
    QString user;
};
// The test server, or nullopt when none is configured. Tests that need it call RequirePg(), which fails
// the test (never skips it) unless SENVARA_TEST_NO_PG=1 says the developer runs without a server.
std::optional<PgServer> TestPgServer();

// A fresh database on one backend, dropped (or deleted) at destruction.
class TestDatabase {
public:
    explicit TestDatabase(Backend backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    Backend backend() const { return m_backend; }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    // The connection string in the stored form of the program:
    //   Provider=SQLite;Data Source=<file>   or
    //   Provider=PostgreSQL;Data Source=host:port;Initial Catalog=<db>;User ID=<user>;Password=
    QString connectionString() const { return m_connStr; }
    QString sqliteFile() const { return m_sqliteFile; }
    QString pgDatabase() const { return m_pgDb; }
    // A new QSqlDatabase connection (unique name) to this database, for raw checks in tests.
    QString openRawConnection() const;
    // The first column of the first row of a query on one raw connection of this database (invalid when the
    // query fails or returns no row).
    QVariant rawValue(const QString &sql, const QVariantList &params = {}) const;

private:
    Backend m_backend;
    bool m_ok = false;
    QString m_error;
    QString m_connStr;
    QString m_sqliteFile;
    QString m_pgDb;
    std::unique_ptr<QTemporaryDir> m_dir;
    mutable QStringList m_rawConnections;
    mutable QString m_valueConnection;
};

// Values for INSTANTIATE_TEST_SUITE_P over both backends.
inline auto AllBackends()
{
    return ::testing::Values(Backend::SQLite, Backend::PostgreSQL);
}

// Skips nothing: a missing PostgreSQL server is a failure unless SENVARA_TEST_NO_PG=1.
#define SENVARA_REQUIRE_DB(db)                                                                                         \
    do {                                                                                                               \
        if (!(db).ok()) {                                                                                              \
            if ((db).backend() == ::testenv::Backend::PostgreSQL &&                                                    \
                qEnvironmentVariable("SENVARA_TEST_NO_PG") == QLatin1String("1"))                                      \
                GTEST_SKIP() << "SENVARA_TEST_NO_PG=1: no PostgreSQL server";                                          \
            FAIL() << (db).error().toStdString();                                                                      \
        }                                                                                                              \
    } while (0)

// A temporary folder used as $APPDIR, with Conf/ and Data/ made.
class TempAppDir {
public:
    TempAppDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
};

} // namespace testenv
