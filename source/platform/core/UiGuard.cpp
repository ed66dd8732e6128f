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

bool GuardUi(const std::function<void()> &fn)
{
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
