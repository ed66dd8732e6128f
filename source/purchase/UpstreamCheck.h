#pragma once
// The upstream quantity and price check of the purchase chain. A project's chain runs budget plan, requisition,
// purchase plan, contract, stock-in; when a document further down is saved its lines are held against the
// project's documents of each upstream kind: a material no upstream document carries is marked "2", a quantity
// that together with what the project's other documents of the saved document's kind already took would exceed
// the upstream quantity "1", a unit price above the highest upstream unit price "3". The user's rights decide
// per run whether it runs, whether marks refuse the save or ask, and whether only approved upstream documents
// count. The requisition, purchase plan and contract managers run this one check inside their save's
// transaction, and so does every save of a stock-in and a direct in-out, for which the check is a rule this
// module registers with the document core (RegisterUpstreamRules; each kind a TUpstreamCaller below). A check
// that runs holds the project until that transaction ends (DB/Engine/RowLock.h), so of two clients saving in one
// project at once the second reads what the first one stored: together they never take more than the upstream
// allows.
//
// What is compared (the same for every kind): the document's lines are summed per material; that sum plus the
// project's other documents of the same kind (the document's own stored lines left out by its number) may exceed
// the upstream sum by 1e-7 at most, and every line of a material beyond it is marked. A line's price may exceed
// the highest upstream price by 1e-7 at most. Materials whose BSKKIND has the run's bit (1 budget, 2
// requisition, 4 plan, 8 contract) are neither marked nor counted by that run. Each run reads the figures of all
// the document's materials with one statement (the project's sums per material joined to the document's
// materials), the first run that runs the same-kind sums too.
#include "document/DocResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
struct TdxCellStyle;
} // namespace senvara::platform

namespace senvara::purchase {

// The documents held against (upstream) and summed with (same kind).
enum class TUpstreamKind { Budget, Requisition, Plan, Contract };
enum class TSameKind { Requisition, Plan, Contract, StockIn };

// The marks written into a line's mark cell.
namespace upstreammark {
inline const QString kOverQuantity = QStringLiteral("1"); // blue
inline const QString kNoUpstream = QStringLiteral("2");   // red
inline const QString kOverPrice = QStringLiteral("3");    // red
} // namespace upstreammark

// One run of a caller: its upstream kind and the rights that steer it (an empty price right: the caller tests no
// price against this kind).
struct TUpstreamRun {
    TUpstreamKind upstream;
    QString quantityRight;
    QString priceRight;
    QString refuseRight;
    QString approvedOnlyRight;
};

// A caller: the documents of its own kind and its runs in order.
struct TUpstreamCaller {
    TSameKind sameKind;
    QList<TUpstreamRun> runs;
};

// The callers.
const TUpstreamCaller &RequisitionUpstreamCaller();
const TUpstreamCaller &PurchasePlanUpstreamCaller();
const TUpstreamCaller &PurchaseContractUpstreamCaller();
const TUpstreamCaller &StockInUpstreamCaller();
const TUpstreamCaller &DirectInOutUpstreamCaller();

// The refusal and the question of a run's quantity and price findings.
QString UpstreamQuantityRefusal(TUpstreamKind kind);
QString UpstreamQuantityQuestion(TUpstreamKind kind);
QString UpstreamPriceRefusal(TUpstreamKind kind);
QString UpstreamPriceQuestion(TUpstreamKind kind);
// The exemption bit of the kind in a material's BSKKIND.
int UpstreamExemptionBit(TUpstreamKind kind);

// A line as the check reads it.
struct TUpstreamLine {
    QString resId; // trimmed
    double quantity = 0;
    double price = 0;
};

// What one run reads for the document's materials.
struct TUpstreamFigure {
    bool upstream = false; // some upstream line of the project carries the material
    double upstreamQty = 0;
    double upstreamPrice = 0; // the highest upstream unit price
    double sameKindQty = 0;   // the project's other documents of the same kind
    int exemptBits = 0;       // the material's BSKKIND
};
using TUpstreamFigures = QHash<QString, TUpstreamFigure>;

// The figures of the materials (one statement; a table not made yet reads as holding nothing); the same-kind
// sums only withSameKind (a check reads them once for all its runs). Raises the database error when the
// statement cannot run.
TUpstreamFigures ReadUpstreamFigures(db::TIntfDbOp &db, TUpstreamKind upstream, TSameKind sameKind,
                                     const QString &proNo, const QString &ownNo, bool approvedOnly,
                                     const QStringList &materials, bool withSameKind = true);

// One run's marks, one per line ("" where none), and its findings: a line over both its quantity and its price
// shows the price mark, and its quantity finding still counts.
struct TUpstreamMarks {
    QStringList marks;
    bool quantityFinding = false;
    bool priceFinding = false;
};
TUpstreamMarks MarkUpstreamLines(const QList<TUpstreamLine> &lines, const TUpstreamFigures &figures,
                                 TUpstreamKind upstream, bool quantity, bool price);

// The document a check runs for.
struct TUpstreamDocument {
    QString proNo;
    QString ownNo; // the number its stored lines are kept under (the direct in-out: its stock-in's)
    QList<TUpstreamLine> lines;
};

// Every run of the caller in order. A run whose quantity and price rights are not held is skipped and leaves
// the marks as they are, and so is a run that would only ask when the project keeps no document of its upstream
// kind (nothing to exceed: a site that buys without plans is not asked about plans on every save); a run that runs
// clears every mark first. marks (one per line) receive the marks as they stand when the check ends. Findings refuse
// with the run's text for a holder of the refuse right, otherwise they ask (TDocAnswers, keys
// "upstream-quantity-<kind>" and "upstream-price-<kind>"); No refuses silently. After Yes to the quantity question of a
// run that tests prices, only the price marks stay.
document::TDocResult CheckUpstreamLines(db::TIntfDbOp &db, const TUpstreamCaller &caller,
                                        const TUpstreamDocument &document,
                                        const std::function<bool(const QString &)> &holds,
                                        const document::TDocAnswers &answers, QStringList &marks);

// The columns of a line grid the check reads and marks (-1 for a grid without prices).
struct TUpstreamColumns {
    int resId = -1;
    int quantity = -1;
    int price = -1;
    int mark = -1;
};

// The check over a line grid: its lines read as they stand (a blank or non-numeric cell counts as 0), the marks
// written into the mark column and the grid repainted.
document::TDocResult CheckUpstreamLines(db::TIntfDbOp &db, const TUpstreamCaller &caller, platform::TdxTreeList *grid,
                                        const TUpstreamColumns &columns, const QString &proNo, const QString &ownNo,
                                        const std::function<bool(const QString &)> &holds,
                                        const document::TDocAnswers &answers);

// The colour of a marked line: "1" blue RGB(41, 50, 225), "2" and "3" red.
void PaintUpstreamMark(const QString &mark, platform::TdxCellStyle &style);

// Registers the check, with its marks' colours, as the document core's rule of the kinds below the purchase
// chain that it holds against it: the stock-in and the direct in-out (at module registration).
void RegisterUpstreamRules();

} // namespace senvara::purchase
