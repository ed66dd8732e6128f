#pragma once
// What the query windows share when they fill a grid from a query and open the document of a row:
//
// TGridStream fills a grid from result sets inside the grid's update bracket; once the rows of a search pass the
// threshold they go in in parts, each part shown with the count read so far, and the window's "取消" stops the
// fill (the rows shown so far stay). OpenListDocument opens the document of a row in its module, asking first
// whether a stock-in or issue made by a direct in-out document should show that document instead.
#include <QObject>
#include <QString>
#include <functional>

class QProgressBar;
class QPushButton;

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::shell {
class TDocumentMan;
}

namespace senvara::queries {

class TGridStream : public QObject {
    Q_OBJECT
public:
    // The progress bar and the cancel button are shown only while a long result streams in.
    TGridStream(platform::TdxTreeList *grid, QProgressBar *progress, QPushButton *cancel, QObject *parent = nullptr);

    // A result longer than threshold rows streams in parts of part rows.
    void SetStreaming(int threshold, int part);
    // Before a search (the grid already inside its update bracket).
    void Start();
    // After it, also after an error: the progress and the cancel button go.
    void Finish();
    // Appends one row per record of rows, each filled by fill; false when the user cancelled.
    using TFill = std::function<void(const platform::TDataSet &rows, platform::TdxTreeListNode *node)>;
    bool Append(platform::TDataSet &rows, const TFill &fill);
    bool Streaming() const { return m_streaming; }
    bool Cancelled() const { return m_cancelled; }
    void Cancel() { m_cancelled = true; }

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

// Opens the document in the module of openKind (shell::TDocumentKind). A document whose number carries
// directMarker ("_IN", "_OUT") was made by a direct in-out document: the user is asked whether to show that one.
// Nothing without a project number or a kind.
void OpenListDocument(shell::TDocumentMan &workspace, int openKind, const QString &proNo, const QString &recordId,
                      const QString &docNo, const QString &directMarker);

} // namespace senvara::queries
