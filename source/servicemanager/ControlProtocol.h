#pragma once
// The service manager's control datagrams and command-line switches.
//
// A request is one datagram of 1 to 1024 bytes: reply port (decimal) TAB password TAB command, where the
// password is the SA password scrambled under the ini's key (a new seed on every send) and the command is
// looked up by where it first occurs in "HELLO,STARTUP,STOP,SHUTDOWN" (so "H" is HELLO, "STA" STARTUP, "STO"
// STOP and "SH" SHUTDOWN). The reply to an accepted request is the reply text scrambled under the same key.
#include <QByteArray>
#include <QString>
#include <optional>

namespace senvara::servicemanager {

// What the first command-line argument asks for, by where it first occurs in "/S,/T,/D" (trimmed, any case;
// none counts as "/S").
enum class TSwitchAction { None, Start, Stop, Shutdown };
TSwitchAction SwitchAction(const QString &firstArgument);

enum class TControlCommand { None, Hello, Startup, Stop, Shutdown };
// The command of a trimmed, upper-cased command text.
TControlCommand LookupCommand(const QString &commandText);
// The command's name as it travels ("HELLO", "STARTUP", "STOP", "SHUTDOWN").
QString CommandName(TControlCommand command);

constexpr int kMaxRequestBytes = 1024;
// The reply port the command line names; nothing listens there.
constexpr int kCommandLineReplyPort = 20088;

// Why a datagram was dropped.
enum class TRequestFault {
    None,
    Size,           // empty, or more than 1024 bytes
    ReplyPort,      // no TAB after a reply port, or not a port number
    PasswordField,  // no TAB after a password field
    NotScrambled,   // the password field is not scrambled text
    WrongPassword,  // it unscrambles to another password
    NoCommand,      // nothing after the password
    UnknownCommand, // not found in the command table
};

struct TControlRequest {
    int replyPort = 0;
    TControlCommand command = TControlCommand::None;
};

// The request of a datagram, or nothing when it is to be dropped (why says which check failed). The datagram
// is read up to its first zero byte. The password is compared exactly.
std::optional<TControlRequest> ParseControlRequest(const QByteArray &datagram, const QString &password,
                                                   const QByteArray &key, TRequestFault *why = nullptr);
// The datagram that asks for a command.
QByteArray BuildControlRequest(const QString &password, const QByteArray &key, const QString &command,
                               int replyPort = kCommandLineReplyPort);

// The text HELLO answers: the connection string this system's programs use for the server.
QString HelloConnectionText(const QString &address, int port, const QString &database, const QString &login,
                            const QString &password);

} // namespace senvara::servicemanager
