#pragma once
// Text fields hold no more than the table column they are stored in: SQLite would keep a longer text and
// PostgreSQL refuses it, so the limit is set where the text is typed. The widths come from the record classes'
// catalogue (their column declarations), never from numbers written again in a form.
#include <QList>
#include <QPair>
#include <QString>

class QWidget;
struct QMetaObject;

namespace senvara::db {
class TIoTable;
}
namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::toolkit {

// The width in characters of a string column of the record class (the member name, any letter case); -1 when the
// class has no such string column.
int ColumnWidth(const QMetaObject &record, const QString &column);

// Limits a field (a QLineEdit, an editable QComboBox or a QPlainTextEdit) to the width of the record's column; a
// column that is no string leaves the field as it is.
void LimitToColumn(QWidget *field, const QMetaObject &record, const QString &column);
// The same for several fields of one record: {field, column name}.
void LimitToColumns(const QMetaObject &record, const QList<QPair<QWidget *, QString>> &fields);

// The cells of a grid column take no more than the table's field of that name holds.
void LimitGridColumn(platform::TdxTreeList *grid, int column, const db::TIoTable *table, const QString &field);

} // namespace senvara::toolkit
