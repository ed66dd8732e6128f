/*
 * Plays an impatient user against a running TLongRun. The constructor puts an event filter on the
 * target widgets, a watcher on the run's steps and a slot on the event dispatcher's wake-up. Each
 * step leads to Attempt, which injects clicks and keys through Qt's window-system entry points; a
 * press that gets past modality arrives in the filter and is counted there. The destructor takes
 * all three hooks off again, because they refer to the probe.
 */
#include "support/LongRunProbe.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/WindowPlacement.h"
#include "shell/MainForm.h"
#include "toolkit/LongRun.h"
#include "toolkit/ProcessDialog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace testenv {

namespace {
// Event time in milliseconds, shared so that it only grows: a press adds 10 and its release 500,
// so successive presses lie 510 ms apart.
int g_timestamp = 1000000;
}

// Counts the mouse and key presses that reach a tried widget.
class LongRunProbe::Filter : public QObject {
public:
    explicit Filter(LongRunProbe &probe) : m_probe(probe) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_trying limits the count to input that arrives during a try; presses the test makes
        // between steps do not count.
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) && m_probe.m_trying) {
            ++m_probe.m_taken;
            m_probe.m_takenBy << QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ') +
                                     watched->objectName();
        }
        // The event goes on to the widget, so a press that gets through also has its real effect.
        return false;
    }

private:
    LongRunProbe &m_probe;
};

LongRunProbe::LongRunProbe(QList<Try> tries, std::function<void()> act)
    : m_targets(std::move(tries)), m_act(std::move(act)), m_filter(std::make_unique<Filter>(*this))
{
    for (const Try &t : m_targets)
        if (t.widget)
            t.widget->installEventFilter(m_filter.get());
    // every time the dispatcher wakes the program handles events: never with a transaction of this thread open
    m_awake = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [this] {
        if (senvara::db::TIntfDbOp::TransactionOpenHere())
            ++m_inTransactions;
    });
    // every step of a run is the user's chance
    senvara::toolkit::TLongRun::SetStepWatcher([this](senvara::toolkit::TLongRun &) { Attempt(); });
}

LongRunProbe::~LongRunProbe()
{
    senvara::toolkit::TLongRun::SetStepWatcher(nullptr);
    // The slot is a lambda without a receiver object, so Qt would not drop the connection when the
    // probe dies.
    QObject::disconnect(m_awake);
    for (const Try &t : m_targets)
        if (t.widget)
            t.widget->removeEventFilter(m_filter.get());
}

void LongRunProbe::Also(const Try &t)
{
    if (!t.widget)
        return;
    // Installing the same filter twice on a widget does not count a press twice: Qt keeps one
    // entry and moves it to the front.
    t.widget->installEventFilter(m_filter.get());
    m_targets << t;
}

QList<LongRunProbe::Try> LongRunProbe::MainWindowTries()
{
    QList<Try> tries;
    auto *main = qobject_cast<senvara::shell::TMainForm *>(senvara::platform::ProgramMainWindow());
    QTabBar *pages = main && main->ToolBarPages() ? main->ToolBarPages()->tabBar() : nullptr;
    for (int i = 0; pages && i < pages->count(); ++i)
        tries << Try{pages, pages->tabRect(i).center()};
    return tries;
}

void LongRunProbe::SystemClick(QWidget *w, QPoint at, Qt::MouseButton button)
{
    QWidget *top = w ? w->window() : nullptr;
    if (!top || !top->windowHandle() || !w->isVisible())
        return;
    QWindow *window = top->windowHandle();
    // A negative x stands for "no point given". The window expects coordinates of the top-level
    // widget, hence the mapping.
    const QPointF local = w->mapTo(top, at.x() < 0 ? w->rect().center() : at);
    const QPointF global = window->mapToGlobal(local.toPoint());
    // the window system's hand-over, delivered at once (QTest's clicks on a window use it, then handle events)
    qt_handleMouseEvent(window, local, global, button, button, QEvent::MouseButtonPress, {}, g_timestamp += 10);
    qt_handleMouseEvent(window, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease, {},
                        g_timestamp += 500); // no double click
}

void LongRunProbe::SystemKey(QWidget *w, int key)
{
    QWidget *top = w ? w->window() : nullptr;
    if (!top || !top->windowHandle() || !w->isVisible())
        return;
    QWindow *window = top->windowHandle();
    qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier);
}

void LongRunProbe::Attempt()
{
    senvara::toolkit::TLongRun *run = senvara::toolkit::TLongRun::Current();
    // m_trying also stops re-entry: a click that got through, or m_act, may step a run itself and
    // lead back here.
    if (m_trying || !run || !run->Window() || !run->Window()->isVisible())
        return;
    m_trying = true;
    ++m_tries;
    if (senvara::db::TIntfDbOp::TransactionOpenHere())
        ++m_triesInTransactions;
    // The first title that is not empty is kept; later runs do not replace it.
    if (m_title.isEmpty())
        m_title = run->Window()->lblTitle->text();
    for (const Try &t : m_targets) {
        if (!t.widget)
            continue;
        if (t.key)
            SystemKey(t.widget, t.key);
        else
            SystemClick(t.widget, t.at, t.button);
    }
    // Still inside the try, so presses m_act causes on a target widget count as taken.
    if (m_act)
        m_act();
    m_trying = false;
}

} // namespace testenv
