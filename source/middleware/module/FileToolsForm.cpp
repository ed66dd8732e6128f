/*
 * Shows the files of a middleware node in a modal window and lets the user search, create, delete,
 * upload and download there. Listing, existence checks, folder creation and deletion go through
 * m_files, while file contents go through m_transfer, whose callbacks drive the progress bars. The
 * path box, m_currentPath and the list move together: a new path goes through SetCurrentPath and
 * then ListFolder, and m_choosing keeps changes made by the code itself from starting another
 * listing. The commands act on the focused row and build remote paths by appending its name to
 * m_currentPath, which therefore has to end in a backslash. SetDbOp must come before any of this,
 * since it supplies the connection and the target node.
 */
#include "middleware/module/FileToolsForm.h"

#include "middleware/MiddlewareDbOp.h"
#include "middleware/UserConnection.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"
#include "platform/core/UiGuard.h"
#include "platform/core/WindowPlacement.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "toolkit/GridSetup.h"
#include "toolkit/LongRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace senvara::middleware {

using namespace senvara::platform;

namespace {

// These texts are data as well as captions: the kind column tells later code whether a row is a
// file, a folder or the way up, and a double-click recognises the parent row by its name text.
// Compare against the constants and not against copied literals, or a change of wording breaks the
// commands.
const QString kParentRow = QStringLiteral("..返回上级目录");
const QString kFolder = QStringLiteral("文件夹");
const QString kFile = QStringLiteral("文件");
const QString kParent = QStringLiteral("上级目录");
// The values are column indexes, so their order must match the order in which the constructor adds
// the captions.
enum TColumn { colNo, colName, colTime, colKind, colSize, colRights };

// "yyyyMMddHHmmss" as "yyyy-MM-dd HH:mm:ss".
QString ShownTime(const QString &stamp)
{
    // A shorter stamp, an empty one included, is shown unchanged and not cut into pieces.
    // "20240305091530" becomes "2024-03-05 09:15:30", and characters after the fourteenth are
    // ignored.
    if (stamp.size() < 14)
        return stamp;
    return stamp.mid(0, 4) + QLatin1Char('-') + stamp.mid(4, 2) + QLatin1Char('-') + stamp.mid(6, 2) +
           QLatin1Char(' ') + stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) + QLatin1Char(':') +
           stamp.mid(12, 2);
}

QPushButton *Button(QWidget *parent, const QString &name, const QString &caption, QLayout *into)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in one of the
    // edit fields would press one of them.
    b->setAutoDefault(false);
    into->addWidget(b);
    return b;
}

// The button stays disabled while its work runs.
struct TWorking {
    explicit TWorking(QPushButton *b) : button(b) { button->setEnabled(false); }
    // Enabling in the destructor covers each early return of a handler, such as a cancelled
    // prompt, without a line of its own there.
    ~TWorking() { button->setEnabled(true); }
    QPushButton *button;
};

// A transfer is a long run (toolkit/LongRun.h): the file window waits behind the run's window, whose 取消 stops the
// transfer at its next block; nothing else of the program takes input or starts meanwhile.
template <class Work>
bool AsLongRun(TFileTransfer &transfer, const QString &title, const QString &file, Work work)
{
    // The run has to outlive work(), as its cancel handler is the link back to the transfer. It is
    // destroyed after the result of work() has been obtained, so the caller gets that result with
    // the run already over.
    toolkit::TLongRun run(title, file);
    run.OnCancel = [&transfer] { transfer.CancelTransfer(); };
    return work();
}

} // namespace

// Builds the controls and connects them without asking the node for anything; the first request is
// made by SetDbOp through LoadDrives. The handlers are connected while the path box is still
// empty.
TFileToolsForm::TFileToolsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFileToolsForm"));
    setWindowTitle(QStringLiteral("文件管理"));
    auto *layout = new QVBoxLayout(this);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("路径："), this));
    cbbDir = new QComboBox(this);
    cbbDir->setObjectName(QStringLiteral("cbbDir"));
    cbbDir->setEditable(false);
    cbbDir->setMinimumContentsLength(30);
    pathRow->addWidget(cbbDir, 1);
    chkFolders = new QCheckBox(QStringLiteral("显示文件夹"), this);
    chkFolders->setObjectName(QStringLiteral("chkFolders"));
    chkFolders->setChecked(true);
    chkFiles = new QCheckBox(QStringLiteral("显示文件"), this);
    chkFiles->setObjectName(QStringLiteral("chkFiles"));
    chkFiles->setChecked(true);
    pathRow->addWidget(chkFolders);
    pathRow->addWidget(chkFiles);
    layout->addLayout(pathRow);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("文件名称："), this));
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName(QStringLiteral("edtFileName"));
    searchRow->addWidget(edtFileName, 1);
    searchRow->addWidget(new QLabel(QStringLiteral("文件后缀："), this));
    edtExt = new QLineEdit(this);
    edtExt->setObjectName(QStringLiteral("edtExt"));
    searchRow->addWidget(edtExt);
    btnSearch = Button(this, QStringLiteral("btnSearch"), QStringLiteral("查找"), searchRow);
    layout->addLayout(searchRow);

    auto *commands = new QHBoxLayout;
    btnDownFile = Button(this, QStringLiteral("btnDownFile"), QStringLiteral("下载文件"), commands);
    btnUploadFolder = Button(this, QStringLiteral("btnUploadFolder"), QStringLiteral("上传文件夹"), commands);
    btnDelFile = Button(this, QStringLiteral("btnDelFile"), QStringLiteral("删除文件"), commands);
    btnCreateFolder = Button(this, QStringLiteral("btnCreateFolder"), QStringLiteral("创建文件夹"), commands);
    btnDelFolder = Button(this, QStringLiteral("btnDelFolder"), QStringLiteral("删除文件夹"), commands);
    btnDelFolder->setToolTip(QStringLiteral("请谨慎操作"));
    btnUploadFile = Button(this, QStringLiteral("btnUploadFile"), QStringLiteral("上传文件"), commands);
    commands->addStretch(1);
    layout->addLayout(commands);

    auto *view = new TdxTreeListView(this);
    tlFileList = view->grid();
    tlFileList->setObjectName(QStringLiteral("tlFileList"));
    view->setObjectName(QStringLiteral("tlFileList"));
    for (const char *caption : {"序号", "文件名称", "创建时间", "类型", "大小", "权限"})
        tlFileList->addColumn(QString::fromUtf8(caption))->setReadOnly(true);
    layout->addWidget(view, 1);
    lblCut = new QLabel(this);
    lblCut->setObjectName(QStringLiteral("lblCut"));
    lblCut->setTextFormat(Qt::PlainText);
    lblCut->hide();
    layout->addWidget(lblCut);

    pnlUpload = new QGroupBox(QStringLiteral("上传进度。。。"), this);
    pnlUpload->setObjectName(QStringLiteral("pnlUpload"));
    auto *upload = new QVBoxLayout(pnlUpload);
    pbAll = new QProgressBar(pnlUpload);
    pbAll->setObjectName(QStringLiteral("pbAll"));
    pbFile = new QProgressBar(pnlUpload);
    pbFile->setObjectName(QStringLiteral("pbFile"));
    auto *counts = new QHBoxLayout;
    counts->addWidget(new QLabel(QStringLiteral("总数："), pnlUpload));
    lblTotal = new QLabel(pnlUpload);
    counts->addWidget(lblTotal);
    counts->addWidget(new QLabel(QStringLiteral("已完成："), pnlUpload));
    lblDone = new QLabel(pnlUpload);
    counts->addWidget(lblDone);
    counts->addStretch(1);
    // paths name the node's files and folders (and the clerk's): shown as the text they are
    lblUploadFile = new QLabel(pnlUpload);
    lblUploadFile->setTextFormat(Qt::PlainText);
    upload->addWidget(pbAll);
    upload->addWidget(pbFile);
    upload->addLayout(counts);
    upload->addWidget(lblUploadFile);
    pnlUpload->hide();
    layout->addWidget(pnlUpload);

    pnlDownload = new QGroupBox(QStringLiteral("下载进度。。。"), this);
    pnlDownload->setObjectName(QStringLiteral("pnlDownload"));
    auto *download = new QVBoxLayout(pnlDownload);
    pbDownload = new QProgressBar(pnlDownload);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    lblDownloadFile = new QLabel(pnlDownload);
    lblDownloadFile->setTextFormat(Qt::PlainText);
    download->addWidget(pbDownload);
    download->addWidget(lblDownloadFile);
    pnlDownload->hide();
    layout->addWidget(pnlDownload);

    m_files.SetTaskTimeout(10);
    m_transfer.SetTaskTimeout(30);
    m_transfer.SetThreadCount(4);
    // Block progress arrives on the transfer's worker threads: the bars are set on this window's thread.
    m_transfer.OnFileTransferProgress = [this](int maxBlocks, int okBlocks) {
        // The counts are captured by value because the callback has returned by the time the
        // queued call runs. Naming this window as the context makes Qt drop calls still queued
        // when the window is destroyed.
        QMetaObject::invokeMethod(
            this,
            [this, maxBlocks, okBlocks] {
                // The bar is chosen here and not in the callback, because visibility may be read
                // only on the window's thread. Both kinds of upload show pnlUpload before they
                // start, so a hidden panel means the blocks belong to a download.
                ShowProgress(pnlUpload->isVisible() ? pbFile : pbDownload, maxBlocks, okBlocks);
            },
            Qt::QueuedConnection);
    };
    m_transfer.OnFolderTransferProgress = [this](int all, int ok) {
        ShowProgress(pbAll, all, ok);
        lblTotal->setText(QString::number(all));
        lblDone->setText(QString::number(ok));
    };
    // The outcome of a single-file upload is announced by this pair of callbacks, which is why
    // btnUploadFileClick ignores the value returned by its run.
    m_transfer.OnUploadSuccess = [this] {
        if (!m_inFolderUpload)
            HintBox(QStringLiteral("上传成功"));
    };
    m_transfer.OnUploadFail = [this] {
        if (!m_inFolderUpload)
            HintBox(QStringLiteral("上传失败"));
        // This also applies within a folder upload, where no box appears for the single file: one
        // failed file cancels the transfer.
        m_transfer.CancelTransfer();
    };

    // The signal also fires when code clears, fills or selects in the box, so cbbDirChange relies
    // on m_choosing to tell those changes from a choice of the user.
    connect(cbbDir, &QComboBox::currentIndexChanged, this, Guarded([this] { cbbDirChange(); }));
    tlFileList->OnDblClick = [this](TdxTreeList *) { tlFileListDblClick(); };
    tlFileList->OnCustomDrawCell = [](TdxTreeList *, TdxTreeListNode *node, int column, TdxCellStyle &style) {
        if (column != colName)
            return;
        const QString kind = node->value(colKind).toString();
        const QStyle::StandardPixmap icon = kind == kParent   ? QStyle::SP_FileDialogToParent
                                            : kind == kFolder ? QStyle::SP_DirIcon
                                                              : QStyle::SP_FileIcon;
        style.icon = QApplication::style()->standardIcon(icon);
    };
    connect(btnSearch, &QPushButton::clicked, this, Guarded([this] { btnSearchClick(); }));
    connect(btnCreateFolder, &QPushButton::clicked, this, Guarded([this] { btnCreateFolderClick(); }));
    connect(btnDelFolder, &QPushButton::clicked, this, Guarded([this] { btnDelFolderClick(); }));
    connect(btnUploadFile, &QPushButton::clicked, this, Guarded([this] { btnUploadFileClick(); }));
    connect(btnUploadFolder, &QPushButton::clicked, this, Guarded([this] { btnUploadFolderClick(); }));
    connect(btnDownFile, &QPushButton::clicked, this, Guarded([this] { btnDownFileClick(); }));
    connect(btnDelFile, &QPushButton::clicked, this, Guarded([this] { btnDelFileClick(); }));
    toolkit::PrepareTreeList(tlFileList, true);
    // the name column also holds the kind's icon
    tlFileList->OnFitColumns = [](TdxTreeList *grid) {
        toolkit::FitColumnWidths(grid, true);
        TdxTreeListColumn *name = grid->column(colName);
        // The font height approximates the room the icon takes, with 8 pixels more as a gap: at a
        // height of 16 the column grows by 24. The width is fitted anew just before, so the
        // addition does not pile up from call to call.
        name->setWidth(name->width() + QFontMetrics(grid->view() ? grid->view()->font() : QFont()).height() + 8);
    };
    tlFileList->OnFitColumns(tlFileList);
    PlaceOnMainWindow(this, 0.7, 0.75);
    CloseOnEscape(this);
}

TFileToolsForm::~TFileToolsForm()
{
    // Progress is detached before the cancel, so that the ending transfer has no callback through
    // which to post updates to a window being destroyed. Members are destroyed after this body, so
    // m_transfer still exists for both steps.
    m_transfer.OnFileTransferProgress = nullptr;
    m_transfer.CancelTransfer();
}

// Connection and target node are set on both helpers before LoadDrives, which sends a request at
// once. An operation object of another type than TInstMiddlewareOp gives a null connection and an
// empty target. A null dbOp is stored, but leaves the helpers and the list as they were.
void TFileToolsForm::SetDbOp(db::TIntfDbOp *dbOp)
{
    m_dbOp = dbOp;
    if (!dbOp)
        return;
    auto *node = dynamic_cast<TInstMiddlewareOp *>(dbOp);
    TUserConnection *connection = node ? node->Connection() : nullptr;
    m_files.SetUserConn(connection);
    m_transfer.SetUserConnection(connection);
    // The node that holds the database holds its files.
    const QString target = node ? node->RootNodeId() : QString();
    m_files.SetTargetNodeId(target);
    m_transfer.SetTargetNodeId(target);
    LoadDrives();
}

void TFileToolsForm::ShowProgress(QProgressBar *bar, int maximum, int value)
{
    // The maximum goes first because QProgressBar ignores a value outside its range: going from 10
    // of 10 to 25 of 40 in the other order would lose the 25.
    bar->setMaximum(maximum);
    bar->setValue(value);
}

void TFileToolsForm::LoadDrives()
{
    // Clearing and filling the box changes its current index, which would otherwise list a folder
    // halfway through. Each way out must reset the flag, or the path box stops responding.
    m_choosing = true;
    cbbDir->clear();
    QString disks;
    if (!m_files.GetDiskList(disks)) {
        m_choosing = false;
        return;
    }
    // A line of more than 6 characters (CRs not counted) names a disk by its first two; read in place, and no
    // more disks than a machine has letters for.
    QStringList drives;
    for (const QStringView line : QStringView(disks).tokenize(u'\n')) {
        if (drives.size() >= kMaxDisks)
            break;
        QString head;
        qsizetype length = 0;
        for (const QChar ch : line)
            if (ch != u'\r') {
                // The first two characters are kept while the length counts on, so a line is
                // judged without being copied. "d: 500 GB" has 9 characters and gives "D:\", while
                // "D:\" alone has 3 and is skipped.
                if (head.size() < 2)
                    head += ch;
                ++length;
            }
        if (length > 6 && !drives.contains(head.toUpper() + QLatin1Char('\\')))
            drives << head.toUpper() + QLatin1Char('\\');
    }
    // These five drives are offered whether or not the node reported them, so after a successful
    // reply the box is never empty and index 0 exists. Reported drives stay in front, since
    // removeDuplicates keeps the first of equal entries.
    for (const char *d : {"C:\\", "D:\\", "E:\\", "F:\\", "G:\\"})
        drives << QString::fromLatin1(d);
    drives.removeDuplicates();
    cbbDir->addItems(drives);
    m_choosing = false;
    cbbDir->setCurrentIndex(0);
    // The explicit call is needed because filling the box may already have selected index 0 while
    // m_choosing was set, and then setCurrentIndex emits no signal. If it did emit one, this
    // second call returns early, as the path is already current.
    cbbDirChange();
}

void TFileToolsForm::cbbDirChange()
{
    if (m_choosing || cbbDir->currentText() == m_currentPath)
        return;
    const QString path = cbbDir->currentText();
    SetCurrentPath(path);
    ListFolder(path, false);
}

// Makes path the current one and offers each folder above it in the box: "C:\Data\Logs\" adds
// "C:\", "C:\Data\" and "C:\Data\Logs\" where they are missing. It does not list anything; callers
// follow it with ListFolder. An empty path adds nothing and leaves the box without a selection.
void TFileToolsForm::SetCurrentPath(const QString &path)
{
    m_currentPath = path.trimmed();
    QString copy = m_currentPath;
    if (!copy.isEmpty() && !copy.endsWith(QLatin1Char('\\')))
        copy += QLatin1Char('\\');
    // The flag is a plain bool and not a counter: this method clears it at its end, so it must not
    // be called from within another stretch that relies on it being set.
    m_choosing = true;
    for (qsizetype at = copy.indexOf(QLatin1Char('\\')); at >= 0; at = copy.indexOf(QLatin1Char('\\'), at + 1)) {
        const QString prefix = copy.left(at + 1);
        if (cbbDir->findText(prefix) < 0)
            cbbDir->addItem(prefix);
    }
    if (cbbDir->currentText() != m_currentPath)
        cbbDir->setCurrentIndex(cbbDir->findText(m_currentPath));
    m_choosing = false;
}

// An empty box accepts every name, and with both filled both must match. Case is ignored by
// raising both sides to upper case, so "rep" finds "Report.doc". Folders and the ".." entry pass
// through the same test as files.
bool TFileToolsForm::FilterFileRecord(const TDataSet &record) const
{
    const QString name = edtFileName->text().trimmed().toUpper();
    const QString ext = edtExt->text().trimmed().toUpper();
    const QString file = record.Value(QStringLiteral("FileName")).toString().toUpper();
    return (name.isEmpty() || file.contains(name)) && (ext.isEmpty() || file.contains(ext));
}

void TFileToolsForm::ListFolder(const QString &path, bool filter)
{
    if (path.trimmed().isEmpty())
        return;
    tlFileList->beginUpdate();
    // Ends the update on each return below; without it, a failed listing would leave the grid
    // suspended.
    struct TResume {
        TdxTreeList *grid;
        ~TResume() { grid->endUpdate(); }
    } resume{tlFileList};
    // The old rows go before the request is made, so a failed listing leaves an empty list and not
    // the rows of another folder under the new path.
    tlFileList->clearNodes();
    lblCut->hide();
    QString tooLarge;
    if (!m_files.ListFiles(path, 63, QStringLiteral("*.*"), m_listing, &tooLarge)) {
        // A box appears just when the listing gives a reason in tooLarge; after other failures the
        // list simply stays empty.
        if (!tooLarge.isEmpty())
            HintBox(QStringLiteral("读取文件列表失败：") + tooLarge);
        return;
    }
    if (filter)
        m_listing.SetOnFilterRecord([this](const TDataSet &record) { return FilterFileRecord(record); });
    m_listing.SetFiltered(filter);
    // The entries taken, by their place in the listing: ".." at the top, then the folders, the last one listed
    // first, then the files as listed. Placed in one pass (moving each folder row to the top would renumber every
    // row each time).
    const bool folders = chkFolders->isChecked(), files = chkFiles->isChecked();
    const int nameField = m_listing.FindField(QStringLiteral("FileName")),
              attrField = m_listing.FindField(QStringLiteral("FileAttr"));
    // The filter is taken off on this exit as well, so that m_listing does not keep a callback
    // into this window beyond the listing it was set for.
    if (nameField < 0 || attrField < 0) { // no list of files
        m_listing.SetFiltered(false);
        m_listing.SetOnFilterRecord(nullptr);
        return;
    }
    int parentAt = 0;
    std::vector<int> folderRows, fileRows;
    int at = 0;
    for (m_listing.First(); !m_listing.Eof(); m_listing.Next()) {
        // Positions count from 1 and cover the records the loop visits, that is, those that pass
        // the filter. They are used again with SetRecNo below, so the filter must not change until
        // the rows are built. A parentAt of 0 means that no ".." was taken.
        ++at;
        const QString name = m_listing.Value(nameField).toString();
        // The bit with value 16 in FileAttr marks a folder: 48 & 16 is 16, so 48 is a folder,
        // while 32 & 16 is 0, a file. Other bits may be set beside it, hence the mask and not a
        // comparison.
        const bool isFolder = (m_listing.Value(attrField).toInt() & 16) != 0;
        if (name == QLatin1String(".") || (isFolder && !folders) || (!isFolder && !files))
            continue;
        if (name == QLatin1String(".."))
            parentAt = at;
        else
            (isFolder ? folderRows : fileRows).push_back(at);
    }
    std::vector<int> order;
    order.reserve(size_t(std::min<qsizetype>(kMaxShownEntries, qsizetype(folderRows.size() + fileRows.size()) + 1)));
    // Entries beyond the limit are dropped in the order of the calls below, so files are the first
    // to go. With a limit of 5, "..", three folders and four files would show one file, and the
    // label would say 5 of 8.
    const auto take = [&order](int row) {
        if (qsizetype(order.size()) < kMaxShownEntries)
            order.push_back(row);
    };
    if (parentAt > 0)
        take(parentAt);
    std::for_each(folderRows.rbegin(), folderRows.rend(), take);
    std::for_each(fileRows.begin(), fileRows.end(), take);
    const qsizetype entries = (parentAt > 0 ? 1 : 0) + qsizetype(folderRows.size() + fileRows.size());
    // numbered as they stand, top to bottom
    for (int row : order) {
        m_listing.SetRecNo(row);
        TdxTreeListNode *node = tlFileList->add();
        const QString name = m_listing.Value(nameField).toString();
        // The list was cleared above and the row is already added, so the count is the row's own
        // number, starting at 1.
        node->setValue(colNo, tlFileList->count());
        node->setValue(colSize, m_listing.Value(QStringLiteral("FileSize")).toString());
        node->setValue(colTime, ShownTime(m_listing.Value(QStringLiteral("FileDateTime")).toString()));
        if (row == parentAt) {
            node->setValue(colName, kParentRow);
            node->setValue(colKind, kParent);
        } else {
            node->setValue(colName, name);
            node->setValue(colKind, (m_listing.Value(attrField).toInt() & 16) != 0 ? kFolder : kFile);
        }
    }
    // a folder of more entries than the list shows: what is left out is said
    lblCut->setVisible(entries > qsizetype(order.size()));
    lblCut->setText(QStringLiteral("此文件夹共有 %1 个条目，只列出前 %2 个；请用“查找”按文件名称缩小范围。")
                        .arg(entries)
                        .arg(order.size()));
    // The filter comes off only now, after the last SetRecNo, because the row positions were
    // counted with it on.
    m_listing.SetFiltered(false);
    m_listing.SetOnFilterRecord(nullptr);
    // The download and delete commands work on the focused row, so a fresh list starts with its
    // top row focused.
    tlFileList->setFocusedNode(tlFileList->topNode());
}

// Returns false without touching name and kind when no row has the focus, so callers must test the
// result first. The name is the text shown, which for the parent row is kParentRow and not "..".
bool TFileToolsForm::FocusedEntry(QString &name, QString &kind) const
{
    TdxTreeListNode *node = tlFileList->focusedNode();
    if (!node)
        return false;
    name = node->value(colName).toString();
    kind = node->value(colKind).toString();
    return true;
}

void TFileToolsForm::tlFileListDblClick()
{
    QString name, kind;
    // a file is no folder: opening it would only empty the list
    if (!FocusedEntry(name, kind) || kind == kFile)
        return;
    QString path;
    if (name == kParentRow) {
        // cut after the "\" in front of the final "\": the parent folder ("" above a drive's root)
        const qsizetype last = m_currentPath.lastIndexOf(QLatin1Char('\\'));
        // In "C:\Data\Logs\" the last backslash is at 12 and the one before it at 7, so the first
        // 8 characters remain: "C:\Data\". For "C:\" there is none before position 2, so before is
        // -1 and the path is empty. The test for last > 0 matters because a start of -1 would make
        // Qt search from the end again.
        const qsizetype before = last > 0 ? m_currentPath.lastIndexOf(QLatin1Char('\\'), last - 1) : -1;
        path = m_currentPath.left(before + 1);
    } else {
        path = cbbDir->currentText() + name + QLatin1Char('\\');
    }
    SetCurrentPath(path);
    // The search boxes stay in force when a folder is opened from the list, whereas a choice in
    // the path box lists the folder unfiltered.
    ListFolder(path, true);
}

void TFileToolsForm::btnSearchClick()
{
    ListFolder(m_currentPath, true);
}

// Common ending of the create and delete commands. The list is read again before the box appears,
// so the user sees the result behind the message. It is read without the filter, so that a new
// folder shows even if the search text does not match it. After a failure the rows stay as they
// are.
void TFileToolsForm::Changed(bool done, const QString &success, const QString &failure)
{
    if (done)
        ListFolder(m_currentPath, false);
    HintBox(done ? success : failure);
}

void TFileToolsForm::btnCreateFolderClick()
{
    if (cbbDir->currentText().trimmed().isEmpty())
        return;
    QString name;
    if (!InputBox(QStringLiteral("目录名"), QStringLiteral("目录名"), name) || name.trimmed().isEmpty())
        return;
    TWorking working(btnCreateFolder);
    // A name already taken leads to a second prompt, and cancelling that one ends the command with
    // nothing created.
    if (m_files.DirectoryExists(m_currentPath + name + QLatin1Char('\\')) &&
        !InputBox(QStringLiteral("目录名已经存在请重新录入！"), QStringLiteral("目录名"), name))
        return;
    Changed(m_files.MakeDir(m_currentPath + name + QLatin1Char('\\')), QStringLiteral("创建成功！"),
            QStringLiteral("创建失败！"));
}

void TFileToolsForm::btnDelFolderClick()
{
    QString name, kind;
    // Testing the kind keeps the command off files and off the parent row, whose text is a caption
    // and not a folder name.
    if (!FocusedEntry(name, kind) || kind != kFolder)
        return;
    if (AskDestructive(QStringLiteral("文件夹删除会删除下面所有文件！")) != mrYes)
        return;
    Changed(m_files.RemoveDir(m_currentPath + name + QLatin1Char('\\')), QStringLiteral("删除文件夹成功！"),
            QStringLiteral("删除文件夹失败！！"));
}

void TFileToolsForm::btnDelFileClick()
{
    QString name, kind;
    if (!FocusedEntry(name, kind) || kind != kFile)
        return;
    // a file on the server is gone for good: asked first
    if (AskDestructive(QStringLiteral("确定删除服务器上的文件“") + name + QStringLiteral("”？")) != mrYes)
        return;
    Changed(m_files.DeleteFile(m_currentPath + name), QStringLiteral("删除文件成功"), QStringLiteral("删除文件失败"));
}

void TFileToolsForm::btnDownFileClick()
{
    QString name, kind;
    // The visible panel doubles as the sign that a download is running, so a second one cannot
    // start over it.
    if (!FocusedEntry(name, kind) || pnlDownload->isVisible())
        return;
    const QString remote = m_currentPath + name;
    // the row of the folder above is no file on the server either: said without asking the server
    if (kind == kParent || !m_files.FileExists(remote)) {
        HintBox(QStringLiteral("此文件在服务器上不存在"));
        return;
    }
    QString local = name;
    if (!SelectSaveFile(local, QStringLiteral("*.*|*.*"), QString()) || local.isEmpty())
        return;
    if (QFileInfo::exists(local) && AskBox(QStringLiteral("此文件已存在，是否覆盖？")) != mrYes)
        return;
    lblDownloadFile->setText(QStringLiteral("下载文件：") + remote);
    pbDownload->setValue(0);
    pnlDownload->show();
    const bool ok = AsLongRun(m_transfer, QStringLiteral("下载文件"), remote,
                              [&] { return m_transfer.DownloadFile(remote, local, 0); });
    // A cancelled run ends here like a failed one. The partial file has a name of its own, derived
    // from local, so the removal is not aimed at the file the user chose.
    if (!ok) // this window never resumes: the blocks that came are of no use
        QFile::remove(TFileTransfer::PartialDownloadFile(local));
    pnlDownload->hide();
    HintBox(ok ? QStringLiteral("下载成功") : QStringLiteral("下载失败：") + m_transfer.LastErrorText());
}

void TFileToolsForm::btnUploadFileClick()
{
    if (pnlUpload->isVisible())
        return;
    QString local;
    if (!SelectOpenFile(local, QStringLiteral("*.*|*.*"), QString(), QStringLiteral("上传文件")))
        return;
    TWorking working(btnUploadFile);
    const QString remote = m_currentPath + QFileInfo(local).fileName();
    if (m_files.FileExists(remote) && AskBox(QStringLiteral("服务器文件已存在是否覆盖？")) != mrYes)
        return;
    lblUploadFile->setText(QStringLiteral("上传文件：") + local);
    pbFile->setValue(0);
    // The panel must be visible before the transfer starts, since the progress callback picks the
    // upload bar by it.
    pnlUpload->show();
    AsLongRun(m_transfer, QStringLiteral("上传文件"), local, [&] { return m_transfer.UploadFile(local, remote, 0); });
    pnlUpload->hide();
    ListFolder(m_currentPath, false);
}

void TFileToolsForm::btnUploadFolderClick()
{
    TWorking working(btnUploadFolder);
    QString local;
    if (pnlUpload->isVisible() || !SelectFolder(local, QStringLiteral("请指定文件夹")) || local.trimmed().isEmpty())
        return;
    // the folder's own name, also when the path given ends in a separator
    const QString remote = m_currentPath + QDir(local).dirName();
    if (m_files.DirectoryExists(remote) && AskBox(QStringLiteral("服务器已有此文件夹是否覆盖？")) != mrYes)
        return;
    // If the target folder cannot be made, the command ends before the panel is shown or any file
    // is sent.
    if (!m_files.MakeDir(remote)) {
        HintBox(QStringLiteral("创建服务器文件夹失败！"));
        return;
    }
    lblUploadFile->setText(QStringLiteral("上传文件：") + local);
    pnlUpload->show();
    // Set around the whole run, so that the upload callbacks show no box for each file; it must be
    // cleared again, or later single uploads would end without a message.
    m_inFolderUpload = true;
    const bool ok = AsLongRun(m_transfer, QStringLiteral("上传文件夹"), local,
                              [&] { return m_transfer.UploadFolder(local, remote, 0); });
    m_inFolderUpload = false;
    pnlUpload->hide();
    ListFolder(m_currentPath, false);
    // one answer for the whole folder, not one box per file
    HintBox(ok ? QStringLiteral("上传成功") : QStringLiteral("上传失败"));
}

// Runs the window on the stack until it is closed, after filling it through SetDbOp, so the first
// listing is requested before the window appears. The window keeps the dbOp pointer without owning
// it, and a null one opens nothing.
void ShowFileToolsForm(db::TIntfDbOp *dbOp, QWidget *parent)
{
    if (!dbOp)
        return;
    TFileToolsForm form(parent);
    form.SetDbOp(dbOp);
    RunModal(form);
}

} // namespace senvara::middleware
