/*
 * Turns an instance name and a program path into a start-up entry on disk, or takes that entry
 * away. Apply drives the work: EntryPath and WantsLink derive the file names from the instance,
 * EntryText builds the contents, and the helpers at the top escape each value for the place it
 * lands in. The choice of unit or session entry made at construction steers the default folder,
 * the suffix, the text and whether a link is kept. Nothing but files changes here; no service is
 * started or stopped.
 */
#include "servicemanager/AutoStart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <unistd.h>

namespace senvara::servicemanager {

namespace {

// Letters, digits, "_", "." and "-" stay; every other byte becomes "\xNN" (the escaping of unit names).
QString FileNamePart(const QString &instance)
{
    QString out;
    for (const char c : instance.toUtf8()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '-';
        // The cast through uchar keeps a byte of 0x80 or more from turning negative and printing
        // as eight hex digits. A blank becomes "\x20" and "/" becomes "\x2f", so the name stays
        // one path component; a backslash is itself escaped, so two different instances get
        // different names.
        out += plain ? QString(QLatin1Char(c)) : QStringLiteral("\\x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
    }
    return out;
}

QString DisplayName(const QString &instance)
{
    return QStringLiteral("Vantrel（") + instance + QStringLiteral("）");
}

// A path as one word of a unit's command line: double quotes, C escapes, "%" and "$" doubled.
QString UnitWord(const QString &path)
{
    QString w = path;
    // Backslashes go first: done after the quotes, this step would double the ones just put before
    // them.
    w.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    w.replace(QLatin1Char('%'), QStringLiteral("%%")).replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + w + QLatin1Char('"');
}

// A path as the program of a desktop entry's Exec: double quotes with the shell's characters escaped, then the
// entry's own escaping of backslashes and "%".
QString ExecWord(const QString &path)
{
    QString w;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            w += QLatin1Char('\\');
        w += c;
    }
    w = QLatin1Char('"') + w + QLatin1Char('"');
    // This second layer also doubles the backslashes the loop added: a "$" in the path ends up
    // behind two backslashes, and a single backslash becomes four.
    return w.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// Names and descriptions are one line each.
QString OneLine(QString text)
{
    // A line break inside the instance name would otherwise begin a new line, and so a new key, in
    // the entry's text.
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

} // namespace

TAutoStart::TAutoStart(bool systemUnit, const QString &folder) : m_systemUnit(systemUnit), m_folder(folder)
{
    if (!m_folder.isEmpty())
        return;
    m_folder = systemUnit ? QStringLiteral("/etc/systemd/system")
                          : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                                .filePath(QStringLiteral("autostart"));
}

TAutoStart TAutoStart::ForThisAccount()
{
    return TAutoStart(::geteuid() == 0);
}

QString TAutoStart::EntryPath(const QString &instance) const
{
    // The path follows from the folder, the kind and the instance, so a removal finds an earlier
    // entry just when it is given the same instance; one written under a former name stays.
    return QDir(m_folder).filePath(QStringLiteral("vantrel-") + FileNamePart(instance) +
                                   (m_systemUnit ? QStringLiteral(".service") : QStringLiteral(".desktop")));
}

QString TAutoStart::WantsLink(const QString &instance) const
{
    return QDir(m_folder).filePath(QStringLiteral("multi-user.target.wants/") +
                                   QFileInfo(EntryPath(instance)).fileName());
}

QString TAutoStart::EntryText(const QString &instance, const QString &exePath) const
{
    const QString name = OneLine(DisplayName(instance));
    // Both values go in through one arg call, which fills the markers in a single pass; with
    // chained calls a "%2" inside the name would be taken for a marker.
    if (m_systemUnit)
        return QStringLiteral("[Unit]\n"
                              "Description=%1 database service manager\n"
                              "After=network.target\n"
                              "\n"
                              "[Service]\n"
                              "Type=simple\n"
                              "ExecStart=%2\n"
                              "KillMode=mixed\n"
                              "TimeoutStopSec=60\n"
                              "Restart=on-failure\n"
                              "\n"
                              "[Install]\n"
                              "WantedBy=multi-user.target\n")
            .arg(name, UnitWord(exePath));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=%1\n"
                          "Exec=%2\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(name, ExecWord(exePath));
}

bool TAutoStart::Apply(bool on, const QString &instance, const QString &exePath, QString *error) const
{
    const QString path = EntryPath(instance);
    const QString link = WantsLink(instance);
    if (!on) {
        // isSymLink looks at the link itself, so one whose unit file is already gone is still
        // removed.
        if (m_systemUnit && QFileInfo(link).isSymLink())
            QFile::remove(link);
        // An entry that does not exist counts as removed. On failure error is written without a
        // null check, so callers must pass a string.
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            *error = QStringLiteral("无法删除启动项：") + path;
            return false;
        }
        return true;
    }
    // The result is not looked at: without the folder the open below fails and reports it.
    QDir().mkpath(m_folder);
    // QSaveFile writes to a temporary file and replaces the entry at commit, so a failed write
    // leaves the former entry in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(EntryText(instance, exePath).toUtf8()) < 0 || !file.commit()) {
        *error = QStringLiteral("无法写入启动项：") + path;
        return false;
    }
    // An existing link is kept, because QFile::link fails when the name is taken; the unit behind
    // it has just been rewritten under the same name.
    if (m_systemUnit && !QFileInfo(link).isSymLink()) {
        QDir().mkpath(QFileInfo(link).absolutePath());
        // The target is relative to the link's own folder: "../" leads from
        // multi-user.target.wants back to the unit's folder. If linking fails, the unit file
        // written above remains.
        if (!QFile::link(QStringLiteral("../") + QFileInfo(path).fileName(), link)) {
            *error = QStringLiteral("无法启用启动项：") + link;
            return false;
        }
    }
    return true;
}

} // namespace senvara::servicemanager
