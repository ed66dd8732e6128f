#pragma once
// Document attachments. Files live in one store, the folder "澄翊材料管理软件-单据附件" under the program folder,
// below a sub-path the document form chooses (e.g. "材料付款单\" + number + "\"); the document keeps the stored
// paths in its own file list. Every path is checked: no sub-path component may step out of the store (".",
// "..", or an empty name), and a stored path handed in must lie inside the store.
#include <QString>

class QProgressBar;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::flow {

class TAttachmentMan {
public:
    explicit TAttachmentMan(db::TIntfDbOp *dbOp = nullptr, QProgressBar *progress = nullptr)
        : m_dbOp(dbOp), m_progress(progress)
    {}
    void SetDbOp(db::TIntfDbOp *dbOp) { m_dbOp = dbOp; }

    // The store folder (with a trailing separator), made when missing.
    static QString StoreFolder();
    // The file a stored path names, as a path inside the store; empty when it lies outside. Paths of the
    // Windows store ("D:\澄翊材料管理软件-单据附件\...") are taken as paths of this store.
    static QString StoredFile(const QString &storedPath);

    // Asks for a file and copies it below the sub-path; on return subPath holds the stored path (also after a
    // failed copy). An existing file of that name is replaced only after the user agrees.
    bool Upload(QString &subPath);
    // Asks for a target and copies the stored file there (an existing target only after the user agrees).
    bool Download(const QString &storedPath);
    // Removes the stored file; a file that is gone counts as removed (after a message).
    bool RemoveStoredFile(const QString &storedPath);
    // Makes the sub-path's folders below the store: its components up to the first empty one (separators "\" or
    // "/"); false (and a message) when a component may not be used.
    bool MakeSubFolders(const QString &subPath);

private:
    void Progress(int maximum, int position);
    db::TIntfDbOp *m_dbOp = nullptr;
    QProgressBar *m_progress = nullptr;
};

// What the document forms call: one short-lived manager per operation.
bool UploadAttachment(QString &subPath, db::TIntfDbOp *dbOp, QProgressBar *progress = nullptr);
bool DownloadAttachment(const QString &storedPath, db::TIntfDbOp *dbOp, QProgressBar *progress = nullptr);
// Asks "确定删除？" first.
bool DeleteAttachment(const QString &storedPath, db::TIntfDbOp *dbOp, QProgressBar *progress = nullptr);

} // namespace senvara::flow
