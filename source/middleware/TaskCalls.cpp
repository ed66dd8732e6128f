#include "middleware/TaskCalls.h"

#include "middleware/Parcel.h"
#include "middleware/Sockets.h"
#include "middleware/UserConnection.h"
#include "platform/core/AnsiText.h"

namespace senvara::middleware {

void PutTaskHeader(TUserConnection &connection, const QString &targetNodeId, TParcel &parcel, int taskId)
{
    parcel.SetKey(platform::ToGbk(connection.TransferKey()));
    parcel.PutEncryptedString("SystemFlag", QStringLiteral("Task_Request"));
    if (connection.LoggedIn()) {
        parcel.PutEncryptedString("RequestUserId", connection.UserId() + QLatin1Char('@') + connection.UserNodeId());
        const bool ownNode = targetNodeId.compare(connection.UserNodeId(), Qt::CaseInsensitive) == 0;
        parcel.PutInt64("SessionId", ownNode ? connection.SessionId() : connection.PublicSessionId());
    } else {
        parcel.PutEncryptedString("RequestUserId", connection.UserId() + QStringLiteral("@Abs_Root_Node"));
        parcel.PutEncryptedString("_Admin_Id", connection.UserId());
        parcel.PutEncryptedString("_Admin_Password", connection.UserPassword());
    }
    parcel.PutInteger("TaskId", taskId);
}

bool CommitTask(TUserConnection &connection, const QString &targetNodeId, TParcel &parcel, QByteArray &response,
                int timeoutSeconds)
{
    TNodeAddress node;
    if (!connection.ResolveTaskNode(targetNodeId, node))
        return false;
    return CommitTaskTo(
        node.Address, node.TaskPort, parcel.SaveToFramedText(), response, timeoutSeconds,
        [&connection] { return connection.Connected(); }, &connection.Pool());
}

bool CommitBlockTask(TUserConnection &connection, const std::function<bool()> &cancelled, const QString &address,
                     QString &errorText, QByteArray &response, TParcel &parcel, int port,
                     const TBlockTaskOptions &options)
{
    errorText = QStringLiteral("Commit file block task failed.");
    const auto stopped = [&] { return !connection.Connected() || (cancelled && cancelled()); };
    TSocketPool &pool = connection.Pool();
    for (int attempt = 0; attempt < options.maxAttempts && !(cancelled && cancelled()); ++attempt) {
        const int socket = pool.Acquire(address, port, 8);
        if (socket < 0) {
            errorText = QStringLiteral("Allocate socket failed.");
            return false;
        }
        const char *frame = parcel.FrameInPlace();
        TExchangeOptions exchange;
        exchange.timeoutSeconds = options.timeoutSeconds;
        exchange.firstByteLimitMs = options.firstByteLimitMs;
        exchange.keepGoing = [&] { return !stopped(); };
        switch (ExchangeFrames(socket, QByteArrayView(frame, parcel.FramedLength()), response, exchange)) {
        case TExchangeResult::Ok:
            errorText.clear();
            pool.Release(socket);
            return true;
        case TExchangeResult::SendError: errorText = QStringLiteral("Socket error on send request."); break;
        case TExchangeResult::SendTimeout: errorText = QStringLiteral("Send request timeout."); break;
        case TExchangeResult::ReceiveError: errorText = QStringLiteral("Socket error on receive response."); break;
        case TExchangeResult::BadLength: errorText = QStringLiteral("Response packet length invalid."); break;
        case TExchangeResult::ReceiveTimeout: errorText = QStringLiteral("Receive task response timeout."); break;
        }
        pool.ReleaseAndClose(socket);
    }
    return false;
}

} // namespace senvara::middleware
