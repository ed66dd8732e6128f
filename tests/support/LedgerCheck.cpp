/*
 * Compares the stored stock ledger with a fresh recalculation and describes each difference in a
 * line of text. LedgerDifferences replays into scratch tables inside a transaction, runs the
 * comparisons there and rolls back. Quantities are compared for all five tables, prices, dates and
 * starting quantities for batches, and first and last days for the journals. The comparisons are
 * done in SQL, so only differing rows are fetched. LedgerMatchesDocuments turns the text into a
 * test result, where empty text means a match.
 */
#include "support/LedgerCheck.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "ledger/StockRecalc.h"

#include <QStringList>

namespace testenv {

using senvara::db::EDatabaseError;
using senvara::db::TIntfDbOp;

namespace {

// keyColumns is split at bare commas and also pasted into the SQL as it stands, so it takes no
// spaces. Its order is the order of the key in the report.
struct TLedgerView {
    QString table;
    QString keyColumns;
    QString quantity;
    bool journal = false; // rows are movements, dated by OPDATE
};

// The order is binding: LedgerDifferences pairs entry t with entry t of its list of scratch
// tables, so a new or moved entry must be matched there.
const QList<TLedgerView> &Views()
{
    static const QList<TLedgerView> views{
        {QStringLiteral("tbStock"), QStringLiteral("LIBNO,RESID"), QStringLiteral("QUANTITY")},
        {QStringLiteral("tbProStock"), QStringLiteral("PRONO,LIBNO,RESID"), QStringLiteral("QUANTITY")},
        {QStringLiteral("tbBatchStock"), QStringLiteral("PRONO,BATCHNO,LIBNO,RESID"), QStringLiteral("QUANTITY")},
        {QStringLiteral("tbProStockRunAccount"), QStringLiteral("PRONO,LIBNO,RESID,RECNO,RECKIND"),
         QStringLiteral("QUANTITY"), true},
        {QStringLiteral("tbStockRunAccount"), QStringLiteral("PRONO,LIBNO,RESID,RECNO,RECKIND"),
         QStringLiteral("QUANTITY"), true},
    };
    return views;
}

// Fifteen digits hide binary rounding in the report: 0.1 + 0.2 prints as 0.3. The comparison
// itself is already done in SQL.
QString Number(const QVariant &v)
{
    return QString::number(v.toDouble(), 'g', 15);
}

// Takes the first columns of the row, so each query here must select its key columns first.
QString KeyOf(const senvara::platform::TDataSet &ds, int keys)
{
    QStringList key;
    for (int i = 0; i < keys; ++i)
        key << ds.Value(i).toString();
    return key.join(QStringLiteral(" | "));
}

// The rows of one table whose quantity differs between the ledger and the recalculation written to scratch,
// summed per key on both sides in one set-based query (a sum below 1e-7 counts as no row).
QStringList Differences(TIntfDbOp &db, const TLedgerView &v, const QString &scratch)
{
    const QStringList keys = v.keyColumns.split(QLatin1Char(','));
    QStringList keyExprs;
    // A NULL key part and an empty one fall into the same group, so they do not show up as two
    // differing rows.
    for (const QString &k : keys)
        keyExprs << QStringLiteral("COALESCE(%1,'') AS %1").arg(k);
    // A remainder such as 1e-9 left by adding and subtracting becomes 0 and so equals a row that
    // is missing on the other side.
    const QString stored = QStringLiteral("CASE WHEN ABS(SUM(S))<1e-7 THEN 0 ELSE SUM(S) END");
    const QString derived = QStringLiteral("CASE WHEN ABS(SUM(D))<1e-7 THEN 0 ELSE SUM(D) END");
    // Ledger rows put their quantity in S and 0 in D, scratch rows the reverse, and the grouping
    // brings them together. A key held by one side only therefore still appears, with 0 for the
    // other: 5 against no row reads "stored 5, recalculated 0". The tolerance is 1e-6 of the
    // recalculated sum when that exceeds 1, otherwise 1e-6 itself, so 2000 allows 0.002 and 0.5
    // allows 0.000001.
    const QString sql =
        QStringLiteral("SELECT ") + v.keyColumns + QLatin1Char(',') + stored + QStringLiteral(" AS A,") + derived +
        QStringLiteral(" AS B FROM (SELECT ") + keyExprs.join(QLatin1Char(',')) + QLatin1Char(',') + v.quantity +
        QStringLiteral(" AS S,0 AS D FROM ") + v.table + QStringLiteral(" UNION ALL SELECT ") +
        keyExprs.join(QLatin1Char(',')) + QStringLiteral(",0 AS S,") + v.quantity + QStringLiteral(" AS D FROM ") +
        scratch + QStringLiteral(") U GROUP BY ") + v.keyColumns + QStringLiteral(" HAVING ABS(") + stored +
        QLatin1Char('-') + derived + QStringLiteral(")>1e-6*(CASE WHEN ABS(") + derived +
        QStringLiteral(")>1 THEN ABS(") + derived + QStringLiteral(") ELSE 1 END) ORDER BY ") + v.keyColumns;
    // A and B are computed columns without a declared type in SQLite, so their type is given here.
    auto ds = db.OpenQuery(sql, {},
                           {{QStringLiteral("A"), senvara::platform::TFieldType::Float},
                            {QStringLiteral("B"), senvara::platform::TFieldType::Float}});
    // An empty list would read as a match, so a query that gave no data set has to stop the check.
    if (!ds)
        throw EDatabaseError(QStringLiteral("cannot compare ") + v.table);
    QStringList lines;
    const int n = int(keys.size());
    for (ds->First(); !ds->Eof(); ds->Next())
        lines << QStringLiteral("%1 [%2]: stored %3, recalculated %4")
                     .arg(v.table, KeyOf(*ds, n), Number(ds->Value(n)), Number(ds->Value(n + 1)));
    return lines;
}

// The batches both sides hold whose price, date (to the second) or starting quantity differ: what the movement
// that created a batch gave it, and the batch order reads.
QStringList BatchOriginDifferences(TIntfDbOp &db, const QString &scratch)
{
    // The inner join leaves out batches that only one side holds; Differences reports those
    // through their quantity.
    const senvara::platform::TSqlDialect &d = db.Dialect();
    const QStringList keys{QStringLiteral("PRONO"), QStringLiteral("BATCHNO"), QStringLiteral("LIBNO"),
                           QStringLiteral("RESID")};
    struct TNumber {
        QString column, name;
    };
    const QList<TNumber> numbers{{QStringLiteral("PRICE"), QStringLiteral("price")},
                                 {QStringLiteral("ORGQTY"), QStringLiteral("starting quantity")}};
    QStringList join, select, differs;
    for (const QString &k : keys) {
        join << QStringLiteral("COALESCE(S.%1,'')=COALESCE(D.%1,'')").arg(k);
        select << QStringLiteral("S.") + k;
    }
    senvara::db::TFieldTypeHints hints;
    for (const TNumber &n : numbers) {
        // Each number gives a stored and a recalculated column side by side, and the reading loop
        // below counts on that order. A missing value counts as 0.
        select << QStringLiteral("COALESCE(S.%1,0) AS S%1,COALESCE(D.%1,0) AS D%1").arg(n.column);
        // Tighter than the limit for summed quantities: a recalculated price of 250 allows a
        // difference of 0.00000025.
        differs << QStringLiteral("ABS(COALESCE(S.%1,0)-COALESCE(D.%1,0))>1e-9*(CASE WHEN ABS(COALESCE(D.%1,0))>1 "
                                  "THEN ABS(D.%1) ELSE 1 END)")
                       .arg(n.column);
        hints.insert(QStringLiteral("S") + n.column, senvara::platform::TFieldType::Float);
        hints.insert(QStringLiteral("D") + n.column, senvara::platform::TFieldType::Float);
    }
    // Dates are compared as text, and a missing date becomes empty text, since a comparison with
    // NULL would never select the row.
    const auto dated = [&d](const QString &column) -> QString {
        return QStringLiteral("COALESCE(") + d.DateTimeToTextExpr(column) + QStringLiteral(",'')");
    };
    select << dated(QStringLiteral("S.LASTDATE")) + QStringLiteral(" AS SLASTDATE,") +
                  dated(QStringLiteral("D.LASTDATE")) + QStringLiteral(" AS DLASTDATE");
    differs << dated(QStringLiteral("S.LASTDATE")) + QStringLiteral("<>") + dated(QStringLiteral("D.LASTDATE"));
    // One differing column is enough to select a batch. The first entries of select are the plain
    // key columns, so they serve for the ORDER BY too.
    const QString sql =
        QStringLiteral("SELECT ") + select.join(QLatin1Char(',')) + QStringLiteral(" FROM tbBatchStock S JOIN ") +
        scratch + QStringLiteral(" D ON ") + join.join(QStringLiteral(" AND ")) + QStringLiteral(" WHERE ") +
        differs.join(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY ") +
        QStringList(select.mid(0, keys.size())).join(QLatin1Char(','));
    auto ds = db.OpenQuery(sql, {}, hints);
    if (!ds)
        throw EDatabaseError(QStringLiteral("cannot compare the origins of the batches"));
    QStringList lines;
    const int n = int(keys.size());
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList what;
        for (int i = 0; i < numbers.size(); ++i) {
            const double stored = ds->Value(n + 2 * i).toDouble(), derived = ds->Value(n + 2 * i + 1).toDouble();
            // The row may have been selected for another column, so each pair is looked at again.
            // This test is exact, and a difference within the tolerance is listed too; 17 digits
            // make two unequal doubles print differently.
            if (stored != derived)
                what << QStringLiteral("%1 stored %2, recalculated %3")
                            .arg(numbers[i].name, QString::number(stored, 'g', 17), QString::number(derived, 'g', 17));
        }
        // With four keys and two numbers the dates stand in columns 8 and 9.
        const int date = n + 2 * int(numbers.size());
        if (ds->Value(date).toString() != ds->Value(date + 1).toString())
            what << QStringLiteral("date stored %1, recalculated %2")
                        .arg(ds->Value(date).toString(), ds->Value(date + 1).toString());
        lines << QStringLiteral("tbBatchStock [%1]: %2").arg(KeyOf(*ds, n), what.join(QStringLiteral("; ")));
    }
    return lines;
}

// The journal groups that both sides hold with a sum other than 0 whose first or last day differ.
QStringList JournalDateDifferences(TIntfDbOp &db, const TLedgerView &v, const QString &scratch)
{
    const senvara::platform::TSqlDialect &d = db.Dialect();
    const QStringList keys = v.keyColumns.split(QLatin1Char(','));
    QStringList keyExprs;
    for (const QString &k : keys)
        keyExprs << QStringLiteral("COALESCE(%1,'') AS %1").arg(k);
    // A row without a date counts as '-', so it takes part in MIN and MAX, which would skip a
    // NULL.
    const QString day =
        QStringLiteral("COALESCE(") + d.DateToTextExpr(QStringLiteral("OPDATE")) + QStringLiteral(",'-')");
    // Each half of the union leaves the other side's day NULL, and MIN and MAX skip it, so SMIN
    // and SMAX come from ledger rows and DMIN and DMAX from scratch rows. Groups whose sum is
    // about 0 on either side are left out, which also drops keys held by one side only.
    const QString sql =
        QStringLiteral("SELECT ") + v.keyColumns +
        QStringLiteral(",MIN(SD) AS SMIN,MAX(SD) AS SMAX,MIN(DD) AS DMIN,MAX(DD) AS DMAX FROM (SELECT ") +
        keyExprs.join(QLatin1Char(',')) + QStringLiteral(",QUANTITY AS S,0 AS D,") + day +
        QStringLiteral(" AS SD,CAST(NULL AS VARCHAR(10)) AS DD FROM ") + v.table +
        QStringLiteral(" UNION ALL SELECT ") + keyExprs.join(QLatin1Char(',')) +
        QStringLiteral(",0 AS S,QUANTITY AS D,CAST(NULL AS VARCHAR(10)) AS SD,") + day +
        QStringLiteral(" AS DD FROM ") + scratch + QStringLiteral(") U GROUP BY ") + v.keyColumns +
        QStringLiteral(" HAVING ABS(SUM(S))>=1e-7 AND ABS(SUM(D))>=1e-7 AND (MIN(SD)<>MIN(DD) OR MAX(SD)<>MAX(DD)) "
                       "ORDER BY ") +
        v.keyColumns;
    auto ds = db.OpenQuery(sql);
    if (!ds)
        throw EDatabaseError(QStringLiteral("cannot compare the dates of ") + v.table);
    QStringList lines;
    const int n = int(keys.size());
    // Shows a single day once and otherwise both ends, as first..last.
    const auto span = [&ds](int i) -> QString {
        const QString first = ds->Value(i).toString(), last = ds->Value(i + 1).toString();
        return first == last ? first : first + QStringLiteral("..") + last;
    };
    for (ds->First(); !ds->Eof(); ds->Next())
        lines << QStringLiteral("%1 [%2]: dated %3, recalculated %4").arg(v.table, KeyOf(*ds, n), span(n), span(n + 2));
    return lines;
}

} // namespace

// Returns empty text only when the check ran and found nothing. A check that could not run also
// returns text, so it cannot pass for a match.
QString LedgerDifferences(TIntfDbOp &db)
{
    // The check ends with a rollback, which would also discard the uncommitted work of a caller
    // already in a transaction.
    if (db.InTransaction())
        return QStringLiteral("the ledger check needs a database outside any transaction");
    // The recalculation goes to the session's scratch tables inside a transaction that is rolled back, and is
    // compared there with the ledger as it stands: the ledger is never written, locked or reindexed.
    QStringList lines;
    try {
        // Prepared before the transaction begins, so the rollback is left with only the replayed
        // rows to take back.
        const senvara::ledger::TLedgerTargets scratch = senvara::ledger::EnsureScratchLedger(db);
        const QStringList scratchTables{scratch.Stock, scratch.ProStock, scratch.BatchStock, scratch.ProStockRunAccount,
                                        scratch.StockRunAccount};
        db.BeginTrans();
        senvara::ledger::ReplayLedgerInto(db, scratch, QString());
        for (int t = 0; t < Views().size(); ++t)
            lines << Differences(db, Views()[t], scratchTables[t]);
        lines << BatchOriginDifferences(db, scratch.BatchStock);
        // Only the journals have OPDATE, the column this comparison reads.
        for (int t = 0; t < Views().size(); ++t)
            if (Views()[t].journal)
                lines << JournalDateDifferences(db, Views()[t], scratchTables[t]);
        // Comes after the last comparison, because the replayed rows exist only until the
        // rollback.
        senvara::ledger::RollbackQuietly(db);
    } catch (const EDatabaseError &e) {
        // Differences collected before the error are dropped, as an unfinished list could be taken
        // for the whole result.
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
