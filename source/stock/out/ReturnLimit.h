#pragma once
// What a return to store may bring back: the project's issues per material and batch (and unit price for
// bought returns) less what its other return documents already took back. The check and the split work on a
// plain list of lines in grid order, so the rules are tested without widgets; the forms copy the outcome into
// their grids.
#include "stock/out/SplitLines.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::out {

// One (material, batch[, price]) of the project's issues.
struct TIssuedBatch {
    QString ResID;
    QString BatchNo;
    double Price = 0;   // the issue price (bought returns); the quantity-weighted issue price when not by price
    double OutQty = 0;  // issued, every issue of the project, bought and owner-supplied, any approval state
    double BackQty = 0; // taken back by the project's other return documents
    double Available() const { return OutQty - BackQty; }
};

// The flags of a return line (TSplitLine::Flag): "" fits (or not checked), "1" beyond what was issued and not
// yet returned (or no issue at this batch or price), "2" the material was never issued in the project.

struct TReturnCheck {
    bool Marked = false;      // some line carries "1"
    bool NeverIssued = false; // some line carries "2"
};

// The returnable quantity of one material in the project: everything issued less everything returned (all
// issues and returns of the project, bought and owner-supplied, any approval state). 0 for a blank project or
// material, or when nothing was issued; negative when more came back than went out.
double ReturnableQuantity(db::TIntfDbOp &db, const QString &proNo, const QString &resId);

// Reads the issued batches of the materials, leaving the return document ownDocNo out of the returns. byPrice:
// one row per (material, batch, price) and returns count against the same price; otherwise one row per
// (material, batch). Rows come ordered by material, batch and price. False when the query cannot run.
bool ReadIssuedBatches(db::TIntfDbOp &db, const QString &proNo, const QString &ownDocNo, const QStringList &resIds,
                       bool byPrice, QVector<TIssuedBatch> &rows);

// The check pass, in grid order. Lines of one (material, batch[, price]) draw from one remainder, so two lines
// cannot both take what is left once. A line over the remainder, or whose batch (or price) matches no issue of
// its material, gets "1"; a material never issued gets "2"; any other line "".
TReturnCheck CheckReturnLines(QVector<TSplitLine> &lines, const QVector<TIssuedBatch> &issued, bool byPrice);

// The split, after the user agreed: each line marked "1" keeps what its own batch still has (at the issue
// price when it had to be cut) and the rest goes to new lines on the material's other issued batches, in the
// order of the rows, each at that batch's issue price, placed directly above the line. What the lines not
// marked took in the check counts as taken. True when every marked line was placed; otherwise the line left
// with the remainder gets "1". Lines marked "2" are left as they are.
bool SplitReturnLines(QVector<TSplitLine> &lines, const QVector<TIssuedBatch> &issued, bool byPrice);

// The price of bought returns whose clerk may not see it: each line whose batch was issued, at a price none of the
// batch's issues had, takes the issue price of that batch (its first issued row with quantity left to take back,
// else its first), as the price pass below asks; a line of no issued batch keeps its price (the check marks it, the
// split places it at the issue prices).
void TakeIssuePrices(QVector<TSplitLine> &lines, const QVector<TIssuedBatch> &issued);

// The price pass of bought returns: a line whose batch was issued, but never at the line's price, gets "1";
// true when no line got it.
bool CheckReturnPrices(QVector<TSplitLine> &lines, const QVector<TIssuedBatch> &issued);

} // namespace senvara::out
