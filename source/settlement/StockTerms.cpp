#include "settlement/StockTerms.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowStream.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "purchase/MaterialSums.h"

#include <QDateTime>
#include <functional>
#include <memory>

namespace senvara::settlement {

namespace {

using platform::TSqlDialect;

// How one term is read: its header A and line table B (the lines hang on A, or on the header named `via` joins in
// as O), the condition that picks its documents, the date, depot and project columns, what a line adds, and for
// the lines read one by one the document's number, name and supplier, the line's price and what marks an
// owner-supplied document.
struct TTermRow {
    TStockTerm term;
    const char *header;
    const char *lines;
    const char *joinColumn;
    const char *via;       // "" or the paired header O joined to A; the lines then hang on O
    const char *condition; // on A, B (and O); "" none
    const char *date;      // the document's date
    const char *depot;     // the depot a depot filter compares
    const char *project;   // the project the scope compares
    const char *qty;
    const char *amount;
    const char *number;     // the document's number
    const char *name;       // the document's name ("''" for a kind without one)
    const char *supplier;   // the supplier ("''" for a kind without one)
    const char *price;      // the line's price
    const char *owner;      // the condition of an owner-supplied document; "" for a kind that has none
    const char *needs = ""; // a further table the amounts read ("" none); without it the kind is not read
};

// The quantity and amount of a plain document line.
#define LINE_QTY "COALESCE(B.QUANTITY,0.0)"
#define LINE_AMOUNT "COALESCE(B.QUANTITY,0.0)*COALESCE(B.PRICE,0.0)"
#define LINE_PRICE "COALESCE(B.PRICE,0.0)"
#define OWNER "COALESCE(A.PARTYAMAT,0)=1"
// A lease line: valued at its unit value; a lease-in return gives back what it returns and what it compensates.
#define LEASE_PRICE "COALESCE(B.COMPENSATION,0.0)"
#define LEASE_AMOUNT(qty) "(" qty ")*" LEASE_PRICE
#define LEASE_BACK_QTY "(COALESCE(B.QUANTITY,0.0)+COALESCE(B.COMPENSATIONQTY,0.0))"
// A sale line: valued at its purchase price, as it left its batch.
#define SALE_PRICE "COALESCE(B.ORGPRICE,0.0)"
#define SALE_AMOUNT "COALESCE(B.QUANTITY,0.0)*" SALE_PRICE
// The price of the batch a line moves (of the document's project, the line's depot and material, and that batch), as
// the ledger's stock is valued: for the lines that carry no value of their own (tools).
#define BATCH_PRICE(batch)                                                                                             \
    "COALESCE((SELECT MAX(S.PRICE) FROM tbBatchStock S WHERE S.PRONO=A.PRONO AND S.LIBNO=B.LIBNO AND "                 \
    "S.RESID=B.RESID AND S.BATCHNO=" batch "),0.0)"
#define BATCH_AMOUNT(batch) LINE_QTY "*" BATCH_PRICE(batch)
// A depreciation line moves out of its source batch at its own price and into its new batch at the depreciated price,
// rounded as the ledger posts it (the same text on both backends: SQLite reads the casts as plain numbers).
#define DEPRECIATED_PRICE                                                                                              \
    "CAST(ROUND(CAST((1-COALESCE(B.COEFF,0.0))*COALESCE(B.PRICE,0.0) AS NUMERIC),3) AS DOUBLE PRECISION)"
// What a count line counted less (shortage) or more (overage) than the book.
#define COUNT_SHORT "CASE WHEN B.STOCKNUM>B.INVENTORYNUM THEN B.STOCKNUM-B.INVENTORYNUM ELSE 0.0 END"
#define COUNT_OVER "CASE WHEN B.INVENTORYNUM>B.STOCKNUM THEN B.INVENTORYNUM-B.STOCKNUM ELSE 0.0 END"

// Every term as the ledger books it. Owner-supplied documents and the halves of a direct in-out pair are stored
// with the KIND of their plain twins, so they count with them. A transfer in stands in stock once it is booked:
// confirmed by the receiver, or a transfer in without a paired transfer out; a refused transfer brings the
// sender's out-lines back to the sender on the date of the refused transfer in, a transfer in of the sender's.
// Opening stock is both the registrations and the opening entries.
// clang-format off
const TTermRow kTerms[] = {
    {TStockTerm::StockIn, "tbInLib", "tbInLibDetail", "INLIBNO", "", "A.KIND=1",
     "A.INLIBDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.INLIBNO", "A.INLIBNAME", "A.SUPPLIERSNAME", LINE_PRICE, OWNER},
    {TStockTerm::ReturnToSupplier, "tbInLib", "tbInLibDetail", "INLIBNO", "", "A.KIND=2",
     "A.INLIBDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.INLIBNO", "A.INLIBNAME", "A.SUPPLIERSNAME", LINE_PRICE, OWNER},
    {TStockTerm::Issue, "tbOutLib", "tbOutLibDetail", "OUTLIBNO", "", "A.KIND=1",
     "A.OUTLIBDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.OUTLIBNO", "A.RECNAME", "''", LINE_PRICE, OWNER},
    {TStockTerm::ReturnToStore, "tbOutLib", "tbOutLibDetail", "OUTLIBNO", "", "A.KIND=2",
     "A.OUTLIBDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.OUTLIBNO", "A.RECNAME", "''", LINE_PRICE, OWNER},
    {TStockTerm::TransferIn, "tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "",
     "A.RECKIND=2 AND (COALESCE(A.RECEIVECONFIRM,0)=1 OR COALESCE(A.RELATIONNO,'')='')",
     "A.ALLOCATIONDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.ALLOCATIONNO", "A.RECNAME", "''", LINE_PRICE, ""},
    {TStockTerm::TransferIn, "tbAllocation", "tbAllocationDetail", "ALLOCATIONNO",
     "JOIN tbAllocation O ON O.ALLOCATIONNO=A.RELATIONNO AND O.RECKIND=1",
     "A.RECKIND=2 AND COALESCE(A.RECEIVECONFIRM,0)=2",
     "A.ALLOCATIONDATE", "B.LIBNO", "O.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.ALLOCATIONNO", "A.RECNAME", "''", LINE_PRICE, ""},
    {TStockTerm::TransferOut, "tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "", "A.RECKIND=1",
     "A.ALLOCATIONDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.ALLOCATIONNO", "A.RECNAME", "''", LINE_PRICE, ""},
    {TStockTerm::Loss, "tbLoss", "tbLossDetail", "RECNO", "", "",
     "A.LOSSDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.RECNO", "A.RECNAME", "''", LINE_PRICE, ""},
    {TStockTerm::Registration, "tbMatReg", "tbMatRegDetail", "RECNO", "", "",
     "A.REGDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.RECNO", "''", "''", LINE_PRICE, ""},
    {TStockTerm::Registration, "tbInitStock", "tbInitStockDetail", "RECNO", "", "",
     "A.REGDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.RECNO", "''", "''", LINE_PRICE, ""},
    {TStockTerm::Shortage, "tbCheck", "tbCheckDetail", "CHECKNO", "", "",
     "A.BEGINDATE", "A.LIBNO", "A.PRONO", COUNT_SHORT, "(" COUNT_SHORT ")*COALESCE(B.AVGPRICE,0.0)",
     "A.CHECKNO", "''", "''", "COALESCE(B.AVGPRICE,0.0)", ""},
    {TStockTerm::Overage, "tbCheck", "tbCheckDetail", "CHECKNO", "", "",
     "A.BEGINDATE", "A.LIBNO", "A.PRONO", COUNT_OVER, "(" COUNT_OVER ")*COALESCE(B.AVGPRICE,0.0)",
     "A.CHECKNO", "''", "''", "COALESCE(B.AVGPRICE,0.0)", ""},
    // the lease documents, at the lines' unit value: a lease-in and a lease-out on their lease date, the returns on
    // their return date
    {TStockTerm::OtherIn, "tbLease", "tbLeaseDetail", "RECNO", "", "A.RECKIND=1",
     "A.LEASEDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LEASE_AMOUNT(LINE_QTY),
     "A.RECNO", "A.RECNAME", "A.SUPPLIERSNAME", LEASE_PRICE, ""},
    {TStockTerm::OtherIn, "tbLease", "tbLeaseDetail", "RECNO", "", "A.RECKIND=4",
     "A.BACKDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LEASE_AMOUNT(LINE_QTY),
     "A.RECNO", "A.RECNAME", "A.SUPPLIERSNAME", LEASE_PRICE, ""},
    {TStockTerm::OtherOut, "tbLease", "tbLeaseDetail", "RECNO", "", "A.RECKIND=2",
     "A.LEASEDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LEASE_AMOUNT(LINE_QTY),
     "A.RECNO", "A.RECNAME", "A.SUPPLIERSNAME", LEASE_PRICE, ""},
    {TStockTerm::OtherOut, "tbLease", "tbLeaseDetail", "RECNO", "", "A.RECKIND=3",
     "A.BACKDATE", "B.LIBNO", "A.PRONO", LEASE_BACK_QTY, LEASE_AMOUNT(LEASE_BACK_QTY),
     "A.RECNO", "A.RECNAME", "A.SUPPLIERSNAME", LEASE_PRICE, ""},
    // the sales, at the purchase price their lines took out of (or brought back into) their batches
    {TStockTerm::Sale, "tbSale", "tbSaleDetail", "RECNO", "", "A.KIND=1",
     "A.SALEDATE", "B.LIBNO", "A.PRONO", LINE_QTY, SALE_AMOUNT,
     "A.RECNO", "A.RECNAME", "''", SALE_PRICE, ""},
    {TStockTerm::SalesReturn, "tbSale", "tbSaleDetail", "RECNO", "", "A.KIND=2",
     "A.SALEDATE", "B.LIBNO", "A.PRONO", LINE_QTY, SALE_AMOUNT,
     "A.RECNO", "A.RECNAME", "''", SALE_PRICE, ""},
    // the tools, lent out of their batches and brought back into them on the day the document was entered, at their
    // batches' price (their lines carry none)
    {TStockTerm::ToolBorrow, "tbMatBorrow", "tbMatBorrowDetail", "RECNO", "", "A.KIND=1",
     "A.OPERATDATE", "B.LIBNO", "A.PRONO", LINE_QTY, BATCH_AMOUNT("B.BATCHNO"),
     "A.RECNO", "A.RECNAME", "''", BATCH_PRICE("B.BATCHNO"), "", "tbBatchStock"},
    {TStockTerm::ToolReturn, "tbMatBorrow", "tbMatBorrowDetail", "RECNO", "", "A.KIND=2",
     "A.OPERATDATE", "B.LIBNO", "A.PRONO", LINE_QTY, BATCH_AMOUNT("B.BATCHNO"),
     "A.RECNO", "A.RECNAME", "''", BATCH_PRICE("B.BATCHNO"), "", "tbBatchStock"},
    // a depreciation: out of the source batch at the line's price, into the new batch at the depreciated one
    {TStockTerm::DepreciationOut, "tbDepreciation", "tbDepreciationDetail", "RECNO", "", "",
     "A.OPERATDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_AMOUNT,
     "A.RECNO", "A.RECNAME", "''", LINE_PRICE, ""},
    {TStockTerm::DepreciationIn, "tbDepreciation", "tbDepreciationDetail", "RECNO", "", "",
     "A.OPERATDATE", "B.LIBNO", "A.PRONO", LINE_QTY, LINE_QTY "*" DEPRECIATED_PRICE,
     "A.RECNO", "A.RECNAME", "''", DEPRECIATED_PRICE, ""},
};
// clang-format on

#undef LINE_QTY
#undef LINE_AMOUNT
#undef LINE_PRICE
#undef OWNER
#undef COUNT_SHORT
#undef COUNT_OVER
#undef LEASE_PRICE
#undef LEASE_AMOUNT
#undef LEASE_BACK_QTY
#undef SALE_PRICE
#undef SALE_AMOUNT
#undef BATCH_PRICE
#undef BATCH_AMOUNT
#undef DEPRECIATED_PRICE

// The branch numbers of the batch stock and of the returns' discounts (the terms use their own numbers).
constexpr int kStockBranch = -1;
constexpr int kReturnDiscountBranch = -2;

// The three windows side by side: quantity, amount and number of lines of Before, In and After, as conditional sums
// over a derived table (columns RESID, W 0/1/2, Q, A, and N the number of lines of a row). On the server the sums run
// over the term's lines grouped by material in one level (N 1): grouping by material and window first and pivoting
// after made it sort and aggregate the lines twice. The file's engine evaluates a line's window once per reference
// when it flattens the lines into the sums, so there the lines are grouped by material and window first and the
// sums run over three rows per material at most.
QString WindowColumns(int windows)
{
    // the figures' zeros are written 0.0: a result's column takes its type from the first row read, so a window
    // without lines there must not make it an integer column that cuts the fractions of later rows
    QString columns;
    for (int w = 0; w < windows; ++w)
        columns += QStringLiteral(",SUM(CASE WHEN W=%1 THEN Q ELSE 0.0 END),SUM(CASE WHEN W=%1 THEN A ELSE 0.0 END),"
                                  "SUM(CASE WHEN W=%1 THEN N ELSE 0 END)")
                       .arg(w);
    return columns;
}

} // namespace

int TermSign(TStockTerm term)
{
    switch (term) {
    case TStockTerm::StockIn:
    case TStockTerm::Registration:
    case TStockTerm::ReturnToStore:
    case TStockTerm::TransferIn:
    case TStockTerm::Overage:
    case TStockTerm::OtherIn:
    case TStockTerm::SalesReturn:
    case TStockTerm::ToolReturn:
    case TStockTerm::DepreciationIn: return 1;
    case TStockTerm::ReturnToSupplier:
    case TStockTerm::Issue:
    case TStockTerm::TransferOut:
    case TStockTerm::Loss:
    case TStockTerm::Shortage:
    case TStockTerm::OtherOut:
    case TStockTerm::Sale:
    case TStockTerm::ToolBorrow:
    case TStockTerm::DepreciationOut: break;
    }
    return -1;
}

TTermQuery SettlementTermQuery(const QString &proNo, bool subProjects, const QString &libNo, const QDate &begin,
                               const QDate &end)
{
    TTermQuery q;
    q.ProNo = proNo;
    q.SubProjects = subProjects;
    q.LibNo = libNo;
    q.Begin = begin;
    q.End = end;
    for (int t = 0; t < kStoreTermCount; ++t)
        q.Terms << TStockTerm(t);
    q.BatchStock = true;
    return q;
}

const TTermSum *TTermSums::Find(const QString &resId, TStockTerm term, TTermWindow window, bool owner) const
{
    const auto it = m_sums.constFind(TermKey(resId));
    if (it == m_sums.cend() || int(term) < 0 || int(term) >= kStockTermCount || int(window) < 0 ||
        int(window) >= kTermWindowCount)
        return nullptr;
    return &(owner ? it->owner : it->terms)[size_t(term)][size_t(window)];
}

TTermSum TTermSums::Get(const QString &resId, TStockTerm term, TTermWindow window) const
{
    const TTermSum *sum = Find(resId, term, window, false);
    return sum ? *sum : TTermSum{};
}

TTermSum TTermSums::Stock(const QString &resId) const
{
    const auto it = m_sums.constFind(TermKey(resId));
    return it == m_sums.cend() ? TTermSum{} : it->stock;
}

bool TTermSums::Moved(const QString &resId, TTermWindow window) const
{
    const auto it = m_sums.constFind(TermKey(resId));
    if (it == m_sums.cend() || int(window) < 0 || int(window) >= kTermWindowCount)
        return false;
    for (const auto &term : it->terms)
        if (term[size_t(window)].Any)
            return true;
    return false;
}

TTermSum TTermSums::Net(const QString &resId, TTermWindow window) const
{
    TTermSum net;
    const auto it = m_sums.constFind(TermKey(resId));
    if (it == m_sums.cend() || int(window) < 0 || int(window) >= kTermWindowCount)
        return net;
    for (int t = 0; t < kStockTermCount; ++t) {
        const TTermSum &sum = it->terms[size_t(t)][size_t(window)];
        net.Qty += TermSign(TStockTerm(t)) * sum.Qty;
        net.Amount += TermSign(TStockTerm(t)) * sum.Amount;
        net.Any = net.Any || sum.Any;
    }
    return net;
}

void TTermSums::Add(const QString &resId, TStockTerm term, TTermWindow window, double qty, double amount)
{
    Accumulate(resId, term, window, qty, amount, false);
}

void TTermSums::Accumulate(const QString &resId, TStockTerm term, TTermWindow window, double qty, double amount,
                           bool owner)
{
    const QString key = TermKey(resId);
    if (key.isEmpty() || int(term) < 0 || int(term) >= kStockTermCount || int(window) < 0 ||
        int(window) >= kTermWindowCount)
        return;
    TTermSum &sum = (owner ? m_sums[key].owner : m_sums[key].terms)[size_t(term)][size_t(window)];
    sum.Qty += qty;
    sum.Amount += amount;
    sum.Any = true;
}

TTermSum TTermSums::ReturnDiscount(const QString &resId, TTermWindow window) const
{
    const auto it = m_sums.constFind(TermKey(resId));
    if (it == m_sums.cend() || int(window) < 0 || int(window) >= kTermWindowCount)
        return {};
    return it->returnDiscount[size_t(window)];
}

void TTermSums::AddReturnDiscount(const QString &resId, TTermWindow window, double qty, double amount)
{
    const QString key = TermKey(resId);
    if (key.isEmpty() || int(window) < 0 || int(window) >= kTermWindowCount)
        return;
    TTermSum &sum = m_sums[key].returnDiscount[size_t(window)];
    sum.Qty += qty;
    sum.Amount += amount;
    sum.Any = true;
}

TTermSum TTermSums::Owner(const QString &resId, TStockTerm term, TTermWindow window) const
{
    const TTermSum *sum = Find(resId, term, window, true);
    return sum ? *sum : TTermSum{};
}

void TTermSums::AddOwner(const QString &resId, TStockTerm term, TTermWindow window, double qty, double amount)
{
    Accumulate(resId, term, window, qty, amount, true);
}

double TTermSums::StockMeanPrice(const QString &resId) const
{
    const auto it = m_sums.constFind(TermKey(resId));
    return it == m_sums.cend() || it->stockPriceCount <= 0 ? 0 : it->stockPriceSum / it->stockPriceCount;
}

void TTermSums::AddStockPrices(const QString &resId, double priceSum, int priceCount)
{
    const QString key = TermKey(resId);
    if (key.isEmpty() || priceCount <= 0)
        return;
    m_sums[key].stockPriceSum += priceSum;
    m_sums[key].stockPriceCount += priceCount;
}

void TTermSums::AddStock(const QString &resId, double qty, double amount)
{
    const QString key = TermKey(resId);
    if (key.isEmpty())
        return;
    TTermSum &sum = m_sums[key].stock;
    sum.Qty += qty;
    sum.Amount += amount;
    sum.Any = true;
}

namespace {

// The branch number of an owner-supplied group: its term's number plus this (with TTermQuery::OwnerSupplied).
constexpr int kOwnerBranch = 1000;

// What every read of the terms shares: the project scope (its WITH clause first), the depot, the material, the
// handler and the maker, the tables present.
class TTermScope {
public:
    TTermScope(db::TIntfDbOp *db, const TTermQuery &query) : m_db(db), m_query(query)
    {
        // a list of projects scopes like one project with its subtree
        const bool listed = !query.ProNos.isEmpty();
        m_proNo = listed ? QStringLiteral("*") : query.ProNo.trimmed();
        m_libNo = query.LibNo.trimmed();
        if (listed) {
            // a list is compared as a list of values where it is used: the database plans each branch by itself
            // (a common table the branches share would be one it must keep aside)
            QStringList marks;
            for (const QString &proNo : query.ProNos)
                if (!proNo.trimmed().isEmpty()) {
                    marks << QStringLiteral("?");
                    m_listed << proNo.trimmed();
                }
            m_inList = marks.isEmpty() ? QStringLiteral(" IN (NULL)")
                                       : QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        } else if (!m_proNo.isEmpty()) {
            const purchase::TProjectScope scope = purchase::ProjectScope(m_proNo, query.SubProjects);
            With = scope.With;
            Params = WithParams = scope.Params;
        }
    }

    // " IN (...)" of the scope's projects, its values added to params; empty without a scope.
    QString InScope(QVariantList &params) const
    {
        if (!m_inList.isEmpty()) {
            params += m_listed;
            return m_inList;
        }
        return m_proNo.isEmpty() ? QString() : QStringLiteral(" IN (SELECT PRONO FROM SCOPE)");
    }

    // Whether the database has the table (one that is made on first use holds no lines before).
    bool Present(const QString &table)
    {
        auto it = m_exists.find(table);
        if (it == m_exists.end())
            it = m_exists.insert(table, m_db->TableExists(table));
        return *it;
    }
    bool Present(const TTermRow &t)
    {
        return Present(QLatin1String(t.header)) && Present(QLatin1String(t.lines)) &&
               (!*t.needs || Present(QLatin1String(t.needs)));
    }

    // " AND ..." narrowing a term's lines (its condition included); the values go to Params.
    QString Where(const TTermRow &t)
    {
        QString where;
        if (*t.condition)
            where += QStringLiteral(" AND ") + QLatin1String(t.condition);
        if (m_query.NoRefusedTransfersOut && t.term == TStockTerm::TransferOut)
            where += QStringLiteral(" AND COALESCE(A.RECEIVECONFIRM,0)<>2");
        where += Narrow(QLatin1String(t.project), QLatin1String(t.depot), QStringLiteral("B.RESID"));
        // who handled the document (a count: who counted) and who made it (a count is not narrowed by its maker)
        const bool count = QLatin1String(t.header) == QLatin1String("tbCheck");
        for (const auto &[text, column] :
             {std::pair{m_query.Handler.trimmed(), count ? QStringLiteral("A.WORKERS") : QStringLiteral("A.HANDLED")},
              std::pair{count ? QString() : m_query.Maker.trimmed(), QStringLiteral("A.OPUSER")}}) {
            if (text.isEmpty())
                continue;
            where += QStringLiteral(" AND ") + m_db->Dialect().ILikeExpr(column);
            Params << TSqlDialect::LikePattern(text);
        }
        return where;
    }

    // " AND ..." narrowing rows by project, depot and material (the batch stock: its own columns).
    QString Narrow(const QString &project, const QString &depot, const QString &material)
    {
        QString where;
        if (!m_proNo.isEmpty())
            where += QStringLiteral(" AND ") + project + InScope(Params);
        if (!m_libNo.isEmpty()) {
            where += QStringLiteral(" AND ") + depot + QStringLiteral("=?");
            Params << m_libNo;
        }
        const QString resNo = m_query.ResNo.trimmed(), resName = m_query.ResName.trimmed();
        if (!resNo.isEmpty() || !resName.isEmpty()) {
            where += QStringLiteral(" AND ") + material + QStringLiteral(" IN (SELECT ID FROM tbResource WHERE 1=1");
            if (!resNo.isEmpty()) {
                where += QStringLiteral(" AND RESNO=?");
                Params << resNo;
            }
            if (!resName.isEmpty()) {
                where += QStringLiteral(" AND NAME=?");
                Params << resName;
            }
            where += QLatin1Char(')');
        }
        return where;
    }

    std::unique_ptr<platform::TDataSet> Open(const QString &sql) { return Open(sql, Params); }
    std::unique_ptr<platform::TDataSet> Open(const QString &sql, const QVariantList &params)
    {
        std::unique_ptr<platform::TDataSet> ds =
            m_query.Open ? m_query.Open(sql, params) : m_db->OpenQuery(sql, params);
        if (!ds)
            throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
        return ds;
    }

    QString With;
    QVariantList Params;
    QVariantList WithParams; // the values of With alone

private:
    db::TIntfDbOp *m_db;
    const TTermQuery &m_query;
    QString m_proNo, m_libNo;
    QString m_inList;      // a list of projects: " IN (?,...)"
    QVariantList m_listed; // its values
    QHash<QString, bool> m_exists;
};

// The one statement behind ReadTermSums and ReadTermSumsPerProject: each row goes to the sums `into` gives for its
// project (with perProject the rows carry the project column P after the branch and material; else one sums).
void ReadTermsInto(db::TIntfDbOp *db, const TTermQuery &query, bool perProject,
                   const std::function<TTermSums &(const QString &proNo)> &into)
{
    if ((query.Terms.isEmpty() && !query.BatchStock && !query.ReturnDiscount) ||
        (!query.AllDates && (!query.Begin.isValid() || !query.End.isValid())))
        return;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));

    TTermScope scope(db, query);
    // A line is Before when dated before Begin 00:00, In before the day after End, After from then on.
    const QVariant begin = TSqlDialect::DateTimeParam(QDateTime(query.Begin, QTime(0, 0)));
    const QVariant afterEnd = TSqlDialect::DateTimeParam(QDateTime(query.End.addDays(1), QTime(0, 0)));
    // the windows read: without the lines after the period there is no After to sum (its columns are left out)
    const bool upToEnd = !query.AllDates && query.UpToEnd;
    const int windows = upToEnd ? kTermWindowCount - 1 : kTermWindowCount;

    QStringList branches;
    // every term asked for; the returns to the supplier once more, valued at what their discounts gave up, when
    // that is asked for
    for (const TTermRow &t : kTerms)
        for (const bool discount : {false, true}) {
            const bool wanted = discount ? query.ReturnDiscount && t.term == TStockTerm::ReturnToSupplier
                                         : query.Terms.contains(t.term);
            if (!wanted || !scope.Present(t))
                continue;
            const QString via = QLatin1String(t.via);
            const QString amount = discount ? QStringLiteral("COALESCE(B.QUANTITY,0.0)*COALESCE(B.PRICE,0.0)*"
                                                             "(1-COALESCE(B.DISCOUNT,1))")
                                            : QString(QLatin1String(t.amount));
            // the owner-supplied lines grouped by themselves, where the kind has them
            const bool owner = query.OwnerSupplied && *t.owner;
            // every date In: a constant window, which the database groups in one pass
            const QString window =
                query.AllDates ? QStringLiteral("1")
                : upToEnd
                    ? QStringLiteral("CASE WHEN %1<? THEN 0 ELSE 1 END").arg(QLatin1String(t.date))
                    : QStringLiteral("CASE WHEN %1<? THEN 0 WHEN %1<? THEN 1 ELSE 2 END").arg(QLatin1String(t.date));
            QString extra;
            if (perProject)
                extra += QStringLiteral(",%1 AS P").arg(QLatin1String(t.project));
            if (owner)
                extra += QStringLiteral(",CASE WHEN %1 THEN 1 ELSE 0 END AS O").arg(QLatin1String(t.owner));
            QString inner =
                QStringLiteral("SELECT B.RESID AS RESID,%1 AS W,%2 AS Q,%3 AS A%9 FROM %4 A %5 JOIN %6 B ON "
                               "B.%7=%8.%7 WHERE 1=1")
                    .arg(window, QLatin1String(t.qty), amount, QLatin1String(t.header), via, QLatin1String(t.lines),
                         QLatin1String(t.joinColumn), via.isEmpty() ? QStringLiteral("A") : QStringLiteral("O"), extra);
            if (upToEnd)
                scope.Params << begin;
            else if (!query.AllDates)
                scope.Params << begin << afterEnd;
            if (upToEnd) {
                inner += QStringLiteral(" AND %1<?").arg(QLatin1String(t.date));
                scope.Params << afterEnd;
            }
            inner += scope.Where(t);
            // the project comes out after the branch; the owner mark only groups (the branch carries it)
            const QString p = perProject ? QStringLiteral("P,") : QString();
            const QString g = p + (owner ? QStringLiteral("O,") : QString());
            const QString lines =
                db->Dialect().IsPostgreSQL()
                    ? QStringLiteral("SELECT X.*,1 AS N FROM (%1) X").arg(inner)
                    : QStringLiteral("SELECT %1RESID,W,SUM(Q) AS Q,SUM(A) AS A,COUNT(*) AS N FROM (%2) X GROUP BY "
                                     "%1RESID,W")
                          .arg(g, inner);
            branches << QStringLiteral("SELECT %1%5 AS T,%4RESID%2 FROM (%3) Y GROUP BY %6RESID")
                            .arg(discount ? kReturnDiscountBranch : int(t.term))
                            .arg(WindowColumns(windows), lines, p,
                                 owner ? QStringLiteral("+%1*O").arg(kOwnerBranch) : QString(), g);
        }
    if (query.BatchStock && scope.Present(QStringLiteral("tbBatchStock"))) {
        // the stock as it stands: the rows of quantity 0 only mark the material (their count); the second
        // window's places carry the rows' prices, summed and counted (every row with a price, of quantity 0 too)
        QString stock = QStringLiteral("SELECT %1 AS T,%2RESID,SUM(CASE WHEN QUANTITY<>0 THEN QUANTITY ELSE 0.0 "
                                       "END),SUM(CASE WHEN QUANTITY<>0 THEN QUANTITY*COALESCE(PRICE,0) ELSE 0.0 END),"
                                       "COUNT(*),SUM(CAST(PRICE AS DOUBLE PRECISION)),0.0,COUNT(PRICE)%3 FROM "
                                       "tbBatchStock WHERE 1=1")
                            .arg(kStockBranch)
                            .arg(perProject ? QStringLiteral("PRONO AS P,") : QString())
                            .arg(QStringLiteral(",0.0,0.0,0").repeated(windows - 2));
        stock += scope.Narrow(QStringLiteral("PRONO"), QStringLiteral("LIBNO"), QStringLiteral("RESID"));
        branches << stock + (perProject ? QStringLiteral(" GROUP BY PRONO,RESID") : QStringLiteral(" GROUP BY RESID"));
    }
    if (branches.isEmpty())
        return;

    std::unique_ptr<platform::TDataSet> ds = scope.Open(scope.With + branches.join(QStringLiteral(" UNION ALL ")));
    // with perProject every column after the branch moves one to the right
    const int first = perProject ? 2 : 1;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        int branch = ds->Value(0).toInt();
        const bool owner = branch >= kOwnerBranch / 2;
        if (owner)
            branch -= kOwnerBranch;
        const QString resId = ds->Value(first).toString();
        TTermSums &sums = into(perProject ? ds->Value(1).toString().trimmed() : QString());
        if (branch == kStockBranch) {
            sums.AddStock(resId, ds->Value(first + 1).toDouble(), ds->Value(first + 2).toDouble());
            sums.AddStockPrices(resId, ds->Value(first + 4).toDouble(), ds->Value(first + 6).toInt());
            continue;
        }
        for (int w = 0; w < windows; ++w) {
            const int at = first + 1 + 3 * w;
            if (ds->Value(at + 2).toDouble() <= 0)
                continue;
            const double qty = ds->Value(at).toDouble(), amount = ds->Value(at + 1).toDouble();
            if (branch == kReturnDiscountBranch) {
                sums.AddReturnDiscount(resId, TTermWindow(w), qty, amount);
                continue;
            }
            sums.Add(resId, TStockTerm(branch), TTermWindow(w), qty, amount);
            if (owner)
                sums.AddOwner(resId, TStockTerm(branch), TTermWindow(w), qty, amount);
        }
    }
}

} // namespace

struct TTermLineReader::TState {
    QList<const TTermRow *> rows;
    std::unique_ptr<db::TRowStream> stream;
    db::TRowBatch batch; // the batch being read, at its row `at`
    qsizetype at = 0;
    TTermLine line;
    QString scratch; // a value read as text that is not one
    // the dates a text column gives, read once each: by their digits (DateDigits), else by their text
    QHash<qint64, QDateTime> dateByDigits;
    qint64 lastDigits = -1; // the digits of the line before's date (its Date is still the line's)
    QHash<QString, QDateTime> dates;
};

namespace {

// A date's text as a number: its digits with their count, for texts of digits and the separators of a date and time
// (at most 17 digits, to the milliseconds); -1 for any other text. Two texts of one number read as the same time.
qint64 DateDigits(QStringView text)
{
    qint64 digits = 0;
    int count = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            if (++count > 17)
                return -1;
            digits = digits * 10 + (u - u'0');
        } else if (u != u'-' && u != u' ' && u != u':' && u != u'.' && u != u'T') {
            return -1;
        }
    }
    return digits * 32 + count;
}

// A line's text set to the one read (trimmed), in the room it has when no one else holds it.
void SetLineText(QString &to, QStringView read)
{
    const QStringView text = read.trimmed();
    if (QStringView(to) == text && to.isNull() == text.isNull())
        return;
    if (text.isNull() || !to.isDetached() || to.capacity() < text.size()) {
        to = text.toString();
        return;
    }
    to.resize(text.size());
    std::copy(text.begin(), text.end(), to.data());
}

} // namespace

TTermLineReader::TTermLineReader(db::TIntfDbOp *db, const TTermQuery &query) : m(std::make_unique<TState>())
{
    if (query.Terms.isEmpty() || (!query.AllDates && (!query.Begin.isValid() || !query.End.isValid())))
        return;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    TTermScope scope(db, query);
    const QVariant begin = TSqlDialect::DateTimeParam(QDateTime(query.Begin, QTime(0, 0)));
    const QVariant afterEnd = TSqlDialect::DateTimeParam(QDateTime(query.End.addDays(1), QTime(0, 0)));
    // each line carries its document's number, name and supplier (of the header it is joined to: a refused
    // transfer's are the transfer in's that refused it)
    QStringList branches;
    QList<const TTermRow *> &rows = m->rows;
    for (const TTermRow &t : kTerms) {
        if (!query.Terms.contains(t.term) || !scope.Present(t))
            continue;
        const QString via = QLatin1String(t.via);
        // the direction orders a day's receipts before its issues
        QString branch =
            QStringLiteral("SELECT %1 AS T,B.RESID AS RESID,%2 AS D,%3 AS R,%4 AS O,%5 AS Q,%6 AS PR,%7 AS DIR,%13 AS "
                           "NM,%14 AS S FROM %8 A %9 JOIN %10 B ON B.%11=%12.%11 WHERE 1=1")
                .arg(rows.size())
                .arg(QLatin1String(t.date), QLatin1String(t.number),
                     *t.owner ? QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END").arg(QLatin1String(t.owner))
                              : QStringLiteral("0"),
                     QLatin1String(t.qty), QLatin1String(t.price))
                .arg(TermSign(t.term) > 0 ? 0 : 1)
                .arg(QLatin1String(t.header), via, QLatin1String(t.lines), QLatin1String(t.joinColumn),
                     via.isEmpty() ? QStringLiteral("A") : QStringLiteral("O"), QLatin1String(t.name),
                     QLatin1String(t.supplier));
        if (!query.AllDates) {
            branch += QStringLiteral(" AND %1>=? AND %1<?").arg(QLatin1String(t.date));
            scope.Params << begin << afterEnd;
        }
        branch += scope.Where(t);
        // a count line moves stock only by its difference: the other term of the same line has nothing
        if (t.term == TStockTerm::Shortage)
            branch += QStringLiteral(" AND B.STOCKNUM>B.INVENTORYNUM");
        else if (t.term == TStockTerm::Overage)
            branch += QStringLiteral(" AND B.INVENTORYNUM>B.STOCKNUM");
        branches << branch;
        rows << &t;
    }
    if (branches.isEmpty())
        return;

    // a material's lines together (by its key), or the scope's lines in one date order
    const QString order =
        query.ByMaterial ? QStringLiteral("UPPER(TRIM(RESID)),D,DIR,R") : QStringLiteral("D,DIR,R,RESID");
    // the server gives each line's date as the text it would send anyway (the connection's ISO date style), read
    // once per distinct date here, rather than a time the driver builds per line (in the local zone, which costs a
    // look at the zone's file each time)
    const QString date = db->Dialect().IsPostgreSQL() ? QStringLiteral("CAST(L.D AS VARCHAR)") : QStringLiteral("D");
    const QString sql = scope.With + QStringLiteral("SELECT T,RESID,") + date +
                        QStringLiteral(",R,O,Q,PR,NM,S FROM (") + branches.join(QStringLiteral(" UNION ALL ")) +
                        QStringLiteral(") L ORDER BY ") + order;
    m->stream = query.Stream ? query.Stream(sql, scope.Params) : db::RowStreamOf(scope.Open(sql));
    if (!m->stream)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
}

TTermLineReader::~TTermLineReader() = default;

const TTermLine *TTermLineReader::Next()
{
    if (!m->stream)
        return nullptr;
    db::TRowBatch &batch = m->batch;
    if (m->at >= batch.Rows()) {
        m->at = 0;
        if (!m->stream->Next(batch) || batch.Columns < 9) {
            m->stream.reset();
            return nullptr;
        }
    }
    const qsizetype r = m->at++;
    TTermLine &line = m->line;
    QString &scratch = m->scratch;
    const TTermRow &t = *m->rows[int(batch.Integer(r, 0))];
    line.Term = t.term;
    SetLineText(line.ResID, batch.Text(r, 1, scratch));
    if (batch.IsText(r, 2)) {
        const QStringView text = batch.Text(r, 2, scratch);
        const qint64 digits = DateDigits(text);
        if (digits < 0) {
            m->lastDigits = -1;
            const QString key = text.toString();
            auto it = m->dates.find(key);
            if (it == m->dates.end())
                it = m->dates.insert(key, TSqlDialect::DateTimeFromValue(batch.ValueAt(r, 2)));
            line.Date = *it;
        } else if (digits != m->lastDigits) {
            // (the same day as the line before keeps its date: a material's lines come by date)
            m->lastDigits = digits;
            auto it = m->dateByDigits.find(digits);
            if (it == m->dateByDigits.end())
                it = m->dateByDigits.insert(digits, TSqlDialect::DateTimeFromValue(batch.ValueAt(r, 2)));
            line.Date = *it;
        }
    } else {
        m->lastDigits = -1;
        line.Date = TSqlDialect::DateTimeFromValue(batch.ValueAt(r, 2));
    }
    SetLineText(line.RecNo, batch.Text(r, 3, scratch));
    SetLineText(line.RecName, batch.Text(r, 7, scratch));
    SetLineText(line.Supplier, batch.Text(r, 8, scratch));
    line.OwnerSupplied = batch.Integer(r, 4) == 1;
    line.Qty = batch.Number(r, 5);
    line.Price = batch.Number(r, 6);
    line.Amount = line.Qty * line.Price;
    return &line;
}

void ReadTermLines(db::TIntfDbOp *db, const TTermQuery &query, const std::function<void(const TTermLine &)> &each)
{
    TTermLineReader reader(db, query);
    while (const TTermLine *line = reader.Next())
        each(*line);
}

TTermSums ReadTermSums(db::TIntfDbOp *db, const TTermQuery &query)
{
    TTermSums sums;
    ReadTermsInto(db, query, false, [&sums](const QString &) -> TTermSums & { return sums; });
    return sums;
}

QHash<QString, TTermSums> ReadTermSumsPerProject(db::TIntfDbOp *db, const TTermQuery &query)
{
    QHash<QString, TTermSums> perProject;
    ReadTermsInto(db, query, true, [&perProject](const QString &proNo) -> TTermSums & { return perProject[proNo]; });
    return perProject;
}

} // namespace senvara::settlement
