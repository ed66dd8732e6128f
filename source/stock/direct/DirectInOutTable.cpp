/*
 * Adds the indexes for the two direct in-out tables, matching lookups of headers by number or
 * project and of lines by document.
 */
#include "stock/direct/DirectInOutTable.h"

using namespace senvara::db;

namespace senvara::direct {

void TDirectInOutTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBDIRECTINOUT_NO"), {QStringLiteral("INOUTNO")}, true}
            << TIoIndexInfo{QStringLiteral("IX_TBDIRECTINOUT_PRONO"), {QStringLiteral("PRONO")}, false};
}

void TDirectInOutDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // INOUTNO comes first so that a search by document number alone can use it.
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBDIRECTINOUTDETAIL_NO"), {QStringLiteral("INOUTNO"), QStringLiteral("RESID")}, false};
}

} // namespace senvara::direct
