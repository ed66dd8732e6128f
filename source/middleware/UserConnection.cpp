/*
 * Keeps a message connection to a user node, with its login, its node and load tables and the
 * lookup of task addresses. Connect finds an address and opens the socket; once connected, one
 * thread sends from the request queue and another fills the response queue. A queued call and a
 * timer bring the responses to the object's own thread, where the handlers change the login state
 * and the tables. Connect, Login and Logout run the event loop while they wait, because their
 * answers are handled there. TearDown joins the threads before the socket goes.
 */
#include "middleware/UserConnection.h"

#include "DB/Engine/InstAdoOp.h"
#include "middleware/FieldCipher.h"
#include "middleware/FrameReader.h"
#include "middleware/MessageSocket.h"
#include "middleware/Sockets.h"
#include "middleware/SystemHelpers.h"
#include "middleware/TaskCalls.h"
#include "platform/core/AnsiText.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "util/TextScramble.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>

namespace senvara::middleware {

namespace {

// Subtracted from the present to make a time look long past, so that whatever depends on it is due
// at once.
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
// The most handed to the socket in one call, so that a long frame looks at the stop flag between
// its parts.
constexpr int kSendPart = 32768;
// The limit of each single wait in the two loops, and so roughly how long an idle thread takes to
// notice that it must stop.
constexpr int kIdleMs = 30;
constexpr int kNodeSweepSeconds = 180;
const QString kNoAddress = QStringLiteral("0.0.0.0");

const QString kInvalidPort = QStringLiteral("Invalid server port! (1-65535 allowed)");
const QString kInvalidRootAddress =
    QStringLiteral("Invalid root node address (Please input a valid IP address or domain)! ");

bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasBlank(const QString &s)
{
    for (const QChar c : s)
        if (c.isSpace())
            return true;
    return false;
}

bool NoAddress(const QString &s)
{
    return s.trimmed().isEmpty() || s.trimmed() == kNoAddress;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

bool TParcelQueue::Push(std::unique_ptr<TParcel> parcel)
{
    {
        std::lock_guard lock(m_lock);
        // Measured before the move empties the pointer. Popping measures the block again, so a
        // parcel must not change while it is queued, or m_bytes would drift.
        const qsizetype bytes = parcel ? parcel->BlockSize() : 0;
        // An empty queue takes a parcel of any size: with a limit of 100 bytes, one of 150 enters,
        // and the next is refused until it has been popped. Otherwise such a parcel could never
        // pass. A limit of 0 bytes leaves only the count.
        if (int(m_items.size()) >= m_capacity || (m_maxBytes > 0 && !m_items.empty() && m_bytes + bytes > m_maxBytes))
            return false; // the parcel goes with the unique_ptr
        m_items.push_back(std::move(parcel));
        m_bytes += bytes;
    }
    // Told after the lock is released, so that the woken thread does not run straight into it.
    m_arrived.notify_one();
    return true;
}

std::unique_ptr<TParcel> TParcelQueue::Pop()
{
    std::lock_guard lock(m_lock);
    if (m_items.empty())
        return nullptr;
    auto parcel = std::move(m_items.front());
    m_items.pop_front();
    m_bytes -= parcel ? parcel->BlockSize() : 0;
    return parcel;
}

std::unique_ptr<TParcel> TParcelQueue::PopWait(int ms)
{
    std::unique_lock lock(m_lock);
    // The condition covers a parcel that arrived before the wait began as well as a wake-up
    // without one.
    if (!m_arrived.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_items.empty(); }))
        return nullptr;
    auto parcel = std::move(m_items.front());
    m_items.pop_front();
    m_bytes -= parcel ? parcel->BlockSize() : 0;
    return parcel;
}

void TParcelQueue::Reset()
{
    std::lock_guard lock(m_lock);
    // Items and byte count change under the same lock, so that no other thread sees one without
    // the other.
    m_items.clear();
    m_bytes = 0;
}

int TParcelQueue::Size() const
{
    std::lock_guard lock(m_lock);
    return int(m_items.size());
}

qsizetype TParcelQueue::Bytes() const
{
    std::lock_guard lock(m_lock);
    return m_bytes;
}

// ---------------------------------------------------------------------------------------------------------------

TUserConnection::TUserConnection(QObject *parent)
    : QObject(parent), m_now([] { return QDateTime::currentMSecsSinceEpoch(); }), m_pool(&SocketPool())
{
    // Each timer stands for one deadline. Login and Logout read isActive() as "the answer is still
    // outstanding", which a repeating timer would break.
    for (QTimer *t : {&m_dispatchTimer, &m_cleanupTimer, &m_loginTimer, &m_logoutTimer})
        t->setSingleShot(true);
    connect(&m_dispatchTimer, &QTimer::timeout, this, &TUserConnection::DispatchResponses);
    connect(&m_cleanupTimer, &QTimer::timeout, this, &TUserConnection::CleanUp);
    // The deadline only clears the state. That the timer is no longer active ends the wait in
    // Login, which then reports the failure.
    connect(&m_loginTimer, &QTimer::timeout, this, [this] {
        m_sessionId = 0;
        m_loggedIn = false;
    });
    // A logout that gets no answer still ends the connection.
    connect(&m_logoutTimer, &QTimer::timeout, this, [this] {
        m_loggedIn = false;
        Disconnect();
    });
    // Paired with ReleaseForConnection in the destructor; the machine may sleep again once the
    // last holder is gone.
    TSystemCritical::HoldForConnection();
    // The installation's key passes the same checks as any other: a blank or overlong one is refused in the
    // same words, and the connection stays without a key (Connect then refuses).
    const QString configured = db::ConfiguredTransferKey();
    if (!configured.isEmpty())
        SetTransferKey(configured);
}

TUserConnection::~TUserConnection()
{
    // The handlers are dropped first, so that nothing during the tear-down calls into an owner
    // that may itself be going away.
    OnConnectSuccess = OnConnectFail = OnLoginSuccess = OnLoginFail = OnLogoutSuccess = OnLogoutFail = nullptr;
    OnDisconnect = OnUserSupplant = OnHeartbeatSent = OnHeartbeatOk = OnLoadQueryStart = OnLoadQueryEnd = nullptr;
    OnNodeTableArrived = nullptr;
    OnMessageArrived = nullptr;
    OnRpcRequest = nullptr;
    // Must come before the members are destroyed: a std::thread destroyed while still joinable
    // ends the program.
    TearDown(false);
    TSystemCritical::ReleaseForConnection();
}

void TUserConnection::SetPool(TSocketPool *pool)
{
    // The pool is not owned and must outlive its use here; null goes back to the shared one.
    m_pool = pool ? pool : &SocketPool();
}

std::unique_ptr<TParcel> TUserConnection::NewParcel() const
{
    auto parcel = std::make_unique<TParcel>();
    parcel->SetKey(m_transferKey);
    return parcel;
}

void TUserConnection::Fire(const std::function<void()> &event)
{
    // An event without a handler is normal, and calling an empty std::function would throw.
    if (event)
        event();
}

void TUserConnection::SetError(const QString &code, const QString &text)
{
    m_lastErrorCode = code;
    m_lastErrorText = text;
}

// ---- properties ----------------------------------------------------------------------------------------------

bool TUserConnection::Refuse(const QString &text)
{
    return RefuseValue(text);
}

bool TUserConnection::SetPort(int &port, int value)
{
    // A refused number leaves the port as it was; 0 and 65536 are the nearest values refused.
    if (value < 1 || value > 65535)
        return Refuse(kInvalidPort);
    port = value;
    return true;
}

bool TUserConnection::UsableTransferKey(const QString &key)
{
    // The field cipher takes keys of 1 to 56 bytes; a longer one would leave every parcel without its key.
    return !key.trimmed().isEmpty() && TParcel::KeyBytes(key).size() <= kMaxKeyBytes;
}

bool TUserConnection::SetTransferKey(const QString &value)
{
    if (!UsableTransferKey(value))
        return Refuse(QStringLiteral("Invalid transfer key! "));
    m_transferKey = value;
    return true;
}

TUserConnection::TTake TUserConnection::Take(QString &field, const QString &value, bool refused, const QString &message)
{
    // Compared before the refusal is looked at, so setting the present value again shows no box
    // even if it would not pass. A change of case or outer blanks alone keeps the stored spelling.
    if (SameText(value.trimmed(), field.trimmed()))
        return TTake::Unchanged;
    if (refused) {
        Refuse(message);
        return TTake::Refused;
    }
    field = value;
    return TTake::Taken;
}

bool TUserConnection::SetRootNodeId(const QString &value)
{
    // "#" is refused because it separates the name from the root's id in the node ids that
    // ResolveTaskNode splits.
    return Take(m_rootNodeId, value, HasBlank(value.trimmed()) || value.contains(QLatin1Char('#')),
                QStringLiteral("Invalid root node id (do not includes space or #, please)! ")) != TTake::Refused;
}

bool TUserConnection::SetRootNodeAddress(const QString &value)
{
    const TTake take =
        Take(m_rootNodeAddress, value, HasBlank(value.trimmed()) || value.trimmed() == kNoAddress, kInvalidRootAddress);
    // When the user node is the root, both addresses name the same server and must stay equal;
    // SetUserNodeAddress does the same in the other direction.
    if (take == TTake::Taken && SameText(m_userNodeId.trimmed(), m_rootNodeId))
        m_userNodeAddress = value;
    return take != TTake::Refused;
}

bool TUserConnection::SetRootNodeAddressingPort(int value)
{
    return SetPort(m_rootNodeAddressingPort, value);
}

bool TUserConnection::SetStandbyRootNodeAddress(const QString &value)
{
    return Take(m_standbyRootNodeAddress, value, HasBlank(value.trimmed()) || value.trimmed() == kNoAddress,
                kInvalidRootAddress) != TTake::Refused;
}

bool TUserConnection::SetStandbyRootNodeAddressingPort(int value)
{
    return SetPort(m_standbyRootNodeAddressingPort, value);
}

bool TUserConnection::SetUserNodeId(const QString &value)
{
    const TTake take = Take(m_userNodeId, value, HasBlank(value.trimmed()),
                            QStringLiteral("Invalid node id (do not includes space, please)! "));
    if (take == TTake::Taken) {
        // Moving to the root takes over its address. Moving away from it clears an address that
        // was the root's, so that Connect looks the new node up instead of calling the root; an
        // address of its own is kept.
        if (SameText(value, m_rootNodeId))
            m_userNodeAddress = m_rootNodeAddress;
        else if (SameText(m_userNodeAddress, m_rootNodeAddress))
            m_userNodeAddress.clear();
    }
    return take != TTake::Refused;
}

bool TUserConnection::SetUserNodeAddress(const QString &value)
{
    const TTake take = Take(m_userNodeAddress, value, HasBlank(value.trimmed()),
                            QStringLiteral("Invalid node address (Please input a valid IP, domain, or '0.0.0.0')! "));
    if (take == TTake::Taken && SameText(m_userNodeId, m_rootNodeId))
        m_rootNodeAddress = value;
    return take != TTake::Refused;
}

bool TUserConnection::SetUserNodeMsgPort(int value)
{
    return SetPort(m_userNodeMsgPort, value);
}

bool TUserConnection::SetUserNodeTaskPort(int value)
{
    return SetPort(m_userNodeTaskPort, value);
}

bool TUserConnection::SetUserHeartbeatInterval(int seconds)
{
    // Poll sends 10 seconds ahead of the interval, so the lower limit of 15 still leaves 5 seconds
    // between heartbeats.
    if (seconds < 15 || seconds > 300)
        return Refuse(QStringLiteral("Invalid value! (Must be 15-300 seconds)"));
    m_userHeartbeatInterval = seconds;
    return true;
}

void TUserConnection::SetUserId(const QString &value)
{
    // A change of case alone keeps the stored spelling.
    if (!SameText(value, m_userId))
        m_userId = value;
}

void TUserConnection::SetUserPassword(const QString &value)
{
    m_userPassword = value;
}

// ---- queues --------------------------------------------------------------------------------------------------

bool TUserConnection::PushRequest(std::unique_ptr<TParcel> parcel)
{
    return m_requests.Push(std::move(parcel));
}

std::unique_ptr<TParcel> TUserConnection::PopRequest()
{
    return m_requests.Pop();
}

bool TUserConnection::PushResponse(std::unique_ptr<TParcel> parcel)
{
    // A full queue loses the newest response; the counter is the only trace of it.
    if (!m_responses.Push(std::move(parcel))) {
        ++m_droppedResponses;
        return false;
    }
    // Called from the receiving thread, so the call is queued to this object's thread: the
    // dispatch timer may only be started there.
    QMetaObject::invokeMethod(this, &TUserConnection::OnResponseQueued, Qt::QueuedConnection);
    return true;
}

std::unique_ptr<TParcel> TUserConnection::PopResponse()
{
    return m_responses.Pop();
}

std::unique_ptr<TParcel> TUserConnection::MessageRequest(int requestId) const
{
    auto parcel = std::make_unique<TParcel>();
    // An open connection goes on using the key it was opened with, even if the transfer key is
    // changed meanwhile. ReceiveLoop works with the same bytes, so both directions stay
    // consistent.
    parcel->SetKey(m_wireKey.isEmpty() ? TParcel::KeyBytes(m_transferKey) : m_wireKey);
    parcel->PutEncryptedString("SystemFlag", QStringLiteral("Message_Request"));
    parcel->PutInteger("RequestId", requestId);
    return parcel;
}

bool TUserConnection::QueueRequest(std::unique_ptr<TParcel> parcel)
{
    return PushRequest(std::move(parcel));
}

// ---- connecting ----------------------------------------------------------------------------------------------

bool TUserConnection::RootAddress(const QString &configured, QString &address) const
{
    const QString root = configured.trimmed();
    if (NoAddress(root))
        return false;
    // An address in dotted form needs no name resolution, which could block.
    if (IsIPv4Address(root)) {
        address = root;
        return true;
    }
    return ResolveHostAddress(root, address);
}

bool TUserConnection::Connect()
{
    if (m_connected) {
        // The event is told here as well, so that a caller relying on it gets an outcome from
        // every call.
        Fire(OnConnectSuccess);
        return true;
    }
    m_connectionId = 0;
    // Without a transfer key of the installation nothing can be enciphered nor the server's proof checked.
    if (m_transferKey.isEmpty() || m_rootNodeId.trimmed().isEmpty() || m_userNodeId.trimmed().isEmpty() ||
        (NoAddress(m_rootNodeAddress) && NoAddress(m_userNodeAddress))) {
        SetError(QStringLiteral("01001"), QStringLiteral("Invalid properties of userconnection component."));
        Fire(OnConnectFail);
        return false;
    }
    const bool userIsRoot = SameText(m_userNodeId.trimmed(), m_rootNodeId.trimmed());
    if (userIsRoot)
        m_userNodeAddress = m_rootNodeAddress;

    bool ok = false;
    QString address;
    const QString configured = m_userNodeAddress.trimmed();
    // There are three ways to an address: dotted form is used as it is, a host name is resolved,
    // and with neither the root is asked. The last two store the result in m_userNodeAddress, so
    // that a later Connect takes the first way.
    if (IsIPv4Address(configured)) {
        address = configured;
    } else if (!NoAddress(configured)) {
        if (ResolveHostAddress(configured, address))
            m_userNodeAddress = address;
    } else {
        TNodeAddress found;
        if (AddressNode(m_userNodeId.trimmed(), found)) {
            address = found.Address;
            // The root tells the message port along with the address, and it replaces the
            // configured one.
            m_userNodeMsgPort = found.MsgPort;
            m_userNodeAddress = address;
        }
    }
    if (address.isEmpty()) {
        // No return here: with the root as user node, the standby address below may still succeed.
        SetError(QStringLiteral("01002"), QStringLiteral("Addressing user node failed."));
    } else {
        m_userNodeIP = address;
        ok = OpenMessageConnection(address, m_userNodeMsgPort);
    }
    // The standby stands in for the root only, so another user node that cannot be reached fails
    // without it.
    if (!ok && userIsRoot && !m_standbyRootNodeAddress.trimmed().isEmpty()) {
        QString standby;
        if (!RootAddress(m_standbyRootNodeAddress, standby)) {
            Fire(OnConnectFail);
            return false;
        }
        const QString code = m_lastErrorCode, text = m_lastErrorText; // this attempt keeps the first error
        ok = OpenMessageConnection(standby, m_userNodeMsgPort);
        SetError(code, text);
        if (ok)
            m_userNodeIP = standby;
    }
    if (!ok) {
        m_localMacAddress.clear();
        Fire(OnConnectFail);
        return false;
    }
    m_localMacAddress = GetMacAddress(m_socket->LocalAddress());
    // Makes the first poll send a handshake query or heartbeat at once instead of after a whole
    // interval.
    m_lastHeartbeat = m_now() - kDayMs;
    // Created only after the handshake has succeeded, so no poll meets a connection that is still
    // opening. With m_inIntraWeb set it stays off, and Poll does not switch it on again.
    m_pollTimer = std::make_unique<TThreadTimer>(m_timings.pollMs, 1, [this](int) { Poll(); });
    m_pollTimer->SetEnabled(!m_inIntraWeb);
    Fire(OnConnectSuccess);
    return true;
}

bool TUserConnection::OpenMessageConnection(const QString &address, int port)
{
    // A connection that closed moments ago has its clean-up still to come: it runs now, before the new
    // connection opens (and tells OnDisconnect), so that it cannot tear the new one down.
    if (m_cleanupTimer.isActive())
        CleanUp();
    TearDown(false); // what an earlier attempt left
    m_proofFailed = false;
    try {
        m_socket = std::make_unique<TMessageSocket>();
        connect(m_socket.get(), &TMessageSocket::Connected, this, &TUserConnection::OnSocketConnected);
        connect(m_socket.get(), &TMessageSocket::Disconnected, this, &TUserConnection::OnSocketDisconnected);
        // Fixed before the socket opens, since OnSocketConnected hands it to the receiving thread.
        m_wireKey = TParcel::KeyBytes(m_transferKey);
        // Set before Activate, so that a signal arriving during that call is not overwritten and
        // the wait below can end.
        m_connecting = true;
        m_socket->Activate(address, port);
        // Two waits follow each other: this one for the socket, the next for the connection id in
        // the handshake. Both run the event loop, in which the signals and replies they wait for
        // are handled.
        WaitWithMessagesUntil([this] { return !m_connecting; }, m_timings.connectMs);
        m_connecting = false;
        if (m_connected) {
            // A connection that drops or fails its proof ends the wait early instead of using up
            // the whole limit.
            WaitWithMessagesUntil([this] { return m_connectionId != 0 || !m_connected; }, m_timings.handshakeMs);
        } else {
            // The signals are cut first, so that a connection completed late is not taken for a
            // success of this attempt.
            m_socket->disconnect(this);
            m_socket->Deactivate();
            SetError(QStringLiteral("01003"), QStringLiteral("Timeout on connecting to user node server."));
        }
    } catch (const std::exception &) {
        m_connecting = false;
        SetError(QStringLiteral("01004"), QStringLiteral("Exception on connecting to user node server."));
    }
    // An open socket alone is not enough: without a connection id the handshake has not been
    // completed.
    const bool ok = m_connected && m_connectionId != 0;
    if (!ok && m_proofFailed)
        SetError(QStringLiteral("01005"), QStringLiteral("The server did not prove the transfer key."));
    else if (!ok && m_connected) // connected, but no handshake came
        SetError(QStringLiteral("01003"), QStringLiteral("Timeout on connecting to user node server."));
    if (!ok)
        TearDown(false); // a server that did not prove itself is not used any further
    return ok;
}

void TUserConnection::OnSocketConnected()
{
    m_connected = true;
    m_connecting = false;
    // Both times lie a day back, so that neither the heartbeat nor the load query waits out a
    // first interval.
    m_lastHeartbeat = m_now() - kDayMs;
    m_lastBalanceQuery = m_now() - kDayMs;
    StartThreads();
}

void TUserConnection::OnSocketDisconnected()
{
    // Besides cancelling the deadlines, this ends a wait in Login or Logout, whose conditions look
    // at these timers.
    m_loginTimer.stop();
    m_logoutTimer.stop();
    if (m_pollTimer)
        m_pollTimer->SetEnabled(false);
    if (m_connected) {
        m_connecting = false;
        m_connected = false;
        m_loggedIn = false;
        // The tear-down is put off to a timer and does not run inside the socket's own signal,
        // because it destroys that socket. An attempt that never connected is cleaned up by
        // OpenMessageConnection.
        m_cleanupTimer.start(m_timings.cleanupMs);
    } else {
        m_connecting = false;
    }
    m_connectionId = 0;
}

void TUserConnection::CleanUp()
{
    m_cleanupTimer.stop();
    TearDown(true);
}

// The order matters: no more polls, no more signals, the socket shut, the threads joined, and only
// then the state, the queues and the socket itself. It may run again at any time: with no socket
// left, OnDisconnect is not told twice.
void TUserConnection::TearDown(bool notify)
{
    m_cleanupTimer.stop(); // this is the clean-up: none is to follow
    if (m_pollTimer) {
        m_pollTimer->SetEnabled(false);
        m_pollTimer->Terminate();
        m_pollTimer.reset();
    }
    // Cut before Deactivate, whose disconnection would otherwise run OnSocketDisconnected and
    // schedule another clean-up.
    if (m_socket)
        m_socket->disconnect(this);
    // Deactivating first wakes the threads out of their waits on the socket.
    if (m_socket)
        m_socket->Deactivate();
    StopThreads();
    m_connected = false;
    m_loggedIn = false;
    m_connecting = false;
    m_connectionId = 0;
    m_sessionId = 0;
    m_publicSessionId = 0;
    // Emptied after the join, when neither loop can add or take a parcel any more.
    m_requests.Reset();
    m_responses.Reset();
    {
        // The node table belongs to the connection and goes with it; the load table is kept.
        std::lock_guard lock(m_nodeLock);
        m_nodes.clear();
    }
    const bool hadSocket = m_socket != nullptr;
    m_socket.reset();
    if (notify && hadSocket)
        Fire(OnDisconnect);
}

// ---- threads -------------------------------------------------------------------------------------------------

void TUserConnection::StartThreads()
{
    // Assigning to a std::thread that is still joinable would end the program, so running threads
    // are left alone.
    if (m_sendThread.joinable() || m_receiveThread.joinable())
        return;
    m_stopThreads = false;
    m_sendThread = std::thread(&TUserConnection::SendLoop, this);
    // The thread gets its own copy of the key and never reads m_wireKey, which this thread may set
    // again.
    m_receiveThread = std::thread(&TUserConnection::ReceiveLoop, this, m_wireKey);
}

void TUserConnection::StopThreads()
{
    {
        // Set under the lock the sleeping loops use: a thread between testing the flag and falling
        // asleep would otherwise miss the notification.
        std::lock_guard lock(m_sleepLock);
        m_stopThreads = true;
    }
    // This wakes only a loop sleeping on m_sleep. One waiting for a request or for the socket
    // comes back by itself when its 30 ms are over.
    m_sleep.notify_all();
    if (m_sendThread.joinable())
        m_sendThread.join();
    if (m_receiveThread.joinable())
        m_receiveThread.join();
}

void TUserConnection::SendLoop()
{
    // The plain pointer holds for the whole life of the thread, because TearDown joins it before
    // it frees the socket.
    TMessageSocket *socket = m_socket.get();
    while (!m_stopThreads) {
        if (!m_connected) {
            std::unique_lock lock(m_sleepLock);
            m_sleep.wait_for(lock, std::chrono::milliseconds(kIdleMs), [this] { return m_stopThreads.load(); });
            continue;
        }
        std::unique_ptr<TParcel> request = m_requests.PopWait(kIdleMs);
        if (!request || !socket->IsConnected())
            continue; // a request without a connection is dropped
        // The frame lies in the parcel's own block, so the request is kept until its last byte has
        // been sent.
        const char *frame = request->FrameInPlace();
        const qsizetype length = request->FramedLength();
        qsizetype sent = 0;
        // Goes on from what the socket really took: a frame of 70000 bytes goes out as 32768,
        // 32768 and 4464 when each part is taken whole. A stop or a lost connection leaves the
        // rest unsent.
        while (sent < length && !m_stopThreads && m_connected) {
            const qsizetype n = socket->Send(frame + sent, std::min<qsizetype>(kSendPart, length - sent));
            if (n > 0)
                sent += n;
            else if (n == -1)
                socket->WaitWritable(kIdleMs);
            else
                break; // the socket failed: the request is given up
        }
    }
}

void TUserConnection::ReceiveLoop(QByteArray key)
{
    TMessageSocket *socket = m_socket.get();
    // One reader serves the whole connection: a frame may be spread over several receives, and one
    // receive may hold several frames.
    TFrameReader reader = TFrameReader::ForMessages();
    QByteArray buffer(65536, Qt::Uninitialized);
    while (!m_stopThreads) {
        if (!m_connected || !socket->Active()) {
            std::unique_lock lock(m_sleepLock);
            m_sleep.wait_for(lock, std::chrono::milliseconds(kIdleMs), [this] { return m_stopThreads.load(); });
            continue;
        }
        if (!socket->WaitReadable(kIdleMs))
            continue;
        const qsizetype n = socket->Receive(buffer.data(), buffer.size());
        if (n <= 0)
            continue;
        reader.Append(buffer.constData(), n);
        QByteArray frame;
        // The next frame is taken in the condition itself, so "continue" moves on as well. The
        // loop ends when the remaining bytes make no complete frame.
        for (TFrameReader::TResult r; (r = reader.Next(frame)) != TFrameReader::TResult::NeedMore;) {
            if (r != TFrameReader::TResult::Frame)
                continue; // an invalid header: what was buffered is gone, reading goes on
            auto parcel = std::make_unique<TParcel>();
            parcel->SetKey(key);
            // A frame that cannot be read or has no fields is dropped without a report.
            if (parcel->LoadFromText(frame) && parcel->Count() > 0)
                PushResponse(std::move(parcel));
        }
    }
}

// ---- requests ------------------------------------------------------------------------------------------------

bool TUserConnection::Login()
{
    if (!m_connected) {
        SetError(QStringLiteral("02001"), QStringLiteral("Not connected before user login."));
        Fire(OnLoginFail);
        return false;
    }
    if (m_loggedIn) {
        Fire(OnLoginSuccess);
        return true;
    }
    // Cleared so that a code found after the wait belongs to this login; none at all then means
    // that nobody answered.
    SetError(QString(), QString());
    std::unique_ptr<TParcel> parcel;
    try {
        parcel = MessageRequest(1);
        parcel->PutEncryptedString("UserId", m_userId);
        parcel->PutEncryptedString("UserPassword", m_userPassword);
        parcel->PutEncryptedString("NodeId", m_userNodeId);
    } catch (const std::exception &) {
        SetError(QStringLiteral("02002"), QStringLiteral("Generate login request failed."));
        Fire(OnLoginFail);
        return false;
    }
    // This timer is the signal for the wait below: the reply, a disconnection and the deadline all
    // make it inactive.
    m_loginTimer.start(m_timings.loginMs);
    if (!QueueRequest(std::move(parcel))) {
        m_loginTimer.stop();
        SetError(QStringLiteral("02004"), QStringLiteral("Request queue full."));
        Fire(OnLoginFail);
        if (m_socket)
            m_socket->Deactivate();
        return false;
    }
    // Tells HandleLoginReply to leave OnLoginFail to this method, so that a refusal is reported
    // once.
    m_loginWaiting = true;
    // The extra second lets the timer run out first, so that its handler has cleared the session
    // before the wait gives up.
    WaitWithMessagesUntil([this] { return !m_loginTimer.isActive(); }, m_timings.loginMs + 1000);
    m_loginWaiting = false;
    // OnLoginSuccess has already been told by HandleLoginReply.
    if (m_loggedIn)
        return true;
    if (m_lastErrorCode.isEmpty())
        SetError(QStringLiteral("02003"), QStringLiteral("Login timeout."));
    Fire(OnLoginFail);
    // A failed login also closes the connection; the next try has to begin with Connect.
    if (m_socket)
        m_socket->Deactivate();
    return false;
}

bool TUserConnection::Logout()
{
    // Without a login there is nothing to ask the server, and the call goes straight to
    // disconnecting.
    if (m_loggedIn) {
        std::unique_ptr<TParcel> parcel;
        try {
            parcel = MessageRequest(3);
            parcel->PutInt64("SessionId", m_sessionId);
            parcel->PutInt64("_ConnectionId", m_connectionId);
        } catch (const std::exception &) {
            Fire(OnLogoutFail);
            return false;
        }
        m_logoutTimer.start(m_timings.logoutMs);
        // The result is not needed: a request that found no room gets no reply, and the timer then
        // ends the logout in the same way.
        QueueRequest(std::move(parcel));
        WaitWithMessagesUntil([this] { return !m_logoutTimer.isActive(); }, m_timings.logoutMs + 1000);
        m_loggedIn = false;
    }
    // Told after a time-out too; only a request that could not be built counts as a failed logout.
    Fire(OnLogoutSuccess);
    Disconnect();
    return true;
}

bool TUserConnection::Disconnect()
{
    m_connecting = false;
    if (!m_connected)
        return true; // a clean-up that a close scheduled still runs, and tells OnDisconnect

    m_socket->Deactivate(); // its disconnection schedules the clean-up
    // Gives the event loop a moment to deliver the disconnection that starts the clean-up timer.
    WaitWithMessages(50);
    // The clean-up runs from the event loop; should it not have run in a while, it runs now.
    if (!WaitWithMessagesUntil([this] { return !m_socket; }, 5000))
        CleanUp();
    WaitWithMessages(50);
    return true;
}

bool TUserConnection::SendHeartbeat()
{
    // Before a login there is no session to keep alive, so a handshake query takes the heartbeat's
    // place, without OnHeartbeatSent.
    if (!m_loggedIn)
        return SendHandshakeQuery();
    try {
        auto parcel = MessageRequest(2);
        parcel->PutInt64("SessionId", m_sessionId);
        if (!QueueRequest(std::move(parcel)))
            return false;
    } catch (const std::exception &) {
        return false;
    }
    Fire(OnHeartbeatSent);
    return true;
}

bool TUserConnection::SendHandshakeQuery()
{
    try {
        // Needs no session; its reply, handled by HandleHandshake, renews the ports and the node
        // table and checks the server's proof again.
        return QueueRequest(MessageRequest(9999));
    } catch (const std::exception &) {
        return false;
    }
}

bool TUserConnection::SendBalanceQuery()
{
    try {
        // OnLoadQueryStart is told only for a query that was queued, so a refused one leaves no
        // start without an end to wait for.
        if (!QueueRequest(MessageRequest(8888)))
            return false;
    } catch (const std::exception &) {
        return false;
    }
    Fire(OnLoadQueryStart);
    return true;
}

void TUserConnection::Poll()
{
    if (!m_pollTimer)
        return;
    // Switched off while this pass works, so that a slow one is not overtaken by the next tick.
    m_pollTimer->SetEnabled(false);
    const qint64 now = m_now();
    // Rounds to the nearest second: 4499 ms count as 4, 4500 ms as 5.
    const auto secondsSince = [now](qint64 then) { return (now - then + 500) / 1000; };
    // Sent 10 seconds early, so that a delay on the way does not exceed the interval: at 60
    // seconds it is due after 50.
    if (secondsSince(m_lastHeartbeat) >= m_userHeartbeatInterval - 10) {
        if (m_loggedIn)
            SendHeartbeat();
        else
            SendHandshakeQuery();
        // Noted even when the queue refused the request; the next try follows after a full period
        // and not at each tick.
        m_lastHeartbeat = now;
    } else if (m_balanceQueryEnabled && secondsSince(m_lastBalanceQuery) >= m_balanceQueryInterval) {
        // At most one request goes out per pass and the heartbeat comes first; a load query due at
        // the same time waits for the next tick.
        SendBalanceQuery();
        m_lastBalanceQuery = now;
    }
    if (!m_inIntraWeb)
        m_pollTimer->SetEnabled(true);
}

// ---- replies and notices -------------------------------------------------------------------------------------

void TUserConnection::OnResponseQueued()
{
    // Many responses arriving together lead to a single run: the first starts the timer, the
    // others only join the queue.
    if (m_dispatching)
        return;
    m_dispatching = true;
    m_dispatchTimer.start(m_timings.dispatchMs);
}

void TUserConnection::DispatchResponses()
{
    m_dispatchTimer.stop();
    // m_dispatching stays set during the loop. A handler that runs the event loop therefore cannot
    // start a second pass, and the responses keep their order.
    while (std::unique_ptr<TParcel> response = PopResponse()) {
        try {
            HandleResponse(*response);
        } catch (const std::exception &) {
            // this response is dropped; the others are handled
        }
    }
    m_dispatching = false;
    if (m_responses.Size() > 0) // arrived after the last look
        OnResponseQueued();
}

void TUserConnection::HandleResponse(TParcel &response)
{
    const int id = response.GetInteger("ResponseId");
    const QString system = QStringLiteral("system@") + m_userNodeId;
    switch (id) {
    case 1: HandleLoginReply(response); break;
    case 2:
        // A refused heartbeat leaves the node table as it is, but OnHeartbeatOk is told all the
        // same, since the server did answer.
        if (response.GetBoolean("ProcessResult")) {
            m_publicSessionId = response.GetInt64("PublicSessionId");
            MergeNodeList(platform::FromGbk(response.GetRawString("NodeList")),
                          platform::FromGbk(response.GetRawString("PortList")));
            Fire(OnNodeTableArrived);
        }
        Fire(OnHeartbeatOk);
        break;
    case 3:
        m_loggedIn = false;
        // Ends the wait in Logout, which then tells the success itself.
        m_logoutTimer.stop();
        break;
    case 4:
    case 5:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: HandleUserMessage(response, response.GetEncryptedString("FromUserId")); break;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        // The table is changed before the message is passed on, so a handler that reads NodeTable
        // finds the new state.
        HandleNodeNotice(id, response);
        if (OnMessageArrived)
            OnMessageArrived(response, system);
        break;
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
        if (OnMessageArrived)
            OnMessageArrived(response, system);
        break;
    case 12:
        // Cleared before the event, so that its handler already sees the user as logged out.
        m_loggedIn = false;
        Fire(OnUserSupplant);
        if (m_socket)
            m_socket->Deactivate();
        break;
    case 19:
    case 20: HandleUserMessage(response, system); break;
    case 21: HandleUserMessage(response, response.GetEncryptedString("FromPluginId")); break;
    case 8888:
        if (response.GetBoolean("ProcessResult"))
            LoadBalanceList(platform::FromGbk(response.GetRawString("BalanceNodeList")));
        Fire(OnLoadQueryEnd);
        break;
    case 9999: HandleHandshake(response); break;
    default: break;
    }
}

void TUserConnection::HandleUserMessage(TParcel &response, const QString &from)
{
    // A remote call goes to its own handler only; without one it is dropped and not passed on as a
    // message.
    if (response.FieldExists("P2SP_RPC_Request")) {
        if (OnRpcRequest)
            OnRpcRequest(response);
    } else if (OnMessageArrived) {
        OnMessageArrived(response, from);
    }
}

void TUserConnection::HandleLoginReply(TParcel &response)
{
    if (response.GetBoolean("ProcessResult")) {
        m_sessionId = response.GetInt64("SessionId");
        m_publicSessionId = response.GetInt64("PublicSessionId");
        m_userName = response.GetEncryptedString("UserName");
        m_userType = response.GetInteger("UserType");
        m_userAttr = response.GetEncryptedString("UserAttr");
        m_userDesc = response.GetEncryptedString("UserDesc");
        m_rootWebPort = response.GetInteger("RootWebPort");
        m_rootWsPort = response.GetInteger("RootWsPort");
        m_thisWebPort = response.GetInteger("ThisWebPort");
        m_thisWsPort = response.GetInteger("ThisWsPort");
        MergeNodeList(platform::FromGbk(response.GetRawString("NodeList")),
                      platform::FromGbk(response.GetRawString("PortList")));
        // Set after the session, user data and nodes, and before the timer stops: whoever sees the
        // login as done finds everything filled in.
        m_loggedIn = true;
        m_loginTimer.stop();
        // The login counts as a heartbeat, so the next one is measured from here.
        m_lastHeartbeat = m_now();
        Fire(OnLoginSuccess);
        return;
    }
    // Set before the timer is stopped, because Login takes an empty code for a time-out and would
    // replace the server's reason.
    SetError(QStringLiteral("01001"), NodeText(response.GetEncryptedString("FailReason")));
    m_loginTimer.stop();
    m_sessionId = 0;
    if (m_socket)
        m_socket->Deactivate();
    WaitWithMessages(50);
    if (!m_loginWaiting) // a waiting Login reports the failure itself
        Fire(OnLoginFail);
}

void TUserConnection::HandleHandshake(TParcel &response)
{
    if (!response.GetBoolean("ProcessResult") || !m_socket || !m_socket->Active())
        return; // refused, or from a connection that is gone
    // Needed before the proof further down, which is unscrambled with this id.
    if (response.FieldExists("ConnectionId"))
        m_connectionId = response.GetInt64("ConnectionId");
    if (response.FieldExists("PublicSessionId"))
        m_publicSessionId = response.GetInt64("PublicSessionId");
    m_rootWebPort = response.GetInteger("RootWebPort");
    m_rootWsPort = response.GetInteger("RootWsPort");
    m_thisWebPort = response.GetInteger("ThisWebPort");
    m_thisWsPort = response.GetInteger("ThisWsPort");
    MergeNodeList(platform::FromGbk(response.GetRawString("NodeList")),
                  platform::FromGbk(response.GetRawString("PortList")));
    Fire(OnNodeTableArrived);
    // The server proves that it knows the transfer key: it sends the key scrambled with the connection id.
    bool proven = !m_requireServerProof;
    // With m_requireServerProof set, a missing field fails. A field that is present is checked in
    // either case, so a wrong proof fails even where none is required.
    if (response.FieldExists("ConnectionVerifyId")) {
        try {
            const QString proof = QString::fromLatin1(response.GetRawString("ConnectionVerifyId"));
            proven = util::UnscrambleText(proof, QString::number(m_connectionId.load())) == m_transferKey;
        } catch (const std::exception &) {
            proven = false; // not a scrambled text
        }
    }
    m_connecting = false;
    if (!proven) {
        // Nothing more goes to or comes from this server: the socket closes. A connection in use is cleaned
        // up as after any close (OnDisconnect); one that Connect is opening fails with "01005".
        m_proofFailed = true;
        SetError(QStringLiteral("01005"), QStringLiteral("The server did not prove the transfer key."));
        m_socket->Deactivate();
        // Cleared only after Deactivate, because OnSocketDisconnected schedules the clean-up only
        // while m_connected is set. It also ends the handshake wait in OpenMessageConnection.
        m_connected = false;
        return;
    }
    m_connected = true;
    if (response.FieldExists("CompressMode"))
        m_compressMode = QString::fromLatin1(response.GetRawString("CompressMode"));
}

void TUserConnection::HandleNodeNotice(int responseId, TParcel &response)
{
    const qint64 stale = m_now() - kDayMs;
    // Held for the whole notice: an index returned by find is only good while no other thread
    // changes the table.
    std::lock_guard lock(m_nodeLock);
    const auto find = [this](const QString &id) {
        for (qsizetype i = 0; i < m_nodes.size(); ++i)
            if (SameText(m_nodes[i].NodeId, id))
                return i;
        return qsizetype(-1);
    };
    const auto fill = [&response](TNodeAddressRecord &r) {
        r.NodeName = response.GetEncryptedString("NodeName");
        r.NodeAddress = response.GetEncryptedString("NodeAddress");
        r.NodeType = response.GetInteger("NodeType");
        r.MsgPort = response.GetInteger("NodeMsgPort");
        r.TaskPort = response.GetInteger("NodeTaskPort");
        r.WebPort = response.GetInteger("NodeWebPort");
        r.WsPort = response.GetInteger("NodeWsPort");
    };
    switch (responseId) {
    case 6: {
        // The table never grows past kMaxNodes through notices; the nodes already known stay
        // usable.
        if (m_nodes.size() >= kMaxNodes) {
            SetError(
                QStringLiteral("01006"),
                QStringLiteral("The node table is full (%1 nodes): a node that joined was not taken.").arg(kMaxNodes));
            break;
        }
        TNodeAddressRecord r;
        r.NodeId = response.GetEncryptedString("NodeId");
        fill(r);
        // A day old from the start, so a node that joined without an address is removed by the
        // next sweep unless it has been looked up before.
        r.StateTime = stale;
        m_nodes.append(r);
        break;
    }
    case 7:
        // Searched by the old id, because the record still bears it; an unknown one changes
        // nothing.
        if (const qsizetype i = find(response.GetEncryptedString("OldNodeId")); i >= 0) {
            m_nodes[i].NodeId = response.GetEncryptedString("NodeId");
            fill(m_nodes[i]);
        }
        break;
    case 8:
        if (const qsizetype i = find(response.GetEncryptedString("NodeId")); i >= 0)
            m_nodes.removeAt(i);
        break;
    case 9: {
        const qint64 now = m_now();
        // Only nodes without an address are swept, and only after more than 180 seconds: at 180000
        // ms a record stays, at 180001 ms it goes.
        m_nodes.removeIf([now](const TNodeAddressRecord &r) {
            return NoAddress(r.NodeAddress) && now - r.StateTime > qint64(kNodeSweepSeconds) * 1000;
        });
        break;
    }
    case 10:
        if (const qsizetype i = find(response.GetEncryptedString("OfflineNodeId")); i >= 0) {
            // An offline node keeps its record and its listed address; only what was resolved for
            // it is forgotten.
            m_nodes[i].ResolvedAddress = kNoAddress;
            m_nodes[i].StateTime = stale;
        }
        break;
    default: break;
    }
}

// ---- node and load tables ------------------------------------------------------------------------------------

bool TUserConnection::MergeNodeList(const QString &nodeList, const QString &portList)
{
    const auto refuse = [this](const QString &what) {
        SetError(QStringLiteral("01006"),
                 what + QStringLiteral(" (at most %1 nodes): the list was not taken.").arg(kMaxNodes));
        return false;
    };
    // Counted before parsing, so that an overlong list is refused before any record is built from
    // it.
    if (const qsizetype lines = ListLineCount(nodeList); lines > kMaxNodes)
        return refuse(QStringLiteral("The node list is too long: %1 lines").arg(lines));
    // Parsed before the lock is taken, which keeps other threads from waiting for it.
    const QList<TNodeAddressRecord> nodes = ParseNodeList(nodeList, portList, m_now() - kDayMs);
    std::unique_lock lock(m_nodeLock);
    // Each id (case ignored) to its first record, as a search from the top finds it; the new nodes join it.
    QHash<QString, qsizetype> at;
    at.reserve(m_nodes.size() + nodes.size());
    for (qsizetype i = 0; i < m_nodes.size(); ++i)
        if (const QString key = m_nodes[i].NodeId.toCaseFolded(); !at.contains(key))
            at.insert(key, i);
    // The new ids are counted before anything is changed, so a list is taken whole or not at all.
    // With 3 nodes held and a list of 2 known ids and 2 new ones, one of these named twice, this
    // gives 2 and a total of 5.
    qsizetype added = 0;
    {
        QSet<QString> fresh;
        for (const TNodeAddressRecord &in : nodes) {
            const QString key = in.NodeId.toCaseFolded();
            if (!at.contains(key) && !fresh.contains(key)) {
                fresh.insert(key);
                ++added;
            }
        }
    }
    if (m_nodes.size() + added > kMaxNodes) {
        // Read while the lock is still held; the message is then put together without it.
        const qsizetype held = m_nodes.size();
        lock.unlock();
        return refuse(QStringLiteral("The node table is too large: %1 nodes and %2 new ones").arg(held).arg(added));
    }
    for (const TNodeAddressRecord &in : nodes) {
        const QString key = in.NodeId.toCaseFolded();
        const auto found = at.constFind(key);
        if (found == at.constEnd()) {
            // Entered at once, so that a second line with the same id updates this record instead
            // of adding another.
            at.insert(key, m_nodes.size());
            m_nodes.append(in);
            continue;
        }
        TNodeAddressRecord &r = m_nodes[*found];
        r.NodeName = in.NodeName;
        r.NodeType = in.NodeType;
        r.MsgPort = in.MsgPort;
        r.TaskPort = in.TaskPort;
        r.WebPort = in.WebPort;
        r.WsPort = in.WsPort;
        // Only a new address makes the resolved one worthless; otherwise it and its time survive
        // the merge. Nodes the list does not name stay in the table.
        if (!SameText(r.NodeAddress, in.NodeAddress)) {
            r.NodeAddress = in.NodeAddress;
            r.ResolvedAddress = kNoAddress;
            r.StateTime = in.StateTime;
        }
    }
    return true;
}

bool TUserConnection::LoadBalanceList(const QString &balanceList)
{
    if (const qsizetype lines = ListLineCount(balanceList); lines > kMaxNodes) {
        SetError(QStringLiteral("01006"),
                 QStringLiteral("The balance list is too long: %1 lines (at most %2 nodes): the list was not taken.")
                     .arg(lines)
                     .arg(kMaxNodes));
        return false;
    }
    std::optional<QList<TLoadNodeRecord>> loads = ParseBalanceList(balanceList);
    if (!loads)
        return true; // no list at all: the table stays
    std::lock_guard lock(m_loadLock);
    // Replaces the table as a whole, unlike the node list, which is merged.
    m_loads = std::move(*loads);
    return true;
}

void TUserConnection::GetBestNode(QString &nodeId, QString &address, QString &balanceText, int &port, int &value) const
{
    // Cleared before the first return, so an empty nodeId tells the caller that there is no node
    // to offer.
    nodeId.clear();
    address.clear();
    balanceText.clear();
    port = 0;
    value = 0;
    std::lock_guard lock(m_loadLock);
    if (m_loads.isEmpty() || !m_balanceQueryEnabled)
        return;
    qsizetype best = 0;
    double lowest = 99999999;
    for (qsizetype i = 0; i < m_loads.size(); ++i) {
        // Strictly lower, so the first of equal loads wins: 40, 20, 20 selects the second record.
        if (m_loads[i].Load < lowest) {
            lowest = m_loads[i].Load;
            best = i;
        }
    }
    const TLoadNodeRecord &r = m_loads[best];
    nodeId = r.NodeId;
    address = r.Address;
    balanceText = r.BalanceText;
    port = r.Values[1];
    value = r.Values[0];
}

QList<TNodeAddressRecord> TUserConnection::NodeTable() const
{
    std::lock_guard lock(m_nodeLock);
    // The copy is made under the lock, so the caller can go through it while notices change the
    // table.
    return m_nodes;
}

QList<TLoadNodeRecord> TUserConnection::LoadTable() const
{
    std::lock_guard lock(m_loadLock);
    return m_loads;
}

// ---- addressing ----------------------------------------------------------------------------------------------

bool TUserConnection::AddressNode(const QString &nodeId, TNodeAddress &out)
{
    QString root;
    // The root is asked over a task exchange of its own and not over the message connection, which
    // is why Connect can use this before it is connected.
    if (!RootAddress(m_rootNodeAddress, root))
        return false;
    QByteArray reply;
    try {
        auto request = NewParcel();
        request->PutEncryptedString("SystemFlag", QStringLiteral("Addressing_Request"));
        request->PutInteger("TaskId", 1);
        request->PutEncryptedString("NodeId", nodeId);
        if (!CommitTaskTo(root, m_rootNodeAddressingPort, request->SaveToFramedText(), reply,
                          m_timings.addressingSeconds, {}, m_pool))
            return false;
        auto answer = NewParcel();
        // An unreadable answer and a refusal look the same to the caller: no address.
        if (!answer->LoadFromText(reply) || !answer->GetBoolean("ProcessResult"))
            return false;
        const QString address = answer->GetEncryptedString("IPAddress").trimmed();
        if (address.isEmpty())
            return false;
        out.Address = address;
        out.MsgPort = answer->GetInteger("MessagePort");
        out.TaskPort = answer->GetInteger("TaskPort");
        // A port the answer does not carry falls back to a fixed number.
        out.WebPort = answer->FieldExists("WebPort") ? answer->GetInteger("WebPort") : 1880;
        out.WsPort = answer->FieldExists("WsPort") ? answer->GetInteger("WsPort") : 1881;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TUserConnection::ResolveTaskNode(const QString &nodeId, TNodeAddress &out)
{
    out = TNodeAddress{};
    if (SameText(nodeId, m_userNodeId)) {
        // While connected, m_userNodeIP holds the address in use, even if none is configured.
        if (NoAddress(m_userNodeAddress) && !m_connected)
            return false;
        // The values go by position: address, WsPort, WebPort, TaskPort, MsgPort. A swapped pair
        // of ports would still compile.
        out = TNodeAddress{m_userNodeIP, m_thisWsPort, m_thisWebPort, m_userNodeTaskPort, m_userNodeMsgPort};
        return true;
    }
    if (SameText(nodeId, m_rootNodeId)) {
        QString root;
        if (!RootAddress(m_rootNodeAddress, root))
            return false;
        out = TNodeAddress{root, m_rootWsPort, m_rootWebPort, m_userNodeTaskPort, m_userNodeMsgPort};
        return true;
    }
    // A node of the root's tree: "name#" + the root's id.
    const qsizetype hash = nodeId.indexOf(QLatin1Char('#'));
    // With the root "main", "shop#main" passes. An id without "#", with nothing before it or with
    // another root is refused before any request is made.
    if (hash <= 0 || !SameText(nodeId.mid(hash + 1), m_rootNodeId))
        return false;
    std::optional<TNodeAddressRecord> record;
    {
        // The record is copied and the lock released, because resolving a name or asking the root
        // may take long and must not hold up the other users of the table.
        std::lock_guard lock(m_nodeLock);
        for (const TNodeAddressRecord &r : m_nodes)
            if (SameText(r.NodeId, nodeId)) {
                record = r;
                break;
            }
    }
    if (record) {
        QString address;
        if (IsIPv4Address(record->NodeAddress))
            address = record->NodeAddress;
        else if (!NoAddress(record->NodeAddress))
            ResolveHostAddress(record->NodeAddress, address);
        // A name that does not resolve is not the end: the root is asked below, as for a node
        // without a record.
        if (!address.isEmpty()) {
            out = TNodeAddress{address, record->WsPort, record->WebPort, record->TaskPort, record->MsgPort};
            return true;
        }
    }
    if (!AddressNode(nodeId, out))
        return false;
    if (record) {
        // Searched again instead of using the earlier position, since the table may have changed
        // while it was unlocked. A record removed meanwhile is not brought back.
        std::lock_guard lock(m_nodeLock);
        for (TNodeAddressRecord &r : m_nodes)
            if (SameText(r.NodeId, nodeId)) {
                // Kept apart from NodeAddress, which stays as the server listed it, so
                // MergeNodeList can still tell whether the listed address has changed.
                r.ResolvedAddress = out.Address;
                r.MsgPort = out.MsgPort;
                r.TaskPort = out.TaskPort;
                r.WebPort = out.WebPort;
                r.WsPort = out.WsPort;
                r.StateTime = m_now();
            }
    }
    return true;
}

} // namespace senvara::middleware
