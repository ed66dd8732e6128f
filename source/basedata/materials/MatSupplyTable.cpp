#include "basedata/materials/MatSupplyTable.h"

#include "platform/data/SqlDialect.h"

using namespace senvara::platform;
using namespace senvara::db;

namespace senvara::materials {

namespace {
const char *const kLineKey = "UX_tbMatSupplyDetail_Line";
}

void TMatSupplyDetail::GetSaveSQL(QString &sql, QVariantList &params) const
{
    // The conflict target names the partial unique index, so rows entered by hand (no line) never collide.
    sql = QStringLiteral(
        "INSERT INTO tbMatSupplyDetail (ID,RESID,SUPPLYID,PRICE,QUANTITY,LASTDATE,LEVELINFO,REMARK,BRAND,PRONO,"
        "PLACE,RECDETAILID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?) "
        "ON CONFLICT (RESID,RECDETAILID) WHERE RECDETAILID<>'' DO UPDATE SET SUPPLYID=excluded.SUPPLYID,"
        "PRICE=excluded.PRICE,QUANTITY=excluded.QUANTITY,LASTDATE=excluded.LASTDATE,LEVELINFO=excluded.LEVELINFO,"
        "REMARK=excluded.REMARK,BRAND=excluded.BRAND");
    // The date is stored as a day, prices and quantities as numbers.
    const QDateTime day = LASTDATE.isValid() ? LASTDATE.date().startOfDay() : QDateTime();
    params = {ID,        RESID,  SUPPLYID, Price, Quantity, TSqlDialect::DateTimeParam(day),
              LEVELINFO, REMARK, Brand,    ProNo, Place,    RecDetailID};
}

void TMatSupplyDetailTable::UpgradeSchema()
{
    TIntfDbOp *db = GetDbOp();
    if (!db || !db->CanDescribeSchema())
        return;
    if (db->TableIndexes(GetTableName()).contains(QString::fromLatin1(kLineKey), Qt::CaseInsensitive))
        return;
    try {
        db->ExecSQL(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ") + QString::fromLatin1(kLineKey) +
                        QStringLiteral(" ON tbMatSupplyDetail (RESID,RECDETAILID) WHERE RECDETAILID<>''"),
                    true);
    } catch (const EDatabaseError &e) {
        // Rows from before the key that name one line twice: saving such a line reports the failure.
        qWarning("supply records: unique key not made: %s", qPrintable(e.message()));
    }
}

} // namespace senvara::materials
