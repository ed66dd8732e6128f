#include "stock/transfer/AllocationTable.h"

using namespace senvara::db;

namespace senvara::transfer {

void TAllocationTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // A document number is unique across both directions.
    indexes << TIoIndexInfo{QStringLiteral("IX_TBALLOCATION_NO"), {QStringLiteral("ALLOCATIONNO")}, true}
            << TIoIndexInfo{QStringLiteral("IX_TBALLOCATION_PRONO"), {QStringLiteral("PRONO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBALLOCATION_RELATION"), {QStringLiteral("RELATIONNO")}, false};
}

void TAllocationDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // One material may stand on several lines of a document (one per batch): not unique.
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBALLOCATIONDETAIL_NO"), {QStringLiteral("ALLOCATIONNO"), QStringLiteral("RESID")}, false};
}

} // namespace senvara::transfer
