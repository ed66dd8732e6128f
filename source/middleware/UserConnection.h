#pragma once
// One client's presence on a middleware node server: it finds the user node through the root node
// (addressing), holds a long-lived message connection to it, checks in a handshake that the server knows the
// transfer key, logs the user in, keeps the session alive with heartbeats, keeps the table of the nodes of the
// root's tree and, on request, a table of node loads, and logs out.
//
// Requests go out through a queue of 64 parcels and a send thread; replies and notices come in through a
// receive thread and a queue of 512 parcels and at most kResponseBytes bytes (what a node sends while the
// owner's thread waits in a task cannot pile up), and are handled on the owner's thread, 50 ms after the first
// one arrives. A reply that finds the queue full is dropped. Tasks (TaskCalls.h) use the connection's keys, sessions
// and addressing over pooled sockets.
//
// Connect, Login, Logout and Disconnect run on the owner's (the window's) thread and keep it processing events
// while they wait.
//
// LastErrorCode / LastErrorText:
//   "01001" "Invalid properties of userconnection component." (also without a transfer key; or the server's
//           reason for refusing a login)
//   "01002" "Addressing user node failed."
//   "01003" "Timeout on connecting to user node server." (no connection, or no handshake, within the time)
//   "01004" "Exception on connecting to user node server."
//   "01005" "The server did not prove the transfer key."
//   "02001" "Not connected before user login."    "02002" "Generate login request failed."
//   "02003" "Login timeout."                       "02004" "Request queue full."
#include "middleware/NodeLists.h"
#include "middleware/Parcel.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace senvara::middleware {

class TMessageSocket;
class TSocketPool;
class TThreadTimer;

// Where a node is reached.
struct TNodeAddress {
    QString Address = QStringLiteral("0.0.0.0");
    int WsPort = 0;
    int WebPort = 0;
    int TaskPort = 0;
    int MsgPort = 0;
};

// A queue of parcels it owns, of fixed capacity in parcels and, with maxBytes, in the bytes their blocks hold,
// safe between threads.
class TParcelQueue {
public:
    explicit TParcelQueue(int capacity, qsizetype maxBytes = 0) : m_capacity(capacity), m_maxBytes(maxBytes) {}
    // False (and the parcel is freed) when the queue is full: every slot taken, or the parcel's block would pass
    // maxBytes (a parcel always fits an empty queue).
    bool Push(std::unique_ptr<TParcel> parcel);
    std::unique_ptr<TParcel> Pop();
    // Waits up to ms for a parcel.
    std::unique_ptr<TParcel> PopWait(int ms);
    void Reset();
    int Size() const;
    qsizetype Bytes() const;
    int Capacity() const { return m_capacity; }

private:
    const int m_capacity;
    const qsizetype m_maxBytes;
    qsizetype m_bytes = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<std::unique_ptr<TParcel>> m_items;
};

// The waits of the connection; the defaults are those of the protocol.
struct TConnectionTimings {
    int connectMs = 30000;      // the message socket must connect within
    int handshakeMs = 30000;    // then the server's handshake must arrive within
    int loginMs = 15000;        // the login reply
    int logoutMs = 10000;       // the logout reply
    int pollMs = 2000;          // the heartbeat and load-query poll
    int dispatchMs = 50;        // from the first queued reply to its handling
    int cleanupMs = 50;         // from a disconnection to the clean-up
    int addressingSeconds = 45; // an addressing request to the root node
};

class TUserConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int kRequestSlots = 64;
    static constexpr int kResponseSlots = 512;
    // Twice the largest frame: the queue of replies holds one of any size and never much more.
    static constexpr qsizetype kResponseBytes = qsizetype(2) * kMaxFrameLength;

    explicit TUserConnection(QObject *parent = nullptr);
    ~TUserConnection() override;

    // ---- properties: a refused value shows a box captioned "Invalid", keeps the old value, returns false ----
    // The key of every encrypted field; by default the installation's transfer key from the settings, empty
    // when none is set (Connect then refuses with "01001"). There is no built-in key. A key whose GBK form is
    // longer than the cipher takes (56 bytes) is refused like a blank one, from the settings as well.
    const QString &TransferKey() const { return m_transferKey; }
    bool SetTransferKey(const QString &value);
    // No key: nothing is enciphered with a key meant for another node, and Connect refuses ("01001").
    void ClearTransferKey() { m_transferKey.clear(); }
    // Not blank, and no longer than the cipher takes.
    static bool UsableTransferKey(const QString &key);
    const QString &RootNodeId() const { return m_rootNodeId; }
    bool SetRootNodeId(const QString &value);
    const QString &RootNodeAddress() const { return m_rootNodeAddress; }
    bool SetRootNodeAddress(const QString &value);
    int RootNodeAddressingPort() const { return m_rootNodeAddressingPort; }
    bool SetRootNodeAddressingPort(int value);
    const QString &StandbyRootNodeAddress() const { return m_standbyRootNodeAddress; }
    bool SetStandbyRootNodeAddress(const QString &value);
    int StandbyRootNodeAddressingPort() const { return m_standbyRootNodeAddressingPort; }
    bool SetStandbyRootNodeAddressingPort(int value);
    const QString &UserNodeId() const { return m_userNodeId; }
    bool SetUserNodeId(const QString &value);
    const QString &UserNodeAddress() const { return m_userNodeAddress; }
    bool SetUserNodeAddress(const QString &value);
    int UserNodeMsgPort() const { return m_userNodeMsgPort; }
    bool SetUserNodeMsgPort(int value);
    int UserNodeTaskPort() const { return m_userNodeTaskPort; }
    bool SetUserNodeTaskPort(int value);
    bool InIntraWeb() const { return m_inIntraWeb; }
    void SetInIntraWeb(bool value) { m_inIntraWeb = value; }
    int UserHeartbeatInterval() const { return m_userHeartbeatInterval; }
    bool SetUserHeartbeatInterval(int seconds);
    const QString &UserId() const { return m_userId; }
    void SetUserId(const QString &value);
    const QString &UserPassword() const { return m_userPassword; }
    void SetUserPassword(const QString &value);
    bool BalanceQueryEnabled() const { return m_balanceQueryEnabled; }
    void SetBalanceQueryEnabled(bool value) { m_balanceQueryEnabled = value; }
    int BalanceQueryInterval() const { return m_balanceQueryInterval; }
    void SetBalanceQueryInterval(int seconds) { m_balanceQueryInterval = seconds; }
    // A server must prove in its handshake that it knows the transfer key; on by default. Off, a handshake
    // without the proof is accepted (a proof that is present is always checked).
    bool RequireServerProof() const { return m_requireServerProof; }
    void SetRequireServerProof(bool value) { m_requireServerProof = value; }

    // ---- operations ----
    bool Connect();
    bool Login();
    bool Logout();
    bool Disconnect();
    bool SendHeartbeat();
    bool SendHandshakeQuery();
    bool SendBalanceQuery();
    // Asks the root node where a node is (an addressing request to its addressing port).
    bool AddressNode(const QString &nodeId, TNodeAddress &out);
    // Where a task to a node goes: the own node, the root, or a node of the root's tree (node table, else
    // addressing).
    bool ResolveTaskNode(const QString &nodeId, TNodeAddress &out);
    // The load-table entry with the lowest load; all empty or 0 when there is none or balance queries are off.
    void GetBestNode(QString &nodeId, QString &address, QString &balanceText, int &port, int &value) const;
    // The poll of the timer thread: a heartbeat (or, not logged in, a handshake query) when the heartbeat
    // interval less 10 seconds has passed, else a load query when due.
    void Poll();

    bool PushRequest(std::unique_ptr<TParcel> parcel);
    std::unique_ptr<TParcel> PopRequest();
    bool PushResponse(std::unique_ptr<TParcel> parcel);
    std::unique_ptr<TParcel> PopResponse();
    int QueuedRequests() const { return m_requests.Size(); }
    int QueuedResponses() const { return m_responses.Size(); }
    qsizetype QueuedResponseBytes() const { return m_responses.Bytes(); }
    // Replies dropped because the queue was full.
    int DroppedResponses() const { return m_droppedResponses.load(); }

    // Node list ("NodeId TAB NodeName TAB NodeType TAB NodeAddress TAB MsgPort TAB TaskPort" CR …) with its
    // port list ("WebPort TAB WsPort" CR …) merged into the node table. The table holds at most kMaxNodes nodes
    // (NodeLists.h): a list of more lines, or one whose new nodes would take the table beyond, is refused whole
    // (false, the table as it was, error "01006"); so is a node that joins a full table.
    bool MergeNodeList(const QString &nodeList, const QString &portList);
    // The load table replaced by the lines of a balance list; one of more than kMaxNodes lines is refused
    // (false, the table as it was, error "01006").
    bool LoadBalanceList(const QString &balanceList);

    // ---- state ----
    bool Connected() const { return m_connected.load(); }
    bool LoggedIn() const { return m_loggedIn.load(); }
    qint64 ConnectionId() const { return m_connectionId.load(); }
    qint64 SessionId() const { return m_sessionId.load(); }
    qint64 PublicSessionId() const { return m_publicSessionId.load(); }
    const QString &CompressMode() const { return m_compressMode; }
    const QString &UserNodeIP() const { return m_userNodeIP; }
    const QString &UserName() const { return m_userName; }
    int UserType() const { return m_userType; }
    const QString &UserAttr() const { return m_userAttr; }
    const QString &UserDesc() const { return m_userDesc; }
    int RootWebPort() const { return m_rootWebPort; }
    int RootWsPort() const { return m_rootWsPort; }
    int ThisWebPort() const { return m_thisWebPort; }
    int ThisWsPort() const { return m_thisWsPort; }
    const QString &LastErrorCode() const { return m_lastErrorCode; }
    const QString &LastErrorText() const { return m_lastErrorText; }
    const QString &LocalMacAddress() const { return m_localMacAddress; }
    QList<TNodeAddressRecord> NodeTable() const;
    QList<TLoadNodeRecord> LoadTable() const;

    // ---- events (on the owner's thread, except OnHeartbeatSent and OnLoadQueryStart: on the poll thread) ----
    std::function<void()> OnConnectSuccess, OnConnectFail, OnLoginSuccess, OnLoginFail, OnLogoutSuccess, OnLogoutFail,
        OnDisconnect, OnUserSupplant, OnHeartbeatSent, OnHeartbeatOk, OnLoadQueryStart, OnLoadQueryEnd,
        OnNodeTableArrived;
    // Messages for the user (from a user, a plug-in or "system@" + the user node) and remote calls.
    std::function<void(TParcel &, const QString &from)> OnMessageArrived;
    std::function<void(TParcel &)> OnRpcRequest;

    // ---- what tests and the task calls adjust ----
    TConnectionTimings &Timings() { return m_timings; }
    // Wall-clock milliseconds since the epoch (heartbeat and load-query intervals, node state times).
    void SetClock(std::function<qint64()> clock) { m_now = std::move(clock); }
    qint64 Now() const { return m_now(); }
    TSocketPool &Pool() const { return *m_pool; }
    void SetPool(TSocketPool *pool);
    // A parcel keyed with the transfer key.
    std::unique_ptr<TParcel> NewParcel() const;

private:
    enum class TTake { Unchanged, Refused, Taken };
    // Takes value into field unless it equals it (trimmed, ignoring case) or is refused (the box shows message).
    TTake Take(QString &field, const QString &value, bool refused, const QString &message);
    bool Refuse(const QString &text);
    bool SetPort(int &port, int value);
    void SetError(const QString &code, const QString &text);
    bool OpenMessageConnection(const QString &address, int port);
    void OnSocketConnected();
    void OnSocketDisconnected();
    void StartThreads();
    void StopThreads();
    void SendLoop();
    void ReceiveLoop(QByteArray key);
    void OnResponseQueued();
    void DispatchResponses();
    void HandleResponse(TParcel &response);
    void HandleHandshake(TParcel &response);
    void HandleLoginReply(TParcel &response);
    void HandleNodeNotice(int responseId, TParcel &response);
    void HandleUserMessage(TParcel &response, const QString &from);
    void CleanUp();
    // Threads, queues, node table and socket back to a fresh state; OnDisconnect when notify.
    void TearDown(bool notify);
    bool RootAddress(const QString &configured, QString &address) const;
    bool QueueRequest(std::unique_ptr<TParcel> parcel);
    std::unique_ptr<TParcel> MessageRequest(int requestId) const;
    static void Fire(const std::function<void()> &event);

    // properties
    QString m_transferKey;
    QString m_rootNodeId;
    QString m_rootNodeAddress;
    int m_rootNodeAddressingPort = 5880;
    QString m_standbyRootNodeAddress;
    int m_standbyRootNodeAddressingPort = 5880;
    QString m_userNodeId;
    QString m_userNodeAddress;
    int m_userNodeMsgPort = 5882;
    int m_userNodeTaskPort = 5881;
    bool m_inIntraWeb = false;
    std::atomic<int> m_userHeartbeatInterval{150}; // these three are read by the poll thread too
    QString m_userId;
    QString m_userPassword;
    std::atomic<bool> m_balanceQueryEnabled{false};
    std::atomic<int> m_balanceQueryInterval{60};
    bool m_requireServerProof = true;

    // state
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_loggedIn{false};
    std::atomic<bool> m_connecting{false};
    std::atomic<qint64> m_connectionId{0};
    std::atomic<qint64> m_sessionId{0};
    std::atomic<qint64> m_publicSessionId{0};
    std::atomic<qint64> m_lastHeartbeat{0};
    std::atomic<qint64> m_lastBalanceQuery{0};
    // The key of the message channel's parcels, fixed when a message connection opens (before its threads run).
    QByteArray m_wireKey;
    QString m_compressMode = QStringLiteral("GZIP");
    QString m_userNodeIP;
    QString m_userName, m_userAttr, m_userDesc;
    int m_userType = 0;
    int m_rootWebPort = 0, m_rootWsPort = 0, m_thisWebPort = 0, m_thisWsPort = 0;
    QString m_lastErrorCode, m_lastErrorText;
    QString m_localMacAddress;
    bool m_loginWaiting = false;
    bool m_proofFailed = false; // the last handshake did not prove the transfer key
    bool m_dispatching = false;

    TParcelQueue m_requests{kRequestSlots};
    TParcelQueue m_responses{kResponseSlots, kResponseBytes};
    std::atomic<int> m_droppedResponses{0};
    mutable std::mutex m_nodeLock;
    QList<TNodeAddressRecord> m_nodes;
    mutable std::mutex m_loadLock;
    QList<TLoadNodeRecord> m_loads;

    TConnectionTimings m_timings;
    std::function<qint64()> m_now;
    TSocketPool *m_pool;
    QTimer m_dispatchTimer, m_cleanupTimer, m_loginTimer, m_logoutTimer;
    std::unique_ptr<TThreadTimer> m_pollTimer;
    std::unique_ptr<TMessageSocket> m_socket;
    std::thread m_sendThread, m_receiveThread;
    std::atomic<bool> m_stopThreads{false};
    std::mutex m_sleepLock;
    std::condition_variable m_sleep;
};

} // namespace senvara::middleware
