#include "stock/out/SupplierBatches.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/UiGuard.h"
#include "platform/data/DataSet.h"
#include "toolkit/GridDecimal.h"

#include <QHash>
#include <QSet>
#include <QStringList>

using namespace senvara::db;
using namespace senvara::platform;
using senvara::toolkit::RoundValue;

namespace senvara::out {

namespace {

QString Key(const QString &resId, const QString &libNo, const QString &batchNo)
{
    return resId + QLatin1Char('\x1f') + libNo + QLatin1Char('\x1f') + batchNo;
}

} // namespace

TSupplierBatchCheck CheckReturnSupplierBatches(TIntfDbOp &db, const QString &proNo, const QString &supplierId,
                                               QVector<TSplitLine> &lines)
{
    TSupplierBatchCheck result;
    QStringList materials;
    QSet<QString> seen;
    for (const TSplitLine &l : lines)
        if (!l.ResID.isEmpty() && !seen.contains(l.ResID)) {
            seen.insert(l.ResID);
            materials << l.ResID;
        }
    // One query for every line: the project's batch stock of the lines' materials whose batch a stock-in of
    // this supplier made.
    QHash<QString, double> remainder;
    if (!materials.isEmpty()) {
        QStringList marks;
        QVariantList params{proNo, supplierId};
        for (const QString &m : materials) {
            marks << QStringLiteral("?");
            params << m;
        }
        std::unique_ptr<TDataSet> ds = db.OpenQuery(
            QStringLiteral("SELECT B.RESID, B.LIBNO, B.BATCHNO, SUM(B.QUANTITY) AS QUANTITY FROM TBBATCHSTOCK B "
                           "WHERE B.PRONO=? AND EXISTS (SELECT 1 FROM TBINLIB A WHERE A.BATCHNO=B.BATCHNO AND "
                           "A.SUPPLIERSID=?) AND B.RESID IN (") +
                marks.join(QLatin1Char(',')) + QStringLiteral(") GROUP BY B.RESID, B.LIBNO, B.BATCHNO"),
            params);
        if (!ds)
            RaiseError(QStringLiteral("退货批次查询失败，不能保存！"));
        for (ds->First(); !ds->Eof(); ds->Next())
            remainder.insert(Key(ds->FieldByName(QStringLiteral("RESID")).AsString(),
                                 ds->FieldByName(QStringLiteral("LIBNO")).AsString(),
                                 ds->FieldByName(QStringLiteral("BATCHNO")).AsString()),
                             ds->FieldByName(QStringLiteral("QUANTITY")).AsFloat());
    }
    for (TSplitLine &line : lines) {
        const double need = line.Need();
        if (RoundValue(5, need) <= 0)
            continue;
        line.Flag = QStringLiteral("0");
        const auto it = remainder.find(Key(line.ResID, line.LibNo, line.BatchNo));
        if (it == remainder.end()) {
            line.Flag = QStringLiteral("2");
            result.OtherSupplier = true;
        } else if (RoundValue(5, *it) < RoundValue(5, need)) {
            line.Flag = QStringLiteral("1");
            result.OverStock = true;
        } else {
            *it -= need;
        }
    }
    return result;
}

} // namespace senvara::out
