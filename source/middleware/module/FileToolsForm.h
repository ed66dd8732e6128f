#pragma once
// "文件管理": the server's disks and folders, their files listed, folders made and removed, files and folders
// uploaded, files downloaded and deleted, on the middleware node of the database operation it is given.
#include "middleware/FileTransfer.h"
#include "middleware/Plugins.h"
#include "platform/data/DataSet.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::middleware {

class TFileToolsForm : public QDialog {
    Q_OBJECT
public:
    // The most entries the file list shows (a folder of more says how many it has and that they are left out) and
    // the most disks the path list takes from the node's disk list.
    static constexpr qsizetype kMaxShownEntries = 20000;
    static constexpr qsizetype kMaxDisks = 26;

    explicit TFileToolsForm(QWidget *parent = nullptr);
    ~TFileToolsForm() override;

    // Keeps the operation; its node connection (none for another operation) serves the lists and transfers.
    void SetDbOp(db::TIntfDbOp *dbOp);
    void LoadDrives();
    void SetCurrentPath(const QString &path);
    // filter: the search texts apply (file name and extension).
    void ListFolder(const QString &path, bool filter);
    bool FilterFileRecord(const platform::TDataSet &record) const;
    const QString &CurrentPath() const { return m_currentPath; }

    platform::TdxTreeList *FileList() const { return tlFileList; }
    QComboBox *PathList() const { return cbbDir; }

private:
    void cbbDirChange();
    void tlFileListDblClick();
    void btnSearchClick();
    void btnCreateFolderClick();
    void btnDelFolderClick();
    void btnUploadFileClick();
    void btnUploadFolderClick();
    void btnDownFileClick();
    void btnDelFileClick();
    // The focused row's name and kind; false without a row.
    bool FocusedEntry(QString &name, QString &kind) const;
    void ShowProgress(QProgressBar *bar, int maximum, int value);
    // After a change on the server: the folder listed again when it was made, and what came of it said.
    void Changed(bool done, const QString &success, const QString &failure);

    db::TIntfDbOp *m_dbOp = nullptr;
    QString m_currentPath;
    TRemoteFiles m_files;
    TFileTransfer m_transfer;
    platform::TDataSet m_listing;
    bool m_inFolderUpload = false;
    bool m_choosing = false;

    QComboBox *cbbDir;
    QCheckBox *chkFolders, *chkFiles;
    QLineEdit *edtFileName, *edtExt;
    platform::TdxTreeList *tlFileList;
    QPushButton *btnDownFile, *btnUploadFolder, *btnDelFile, *btnCreateFolder, *btnDelFolder, *btnUploadFile,
        *btnSearch;
    QGroupBox *pnlUpload, *pnlDownload;
    QProgressBar *pbAll, *pbFile, *pbDownload;
    QLabel *lblTotal, *lblDone, *lblUploadFile, *lblDownloadFile, *lblCut;
};

// Shows the window on the operation (nothing for none), modally.
void ShowFileToolsForm(db::TIntfDbOp *dbOp, QWidget *parent = nullptr);

} // namespace senvara::middleware
