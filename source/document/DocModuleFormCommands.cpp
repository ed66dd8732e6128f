// The document form's commands: running a command (buttons, shortcut keys, tests), the material guide and the
// import pickers, and the common commands (新增, 复制新增, 修改, 保存, 取消, the merged view, finding and
// filtering documents).
#include "DB/Engine/IoObject.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleForm.h"
#include "platform/core/BusyCursor.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocumentMan.h"
#include "shell/ShellHub.h"
#include "shell/ShortCuts.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/ExportToExcel.h"
#include "toolkit/GridDecimal.h"
#include "toolkit/GridRows.h"
#include "toolkit/GridSetup.h"
#include "toolkit/NodeUndo.h"
#include "toolkit/RowsShown.h"
#include "toolkit/SearchFilter.h"
#include "util/AsSplitter.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace senvara::platform;
using namespace senvara::toolkit;
using senvara::shell::TEditStatus;

namespace senvara::document {

namespace {

// The progress of a run over many documents (全部审核, 全部返审): a dialog that can stop it, shown once the run is
// long enough to wait for; the run asks the callback before each document.
class TRunProgress {
public:
    explicit TRunProgress(const QString &title) : m_title(title) {}
    ~TRunProgress() { delete m_dialog; }
    TRunProgress(const TRunProgress &) = delete;
    TRunProgress &operator=(const TRunProgress &) = delete;

    std::function<bool(int, int)> Callback()
    {
        return [this](int done, int total) {
            if (total <= kShownFrom)
                return true;
            if (!m_dialog) {
                m_dialog = new QProgressDialog(QStringLiteral("正在设置单据状态…"), QStringLiteral("取消"), 0, total,
                                               QApplication::activeWindow());
                m_dialog->setWindowTitle(m_title);
                m_dialog->setWindowModality(Qt::WindowModal);
                m_dialog->setMinimumDuration(500);
                m_dialog->setAutoClose(false);
                m_dialog->setAutoReset(false);
            }
            m_dialog->setValue(done);
            QCoreApplication::processEvents();
            return !m_dialog->wasCanceled();
        };
    }

private:
    static constexpr int kShownFrom = 20;
    QString m_title;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace

bool TDocModuleForm::Run(const QString &id)
{
    QAction *a = Command(id);
    if (a && !a->isEnabled())
        return false;
    return GuardUi([&] {
        // A command works on the lines as typed: the cell being edited is stored first (and its hooks run with no
        // editor open), except by the commands that drop what was typed.
        if (m_lineView && id != QLatin1String("cancel") && id != QLatin1String("delline") &&
            id != QLatin1String("undo"))
            m_lineView->postEditor();
        // lines shown merged are not the stored lines: neither altered nor approved until they are restored
        if (id == QLatin1String("alter") || id == QLatin1String("audit") || id == QLatin1String("unaudit") ||
            id == QLatin1String("copynew"))
            CheckUndoPending(Command(QStringLiteral("merge")));
        if (id == QLatin1String("new"))
            NewDocument();
        else if (id == QLatin1String("copynew"))
            CopyNewDocument();
        else if (id == QLatin1String("alter"))
            AlterDocument();
        else if (id == QLatin1String("save"))
            SaveDocument();
        else if (id == QLatin1String("cancel"))
            CancelDocument();
        else if (RunCommand(id))
            return;
        else if (!m_man)
            return;
        else if (id == QLatin1String("addline")) {
            m_man->AddLine();
        } else if (id == QLatin1String("delline")) {
            if (m_lineGrid->focusedNode())
                m_undo->SaveNode(m_lineGrid->focusedNode());
            m_man->DeleteLines();
            if (m_status == shell::esAlter)
                m_man->WriteLog(QStringLiteral("修改单据删除材料"));
        } else if (id == QLatin1String("guide")) {
            ShowMaterialGuide();
        } else if (id == QLatin1String("importexcel")) {
            m_man->ImportExcelLines();
        } else if (const int kind = ImportKindOfCommand(id)) {
            ShowImportPicker(kind);
        } else if (id == QLatin1String("track")) {
            TrackDocument(false);
        } else if (id == QLatin1String("exportexcel")) {
            if (ExportGridToExcel(m_lineGrid))
                m_man->WriteLog(QStringLiteral("导出Excel"));
        } else if (id == QLatin1String("merge")) {
            MergeView();
        } else if (id == QLatin1String("audit")) {
            if (m_man->AuditDocument())
                ShowAuditState();
        } else if (id == QLatin1String("unaudit")) {
            if (AskBox(QStringLiteral("确定反审核？")) != mrYes)
                return;
            if (m_man->UnauditDocument())
                ShowAuditState();
        } else if (id == QLatin1String("print4")) {
            PrintDocument(DocModuleRow(m_module).printA4, PrintNeedsApproval());
        } else if (id == QLatin1String("print3")) {
            PrintDocument(DocModuleRow(m_module).print3, false);
        } else if (id == QLatin1String(BatchPrintCommand().id)) {
            PrintTickedDocuments();
        } else if (id == QLatin1String("search")) {
            m_man->SearchDocuments();
        } else if (id == QLatin1String("refresh")) {
            ReloadModule();
        } else if (id == QLatin1String("decimals")) {
            TDecimalRec rec;
            Workspace()->GetDecimalPlaces(true, DocModuleRow(m_module).DecimalKind(), rec);
            ApplyDecimalPlaces(m_lineGrid, &rec);
            LinePlacesApplied(rec);
        } else if (id == QLatin1String("delete") || id == QLatin1String("delheader")) {
            if (id == QLatin1String("delete"))
                m_man->DeleteDocument();
            else
                m_man->DeleteHeaderOnly();
            SetEditStatus(shell::esNone);
            ShowAuditState();
        } else if (id == QLatin1String("allaudit") || id == QLatin1String("allunaudit")) {
            TRunProgress progress(DocModuleRow(m_module).ModuleCaption());
            if (m_man->SetAuditStatusOfAll(id == QLatin1String("allaudit") ? 2 : 0, progress.Callback()))
                ShowAuditState();
        } else if (id == QLatin1String("find")) {
            FindDocument();
        } else if (id == QLatin1String("filter")) {
            FilterDocuments();
        } else if (id == QLatin1String("searchrec")) {
            m_searchEdit->setFocus();
        }
    });
}

QString TDocModuleForm::ShortcutCommand(const QString &keyText) const
{
    if (!Workspace() || keyText.isEmpty())
        return QString();
    const QString action =
        Workspace()->FindShortCutAction(DocModuleRow(m_module).ShortcutModule(), keyText).trimmed().toUpper();
    if (action.isEmpty())
        return QString();
    const QString id = m_shortcuts.value(action);
    QAction *a = Command(id);
    return a && a->isEnabled() && a->isVisible() ? id : QString();
}

void TDocModuleForm::HandleShortcut(const QString &keyText)
{
    const QString id = ShortcutCommand(keyText);
    if (!id.isEmpty())
        Run(id);
}

bool TDocModuleForm::ShortCutKey(const QString &keyText)
{
    const QString id = ShortcutCommand(keyText);
    if (id.isEmpty())
        return false;
    Run(id); // used even when the command stopped on the way: it must not run again from keyPressEvent
    return true;
}

void TDocModuleForm::keyPressEvent(QKeyEvent *e)
{
    // The key text as the settings store it and as the shell's key filter hands it over.
    const QString text = shell::ShortCutKeyText(e->key(), e->modifiers());
    if (!text.isEmpty())
        HandleShortcut(text);
    shell::TModuleForm::keyPressEvent(e);
}

void TDocModuleForm::ShowMaterialGuide()
{
    auto *library = Workspace() ? qobject_cast<materials::TMatManForm *>(shell::ServiceObject<QObject>(
                                      Workspace()->GetBasicService(shell::TBasicService::MatManForm)))
                                : nullptr;
    if (!library || !m_man) {
        m_pickerPanel->show();
        m_pickerPanel->setFocus();
        return;
    }
    // The window outlives a form that goes first: the callback holds the form weakly.
    const QPointer<TDocModuleForm> self(this);
    library->SetOnSelectMaterials([self](QObject *, const materials::TResRecArray &list) {
        if (self && self->m_man)
            self->m_man->AddPickedMaterials(QList<materials::TResRec>(list.begin(), list.end()));
    });
    if (library->isVisible()) {
        library->showNormal();
    } else {
        library->setWindowFlags(library->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
        library->show();
    }
    library->raise();
    library->activateWindow();
}

void TDocModuleForm::ShowImportPicker(int kind)
{
    if (!Workspace() || !m_man)
        return;
    const int price = m_man->LineColumns().Price;
    const bool priceShown = price >= 0 && m_lineGrid->column(price) && m_lineGrid->column(price)->isVisible();
    // The window outlives a form that goes first: the callback holds the form weakly.
    const QPointer<TDocModuleForm> self(this);
    Workspace()->ShowImportPicker(kind, priceShown, this, [self](const materials::TResRecArray &lines) {
        if (!self || !self->m_man)
            return;
        QList<materials::TResRec> known;
        for (const materials::TResRec &line : lines)
            if (!line.ID.trimmed().isEmpty())
                known << line;
        self->m_man->AddPickedMaterials(known);
    });
}

void TDocModuleForm::TrackDocument(bool onlyWhenShown)
{
    // only a document with lines is tracked
    if (!Workspace() || !m_man || m_lineGrid->count() == 0)
        return;
    shell::TTrackRequest request;
    request.Kind = TrackingKindOfModule(m_module);
    // a document being typed is tracked by the materials of its lines
    request.RecNo = m_status == shell::esNone ? DocNo().trimmed() : QString();
    request.Grid = m_lineGrid;
    request.ResIDColumn = m_man->LineColumns().ResID;
    Workspace()->ShowRecTracking(request, onlyWhenShown);
}

void TDocModuleForm::NewDocument()
{
    if (!m_man)
        return;
    m_undo->Bind(m_lineGrid, DocModuleRow(m_module).kind >= 0 ? m_man->LineColumns().LineID : -1, m_undoMenu);
    SetEditStatus(shell::esAdd);
    ClearHeader();
    QString number;
    if (!m_man->NewDocumentNumber(number)) {
        SetEditStatus(shell::esNone);
        return;
    }
    SetDocNo(number);
    const QString depot = m_man->Project() ? m_man->Project()->LibNo : QString();
    m_man->SetDefaultDepot(depot);
    m_lineGrid->clearNodes();
    StartNewDocument(number);
    m_man->AddLine();
}

void TDocModuleForm::CopyNewDocument()
{
    if (!m_man)
        return;
    if (!m_man->FocusedHeader()) {
        NewDocument();
        return;
    }
    m_undo->Bind(m_lineGrid, m_man->LineColumns().LineID, m_undoMenu);
    SetEditStatus(shell::esAdd);
    QString number;
    if (!m_man->NewDocumentNumber(number)) {
        SetEditStatus(shell::esNone);
        return;
    }
    SetDocNo(number);
    const int lineId = m_man->LineColumns().LineID;
    for (int i = 0; i < m_lineGrid->count(); ++i) {
        TdxTreeListNode *node = m_lineGrid->item(i);
        node->setValue(lineId, QString());
        node->setRecord(nullptr);
    }
    m_copying = true;
    StartNewDocument(number);
    m_copying = false;
}

void TDocModuleForm::PickDepotIntoLine(int depotColumn, TdxTreeListNode *node)
{
    if (!node)
        node = m_lineGrid ? m_lineGrid->focusedNode() : nullptr;
    QString libNo, name;
    if (m_status == shell::esNone || !node || !Workspace() || !Workspace()->PickDepot(libNo, name))
        return;
    libNo = libNo.trimmed();
    node->setValue(depotColumn, libNo);
    if (AskBox(QStringLiteral("是否填写到全部明细？")) == mrYes)
        FillColumn(m_lineGrid, depotColumn, libNo);
}

void TDocModuleForm::CheckBeforeAlter()
{
    m_man->CheckAlterGuards();
}

void TDocModuleForm::AlterDocument()
{
    if (!m_man)
        return;
    if (!m_man->FocusedHeader()) {
        HintBox(QStringLiteral("请选择左边列表的单据再进行修改！"));
        return;
    }
    CheckBeforeAlter();
    // an edit another client's save refused is still on screen: the alteration starts from the stored document
    if (m_keptStaleEdit) {
        m_keptStaleEdit = false;
        m_man->OpenDetailTable();
        if (TdxTreeListNode *node = m_docGrid->focusedNode())
            m_man->DocumentNodeChanged(nullptr, node);
    }
    m_undo->Bind(m_lineGrid, m_man->LineColumns().LineID, m_undoMenu);
    SetEditStatus(shell::esAlter);
}

bool TDocModuleForm::SaveDocument()
{
    if (!m_man || m_status == shell::esNone)
        return false;
    if (m_lineView)
        m_lineView->postEditor();
    // the form's own fields; every rule of the lines is the manager's save (its questions are asked there)
    if (!CheckDocument())
        return false;
    const TEditStatus mode = m_status;
    if (QAction *save = Command(QStringLiteral("save")))
        save->setEnabled(false);
    bool ok = false;
    try {
        if (mode == shell::esAdd) {
            QString number = DocNo().trimmed();
            if (m_man->RenumberIfTaken(number)) {
                SetDocNo(number);
                HintBox(QStringLiteral("单据编号重复，修改为：") + number);
            }
        }
        const platform::TBusyCursor busy;
        ok = m_man->SaveDocument(mode);
    } catch (...) {
        // the database could not be reached (or the save was abandoned): the edit stays open to be saved again,
        // and the guard of the command says what failed
        SetEditStatus(mode);
        throw;
    }
    if (!ok) {
        // another client changed, approved or deleted the document since it was shown (the refusal said which):
        // this copy cannot be saved. What the clerk typed stays in sight, browsing, until the clerk leaves it (another
        // document shown, the list read again); the list's row takes the document as stored, so 修改单据 and 审核
        // follow its state.
        if (m_man->StaleCopyRefused()) {
            SetEditStatus(shell::esNone);
            if (TdxTreeListNode *node = m_docGrid->focusedNode())
                if (auto *header = node->recordAs<db::TIoObject>())
                    m_man->ReloadHeader(header);
            m_keptStaleEdit = true;
            ShowAuditState();
            return false;
        }
        // the edit stays open with the lines and the removed lines as they were
        SetEditStatus(mode);
        return false;
    }
    m_man->WriteLog(mode == shell::esAdd ? QStringLiteral("新增单据保存成功") : QStringLiteral("修改单据保存成功"));
    SetEditStatus(shell::esNone);
    // the header's derived figures (amounts paid and owed, totals) are shown as the save stored them
    if (TdxTreeListNode *node = m_docGrid->focusedNode())
        m_man->DocumentNodeChanged(nullptr, node);
    ShowAuditState();
    HintBox(QStringLiteral("保存成功！"));
    DocumentSaved();
    return true;
}

void TDocModuleForm::CancelDocument()
{
    if (!m_man)
        return;
    const TEditStatus was = m_status;
    SetEditStatus(shell::esNone);
    const QString number = DocNo().trimmed();
    if (was == shell::esAdd && !number.isEmpty() && m_man->FocusedDocNo().trimmed() != number)
        m_man->ReleaseNumber(number);
    ClearHeader();
    m_lineGrid->clearNodes();
    TdxTreeListNode *node = m_docGrid->focusedNode() ? m_docGrid->focusedNode() : m_docGrid->item(0);
    if (node)
        m_man->DocumentNodeChanged(nullptr, node);
    ShowAuditState();
}

void TDocModuleForm::BeforeDocumentChange(TdxTreeListNode *oldNode, TdxTreeListNode *)
{
    if (m_reverting)
        return;
    m_keptStaleEdit = false;
    if (m_status != shell::esNone && oldNode) {
        if (AskBox(QStringLiteral("数据正在编辑中，是否保存？")) == mrYes) {
            // back to the document being edited, without reloading it over the edit
            m_reverting = true;
            m_man->FocusDocumentRow(oldNode);
            m_reverting = false;
            SaveDocument();
            Abort();
        }
    }
    if (m_status == shell::esAdd)
        m_man->ReleaseNumber(DocNo().trimmed());
    if (m_status != shell::esNone)
        SetEditStatus(shell::esNone);
}

void TDocModuleForm::MergeView()
{
    QAction *merge = Command(QStringLiteral("merge"));
    if (!merge || !m_man)
        return;
    if (m_status != shell::esNone) {
        HintBox(QStringLiteral("数据处于编辑状态，此功能无效！"));
        return;
    }
    const TDocLineColumns &c = m_man->LineColumns();
    if (merge->text() == MergeSameMaterialsCaption()) {
        if (MergeDuplicateRows(m_lineGrid, c.ResID, c.Qty, c.Amount, c.Price))
            merge->setText(RestoreMergedCaption());
        else
            HintBox(QStringLiteral("没有相同的材料！"));
    } else {
        merge->setText(MergeSameMaterialsCaption());
        m_man->LoadLines(m_man->FocusedDocNo());
    }
}

void TDocModuleForm::ShowLinesUnmerged()
{
    if (QAction *merge = Command(QStringLiteral("merge")))
        merge->setText(MergeSameMaterialsCaption());
}

void TDocModuleForm::FindDocument()
{
    const QString text = m_searchEdit->text().trimmed();
    if (text != m_foundText)
        m_foundRow = nullptr;
    m_foundText = text;
    FindNextRow(m_docGrid, m_foundRow, m_foundText);
}

void TDocModuleForm::FilterDocuments()
{
    if (!m_man)
        return;
    m_man->FilterDocuments(m_searchEdit->text());
    if (m_docGrid->count() > 0) {
        ShowListRow(m_docGrid->item(0));
    } else {
        ClearHeader();
        m_lineGrid->clearNodes();
    }
}

} // namespace senvara::document
