#pragma once
// The lines of an outgoing document as the save's stock checks see them, and the grid batch check and split: every
// document that takes material out of batch stock (issue, owner-supplied issue, return to supplier, transfer
// out, loss) checks its lines against the project's batch stock just before it is saved, and on the user's
// consent spreads each line its own batch cannot cover over the other batches of its material, in the ledger's
// batch order (oldest first): the line's own batch, then batches in the line's depot, then batches in any
// depot. The rules work on plain lines (tested without widgets); ReadGridLines / ApplyGridLines move lines
// between a line grid and the rules.
#include "document/DocModuleMan.h"

#include <QString>
#include <QVector>

namespace senvara::platform {
class TdxTreeList;
}
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::out {

// One line of a document.
struct TSplitLine {
    QString ResID;
    QString LibNo;
    QString BatchNo;
    double Price = 0;
    double Quantity = 0;
    // What the line already holds posted at this very depot and batch (the stored line's quantity when neither
    // changed; 0 for a new line or one moved to another depot or batch): it stays where it is and only the
    // rest needs stock.
    double Kept = 0;
    QString Flag; // the state cell: "0" covered, "1" short (the return-to-store check has flags of its own)
    // The grid row the line stands for (index into the lines as read). A line made by a split copies every
    // cell of its Origin row except the line identifier and the batch.
    int Origin = -1;
    bool Copy = false;
    double Need() const { return Quantity - Kept; }
};

// Numbers the lines as the rows they stand for (Origin = index, Copy = false).
void SetLineOrigins(QVector<TSplitLine> &lines);

// One batch of the project holding stock (remaining quantity during the check).
struct TBatchRow {
    QString ResID;
    QString LibNo;
    QString BatchNo;
    double Quantity = 0;
    double Price = 0;
};

// The check pass, in line order: a line whose need (quantity less what it keeps) is not above 0 needs no stock
// and is covered; any other line is covered when its own (material, depot, batch) still has the need (at five
// decimals), which it then takes from what later lines see; otherwise it is short ("1"). True when no line is
// short. batches must be in the ledger's batch order.
bool CheckLinesAgainstBatches(QVector<TSplitLine> &lines, QVector<TBatchRow> batches);

// The split, after the user agreed: each short line keeps what it already holds plus what its own batch still
// has, then takes from the batches of its depot and then of any depot, oldest first; a line without a batch
// takes the first share itself, every further share goes to a new line directly above it, at that batch's
// price (and depot). What the covered lines took stays taken. A need left over stays on a line of its own
// marked "1" (the lines of a material always add up to what was entered). True when every line was placed.
bool SplitLinesOverBatches(QVector<TSplitLine> &lines, QVector<TBatchRow> batches);

// The project's batches of the materials with stock above 0, in the ledger's batch order. False when the query
// cannot run.
bool ReadBatchesInOrder(db::TIntfDbOp &db, const QString &proNo, const QStringList &resIds, QVector<TBatchRow> &rows);

// Grid rows with a material as lines (Kept from the stored lines by line identifier: the stored quantity when
// the row still names the stored depot and batch). rows receives the node of each line.
QVector<TSplitLine> ReadGridLines(platform::TdxTreeList *grid, const document::TDocLineColumns &columns,
                                  const QList<document::TDocLineState> &stored,
                                  QList<platform::TdxTreeListNode *> &rows);
// Writes the lines back: a line's quantity, price, depot, batch and state into its row (amount recomputed with
// the amount column's places), lines made by the split as new rows copied from their origin row (line
// identifier and record cleared) in front of the row that follows them.
void ApplyGridLines(platform::TdxTreeList *grid, const document::TDocLineColumns &columns,
                    const QVector<TSplitLine> &lines, const QList<platform::TdxTreeListNode *> &rows);

} // namespace senvara::out
