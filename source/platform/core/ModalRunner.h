#pragma once
// Every modal form of the program runs through RunModal. Tests install a handler that receives the dialog
// after it is shown (widgets laid out), fills fields and clicks buttons; RunModal then returns the dialog's
// result without ever entering a blocking event loop.
#include <QDialog>
#include <functional>

namespace senvara::platform {

// Runs dlg modally and returns its result (QDialog::Accepted / QDialog::Rejected or the code given to done()).
// With a handler installed: shows dlg modal as exec() does (the other windows take no input while it is up), calls
// the handler, and returns dlg.result(); a dialog the handler leaves open is rejected. Without one: dlg.exec().
int RunModal(QDialog &dlg);

using TModalHandler = std::function<void(QDialog &dlg)>;

// Installs a handler for its lifetime; the previous handler is restored afterwards. Dialogs opened from within
// the handler (nested modal forms) reach the same handler.
class TModalHandlerScope {
public:
    explicit TModalHandlerScope(TModalHandler handler);
    ~TModalHandlerScope();
    TModalHandlerScope(const TModalHandlerScope &) = delete;
    TModalHandlerScope &operator=(const TModalHandlerScope &) = delete;

    // Dialogs handled so far by this scope's handler.
    int handled() const { return m_handled; }

private:
    friend int RunModal(QDialog &dlg);
    TModalHandler m_handler;
    TModalHandlerScope *m_previous = nullptr;
    int m_handled = 0;
};

} // namespace senvara::platform
