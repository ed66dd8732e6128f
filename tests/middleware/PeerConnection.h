#pragma once
// What the tests of the middleware client share: the test peer on loopback and a connection set up for it.
#include "middleware/Sockets.h"
#include "middleware/SystemHelpers.h"
#include "middleware/UserConnection.h"
#include "support/MiddlewarePeer.h"

#include <QString>
#include <functional>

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

// Processes events until done() holds (false after ms).
inline bool WaitFor(const std::function<bool()> &done, int ms = 10000)
{
    return senvara::middleware::WaitWithMessagesUntil(done, ms);
}

} // namespace middlewaretest
