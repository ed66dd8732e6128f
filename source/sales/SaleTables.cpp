#include "sales/SaleTables.h"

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
