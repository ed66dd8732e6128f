#include "ledger/BatchSplit.h"

#include "DB/Engine/IntfDbOp.h"
#include "ledger/LedgerTables.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridDecimal.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace senvara::ledger {

using namespace senvara::db;
using namespace senvara::platform;
using materials::TBatchInfoRec;
using materials::TBatchInfoRecArray;

bool BatchBefore(const TBatchRow &a, const TBatchRow &b)
{
    // An undated batch counts as the oldest.
    if (a.LastDate != b.LastDate) {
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
    ids.removeAll(QString());
    ids.removeDuplicates();
    if (ids.isEmpty() || !db.IsConnected() || !db.TableExists(QStringLiteral("tbBatchStock")))
        return rows;
    QVariantList params{proNo};
    QStringList marks;
    for (const QString &id : std::as_const(ids)) {
        marks << QStringLiteral("?");
        params << id;
    }
    auto ds = db.OpenQuery(QStringLiteral("SELECT ID,RESID,LIBNO,BATCHNO,QUANTITY,PRICE,LASTDATE FROM tbBatchStock "
                                          "WHERE QUANTITY>0 AND PRONO=? AND RESID IN (") +
                               marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                           params);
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
    SortBatches(rows);
    return rows;
}

std::optional<TBatchInfoRecArray> SplitByBatchOrder(QList<TBatchRow> batches, const QString &resId,
                                                    const QString &batchNo, double quantity)
{
    batches.removeIf([&resId](const TBatchRow &b) { return b.ResID != resId || b.Quantity <= 0; });
    SortBatches(batches);
    double total = 0;
    for (const TBatchRow &b : std::as_const(batches))
        total += b.Quantity;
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

TBatchInfoRecArray AllocateOldestFirst(TIntfDbOp &db, const QString &proNo, const QString &libNo, const QString &resId,
                                       double quantity, double defaultPrice)
{
    TBatchInfoRecArray shares;
    double rest = quantity;
    if (rest > 0) {
        for (const TBatchRow &b : LoadProjectBatches(db, proNo, {resId})) {
            if (rest <= 0)
                break;
            if (b.LibNo != libNo || b.BatchNo == DefaultBatchNo())
                continue;
            const double take = std::min(rest, b.Quantity);
            shares.append({resId, b.BatchNo, b.LibNo, take, b.Price});
            rest -= take;
        }
    }
    if (std::abs(rest) > 1e-9)
        shares.append({resId, DefaultBatchNo(), libNo, rest, defaultPrice});
    return shares;
}

// ---- the split of a document's lines ---------------------------------------------------------------------

namespace {

// Two cells that hold the same: the same number, else the same text.
bool SameCell(const QVariant &a, const QVariant &b)
{
    const QString ta = a.toString().trimmed(), tb = b.toString().trimmed();
    if (ta == tb)
        return true;
    bool okA = false, okB = false;
    const double na = ta.toDouble(&okA), nb = tb.toDouble(&okB);
    return okA && okB && std::abs(na - nb) <= 1e-9 * std::max({1.0, std::abs(na), std::abs(nb)});
}

class TSplitter {
public:
    TSplitter(const TSplitRequest &r, QList<TBatchRow> batches) : m_r(r), m_c(r.Columns), m_batches(std::move(batches))
    {
        for (qsizetype i = 0; i < m_batches.size(); ++i) {
            TBatchRow &b = m_batches[i];
            b.Quantity = Round(b.Quantity);
            m_batchAt.insert(Key(b.ResID, b.LibNo, b.BatchNo), i);
            m_batchesOf[b.ResID] << i; // in batch order, as they came
        }
    }

    // The need of a row; none when the check passes over it.
    std::optional<double> Need(TdxTreeListNode *row) const
    {
        const double qty = Round(row->number(m_c.Quantity));
        const std::optional<double> stored = Stored(row);
        if (!stored)
            return qty;
        const double need = Round(qty - *stored);
        if (m_r.Skip == TSplitSkip::NotGrown ? need <= 0 : need == 0)
            return std::nullopt;
        return need;
    }

    TBatchRow *Find(TdxTreeListNode *row)
    {
        const QString batch = row->text(m_c.BatchNo);
        if (batch.isEmpty())
            return nullptr;
        const qsizetype at = m_batchAt.value(Key(row->text(m_c.ResID), row->text(m_c.LibNo), batch), -1);
        return at >= 0 ? &m_batches[at] : nullptr;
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
            if (*need <= 0) {
                // a lowered stored row gives stock back to its batch: never short, whatever the batch holds now, and
                // what it gives back is there for the rows after it
                if (b)
                    b->Quantity = Round(b->Quantity - *need);
                continue;
            }
            if (b && m_c.BatchPrice >= 0)
                row->setValue(m_c.BatchPrice, b->Price); // what the row holds of its own batch costs its price
            if (b && b->Quantity >= *need) {
                b->Quantity = Round(b->Quantity - *need);
                continue;
            }
            row->setText(m_c.State, QStringLiteral("1"));
            m_short << row;
        }
        return m_short.isEmpty();
    }

    // Whether the short rows are short only because they name no batch, and the split will cover each of them from
    // batches it may give them (a batch a differing row stands on is not one): the split then gives them their
    // batches, spread where one batch does not hold a row's need, with no question.
    bool OnlyUnbatched() const
    {
        QHash<QString, TdxTreeListNode *> on; // the row on a batch, as the split finds it
        for (int i = 0; i < m_r.Grid->count(); ++i)
            if (TdxTreeListNode *n = m_r.Grid->item(i); !n->text(m_c.BatchNo).isEmpty() && !on.contains(KeyOf(n)))
                on.insert(KeyOf(n), n);
        QList<double> left;
        for (const TBatchRow &b : m_batches)
            left << b.Quantity;
        for (TdxTreeListNode *row : m_short) {
            if (!row->text(m_c.BatchNo).isEmpty())
                return false;
            double need = Need(row).value_or(0);
            for (const bool anyDepot : {false, true})
                for (const qsizetype at : m_batchesOf.value(row->text(m_c.ResID))) {
                    const TBatchRow &b = m_batches[at];
                    if (need <= 0)
                        break;
                    if (left[at] <= 0 || (!anyDepot && b.LibNo != row->text(m_c.LibNo)))
                        continue;
                    const QString key = Key(b.ResID, b.LibNo, b.BatchNo);
                    TdxTreeListNode *taker = on.value(key);
                    if (taker && !SameLine(taker, row, b.Price))
                        continue; // passed over by the split as well
                    const double share = std::min(need, left[at]);
                    left[at] = Round(left[at] - share);
                    need = Round(need - share);
                    if (!taker)
                        on.insert(key, row);
                }
            if (need > 0)
                return false;
        }
        return true;
    }

    // The short rows' marks taken off again.
    void Unmark()
    {
        for (TdxTreeListNode *row : m_short)
            row->setText(m_c.State, QStringLiteral("0"));
    }

    // Split pass: true when every short row was covered.
    bool Split()
    {
        bool covered = true;
        // the rows that take a batch and are not waiting for their own split: a share of that batch goes to them
        const QSet<TdxTreeListNode *> pending(m_short.begin(), m_short.end());
        for (int i = 0; i < m_r.Grid->count(); ++i)
            if (TdxTreeListNode *n = m_r.Grid->item(i); !pending.contains(n))
                Register(n);
        // the batches the rows waiting for their split name: they keep what is left of them
        for (TdxTreeListNode *row : std::as_const(m_short))
            if (!row->text(m_c.BatchNo).isEmpty() && !m_pendingOn.contains(KeyOf(row)))
                m_pendingOn.insert(KeyOf(row), row);
        for (TdxTreeListNode *row : std::as_const(m_short)) {
            if (m_pendingOn.value(KeyOf(row)) == row)
                m_pendingOn.remove(KeyOf(row));
            Register(row);
            std::optional<double> needOpt = Need(row);
            row->setText(m_c.State, QStringLiteral("0"));
            if (!needOpt || *needOpt <= 0)
                continue; // a lowered stored row gives stock back to its own batch
            double need = *needOpt;
            const double stored = Stored(row).value_or(0);
            // Own batch: what it holds stays on the row; a batch that is empty or missing gives the row up as
            // the first target of the shares. A stored row keeps what it holds posted on its own batch.
            if (TBatchRow *own = Find(row)) {
                if (need <= own->Quantity) {
                    own->Quantity = Round(own->Quantity - need); // later rows see what this one takes
                    continue;
                }
                if (own->Quantity > 0) {
                    SetQuantity(row, stored + own->Quantity);
                    need = Round(need - own->Quantity);
                    own->Quantity = 0;
                } else if (stored > 0) {
                    SetQuantity(row, stored);
                } else {
                    DropBatch(row);
                }
            } else if (stored > 0) {
                SetQuantity(row, stored);
            } else {
                DropBatch(row);
            }
            const QString resId = row->text(m_c.ResID);
            const QString libNo = row->text(m_c.LibNo);
            const QList<qsizetype> &ofMaterial = m_batchesOf[resId];
            QString passedOver; // a batch with stock that a row which differs takes
            const auto take = [&](bool anyDepot) {
                for (const qsizetype at : ofMaterial) {
                    TBatchRow &b = m_batches[at];
                    if (need <= 0)
                        break;
                    if (b.ResID != resId || b.Quantity <= 0 || (!anyDepot && b.LibNo != libNo))
                        continue;
                    TdxTreeListNode *same = RowOfBatch(b, row);
                    TdxTreeListNode *waiting = m_pendingOn.value(Key(b.ResID, b.LibNo, b.BatchNo));
                    if (waiting == row)
                        waiting = nullptr;
                    if ((same && !SameLine(same, row, b.Price)) || (waiting && !SameLine(waiting, row, b.Price))) {
                        // the batch stands on a line that differs: it cannot take a second line
                        if (passedOver.isEmpty())
                            passedOver = Key(b.ResID, b.LibNo, b.BatchNo);
                        continue;
                    }
                    const double share = std::min(need, b.Quantity);
                    b.Quantity = Round(b.Quantity - share);
                    need = Round(need - share);
                    if (same) {
                        // the line that already takes the batch gets the share: no second line of one batch
                        SetQuantity(same, same->number(m_c.Quantity) + share);
                    } else if (row->text(m_c.BatchNo).isEmpty()) {
                        // the row itself while it has no batch
                        SetQuantity(row, stored + share);
                        TakeBatch(row, b);
                    } else {
                        TdxTreeListNode *copy = CopyBefore(row);
                        SetQuantity(copy, share);
                        TakeBatch(copy, b);
                    }
                }
            };
            take(false);
            take(true);
            TdxTreeListNode *red = nullptr;
            if (row->text(m_c.BatchNo).isEmpty()) {
                // the row took no batch itself: what is left of its need stays on it, red; nothing left: its
                // quantity went to rows of those batches and the row goes
                if (need > 0) {
                    covered = false;
                    SetQuantity(row, stored + need);
                    row->setText(m_c.State, QStringLiteral("1"));
                    red = row;
                } else {
                    Unregister(row);
                    m_r.Grid->deleteNode(row);
                }
            } else if (need > 0) {
                covered = false;
                red = CopyBefore(row);
                red->setText(m_c.BatchNo, QString());
                SetQuantity(red, need);
                red->setText(m_c.State, QStringLiteral("1"));
            }
            if (red && !passedOver.isEmpty())
                m_passedOver << qMakePair(red, passedOver);
        }
        MergeSameBatches();
        return covered;
    }

    // The red rows a batch with stock was passed over for, with the row on that batch.
    QList<TSplitConflict> Conflicts() const
    {
        QList<TSplitConflict> out;
        for (const auto &[row, key] : m_passedOver)
            for (int i = 0; i < m_r.Grid->count(); ++i)
                if (TdxTreeListNode *n = m_r.Grid->item(i);
                    n != row && !n->text(m_c.BatchNo).isEmpty() && KeyOf(n) == key) {
                    out << TSplitConflict{row, n, n->text(m_c.BatchNo)};
                    break;
                }
        return out;
    }

private:
    static QString Key(const QString &resId, const QString &libNo, const QString &batchNo)
    {
        return resId + QChar(0x1f) + libNo + QChar(0x1f) + batchNo;
    }
    QString KeyOf(TdxTreeListNode *row) const
    {
        return Key(row->text(m_c.ResID), row->text(m_c.LibNo), row->text(m_c.BatchNo));
    }

    // Whether a row of the batch and a row that would take it at price are one line: they agree on every field of
    // their own, and a line priced at its batch on the price.
    bool SameLine(TdxTreeListNode *onBatch, TdxTreeListNode *row, double price) const
    {
        for (int column : m_c.LineFields)
            if (column >= 0 && !SameCell(onBatch->value(column), row->value(column)))
                return false;
        return m_c.BatchPrice >= 0 || m_c.Price < 0 || SameCell(onBatch->value(m_c.Price), price);
    }

    // A row on its batch is found by it (the first one registered keeps the batch).
    void Register(TdxTreeListNode *row)
    {
        if (!row->text(m_c.BatchNo).isEmpty() && !m_rowOn.contains(KeyOf(row)))
            m_rowOn.insert(KeyOf(row), row);
    }
    void Unregister(TdxTreeListNode *row)
    {
        if (!row->text(m_c.BatchNo).isEmpty() && m_rowOn.value(KeyOf(row)) == row)
            m_rowOn.remove(KeyOf(row));
    }
    void DropBatch(TdxTreeListNode *row)
    {
        Unregister(row);
        row->setText(m_c.BatchNo, QString());
    }

    // Rows the split left on one batch (a row that waited for its own split while an earlier one took a share of
    // its batch) become one: the stored row keeps it, else the first; their quantities add up. Only rows that are
    // one line (SameLine) come together.
    void MergeSameBatches()
    {
        QHash<QString, TdxTreeListNode *> first;
        QList<TdxTreeListNode *> gone;
        for (int i = 0; i < m_r.Grid->count(); ++i) {
            TdxTreeListNode *row = m_r.Grid->item(i);
            if (row->text(m_c.BatchNo).isEmpty())
                continue;
            const QString key = KeyOf(row);
            TdxTreeListNode *kept = first.value(key);
            if (!kept) {
                first.insert(key, row);
                continue;
            }
            if (!SameLine(kept, row, m_c.Price >= 0 ? row->number(m_c.Price) : 0))
                continue;
            TdxTreeListNode *other = row;
            if (IsStored(row) && !IsStored(kept)) {
                std::swap(kept, other);
                first.insert(key, kept);
            } else if (IsStored(row)) {
                continue; // two stored lines of one batch are the document's own, not the split's
            }
            SetQuantity(kept, kept->number(m_c.Quantity) + other->number(m_c.Quantity));
            kept->setText(m_c.State, QStringLiteral("0"));
            gone << other;
        }
        for (TdxTreeListNode *row : std::as_const(gone))
            m_r.Grid->deleteNode(row);
    }
    bool IsStored(TdxTreeListNode *row) const { return m_c.DetailID >= 0 && !row->text(m_c.DetailID).isEmpty(); }

    double Round(double v) const { return toolkit::RoundValue(m_r.Places, v); }

    std::optional<double> Stored(TdxTreeListNode *row) const
    {
        const std::optional<double> stored = m_r.StoredQty ? m_r.StoredQty(row) : std::nullopt;
        return stored ? std::optional<double>(Round(*stored)) : std::nullopt;
    }

    void SetQuantity(TdxTreeListNode *row, double qty)
    {
        qty = Round(qty);
        row->setValue(m_c.Quantity, qty);
        row->setValue(m_c.Amount, qty * row->number(m_c.Price));
    }

    void TakeBatch(TdxTreeListNode *row, const TBatchRow &b)
    {
        Unregister(row);
        row->setText(m_c.BatchNo, b.BatchNo);
        row->setValue(m_c.BatchPrice >= 0 ? m_c.BatchPrice : m_c.Price, b.Price);
        row->setText(m_c.LibNo, b.LibNo);
        row->setValue(m_c.Amount, row->number(m_c.Quantity) * row->number(m_c.Price));
        Register(row);
    }

    // Another row of the material on the batch that is not waiting for its own split.
    TdxTreeListNode *RowOfBatch(const TBatchRow &b, TdxTreeListNode *except) const
    {
        TdxTreeListNode *n = m_rowOn.value(Key(b.ResID, b.LibNo, b.BatchNo));
        return n != except ? n : nullptr;
    }

    // A copy of the row with every column, placed just before it: a new line (no stored identifier, no batch).
    TdxTreeListNode *CopyBefore(TdxTreeListNode *row)
    {
        TdxTreeListNode *copy = m_r.Grid->insertBefore(row);
        copy->setValues(row->values());
        if (m_c.DetailID >= 0)
            copy->setText(m_c.DetailID, QString());
        copy->setText(m_c.BatchNo, QString());
        copy->setText(m_c.State, QStringLiteral("0"));
        return copy;
    }

    const TSplitRequest &m_r;
    const TSplitColumns &m_c;
    QList<TBatchRow> m_batches;
    QHash<QString, qsizetype> m_batchAt;           // a batch by material, depot and number
    QHash<QString, QList<qsizetype>> m_batchesOf;  // the batches of a material, in batch order
    QHash<QString, TdxTreeListNode *> m_rowOn;     // the row that takes a batch
    QHash<QString, TdxTreeListNode *> m_pendingOn; // the row waiting for its split that names a batch
    QList<TdxTreeListNode *> m_short;
    QList<QPair<TdxTreeListNode *, QString>> m_passedOver; // a red row and the batch passed over for it
};

} // namespace

TBatchCheck CheckBatches(TIntfDbOp &db, const TSplitRequest &request, bool split, QList<TSplitConflict> *conflicts)
{
    if (conflicts)
        conflicts->clear();
    TdxTreeList *grid = request.Grid;
    if (!grid || grid->count() == 0)
        return TBatchCheck::Covered;
    QStringList resIds;
    for (int i = 0; i < grid->count(); ++i)
        resIds << grid->item(i)->text(request.Columns.ResID);
    // A failed query stops the save (it raises).
    TSplitter splitter(request, LoadProjectBatches(db, request.ProNo, resIds));
    const bool covered = splitter.Check();
    grid->refresh();
    if (covered)
        return TBatchCheck::Covered;
    if (!split) {
        if (!splitter.OnlyUnbatched())
            return TBatchCheck::Short;
        splitter.Unmark();
        grid->refresh();
        return TBatchCheck::Unbatched;
    }
    const bool all = splitter.Split();
    if (conflicts)
        *conflicts = splitter.Conflicts();
    grid->refresh();
    return all ? TBatchCheck::Split : TBatchCheck::SplitShort;
}

} // namespace senvara::ledger
