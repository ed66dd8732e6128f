#include "platform/core/ModalRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>

namespace senvara::platform {

namespace {
TModalHandlerScope *g_scope = nullptr;
}

TModalHandlerScope::TModalHandlerScope(TModalHandler handler) : m_handler(std::move(handler)), m_previous(g_scope)
{
    g_scope = this;
}

TModalHandlerScope::~TModalHandlerScope()
{
    g_scope = m_previous;
}

int RunModal(QDialog &dlg)
{
    TModalHandlerScope *scope = g_scope;
    if (!scope || !scope->m_handler)
        return dlg.exec();

    QPointer<QDialog> alive(&dlg);
    int result = QDialog::Rejected;
    dlg.setResult(QDialog::Rejected);
    const auto conn = QObject::connect(&dlg, &QDialog::finished, &dlg, [&result](int r) { result = r; });
    // Modal as exec() makes it: every other window (one that is not the dialog's own) takes no input until it
    // closes.
    const bool wasShowModal = dlg.testAttribute(Qt::WA_ShowModal);
    dlg.setAttribute(Qt::WA_ShowModal, true);
    dlg.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (dlg.layout())
        dlg.layout()->activate();
    ++scope->m_handled;
    try {
        scope->m_handler(dlg);
    } catch (...) {
        if (alive) {
            QObject::disconnect(conn);
            dlg.hide();
            dlg.setAttribute(Qt::WA_ShowModal, wasShowModal);
        }
        throw;
    }
    if (alive) {
        if (dlg.isVisible())
            dlg.reject(); // left open by the handler: treated as closed without confirmation
        QObject::disconnect(conn);
        result = dlg.result();
        dlg.setAttribute(Qt::WA_ShowModal, wasShowModal);
    }
    return result;
}

} // namespace senvara::platform
