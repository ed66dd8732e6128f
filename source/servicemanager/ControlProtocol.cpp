/*
 * Builds and reads the datagrams that ask the service manager for a command, and maps switch and
 * command texts to enum values. ParseControlRequest peels the fields off from the left, reply
 * port, password, command, and stops at the first check that fails, so a command is looked at
 * after the password has matched. BuildControlRequest writes the same layout, and both ends must
 * hold the same key and password. The functions keep no state.
 */
#include "servicemanager/ControlProtocol.h"

#include "platform/core/AnsiText.h"
#include "util/ConnectionText.h"
#include "util/TextScramble.h"

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::servicemanager {

namespace {

// Blanks and control characters at either end are no part of a switch or a command.
QString TrimControl(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString AsciiUpper(QString text)
{
    // Works on a to z alone, so the result does not depend on a locale and the text keeps its
    // length.
    for (QChar &c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

// Compares without stopping at the first difference, so the time taken tells nothing about the password.
bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    // A difference in length already sets diff, so the wrapped index into a shorter b cannot yield
    // a match; it merely keeps the loop running over the whole of a.
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= unsigned(quint8(a.at(i)) ^ quint8(b.isEmpty() ? 0 : b.at(i % b.size())));
    return diff == 0;
}

std::optional<TControlRequest> Drop(TRequestFault fault, TRequestFault *why)
{
    if (why)
        *why = fault;
    return std::nullopt;
}

} // namespace

TSwitchAction SwitchAction(const QString &firstArgument)
{
    QString sw = AsciiUpper(firstArgument.trimmed());
    if (sw.isEmpty())
        sw = QStringLiteral("/S");
    // The cases are the offsets of the switches in the text: "/t" is upper-cased and found at 3,
    // which is Stop. "T" alone is found at 4 and gives None.
    switch (QStringLiteral("/S,/T,/D").indexOf(sw)) {
    case 0: return TSwitchAction::Start;
    case 3: return TSwitchAction::Stop;
    case 6: return TSwitchAction::Shutdown;
    default: return TSwitchAction::None;
    }
}

TControlCommand LookupCommand(const QString &commandText)
{
    // indexOf finds an empty text at 0, which would make it HELLO.
    if (commandText.isEmpty())
        return TControlCommand::None;
    // The offsets depend on the order and length of the names, so a change to the list means
    // recounting the cases. A shared beginning goes to the earlier name: "S" is found at 6 and
    // means STARTUP, while "T" is found at 7 and means nothing.
    switch (QStringLiteral("HELLO,STARTUP,STOP,SHUTDOWN").indexOf(commandText)) {
    case 0: return TControlCommand::Hello;
    case 6: return TControlCommand::Startup;
    case 14: return TControlCommand::Stop;
    case 19: return TControlCommand::Shutdown;
    default: return TControlCommand::None;
    }
}

QString CommandName(TControlCommand command)
{
    switch (command) {
    case TControlCommand::Hello: return QStringLiteral("HELLO");
    case TControlCommand::Startup: return QStringLiteral("STARTUP");
    case TControlCommand::Stop: return QStringLiteral("STOP");
    case TControlCommand::Shutdown: return QStringLiteral("SHUTDOWN");
    case TControlCommand::None: break;
    }
    return {};
}

std::optional<TControlRequest> ParseControlRequest(const QByteArray &datagram, const QString &password,
                                                   const QByteArray &key, TRequestFault *why)
{
    if (why)
        *why = TRequestFault::None;
    if (datagram.isEmpty() || datagram.size() > kMaxRequestBytes)
        return Drop(TRequestFault::Size, why);
    const qsizetype zero = datagram.indexOf('\0');
    QByteArray rest = zero < 0 ? datagram : datagram.left(zero);

    qsizetype tab = rest.indexOf('\t');
    // Below 1 covers both a missing TAB (-1) and an empty field before it (0).
    if (tab < 1)
        return Drop(TRequestFault::ReplyPort, why);
    bool ok = false;
    const int replyPort = rest.left(tab).toInt(&ok);
    if (!ok || replyPort <= 0 || replyPort > 65535)
        return Drop(TRequestFault::ReplyPort, why);
    rest.remove(0, tab + 1);

    tab = rest.indexOf('\t');
    if (tab < 1)
        return Drop(TRequestFault::PasswordField, why);
    QByteArray sent;
    try {
        sent = UnscrambleText(rest.left(tab), key);
    } catch (const EConvertError &) {
        return Drop(TRequestFault::NotScrambled, why);
    }
    rest.remove(0, tab + 1);
    // Both sides are compared as GBK bytes, so the password is encoded here before the comparison.
    if (!SameBytes(sent, ToGbk(password)))
        return Drop(TRequestFault::WrongPassword, why);

    // Latin-1 turns each byte into one character, so no byte is lost in decoding. With "sto" and a
    // line break as the rest, the command becomes "STO", found at 14, which is Stop.
    const QString command = AsciiUpper(TrimControl(QString::fromLatin1(rest)));
    if (command.isEmpty())
        return Drop(TRequestFault::NoCommand, why);
    TControlRequest request;
    request.replyPort = replyPort;
    request.command = LookupCommand(command);
    if (request.command == TControlCommand::None)
        return Drop(TRequestFault::UnknownCommand, why);
    return request;
}

QByteArray BuildControlRequest(const QString &password, const QByteArray &key, const QString &command, int replyPort)
{
    // The command travels as given, since the reader trims and upper-cases it. The length is not
    // checked here; a datagram over kMaxRequestBytes is dropped by the reader.
    return QByteArray::number(replyPort) + '\t' + ScrambleText(QString(password), QString::fromLatin1(key)).toLatin1() +
           '\t' + command.toLatin1();
}

QString HelloConnectionText(const QString &address, int port, const QString &database, const QString &login,
                            const QString &password)
{
    return PostgreSqlConnectionText(address, port, database, login, password);
}

} // namespace senvara::servicemanager
