#pragma once
// A long run under way on this thread (toolkit/LongRun.h holds a TRunUnderWayScope for its life). A box or dialog
// shown meanwhile (a question of the run, its report) turns events over in a loop of its own: it holds a
// TModalInRunScope, which is a TRunEventsScope (UiGuard.h) while a run is under way, so that no timer or posted
// command starts beside the run from there. RunModal and the message boxes hold one.

namespace senvara::platform {

class TRunUnderWayScope {
public:
    TRunUnderWayScope();
    ~TRunUnderWayScope();
    TRunUnderWayScope(const TRunUnderWayScope &) = delete;
    TRunUnderWayScope &operator=(const TRunUnderWayScope &) = delete;
    static bool Active();
};

class TModalInRunScope {
public:
    TModalInRunScope();
    ~TModalInRunScope();
    TModalInRunScope(const TModalInRunScope &) = delete;
    TModalInRunScope &operator=(const TModalInRunScope &) = delete;

private:
    bool m_held;
};

} // namespace senvara::platform
