#pragma once
// The raw yardstick of work that writes: the rows the work added, read back after it, written again into a database
// as it was before the work by one prepared INSERT per table, every row in one transaction, read or written by a
// plain forward-only QSqlQuery. A row is known by its ID column (a table without one is not counted); rows the work
// changed rather than added are not part of it.
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace benchsupport {

struct TAddedTable {
    QString name;
    QStringList columns;
    QList<QVariantList> rows;
};
using TAddedRows = QList<TAddedTable>;
// Identifiers of every row, by table (upper-case names).
using TRowIds = QHash<QString, QSet<QString>>;

inline QStringList TablesWithId(QSqlDatabase db)
{
    const bool sqlite = db.driver()->dbmsType() == QSqlDriver::SQLite;
    QSqlQuery q(db);
    q.exec(sqlite ? QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'")
                  : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema='public'"));
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    QStringList withId;
    for (const QString &t : std::as_const(tables)) {
        QSqlQuery probe(db);
        if (probe.exec(QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" WHERE 1=0")) &&
            probe.record().indexOf(QStringLiteral("ID")) >= 0)
            withId << t;
    }
    return withId;
}

inline TRowIds RowIds(QSqlDatabase db)
{
    TRowIds ids;
    for (const QString &t : TablesWithId(db)) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT ID FROM ") + t);
        QSet<QString> &set = ids[t.toUpper()];
        while (q.next())
            set.insert(q.value(0).toString());
    }
    return ids;
}

// The rows whose identifiers were not there before.
inline TAddedRows AddedRows(QSqlDatabase db, const TRowIds &before)
{
    TAddedRows added;
    for (const QString &t : TablesWithId(db)) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM ") + t);
        const QSqlRecord record = q.record();
        const int id = record.indexOf(QStringLiteral("ID"));
        const QSet<QString> known = before.value(t.toUpper());
        TAddedTable table{t, {}, {}};
        for (int c = 0; c < record.count(); ++c)
            table.columns << record.fieldName(c);
        while (q.next()) {
            if (known.contains(q.value(id).toString()))
                continue;
            QVariantList row;
            for (int c = 0; c < record.count(); ++c)
                row << q.value(c);
            table.rows << row;
        }
        if (!table.rows.isEmpty())
            added << table;
    }
    return added;
}

inline qsizetype RowCount(const TAddedRows &rows)
{
    qsizetype n = 0;
    for (const TAddedTable &t : rows)
        n += t.rows.size();
    return n;
}

// Writes the rows: one prepared INSERT per table, every row in one transaction. False when a row did not go in.
inline bool WriteRows(QSqlDatabase db, const TAddedRows &rows)
{
    if (!db.transaction())
        return false;
    bool ok = true;
    for (const TAddedTable &t : rows) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO ") + t.name + QStringLiteral(" (") + t.columns.join(QLatin1Char(',')) +
                  QStringLiteral(") VALUES (") +
                  QStringList(t.columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'));
        for (const QVariantList &row : t.rows) {
            for (int c = 0; c < row.size(); ++c)
                q.bindValue(c, row.at(c));
            ok = q.exec() && ok;
        }
    }
    return db.commit() && ok;
}

} // namespace benchsupport
