#include "reports/summary/CancellableRead.h"

#include "DB/Engine/BackgroundRead.h"
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/ReadOnlyQuery.h"
#include "DB/Engine/RowStream.h"
#include "platform/data/DataSet.h"
#include "reports/summary/RptSumBase.h"
#include "toolkit/LongRun.h"

#include <QSqlQuery>
#include <QThread>

namespace senvara::rptsum {

using platform::TDataSet;

namespace {

// How often a requested stop is looked for while the worker reads.
constexpr int kCancelRepeatMs = 50;

db::EDatabaseError ReadFailed(const QString &sql, const QString &error)
{
    return db::EDatabaseError(QStringLiteral("报表查询失败：") + error, sql, error);
}

// The rows of a worker's statement as it reads them: the worker reads ahead a few batches and waits for the reader;
// the reader's window goes on answering between batches and while it waits. A report's statement sorts its rows
// whole (its order is over a union of documents or a computed key), which the file's sorter does fastest in the
// small runs of the connection's own page cache.
class TWorkerStream : public db::TRowStream {
public:
    TWorkerStream(db::TInstAdoOp &op, const QString &sql, const QVariantList &params, TRunCancel *cancel,
                  bool plainCells)
        : m_read(op, db::TReadPlan{sql, params, {}, {}, 0, true, plainCells}), m_cancel(cancel)
    {}

    bool Next(db::TRowBatch &batch) override
    {
        if (m_done)
            return false;
        for (;;) {
            // the run's window goes on answering, its "取消" among it (toolkit/LongRun.h)
            toolkit::TLongRun::Poll();
            if (m_cancel && m_cancel->Requested()) {
                m_done = true;
                m_read.Stop();
                throw ERunCancelled();
            }
            if (m_read.Take(batch))
                return true;
            if (m_read.Done()) {
                m_done = true;
                if (!m_read.Error().isEmpty())
                    throw ReadFailed(m_read.Sql(), m_read.Error());
                return false;
            }
            m_read.WaitForBatch(kCancelRepeatMs);
        }
    }

private:
    db::TBackgroundRead m_read; // stopped and waited for when the reader lets the stream go
    TRunCancel *m_cancel;
    bool m_done = false;
};

} // namespace

std::unique_ptr<db::TRowStream> OpenReadOnlyStream(db::TIntfDbOp &db, const QString &sql, const QVariantList &params,
                                                   TRunCancel *cancel, bool plainCells)
{
    db::TInstAdoOp *op = IsRowStatement(sql) ? db::SecondConnectionOf(db) : nullptr;
    if (!op)
        return db::RowStreamOf(cancel ? OpenReadOnlyCancellable(db, sql, params, *cancel)
                                      : OpenReadOnly(db, sql, params));
    if (cancel && cancel->Requested())
        throw ERunCancelled();
    return std::make_unique<TWorkerStream>(*op, sql, params, cancel, plainCells);
}

std::unique_ptr<TDataSet> OpenReadOnlyCancellable(db::TIntfDbOp &db, const QString &sql, const QVariantList &params,
                                                  TRunCancel &cancel)
{
    if (!IsRowStatement(sql))
        return OpenReadOnly(db, sql, params); // refused there, in its words
    db::TInstAdoOp *op = db::SecondConnectionOf(db);
    if (!op)
        return OpenReadOnly(db, sql, params);
    if (cancel.Requested())
        throw ERunCancelled();
    const db::TWorkerConnection like(*op);
    db::TWorkerHandles handles;
    std::unique_ptr<TDataSet> rows;
    QString error;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        error = db::ReadOnWorker(
            like, {{sql, params}}, [&cancel] { return cancel.Requested(); }, handles,
            [&rows](int, QSqlQuery &query) {
                rows = std::make_unique<TDataSet>();
                rows->LoadFromQuery(query);
                return true;
            });
    }));
    worker->start();
    // the run's window goes on answering (its "取消" among it) while the worker reads; a stop reaches the worker's
    // statement
    bool interrupted = false;
    toolkit::TLongRun::Wait(
        [&] {
            if (!interrupted && cancel.Requested()) {
                interrupted = true;
                db::InterruptWorker(db, handles);
            }
            return worker->isFinished();
        },
        kCancelRepeatMs);
    worker->wait();
    if (cancel.Requested())
        throw ERunCancelled();
    if (!error.isEmpty() || !rows)
        throw ReadFailed(sql, error);
    return rows;
}

} // namespace senvara::rptsum
