#pragma once
// The transport under the middleware protocol: the process-wide pool of task connections, the polling timer
// thread, and one task exchange (a framed request out, a framed reply back) on a pooled connection.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace senvara::middleware {

// Milliseconds of a steady clock; the pool and the timers take it as a function so that tests can move it.
using TClock = std::function<qint64()>;
qint64 SteadyMs();

struct TSocketRecord {
    bool InUse = false;
    bool Connected = false;
    QString Host; // dotted IPv4 address
    int Port = 0;
    int Socket = -1;
    qint64 LastUsed = 0; // clock milliseconds of the last acquire or release
};

struct TSocketPoolTimings {
    int reuseAfterMs = 2000; // a released connection is lent again only after this pause
    int idleLimitMs = 30000; // the sweep closes connections idle this long
    int sweepEveryMs = 5000; // how often the sweep runs while records exist
    int connectTimeoutMs = 5000;
};

// Task connections, reused for 30 seconds of idleness. A record is lent to one caller at a time and given back
// by exactly one of Release or ReleaseAndClose.
class TSocketPool {
public:
    explicit TSocketPool(TClock clock = SteadyMs, TSocketPoolTimings timings = {});
    ~TSocketPool(); // closes every connection
    TSocketPool(const TSocketPool &) = delete;
    TSocketPool &operator=(const TSocketPool &) = delete;

    // A connected socket to address (dotted IPv4, no name resolution) and port, or -1. The socket's send and
    // receive time-outs are timeoutSeconds. A reused connection that the node closed, or that holds unread
    // bytes, is connected anew.
    int Acquire(const QString &address, int port, int timeoutSeconds);
    // Back to the pool, still connected.
    void Release(int socket);
    // Closed; the record stays free and unconnected.
    void ReleaseAndClose(int socket);
    // Closes free connections idle idleLimitMs or longer and drops free unconnected records from the end.
    void Sweep();

    QList<TSocketRecord> Records() const;

private:
    void SweepLoop();
    static int Connect(const QString &address, int port, int timeoutSeconds, int connectTimeoutMs);

    TClock m_clock;
    TSocketPoolTimings m_timings;
    mutable std::mutex m_lock;
    std::vector<TSocketRecord> m_records;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_sweeper;
};

// The process-wide pool of task connections.
TSocketPool &SocketPool();

// Calls callback(tag) on its own thread every intervalMs while enabled, never sooner than one full interval
// after it was enabled. Starts disabled; the destructor ends the thread.
class TThreadTimer {
public:
    TThreadTimer(int intervalMs, int tag, std::function<void(int)> callback, TClock clock = SteadyMs);
    ~TThreadTimer();
    TThreadTimer(const TThreadTimer &) = delete;
    TThreadTimer &operator=(const TThreadTimer &) = delete;

    void SetEnabled(bool value);
    bool Enabled() const;
    // Ends the thread and waits for it (not from the callback).
    void Terminate();

private:
    void Run();

    const int m_interval;
    const int m_tag;
    std::function<void(int)> m_callback;
    TClock m_clock;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_enabled = false;
    bool m_terminated = false;
    qint64 m_lastTick = 0;
    std::thread m_thread;
};

// How one exchange ended.
enum class TExchangeResult {
    Ok,
    SendError,      // the socket failed while sending
    SendTimeout,    // not all of the request went out in time (or keepGoing() turned false)
    ReceiveTimeout, // no complete reply in time, no byte within the first-byte limit, or keepGoing() false
    ReceiveError,   // the socket failed, or the node closed it before the reply was complete
    BadLength,      // the reply's length text is not one from 1 to 33554432 within the first 21 bytes
};

struct TExchangeOptions {
    int timeoutSeconds = 30;         // for sending, and again for receiving
    int firstByteLimitMs = 0;        // > 0: the receive ends when nothing at all arrived this long
    std::function<bool()> keepGoing; // watched between steps (at least every 50 ms); false stops the exchange
};

// Sends a framed request on a connected socket and reads one framed reply; on Ok, response is the reply's
// byte form (bytes after it are dropped).
TExchangeResult ExchangeFrames(int socket, QByteArrayView framedRequest, QByteArray &response,
                               const TExchangeOptions &options);
// The task thread's error code for a result: 0 success, 1 not fully sent, 2 no valid reply.
int TaskErrorCode(TExchangeResult result);

// One task exchange on a pooled connection to address:port (time-out 8 seconds for the socket options);
// false for no connection or a failed exchange, which also closes the connection. Blocks the calling thread.
bool CommitTaskTo(const QString &address, int port, QByteArrayView framedRequest, QByteArray &response,
                  int timeoutSeconds, const std::function<bool()> &keepGoing = {}, TSocketPool *pool = nullptr);

} // namespace senvara::middleware
