/*
 * Finds the batches a command has overdrawn, and the documents that drew on a batch. A snapshot
 * holds the batch rows that round below zero, and comparing one read before the postings with one
 * read after them leaves the rows the command itself pushed down. Both reads must cover the same
 * projects and decimal places, or the comparison mixes unlike rows. Failed queries raise, so an
 * unreadable table can't pass for one without shortages.
 */
#include "document/DocStockGuard.h"

#include "DB/Engine/IntfDbOp.h"
#include "document/DocModules.h"
#include "document/DocPosting.h"
#include "ledger/LedgerTables.h"
#include "platform/data/DataSet.h"
#include "toolkit/GridDecimal.h"

namespace senvara::document {

QList<TBatchTaker> DocumentsTakingBatch(db::TIntfDbOp &db, const QStringList &proNos, const TBatchShortage &batch)
{
    QList<TBatchTaker> takers;
    if (proNos.isEmpty())
        return takers;
    QStringList marks;
    for (qsizetype i = 0; i < proNos.size(); ++i)
        marks << QStringLiteral("?");
    for (const TDocModuleRow &row : DocumentModules()) {
        // The table checks come before the query because a module whose tables are absent would
        // make it fail and raise.
        if (row.direction != shell::TStockDirection::Subtract || row.posting != TDocPosting::AtSave ||
            row.batchRule != TDocBatchRule::PerLine || !db.TableExists(row.HeaderTable()) ||
            !db.TableExists(row.LineTable()))
            continue;
        const QString sql = QStringLiteral("SELECT DISTINCT X.RECNO FROM (") + StoredLinesReader(row) +
                            QStringLiteral(") X WHERE X.PRONO IN (") + marks.join(QLatin1Char(',')) +
                            QStringLiteral(") AND X.LIBNO=? AND X.RESID=? AND X.BATCHNO=? ORDER BY X.RECNO");
        QVariantList params;
        for (const QString &p : proNos)
            params << p;
        // Bound values follow the order of the marks: the project numbers first, then depot,
        // material and batch.
        params << batch.LibNo << batch.ResID << batch.BatchNo;
        auto ds = db.OpenQuery(sql, params);
        if (!ds)
            throw db::EDatabaseError(QStringLiteral("读取批次的取用单据失败！"), sql);
        for (ds->First(); !ds->Eof(); ds->Next())
            takers << TBatchTaker{row.Caption(), ds->Value(0).toString()};
    }
    return takers;
}

QString BatchKey(const QString &libNo, const QString &resId, const QString &batchNo)
{
    const QString batch = batchNo.trimmed().isEmpty() ? ledger::DefaultBatchNo() : batchNo.trimmed();
    // The separator keeps neighbouring parts apart: "A" with "BC" and "AB" with "C" give different
    // keys. Upper case makes keys match whatever the case of the stored text.
    return (libNo.trimmed() + QLatin1Char('\x1f') + resId.trimmed() + QLatin1Char('\x1f') + batch).toUpper();
}

TBatchStockSnapshot TBatchStockSnapshot::Read(db::TIntfDbOp &db, const QString &proNo, int places)
{
    return Read(db, QStringList{proNo}, places);
}

TBatchStockSnapshot TBatchStockSnapshot::Read(db::TIntfDbOp &db, const QStringList &proNos, int places)
{
    TBatchStockSnapshot s;
    s.m_places = places;
    // below -half a unit of the last place: what rounds to a negative quantity
    double unit = 1;
    for (int i = 0; i < places; ++i)
        unit /= 10;
    QStringList marks;
    QVariantList params;
    for (const QString &proNo : proNos) {
        marks << QStringLiteral("?");
        params << proNo.trimmed();
    }
    // With places = 3 the unit is 0.001 and the bound -0.0005: -0.0004 isn't read, -0.0006 is and
    // rounds to -0.001.
    params << -unit / 2;
    auto ds = db.OpenQuery(QStringLiteral("SELECT PRONO, LIBNO, RESID, BATCHNO, QUANTITY FROM TBBATCHSTOCK WHERE "
                                          "PRONO IN (") +
                               marks.join(QLatin1Char(',')) + QStringLiteral(") AND QUANTITY<?"),
                           params);
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("读取批次库存失败。"));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TBatchShortage row{ds->Value(1).toString().trimmed(), ds->Value(2).toString().trimmed(),
                           ds->Value(3).toString().trimmed(), toolkit::RoundValue(places, ds->Value(4).toDouble())};
        // Tested again after rounding, so a kept row is always negative. The project leads the
        // key, which keeps the same batch in two projects apart.
        if (row.Quantity < 0)
            s.m_rows.insert(ds->Value(0).toString().trimmed().toUpper() + QLatin1Char('\x1e') +
                                BatchKey(row.LibNo, row.ResID, row.BatchNo),
                            row);
    }
    return s;
}

QList<TBatchShortage> TBatchStockSnapshot::TakenBelowZero(const TBatchStockSnapshot &after) const
{
    QList<TBatchShortage> out;
    for (auto it = after.m_rows.constBegin(); it != after.m_rows.constEnd(); ++it) {
        const auto before = m_rows.constFind(it.key());
        // A batch going from -2 to -5 is listed with -5; one going from -5 to -2, or staying at
        // -5, isn't.
        if (before == m_rows.constEnd() || it->Quantity < before->Quantity)
            out << *it;
    }
    // The hash has no fixed order, so sorting gives a stable list.
    std::sort(out.begin(), out.end(), [](const TBatchShortage &a, const TBatchShortage &b) {
        return std::tie(a.ResID, a.LibNo, a.BatchNo) < std::tie(b.ResID, b.LibNo, b.BatchNo);
    });
    return out;
}

} // namespace senvara::document
