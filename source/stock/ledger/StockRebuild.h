#pragma once
// The rebuilds of depot and project stock from the batches, and the conversion of stock-in lines into batches.
#include "stock/ledger/StockRecalc.h"

#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::ledger {

// Each answers true when its work was committed; false with the reason in error otherwise.
bool RebuildDepotStock(db::TIntfDbOp &db, const TProgressCallback &progress, QString *error = nullptr);
bool RebuildProjectStock(db::TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress,
                         QString *error = nullptr);
bool ConvertInLibToBatchStock(db::TIntfDbOp &db, const TProgressCallback &progress, QString *error = nullptr);

} // namespace senvara::ledger
