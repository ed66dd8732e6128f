#pragma once
// The grids of the machinery ledger, built and filled from their rows of columns (JXKinds.h): the machine list,
// the five record pages and the two summaries share one way of making their columns, filling a row, numbering
// their rows and summing their footer.
#include "lease/machinery/JXKinds.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

namespace senvara::db {
class TIoObject;
}
namespace senvara::platform {
class TDataSet;
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::machinery {

// The columns in order, read-only, one row selected at a time; the column captioned footer (when not nullptr)
// shows the sum of its cells in the footer as "0.000"; every second row is shaded.
void DefineJXColumns(platform::TdxTreeList &grid, const QList<TJXColumn> &columns, const char *footer);

// A row's value of a column or field by its name (the names are the rows' own literals).
using TJXValueOf = std::function<QVariant(const char *name)>;
// Where a name was found: filled on the first row, reused for the others of the same class or result.
using TJXNameCache = QHash<const char *, int>;
// The values of a record by its columns, and of the current row of a result by its fields (nothing for a name the
// record or result lacks).
TJXValueOf RecordValues(const db::TIoObject *record, TJXNameCache &cache);
TJXValueOf DataSetValues(const platform::TDataSet *rows, TJXNameCache &cache);
// Fills the row's cells (the project names: number -> name; the positions are set by NumberJXRows).
void FillJXRow(platform::TdxTreeListNode *node, const QList<TJXColumn> &columns, const TJXValueOf &value,
               const QHash<QString, QString> &projectNames = {});
// The grid tools' set-up (PrepareTreeList: widths, the user's decimal places of amounts), the fuel's amount kept
// at two decimals. Called after the rows changed.
void PrepareJXGrid(platform::TdxTreeList &grid, const QList<TJXColumn> &columns);
// Writes each row's position into the Position columns.
void NumberJXRows(platform::TdxTreeList &grid, const QList<TJXColumn> &columns);

} // namespace senvara::machinery
