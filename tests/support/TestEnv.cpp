/*
 * Gives tests their surroundings: a database of their own on SQLite or PostgreSQL, signal files
 * between processes, a repeatable random seed and a race between several client processes.
 * TestDatabase makes an empty database or a copy of a kept one, hands out raw connections to it
 * and drops it at destruction unless Keep took it over. Server administration goes through
 * pgQuery, which opens a short-lived connection to the maintenance database for each statement.
 * RunClientRace starts this same test program once per client, lets them all go at one signal and
 * collects the result files.
 */
#include "support/TestEnv.h"

#include "DB/Engine/InstAdoOp.h"
#include "platform/data/SqlDialect.h"
#include "support/DatabaseDay.h"
#include "support/LockWait.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace testenv {

// The text becomes part of the test's name, where gtest takes only letters, digits and
// underscores.
std::string BackendName(const ::testing::TestParamInfo<Backend> &info)
{
    switch (info.param) {
    case Backend::SQLite: return "SQLite";
    case Backend::PostgreSQL: return "PostgreSQL";
    case Backend::Middleware: return "Middleware";
    }
    return "Unknown";
}

std::optional<PgServer> TestPgServer()
{
    const QString host = qEnvironmentVariable("SENVARA_TEST_PG_HOST");
    // An unset and an empty host both mean that there is no server; callers have to handle
    // nullopt.
    if (host.isEmpty())
        return std::nullopt;
    PgServer s;
    s.host = host;
    s.port = qEnvironmentVariableIntValue("SENVARA_TEST_PG_PORT");
    // The integer read is 0 for an unset variable as well as for one that is no number, and both
    // fall back to the default port.
    if (s.port == 0)
        s.port = 5432;
    s.user = qEnvironmentVariable("SENVARA_TEST_PG_USER", QStringLiteral("postgres"));
    return s;
}

namespace {
// The process id keeps test programs running side by side apart, the counter the names within one
// program, and the random part names left by an earlier process with the same id. The prefix
// "raw_" gives for example "raw_4711_0_1a2b3c4d".
QString uniqueName(const QString &prefix)
{
    static QAtomicInt counter;
    return prefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') +
           QString::number(counter.fetchAndAddRelaxed(1)) + QLatin1Char('_') +
           QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// Runs one statement on the server's maintenance database: the first column of its rows, nullopt (with error)
// when it failed.
std::optional<QStringList> pgQuery(const PgServer &s, const QString &sql, QString *error,
                                   const QVariantList &params = {})
{
    // The connection is opened on the "postgres" database because a database cannot be dropped or
    // renamed by a session connected to it. The inner block ends the QSqlDatabase and QSqlQuery
    // objects before removeDatabase, which must not find the connection still in use. error must
    // not be null and is written on failure only.
    const QString name = uniqueName(QStringLiteral("pgadmin_"));
    std::optional<QStringList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setUserName(s.user);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            bool ok = false;
            if (params.isEmpty()) { // CREATE and DROP DATABASE cannot be prepared
                ok = q.exec(sql);
            } else {
                ok = q.prepare(sql);
                for (const QVariant &p : params)
                    q.addBindValue(p);
                ok = ok && q.exec();
            }
            if (!ok) {
                *error = q.lastError().text();
            } else {
                // A statement that succeeds without rows gives an empty list, which callers can
                // tell from the nullopt of a failure.
                rows.emplace();
                while (q.isSelect() && q.next())
                    rows->append(q.value(0).toString());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

bool pgAdmin(const PgServer &s, const QString &sql, QString *error, const QVariantList &params = {})
{
    return pgQuery(s, sql, error, params).has_value();
}
} // namespace

TestDatabase::TestDatabase(Backend backend) : TestDatabase(backend, QString()) {}

std::unique_ptr<TestDatabase> TestDatabase::CopyOfKept(Backend backend, const QString &kept)
{
    return std::unique_ptr<TestDatabase>(new TestDatabase(backend, kept));
}

namespace {
// Closes the connections other sessions hold to a server database (one the program left behind when it ended).
void pgCloseConnections(const PgServer &server, const QString &database)
{
    // The error is dropped: if a session stays, the statement tried next fails and reports it.
    QString error;
    pgAdmin(server,
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname=? AND "
                           "pid<>pg_backend_pid()"),
            &error, {database});
}

// Runs a statement that needs a server database to itself (cloning it, renaming it), closing the connections
// others hold to it between the attempts.
bool pgAdminAlone(const PgServer &server, const QString &sql, const QString &database, QString *error)
{
    // Others are disconnected only after a failed attempt. Ending a session takes the server a
    // moment and a client may connect again, hence several attempts. A failure of any other kind
    // is also tried five times. The error of an earlier attempt stays in place when a later one
    // succeeds, so it means something only together with false.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (pgAdmin(server, sql, error))
            return true;
        pgCloseConnections(server, database);
    }
    return false;
}
} // namespace

TestDatabase::TestDatabase(Backend backend, const QString &kept) : m_backend(backend)
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Middleware shares the SQLite branch: its data is a file in the temporary directory too,
    // which goes away with m_dir.
    if (backend != Backend::PostgreSQL) {
        m_sqliteFile = m_dir->filePath(QStringLiteral("test.db"));
        m_connStr = QStringLiteral("Provider=SQLite;Data Source=") + m_sqliteFile;
        if (!kept.isEmpty()) {
            std::error_code error;
            // kept is a file path here. The error code overload reports a missing or unreadable
            // file through m_error instead of throwing.
            m_ok =
                m_dir->isValid() && std::filesystem::copy_file(kept.toStdString(), m_sqliteFile.toStdString(), error);
            if (!m_ok)
                m_error = QStringLiteral("cannot copy the database file ") + kept + QStringLiteral(": ") +
                          QString::fromStdString(error.message());
            return;
        }
        // the database file is there (empty), as a site's stored data file is
        QFile file(m_sqliteFile);
        m_ok = m_dir->isValid() && file.open(QIODevice::WriteOnly);
        if (!m_ok)
            m_error = QStringLiteral("cannot make a temporary database file");
        return;
    }
    const auto server = TestPgServer();
    if (!server) {
        m_error = QStringLiteral("no PostgreSQL test server: run the tests through ./test.sh, or set "
                                 "SENVARA_TEST_PG_HOST/SENVARA_TEST_PG_PORT (SENVARA_TEST_NO_PG=1 to skip)");
        return;
    }
    // The name goes into statements unquoted, where PostgreSQL folds it to lower case, but into
    // the connection string as it is; lower case from the start makes both the same.
    m_pgDb = uniqueName(QStringLiteral("senvara_t")).toLower();
    if (!kept.isEmpty()) {
        // kept is a database name here. Cloning fails while others are connected to the template,
        // so it goes through pgAdminAlone. FILE_COPY copies the data files instead of writing each
        // block to the write-ahead log.
        m_ok = pgAdminAlone(*server,
                            QStringLiteral("CREATE DATABASE ") + m_pgDb + QStringLiteral(" TEMPLATE ") + kept +
                                QStringLiteral(" STRATEGY FILE_COPY"),
                            kept, &m_error);
    } else {
        // template0 is the template that allows an encoding other than its own, and it holds no
        // objects added locally.
        m_ok =
            pgAdmin(*server,
                    QStringLiteral("CREATE DATABASE ") + m_pgDb + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"),
                    &m_error);
    }
    m_connStr = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=")
                    .arg(server->host)
                    .arg(server->port)
                    .arg(m_pgDb, server->user);
}

TestDatabase::~TestDatabase()
{
    // Raw connections are closed before the database or the temporary directory goes. m_ok is true
    // only for a database this object made and still owns; Keep clears it after the rename, so the
    // kept database is not dropped. FORCE ends sessions the tested program may have left.
    CloseRawConnections();
    if (m_backend == Backend::PostgreSQL && m_ok) {
        if (const auto server = TestPgServer()) {
            QString err;
            pgAdmin(*server, QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDb + QStringLiteral(" WITH (FORCE)"),
                    &err);
        }
    }
}

QVariant TestDatabase::rawValue(const QString &sql, const QVariantList &params) const
{
    // The first call opens the connection and later ones reuse it, until CloseRawConnections
    // clears its name. A failed statement and one without rows both give an invalid QVariant.
    if (m_valueConnection.isEmpty())
        m_valueConnection = openRawConnection();
    QSqlQuery q(QSqlDatabase::database(m_valueConnection));
    q.prepare(sql);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

QString TestDatabase::openRawConnection() const
{
    const QString name = uniqueName(QStringLiteral("raw_"));
    if (m_backend != Backend::PostgreSQL) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_sqliteFile);
        db.open();
    } else {
        const auto server = TestPgServer();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        if (server) {
            db.setHostName(server->host);
            db.setPort(server->port);
            db.setUserName(server->user);
        }
        db.setDatabaseName(m_pgDb);
        db.open();
    }
    // Noted so that CloseRawConnections finds it; the caller need not remove the connection
    // itself.
    m_rawConnections << name;
    return name;
}

void TestDatabase::CloseRawConnections()
{
    for (const QString &c : std::as_const(m_rawConnections)) {
        {
            // false keeps Qt from opening a closed connection again just to close it. The block
            // ends the handle before removeDatabase, as in pgQuery.
            QSqlDatabase db = QSqlDatabase::database(c, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(c);
    }
    m_rawConnections.clear();
    m_valueConnection.clear();
}

bool TestDatabase::Keep(const QString &as)
{
    if (!m_ok)
        return false;
    // Open connections would block the rename on the server, and on SQLite the file is copied
    // after they are closed. Connection names handed out earlier are no longer valid after this.
    CloseRawConnections();
    if (m_backend == Backend::SQLite) {
        // whole or not at all: written under a name of its own, then renamed
        const QString part = as + QStringLiteral(".part");
        QFile::remove(part);
        // QFile::copy and QFile::rename do not overwrite, so leftovers of both names have to go
        // first. The test's own file stays and the object remains usable.
        QFile::remove(as);
        if (!QFile::copy(m_sqliteFile, part) || !QFile::rename(part, as)) {
            m_error = QStringLiteral("cannot keep the database file as ") + as;
            return false;
        }
        return true;
    }
    const auto server = TestPgServer();
    if (!server)
        return false;
    pgAdmin(*server, QStringLiteral("DROP DATABASE IF EXISTS ") + as + QStringLiteral(" WITH (FORCE)"), &m_error);
    // On the server the database itself is renamed, not copied. An older one with the target name
    // was dropped just before, as the rename would fail on it.
    if (!pgAdminAlone(*server, QStringLiteral("ALTER DATABASE ") + m_pgDb + QStringLiteral(" RENAME TO ") + as, m_pgDb,
                      &m_error))
        return false;
    m_pgDb = as;
    m_ok = false; // kept: not dropped with this object
    return true;
}

bool TestDatabase::KeptExists(Backend backend, const QString &kept)
{
    if (backend == Backend::SQLite)
        return QFileInfo::exists(kept);
    const auto server = TestPgServer();
    if (!server)
        return false;
    QString error;
    // The name is compared exactly as given, while the unquoted rename in Keep folds to lower
    // case, so kept names have to be lower case.
    const std::optional<QStringList> found =
        pgQuery(*server, QStringLiteral("SELECT datname FROM pg_database WHERE datname=?"), &error, {kept});
    return found && !found->isEmpty();
}

void TestDatabase::DropKept(const QString &prefix, const QString &except)
{
    const auto server = TestPgServer();
    if (!server)
        return;
    QString error;
    // Works on the server only; kept SQLite files are left alone. The one named by except stays,
    // and a failed query gives an empty list, so nothing is dropped.
    const std::optional<QStringList> older =
        pgQuery(*server, QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ? AND datname<>?"), &error,
                {QString(prefix + QLatin1Char('%')), except});
    for (const QString &name : older.value_or(QStringList()))
        pgAdmin(*server, QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"), &error);
}

TempAppDir::TempAppDir()
{
    QDir d(m_dir.path());
    d.mkpath(QStringLiteral("Conf"));
    d.mkpath(QStringLiteral("Data"));
}

void WriteSignalFile(const QString &path, const QString &text)
{
    // A reader polling for path sees it only after the rename, with its whole text. QFile::rename
    // does not replace an existing file, so a path serves for one signal.
    QFile f(path + QStringLiteral(".part"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(text.toUtf8());
        f.close();
        f.rename(path); // whole or not at all
    }
}

bool WaitForSignalFile(const QString &path, int ms)
{
    QElapsedTimer t;
    t.start();
    // The file is looked for before the clock, so one that is already there succeeds even with ms
    // 0.
    while (!QFile::exists(path)) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

QString DatabaseDayStamp(senvara::db::TIntfDbOp *db)
{
    if (!db)
        return {};
    // The day is asked from the database because its clock or time zone may differ from the
    // test's. SQLite's date('now') is UTC, hence 'localtime'. "2024-03-05" becomes "20240305"; an
    // unreadable date fails the test and gives an empty string.
    const QString day = db->Dialect().IsPostgreSQL()
                            ? db->QueryValue(QStringLiteral("SELECT to_char(CURRENT_DATE,'YYYY-MM-DD')")).toString()
                            : db->QueryValue(QStringLiteral("SELECT date('now','localtime')")).toString();
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    EXPECT_TRUE(date.isValid()) << "the database's date: " << day.toStdString();
    return date.toString(QStringLiteral("yyyyMMdd"));
}

quint32 RandomSeed()
{
    bool given = false;
    quint32 seed = qEnvironmentVariable("SENVARA_TEST_SEED").toUInt(&given);
    // The flag decides, not the value, so a given 0 is a valid seed. An unset or unreadable
    // variable gives a fresh one.
    if (!given)
        seed = QRandomGenerator::system()->generate();
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::printf("%s%s%s: random input of seed %u (SENVARA_TEST_SEED=%u repeats it)\n",
                test ? test->test_suite_name() : "", test ? "." : "", test ? test->name() : "", seed, seed);
    // Flushed at once so that the seed is in the output even if the test crashes later.
    std::fflush(stdout);
    if (test)
        ::testing::Test::RecordProperty("seed", std::to_string(seed));
    return seed;
}

// Client i reports "ready-i", waits for "go" and leaves "result-i" in the shared directory, whose
// path it gets in SENVARA_RACE_DIR. With a meeting, a transaction held here stands in the clients'
// way until they have run into it, so that they really overlap.
QStringList RunClientRace(const QString &clientTest, int clients, const QProcessEnvironment &env,
                          ClientRaceMeeting *meeting)
{
    QTemporaryDir dir;
    const auto file = [&](const QString &name, int i) {
        return QDir(dir.path()).filePath(name + QLatin1Char('-') + QString::number(i));
    };
    // Declared after dir, so an early return destroys the processes first, which kills clients
    // still running, and then removes the directory.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env;
        e.insert(QStringLiteral("SENVARA_RACE_DIR"), dir.path());
        e.insert(QStringLiteral("SENVARA_RACE_CLIENT"), QString::number(i));
        p->setProcessEnvironment(e);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=") + clientTest, QStringLiteral("--gtest_also_run_disabled_tests")});
        if (!p->waitForStarted(30000)) {
            ADD_FAILURE() << "client " << i << " did not start";
            return {};
        }
        processes.push_back(std::move(p));
    }
    for (int i = 0; i < clients; ++i) {
        // a client that stops before it is ready says why
        QProcess &p = *processes[size_t(i)];
        QElapsedTimer t;
        t.start();
        // The short wait serves as the pause between looks and lets QProcess notice an exit
        // without an event loop. Each client has up to three minutes.
        while (!QFile::exists(file(QStringLiteral("ready"), i)) && p.state() != QProcess::NotRunning &&
               t.elapsed() < 180000)
            p.waitForFinished(20);
        if (!QFile::exists(file(QStringLiteral("ready"), i))) {
            ADD_FAILURE() << "client " << i << ": " << p.readAll().toStdString();
            return {};
        }
    }
    std::unique_ptr<senvara::db::TInstAdoOp> holder;
    qint64 holderPid = 0;
    if (meeting) {
        // Set first, so that an early return leaves it false.
        meeting->met = false;
        holder = std::make_unique<senvara::db::TInstAdoOp>();
        if (IsFileDatabase(meeting->connection) || !holder->ConnectTo(meeting->connection)) {
            ADD_FAILURE() << "the clients' meeting point is held on a server database only";
            return {};
        }
        // The transaction must be open and hold must have done its work before "go" is written, or
        // a fast client could slip past. What hold locks is released by the commit further down.
        holder->BeginTrans();
        holderPid = BackendPid(*holder);
        if (!meeting->hold(*holder)) {
            ADD_FAILURE() << "the clients' meeting point could not be held";
            return {};
        }
    }
    WriteSignalFile(QDir(dir.path()).filePath(QStringLiteral("go")), QStringLiteral("go"));
    if (meeting) {
        const auto allRunning = [&] {
            // waitForFinished(0) takes in a client's exit but returns false for one already known
            // to have ended, so the state is checked as well.
            for (const std::unique_ptr<QProcess> &p : processes)
                if (p->waitForFinished(0) || p->state() == QProcess::NotRunning)
                    return false;
            return true;
        };
        meeting->met = WaitUntilWaitingOnLock(meeting->connection, holderPid, allRunning, clients);
        holder->CommitTrans();
    }
    QStringList outcomes;
    for (int i = 0; i < clients; ++i) {
        QProcess &p = *processes[size_t(i)];
        // The state comes first because waitForFinished returns false for a process that has
        // already ended.
        EXPECT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(180000)) << "client " << i;
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        QFile f(file(QStringLiteral("result"), i));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "client " << i << " left no result";
            // A client without a result is left out, so the list can be shorter than clients and
            // its positions then no longer match the client numbers.
            continue;
        }
        outcomes << QString::fromUtf8(f.readAll());
    }
    return outcomes;
}

} // namespace testenv
