#include "platform/core/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace senvara::platform {

QWidget *ProgramMainWindow(const QWidget *except)
{
    QWidget *best = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == except || !w->isVisible() || !qobject_cast<QMainWindow *>(w))
            continue;
        if (!best || w->width() * w->height() > best->width() * best->height())
            best = w;
    }
    if (!best) {
        QWidget *active = QApplication::activeWindow();
        best = active && active != except ? active : nullptr;
    }
    return best;
}

namespace {

QRect FreeArea(const QWidget *window)
{
    QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// What the window manager adds around the window: known once the window is mapped; before that, a title bar.
QMargins FrameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry(), inner = window->geometry();
    if (frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return {0, std::max(title, 24), 0, 0};
}

class OnScreenFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const Qt::WindowType type = w->windowType();
        if (w->isWindow() && (type == Qt::Dialog || type == Qt::Window) && !qobject_cast<QMainWindow *>(w)) {
            FitOnScreen(w);
            // and once more when its layout has settled its size on the next turn of the event loop
            QTimer::singleShot(0, w, [w] { FitOnScreen(w); });
        }
        return false;
    }
};

} // namespace

void PlaceOnMainWindow(QWidget *window, double widthShare, double heightShare, QSize minimum)
{
    if (!window)
        return;
    QWidget *main = ProgramMainWindow(window);
    const QMargins margins = FrameMargins(window);
    const QRect area = FreeArea(main ? main : window);
    const QSize room = area.marginsRemoved(margins).size();
    const QRect anchor = main ? main->frameGeometry() : area;
    const int width =
        std::clamp(int(anchor.width() * widthShare), std::min(minimum.width(), room.width()), room.width());
    const int height =
        std::clamp(int(anchor.height() * heightShare), std::min(minimum.height(), room.height()), room.height());
    window->resize(width, height);
    // the frame (title bar and borders) centred on the main window and kept whole on the screen
    QRect frame(QPoint(0, 0), QSize(width, height).grownBy(margins));
    frame.moveCenter(anchor.center());
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - frame.height() + 1));
    window->move(frame.topLeft());
}

void FitOnScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    // the size the window's contents ask for, before the first paint would apply it
    if (QLayout *layout = window->layout())
        layout->activate();
    const QMargins frame = FrameMargins(window);
    const QRect area = FreeArea(window);
    const QSize room = area.marginsRemoved(frame).size();
    if (window->width() > room.width() || window->height() > room.height()) {
        const QSize minimum = window->minimumSize();
        if (minimum.width() > room.width() || minimum.height() > room.height()) {
            if (window->layout())
                window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
            window->setMinimumSize(minimum.boundedTo(room));
        }
        window->resize(window->size().boundedTo(room));
    }
    // the frame's top-left corner inside the area, the title bar above all
    const QSize outer = window->size().grownBy(frame);
    const QPoint at = window->pos(); // the frame's top-left corner
    const int x = std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - outer.width() + 1));
    const int y = std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - outer.height() + 1));
    if (QPoint(x, y) != at)
        window->move(x, y);
}

void KeepWindowsOnScreen()
{
    static QPointer<OnScreenFilter> filter;
    if (filter || !qApp)
        return;
    filter = new OnScreenFilter(qApp);
    qApp->installEventFilter(filter);
}

void ShowOnTop(QWidget *window)
{
    if (window->isVisible()) {
        window->showNormal();
    } else {
        window->setWindowFlags(window->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
        window->show();
    }
    window->raise();
    window->activateWindow();
}

namespace {

// Watches the modal window a tool window was opened over: when it closes, the tool window closes and becomes a
// window of its own again under its former parent (it is owned elsewhere and must not go with the modal window).
class ToolWindowOwner : public QObject {
public:
    ToolWindowOwner(QWidget *tool, QWidget *modal, QWidget *home)
        : QObject(tool), m_tool(tool), m_modal(modal), m_home(home)
    {
        modal->installEventFilter(this);
    }
    ~ToolWindowOwner() override
    {
        if (m_modal)
            m_modal->removeEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_modal && (event->type() == QEvent::Hide || event->type() == QEvent::DeferredDelete)) {
            Release();
            deleteLater();
        }
        return false;
    }
    // The tool window closed and given back its own window.
    void Release()
    {
        if (!m_tool || !m_modal || m_tool->parentWidget() != m_modal)
            return;
        const Qt::WindowFlags flags = m_tool->windowFlags();
        m_tool->hide();
        m_tool->setParent(m_home, flags);
    }

private:
    QPointer<QWidget> m_tool;
    QPointer<QWidget> m_modal;
    QPointer<QWidget> m_home;
};

} // namespace

void ShowToolWindow(QWidget *window)
{
    if (!window)
        return;
    const Qt::WindowFlags flags = window->windowFlags() | Qt::Window;
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != window && !window->isAncestorOf(modal) && window->parentWidget() != modal) {
        for (QObject *child : window->children())
            if (auto *owner = dynamic_cast<ToolWindowOwner *>(child)) {
                owner->Release();
                owner->deleteLater();
            }
        QWidget *home = window->parentWidget();
        window->setParent(modal, flags);
        new ToolWindowOwner(window, modal, home);
    } else if (window->windowFlags() != flags) {
        window->setWindowFlags(flags);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void CloseOnEscape(QWidget *window)
{
    if (!window)
        return;
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

} // namespace senvara::platform
