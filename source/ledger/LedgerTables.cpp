/*
 * Writes stock balances as additions to keyed rows and describes the ledger tables' indexes. Each
 * save inserts a row or, when its key is already stored, adds the quantity to that row, which
 * depends on a unique index over the key columns. The schema upgrade merges rows that share a key
 * so that this index can be built. The index definitions are also gathered into one list that
 * needs no database.
 */
#include "ledger/LedgerTables.h"

#include "DB/Engine/IntfDbOp.h"

#include <QDate>
#include <QTime>
#include <type_traits>

namespace senvara::ledger {

using namespace senvara::db;

TStock::TStock(TIoTable *owner) : TIoObject(owner), LastDate(QDate::currentDate().startOfDay()) {}

// Batches left with this default date tie when created on the same day, so the batch order then
// falls to the price.
TBatchStock::TBatchStock(TIoTable *owner) : TIoObject(owner), LastDate(QDate::currentDate().startOfDay()) {}

namespace {

// Trims key texts so that stray spaces cannot open a second row. A null text becomes a non-null
// one, because SQL treats NULLs in a unique key as distinct and the conflict clause would never
// match them.
QString Key(const QString &text)
{
    const QString t = text.trimmed();
    return t.isNull() ? QStringLiteral("") : t;
}

// A fresh identifier counts only when the row is inserted; on a conflict the stored row keeps its
// own. The object's ID field is not updated either way.
QString IdOf(const QString &id)
{
    return id.isEmpty() ? NewObjectID() : id;
}

} // namespace

// Quantity is a change, not a balance: with 10 stored, saving -3 leaves 7, and saving the same
// object twice applies it twice. The first save of a key stores the quantity as it is.
void TStock::GetSaveSQL(QString &sql, QVariantList &params) const
{
    sql = QStringLiteral("INSERT INTO tbStock (ID,RESID,QUANTITY,LIBNO,LASTDATE) VALUES (?,?,?,?,?) ON CONFLICT "
                         "(LIBNO,RESID) DO UPDATE SET QUANTITY=tbStock.QUANTITY+excluded.QUANTITY,"
                         "LASTDATE=excluded.LASTDATE");
    params = {IdOf(ID), Key(ResID), Quantity, Key(LibNo), TIntfDbOp::DateTimeParam(LastDate)};
}

void TProStock::GetSaveSQL(QString &sql, QVariantList &params) const
{
    sql = QStringLiteral("INSERT INTO tbProStock (ID,RESID,QUANTITY,LIBNO,PRONO,LASTDATE) VALUES (?,?,?,?,?,?) ON "
                         "CONFLICT (LIBNO,RESID,PRONO) DO UPDATE SET QUANTITY=tbProStock.QUANTITY+excluded.QUANTITY,"
                         "LASTDATE=excluded.LASTDATE");
    params = {IdOf(ID), Key(ResID), Quantity, Key(LibNo), Key(ProNo), TIntfDbOp::DateTimeParam(LastDate)};
}

// On a conflict only the quantity moves. The price, original quantity, record fields and date stay
// as first inserted, so later movements do not shift the batch's place in the batch order.
void TBatchStock::GetSaveSQL(QString &sql, QVariantList &params) const
{
    sql = QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,RESID,LIBNO,QUANTITY,ORGQTY,PRICE,RECNO,RECTYPE,"
                         "LASTDATE) VALUES (?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT (PRONO,BATCHNO,LIBNO,RESID) DO UPDATE "
                         "SET QUANTITY=tbBatchStock.QUANTITY+excluded.QUANTITY");
    // The values must stand in the order of the column list above, since they are bound by
    // position.
    params = {IdOf(ID),
              Key(ProNo),
              Key(BatchNo),
              Key(ResID),
              Key(LibNo),
              Quantity,
              OrgQty,
              Price,
              RecNo,
              RecType,
              TIntfDbOp::DateTimeParam(LastDate)};
}

// Prepares an existing table for its unique key index. The index itself marks the work as done, so
// later runs stop early. The order matters: missing keys are filled, duplicates are summed, the
// surplus rows are deleted, and only then can a unique index be created.
void TKeyedStockTable::UpgradeSchema()
{
    TIntfDbOp *db = GetDbOp();
    if (!db || !db->CanDescribeSchema())
        return;
    const QString index = KeyIndexName();
    if (db->TableIndexes(GetTableName()).contains(index, Qt::CaseInsensitive))
        return;
    const QString table = GetTableName();
    const QStringList keys = KeyColumns();
    // Keys are compared as texts: a missing value is the empty text.
    for (const QString &k : keys)
        db->ExecSQL(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + k + QStringLiteral("='' WHERE ") + k +
                        QStringLiteral(" IS NULL"),
                    true);
    // Joins each key column of the inner rows to the outer row, as in S.LIBNO=tbStock.LIBNO. An
    // equality with NULL never holds, so keys left NULL would drop out of the sum.
    QStringList match;
    for (const QString &k : keys)
        match << QStringLiteral("S.") + k + QLatin1Char('=') + table + QLatin1Char('.') + k;
    const QString groupBy = keys.join(QLatin1Char(','));
    // Rows sharing a key: the first (lowest ID) takes the sum, the others go.
    db->ExecSQL(QStringLiteral("UPDATE ") + table +
                    QStringLiteral(" SET QUANTITY=(SELECT SUM(COALESCE(S.QUANTITY,0)) FROM ") + table +
                    QStringLiteral(" S WHERE ") + match.join(QStringLiteral(" AND ")) +
                    QStringLiteral(") WHERE ID IN (SELECT MIN(ID) FROM ") + table + QStringLiteral(" GROUP BY ") +
                    groupBy + QStringLiteral(" HAVING COUNT(*)>1)"),
                true);
    // Must follow the sum, as the deleted quantities would otherwise be lost. Rows A, B and C on
    // one key with 5, 3 and NULL end as A with 8, and A keeps its other columns.
    db->ExecSQL(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ID NOT IN (SELECT MIN(ID) FROM ") +
                    table + QStringLiteral(" GROUP BY ") + groupBy + QLatin1Char(')'),
                true);
    db->ExecSQL(db->Dialect().CreateIndexSql(index, table, keys, true), true);
}

// Project and material lead, then the date and price that the batch order sorts by.
void TBatchStockTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{
        QStringLiteral("IX_tbBatchStock_ORDER"),
        {QStringLiteral("PRONO"), QStringLiteral("RESID"), QStringLiteral("LASTDATE"), QStringLiteral("PRICE")},
        false};
}

void TStockRunAccountTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_tbStockRunAccount_RECNO"), {QStringLiteral("RECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_tbStockRunAccount_RES"),
                            {QStringLiteral("RESID"), QStringLiteral("LIBNO")},
                            false}
            // the journal's own order: its first screen is read without sorting the whole journal
            << TIoIndexInfo{QStringLiteral("IX_tbStockRunAccount_DATE"),
                            {QStringLiteral("OPDATE"), QStringLiteral("RECNO")},
                            false};
}

// The project leads the second index, so it serves lookups by project alone or by project and
// material, but not by material alone.
void TProStockRunAccountTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_tbProStockRunAccount_RECNO"), {QStringLiteral("RECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_tbProStockRunAccount_PRO"),
                            {QStringLiteral("PRONO"), QStringLiteral("RESID")},
                            false}
            << TIoIndexInfo{QStringLiteral("IX_tbProStockRunAccount_DATE"),
                            {QStringLiteral("OPDATE"), QStringLiteral("RECNO")},
                            false};
}

namespace {

template <class T>
void AddIndexes(QList<TLedgerIndex> &out)
{
    // The table object is created without a database because only its names and index definitions
    // are read.
    const auto table = TIoTable::Create<T>(nullptr);
    TIoIndexInfoArray indexes;
    table->DefineIndexes(indexes);
    // The key index of a keyed table comes from its own name and column methods, so it is added
    // here as unique to complete the list.
    if constexpr (std::is_base_of_v<TKeyedStockTable, T>)
        indexes << TIoIndexInfo{table->KeyIndexName(), table->KeyColumns(), true};
    for (const TIoIndexInfo &ix : std::as_const(indexes))
        out << TLedgerIndex{table->GetTableName(), ix};
}

} // namespace

QList<TLedgerIndex> LedgerIndexes()
{
    QList<TLedgerIndex> out;
    AddIndexes<TStockTable>(out);
    AddIndexes<TProStockTable>(out);
    AddIndexes<TBatchStockTable>(out);
    AddIndexes<TStockRunAccountTable>(out);
    AddIndexes<TProStockRunAccountTable>(out);
    return out;
}

// Covers the same five tables as LedgerIndexes; a table added to one belongs in the other. The
// database must be connected, which the manager factory checks before calling.
void EnsureLedgerSchema(TIntfDbOp &db)
{
    TIoTable::Create<TStockTable>(&db)->EnsureSchema();
    TIoTable::Create<TProStockTable>(&db)->EnsureSchema();
    TIoTable::Create<TBatchStockTable>(&db)->EnsureSchema();
    TIoTable::Create<TStockRunAccountTable>(&db)->EnsureSchema();
    TIoTable::Create<TProStockRunAccountTable>(&db)->EnsureSchema();
}

} // namespace senvara::ledger
