#include "servicemanager/VantrelForm.h"

#include "servicemanager/PortProbe.h"
#include "util/TextScramble.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <cerrno>

using namespace senvara::util;

namespace senvara::servicemanager {

namespace {

// A server started again after a crash may fail while the old one's processes are still ending; only a failure
// that repeats is reported (once; the attempts go on at every check).
constexpr int kReportedRestart = 3;

QString CannotStartText(const QString &reason)
{
    return QStringLiteral("对不起，无法启动vantrel主服务程序！\r\n") + reason;
}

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
    // The address other machines reach this one by: the host name's first IPv4 address that is not a loopback
    // one (Debian maps the host name to 127.0.1.1 as well), else the first such address of the interfaces, else
    // the host name's first IPv4 address whatever it is.
    const QList<QHostAddress> named = QHostInfo::fromName(QHostInfo::localHostName()).addresses();
    const auto isIPv4 = [](const QHostAddress &a) { return a.protocol() == QAbstractSocket::IPv4Protocol; };
    QList<QHostAddress> candidates;
    for (const QList<QHostAddress> &list : {named, QNetworkInterface::allAddresses()})
        for (const QHostAddress &a : list)
            if (isIPv4(a) && !a.isLoopback())
                candidates << a;
    for (const QHostAddress &a : named)
        if (isIPv4(a))
            candidates << a;
    if (candidates.isEmpty())
        return false;
    m_localAddress = candidates.first().toString();
    return true;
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
        if (!m_engine->InitCluster(&code, &commandLine, &output)) {
            Error(StartFailedText(code, commandLine, output.right(2000)));
            return false;
        }
        break;
    }
    case TDataFolderKind::NotCluster:
        Error(StartFailedText(
            ENOENT, m_engine->CommandLine(),
            QStringLiteral("数据文件夹%1不是PostgreSQL数据库集群（其中没有PG_VERSION）。").arg(m_settings.dataFolder)));
        return false;
    case TDataFolderKind::Cluster: break;
    }
    m_wanted = true;
    QString failure;
    if (!StartEngine(&failure)) {
        Error(failure);
        return false;
    }
    m_timer.start(m_options.probeIntervalMs);
    return true;
}

bool TVantrelForm::StartEngine(QString *failure)
{
    QString why;
    m_answeredSinceStart = false;
    if (m_engine->Start(&why))
        return true;
    *failure = StartFailedText(-1, m_engine->CommandLine(), why);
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
            if (!StartEngine(&failure) && ++m_failedRestarts == kReportedRestart)
                Error(failure);
        }
        return;
    }
    if (!m_wanted || m_engine->IsStopping())
        return;
    if (m_state < 2)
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
    m_answeredOnce = m_answeredSinceStart = true;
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
            if (!StartEngine(&failure))
                Error(failure);
        }
        return;
    }
    if (!m_answeredSinceStart) {
        // The server did not come up.
        const QString text = StartFailedText(exitCode, m_engine->CommandLine(), m_engine->OutputSinceStart());
        if (!m_answeredOnce) {
            Error(text);
            Close(1);
            return;
        }
        if (++m_failedRestarts == kReportedRestart)
            Error(text);
        return;
    }
    m_state = 1;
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
    // The password is read again for every request: a changed ini takes effect at once.
    QString password;
    if (ReadSaPassword(m_programFolder, m_settings.scrambleKey, &password) != TPasswordState::Ok)
        return;
    m_settings.saPassword = password;
    const std::optional<TControlRequest> request = ParseControlRequest(datagram, password, m_settings.scrambleKey);
    if (!request)
        return;
    const QString ok = QStringLiteral("OK");
    switch (request->command) {
    case TControlCommand::Hello:
        Reply(fromIP, request->replyPort,
              HelloConnectionText(m_localAddress, m_settings.socketPort, m_settings.appDatabase, m_settings.saLogin,
                                  password));
        break;
    case TControlCommand::Startup:
        if (m_state < 2) {
            // One server at a time: a server still starting is left to come up, one still ending is started
            // again once it has ended.
            if (m_engine->IsStopping())
                m_startAfterStop = true;
            else if (QString failure; !m_engine->IsRunning() && !StartEngine(&failure))
                Error(failure);
        }
        Reply(fromIP, request->replyPort, ok);
        m_state = 2;
        m_wanted = true;
        break;
    case TControlCommand::Stop:
        Reply(fromIP, request->replyPort, ok);
        if (m_state > 1) {
            m_wanted = false;
            m_startAfterStop = false;
            m_engine->Stop(m_options.stopGraceMs, false);
        }
        m_state = 1;
        break;
    case TControlCommand::Shutdown:
        Reply(fromIP, request->replyPort, ok);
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
