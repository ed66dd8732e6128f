/*
 * Defines the indexes of the loss tables: headers by document number and by project, lines by
 * document number, material and batch.
 */
#include "stock/transfer/LossTable.h"

using namespace senvara::db;

namespace senvara::transfer {

void TLossTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBLOSS_RECNO"), {QStringLiteral("RECNO")}, true}
            << TIoIndexInfo{QStringLiteral("IX_TBLOSS_PRONO"), {QStringLiteral("PRONO")}, false};
}

void TLossDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    // RECNO leads, so a search by document number alone can use this index too.
    indexes << TIoIndexInfo{QStringLiteral("IX_TBLOSSDETAIL_NO"),
                            {QStringLiteral("RECNO"), QStringLiteral("RESID"), QStringLiteral("BATCHNO")},
                            false};
}

} // namespace senvara::transfer
