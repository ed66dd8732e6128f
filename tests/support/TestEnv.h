#pragma once
// Shared fixtures: a temporary $APPDIR and fresh databases on both backends.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

namespace senvara::db {
class TIntfDbOp;
}

namespace testenv {

// Middleware: the database operation over a middleware node (the test peer) serving an SQLite database; the
// data layer's own tests run on it besides the two engines.
enum class Backend { SQLite, PostgreSQL, Middleware };
std::string BackendName(const ::testing::TestParamInfo<Backend> &info);
inline void PrintTo(Backend b, std::ostream *os)
{
    *os << (b == Backend::SQLite ? "SQLite" : (b == Backend::PostgreSQL ? "PostgreSQL" : "Middleware"));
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

// A fresh database on one backend, dropped (or deleted) at destruction (the middleware backend's is an SQLite
// file that the node serves).
class TestDatabase {
public:
    explicit TestDatabase(Backend backend);
    // A new database holding what a kept database (Keep) holds: the SQLite file copied, or the server database
    // cloned (CREATE DATABASE ... TEMPLATE). ok() is false, with error(), when the copy failed.
    static std::unique_ptr<TestDatabase> CopyOfKept(Backend backend, const QString &kept);
    // Keeps this database beyond the object, under the name given (an SQLite file's path, or a server database's
    // name; one of that name is replaced); nothing may use it afterwards but CopyOfKept. False, with error(), when
    // it could not be kept.
    bool Keep(const QString &as);
    // Whether the kept database of the name is there.
    static bool KeptExists(Backend backend, const QString &kept);
    // Drops the kept server databases whose names start with prefix, but the one named except.
    static void DropKept(const QString &prefix, const QString &except);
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
    TestDatabase(Backend backend, const QString &kept);
    void CloseRawConnections();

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

// The data layer's own tests: both engines and the operation over a middleware node.
inline auto RecordLayerBackends()
{
    return ::testing::Values(Backend::SQLite, Backend::PostgreSQL, Backend::Middleware);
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

// Files by which the clients of a race (processes of their own) and their driver signal each other: a file is
// written whole or not at all (under a temporary name, then renamed), and waited for until it exists (false
// after ms milliseconds).
void WriteSignalFile(const QString &path, const QString &text);
bool WaitForSignalFile(const QString &path, int ms);

// A race of clients, each a program of its own: this test program started once per client with the test
// clientTest (a DISABLED_ test, run on purpose) and the variables of env, plus SENVARA_RACE_DIR (a folder of the
// race) and SENVARA_RACE_CLIENT (0, 1, ...). When every client has written "ready-<client>" into the folder
// (WriteSignalFile), "go" is written; the texts the clients leave in "result-<client>", in client order. A
// client that does not start, stops before it is ready or leaves no result is a test failure (the list is
// shorter then).
//
// A race whose clients are to meet for certain names what every client's save takes (meeting): before "go" the
// driver holds it, in a transaction of its own on the server database of meeting->connection, and lets go only once
// every client waits on it (pg_stat_activity), so that all of them stand at that point at once; meeting->met tells
// whether they did (within the bound).
struct ClientRaceMeeting {
    QString connection;
    std::function<bool(senvara::db::TIntfDbOp &)> hold;
    bool met = false;
};
QStringList RunClientRace(const QString &clientTest, int clients, const QProcessEnvironment &env,
                          ClientRaceMeeting *meeting = nullptr);

// The seed of a test's random input: SENVARA_TEST_SEED when it is set (to run a failed case again), a new one
// otherwise; printed either way, with the test's name.
quint32 RandomSeed();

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
