#pragma once
// Per-material sums of the stored stock documents by movement term and by window of time: the one reader behind
// the stock settlement, the settlement query and the project consumption. One statement per read: every term is
// one select over its header and line tables that groups its lines by material and window and then puts the three
// windows side by side (sums and line counts, so Any is known per window), the terms joined by UNION ALL, so
// nothing is read per material or per window. Tables the database does not have yet hold nothing.
//
// The terms (quantity; amount), as the stock ledger books them: every approval state alike; owner-supplied
// documents and the halves of a direct in-out pair are stored with the KIND of their plain twins and count with
// them:
//   StockIn           stock-in lines (tbInLib KIND 1): QUANTITY; QUANTITY*PRICE
//   ReturnToSupplier  returns to the supplier (tbInLib KIND 2)
//   Issue             issues (tbOutLib KIND 1)
//   ReturnToStore     returns to the store (tbOutLib KIND 2)
//   TransferIn        transfers in (tbAllocation RECKIND 2) once booked: confirmed by the receiver (RECEIVECONFIRM
//                     1), or without a paired transfer out (RELATIONNO blank); and the lines of a refused transfer
//                     (RECEIVECONFIRM 2), which come back to the sender: the sender's transfer-out lines, in the
//                     sender's project and depot, on the date of the refused transfer in. A transfer in still
//                     waiting for the receiver is not in stock and counts nothing.
//   TransferOut       transfers out (tbAllocation RECKIND 1), booked when saved
//   Loss              loss lines (tbLoss)
//   Registration      opening stock: registrations (tbMatReg) and opening entries (tbInitStock)
//   Shortage          count lines that counted less than the book: STOCKNUM-INVENTORYNUM; that times AVGPRICE
//   Overage           count lines that counted more: INVENTORYNUM-STOCKNUM; that times AVGPRICE
//   OtherIn           what the other stock documents bring in: lease-ins (tbLease RECKIND 1, by LEASEDATE) and
//                     lease-out returns (RECKIND 4, by BACKDATE), valued at the lines' unit value (COMPENSATION)
//   OtherOut          what they take out: lease-outs (RECKIND 2, by LEASEDATE) and lease-in returns (RECKIND 3,
//                     by BACKDATE, the compensated quantity with the returned one)
//   Sale              sales of project stock (tbSale KIND 1, by SALEDATE), valued at what left the stock: the line's
//                     purchase price ORGPRICE, as the sale posted it
//   SalesReturn       sales returns (tbSale KIND 2), back into stock at the same value
//   ToolBorrow        tools lent out (tbMatBorrow KIND 1) and ToolReturn tools brought back (KIND 2), on the day the
//                     document was entered (OPERATDATE, as the ledger dates their moves): the lines carry no value
//                     (tools move at price 0), so each is valued at the price of the batch it leaves or comes back
//                     into (tbBatchStock of the document's project, the line's depot, material and batch), which is
//                     what the ledger's stock value loses or gains
//   DepreciationOut   depreciations (tbDepreciation, by OPERATDATE): each line's quantity out of its source batch
//                     (ORGBATCHNO) and DepreciationIn the same quantity into the document's new batch (BATCHNO),
//                     each at its batch's price, so the quantity stays and the value drops by what was depreciated
// Shortage and Overage read every count line of the material, so their Any marks a material counted in the window
// whatever its difference.
//
// The windows, by the document's date (counts: the count's BEGINDATE), whole days, half-open:
//   Before  before Begin 00:00;  In  from Begin 00:00 to before the day after End;  After  from the day after End.
// A period whose Begin lies after its End has nothing In; Before still covers everything before Begin (and After
// everything from Begin on), so Before + In + After is always every date.
//
// The scope: one project (ProNo), with the enabled projects below it when SubProjects (a NULL DISABLE is enabled; a
// looping tree still ends), or every project when ProNo is blank; one depot when LibNo is not blank: the depot of
// the line, of the count header for the count terms.
//
// The same table of terms gives the lines themselves (ReadTermLines): every line of the terms read, In the period
// (or of every date), one row per line and term, ordered by date, receipts before issues, document number, so that
// a stock card and the sums of the same scope never count a line differently.
#include "purchase/MaterialSums.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <functional>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
class TRowStream;
} // namespace senvara::db
namespace senvara::platform {
class TDataSet;
}

namespace senvara::settlement {

enum class TStockTerm {
    StockIn,
    ReturnToSupplier,
    Issue,
    ReturnToStore,
    TransferIn,
    TransferOut,
    Loss,
    Registration,
    Shortage,
    Overage,
    OtherIn,
    OtherOut,
    Sale,
    SalesReturn,
    ToolBorrow,
    ToolReturn,
    DepreciationOut,
    DepreciationIn,
};
inline constexpr int kStockTermCount = int(TStockTerm::DepreciationIn) + 1;
// The terms of the stock documents before the sales: what the settlement and the cost analysis read (they have no
// place for a sale, a tool or a depreciation yet).
inline constexpr int kStoreTermCount = int(TStockTerm::OtherOut) + 1;

enum class TTermWindow { Before, In, After };
inline constexpr int kTermWindowCount = int(TTermWindow::After) + 1;

// One sum (quantity, amount, Any, Price() = Amount / Qty or 0): the purchasing sums' own type. Any is false when no
// line of the term stands behind it.
using TTermSum = purchase::TSum;

struct TTermQuery {
    QString ProNo;            // blank: every project
    bool SubProjects = false; // with the enabled projects below ProNo
    QStringList ProNos;       // when not empty: exactly these projects (ProNo and SubProjects are not used)
    QString LibNo;            // blank: every depot
    QDate Begin, End;         // the period (whole days)
    bool AllDates = false;    // no period: every line counts In (Begin and End are not used; Before and After stay
                              // empty), which the database sums in one pass
    QList<TStockTerm> Terms;  // the terms read; nothing is read for the others
    bool BatchStock = false;  // also the current batch stock of the scope (tbBatchStock)
    // When not blank: only documents whose handler (HANDLED; a count: who counted, WORKERS) or maker (OPUSER; counts
    // are not narrowed by it) contains the text, case ignored, "%" and "_" taken literally. The batch stock is not
    // narrowed by them.
    QString Handler, Maker;
    // also what the discounts of the returns to the supplier gave up: QUANTITY*PRICE*(1-DISCOUNT) of the
    // ReturnToSupplier lines (a line without a discount gives up nothing), by window
    bool ReturnDiscount = false;
    // the lines dated from the day after End are not read (After stays empty and the statement asks for no After
    // sums): a reader that needs only what came before and within the period leaves the rest of the documents alone
    bool UpToEnd = false;
    // also the owner-supplied part of every sum (documents with PARTYAMAT 1: stock-in, returns, issues, returns to
    // the store; the other terms have none): TTermSums::Owner. The sums themselves stay whole.
    bool OwnerSupplied = false;
    // When not blank: only the material whose number (tbResource.RESNO) / name (NAME) is exactly the text; the batch
    // stock too.
    QString ResNo, ResName;
    // TransferOut leaves out the transfers the receiver refused (RECEIVECONFIRM 2): their lines came back to the
    // sender, so what a project gave away is only what it sent and did not get back.
    bool NoRefusedTransfersOut = false;
    // ReadTermLines: each material's lines together (materials by their key, TermKey, in no particular order), each
    // material's in the order below, instead of every line in one date order.
    bool ByMaterial = false;
    // How the statement is opened (a report's cancellable read); db->OpenQuery when empty.
    std::function<std::unique_ptr<platform::TDataSet>(const QString &sql, const QVariantList &params)> Open;
    // How the lines of ReadTermLines / TTermLineReader are read as they come (a report's streamed read); when empty,
    // the rows Open (or db->OpenQuery) gives, handed over whole.
    std::function<std::unique_ptr<db::TRowStream>(const QString &sql, const QVariantList &params)> Stream;
};

// The sums read, per material (its identifier trimmed and upper-cased).
class TTermSums {
public:
    TTermSum Get(const QString &resId, TStockTerm term, TTermWindow window) const;
    // The batch stock of the scope as it stands: the rows whose quantity is not 0 (QUANTITY; QUANTITY*PRICE).
    // Any is true when the material has a batch-stock row in the scope at all, one of quantity 0 too.
    TTermSum Stock(const QString &resId) const;
    // The plain mean of the prices of the material's batch-stock rows in the scope (every row with a price, whatever
    // its quantity, 0 included), 0 without such rows: what a batch costs on average, not what the stock is worth.
    double StockMeanPrice(const QString &resId) const;
    // Whether the material has a line of any term read in the window.
    bool Moved(const QString &resId, TTermWindow window) const;
    // What the window changed in stock (of the terms read): StockIn + Registration + ReturnToStore + TransferIn +
    // Overage + OtherIn + SalesReturn + ToolReturn + DepreciationIn - ReturnToSupplier - Issue - TransferOut - Loss -
    // Shortage - OtherOut - Sale - ToolBorrow - DepreciationOut, quantity and amount.
    // Before gives the opening balance of the period, In its net movement. Any: a line of a term stands behind it.
    TTermSum Net(const QString &resId, TTermWindow window) const;
    // What the returns' discounts gave up in the window (quantity: the returned quantity), when read.
    TTermSum ReturnDiscount(const QString &resId, TTermWindow window) const;
    // The owner-supplied part of a sum, when read (TTermQuery::OwnerSupplied); Get less it is the bought part.
    TTermSum Owner(const QString &resId, TStockTerm term, TTermWindow window) const;
    // Every material read (a line of a term in any window, or a batch-stock row), in no particular order.
    QStringList Materials() const { return m_sums.keys(); }
    int Count() const { return int(m_sums.size()); }

    void Add(const QString &resId, TStockTerm term, TTermWindow window, double qty, double amount);
    void AddStock(const QString &resId, double qty, double amount);
    void AddStockPrices(const QString &resId, double priceSum, int priceCount);
    void AddReturnDiscount(const QString &resId, TTermWindow window, double qty, double amount);
    void AddOwner(const QString &resId, TStockTerm term, TTermWindow window, double qty, double amount);

private:
    const TTermSum *Find(const QString &resId, TStockTerm term, TTermWindow window, bool owner) const;
    void Accumulate(const QString &resId, TStockTerm term, TTermWindow window, double qty, double amount, bool owner);

    struct TMaterial {
        std::array<std::array<TTermSum, kTermWindowCount>, kStockTermCount> terms;
        std::array<std::array<TTermSum, kTermWindowCount>, kStockTermCount> owner;
        TTermSum stock;
        double stockPriceSum = 0;
        int stockPriceCount = 0;
        std::array<TTermSum, kTermWindowCount> returnDiscount;
    };
    QHash<QString, TMaterial> m_sums;
};

// What a settlement reads: every term of the stock documents before the sales (kStoreTermCount) and the batch
// stock of the scope, over the period.
TTermQuery SettlementTermQuery(const QString &proNo, bool subProjects, const QString &libNo, const QDate &begin,
                               const QDate &end);

// Reads the sums: one statement. Nothing for no terms and no batch stock, or a period without valid dates. Throws
// db::EDatabaseError when the statement fails (or the database is not connected).
TTermSums ReadTermSums(db::TIntfDbOp *db, const TTermQuery &query);

// The same read with every project's sums by themselves (key: the project number, trimmed, of the document, of
// the batch-stock row; a refused transfer's lines under the sender's project): one statement grouped by project
// too. Throws db::EDatabaseError.
QHash<QString, TTermSums> ReadTermSumsPerProject(db::TIntfDbOp *db, const TTermQuery &query);

// One line of a term as ReadTermLines gives it.
struct TTermLine {
    TStockTerm Term = TStockTerm::StockIn;
    QString ResID;    // as stored (trimmed)
    QDateTime Date;   // the document's date (a count: its BEGINDATE)
    QString RecNo;    // the document's number (a refused transfer: the transfer in's number)
    QString RecName;  // the document's name, where its kind has one
    QString Supplier; // the supplier of a stock-in or a return to the supplier
    bool OwnerSupplied = false;
    double Qty = 0;    // positive in the term's direction (TermSign): a count line its difference
    double Price = 0;  // the line's price (a count line: its AVGPRICE)
    double Amount = 0; // as the sums count it
};

// The lines of the query's terms In the period (every date with AllDates), narrowed as the sums are (projects,
// depot, material, handler, maker); ordered by date, receipts before issues, document number, material. One
// statement; calls each(line) per row without keeping them. Throws db::EDatabaseError.
void ReadTermLines(db::TIntfDbOp *db, const TTermQuery &query, const std::function<void(const TTermLine &)> &each);

// The same lines one at a time, for a reader that builds its rows as it pulls them: the statements start when it is
// made (throws db::EDatabaseError), Next gives the following line (valid until the next call) or nullptr after the
// last; the lines come batch by batch from the query's Stream, so a failed or stopped read surfaces from Next with
// the stream's exception.
class TTermLineReader {
public:
    TTermLineReader(db::TIntfDbOp *db, const TTermQuery &query);
    ~TTermLineReader();
    TTermLineReader(const TTermLineReader &) = delete;
    TTermLineReader &operator=(const TTermLineReader &) = delete;
    const TTermLine *Next();

private:
    struct TState;
    std::unique_ptr<TState> m;
};

// How a term changes stock: +1 for what comes in (StockIn, Registration, ReturnToStore, TransferIn, Overage, OtherIn,
// SalesReturn, ToolReturn, DepreciationIn), -1 for what goes out.
int TermSign(TStockTerm term);

// The key under which a material's sums stand.
inline QString TermKey(const QString &resId)
{
    return resId.trimmed().toUpper();
}

} // namespace senvara::settlement
