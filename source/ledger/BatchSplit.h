#pragma once
// Taking stock out batch by batch. One order decides which batch goes first everywhere (the outgoing
// documents' split, the batch pane's split, the count spread): the oldest batch date, then the lowest price,
// then the batch row's identifier, always read from the stored batches, never from how a grid is sorted.
#include "basedata/materials/MaterialTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::ledger {

// One batch row with stock.
struct TBatchRow {
    QString ID;
    QString ResID;
    QString LibNo;
    QString BatchNo;
    double Quantity = 0;
    double Price = 0;
    QDateTime LastDate;
};

// True when a is taken before b.
bool BatchBefore(const TBatchRow &a, const TBatchRow &b);
void SortBatches(QList<TBatchRow> &batches);

// The project's batches of the materials that hold stock (quantity above 0), in batch order.
QList<TBatchRow> LoadProjectBatches(db::TIntfDbOp &db, const QString &proNo, const QStringList &resIds);

// Splits quantity over the batches given (in batch order, whatever order they come in), the named batch first.
// Nothing when they hold less than the quantity or the quantity is not above 0.
std::optional<materials::TBatchInfoRecArray> SplitByBatchOrder(QList<TBatchRow> batches, const QString &resId,
                                                               const QString &batchNo, double quantity);

// The shares of quantity taken from the project's batches of the material in the depot, oldest first; what
// they cannot give is a share of the default batch (at the price given).
materials::TBatchInfoRecArray AllocateOldestFirst(db::TIntfDbOp &db, const QString &proNo, const QString &libNo,
                                                  const QString &resId, double quantity, double defaultPrice = 0);

// ---- the split of an outgoing document's lines ----------------------------------------------------------

// The columns of the document's detail grid that the split reads and writes.
struct TSplitColumns {
    int ResID = -1;
    int LibNo = -1;
    int Quantity = -1;
    int BatchNo = -1;
    int Price = -1;
    int Amount = -1;
    int State = -1;    // "0" covered, "1" short (drawn red)
    int DetailID = -1; // identifier of the stored line; empty for a new line
    // Where a row that takes a batch gets the batch's price: -1 the row's price (an issue is priced at its
    // batches), else this column and the row's price stays (a sale keeps its selling price on every share); with
    // a column, a checked row that names a batch gets its price there too.
    int BatchPrice = -1;
    // The columns of a line's own that its batch never sets (brand, discount, remark, place of use; the price where
    // the batch's price has a column of its own): a batch stands on one line of the document, so a share goes into
    // another line of its batch only when the two agree on these (and, where a line is priced at its batch, on the
    // price), and a batch that a line which differs already takes is passed over.
    QList<int> LineFields;
};

// Which stored lines the check passes over: the issue, transfer-out and sale forms skip a stored line whose
// quantity did not grow; the return, owner-supplied return and issue, and loss forms only one whose quantity
// did not change (a lowered one gives stock back to its batch and is never short).
enum class TSplitSkip { NotGrown, Unchanged };

struct TSplitRequest {
    QString ProNo;
    platform::TdxTreeList *Grid = nullptr;
    TSplitColumns Columns;
    TSplitSkip Skip = TSplitSkip::NotGrown;
    // The stored quantity of a grid row that was loaded from the database; none for a new row.
    std::function<std::optional<double>(platform::TdxTreeListNode *row)> StoredQty;
    // The decimal places of the document's quantities: batch quantities, needs and shares are all rounded to
    // them, so that what the check finds, what the split writes and what the save stores agree.
    int Places = 3;
};

// What the batch check of a document's lines found.
enum class TBatchCheck {
    Covered, // every row's need is covered by its own batch
    Short,   // rows are short: marked "1" (red), nothing else changed
    // the short rows name no batch, and the batches the split may give them cover them (a batch a differing row
    // stands on is not one): nothing marked, nothing changed
    Unbatched,
    Split,     // short rows were split over other batches and every need is covered now
    SplitShort // split, but a need no batch covers stays in a red row ("标记为红色的材料库存不够")
};

// A short row the split left short although a batch had its stock: that batch stands on another row that differs
// from it (TSplitColumns::LineFields), and a batch is never on two rows.
struct TSplitConflict {
    platform::TdxTreeListNode *Row = nullptr;   // the row left short (red)
    platform::TdxTreeListNode *Taker = nullptr; // the row on the batch
    QString BatchNo;
};

// The check before a save: every row's need (its quantity, less the stored quantity of a stored row) must be
// covered by its own batch, later rows of a batch seeing what earlier rows left; short rows are marked "1".
// With split, each short row is then spread over the project's batches of its material (its own batch, then
// others of its depot, then any depot, each in batch order): a share goes to the row itself while it has no
// batch, to a row of the document that already takes that batch when the two agree on every field of their own
// (LineFields: the one line of that batch), else to a new row placed before it; a batch that a row which differs
// takes is passed over (conflicts names the rows left short only for that). A need left over stays in a red row.
// Every batch ends on one row: rows the split left on one batch are merged (the stored row keeps it), so what it
// gives passes the save's duplicate check and no line's price, place or remark changes. The check and the split grow
// with the rows and batches, not with their product. A batch query that cannot run raises.
TBatchCheck CheckBatches(db::TIntfDbOp &db, const TSplitRequest &request, bool split,
                         QList<TSplitConflict> *conflicts = nullptr);

} // namespace senvara::ledger
