#pragma once
// The figures of a statement the program did not write (the site's reports of "外挂.ini", the catalogue's SQL
// entries): which of its result columns the user's rights withhold.
//
// The kinds a statement reads are the kinds with a figure right whose tables it names, header, lines or fee lines
// (document::FigureKindsNamedIn). A result column is a price or an amount of those kinds when its name reads as one
// ("单价", "合计", "总价", "TOTAL", "HJ" ...), or when its expression in the select list reads a price or an amount
// field ("SUM(QUANTITY*PRICE) AS X", "A.TOTALMONEY", an alias of an inner select that does). A column whose name
// and expression read as a quantity, a name, a number or a date is never a figure. Any other column cannot be told:
// it is withheld with the kinds' figures when its values are numbers, and kept when they are text or dates. A price
// is withheld by the kinds' price rights, an amount by their amount rights, a column that cannot be told by either.
#include "platform/data/DataSet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace senvara::reports {

// What a result column of a statement is.
enum class TStatementFigure { None, Price, Amount, Unknown };

// What the result field (as the database named it) at position index of the statement's result is.
TStatementFigure FigureOfStatementField(const QString &statement, const QString &field, int index, int fieldCount);

// Blanks the fields at those positions in every row of the table (its cursor left on the first row).
void BlankFields(platform::TDataSet &table, const QList<int> &fields);

// Blanks the columns of a table the statement filled that the rights withhold, in every row (no rights: as for a
// user who holds every right that hides a figure).
void WithholdStatementFigures(platform::TDataSet &table, const std::optional<QString> &rights,
                              const QString &statement);

} // namespace senvara::reports
