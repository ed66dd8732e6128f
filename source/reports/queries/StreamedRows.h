#pragma once
// The rows of a query result put into a query window's grid. A result longer than the threshold goes in in parts:
// after each part the grid shows the rows so far, the progress bar counts them and the cancel button stops the
// search, keeping what is shown. A search calls Begin before its first result and End after its last (also after
// an error).
#include <QObject>
#include <functional>

class QProgressBar;
class QPushButton;

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::queries {

class TStreamedRows : public QObject {
    Q_OBJECT
public:
    TStreamedRows(platform::TdxTreeList *grid, QProgressBar *progress, QPushButton *cancel, QObject *parent);

    // A result longer than threshold rows streams in, in parts of `part` rows.
    void SetStreaming(int threshold, int part);
    void Begin();
    void End();
    // Adds a top-level row per result row, filled by fill; false when the user cancelled.
    using TFill = std::function<void(const platform::TDataSet &rows, platform::TdxTreeListNode *node)>;
    bool Append(platform::TDataSet &rows, const TFill &fill);
    bool Cancelled() const { return m_cancelled; }

signals:
    // Rows shown so far while a long result streams in.
    void RowsStreamed(int rows);

private:
    platform::TdxTreeList *m_grid;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    int m_threshold = 100000, m_part = 5000;
    bool m_streaming = false, m_cancelled = false;
};

} // namespace senvara::queries
