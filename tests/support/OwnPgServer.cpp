/*
 * Runs a private PostgreSQL 15 cluster in a temporary folder, so tests can stop, restart and fill
 * a server of their own. Create makes the folder and cluster and goes on to Start; it has to come
 * first, because the other steps use the folder and port it sets up. Server commands pass through
 * Run as bash lines under an account that is not root, and a failed one leaves its text in
 * m_error. CreateDatabase instead talks to the running server over SQL and returns a connection
 * string.
 */
#include "support/OwnPgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUdpSocket>
#include <QUuid>
#include <unistd.h>

namespace testenv {

namespace {

// Makes one bash word of the text: a quote inside closes the string, adds an escaped quote and
// opens it again, so a'b becomes 'a'\''b'.
QString Quoted(const QString &text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

// The system picks a TCP port, which counts only if TCP and UDP can both bind it on every
// interface. The sockets close on return, so the port is free but not reserved. Gives 0 after 50
// failed attempts.
int FreePort()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, 0))
            continue;
        const quint16 port = probe.serverPort();
        probe.close();
        QTcpServer tcp;
        QUdpSocket udp;
        if (tcp.listen(QHostAddress::Any, port) && udp.bind(QHostAddress::Any, port, QAbstractSocket::DontShareAddress))
            return port;
    }
    return 0;
}

bool RunAsServerAccount(const QString &program, const QStringList &arguments, QString *output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // initdb and the server refuse to run as root, so root switches to the postgres account; "--"
    // keeps the program's own options away from runuser.
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} +
                    arguments);
    else
        p.start(program, arguments);
    const bool ended = p.waitForFinished(timeoutMs);
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    if (output)
        *output = ended ? QString::fromLocal8Bit(p.readAll()) : QStringLiteral("timeout: ") + program;
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void GiveToServerAccount(const QString &path)
{
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), path});
}

OwnPgServer::OwnPgServer() : m_bin(QStringLiteral("/usr/lib/postgresql/15/bin")) {}

OwnPgServer::~OwnPgServer()
{
    // Runs before the m_dir member is destroyed and its folder removed; immediate skips the
    // shutdown checkpoint, as the data goes anyway.
    if (m_running)
        Run(QStringLiteral("%1/pg_ctl -D %2 -m immediate -w stop")
                .arg(m_bin, Quoted(m_dir->filePath(QStringLiteral("data")))));
}

bool OwnPgServer::Run(const QString &command, QString *output)
{
    QString out;
    const bool ok = RunAsServerAccount(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), command}, &out);
    if (output)
        *output = out;
    if (!ok)
        m_error = command + QStringLiteral(": ") + out;
    return ok;
}

bool OwnPgServer::Create()
{
    if (!QFile::exists(m_bin + QStringLiteral("/initdb"))) {
        m_error = QStringLiteral("no PostgreSQL 15 binaries in ") + m_bin;
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/senvara-ownpg-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
    // the folder belongs to the server's user, who writes the cluster and its socket there
    GiveToServerAccount(m_dir->path());
    if (!Run(QStringLiteral("%1/initdb -D %2 -U postgres -A trust -E UTF8 --locale=C.UTF-8")
                 .arg(m_bin, Quoted(m_dir->filePath(QStringLiteral("data"))))))
        return false;
    return Start();
}

bool OwnPgServer::Start()
{
    if (m_running)
        return true;
    // The first attempt keeps the port of an earlier run, so connection strings handed out before
    // a Stop still work after it.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (m_port == 0 || attempt > 0)
            m_port = FreePort();
        const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off")
                                    .arg(m_port)
                                    .arg(m_dir->path());
        // The options are quoted as a whole because pg_ctl takes them as the single argument of
        // -o.
        if (Run(QStringLiteral("%1/pg_ctl -D %2 -l %3 -w -t 60 -o %4 start")
                    .arg(m_bin, Quoted(m_dir->filePath(QStringLiteral("data"))),
                         Quoted(m_dir->filePath(QStringLiteral("server.log"))), Quoted(options)))) {
            m_running = true;
            return true;
        }
        // the port of the earlier run may be taken meanwhile: the next attempts take another one
    }
    return false;
}

bool OwnPgServer::Stop()
{
    if (!m_running)
        return true;
    // A fast stop ends open sessions but shuts down cleanly, so the data is there for the next
    // Start.
    if (!Run(QStringLiteral("%1/pg_ctl -D %2 -m fast -w -t 60 stop")
                 .arg(m_bin, Quoted(m_dir->filePath(QStringLiteral("data"))))))
        return false;
    m_running = false;
    return true;
}

QString OwnPgServer::CreateDatabase(const QString &name)
{
    const QString connection = QStringLiteral("ownpg_admin_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        // The inner block destroys db and the query before removeDatabase, which needs the
        // connection to be no longer in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(host());
        db.setPort(m_port);
        db.setUserName(user());
        db.setDatabaseName(QStringLiteral("postgres"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(name));
            if (!ok)
                m_error = q.lastError().text();
        } else {
            m_error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        return {};
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=")
        .arg(host())
        .arg(m_port)
        .arg(name, user());
}

} // namespace testenv
