/*
 * Copies attachment files into and out of one store folder and deletes them there. Upload turns a
 * sub-path into folders below the store and hands back the full stored path; Download and
 * RemoveStoredFile take such a path and first pass it through StoredFile, which rebuilds it inside
 * the current store or rejects it. The free functions at the end wrap each operation in a manager
 * of its own. Failures are reported by a message, a false result or both.
 */
#include "flow/AttachmentMan.h"

#include "platform/core/AppDir.h"
#include "platform/core/MessageBoxes.h"
#include "util/PathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <optional>

namespace senvara::flow {

using namespace senvara::platform;

namespace {

const QString kStoreName = QStringLiteral("澄翊材料管理软件-单据附件");

// A name that may stand as one folder or file name inside the store.
bool UsableName(const QString &name)
{
    // The names "." and ".." would stay in the folder or climb out of it; control characters are
    // refused as well.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20)
            return false;
    return true;
}

// Empty parts are kept, because FolderOf stops at the first one: "a\5\" splits into "a", "5" and
// "" and gives "a/5/". A sub-path that starts with a separator gives the store itself.
QStringList Components(const QString &path)
{
    return path.split(QRegularExpression(QStringLiteral("[\\\\/]")));
}

// The folder below the store (components joined with "/" and ending with "/", empty for the store itself), or
// nullopt when a component may not be used.
std::optional<QString> FolderOf(const QString &subPath)
{
    QString folder;
    for (const QString &component : Components(subPath)) {
        if (component.isEmpty())
            break;
        if (!UsableName(component))
            return std::nullopt;
        folder += component + QLatin1Char('/');
    }
    return folder;
}

} // namespace

// The trailing slash lets callers append names directly, and keeps StoredFile's prefix test from
// accepting a sibling folder whose name merely begins like the store's.
QString TAttachmentMan::StoreFolder()
{
    const QString folder = QDir(AppDir()).filePath(kStoreName) + QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

QString TAttachmentMan::StoredFile(const QString &storedPath)
{
    QString path = storedPath.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString store = StoreFolder();
    QString relative;
    // Matches any drive letter with the store folder directly below the root. The matched part is
    // cut off and the rest is put below this store, so "D:/" + kStoreName + "/a/1.pdf" becomes
    // StoreFolder() + "a/1.pdf".
    const QRegularExpression windowsStore(QStringLiteral("^[A-Za-z]:/") + QRegularExpression::escape(kStoreName) +
                                          QStringLiteral("/"));
    const QRegularExpressionMatch windows = windowsStore.match(path);
    if (windows.hasMatch())
        relative = path.mid(windows.capturedLength());
    else if (path.startsWith(store))
        relative = path.mid(store.size());
    else
        return {};
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    for (const QString &part : parts)
        if (!UsableName(part))
            return {};
    return store + parts.join(QLatin1Char('/'));
}

void TAttachmentMan::Progress(int maximum, int position)
{
    if (!m_progress)
        return;
    m_progress->setMaximum(maximum);
    m_progress->setValue(position);
}

bool TAttachmentMan::MakeSubFolders(const QString &subPath)
{
    const std::optional<QString> folder = FolderOf(subPath);
    if (!folder) {
        HintBox(QStringLiteral("附件目录名称不正确：") + subPath);
        return false;
    }
    return QDir().mkpath(StoreFolder() + *folder);
}

bool TAttachmentMan::Upload(QString &subPath)
{
    QString source;
    if (!SelectOpenFile(source, QStringLiteral("*.*"), {}, QStringLiteral("上传文件")))
        return false;
    if (!QFileInfo(source).isFile()) {
        HintBox(source + QStringLiteral("文件不存在！"));
        return false;
    }
    if (!MakeSubFolders(subPath))
        return false;
    const QString name = QFileInfo(source).fileName();
    // FolderOf may be dereferenced here only because MakeSubFolders has just succeeded with the
    // same sub-path.
    const QString stored = StoreFolder() + *FolderOf(subPath) + name;
    if (QFileInfo::exists(stored) && AskBox(name + QStringLiteral(",已存在，是否覆盖？")) == mrNo)
        return false;
    // A range of 0 to 0 makes a QProgressBar show a busy indicator, as the copy reports no steps.
    // If the user picked the stored file itself, the canonical paths are equal and nothing is
    // copied; a target that does not exist yet has an empty canonical path and cannot match.
    Progress(0, 0);
    // The stored file is replaced only by a complete copy.
    const bool ok = QFileInfo(source).canonicalFilePath() == QFileInfo(stored).canonicalFilePath() ||
                    util::FileCopy(source, stored, false);
    subPath = stored;
    Progress(100, 100);
    return ok;
}

bool TAttachmentMan::Download(const QString &storedPath)
{
    const QString file = StoredFile(storedPath);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        HintBox(storedPath + QStringLiteral("，不存在！"));
        return false;
    }
    QString target = QFileInfo(file).fileName();
    if (!SelectSaveFile(target, QStringLiteral("*.*"), {}, {}, {}))
        return false;
    if (QFileInfo::exists(target) && AskBox(target + QStringLiteral("，文件已存在,是否覆盖？")) == mrNo)
        return false;
    Progress(0, 0);
    const bool ok = util::FileCopy(file, target, false);
    Progress(100, 100);
    return ok;
}

bool TAttachmentMan::RemoveStoredFile(const QString &storedPath)
{
    StoreFolder();
    const QString file = StoredFile(storedPath);
    if (file.isEmpty()) {
        HintBox(storedPath + QStringLiteral("：不是附件目录中的文件！"));
        return false;
    }
    // The result is false when the file exists but cannot be removed.
    if (QFileInfo::exists(file))
        return QFile::remove(file);
    HintBox(QFileInfo(file).fileName() + QStringLiteral(",服务器上不存在！"));
    return true;
}

bool UploadAttachment(QString &subPath, db::TIntfDbOp *dbOp, QProgressBar *progress)
{
    TAttachmentMan man(dbOp, progress);
    return man.Upload(subPath);
}

bool DownloadAttachment(const QString &storedPath, db::TIntfDbOp *dbOp, QProgressBar *progress)
{
    TAttachmentMan man(dbOp, progress);
    return man.Download(storedPath);
}

// The question is asked here because RemoveStoredFile deletes without asking.
bool DeleteAttachment(const QString &storedPath, db::TIntfDbOp *dbOp, QProgressBar *progress)
{
    if (AskBox(QStringLiteral("确定删除？")) == mrNo)
        return false;
    TAttachmentMan man(dbOp, progress);
    return man.RemoveStoredFile(storedPath);
}

} // namespace senvara::flow
