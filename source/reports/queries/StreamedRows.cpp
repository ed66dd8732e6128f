#include "reports/queries/StreamedRows.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"
#include "toolkit/GridSetup.h"
#include "toolkit/GridStream.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

namespace senvara::queries {

TStreamedRows::TStreamedRows(platform::TdxTreeList *grid, QProgressBar *progress, QPushButton *cancel, QObject *parent)
    : QObject(parent), m_grid(grid), m_progress(progress), m_cancel(cancel)
{
    if (m_cancel)
        connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
}

TStreamedRows::TStreamedRows(platform::TdxTreeList *grid, QObject *parent)
    : TStreamedRows(grid, nullptr, nullptr, parent)
{}

TStreamedRows::~TStreamedRows() = default;

void TStreamedRows::SetStreaming(int threshold, int part)
{
    m_threshold = std::max(0, threshold);
    m_part = std::max(1, part);
}

QLineEdit *AddPickedEdit(QGridLayout *layout, int row, int column, const char *caption, const char *editName,
                         const char *buttonName, QPushButton **button)
{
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

void AddProgress(QWidget *panel, QProgressBar **progress, QPushButton **cancel)
{
    *progress = new QProgressBar(panel);
    (*progress)->setObjectName(QStringLiteral("pbRows"));
    (*progress)->setFormat(QStringLiteral("已读取 %v 行"));
    (*progress)->setVisible(false);
    *cancel = AddPanelButton(panel, "取消", "btnCancel");
    (*cancel)->setVisible(false);
}

TQueryCommands AddQueryCommands(QWidget *panel)
{
    TQueryCommands c;
    c.search = AddPanelButton(panel, "查询", "btnSearch");
    c.print = AddPanelButton(panel, "打印", "btnPrint");
    c.exportExcel = AddPanelButton(panel, "导出Excel", "btnExportExcel");
    c.layout = new QHBoxLayout;
    c.layout->addStretch(1);
    for (QPushButton *b : {c.search, c.print, c.exportExcel})
        c.layout->addWidget(b);
    return c;
}

void TStreamedRows::ShowProgress(bool shown)
{
    if (m_progress)
        m_progress->setVisible(shown);
    if (m_cancel)
        m_cancel->setVisible(shown);
}

bool TStreamedRows::Run(QPushButton *search, bool bandCaptions, const std::function<bool()> &load)
{
    if (m_running)
        return false;
    m_running = true;
    m_streaming = false;
    m_cancelled = false;
    if (search)
        search->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grid->beginUpdate();
    // a read-only result: its rows kept in the grid's store, no node per row
    m_grid->beginRows();
    m_writer = std::make_unique<toolkit::TStoreRowWriter>(*m_grid);
    m_rowNumber = 0;
    const auto done = qScopeGuard([this, search, bandCaptions] {
        ShowProgress(false);
        m_streaming = false;
        m_running = false;
        m_writer.reset();
        m_grid->rowsAppended();
        // a result the user stopped says so in its footers, its bar, its export and its print
        m_grid->endRows(m_cancelled);
        m_grid->endUpdate();
        toolkit::PrepareTreeList(m_grid, bandCaptions);
        QApplication::restoreOverrideCursor();
        if (search)
            search->setEnabled(true);
    });
    return load();
}

bool TStreamedRows::Stream(QPushButton *search, bool bandCaptions, db::TIntfDbOp *db,
                           std::vector<TStatement> statements)
{
    if (m_running)
        return false;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    m_running = true;
    m_streaming = false;
    m_cancelled = false;
    ShowProgress(false);
    if (search)
        search->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = qScopeGuard([this, search, bandCaptions] {
        m_running = false;
        toolkit::PrepareTreeList(m_grid, bandCaptions);
        QApplication::restoreOverrideCursor();
        if (search)
            search->setEnabled(true);
    });
    std::vector<toolkit::TStreamedStatement> read;
    for (TStatement &s : statements)
        read.push_back({db::TReadPlan{s.sql, s.params},
                        toolkit::DataSetNodeFill(
                            *m_grid, [this, fill = std::move(s.fill)](
                                         platform::TDataSet &row, platform::TdxTreeListNode *node, qsizetype record) {
                                m_rowNumber = int(record + 1);
                                fill(row, node);
                            })});
    toolkit::StreamRowsIntoGrid(*m_grid, *db, std::move(read));
    return true;
}

bool TStreamedRows::Append(platform::TDataSet &rows, const TFill &fill)
{
    const int before = int(m_grid->rowsRead());
    if (!m_streaming && before + rows.RecordCount() > m_threshold) {
        m_streaming = true;
        ShowProgress(true);
    }
    if (m_streaming && m_progress) {
        m_progress->setMaximum(before + rows.RecordCount());
        m_progress->setValue(before);
    }
    int inPart = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        ++m_rowNumber;
        m_writer->Append([&](platform::TdxTreeListNode *node) { fill(rows, node); });
        if (!m_streaming || ++inPart < m_part)
            continue;
        // a part is in: show it, let the user see the progress and cancel
        inPart = 0;
        m_grid->rowsAppended();
        m_grid->endUpdate();
        if (m_progress)
            m_progress->setValue(m_grid->count());
        emit RowsStreamed(m_grid->count());
        QCoreApplication::processEvents();
        m_grid->beginUpdate();
        if (m_cancelled)
            return false;
    }
    return !m_cancelled;
}

void OpenRowDocument(shell::TDocumentMan *workspace, int openKind, const QString &proNo, const QString &recordId,
                     const QString &docNo, const QString &directMarker)
{
    if (!workspace || openKind < 0 || proNo.trimmed().isEmpty())
        return;
    int kind = openKind;
    QString number = docNo.trimmed(), record = recordId.trimmed();
    if (!directMarker.isEmpty() && number.contains(directMarker) &&
        platform::AskBox(QStringLiteral("是否定位到直进直出单？")) == platform::mrYes) {
        number = number.left(number.indexOf(directMarker));
        kind = int(shell::TDocumentKind::DirectInOut);
        record.clear();
    }
    workspace->OpenDocument(shell::TOpenRequester::Other, kind, proNo.trimmed(), record, number);
}

} // namespace senvara::queries
