#include "middleware/module/MiddlewareLink.h"

#include "middleware/MiddlewareDbOp.h"
#include "middleware/Reconnector.h"
#include "platform/core/MessageBoxes.h"

#include <QApplication>

namespace senvara::middleware {

TMiddlewareLink::TMiddlewareLink(QObject *parent) : QObject(parent) {}

TMiddlewareLink::~TMiddlewareLink()
{
    if (m_op)
        m_op->Destroying = true;
    m_op.reset();
}

bool TMiddlewareLink::NodeConfigured() const
{
    return middleware::NodeConfigured();
}

db::TIntfDbOp *TMiddlewareLink::RemoteDbOp()
{
    // Connected once: the reconnector keeps it (a lost connection says so per operation). When the user declined
    // to reconnect (the reconnector remembers "never"), it will not come back: the next command that needs the
    // node connects afresh.
    if (m_op && m_op->Connection()) {
        if (m_op->IsConnected() || !m_op->Reconnector() || m_op->Reconnector()->Tag != -1)
            return m_op.get();
        m_op->Destroying = true;
        m_op.reset();
    }
    if (!NodeConfigured()) {
        platform::HintBox(QStringLiteral("没有设置中间件服务器，无法使用此功能。请在 Conf/NodeInfo.ini 的 [NodeInfo] "
                                         "中填写服务器（RootNodeAddress、RootNodeID 等，见 README）。"));
        return nullptr;
    }
    auto op = std::make_unique<TInstMiddlewareOp>();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool connected = op->Connect();
    QApplication::restoreOverrideCursor();
    if (!connected) {
        platform::HintBox(QStringLiteral("连接服务器失败!") + QStringLiteral("（") + op->LastConnectError() +
                          QStringLiteral("）"));
        return nullptr;
    }
    m_op = std::move(op);
    return m_op.get();
}

} // namespace senvara::middleware
