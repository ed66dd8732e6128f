#pragma once
// Tasks: one request parcel to a node's task port and one reply parcel back, over a pooled connection.
//
// Every task request starts with the same header, in this order (enc: an encrypted string field):
//   "SystemFlag" enc "Task_Request"
//   "RequestUserId" enc  user id + "@" + user node id when logged in, else user id + "@Abs_Root_Node"
//   "SessionId" Int64    only when logged in: the own session for the user node, else the public one
//   "_Admin_Id", "_Admin_Password" enc   only when not logged in: the user id and password
//   "TaskId" Integer
// The reply carries "ProcessResult" and, when it is false, "ErrorCode" and "ErrorText" (enc).
#include <QByteArray>
#include <QString>
#include <functional>

namespace senvara::middleware {

class TParcel;
class TUserConnection;

// What the header of a task takes from a connection, copied on the owner's thread so that a worker or timer
// thread builds its requests without reading the connection while it changes.
struct TTaskIdentity {
    QByteArray transferKey; // GBK bytes
    QString userId, userPassword, userNodeId, compressMode;
    qint64 sessionId = 0, publicSessionId = 0;
    bool loggedIn = false;
    static TTaskIdentity Of(const TUserConnection &connection);
};

// Keys parcel with the connection's transfer key and puts the header for a task to targetNodeId.
void PutTaskHeader(TUserConnection &connection, const QString &targetNodeId, TParcel &parcel, int taskId);
void PutTaskHeader(const TTaskIdentity &identity, const QString &targetNodeId, TParcel &parcel, int taskId);
// The header without its "TaskId" (the block tasks put their file fields before it).
void PutTaskHeaderFields(const TTaskIdentity &identity, const QString &targetNodeId, TParcel &parcel);

// The texts of a task's own failures.
inline const QString kTaskNotReadyText = QStringLiteral("System not ready to commit task.");
inline const QString kTaskInvalidReplyText = QStringLiteral("The response message is invalid.");
inline const QString kTaskNoReplyText = QStringLiteral("Communication error on commit task.");

// A text a node sent to be shown or kept (an error text, a login's refusal), cut to kMaxNodeTextLength
// characters: a reply of megabytes of text would only freeze the box that shows it.
inline constexpr qsizetype kMaxNodeTextLength = 2000;
QString NodeText(const QString &text);
// What is kept of a reply to look at later: the hex text of its first kKeptReplyBytes bytes (the whole reply
// as hex would cost four times its size).
inline constexpr qsizetype kKeptReplyBytes = 4096;
QString KeptReplyText(const QByteArray &reply);

// How a task's reply reads: "ProcessResult" true (Ok) or false (Refused: errorCode and errorText from the
// enciphered "ErrorCode" and "ErrorText", as NodeText keeps them), or a reply without fields or not a parcel at
// all (Invalid).
enum class TTaskReply { Ok, Refused, Invalid };
TTaskReply ReadTaskReply(const QByteArray &bytes, const QByteArray &key, TParcel &reply, QString &errorCode,
                         QString &errorText);

// Sends parcel (already holding its header and fields) to targetNodeId and waits for the reply, whose byte form
// lands in response. False when the node cannot be located, no connection is to be had, or the exchange fails
// (or the connection drops meanwhile). Blocks the calling thread.
bool CommitTask(TUserConnection &connection, const QString &targetNodeId, TParcel &parcel, QByteArray &response,
                int timeoutSeconds);

// The exchange of a file block, framed in place from parcel's block, to address:port. A failed attempt is
// retried on a fresh connection, at most maxAttempts times; a cancelled transfer or no connection at all ends
// at once. errorText tells the last failure ("Allocate socket failed.", "Socket error on send request.",
// "Send request timeout.", "Receive task response timeout.", "Socket error on receive response.",
// "Response packet length invalid."), empty on success. An attempt that receives no byte within
// firstByteLimitMs ends as a time-out.
struct TBlockTaskOptions {
    int timeoutSeconds = 120;
    int maxAttempts = 5;
    int firstByteLimitMs = 8000;
};
bool CommitBlockTask(TUserConnection &connection, const std::function<bool()> &cancelled, const QString &address,
                     QString &errorText, QByteArray &response, TParcel &parcel, int port,
                     const TBlockTaskOptions &options = {});

} // namespace senvara::middleware
