#pragma once
// The one posting rule of the stock documents, shared by the save, the deletion and the ledger's full
// recalculation (which reads a stored line as a change from nothing to that line).
//
// A line's stock effect is its quantity at its (depot, batch), in the module's forward direction. A save
// compares every stored line, read from the database inside the save's transaction, with what the line holds
// now, and posts the difference:
//   - same depot and batch: the quantity change at that (depot, batch), when it is not 0;
//   - depot or batch changed: the stored quantity taken back at the old (depot, batch) and the new quantity put
//     in at the new one;
//   - a new line: its whole quantity; a removed line: its stored quantity taken back.
// A movement always runs in the module's forward direction; a quantity taken back is negative, so both journals
// carry the movement text of the module with a signed quantity. Approval and un-audit post nothing; a deletion
// takes every stored line back once.
#include "document/DocModules.h"
#include "stock/ledger/MovementKinds.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace senvara::shell {
class TDocumentMan;
}
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::document {

// What one line holds for the ledger.
struct TDocLineState {
    QString LineID;
    QString ResID;
    QString LibNo;
    QString BatchNo;
    double Quantity = 0;
    double Price = 0;
};

// One change entry of a save: the line as stored before (HasOld false for a new line) and as it is saved now
// (HasNew false for a removed line).
struct TDocChange {
    bool HasOld = false;
    TDocLineState Old;
    bool HasNew = false;
    TDocLineState New;
    double QuantityChange() const { return (HasNew ? New.Quantity : 0) - (HasOld ? Old.Quantity : 0); }
};

// One movement in the module's forward direction (Quantity negative: taken back).
struct TDocMovement {
    QString ResID;
    QString LibNo;
    QString BatchNo;
    double Quantity = 0;
    double Price = 0;
};

// True when a quantity counts as 0 (rounded to 5 places).
bool IsZeroQuantity(double q);

// The movements of one change entry (the rule above), in posting order: the reversal first.
QList<TDocMovement> PlanMovements(const TDocChange &change);
// The change entries of a save: stored lines matched with the lines saved now by line identifier (stored
// lines without a match are removed, lines without a stored match are new), in the order of the saved lines,
// the removed lines first.
QList<TDocChange> BuildChanges(const QList<TDocLineState> &stored, const QList<TDocLineState> &saved);

// The stored lines of a document (ID, RESID, LIBNO, BATCHNO, QUANTITY with the row's added quantity column, and the
// row's value column as the price, of the module's line table), read on
// db (inside the caller's transaction). Raises EDatabaseError when the query fails.
QList<TDocLineState> ReadStoredLines(db::TIntfDbOp &db, const TDocModuleRow &row, const QString &docNo);

// The SELECT through which the ledger's full recalculation reads a module's movements from its stored documents:
// one row per stored line with PRONO, LIBNO, RESID, BATCHNO, QUANTITY (in the module's forward direction, as the
// save posts it), PRICE, OPDATE (the document date), RECNO, RECKIND, OPUSER and REMARK. It takes the module's
// documents by the same condition as its document list (kind, owner-supplied flag), without those a direct in-out
// document generated (they post no stock of their own). The module registers it with the ledger's movement kinds
// under its movement text, so the recalculation replays exactly what the saves posted.
QString StoredLinesReader(const TDocModuleRow &row);
// The ledger's movement kind of a module whose saves post: its movement text, replay order, tables and direction,
// posting to depot and project, read back by StoredLinesReader. The module registers it (MovementKinds.h).
ledger::TMovementKind ModuleMovementKind(TDocModule module, int order);
// Whether the module's header table carries PARTYAMAT and DIRECTINOUTNO (the stock-in and issue tables).
bool HasOwnerSuppliedColumns(const TDocModuleRow &row);

// Where a run of movements posts.
struct TDocPostingTarget {
    QString ProNo;
    QString DocNo;
    QDateTime Date; // null: the server's date and time
    QString Remark; // "删除" ...
};

// Posts each movement to depot stock, then to project and batch stock, through the workspace's ledger on db
// (the caller's transaction). Raises platform::EAppError "库存过账失败！" when the ledger refuses a movement or is
// not part of the build, so the caller's save rolls back.
void PostMovements(shell::TDocumentMan &workspace, db::TIntfDbOp &db, const TDocModuleRow &row,
                   const TDocPostingTarget &target, const QList<TDocMovement> &movements);

} // namespace senvara::document
