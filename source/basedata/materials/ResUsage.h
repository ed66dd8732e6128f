#pragma once
// Where materials are used: the document line tables that name a material, each registered with the column
// that holds the material's identifier. Document modules register their line tables from their own
// RegisterModule; the tables of the purchase chain and the stock documents are known from the start. A
// material that occurs in any of them may not be deleted or disabled.
//
// Only tables (and columns) the database has are asked, each with the identifiers bound. A query that cannot
// run raises EDatabaseError, so a check that cannot be made stops the operation it guards.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::materials {

struct TResUsageTable {
    QString Table;
    QString Column;
};

class TResUsageRegistry {
public:
    // Adds a line table (once; names compare without regard to case). column defaults to "RESID".
    static void Register(const QString &table, const QString &column = QStringLiteral("RESID"));
    static void Unregister(const QString &table, const QString &column = QStringLiteral("RESID"));
    // Every registered table in registration order.
    static QList<TResUsageTable> Tables();

    // The identifiers among ids that occur in some registered table of this database.
    static QSet<QString> UsedAmong(db::TIntfDbOp &db, const QStringList &ids);
    // Whether the material occurs in some registered table.
    static bool IsUsed(db::TIntfDbOp &db, const QString &id) { return !UsedAmong(db, {id}).isEmpty(); }
    // Every material identifier that occurs in some registered table.
    static QSet<QString> AllUsed(db::TIntfDbOp &db);

private:
    static QList<TResUsageTable> Present(db::TIntfDbOp &db);
};

} // namespace senvara::materials
