/*
 * Finds, initialises, runs and ends one PostgreSQL server process for the manager. The constructor
 * settles the program folder once; InitCluster and Start then each build a QProcess and pass it
 * through Prepare, which sets up the environment, the session and the account. InitCluster blocks
 * until initdb has ended and has to come before Start when the data folder holds no cluster. Start
 * returns once the process is launched, and its later end arrives through Finished. Start, Stop
 * and the finished handler share m_process and m_stopping, while m_logStart marks where
 * OutputSinceStart begins to read.
 */
#include "servicemanager/EngineServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QVersionNumber>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace senvara::servicemanager {

namespace {

// Each version has its own folder below this one, with its programs in "bin", as Debian-style
// packages lay them out.
const QString kInstalledVersions = QStringLiteral("/usr/lib/postgresql");

// The empty check comes first because QDir takes an empty path as the current folder, where a
// stray "postgres" would count as a server.
bool HasServer(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QStringLiteral("postgres"))).isExecutable();
}

QString InstalledFolder(const QString &version)
{
    return kInstalledVersions + QLatin1Char('/') + version + QStringLiteral("/bin");
}

// For display only: processes get their arguments as a list, without this quoting. An empty
// argument becomes "" so that it stays visible, and a "b" becomes "a \"b\"".
QString QuoteArgument(const QString &arg)
{
    if (!arg.isEmpty() && !arg.contains(QLatin1Char(' ')) && !arg.contains(QLatin1Char('"')))
        return arg;
    return QLatin1Char('"') + QString(arg).replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
}

// The system's error code of a program that could not be started: the one its check on the file gives, else the
// one whose text ends the process's error text, else the process's own error number.
int StartErrorCode(const QProcess &process, const QString &program)
{
    if (::access(QFile::encodeName(program).constData(), X_OK) != 0)
        return errno;
    const QString text = process.errorString();
    // The codes are tried in ascending order, so the lowest one whose text matches is returned.
    // Both texts have to come from the same locale for the match to work.
    for (int code = 1; code < 134; ++code)
        if (text.endsWith(QString::fromLocal8Bit(std::strerror(code))))
            return code;
    return int(process.error());
}

// Waits for the process to end, at most timeoutMs; when cancelled() turns true meanwhile its process group is
// interrupted as a terminal's Ctrl-C would. False (and the process ended) when it did not end by itself.
bool WaitForEnd(QProcess &process, int timeoutMs, const std::function<bool()> &cancelled, bool *wasCancelled)
{
    // The caller sets *wasCancelled to false beforehand, as it is written only when the process
    // has to be ended here.
    QDeadlineTimer deadline(timeoutMs);
    // waitForFinished returns false after 100 ms without an end, so cancelled() and the deadline
    // are looked at about ten times a second. The state is tested too, because waitForFinished
    // also returns false for a process that is no longer running.
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(100)) {
        const bool cancel = cancelled && cancelled();
        if (!cancel && !deadline.hasExpired())
            continue;
        *wasCancelled = cancel;
        // The negative number addresses the whole process group. Its id equals the process id only
        // because Prepare has the child call setsid; without that the helpers of initdb would not
        // get the signal.
        const pid_t group = pid_t(process.processId());
        ::kill(-group, SIGINT);
        // The interrupted program has 30 seconds to clean up after itself before the group is
        // killed.
        if (!process.waitForFinished(30000)) {
            ::kill(-group, SIGKILL);
            process.waitForFinished(10000);
        }
        return false;
    }
    return true;
}

// Without an account switch the files already belong to the right user, so nothing is changed.
void ChangeOwner(const QString &path, const TServiceAccount &account)
{
    if (account.switchUser)
        ::chown(QFile::encodeName(path).constData(), account.uid, account.gid);
}

} // namespace

std::optional<TServiceAccount> ServiceAccountFor(const QString &configuredUser, QString *error)
{
    TServiceAccount account;
    const bool root = ::geteuid() == 0;
    const QByteArray name = root ? configuredUser.trimmed().toLocal8Bit() : QByteArray();
    // Only root can switch accounts, so for any other user the configured name is ignored and the
    // manager's own account is used.
    const passwd *pw = root ? ::getpwnam(name.constData()) : ::getpwuid(::geteuid());
    if (!pw) {
        if (error)
            *error = QStringLiteral("系统账户“%1”不存在，无法以它运行数据库服务器。").arg(configuredUser.trimmed());
        return std::nullopt;
    }
    // The user id is compared rather than the name, so another account name with id 0 is refused
    // as well.
    if (root && pw->pw_uid == 0) {
        if (error)
            *error =
                QStringLiteral("数据库服务器不能以root账户运行，请在vantrel.ini的Service User中指定其他系统账户。");
        return std::nullopt;
    }
    account.name = QString::fromLocal8Bit(pw->pw_name);
    account.uid = pw->pw_uid;
    account.gid = pw->pw_gid;
    account.switchUser = root;
    if (root) {
        int count = 64;
        account.groups.resize(count);
        // When the array is too small, getgrouplist returns a negative value and puts the needed
        // size into count. With 70 groups the first call fails with count at 70, and the second
        // call fills an array of that size.
        if (::getgrouplist(pw->pw_name, pw->pw_gid, account.groups.data(), &count) < 0) {
            account.groups.resize(count);
            ::getgrouplist(pw->pw_name, pw->pw_gid, account.groups.data(), &count);
        }
        // Drops the unused places: for an account in 3 groups the array shrinks from 64 to 3.
        // Otherwise setgroups would also be given the zeros behind them, and 0 is root's group.
        account.groups.resize(count);
    }
    return account;
}

TDataFolderKind DataFolderKind(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return TDataFolderKind::Missing;
    if (!info.isDir())
        return TDataFolderKind::NotCluster;
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(QStringLiteral("PG_VERSION"))).isFile())
        return TDataFolderKind::Cluster;
    // Hidden and system entries count as content, so a folder with a single dot file is NotCluster
    // and initdb is not run in it.
    if (dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
        return TDataFolderKind::Empty;
    return TDataFolderKind::NotCluster;
}

int ClusterMarkError(const QString &folder)
{
    struct stat st {};
    if (::stat(QFile::encodeName(QDir(folder).filePath(QStringLiteral("PG_VERSION"))).constData(), &st) != 0)
        return errno;
    return S_ISREG(st.st_mode) ? 0 : EISDIR;
}

QString FindServerFolder(const QString &configured, const QString &dataFolder)
{
    // A configured folder is returned without looking for the server in it; Start makes that check
    // and reports it, rather than another version being used silently.
    if (!configured.trimmed().isEmpty())
        return QDir::cleanPath(configured.trimmed());
    QFile versionFile(QDir(dataFolder).filePath(QStringLiteral("PG_VERSION")));
    if (versionFile.open(QIODevice::ReadOnly)) {
        // A PG_VERSION of "16" and a line end gives "/usr/lib/postgresql/16/bin". The matching
        // version comes first because a server refuses a cluster of another major version.
        const QString folder = InstalledFolder(QString::fromLatin1(versionFile.readAll()).trimmed());
        if (HasServer(folder))
            return folder;
    }
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("postgres"));
    if (!onPath.isEmpty())
        return QFileInfo(onPath).absolutePath();
    QString best;
    QVersionNumber bestVersion;
    const QStringList versions = QDir(kInstalledVersions).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &v : versions) {
        const QVersionNumber number = QVersionNumber::fromString(v);
        // Versions are compared as numbers, so 10 beats 9 although it sorts before it as text.
        // Folders without an executable server are passed over, even when they are newer.
        if (HasServer(InstalledFolder(v)) && (best.isEmpty() || number > bestVersion)) {
            best = InstalledFolder(v);
            bestVersion = number;
        }
    }
    return best;
}

QString CommandLineText(const QString &program, const QStringList &arguments)
{
    QStringList parts{QuoteArgument(program)};
    for (const QString &arg : arguments)
        parts << QuoteArgument(arg);
    return parts.join(QLatin1Char(' '));
}

TEngineServer::TEngineServer(const TVantrelSettings &settings, const TServiceAccount &account, QObject *parent)
    : QObject(parent), m_settings(settings), m_account(account),
      m_serverFolder(FindServerFolder(settings.serverFolder, settings.dataFolder))
{}

TEngineServer::~TEngineServer()
{
    // Waits for the end, so that the server is down before QObject deletes m_process as a child.
    if (IsRunning())
        Stop(30000, true);
}

QString TEngineServer::ServerProgram() const
{
    return QDir(m_serverFolder.isEmpty() ? QStringLiteral(".") : m_serverFolder).filePath(QStringLiteral("postgres"));
}

QStringList TEngineServer::ServerArguments() const
{
    return QStringList{QStringLiteral("-D"), m_settings.dataFolder, QStringLiteral("-p"),
                       QString::number(m_settings.socketPort)} +
           m_settings.serverOptions;
}

QString TEngineServer::LogFile() const
{
    return QDir(m_settings.programFolder).filePath(QStringLiteral("Log/vantlog.txt"));
}

void TEngineServer::Prepare(QProcess &process) const
{
    // The child inherits the manager's environment without these PostgreSQL variables, so that the
    // data folder and port come from the arguments alone.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"PGDATA", "PGPORT", "PGHOST", "PGUSER", "PGPASSWORD", "PGPASSFILE"})
        env.remove(QString::fromLatin1(name));
    if (m_account.switchUser) {
        const passwd *pw = ::getpwuid(m_account.uid);
        if (pw)
            env.insert(QStringLiteral("HOME"), QString::fromLocal8Bit(pw->pw_dir));
        env.insert(QStringLiteral("USER"), m_account.name);
        env.insert(QStringLiteral("LOGNAME"), m_account.name);
    }
    process.setProcessEnvironment(env);
    // The service account may have no access to the manager's current folder, but it can enter the
    // root folder.
    process.setWorkingDirectory(QStringLiteral("/"));
    // In the child, before the program runs: its own session (a terminal's Ctrl-C reaches the manager, which ends
    // the server in order), then the service account.
    const TServiceAccount account = m_account;
    // The account is captured by value, so the modifier does not depend on this object.
    process.setChildProcessModifier([account]() {
        ::setsid();
        // The order matters: once setuid has given up root, the groups could no longer be changed.
        // If a step fails the child leaves through _exit, which skips the exit handlers copied
        // from the manager, and the program never runs under the wrong account.
        if (account.switchUser && (::setgroups(account.groups.size(), account.groups.data()) != 0 ||
                                   ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
            ::_exit(126);
    });
}

bool TEngineServer::InitCluster(int *exitCode, QString *commandLine, QString *output,
                                const std::function<bool()> &cancelled)
{
    const QString initdb = QDir(m_serverFolder).filePath(QStringLiteral("initdb"));
    QDir().mkpath(m_settings.dataFolder);
    // The folder is made and handed over before initdb runs, since the service account may not be
    // allowed to create it in its parent. PostgreSQL also demands that the server's user owns it
    // and that others have no access.
    ChangeOwner(m_settings.dataFolder, m_account);
    ::chmod(QFile::encodeName(m_settings.dataFolder).constData(), 0700);

    // The password reaches initdb through a file only the service account can read, removed at once after.
    QTemporaryFile passwordFile(QDir(QDir::tempPath()).filePath(QStringLiteral("vantrel-XXXXXX")));
    if (!passwordFile.open()) {
        *exitCode = errno;
        *output = passwordFile.errorString();
        return false;
    }
    passwordFile.write(m_settings.saPassword.toUtf8() + '\n');
    // initdb opens the file by its name, so the password has to leave Qt's buffer before the
    // process starts.
    passwordFile.flush();
    ChangeOwner(passwordFile.fileName(), m_account);

    const QStringList args{QStringLiteral("-D"),
                           m_settings.dataFolder,
                           QStringLiteral("-U"),
                           m_settings.saLogin,
                           QStringLiteral("--pwfile=") + passwordFile.fileName(),
                           QStringLiteral("-A"),
                           QStringLiteral("scram-sha-256"),
                           QStringLiteral("-E"),
                           QStringLiteral("UTF8"),
                           QStringLiteral("--locale=C.UTF-8")};
    *commandLine = CommandLineText(initdb, args);
    QProcess process;
    Prepare(process);
    // Errors and normal output arrive as one text, in the order they were written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(initdb, args);
    if (!process.waitForStarted(10000)) {
        *exitCode = StartErrorCode(process, initdb);
        *output = process.errorString();
        return false;
    }
    bool wasCancelled = false;
    const bool finished = WaitForEnd(process, 300000, cancelled, &wasCancelled);
    *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // No exit code of initdb is meaningful here, so a system code tells a cancelled run (EINTR)
    // from one that exceeded the five minutes (ETIMEDOUT).
    if (!finished) {
        *exitCode = wasCancelled ? EINTR : ETIMEDOUT;
        return false;
    }
    *exitCode = process.exitCode();
    return process.exitStatus() == QProcess::NormalExit && *exitCode == 0;
}

bool TEngineServer::Start(QString *error, int *errorCode)
{
    if (IsRunning())
        return true;
    if (!HasServer(m_serverFolder)) {
        *errorCode = ::access(QFile::encodeName(ServerProgram()).constData(), X_OK) != 0 ? errno : ENOENT;
        *error =
            QStringLiteral("找不到PostgreSQL服务器程序postgres，请在vantrel.ini的Server Folder中指定它所在的文件夹。");
        return false;
    }
    // The check at the top guarantees that this is a process that has ended, or none at all.
    delete m_process;
    m_process = new QProcess(this);
    Prepare(*m_process);
    const QString log = LogFile();
    QDir().mkpath(QFileInfo(log).absolutePath());
    // Taken before the server can write, so that messages of earlier runs are left out; a log that
    // does not exist yet gives 0.
    m_logStart = QFileInfo(log).size();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The server writes straight to the file instead of through a pipe, so its output does not
    // depend on the manager reading it.
    m_process->setStandardOutputFile(log, QIODevice::Append);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_stopping = false;
    QProcess *process = m_process;
    connect(process, &QProcess::finished, this, [this, process](int code, QProcess::ExitStatus status) {
        // An end reported by a process that has since been replaced must not count for the current
        // one.
        if (process != m_process)
            return;
        // The flag is cleared before the signal goes out, so IsStopping is already false for
        // whoever handles Finished.
        const bool stopped = m_stopping;
        m_stopping = false;
        // A crash has no exit code of its own and is reported as -1.
        Q_EMIT Finished(status == QProcess::NormalExit ? code : -1, stopped);
    });
    m_process->start(ServerProgram(), ServerArguments());
    if (!m_process->waitForStarted(10000)) {
        *errorCode = StartErrorCode(*m_process, ServerProgram());
        *error = m_process->errorString();
        return false;
    }
    return true;
}

bool TEngineServer::IsRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 TEngineServer::ProcessId() const
{
    return IsRunning() ? m_process->processId() : 0;
}

void TEngineServer::Stop(int graceMs, bool wait)
{
    if (!IsRunning())
        return;
    // Set before the signal is sent, so that the end is reported as asked for.
    m_stopping = true;
    // SIGINT is PostgreSQL's fast shutdown. It goes to the main process alone, which then ends its
    // own child processes in order.
    const qint64 pid = m_process->processId();
    ::kill(pid_t(pid), SIGINT);
    if (wait) {
        if (!m_process->waitForFinished(graceMs)) {
            ::kill(pid_t(pid), SIGKILL);
            m_process->waitForFinished(10000);
        }
        return;
    }
    QProcess *process = m_process;
    // The server may have ended and been started again within the grace time. If it stops after 5
    // of 30 seconds and a new one runs, the process or its id differs and the new server is left
    // alone. The captured pointer is only compared, as its object may be deleted by then.
    QTimer::singleShot(graceMs, this, [this, process, pid]() {
        if (process == m_process && IsRunning() && m_process->processId() == pid)
            ::kill(pid_t(pid), SIGKILL);
    });
}

QString TEngineServer::OutputSinceStart(int lastLines) const
{
    QFile f(LogFile());
    if (!f.open(QIODevice::ReadOnly) || !f.seek(m_logStart))
        return {};
    const QStringList lines = QString::fromLocal8Bit(f.read(64 * 1024)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList picked;
    // FATAL and PANIC lines usually hold the reason for a failed start, so they are preferred to
    // whatever was written last.
    for (const QString &line : lines)
        if (line.contains(QLatin1String("FATAL")) || line.contains(QLatin1String("PANIC")))
            picked << line.trimmed();
    if (picked.isEmpty())
        picked = lines.mid(qMax(0, int(lines.size()) - lastLines));
    // Keeps the last lines: of 5 picked with lastLines 3 it starts at index 2, and of 2 picked at
    // index 0, as qMax stops the start from going negative.
    return picked.mid(qMax(0, int(picked.size()) - lastLines)).join(QLatin1Char('\n'));
}

} // namespace senvara::servicemanager
