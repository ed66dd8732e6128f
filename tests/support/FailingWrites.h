#pragma once
// Writes that the database refuses, for tests of rollbacks: a trigger makes every insert (update, delete) of a row
// whose column holds a given text fail, on SQLite and on PostgreSQL alike. Test fixtures only (the names and
// the text are the test's own literals).
#include "DB/Engine/IntfDbOp.h"

#include <QString>

namespace testenv {

enum class RefusedWrite { Insert, Update, Delete };

inline void RefuseWrites(senvara::db::TIntfDbOp &db, const QString &table, const QString &column, const QString &value,
                         RefusedWrite what = RefusedWrite::Insert)
{
    const QString name = QStringLiteral("refuse_") + table.toLower() + QLatin1Char('_') + column.toLower();
    const QString event = what == RefusedWrite::Insert   ? QStringLiteral("INSERT")
                          : what == RefusedWrite::Update ? QStringLiteral("UPDATE")
                                                         : QStringLiteral("DELETE");
    // a deleted row is known by its old values, and a delete trigger lets the row go by returning it
    const QString row = what == RefusedWrite::Delete ? QStringLiteral("OLD") : QStringLiteral("NEW");
    QString literal = value;
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    literal = QLatin1Char('\'') + literal + QLatin1Char('\'');
    if (db.Dialect().IsPostgreSQL()) {
        db.ExecSQL(QStringLiteral("CREATE OR REPLACE FUNCTION ") + name +
                       QStringLiteral("() RETURNS trigger AS $$ BEGIN IF ") + row + QLatin1Char('.') + column +
                       QStringLiteral(" = ") + literal +
                       QStringLiteral(" THEN RAISE EXCEPTION 'refused by test'; END IF; RETURN ") + row +
                       QStringLiteral("; END $$ LANGUAGE plpgsql"),
                   true);
        db.ExecSQL(QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE ") + event +
                       QStringLiteral(" ON ") + table + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") + name +
                       QStringLiteral("()"),
                   true);
    } else {
        db.ExecSQL(QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE ") + event +
                       QStringLiteral(" ON ") + table + QStringLiteral(" WHEN ") + row + QLatin1Char('.') + column +
                       QStringLiteral(" = ") + literal +
                       QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused by test'); END"),
                   true);
    }
}

} // namespace testenv
