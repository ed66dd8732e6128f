/*
 * Works out the line amounts of payments and receipts in memory. A stored line enters through
 * FromStored, is changed by the entry, percentage or fill methods, is examined by CheckLines and
 * leaves through ToStored. Signs carry the meaning: positive balances use up money, negative ones
 * such as advances and returns free it for other lines. Typed payments and total fills start from
 * Remaining(), while percentages and receipts start from OrgUnpaid, and the two can differ on a
 * stored line. Reorder, the payment fills that call it and ReceiveAll change the order of the
 * caller's rows.
 */
#include "finance/PayAmounts.h"

#include <algorithm>
#include <cmath>

namespace senvara::finance {

// Rebuilds what was paid before this document: a total of 1000 with balance 300, amount 600 and
// discount 50 gives Payable 50. Remaining() is then 950, the open sum before this payment, whereas
// OrgUnpaid takes the 300 left after it. CheckLines needs StoredPaid and StoredDiscount to bridge
// that difference.
TPayLineValues TPayLineValues::FromStored(const TPayLine &stored)
{
    TPayLineValues line;
    line.ID = stored.ID;
    line.RelationNo = stored.RelationNo;
    line.RecKind = stored.RelationRecKind;
    line.PayTotal = stored.PayTotal;
    line.Payable = stored.PayTotal - stored.PayUnpaid - stored.PaidRecv - stored.Discount;
    line.Unpaid = line.OrgUnpaid = stored.PayUnpaid;
    line.The = stored.PaidRecv;
    line.Discount = stored.Discount;
    line.Remark = stored.Remark;
    line.LaborCostsID = stored.LaborCostsID;
    line.Stored = true;
    line.StoredPaid = stored.PaidRecv;
    line.StoredDiscount = stored.Discount;
    return line;
}

TPayLine TPayLineValues::ToStored() const
{
    TPayLine line;
    line.ID = ID;
    line.RelationNo = RelationNo;
    line.RelationRecKind = RecKind;
    line.PayTotal = PayTotal;
    line.PaidRecv = T();
    // PaidRecv is 0 both for an empty amount and for a typed 0; this flag keeps them apart.
    line.PaidGiven = The.has_value();
    line.Discount = D();
    line.PayUnpaid = Unpaid;
    line.Remark = Remark;
    line.LaborCostsID = LaborCostsID;
    return line;
}

QString TLineCheck::Refusal() const
{
    if (AllZero)
        return TPayAmounts::ZeroAmounts();
    if (DiscountFaultRow >= 0)
        return TPayAmounts::DiscountNeedsSettled();
    if (OverPaymentRow >= 0)
        return TPayAmounts::BeyondUnpaid();
    return {};
}

TAmountResult TPayAmounts::CheckEntered(TPayLineValues &line, double typed, bool discount)
{
    // A return is paid back (amounts 0 or negative, never beyond its balance); anything else is paid up to what
    // is open. The other column keeps its value.
    const double r = line.Remaining();
    const double other = discount ? line.T() : line.D();
    std::optional<double> &value = discount ? line.Discount : line.The;
    value = typed;
    const bool isReturn = PayKind::IsReturn(line.RecKind);
    // With 500 open and 50 in the other column, 450 passes and 460 is refused. On a return of -200
    // with the other column empty, -200 passes, while 50 has the wrong sign and -250 goes too far.
    const bool wrong = isReturn ? (typed > 0 || typed + other < r - Tolerance) : (typed + other - r > Tolerance);
    if (wrong) {
        value = 0.0;
        line.Unpaid = r - other;
        return TAmountResult::Refused(isReturn ? (discount ? DiscountWrong() : AmountWrong())
                                               : (discount ? DiscountTooHigh() : AmountTooHigh()));
    }
    line.Unpaid = r - typed - other;
    return {};
}

TAmountResult TPayAmounts::EnterAmount(TPayLineValues &line, double typed)
{
    const double r = line.Remaining();
    line.The = typed;
    if (PayKind::IsAdvance(line.RecKind)) {
        // An advance offsets the payment: the amount is negative and never more than is left of the advance.
        const double m = std::abs(r) - std::abs(typed);
        // With -300 left, typing 100 or -100 gives -100 and a balance of -200; typing 400 makes m
        // -100 and is cut to -300 with balance 0, without a refusal.
        if (m < 0) {
            line.The = r;
            line.Unpaid = 0;
        } else {
            line.The = -std::abs(typed);
            line.Unpaid = -std::abs(m);
        }
        return {};
    }
    return CheckEntered(line, typed, false);
}

TAmountResult TPayAmounts::EnterDiscount(TPayLineValues &line, double typed)
{
    if (PayKind::IsAdvance(line.RecKind)) {
        line.Discount = 0.0;
        return {};
    }
    return CheckEntered(line, typed, true);
}

void TPayAmounts::Reorder(TPayLines &lines)
{
    // Each line is visited once, in the order before any move; ids follow the lines while they move.
    const int n = int(lines.size());
    if (n < 2)
        return;
    TPayLines work = lines;
    // ids holds the starting positions, so indexOf still finds a line after earlier moves.
    // Remaining amounts 100, -50, 200 become -50, 100, 200. Lines that are not positive each go to
    // the front and so end up in reverse order.
    QList<int> ids;
    for (int i = 0; i < n; ++i)
        ids << i;
    for (int start = 0; start < n; ++start) {
        const int pos = int(ids.indexOf(start));
        const bool positive = work[pos].Remaining() > 0;
        if (positive && pos == n - 1)
            continue; // the last line stays before nothing
        TPayLineValues line = work.takeAt(pos);
        ids.removeAt(pos);
        const int to = positive ? int(work.size()) - 1 : 0;
        work.insert(to, line);
        ids.insert(to, start);
    }
    lines = work;
}

namespace {

// Spreads a budget over the reordered lines into the amount (or the discount): a line whose open part e is positive
// takes what the budget still holds of it; a line that reduces the payment takes its (negative) e and feeds the
// budget.
void Spread(TPayLines &lines, double budget, bool discount)
{
    // Must come first, so that negative lines have raised the budget before positive ones draw on
    // it. A budget of 100 over -50, 120 and 80 gives -50, 120 and 30, which add up to 100 again.
    TPayAmounts::Reorder(lines);
    for (auto &line : lines) {
        const double e = line.Remaining() - (discount ? line.T() : line.D());
        double &take = discount ? line.Discount.emplace() : line.The.emplace();
        if (e > 0) {
            take = budget >= e ? e : budget;
            budget -= take;
            line.Unpaid = e - take;
        } else {
            take = e;
            line.Unpaid = 0;
            budget -= e;
        }
    }
}

} // namespace

void TPayAmounts::DistributeTotal(TPayLines &lines, double total)
{
    Spread(lines, total, false);
}

TAmountResult TPayAmounts::DistributeDiscount(TPayLines &lines, double total)
{
    // All rows are checked before anything is changed or moved; an empty amount counts as 0.
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].T() == 0)
            return TAmountResult::Refused(AmountFirst(), i);
    Spread(lines, total, true);
    return {};
}

TAmountResult TPayAmounts::FillByPercentage(TPayLines &lines, double percent)
{
    const double p = percent / 100.0;
    for (int i = 0; i < lines.size(); ++i) {
        auto &line = lines[i];
        const double o = line.OrgUnpaid;
        line.The = o * p;
        const double left = o - line.T() - line.D();
        line.Unpaid = left;
        // Ends at the first line overdrawn by more than the tolerance; that line and those before
        // it keep their new values. A balance of 200 at 100 percent with a discount of 10 leaves
        // -10.
        if (left < 0 && std::abs(left) > Tolerance)
            return TAmountResult::Refused(BeyondUnpaid(), i);
    }
    return {};
}

TAmountResult TPayAmounts::DiscountByPercentage(TPayLines &lines, double percent)
{
    for (int i = 0; i < lines.size(); ++i) {
        auto &line = lines[i];
        const double o = line.OrgUnpaid;
        // The amount already entered stays: 5 percent of 400 is 20, which settles a line paying
        // 380.
        line.Discount = percent / 100.0 * o;
        const double left = o - line.T() - line.D();
        line.Unpaid = left;
        if (left < -Tolerance)
            return TAmountResult::Refused(BeyondUnpaid(), i);
    }
    return {};
}

double TPayAmounts::FillAll(TPayLines &lines)
{
    double w = 0;
    for (auto &line : lines) {
        // Unpaid serves as scratch space for the remaining amount until the last loop sets it to
        // 0.
        line.Unpaid = line.Remaining();
        if (line.Unpaid > 0)
            w += line.Unpaid;
    }
    Reorder(lines);
    for (int i = 0; i < lines.size(); ++i) {
        auto &line = lines[i];
        line.Seq = i + 1;
        // The discount settles its part without payment: 300 remaining with a discount of 20 pays
        // 280.
        const double e = line.Unpaid - line.D();
        if (e < 0) {
            line.The = e;
        } else {
            const double t = w >= e ? e : w;
            line.The = t;
            w -= t;
        }
    }
    for (auto &line : lines)
        line.Unpaid = 0;
    return SumThe(lines);
}

double TPayAmounts::SumThe(const TPayLines &lines)
{
    double s = 0;
    for (const auto &line : lines)
        s += line.T();
    return s;
}

double TPayAmounts::SumDiscount(const TPayLines &lines)
{
    double s = 0;
    for (const auto &line : lines)
        s += line.D();
    return s;
}

QString TPayAmounts::PercentageText(const TPayLines &lines, bool browse)
{
    const double sumT = SumThe(lines);
    double so = 0;
    for (const auto &line : lines)
        so += line.OrgUnpaid;
    // Loaded rows hold the balance after payment: 300 left and 100 paid is 25.00 percent of 400,
    // not 33.33 percent of 300.
    if (browse)
        so += sumT;
    return QString::number(so == 0 ? 100.0 : sumT / so * 100.0, 'f', 2);
}

QString TPayAmounts::DiscountRateText(const TPayLines &lines)
{
    double so = 0;
    for (const auto &line : lines)
        so += line.OrgUnpaid;
    return QString::number(so == 0 ? 100.0 : SumDiscount(lines) / so * 100.0, 'f', 1);
}

QString TPayAmounts::FullText(double value)
{
    return QString::number(value, 'g', 15);
}

std::optional<double> TPayAmounts::ReadNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

TLineCheck TPayAmounts::CheckLines(const TPayLines &lines)
{
    TLineCheck check;
    for (int i = 0; i < lines.size(); ++i) {
        const auto &line = lines[i];
        // a row naming no document is not stored: nothing to check on it
        if (line.RelationNo.trimmed().isEmpty())
            continue;
        const double t = line.T();
        const double d = line.D();
        if (t == 0)
            check.ZeroRows << i;
        else
            check.AllZero = false;
        // A discount is accepted only if the line's balance is within 0.01 of zero.
        if (check.DiscountFaultRow < 0 && std::abs(line.Unpaid) > Tolerance && d != 0)
            check.DiscountFaultRow = i;
        if (check.OverPaymentRow < 0) {
            // A stored line's balance is the one after its stored amounts: they are added back.
            const bool signedKind = PayKind::IsReturn(line.RecKind) || PayKind::IsAdvance(line.RecKind);
            // A stored row with balance 300, amount 600 and discount 50 may take 950, so 960 gives
            // s = 10. Returns and advances are negative, so sizes are compared: -250 against a
            // balance of -200 gives 50.
            const double s = signedKind ? std::abs(t) + std::abs(d) - std::abs(line.OrgUnpaid) -
                                              std::abs(line.StoredPaid) - std::abs(line.StoredDiscount)
                                        : t + d - line.OrgUnpaid - line.StoredPaid - line.StoredDiscount;
            if (s > Tolerance)
                check.OverPaymentRow = i;
        }
    }
    return check;
}

// ---- receipts ---------------------------------------------------------------------------------------------------

void TPayAmounts::ReceiveAmount(TPayLineValues &line, double typed)
{
    const double o = line.OrgUnpaid;
    const double sign = o < 0 ? -1 : 1;
    // With a balance of -300, typing 500 gives -300 and typing 100 gives -100, leaving -200.
    const double magnitude = std::min(std::abs(typed), std::abs(o));
    line.The = sign * magnitude;
    line.Unpaid = o - *line.The;
}

void TPayAmounts::SpreadReceipt(TPayLines &lines, double total)
{
    double x = total;
    for (TPayLineValues &line : lines) {
        const double b = line.OrgUnpaid;
        double amount = b;
        if (b > 0) {
            // max keeps the amount from turning negative when x is below 0. List order counts: 100
            // over 80, -50 and 90 gives 80, -50 and 70.
            amount = std::max(0.0, std::min(b, x));
            x -= amount;
        } else {
            x += std::abs(b);
        }
        line.The = amount;
        line.Unpaid = b - amount;
    }
}

double TPayAmounts::ReceiveAll(TPayLines &lines)
{
    // Taken in their old order, a line owed back goes before the line that is last at that moment and any other
    // before the first: the lines the contractor owes come first.
    TPayLines order = lines;
    for (const TPayLineValues &line : lines) {
        int at = -1;
        // Positions shift with each move, so a row is found again by document number and
        // labour-cost identifier; rows sharing both are not told apart.
        for (int i = 0; i < order.size(); ++i)
            if (order[i].RelationNo == line.RelationNo && order[i].LaborCostsID == line.LaborCostsID) {
                at = i;
                break;
            }
        if (at < 0)
            continue;
        const TPayLineValues moved = order.takeAt(at);
        // order is already one row shorter here, so at == order.size() means the row was last.
        // Balances 100, -50, 200 end as -50, 100, 200, and the total is 250.
        if (moved.OrgUnpaid > 0) {
            // before the last line; the last line itself stays last
            order.insert(at == order.size() ? order.size() : order.size() - 1, moved);
        } else {
            order.insert(0, moved);
        }
    }
    double total = 0;
    for (int i = 0; i < order.size(); ++i) {
        TPayLineValues &line = order[i];
        line.Seq = i + 1;
        line.The = line.OrgUnpaid;
        line.Unpaid = 0;
        total += line.OrgUnpaid;
    }
    lines = order;
    return total;
}

} // namespace senvara::finance
