/*
 * Splits a count difference into signed shares per batch and answers smaller questions about stock
 * figures: average price, warning state, replenishment and import key. SpreadCountDifference walks
 * the batches in the order given and records its shares through Post, which also updates the
 * caller's batch list. That list carries the state from one spread to the next.
 */
#include "stock/count/CountRules.h"

#include "stock/count/CountTables.h"

#include <cmath>

namespace senvara::count {

namespace {

// Share and working quantity change together here; an amount within the zero tolerance changes
// neither.
void Post(QVector<TBatchShare> &shares, QVector<TCountBatch> &batches, int index, const QString &batchNo, double amount,
          double price)
{
    if (IsZeroQuantity(amount))
        return;
    shares << TBatchShare{batchNo, amount, price};
    if (index >= 0)
        batches[index].Quantity += amount;
}

} // namespace

bool IsZeroQuantity(double value)
{
    return std::fabs(value) < 0.000005;
}

QVector<TBatchShare> SpreadCountDifference(QVector<TCountBatch> &batches, double qty, double price)
{
    QVector<TBatchShare> shares;
    if (IsZeroQuantity(qty))
        return shares;
    double lastPrice = price;
    double remaining = qty > 0 ? qty : -qty;
    const bool gain = qty > 0;
    for (int i = 0; i < batches.size() && !IsZeroQuantity(remaining); ++i) {
        TCountBatch &b = batches[i];
        // Read before the skip below, so a batch below zero can still set the price of the rest.
        lastPrice = b.Price;
        if (b.Quantity < 0 && !IsZeroQuantity(b.Quantity))
            continue;
        if (gain) {
            // A gain of 10 over A (4 of 6) and B (9 of 5): A takes 2, leaving 8; B has room -4, so
            // it is posted -4 and the remainder grows to 12 for the default batch. 2 - 4 + 12 is
            // again 10.
            const double room = b.OrgQty - b.Quantity;
            if (remaining > room) {
                remaining -= room;
                Post(shares, batches, i, b.BatchNo, room, b.Price);
            } else {
                Post(shares, batches, i, b.BatchNo, remaining, b.Price);
                remaining = 0;
            }
        } else {
            const double held = b.Quantity;
            if (remaining > held) {
                remaining -= held;
                Post(shares, batches, i, b.BatchNo, -held, b.Price);
            } else {
                Post(shares, batches, i, b.BatchNo, -remaining, b.Price);
                remaining = 0;
            }
        }
    }
    if (!IsZeroQuantity(remaining)) {
        const double amount = gain ? remaining : -remaining;
        int index = -1;
        for (int i = 0; i < batches.size(); ++i)
            if (batches[i].BatchNo == kDefaultBatchNo)
                index = i;
        if (index < 0) {
            // Starts at quantity 0 because Post adds the amount; filling it in here would count it
            // twice.
            batches << TCountBatch{kDefaultBatchNo, 0, amount, lastPrice};
            index = int(batches.size()) - 1;
        }
        Post(shares, batches, index, kDefaultBatchNo, amount, lastPrice);
    }
    return shares;
}

double AverageBatchPrice(double sumQuantity, double sumAmount)
{
    return IsZeroQuantity(sumQuantity) ? 0.0 : sumAmount / sumQuantity;
}

TWarnState WarnStateOf(double remaining, double lower, double upper)
{
    // Tested first, so the lower limit wins when both limits are crossed.
    if (lower > remaining)
        return TWarnState::BelowLower;
    if (upper > 0 && remaining > upper)
        return TWarnState::AboveUpper;
    return TWarnState::Normal;
}

QColor WarnColour(TWarnState state)
{
    switch (state) {
    case TWarnState::BelowLower: return QColor(252, 97, 80);
    case TWarnState::AboveUpper: return QColor(199, 187, 247);
    case TWarnState::Normal: break;
    }
    return {};
}

std::optional<double> ReplenishQuantity(double remaining, double lower)
{
    if (remaining < lower)
        return lower - remaining;
    return std::nullopt;
}

QString ImportKey(const QString &number, const QString &name, const QString &spec, const QString &last)
{
    return number + QLatin1Char(',') + name + QLatin1Char(',') + spec + QLatin1Char(',') + last;
}

} // namespace senvara::count
