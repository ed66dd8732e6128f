/*
 * Shows progress and reads a cancel while long work holds the window's thread. Step is the centre:
 * it records the position, opens the window once the delay has passed, calls the watcher, lets
 * HandleEvents process what is pending, and returns false after a cancel. Runs nest through a
 * thread-local pointer to the innermost one, each run remembering the run outside it, so they must
 * end in reverse order of creation. RunOffTheWindow puts the work on another thread and keeps
 * stepping the run until that thread has finished.
 */
#include "toolkit/LongRun.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/ModalInRun.h"
#include "platform/core/UiGuard.h"
#include "toolkit/ProcessDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>
#include <exception>
#include <vector>

namespace senvara::toolkit {

namespace {

// A box shown during a run handles its events as the run's steps do (platform::TModalInRunScope).
thread_local std::vector<std::unique_ptr<platform::TRunUnderWayScope>> t_underWay;

// The runs under way on the window's thread, innermost last.
thread_local TLongRun *t_current = nullptr;
// Thread-local like the run pointer, so a watcher set on one thread is not called for runs on
// another.
thread_local std::function<void(TLongRun &)> t_watcher;

// A window inside a transaction repaints at most this often.
constexpr int kRepaintMs = 100;

} // namespace

// m_outer reads t_current before the body replaces it, which is what lets the destructor restore
// the enclosing run. A negative delay counts as 0.
TLongRun::TLongRun(const QString &title, const QString &info, int maximum, int showAfterMs)
    : m_title(title), m_info(info), m_maximum(maximum), m_showAfter(std::max(0, showAfterMs)), m_outer(t_current)
{
    t_current = this;
    t_underWay.push_back(std::make_unique<platform::TRunUnderWayScope>());
    m_clock.start();
    if (m_showAfter == 0 || t_watcher)
        Show();
}

TLongRun::~TLongRun()
{
    // pop_back drops the newest scope, which belongs to this run only while nested runs end
    // innermost first.
    t_current = m_outer;
    t_underWay.pop_back();
    if (m_window)
        m_window->close();
}

TLongRun *TLongRun::Current()
{
    return t_current;
}

void TLongRun::SetTitle(const QString &text)
{
    // The setters store the value even without a window, because Show applies the stored values
    // when it opens one later.
    m_title = text;
    if (m_window)
        m_window->SetTitle(text);
}

void TLongRun::SetInfo(const QString &text)
{
    m_info = text;
    if (m_window)
        m_window->SetInfo(text);
}

void TLongRun::SetMaximum(int maximum)
{
    m_maximum = maximum;
    if (!m_window)
        return;
    if (maximum < 0)
        m_window->SetBusy();
    else
        m_window->SetMax(maximum);
}

void TLongRun::SetCancellable(bool cancellable)
{
    m_cancellable = cancellable;
    if (m_window)
        m_window->SetCancellable(cancellable);
}

void TLongRun::Show()
{
    // no window without a GUI (a command-line program's run handles no event either)
    if (m_window || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_window = std::make_unique<TProcessDialog>();
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->SetTitle(m_title);
    m_window->SetInfo(m_info);
    if (m_maximum < 0)
        m_window->SetBusy();
    else
        m_window->SetMax(m_maximum);
    m_window->SetPosition(m_position);
    m_window->SetCancellable(m_cancellable);
    // The window is the connection's context and belongs to the run, so the captured this is not
    // used after the run is gone.
    QObject::connect(m_window.get(), &TProcessDialog::CancelRequested, m_window.get(), [this] {
        m_cancelled = true;
        if (OnCancel)
            OnCancel();
    });
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // Paints at once, since the work that follows may handle no event for a while.
    m_window->repaint();
    m_painted.start();
}

void TLongRun::HandleEvents()
{
    const bool gui = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    // a program with windows handles events only while the run's window is up and takes the input
    if (gui && !m_window)
        return;
    if (db::TIntfDbOp::TransactionOpenHere()) {
        // the work holds a transaction: the window only paints itself
        if (m_window && m_painted.elapsed() >= kRepaintMs) {
            // With steps 30 ms apart, those at 30, 60 and 90 ms paint nothing and the one at 120
            // ms repaints and restarts the clock.
            m_window->repaint();
            m_painted.restart();
        }
        return;
    }
    const platform::TRunEventsScope nothingElse;
    QCoreApplication::processEvents();
}

bool TLongRun::Step(int position, const QString &info)
{
    m_position = position;
    // After a cancel the information line is left alone, so the dialog's own notice that it is
    // stopping stays readable.
    if (!info.isEmpty() && !m_cancelled)
        m_info = info;
    if (!m_window && m_clock.elapsed() >= m_showAfter)
        Show();
    if (m_window) {
        m_window->SetPosition(position);
        if (!info.isEmpty() && !m_cancelled)
            m_window->SetInfo(info);
    }
    if (t_watcher)
        t_watcher(*this);
    HandleEvents();
    // Read after the events, so a cancel handled during this very step already makes it return
    // false.
    return !m_cancelled;
}

void TLongRun::SetStepWatcher(std::function<void(TLongRun &)> watcher)
{
    t_watcher = std::move(watcher);
}

bool TLongRun::WaitUntil(const std::function<bool()> &done, int pollMs)
{
    QElapsedTimer since;
    since.start();
    Step(m_position);
    // done() is asked about once a millisecond but a Step comes only every pollMs, so the wait
    // ends promptly without handling events on each turn. A cancel does not leave the loop.
    while (!done()) {
        QThread::msleep(1);
        if (since.elapsed() >= pollMs) {
            Step(m_position);
            since.restart();
        }
    }
    return !m_cancelled;
}

bool TLongRun::Poll()
{
    TLongRun *run = Current();
    // True without a run, so a caller that loops while Poll() holds carries on.
    return run ? run->Step(run->m_position) : true;
}

void TLongRun::Wait(const std::function<bool()> &done, int pollMs)
{
    if (TLongRun *run = Current()) {
        run->WaitUntil(done, pollMs);
        return;
    }
    while (!done())
        QThread::msleep(1);
}

void RunOffTheWindow(TLongRun &run, const std::function<void()> &work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // An exception leaving a thread's function would end the program, so it is carried over
        // and thrown again on the caller's thread.
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    worker->start();
    run.WaitUntil([&worker] { return worker->isFinished(); });
    // Joins the thread before failure is read and before the QThread object is destroyed.
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace senvara::toolkit
