#include "support/TestEnv.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <memory>
#include <vector>

namespace testenv {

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
    if (host.isEmpty())
        return std::nullopt;
    PgServer s;
    s.host = host;
    s.port = qEnvironmentVariableIntValue("SENVARA_TEST_PG_PORT");
    if (s.port == 0)
        s.port = 5432;
    s.user = qEnvironmentVariable("SENVARA_TEST_PG_USER", QStringLiteral("postgres"));
    return s;
}

namespace {
QString uniqueName(const QString &prefix)
{
    static QAtomicInt counter;
    return prefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') +
           QString::number(counter.fetchAndAddRelaxed(1)) + QLatin1Char('_') +
           QUuid::createUuid().toString(QUuid::Id128).left(8);
}

// Runs one statement on the server's maintenance database.
bool pgAdmin(const PgServer &s, const QString &sql, QString *error)
{
    const QString name = uniqueName(QStringLiteral("pgadmin_"));
    bool ok = false;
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
            ok = q.exec(sql);
            if (!ok)
                *error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
} // namespace

TestDatabase::TestDatabase(Backend backend) : m_backend(backend)
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (backend != Backend::PostgreSQL) {
        m_sqliteFile = m_dir->filePath(QStringLiteral("test.db"));
        m_connStr = QStringLiteral("Provider=SQLite;Data Source=") + m_sqliteFile;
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
    m_pgDb = uniqueName(QStringLiteral("senvara_t")).toLower();
    m_ok = pgAdmin(*server,
                   QStringLiteral("CREATE DATABASE ") + m_pgDb + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"),
                   &m_error);
    m_connStr = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=")
                    .arg(server->host)
                    .arg(server->port)
                    .arg(m_pgDb, server->user);
}

TestDatabase::~TestDatabase()
{
    for (const QString &c : std::as_const(m_rawConnections)) {
        {
            QSqlDatabase db = QSqlDatabase::database(c, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(c);
    }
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
    m_rawConnections << name;
    return name;
}

TempAppDir::TempAppDir()
{
    QDir d(m_dir.path());
    d.mkpath(QStringLiteral("Conf"));
    d.mkpath(QStringLiteral("Data"));
}

void WriteSignalFile(const QString &path, const QString &text)
{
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
    while (!QFile::exists(path)) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

QStringList RunClientRace(const QString &clientTest, int clients, const QProcessEnvironment &env)
{
    QTemporaryDir dir;
    const auto file = [&](const QString &name, int i) {
        return QDir(dir.path()).filePath(name + QLatin1Char('-') + QString::number(i));
    };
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
        while (!QFile::exists(file(QStringLiteral("ready"), i)) && p.state() != QProcess::NotRunning &&
               t.elapsed() < 180000)
            p.waitForFinished(20);
        if (!QFile::exists(file(QStringLiteral("ready"), i))) {
            ADD_FAILURE() << "client " << i << ": " << p.readAll().toStdString();
            return {};
        }
    }
    WriteSignalFile(QDir(dir.path()).filePath(QStringLiteral("go")), QStringLiteral("go"));
    QStringList outcomes;
    for (int i = 0; i < clients; ++i) {
        QProcess &p = *processes[size_t(i)];
        EXPECT_TRUE(p.waitForFinished(180000)) << "client " << i;
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        QFile f(file(QStringLiteral("result"), i));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "client " << i << " left no result";
            continue;
        }
        outcomes << QString::fromUtf8(f.readAll());
    }
    return outcomes;
}

} // namespace testenv
