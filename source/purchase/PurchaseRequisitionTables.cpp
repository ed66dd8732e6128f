/*
 * Defines the indexes of the requisition's header and line tables, both of which are reached by
 * requisition number.
 */
#include "purchase/PurchaseRequisitionTables.h"

using namespace senvara::db;

namespace senvara::purchase {

void TPurchaseRequisitionTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // a requisition number is unique over every project
    indexes << TIoIndexInfo{QStringLiteral("IX_TBPURCHASEREQUISITION_RECNO"), {QStringLiteral("RECNO")}, true}
            << TIoIndexInfo{QStringLiteral("IX_TBPURCHASEREQUISITION_PRONO"), {QStringLiteral("PRONO")}, false};
}

void TPurchaseRequisitionDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // Not unique, so one requisition may list a material on several lines; with RECNO leading, it
    // also serves reading all lines of a requisition.
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBPURCHASEREQUISITIONDETAIL_NO"), {QStringLiteral("RECNO"), QStringLiteral("RESID")}, false};
}

} // namespace senvara::purchase
