#include "document/DocStockGuard.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "ledger/LedgerTables.h"
#include "toolkit/GridDecimal.h"

namespace senvara::document {

QString BatchKey(const QString &libNo, const QString &resId, const QString &batchNo)
{
    const QString batch = batchNo.trimmed().isEmpty() ? ledger::DefaultBatchNo() : batchNo.trimmed();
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
        if (before == m_rows.constEnd() || it->Quantity < before->Quantity)
            out << *it;
    }
    std::sort(out.begin(), out.end(), [](const TBatchShortage &a, const TBatchShortage &b) {
        return std::tie(a.ResID, a.LibNo, a.BatchNo) < std::tie(b.ResID, b.LibNo, b.BatchNo);
    });
    return out;
}

} // namespace senvara::document
