/*
 * Adds the indexes and column widths the stock-in tables need in the database: a document number
 * is unique among headers, while lines and fees may repeat it.
 */
#include "stock/in/InLibTable.h"

#include "DB/Engine/SchemaWiden.h"

namespace senvara::stockin {

void TInLibTable::DefineIndexes(db::TIoIndexInfoArray &indexes) const
{
    // PRONO stands before KIND, so the index serves look-ups by project alone as well.
    indexes << db::TIoIndexInfo{QStringLiteral("UX_TBINLIB_INLIBNO"), {QStringLiteral("INLIBNO")}, true}
            << db::TIoIndexInfo{
                   QStringLiteral("IX_TBINLIB_PRONO"), {QStringLiteral("PRONO"), QStringLiteral("KIND")}, false};
}

void TInLibTable::UpgradeSchema()
{
    // Without a connection the upgrade is skipped.
    if (m_dbOp)
        db::WidenTextColumns(*m_dbOp, GetTableName(),
                             {{QStringLiteral("REMARK"), 1000}, {QStringLiteral("FILELIST"), 5000}});
}

void TInLibDetailTable::DefineIndexes(db::TIoIndexInfoArray &indexes) const
{
    indexes << db::TIoIndexInfo{QStringLiteral("IX_TBINLIBDETAIL_INLIBNO"), {QStringLiteral("INLIBNO")}, false};
}

void TInLibFeeTable::DefineIndexes(db::TIoIndexInfoArray &indexes) const
{
    indexes << db::TIoIndexInfo{QStringLiteral("IX_TBINLIBFEE_INLIBNO"), {QStringLiteral("INLIBNO")}, false};
}

} // namespace senvara::stockin
