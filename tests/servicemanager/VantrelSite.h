#pragma once
// A site of the service manager for tests: a program folder in a temporary folder with its "vantrel.ini", a free
// loopback port, a password and a key of its own, a folder for the server's socket, and the server's data
// folder (made by the manager, or copied here from a cluster initdb made once a run). As root the
// server runs as the system account "postgres", as the test script runs it.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <functional>
#include <optional>

namespace vantreltest {

// Runs the event loop until done() holds or timeoutMs have passed; the outcome of done().
bool WaitUntil(const std::function<bool()> &done, int timeoutMs);

class TVantrelSite {
public:
    TVantrelSite();

    QString folder() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }
    int port() const { return m_port; }
    QByteArray key() const { return m_key; }
    QString password() const { return m_password; }
    QString dataFolder() const { return file(QStringLiteral("Data/pgdata")); }

    // Writes "vantrel.ini": the port, the key, the password scrambled, the server's socket folder and quick
    // storage options; values given here are added or replace those (an empty value leaves the key out).
    void WriteIni(const QMap<QString, QString> &values = {});
    // A new password, or a new key, in the ini (the running manager reads them at the next datagram).
    void ChangePassword(const QString &password);
    void ChangeKey(const QByteArray &key);
    // Makes the data folder a cluster with the login "sa": a copy of the one initdb (of the installed server
    // programs, found as the manager finds them) made once for the test program, whose password becomes the site's.
    // Call it before the ini is written.
    bool InitCluster(QString *error);
    // Copies the program `vantrel` into the folder (it reads the ini beside itself); its path.
    QString InstallProgram();

    // A real connection as "sa" with the site's password (or another one).
    bool ServerAnswers(const QString &password = {}) const;
    bool DatabaseExists(const QString &name) const;
    // The process ids of the servers that run on the site's data folder.
    QList<qint64> ServerPids() const { return ProgramPids("postgres"); }
    // The process ids of a server program ("postgres", "initdb") that runs on the site's data folder.
    QList<qint64> ProgramPids(const QByteArray &program) const;

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    QByteArray m_key;
    QString m_password;
};

// A control client on 127.0.0.1 (or on another local address): sends raw datagrams to the manager's port and
// reads the scrambled replies.
class TControlClient {
public:
    explicit TControlClient(const TVantrelSite &site, const QHostAddress &from = QHostAddress::LocalHost);
    bool ok() const { return m_ok; }
    int port() const { return m_socket.localPort(); }

    // "<own port> TAB scrambled password TAB command".
    QByteArray Request(const QString &command, const QString &password) const;
    QByteArray Request(const QString &command) const { return Request(command, m_site.password()); }
    // To the manager's port at 127.0.0.1, or at another address of this machine.
    void Send(const QByteArray &datagram, const QHostAddress &to = QHostAddress::LocalHost);
    // The next reply, unscrambled with the site's key; nothing when none came within timeoutMs.
    std::optional<QString> NextReply(int timeoutMs = 15000);
    // Whether the manager drops the datagram: a HELLO sent after it from another port of this client is answered
    // while nothing came back to this port.
    bool Dropped(const QByteArray &datagram);

private:
    static std::optional<QString> ReadReply(QUdpSocket &socket, const TVantrelSite &site, int timeoutMs);

    const TVantrelSite &m_site;
    QUdpSocket m_socket;
    QUdpSocket m_probe;
    bool m_ok = false;
};

// A local IPv4 address that is not a loopback one, when the machine has one.
std::optional<QHostAddress> OtherLocalAddress();

} // namespace vantreltest
