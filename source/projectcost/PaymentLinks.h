#pragma once
// What finance's payment lines (tbPayRecDetail) hold of an item this library keeps: an other fee (lines naming its
// RECNO) or a labour-cost item (lines naming its ID in LABORCOSTSID). The rule is the paid-amount write-back's
// (shell/PaidAmounts.h): a line counts when it belongs to a stored payment document, and pays PAIDRECV + DISCOUNT.
// Finance owns the tables; while they do not exist nothing has been paid.
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::projectcost {

// The paid item's kind as payment lines name it.
enum class TPaidItemKind { OtherFee, LaborCosts };
QString PaidItemKindText(TPaidItemKind kind); // "其他费" / "人工费"

// Amounts differing by less than this are equal (amounts are kept to the cent).
inline constexpr double kPaidTolerance = 0.005;

struct TPaymentLinks {
    bool Referenced = false; // a payment line names the item (or its stored paid column holds an amount)
    double Paid = 0;         // what was paid in all (paid amounts plus discounts)
};

// The stored payment lines of one item: key is the fee's RECNO or the labour item's ID. Raises EDatabaseError when
// the query fails (a check that cannot run must stop what it guards). A caller that guards a change reads inside its
// transaction after locking the item's own row (finance writes the item's paid column with its lines).
TPaymentLinks ReadPaymentLinks(db::TIntfDbOp &db, TPaidItemKind kind, const QString &key);

// The one paid rule of fees and labour items: referenced when lines name the item or its stored paid column
// (tbOtherFee.PAYABLE, tbLaborCosts.PAYTOTAL) is not 0; paid is the larger of the lines' sum and the stored amount.
TPaymentLinks PaidOf(db::TIntfDbOp &db, TPaidItemKind kind, const QString &key, double storedPaid);

} // namespace senvara::projectcost
