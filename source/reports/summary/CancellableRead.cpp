#include "reports/summary/CancellableRead.h"

#include "DB/Engine/InstAdoOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "reports/summary/RptSumBase.h"

#include <QEventLoop>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <mutex>
#include <sqlite3.h>

namespace senvara::rptsum {

using platform::TDataSet;
using platform::TSqlDialect;

namespace {

// How often a requested stop is sent again until the worker has ended (a stop sent before the statement started
// would be lost).
constexpr int kCancelRepeatMs = 50;

// The worker's connection and its outcome, shared with the main thread.
struct TWorkerRead {
    std::mutex lock;         // held while the main thread interrupts, and while the worker lets go of its session
    sqlite3 *file = nullptr; // the worker's open database file (while it may run a statement)
    qint64 serverPid = 0;    // the worker's server session (while it may run a statement)
    std::unique_ptr<TDataSet> rows;
    QString error;
};

QVariant BoundValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return TSqlDialect::DateTimeParam(v.toDateTime());
    case QMetaType::QDate: return TSqlDialect::DateParam(v.toDate());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: return v;
    }
}

sqlite3 *FileHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

// What the worker's connection copies of the program's (read on the main thread, where that connection lives).
struct TConnectionCopy {
    QString driver, database, host, user, password, options;
    int port = -1;
    explicit TConnectionCopy(const QSqlDatabase &db)
        : driver(db.driverName()), database(db.databaseName()), host(db.hostName()), user(db.userName()),
          password(db.password()), options(db.connectOptions()), port(db.port())
    {}
};

// The worker's part: a read-only connection like the program's, the statement, the rows.
void ReadOnWorker(const TConnectionCopy &like, bool server, const QString &connectionName, const QString &sql,
                  const QVariantList &params, const TRunCancel &cancel, TWorkerRead &out)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(like.driver, connectionName);
        db.setDatabaseName(like.database);
        if (server) {
            db.setHostName(like.host);
            db.setPort(like.port);
            db.setUserName(like.user);
            db.setPassword(like.password);
            db.setConnectOptions(like.options);
        } else {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        }
        if (!db.open()) {
            out.error = db.lastError().text();
        } else {
            QSqlQuery setUp(db);
            qint64 pid = 0;
            if (server) {
                setUp.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
                // timestamps in the client's zone, as on the program's own session
                const QByteArray zone = QTimeZone::systemTimeZoneId();
                if (!zone.isEmpty()) {
                    setUp.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
                    setUp.addBindValue(QString::fromLatin1(zone));
                    setUp.exec();
                }
                if (setUp.exec(QStringLiteral("SELECT pg_backend_pid()")) && setUp.next())
                    pid = setUp.value(0).toLongLong();
            }
            setUp.finish();
            {
                const std::lock_guard<std::mutex> held(out.lock);
                out.file = server ? nullptr : FileHandle(db);
                out.serverPid = pid;
            }
            if (!cancel.Requested()) {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                if (!q.prepare(sql)) {
                    out.error = q.lastError().text();
                } else {
                    for (int i = 0; i < params.size(); ++i)
                        q.bindValue(i, BoundValue(params.at(i)));
                    if (!q.exec()) {
                        out.error = q.lastError().text();
                    } else {
                        try {
                            auto rows = std::make_unique<TDataSet>();
                            rows->LoadFromQuery(q);
                            out.rows = std::move(rows);
                        } catch (const std::exception &e) {
                            out.error = QString::fromUtf8(e.what());
                        }
                    }
                }
                q.finish();
            }
            {
                // no stop reaches the session once it is let go of
                const std::lock_guard<std::mutex> held(out.lock);
                out.file = nullptr;
                out.serverPid = 0;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

} // namespace

std::unique_ptr<TDataSet> OpenReadOnlyCancellable(db::TIntfDbOp &db, const QString &sql, const QVariantList &params,
                                                  TRunCancel &cancel)
{
    if (!IsRowStatement(sql))
        return OpenReadOnly(db, sql, params); // refused there, in its words
    auto *op = dynamic_cast<db::TInstAdoOp *>(&db);
    if (!op || !op->IsConnected() || !op->Database().isOpen())
        return OpenReadOnly(db, sql, params);
    if (cancel.Requested())
        throw ERunCancelled();
    const TConnectionCopy like(op->Database());
    const bool server = db.Dialect().IsPostgreSQL();
    static std::atomic<int> serial{0};
    const QString name = op->ConnectionName() + QStringLiteral("-read-%1").arg(++serial);

    TWorkerRead read;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { ReadOnWorker(like, server, name, sql, params, cancel, read); }));
    const auto interrupt = [&] {
        const std::lock_guard<std::mutex> held(read.lock);
        if (read.file)
            sqlite3_interrupt(read.file);
        if (read.serverPid != 0) {
            try {
                db.QueryValue(QStringLiteral("SELECT pg_cancel_backend(?)"), {read.serverPid});
            } catch (const db::EDatabaseError &) {
                // the read ends by itself; nothing else to do
            }
        }
    };
    QEventLoop wait;
    QTimer stop;
    stop.setInterval(kCancelRepeatMs);
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    QObject::connect(&stop, &QTimer::timeout, &wait, [&] {
        if (cancel.Requested())
            interrupt();
    });
    worker->start();
    stop.start();
    // the window goes on answering (its "取消" among it) while the worker reads
    if (!worker->isFinished())
        wait.exec();
    worker->wait();
    stop.stop();
    if (cancel.Requested())
        throw ERunCancelled();
    if (!read.error.isEmpty() || !read.rows)
        throw db::EDatabaseError(QStringLiteral("报表查询失败：") + read.error, sql, read.error);
    return std::move(read.rows);
}

} // namespace senvara::rptsum
