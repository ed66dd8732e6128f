/*
 * Gives a new fee record its starting values, and the fee table its indexes and the full width of
 * its remark column.
 */
#include "projectcost/OtherFeeTables.h"

#include "DB/Engine/SchemaWiden.h"

using namespace senvara::db;

namespace senvara::projectcost {

TOtherFee::TOtherFee(TIoTable *owner) : TIoObject(owner), SEQ(0), Total(0), Payable(0), Audit(0)
{
    // Both dates begin as today's midnight, so a new record carries a day without a time.
    EditDate = QDate::currentDate().startOfDay();
    LastDate = EditDate;
}

void TOtherFeeTable::DefineIndexes(TIoIndexInfoArray &indexes) const
{
    indexes << TIoIndexInfo{QStringLiteral("IX_TBOTHERFEE_RECNO"), {QStringLiteral("RECNO")}, false}
            << TIoIndexInfo{QStringLiteral("IX_TBOTHERFEE_PRONO"), {QStringLiteral("PRONO")}, false};
}

void TOtherFeeTable::UpgradeSchema()
{
    if (TIntfDbOp *db = GetDbOp())
        WidenTextColumns(*db, GetTableName(), {{QStringLiteral("REMARK"), 500}});
}

} // namespace senvara::projectcost
