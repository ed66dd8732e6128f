#include "shell/ServiceManager.h"

#include "util/PathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>
#include <unistd.h>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::shell {

QString ServiceManagerPath()
{
    // The build installs the service manager beside the program.
    const QString beside = ExpandPath(QStringLiteral("$APPDIR\\vantrel"));
    if (QFileInfo(beside).isFile())
        return beside;
    const QString withExt = ExpandPath(QStringLiteral("$APPDIR\\Data\\RXMWKTsql.exe"));
    if (QFileInfo::exists(withExt))
        return withExt;
    const QString plain = withExt.left(withExt.size() - 4);
    return QFileInfo::exists(plain) ? plain : withExt;
}

QString FindRunningProcessPath(const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    // Only the image a process runs counts: its command line is whatever the process chose to show, and the
    // path found is run afterwards. Processes of other users are none of this program's business.
    const uint self = uint(::geteuid());
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        struct stat st {};
        if (::stat(QFile::encodeName(proc.filePath(entry)).constData(), &st) != 0 || st.st_uid != self)
            continue;
        const QString exe = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        if (!exe.isEmpty() && QFileInfo(exe).fileName() == fileName)
            return exe;
    }
    return {};
}

namespace {

bool SamePath(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

void StartDetached(const QString &path, const QStringList &args)
{
    QProcess::startDetached(path, args, QFileInfo(path).absolutePath());
}

} // namespace

void StartServiceManager()
{
    const QString path = ServiceManagerPath();
    const QString running = FindRunningProcessPath(QFileInfo(path).fileName());
    if (!running.isEmpty() && SamePath(running, path))
        return; // this installation's copy already runs
    if (!running.isEmpty())
        StopServiceManager(running);
    if (QFileInfo(path).isFile())
        StartDetached(path, {});
}

void StopServiceManager(const QString &path)
{
    const QString target = path.trimmed().isEmpty() ? ServiceManagerPath() : path;
    if (QFileInfo(target).isFile())
        StartDetached(target, {QStringLiteral("/d")});
}

} // namespace senvara::shell
