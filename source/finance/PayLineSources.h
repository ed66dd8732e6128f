#pragma once
// Where the lines of a payment come from: the supplier's open stock-in and return documents, opening balances and
// advances of the project (loaded at once), and single documents the pickers hand over (a stock-in or return from
// the stock-in module's document picker, a labour-cost item, an other fee, a fee voucher, an advance). Each gives
// the values of one editor row; what has been paid on a document so far is always the sum of the stored lines'
// amounts plus discounts. A paid document's table that does not exist (yet) contributes nothing.
#include "finance/PayAmounts.h"
#include "finance/PayRecMan.h"

#include <QString>

class QObject;

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::finance {

// The editor asking: 1 payment (returns reduce it: negative), 2 receipt (returns are what is received).
enum class TEditorKind : int { Payment = 1, Receipt = 2 };

class TPayLineSources {
public:
    static QString NotReconciled() { return pay_text::NotReconciled; }
    static QString AlreadyPaidFee() { return QStringLiteral("此费用已付款,确定添加？"); }
    // "单据编号:" + number + ",已存在!" (a labour item: "人工劳务费:" + the row's "对应单据" + ",已存在!").
    static QString DuplicateText(const TPayLineValues &existing, bool labour);

    // "加载业务单据": the open stock-ins and returns (returns only for a receipt), opening balances and advances of
    // the supplier in the project, opening balances first, then returns, then stock-ins, then advances. Nothing
    // for a blank project or supplier. A user under reconciliation ("CW-03" in rightsText) is offered only
    // reconciled stock documents. Raises EDatabaseError when a query fails.
    static TPayLines LoadBusinessDocuments(db::TIntfDbOp &db, const QString &proNo, const QString &supplierId,
                                           TEditorKind editor, const QString &rightsText);
    // What the stored lines have paid on a document (amounts plus discounts); 0 without lines or line table.
    static double PaidOnDocument(db::TIntfDbOp &db, const QString &relationNo);

    // A stock-in or return document handed by the document picker (properties InLibNo, TotalMoney, Kind, Remark
    // and the reconciliation flag). Refused with NotReconciled() for a user under reconciliation.
    static TAmountResult FromStockIn(db::TIntfDbOp &db, const QObject *document, TEditorKind editor,
                                     const QString &rightsText, TPayLineValues &line);
    // A labour-cost item (ID, ItemName, ActualTotal, PayTotal); its key is the ID ("LaborCostsID").
    static TPayLineValues FromLabourItem(const QObject *item);
    // An other fee (RecNo, Total, Payable); the payee is the fee's Payee property.
    static TPayLineValues FromOtherFee(const QObject *fee);
    // A fee voucher (RecNo, Amount, PaidAmount).
    static TPayLineValues FromVoucher(const QObject *voucher);
    // The fee voucher of that number as stored: its total, and what the stored lines paid of it (amounts plus
    // discounts). An empty line when there is no such voucher.
    static TPayLineValues FromVoucher(db::TIntfDbOp &db, const QString &recNo);
    // An advance from a list (PayRecNo, TotalAmount).
    static TPayLineValues FromAdvance(const QObject *advance);
    // Whether a picked fee or voucher has nothing left to pay (the editor asks AlreadyPaidFee()).
    static bool NothingLeft(const TPayLineValues &line) { return line.PayTotal - line.Payable == 0; }

    // The row that already holds the candidate's key ("对应单据", for a labour item "LaborCostsID"), compared
    // upper-cased; -1 when none.
    static int FindDuplicate(const TPayLines &lines, const TPayLineValues &candidate);
    // Puts a picked line into the rows: into the focused row when its key is empty, else appended; "序号" is its
    // position + 1. The row taken.
    static int Place(TPayLines &lines, int focused, TPayLineValues line);
};

} // namespace senvara::finance
