/*
 * Appends one framed text block per failed statement to a log file below the application
 * directory. The block is put together first; a process-wide mutex then covers creating the
 * folder, opening and writing, so blocks from several threads do not mix.
 */
#include "util/SqlErrorLog.h"

#include "util/PathUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace senvara::util {

namespace {
std::mutex &LogMutex()
{
    // Made on the first call, which C++ guards against racing threads, so logging also works from
    // another file's static initialiser.
    static std::mutex m;
    return m;
}
} // namespace

QString SqlErrorLogFile()
{
    return ExpandPath(QStringLiteral("$APPDIR\\Conf\\sqlerror.txt"));
}

void LogSqlError(const QString &operation, const QString &error, const QString &sql)
{
    // A failure without an error text has nothing to tell.
    if (error.trimmed().isEmpty())
        return;
    const QString fileName = SqlErrorLogFile();
    // The error on one line: drivers add line breaks of their own.
    const QString oneLineError = QString(error)
                                     .replace(QLatin1String("\r\n"), QLatin1String(" "))
                                     .replace(QLatin1Char('\n'), QLatin1Char(' '))
                                     .trimmed();
    const QString text = QDateTime::currentDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")) +
                         QStringLiteral("==================>>>>>>>>\n") + operation + QLatin1Char('\n') + oneLineError +
                         QLatin1Char('\n') + sql + QLatin1Char('\n') + QStringLiteral("<<<<<<<<==================\n");
    // Taken before f is declared: f is destroyed first, so its text is flushed before the next
    // thread gets in.
    std::lock_guard<std::mutex> lock(LogMutex());
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    f.write(text.toUtf8());
}

} // namespace senvara::util
