/*
 * Builds the header of a task request, runs the exchange with a node and sorts the reply into
 * accepted, refused or unreadable. A caller puts the header, adds its own fields and hands the
 * parcel to CommitTask, which finds the node through the connection, or to CommitBlockTask, which
 * is given an address and port. Both use sockets of the connection's pool and watch its state
 * while they wait. ReadTaskReply then needs the transfer key again to read what came back.
 */
#include "middleware/TaskCalls.h"

#include "middleware/Parcel.h"
#include "middleware/Sockets.h"
#include "middleware/UserConnection.h"
#include "platform/core/AnsiText.h"

namespace senvara::middleware {

TTaskIdentity TTaskIdentity::Of(const TUserConnection &connection)
{
    TTaskIdentity id;
    id.transferKey = platform::ToGbk(connection.TransferKey());
    id.userId = connection.UserId();
    id.userPassword = connection.UserPassword();
    id.userNodeId = connection.UserNodeId();
    id.compressMode = connection.CompressMode();
    id.sessionId = connection.SessionId();
    id.publicSessionId = connection.PublicSessionId();
    id.loggedIn = connection.LoggedIn();
    return id;
}

void PutTaskHeaderFields(const TTaskIdentity &identity, const QString &targetNodeId, TParcel &parcel)
{
    // The key comes before the first encrypted field, which is enciphered with it.
    parcel.SetKey(identity.transferKey);
    parcel.PutEncryptedString("SystemFlag", QStringLiteral("Task_Request"));
    if (identity.loggedIn) {
        parcel.PutEncryptedString("RequestUserId", identity.userId + QLatin1Char('@') + identity.userNodeId);
        // Case is ignored: with the user node "N1", a task to "n1" carries the own session id and
        // one to "N2" the public one.
        const bool ownNode = targetNodeId.compare(identity.userNodeId, Qt::CaseInsensitive) == 0;
        parcel.PutInt64("SessionId", ownNode ? identity.sessionId : identity.publicSessionId);
    } else {
        // No session exists yet, so each request names and proves its user by id and password.
        parcel.PutEncryptedString("RequestUserId", identity.userId + QStringLiteral("@Abs_Root_Node"));
        parcel.PutEncryptedString("_Admin_Id", identity.userId);
        parcel.PutEncryptedString("_Admin_Password", identity.userPassword);
    }
}

void PutTaskHeader(const TTaskIdentity &identity, const QString &targetNodeId, TParcel &parcel, int taskId)
{
    PutTaskHeaderFields(identity, targetNodeId, parcel);
    parcel.PutInteger("TaskId", taskId);
}

void PutTaskHeader(TUserConnection &connection, const QString &targetNodeId, TParcel &parcel, int taskId)
{
    PutTaskHeader(TTaskIdentity::Of(connection), targetNodeId, parcel, taskId);
}

QString NodeText(const QString &text)
{
    // Lengths count UTF-16 units: 2000 pass unchanged, while 2001 become the first 2000 plus the
    // ellipsis.
    if (text.size() <= kMaxNodeTextLength)
        return text;
    return text.left(kMaxNodeTextLength) + QStringLiteral("…");
}

QString KeptReplyText(const QByteArray &reply)
{
    // Two hex digits a byte, so at most 8192 characters; an empty reply gives an empty text.
    return QString::fromLatin1(reply.left(kKeptReplyBytes).toHex());
}

TTaskReply ReadTaskReply(const QByteArray &bytes, const QByteArray &key, TParcel &reply, QString &errorCode,
                         QString &errorText)
{
    reply.Clear();
    reply.SetKey(key);
    // Only a refused reply writes errorCode and errorText; after Ok or Invalid they hold whatever
    // the caller had in them.
    if (!reply.LoadFromText(bytes) || reply.Count() == 0)
        return TTaskReply::Invalid;
    if (reply.GetBoolean("ProcessResult"))
        return TTaskReply::Ok;
    errorCode = NodeText(reply.GetEncryptedString("ErrorCode"));
    errorText = NodeText(reply.GetEncryptedString("ErrorText"));
    return TTaskReply::Refused;
}

bool CommitTask(TUserConnection &connection, const QString &targetNodeId, TParcel &parcel, QByteArray &response,
                int timeoutSeconds)
{
    TNodeAddress node;
    if (!connection.ResolveTaskNode(targetNodeId, node))
        return false;
    // The lambda refers to the connection, which must therefore outlive this blocking call.
    return CommitTaskTo(
        node.Address, node.TaskPort, parcel.SaveToFramedText(), response, timeoutSeconds,
        [&connection] { return connection.Connected(); }, &connection.Pool());
}

bool CommitBlockTask(TUserConnection &connection, const std::function<bool()> &cancelled, const QString &address,
                     QString &errorText, QByteArray &response, TParcel &parcel, int port,
                     const TBlockTaskOptions &options)
{
    // This text remains when no attempt is made at all, for instance when the transfer is
    // cancelled beforehand.
    errorText = QStringLiteral("Commit file block task failed.");
    // The cancelled function may be empty; calling an empty std::function throws, so it is tested
    // first.
    const auto stopped = [&] { return !connection.Connected() || (cancelled && cancelled()); };
    TSocketPool &pool = connection.Pool();
    for (int attempt = 0; attempt < options.maxAttempts && !(cancelled && cancelled()); ++attempt) {
        const int socket = pool.Acquire(address, port, 8);
        if (socket < 0) {
            errorText = QStringLiteral("Allocate socket failed.");
            return false;
        }
        // The frame lies inside the parcel's own block, so the parcel must stay unchanged until
        // the exchange returns. Each attempt frames the same parcel again.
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
        // A failed exchange may leave half a request or a late reply on the stream. The socket is
        // closed so that its next user cannot take those bytes for its own reply.
        pool.ReleaseAndClose(socket);
    }
    return false;
}

} // namespace senvara::middleware
