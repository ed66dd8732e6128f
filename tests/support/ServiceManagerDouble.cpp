#include "support/ServiceManagerDouble.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <csignal>

namespace testenv {

bool WaitFor(const std::function<bool()> &done, int timeoutMs)
{
    // The condition is tested before the deadline, so it runs at least once even with a timeout of
    // 0, and once more after the last sleep.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

ServiceManagerDouble::ServiceManagerDouble(const QString &path) : m_path(QFileInfo(path).absoluteFilePath())
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QFile::copy refuses to overwrite, so an old file has to go first.
    QFile::remove(m_path);
    m_ok = QFile::copy(QStringLiteral(SERVICE_MANAGER_DOUBLE), m_path) &&
           QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
}

ServiceManagerDouble::~ServiceManagerDouble()
{
    // Each round kills one process and searches again, so several running copies are ended in
    // turn, for at most about five seconds.
    QDeadlineTimer deadline(5000);
    for (qint64 pid = RunningPid(); pid > 0 && !deadline.hasExpired(); pid = RunningPid()) {
        ::kill(pid_t(pid), SIGKILL);
        QThread::msleep(20);
    }
}

QStringList ServiceManagerDouble::Calls() const
{
    QFile f(QFileInfo(m_path).dir().filePath(QStringLiteral("calls.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool ServiceManagerDouble::WaitForCalls(const QStringList &calls, int timeoutMs) const
{
    // Both lists are sorted, so order is ignored but repeats count: "stop, start" satisfies
    // {start, stop}, while "start, start, stop" does not.
    QStringList expected = calls;
    std::sort(expected.begin(), expected.end());
    return WaitFor(
        [&] {
            QStringList seen = Calls();
            std::sort(seen.begin(), seen.end());
            return seen == expected;
        },
        timeoutMs);
}

qint64 ServiceManagerDouble::RunningPid() const
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // The link holds an absolute path, which is why the constructor made m_path absolute.
        // Entries that are not numbers are no processes and are skipped.
        if (isPid && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() == m_path)
            return pid;
    }
    return 0;
}

} // namespace testenv
