#pragma once
// The rows of a query result put into a query window's grid, kept in its row store (no node per row: the window
// only shows what was read). A search whose statements the window has runs through Stream: read from a worker as the
// long journals are, the first screen at once, the rest counted under the grid with its "停止". A result read whole
// elsewhere (a manager's data set) goes in through Run and Append, in parts when longer than the threshold: after
// each part the grid shows the rows so far, the progress bar counts them and the cancel button stops the search,
// keeping what is shown; Run brackets the grid's update, the busy cursor and the progress (also after an error). A
// window whose searches all stream has no progress bar nor cancel button of its own. OpenRowDocument opens the
// document of a row in its module.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QString;
class QProgressBar;
class QPushButton;
class QWidget;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::shell {
class TDocumentMan;
}

namespace senvara::toolkit {
class TStoreRowWriter;
}

namespace senvara::queries {

// A captioned edit with its "..." picker button in the panel's layout from column on (three cells).
QLineEdit *AddPickedEdit(QGridLayout *layout, int row, int column, const char *caption, const char *editName,
                         const char *buttonName, QPushButton **button);
// A named button of a query window's panel.
QPushButton *AddPanelButton(QWidget *panel, const char *caption, const char *name);
// The progress of a long result ("pbRows") and its "取消" ("btnCancel"), both hidden until one streams in.
void AddProgress(QWidget *panel, QProgressBar **progress, QPushButton **cancel);

// The commands of a query window's panel, right-aligned in one row: "查询", "打印" and "导出Excel".
struct TQueryCommands {
    QHBoxLayout *layout = nullptr;
    QPushButton *search = nullptr;
    QPushButton *print = nullptr;
    QPushButton *exportExcel = nullptr;
};
TQueryCommands AddQueryCommands(QWidget *panel);

class TStreamedRows : public QObject {
    Q_OBJECT
public:
    TStreamedRows(platform::TdxTreeList *grid, QProgressBar *progress, QPushButton *cancel, QObject *parent);
    // For a grid whose searches all go through Stream (its count and "停止" are the grid's own).
    TStreamedRows(platform::TdxTreeList *grid, QObject *parent);
    ~TStreamedRows() override;

    // A result longer than threshold rows streams in, in parts of `part` rows.
    void SetStreaming(int threshold, int part);
    // One search: the busy cursor, the search button (when given) disabled, the grid emptied and then filled by load
    // (which appends its results); afterwards, also after an error, the grid's standard set-up (with band captions when
    // asked) and everything back. False when another search still runs, else load's result.
    bool Run(QPushButton *search, bool bandCaptions, const std::function<bool()> &load);
    // Adds a row per result row, written by fill into a node the grid's store then keeps as the row; false when the
    // user cancelled. A result the user cancelled says so (TdxTreeList::rowsStopped: its bar, its footers,
    // its export and print).
    using TFill = std::function<void(const platform::TDataSet &rows, platform::TdxTreeListNode *node)>;
    bool Append(platform::TDataSet &rows, const TFill &fill);
    bool Cancelled() const { return m_cancelled; }

    // One search read as the long journals are: the statements' rows go into the grid's store from a worker's read,
    // one statement after the other, each row written by its statement's fill. The first rows show before the call
    // returns, the rest come while the window answers, with the grid's own count and "停止" (a stopped result says
    // so, as a cancelled one does); a grid without a view holds every row when the call returns. The busy cursor and
    // the disabled search button last until the first rows are in; the grid's standard set-up follows. False when
    // another search still runs. A statement that fails before the first rows throws db::EDatabaseError.
    struct TStatement {
        QString sql;
        QVariantList params;
        std::function<void(platform::TDataSet &rows, platform::TdxTreeListNode *node)> fill;
    };
    bool Stream(QPushButton *search, bool bandCaptions, db::TIntfDbOp *db, std::vector<TStatement> statements);
    // The number of the row being filled, from 1 over the whole search (a fill's 序号).
    int RowNumber() const { return m_rowNumber; }

signals:
    // Rows shown so far while a long result streams in.
    void RowsStreamed(int rows);

private:
    void ShowProgress(bool shown);

    platform::TdxTreeList *m_grid;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    std::unique_ptr<toolkit::TStoreRowWriter> m_writer;
    int m_rowNumber = 0;
    int m_threshold = 100000, m_part = 5000;
    bool m_streaming = false, m_cancelled = false, m_running = false;
};

// Opens a row's document in the module of openKind (shell::TDocumentKind): a stock-in or issue that a direct in-out
// document made (its number carries directMarker, "_IN" or "_OUT") opens that document instead when the user says
// so. Nothing without a workspace, a kind or a project number.
void OpenRowDocument(shell::TDocumentMan *workspace, int openKind, const QString &proNo, const QString &recordId,
                     const QString &docNo, const QString &directMarker);

} // namespace senvara::queries
