#include "support/PeerSite.h"

#include "DB/Engine/InstAdoOp.h"
#include "platform/core/IniFile.h"
#include "util/PathUtils.h"

#include <QDir>
#include <QFileInfo>

namespace testpeer {

namespace {
// The installation's key when one is set (the environment), else the peer's own, which writeNodeInfo gives the
// installation as a site does.
PeerOptions WithInstallationKey(PeerOptions options)
{
    const QString configured = qEnvironmentVariable("SENVARA_TRANSFER_KEY");
    if (!configured.isEmpty())
        options.transferKey = configured.toLatin1();
    return options;
}
} // namespace

PeerSite::PeerSite(const QString &connectionString, PeerOptions options)
    : m_peer(std::make_unique<MiddlewarePeer>(WithInstallationKey(std::move(options)))),
      m_connectionString(connectionString)
{}

PeerSite::~PeerSite()
{
    // The peer's threads end first: a task in the middle of its answer still uses the node.
    m_peer->stop();
    m_node.reset();
}

const QString &PeerSite::databaseId()
{
    static const QString id = QStringLiteral("SiteData");
    return id;
}

bool PeerSite::start()
{
    if (!m_peer->start()) {
        m_error = QStringLiteral("the test peer cannot listen");
        return false;
    }
    m_node = std::make_unique<PeerNode>(*m_peer, m_connectionString);
    writeNodeInfo();
    return true;
}

void PeerSite::writeNodeInfo() const
{
    const QString file = senvara::util::ExpandPath(QStringLiteral("$APPDIR\\Conf\\NodeInfo.ini"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    senvara::platform::TIniFile ini(file);
    const QString s = QStringLiteral("NodeInfo");
    const PeerOptions &o = m_peer->options();
    ini.WriteString(s, QStringLiteral("RootNodeAddress"), QStringLiteral("127.0.0.1"));
    ini.WriteString(s, QStringLiteral("RootNodeID"), o.rootNodeId);
    ini.WriteString(s, QStringLiteral("UserNodeId"), o.userNodeId);
    ini.WriteString(s, QStringLiteral("UserId"), o.userId);
    ini.WriteString(s, QStringLiteral("UserPassword"), o.password);
    ini.WriteString(s, QStringLiteral("DataSource"), databaseId());
    ini.WriteInteger(s, QStringLiteral("RootNodeAddressingPort"), m_peer->port(MiddlewarePeer::Channel::Addressing));
    ini.WriteInteger(s, QStringLiteral("UserNodeMsgPort"), m_peer->port(MiddlewarePeer::Channel::Message));
    ini.WriteInteger(s, QStringLiteral("UserNodeTaskPort"), m_peer->port(MiddlewarePeer::Channel::Task));
    // The key enciphers the stored database connection as well: a site that sets it stores its connection anew.
    QString stored;
    try {
        stored = senvara::db::TInstAdoOp().LoadConnectionString();
    } catch (const std::exception &) {
        stored.clear();
    }
    ini.WriteString(QStringLiteral("Security"), QStringLiteral("TransferKey"), QString::fromLatin1(o.transferKey));
    if (!stored.isEmpty())
        senvara::db::TInstAdoOp().SaveConnectionString(stored);
}

std::unique_ptr<senvara::middleware::TInstMiddlewareOp>
PeerSite::connect(QString *error, const senvara::middleware::TMiddlewareOpTimings &timings) const
{
    auto op = std::make_unique<senvara::middleware::TInstMiddlewareOp>(nullptr, timings);
    if (!op->Connect()) {
        if (error)
            *error = op->LastConnectError();
        return nullptr;
    }
    return op;
}

} // namespace testpeer
