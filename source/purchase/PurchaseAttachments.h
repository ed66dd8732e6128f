#pragma once
// The attachments of a purchase document (plans, contracts): files kept in the approval flow's attachment store
// (flow/AttachmentMan.h) below project number + "\" + the kind's folder + "\" + document number + "\", and the
// stored paths listed in the document's FILELIST, one a line. The list changes only with the files: an upload
// adds its path, a deletion takes the path out of the stored list before the file goes, so the list never names
// a file that is gone; each change is written on the stored row as it stands (another client's change kept),
// and a document save never writes an older list over it. A kind of document is a TAttachmentDocument.
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QProgressBar;
class QWidget;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::document {
class TDocModuleForm;
}

namespace senvara::purchase {

struct TAttachmentDocument {
    const char *table;        // header table with ID and FILELIST ("tbPurChasePlan")
    const char *folder;       // the kind's folder in the store ("采购计划")
    const char *pictureRight; // the right that opens an attachment in the picture viewer ("239-4")
};

// The paths of a stored list (lines apart by CR LF or LF; blank lines dropped), and the list of paths.
QStringList FileListPaths(const QString &fileList);
QString FileListText(const QStringList &paths);
// The longest list the column keeps.
constexpr int kFileListLength = 5000;

// The stored list of the document with the path added (once) or removed, written on the row as it stands now;
// the new list, or nullopt when the row is gone, the list would be too long or the write failed.
std::optional<QString> ChangeStoredFileList(db::TIntfDbOp &db, const TAttachmentDocument &document,
                                            const QString &headerId, const QString &path, bool add);

// The " 附件 " page of a document form: the list 文件名称 and the commands 上传, 下载, 删除 (the form's commands
// "upload", "download", "delfile", which it hands to Run), with a progress bar.
class TPurchaseAttachments : public QObject {
    Q_OBJECT
public:
    TPurchaseAttachments(document::TDocModuleForm *form, const TAttachmentDocument &document);
    // Builds the page and adds it to the form's pages.
    void BuildPage();
    platform::TdxTreeList *List() const { return m_list; }
    // The list of a shown document (its FILELIST); empty for none.
    void Show(const QString &fileList);
    // "upload", "download", "delfile"; false for another id.
    bool Run(const QString &id);

private:
    void Upload();
    void Download();
    void Delete();
    QString SubPath(const QString &docNo) const;

    document::TDocModuleForm *m_form;
    const TAttachmentDocument &m_document;
    platform::TdxTreeList *m_list = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace senvara::purchase
