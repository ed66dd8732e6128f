#pragma once
// Database work on a database that a middleware node holds: one SQL text, a batch of lines, a stored procedure
// with parameters and result sets, a query as one dataset or page by page, a dataset written into a table, one
// record updated, a set of records committed by key, and transactions kept alive by heartbeats. Every operation
// is one task on the task channel of a user connection; payloads travel compressed in the connection's mode.
//
// Datasets travel as the binary image of DataSetImage.h, read within its bounds: an image too large is refused
// with the call's dataset code and a text that says so (the result sets of one procedure call share one reply's
// bound, code "0205612"), and the pages of one query together hold no more than one reply may. A task answers with
// "ProcessResult" and, on a refusal, the node's "ErrorCode" and "ErrorText"; the accessor's own failures carry the
// codes of its task table (not ready, invalid reply, no reply ...). Inside a transaction a failing call raises
// EAccessorError with the error text while RaiseInTransaction is on.
//
// What this client expects of a node beyond the field lists (the node server is the site's; see README):
//   - task 54 with HasResult false answers "ReturnValue" = the number of rows the statement changed;
//   - "Parameters" (tasks 54, 61, 70) is the byte form of a parcel of named values: a placeholder ":name" in
//     the SQL text takes the field "name"; a field "ParamValues" (binary) holds a one-record dataset image
//     whose fields are further named values, with their types and NULLs;
//   - task 70 carries "TransSessionId" while the accessor is in a transaction, so a query fetched page by page
//     reads what the transaction wrote;
//   - task 68 takes the records of "DeltaData" as the rows to insert or update by the key fields (our datasets
//     keep no change log: every record of the dataset is a change).
#include "middleware/Parcel.h"
#include "middleware/Sockets.h"
#include "middleware/TaskCalls.h"
#include "middleware/TaskClient.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::middleware {

class TUserConnection;

enum class TIsolationLevel : int {
    ilUnspecified = 0,
    ilChaos = 1,
    ilReadUncommitted = 2,
    ilBrowse = 3,
    ilCursorStability = 4,
    ilReadCommitted = 5,
    ilRepeatableRead = 6,
    ilSerializable = 7,
    ilIsolated = 8
};

// A call that failed inside a transaction (RaiseInTransaction on).
class EAccessorError : public std::runtime_error {
public:
    explicit EAccessorError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &Text() const { return m_text; }

private:
    QString m_text;
};

// The keep-alive of transactions and page queries; the defaults are those of the protocol.
struct TAccessorTimings {
    int tickMs = 5000;                   // how often the heartbeat timers look
    int transactionHeartbeatMs = 120000; // a transaction heartbeat once this much passed since the last
    int pageQueryHeartbeatMs = 100000;   // a page-query heartbeat likewise
    int pagePauseMs = 10;                // between the pages of a paged fetch, processing events
    TClock clock = SteadyMs;
};

// What stopped the last call.
enum class TTaskFailure { None, NotReady, Local, NoReply, Invalid, Refused };

// Where a load-balanced request goes.
struct TBalanceTarget {
    QString NodeId; // empty: none
    QString Address;
    QString BalanceText;
    int Value = 0;
    int Port = 0;
};

class TDBAccessor : public TTaskClient {
    Q_OBJECT
public:
    explicit TDBAccessor(QObject *parent = nullptr, TAccessorTimings timings = {});
    ~TDBAccessor() override;

    // ---- properties ----
    const QString &TargetDatabaseId() const { return m_targetDatabaseId; }
    void SetTargetDatabaseId(const QString &value);
    bool EnableBCD = false;
    bool RaiseInTransaction = true;
    TIsolationLevel IsolationLevel = TIsolationLevel::ilCursorStability;
    bool EnableLoadBalance = false;
    int Tag = 0;

    std::function<void()> OnCreateTransaction, OnFreeTransaction, OnCommandSuccess, OnCommandFail;
    // On the heartbeat timer's thread.
    std::function<void()> OnPageQueryHeartbeat, OnTransactionHeartbeat;
    std::function<void(int allPages, int currentPage)> OnDatasetFetchProgress;
    std::function<void(int allRecords, int currentRecord)> OnInsertToLocalProgress; // never fired

    // Named query parameters (tasks 54, 61, 70): sent when the SQL text holds ":" and the parcel has a field;
    // emptied after the reply of those tasks.
    TParcel &Params() { return m_params; }

    // ---- operations: each blocks until the reply or the time-out; true on success ----
    bool ExecuteSql(const QString &sql, bool hasResult, QString &returnValue);
    bool ExecuteBatchSql(const QStringList &lines);
    // Output parameters come back into procParams; the result sets stay for LoadResultDataSet.
    bool ExecuteProc(const QString &procName, TParcel *procParams, int &datasetCount);
    // False, with the reason as the last error ("0205612"), for a result set missing, unreadable or too large.
    bool LoadResultDataSet(int index, platform::TDataSet &dataSet);
    bool CreateDataSet(const QString &sql, platform::TDataSet &dataSet);
    bool CreateDataSetByPages(const QString &sql, int pageSize, platform::TDataSet &dataSet);
    void CancelFetch();
    bool WriteData(const platform::TDataSet &dataSet, const QString &tableName, const QString &condition);
    bool UpdateRecord(const QString &tableName, const QString &filterCondition, const platform::TDataSet &dataSet);
    bool CommitDelta(const QString &tableName, const QString &keyFieldList, const platform::TDataSet &dataSet,
                     bool withModifiedRows);
    bool BeginTransaction();
    bool CommitTransaction();
    bool RollbackTransaction();
    // Forgets a transaction whose connection was lost (nothing is sent; the node ends it without heartbeats).
    void AbandonTransaction();
    // The last error code and text, both cleared afterwards.
    void GetLastError(QString &code, QString &text);

    // ---- state ----
    bool InTransaction() const { return m_inTransaction.load(); }
    qint64 TransSessionId() const { return m_transSessionId.load(); }
    int AutoIncFieldValue() const { return m_autoIncFieldValue; }
    bool PageQueryOpen() const { return m_pageQueryOpen.load(); }
    bool Fetching() const { return m_fetching; }
    QString LastErrorCode() const;
    QString LastErrorText() const;
    TTaskFailure LastFailure() const { return m_lastFailure.load(); }
    QString LastRequestText() const;
    QString LastReplyText() const;
    // Queue mode: the writing calls keep their finished request instead of sending it (nothing here turns it
    // on; a caller may, to look at what would be sent).
    void SetQueueMode(bool on) { m_queueMode = on; }
    bool QueueMode() const { return m_queueMode; }
    const std::vector<std::unique_ptr<TParcel>> &QueuedRequests() const { return m_queued; }

private:
    struct TTask;
    enum class TTarget { PerCall, Transaction, PageQuery };

    bool Connected() const;
    bool Ready(int taskId, int extra = 0) const;
    // Steps 1-7 of a task call: the request built by fill after the header, sent, the reply read into reply.
    bool Run(const TTask &task, const std::function<void(TParcel &)> &fill, TParcel &reply, bool withParams,
             const QString &sql = {});
    bool Send(int taskId, TParcel &request, QByteArray &response, int timeoutSeconds);
    TBalanceTarget LookUpTarget() const;
    void SetError(const QString &code, const QString &text, TTaskFailure kind = TTaskFailure::Local);
    void HeartbeatError(const QString &code, const QString &text);
    void Raise(const QString &text) const;
    bool NotReady(const TTask &task);
    bool RaiseApplies(int taskId) const;
    bool CompressDataSet(const platform::TDataSet &dataSet, QByteArray &out) const;
    // tooLarge says why an image too large for its bounds was refused (empty for other failures).
    bool LoadImage(const QByteArray &compressed, platform::TDataSet &dataSet, QString &tooLarge,
                   qint64 *valuesLeft = nullptr) const;
    QString Mode() const;
    bool OpenPageQuery(const QString &sql);
    bool FetchPage(int pageSize, int pageNumber, platform::TDataSet &page);
    bool ClosePageQuery();
    void HeartbeatTick();
    // A heartbeat from the timer thread: its own parcel, buffers and copied identity.
    void Heartbeat(int taskId, const char *notReady, const char *invalid, const char *noReply);
    // "DatabaseId", and "TransSessionId" while in a transaction.
    void PutDatabase(TParcel &p) const;
    bool ZipDataSet(const platform::TDataSet &dataSet, QByteArray &out, int taskId, const char *code, const char *text);

    QString m_targetDatabaseId;
    TAccessorTimings m_timings;
    TParcel m_params;

    std::atomic<bool> m_inTransaction{false};
    std::atomic<qint64> m_transSessionId{0};
    int m_autoIncFieldValue = 0;
    std::atomic<bool> m_pageQueryOpen{false};
    std::atomic<int> m_queryId{0}, m_querySessionId{0};
    int m_allRecords = 0;
    std::atomic<qint64> m_lastTransactionBeat{0}, m_lastPageQueryBeat{0};
    bool m_fetching = false;
    bool m_cancelFetch = false;
    bool m_queueMode = false;
    std::vector<std::unique_ptr<TParcel>> m_queued;
    QList<QByteArray> m_resultSets;
    qint64 m_resultValuesLeft = 0; // what the result sets loaded leave of the reply's bound

    TBalanceTarget m_transactionTarget, m_pageQueryTarget;
    // What the heartbeats need, copied on the caller's thread when a transaction or page query opens.
    struct THeartbeatRoute {
        TTaskIdentity identity;
        QString address;
        int port = 0;
        QString balanceText;
    };
    THeartbeatRoute m_transactionRoute, m_pageQueryRoute;
    bool Route(THeartbeatRoute &route, const TBalanceTarget &target);

    mutable std::mutex m_lock; // the last error, request and reply texts, the routes (shared with the timer)
    QString m_lastErrorCode, m_lastErrorText;
    std::atomic<TTaskFailure> m_lastFailure{TTaskFailure::None};
    QByteArray m_lastRequest, m_lastReply;
    std::unique_ptr<TThreadTimer> m_timer;
};

// Lends accessors so that calls can each have their own. Used from one thread.
class TDBAPool : public QObject {
    Q_OBJECT
public:
    explicit TDBAPool(QObject *parent = nullptr);
    ~TDBAPool() override;

    int MinObjects() const { return m_minObjects; }
    // 1..16 ("Invalid value! (1-16 be allowed)"); refused while accessors are lent.
    bool SetMinObjects(int value);
    int MaxObjects() const { return m_maxObjects; }
    // 1..64 ("Invalid value! (1-64 be allowed)"), not below MinObjects; refused while accessors are lent.
    bool SetMaxObjects(int value);

    // A new accessor in a free slot (or a slot appended), or nullptr when MaxObjects are lent.
    TDBAccessor *Acquire();
    void Release(TDBAccessor *accessor);
    int Lent() const { return m_lent; }
    int Slots() const { return int(m_slots.size()); }

private:
    struct TSlot {
        bool InUse = false;
        std::unique_ptr<TDBAccessor> Accessor;
    };
    std::vector<TSlot> m_slots;
    int m_minObjects = 1;
    int m_maxObjects = 10;
    int m_lent = 0;
};

} // namespace senvara::middleware
