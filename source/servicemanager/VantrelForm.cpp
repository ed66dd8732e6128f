#include "servicemanager/VantrelForm.h"

#include "servicemanager/PortProbe.h"
#include "util/TextScramble.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <algorithm>

using namespace senvara::util;

namespace senvara::servicemanager {

namespace {

// A server started again after a crash may fail while the old one's processes are still ending; only a failure
// that repeats is reported (once; the attempts go on at every check).
constexpr int kReportedRestart = 3;

} // namespace

TVantrelForm::TVantrelForm(const QString &programFolder, TVantrelOptions options, QObject *parent)
    : QObject(parent), m_programFolder(programFolder), m_options(std::move(options))
{
    if (!m_options.messages)
        m_options.messages = StandardMessageSink(programFolder);
    if (!m_options.autoStart)
        m_options.autoStart = TAutoStart::ForThisAccount();
    if (m_options.executablePath.isEmpty())
        m_options.executablePath = QCoreApplication::applicationFilePath();
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &TVantrelForm::Timer1Timer);
}

TVantrelForm::~TVantrelForm()
{
    if (!m_closed && m_engine)
        m_engine->Stop(m_options.stopGraceMs, true);
}

void TVantrelForm::Error(const QString &text, const QString &caption)
{
    m_options.messages(TServiceMessage{true, caption, text});
}

void TVantrelForm::Note(const QString &text)
{
    m_options.messages(TServiceMessage{false, QString(), text});
}

TEngineLogin TVantrelForm::Login() const
{
    return TEngineLogin{m_settings.socketPort, m_settings.saLogin, m_settings.saPassword};
}

bool TVantrelForm::GetLocalIP()
{
    // The machine's network is set up when its host name, or one of its interfaces, has an IPv4 address.
    const auto hasIPv4 = [](const QList<QHostAddress> &list) {
        return std::any_of(list.begin(), list.end(),
                           [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
    };
    return hasIPv4(QHostInfo::fromName(QHostInfo::localHostName()).addresses()) ||
           hasIPv4(QNetworkInterface::allAddresses());
}

bool TVantrelForm::FormCreate()
{
    m_state = 0;
    if (!GetLocalIP()) {
        Error(NetworkErrorText());
        return false;
    }
    m_settings = ReadVantrelSettings(m_programFolder);
    if (m_settings.socketPort == 0) {
        Error(CannotStartText(QStringLiteral("vantrel.ini中的Socket Port不是1到65535之间的端口号。")));
        return false;
    }
    if (m_settings.passwordState != TPasswordState::Ok) {
        Error(NoPasswordText(PasswordStateText(m_settings.passwordState)));
        return false;
    }
    QString why;
    const std::optional<TServiceAccount> account = ServiceAccountFor(m_settings.serviceUser, &why);
    if (!account) {
        Error(CannotStartText(why));
        return false;
    }
    const int port = m_settings.socketPort;
    if (IsTcpPortBusy(port)) {
        Error(PortBusyText(port));
        return false;
    }
    // The control port is taken before the server starts: a second manager starting at the same moment stops
    // here instead of starting a second server.
    m_udp = new QUdpSocket(this);
    if (!m_udp->bind(QHostAddress::LocalHost, quint16(port), QAbstractSocket::DontShareAddress)) {
        Error(PortBusyText(port));
        return false;
    }
    connect(m_udp, &QUdpSocket::readyRead, this, &TVantrelForm::ReadDatagrams);

    m_engine = std::make_unique<TEngineServer>(m_settings, *account);
    connect(m_engine.get(), &TEngineServer::Finished, this, &TVantrelForm::EngineFinished);
    switch (DataFolderKind(m_settings.dataFolder)) {
    case TDataFolderKind::Missing:
    case TDataFolderKind::Empty: {
        int code = 0;
        QString commandLine, output;
        Note(QStringLiteral("正在创建数据库集群：") + m_settings.dataFolder);
        if (!m_engine->InitCluster(&code, &commandLine, &output, [this] { return EndRequested(); })) {
            if (EndRequested()) {
                Note(QStringLiteral("启动已中止，数据库集群没有创建。"));
                return false;
            }
            Error(StartFailedText(code, commandLine, output.right(2000)));
            return false;
        }
        break;
    }
    case TDataFolderKind::NotCluster:
        Error(StartFailedText(
            ClusterMarkError(m_settings.dataFolder), m_engine->CommandLine(),
            QStringLiteral("数据文件夹%1不是PostgreSQL数据库集群（其中没有PG_VERSION）。").arg(m_settings.dataFolder)));
        return false;
    case TDataFolderKind::Cluster: break;
    }
    // The end of the session during the start: what was started is ended again.
    const auto abandon = [this] {
        Note(QStringLiteral("启动已中止。"));
        Close(0);
        return false;
    };
    if (EndRequested())
        return abandon();
    m_wanted = true;
    QString failure;
    if (!StartEngine(true, &failure)) {
        Error(failure);
        return false;
    }
    if (EndRequested())
        return abandon();
    m_timer.start(m_options.probeIntervalMs);
    return true;
}

bool TVantrelForm::StartEngine(bool creation, QString *failure)
{
    QString why;
    int code = 0;
    m_answeredSinceStart = false;
    m_creationStart = creation;
    if (m_engine->Start(&why, &code))
        return true;
    *failure = StartFailedText(code, m_engine->CommandLine(), why);
    return false;
}

void TVantrelForm::Timer1Timer()
{
    if (m_closed)
        return;
    ++m_passes;
    if (!m_engine->IsRunning()) {
        // Ended without being asked to (a crash, or ended from outside): started again.
        if (m_wanted && !m_startAfterStop) {
            Note(QStringLiteral("数据库服务器已停止运行，正在重新启动。"));
            m_state = 1;
            QString failure;
            if (!StartEngine(false, &failure) && ++m_failedRestarts == kReportedRestart)
                Error(failure);
        }
        return;
    }
    if (!m_wanted || m_engine->IsStopping())
        return;
    // A connecting pass, whatever the state was before it.
    m_state = 1;
    QString error;
    if (!ProbeEngine(Login(), &error)) {
        if (error != m_lastProbeError)
            Note(QStringLiteral("数据库服务器暂时无法连接：") + error);
        m_lastProbeError = error;
        return;
    }
    m_lastProbeError.clear();
    m_state = 2;
    m_answeredSinceStart = true;
    m_creationStart = false;
    m_failedRestarts = 0;
    if (!m_firstAnswerDone) {
        m_firstAnswerDone = true;
        FirstAnswer();
    }
}

void TVantrelForm::FirstAnswer()
{
    QString error;
    if (!EnsureDatabase(Login(), m_settings.appDatabase, &error))
        Error(QStringLiteral("Attach database [%1] error!\r\n%2").arg(m_settings.appDatabase, error),
              QStringLiteral("Error"));
    if (!m_options.autoStart->Apply(m_settings.autoRun, m_settings.instanceName, m_options.executablePath, &error))
        Error(error);
}

void TVantrelForm::EngineFinished(int exitCode, bool stopped)
{
    if (m_closed)
        return;
    if (stopped) {
        QString failure;
        if (m_startAfterStop) {
            m_startAfterStop = false;
            if (!StartEngine(false, &failure))
                Error(failure);
        }
        return;
    }
    m_state = 1;
    if (!m_answeredSinceStart) {
        // The server did not come up.
        const QString text = StartFailedText(exitCode, m_engine->CommandLine(), m_engine->OutputSinceStart());
        if (m_creationStart) {
            Error(text);
            Close(1);
            return;
        }
        if (++m_failedRestarts == kReportedRestart)
            Error(text);
        return;
    }
    Note(QStringLiteral("数据库服务器意外停止（退出代码=%1），将在下次检查时重新启动。").arg(exitCode));
}

void TVantrelForm::ReadDatagrams()
{
    while (m_udp && m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_udp->receiveDatagram();
        ServiceUDPDataReceived(d.data(), d.senderAddress(), quint16(d.senderPort()));
        if (m_closed)
            return;
    }
}

void TVantrelForm::ServiceUDPDataReceived(const QByteArray &datagram, const QHostAddress &fromIP, quint16)
{
    if (m_closed || !fromIP.isLoopback())
        return;
    if (datagram.isEmpty() || datagram.size() > kMaxRequestBytes)
        return;
    // Password and key are read again for every request: a changed ini takes effect at once. An ini that cannot
    // be read drops every request; the administrator is told once, not at every datagram.
    QString password;
    QByteArray key;
    const TPasswordState readable = ReadSaPassword(m_programFolder, &password, &key);
    if (readable != TPasswordState::Ok) {
        if (readable != m_datagramPassword)
            Error(PasswordStateText(readable) + QStringLiteral("在此之前，所有控制命令都被忽略。"));
        m_datagramPassword = readable;
        return;
    }
    m_datagramPassword = TPasswordState::Ok;
    m_settings.saPassword = password;
    m_settings.scrambleKey = key;
    const std::optional<TControlRequest> request = ParseControlRequest(datagram, password, key);
    if (!request)
        return;
    const QString ok = QStringLiteral("OK");
    switch (request->command) {
    case TControlCommand::Hello:
        Reply(fromIP, request->replyPort,
              HelloConnectionText(m_udp->localAddress().toString(), m_settings.socketPort, m_settings.appDatabase,
                                  m_settings.saLogin, password));
        break;
    case TControlCommand::Startup:
        if (m_state < 2) {
            // One server at a time: a server still starting is left to come up, one still ending is started
            // again once it has ended.
            if (m_engine->IsStopping()) {
                m_startAfterStop = true;
                Note(QStringLiteral("收到STARTUP命令：数据库服务器停止后将重新启动。"));
            } else if (!m_engine->IsRunning()) {
                Note(QStringLiteral("收到STARTUP命令，正在启动数据库服务器。"));
                if (QString failure; !StartEngine(false, &failure))
                    Error(failure);
            }
        }
        Reply(fromIP, request->replyPort, ok);
        m_state = 2;
        m_wanted = true;
        break;
    case TControlCommand::Stop:
        Reply(fromIP, request->replyPort, ok);
        if (m_state > 1) {
            Note(QStringLiteral("收到STOP命令，正在停止数据库服务器。"));
            m_wanted = false;
            m_startAfterStop = false;
            m_creationStart = false;
            m_engine->Stop(m_options.stopGraceMs, false);
        } else {
            // Only a server that answered is stopped: one still coming up (or not running) is left as it is, and
            // the log says so, since the sender was told "OK".
            Note(m_engine && m_engine->IsRunning() && !m_engine->IsStopping()
                     ? QStringLiteral("收到STOP命令：数据库服务器尚未应答（正在启动或连接），未停止。")
                     : QStringLiteral("收到STOP命令：数据库服务器未在运行，无需停止。"));
        }
        m_state = 1;
        break;
    case TControlCommand::Shutdown:
        Reply(fromIP, request->replyPort, ok);
        Note(QStringLiteral("收到SHUTDOWN命令，正在停止数据库服务器并退出。"));
        Close(0);
        break;
    case TControlCommand::None: break;
    }
}

void TVantrelForm::Reply(const QHostAddress &to, int port, const QString &text)
{
    m_udp->writeDatagram(ScrambleText(text, QString::fromLatin1(m_settings.scrambleKey)).toLatin1(), to, quint16(port));
}

void TVantrelForm::EndSession()
{
    Close(0);
}

void TVantrelForm::Close(int exitCode)
{
    if (m_closed)
        return;
    m_closed = true;
    m_wanted = false;
    m_timer.stop();
    if (m_udp)
        m_udp->close();
    if (m_engine)
        m_engine->Stop(m_options.stopGraceMs, true);
    Q_EMIT Closed(exitCode);
}

} // namespace senvara::servicemanager
