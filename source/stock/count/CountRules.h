#pragma once
// Rules of counts, registrations and warning levels that need neither a database nor a widget.
#include <QColor>
#include <QString>
#include <QVector>
#include <optional>

namespace senvara::count {

// One batch of a material in the working copy of a count posting (the ledger's batch order, oldest first).
struct TCountBatch {
    QString BatchNo;
    double Quantity = 0;
    double OrgQty = 0;
    double Price = 0;
};

// One amount posted on one batch.
struct TBatchShare {
    QString BatchNo;
    double Quantity = 0;
    double Price = 0;
};

// Spreads a count difference over the batches of one material and depot, oldest first. A gain fills each
// batch up to the quantity it was created with (a batch holding more is brought down to it); a loss empties
// the batches that hold stock; batches below zero are passed over. What is left goes to the default batch at
// the price of the last batch read (price when there is none). The working quantities of batches are lowered
// or raised by their shares, so a second spread of the same material in one save sees the first one's result;
// a default batch share is added to batches as well. A difference of 0 gives no share.
QVector<TBatchShare> SpreadCountDifference(QVector<TCountBatch> &batches, double qty, double price);

// Quantity-weighted average price of batch rows; 0 when their quantities sum to 0.
double AverageBatchPrice(double sumQuantity, double sumAmount);

// True when a quantity counts as zero (the ledger's five decimal places).
bool IsZeroQuantity(double value);

// Warning levels of a material: the colour of its row and the quantity to replenish.
enum class TWarnState { Normal, BelowLower, AboveUpper };
// Below the lower limit when the lower limit is above the remaining stock; above the upper limit only when an
// upper limit is set (0 or empty means none).
TWarnState WarnStateOf(double remaining, double lower, double upper);
QColor WarnColour(TWarnState state); // invalid colour for Normal
// lower - remaining when the stock is below the lower limit, else nothing.
std::optional<double> ReplenishQuantity(double remaining, double lower);

// The merging key of an imported row: number, name, specification and unit (or depot) joined by ",".
QString ImportKey(const QString &number, const QString &name, const QString &spec, const QString &last);

} // namespace senvara::count
