#pragma once
// The check of a return to supplier before it is saved: every batch a return line leaves must be a batch that a
// stock-in of the header's supplier brought into the project, with enough stock at the line's depot. Lines of
// one batch draw on one remainder.
#include "stock/out/SplitLines.h"

#include <QString>
#include <QVector>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::out {

struct TSupplierBatchCheck {
    bool OverStock = false;     // a line asks more than its batch of this supplier holds ("1", red)
    bool OtherSupplier = false; // a line's batch did not come from this supplier ("2", grey)
};

// Marks the lines (Flag "0", "1" or "2"); a line whose need (quantity less what it keeps) is not above 0 is not
// examined and keeps its flag. Raises platform::EAppError when the query cannot run.
TSupplierBatchCheck CheckReturnSupplierBatches(db::TIntfDbOp &db, const QString &proNo, const QString &supplierId,
                                               QVector<TSplitLine> &lines);

} // namespace senvara::out
