#pragma once
// The movement kinds of the stock ledger: every stock document module registers the kinds it posts (a stock-in,
// an issue, a transfer out ...), each with its posting rule and with how its movements are read back from its
// stored documents. Documents post through PostMovement / PostLineChanges with their kind, and the full
// recalculation replays every registered kind whose tables exist with the very same rule, so what a document
// posted and what the recalculation derives cannot drift apart.
//
// The reader is one SELECT of the module's own text (no user text in it) that gives, per stored document line,
// these columns under these names:
//   PRONO, LIBNO, RESID, BATCHNO, QUANTITY (as the document posts it, in the kind's direction), PRICE,
//   OPDATE (the document's date), RECNO, RECKIND, OPUSER, REMARK
// A line whose BATCHNO is empty is booked on the default batch, as a posting would book it.
#include "shell/ModuleInterfaces.h"
#include "shell/ShellNumbers.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TSqlDialect;
}

namespace senvara::ledger {

using shell::TResRunAccountInfo;
using shell::TStockDirection;

// Which stock a movement of the kind changes.
enum class TPostingSides {
    DepotAndProject, // depot stock and journal, then batch, project stock and project journal
    ProjectOnly,     // batch, project stock and project journal
    DepotOnly,       // depot stock and journal
    Opening          // opening stock: batch (with project stock and journal when the line has a project), depot
};

struct TMovementKind {
    QString Name;       // the kind text ("入库", "领料" ...), unique among the kinds
    int Order = 0;      // replay order of the recalculation (kinds of equal order replay by registration)
    QStringList Tables; // the tables its reader needs; the kind is replayed only when all of them exist
    TStockDirection Direction = TStockDirection::Add; // add or subtract (a kind never sets)
    TPostingSides Sides = TPostingSides::DepotAndProject;
    std::function<QString(const platform::TSqlDialect &dialect)> Reader; // the SELECT described above
};

// The replay order of the kinds the system knows, in the order the recalculation replays them: opening stock
// and stock-in first, then what adds to batches, then what takes from them. A batch's origin (its price, starting
// quantity, document and kind) is its first line in this order, so every kind that makes new batches (a lease-in,
// a depreciation's new batch) stands before every kind that only moves stock of batches made elsewhere (a tool
// return gives back into the batch its borrow took from).
namespace kind_order {
inline constexpr int Opening = 20;
inline constexpr int StockIn = 30;
inline constexpr int TransferIn = 50;
inline constexpr int SalesReturn = 56;
inline constexpr int Count = 60;
inline constexpr int ReturnToSupplier = 70;
inline constexpr int LeaseIn = 90;
inline constexpr int Depreciation = 95;
inline constexpr int Issue = 100;
inline constexpr int Sale = 105;
inline constexpr int TransferOut = 110;
inline constexpr int Loss = 120;
inline constexpr int ToolBorrow = 130;
inline constexpr int ToolReturn = 135;
inline constexpr int LeaseReturn = 140;
} // namespace kind_order

// Registers a kind (a second registration of a name replaces the first). Throws std::invalid_argument for a
// kind without name or reader, or one that sets quantities.
void RegisterMovementKind(TMovementKind kind);
void UnregisterMovementKind(const QString &name);
std::optional<TMovementKind> FindMovementKind(const QString &name);
// Every registered kind in replay order.
QList<TMovementKind> MovementKinds();

// One movement of a kind, as a document posts it and as its reader reads it back.
struct TMovement {
    QString ProNo;
    QString LibNo;
    QString ResID;
    QString BatchNo;
    double Quantity = 0; // in the kind's direction; a reduction is negative
    double Price = 0;
    QDateTime OpDate;
    QString RecNo;
    QString RecKind; // empty: the kind's name
    QString OpUser;
    QString Remark;
};

// Posts one movement by the kind's rule on db (inside the caller's transaction). Raises EDatabaseError as the
// posting services do.
bool PostMovement(db::TIntfDbOp &db, const TMovementKind &kind, const TMovement &movement);

// One changed document line: material, the change of its quantity, its quantity after the change, price, depot
// as stored and after the change, batch as stored and after the change, remark.
struct TMatInfoRec {
    QString LineTag;
    QString ResID;
    double QtyChange = 0; // new quantity minus stored quantity (minus the stored quantity for a deleted line)
    double NewQty = 0;
    double Price = 0;
    QString OldLibNo;
    QString NewLibNo;
    QString BatchNo;                   // batch after the change
    std::optional<QString> OldBatchNo; // batch as stored (an empty text is the default batch); none: BatchNo
    QString Remark;
};
using TMatInfoRecArray = QList<TMatInfoRec>;

// The document rule over changed lines: a line whose depot or batch changed takes its stored quantity out at
// the old depot and batch (a negative quantity in the kind's direction) and posts its new quantity at the new
// ones; any other line posts its change. base gives the document's project, number, date, operator, kind text
// and remark; each line's price, batch and depot fill the rest.
bool PostLineChanges(db::TIntfDbOp &db, const TMovementKind &kind, const TResRunAccountInfo &base,
                     const TMatInfoRecArray &lines);

} // namespace senvara::ledger
