#pragma once
// The one way a long run (generation, removal, recalculation, imports, exports, reports, exchanges, state runs)
// keeps the program answering: while it goes, the user can only watch it and cancel it.
//
//   TLongRun run(QStringLiteral("生成业务单据"), QStringLiteral("正在生成，请稍后......"), groups);
//   for (int g = 0; g < groups; ++g) {
//       if (!run.Step(g))
//           break;                  // 取消 was pressed
//       ...                         // one step's work, in a transaction of its own
//   }
//
// The run's window ("当前进度", toolkit/ProcessDialog.h) is modal to the whole program: between steps the pending
// events are handled (the window paints, 取消 is read), but input reaches no other window, and an entry point
// reached from those events (a timer, a command) is refused (platform::TRunEventsScope): nothing runs beside the
// run, so nothing it holds is reloaded or freed under it. Inside a transaction of the window's thread no event is
// handled at all: the step only repaints the window, and a 取消 pressed meanwhile is read at the first step after
// the transaction (a run that is one transaction cannot be cancelled part way and shows no 取消). Work on a worker
// thread is waited for with WaitUntil, which handles the events the same way.
//
// Code that waits for something of its own while a run may be under way (a worker's rows, a reply) calls
// TLongRun::Poll(): the run's step without moving its position, and no event at all when no run is under way.
#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

namespace senvara::toolkit {

class TProcessDialog;

class TLongRun {
public:
    // maximum: the run's steps (a busy bar when it is below 0); showAfterMs: the window comes once the run has taken
    // that long (until then a step handles no event: a short run is never seen, nor entered).
    explicit TLongRun(const QString &title, const QString &info = {}, int maximum = -1, int showAfterMs = 0);
    ~TLongRun();
    TLongRun(const TLongRun &) = delete;
    TLongRun &operator=(const TLongRun &) = delete;

    void SetTitle(const QString &text);
    void SetInfo(const QString &text);
    void SetMaximum(int maximum);
    // A run that cannot stop part way shows no 取消.
    void SetCancellable(bool cancellable);
    // Runs once, when the user presses 取消 (the run learns it from Step's false as well).
    std::function<void()> OnCancel;

    // The position (and information line) shown, then the events handled as above; false once 取消 was pressed.
    bool Step(int position, const QString &info = {});
    // Steps without moving on until done() holds (looked at every pollMs); false when cancelled meanwhile (done()
    // is still waited for: the work decides when it stops).
    bool WaitUntil(const std::function<bool()> &done, int pollMs = 20);
    bool Cancelled() const { return m_cancelled; }
    int Position() const { return m_position; }
    // The window, once it is shown.
    TProcessDialog *Window() const { return m_window.get(); }

    // The innermost run under way on the window's thread, nullptr when none.
    static TLongRun *Current();
    // The current run's step without moving on; without a run nothing is handled. False once it was cancelled.
    static bool Poll();
    // done() waited for: by the current run's WaitUntil, or without handling any event when there is none.
    static void Wait(const std::function<bool()> &done, int pollMs = 20);
    // Called at every step of every run of this thread, before its events are handled (a tool that watches runs
    // from the user's side: while one is set a run shows its window from its start, so that every step is one the
    // user watches); nullptr stops it.
    static void SetStepWatcher(std::function<void(TLongRun &)> watcher);

private:
    void Show();
    void HandleEvents();

    QString m_title;
    QString m_info;
    int m_maximum;
    int m_showAfter;
    int m_position = 0;
    bool m_cancellable = true;
    bool m_cancelled = false;
    QElapsedTimer m_clock;
    QElapsedTimer m_painted;
    std::unique_ptr<TProcessDialog> m_window;
    TLongRun *m_outer = nullptr;
};

// work() on a worker thread (it touches no widget and no connection of the window's thread) while run waits for it;
// an exception of the work reaches the caller here.
void RunOffTheWindow(TLongRun &run, const std::function<void()> &work);

} // namespace senvara::toolkit
