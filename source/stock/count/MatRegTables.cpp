/*
 * Gives new registrations their default dates and names the indexes of the registration and
 * opening stock tables. Headers are indexed by RECNO alone, lines by RECNO and material,
 * registration lines by batch as well.
 */
#include "stock/count/MatRegTables.h"

using namespace senvara::db;

namespace senvara::count {

TMatReg::TMatReg(TIoTable *owner)
    : TIoObject(owner), RegDate(QDateTime::currentDateTime()), OperatDate(QDateTime::currentDateTime())
{}

void TMatRegTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBMATREG_RECNO"), {QStringLiteral("RECNO")}, true};
}

void TMatRegDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBMATREGDETAIL_RECNO"),
                            {QStringLiteral("RECNO"), QStringLiteral("RESID"), QStringLiteral("BATCHNO")},
                            false};
}

// The opening stock tables derive from the registration tables, so without their own overrides
// they would inherit index names that belong to tbMatReg and tbMatRegDetail.
void TInitStockTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBINITSTOCK_RECNO"), {QStringLiteral("RECNO")}, true};
}

void TInitStockDetailTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{
        QStringLiteral("IX_TBINITSTOCKDETAIL_RECNO"), {QStringLiteral("RECNO"), QStringLiteral("RESID")}, false};
}

} // namespace senvara::count
