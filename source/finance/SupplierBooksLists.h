#pragma once
// The lists behind a row of the supplier ledger (the lower pages): the supplier's stock-in and return documents,
// their material lines, the payment, receipt and advance documents, their lines, the opening balances and the
// purchase invoices. Each list is one statement with bound values; what limits it:
// - mode 0 (the focused summary row): the row's supplier, and its project when the row carries one, otherwise
//   the project scope of the last summary query (an empty scope lists nothing: no project is visible);
// - mode 1 (a jump): the one document or payment named by the jump number;
// - mode 2: the document list by paid state, the material lines grouped by material, the payment lines that pay
//   the jumped-to document.
// Every list stays within the projects the user sees, whatever the mode. The dates of the last summary query
// limit a list only when its own 按时间过滤 box is ticked and that query ran dated.
#include "finance/SupplierBooksTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace senvara::finance {

class TPayRecMan;

// The texts of the paid filter of the document list.
namespace books_paid {
inline const QString PaidOpen = QStringLiteral("已付"); // paid in part: something paid, more than 1 still open
inline const QString Unpaid = QStringLiteral("未付");   // less than 1 paid
inline const QString Settled = QStringLiteral("付清");  // paid within 1 of the total
} // namespace books_paid

namespace books_doc {
inline const QString StockIn = QStringLiteral("入库单");
inline const QString Return = QStringLiteral("退货单");
} // namespace books_doc

// What one list is asked for.
struct TBooksListRequest {
    TSupplierBooksQuery Query;            // the state the last summary query ran with
    std::optional<TSupplierBooksKey> Key; // the focused summary row
    int Mode = 0;                         // 0, 1 or 2 as above
    QString JumpNo;                       // the document (or, for the payment lines in mode 1, payment) number
    QString PaidState;                    // mode 2 of the documents: books_paid (any other text: no paid limit)
    bool DateBox = false;                 // the list's own 按时间过滤
};

// " 供货单据列表 ": one stock-in or return document with the discounts its payment lines granted.
struct TBooksDocumentRow {
    QString RecordID, ProNo, ProName, Kind, DocNo, OriginalNo, DocName, Handled, Remark, InvoiceKind;
    QDateTime Date;
    bool Reconciled = false;
    double TotalMoney = 0, PaidMoney = 0, Discount = 0;
    bool IsReturn() const { return Kind == books_doc::Return; }
    // 金额, 已付款, 未付款: a return's figures count against the supplier
    double Amount() const;
    double Paid() const;
    double Unpaid() const;
};

// " 材料明细 ": a material line, or in mode 2 a material's net quantity and amount (returns counted negative;
// document number, brand and remark then empty).
struct TBooksMaterialRow {
    QString ResNo, Name, Spec, Unit, ResType, Brand, DocNo, DocKind, Remark;
    double Price = 0, Quantity = 0, Total = 0;
};

// " 付款单列表 ": one payment, receipt or advance document.
struct TBooksPaymentRow {
    QString RecordID, ProNo, ProName, Kind, PayRecNo, Handled;
    QDateTime Date;
    int KindCode = 0;                                                       // 1 payment, 2 receipt, 3 advance
    double Due = 0;                                                         // 总金额: a payment's total
    double PaidNow = 0;                                                     // 本次付款金额: a payment's amount
    double Unpaid = 0;                                                      // 未付金额: what its lines leave open
    double Discount = 0;                                                    // 优惠金额
    double Advance = 0;                                                     // 预付金额
    double PayAmount = 0;                                                   // an advance: what is left of it
    double Receivable = 0;                                                  // 应收金额
    double Received = 0;                                                    // 收款金额
    double PaidBefore() const { return Due - PaidNow - Unpaid - Discount; } // 累计已付金额
    bool IsAdvance() const { return Advance != 0; }
    double AdvanceUsed() const { return IsAdvance() ? Advance - PayAmount : 0; } // 预付款冲抵金额
    double AdvanceLeft() const { return IsAdvance() ? PayAmount : 0; }           // 剩余金额
};

// " 付款明细 ": one payment line.
struct TBooksPaymentLineRow {
    QString Kind, RelationNo, PayRecNo, RecordID;
    QDateTime Date;
    double PayTotal = 0, PaidRecv = 0, PayUnpaid = 0, Discount = 0;
    double PaidBefore() const { return PayTotal - PayUnpaid - PaidRecv - Discount; } // 已付金额 before this line
};

// " 供应商期初登记 ": one opening balance.
struct TBooksOpeningRow {
    QString ID, RecNo, ProName, SupplierName, Handled, Remark, InvoiceKind;
    QDateTime EditDate;
    double Total = 0, Payable = 0;
    double Unpaid() const { return Total - Payable; }
};

// " 进项发票 ": one purchase invoice.
struct TBooksInvoiceRow {
    QString ProName, Kind, Code, Num, Unt, Handled, Payer, CompanyName, Remark;
    QDateTime InvoiceDate;
    double Amount = 0, Tax = 0, TaxRate = 0;
};

// Each list in the order shown; empty when the request cannot name anything (no focused row in mode 0, no jump
// number in mode 1 or 2) or the statement fails. The manager gives the database and the user's projects.
QList<TBooksDocumentRow> LoadBooksDocuments(TPayRecMan &man, const TBooksListRequest &request);
QList<TBooksMaterialRow> LoadBooksMaterials(TPayRecMan &man, const TBooksListRequest &request);
QList<TBooksPaymentRow> LoadBooksPayments(TPayRecMan &man, const TBooksListRequest &request);
QList<TBooksPaymentLineRow> LoadBooksPaymentLines(TPayRecMan &man, const TBooksListRequest &request);
QList<TBooksOpeningRow> LoadBooksOpenings(TPayRecMan &man, const TBooksListRequest &request);
QList<TBooksInvoiceRow> LoadBooksInvoices(TPayRecMan &man, const TBooksListRequest &request);

} // namespace senvara::finance
