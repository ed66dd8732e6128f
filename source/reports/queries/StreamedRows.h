#pragma once
// The rows of a query result put into a query window's grid, kept in its row store (no node per row: the window
// only shows what was read). A search runs its statements through Stream: read from a worker as the long journals
// are, each batch read put into the store column by column by its statement's fill (toolkit::TBatchFill), the first
// screen at once, the rest counted under the grid with its "停止". OpenRowDocument opens the document of a row in
// its module.
#include "toolkit/GridStream.h"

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
class QPushButton;
class QWidget;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::platform {
class TdxTreeList;
} // namespace senvara::platform

namespace senvara::shell {
class TDocumentMan;
}

namespace senvara::queries {

// A captioned edit with its "..." picker button in the panel's layout from column on (three cells).
QLineEdit *AddPickedEdit(QGridLayout *layout, int row, int column, const char *caption, const char *editName,
                         const char *buttonName, QPushButton **button);
// A named button of a query window's panel.
QPushButton *AddPanelButton(QWidget *panel, const char *caption, const char *name);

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
    // Its count and "停止" are the grid's own (its view's).
    TStreamedRows(platform::TdxTreeList *grid, QObject *parent);
    ~TStreamedRows() override;

    // One search read as the long journals are: the statements' rows go into the grid's store from a worker's read,
    // one statement after the other, each batch put in by its statement's fill (序号 counting over the whole search).
    // The first rows show before the call returns, the rest come while the window answers, with the grid's own count
    // and "停止" (a stopped result says so: its bar, its footers, its export and print); a grid without a view holds
    // every row when the call returns. The busy cursor and the disabled search button (when given) last until the
    // first rows are in; the grid's standard set-up (with band captions when asked) follows. False when another
    // search still runs. A statement that fails before the first rows throws db::EDatabaseError.
    struct TStatement {
        QString sql;
        QVariantList params;
        toolkit::TBatchRowsFill fill;
    };
    bool Stream(QPushButton *search, bool bandCaptions, db::TIntfDbOp *db, std::vector<TStatement> statements);

private:
    platform::TdxTreeList *m_grid;
    bool m_running = false;
};

// Opens a row's document in the module of openKind (shell::TDocumentKind): a stock-in or issue that a direct in-out
// document made (its number carries directMarker, "_IN" or "_OUT") opens that document instead when the user says
// so. Nothing without a workspace, a kind or a project number.
void OpenRowDocument(shell::TDocumentMan *workspace, int openKind, const QString &proNo, const QString &recordId,
                     const QString &docNo, const QString &directMarker);

} // namespace senvara::queries
