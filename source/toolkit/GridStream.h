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
#include <QStringView>
#include <QVariant>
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
// may read a first screen of its own; the later ones are read whole, as they come, by the same worker on the same
// connection, in the same snapshot of the database.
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

// A batch of a statement's rows as a list's fill puts them into its grid's store, column by column, with the
// conversions every such fill shares: a column of the batch into a store column as trimmed text, as a figure or as
// the text of its day; a text or a number the same on every row; 序号 (the rows' places in the list, from 1). Computed
// cells go in row by row (SetText, SetNumber) from what the row read (Value, Number, Text). A row's link (the record
// data a double click reads back) goes with the row. Columns are the statement's, by their place or their name.
class TBatchFill {
public:
    // The batch's rows from..from+count into the grid's store from record on.
    // 序号 counts from firstNumber + 1 (-1: from record + 1).
    TBatchFill(platform::TdxTreeList &grid, const db::TRowBatch &batch, qsizetype from, qsizetype count,
               platform::TdxRowStore &store, qsizetype record, qsizetype firstNumber = -1);

    qsizetype Rows() const { return m_count; }
    // The place of the statement's column of that name (as the database spells it, in any case); -1 for none.
    int ColumnOf(const QString &name) const;
    // A column the statement does not have (-1) reads as empty.
    const QVariant &Value(qsizetype row, int column) const;
    bool IsNull(qsizetype row, int column) const { return Value(row, column).isNull(); }
    // The value as a figure (an empty one 0), and as trimmed text (a text as it is, another value as a list shows it).
    double Number(qsizetype row, int column) const;
    QString Text(qsizetype row, int column) const;

    // Whole columns.
    void Texts(int column, int gridColumn);
    // An empty value leaves the cell empty, or gives 0 when nullAsZero.
    void Numbers(int column, int gridColumn, bool nullAsZero = false);
    // "yyyy-MM-dd" (an empty or unreadable value an empty text), the time " H:mm:ss" after it when withTime and not
    // midnight.
    void DateTexts(int column, int gridColumn, bool withTime = false);
    void SameText(int gridColumn, const QString &text);
    void RowNumbers(int gridColumn);

    // Cells of one row.
    void SetText(qsizetype row, int gridColumn, QStringView text);
    void SetNumber(qsizetype row, int gridColumn, double value);
    void SetLink(qsizetype row, const QVariant &data);

private:
    platform::TdxTreeList &m_grid;
    const db::TRowBatch &m_batch;
    qsizetype m_from, m_count;
    platform::TdxRowStore &m_store;
    qsizetype m_record, m_firstNumber;
};

// The text a list shows for a value read (as TBatchFill::Text), and for a date-time (as TBatchFill::DateTexts).
QString CellText(const QVariant &value);
QString DateCellText(const QVariant &value, bool withTime);

// A fill of batches as a fill of the store (StreamRowsIntoGrid).
using TBatchRowsFill = std::function<void(TBatchFill &rows)>;
TStoreRowFill StoreFillOf(platform::TdxTreeList &grid, TBatchRowsFill fill);

// One row written by a batch fill into a node of a grid of nodes: the current row of a data set read whole, numbered
// rowNumber (a list read whole for a comparison, or a grid that keeps nodes).
void FillNodeFromRow(const platform::TDataSet &row, platform::TdxTreeListNode *node, int rowNumber,
                     const TBatchRowsFill &fill);

// Waits (the event loop running) for the rest of a list still coming, for work over every row of it (what: "导出",
// "打印"). A list that ended before its last row (its "停止", a read that failed) is used only when the user says so:
// its rows and totals are not the list's. False when the grid went away or the user declined.
bool WaitForWholeRows(platform::TdxTreeList *grid, const QString &what);

} // namespace senvara::toolkit
