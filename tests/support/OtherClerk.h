#pragma once
// Another clerk on the same database, for tests of two clients meeting: on a connection and a thread of its own the
// clerk opens a transaction, does its work and keeps the transaction open for a moment while the test's own clerk
// acts, then commits. What the test's clerk does meanwhile waits for the other's locks as it would in the program.
#include "DB/Engine/InstAdoOp.h"

#include <QString>
#include <QThread>
#include <functional>
#include <future>
#include <thread>

namespace testenv {

// On another clerk's connection: waits until a client of the same database waits for a lock that is not granted (the
// other clerk's own, held open), at most ms; the moment to commit, never a fixed sleep. True when one waited.
inline bool WaitUntilALockIsAwaited(senvara::db::TIntfDbOp &op, int ms = 30000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM pg_locks L JOIN pg_stat_activity A ON A.pid=L.pid "
                                         "WHERE NOT L.granted AND A.datname=current_database()"))
                .toInt() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

class OtherClerk {
public:
    OtherClerk() = default;
    OtherClerk(const OtherClerk &) = delete;
    OtherClerk &operator=(const OtherClerk &) = delete;
    ~OtherClerk() { Join(); }

    // Starts the clerk and waits until its work ran inside its open transaction; false when it could not connect or
    // its work failed (nothing is held then). The transaction is committed holdMs later.
    bool Start(const QString &connection, std::function<bool(senvara::db::TIntfDbOp &)> work, int holdMs = 400)
    {
        std::promise<bool> holding;
        std::future<bool> held = holding.get_future();
        m_thread = std::thread([&holding, connection, work = std::move(work), holdMs] {
            senvara::db::TInstAdoOp clerk;
            bool ok = clerk.ConnectTo(connection);
            if (ok) {
                clerk.BeginTrans();
                ok = work(clerk);
            }
            holding.set_value(ok);
            if (!ok)
                return;
            QThread::msleep(holdMs);
            clerk.CommitTrans();
        });
        const bool started = held.get();
        if (!started)
            Join();
        return started;
    }
    // Waits until the clerk committed.
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::thread m_thread;
};

} // namespace testenv
