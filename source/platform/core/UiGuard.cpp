#include "platform/core/UiGuard.h"

#include "platform/core/MessageBoxes.h"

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
}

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
