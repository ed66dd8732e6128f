/*
 * Recomputes a count line's derived figures when an edit ends, and turns lines removed from a
 * count into stock changes. The grid handlers share one flag: the start of an edit clears it, a
 * change sets it, and the end recomputes only if it is set. Removed lines gather under their
 * count's number until they are collected or forgotten.
 */
#include "ledger/CountLines.h"

#include "platform/grid/TreeList.h"

namespace senvara::ledger {

void TCountLines::SetCountDetailGrid(platform::TdxTreeList *grid, std::function<void()> onEditChange)
{
    if (!grid)
        return;
    using platform::TdxTreeList;
    using platform::TdxTreeListNode;
    // The handlers keep a pointer to this object, so it must outlive the grid's use of them.
    grid->OnEditing = [this](TdxTreeList *, TdxTreeListNode *, int column, bool &allow) {
        m_edited = false;
        allow = column != 0;
    };
    grid->OnEditChange = [this, onEditChange](TdxTreeList *, TdxTreeListNode *, int, const QString &) {
        m_edited = true;
        if (onEditChange)
            onEditChange();
    };
    grid->OnEdited = [this](TdxTreeList *g, TdxTreeListNode *, int) {
        TdxTreeListNode *row = g->focusedNode();
        if (!m_edited || !row)
            return;
        // columns counted from 0: 5 book, 6 counted, 7 average price; 8 counted amount, 9 difference,
        // 12 the difference's amount
        const double book = row->number(5);
        const double counted = row->number(6);
        const double price = row->number(7);
        // With book 10, counted 8 and price 5 the row gets difference -2, counted amount 40 and
        // difference amount -10.
        row->setValue(9, counted - book);
        row->setValue(8, counted * price);
        row->setValue(12, (counted - book) * price);
        g->refresh();
    };
}

void TCountLines::RememberDeletedCountLine(const QString &checkNo, const TDeletedCountLine &line)
{
    m_deleted[checkNo].append(line);
}

void TCountLines::ForgetDeletedCountLines(const QString &checkNo)
{
    m_deleted.remove(checkNo);
}

TMatInfoRecArray TCountLines::CollectDeletedCountLines(const QString &checkNo, const QString &libNo)
{
    TMatInfoRecArray changes;
    // Taking the list also removes it, so a second call for the same count returns no changes.
    for (const TDeletedCountLine &line : m_deleted.take(checkNo)) {
        TMatInfoRec c;
        c.LineTag = line.LineID;
        c.ResID = line.ResID;
        // A line with book 10 and counted 8 had moved stock by -2, so its reversal is +2.
        c.QtyChange = c.NewQty = -(line.InventoryNum - line.StockNum);
        c.Price = line.AvgPrice;
        c.OldLibNo = c.NewLibNo = libNo;
        c.BatchNo = line.BatchNo;
        changes << c;
    }
    return changes;
}

} // namespace senvara::ledger
