#include "support/LedgerCheck.h"

#include "DB/Engine/IntfDbOp.h"
#include "stock/ledger/StockRecalc.h"

#include <QMap>
#include <QStringList>
#include <cmath>

namespace testenv {

using senvara::db::EDatabaseError;
using senvara::db::TIntfDbOp;

namespace {

using TRows = QMap<QString, double>; // key -> quantity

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

bool Zero(double v)
{
    return std::abs(v) < 1e-7;
}

QList<TRows> Snapshot(TIntfDbOp &db)
{
    QList<TRows> all;
    for (const TLedgerView &v : Views()) {
        TRows rows;
        const QStringList keys = v.keyColumns.split(QLatin1Char(','));
        auto ds =
            db.OpenQuery(QStringLiteral("SELECT ") + v.keyColumns + QStringLiteral(",SUM(") + v.quantity +
                             QStringLiteral(") AS QTY FROM ") + v.table + QStringLiteral(" GROUP BY ") + v.keyColumns,
                         {}, {{QStringLiteral("QTY"), senvara::platform::TFieldType::Float}});
        if (!ds)
            throw EDatabaseError(QStringLiteral("cannot read ") + v.table);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList key;
            for (int i = 0; i < keys.size(); ++i)
                key << ds->Value(i).toString();
            const double q = ds->Value(int(keys.size())).toDouble();
            if (!Zero(q))
                rows.insert(key.join(QStringLiteral(" | ")), q);
        }
        all << rows;
    }
    return all;
}

} // namespace

QString LedgerDifferences(TIntfDbOp &db)
{
    if (db.InTransaction())
        return QStringLiteral("the ledger check needs a database outside any transaction");
    QList<TRows> stored;
    QList<TRows> derived;
    try {
        stored = Snapshot(db);
        db.BeginTrans();
        senvara::ledger::ReplayLedger(db, QString(), {});
        derived = Snapshot(db);
        senvara::ledger::RollbackQuietly(db);
    } catch (const EDatabaseError &e) {
        senvara::ledger::RollbackQuietly(db);
        return QStringLiteral("the ledger check could not run: ") + e.message();
    }
    QStringList lines;
    for (int t = 0; t < Views().size(); ++t) {
        QStringList keys = stored[t].keys() + derived[t].keys();
        keys.removeDuplicates();
        keys.sort();
        for (const QString &key : std::as_const(keys)) {
            const double a = stored[t].value(key);
            const double b = derived[t].value(key);
            if (std::abs(a - b) > 1e-6 * std::max(1.0, std::abs(b)))
                lines << QStringLiteral("%1 [%2]: stored %3, recalculated %4")
                             .arg(Views()[t].table, key, QString::number(a, 'g', 15), QString::number(b, 'g', 15));
        }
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
