#pragma once
// What the tests of the middleware client share: the test peer on loopback and a connection set up for it.
#include "middleware/Sockets.h"
#include "middleware/SystemHelpers.h"
#include "middleware/UserConnection.h"
#include "support/MiddlewarePeer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace middlewaretest {

using testpeer::MiddlewarePeer;
using testpeer::PeerParcel;
using Channel = MiddlewarePeer::Channel;

inline const QString kLoopback = QStringLiteral("127.0.0.1");

// Set up as a site would set it for the peer: the root's address and ports, the user node, the account and
// (unless the settings are to give it) the transfer key; connections from pool. The poll is left to the tests
// (an hour apart).
inline void SetUpFor(senvara::middleware::TUserConnection &c, const MiddlewarePeer &p,
                     senvara::middleware::TSocketPool &pool, bool withKey = true)
{
    c.SetPool(&pool);
    if (withKey)
        c.SetTransferKey(QString::fromLatin1(p.options().transferKey));
    c.SetRootNodeId(p.options().rootNodeId);
    c.SetRootNodeAddress(kLoopback);
    c.SetRootNodeAddressingPort(p.port(Channel::Addressing));
    c.SetUserNodeId(p.options().userNodeId);
    c.SetUserNodeMsgPort(p.port(Channel::Message));
    c.SetUserNodeTaskPort(p.port(Channel::Task));
    c.SetUserId(p.options().userId);
    c.SetUserPassword(p.options().password);
    c.Timings().pollMs = 3600 * 1000;
}

// A loopback port that never answers a connection, as a host that is down: its listener never accepts and its
// queue is full, so the kernel drops every further handshake. Port() is 0 when it could not be set up.
class TSilentPort {
public:
    TSilentPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(m_listener, 0) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        // Fill the queue until a handshake goes unanswered.
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            m_fillers.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0) {
                m_port = ntohs(a.sin_port);
                return;
            }
        }
    }
    ~TSilentPort()
    {
        for (int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    TSilentPort(const TSilentPort &) = delete;
    TSilentPort &operator=(const TSilentPort &) = delete;
    int Port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

// Processes events until done() holds (false after ms), as the program's own loop does while it waits for the
// user (the middleware's waits for a reply start no command; this loop stands for the idle program, whose timers'
// commands run).
inline bool WaitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

} // namespace middlewaretest
