#pragma once
// A read that runs on a worker thread, on a connection of its own that can only read (the database file opened
// read-only, a server session whose transactions are read-only), while the window goes on answering. Our data layer
// keeps a connection to the thread that opened it, so the worker opens its own, like the program's, and closes it
// when it ends. Its rows come over in batches as they are read; Stop() interrupts the statement in the database
// itself (the server cancels it, the file's read stops at its next step), so a long sort or join stops as well as a
// long fetch.
//
// A read may first give the first rows of its statement through a statement limited to them (the first screen of a
// long list, which the database finds without sorting the whole result); the whole statement then gives the rest.
// Both run in one snapshot, so no row is lost or repeated between them by another clerk's change; their order must
// be total (no two rows equal in it), so that both give the rows in the same order.
#include "DB/Engine/RowStream.h"

#include <QString>
#include <QVariantList>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QSqlQuery;
class QThread;
struct sqlite3;

namespace senvara::db {

class TIntfDbOp;
class TInstAdoOp;

// What is read: the statement (in a total order when FirstSql is given) and, optionally, the same statement limited to
// its first FirstRows rows.
struct TReadPlan {
    QString Sql;
    QVariantList Params;
    QString FirstSql;
    QVariantList FirstParams;
    int FirstRows = 0;
};

// The operation's connection when a second one like it can be opened (a file or a server; not a database that
// lives in memory only); nullptr otherwise.
TInstAdoOp *SecondConnectionOf(TIntfDbOp &db);

// The handles through which another thread stops the worker's statement.
struct TWorkerHandles {
    std::mutex lock;         // held while a stop interrupts, and while the worker lets go of its session
    sqlite3 *file = nullptr; // the worker's open database file (while it may run a statement)
    qint64 serverPid = 0;    // the worker's server session (while it may run a statement)
};

// The settings of the operation's connection, copied on the thread that owns it, for a worker's connection.
struct TWorkerConnection {
    explicit TWorkerConnection(TInstAdoOp &op);
    QString driver, database, host, user, password, options, name;
    int port = -1;
    bool server = false;
};

// On the worker thread: opens the read-only connection, runs each statement and hands it, executed, to take
// (statement index, query; true: the next statement runs) while stopped() is false; more than one statement run in
// one snapshot. The error text (the database's words) when a step failed; empty otherwise.
using TTakeQuery = std::function<bool(int statement, QSqlQuery &query)>;
QString ReadOnWorker(const TWorkerConnection &like, const std::vector<std::pair<QString, QVariantList>> &statements,
                     const std::function<bool()> &stopped, TWorkerHandles &handles, const TTakeQuery &take);

// Stops the worker's statement in the database (from the operation's thread).
void InterruptWorker(TIntfDbOp &db, TWorkerHandles &handles);

class TBackgroundRead {
public:
    // Starts the worker. arrived is called on the worker's thread whenever a batch is ready or the read has ended.
    TBackgroundRead(TInstAdoOp &op, TReadPlan plan, std::function<void()> arrived = {});
    // Stops the read (when it still runs) and waits for the worker.
    ~TBackgroundRead();
    TBackgroundRead(const TBackgroundRead &) = delete;
    TBackgroundRead &operator=(const TBackgroundRead &) = delete;

    // The next batch read, replacing batch (whose values go back to the worker to be let go of there); false when
    // none waits.
    bool Take(TRowBatch &batch);
    // Waits until a batch waits or the read has ended, at most ms milliseconds; whether one waits.
    bool WaitForBatch(int ms);
    // Waits until rows rows were read or the read has ended.
    void WaitForRows(qsizetype rows);
    // The worker has ended and every batch was taken.
    bool Done() const;
    // The read ended before its last row: stopped, or failed (Error()).
    bool Stopped() const { return m_stopped; }
    QString Error() const;
    qsizetype RowsRead() const { return m_rowsRead; }
    QString Sql() const { return m_plan.Sql; }

    // Stops the statement in the database; nothing more is read, the batches read stay to be taken.
    void Stop();

private:
    void Work();
    void Read(int statement, QSqlQuery &query);
    void Queue(TRowBatch &&batch);

    TIntfDbOp &m_db;
    TReadPlan m_plan;
    std::function<void()> m_arrived;
    TWorkerHandles m_handles;
    mutable std::mutex m_lock; // the queue, the spent batches, the outcome
    std::condition_variable m_changed;
    std::deque<TRowBatch> m_batches;
    std::vector<TRowBatch> m_spent; // batches the reader is done with: their values are let go of by the worker
    QString m_error;
    bool m_finished = false;
    bool m_waitForReader = true; // the worker waits while many batches wait, until the reader once keeps it waiting
    std::atomic<bool> m_stopped{false};
    std::atomic<qsizetype> m_rowsRead{0};
    qsizetype m_firstRows = 0; // rows the first statement gave
    std::unique_ptr<QThread> m_worker;
};

} // namespace senvara::db
