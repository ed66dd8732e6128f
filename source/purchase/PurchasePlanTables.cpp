/*
 * Adds indexes and column widening to the two plan tables; the widening is skipped while no
 * database operator is set.
 */
#include "purchase/PurchasePlanTables.h"

#include "DB/Engine/SchemaWiden.h"

using namespace senvara::db;

namespace senvara::purchase {

void TPurChasePlanTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // a plan number is unique over every project
    indexes << TIoIndexInfo{QStringLiteral("UX_TBPURCHASEPLAN_PLANNO"), {QStringLiteral("PLANNO")}, true}
            << TIoIndexInfo{QStringLiteral("IX_TBPURCHASEPLAN_PRONO"), {QStringLiteral("PRONO")}, false};
}

void TPurChasePlanTable::UpgradeSchema()
{
    if (m_dbOp)
        WidenTextColumns(*m_dbOp, GetTableName(), {{QStringLiteral("FILELIST"), 5000}});
}

// Not unique, so a plan may list a material twice. With PLANNO leading, the index also serves
// reading all lines of one plan.
void TPurchasePlanDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBPURCHASEPLANDETAIL_NO"), {QStringLiteral("PLANNO"), QStringLiteral("RESID")}, false};
}

void TPurchasePlanDetailTable::UpgradeSchema()
{
    // The width must agree with the Supplier column declared in TPurchasePlanDetail.
    if (m_dbOp)
        WidenTextColumns(*m_dbOp, GetTableName(), {{QStringLiteral("SUPPLIER"), 200}});
}

} // namespace senvara::purchase
