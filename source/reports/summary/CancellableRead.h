#pragma once
// A report's read that the user may stop. The statement runs in a worker thread on a connection of its own that
// can only read (the database file opened read-only, a server session whose transactions are read-only) while the
// window goes on answering; "取消" interrupts the statement in the database itself (the server cancels it, the
// file's read stops at its next step), so a long sort or join stops as well as a long fetch. A stopped read raises
// ERunCancelled and keeps nothing of what it had read.
#include <QString>
#include <QVariantList>
#include <atomic>
#include <exception>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
class TRowStream;
}
namespace senvara::platform {
class TDataSet;
}

namespace senvara::rptsum {

// The stop request of a run, set by the window's "取消".
class TRunCancel {
public:
    void Request() { m_requested = true; }
    bool Requested() const { return m_requested; }
    void Reset() { m_requested = false; }

private:
    std::atomic<bool> m_requested{false};
};

class ERunCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "the run was cancelled"; }
};

// Runs one statement that returns rows (IsRowStatement; any other text is refused with EDatabaseError as by
// OpenReadOnly) as described above: the rows, EDatabaseError with the database's words, or ERunCancelled once
// cancel was requested. On an operation whose connection cannot be opened a second time it reads through
// OpenReadOnly (nothing to interrupt then).
std::unique_ptr<platform::TDataSet> OpenReadOnlyCancellable(db::TIntfDbOp &db, const QString &sql,
                                                            const QVariantList &params, TRunCancel &cancel);

// The same read handed over as it goes (db::TRowStream): the worker reads forward only and hands its rows over in
// batches, reading a few ahead of the reader and waiting for it, so the rows are never held whole. Each batch taken
// lets the window answer; once cancel is requested (cancel may be null: no stop but the reader's own) the next batch
// raises ERunCancelled and the statement is stopped; a failed read raises EDatabaseError with the database's
// words when the reader reaches it. A reader that lets the stream go before the last row stops the worker. On an
// operation whose connection cannot be opened a second time the rows are read whole and handed over as one batch.
// The statement is taken to sort its rows whole (db::TReadPlan::SortsWhole). plainCells: the worker's batches come as
// plain cells (db::TReadPlan::PlainCells); the rows read whole come as variants either way.
std::unique_ptr<db::TRowStream> OpenReadOnlyStream(db::TIntfDbOp &db, const QString &sql, const QVariantList &params,
                                                   TRunCancel *cancel, bool plainCells = false);

} // namespace senvara::rptsum
