/*
 * Builds the captioned inputs and buttons of query panels, runs a search's statements into a grid,
 * and opens the document behind a result row. The widgets belong to the panel they are made on. A
 * search marks itself as running, pairs each statement's read plan with a fill bound to the grid,
 * and hands them over together; a scope guard then puts the window back in order. Opening a row
 * ends in the workspace's OpenDocument.
 */
#include "reports/queries/StreamedRows.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridSetup.h"
#include "toolkit/GridStream.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace senvara::queries {

TStreamedRows::TStreamedRows(platform::TdxTreeList *grid, QObject *parent) : QObject(parent), m_grid(grid) {}

TStreamedRows::~TStreamedRows() = default;

QLineEdit *AddPickedEdit(QGridLayout *layout, int row, int column, const char *caption, const char *editName,
                         const char *buttonName, QPushButton **button)
{
    // The layout must already be set on its widget, because parentWidget() supplies the owner of
    // the label, edit and button.
    QWidget *panel = layout->parentWidget();
    layout->addWidget(new QLabel(QString::fromUtf8(caption), panel), row, column);
    auto *edit = new QLineEdit(panel);
    edit->setObjectName(QLatin1String(editName));
    layout->addWidget(edit, row, column + 1);
    *button = AddPanelButton(panel, "...", buttonName);
    (*button)->setFixedWidth(28);
    layout->addWidget(*button, row, column + 2);
    return edit;
}

QPushButton *AddPanelButton(QWidget *panel, const char *caption, const char *name)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), panel);
    b->setObjectName(QLatin1String(name));
    return b;
}

TQueryCommands AddQueryCommands(QWidget *panel)
{
    TQueryCommands c;
    c.search = AddPanelButton(panel, "查询", "btnSearch");
    c.print = AddPanelButton(panel, "打印", "btnPrint");
    c.exportExcel = AddPanelButton(panel, "导出Excel", "btnExportExcel");
    // Created without a parent, so the caller has to add this row to the panel's own layout.
    c.layout = new QHBoxLayout;
    c.layout->addStretch(1);
    for (QPushButton *b : {c.search, c.print, c.exportExcel})
        c.layout->addWidget(b);
    return c;
}

bool TStreamedRows::Stream(QPushButton *search, bool bandCaptions, db::TIntfDbOp *db,
                           std::vector<TStatement> statements)
{
    // Both checks come before any state changes, so leaving here needs no undoing.
    if (m_running)
        return false;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    m_running = true;
    if (search)
        search->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Runs on a normal return and on an exception alike, so a failed statement cannot leave the
    // wait cursor, the disabled button or m_running behind.
    const auto done = qScopeGuard([this, search, bandCaptions] {
        m_running = false;
        toolkit::PrepareTreeList(m_grid, bandCaptions);
        QApplication::restoreOverrideCursor();
        if (search)
            search->setEnabled(true);
    });
    std::vector<toolkit::TStreamedStatement> read;
    for (TStatement &s : statements)
        read.push_back({db::TReadPlan{s.sql, s.params}, toolkit::StoreFillOf(*m_grid, std::move(s.fill))});
    toolkit::StreamRowsIntoGrid(*m_grid, *db, std::move(read));
    return true;
}

void OpenRowDocument(shell::TDocumentMan *workspace, int openKind, const QString &proNo, const QString &recordId,
                     const QString &docNo, const QString &directMarker)
{
    if (!workspace || openKind < 0 || proNo.trimmed().isEmpty())
        return;
    int kind = openKind;
    QString number = docNo.trimmed(), record = recordId.trimmed();
    // The empty test matters: contains() is true for an empty marker, and left(0) would then blank
    // the number.
    if (!directMarker.isEmpty() && number.contains(directMarker) &&
        platform::AskBox(QStringLiteral("是否定位到直进直出单？")) == platform::mrYes) {
        // With "_OUT", "A12_OUT" becomes "A12"; the row's record id is dropped, leaving the number
        // to identify the document.
        number = number.left(number.indexOf(directMarker));
        kind = int(shell::TDocumentKind::DirectInOut);
        record.clear();
    }
    workspace->OpenDocument(shell::TOpenRequester::Other, kind, proNo.trimmed(), record, number);
}

} // namespace senvara::queries
