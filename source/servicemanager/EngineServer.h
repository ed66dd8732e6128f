#pragma once
// The site's PostgreSQL server as the service manager runs it: one server process at a time, started as
// "postgres -D <data folder> -p <port>" (plus the ini's further options) under the service account, its output
// appended to "Log/vantlog.txt" below the program folder, and ended gracefully (fast shutdown, then killed only
// when it does not go within the grace time). A data folder that does not exist yet, or is empty, is made into a
// new cluster with initdb, with the SA login and password of the ini and password logins only.
#include "servicemanager/VantrelSettings.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace senvara::servicemanager {

// The system account that runs the server and initdb: another account only when the manager runs as root.
struct TServiceAccount {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    bool switchUser = false;
};
// The account for the configured user; nothing (and why) when the manager runs as root and the user is unknown
// or is root itself (the server refuses to run as root).
std::optional<TServiceAccount> ServiceAccountFor(const QString &configuredUser, QString *error);

enum class TDataFolderKind { Missing, Empty, Cluster, NotCluster };
TDataFolderKind DataFolderKind(const QString &folder);
// The system's error code of looking for the folder's "PG_VERSION" (ENOENT when it is not there, ENOTDIR when the
// folder is a file, EISDIR when it is a folder itself); 0 when it is a file.
int ClusterMarkError(const QString &folder);
// The folder of the server programs: the configured one, else the installed version that matches the
// cluster's PG_VERSION, else the one on PATH, else the newest installed. Empty when none is found.
QString FindServerFolder(const QString &configured, const QString &dataFolder);

// A command line as a user reads it (arguments with blanks or quotes in double quotes).
QString CommandLineText(const QString &program, const QStringList &arguments);

class TEngineServer : public QObject {
    Q_OBJECT
public:
    TEngineServer(const TVantrelSettings &settings, const TServiceAccount &account, QObject *parent = nullptr);
    ~TEngineServer() override;

    QString ServerProgram() const;
    QStringList ServerArguments() const;
    QString CommandLine() const { return CommandLineText(ServerProgram(), ServerArguments()); }
    QString LogFile() const;

    // Makes the data folder a new cluster. False with the exit code (the system's error code when initdb could
    // not run), the command line and initdb's words. When cancelled() turns true while initdb runs, initdb is
    // interrupted (it removes what it made) and the result is false.
    bool InitCluster(int *exitCode, QString *commandLine, QString *output, const std::function<bool()> &cancelled = {});
    // Starts the server; false, the system's error code and why when it cannot be started at all.
    bool Start(QString *error, int *errorCode);
    bool IsRunning() const;
    bool IsStopping() const { return m_stopping; }
    qint64 ProcessId() const;
    // Asks the server to end (fast shutdown) and kills it when it has not ended after graceMs. With wait, returns
    // once it has ended; otherwise at once (Finished tells).
    void Stop(int graceMs, bool wait);
    // What the server wrote since it was last started (its last lines), for a message.
    QString OutputSinceStart(int lastLines = 3) const;

Q_SIGNALS:
    // The server process has ended: stopped says whether Stop asked for it.
    void Finished(int exitCode, bool stopped);

private:
    void Prepare(QProcess &process) const;

    TVantrelSettings m_settings;
    TServiceAccount m_account;
    QString m_serverFolder;
    QProcess *m_process = nullptr;
    qint64 m_logStart = 0;
    bool m_stopping = false;
};

} // namespace senvara::servicemanager
