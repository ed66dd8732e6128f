#include "support/LedgerCheck.h"

#include "DB/Engine/IntfDbOp.h"
#include "stock/ledger/StockRecalc.h"

#include <QStringList>

namespace testenv {

using senvara::db::EDatabaseError;
using senvara::db::TIntfDbOp;

namespace {

struct TLedgerView {
    QString table;
    QString keyColumns;
    QString quantity;
};

const QList<TLedgerView> &Views()
{
    static const QList<TLedgerView> views{
        {QStringLiteral("tbStock"), QStringLiteral("LIBNO,RESID"), QStringLiteral("QUANTITY")},
        {QStringLiteral("tbProStock"), QStringLiteral("PRONO,LIBNO,RESID"), QStringLiteral("QUANTITY")},
        {QStringLiteral("tbBatchStock"), QStringLiteral("PRONO,BATCHNO,LIBNO,RESID"), QStringLiteral("QUANTITY")},
        {QStringLiteral("tbProStockRunAccount"), QStringLiteral("PRONO,LIBNO,RESID,RECNO,RECKIND"),
         QStringLiteral("QUANTITY")},
        {QStringLiteral("tbStockRunAccount"), QStringLiteral("PRONO,LIBNO,RESID,RECNO,RECKIND"),
         QStringLiteral("QUANTITY")},
    };
    return views;
}

// The rows of one table whose quantity differs between the ledger and the recalculation written to scratch,
// summed per key on both sides in one set-based query (a sum below 1e-7 counts as no row).
QStringList Differences(TIntfDbOp &db, const TLedgerView &v, const QString &scratch)
{
    const QStringList keys = v.keyColumns.split(QLatin1Char(','));
    QStringList keyExprs;
    for (const QString &k : keys)
        keyExprs << QStringLiteral("COALESCE(%1,'') AS %1").arg(k);
    const QString stored = QStringLiteral("CASE WHEN ABS(SUM(S))<1e-7 THEN 0 ELSE SUM(S) END");
    const QString derived = QStringLiteral("CASE WHEN ABS(SUM(D))<1e-7 THEN 0 ELSE SUM(D) END");
    const QString sql =
        QStringLiteral("SELECT ") + v.keyColumns + QLatin1Char(',') + stored + QStringLiteral(" AS A,") + derived +
        QStringLiteral(" AS B FROM (SELECT ") + keyExprs.join(QLatin1Char(',')) + QLatin1Char(',') + v.quantity +
        QStringLiteral(" AS S,0 AS D FROM ") + v.table + QStringLiteral(" UNION ALL SELECT ") +
        keyExprs.join(QLatin1Char(',')) + QStringLiteral(",0 AS S,") + v.quantity + QStringLiteral(" AS D FROM ") +
        scratch + QStringLiteral(") U GROUP BY ") + v.keyColumns + QStringLiteral(" HAVING ABS(") + stored +
        QLatin1Char('-') + derived + QStringLiteral(")>1e-6*(CASE WHEN ABS(") + derived +
        QStringLiteral(")>1 THEN ABS(") + derived + QStringLiteral(") ELSE 1 END) ORDER BY ") + v.keyColumns;
    auto ds = db.OpenQuery(sql, {},
                           {{QStringLiteral("A"), senvara::platform::TFieldType::Float},
                            {QStringLiteral("B"), senvara::platform::TFieldType::Float}});
    if (!ds)
        throw EDatabaseError(QStringLiteral("cannot compare ") + v.table);
    QStringList lines;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList key;
        for (int i = 0; i < keys.size(); ++i)
            key << ds->Value(i).toString();
        lines << QStringLiteral("%1 [%2]: stored %3, recalculated %4")
                     .arg(v.table, key.join(QStringLiteral(" | ")),
                          QString::number(ds->Value(int(keys.size())).toDouble(), 'g', 15),
                          QString::number(ds->Value(int(keys.size()) + 1).toDouble(), 'g', 15));
    }
    return lines;
}

} // namespace

QString LedgerDifferences(TIntfDbOp &db)
{
    if (db.InTransaction())
        return QStringLiteral("the ledger check needs a database outside any transaction");
    // The recalculation goes to the session's scratch tables inside a transaction that is rolled back, and is
    // compared there with the ledger as it stands: the ledger is never written, locked or reindexed.
    QStringList lines;
    try {
        const senvara::ledger::TLedgerTargets scratch = senvara::ledger::EnsureScratchLedger(db);
        const QStringList scratchTables{scratch.Stock, scratch.ProStock, scratch.BatchStock, scratch.ProStockRunAccount,
                                        scratch.StockRunAccount};
        db.BeginTrans();
        senvara::ledger::ReplayLedgerInto(db, scratch, QString());
        for (int t = 0; t < Views().size(); ++t)
            lines << Differences(db, Views()[t], scratchTables[t]);
        senvara::ledger::RollbackQuietly(db);
    } catch (const EDatabaseError &e) {
        senvara::ledger::RollbackQuietly(db);
        return QStringLiteral("the ledger check could not run: ") + e.message();
    }
    return lines.join(QLatin1Char('\n'));
}

::testing::AssertionResult LedgerMatchesDocuments(TIntfDbOp &db)
{
    const QString differences = LedgerDifferences(db);
    if (differences.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the stock ledger differs from the recalculation:\n"
                                         << differences.toStdString();
}

} // namespace testenv
