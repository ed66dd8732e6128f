/*
 * Carries framed task requests over pooled TCP connections and runs a timer thread. CommitTaskTo
 * borrows a socket with Acquire, passes it to ExchangeFrames, and gives it back with Release after
 * a whole reply or with ReleaseAndClose after a failure. The pool's records are guarded by one
 * mutex, while connecting is done outside it. A sweeper thread, started by the first Acquire,
 * closes idle connections. Both background threads sleep on condition variables, so a change of
 * state can wake them early.
 */
#include "middleware/Sockets.h"

#include "middleware/FrameReader.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace senvara::middleware {

namespace {

// The most bytes handed to one send call, so the time limit and keepGoing() are looked at between
// parts of a large request.
constexpr int kSendPart = 4096;
// The longest wait between two looks at keepGoing().
constexpr int kLookMs = 50;

void CloseSocket(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Waits until fd is ready for events or ms pass; the poll result (0 on time-out, < 0 on error).
int WaitFor(int fd, short events, int ms)
{
    // poll also reports errors and hang-ups that were not asked for, so a positive result means
    // the next socket call will not block, not that it will succeed. A signal restarts the wait
    // with the full ms.
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r;
}

// True when a connection lent before is still fit for a new exchange: the node has not closed it and no bytes
// of an earlier reply wait in it.
bool StillFresh(int fd)
{
    // With a zero wait, poll answers at once. Both unread bytes and an end of stream make the
    // socket readable, so only a result of 0, nothing to report, counts as fresh.
    return WaitFor(fd, POLLIN, 0) == 0;
}

} // namespace

// A steady clock does not jump when the system time is set, so differences between two readings
// can serve as durations.
qint64 SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------------------------

TSocketPool::TSocketPool(TClock clock, TSocketPoolTimings timings) : m_clock(std::move(clock)), m_timings(timings) {}

TSocketPool::~TSocketPool()
{
    {
        // The flag is set under the lock so that the sweeper cannot test it, miss the notification
        // and then go to sleep.
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    // The sweeper is joined before the sockets are closed, because it works on the same records.
    // It exists only if Acquire was called.
    if (m_sweeper.joinable())
        m_sweeper.join();
    for (TSocketRecord &r : m_records)
        CloseSocket(r.Socket);
}

int TSocketPool::Connect(const QString &address, int port, int timeoutSeconds, int connectTimeoutMs)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    // inet_pton takes numeric dotted addresses only, so a host name ends here with -1 and no
    // lookup is made.
    if (port < 1 || port > 65535 || ::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const linger abortive{1, 0}; // closing resets the connection
    const int on = 1;
    timeval limit{timeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // Non-blocking mode lets connectTimeoutMs bound the connect. The saved flags are used
    // afterwards to return the socket to blocking mode.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    // A connect in progress becomes writable when it succeeds and also when it fails, so SO_ERROR
    // has to tell which. A time-out skips this branch and falls into the next one, which keeps rc
    // at -1.
    if (rc < 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, connectTimeoutMs) > 0) {
        int error = 0;
        socklen_t len = sizeof error;
        rc = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0 ? 0 : -1;
    } else if (rc < 0) {
        rc = -1;
    }
    if (rc != 0) {
        CloseSocket(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Works in three steps: reserve a record under the lock, check or connect its socket without the
// lock, then store the result under the lock. A slow connect therefore does not hold up other
// callers.
int TSocketPool::Acquire(const QString &address, int port, int timeoutSeconds)
{
    std::size_t at = 0;
    TSocketRecord record;
    {
        std::lock_guard lock(m_lock);
        const qint64 now = m_clock();
        at = m_records.size();
        for (std::size_t i = 0; i < m_records.size(); ++i) {
            const TSocketRecord &r = m_records[i];
            // The comparison is strict. With the default pause of 2000 ms, a record released at
            // 10000 is passed over at 12000 and can be lent at 12001. Free records without a
            // connection wait out the same pause.
            if (!r.InUse && r.Host == address && r.Port == port && now - r.LastUsed > m_timings.reuseAfterMs) {
                at = i;
                break;
            }
        }
        // No fitting record was found, so a new one is appended at the index that at already
        // holds.
        if (at == m_records.size())
            m_records.push_back(TSocketRecord{false, false, address, port, -1, now});
        TSocketRecord &r = m_records[at];
        // Marking the record in use here keeps other callers and the sweep away from it while the
        // lock is open.
        r.InUse = true;
        r.LastUsed = now;
        record = r;
        if (!m_sweeper.joinable())
            m_sweeper = std::thread(&TSocketPool::SweepLoop, this);
    }
    // Wakes a sweeper that sleeps because there were no records.
    m_wake.notify_all();

    // Connecting happens outside the lock; the record is lent to this caller meanwhile.
    if (record.Connected && !StillFresh(record.Socket)) {
        CloseSocket(record.Socket);
        record.Socket = -1;
        record.Connected = false;
    }
    if (!record.Connected)
        record.Socket = Connect(address, port, timeoutSeconds, m_timings.connectTimeoutMs);

    std::lock_guard lock(m_lock);
    // The record is looked up again by index because the vector may have grown and moved
    // meanwhile. The index still holds: records are removed only from the end, and removal stops
    // at one in use.
    TSocketRecord &r = m_records[at];
    r.Socket = record.Socket;
    r.Connected = record.Socket >= 0;
    r.LastUsed = m_clock();
    // A failed connect frees the record at once, since the caller gets -1 and has nothing to give
    // back.
    if (record.Socket < 0)
        r.InUse = false;
    return record.Socket;
}

void TSocketPool::Release(int socket)
{
    std::lock_guard lock(m_lock);
    for (TSocketRecord &r : m_records) {
        if (r.Socket == socket && r.InUse) {
            r.InUse = false;
            // Both the reuse pause and the idle limit count from this moment.
            r.LastUsed = m_clock();
            return;
        }
    }
}

void TSocketPool::ReleaseAndClose(int socket)
{
    std::lock_guard lock(m_lock);
    for (TSocketRecord &r : m_records) {
        if (r.Socket == socket && r.InUse) {
            CloseSocket(r.Socket);
            r.Socket = -1;
            r.Connected = false;
            r.InUse = false;
            r.LastUsed = m_clock();
            return;
        }
    }
}

void TSocketPool::Sweep()
{
    std::lock_guard lock(m_lock);
    const qint64 now = m_clock();
    for (TSocketRecord &r : m_records) {
        // Idle time is rounded to whole seconds. With the default limit of 30000 ms, 29499 ms
        // gives 29 and the connection stays; 29500 ms gives 30 and it is closed.
        if (!r.InUse && r.Connected && (now - r.LastUsed + 500) / 1000 >= m_timings.idleLimitMs / 1000) {
            CloseSocket(r.Socket);
            r.Socket = -1;
            r.Connected = false;
        }
    }
    // Only the tail is trimmed, because Acquire keeps an index into the vector while it connects.
    // A free record in the middle stays until those behind it are gone.
    while (!m_records.empty() && !m_records.back().InUse && !m_records.back().Connected)
        m_records.pop_back();
}

void TSocketPool::SweepLoop()
{
    std::unique_lock lock(m_lock);
    while (!m_stopping) {
        if (m_records.empty()) {
            m_wake.wait(lock, [this] { return m_stopping || !m_records.empty(); });
            continue;
        }
        // The predicate looks at m_stopping alone, so notifications from Acquire do not shorten
        // the interval between sweeps.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(m_timings.sweepEveryMs), [this] { return m_stopping; }))
            break;
        // Sweep takes the same non-recursive mutex, so calling it with the lock held would
        // deadlock.
        lock.unlock();
        Sweep();
        lock.lock();
    }
}

// Returns a copy made under the lock, which may be out of date as soon as the caller reads it.
QList<TSocketRecord> TSocketPool::Records() const
{
    std::lock_guard lock(m_lock);
    return QList<TSocketRecord>(m_records.begin(), m_records.end());
}

TSocketPool &SocketPool()
{
    static TSocketPool pool;
    return pool;
}

// ---------------------------------------------------------------------------------------------------------------

TThreadTimer::TThreadTimer(int intervalMs, int tag, std::function<void(int)> callback, TClock clock)
    : m_interval(intervalMs), m_tag(tag), m_callback(std::move(callback)), m_clock(std::move(clock)),
      m_thread(&TThreadTimer::Run, this)
{}

TThreadTimer::~TThreadTimer()
{
    Terminate();
}

void TThreadTimer::SetEnabled(bool value)
{
    {
        std::lock_guard lock(m_lock);
        // Only a change from disabled to enabled restarts the interval; enabling a running timer
        // again does not postpone its next call.
        if (value && !m_enabled)
            m_lastTick = m_clock(); // a full interval from now
        m_enabled = value;
    }
    m_wake.notify_all();
}

bool TThreadTimer::Enabled() const
{
    std::lock_guard lock(m_lock);
    return m_enabled;
}

// Called from the callback, this only sets the flag, since a thread cannot join itself. The loop
// then ends after the callback returns, and a later call from another thread does the join.
void TThreadTimer::Terminate()
{
    {
        std::lock_guard lock(m_lock);
        m_terminated = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void TThreadTimer::Run()
{
    std::unique_lock lock(m_lock);
    while (!m_terminated) {
        if (!m_enabled) {
            m_wake.wait(lock, [this] { return m_terminated || m_enabled; });
            continue;
        }
        // With an interval of 1000, a last tick at 5000 and the clock at 5400, 600 ms remain.
        // Every wake-up computes this anew, so an early or spurious one does no harm.
        const qint64 due = m_lastTick + m_interval - m_clock();
        if (due > 0) {
            m_wake.wait_for(lock, std::chrono::milliseconds(due)); // or earlier, on a change of state
            continue;
        }
        // The callback runs without the lock, so it may call SetEnabled or Terminate itself.
        lock.unlock();
        m_callback(m_tag);
        lock.lock();
        // Taken after the callback returns, so the interval runs from the end of one call to the
        // next and slow calls do not pile up.
        m_lastTick = m_clock();
    }
}

// ---------------------------------------------------------------------------------------------------------------

int TaskErrorCode(TExchangeResult result)
{
    switch (result) {
    case TExchangeResult::Ok: return 0;
    case TExchangeResult::SendError:
    case TExchangeResult::SendTimeout: return 1;
    default: return 2;
    }
}

// Sending and receiving each get the full timeoutSeconds, so with 30 an exchange can last about 60
// seconds. The calls use MSG_DONTWAIT and short polls, so these limits apply here rather than the
// socket's own time-outs.
TExchangeResult ExchangeFrames(int socket, QByteArrayView framedRequest, QByteArray &response,
                               const TExchangeOptions &options)
{
    const auto going = [&options] { return !options.keepGoing || options.keepGoing(); };
    const qint64 limit = qint64(options.timeoutSeconds) * 1000;

    // Sending, in parts, within the time-out.
    qint64 start = SteadyMs();
    qsizetype sent = 0;
    while (sent < framedRequest.size()) {
        const qint64 left = start + limit - SteadyMs();
        if (left <= 0 || !going())
            return TExchangeResult::SendTimeout;
        const auto part = std::min<qsizetype>(kSendPart, framedRequest.size() - sent);
        // MSG_NOSIGNAL makes a connection closed by the peer show up as an error return instead of
        // a SIGPIPE that could end the process. Fewer bytes than asked may go out, so sent
        // advances by n.
        const ssize_t n = ::send(socket, framedRequest.constData() + sent, size_t(part), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            WaitFor(socket, POLLOUT, int(std::min<qint64>(left, kLookMs)));
        } else {
            return TExchangeResult::SendError;
        }
    }

    // Receiving, with a fresh time-out.
    TFrameReader reader = TFrameReader::ForTasks();
    start = SteadyMs();
    bool anyByte = false;
    char buf[65536];
    for (;;) {
        const qint64 now = SteadyMs();
        qint64 left = start + limit - now;
        // The first-byte limit applies only until something arrives. With 30 seconds, a limit of
        // 2000 and 500 ms of silence, left is the smaller of 29500 and 1500.
        if (!anyByte && options.firstByteLimitMs > 0)
            left = std::min<qint64>(left, start + options.firstByteLimitMs - now);
        if (left <= 0 || !going())
            return TExchangeResult::ReceiveTimeout;
        const int r = WaitFor(socket, POLLIN, int(std::min<qint64>(left, kLookMs)));
        if (r < 0)
            return TExchangeResult::ReceiveError;
        if (r == 0)
            continue;
        const ssize_t n = ::recv(socket, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            return TExchangeResult::ReceiveError; // an error, or the node closed before the reply was whole
        anyByte = true;
        reader.Append(buf, n);
        // A frame may arrive in many pieces; the reader collects them, and NeedMore goes back to
        // waiting under the same deadline.
        switch (reader.Next(response)) {
        case TFrameReader::TResult::Frame: return TExchangeResult::Ok;
        case TFrameReader::TResult::Invalid: return TExchangeResult::BadLength;
        case TFrameReader::TResult::NeedMore: break;
        }
    }
}

bool CommitTaskTo(const QString &address, int port, QByteArrayView framedRequest, QByteArray &response,
                  int timeoutSeconds, const std::function<bool()> &keepGoing, TSocketPool *pool)
{
    TSocketPool &sockets = pool ? *pool : SocketPool();
    const int socket = sockets.Acquire(address, port, 8);
    if (socket < 0)
        return false;
    TExchangeOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.keepGoing = keepGoing;
    if (ExchangeFrames(socket, framedRequest, response, options) != TExchangeResult::Ok) {
        // After a failed exchange a late reply could still arrive on this connection and be read
        // as the answer to the next request, so it is not reused.
        sockets.ReleaseAndClose(socket);
        return false;
    }
    sockets.Release(socket);
    return true;
}

} // namespace senvara::middleware
