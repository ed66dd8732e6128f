#include "reports/queries/StreamedRows.h"

#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"

#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

namespace senvara::queries {

TStreamedRows::TStreamedRows(platform::TdxTreeList *grid, QProgressBar *progress, QPushButton *cancel,
                             QObject *parent)
    : QObject(parent), m_grid(grid), m_progress(progress), m_cancel(cancel)
{
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
}

void TStreamedRows::SetStreaming(int threshold, int part)
{
    m_threshold = std::max(0, threshold);
    m_part = std::max(1, part);
}

TQueryCommands AddQueryCommands(QWidget *panel)
{
    TQueryCommands c;
    const auto button = [panel](const char *caption, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(caption), panel);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    c.progress = new QProgressBar(panel);
    c.progress->setObjectName(QStringLiteral("pbRows"));
    c.progress->setFormat(QStringLiteral("已读取 %v 行"));
    c.progress->setVisible(false);
    c.cancel = button("取消", "btnCancel");
    c.cancel->setVisible(false);
    c.search = button("查询", "btnSearch");
    c.print = button("打印", "btnPrint");
    c.exportExcel = button("导出Excel", "btnExportExcel");
    c.layout = new QHBoxLayout;
    c.layout->addStretch(1);
    for (QWidget *w : {static_cast<QWidget *>(c.progress), static_cast<QWidget *>(c.cancel),
                       static_cast<QWidget *>(c.search), static_cast<QWidget *>(c.print),
                       static_cast<QWidget *>(c.exportExcel)})
        c.layout->addWidget(w);
    return c;
}

bool TStreamedRows::Run(QPushButton *search, bool bandCaptions, const std::function<bool()> &load)
{
    if (m_running)
        return false;
    m_running = true;
    m_streaming = false;
    m_cancelled = false;
    search->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grid->beginUpdate();
    m_grid->clearNodes();
    const auto done = qScopeGuard([this, search, bandCaptions] {
        m_progress->setVisible(false);
        m_cancel->setVisible(false);
        m_streaming = false;
        m_running = false;
        m_grid->endUpdate();
        toolkit::PrepareTreeList(m_grid, bandCaptions);
        QApplication::restoreOverrideCursor();
        search->setEnabled(true);
    });
    return load();
}

bool TStreamedRows::Append(platform::TDataSet &rows, const TFill &fill)
{
    const int before = m_grid->count();
    if (!m_streaming && before + rows.RecordCount() > m_threshold) {
        m_streaming = true;
        m_progress->setVisible(true);
        m_cancel->setVisible(true);
    }
    if (m_streaming) {
        m_progress->setMaximum(before + rows.RecordCount());
        m_progress->setValue(before);
    }
    int inPart = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        fill(rows, m_grid->add());
        if (!m_streaming || ++inPart < m_part)
            continue;
        // a part is in: show it, let the user see the progress and cancel
        inPart = 0;
        m_grid->endUpdate();
        m_progress->setValue(m_grid->count());
        emit RowsStreamed(m_grid->count());
        QCoreApplication::processEvents();
        m_grid->beginUpdate();
        if (m_cancelled)
            return false;
    }
    return !m_cancelled;
}

} // namespace senvara::queries
