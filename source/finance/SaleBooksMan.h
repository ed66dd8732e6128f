#pragma once
// The sales ledger ("销售往来对账"): per buyer what was sold from project stock (sales, kind 1 of tbSale), what came
// back (sales returns, kind 2), what the goods cost and the profit; below, the buyer's sale documents and their
// material lines. It shares the supplier ledger's query state (SupplierBooksTypes.h: the picked party, project,
// scope and period; the row key's party is the buyer) and its list statements (BooksKit.h).
//
// A line's amount is quantity x price, a return line's also x its discount (what the buyer got back). A line's
// cost is quantity x its stored purchase price (ORGPRICE: the price of the batch it was taken from or returned to,
// as the line was saved), never the batch row's price of today. Rows are one buyer (or one buyer and project with
// 区分工程汇总), within the projects the user sees (whole-name RIGHTS, as the supplier ledger), the picked project's
// subtree when one is picked.
#include "finance/SupplierBooksLists.h"
#include "finance/SupplierBooksTypes.h"
#include "toolkit/SearchFilter.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace senvara::finance {

class TPayRecMan;

namespace sale_doc {
inline const QString Sale = QStringLiteral("销售单");
inline const QString Return = QStringLiteral("销售退货单");
} // namespace sale_doc

// One row of the buyer summary.
struct TSaleLedgerRow {
    QString BuyerID, BuyerName;
    QString ProNo, ProName;                                       // 区分工程汇总 only
    double SaleTotal = 0;                                         // 销售总金额
    double ReturnTotal = 0;                                       // 销售退货总金额
    double SaleCost = 0;                                          // what the sold goods cost
    double ReturnCost = 0;                                        // what the returned goods cost
    double ActualSale() const { return SaleTotal - ReturnTotal; } // 实际销售总金额
    double Cost() const { return SaleCost - ReturnCost; }         // 进货总金额
    double Profit() const { return ActualSale() - Cost(); }       // 利润金额
};

// One sale or sales-return document of the list " 销售单列表 ".
struct TSaleDocumentRow {
    QString RecordID, ProNo, ProName, Kind, DocNo, OriginalNo, DocName, Handled, Remark, RealSupplier;
    QDateTime Date;
    double TotalMoney = 0;
    bool IsReturn() const { return Kind == sale_doc::Return; }
    // 金额: the document's total as stored, a return's as its document shows it
    double Amount() const { return TotalMoney; }
};

// The statement of the buyer summary with its bound values. visible: the projects the user sees (nullopt: every
// project).
toolkit::TSqlFilter SaleLedgerStatement(const TSupplierBooksQuery &query, const std::optional<QStringList> &visible);
// The buyer summary in buyer name order (then project). False when the statement failed (rows empty). A dated
// query whose end lies before its begin lists nothing.
bool QuerySaleLedger(TPayRecMan &man, const TSupplierBooksQuery &query, QList<TSaleLedgerRow> &rows);

// The lists behind the focused buyer row (modes as in SupplierBooksLists.h: documents mode 0; material lines
// modes 0, 1 and 2).
QList<TSaleDocumentRow> LoadSaleDocuments(TPayRecMan &man, const TBooksListRequest &request);
QList<TBooksMaterialRow> LoadSaleMaterials(TPayRecMan &man, const TBooksListRequest &request);

} // namespace senvara::finance
