#pragma once
// The lines of a document as the checks of the return documents see them (the limit of a return to store, the
// supplier check of a return to supplier): the rules work on plain lines and are tested without widgets;
// ReadGridLines / ApplyGridLines move lines between a line grid and the rules.
#include "document/DocModuleMan.h"

#include <QString>
#include <QVector>

namespace senvara::platform {
class TdxTreeList;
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
    QString Flag; // the state cell (each check gives its values)
    // The line's own fields besides material, depot, batch and price (brand, place of use, remark ...), as one text:
    // two lines of a batch are one line only when these agree.
    QString Fields;
    // The grid row the line stands for (index into the lines as read). A line made by a split copies every
    // cell of its Origin row except the line identifier and the batch.
    int Origin = -1;
    bool Copy = false;
    // A line the split joined to another line of its batch: its row leaves the grid.
    bool Gone = false;
    double Need() const { return Quantity - Kept; }
};

// Numbers the lines as the rows they stand for (Origin = index, Copy = false).
void SetLineOrigins(QVector<TSplitLine> &lines);

// Grid rows with a material as lines (Kept from the stored lines by line identifier: the stored quantity when
// the row still names the stored depot and batch; Fields from the fieldColumns). rows receives the node of each
// line.
QVector<TSplitLine> ReadGridLines(platform::TdxTreeList *grid, const document::TDocLineColumns &columns,
                                  const QList<document::TDocLineState> &stored,
                                  QList<platform::TdxTreeListNode *> &rows, const QList<int> &fieldColumns = {});
// Writes the lines back: a line's quantity, price, depot, batch and state into its row (amount recomputed with
// the amount column's places), lines made by the split as new rows copied from their origin row (line
// identifier and record cleared) in front of the row that follows them; the row of a line Gone leaves the grid.
void ApplyGridLines(platform::TdxTreeList *grid, const document::TDocLineColumns &columns,
                    const QVector<TSplitLine> &lines, const QList<platform::TdxTreeListNode *> &rows);

} // namespace senvara::out
