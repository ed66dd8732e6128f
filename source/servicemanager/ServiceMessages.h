#pragma once
// What the service manager tells its administrator. It has no window: messages go to standard error (the
// service log when a service unit runs it) and to "Log/vantrel.log" below the program folder, each with its
// caption. Tests put their own sink in place.
#include <QString>
#include <functional>

namespace senvara::servicemanager {

// The caption of every error message.
QString ErrorCaption(); // "异常信息"

// The manager's own messages.
QString NetworkErrorText();     // no address of this machine
QString PortBusyText(int port); // the port is taken by another program
// "对不起，无法启动vantrel主服务程序！" and the lines that say why.
QString CannotStartText(const QString &why);
// The same with the system's error code and the server's command line first.
QString StartFailedText(int errorCode, const QString &commandLine, const QString &reason = {});
QString NoPasswordText(const QString &why); // the ini's password cannot be used

struct TServiceMessage {
    bool error = true;
    QString caption; // empty for notes
    QString text;
};
using TMessageSink = std::function<void(const TServiceMessage &)>;
// Writes to standard error and appends to the log file (created when missing; a log that cannot be written is
// skipped).
TMessageSink StandardMessageSink(const QString &programFolder);

} // namespace senvara::servicemanager
