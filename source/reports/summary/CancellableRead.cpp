#include "reports/summary/CancellableRead.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/ReadOnlyQuery.h"
#include "DB/Engine/RowStream.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "reports/summary/RptSumBase.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <vector>

namespace senvara::rptsum {

using platform::TDataSet;
using platform::TSqlDialect;

namespace {

// How often a requested stop is sent again until the worker has ended (a stop sent before the statement started
// would be lost).
constexpr int kCancelRepeatMs = 50;

// A streamed read hands its rows over this many at a time, and the worker reads ahead at most this many batches
// before it waits for the reader.
constexpr int kStreamBatchRows = 2048;
constexpr size_t kStreamBatchesAhead = 8;

// The worker's connection and its outcome, shared with the main thread.
struct TWorkerRead {
    std::mutex lock;         // held while the main thread interrupts, and while the worker lets go of its session
    sqlite3 *file = nullptr; // the worker's open database file (while it may run a statement)
    qint64 serverPid = 0;    // the worker's server session (while it may run a statement)
    std::unique_ptr<TDataSet> rows;
    QString error;
    // a streamed read: the batches read and not yet taken, whether the worker has ended, whether the reader went
    // away before the last row (the worker then stops reading)
    std::condition_variable changed;
    std::deque<db::TRowBatch> batches;
    std::vector<db::TRowBatch> spent; // batches the reader is done with: their values are let go of by the worker
    bool finished = false;
    bool abandoned = false;
};

// What the worker does with the executed statement (on its own thread).
using TTakeRows = std::function<void(QSqlQuery &query, TWorkerRead &out)>;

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
                  const QVariantList &params, const TRunCancel *cancel, const TTakeRows &take, TWorkerRead &out)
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
            // The connection can only read, as the database itself confirms, or nothing runs on it.
            const auto confirmed = [&setUp](const QString &sql, const QString &expected) {
                return setUp.exec(sql) && setUp.next() && setUp.value(0).toString() == expected;
            };
            bool readOnly = false;
            if (server) {
                readOnly = setUp.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")) &&
                           confirmed(QStringLiteral("SELECT current_setting('default_transaction_read_only')"),
                                     QStringLiteral("on"));
                // timestamps in the client's zone, as on the program's own session
                const QByteArray zone = QTimeZone::systemTimeZoneId();
                if (!zone.isEmpty()) {
                    setUp.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
                    setUp.addBindValue(QString::fromLatin1(zone));
                    setUp.exec();
                }
                if (setUp.exec(QStringLiteral("SELECT pg_backend_pid()")) && setUp.next())
                    pid = setUp.value(0).toLongLong();
            } else {
                // the file opened read-only, and the connection told to refuse writes besides
                sqlite3 *file = FileHandle(db);
                readOnly = file && sqlite3_db_readonly(file, "main") == 1 &&
                           setUp.exec(QStringLiteral("PRAGMA query_only = ON")) &&
                           confirmed(QStringLiteral("PRAGMA query_only"), QStringLiteral("1"));
            }
            if (!readOnly)
                out.error = db::ReadOnlySetUpFailed(setUp.lastError().isValid() ? setUp.lastError().text()
                                                                                : QStringLiteral("数据库未确认只读"));
            setUp.finish();
            {
                const std::lock_guard<std::mutex> held(out.lock);
                out.file = server ? nullptr : FileHandle(db);
                out.serverPid = pid;
            }
            if (readOnly && (!cancel || !cancel->Requested())) {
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
                            take(q, out);
                        } catch (const db::EDatabaseError &e) {
                            out.error = e.message();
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

// A second read-only connection like the operation's, when it has one that can be opened again.
db::TInstAdoOp *SecondConnectionOf(db::TIntfDbOp &db)
{
    auto *op = dynamic_cast<db::TInstAdoOp *>(&db);
    if (!op || !op->IsConnected() || !op->Database().isOpen())
        return nullptr;
    return op;
}

QString WorkerConnectionName(db::TInstAdoOp &op)
{
    static std::atomic<int> serial{0};
    return op.ConnectionName() + QStringLiteral("-read-%1").arg(++serial);
}

// Stops the worker's statement in the database (the server cancels it, the file's read stops at its next step).
void Interrupt(db::TIntfDbOp &db, TWorkerRead &read)
{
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
}

db::EDatabaseError ReadFailed(const QString &sql, const QString &error)
{
    return db::EDatabaseError(QStringLiteral("报表查询失败：") + error, sql, error);
}

// The rows of a worker's statement as it reads them: the worker reads ahead a few batches and waits for the reader;
// the reader's window goes on answering between batches and while it waits.
class TWorkerStream : public db::TRowStream {
public:
    TWorkerStream(db::TIntfDbOp &db, db::TInstAdoOp &op, const QString &sql, const QVariantList &params,
                  TRunCancel *cancel)
        : m_db(db), m_sql(sql), m_cancel(cancel)
    {
        const TConnectionCopy like(op.Database());
        const bool server = db.Dialect().IsPostgreSQL();
        const QString name = WorkerConnectionName(op);
        m_worker.reset(QThread::create([this, like, server, name, sql, params] {
            ReadOnWorker(like, server, name, sql, params, m_cancel, &TWorkerStream::Forward, m_read);
            const std::lock_guard<std::mutex> held(m_read.lock);
            m_read.finished = true;
            m_read.changed.notify_all();
        }));
        m_worker->start();
    }
    ~TWorkerStream() override { Stop(); }

    bool Next(db::TRowBatch &batch) override
    {
        if (m_done)
            return false;
        for (;;) {
            // the window goes on answering, its "取消" among it
            QCoreApplication::processEvents();
            if (m_cancel && m_cancel->Requested()) {
                Stop();
                throw ERunCancelled();
            }
            std::unique_lock<std::mutex> held(m_read.lock);
            if (!m_read.batches.empty()) {
                // the values of the batch read before are let go of on the worker, not here
                if (!batch.Values.empty())
                    m_read.spent.push_back(std::move(batch));
                batch = std::move(m_read.batches.front());
                m_read.batches.pop_front();
                m_read.changed.notify_all();
                return true;
            }
            if (m_read.finished) {
                held.unlock();
                m_done = true;
                m_worker->wait();
                if (!m_read.error.isEmpty())
                    throw ReadFailed(m_sql, m_read.error);
                return false;
            }
            m_read.changed.wait_for(held, std::chrono::milliseconds(kCancelRepeatMs));
        }
    }

private:
    // The worker's part: batches into the queue, waiting while it is full, until the last row or the reader leaves.
    static void Forward(QSqlQuery &query, TWorkerRead &out)
    {
        for (;;) {
            db::TRowBatch batch;
            {
                // a batch the reader is done with is emptied here and read into again
                std::vector<db::TRowBatch> spent;
                {
                    const std::lock_guard<std::mutex> held(out.lock);
                    spent.swap(out.spent);
                }
                if (!spent.empty()) {
                    batch = std::move(spent.back());
                    batch.Values.clear();
                }
            }
            if (!db::ReadBatch(query, batch, kStreamBatchRows))
                return;
            std::unique_lock<std::mutex> held(out.lock);
            out.changed.wait(held, [&] { return out.abandoned || out.batches.size() < kStreamBatchesAhead; });
            if (out.abandoned)
                return;
            out.batches.push_back(std::move(batch));
            out.changed.notify_all();
        }
    }

    // The reader goes away: the worker stops its statement and ends; nothing read stays.
    void Stop()
    {
        m_done = true;
        if (!m_worker || m_worker->isFinished()) {
            if (m_worker)
                m_worker->wait();
            return;
        }
        {
            const std::lock_guard<std::mutex> held(m_read.lock);
            m_read.abandoned = true;
            m_read.batches.clear();
            m_read.changed.notify_all();
        }
        while (!m_worker->wait(kCancelRepeatMs))
            Interrupt(m_db, m_read);
    }

    db::TIntfDbOp &m_db;
    QString m_sql;
    TRunCancel *m_cancel;
    TWorkerRead m_read;
    std::unique_ptr<QThread> m_worker;
    bool m_done = false;
};

} // namespace

std::unique_ptr<db::TRowStream> OpenReadOnlyStream(db::TIntfDbOp &db, const QString &sql, const QVariantList &params,
                                                   TRunCancel *cancel)
{
    db::TInstAdoOp *op = IsRowStatement(sql) ? SecondConnectionOf(db) : nullptr;
    if (!op)
        return db::RowStreamOf(cancel ? OpenReadOnlyCancellable(db, sql, params, *cancel)
                                      : OpenReadOnly(db, sql, params));
    if (cancel && cancel->Requested())
        throw ERunCancelled();
    return std::make_unique<TWorkerStream>(db, *op, sql, params, cancel);
}

std::unique_ptr<TDataSet> OpenReadOnlyCancellable(db::TIntfDbOp &db, const QString &sql, const QVariantList &params,
                                                  TRunCancel &cancel)
{
    if (!IsRowStatement(sql))
        return OpenReadOnly(db, sql, params); // refused there, in its words
    db::TInstAdoOp *op = SecondConnectionOf(db);
    if (!op)
        return OpenReadOnly(db, sql, params);
    if (cancel.Requested())
        throw ERunCancelled();
    const TConnectionCopy like(op->Database());
    const bool server = db.Dialect().IsPostgreSQL();
    const QString name = WorkerConnectionName(*op);

    TWorkerRead read;
    const TTakeRows whole = [](QSqlQuery &query, TWorkerRead &out) {
        auto rows = std::make_unique<TDataSet>();
        rows->LoadFromQuery(query);
        out.rows = std::move(rows);
    };
    std::unique_ptr<QThread> worker(
        QThread::create([&] { ReadOnWorker(like, server, name, sql, params, &cancel, whole, read); }));
    const auto interrupt = [&] { Interrupt(db, read); };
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
        throw ReadFailed(sql, read.error);
    return std::move(read.rows);
}

} // namespace senvara::rptsum
