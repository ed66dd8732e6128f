#pragma once
// Races on one database, made certain: a transaction of one side is held until the database shows the other side
// waiting on what it holds, and only then let go. On the server the wait is what pg_stat_activity shows (a backend
// of the database whose wait_event_type is 'Lock' and which the holder blocks, pg_blocking_pids); on a database file,
// where one writer goes at a time, it is the busy handler of the waiting connection being called (BusyWatch). Every
// wait is bounded: after kLockWaitBoundMs the holder lets go all the same and says the wait was never seen, which a
// race test asserts, so a race that ran the sequential path fails instead of passing unseen.
#include "DB/Engine/IntfDbOp.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace testenv {

constexpr int kLockWaitBoundMs = 60000;

// Whether a connection string names a database file (no server to ask about waits).
bool IsFileDatabase(const QString &connection);

// The backend of a connection on the server (0 on a database file or when it cannot be read).
qint64 BackendPid(senvara::db::TIntfDbOp &op);

// Waits, on a connection of its own to the server database of connection, until a backend of that database waits
// on a lock held by the backend holderPid (by any backend when 0). Polled every 10 ms; false when goingOn() turns
// false (the waiting side ended without waiting), when waiters backends never wait at once, or after boundMs.
bool WaitUntilWaitingOnLock(const QString &connection, qint64 holderPid, const std::function<bool()> &goingOn = {},
                            int waiters = 1, int boundMs = kLockWaitBoundMs);

// A database file's waits: while it lives, the connection's busy handler notes that it was called (the connection
// waits for another's write lock) and waits as the connection's busy timeout would; afterwards the connection's
// busy timeout is as it was. Nothing is watched on a server connection.
class BusyWatch {
public:
    explicit BusyWatch(senvara::db::TIntfDbOp &waiter);
    ~BusyWatch();
    BusyWatch(const BusyWatch &) = delete;
    BusyWatch &operator=(const BusyWatch &) = delete;
    bool Watching() const { return m_handle != nullptr; }
    bool Seen() const { return m_seen.load(); }
    void Reset() { m_seen.store(false); }
    // Waits until the handler was called; false after boundMs or when goingOn() turns false.
    bool WaitUntilSeen(const std::function<bool()> &goingOn = {}, int boundMs = kLockWaitBoundMs) const;

private:
    static int Handler(void *self, int count);
    void *m_handle = nullptr;
    std::atomic<bool> m_seen{false};
};

// Another clerk on the same database, for tests of two clients meeting: on a connection and a thread of its own the
// clerk opens a transaction and does its work; the transaction is then held until the test's side waits on what it
// holds (on a database file: the busy handler of the connection named by WatchWaitsOf), the clerk's then-work runs
// inside it and it commits. What the test's side does meanwhile waits for the clerk as it would in the program.
class OtherClerk {
public:
    OtherClerk() = default;
    OtherClerk(const OtherClerk &) = delete;
    OtherClerk &operator=(const OtherClerk &) = delete;
    ~OtherClerk();

    // On a database file: the connection whose waits let the clerk go (the test's own). Call before Start.
    void WatchWaitsOf(senvara::db::TIntfDbOp &waiter);
    // Starts the clerk and returns once its work ran inside its open transaction; false when it could not connect or
    // its work failed (nothing is held then).
    bool Start(const QString &connection, std::function<bool(senvara::db::TIntfDbOp &)> work,
               std::function<bool(senvara::db::TIntfDbOp &)> then = {});
    // Waits until the clerk committed (or rolled back after a failed then-work).
    void Join();
    // Still holding its transaction: nothing has waited on it yet.
    bool Holding() const { return !m_released.load(); }
    // After Join: the clerk was let go because the other side waited on it (false: the bound passed first).
    bool Waited() const { return m_waited.load(); }
    // After Join: the then-work succeeded and the transaction committed.
    bool Committed() const { return m_committed.load(); }

private:
    std::unique_ptr<BusyWatch> m_busy;
    std::thread m_thread;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_waited{false};
    std::atomic<bool> m_committed{false};
};

} // namespace testenv
