#include "servicemanager/VantrelProgram.h"

#include "platform/core/IniFile.h"
#include "servicemanager/PortProbe.h"
#include "servicemanager/ServiceMessages.h"
#include "servicemanager/VantrelForm.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QUdpSocket>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace senvara::servicemanager {

namespace {

int g_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_endRequested = 0;

void OnSignal(int)
{
    g_endRequested = 1;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// The end of the session (SIGTERM from the system or a service unit, SIGINT from a terminal, SIGHUP) reaches
// the manager as a call on its own thread once its loop runs; while it still starts, the start asks
// g_endRequested and gives up.
void WatchSessionEnd(TVantrelForm &form)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form, notifier]() {
        char buffer[16];
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], buffer, sizeof buffer);
        notifier->setEnabled(false);
        form.EndSession();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

std::string ReadSecretLine(const char *prompt)
{
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

int SetPassword(const QString &programFolder)
{
    const std::string first = ReadSecretLine("SA Password: ");
    if (::isatty(STDIN_FILENO) && !first.empty() && ReadSecretLine("SA Password (again): ") != first) {
        std::fprintf(stderr, "vantrel: 两次输入的密码不一致，没有保存。\n");
        return 1;
    }
    // The text is read as UTF-8; bytes that are not are refused rather than stored as another password.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString password = utf8.decode(QByteArray::fromStdString(first));
    if (utf8.hasError()) {
        std::fprintf(stderr, "vantrel: 密码不是UTF-8文本（请在UTF-8终端中输入），没有保存。\n");
        return 1;
    }
    try {
        WriteSaPassword(programFolder, password);
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "vantrel: %s没有保存。\n", e.what());
        return 1;
    } catch (const platform::EIniFileError &e) {
        std::fprintf(stderr, "vantrel: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "vantrel: SA Password已保存到%s。\n", VantrelIniPath(programFolder).toLocal8Bit().constData());
    return 0;
}

} // namespace

bool SendControlCommand(const TVantrelSettings &settings, TControlCommand command)
{
    if (settings.passwordState != TPasswordState::Ok || settings.socketPort == 0)
        return false;
    // A datagram leaves in the call itself (the socket keeps no buffer to flush): this one-shot sender of the command
    // line is no long run, has no window and handles no event.
    QUdpSocket socket;
    socket.writeDatagram(BuildControlRequest(settings.saPassword, settings.scrambleKey, CommandName(command)),
                         QHostAddress::LocalHost, quint16(settings.socketPort));
    return true;
}

int RunServiceManager(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantrel服务管理器"));
    const QString folder = QCoreApplication::applicationDirPath();
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString first = args.value(0);
    if (first.trimmed() == QLatin1String("--set-password"))
        return SetPassword(folder);

    // Without its ini the manager is not set up on this machine (a site on the embedded database, or clients of
    // a server elsewhere): the main program's calls at its start and exit then do nothing.
    if (!QFileInfo::exists(VantrelIniPath(folder)))
        return 0;
    const TVantrelSettings settings = ReadVantrelSettings(folder);
    const TMessageSink messages = StandardMessageSink(folder);
    const auto send = [&](TControlCommand command) {
        if (SendControlCommand(settings, command))
            return 0;
        messages(TServiceMessage{true, ErrorCaption(),
                                 QStringLiteral("无法发送%1命令：").arg(CommandName(command)) +
                                     PasswordStateText(settings.passwordState)});
        return 1;
    };
    switch (SwitchAction(first)) {
    case TSwitchAction::None: return 0;
    case TSwitchAction::Stop: return send(TControlCommand::Stop);
    case TSwitchAction::Shutdown: return send(TControlCommand::Shutdown);
    case TSwitchAction::Start: break;
    }
    // The firewall is the administrator's: the server's port is opened there only when other machines are to
    // reach it, and the control port never.
    if (settings.socketPort != 0 && IsTcpPortBusy(settings.socketPort))
        return 0; // a server (or another program) already serves the port
    if (settings.socketPort != 0 && IsUdpPortBusy(settings.socketPort))
        return send(TControlCommand::Startup); // a manager runs whose server does not serve the port yet

    TVantrelForm form(
        folder, TVantrelOptions{5000, 30000, std::nullopt, messages, QString(), [] { return g_endRequested != 0; }});
    // Connected first: a server that ends at once closes the manager before the loop runs.
    QObject::connect(
        &form, &TVantrelForm::Closed, &app, [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    // Before the start, which may take minutes (a new cluster): the end of the session during it ends the start
    // in order instead of leaving a server without its manager.
    WatchSessionEnd(form);
    if (!form.FormCreate())
        return g_endRequested ? 0 : 1;
    return app.exec();
}

} // namespace senvara::servicemanager
