#include "servicemanager/EngineProbe.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace senvara::servicemanager {

namespace {

QAtomicInt g_connections;

// One connection for the length of a call, removed with it.
class TProbeConnection {
public:
    explicit TProbeConnection(const TEngineLogin &login)
        : m_name(QStringLiteral("vantrel_probe_%1").arg(g_connections.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(login.port);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(login.login);
        db.setPassword(login.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=3;application_name=vantrel"));
    }
    ~TProbeConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase Database() const { return QSqlDatabase::database(m_name, false); }
    bool Open(QString *error)
    {
        QSqlDatabase db = Database();
        if (db.open())
            return true;
        if (error)
            *error = db.lastError().text().trimmed();
        return false;
    }

private:
    QString m_name;
};

bool Fail(const QSqlQuery &query, QString *error)
{
    if (error)
        *error = query.lastError().text().trimmed();
    return false;
}

} // namespace

bool ProbeEngine(const TEngineLogin &login, QString *error)
{
    TProbeConnection connection(login);
    if (!connection.Open(error))
        return false;
    QSqlQuery query(connection.Database());
    if (!query.exec(QStringLiteral("SELECT 1")) || !query.next())
        return Fail(query, error);
    return true;
}

bool EnsureDatabase(const TEngineLogin &login, const QString &database, QString *error)
{
    if (database.trimmed().isEmpty())
        return true;
    TProbeConnection connection(login);
    if (!connection.Open(error))
        return false;
    QSqlDatabase db = connection.Database();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
    query.addBindValue(database);
    if (!query.exec())
        return Fail(query, error);
    if (query.next())
        return true;
    // A name cannot be bound: it is quoted as one identifier, inner quotes doubled.
    const QString name =
        QLatin1Char('"') + QString(database).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    if (!query.exec(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0")))
        return Fail(query, error);
    return true;
}

} // namespace senvara::servicemanager
