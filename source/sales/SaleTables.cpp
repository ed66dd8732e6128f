#include "sales/SaleTables.h"

#include "DB/Engine/SchemaWiden.h"
#include "DB/Engine/Transaction.h"
#include "platform/data/DataSet.h"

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

bool TSaleTable::SaveRecord(TIoObject *record)
{
    auto *header = qobject_cast<TSale *>(record);
    if (!header || !m_dbOp || header->ID.isEmpty())
        return TAdoDataTable::SaveRecord(record);
    // The stored row is locked before finance's columns are read, in the transaction that writes it: a payment
    // or a reconciliation committed before is written back as stored, one coming later waits for the commit.
    const auto save = [&] {
        if (m_dbOp->ExecSQLRows(QStringLiteral("UPDATE tbSale SET ID=ID WHERE ID=?"), {header->ID}) > 0) {
            auto ds =
                m_dbOp->OpenQuery(QStringLiteral("SELECT PAIDMONEY, DZFLAG FROM tbSale WHERE ID=?"), {header->ID});
            if (!ds)
                return false;
            if (ds->RecordCount() > 0) {
                header->PaidMoney = ds->Value(QStringLiteral("PAIDMONEY")).toDouble();
                header->DZFlagValue = ds->Value(QStringLiteral("DZFLAG")).toInt();
            }
        }
        return TAdoDataTable::SaveRecord(record);
    };
    return m_dbOp->InTransaction() ? save() : RunInTransaction(*m_dbOp, save);
}

void TSaleDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBSALEDETAIL_RECNO"), {QStringLiteral("RECNO")}, false};
}

void TSaleDetailTable::UpgradeSchema()
{
    if (m_dbOp)
        WidenTextColumns(*m_dbOp, GetTableName(),
                         {{QStringLiteral("REMARK"), 500},
                          {QStringLiteral("BRAND"), 50},
                          {QStringLiteral("LIBNO"), 50},
                          {QStringLiteral("BATCHNO"), 50}});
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
