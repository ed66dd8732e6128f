#pragma once
// A statement of a SQLite connection that writes rows, run on the engine itself with its values bound as the Qt
// driver binds them. A save runs one prepared statement per row: through QSqlQuery every bound value costs a text
// made for its placeholder's name besides the binding itself, about as much as the engine's own work on the row.
#include <QString>
#include <QVariantList>

class QSqlQuery;

namespace senvara::platform {

enum class TDirectRun {
    NotTaken, // not a prepared SQLite statement that only writes, or a value the driver binds in its own way: run it
              // through QSqlQuery
    Done,     // run; rowsAffected holds the rows it changed
    Failed,   // the engine refused it; error holds the text QSqlQuery's error would give
};

// Runs the prepared, inactive query q (a statement that writes and gives no rows) with the positional values,
// each a null, a whole number, a Boolean, a double, a text or bytes; the statement is reset afterwards and keeps
// none of the values.
TDirectRun RunSqliteWrite(QSqlQuery &q, const QVariantList &values, int &rowsAffected, QString &error);

} // namespace senvara::platform
