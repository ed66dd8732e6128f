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

void PlaceOnMainWindow(QWidget *window, double widthShare, double heightShare, QSize minimum)
{
    if (!window)
        return;
    QWidget *main = ProgramMainWindow(window);
    QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect anchor = main ? main->frameGeometry() : area;
    const int width =
        std::clamp(int(anchor.width() * widthShare), std::min(minimum.width(), area.width()), area.width());
    const int height =
        std::clamp(int(anchor.height() * heightShare), std::min(minimum.height(), area.height()), area.height());
    window->resize(width, height);
    QRect frame(QPoint(0, 0), QSize(width, height));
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
