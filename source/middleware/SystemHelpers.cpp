/*
 * Gives the middleware small services from the system around it: input checks that show a message,
 * address and adapter lookups, waits that keep the program responsive, and a block on system
 * sleep. WaitWithMessages rests on WaitWithMessagesUntil, which chooses between a plain sleeping
 * loop and a nested event loop according to what the thread is doing. The sleep block is a child
 * process owned by TSystemCritical, and connections share one such object through a count guarded
 * by a mutex.
 */
#include "middleware/SystemHelpers.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/UiGuard.h"
#include "toolkit/LongRun.h"
#include "util/PathUtils.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace senvara::middleware {

// The constant false lets a validating caller show the message and refuse in one return statement.
bool RefuseValue(const QString &text)
{
    platform::TMessageRequest request;
    request.kind = platform::TMessageKind::Error;
    request.caption = QStringLiteral("Invalid");
    request.text = text;
    request.buttons = {platform::mrOk};
    platform::MessagePresenter().Message(request);
    return false;
}

// Both ends are accepted: 1 and 300 pass without a message, while 0 and 301 show one.
bool TaskTimeoutValid(int seconds)
{
    if (seconds >= 1 && seconds <= 300)
        return true;
    return RefuseValue(QStringLiteral("Invalid value! (Must be 1-300 seconds)"));
}

bool MaintenanceMarkerExists()
{
    return QFileInfo::exists(util::ExpandPath(QStringLiteral("$APPDIR\\_DeBug.Log")));
}

bool IsIPv4Address(const QString &text)
{
    if (text.size() < 7 || text.size() > 15 || text == QLatin1String("0.0.0.0"))
        return false;
    int dots = 0, digits = 0, part = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (++digits > 3)
                return false;
            // Builds the number digit by digit: 256 goes through 2 and 25 to 256, and is refused
            // at the next dot by the 255 limit. The three-digit cap above keeps part below 1000.
            part = part * 10 + (c.unicode() - '0');
        } else if (c == QLatin1Char('.')) {
            if (digits == 0 || part > 255 || ++dots > 3)
                return false;
            digits = 0;
            part = 0;
        } else {
            return false;
        }
    }
    return digits == 0 || part <= 255;
}

// The lookup blocks the calling thread. The first result that converts to IPv4 wins, and address
// is left untouched on failure.
bool ResolveHostAddress(const QString &hostName, QString &address)
{
    if (hostName.trimmed().isEmpty())
        return false;
    const QHostInfo info = QHostInfo::fromName(hostName);
    if (info.error() != QHostInfo::NoError)
        return false;
    for (const QHostAddress &a : info.addresses()) {
        bool ok = false;
        const quint32 v4 = a.toIPv4Address(&ok);
        if (ok) {
            address = QHostAddress(v4).toString();
            return true;
        }
    }
    return false;
}

// Looks at local interfaces only and sends nothing: one that is up, running, not loopback and has
// an address is enough. True therefore does not prove that a remote host can be reached.
bool IsInternetConnected()
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        if (!i.addressEntries().isEmpty())
            return true;
    }
    return false;
}

void WaitWithMessages(int ms)
{
    // The condition is never met, so only the time limit ends the wait.
    WaitWithMessagesUntil([] { return false; }, ms, ms);
}

// Returns whether done() held, not whether time ran out. It is called once before waiting, again
// at each step and once at the end, so it should be cheap and bear repeated calls.
bool WaitWithMessagesUntil(const std::function<bool()> &done, int ms, int stepMs)
{
    if (done())
        return true;
    if (ms <= 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    // Keeps the step between 1 and ms: for ms 100, a stepMs of 500 becomes 100 and a stepMs of 0
    // becomes 1.
    const int step = std::max(1, std::min(stepMs, ms));
    toolkit::TLongRun *run = toolkit::TLongRun::Current();
    if (db::TIntfDbOp::TransactionOpenHere() || (run && run->Window())) {
        // inside a transaction of this thread no event is handled at all (the replies come on the connection's
        // own threads); inside a long run whose window is up, the run's step is the only place events are
        // handled: its window paints and its 取消 is read, nothing else takes input or starts
        while (!done() && clock.elapsed() < ms) {
            toolkit::TLongRun::Poll();
            // The last sleep is cut to the time left: with ms 100, step 30 and 90 elapsed it is
            // 10. The floor of 1 matters when Poll has overrun the limit, as a negative rest would
            // turn into a huge unsigned sleep.
            QThread::msleep(ulong(std::min<qint64>(step, std::max<qint64>(1, ms - clock.elapsed()))));
        }
        return done();
    }
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= ms)
            loop.quit();
    });
    timer.start(step);
    // the connection's sockets and timers go on; the user's input waits until the reply is in, and no command
    // starts meanwhile (a timer's among them): nothing runs beside the exchange under way
    const platform::TRunEventsScope nothingElse;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Asked once more, so a result that came in at the very end of the time still counts.
    return done();
}

QString SystemErrorText()
{
    // errno is saved first because later library calls may overwrite it.
    const int code = errno;
    char buf[512];
    // This form of strerror_r returns the text and may point to a fixed string instead of filling
    // buf, so the returned pointer is the one to use.
    const char *text = strerror_r(code, buf, sizeof buf);
    return QString::fromLocal8Bit(text).left(512);
}

// Colons become hyphens and letters upper case, so aa:bb:cc:00:11:22 is returned as
// AA-BB-CC-00-11-22. The result is empty when no adapter matches.
QString GetMacAddress(const QString &ipAddress)
{
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &e : i.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // The adapter's first IPv4 address decides.
            if (e.ip().toString() == ipAddress && !i.hardwareAddress().isEmpty())
                return i.hardwareAddress().toUpper().replace(QLatin1Char(':'), QLatin1Char('-'));
            break;
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------------

TSystemCritical::TSystemCritical() = default;

TSystemCritical::~TSystemCritical()
{
    if (m_inhibitor) {
        m_inhibitor->kill();
        m_inhibitor->waitForFinished(1000);
    }
}

// Only a change acts, so repeating the same value neither starts a second inhibitor nor stops a
// running one.
void TSystemCritical::SetCritical(bool value)
{
    if (value == m_flag)
        return;
    m_flag = value;
    Apply(value);
}

void TSystemCritical::Apply(bool flag)
{
    if (!flag) {
        if (m_inhibitor) {
            m_inhibitor->kill();
            m_inhibitor->waitForFinished(1000);
            m_inhibitor.reset();
        }
        return;
    }
    // The login manager keeps the machine awake while the inhibitor runs; the inhibitor ends with this
    // process even when it is not ended in order.
    const QString inhibit = QStandardPaths::findExecutable(QStringLiteral("systemd-inhibit"));
    // Without systemd-inhibit on the machine nothing is started, yet the flag set by SetCritical
    // stays true: it records the request, not the effect.
    if (inhibit.isEmpty() || m_inhibitor)
        return;
    m_inhibitor = std::make_unique<QProcess>();
    m_inhibitor->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_inhibitor->setStandardOutputFile(QProcess::nullDevice());
    // systemd-inhibit holds its block for as long as the command it runs. That command is a tail
    // on /dev/null that waits idly and, through --pid, exits once this application's process is
    // gone.
    m_inhibitor->start(inhibit,
                       {QStringLiteral("--what=sleep:idle"), QStringLiteral("--who=Senvara"),
                        QStringLiteral("--why=middleware connection"), QStringLiteral("--mode=block"),
                        QStringLiteral("tail"), QStringLiteral("--pid=%1").arg(QCoreApplication::applicationPid()),
                        QStringLiteral("-f"), QStringLiteral("/dev/null")});
}

namespace {

// Guards the two variables below. The object exists exactly while the count is above zero.
std::mutex g_criticalLock;
int g_connections = 0;
std::unique_ptr<TSystemCritical> g_critical;

} // namespace

// Each call needs one matching ReleaseForConnection. After two holds the first release leaves the
// count at 1 and the block in place; the second ends it.
void TSystemCritical::HoldForConnection()
{
    std::lock_guard lock(g_criticalLock);
    if (g_connections++ == 0) {
        g_critical = std::make_unique<TSystemCritical>();
        g_critical->SetCritical(true);
    }
}

void TSystemCritical::ReleaseForConnection()
{
    std::lock_guard lock(g_criticalLock);
    // A release with the count already at zero is ignored, so the count cannot go negative and
    // g_critical is not used while null.
    if (g_connections > 0 && --g_connections == 0) {
        g_critical->SetCritical(false);
        g_critical.reset();
    }
}

bool TSystemCritical::HeldForConnections()
{
    std::lock_guard lock(g_criticalLock);
    return g_critical && g_critical->Critical();
}

} // namespace senvara::middleware
