#include "platform/core/ModalRunner.h"

#include "platform/core/ModalInRun.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPointer>

namespace senvara::platform {

namespace {
TModalHandlerScope *g_scope = nullptr;

// A dialog opens above every window of the program. A window that stays on top of the others (the users' and
// roles' windows, the material library opened from a document) would cover a dialog that does not: the dialog
// would open out of sight and the program take no input. While such a window is shown, the dialog stays on top
// as well for as long as it is up (opened last, it lies above it).
class TAboveStayOnTopWindows {
public:
    explicit TAboveStayOnTopWindows(QDialog &dlg) : m_dlg(&dlg)
    {
        if (dlg.isVisible() || dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w == &dlg || !w->isVisible() || !w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                continue;
            const Qt::WindowType type = w->windowType();
            if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::SplashScreen)
                continue;
            m_raised = true;
            break;
        }
        if (m_raised)
            dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    ~TAboveStayOnTopWindows()
    {
        if (m_raised && m_dlg && !m_dlg->isVisible())
            m_dlg->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    }
    TAboveStayOnTopWindows(const TAboveStayOnTopWindows &) = delete;
    TAboveStayOnTopWindows &operator=(const TAboveStayOnTopWindows &) = delete;

private:
    QPointer<QDialog> m_dlg;
    bool m_raised = false;
};
} // namespace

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
    const TAboveStayOnTopWindows above(dlg);
    const TModalInRunScope nothingBesideTheRun;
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
