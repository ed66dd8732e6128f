/*
 * Keeps a document's attachments as a list of paths in the FILELIST column of its header row, next
 * to the files themselves in the store. Uploading stores the file first and then lists it;
 * deleting takes it off the list first and then removes the file. Both change the list through
 * ChangeStoredFileList, and then bring the header object in memory and the page up to the text it
 * returns. BuildPage has to run before Show or any command, since it creates the list they work
 * on.
 */
#include "purchase/PurchaseAttachments.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResPicture.h"
#include "document/DocModuleForm.h"
#include "document/DocModuleMan.h"
#include "flow/AttachmentMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAction>
#include <QFile>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using namespace senvara::platform;

namespace senvara::purchase {

// Splitting at the line feed and trimming copes with both line endings, as the carriage return
// goes with the blanks. "a\r\n\r\nb" gives "a" and "b".
QStringList FileListPaths(const QString &fileList)
{
    QStringList paths;
    for (const QString &line : fileList.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            paths << line.trimmed();
    return paths;
}

// No line break follows the last path, and an empty list gives an empty text.
QString FileListText(const QStringList &paths)
{
    return paths.join(QStringLiteral("\r\n"));
}

// Adds or removes one path and returns the list as written. An empty result means nothing was
// stored: the row is gone, the text is too long, the update failed, or five attempts in a row met
// a changed list.
std::optional<QString> ChangeStoredFileList(db::TIntfDbOp &db, const TAttachmentDocument &document,
                                            const QString &headerId, const QString &path, bool add)
{
    // A table name cannot be bound as a parameter, so it is put into the statement's text; the
    // values are bound.
    const QString table = QString::fromLatin1(document.table);
    // written only over the list read, so a list another client changed meanwhile is read again, not lost
    for (int attempt = 0; attempt < 5; ++attempt) {
        auto ds = db.OpenQuery(QStringLiteral("SELECT FILELIST FROM %1 WHERE ID=?").arg(table), {headerId});
        if (!ds || ds->Eof())
            return std::nullopt;
        // Kept exactly as read for the comparison in the update. A list rebuilt from the parsed
        // paths could differ in blanks or line ends and would then match no row.
        const QVariant stored = ds->Value(QStringLiteral("FILELIST"));
        QStringList paths = FileListPaths(stored.toString());
        // Adding a path already listed changes nothing, and removing takes out every copy. Paths
        // are compared exactly, including case.
        if (add && !paths.contains(path))
            paths << path;
        if (!add)
            paths.removeAll(path);
        const QString text = FileListText(paths);
        if (text.size() > kFileListLength)
            return std::nullopt;
        int rows = -1;
        try {
            // In SQL a comparison with NULL is never true, so a column still NULL needs its own
            // condition. If "a" was read and another client has since stored "a" and "b", the
            // update hits no row; the next attempt reads both and adds "c" behind them.
            rows = stored.isNull()
                       ? db.ExecSQLRows(
                             QStringLiteral("UPDATE %1 SET FILELIST=? WHERE ID=? AND FILELIST IS NULL").arg(table),
                             {text, headerId})
                       : db.ExecSQLRows(QStringLiteral("UPDATE %1 SET FILELIST=? WHERE ID=? AND FILELIST=?").arg(table),
                                        {text, headerId, stored.toString()});
        } catch (const db::EDatabaseError &) {
            return std::nullopt;
        }
        // A negative count is a failure and ends the attempts; 0 means the list has changed and
        // goes round again.
        if (rows < 0)
            return std::nullopt;
        if (rows == 1)
            return text;
    }
    return std::nullopt;
}

TPurchaseAttachments::TPurchaseAttachments(document::TDocModuleForm *form, const TAttachmentDocument &document)
    : QObject(form), m_form(form), m_document(document)
{}

void TPurchaseAttachments::BuildPage()
{
    QTabWidget *pages = m_form->Pages();
    auto *page = new QWidget(pages);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(page);
    // A command the form does not have is left off the bar.
    for (const char *id : {"upload", "download", "delfile"})
        if (QAction *a = m_form->Command(QString::fromLatin1(id)))
            bar->addAction(a);
    layout->addWidget(bar);
    m_list = new TdxTreeList(page);
    m_list->setObjectName(QStringLiteral("tlAttachmentList"));
    m_list->addColumn(QStringLiteral("文件名称"));
    layout->addWidget(new TdxTreeListView(m_list, page), 1);
    m_list->OnDblClick = [this](TdxTreeList *list) {
        GuardUi([&] {
            // the picture viewer, for the holders of the kind's right
            TdxTreeListNode *row = list->focusedNode();
            document::TDocModuleMan *man = m_form->DocManager();
            // Without a focused row or the right, a double click does nothing and shows no
            // message.
            if (!row || !man || !man->HoldsRight(QString::fromLatin1(m_document.pictureRight)))
                return;
            const QString file = flow::TAttachmentMan::StoredFile(row->text(0));
            if (file.isEmpty())
                return;
            materials::TResPictureForm viewer(m_form);
            viewer.setWindowTitle(QStringLiteral("材料图片浏览"));
            viewer.ShowPictureFile(file);
        });
    };
    m_progress = new QProgressBar(page);
    m_progress->setVisible(false);
    layout->addWidget(m_progress);
    pages->addTab(page, QStringLiteral(" 附件 "));
}

// The row's text is the stored path itself, and Download and Delete read it back as their key, so
// it cannot be shortened for display.
void TPurchaseAttachments::Show(const QString &fileList)
{
    m_list->clearNodes();
    for (const QString &path : FileListPaths(fileList))
        m_list->add()->setText(0, path);
}

// True means the id was one of these three commands, even if it was then refused or failed; false
// leaves the id to the caller.
bool TPurchaseAttachments::Run(const QString &id)
{
    if (id == QLatin1String("upload"))
        Upload();
    else if (id == QLatin1String("download"))
        Download();
    else if (id == QLatin1String("delfile"))
        Delete();
    else
        return false;
    return true;
}

// Uses the manager without testing it, so callers check it first. Project P1 and document D7 give
// "P1\", the kind's folder, then "\D7\".
QString TPurchaseAttachments::SubPath(const QString &docNo) const
{
    document::TDocModuleMan *man = m_form->DocManager();
    return man->ProjectNo().trimmed() + QLatin1Char('\\') + QString::fromUtf8(m_document.folder) + QLatin1Char('\\') +
           docNo.trimmed() + QLatin1Char('\\');
}

void TPurchaseAttachments::Upload()
{
    document::TDocModuleMan *man = m_form->DocManager();
    if (!man)
        return;
    // The list is written straight to the stored header row, so the document has to be saved
    // first.
    if (m_form->EditStatus() != shell::esNone) {
        HintBox(QStringLiteral("单据保存后，才能上传文件！"));
        return;
    }
    db::TIoObject *header = man->FocusedHeader();
    if (!header) {
        HintBox(QStringLiteral("请选中一张单据，再上传文件！"));
        return;
    }
    const QString docNo = header->Value(man->Module().DocNoColumn()).toString();
    QString stored = SubPath(docNo);
    const QStringList before = FileListPaths(header->Value(QStringLiteral("FILELIST")).toString());
    // The path goes in as the document's folder and is used afterwards as the path of the uploaded
    // file.
    if (!flow::UploadAttachment(stored, man->DbOp(), m_progress))
        return;
    const std::optional<QString> list = ChangeStoredFileList(*man->DbOp(), m_document, header->ID, stored, true);
    if (!list) {
        // a file the list does not name would be lost in the store: it goes again (one it replaced stays listed)
        if (!before.contains(stored))
            QFile::remove(flow::TAttachmentMan::StoredFile(stored));
        HintBox(QStringLiteral("保存文件列表失败！"));
        return;
    }
    // The text can also hold paths other clients added meanwhile, so it replaces the header's
    // value whole.
    header->SetValue(QStringLiteral("FILELIST"), *list);
    Show(*list);
}

// Changes nothing in the document, so it is allowed while the document is being edited.
void TPurchaseAttachments::Download()
{
    document::TDocModuleMan *man = m_form->DocManager();
    TdxTreeListNode *row = m_list->focusedNode();
    if (man && row)
        flow::DownloadAttachment(row->text(0), man->DbOp(), m_progress);
}

void TPurchaseAttachments::Delete()
{
    document::TDocModuleMan *man = m_form->DocManager();
    if (!man)
        return;
    if (m_form->EditStatus() != shell::esNone) {
        HintBox(QStringLiteral("单据保存后，才能删除文件！"));
        return;
    }
    TdxTreeListNode *row = m_list->focusedNode();
    db::TIoObject *header = man->FocusedHeader();
    if (!row || !header) {
        HintBox(QStringLiteral("请选择一行再删除!"));
        return;
    }
    // Copied now because Show clears the nodes further down, after which the row must not be used.
    const QString path = row->text(0);
    if (AskBox(QStringLiteral("确定删除？")) != mrYes)
        return;
    // the list first: a file that could not be removed is a stray file of the store, never a path to nothing
    const std::optional<QString> list = ChangeStoredFileList(*man->DbOp(), m_document, header->ID, path, false);
    if (!list) {
        HintBox(QStringLiteral("保存文件列表失败！"));
        return;
    }
    header->SetValue(QStringLiteral("FILELIST"), *list);
    Show(*list);
    // Logged once the list has changed, even if removing the file then fails.
    man->WriteLog(QStringLiteral("删除附件:") + path);
    flow::TAttachmentMan files(man->DbOp(), m_progress);
    if (!files.RemoveStoredFile(path))
        HintBox(QStringLiteral("附件文件删除失败：") + path);
}

} // namespace senvara::purchase
