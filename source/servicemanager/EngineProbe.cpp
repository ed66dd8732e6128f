#include "servicemanager/EngineProbe.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>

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

namespace {

using TClock = std::chrono::steady_clock;

// What libpq said last, as text.
QString LibpqMessage(const PGconn *connection)
{
    return QString::fromLocal8Bit(PQerrorMessage(connection)).trimmed();
}

// Waits until the socket is ready for what (POLLIN, POLLOUT) or the deadline passed; false when it passed (or the
// wait failed).
bool WaitFor(int socket, short what, TClock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0 || socket < 0)
            return false;
        pollfd fd{socket, what, 0};
        const int ready = ::poll(&fd, 1, int(std::min<long long>(left, 1000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool Failed(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool ProbeEngine(const TEngineLogin &login, QString *error, int timeoutMs)
{
    // The connection and the statement run through libpq's non-blocking calls, each wait bounded by one deadline:
    // Qt's driver blocks until the server answers (its open runs statements of its own), so a server that stalls
    // after accepting the connection would hold the manager for good.
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(1, timeoutMs));
    const QString noAnswer = QStringLiteral("数据库服务器在%1秒内没有回应。").arg(std::max(1, timeoutMs) / 1000.0);
    const QByteArray port = QByteArray::number(login.port), user = login.login.toUtf8(),
                     password = login.password.toUtf8();
    const char *const keys[] = {"host", "port", "dbname", "user", "password", "application_name", nullptr};
    const char *const values[] = {"127.0.0.1",          port.constData(), "postgres", user.constData(),
                                  password.constData(), "vantrel",        nullptr};
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectStartParams(keys, values, 0), PQfinish);
    PGconn *c = connection.get();
    if (!c)
        return Failed(error, QStringLiteral("无法建立数据库连接（内存不足）。"));
    if (PQstatus(c) == CONNECTION_BAD)
        return Failed(error, LibpqMessage(c));
    for (PostgresPollingStatusType state = PGRES_POLLING_WRITING; state != PGRES_POLLING_OK;) {
        if (state == PGRES_POLLING_FAILED)
            return Failed(error, LibpqMessage(c));
        if (!WaitFor(PQsocket(c), state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline))
            return Failed(error, noAnswer);
        state = PQconnectPoll(c);
    }
    if (PQsetnonblocking(c, 1) != 0 || !PQsendQuery(c, "SELECT 1"))
        return Failed(error, LibpqMessage(c));
    for (int flushed = PQflush(c); flushed != 0; flushed = PQflush(c)) {
        if (flushed < 0)
            return Failed(error, LibpqMessage(c));
        if (!WaitFor(PQsocket(c), POLLIN | POLLOUT, deadline))
            return Failed(error, noAnswer);
        if (!PQconsumeInput(c))
            return Failed(error, LibpqMessage(c));
    }
    bool answered = false;
    QString refused;
    for (;;) {
        while (PQisBusy(c)) {
            if (!WaitFor(PQsocket(c), POLLIN, deadline))
                return Failed(error, noAnswer);
            if (!PQconsumeInput(c))
                return Failed(error, LibpqMessage(c));
        }
        PGresult *result = PQgetResult(c);
        if (!result)
            break;
        if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0)
            answered = true;
        else if (PQresultStatus(result) != PGRES_TUPLES_OK)
            refused = QString::fromLocal8Bit(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
    }
    if (!answered)
        return Failed(error, refused.isEmpty() ? QStringLiteral("数据库服务器没有返回结果。") : refused);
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
