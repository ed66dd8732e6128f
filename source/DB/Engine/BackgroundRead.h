#pragma once
// A read that runs on a worker thread, on a connection of its own that can only read (the database file opened
// read-only, a server session whose transactions are read-only), while the window goes on answering. Our data layer
// keeps a connection to the thread that opened it, so the worker opens its own, like the program's, and closes it
// when it ends. Its rows come over in batches as they are read; Stop() interrupts the statement in the database
// itself (the server cancels it, the file's read stops at its next step), so a long sort or join stops as well as a
// long fetch.
//
// A read may also give the first rows of its statement through a statement limited to them (the first screen of a
// long list, which the database finds without sorting the whole result), read by a second worker beside the first:
// its rows come before any of the whole statement's. When it gives fewer rows than it may, it was the whole list and
// nothing of the whole statement comes; otherwise the whole statement's rows follow from its first row on, and the
// reader puts its first rows over the first screen's (the two reads are two moments of the database: another clerk's
// change between them shows in the whole statement's rows).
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

// The page cache of a worker's connection that reads a long list from a database file (KiB).
inline constexpr int kListReadCacheKiB = 128 * 1024;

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
    // The statement sorts its whole result (an order no index gives): on a database file the worker keeps the
    // connection's own page cache, whose size also bounds the runs the file's sorter sorts in memory (runs as large
    // as a list read's cache are sorted with about twice the processor time at a million rows).
    bool SortsWhole = false;
    // The batches as plain cells (TRowBatch::Cells) rather than variants: for a reader that takes them through the
    // batch's readers of either form.
    bool PlainCells = false;
    // Statements read whole after it, one after the other, on the same connection and in the same snapshot (a list
    // read from several statements); their rows come after the statement's.
    std::vector<std::pair<QString, QVariantList>> Then{};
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
    bool listCache = true; // the large page cache of a list read (TReadPlan::SortsWhole: the connection's own)
};

// On the worker thread: opens the read-only connection, runs each statement and hands it, executed, to take
// (statement index, query; true: the next statement runs) while stopped() is false; more than one statement run in
// one snapshot. The error text (the database's words) when a step failed; empty otherwise.
using TTakeQuery = std::function<bool(int statement, QSqlQuery &query)>;
// running: set to the index of each statement before it runs.
QString ReadOnWorker(const TWorkerConnection &like, const std::vector<std::pair<QString, QVariantList>> &statements,
                     const std::function<bool()> &stopped, TWorkerHandles &handles, const TTakeQuery &take,
                     std::atomic<int> *running = nullptr);

// Stops the worker's statement in the database (from the operation's thread).
void InterruptWorker(TIntfDbOp &db, TWorkerHandles &handles);

class TBackgroundRead {
public:
    // Starts the workers. arrived is called on a worker's thread whenever a batch is ready or the read has ended.
    TBackgroundRead(TInstAdoOp &op, TReadPlan plan, std::function<void()> arrived = {});
    // Stops the read (when it still runs) and waits for the workers.
    ~TBackgroundRead();
    TBackgroundRead(const TBackgroundRead &) = delete;
    TBackgroundRead &operator=(const TBackgroundRead &) = delete;

    // Statements of a plan: the first screen's and the whole one's.
    enum TStatement { FirstScreen = 0, Whole = 1 };
    // The next batch read and its statement, replacing batch (whose values go back to the workers to be let go of
    // there); false when none waits. Every batch of the first screen comes before any of the whole statement. part:
    // which of the plan's statements gave it (0: Sql, 1 on: Then's), each one's batches after those before it.
    bool Take(TRowBatch &batch, TStatement *statement = nullptr, int *part = nullptr);
    // Waits until a batch waits or the read has ended, at most ms milliseconds; whether one waits.
    bool WaitForBatch(int ms);
    // Waits until the first screen is read (without one: until a batch waits) or the read has ended.
    void WaitForFirstScreen();
    // Every batch was taken and nothing more comes.
    bool Done() const;
    // The read ended before its last row: stopped, or failed (Error()).
    bool Stopped() const { return m_stopped; }
    // The first screen held the whole list (nothing of the whole statement was given).
    bool FirstWasAll() const;
    QString Error() const;
    // The statement being read (the one that failed, after a failure).
    QString Sql() const;

    // Stops the statements in the database; nothing more is read, the batches read stay to be taken.
    void Stop();

private:
    struct TWorker;
    struct TQueued {
        TStatement statement;
        int part;
        TRowBatch batch;
    };
    void Read(TStatement statement, int part, QSqlQuery &query);
    bool Queue(TStatement statement, int part, TRowBatch &&batch);
    void Ended(TStatement statement, const QString &error);
    bool Finished() const; // under m_lock

    TIntfDbOp &m_db;
    TReadPlan m_plan;
    std::function<void()> m_arrived;
    mutable std::mutex m_lock; // the queue, the spent batches, the outcome
    std::condition_variable m_changed;
    std::deque<TQueued> m_batches;
    std::atomic<int> m_part{0};     // the plan's statement the whole worker reads
    std::vector<TRowBatch> m_spent; // batches the reader is done with: their values are let go of by the workers
    QString m_error;
    bool m_waitForReader = true; // the workers wait while many batches wait, until the reader once keeps them waiting
    bool m_firstEnded = true, m_wholeEnded = false;
    bool m_firstWasAll = false; // the first screen held the whole list: nothing of the whole statement is given
    qsizetype m_firstRows = 0;  // rows the first screen gave
    std::atomic<bool> m_stopped{false};
    std::unique_ptr<TWorker> m_first, m_whole;
};

} // namespace senvara::db
