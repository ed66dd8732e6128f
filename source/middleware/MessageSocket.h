#pragma once
// The long-lived TCP socket of a user connection's message channel. It connects without blocking the window
// (Connected or Disconnected arrives on the owner's thread), and the connection's send and receive threads use
// it through Send, Receive and the waits, which Deactivate interrupts.
//
// Deactivate closes abortively (the node sees a reset) and emits Disconnected at once; a close by the node or a
// socket error closes normally and emits Disconnected on the owner's thread. Disconnected comes once per
// activation.
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <shared_mutex>

class QSocketNotifier;

namespace senvara::middleware {

class TMessageSocket : public QObject {
    Q_OBJECT
public:
    explicit TMessageSocket(QObject *parent = nullptr);
    ~TMessageSocket() override;

    // Starts connecting to a dotted IPv4 address; false when it cannot even start (Disconnected follows too).
    bool Activate(const QString &host, int port);
    void Deactivate();
    // Connected (or connecting) and not yet closed.
    bool Active() const { return m_active.load(); }
    bool IsConnected() const { return m_connected.load(); }
    // The local address of a connected socket as "a.b.c.d".
    QString LocalAddress() const;

    // From any thread. Bytes sent; -1 when the call would block; -2 when not connected or on an error.
    qsizetype Send(const char *data, qsizetype size);
    // Bytes read (> 0); 0 when nothing waits; -1 when the socket is closed or failed (it is then closed).
    qsizetype Receive(char *data, qsizetype size);
    // Waits up to ms for the socket to be readable / writable; false on time-out, on Deactivate or when the
    // socket is gone.
    bool WaitReadable(int ms);
    bool WaitWritable(int ms);

Q_SIGNALS:
    void Connected();
    // error: 0 for a deactivation or an orderly close by the node, else the socket's error number.
    void Disconnected(int error);

private:
    void OnConnectReady();
    bool Wait(short events, int ms);
    void CloseAfterFailure(int error);
    void CloseSocket(bool abortive);
    void NotifyDisconnected(int error, bool queued);

    int m_fd = -1;
    int m_wake = -1; // an event descriptor that interrupts the workers' waits
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_notified{true};
    mutable std::shared_mutex m_use; // workers share it while they use m_fd; closing takes it alone
    std::unique_ptr<QSocketNotifier> m_connectNotifier;
};

} // namespace senvara::middleware
