/*
 * Fills a grid from query results, in parts with progress and cancel once they grow long, and
 * opens the document behind a row. A search calls Start, then Append per result set, then Finish.
 * The streaming and cancelled flags carry over between the Append calls, so rows of several result
 * sets count as one long result.
 */
#include "reports/queries/QueryRows.h"

#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/DocumentMan.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace senvara::queries {

TGridStream::TGridStream(platform::TdxTreeList *grid, QProgressBar *progress, QPushButton *cancel, QObject *parent)
    : QObject(parent), m_grid(grid), m_progress(progress), m_cancel(cancel)
{
    if (m_cancel)
        connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
}

void TGridStream::SetStreaming(int threshold, int part)
{
    m_threshold = std::max(0, threshold);
    m_part = std::max(1, part);
}

void TGridStream::Start()
{
    m_streaming = false;
    m_cancelled = false;
}

void TGridStream::Finish()
{
    if (m_progress)
        m_progress->setVisible(false);
    if (m_cancel)
        m_cancel->setVisible(false);
    m_streaming = false;
}

bool TGridStream::Append(platform::TDataSet &rows, const TFill &fill)
{
    const int before = m_grid->count();
    // Counts the rows already in the grid too: at a threshold of 100000, 99990 rows and a result
    // of 20 start the streaming.
    if (!m_streaming && before + rows.RecordCount() > m_threshold) {
        m_streaming = true;
        if (m_progress)
            m_progress->setVisible(true);
        if (m_cancel)
            m_cancel->setVisible(true);
    }
    if (m_streaming && m_progress) {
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
        // The bracket is closed so that the grid can show the part, and processEvents delivers a
        // click on cancel. It is opened again before the return, so the caller's closing endUpdate
        // still has its match.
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

void OpenListDocument(shell::TDocumentMan &workspace, int openKind, const QString &proNo, const QString &recordId,
                      const QString &docNo, const QString &directMarker)
{
    if (openKind < 0 || proNo.trimmed().isEmpty())
        return;
    int kind = openKind;
    QString number = docNo.trimmed();
    QString id = recordId;
    if (!directMarker.isEmpty() && number.contains(directMarker) &&
        platform::AskBox(QStringLiteral("是否定位到直进直出单？")) == platform::mrYes) {
        // With the marker _IN, RK7_IN2 becomes RK7.
        number = number.left(number.indexOf(directMarker));
        kind = int(shell::TDocumentKind::DirectInOut);
        // The identifier belongs to the row's own document, not to the direct in-out one, so the
        // number alone is passed on.
        id.clear();
    }
    workspace.OpenDocument(shell::TOpenRequester::Other, kind, proNo.trimmed(), id, number);
}

} // namespace senvara::queries
