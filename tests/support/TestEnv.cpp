#include "support/TestEnv.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace testenv {

std::string BackendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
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
    if (backend == Backend::SQLite) {
        m_sqliteFile = m_dir->filePath(QStringLiteral("test.db"));
        m_connStr = QStringLiteral("Provider=SQLite;Data Source=") + m_sqliteFile;
        m_ok = m_dir->isValid();
        if (!m_ok)
            m_error = QStringLiteral("cannot make a temporary folder");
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
    if (m_backend == Backend::SQLite) {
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

} // namespace testenv
