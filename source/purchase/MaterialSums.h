#pragma once
// What a project's documents hold of each material, summed per kind of document: the one reader behind the
// purchasing queries (budget against actual, requisition comparison, quantity monitor, procurement summary,
// contract comparison). One statement per read (per 500 materials when the read is limited to materials), never
// one per grid line.
//
// The project's scope is the project itself and, unless asked otherwise, every project below it (tbProjectInfo's
// PARENTID tree, walked by a recursive query that also ends on a damaged tree that loops).
//
// What each kind sums (quantity; amount), every approval state and date alike:
//   Budget        budget plan lines: QUANTITY; QUANTITY*PRICE
//   BudgetAdded   the lines of supplementary budget plans (ADDFLAG 1), already inside Budget
//   Tender        budget plan lines: TENDERQTY; TENDERQTY*TENDERPRICE
//   Requisition   purchase requisition lines: QUANTITY; 0 (they carry no price)
//   PurchasePlan  purchase plan lines: QUANTITY; QUANTITY*PRICE
//   Contract      purchase contract lines: QUANTITY; QUANTITY*PRICE
//   Received      stock-in (KIND 1) less returns to the supplier (KIND 2): QUANTITY; QUANTITY*PRICE*DISCOUNT
//                 (a line without a discount counts 1); other kinds count nothing
//   TransferIn    transfers into the project (RECKIND 2) confirmed received (RECEIVECONFIRM 1): QUANTITY;
//                 QUANTITY*PRICE
//   TransferOut   transfers out of the project (RECKIND 1) confirmed received by the other side
//   Issued        issue (KIND 1) less returns to the store (KIND 2): QUANTITY; QUANTITY*PRICE
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TDataSet;
}

namespace senvara::purchase {

// How a reader opens its statement: the rows, or db::EDatabaseError (a report's stoppable read passes its own).
using TRowsOpener = std::function<std::unique_ptr<platform::TDataSet>(const QString &sql, const QVariantList &params)>;

enum class TSumKind {
    Budget,
    BudgetAdded,
    Tender,
    Requisition,
    PurchasePlan,
    Contract,
    Received,
    TransferIn,
    TransferOut,
    Issued,
};
inline constexpr int kSumKindCount = int(TSumKind::Issued) + 1;

// One sum. Any is false when no line of the kind stands behind it (the queries show such a cell empty).
struct TSum {
    double Qty = 0;
    double Amount = 0;
    bool Any = false;
    // Amount / Qty, 0 when Qty is 0.
    double Price() const;
};

// What to read.
struct TMaterialSumsQuery {
    QString ProNo;
    bool SubProjects = true; // the projects below ProNo too
    QStringList ProNos;      // when not empty: exactly these projects (ProNo and SubProjects are not used)
    // When both are valid, only the lines of documents dated in the period (whole days: from Begin 00:00 to before
    // the day after End) are summed; a material whose lines of a kind all lie outside it is still listed
    // (Materials, Has), with that kind's sum 0 and not Any. Dates by kind: budget and purchase plan OPERATORDATE,
    // requisition EDITDATE, contract CONTRACTDATE, stock-in INLIBDATE, transfers ALLOCATIONDATE, issues OUTLIBDATE.
    QDate Begin, End;
    QList<TSumKind> Kinds;         // the kinds wanted; nothing is read for the others
    QString BudgetPlanNo;          // when not blank: Budget, BudgetAdded and Tender of this budget plan only
    QString SupplierName;          // when not blank: Received of stock-ins with this supplier name only
    bool LimitToMaterials = false; // true: only the materials of ResIds (none read when it is empty)
    QStringList ResIds;
    // How the statements are opened (a report's cancellable read); db->OpenQuery when empty.
    TRowsOpener Open;
};

// The sums read, per material (its identifier trimmed and upper-cased) and kind.
class TMaterialSums {
public:
    // The sum of a material and kind; an empty sum when none was read.
    TSum Get(const QString &resId, TSumKind kind) const;
    double Qty(const QString &resId, TSumKind kind) const { return Get(resId, kind).Qty; }
    double Amount(const QString &resId, TSumKind kind) const { return Get(resId, kind).Amount; }
    // Whether any kind has a line of the material.
    bool Has(const QString &resId) const;
    // Every material with a line of at least one kind read, in no particular order.
    QStringList Materials() const { return m_sums.keys(); }
    // Every material with a line of the kind, in no particular order.
    QStringList Materials(TSumKind kind) const;
    int Count() const { return int(m_sums.size()); }

    void Add(const QString &resId, TSumKind kind, double qty, double amount);
    // Lists the material without a sum (a dated read: lines only outside the period).
    void Note(const QString &resId);

private:
    QHash<QString, std::array<TSum, kSumKindCount>> m_sums;
};

// Reads the sums; an empty result for a blank project or no kinds. Throws db::EDatabaseError when a statement
// fails (or the database is not connected).
TMaterialSums ReadMaterialSums(db::TIntfDbOp *db, const TMaterialSumsQuery &query);

// The projects of the scope as a common table expression named `name` with one column PRONO, for callers that
// join it themselves: the text to put before their SELECT ("WITH RECURSIVE name(PRONO) AS (...)") and the values
// it binds, which come first in the statement's parameters.
struct TProjectScope {
    QString With;
    QVariantList Params;
};
TProjectScope ProjectScope(const QString &proNo, bool subProjects, const QString &name = QStringLiteral("SCOPE"));
// The same for a list of projects taken as they are (blank numbers dropped; no number: a table without rows).
TProjectScope ProjectListScope(const QStringList &proNos, const QString &name = QStringLiteral("SCOPE"));

// The key under which a material's sums stand.
inline QString SumKey(const QString &resId)
{
    return resId.trimmed().toUpper();
}

// ---- the split per document, and the library texts of the materials read ----

// The sums of one kind per document of the scope (key: the document's number, trimmed), each document's lines per
// material: e.g. every budget plan of the project with its materials. The query's project, scope, BudgetPlanNo and
// SupplierName count as in ReadMaterialSums; its kinds, materials and period are not used. One statement. Throws
// db::EDatabaseError.
QHash<QString, TMaterialSums> ReadMaterialSumsPerDocument(db::TIntfDbOp *db, const TMaterialSumsQuery &query,
                                                          TSumKind kind);

// The sums of the kinds per project (key: the document's project number, trimmed), each project's lines by
// themselves: the query's projects (ProNo with its scope, or ProNos), or every project when both are blank; its
// kinds, budget plan and supplier count as in ReadMaterialSums, its materials are not used; with a period only the
// lines of documents dated in it are read (nothing lists a material otherwise); a kind whose tables the database
// does not have yet holds nothing. One statement. Throws db::EDatabaseError.
QHash<QString, TMaterialSums> ReadMaterialSumsPerProject(db::TIntfDbOp *db, const TMaterialSumsQuery &query);

// What the library says of a material.
struct TSumMaterial {
    QString ID, ResNo, Name, Spec, Unt, ResType;
    QString ResIndexID; // its node of the category tree (tbResIndex.ID)
};

// Which library texts a material must show: each text, when not blank (trimmed), on the number, name or category.
// Contains: anywhere, without regard to case, "%" and "_" taken literally; Exact: the whole text.
struct TSumMaterialFilter {
    enum class TMatch { Contains, Exact };
    QString ResNo, Name, ResType;
    TMatch Match = TMatch::Contains;
};

// The library rows of the materials (one statement per 500, values bound), keyed by SumKey. A material the
// library does not have (removed), with a blank number, or that the filter leaves out, is absent. Throws
// db::EDatabaseError.
QHash<QString, TSumMaterial> ReadSumMaterials(db::TIntfDbOp *db, const QStringList &resIds,
                                              const TSumMaterialFilter &filter = {});

// Rows of a query (anything with ResNo and ResID) in the order every query lists its materials: by material number,
// then identifier.
template <class Row>
void SortByMaterialNumber(QList<Row> &rows)
{
    std::sort(rows.begin(), rows.end(),
              [](const Row &a, const Row &b) { return a.ResNo != b.ResNo ? a.ResNo < b.ResNo : a.ResID < b.ResID; });
}

} // namespace senvara::purchase
