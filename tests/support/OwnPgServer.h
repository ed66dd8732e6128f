#pragma once
// A PostgreSQL server of the test's own, for tests that stop and start the server while clients are connected
// (the shared test server must never be stopped). It is made with initdb in a temporary folder, listens on a
// free loopback port and is removed at destruction. As root the server runs as the user "postgres", as
// ./test.sh does it.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testenv {

// A port nobody uses just now, for TCP and for UDP on every address of the machine.
int FreePort();
// Runs a program as the account that runs the test's servers ("postgres" when the test runs as root, the test's
// own otherwise). True when it ended with exit code 0 within timeoutMs; output gets what it wrote.
bool RunAsServerAccount(const QString &program, const QStringList &arguments, QString *output = nullptr,
                        int timeoutMs = 120000);
// Gives a file or folder to that account (when the test runs as root).
void GiveToServerAccount(const QString &path);

class OwnPgServer {
public:
    OwnPgServer();
    ~OwnPgServer();
    OwnPgServer(const OwnPgServer &) = delete;
    OwnPgServer &operator=(const OwnPgServer &) = delete;

    // initdb and the first start; false with error() when the server could not be made or started.
    bool Create();
    bool Start();
    // "fast" ends every session with "terminating connection due to administrator command" (57P01).
    bool Stop();
    bool Restart() { return Stop() && Start(); }
    bool Running() const { return m_running; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("postgres"); }
    QString error() const { return m_error; }
    // A new database on this server; its connection string in the program's stored form.
    QString CreateDatabase(const QString &name);

private:
    bool Run(const QString &command, QString *output = nullptr);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_running = false;
    QString m_error;
};

} // namespace testenv
