/*
 * Brings a lost user connection back from a timer, and runs two node tasks: fetching the list of
 * online users and removing one. The reconnector's timer calls Tick, which asks the owner,
 * connects, logs in and then restarts the timer. The two tasks share one path: check readiness,
 * build a parcel, commit it, read the reply with the request's key, then fire a success or fail
 * event. Their failures go through Fail, which records code and text before the handler runs.
 */
#include "middleware/Reconnector.h"

#include "middleware/Compression.h"
#include "middleware/DataSetImage.h"
#include "middleware/Parcel.h"
#include "middleware/SystemHelpers.h"
#include "middleware/TaskCalls.h"
#include "middleware/UserConnection.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"

namespace senvara::middleware {

TReconnector::TReconnector(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, platform::Guarded([this] { Tick(); }));
}

TReconnector::~TReconnector()
{
    // Handlers are dropped and the timer is cut off first, so nothing calls back into an owner
    // while this object goes down.
    OnNeedReconnect = nullptr;
    OnReconnectSuccess = OnReconnectFail = OnReloginSuccess = OnReloginFail = nullptr;
    m_timer.stop();
    m_timer.disconnect();
}

// On a running timer QTimer applies the new interval at once and counts it from now.
void TReconnector::SetRetryInterval(int ms)
{
    m_interval = ms;
    m_timer.setInterval(ms);
}

void TReconnector::Start()
{
    m_timer.start();
}

void TReconnector::Stop()
{
    m_timer.stop();
}

// A healthy or absent connection returns early with the timer still running, so the next look
// follows by itself. Otherwise the timer rests for the whole attempt and is started again at the
// end.
void TReconnector::Tick()
{
    TUserConnection *connection = m_connection.data();
    // a connection that is up but no longer logged in (a re-login that failed) is tried again too
    if (!connection || (connection->Connected() && connection->LoggedIn()))
        return;
    // The owner's question, the wait below and the connection calls can outlast the interval or
    // handle events; a running timer could then enter Tick a second time.
    m_timer.stop();
    bool reconnect = true, relogin = true;
    if (OnNeedReconnect)
        OnNeedReconnect(reconnect, relogin);
    // Events are handled during this wait, so the connection may be destroyed in it. The QPointer
    // then turns null, which is why m_connection is tested again before each use of the raw
    // pointer.
    WaitWithMessages(100);
    if (reconnect && m_connection) {
        // The connection's own handlers are copied and cleared so that the outcome of this attempt
        // is reported through the reconnector's events instead. They go back only after the event
        // has run, so a handler that the event itself assigns here is overwritten.
        const auto success = connection->OnConnectSuccess, fail = connection->OnConnectFail;
        connection->OnConnectSuccess = nullptr;
        connection->OnConnectFail = nullptr;
        const bool ok = connection->Connect();
        const auto &event = ok ? OnReconnectSuccess : OnReconnectFail;
        if (event)
            event();
        if (m_connection) {
            connection->OnConnectSuccess = success;
            connection->OnConnectFail = fail;
        }
    }
    // This depends only on the relogin answer: the login is tried even when the connect step was
    // declined or failed.
    if (relogin && m_connection) {
        const auto success = connection->OnLoginSuccess, fail = connection->OnLoginFail;
        connection->OnLoginSuccess = nullptr;
        connection->OnLoginFail = nullptr;
        const bool ok = connection->Login();
        const auto &event = ok ? OnReloginSuccess : OnReloginFail;
        if (event)
            event();
        if (m_connection) {
            connection->OnLoginSuccess = success;
            connection->OnLoginFail = fail;
        }
    }
    // Again whatever the handlers did: an owner that wants no more attempts answers both questions false.
    m_timer.start();
}

// ---- online users --------------------------------------------------------------------------------------------

TUserManage::TUserManage(QObject *parent) : TTaskClient(parent) {}

TUserManage::~TUserManage()
{
    for (auto *event : {&OnFetchUserListSuccess, &OnFetchUserListFail, &OnRemoveUserSuccess, &OnRemoveUserFail,
                        &OnAddUserSuccess, &OnAddUserFail, &OnUpdateUserSuccess, &OnUpdateUserFail})
        *event = nullptr;
}

// Code and text are stored before the event so that its handler can read them. The constant false
// lets callers fail with a single return statement. A later success leaves the stored values as
// they are.
bool TUserManage::Fail(const QString &code, const QString &text, const std::function<void()> &event)
{
    m_lastErrorCode = code;
    m_lastErrorText = text;
    if (event)
        event();
    return false;
}

bool TUserManage::FetchUserList(platform::TDataSet &dataSet)
{
    // Cleared before the first possible failure, so a refusal from an earlier fetch cannot be
    // taken for this one's.
    m_lastRefusal.clear();
    TUserConnection *connection = m_connection.data();
    if (m_targetNodeId.trimmed().isEmpty() || !connection || !connection->Connected())
        return Fail(QStringLiteral("0200102"), kTaskNotReadyText, OnFetchUserListFail);
    TParcel request;
    PutTaskHeader(*connection, m_targetNodeId, request, 1);
    QByteArray response;
    if (!CommitTask(*connection, m_targetNodeId, request, response, m_taskTimeout))
        return Fail(QStringLiteral("0200104"), kTaskNoReplyText, OnFetchUserListFail);
    m_lastReply = KeptReplyText(response);
    TParcel reply;
    QString code, text;
    // A refusal passes on the code and text read from the reply; the other failures use codes
    // fixed here.
    switch (ReadTaskReply(response, request.Key(), reply, code, text)) {
    case TTaskReply::Invalid: return Fail(QStringLiteral("0200103"), kTaskInvalidReplyText, OnFetchUserListFail);
    case TTaskReply::Refused: return Fail(code, text, OnFetchUserListFail);
    case TTaskReply::Ok: break;
    }
    QByteArray image;
    QString tooLarge;
    // Decompression comes first and short-circuits, so tooLarge stays empty when it fails. Only a
    // text set by StreamToDataSet replaces the general message, while the code is 0200105 in both
    // cases.
    if (!DecompressByMode(connection->CompressMode(), reply.GetBinary("UserList"), image) ||
        !StreamToDataSet(image, dataSet, nullptr, &tooLarge)) {
        m_lastRefusal = tooLarge;
        return Fail(QStringLiteral("0200105"),
                    tooLarge.isEmpty() ? QStringLiteral("Decompress the return dataset fail.") : tooLarge,
                    OnFetchUserListFail);
    }
    if (OnFetchUserListSuccess)
        OnFetchUserListSuccess();
    return true;
}

// Follows the same steps as FetchUserList with its own error codes, but success needs no more than
// an accepted reply, as no data is unpacked.
bool TUserManage::RemoveUser(const QString &userId)
{
    TUserConnection *connection = m_connection.data();
    if (m_targetNodeId.trimmed().isEmpty() || !connection || !connection->Connected())
        return Fail(QStringLiteral("0200403"), kTaskNotReadyText, OnRemoveUserFail);
    TParcel request;
    PutTaskHeader(*connection, m_targetNodeId, request, 4);
    request.PutEncryptedString("UserId", userId);
    QByteArray response;
    if (!CommitTask(*connection, m_targetNodeId, request, response, m_taskTimeout))
        return Fail(QStringLiteral("0200405"), kTaskNoReplyText, OnRemoveUserFail);
    TParcel reply;
    QString code, text;
    switch (ReadTaskReply(response, request.Key(), reply, code, text)) {
    case TTaskReply::Invalid: return Fail(QStringLiteral("0200404"), kTaskInvalidReplyText, OnRemoveUserFail);
    case TTaskReply::Refused: return Fail(code, text, OnRemoveUserFail);
    case TTaskReply::Ok: break;
    }
    if (OnRemoveUserSuccess)
        OnRemoveUserSuccess();
    return true;
}

} // namespace senvara::middleware
