#pragma once
// Widening text columns of a table that an older schema made narrower than its catalogue says. Only a server
// column has a length: on SQLite (which keeps any length in a VARCHAR column) nothing is done.
#include <QList>
#include <QPair>
#include <QString>

namespace senvara::db {

class TIntfDbOp;

// Each listed column of the table (name, characters) that exists with a smaller length becomes VARCHAR of that
// length. Returns the number of columns widened; a statement the server refuses is left at that (the next
// open tries again).
int WidenTextColumns(TIntfDbOp &db, const QString &table, const QList<QPair<QString, int>> &columns);

} // namespace senvara::db
