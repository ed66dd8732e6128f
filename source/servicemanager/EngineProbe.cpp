#include "servicemanager/EngineProbe.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>
#include <vector>

namespace senvara::servicemanager {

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

// One connection to the server's "postgres" database for the length of a call, every wait of it (the connection,
// each statement and its answer) bounded by one deadline. Qt's driver blocks until the server answers (its open runs
// statements of its own), so a server that stalls after accepting the connection would hold the manager for good.
class TBoundedSession {
public:
    TBoundedSession(const TEngineLogin &login, int timeoutMs)
        : m_deadline(TClock::now() + std::chrono::milliseconds(std::max(1, timeoutMs))),
          m_noAnswer(QStringLiteral("数据库服务器在%1秒内没有回应。").arg(std::max(1, timeoutMs) / 1000.0)),
          m_port(QByteArray::number(login.port)), m_user(login.login.toUtf8()), m_password(login.password.toUtf8())
    {}

    bool Connect(QString *error)
    {
        const char *const keys[] = {"host", "port", "dbname", "user", "password", "application_name", nullptr};
        const char *const values[] = {
            "127.0.0.1", m_port.constData(), "postgres", m_user.constData(), m_password.constData(), "vantrel",
            nullptr};
        m_connection.reset(PQconnectStartParams(keys, values, 0));
        PGconn *c = m_connection.get();
        if (!c)
            return Failed(error, QStringLiteral("无法建立数据库连接（内存不足）。"));
        if (PQstatus(c) == CONNECTION_BAD)
            return Failed(error, LibpqMessage(c));
        for (PostgresPollingStatusType state = PGRES_POLLING_WRITING; state != PGRES_POLLING_OK;) {
            if (state == PGRES_POLLING_FAILED)
                return Failed(error, LibpqMessage(c));
            if (!WaitFor(PQsocket(c), state == PGRES_POLLING_READING ? POLLIN : POLLOUT, m_deadline))
                return Failed(error, m_noAnswer);
            state = PQconnectPoll(c);
        }
        if (PQsetnonblocking(c, 1) != 0)
            return Failed(error, LibpqMessage(c));
        return true;
    }

    // Runs one statement with its values bound ($1, $2 ...; never put into its text). True when the server ran it;
    // rows (when given) then holds the first column of the rows it gave.
    bool Run(const char *sql, const QList<QByteArray> &values, QString *error, QStringList *rows = nullptr)
    {
        PGconn *c = m_connection.get();
        if (!c)
            return Failed(error, m_noAnswer);
        std::vector<const char *> bound;
        for (const QByteArray &value : values)
            bound.push_back(value.constData());
        if (!PQsendQueryParams(c, sql, int(bound.size()), nullptr, bound.data(), nullptr, nullptr, 0))
            return Failed(error, LibpqMessage(c));
        for (int flushed = PQflush(c); flushed != 0; flushed = PQflush(c)) {
            if (flushed < 0)
                return Failed(error, LibpqMessage(c));
            if (!WaitFor(PQsocket(c), POLLIN | POLLOUT, m_deadline))
                return Failed(error, m_noAnswer);
            if (!PQconsumeInput(c))
                return Failed(error, LibpqMessage(c));
        }
        bool ran = false;
        QString refused;
        for (;;) {
            while (PQisBusy(c)) {
                if (!WaitFor(PQsocket(c), POLLIN, m_deadline))
                    return Failed(error, m_noAnswer);
                if (!PQconsumeInput(c))
                    return Failed(error, LibpqMessage(c));
            }
            PGresult *result = PQgetResult(c);
            if (!result)
                break;
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
                ran = true;
                if (rows)
                    for (int r = 0; r < PQntuples(result); ++r)
                        *rows << QString::fromUtf8(PQgetvalue(result, r, 0));
            } else {
                refused = QString::fromLocal8Bit(PQresultErrorMessage(result)).trimmed();
            }
            PQclear(result);
        }
        if (!refused.isEmpty())
            return Failed(error, refused);
        if (!ran)
            return Failed(error, QStringLiteral("数据库服务器没有返回结果。"));
        return true;
    }

private:
    TClock::time_point m_deadline;
    QString m_noAnswer;
    QByteArray m_port, m_user, m_password;
    std::unique_ptr<PGconn, decltype(&PQfinish)> m_connection{nullptr, PQfinish};
};

} // namespace

bool ProbeEngine(const TEngineLogin &login, QString *error, int timeoutMs)
{
    TBoundedSession session(login, timeoutMs);
    QStringList rows;
    if (!session.Connect(error) || !session.Run("SELECT 1", {}, error, &rows))
        return false;
    if (rows.isEmpty())
        return Failed(error, QStringLiteral("数据库服务器没有返回结果。"));
    return true;
}

bool EnsureDatabase(const TEngineLogin &login, const QString &database, QString *error, int timeoutMs)
{
    if (database.trimmed().isEmpty())
        return true;
    TBoundedSession session(login, timeoutMs);
    QStringList found;
    if (!session.Connect(error) ||
        !session.Run("SELECT 1 FROM pg_database WHERE datname = $1", {database.toUtf8()}, error, &found))
        return false;
    if (!found.isEmpty())
        return true;
    // A name cannot be bound: it is quoted as one identifier, inner quotes doubled.
    const QString name =
        QLatin1Char('"') + QString(database).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return session.Run(
        (QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"))
            .toUtf8()
            .constData(),
        {}, error);
}

} // namespace senvara::servicemanager
