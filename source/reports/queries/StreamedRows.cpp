#include "reports/queries/StreamedRows.h"

#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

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

void TStreamedRows::Begin()
{
    m_streaming = false;
    m_cancelled = false;
}

void TStreamedRows::End()
{
    m_progress->setVisible(false);
    m_cancel->setVisible(false);
    m_streaming = false;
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
