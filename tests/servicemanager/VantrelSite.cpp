/*
 * Sets up a folder in which a real manager can run, then observes it from outside: over UDP as a
 * control client, through database connections, and through /proc. The constructor draws port, key
 * and password, and WriteIni puts the current ones into the ini. InitCluster replaces the password
 * with that of the copied cluster, so it has to come before WriteIni. Control clients keep a
 * reference to their site and read its port and key at each use, so they follow later changes and
 * must not outlive it. The random generator and the template cluster are shared by all sites of
 * the run.
 */
#include "VantrelSite.h"

#include "servicemanager/EngineServer.h"
#include "support/OwnPgServer.h"
#include "support/TestEnv.h"
#include "util/TextScramble.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace senvara::servicemanager;
using namespace senvara::util;

namespace vantreltest {

namespace {

// The sites' keys and passwords, from the printed seed of the test that made the first site of this run.
QString RandomText(int length)
{
    static QRandomGenerator generator(testenv::RandomSeed());
    // I, O, l, 0 and 1 are left out, so 57 characters remain. sizeof counts the closing null too,
    // hence 58 - 1, and bounded(57) gives 0 to 56, never the null.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString out;
    for (int i = 0; i < length; ++i)
        out += QLatin1Char(alphabet[generator.bounded(int(sizeof(alphabet) - 1))]);
    return out;
}

QByteArray RequestFor(int replyPort, const TVantrelSite &site, const QString &command, const QString &password)
{
    return QByteArray::number(replyPort) + '\t' + ScrambleText(password, QString::fromLatin1(site.key())).toLatin1() +
           '\t' + command.toUtf8();
}

class TConnection {
public:
    TConnection(int port, const QString &password)
        : m_name(QStringLiteral("vantreltest_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setDatabaseName(QStringLiteral("postgres"));
        db.setUserName(QStringLiteral("sa"));
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("connect_timeout=3"));
        m_open = db.open();
    }
    ~TConnection()
    {
        // The argument false keeps database() from opening the connection again. removeDatabase
        // needs the handles and queries on the name gone first, so a QSqlQuery must be declared
        // after its TConnection, as in DatabaseExists, to be destroyed before it.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    bool open() const { return m_open; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
};

} // namespace

bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // done() is asked before the deadline is looked at, so a timeout of 0 still gives one check,
    // and a condition that came true in the last pause still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

TVantrelSite::TVantrelSite()
    : m_port(testenv::FreePort()), m_key(RandomText(16).toLatin1()), m_password(QStringLiteral("pw-") + RandomText(12))
{
    // The server's account reaches its data folder and socket folder through the site folder.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    QDir(m_dir.path()).mkpath(QStringLiteral("run"));
    ::chmod(QFile::encodeName(file(QStringLiteral("run"))).constData(), 01777);
}

void TVantrelSite::WriteIni(const QMap<QString, QString> &values)
{
    QMap<QString, QString> ini{
        {QStringLiteral("Socket Port"), QString::number(m_port)},
        {QStringLiteral("Scramble Key"), QString::fromLatin1(m_key)},
        {QStringLiteral("SA Password"), ScrambleText(m_password, QString::fromLatin1(m_key))},
        {QStringLiteral("Instance Name"), QStringLiteral("Test %1").arg(m_port)},
        {QStringLiteral("Server Options"),
         QStringLiteral("-k %1 -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off "
                        "-c full_page_writes=off")
             .arg(file(QStringLiteral("run")))},
    };
    // For example, a "Scramble Key" given as an empty text replaces the site's key in the map, and
    // the loop below then skips that line, which gives an ini with a password and no key.
    for (auto it = values.begin(); it != values.end(); ++it)
        ini[it.key()] = it.value();
    QByteArray text = "[System]\n";
    for (auto it = ini.begin(); it != ini.end(); ++it)
        if (!it.value().isEmpty())
            text += (it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n')).toUtf8();
    QFile f(file(QStringLiteral("vantrel.ini")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

// The ini is written anew from the defaults, so values that an earlier WriteIni was given are gone
// afterwards.
void TVantrelSite::ChangePassword(const QString &password)
{
    m_password = password;
    WriteIni();
}

void TVantrelSite::ChangeKey(const QByteArray &key)
{
    m_key = key;
    WriteIni();
}

namespace {

// The cluster every site that needs one before its manager starts is given a copy of: made once a run with initdb,
// never started, removed with the test program.
struct TTemplateCluster {
    // Kept apart from made so that a failed initdb is not run again for each site; later calls
    // return the same failure and its text.
    bool tried = false;
    bool made = false;
    QString password;
    QString error;
    std::unique_ptr<QTemporaryDir> dir;
    QString data() const { return dir->filePath(QStringLiteral("pgdata")); }
};

TTemplateCluster &TemplateCluster()
{
    static TTemplateCluster cluster;
    if (cluster.tried)
        return cluster;
    cluster.tried = true;
    cluster.password = QStringLiteral("pw-") + RandomText(12);
    cluster.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/senvara-vantrel-cluster-XXXXXX"));
    ::chmod(QFile::encodeName(cluster.dir->path()).constData(), 0755);
    // The folder is made here because a server account other than the test's own may enter the
    // parent, at 0755, but not create anything in it. That account then has to own the folder, and
    // the server refuses a data folder open to all, hence 0700.
    QDir().mkpath(cluster.data());
    testenv::GiveToServerAccount(cluster.data());
    ::chmod(QFile::encodeName(cluster.data()).constData(), 0700);
    const QString pwfile = cluster.dir->filePath(QStringLiteral("pw"));
    {
        // The block closes the file, which flushes it, before initdb reads the password from it.
        QFile f(pwfile);
        f.open(QIODevice::WriteOnly);
        f.write(cluster.password.toUtf8() + '\n');
    }
    testenv::GiveToServerAccount(pwfile);
    const QString initdb = QDir(FindServerFolder(QString(), cluster.data())).filePath(QStringLiteral("initdb"));
    // With scram-sha-256 the server really checks the password; under trust, ServerAnswers would
    // be true for a wrong one.
    cluster.made = testenv::RunAsServerAccount(
        initdb,
        {QStringLiteral("-D"), cluster.data(), QStringLiteral("-U"), QStringLiteral("sa"),
         QStringLiteral("--pwfile=") + pwfile, QStringLiteral("-A"), QStringLiteral("scram-sha-256"),
         QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
        &cluster.error);
    QFile::remove(pwfile);
    return cluster;
}

} // namespace

bool TVantrelSite::InitCluster(QString *error)
{
    const TTemplateCluster &cluster = TemplateCluster();
    if (!cluster.made) {
        if (error)
            *error = cluster.error;
        return false;
    }
    // a copy keeps the owner, the folder's mode and the files' as initdb left them
    QDir().mkpath(QFileInfo(dataFolder()).absolutePath());
    // Only the parent folder was made above: if pgdata were there already, cp would put the copy
    // inside it, at Data/pgdata/pgdata. Merged channels bring cp's error text into readAll.
    QProcess cp;
    cp.setProcessChannelMode(QProcess::MergedChannels);
    cp.start(QStringLiteral("cp"), {QStringLiteral("-a"), cluster.data(), dataFolder()});
    const bool copied = cp.waitForFinished(60000) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
    if (!copied) {
        if (error)
            *error = QString::fromLocal8Bit(cp.readAll());
        return false;
    }
    m_password = cluster.password;
    return true;
}

QString TVantrelSite::InstallProgram()
{
    const QString target = file(QStringLiteral("vantrel"));
    QFile::remove(target);
    QFile::copy(QStringLiteral(VANTREL_PROGRAM), target);
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                      QFileDevice::ExeOther);
    return target;
}

bool TVantrelSite::ServerAnswers(const QString &password) const
{
    const TConnection c(m_port, password.isEmpty() ? m_password : password);
    return c.open();
}

bool TVantrelSite::DatabaseExists(const QString &name) const
{
    // False also comes back when the login fails or the server is down, so it shows a missing
    // database only where ServerAnswers holds.
    const TConnection c(m_port, m_password);
    if (!c.open())
        return false;
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"));
    q.addBindValue(name);
    return q.exec() && q.next();
}

QList<qint64> TVantrelSite::ProgramPids(const QByteArray &program) const
{
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile f(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!isPid || !f.open(QIODevice::ReadOnly))
            continue;
        // cmdline holds the arguments with a null after each. The first must end in a slash and
        // the program's name, so a server child whose title was rewritten to "postgres: ..." is
        // passed over and the main process is what counts.
        const QList<QByteArray> argv = f.readAll().split('\0');
        if (argv.isEmpty() || !argv.first().endsWith(QByteArray("/" + program)))
            continue;
        const qsizetype d = argv.indexOf("-D");
        if (d >= 0 && d + 1 < argv.size() && QString::fromLocal8Bit(argv.at(d + 1)) == dataFolder())
            pids << pid;
    }
    return pids;
}

TControlClient::TControlClient(const TVantrelSite &site, const QHostAddress &from) : m_site(site)
{
    // Port 0 gives each socket a free port of its own, which lets Dropped tell the two answers
    // apart.
    m_ok = m_socket.bind(from, 0) && m_probe.bind(from, 0);
}

QByteArray TControlClient::Request(const QString &command, const QString &password) const
{
    return RequestFor(m_socket.localPort(), m_site, command, password);
}

void TControlClient::Send(const QByteArray &datagram, const QHostAddress &to)
{
    m_socket.writeDatagram(datagram, to, quint16(m_site.port()));
}

std::optional<QString> TControlClient::ReadReply(QUdpSocket &socket, const TVantrelSite &site, int timeoutMs)
{
    if (!WaitUntil([&socket] { return socket.hasPendingDatagrams(); }, timeoutMs))
        return std::nullopt;
    const QNetworkDatagram d = socket.receiveDatagram();
    // The port is checked before unscrambling, and both failures come back as text in brackets, so
    // a test that compares replies shows what arrived instead of ending in an exception.
    if (d.senderPort() != site.port())
        return QStringLiteral("(reply from port %1)").arg(d.senderPort());
    try {
        return UnscrambleText(QString::fromLatin1(d.data()), QString::fromLatin1(site.key()));
    } catch (const EConvertError &) {
        return QStringLiteral("(not scrambled: %1)").arg(QString::fromLatin1(d.data()));
    }
}

std::optional<QString> TControlClient::NextReply(int timeoutMs)
{
    return ReadReply(m_socket, m_site, timeoutMs);
}

// A reply still unread on m_socket counts as an answer to the datagram, so earlier replies have to
// be read first. Without an answer to the probe the result is false, as a silent manager proves
// nothing.
bool TControlClient::Dropped(const QByteArray &datagram)
{
    Send(datagram);
    // The manager answers in the order the datagrams come: once the probe's answer is here, an answer to the
    // datagram would be here before it.
    m_probe.writeDatagram(RequestFor(m_probe.localPort(), m_site, QStringLiteral("HELLO"), m_site.password()),
                          QHostAddress::LocalHost, quint16(m_site.port()));
    const std::optional<QString> probed = ReadReply(m_probe, m_site, 15000);
    return probed && probed->startsWith(QLatin1String("Provider=PostgreSQL;")) && !m_socket.hasPendingDatagrams();
}

std::optional<QHostAddress> OtherLocalAddress()
{
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a;
    return std::nullopt;
}

} // namespace vantreltest
