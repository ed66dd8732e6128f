/*
 * Three entry points share one helper that reports the function as not yet provided: they answer
 * false, fill error when given, and touch neither database nor progress callback.
 */
#include "stock/ledger/StockRebuild.h"

namespace senvara::ledger {

namespace {

bool NotBuilt(QString *error)
{
    if (error)
        *error = QStringLiteral("此功能尚未提供。");
    return false;
}

} // namespace

bool RebuildDepotStock(db::TIntfDbOp &, const TProgressCallback &, QString *error)
{
    return NotBuilt(error);
}

bool RebuildProjectStock(db::TIntfDbOp &, const QString &, const TProgressCallback &, QString *error)
{
    return NotBuilt(error);
}

bool ConvertInLibToBatchStock(db::TIntfDbOp &, const TProgressCallback &, QString *error)
{
    return NotBuilt(error);
}

} // namespace senvara::ledger
