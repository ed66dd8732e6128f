#pragma once
// What finance's payment lines (tbPayRecDetail) hold of an item this library keeps: an other fee (lines of kind
// "其他费" naming its RECNO) or a labour-cost item (lines of kind "人工费" naming its ID in LABORCOSTSID). What
// a line pays is PAIDRECV + DISCOUNT. Finance owns the table; while it does not exist nothing has been paid.
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::projectcost {

// The paid item's kind as payment lines name it.
enum class TPaidItemKind { OtherFee, LaborCosts };
QString PaidItemKindText(TPaidItemKind kind); // "其他费" / "人工费"

struct TPaymentLinks {
    bool Referenced = false; // at least one payment line names the item
    double Paid = 0;         // what the lines paid in all (paid amounts plus discounts)
};

// The payment lines of one item: key is the fee's RECNO or the labour item's ID. Raises EDatabaseError when the
// query fails (a check that cannot run must stop what it guards). A caller that guards a change reads inside its
// transaction after locking the item's own row (finance writes the item's paid column with its lines).
TPaymentLinks ReadPaymentLinks(db::TIntfDbOp &db, TPaidItemKind kind, const QString &key);

} // namespace senvara::projectcost
