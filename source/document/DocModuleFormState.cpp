// The document form's states: the module read again (and caught up with other clients' saves), the edit
// state and what it enables, the approval state of the document shown.
#include "DB/Engine/IoObject.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MaterialPicker.h"
#include "basedata/materials/MaterialTypes.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleForm.h"
#include "document/FigureRights.h"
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

void TDocModuleForm::ReloadModule()
{
    if (!m_man)
        return;
    TDecimalRec rec;
    GuardUi([&] {
        Workspace()->GetDecimalPlaces(false, DocModuleRow(m_module).DecimalKind(), rec);
        ApplyDecimalPlaces(m_lineGrid, &rec);
        LinePlacesApplied(rec);
    });
    m_man->OpenDocumentTable();
    m_man->OpenDetailTable();
    m_keptStaleEdit = false;
    ClearHeader();
    m_lineGrid->clearNodes();
    // the rights withhold the line columns before a document is shown: what the form shows beside its lines (the
    // header's paid and owed amounts) follows them
    if (m_man->CurrentUser()) {
        ApplyFormRights();
    }
    m_man->LoadDocuments();
    if (!m_man->LocatePendingDocument() && m_docGrid->count() > 0)
        ShowListRow(m_docGrid->item(0));
    ShowMaintenanceCommands();
    // a project without documents: the panes keep nothing of the project shown before
    if (m_lineGrid->count() == 0)
        m_man->LoadLines(QString());
    SetEditStatus(shell::esNone);
    ShowAuditState();
}

void TDocModuleForm::CatchUpWithOtherSaves()
{
    // only a list in sight that the clerk is not editing, nor an edit kept on screen after another client's save
    if (!m_man || m_status != shell::esNone || m_keptStaleEdit || !isVisible() || !m_man->ListMoved())
        return;
    const bool still = m_man->ReloadDocuments();
    if (!still) {
        if (m_docGrid->count() > 0) {
            ShowListRow(m_docGrid->item(0));
        } else {
            ClearHeader();
            m_lineGrid->clearNodes();
            m_man->LoadLines(QString());
        }
    }
    SetEditStatus(shell::esNone);
    ShowAuditState();
}

bool TDocModuleForm::event(QEvent *event)
{
    const bool handled = shell::TModuleForm::event(event);
    // the clerk comes back to the program's window: what other clients saved meanwhile shows in the list
    if (event->type() == QEvent::WindowActivate)
        GuardUi([this] { CatchUpWithOtherSaves(); });
    return handled;
}

void TDocModuleForm::ShowListRow(TdxTreeListNode *node)
{
    m_docGrid->clearSelection();
    node->setSelected(true);
    if (m_docGrid->focusedNode() == node)
        m_man->DocumentNodeChanged(nullptr, node);
    else
        m_docGrid->setFocusedNode(node);
}

bool TDocModuleForm::CanCloseModule()
{
    if (m_status == shell::esNone)
        return true;
    // 是 saves, 否 drops the edit, 取消 keeps the page and the edit as they are
    const int answer = AskBox(QStringLiteral("数据正在编辑中，是否保存？"), true);
    if (answer == mrCancel)
        return false;
    if (answer == mrYes) {
        Run(QStringLiteral("save"));
        return m_status == shell::esNone;
    }
    Run(QStringLiteral("cancel"));
    return true;
}

void TDocModuleForm::SetEditStatus(TEditStatus status)
{
    m_status = status;
    const bool editing = status != shell::esNone;
    // the lines being typed are the document's own, never a merged view
    if (editing)
        ShowLinesUnmerged();
    const bool hasDoc = m_docGrid && m_docGrid->count() > 0;
    for (const TDocCommand &c : FormCommands()) {
        QAction *a = Command(QString::fromLatin1(c.id));
        if (!a)
            continue;
        // A command whose right the user does not hold stays disabled whatever the state (the rights tag).
        const bool allowed = organisation::RightsAllowEnabling(a);
        switch (c.state) {
        case TDocCommandState::Browse: a->setEnabled(allowed && !editing); break;
        case TDocCommandState::BrowseOnDoc: a->setEnabled(allowed && !editing && hasDoc); break;
        case TDocCommandState::Edit: a->setEnabled(allowed && editing); break;
        case TDocCommandState::Always: a->setEnabled(allowed); break;
        }
    }
    // a new document is not approved, whatever the document shown before was
    if (status == shell::esAdd)
        if (QAction *audit = Command(QStringLiteral("audit")))
            audit->setText(QStringLiteral("审核"));
    if (m_man)
        m_man->SetEditStatus(status);
    if (!editing && m_man && m_man->CurrentUser()) {
        ApplyFormRights();
    }
    if (m_batchColumn >= 0)
        if (QAction *batch = Command(QString::fromLatin1(BatchPrintCommand().id)))
            m_docGrid->column(m_batchColumn)->setVisible(batch->isVisible());
    ShowPickerPrices();
    EnableHeader(editing);
}

void TDocModuleForm::ShowPickerPrices()
{
    // the browser shows prices only to those who see the lines' price column
    materials::TMaterialPicker *picker = m_man ? m_man->Picker() : nullptr;
    const int price = m_man ? m_man->LineColumns().Price : -1;
    if (picker && price >= 0 && price < m_lineGrid->columnCount()) {
        picker->SetPriceColumnsVisible(m_lineGrid->column(price)->isVisible());
        WithholdPanePrices(*picker, m_man->UserRights(), DocModuleRow(m_module).partyA);
    }
}

void TDocModuleForm::ApplyFormRights()
{
    const QString rights = m_man->UserRights();
    m_rights->ApplyRights(rights, true);
    if (!m_carried) {
        m_carried = std::make_unique<TWithheldFigures>();
        if (const std::optional<TDocModule> carried = CarriedFigureKind(m_module)) {
            m_carried->AddColumn(m_lineGrid, m_man->LineColumns().Price, TFigure::Price, {*carried});
            m_carried->AddColumn(m_lineGrid, m_man->LineColumns().Amount, TFigure::Amount, {*carried});
        }
    }
    m_carried->Apply(rights);
    RightsApplied();
}

bool TDocModuleForm::LineFiguresWithheld() const
{
    const QString rights = m_man ? m_man->UserRights() : QString();
    const int price = m_man ? m_man->LineColumns().Price : -1;
    return (price >= 0 && price < m_lineGrid->columnCount() && !m_lineGrid->column(price)->isVisible()) ||
           FigureWithheld(rights, TFigure::Price, {m_module}) || FigureWithheld(rights, TFigure::Amount, {m_module});
}

void TDocModuleForm::EnableHeader(bool enabled)
{
    if (m_header)
        for (QWidget *w : m_header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (!qobject_cast<QToolButton *>(w) && !qobject_cast<QLabel *>(w))
                w->setEnabled(enabled);
}

void TDocModuleForm::ShowAuditState()
{
    db::TIoObject *header = m_man ? m_man->FocusedHeader() : nullptr;
    if (!header)
        return;
    const int status = header->Value(QStringLiteral("AUDITSTATUS")).toInt();
    if (QAction *audit = Command(QStringLiteral("audit")))
        audit->setText(status == 1   ? QStringLiteral("审核中")
                       : status == 2 ? QStringLiteral("已审核")
                                     : QStringLiteral("审核"));
    if (m_status == shell::esNone) {
        SetEditStatus(shell::esNone); // the state's commands and the rights again, then the audit state
        for (const char *id : {"alter", "delete", "delheader"})
            if (QAction *a = Command(QString::fromLatin1(id)); a && (status == 1 || status == 2))
                a->setEnabled(false);
    }
    if (m_docGrid->focusedNode())
        m_docGrid->focusedNode()->setText(0, AuditStatusName(status));
}

} // namespace senvara::document
