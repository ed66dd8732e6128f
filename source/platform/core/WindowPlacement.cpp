#include "platform/core/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QRect>
#include <QScreen>
#include <QShortcut>
#include <QWidget>
#include <algorithm>

namespace senvara::platform {

namespace {
constexpr int kTitleBarAllowance = 30;
}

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

// The free area of the screen the program works on, and what the window manager adds around a window (a main
// window shows how much; before any window was shown a usual title bar is assumed).
struct ScreenRoom {
    QRect area;
    QSize decoration;
    QSize room() const { return area.size() - decoration; }
};

ScreenRoom RoomFor(const QWidget *window, QWidget *main)
{
    QScreen *screen = main ? main->screen() : (window ? window->screen() : QGuiApplication::primaryScreen());
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize decoration = main ? main->frameGeometry().size() - main->size() : QSize(0, kTitleBarAllowance);
    return {area, decoration};
}

} // namespace

void PlaceOnMainWindow(QWidget *window, double widthShare, double heightShare, QSize minimum)
{
    if (!window)
        return;
    QWidget *main = ProgramMainWindow(window);
    const ScreenRoom screenRoom = RoomFor(window, main);
    const QRect area = screenRoom.area;
    const QRect anchor = main ? main->frameGeometry() : area;
    // The window manager adds a title bar and borders around the size given: the whole frame must fit the area.
    const QSize decoration = screenRoom.decoration;
    const QSize room = screenRoom.room();
    const int width =
        std::clamp(int(anchor.width() * widthShare), std::min(minimum.width(), room.width()), room.width());
    const int height =
        std::clamp(int(anchor.height() * heightShare), std::min(minimum.height(), room.height()), room.height());
    window->resize(width, height);
    QRect frame(QPoint(0, 0), QSize(width, height) + decoration);
    frame.moveCenter(anchor.center());
    // Kept whole on the screen (the title bar above all).
    frame.moveLeft(std::clamp(frame.left(), area.left(), area.right() - width + 1));
    frame.moveTop(std::clamp(frame.top(), area.top(), area.bottom() - height + 1));
    window->move(frame.topLeft());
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
