/*
 * Compares the lengths the server reports for a table's columns with the wanted ones and alters
 * just the columns that are too short.
 */
#include "DB/Engine/SchemaWiden.h"

#include "DB/Engine/IntfDbOp.h"

#include <QHash>

namespace senvara::db {

int WidenTextColumns(TIntfDbOp &db, const QString &table, const QList<QPair<QString, int>> &columns)
{
    if (!db.IsConnected() || !db.Dialect().IsPostgreSQL() || columns.isEmpty())
        return 0;
    // Keyed in upper case, so the case in which the server or the caller writes a column name does
    // not matter.
    QHash<QString, int> lengths;
    try {
        std::unique_ptr<platform::TDataSet> rows =
            db.OpenQuery(QStringLiteral("SELECT column_name, character_maximum_length FROM information_schema.columns "
                                        "WHERE table_schema=current_schema() AND table_name=?"),
                         {table.toLower()});
        if (!rows)
            return 0;
        // A NULL length means the column has no character limit to widen, so it stays out of the
        // map and is skipped below like an unknown column.
        for (rows->First(); !rows->Eof(); rows->Next())
            if (!rows->Value(1).isNull())
                lengths.insert(rows->Value(0).toString().toUpper(), rows->Value(1).toInt());
    } catch (const EDatabaseError &) {
        return 0;
    }
    int widened = 0;
    for (const auto &[column, width] : columns) {
        const auto it = lengths.constFind(column.toUpper());
        // A column is never narrowed: with 100 wanted, a stored 50 is altered, while 100 or 200 is
        // left.
        if (it == lengths.constEnd() || it.value() >= width)
            continue;
        try {
            db.ExecSQL(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + column +
                           QStringLiteral(" TYPE VARCHAR(") + QString::number(width) + QLatin1Char(')'),
                       true);
            ++widened;
        } catch (const EDatabaseError &) {}
    }
    return widened;
}

} // namespace senvara::db
