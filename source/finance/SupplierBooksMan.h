#pragma once
// The summaries of the supplier ledger ("供应商往来对账"): per supplier, what was supplied (opening balances,
// stock-ins, returns), paid, paid in advance, discounted and still owed, in three views:
//  - 对账一: every figure within the filter;
//  - 对账二(汇总当前): stock-ins and returns whatever the dates, payments (kind 1) as paid, the opening
//    balances of every project the user sees whatever the picked project (rows per project: each one's own);
//  - 进项发票对账: the figures of 对账一 split by invoice kind ("普票", "专票", none) beside the purchase invoices.
//
// Rows are cut in one of three ways: per supplier and project (区分工程汇总), per supplier within one picked
// project without sub-projects (the rows carry that project), or per supplier over the picked project's subtree
// (or every project the user sees). A row is one supplier id (its name from the supplier table) or one supplier
// and project, each source summed on its own and joined by that key, so nothing is counted twice however many
// documents, projects or stored names a supplier has. Every source is limited to the projects the user sees
// (whole-name RIGHTS, "1695" sees every enabled project), the picked project's subtree when one is picked; a
// group project the user sees counts though none of its sub-projects is seen.
#include "finance/SupplierBooksTypes.h"
#include "toolkit/SearchFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace senvara::finance {

class TPayRecMan;

enum class TLedgerTab { One, Two, Invoice };
enum class TLedgerCase { PerProject, SingleProject, Grouped };

// Differences below this leave a row out: a supplier with no movement worth showing.
inline constexpr double kLedgerSkipBelow = 0.1;

// One summary row: the sums as the statement read them (NULL counts as 0; Missing tells which stayed NULL, so
// that the figures shown as read can stay empty) and the figures worked out of them.
struct TSupplierLedgerRow {
    TLedgerTab Tab = TLedgerTab::One;
    QString SupplierID, SupplierName;
    QString ProNo, ProName; // blank in the grouped case

    double InLibTotal = 0;   // stock-ins' TOTALMONEY
    double InLibPaid = 0;    // stock-ins' PAIDMONEY
    double ReturnTotal = 0;  // returns' TOTALMONEY
    double ReturnPaid = 0;   // returns' PAIDMONEY
    double AdvanceTotal = 0; // advances' TOTALAMOUNT
    double AdvanceLeft = 0;  // advances' PAYAMOUNT (what is left of them)
    double Discount = 0;     // discounts of every payment document (对账二: of payments only)
    double Payments = 0;     // 对账二: payments' PAYAMOUNT
    double OpeningTotal = 0; // opening balances' TOTAL (对账二's grouped rows: of every project)
    double OpeningPaid = 0;  // opening balances' PAYABLE
    // 进项发票对账: the parts of the amounts above on "普票" (P) and "专票" (Z) documents
    double InLibP = 0, InLibZ = 0, ReturnP = 0, ReturnZ = 0, AdvanceP = 0, AdvanceZ = 0, OpeningP = 0, OpeningZ = 0;
    double InvoicedP = 0, InvoicedZ = 0, InvoicedZTax = 0; // purchase invoices: amounts and the special ones' tax

    // The sums shown as read (blank when NULL): stock-in, return and advance totals, what is left of advances.
    bool NullInLib = true, NullReturn = true, NullAdvance = true, NullAdvanceLeft = true;
    bool NullAdvanceP = true, NullAdvanceZ = true;

    // 供货总金额
    double Supplied() const { return OpeningTotal + InLibTotal - ReturnTotal; }
    // 已付金额 (对账一, 进项发票对账) / 付款金额 (对账二)
    double Paid() const;
    // 未付款: nothing when nothing was supplied
    std::optional<double> Unpaid() const;
    // Whether the row has movements worth a row (opening balances and invoices alone are not).
    bool Shown() const;
    // 进项发票对账's bands
    double OpeningNone() const { return OpeningTotal - OpeningP - OpeningZ; }
    double SuppliedP() const { return OpeningP + InLibP - ReturnP; }
    double SuppliedZ() const { return OpeningZ + InLibZ - ReturnZ; }
    double SuppliedNone() const { return Supplied() - SuppliedP() - SuppliedZ(); }
    double AdvanceNone() const { return AdvanceTotal - AdvanceP - AdvanceZ; }
    double SpecialGap() const { return SuppliedZ() - InvoicedZ; } // 供货专票差
};

// The project scope of a query: with a picked project that the user sees, that project's sub-projects (depth
// first) followed by the project itself; otherwise every project the user sees, a group project kept even when
// none of its sub-projects is seen. Empty when the user sees none or the projects cannot be read.
QStringList SupplierBooksScope(TPayRecMan &man, const QString &proNo);

// The query state of a summary run: the picked ids, the bounds when dated (the first day from 00:00:00.000, the
// last to 23:59:59.000) and the scope.
TSupplierBooksQuery SupplierBooksQuery(TPayRecMan &man, const QString &supplierId, const QString &proNo, bool dated,
                                       const QDate &begin, const QDate &end, bool perProject);

TLedgerCase LedgerCase(const TSupplierBooksQuery &query);

// The statement of a summary with its bound values. visible: the projects the user sees (nullopt: nothing limits
// the sources where no project is picked; QueryLedger always gives the scope, as the lower pages keep to it).
toolkit::TSqlFilter LedgerStatement(TLedgerTab tab, const TSupplierBooksQuery &query,
                                    const std::optional<QStringList> &visible);

// The rows of a summary, in supplier name order (then project), those without movements left out. False when the
// statement failed (rows empty). A dated query whose end lies before its begin lists nothing.
bool QueryLedger(TPayRecMan &man, TLedgerTab tab, const TSupplierBooksQuery &query, QList<TSupplierLedgerRow> &rows);

} // namespace senvara::finance
