/*
 * Runs user actions behind an exception barrier that closes while a long run is handling window
 * events. Two per-thread counters hold the state: GuardUi refuses work while the first is above
 * zero, and a modal scope raises that first counter only if the second shows a run under way.
 */
#include "platform/core/UiGuard.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalInRun.h"

namespace senvara::platform {

void Abort()
{
    throw EAbort{};
}

void RaiseError(const QString &message)
{
    throw EAppError(message);
}

namespace {
thread_local int t_runEvents = 0;
thread_local int t_runsUnderWay = 0;
} // namespace

TRunEventsScope::TRunEventsScope()
{
    ++t_runEvents;
}

TRunEventsScope::~TRunEventsScope()
{
    --t_runEvents;
}

bool TRunEventsScope::Active()
{
    return t_runEvents > 0;
}

TRunUnderWayScope::TRunUnderWayScope()
{
    ++t_runsUnderWay;
}

TRunUnderWayScope::~TRunUnderWayScope()
{
    --t_runsUnderWay;
}

bool TRunUnderWayScope::Active()
{
    return t_runsUnderWay > 0;
}

TModalInRunScope::TModalInRunScope() : m_held(TRunUnderWayScope::Active())
{
    // The answer is kept in m_held, so the destructor undoes exactly what was added here even if
    // the run's own scope has ended meanwhile.
    if (m_held)
        ++t_runEvents;
}

TModalInRunScope::~TModalInRunScope()
{
    if (m_held)
        --t_runEvents;
}

bool GuardUi(const std::function<void()> &fn)
{
    if (TRunEventsScope::Active())
        return false;
    try {
        fn();
        return true;
    } catch (const EAbort &) {
    } catch (const std::exception &e) {
        ErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        ErrorBox(QStringLiteral("发生未知错误。"));
    }
    return false;
}

} // namespace senvara::platform
