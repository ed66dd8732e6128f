/*
 * Appends the indexes of the issue headers and their lines to the caller's list, keeping entries
 * already there.
 */
#include "stock/out/OutLibTable.h"

using namespace senvara::db;

namespace senvara::out {

void TOutLibTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBOUTLIB_OUTLIBNO"), {QStringLiteral("OUTLIBNO")}, true}
            << TIoIndexInfo{QStringLiteral("IX_TBOUTLIB_PRONO"), {QStringLiteral("PRONO")}, false};
}

void TOutLibDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // Not unique, because all lines of one document carry the same number.
    indexes << TIoIndexInfo{QStringLiteral("IX_TBOUTLIBDETAIL_OUTLIBNO"), {QStringLiteral("OUTLIBNO")}, false};
}

} // namespace senvara::out
