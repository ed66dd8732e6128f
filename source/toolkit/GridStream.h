#pragma once
// A long read-only list filled from a statement into its grid's row store (platform/grid/RowStore.h) as the
// database reads it.
//
// The statement runs on a worker thread on a read-only connection of its own (db::TBackgroundRead): our data layer
// keeps a connection to the thread that opened it, and the program's own connection stays free for everything else
// the user does meanwhile. A grid that a view shows gets its first screen before the call returns (read through the
// plan's limited statement when it has one, which the database answers without sorting the whole result); the rest
// comes in batches while the window goes on answering, the view counting the rows read, and its "停止" stops the
// statement in the database, keeping what was shown. A grid without a view (a manager's, a test's) holds every row
// when the call returns. Where no second connection can be opened (a database in memory) the rows are read here,
// whole.
//
// A read that fails before the call returns raises db::EDatabaseError with the database's words, as OpenQuery does;
// one that fails later ends the list where it was and says so in the error box.
#include "DB/Engine/BackgroundRead.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace senvara::platform {
class TDataSet;
class TdxRowStore;
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::toolkit {

// Puts count rows of a read batch, from row `from` on, into the store's rows from `record` on (appended for them, or
// the rows they are written over): column by column, each column's cells in one go.
using TStoreRowFill = std::function<void(const db::TRowBatch &batch, qsizetype from, qsizetype count,
                                         platform::TdxRowStore &store, qsizetype record)>;

// Empties the grid and fills its store from the plan's rows as described above; the caller sets the grid up once the
// call returns (the rows the call waits for are in then).
void StreamRowsIntoGrid(platform::TdxTreeList &grid, db::TIntfDbOp &db, const db::TReadPlan &plan,
                        const TStoreRowFill &fill);

// A list read from several statements one after the other (a search over several kinds of document): each statement
// with the fill of its rows, which come after the rows of the statements before it. Only the first statement's plan
// may read a first screen of its own; the later ones are read whole, as they come.
struct TStreamedStatement {
    db::TReadPlan plan;
    TStoreRowFill fill;
};
void StreamRowsIntoGrid(platform::TdxTreeList &grid, db::TIntfDbOp &db, std::vector<TStreamedStatement> statements);

// Rows of a read-only list put into its grid's store by code written for nodes (a module's fill of a row read whole
// into a data set or a record): each row is written into a node of a grid of the writer's own, which the store then
// keeps as a row (its cells, its red mark, its record link); those nodes go a few hundred rows at a time, so the list
// keeps no node per row. The node a fill is given is not a row of the list (its index() and grid() are the writer's).
// The rows show once the list's rowsAppended() says so.
class TStoreRowWriter {
public:
    // The list's store begun (TdxTreeList::beginRows) before the first row.
    explicit TStoreRowWriter(platform::TdxTreeList &list);
    ~TStoreRowWriter();
    TStoreRowWriter(const TStoreRowWriter &) = delete;
    TStoreRowWriter &operator=(const TStoreRowWriter &) = delete;
    // A row at the end of the store, written by fill.
    void Append(const std::function<void(platform::TdxTreeListNode *)> &fill);
    // The store's row `record` (appended already), written by fill.
    void Write(qsizetype record, const std::function<void(platform::TdxTreeListNode *)> &fill);

private:
    platform::TdxTreeList &m_list;
    std::unique_ptr<platform::TdxTreeList> m_nodes;
};

// A fill written for nodes over the current row of a data set, as a fill of a streamed list's rows: each batch read
// is made a data set of its rows (the statement's column names, each column typed by the values it holds), and each
// row is written by fill into a node that the store keeps as the row (TStoreRowWriter). fill is told the store row
// it writes (the row's place among the rows read, from 0). The grid's columns are set up before this is called.
using TDataSetNodeFill =
    std::function<void(platform::TDataSet &row, platform::TdxTreeListNode *node, qsizetype record)>;
TStoreRowFill DataSetNodeFill(platform::TdxTreeList &grid, TDataSetNodeFill fill);

// Waits (the event loop running) for the rest of a list still coming, for work over every row of it (what: "导出",
// "打印"). A list that ended before its last row (its "停止", a read that failed) is used only when the user says so:
// its rows and totals are not the list's. False when the grid went away or the user declined.
bool WaitForWholeRows(platform::TdxTreeList *grid, const QString &what);

} // namespace senvara::toolkit
