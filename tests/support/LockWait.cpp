#include "support/LockWait.h"

#include "DB/Engine/InstAdoOp.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QThread>
#include <future>
#include <sqlite3.h>

namespace testenv {

namespace {
// The busy timeout the program's file connections are opened with (QSQLITE_BUSY_TIMEOUT).
constexpr int kBusyTimeoutMs = 10000;

bool Polled(const std::function<bool()> &seen, const std::function<bool()> &goingOn, int boundMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (seen())
            return true;
        if ((goingOn && !goingOn()) || t.elapsed() >= boundMs)
            return false;
        QThread::msleep(10);
    }
}
} // namespace

bool IsFileDatabase(const QString &connection)
{
    return connection.contains(QLatin1String("Provider=SQLite"), Qt::CaseInsensitive);
}

qint64 BackendPid(senvara::db::TIntfDbOp &op)
{
    return op.Dialect().IsSQLite() ? 0 : op.QueryValue(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
}

bool WaitUntilWaitingOnLock(const QString &connection, qint64 holderPid, const std::function<bool()> &goingOn,
                            int waiters, int boundMs)
{
    senvara::db::TInstAdoOp watcher;
    if (IsFileDatabase(connection) || !watcher.ConnectTo(connection))
        return false;
    // Each statement is a transaction of its own: the server's view of its backends is read anew every time. Of
    // several backends waiting for one row the first waits for the holder and the others queue behind it (they wait
    // for the row's lock, which the first one holds): a backend counts when the holder blocks it or a counted one
    // does.
    const QString sql =
        holderPid != 0
            ? QStringLiteral("WITH RECURSIVE W AS (SELECT pid FROM pg_stat_activity WHERE datname=current_database() "
                             "AND wait_event_type='Lock' AND CAST(? AS INTEGER)=ANY(pg_blocking_pids(pid)) UNION "
                             "SELECT A.pid FROM pg_stat_activity A JOIN W ON W.pid=ANY(pg_blocking_pids(A.pid)) WHERE "
                             "A.datname=current_database() AND A.wait_event_type='Lock') SELECT COUNT(*) FROM W")
            : QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() AND "
                             "wait_event_type='Lock' AND pid<>pg_backend_pid()");
    const QVariantList params = holderPid != 0 ? QVariantList{holderPid} : QVariantList{};
    return Polled([&] { return watcher.QueryValue(sql, params).toInt() >= waiters; }, goingOn, boundMs);
}

BusyWatch::BusyWatch(senvara::db::TIntfDbOp &waiter)
{
    auto *op = dynamic_cast<senvara::db::TInstAdoOp *>(&waiter);
    if (!op || !op->Dialect().IsSQLite())
        return;
    const QVariant handle = op->Database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    m_handle = *static_cast<sqlite3 *const *>(handle.data());
    if (m_handle)
        sqlite3_busy_handler(static_cast<sqlite3 *>(m_handle), &BusyWatch::Handler, this);
}

BusyWatch::~BusyWatch()
{
    if (m_handle)
        sqlite3_busy_timeout(static_cast<sqlite3 *>(m_handle), kBusyTimeoutMs);
}

int BusyWatch::Handler(void *self, int count)
{
    static_cast<BusyWatch *>(self)->m_seen.store(true);
    if (count * 2 >= kBusyTimeoutMs)
        return 0;
    sqlite3_sleep(2);
    return 1;
}

bool BusyWatch::WaitUntilSeen(const std::function<bool()> &goingOn, int boundMs) const
{
    return Watching() && Polled([this] { return Seen(); }, goingOn, boundMs);
}

OtherClerk::~OtherClerk()
{
    Join();
}

void OtherClerk::WatchWaitsOf(senvara::db::TIntfDbOp &waiter)
{
    m_busy = std::make_unique<BusyWatch>(waiter);
    if (!m_busy->Watching())
        m_busy.reset(); // a server connection: its waits are the server's to show
}

bool OtherClerk::Start(const QString &connection, std::function<bool(senvara::db::TIntfDbOp &)> work,
                       std::function<bool(senvara::db::TIntfDbOp &)> then)
{
    if (IsFileDatabase(connection) && !(m_busy && m_busy->Watching())) {
        ADD_FAILURE() << "the other clerk on a database file: whose waits let it go is not named (WatchWaitsOf)";
        return false;
    }
    std::promise<bool> holding;
    std::future<bool> held = holding.get_future();
    m_thread = std::thread([this, &holding, connection, work = std::move(work), then = std::move(then)] {
        senvara::db::TInstAdoOp clerk;
        bool ok = clerk.ConnectTo(connection);
        if (ok) {
            clerk.BeginTrans();
            ok = work(clerk);
        }
        const qint64 pid = ok ? BackendPid(clerk) : 0;
        if (m_busy)
            m_busy->Reset(); // what waited before the clerk held anything is not a wait on it
        holding.set_value(ok);
        if (!ok) {
            m_released.store(true);
            return; // (an open transaction goes with the connection)
        }
        m_waited.store(m_busy ? m_busy->WaitUntilSeen() : WaitUntilWaitingOnLock(connection, pid));
        m_released.store(true);
        // a then-work that failed leaves its transaction to go with the connection
        if (!then || then(clerk))
            m_committed.store(clerk.CommitTrans());
    });
    const bool started = held.get();
    if (!started)
        Join();
    return started;
}

void OtherClerk::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace testenv
