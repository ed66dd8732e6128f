/*
 * Sends database work to a remote node as numbered tasks and reads the replies back into values
 * and datasets. A public method checks Ready, describes its request in a fill function and hands
 * both to Run, which adds parameters, queues or sends the parcel, and sorts the outcome into
 * success, last error or exception. Send chooses the node, keeping a transaction on the target
 * that opened it. While a transaction or page query is open, a timer sends heartbeats over a route
 * stored at opening. The lock guards the error texts, the kept request and reply, and those
 * routes. A pool at the end lends accessors out by slot.
 */
#include "middleware/DbAccessor.h"

#include "middleware/Compression.h"
#include "middleware/DataSetImage.h"
#include "middleware/SystemHelpers.h"
#include "middleware/UserConnection.h"
#include "platform/data/DataSet.h"

#include <QBuffer>
#include <algorithm>

namespace senvara::middleware {

namespace {

bool Blank(const QString &s)
{
    return s.trimmed().isEmpty();
}

// The same fields, by name (case ignored) and type, in the same order.
bool SameFields(const platform::TDataSet &a, const platform::TDataSet &b)
{
    const auto &x = a.FieldDefs(), &y = b.FieldDefs();
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const auto &l, const auto &r) {
               return l.DataType == r.DataType && l.Name.compare(r.Name, Qt::CaseInsensitive) == 0;
           });
}

// The tasks whose failure raises inside a transaction.
bool RaisingTask(int taskId)
{
    // Commit (75) raises but rollback (76) does not, so that code cleaning up after an exception
    // meets no second one. The paged query (70) is left out too; Run and CreateDataSetByPages test
    // for it themselves.
    switch (taskId) {
    case 54:
    case 55:
    case 56:
    case 61:
    case 62:
    case 64:
    case 68:
    case 75: return true;
    default: return false;
    }
}

// The tasks that carry the transaction's session while one is open.
bool SessionTask(int taskId)
{
    // These are the tasks whose request is filled through PutDatabase, which adds the session id.
    // A new task that calls PutDatabase belongs in this list, or load balancing may send it to a
    // node that does not hold the session.
    switch (taskId) {
    case 54:
    case 55:
    case 56:
    case 61:
    case 62:
    case 64:
    case 68:
    case 70: return true;
    default: return false;
    }
}

// The tasks a load-balanced transaction sends to its own target.
bool TransactionTargetTask(int taskId)
{
    // 75, 76 and 103 write the session id into their requests themselves, so they are added here
    // and not in SessionTask.
    return SessionTask(taskId) || taskId == 75 || taskId == 76 || taskId == 103;
}

} // namespace

// A task's number and the codes of its own failures.
struct TDBAccessor::TTask {
    // notReady is reported when Ready refuses the call, invalid when the reply cannot be read, and
    // noReply when sending brought nothing back.
    int id;
    const char *notReady;
    const char *invalid;
    const char *noReply;
    // Run reads this only when called with withParams, which tasks 54, 61 and 70 do; 56 reads it
    // for the parameters it packs itself. For the other tasks it stays null.
    const char *zipParams = nullptr; // the code of a failure to compress "Parameters"
    const char *buildFailed = "Generate request parcel failed.";
};

TDBAccessor::TDBAccessor(QObject *parent, TAccessorTimings timings) : TTaskClient(parent), m_timings(std::move(timings))
{
    // The timer is made here but switched on later, by BeginTransaction and OpenPageQuery, when
    // there is something to keep alive.
    m_timer = std::make_unique<TThreadTimer>(
        m_timings.tickMs, 0, [this](int) { HeartbeatTick(); }, m_timings.clock);
}

TDBAccessor::~TDBAccessor()
{
    // The transaction callbacks are dropped before the timer is stopped, so their owner is not
    // called during destruction. This body sends no task: ending an open transaction or page query
    // is up to the caller.
    OnCreateTransaction = nullptr;
    OnFreeTransaction = nullptr;
    m_timer->SetEnabled(false);
    m_timer->Terminate();
}

void TDBAccessor::SetTargetDatabaseId(const QString &value)
{
    // A value that differs in case only is ignored, so the spelling set first is the one that
    // requests carry.
    if (value.compare(m_targetDatabaseId, Qt::CaseInsensitive) != 0)
        m_targetDatabaseId = value;
}

QString TDBAccessor::LastErrorCode() const
{
    std::lock_guard lock(m_lock);
    return m_lastErrorCode;
}

QString TDBAccessor::LastErrorText() const
{
    std::lock_guard lock(m_lock);
    return m_lastErrorText;
}

QString TDBAccessor::LastRequestText() const
{
    std::lock_guard lock(m_lock);
    return QString::fromLatin1(m_lastRequest.toHex());
}

QString TDBAccessor::LastReplyText() const
{
    std::lock_guard lock(m_lock);
    return QString::fromLatin1(m_lastReply.toHex());
}

void TDBAccessor::GetLastError(QString &code, QString &text)
{
    // Reading and clearing share one lock, so an error recorded by a heartbeat cannot fall between
    // the two and be lost, and code and text belong together.
    std::lock_guard lock(m_lock);
    code = m_lastErrorCode;
    text = m_lastErrorText;
    m_lastErrorCode.clear();
    m_lastErrorText.clear();
}

void TDBAccessor::SetError(const QString &code, const QString &text, TTaskFailure kind)
{
    // The kind of failure is set here but not in HeartbeatError. LastFailure thus keeps describing
    // the caller's own task even when a heartbeat has replaced the code and text.
    m_lastFailure = kind;
    std::lock_guard lock(m_lock);
    m_lastErrorCode = code;
    m_lastErrorText = text;
}

void TDBAccessor::HeartbeatError(const QString &code, const QString &text)
{
    std::lock_guard lock(m_lock);
    m_lastErrorCode = code;
    m_lastErrorText = text;
}

bool TDBAccessor::Connected() const
{
    return m_connection && m_connection->Connected();
}

QString TDBAccessor::Mode() const
{
    return m_connection ? m_connection->CompressMode() : QStringLiteral("GZIP");
}

bool TDBAccessor::RaiseApplies(int taskId) const
{
    // Three things must hold before a failure throws: the caller asked for exceptions, a
    // transaction is open, and the task is in the raising list. Otherwise the failure shows as a
    // false result and the last error.
    return RaiseInTransaction && m_inTransaction && RaisingTask(taskId);
}

void TDBAccessor::Raise(const QString &text) const
{
    throw EAccessorError(text);
}

bool TDBAccessor::NotReady(const TTask &task)
{
    // The error is recorded before anything is thrown, so a handler can still fetch the code.
    // Callers return this result directly, which is why the method yields false.
    SetError(QString::fromLatin1(task.notReady), kTaskNotReadyText, TTaskFailure::NotReady);
    if (RaiseApplies(task.id))
        Raise(kTaskNotReadyText);
    return false;
}

bool TDBAccessor::CompressDataSet(const platform::TDataSet &dataSet, QByteArray &out) const
{
    try {
        // Compression uses the same Mode as LoadImage does for replies, so the connection's
        // setting must match what the node uses in both directions.
        return CompressByMode(Mode(), DataSetToDataPacket(dataSet), out);
    } catch (const std::exception &) {
        return false;
    }
}

bool TDBAccessor::ZipDataSet(const platform::TDataSet &dataSet, QByteArray &out, int taskId, const char *code,
                             const char *text)
{
    // The dataset is packed before Run is called, so a failure is reported under its own code
    // instead of the general one for building the request.
    if (CompressDataSet(dataSet, out))
        return true;
    SetError(QString::fromLatin1(code), QString::fromLatin1(text));
    if (RaiseApplies(taskId))
        Raise(LastErrorText());
    return false;
}

bool TDBAccessor::LoadImage(const QByteArray &compressed, platform::TDataSet &dataSet, QString &tooLarge,
                            qint64 *valuesLeft) const
{
    tooLarge.clear();
    QByteArray image;
    return DecompressByMode(Mode(), compressed, image) && StreamToDataSet(image, dataSet, valuesLeft, &tooLarge);
}

void TDBAccessor::PutDatabase(TParcel &p) const
{
    p.PutEncryptedString("DatabaseId", m_targetDatabaseId);
    // The session id goes along only while a transaction is open.
    if (m_inTransaction)
        p.PutInt64("TransSessionId", m_transSessionId);
}

TBalanceTarget TDBAccessor::LookUpTarget() const
{
    // Without a connection the target keeps its default values. Send and Route take an empty
    // NodeId as "no balanced node" and fall back to the configured one.
    TBalanceTarget t;
    if (m_connection)
        m_connection->GetBestNode(t.NodeId, t.Address, t.BalanceText, t.Port, t.Value);
    return t;
}

bool TDBAccessor::Send(int taskId, TParcel &request, QByteArray &response, int timeoutSeconds)
{
    TUserConnection &connection = *m_connection;
    if (!EnableLoadBalance)
        return CommitTask(connection, m_targetNodeId, request, response, timeoutSeconds);
    TBalanceTarget target;
    // Beginning a transaction picks a fresh target and keeps it, because the session lives on the
    // node that opened it. The tasks of that transaction then reuse the target instead of asking
    // for the best node again, which could name another.
    if (taskId == 74) {
        target = LookUpTarget();
        m_transactionTarget = target;
    } else if (m_inTransaction && TransactionTargetTask(taskId)) {
        target = m_transactionTarget;
    } else if (taskId == 70) {
        target = LookUpTarget();
        m_pageQueryTarget = target;
    } else if (taskId == 71 || taskId == 73 || taskId == 104) {
        target = m_pageQueryTarget;
    } else {
        target = LookUpTarget();
    }
    if (target.NodeId.isEmpty())
        return CommitTask(connection, m_targetNodeId, request, response, timeoutSeconds);
    // The balance text must be in the parcel before SaveToFramedText turns it into the bytes that
    // are sent.
    request.PutEncryptedString("CKLBString", target.BalanceText);
    return CommitTaskTo(
        target.Address, target.Port, request.SaveToFramedText(), response, timeoutSeconds,
        [&connection] { return connection.Connected(); }, &connection.Pool());
}

bool TDBAccessor::Run(const TTask &task, const std::function<void(TParcel &)> &fill, TParcel &reply, bool withParams,
                      const QString &sql)
{
    // Only tasks 54 and 55 fire the command events. A queued command fires neither, as it returns
    // before the outcome is known.
    const bool commandEvents = task.id == 54 || task.id == 55;
    TParcel request;
    try {
        PutTaskHeader(*m_connection, m_targetNodeId, request, task.id);
        if (fill)
            fill(request);
    } catch (const std::exception &) {
        if (RaiseApplies(task.id))
            Raise(QString::fromLatin1(task.buildFailed));
        return false;
    }
    // The colon test looks at the raw text, so a literal such as '12:30' passes it too. A
    // statement without a colon goes out without parameters, even if some were set.
    if (withParams && sql.contains(QLatin1Char(':')) && m_params.Count() > 0) {
        QByteArray zipped;
        bool zippedOk = false;
        try {
            zippedOk = CompressByMode(Mode(), m_params.SaveToBytes(), zipped);
        } catch (const std::exception &) {
            zippedOk = false;
        }
        if (!zippedOk || !request.PutBinary("Parameters", zipped)) {
            // Parameters serve one call. From here on, each way out of Run with withParams clears
            // them, so a later statement does not inherit them; a caller that needs them twice has
            // to save them, as CreateDataSetByPages does.
            m_params.Clear();
            SetError(QString::fromLatin1(task.zipParams), QStringLiteral("Zip parameters failed."));
            // Task 70 is missing from RaisingTask, so its condition is spelled out here.
            if (RaiseApplies(task.id) || (task.id == 70 && RaiseInTransaction && m_inTransaction))
                Raise(QStringLiteral("Zip parameters failed."));
            return false;
        }
    }
    // In queue mode the writing tasks are stored instead of sent. The result is true although no
    // node has seen the request, and reply stays empty.
    if (m_queueMode && (task.id == 54 || task.id == 55 || task.id == 62 || task.id == 64 || task.id == 68)) {
        auto queued = std::make_unique<TParcel>();
        queued->SetKey(request.Key());
        queued->LoadFromText(request.SaveToBytes());
        m_queued.push_back(std::move(queued));
        if (withParams)
            m_params.Clear();
        return true;
    }
    QByteArray response;
    const bool sent = Send(task.id, request, response, m_taskTimeout);
    if (withParams)
        m_params.Clear();
    {
        // The request is kept as it was sent, balance text included. The lock is held for the
        // copies only, not during the network call.
        std::lock_guard lock(m_lock);
        m_lastRequest = request.SaveToBytes();
        m_lastReply = response.left(kKeptReplyBytes); // kept to look at, not the whole reply
    }
    bool ok = false;
    if (!sent) {
        SetError(QString::fromLatin1(task.noReply), kTaskNoReplyText, TTaskFailure::NoReply);
    } else {
        QString code, text;
        // Success resets the failure kind but leaves the last error code and text in place, so
        // callers must go by the result and not by an empty text. A refusal carries the node's own
        // code and text; the other failures use the codes of the task.
        switch (ReadTaskReply(response, request.Key(), reply, code, text)) {
        case TTaskReply::Ok:
            ok = true;
            m_lastFailure = TTaskFailure::None;
            break;
        case TTaskReply::Invalid:
            SetError(QString::fromLatin1(task.invalid), kTaskInvalidReplyText, TTaskFailure::Invalid);
            break;
        case TTaskReply::Refused: SetError(code, text, TTaskFailure::Refused); break;
        }
    }
    // The event fires before a possible exception, so a listener hears of the failure in either
    // case.
    if (commandEvents) {
        const auto &event = ok ? OnCommandSuccess : OnCommandFail;
        if (event)
            event();
    }
    if (!ok && RaiseApplies(task.id))
        Raise(LastErrorText());
    return ok;
}

// ---- single-shot tasks ---------------------------------------------------------------------------------------

bool TDBAccessor::Ready(int taskId, int extra) const
{
    // The node and database ids must be set even when load balancing later picks another node.
    // extra is the caller's own check of its arguments, 0 meaning refused, and counts only in the
    // default group. Task 74 is refused inside a transaction, since they do not nest, and in queue
    // mode. Ending a transaction by 76 needs no database id, as the session id names it.
    const bool node = !Blank(m_targetNodeId), database = !Blank(m_targetDatabaseId);
    switch (taskId) {
    case 71:
    case 73:
    case 104: return node && Connected() && m_pageQueryOpen;
    case 74: return node && database && Connected() && !m_inTransaction && !m_queueMode;
    case 75: return node && database && m_inTransaction && Connected();
    case 76:
    case 103: return node && m_inTransaction && Connected();
    default: return node && database && Connected() && extra != 0;
    }
}

bool TDBAccessor::ExecuteSql(const QString &sql, bool hasResult, QString &returnValue)
{
    static const TTask task{54, "0205405", "0205407", "0205408", "0205406"};
    if (!Ready(54, 1)) {
        return NotReady(task);
    }
    TParcel reply;
    const bool ok = Run(
        task,
        [&](TParcel &p) {
            PutDatabase(p);
            p.PutString("SQLCommand", sql);
            p.PutBoolean("HasResult", hasResult);
            p.PutInteger("CommandTimeout", m_taskTimeout);
            p.PutBoolean("EnableBCD", EnableBCD);
            p.PutInteger("IsolationLevel", int(IsolationLevel));
        },
        reply, true, sql);
    // For a queued command the reply is an empty parcel, so returnValue holds nothing the node
    // computed.
    if (ok)
        returnValue = reply.GetString("ReturnValue");
    return ok;
}

bool TDBAccessor::ExecuteBatchSql(const QStringList &lines)
{
    static const TTask task{55, "0205505", "0205507", "0205508"};
    if (!Ready(55, 1)) {
        return NotReady(task);
    }
    QString text;
    // Each line gets a line end, the last one included: "A" and "B" become "A\r\nB\r\n". An empty
    // list is sent as an empty text.
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    TParcel reply;
    return Run(
        task,
        [&](TParcel &p) {
            PutDatabase(p);
            p.PutString("BatchSQLCommand", text);
            p.PutInteger("CommandTimeout", m_taskTimeout);
            p.PutInteger("IsolationLevel", int(IsolationLevel));
        },
        reply, false);
}

bool TDBAccessor::ExecuteProc(const QString &procName, TParcel *procParams, int &datasetCount)
{
    static const TTask task{56, "0205605", "0206207", "0206208", "0205609"};
    // The result sets and the value budget of the previous call go first, before any check, so
    // after a failed call LoadResultDataSet cannot hand out old data.
    m_resultSets.clear();
    m_resultValuesLeft = kMaxReplyValues;
    datasetCount = 0;
    // An empty procedure name is reported with the same code as a missing connection.
    if (!Ready(56, procName.isEmpty() ? 0 : 1)) {
        return NotReady(task);
    }
    QByteArray zipped;
    if (procParams) {
        bool zippedOk = false;
        try {
            zippedOk = CompressByMode(Mode(), procParams->SaveToBytes(), zipped);
        } catch (const std::exception &) {
            zippedOk = false;
        }
        if (!zippedOk) {
            SetError(QString::fromLatin1(task.zipParams), QStringLiteral("Zip parameters failed."));
            if (RaiseApplies(56))
                Raise(QStringLiteral("Zip parameters failed."));
            return false;
        }
    }
    TParcel reply;
    if (!Run(
            task,
            [&](TParcel &p) {
                PutDatabase(p);
                p.PutString("StoredProcName", procName);
                if (procParams)
                    p.PutBinary("Parameters", zipped);
                p.PutBoolean("_HasResultDataset", true);
                p.PutBoolean("EnableBCD", EnableBCD);
                p.PutInteger("CommandTimeout", m_taskTimeout);
                p.PutBoolean("IsAdoFormat", true);
                p.PutInteger("IsolationLevel", int(IsolationLevel));
            },
            reply, false))
        return false;
    // Returned parameters replace the contents of procParams. They count as an error if the caller
    // passed none to receive them, or if they cannot be unpacked.
    if (reply.FieldExists("Parameters")) {
        QByteArray bytes;
        const bool loaded = procParams && DecompressByMode(Mode(), reply.GetBinary("Parameters"), bytes) && [&] {
            // The key is saved and set again around Clear, so the parcel has it when the returned
            // bytes are loaded.
            const QByteArray key = procParams->Key();
            procParams->Clear();
            procParams->SetKey(key);
            return procParams->LoadFromText(bytes);
        }();
        if (!loaded) {
            SetError(QStringLiteral("0205611"), QStringLiteral("Decompress the return parameters fail."));
            if (RaiseApplies(56))
                Raise(LastErrorText());
            return false;
        }
    } else {
        // Without returned parameters, the code and text in the reply become the last error, while
        // the call goes on to collect the result sets and returns true.
        SetError(NodeText(reply.GetEncryptedString("ErrorCode")), NodeText(reply.GetEncryptedString("ErrorText")));
    }
    datasetCount = reply.GetInteger("DatasetCount");
    // The sets are kept compressed until LoadResultDataSet asks for one. The loop ends at 4096
    // whatever the node announces: with a count of 5000, indexes 0 to 4095 exist and 4096 is
    // refused there, although datasetCount still says 5000.
    for (int i = 0; i < datasetCount && i < 4096; ++i)
        m_resultSets.append(reply.GetBinary(QByteArray(QByteArray("ResultDataset_") + QByteArray::number(i))));
    return true;
}

bool TDBAccessor::LoadResultDataSet(int index, platform::TDataSet &dataSet)
{
    // Failures in this method are reported by result and last error only; it does not raise, even
    // inside a transaction.
    if (index < 0 || index >= m_resultSets.size()) {
        SetError(QStringLiteral("0205612"), QStringLiteral("No result dataset %1 in the return parcel.").arg(index));
        return false;
    }
    QString tooLarge;
    bool loaded = false;
    try {
        // the result sets of one reply share its bound
        loaded = LoadImage(m_resultSets.at(index), dataSet, tooLarge, &m_resultValuesLeft) && dataSet.Active();
    } catch (const std::exception &) {
        loaded = false;
    }
    // The budget starts at 16000000 values in ExecuteProc. A first set of 1000 records with 10
    // fields leaves 15990000 for the others, and a set refused for its size reports that reason
    // instead of the general text.
    if (!loaded)
        SetError(QStringLiteral("0205612"),
                 tooLarge.isEmpty() ? QStringLiteral("Decompress the return dataset fail.") : tooLarge);
    return loaded;
}

bool TDBAccessor::CreateDataSet(const QString &sql, platform::TDataSet &dataSet)
{
    static const TTask task{61, "0206104", "0206105", "0206106", "0206104"};
    if (!Ready(61, 1)) {
        return NotReady(task);
    }
    TParcel reply;
    if (!Run(
            task,
            [&](TParcel &p) {
                PutDatabase(p);
                p.PutString("SqlCommand", sql);
                p.PutBoolean("EnableBCD", EnableBCD);
                p.PutBoolean("IsAdoFormat", true);
                p.PutInteger("IsolationLevel", int(IsolationLevel));
            },
            reply, true, sql))
        return false;
    bool loaded = false;
    QString tooLarge;
    try {
        // A single image stands alone here, so no shared budget is passed and just the bounds of
        // one image apply.
        loaded = LoadImage(reply.GetBinary("Dataset"), dataSet, tooLarge);
    } catch (const std::exception &) {
        loaded = false;
    }
    if (!loaded) {
        SetError(QStringLiteral("0206107"),
                 tooLarge.isEmpty() ? QStringLiteral("Decompress the return dataset fail.") : tooLarge);
        // Run has already succeeded at this point, so a reply that cannot be unpacked needs its
        // own check for raising.
        if (RaiseApplies(61))
            Raise(LastErrorText());
        return false;
    }
    return true;
}

bool TDBAccessor::WriteData(const platform::TDataSet &dataSet, const QString &tableName, const QString &condition)
{
    static const TTask task{62, "0206205", "0206207", "0206208"};
    // A closed dataset is turned away as not ready. An open one without records is still sent.
    if (!Ready(62, dataSet.Active() ? 1 : 0)) {
        return NotReady(task);
    }
    QByteArray zipped;
    if (!ZipDataSet(dataSet, zipped, 62, "0206209", "Zip source dataset failed."))
        return false;
    TParcel reply;
    return Run(
        task,
        [&](TParcel &p) {
            PutDatabase(p);
            p.PutString("TableName", tableName);
            p.PutBinary("Dataset", zipped);
            // A blank condition is left out of the request instead of being sent as empty text.
            if (!Blank(condition))
                p.PutString("Condition", condition);
            p.PutBoolean("EnableBCD", EnableBCD);
            p.PutBoolean("IsAdoFormat", false);
            p.PutInteger("IsolationLevel", int(IsolationLevel));
        },
        reply, false);
}

bool TDBAccessor::UpdateRecord(const QString &tableName, const QString &filterCondition,
                               const platform::TDataSet &dataSet)
{
    static const TTask task{64, "0206405", "0206407", "0206408"};
    // The dataset must hold exactly one record, the new values for what filterCondition selects;
    // none or several are refused before anything is sent.
    if (!Ready(64, dataSet.Active() && dataSet.RecordCount() == 1 ? 1 : 0)) {
        return NotReady(task);
    }
    QByteArray zipped;
    if (!ZipDataSet(dataSet, zipped, 64, "0206409", "Zip record data failed."))
        return false;
    TParcel reply;
    return Run(
        task,
        [&](TParcel &p) {
            PutDatabase(p);
            p.PutString("TableName", tableName);
            p.PutString("FilterCondition", filterCondition);
            p.PutBinary("RecordData", zipped);
            p.PutBoolean("OldMethodFlag", true);
            p.PutBoolean("EnableBCD", EnableBCD);
            p.PutInteger("IsolationLevel", int(IsolationLevel));
        },
        reply, false);
}

bool TDBAccessor::CommitDelta(const QString &tableName, const QString &keyFieldList, const platform::TDataSet &dataSet,
                              bool withModifiedRows)
{
    static const TTask task{68, "0206806", "0206808", "0206809", nullptr, "Create request parcel failed."};
    // This comes before Ready, so a dataset without changes succeeds even when there is no
    // connection.
    if (!dataSet.Active() || dataSet.RecordCount() == 0)
        return true; // nothing changed: nothing to send
    // Changed rows are matched through the key fields, so a blank key list is refused.
    if (!Ready(68, Blank(keyFieldList) ? 0 : 1)) {
        return NotReady(task);
    }
    QByteArray delta;
    if (!ZipDataSet(dataSet, delta, 68, "0206810", "Zip delta data failed."))
        return false;
    // Every record is a change; none is "modified" apart from it, so no "ModifiedData" goes with it.
    Q_UNUSED(withModifiedRows);
    TParcel reply;
    return Run(
        task,
        [&](TParcel &p) {
            PutDatabase(p);
            p.PutString("TableName", tableName);
            p.PutString("KeyFieldList", keyFieldList);
            p.PutBinary("DeltaData", delta);
            p.PutBoolean("EnableBCD", EnableBCD);
            p.PutBoolean("MatchStrictly", false);
            p.PutInteger("IsolationLevel", int(IsolationLevel));
        },
        reply, false);
}

// ---- transactions --------------------------------------------------------------------------------------------

bool TDBAccessor::Route(THeartbeatRoute &route, const TBalanceTarget &target)
{
    // Both callers hold m_lock here, because Heartbeat copies the route under the same lock. The
    // connection's identity is stored with the address, so a beat builds its header from the
    // values that applied at opening.
    route = THeartbeatRoute{};
    route.identity = TTaskIdentity::Of(*m_connection);
    if (EnableLoadBalance && !target.NodeId.isEmpty()) {
        route.address = target.Address;
        route.port = target.Port;
        route.balanceText = target.BalanceText;
        return true;
    }
    TNodeAddress node;
    // Both callers ignore a failure to resolve the node; Heartbeat later turns away a route whose
    // port is not above 0.
    if (!m_connection->ResolveTaskNode(m_targetNodeId, node))
        return false;
    route.address = node.Address;
    route.port = node.TaskPort;
    return true;
}

bool TDBAccessor::BeginTransaction()
{
    static const TTask task{74, "0207403", "0207404", "0207405"};
    if (!Ready(74)) {
        return NotReady(task);
    }
    TParcel reply;
    if (!Run(
            task,
            [&](TParcel &p) {
                p.PutEncryptedString("DatabaseId", m_targetDatabaseId);
                p.PutInt64("_ConnectionId", m_connection->ConnectionId());
                p.PutInteger("IsolationLevel", int(IsolationLevel));
            },
            reply, false))
        return false;
    m_transSessionId = reply.GetInt64("TransSessionId");
    {
        std::lock_guard lock(m_lock);
        Route(m_transactionRoute, m_transactionTarget);
    }
    // The session id, the route and this time are set before m_inTransaction becomes true, because
    // HeartbeatTick looks at the flag first and then relies on the rest. With an old time, the
    // first tick would send a beat at once.
    m_lastTransactionBeat = m_timings.clock();
    m_inTransaction = true;
    if (!m_connection->InIntraWeb())
        m_timer->SetEnabled(true);
    if (OnCreateTransaction)
        OnCreateTransaction();
    return true;
}

bool TDBAccessor::CommitTransaction()
{
    static const TTask task{75, "0207503", "0207504", "0207505"};
    if (!Ready(75)) {
        return NotReady(task);
    }
    TParcel reply;
    // If the commit fails, the method leaves before any state changes: the transaction still
    // counts as open, its heartbeats go on, and the caller can roll back or try again.
    if (!Run(
            task, [&](TParcel &p) { p.PutInt64("TransSessionId", m_transSessionId); }, reply, false))
        return false;
    m_autoIncFieldValue = reply.FieldExists("AutoIncFieldValue") ? reply.GetInteger("AutoIncFieldValue") : 0;
    m_inTransaction = false;
    m_transSessionId = 0;
    // The transaction and the page query share one timer, so ending one keeps it running if the
    // other is still open.
    m_timer->SetEnabled(m_pageQueryOpen);
    if (OnFreeTransaction)
        OnFreeTransaction();
    return true;
}

bool TDBAccessor::RollbackTransaction()
{
    static const TTask task{76, "0207603", "0207604", "0207605"};
    // Ready(76) also asks for a connection. When that is gone the call returns here with the
    // transaction still marked open, and AbandonTransaction is the way to clear it.
    if (!Ready(76)) {
        return NotReady(task);
    }
    TParcel reply;
    bool ok = false;
    try {
        ok = Run(
            task, [&](TParcel &p) { p.PutInt64("TransSessionId", m_transSessionId); }, reply, false);
    } catch (const EAccessorError &) {
        ok = false; // a rollback never raises
    }
    // Once the rollback was attempted, the transaction is over on this side whatever the node
    // answered. The event below tells of a confirmed rollback only.
    m_inTransaction = false;
    m_transSessionId = 0;
    m_timer->SetEnabled(m_pageQueryOpen);
    if (ok && OnFreeTransaction)
        OnFreeTransaction();
    return ok;
}

void TDBAccessor::AbandonTransaction()
{
    // Nothing is sent and no event fires; the local marks are dropped, so that BeginTransaction is
    // possible again.
    m_inTransaction = false;
    m_transSessionId = 0;
    m_timer->SetEnabled(m_pageQueryOpen);
}

// ---- the heartbeats ------------------------------------------------------------------------------------------

void TDBAccessor::HeartbeatTick()
{
    // A beat goes out on the first tick at or after its interval, so the tick must be clearly
    // shorter than the time the node allows between beats. The two kinds are timed apart and can
    // both fall into one tick.
    const qint64 now = m_timings.clock();
    if (m_inTransaction && now - m_lastTransactionBeat >= m_timings.transactionHeartbeatMs)
        Heartbeat(103, "0210303", "0210304", "0210305");
    if (m_pageQueryOpen && now - m_lastPageQueryBeat >= m_timings.pageQueryHeartbeatMs)
        Heartbeat(104, "0210404", "0210405", "0210406");
}

void TDBAccessor::Heartbeat(int taskId, const char *notReady, const char *invalid, const char *noReply)
{
    THeartbeatRoute route;
    {
        // The route is copied under the lock, so the network call below runs without holding it
        // and a newly opened query can replace the stored route meanwhile.
        std::lock_guard lock(m_lock);
        route = taskId == 103 ? m_transactionRoute : m_pageQueryRoute;
    }
    TUserConnection *connection = m_connection.data();
    // The flag is tested again because the transaction or query may have ended since HeartbeatTick
    // looked. This exit does not touch the time of the last beat, so the next tick tries again.
    const bool ready = !Blank(m_targetNodeId) && connection && connection->Connected() &&
                       (taskId == 103 ? m_inTransaction.load() : m_pageQueryOpen.load()) && route.port > 0;
    if (!ready) {
        HeartbeatError(QString::fromLatin1(notReady), kTaskNotReadyText);
        return;
    }
    TParcel request;
    PutTaskHeader(route.identity, m_targetNodeId, request, taskId);
    if (taskId == 103) {
        request.PutInt64("TransSessionId", m_transSessionId);
    } else {
        request.PutInteger("QueryId", m_queryId);
        request.PutInteger("QuerySessionId", m_querySessionId);
    }
    // The balance text is the one stored at opening; it is empty when the route leads to the
    // configured node.
    if (!route.balanceText.isEmpty())
        request.PutEncryptedString("CKLBString", route.balanceText);
    QByteArray response;
    const bool sent = CommitTaskTo(
        route.address, route.port, request.SaveToFramedText(), response, m_taskTimeout,
        [connection] { return connection->Connected(); }, &connection->Pool());
    (taskId == 103 ? m_lastTransactionBeat : m_lastPageQueryBeat) = m_timings.clock();
    // The time of the beat was noted before the result is looked at, so a failed beat is repeated
    // after a full interval and not on each tick.
    if (!sent) {
        HeartbeatError(QString::fromLatin1(noReply), kTaskNoReplyText);
        return;
    }
    TParcel reply;
    QString code, text;
    switch (ReadTaskReply(response, route.identity.transferKey, reply, code, text)) {
    case TTaskReply::Ok: {
        const auto &event = taskId == 103 ? OnTransactionHeartbeat : OnPageQueryHeartbeat;
        if (event)
            event();
        return;
    }
    case TTaskReply::Invalid: HeartbeatError(QString::fromLatin1(invalid), kTaskInvalidReplyText); return;
    case TTaskReply::Refused:
        HeartbeatError(code, text);
        // A refusal ends the page query on this side, so FetchPage is then turned away as not
        // ready. A refused transaction beat leaves the transaction marked open, and the caller
        // learns its fate from the next task, commit or rollback.
        if (taskId == 104)
            m_pageQueryOpen = false;
        return;
    }
}

// ---- the paged fetch -----------------------------------------------------------------------------------------

bool TDBAccessor::OpenPageQuery(const QString &sql)
{
    static const TTask task{70, "0207004", "0207005", "0207006", "0207004"};
    if (!Ready(70, 1)) {
        return NotReady(task);
    }
    TParcel reply;
    // The flag goes down before the new query is asked for, so no beat or page request uses the
    // earlier ids while they are being replaced. If opening fails, it stays down.
    m_pageQueryOpen = false;
    const bool ok = Run(
        task,
        [&](TParcel &p) {
            PutDatabase(p);
            p.PutString("SQLCommand", sql);
            p.PutBoolean("EnableBCD", EnableBCD);
            p.PutInteger("IsolationLevel", int(IsolationLevel));
        },
        reply, true, sql);
    if (!ok)
        return false;
    m_queryId = reply.GetInteger("QueryId");
    m_querySessionId = reply.GetInteger("QuerySessionId");
    m_pageQueryOpen = true;
    {
        std::lock_guard lock(m_lock);
        Route(m_pageQueryRoute, m_pageQueryTarget);
    }
    if (!m_connection->InIntraWeb()) {
        m_lastPageQueryBeat = m_timings.clock();
        m_timer->SetEnabled(true);
    }
    m_allRecords = reply.GetInteger("AllRecords");
    if (m_allRecords < 0) {
        // no count of records: a reply that cannot be paged through
        ClosePageQuery();
        // The error is set after the close, because a close that fails would put its own code in
        // its place.
        SetError(QString::fromLatin1(task.invalid),
                 QStringLiteral("%1 (AllRecords = %2)").arg(kTaskInvalidReplyText).arg(m_allRecords),
                 TTaskFailure::Invalid);
        return false;
    }
    return true;
}

bool TDBAccessor::FetchPage(int pageSize, int pageNumber, platform::TDataSet &page)
{
    static const TTask task{71, "0207104", "0207105", "0207106"};
    if (!Ready(71)) {
        return NotReady(task);
    }
    TParcel reply;
    if (!Run(
            task,
            [&](TParcel &p) {
                p.PutInteger("QueryId", m_queryId);
                p.PutInteger("QuerySessionId", m_querySessionId);
                p.PutInteger("PageSize", pageSize);
                p.PutInteger("PageNumber", pageNumber);
                p.PutBoolean("EnableBCD", EnableBCD);
            },
            reply, false))
        return false;
    // The page is closed before the data are examined, so after a failure it does not still show
    // the records of the page before. Missing data, failed unpacking and an unreadable image each
    // have their own code.
    page.Close();
    const QByteArray data = reply.GetBinary("PageData");
    if (data.isEmpty()) {
        SetError(QStringLiteral("0207109"), QStringLiteral("Read page data from return parcel failed."));
        return false;
    }
    QByteArray image;
    if (!DecompressByMode(Mode(), data, image)) {
        SetError(QStringLiteral("0207108"), QStringLiteral("Decompress the return data failed."));
        return false;
    }
    QString tooLarge;
    // No budget is passed, so a page is bounded as one image. CreateDataSetByPages checks the sum
    // over the pages itself.
    if (!StreamToDataSet(image, page, nullptr, &tooLarge)) {
        SetError(QStringLiteral("0207107"),
                 tooLarge.isEmpty() ? QStringLiteral("Load dataset from stream failed.") : tooLarge);
        return false;
    }
    return true;
}

bool TDBAccessor::ClosePageQuery()
{
    static const TTask task{73, "0207304", "0207305", "0207306"};
    if (!Ready(73)) {
        return NotReady(task);
    }
    TParcel reply;
    if (!Run(
            task,
            [&](TParcel &p) {
                p.PutInteger("QueryId", m_queryId);
                p.PutInteger("QuerySessionId", m_querySessionId);
            },
            reply, false))
        return false;
    // The flag falls only after the node has confirmed. After a failed close the query still
    // counts as open.
    m_pageQueryOpen = false;
    m_timer->SetEnabled(m_inTransaction);
    return true;
}

void TDBAccessor::CancelFetch()
{
    // Outside a fetch the request is dropped and does not stop the next one. The loop looks at the
    // flag before each page, so a page already on its way is still added to the dataset.
    if (m_fetching)
        m_cancelFetch = true;
}

bool TDBAccessor::CreateDataSetByPages(const QString &sql, int pageSize, platform::TDataSet &dataSet)
{
    const bool raise = RaiseInTransaction && m_inTransaction;
    // The progress event runs during a fetch and may call this method again; a second fetch would
    // overwrite the query ids of the first, so it is refused.
    if (m_fetching) {
        if (raise)
            Raise(QStringLiteral("Method reentrant failed."));
        return false;
    }
    if (pageSize <= 0)
        return false;
    m_fetching = true;
    m_cancelFetch = false;
    // The destructor clears the mark and enables the controls on every way out, exceptions
    // included. Without it, a throw from Raise would leave the accessor refusing each later fetch.
    struct TEnd {
        TDBAccessor &a;
        platform::TDataSet &ds;
        ~TEnd()
        {
            a.m_fetching = false;
            ds.EnableControls();
        }
    } end{*this, dataSet};
    dataSet.DisableControls();
    dataSet.Close();
    if (!dataSet.IndexFieldNames().isEmpty())
        dataSet.SetIndexFieldNames(QString());
    // The parameters serve the page query and, should it find nothing, the query in one piece.
    const QByteArray params = m_params.SaveToBytes(), key = m_params.Key();
    if (!OpenPageQuery(sql)) {
        if (raise)
            Raise(QStringLiteral("Create page query session failed."));
        return false;
    }
    const int all = m_allRecords;
    if (all == 0) {
        ClosePageQuery();
        // Opening the page query used up the parameters, so they are loaded again for the second
        // statement, the key first.
        m_params.SetKey(key);
        m_params.LoadFromText(params);
        // nothing to page through: the query in one piece, which raises only when it failed
        const bool ok = CreateDataSet(sql, dataSet);
        if (!ok && raise)
            Raise(QStringLiteral("Create page query session failed."));
        return ok;
    }
    // 2500 records at 1000 per page give 2 full pages and 1 for the rest, so pages 0, 1 and 2 are
    // fetched. Page numbers start at 0.
    const int pages = all / pageSize + (all % pageSize ? 1 : 0);
    bool ok = true;
    platform::TDataSet page;
    for (int n = 0; n < pages; ++n) {
        if (m_cancelFetch || !Connected()) {
            ok = false;
            break;
        }
        if (!FetchPage(pageSize, n, page)) {
            ok = false;
            break;
        }
        // Every page has the fields of the first: the dataset the first page made takes each record into every
        // one of its columns.
        if (dataSet.Active() && !SameFields(dataSet, page)) {
            SetError(QStringLiteral("0207107"),
                     QStringLiteral("查询结果无法读入：第 %1 页的字段与第 1 页不同").arg(n + 1));
            ok = false;
            break;
        }
        // The pages of one query together hold what one reply may: the records the node announces, and those
        // that came, each as wide as the dataset they go into, within kMaxReplyValues values.
        const qint64 records = std::max<qint64>(all, qint64(dataSet.RecordCount()) + page.RecordCount());
        const qint64 width = std::max(page.FieldCount(), dataSet.Active() ? dataSet.FieldCount() : 0);
        // With 1000000 announced records of 20 fields the product is 20000000, above 16000000, so
        // the fetch stops after the first page came and before any of it is copied.
        if (records * width > kMaxReplyValues) {
            SetError(QStringLiteral("0207107"),
                     QStringLiteral("查询结果过大：%1 条记录、%2 个字段，超过一次可读入的 %3 个值")
                         .arg(records)
                         .arg(width)
                         .arg(kMaxReplyValues));
            ok = false;
            break;
        }
        // The first page brings the structure along with its records; later pages add records
        // only, which is why their fields were compared above.
        if (!dataSet.Active()) {
            if (!CopyDataSet(page, dataSet)) {
                ok = false;
                break;
            }
        } else {
            dataSet.CopyRecordsFrom(page);
        }
        // The event gets the total first, then the pages done, starting at 1: for three pages (3,
        // 1), (3, 2), (3, 3).
        if (OnDatasetFetchProgress)
            OnDatasetFetchProgress(pages, n + 1);
        WaitWithMessages(m_timings.pagePauseMs);
    }
    // the failure that stopped the fetch stays the one reported, whatever the close says
    const QString code = ok ? QString() : LastErrorCode(), text = ok ? QString() : LastErrorText();
    // The kind is read before the close, since a close that succeeds resets it to None.
    const TTaskFailure kind = LastFailure();
    ClosePageQuery();
    if (!code.isEmpty())
        SetError(code, text, kind);
    // A fetch that stopped midway leaves the pages that arrived in the dataset, so callers must
    // check the result before they use the records.
    if (dataSet.Active())
        dataSet.First();
    if (!ok && raise)
        Raise(QStringLiteral("Read large dataset from remote failed."));
    return ok;
}

// ---- the pool ------------------------------------------------------------------------------------------------

TDBAPool::TDBAPool(QObject *parent) : QObject(parent) {}

TDBAPool::~TDBAPool() = default;

bool TDBAPool::SetMinObjects(int value)
{
    // An unchanged value is accepted even while accessors are lent out; a real change is refused
    // then, because it rebuilds the slots and would destroy them.
    if (value == m_minObjects)
        return true;
    if (value < 1 || value > 16)
        return RefuseValue(QStringLiteral("Invalid value! (1-16 be allowed)"));
    if (m_lent > 0)
        return RefuseValue(QStringLiteral("Can not change this property when objects have be allocated."));
    m_minObjects = value;
    m_slots.clear();
    m_slots.resize(size_t(value));
    for (size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i].Accessor = std::make_unique<TDBAccessor>();
        m_slots[i].Accessor->Tag = int(i);
    }
    // The upper limit follows a higher minimum: with a maximum of 4, setting the minimum to 6
    // makes both 6.
    if (m_maxObjects < m_minObjects)
        m_maxObjects = m_minObjects;
    return true;
}

bool TDBAPool::SetMaxObjects(int value)
{
    if (value == m_maxObjects)
        return true;
    if (value < 1 || value > 64)
        return RefuseValue(QStringLiteral("Invalid value! (1-64 be allowed)"));
    // To lower both limits, set the minimum first; a maximum below the current minimum is refused.
    if (value < m_minObjects)
        return RefuseValue(QStringLiteral("Invalid value! (MaxObjects must be higher than MinObjects)"));
    if (m_lent > 0)
        return RefuseValue(QStringLiteral("Can not change this property when objects have be allocated."));
    m_maxObjects = value;
    return true;
}

TDBAccessor *TDBAPool::Acquire()
{
    // At the limit the caller gets a null pointer at once; there is no waiting for a release.
    if (m_lent >= m_maxObjects)
        return nullptr;
    size_t index = m_slots.size();
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (!m_slots[i].InUse) {
            index = i;
            break;
        }
    if (index == m_slots.size())
        m_slots.emplace_back();
    TSlot &slot = m_slots[index];
    // Each loan gets a new accessor, so errors, parameters or queued requests of an earlier
    // borrower do not carry over. The pool stays the owner, and the pointer is good until Release.
    slot.Accessor = std::make_unique<TDBAccessor>();
    slot.Accessor->Tag = int(index);
    slot.InUse = true;
    ++m_lent;
    return slot.Accessor.get();
}

void TDBAPool::Release(TDBAccessor *accessor)
{
    if (!accessor)
        return;
    // Tag holds the slot index that Acquire gave, so borrowers must leave it alone. If it is
    // changed, the comparison below fails, Release does nothing and the slot stays lent.
    const int index = accessor->Tag;
    if (index < 0 || index >= int(m_slots.size()) || m_slots[size_t(index)].Accessor.get() != accessor ||
        !m_slots[size_t(index)].InUse)
        return;
    m_slots[size_t(index)].InUse = false;
    m_slots[size_t(index)].Accessor.reset();
    --m_lent;
    // Only free slots at the end are removed, because removing one in the middle would shift the
    // indexes that lent accessors carry. With slots 0 to 2 lent, releasing 1 keeps all three;
    // releasing 2 then removes 2 and 1.
    while (!m_slots.empty() && !m_slots.back().InUse)
        m_slots.pop_back();
}

} // namespace senvara::middleware
