#pragma once
// The amounts of a payment's lines: what the user types per line, the fills from a total, a percentage, a
// discount total or a discount percentage, and the checks before a save. No widgets: the payment editor keeps
// its grid rows as TPayLineValues, runs these rules over them and shows the messages they hand back.
#include "finance/PayRecMan.h"
#include "finance/PayRecTables.h"

#include <QList>
#include <QString>
#include <optional>

namespace senvara::finance {

// Kind texts of a line's paid document ("单据类型") are those of the line table (kind_text); advances are recognised
// by the text they contain ("预付款", and "预付款单" of an advance taken from a list).
namespace PayKind {
inline const QString AdvanceFromList = QStringLiteral("预付款单");
inline bool IsAdvance(const QString &kind)
{
    return kind.contains(kind_text::Advance);
}
inline bool IsReturn(const QString &kind)
{
    return kind == kind_text::Return;
}
} // namespace PayKind

// One row of an editor's line grid, by meaning (the thirteen columns of the payment editor's grid).
struct TPayLineValues {
    QString ID;                     // the stored line record's identifier, empty for a new row
    int Seq = 0;                    // "序号", 1-based
    QString RelationNo;             // "对应单据", the paid document's number (the key)
    double PayTotal = 0;            // P "单据总金额", signed
    double Payable = 0;             // A "已付金额", paid on it before this document
    double Unpaid = 0;              // U "余额", balance after this document
    std::optional<double> The;      // T "本次付款金额", empty until typed or filled
    std::optional<double> Discount; // D "优惠金额"
    QString RecKind;                // K "单据类型"
    QString Remark;                 // "备注"
    QString LaborCostsID;           // identifier of a labour-cost entry (its key)
    double OrgUnpaid = 0;           // O "原始余额", the balance before this document
    QString State;                  // "1" paints the row red
    // A stored line's own amounts (its PAIDRECV and DISCOUNT as stored); both 0 for a new row.
    bool Stored = false;
    double StoredPaid = 0;
    double StoredDiscount = 0;

    double T() const { return The.value_or(0); }
    double D() const { return Discount.value_or(0); }
    // R: what remains of the paid document before this payment.
    double Remaining() const { return PayTotal - Payable; }

    // A stored line as a row (paid before = total - balance - its amount - its discount; the balance before this
    // payment is the stored balance), and a row as the line the manager stores.
    static TPayLineValues FromStored(const TPayLine &stored);
    TPayLine ToStored() const;
};
using TPayLines = QList<TPayLineValues>;

// The answer of a rule: ok, or the message to show and the row to focus (-1: none).
struct TAmountResult {
    bool Ok = true;
    QString Message;
    int Row = -1;
    static TAmountResult Refused(const QString &message, int row = -1) { return {false, message, row}; }
};

// What the checks before a save found, in the order the editor reports it.
struct TLineCheck {
    bool AllZero = true;       // every amount is 0, or there are no lines
    QList<int> ZeroRows;       // rows whose amount is 0 (removed when the user agrees)
    int DiscountFaultRow = -1; // first row with a discount that does not settle the document
    int OverPaymentRow = -1;   // first row that pays more than is open
    // The first refusal that stops the save without a question (AllZero, then the discount fault, then the
    // over-payment); empty when the zero rows are all there is to ask about.
    QString Refusal() const;
};

class TPayAmounts {
public:
    static constexpr double Tolerance = 0.01;

    // Messages.
    static QString AmountTooHigh() { return QStringLiteral("本次付款金额不能超过未付金额"); } // the manager's too
    static QString AmountWrong() { return QStringLiteral("本次付款金额输入不正确"); }
    static QString DiscountTooHigh() { return QStringLiteral("不能超过未付金额"); }
    static QString DiscountWrong() { return QStringLiteral("优惠金额输入不正确"); }
    static QString BeyondUnpaid() { return QStringLiteral("超出未付金额！"); }
    static QString AmountFirst() { return QStringLiteral("请先填写本次付款金额!"); }
    static QString NotANumber() { return QStringLiteral("请输入数值！"); }
    static QString ZeroAmounts() { return QStringLiteral("本次付款金额列不允许为0！"); }
    static QString RemoveZeroRows() { return QStringLiteral("本次付款金额列不允许为0,是否删除！"); }
    static QString DiscountNeedsSettled() { return QStringLiteral("余额不等于0，不允许填写优惠金额！"); }

    // A typed "本次付款金额" (T) or "优惠金额" (D) on one line. A refused entry sets the value back to 0 and
    // recomputes the balance from the other one.
    static TAmountResult EnterAmount(TPayLineValues &line, double typed);
    static TAmountResult EnterDiscount(TPayLineValues &line, double typed);
    // Whether "优惠金额" may be edited on the line (not on advances).
    static bool DiscountEditable(const TPayLineValues &line) { return !PayKind::IsAdvance(line.RecKind); }

    // The order the fills work in: lines whose remaining amount is not positive go to the top (they feed the
    // budget), positive lines keep their order before the last line.
    static void Reorder(TPayLines &lines);
    // "本次付款总金额" + Enter: the total is spread over the reordered lines.
    static void DistributeTotal(TPayLines &lines, double total);
    // "优惠总金额" + Enter: every line needs an amount first.
    static TAmountResult DistributeDiscount(TPayLines &lines, double total);
    // "本次付款百分比" + Enter: every line pays that percentage of its balance before this payment.
    static TAmountResult FillByPercentage(TPayLines &lines, double percent);
    // "优惠比例" + Enter: a discount of that percentage of the balance before this payment.
    static TAmountResult DiscountByPercentage(TPayLines &lines, double percent);
    // "自动填写付款金额": every line is paid in full; the total paid.
    static double FillAll(TPayLines &lines);

    // Receipts. A typed "本次收款金额" takes the sign of the line's balance before this receipt and at most that
    // balance; the balance after it is what is left.
    static void ReceiveAmount(TPayLineValues &line, double typed);
    // "本次收款总金额": the total spread over the lines in their order from their balances before this receipt
    // (so spreading the same total again gives the same amounts): a line owed back (balance > 0) takes what the
    // total still covers, a line the contractor owes (balance <= 0) is taken whole and adds to what is spread.
    static void SpreadReceipt(TPayLines &lines, double total);
    // "自动收款": the lines the contractor owes first, then the ones owed back, each received in full; the total.
    static double ReceiveAll(TPayLines &lines);

    static double SumThe(const TPayLines &lines);
    static double SumDiscount(const TPayLines &lines);
    // "本次付款百分比" as shown ("0.00"); browse adds the amounts to the balances (stored lines carry the balance
    // after this payment).
    static QString PercentageText(const TPayLines &lines, bool browse);
    // "优惠比例" as shown ("0.0").
    static QString DiscountRateText(const TPayLines &lines);
    // A sum written with full precision (the total fields).
    static QString FullText(double value);
    // A typed number, or nullopt when the text is not one.
    static std::optional<double> ReadNumber(const QString &text);

    // The checks before a save.
    static TLineCheck CheckLines(const TPayLines &lines);

private:
    static TAmountResult CheckEntered(TPayLineValues &line, double typed, bool discount);
};

} // namespace senvara::finance
