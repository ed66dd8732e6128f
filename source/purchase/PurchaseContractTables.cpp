#include "purchase/PurchaseContractTables.h"

#include "DB/Engine/SchemaWiden.h"

using namespace senvara::db;

namespace senvara::purchase {

void TPurchaseContractTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // a contract number is unique over every project
    indexes << TIoIndexInfo{QStringLiteral("IX_TBPURCHASECONTRACT_NO"), {QStringLiteral("CONTRACTNO")}, true}
            << TIoIndexInfo{QStringLiteral("IX_TBPURCHASECONTRACT_PRONO"), {QStringLiteral("PRONO")}, false};
}

void TPurchaseContractTable::UpgradeSchema()
{
    if (m_dbOp)
        WidenTextColumns(*m_dbOp, GetTableName(), {{QStringLiteral("FILELIST"), 5000}});
}

void TPurchaseContractDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // one contract may hold a material on several lines (with the duplicate right)
    indexes << TIoIndexInfo{QStringLiteral("IX_TBPURCHASECONTRACTDETAIL_NO"),
                            {QStringLiteral("CONTRACTNO"), QStringLiteral("RESID")},
                            false};
}

} // namespace senvara::purchase
