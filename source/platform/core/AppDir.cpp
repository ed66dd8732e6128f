/*
 * Finds the program's folder: the override if one is set, else Qt's answer, else the path behind
 * /proc/self/exe, which needs no QCoreApplication.
 */
#include "platform/core/AppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace senvara::platform {

namespace {
QString &Override()
{
    static QString dir;
    return dir;
}
} // namespace

QString AppDir()
{
    if (!Override().isEmpty())
        return Override();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

void SetAppDir(const QString &dir)
{
    QString d = QDir::fromNativeSeparators(dir);
    // "/opt/app//" becomes "/opt/app", while the root "/" keeps its slash.
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    Override() = d;
}

} // namespace senvara::platform
