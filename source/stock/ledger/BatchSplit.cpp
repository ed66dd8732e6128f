/*
 * Spreads wanted quantities of material over the batches a project has in stock, oldest batch
 * first. LoadProjectBatches reads the stock in that order. SplitByBatchOrder and
 * AllocateOldestFirst turn one quantity into a list of shares, while CheckAndSplitBatches handles
 * a whole grid through TSplitter. TSplitter first checks the rows and then, if the user agrees,
 * splits the short ones. Both passes count down one in-memory list of batches, so the row order
 * decides who gets the stock; the database is only read.
 */
#include "stock/ledger/BatchSplit.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "stock/ledger/LedgerTables.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace senvara::ledger {

using namespace senvara::db;
using namespace senvara::platform;
using materials::TBatchInfoRec;
using materials::TBatchInfoRecArray;

// Orders by date, then the lower price, then ID. The ID settles ties, so batches of equal date and
// price come out in the same order on each run.
bool BatchBefore(const TBatchRow &a, const TBatchRow &b)
{
    // An undated batch counts as the oldest.
    if (a.LastDate != b.LastDate) {
        // Reached only when the dates differ. If one is invalid, a goes first exactly when a is
        // the undated one.
        if (!a.LastDate.isValid() || !b.LastDate.isValid())
            return !a.LastDate.isValid();
        return a.LastDate < b.LastDate;
    }
    if (a.Price != b.Price)
        return a.Price < b.Price;
    return a.ID < b.ID;
}

void SortBatches(QList<TBatchRow> &batches)
{
    std::stable_sort(batches.begin(), batches.end(), BatchBefore);
}

QList<TBatchRow> LoadProjectBatches(TIntfDbOp &db, const QString &proNo, const QStringList &resIds)
{
    QList<TBatchRow> rows;
    QStringList ids = resIds;
    // An empty id matches nothing useful, and a duplicate would only lengthen the IN list.
    ids.removeAll(QString());
    ids.removeDuplicates();
    // Returning here also keeps an empty "IN ()" out of the statement. A missing connection or
    // table reads as no stock, not as an error.
    if (ids.isEmpty() || !db.IsConnected() || !db.TableExists(QStringLiteral("tbBatchStock")))
        return rows;
    QVariantList params{proNo};
    QStringList marks;
    // One placeholder for each id: three ids give "?,?,?" and, with the project in front, four
    // parameters. The project must stay first because its placeholder comes first.
    for (const QString &id : std::as_const(ids)) {
        marks << QStringLiteral("?");
        params << id;
    }
    auto ds = db.OpenQuery(QStringLiteral("SELECT ID,RESID,LIBNO,BATCHNO,QUANTITY,PRICE,LASTDATE FROM tbBatchStock "
                                          "WHERE QUANTITY>0 AND PRONO=? AND RESID IN (") +
                               marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                           params);
    // A failed read must not look like empty stock, so it raises instead of returning the empty
    // list.
    if (!ds)
        throw EDatabaseError(QStringLiteral("读取批次库存失败。"));
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << TBatchRow{ds->Value(0).toString(),
                          ds->Value(1).toString(),
                          ds->Value(2).toString(),
                          ds->Value(3).toString(),
                          ds->Value(4).toDouble(),
                          ds->Value(5).toDouble(),
                          TSqlDialect::DateTimeFromValue(ds->Value(6))};
    // Sorting here instead of in SQL puts undated batches first however the database orders nulls.
    SortBatches(rows);
    return rows;
}

// Works on its own copy of the list, so the caller's batches stay as they are. With A holding 5
// and B holding 10, a request for 12 that names B gives B 10 and A 2. No value comes back when the
// quantity is not positive or exceeds the total; there is no partial split.
std::optional<TBatchInfoRecArray> SplitByBatchOrder(QList<TBatchRow> batches, const QString &resId,
                                                    const QString &batchNo, double quantity)
{
    batches.removeIf([&resId](const TBatchRow &b) { return b.ResID != resId || b.Quantity <= 0; });
    SortBatches(batches);
    double total = 0;
    for (const TBatchRow &b : std::as_const(batches))
        total += b.Quantity;
    // The 1e-9 absorbs rounding in the sum of doubles, so a request for exactly the whole stock is
    // not refused.
    if (quantity <= 0 || quantity > total + 1e-9)
        return std::nullopt;
    // the named batch first, then the others in batch order
    std::stable_partition(batches.begin(), batches.end(),
                          [&batchNo](const TBatchRow &b) { return !batchNo.isEmpty() && b.BatchNo == batchNo; });
    TBatchInfoRecArray shares;
    double rest = quantity;
    for (const TBatchRow &b : std::as_const(batches)) {
        if (rest <= 0)
            break;
        const double take = std::min(rest, b.Quantity);
        shares.append({resId, b.BatchNo, b.LibNo, take, b.Price});
        rest -= take;
    }
    return shares;
}

// Takes from the project's batches in one depot and books what they cannot cover on the default
// batch at defaultPrice. A quantity of 10 over batches of 4 and 3 gives shares of 4, 3 and a
// default share of 3. Shortage is therefore never reported as a failure. A negative quantity skips
// the batches and goes to the default batch whole.
TBatchInfoRecArray AllocateOldestFirst(TIntfDbOp &db, const QString &proNo, const QString &libNo, const QString &resId,
                                       double quantity, double defaultPrice)
{
    TBatchInfoRecArray shares;
    double rest = quantity;
    if (rest > 0) {
        for (const TBatchRow &b : LoadProjectBatches(db, proNo, {resId})) {
            if (rest <= 0)
                break;
            // The default batch is passed over here because it receives the remainder below;
            // otherwise it could appear twice.
            if (b.LibNo != libNo || b.BatchNo == DefaultBatchNo())
                continue;
            const double take = std::min(rest, b.Quantity);
            shares.append({resId, b.BatchNo, b.LibNo, take, b.Price});
            rest -= take;
        }
    }
    // The absolute value lets a negative remainder through, while rounding residue and a zero
    // quantity add no share.
    if (std::abs(rest) > 1e-9)
        shares.append({resId, DefaultBatchNo(), libNo, rest, defaultPrice});
    return shares;
}

// ---- the split of a document's lines ---------------------------------------------------------------------

namespace {

// Rounds to five decimals, so a batch holding 2.9999999 counts as 3 when it is compared with a
// need.
double Round5(double v)
{
    return std::round(v * 1e5) / 1e5;
}

// Check must run before Split: it collects the short rows in m_short and has already taken the
// covered rows' needs out of m_batches. The request is held by reference and must outlive the
// object.
class TSplitter {
public:
    TSplitter(const TSplitRequest &r, QList<TBatchRow> batches) : m_r(r), m_c(r.Columns), m_batches(std::move(batches))
    {}

    // The need of a row; none when the check passes over it.
    std::optional<double> Need(TdxTreeListNode *row) const
    {
        const double qty = row->number(m_c.Quantity);
        const std::optional<double> stored = m_r.StoredQty ? m_r.StoredQty(row) : std::nullopt;
        if (!stored)
            return qty;
        // Only the change against the stored quantity matters, as the stored part is posted
        // already. Stored 5 and now 8 needs 3; stored 5 and now 4 needs -1.
        const double need = qty - *stored;
        // NotGrown passes over lowered rows as well as unchanged ones. Otherwise a negative need
        // is kept, and Check gives that amount back to the batch.
        if (m_r.Skip == TSplitSkip::NotGrown ? need <= 0 : need == 0)
            return std::nullopt;
        return need;
    }

    TBatchRow *Find(TdxTreeListNode *row)
    {
        const QString batch = row->text(m_c.BatchNo);
        // A row without a batch finds none, so Check marks it short and Split looks for batches
        // for it.
        if (batch.isEmpty())
            return nullptr;
        // The pointer leads into m_batches, so callers can lower the quantity in place. It stays
        // valid because the list does not grow or shrink after construction.
        for (TBatchRow &b : m_batches)
            if (b.ResID == row->text(m_c.ResID) && b.LibNo == row->text(m_c.LibNo) && b.BatchNo == batch)
                return &b;
        return nullptr;
    }

    // Check pass: true when every row is covered; the short rows are remembered.
    bool Check()
    {
        for (int i = 0; i < m_r.Grid->count(); ++i) {
            TdxTreeListNode *row = m_r.Grid->item(i);
            const std::optional<double> need = Need(row);
            if (!need)
                continue;
            row->setText(m_c.State, QStringLiteral("0"));
            TBatchRow *b = Find(row);
            if (b && Round5(b->Quantity) >= *need) {
                // Later rows see the reduced batch: with 10 in stock and two rows of 6, the first
                // leaves 4 and the second is marked short.
                b->Quantity -= *need;
                continue;
            }
            row->setText(m_c.State, QStringLiteral("1"));
            m_short << row;
        }
        return m_short.isEmpty();
    }

    // Split pass: true when every short row was covered.
    bool Split()
    {
        bool covered = true;
        for (TdxTreeListNode *row : std::as_const(m_short)) {
            std::optional<double> needOpt = Need(row);
            row->setText(m_c.State, QStringLiteral("0"));
            if (!needOpt || *needOpt <= 0)
                continue; // a lowered stored row gives stock back to its own batch
            double need = *needOpt;
            const double stored = m_r.StoredQty ? m_r.StoredQty(row).value_or(0) : 0;
            // Own batch: what it holds stays on the row; a batch that is empty or missing gives the row up as
            // the first target of the shares.
            // A stored row keeps what it holds posted on its own batch whatever that batch has left.
            if (TBatchRow *own = Find(row)) {
                // This can hold although Check marked the row, since a lowered row further down
                // may have given stock back to the batch afterwards.
                if (need <= own->Quantity) {
                    own->Quantity -= need; // later rows see what this one takes
                    continue;
                }
                if (own->Quantity > 0) {
                    // Stored 5, now 12, batch has 4 left: the row stays at 9 and 3 remain to be
                    // placed.
                    SetQuantity(row, stored + own->Quantity);
                    need -= own->Quantity;
                    own->Quantity = 0;
                } else if (stored > 0) {
                    SetQuantity(row, stored);
                } else {
                    row->setText(m_c.BatchNo, QString());
                }
            } else if (stored > 0) {
                SetQuantity(row, stored);
            } else {
                row->setText(m_c.BatchNo, QString());
            }
            const QString resId = row->text(m_c.ResID);
            const QString libNo = row->text(m_c.LibNo);
            // Called first for the row's own depot and then for the others, so another depot is
            // touched only when its own cannot cover the need. Both calls lower the same need.
            const auto take = [&](bool anyDepot) {
                for (TBatchRow &b : m_batches) {
                    if (need <= 0)
                        break;
                    if (b.ResID != resId || b.Quantity <= 0 || (!anyDepot && b.LibNo != libNo))
                        continue;
                    // the row itself while it has no batch, else a new row before it
                    TdxTreeListNode *target = row->text(m_c.BatchNo).isEmpty() ? row : CopyBefore(row);
                    const double share = std::min(need, b.Quantity);
                    b.Quantity -= share;
                    need -= share;
                    // The row itself also carries its stored part; a new row holds the share
                    // alone.
                    SetQuantity(target, target == row ? stored + share : share);
                    target->setText(m_c.BatchNo, b.BatchNo);
                    target->setValue(m_c.Price, b.Price);
                    // SetQuantity worked out the amount with the old price, so it is worked out
                    // again with the batch's price.
                    target->setValue(m_c.Amount, target->number(m_c.Quantity) * b.Price);
                    target->setText(m_c.LibNo, b.LibNo);
                }
            };
            take(false);
            take(true);
            if (need > 1e-9) {
                covered = false;
                // A row that received nothing is marked itself. Otherwise the uncovered part gets
                // a marked row of its own: 10 wanted from batches of 4 and 3 leaves a marked row
                // of 3.
                if (row->text(m_c.BatchNo).isEmpty() && row->number(m_c.Quantity) == stored + need) {
                    row->setText(m_c.State, QStringLiteral("1"));
                } else {
                    TdxTreeListNode *rest = CopyBefore(row);
                    rest->setText(m_c.BatchNo, QString());
                    SetQuantity(rest, need);
                    rest->setText(m_c.State, QStringLiteral("1"));
                }
            }
        }
        return covered;
    }

private:
    void SetQuantity(TdxTreeListNode *row, double qty)
    {
        row->setValue(m_c.Quantity, qty);
        row->setValue(m_c.Amount, qty * row->number(m_c.Price));
    }

    // A copy of the row with every column, placed just before it: a new line (no stored identifier, no batch).
    TdxTreeListNode *CopyBefore(TdxTreeListNode *row)
    {
        // Inserting rows does not disturb Split, which walks the remembered nodes and not grid
        // positions.
        TdxTreeListNode *copy = m_r.Grid->insertBefore(row);
        copy->setValues(row->values());
        // A negative position means the grid has no such column.
        if (m_c.DetailID >= 0)
            copy->setText(m_c.DetailID, QString());
        copy->setText(m_c.BatchNo, QString());
        copy->setText(m_c.State, QStringLiteral("0"));
        return copy;
    }

    const TSplitRequest &m_r;
    const TSplitColumns &m_c;
    QList<TBatchRow> m_batches;
    QList<TdxTreeListNode *> m_short;
};

} // namespace

// Answers true only when there is nothing to check or the check finds each row covered.
bool CheckAndSplitBatches(TIntfDbOp &db, const TSplitRequest &request)
{
    TdxTreeList *grid = request.Grid;
    if (!grid || grid->count() == 0)
        return true;
    QStringList resIds;
    for (int i = 0; i < grid->count(); ++i)
        resIds << grid->item(i)->text(request.Columns.ResID);
    // A failed query stops the save (it raises).
    TSplitter splitter(request, LoadProjectBatches(db, request.ProNo, resIds));
    if (splitter.Check())
        return true;
    // Redraws first, so that the marked rows are visible behind the question.
    grid->refresh();
    if (AskBox(QStringLiteral("网格中标记为红色的材料,当前批次库存数量不足,\r\n是 自动分解批次\r\n否 手动调整")) !=
        mrYes)
        return false;
    const bool covered = splitter.Split();
    grid->refresh();
    if (!covered)
        HintBox(QStringLiteral("标记为红色的材料库存不够"));
    // False even after a complete split: the rows have changed, and a new call checks them against
    // freshly read stock.
    return false;
}

} // namespace senvara::ledger
