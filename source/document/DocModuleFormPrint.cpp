// The document form's prints: the document shown, the ticked documents (批量打印) and a stored document.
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

// Prints documents in three ways: the one on screen, the ones ticked in the list, and a stored one
// looked up by its number. The first two take their header values from PrintVariables(), which
// reads the form as it stands, so both refuse to run while an edit is open. The ticked run
// therefore has to show each document in turn before handing it to the report. The stored print
// goes through a database filter instead and leaves the form's contents alone.
void TDocModuleForm::PrintDocument(int code, bool needsApproval)
{
    if (!m_man)
        return;
    const TPrintTexts texts = PrintTexts(code);
    if (m_status != shell::esNone) {
        HintBox(texts.editing);
        return;
    }
    // a module that words "no lines" says so also when no document is there at all
    if (!texts.noLines.isEmpty() && m_lineGrid->count() == 0) {
        HintBox(texts.noLines);
        return;
    }
    db::TIoObject *header = m_man->FocusedHeader();
    if (!header) {
        HintBox(QStringLiteral("请选择对应的单据打印！"));
        return;
    }
    // Only status 2 (已审核) passes: a document at 1 (审核中) is refused just like one at 0.
    if (needsApproval && header->Value(QStringLiteral("AUDITSTATUS")).toInt() != 2) {
        HintBox(QStringLiteral("单据没有审核，不允许打印！"));
        return;
    }
    m_man->PrintReport(code, TDocModuleMan::PrintVariables(PrintVariables()));
    m_man->WriteLog(texts.log);
}

void TDocModuleForm::PrintTickedDocuments()
{
    const int code = DocModuleRow(m_module).print3;
    // A negative m_batchColumn means the list has no tick column to read.
    if (!m_man || m_batchColumn < 0 || !Workspace())
        return;
    // The run shows other documents in this same header and line grid, so it cannot share them
    // with an open edit.
    if (m_status != shell::esNone) {
        HintBox(PrintTexts(code).editing);
        return;
    }
    // The ticked rows are gathered before the focus moves, in list order: ticks on rows 0, 2 and 5
    // print in that order.
    QList<TdxTreeListNode *> ticked;
    for (int i = 0; i < m_docGrid->count(); ++i)
        if (m_docGrid->item(i)->value(m_batchColumn).toBool())
            ticked << m_docGrid->item(i);
    if (ticked.isEmpty()) {
        HintBox(QStringLiteral("请在单据列表中勾选要打印的单据！"));
        return;
    }
    // the report's header fields by name, the document's number first
    QList<QPair<QString, QString>> names = PrintVariables();
    // Only the names are needed here; the values follow per document through add.
    for (auto &name : names)
        name.second.clear();
    // The callback holds ticked and the other locals by reference, so it is valid only until this
    // method returns.
    Workspace()->PrintBatchReport(code, TDocModuleMan::PrintVariables(names), false, m_lineGrid,
                                  [&](const shell::TBatchAddData &add) {
                                      for (TdxTreeListNode *node : ticked) {
                                          // A document already on screen is not loaded again. With
                                          // A and B ticked and B focused, A is shown first and
                                          // then B is brought back; the last ticked document stays
                                          // shown afterwards.
                                          if (m_docGrid->focusedNode() != node)
                                              ShowListRow(node);
                                          // This must follow ShowListRow, since both arguments are
                                          // read from what the form shows at that moment.
                                          add(TDocModuleMan::PrintVariables(PrintVariables()), m_lineGrid);
                                      }
                                  });
    m_man->WriteLog(PrintTexts(code).log);
}

// Taken from the focused list row's header, and empty when no document is focused.
QString TDocModuleForm::DocumentMaker() const
{
    db::TIoObject *header = m_man ? m_man->FocusedHeader() : nullptr;
    return header ? header->Value(QStringLiteral("OPUSER")).toString().trimmed() : QString();
}

void TDocModuleForm::PrintStoredDocument(shell::TDataReport kind)
{
    const QString number = DocNo().trimmed();
    // what the user's rights withhold from the lines on screen is withheld from the stored document's print
    QStringList withheld;
    if (m_lineGrid)
        for (int c = 0; c < m_lineGrid->columnCount(); ++c)
            if (m_lineGrid->column(c)->isWithheld())
                withheld << m_lineGrid->column(c)->caption().trimmed();
    // The number is bound to the placeholder, not written into the condition text; without a
    // number there is nothing to select, so no report is requested.
    if (!number.isEmpty() && Workspace())
        Workspace()->PrintDataReport(
            kind, toolkit::TSqlFilter{DocModuleRow(m_module).DocNoColumn() + QStringLiteral("=?"), {number}}, withheld);
    if (m_man)
        m_man->WriteLog(QStringLiteral("打印报表"));
}

} // namespace senvara::document
