/*
 * Reads processes from /proc afresh on every query, and starts or ends programs through QProcess
 * and POSIX signals. The lookups by name walk ListProcesses, which builds its entries with
 * ReadEntry, and compare through SameExeName. No snapshot is kept, so a process found may have
 * ended by the time its pid is used; TerminateProcess therefore keeps testing the pid itself while
 * it waits.
 */
#include "platform/core/Processes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace senvara::platform {

namespace {

QString Normalised(QString name)
{
    name = name.trimmed();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QByteArray ReadProcFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Fills e for one pid; false when stat cannot be read, as when the process ended after the
// directory was listed, so ListProcesses leaves it out.
bool ReadEntry(qint64 pid, TProcessEntry &e)
{
    const QString dir = QStringLiteral("/proc/%1/").arg(pid);
    const QByteArray stat = ReadProcFile(dir + QStringLiteral("stat"));
    if (stat.isEmpty())
        return false;
    e = TProcessEntry{};
    e.pid = pid;
    // "pid (comm) state ppid ..." — comm may hold blanks and brackets, so split after the last ')'.
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    const QString comm = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
    // close + 2 steps over the bracket and the blank after it: "7 (a b) S 1 ..." gives fields[0] =
    // "S" and fields[1] = "1".
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] state, [1] ppid, ... [15] priority, [17] num_threads
    if (fields.size() > 17) {
        e.parentPid = fields[1].toLongLong();
        e.priority = fields[15].toInt();
        e.threads = fields[17].toInt();
    }
    QString path = QFile::symLinkTarget(dir + QStringLiteral("exe"));
    // Linux appends this 10-character mark to the link target once the running file has been
    // removed or replaced; left in place, it would keep the name from matching.
    if (path.endsWith(QLatin1String(" (deleted)")))
        path.chop(10);
    e.exePath = path;
    if (!path.isEmpty()) {
        e.exeName = QFileInfo(path).fileName();
    } else {
        // Not our process: argv[0] when readable, else the (possibly shortened) command name.
        const QByteArray cmdline = ReadProcFile(dir + QStringLiteral("cmdline"));
        // The arguments in cmdline end with NUL bytes; text without one is taken whole.
        const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0') < 0 ? cmdline.size() : cmdline.indexOf('\0'));
        e.exeName = argv0.isEmpty() ? comm : QFileInfo(QString::fromUtf8(argv0)).fileName();
    }
    return true;
}

} // namespace

bool SameExeName(const QString &exeName, const QString &actual)
{
    const QString want = Normalised(exeName);
    // A name that is blank or only ".exe" becomes empty and matches nothing; " Foo.EXE " matches
    // "foo".
    return !want.isEmpty() && want.compare(Normalised(actual), Qt::CaseInsensitive) == 0;
}

QList<TProcessEntry> ListProcesses()
{
    QList<TProcessEntry> out;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &n : names) {
        bool ok = false;
        const qint64 pid = n.toLongLong(&ok);
        TProcessEntry e;
        if (ok && pid > 0 && ReadEntry(pid, e))
            out << e;
    }
    return out;
}

TProcessEntry FindProcess(const QString &exeName)
{
    if (exeName.trimmed().isEmpty())
        return {};
    for (const TProcessEntry &e : ListProcesses())
        if (SameExeName(exeName, e.exeName))
            return e;
    return {};
}

int CountProcesses(const QString &exeName)
{
    if (exeName.trimmed().isEmpty())
        return 0;
    int n = 0;
    for (const TProcessEntry &e : ListProcesses())
        if (SameExeName(exeName, e.exeName))
            ++n;
    return n;
}

QString FindProcessPath(const QString &exeName)
{
    if (exeName.trimmed().isEmpty())
        return {};
    for (const TProcessEntry &e : ListProcesses())
        if (!e.exePath.isEmpty() && SameExeName(exeName, e.exeName))
            return e.exePath;
    return {};
}

bool StartDetached(const QString &program, const QStringList &arguments, const QString &workDir, qint64 *pid)
{
    if (program.trimmed().isEmpty())
        return false;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    return p.startDetached(pid);
}

int RunHidden(const QString &program, const QStringList &arguments, int timeoutMs, QString *output,
              const QString &workDir)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    if (!output)
        p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, arguments);
    if (!p.waitForStarted())
        return -1;
    // Gives the program end-of-file on its standard input, so that one that reads it does not wait
    // for text that never comes.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
        p.kill();
        // Up to 3 s are allowed for the killed process to end; what it wrote before that is still
        // handed over.
        p.waitForFinished(3000);
        if (output)
            *output = QString::fromLocal8Bit(p.readAll());
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

bool TerminateProcess(qint64 pid, int graceMs)
{
    // To kill(), 0 and negative numbers stand for groups of processes, so they are refused here.
    if (pid <= 0)
        return false;
    auto gone = [pid]() {
        // Reap our own child if it was one; then test whether the pid still exists.
        ::waitpid(pid_t(pid), nullptr, WNOHANG);
        // Signal 0 only tests for the pid; an error other than ESRCH, such as EPERM, means that
        // the process still exists.
        if (::kill(pid_t(pid), 0) != 0)
            return errno == ESRCH;
        // A zombie that is not our child counts as gone.
        const QByteArray stat = ReadProcFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const qsizetype close = stat.lastIndexOf(')');
        return close > 0 && stat.size() > close + 2 && stat[close + 2] == 'Z';
    };
    if (gone())
        return true;
    // Either the process ended since the check, which gives true, or the signal was refused, which
    // gives false without waiting or trying SIGKILL.
    if (::kill(pid_t(pid), SIGTERM) != 0)
        return gone();
    QDeadlineTimer deadline(graceMs);
    while (!deadline.hasExpired()) {
        if (gone())
            return true;
        QThread::msleep(20);
    }
    ::kill(pid_t(pid), SIGKILL);
    QDeadlineTimer hard(2000);
    while (!hard.hasExpired()) {
        if (gone())
            return true;
        QThread::msleep(20);
    }
    return gone();
}

} // namespace senvara::platform
