/*
 * Sets one unit price for a material's batch in the tables that hold it, then does the same for
 * the batches it became when transferred. AdjustBatchPrice works through a queue: SetPrice updates
 * the listed tables for one batch, a query finds the transfers in that answer it, and the batch
 * numbers received there join the queue. Tables and columns are checked before use, so a database
 * without some of them is still handled.
 */
#include "stock/count/BatchPrice.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"

#include <QSet>

using namespace senvara::db;

namespace senvara::count {

namespace {

struct TPriceColumn {
    const char *table;
    const char *column;
};

// Where a batch's unit price is stored.
constexpr TPriceColumn kPriceColumns[] = {
    {"TBINLIBDETAIL", "PRICE"},    {"TBOUTLIBDETAIL", "PRICE"}, {"TBALLOCATIONDETAIL", "PRICE"},
    {"TBCHECKDETAIL", "AVGPRICE"}, {"TBCHECKSHARE", "PRICE"},   {"TBMATREGDETAIL", "PRICE"},
    {"TBBATCHSTOCK", "PRICE"},
};

bool HasColumns(TIntfDbOp &db, const QString &table, const QStringList &columns)
{
    if (!db.TableExists(table))
        return false;
    const QStringList have = db.TableColumns(table);
    for (const QString &c : columns)
        if (!have.contains(c.toUpper()))
            return false;
    return true;
}

void SetPrice(TIntfDbOp &db, const QString &resId, const QString &batchNo, double price)
{
    for (const TPriceColumn &pc : kPriceColumns) {
        const QString table = QLatin1String(pc.table);
        const QString column = QLatin1String(pc.column);
        // The UPDATE names all three columns, so a table lacking one of them is passed over
        // instead of failing the statement.
        if (!HasColumns(db, table, {column, QStringLiteral("RESID"), QStringLiteral("BATCHNO")}))
            continue;
        db.ExecSQL(QStringLiteral("UPDATE %1 SET %2=? WHERE RESID=? AND BATCHNO=?").arg(table, column),
                   QVariantList{price, resId, batchNo});
    }
}

} // namespace

QStringList AdjustBatchPrice(TIntfDbOp &db, const QString &resId, const QString &batchNo, double price)
{
    QStringList done;
    QSet<QString> seen;
    QStringList pending{batchNo};
    // The transfer chain: transfers in (RECKIND 2) that answer transfers which carried the material and batch.
    const bool chain =
        HasColumns(db, QStringLiteral("TBALLOCATION"), {QStringLiteral("ALLOCATIONNO"), QStringLiteral("RECKIND")}) &&
        HasColumns(db, QStringLiteral("TBALLOCATIONDETAIL"),
                   {QStringLiteral("ALLOCATIONNO"), QStringLiteral("RESID"), QStringLiteral("BATCHNO"),
                    QStringLiteral("PRICE")});
    // Stays empty when the chain can't be followed; then just the given batch is priced. A
    // RELATIONNO on the transfer itself is preferred to one on its lines.
    QString relation;
    if (chain) {
        if (db.TableColumns(QStringLiteral("TBALLOCATION")).contains(QStringLiteral("RELATIONNO")))
            relation = QStringLiteral("B.RELATIONNO");
        else if (db.TableColumns(QStringLiteral("TBALLOCATIONDETAIL")).contains(QStringLiteral("RELATIONNO")))
            relation = QStringLiteral("A.RELATIONNO");
    }
    while (!pending.isEmpty()) {
        const QString batch = pending.takeFirst();
        // A batch can be queued twice before its turn comes, so the check made when adding is not
        // enough. A blank batch number is dropped here too.
        if (batch.isEmpty() || seen.contains(batch))
            continue;
        seen.insert(batch);
        done << batch;
        SetPrice(db, resId, batch, price);
        if (relation.isEmpty())
            continue;
        // The inner query takes the relation numbers of transfers that carried this batch; the
        // outer one keeps those that are transfers in. If batch 7 was received as 12, the result
        // holds 12 and a later round prices it.
        const QString sql =
            QStringLiteral("SELECT DISTINCT A.ALLOCATIONNO,A.BATCHNO FROM TBALLOCATIONDETAIL A,TBALLOCATION B "
                           "WHERE B.RECKIND=2 AND A.ALLOCATIONNO=B.ALLOCATIONNO AND A.RESID=? AND "
                           "A.ALLOCATIONNO IN (SELECT %1 FROM TBALLOCATIONDETAIL A,TBALLOCATION B WHERE "
                           "A.ALLOCATIONNO=B.ALLOCATIONNO AND A.RESID=? AND A.BATCHNO=?)")
                .arg(relation);
        auto rows = db.OpenQuery(sql, {resId, resId, batch});
        if (!rows)
            throw EDatabaseError(QStringLiteral("查询调拨批次失败！"), sql);
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString allocationNo = rows->Value(QStringLiteral("ALLOCATIONNO")).toString();
            db.ExecSQL(QStringLiteral("UPDATE TBALLOCATIONDETAIL SET PRICE=? WHERE ALLOCATIONNO=? AND RESID=?"),
                       QVariantList{price, allocationNo, resId});
            const QString received = rows->Value(QStringLiteral("BATCHNO")).toString().trimmed();
            if (!received.isEmpty() && !seen.contains(received))
                pending << received;
        }
    }
    return done;
}

} // namespace senvara::count
