/*
 * Turns configured path text into usable paths and builds small file routines on them. ExpandPath
 * swaps a leading macro for a folder, and NormalizePath then folds the steps in the result.
 * FileCopy and ShellOpen send file paths through ExpandPath themselves, whereas
 * FindFileIgnoringCase and GetFileVersion take theirs as given.
 */
#include "util/PathUtils.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace senvara::platform;

namespace senvara::util {

namespace {

bool StartsWithCI(const QString &s, const QString &prefix)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

QString FindFileIgnoringCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (QFileInfo(exact).isFile())
        return exact;
    // Reached only when the exact name is no file. Without the Hidden flag, names starting with a
    // dot would be missed; if several names differ only in case, the first one listed wins.
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &f : files) {
        if (f.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    }
    return {};
}

QString GetAppDir()
{
    return IncludeTrailingSeparator(AppDir());
}

QString GetSystemDir()
{
    return QStringLiteral("/usr/lib/");
}

QString GetWindowsDir()
{
    return QStringLiteral("/usr/");
}

QString GetTempDir()
{
    QString t = QDir::tempPath();
    if (t.isEmpty())
        t = GetEnvVar(QStringLiteral("TEMP"));
    return IncludeTrailingSeparator(t);
}

QString GetEnvVar(const QString &name)
{
    if (name.isEmpty())
        return {};
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

void AddTrailingBackslash(QString &s)
{
    // An empty path stays empty, since adding "/" would turn it into the root.
    if (!s.isEmpty() && !s.endsWith(QLatin1Char('/')) && !s.endsWith(QLatin1Char('\\')))
        s += QLatin1Char('/');
}

QString IncludeTrailingSeparator(const QString &s)
{
    QString r = s;
    AddTrailingBackslash(r);
    return r;
}

bool IsDriveSpec(const QString &s)
{
    // The size test must come first because s[1] is read next. Longer text such as "C:abc" also
    // passes, so callers wanting a bare drive check the size too.
    if (s.size() < 2 || s[1] != QLatin1Char(':'))
        return false;
    const char16_t c = s[0].unicode();
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QString NormalizePath(const QString &path, QChar separator)
{
    if (path.isEmpty())
        return path;
    QString r = path;
    r.replace(QLatin1Char('\\'), separator);
    r.replace(QLatin1Char('/'), separator);
    // Both facts are taken before the split, which discards the empty parts that carry them.
    const bool absolute = r.startsWith(separator);
    const bool trailing = r.endsWith(separator);
    const QStringList parts = r.split(separator, Qt::SkipEmptyParts);
    QStringList out;
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // Three cases for "..": "a/../../b" removes "a", keeps the second step and gives
            // "../b"; "/../a" gives "/a"; "C:/../a" gives "C:/a", as the drive part must not be
            // removed.
            const bool driveOnly = out.size() == 1 && IsDriveSpec(out[0]) && out[0].size() == 2;
            if (!out.isEmpty() && out.last() != QLatin1String("..") && !driveOnly)
                out.removeLast();
            else if (!(absolute && out.isEmpty()) && !driveOnly)
                out << part; // a relative path keeps its leading steps up
            continue;        // above the root or a drive: stays there
        }
        out << part;
    }
    QString result = out.join(separator);
    if (absolute)
        result.prepend(separator);
    // With no parts left, "/" already has its separator from the line above and would otherwise
    // become "//"; "./" likewise stays empty.
    if (trailing && !out.isEmpty())
        result += separator;
    return result;
}

QString ExpandPath(const QString &path)
{
    QString r = path;
    // Done before matching so that ".\" is recognised by the "./" entry of the table.
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    struct Macro {
        const char *text;
        QString (*folder)();
    };
    static const Macro macros[] = {{"./", &GetAppDir},
                                   {"$APPDIR", &GetAppDir},
                                   {"$SYSDIR", &GetSystemDir},
                                   {"$WINDIR", &GetWindowsDir},
                                   {"$TMPDIR", &GetTempDir}};
    for (const Macro &m : macros) {
        const QString text = QLatin1String(m.text);
        // The folder's separator may meet one left in the rest, as in "/opt/app/" + "/Conf/x";
        // NormalizePath folds the pair afterwards. A path without a macro, such as "Conf/x", stays
        // relative and is not tied to the program folder.
        if (StartsWithCI(r, text)) {
            // Only the leading macro is expanded: a "./" inside "../" further on is not a macro.
            r = IncludeTrailingSeparator(m.folder()) + r.mid(text.size());
            break;
        }
    }
    return QDir::toNativeSeparators(NormalizePath(r, QLatin1Char('/')));
}

QString CleanVersionText(const QString &text)
{
    QString out;
    // isDigit also accepts digits of other scripts, hence the ASCII limit.
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            out += c;
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            out += c;
    return out;
}

QString GetFileVersion(const QString &fileName)
{
    const QFileInfo fi(fileName);
    if (!fi.exists())
        return {};
    // Canonical paths resolve symbolic links, so a link to the running program counts as the
    // program. The instance test comes first because applicationFilePath needs an application
    // object.
    if (QCoreApplication::instance() &&
        fi.canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return CleanVersionText(QCoreApplication::applicationVersion());
    QFile f(fi.filePath() + QStringLiteral(".version"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only the first line counts, and at most 256 bytes of it are read.
    return CleanVersionText(QString::fromUtf8(f.readLine(256)).trimmed());
}

bool FileCopy(const QString &source, const QString &target, bool failIfExists)
{
    const QString src = ExpandPath(source), dst = ExpandPath(target);
    if (!QFileInfo(src).isFile())
        return false;
    if (QFileInfo::exists(dst)) {
        if (failIfExists)
            return false;
        // Source and target are one file, perhaps through a link; going on would remove the source
        // as the old target. Nothing is copied, yet the call succeeds.
        if (QFileInfo(src).canonicalFilePath() == QFileInfo(dst).canonicalFilePath())
            return true;
    }
    // Copy beside the target first so a failed copy never destroys the old file.
    const QString tmp = dst + QStringLiteral(".copying");
    // QFile::copy refuses to overwrite, so a leftover from an interrupted copy would block every
    // later one.
    QFile::remove(tmp);
    if (!QFile::copy(src, tmp))
        return false;
    // QFile::rename does not replace an existing file either, so the old target has to go first.
    if (QFileInfo::exists(dst) && !QFile::remove(dst)) {
        QFile::remove(tmp);
        return false;
    }
    if (!QFile::rename(tmp, dst)) {
        QFile::remove(tmp);
        return false;
    }
    return true;
}

QString ExtractFileNameWithoutExt(const QString &path)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name is kept whole from position
    // 0.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1), a leading dot (0) and a final dot, where the whole name is returned.
    if (dot <= 0 || dot == name.size() - 1)
        return name;
    return name.left(dot);
}

void ShellOpen(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // Addresses bypass ExpandPath, which would fold the "//" after the scheme into a single
    // separator.
    const QUrl url =
        fileName.contains(QLatin1String("://")) ? QUrl(fileName) : QUrl::fromLocalFile(ExpandPath(fileName));
    QDesktopServices::openUrl(url);
}

} // namespace senvara::util
