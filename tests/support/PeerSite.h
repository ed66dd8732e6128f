#pragma once
// A site whose database a middleware node serves: the test peer and its node on a database, the node settings
// written into "$APPDIR\Conf\NodeInfo.ini" as a site writes them, and database operations over the node.
#include "middleware/MiddlewareDbOp.h"
#include "support/MiddlewarePeer.h"
#include "support/PeerNode.h"

#include <QString>
#include <memory>

namespace testpeer {

class PeerSite {
public:
    // The node serves the database of connectionString (see PeerNode); the account and the transfer key are
    // the installation's (the peer takes the key the program will use).
    explicit PeerSite(const QString &connectionString, PeerOptions options = {});
    ~PeerSite();

    // Starts the peer and writes the settings; false with error() when it cannot.
    bool start();
    QString error() const { return m_error; }
    MiddlewarePeer &peer() { return *m_peer; }
    PeerNode &node() { return *m_node; }
    // "$APPDIR\Conf\NodeInfo.ini" [NodeInfo] for this node (the password in plain text: the program enciphers it).
    void writeNodeInfo() const;
    // A connected operation over the node (nullptr with *error when it does not connect).
    std::unique_ptr<senvara::middleware::TInstMiddlewareOp>
    connect(QString *error = nullptr, const senvara::middleware::TMiddlewareOpTimings &timings = {}) const;
    static const QString &databaseId();

private:
    std::unique_ptr<MiddlewarePeer> m_peer;
    std::unique_ptr<PeerNode> m_node;
    QString m_connectionString;
    QString m_error;
};

} // namespace testpeer
