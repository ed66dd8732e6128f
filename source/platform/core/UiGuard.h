#pragma once
// Exceptions never cross Qt's event dispatch: every UI entry point (button, menu, key, timer) runs its work
// through GuardUi, which swallows the silent abort and shows any other error in the error box.
#include <QString>
#include <functional>
#include <stdexcept>

namespace senvara::platform {

// The silent abort: unwinds the current user action without a message.
struct EAbort {};
[[noreturn]] void Abort();

// An error whose text (UTF-8) is meant for the user.
class EAppError : public std::runtime_error {
public:
    explicit EAppError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};
[[noreturn]] void RaiseError(const QString &message);

// While a long run handles the window's events between its steps (toolkit/LongRun.h), nothing else starts: an entry
// point reached from those events (a timer, a command that got past the run's window) is refused without a word.
// Scopes nest; each thread keeps its own.
class TRunEventsScope {
public:
    TRunEventsScope();
    ~TRunEventsScope();
    TRunEventsScope(const TRunEventsScope &) = delete;
    TRunEventsScope &operator=(const TRunEventsScope &) = delete;
    static bool Active();
};

// Runs fn (nothing, and false, while a TRunEventsScope is active): EAbort is swallowed, any std::exception is shown
// with ErrorBox(what()), anything else with a generic error text. Returns true when fn completed normally.
bool GuardUi(const std::function<void()> &fn);

// A slot for connect() that runs fn under GuardUi: connect(btn, &QPushButton::clicked, this, Guarded([this]{...}));
template <class F>
auto Guarded(F fn)
{
    return [fn]() { GuardUi(fn); };
}

} // namespace senvara::platform
