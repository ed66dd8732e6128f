#include "DB/Engine/BackgroundRead.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/ReadOnlyQuery.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <chrono>
#include <sqlite3.h>

namespace senvara::db {

namespace {

// How often a requested stop is sent again until the worker has ended (a stop sent before the statement started
// would be lost).
constexpr int kStopRepeatMs = 50;

// A read hands its rows over this many at a time, and reads ahead at most this many batches before it waits for
// the reader; a reader that keeps it waiting longer than kReaderPatienceMs (its thread busy elsewhere, perhaps
// waiting for this very read to end) is not waited for again.
constexpr int kBatchRows = 512;
constexpr size_t kBatchesAhead = 32;
constexpr int kReaderPatienceMs = 200;

// The page cache of a worker's connection to a database file, in KiB.

sqlite3 *FileHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

QString WorkerConnectionName(TInstAdoOp &op)
{
    static std::atomic<int> serial{0};
    return op.ConnectionName() + QStringLiteral("-read-%1").arg(++serial);
}

bool InMemory(const QString &file)
{
    return file.isEmpty() || file == QLatin1String(":memory:") || file.contains(QLatin1String("mode=memory")) ||
           file.startsWith(QLatin1String("file::memory:"));
}

} // namespace

TInstAdoOp *SecondConnectionOf(TIntfDbOp &db)
{
    auto *op = dynamic_cast<TInstAdoOp *>(&db);
    if (!op || !op->IsConnected() || !op->Database().isOpen())
        return nullptr;
    if (!db.Dialect().IsPostgreSQL() && InMemory(op->Database().databaseName()))
        return nullptr; // another connection would open a database of its own
    return op;
}

TWorkerConnection::TWorkerConnection(TInstAdoOp &op)
{
    const QSqlDatabase db = op.Database();
    driver = db.driverName();
    database = db.databaseName();
    host = db.hostName();
    user = db.userName();
    password = db.password();
    options = db.connectOptions();
    port = db.port();
    server = op.Dialect().IsPostgreSQL();
    name = WorkerConnectionName(op);
}

QString ReadOnWorker(const TWorkerConnection &like, const std::vector<std::pair<QString, QVariantList>> &statements,
                     const std::function<bool()> &stopped, TWorkerHandles &handles, const TTakeQuery &take,
                     std::atomic<int> *running)
{
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(like.driver, like.name);
        db.setDatabaseName(like.database);
        if (like.server) {
            db.setHostName(like.host);
            db.setPort(like.port);
            db.setUserName(like.user);
            db.setPassword(like.password);
            db.setConnectOptions(like.options);
        } else {
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        }
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery setUp(db);
            qint64 pid = 0;
            // The connection can only read, as the database itself confirms, or nothing runs on it.
            const auto confirmed = [&setUp](const QString &sql, const QString &expected) {
                return setUp.exec(sql) && setUp.next() && setUp.value(0).toString() == expected;
            };
            bool readOnly = false;
            if (like.server) {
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
                // A long list read in an index's order visits its table's pages out of order, each many times: room
                // for them in the connection's cache, so each page is read from the file once (the cache grows only
                // as pages are read, and goes with the connection when the read ends).
                if (readOnly && like.listCache)
                    setUp.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kListReadCacheKiB));
            }
            if (!readOnly)
                error = ReadOnlySetUpFailed(setUp.lastError().isValid() ? setUp.lastError().text()
                                                                        : QStringLiteral("数据库未确认只读"));
            {
                const std::lock_guard<std::mutex> held(handles.lock);
                handles.file = like.server ? nullptr : FileHandle(db);
                handles.serverPid = pid;
            }
            // several statements see the database as it was when the first began
            const bool snapshot = statements.size() > 1;
            if (error.isEmpty() && snapshot &&
                !setUp.exec(like.server ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ")
                                        : QStringLiteral("BEGIN")))
                error = setUp.lastError().text();
            setUp.finish();
            for (int i = 0; error.isEmpty() && i < int(statements.size()) && !stopped(); ++i) {
                if (running)
                    *running = i;
                QSqlQuery q(db);
                q.setForwardOnly(true);
                const auto &[sql, params] = statements[size_t(i)];
                if (!q.prepare(sql)) {
                    error = q.lastError().text();
                    break;
                }
                for (int p = 0; p < params.size(); ++p)
                    q.bindValue(p, BindValue(params.at(p)));
                if (!q.exec()) {
                    error = q.lastError().text();
                    break;
                }
                bool more = true;
                try {
                    more = take(i, q);
                } catch (const EDatabaseError &e) {
                    error = e.driverText().isEmpty() ? e.message() : e.driverText();
                } catch (const std::exception &e) {
                    error = QString::fromUtf8(e.what());
                }
                q.finish();
                if (!more)
                    break;
            }
            if (snapshot)
                QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            {
                // no stop reaches the session once it is let go of
                const std::lock_guard<std::mutex> held(handles.lock);
                handles.file = nullptr;
                handles.serverPid = 0;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(like.name);
    return error;
}

void InterruptWorker(TIntfDbOp &db, TWorkerHandles &handles)
{
    const std::lock_guard<std::mutex> held(handles.lock);
    if (handles.file)
        sqlite3_interrupt(handles.file);
    if (handles.serverPid != 0) {
        try {
            db.QueryValue(QStringLiteral("SELECT pg_cancel_backend(?)"), {handles.serverPid});
        } catch (const EDatabaseError &) {
            // the read ends by itself; nothing else to do
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------

struct TBackgroundRead::TWorker {
    TWorkerHandles handles;
    std::unique_ptr<QThread> thread;
};

TBackgroundRead::TBackgroundRead(TInstAdoOp &op, TReadPlan plan, std::function<void()> arrived)
    : m_db(op), m_plan(std::move(plan)), m_arrived(std::move(arrived))
{
    const auto start = [this, &op](TStatement statement, std::vector<std::pair<QString, QVariantList>> statements) {
        auto worker = std::make_unique<TWorker>();
        TWorker *w = worker.get();
        TWorkerConnection like(op);
        like.listCache = !m_plan.SortsWhole;
        // every statement of the whole read on the one connection, one after the other
        w->thread.reset(QThread::create([this, w, like, statement, statements = std::move(statements)] {
            const QString error = ReadOnWorker(
                like, statements, [this] { return m_stopped.load(); }, w->handles,
                [this, statement](int part, QSqlQuery &query) {
                    Read(statement, part, query);
                    return !m_stopped;
                },
                statement == Whole ? &m_part : nullptr);
            Ended(statement, error);
        }));
        return worker;
    };
    if (m_plan.FirstRows > 0 && !m_plan.FirstSql.isEmpty()) {
        m_firstEnded = false;
        m_first = start(FirstScreen, {{m_plan.FirstSql, m_plan.FirstParams}});
    }
    std::vector<std::pair<QString, QVariantList>> whole{{m_plan.Sql, m_plan.Params}};
    whole.insert(whole.end(), m_plan.Then.begin(), m_plan.Then.end());
    m_whole = start(Whole, std::move(whole));
    if (m_first)
        m_first->thread->start();
    m_whole->thread->start();
}

TBackgroundRead::~TBackgroundRead()
{
    Stop();
    for (TWorker *w : {m_first.get(), m_whole.get()})
        if (w)
            while (!w->thread->wait(kStopRepeatMs))
                InterruptWorker(m_db, w->handles);
}

void TBackgroundRead::Read(TStatement statement, int part, QSqlQuery &query)
{
    TBatchReader reader(query, m_plan.PlainCells);
    for (;;) {
        TRowBatch batch;
        {
            // a batch the reader is done with is emptied here and read into again
            std::vector<TRowBatch> spent;
            {
                const std::lock_guard<std::mutex> held(m_lock);
                spent.swap(m_spent);
            }
            if (!spent.empty()) {
                batch = std::move(spent.back());
                batch.Clear();
            }
        }
        if (m_stopped || !reader.Read(batch, kBatchRows) || !Queue(statement, part, std::move(batch)))
            return;
    }
}

bool TBackgroundRead::Queue(TStatement statement, int part, TRowBatch &&batch)
{
    {
        std::unique_lock<std::mutex> held(m_lock);
        // the first screen is short and comes first: it never waits behind the whole statement's batches
        if (statement == Whole && m_waitForReader && m_batches.size() >= kBatchesAhead &&
            !m_changed.wait_for(held, std::chrono::milliseconds(kReaderPatienceMs),
                                [&] { return m_stopped || m_batches.size() < kBatchesAhead; }))
            m_waitForReader = false;
        // the first screen held its statement whole: the whole read goes on with the next statement
        if (m_stopped || (statement == Whole && part == 0 && m_firstWasAll))
            return false;
        if (statement == FirstScreen)
            m_firstRows += batch.Rows();
        m_batches.push_back({statement, part, std::move(batch)});
        m_changed.notify_all();
    }
    if (m_arrived)
        m_arrived();
    return true;
}

void TBackgroundRead::Ended(TStatement statement, const QString &error)
{
    {
        const std::lock_guard<std::mutex> held(m_lock);
        // a statement stopped on request fails in the database's words: that is no error of the read
        if (!error.isEmpty() && !m_stopped) {
            m_error = error;
            m_stopped = true;
        }
        if (statement == FirstScreen) {
            m_firstEnded = true;
            // fewer rows than the first screen may hold: they were the whole list
            if (error.isEmpty() && !m_stopped && m_firstRows < m_plan.FirstRows) {
                m_firstWasAll = true;
                std::erase_if(m_batches, [](const TQueued &b) { return b.statement == Whole && b.part == 0; });
            }
        } else {
            m_wholeEnded = true;
        }
        m_changed.notify_all();
    }
    if (m_arrived)
        m_arrived();
}

bool TBackgroundRead::Finished() const
{
    return m_firstEnded && (m_wholeEnded || (m_firstWasAll && m_plan.Then.empty()));
}

bool TBackgroundRead::Take(TRowBatch &batch, TStatement *statement, int *part)
{
    const std::lock_guard<std::mutex> held(m_lock);
    // the first screen's rows first; the whole statement's once the first screen is read
    auto next =
        std::find_if(m_batches.begin(), m_batches.end(), [](const TQueued &b) { return b.statement == FirstScreen; });
    if (next == m_batches.end()) {
        if (!m_firstEnded || m_batches.empty())
            return false;
        next = m_batches.begin();
    }
    // the values of the batch read before are let go of on a worker, not here
    if (batch.Rows() > 0)
        m_spent.push_back(std::move(batch));
    if (statement)
        *statement = next->statement;
    if (part)
        *part = next->part;
    batch = std::move(next->batch);
    m_batches.erase(next);
    m_changed.notify_all();
    return true;
}

bool TBackgroundRead::WaitForBatch(int ms)
{
    std::unique_lock<std::mutex> held(m_lock);
    const auto ready = [&] {
        return Finished() || std::any_of(m_batches.begin(), m_batches.end(),
                                         [&](const TQueued &b) { return b.statement == FirstScreen || m_firstEnded; });
    };
    m_changed.wait_for(held, std::chrono::milliseconds(ms), ready);
    return !m_batches.empty() && ready();
}

void TBackgroundRead::WaitForFirstScreen()
{
    std::unique_lock<std::mutex> held(m_lock);
    m_changed.wait(held, [&] { return m_stopped || Finished() || (m_first ? m_firstEnded : !m_batches.empty()); });
}

bool TBackgroundRead::Done() const
{
    const std::lock_guard<std::mutex> held(m_lock);
    return (Finished() || (m_stopped && m_firstEnded && m_wholeEnded)) && m_batches.empty();
}

bool TBackgroundRead::FirstWasAll() const
{
    const std::lock_guard<std::mutex> held(m_lock);
    return m_firstWasAll;
}

QString TBackgroundRead::Sql() const
{
    const int part = m_part;
    return part == 0 ? m_plan.Sql : m_plan.Then[size_t(part - 1)].first;
}

QString TBackgroundRead::Error() const
{
    const std::lock_guard<std::mutex> held(m_lock);
    return m_error;
}

void TBackgroundRead::Stop()
{
    {
        const std::lock_guard<std::mutex> held(m_lock);
        if (Finished())
            return;
        m_stopped = true;
        m_changed.notify_all();
    }
    for (TWorker *w : {m_first.get(), m_whole.get()})
        if (w)
            InterruptWorker(m_db, w->handles);
}

} // namespace senvara::db
