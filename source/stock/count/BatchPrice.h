#pragma once
// The price of one material batch everywhere it is stored: stock-in, issue and transfer lines, count lines and
// shares, registration lines and batch rows, following the batch through transfers to the batches it was
// received as. Runs inside the caller's transaction; a refused statement raises db::EDatabaseError.
#include <QString>
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::count {

// Returns the batches whose price was set (the batch itself first, then those along the transfer chain, each
// once: a chain that leads back to a batch already handled ends there). Tables this database lacks are left out.
QStringList AdjustBatchPrice(db::TIntfDbOp &db, const QString &resId, const QString &batchNo, double price);

} // namespace senvara::count
