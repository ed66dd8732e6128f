/*
 * Runs one non-blocking IPv4 connection, from the connect attempt to a single Disconnected signal.
 * Send, Receive and Wait hold m_use shared while they touch m_fd, and CloseSocket takes it alone,
 * so the descriptor cannot be closed or reused under a worker. A failure found by a worker goes
 * through CloseAfterFailure to CloseSocket and then NotifyDisconnected, where m_notified lets one
 * caller through until Activate arms it again.
 */
#include "middleware/MessageSocket.h"

#include <QSocketNotifier>
#include <QThread>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace senvara::middleware {

TMessageSocket::TMessageSocket(QObject *parent) : QObject(parent) {}

TMessageSocket::~TMessageSocket()
{
    m_notified = true; // nobody listens any more
    m_connectNotifier.reset();
    CloseSocket(true);
    if (m_wake >= 0)
        ::close(m_wake);
}

bool TMessageSocket::Activate(const QString &host, int port)
{
    Deactivate();
    std::unique_lock lock(m_use);
    if (m_wake >= 0)
        ::close(m_wake);
    // CloseSocket signals the event and nobody reads it back, so the old descriptor would end each
    // later wait at once; an activation needs a new one.
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_notified = false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    const bool addressOk =
        port >= 1 && port <= 65535 && ::inet_pton(AF_INET, host.toLatin1().constData(), &to.sin_addr) == 1;
    m_fd = addressOk ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0) : -1;
    if (m_fd < 0 || m_wake < 0) {
        // CloseSocket locks m_use alone, so keeping the lock here would block this thread on
        // itself.
        lock.unlock();
        CloseAfterFailure(addressOk ? errno : EINVAL);
        return false;
    }
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_active = true;
    const int rc = ::connect(m_fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    const int error = errno;
    if (rc < 0 && error != EINPROGRESS) {
        lock.unlock();
        CloseAfterFailure(error);
        return false;
    }
    m_connectNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
    connect(m_connectNotifier.get(), &QSocketNotifier::activated, this, &TMessageSocket::OnConnectReady);
    return true;
}

void TMessageSocket::OnConnectReady()
{
    // This slot runs inside the notifier's own signal, so the notifier is deleted later, not while
    // it is still emitting.
    if (m_connectNotifier) {
        m_connectNotifier->setEnabled(false);
        m_connectNotifier.release()->deleteLater();
    }
    int error = 0;
    {
        std::shared_lock lock(m_use);
        if (m_fd < 0)
            return;
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        socklen_t len = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
            error = errno;
    }
    if (error != 0) {
        CloseAfterFailure(error);
        return;
    }
    m_connected = true;
    Q_EMIT Connected();
}

void TMessageSocket::Deactivate()
{
    if (m_connectNotifier) {
        m_connectNotifier->setEnabled(false);
        m_connectNotifier.reset();
    }
    const bool wasOpen = m_fd >= 0 || m_active;
    CloseSocket(true);
    if (wasOpen)
        NotifyDisconnected(0, false);
}

void TMessageSocket::CloseAfterFailure(int error)
{
    CloseSocket(false);
    NotifyDisconnected(error, thread() != QThread::currentThread());
}

void TMessageSocket::CloseSocket(bool abortive)
{
    m_active = false;
    m_connected = false;
    // The wake-up comes before the lock: a worker inside poll holds m_use shared, and closing
    // would otherwise wait for its time-out.
    if (m_wake >= 0) {
        const quint64 one = 1;
        (void)!::write(m_wake, &one, sizeof one); // wakes every waiting worker
    }
    std::unique_lock lock(m_use);
    if (m_fd < 0)
        return;
    // Linger on with zero seconds makes close drop unsent data and send a reset; linger off gives
    // the normal close.
    const linger how{abortive ? 1 : 0, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &how, sizeof how);
    ::close(m_fd);
    m_fd = -1;
}

void TMessageSocket::NotifyDisconnected(int error, bool queued)
{
    // The send and receive threads can fail at the same moment; the exchange lets only the first
    // of them report.
    if (m_notified.exchange(true))
        return;
    if (queued)
        QMetaObject::invokeMethod(
            this, [this, error] { Q_EMIT Disconnected(error); }, Qt::QueuedConnection);
    else
        Q_EMIT Disconnected(error);
}

QString TMessageSocket::LocalAddress() const
{
    std::shared_lock lock(m_use);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &len) != 0)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

qsizetype TMessageSocket::Send(const char *data, qsizetype size)
{
    int error = 0;
    {
        std::shared_lock lock(m_use);
        if (m_fd < 0 || !m_connected)
            return -2;
        const ssize_t n = ::send(m_fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return -1;
        // The error is kept and handled after the block, because CloseAfterFailure needs the lock
        // that this scope still shares.
        error = errno;
    }
    CloseAfterFailure(error);
    return -2;
}

qsizetype TMessageSocket::Receive(char *data, qsizetype size)
{
    int error = 0;
    {
        std::shared_lock lock(m_use);
        if (m_fd < 0)
            return -1;
        const ssize_t n = ::recv(m_fd, data, size_t(size), MSG_DONTWAIT);
        if (n > 0)
            return n;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return 0;
        error = n == 0 ? 0 : errno; // 0: the node closed the connection
    }
    CloseAfterFailure(error);
    return -1;
}

bool TMessageSocket::Wait(short events, int ms)
{
    std::shared_lock lock(m_use);
    if (m_fd < 0 || !m_active)
        return false;
    pollfd p[2] = {{m_fd, events, 0}, {m_wake, POLLIN, 0}};
    int r;
    do {
        r = ::poll(p, 2, ms);
    } while (r < 0 && errno == EINTR);
    // A wake-up outranks a ready socket. Error and hang-up events also count as ready, so the next
    // Send or Receive meets the failure and closes.
    return r > 0 && p[1].revents == 0 && p[0].revents != 0;
}

bool TMessageSocket::WaitReadable(int ms)
{
    return Wait(POLLIN, ms);
}

bool TMessageSocket::WaitWritable(int ms)
{
    return Wait(POLLOUT, ms);
}

} // namespace senvara::middleware
