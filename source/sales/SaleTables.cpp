#include "sales/SaleTables.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/SchemaWiden.h"

using namespace senvara::db;

namespace senvara::sales {

void TSaleTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("UX_TBSALE_RECNO"), {QStringLiteral("RECNO")}, true}
            << TIoIndexInfo{
                   QStringLiteral("IX_TBSALE_PRONO"), {QStringLiteral("PRONO"), QStringLiteral("KIND")}, false};
}

void TSaleTable::UpgradeSchema()
{
    if (m_dbOp)
        WidenTextColumns(*m_dbOp, GetTableName(),
                         {{QStringLiteral("REMARK"), 1000},
                          {QStringLiteral("HANDLED"), 50},
                          {QStringLiteral("SALER"), 50},
                          {QStringLiteral("FILELIST"), 5000}});
}

void TSaleDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBSALEDETAIL_RECNO"), {QStringLiteral("RECNO")}, false};
}

void TSaleDetailTable::UpgradeSchema()
{
    if (!m_dbOp)
        return;
    WidenTextColumns(*m_dbOp, GetTableName(),
                     {{QStringLiteral("REMARK"), 500},
                      {QStringLiteral("BRAND"), 50},
                      {QStringLiteral("LIBNO"), 50},
                      {QStringLiteral("BATCHNO"), 50}});
    // The purchase price of the returns written before returns kept it is stored once: the index made after the
    // repair marks it done, so a line that costs 0 keeps its 0 however its batch is valued later. A repair that
    // cannot run now is tried again at the next start (the lines keep their 0 until then).
    const QString table = GetTableName();
    if (!m_dbOp->CanDescribeSchema() ||
        m_dbOp->TableIndexes(table).contains(kPurchasePricesStoredIndex, Qt::CaseInsensitive))
        return;
    try {
        if (StoreMissingPurchasePrices(*m_dbOp))
            m_dbOp->ExecSQL(m_dbOp->Dialect().CreateIndexSql(kPurchasePricesStoredIndex, table,
                                                             {QStringLiteral("RESID"), QStringLiteral("BATCHNO")},
                                                             false),
                            true);
    } catch (const EDatabaseError &) {}
}

bool StoreMissingPurchasePrices(TIntfDbOp &db)
{
    if (!db.TableExists(QStringLiteral("tbSale")) || !db.TableExists(QStringLiteral("tbBatchStock")))
        return true;
    // the batch row of the line's project, material and batch; the one in the line's depot first
    const QString batch = QStringLiteral(
        "FROM tbBatchStock S JOIN tbSale A ON A.PRONO=S.PRONO WHERE A.RECNO=tbSaleDetail.RECNO AND A.KIND=2 AND "
        "S.RESID=tbSaleDetail.RESID AND S.BATCHNO=tbSaleDetail.BATCHNO");
    const QString price = QStringLiteral("(SELECT S.PRICE %1%2 ORDER BY S.LASTDATE LIMIT 1)").arg(batch);
    return db.ExecSQL(
        QStringLiteral("UPDATE tbSaleDetail SET ORGPRICE=COALESCE(%1,%2) WHERE COALESCE(ORGPRICE,0)=0 "
                       "AND COALESCE(BATCHNO,'')<>'' AND EXISTS (SELECT 1 %3)")
            .arg(price.arg(QStringLiteral(" AND S.LIBNO=tbSaleDetail.LIBNO")), price.arg(QString()), batch));
}

void TSaleFeeTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBSALEFEE_RECNO"), {QStringLiteral("RECNO")}, false};
}

void TSaleFeeTable::UpgradeSchema()
{
    if (m_dbOp)
        WidenTextColumns(*m_dbOp, GetTableName(), {{QStringLiteral("REMARK"), 500}});
}

void EnsureSaleTables(TIntfDbOp &db)
{
    TIoTable::Create<TSaleTable>(&db)->EnsureSchema();
    TIoTable::Create<TSaleDetailTable>(&db)->EnsureSchema();
    TIoTable::Create<TSaleFeeTable>(&db)->EnsureSchema();
}

} // namespace senvara::sales
