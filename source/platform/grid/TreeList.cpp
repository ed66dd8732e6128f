/*
 * Holds the bands, columns, rows, selection, focus, sorting and editing of a tree grid and tells
 * its item model and views of each change by signals. Rows live either as nodes owned through
 * m_roots and m_children, or as records of a store in m_rows, with node objects made for the
 * records that are asked for; work that needs a tree calls leaveStore() first. Changes to the rows
 * are put between the model's begin and end calls, except during beginUpdate() and endUpdate(),
 * when one model reset covers them all. Two values are kept by hand and must follow each change:
 * m_index, a row's place among its siblings, and m_sum, a column's total over top-level rows.
 */
#include "platform/grid/TreeList.h"

#include "platform/grid/TreeListItemModel.h"
#include "platform/grid/TreeListParts.h"

#include <QDate>
#include <QDateTime>
#include <QMenu>
#include <algorithm>
#include <atomic>
#include <unordered_set>

namespace senvara::platform {

using namespace treelist;

// ---------------------------------------------------------------------------------------------------------------
// Band

void TdxTreeListBand::setCaption(const QString &caption)
{
    m_caption = caption;
    Q_EMIT m_grid->layoutChanged();
}
void TdxTreeListBand::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    // m_visible has to be false by now, since focusOffHiddenColumn() asks isShown(), which looks
    // at the band.
    if (!visible)
        m_grid->focusOffHiddenColumn();
    Q_EMIT m_grid->layoutChanged();
}
void TdxTreeListBand::setFixed(bool fixed)
{
    m_fixed = fixed;
    Q_EMIT m_grid->layoutChanged();
}

// ---------------------------------------------------------------------------------------------------------------
// Column

void TdxTreeListColumn::setCaption(const QString &caption)
{
    m_caption = caption;
    // No header signal during an update: the model is then in the middle of a reset, after which
    // views read the headers again.
    if (m_grid->m_model && !m_grid->isUpdating())
        Q_EMIT m_grid->m_model->headerDataChanged(Qt::Horizontal, m_index, m_index);
    Q_EMIT m_grid->layoutChanged();
}
void TdxTreeListColumn::setBandIndex(int band)
{
    m_band = band;
    Q_EMIT m_grid->layoutChanged();
}
TdxTreeListBand *TdxTreeListColumn::band() const
{
    return m_grid->band(m_band);
}
void TdxTreeListColumn::setWidth(int width)
{
    m_width = std::max(width, 0);
    Q_EMIT m_grid->layoutChanged();
}
void TdxTreeListColumn::setVisible(bool visible)
{
    // A withheld column cannot be shown: the request turns into false, and for a column already
    // hidden nothing happens.
    visible = visible && !m_withheld;
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (!visible)
        m_grid->focusOffHiddenColumn();
    Q_EMIT m_grid->layoutChanged();
}
bool TdxTreeListColumn::isShown() const
{
    const TdxTreeListBand *b = band();
    // A band index outside the list gives no band, and then the column's own flag decides alone.
    return m_visible && (!b || b->isVisible());
}
void TdxTreeListColumn::setWithheld(bool withheld)
{
    m_withheld = withheld;
    // Lifting the hold does not show the column again; that takes a call of setVisible(true)
    // afterwards.
    if (withheld)
        setVisible(false);
}
void TdxTreeListColumn::setAlignment(Qt::Alignment a)
{
    m_alignment = a;
    m_grid->refresh();
}
void TdxTreeListColumn::setKind(TdxColumnKind kind)
{
    m_kind = kind;
    // Only a left-aligned column is moved to the right for amounts; one that was centred or
    // right-aligned before keeps its alignment.
    if (kind == TdxColumnKind::Currency && (m_alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft)
        m_alignment = Qt::AlignRight | Qt::AlignVCenter;
    m_grid->refresh();
}
void TdxTreeListColumn::setDecimalPlaces(int places)
{
    m_decimalPlaces = places;
    m_grid->refresh();
}
void TdxTreeListColumn::setDisplayFormat(const QString &format)
{
    m_displayFormat = format;
    m_grid->refresh();
    if (m_summary)
        Q_EMIT m_grid->footerChanged();
}
void TdxTreeListColumn::setSummary(bool on)
{
    if (m_summary == on)
        return;
    m_summary = on;
    // The sum is not kept up while the summary is off, so it is taken anew from all rows here
    // before the footer hears of it.
    if (on)
        m_grid->recomputeSummary(this);
    Q_EMIT m_grid->footerChanged();
}
double TdxTreeListColumn::summaryValue() const
{
    return double(m_sum);
}

// Gives the text a cell shows, and also the text that sorting compares when values are not
// numbers. An invalid or null value gives an empty text.
QString TdxTreeListColumn::displayText(const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (m_kind) {
    case TdxColumnKind::Check: return {};
    case TdxColumnKind::Date:
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(dateFormat);
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(dateFormat);
        return value.toString();
    case TdxColumnKind::Currency: {
        bool ok = false;
        const double d = toNumber(value, 0, &ok);
        // A cell that does not read as a number shows its own text instead of a 0.
        if (!ok)
            return value.toString();
        // Fifteen significant digits hide the rounding noise of a double: 0.1 + 0.2 shows as 0.3,
        // and 1234.50 as 1234.5.
        if (m_displayFormat.isEmpty())
            return QString::number(d, 'g', 15);
        return TdxTreeList::formatFloat(m_displayFormat, d);
    }
    default:
        // The display format applies to doubles alone here; an int in such a column shows its
        // plain digits even when a format is set.
        if (value.typeId() == QMetaType::Double) {
            if (!m_displayFormat.isEmpty())
                return TdxTreeList::formatFloat(m_displayFormat, value.toDouble());
            return QString::number(value.toDouble(), 'g', 15);
        }
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(dateFormat);
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return value.toString();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Node

TdxTreeListNode::~TdxTreeListNode()
{
    // Takes the whole subtree along but does not touch the parent's list, so whoever deletes a
    // node has to take it out of that list first.
    for (TdxTreeListNode *c : m_children)
        delete c;
}

int TdxTreeListNode::level() const
{
    int l = 0;
    for (const TdxTreeListNode *p = m_parent; p; p = p->m_parent)
        ++l;
    return l;
}

TdxTreeListNode *TdxTreeListNode::nextSibling() const
{
    // For a store's row m_index is its place in the view, below 0 while the filter hides it, and a
    // hidden row has no neighbours.
    if (m_record >= 0)
        return m_index >= 0 ? m_grid->item(m_index + 1) : nullptr;
    const auto &sib = m_grid->siblingsOf(m_parent);
    return (m_index + 1 < int(sib.size())) ? sib[size_t(m_index + 1)] : nullptr;
}
TdxTreeListNode *TdxTreeListNode::prevSibling() const
{
    if (m_record >= 0)
        return m_index > 0 ? m_grid->item(m_index - 1) : nullptr;
    const auto &sib = m_grid->siblingsOf(m_parent);
    return m_index > 0 ? sib[size_t(m_index - 1)] : nullptr;
}
// Walks the tree depth first, whether nodes are expanded or not. With A holding A1 and A2,
// followed by B, the order is A, A1, A2, B and then null: A2 has no next sibling, so the climb to
// A finds B.
TdxTreeListNode *TdxTreeListNode::getNext() const
{
    if (!m_children.empty())
        return m_children.front();
    for (const TdxTreeListNode *n = this; n; n = n->m_parent)
        if (TdxTreeListNode *s = n->nextSibling())
            return s;
    return nullptr;
}
bool TdxTreeListNode::hasAsParent(const TdxTreeListNode *ancestor) const
{
    if (!ancestor)
        return false;
    for (const TdxTreeListNode *p = m_parent; p; p = p->m_parent)
        if (p == ancestor)
            return true;
    return false;
}

QVariant TdxTreeListNode::value(int column) const
{
    // A store's row keeps no cells itself; they are read from the store by record number, which
    // sorting does not change.
    if (m_record >= 0)
        return m_grid->storeValue(m_record, column);
    return (column >= 0 && column < m_values.size()) ? m_values[column] : QVariant();
}
QVector<QVariant> TdxTreeListNode::values() const
{
    // For a tree node the list may be shorter than the column count, since its cells get room only
    // when one is set; a store's row gives one value per column.
    if (m_record < 0)
        return QVector<QVariant>(m_values.begin(), m_values.end());
    QVector<QVariant> all;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        all << value(c);
    return all;
}
void TdxTreeListNode::setValue(int column, const QVariant &value)
{
    setValue(column, QVariant(value));
}
void TdxTreeListNode::setValue(int column, QVariant &&value)
{
    if (column < 0 || column >= m_grid->columnCount())
        return;
    if (m_record >= 0) {
        m_grid->setStoreValue(this, column, value);
        return;
    }
    // Room for all columns is made at the first set beyond the present cells, which also covers a
    // column added after this node was filled.
    if (m_values.size() <= column)
        m_values.resize(m_grid->columnCount());
    QVariant &cell = m_values[column];
    // The old value is kept because valueChanged() corrects the column's sum by the difference of
    // new and old.
    QVariant old = std::move(cell);
    cell = std::move(value);
    m_grid->valueChanged(this, column, old);
}
void TdxTreeListNode::setValues(const QVector<QVariant> &values)
{
    // Values beyond the last column are ignored, and columns beyond the last value keep what they
    // have.
    const int n = std::min<int>(values.size(), m_grid->columnCount());
    for (int i = 0; i < n; ++i)
        setValue(i, values[i]);
}
QString TdxTreeListNode::text(int column) const
{
    const TdxTreeListColumn *c = m_grid->column(column);
    return c ? c->displayText(value(column)) : QString();
}
double TdxTreeListNode::number(int column, double def) const
{
    return toNumber(value(column), def);
}

// A child of a store's row: the rows become nodes first (this one among them).
TdxTreeListNode *TdxTreeListNode::addChild()
{
    m_grid->leaveStore();
    return m_grid->insertNode(this, count());
}
TdxTreeListNode *TdxTreeListNode::addChildFirst()
{
    m_grid->leaveStore();
    return m_grid->insertNode(this, 0);
}
TdxTreeListNode *TdxTreeListNode::insertChild(int index)
{
    m_grid->leaveStore();
    return m_grid->insertNode(this, index);
}

// Returns true also when the node is already in the place asked for, and false for a target that
// is the node itself, lies below it or belongs to another grid. Without a target the node goes to
// the top level.
bool TdxTreeListNode::moveTo(TdxTreeListNode *target, TdxNodeAttachMode mode)
{
    TdxTreeList *g = m_grid;
    if (target == this || (target && target->hasAsParent(this)))
        return false;
    if (target && target->m_grid != g)
        return false;
    g->leaveStore(); // a move is a tree's business
    TdxTreeListNode *newParent = nullptr;
    int newIndex = 0;
    switch (mode) {
    // Add and AddFirst make the node a sibling of the target, the two child modes put it below the
    // target, and Insert puts it directly before the target. newIndex counts with the node still
    // in its old place, as beginMoveRows() expects.
    case TdxNodeAttachMode::Add:
        newParent = target ? target->m_parent : nullptr;
        newIndex = int(g->siblingsOf(newParent).size());
        break;
    case TdxNodeAttachMode::AddFirst:
        newParent = target ? target->m_parent : nullptr;
        newIndex = 0;
        break;
    case TdxNodeAttachMode::AddChild:
        newParent = target;
        newIndex = int(g->siblingsOf(newParent).size());
        break;
    case TdxNodeAttachMode::AddChildFirst:
        newParent = target;
        newIndex = 0;
        break;
    case TdxNodeAttachMode::Insert:
        newParent = target ? target->m_parent : nullptr;
        newIndex = target ? target->m_index : int(g->siblingsOf(nullptr).size());
        break;
    }
    TdxTreeListNode *oldParent = m_parent;
    const int oldIndex = m_index;
    // Before itself and before its next sibling are the same place: a node at 2 sent to 2 or 3
    // does not move. The model would refuse both as a move.
    if (newParent == oldParent && (newIndex == oldIndex || newIndex == oldIndex + 1))
        return true; // no change
    const bool notify = g->m_model && !g->isUpdating();
    if (notify) {
        // When the model refuses, nothing has been changed yet, so the return leaves rows and sums
        // as they were.
        if (!g->m_model->beginMoveRows(g->m_model->indexOf(oldParent), oldIndex, oldIndex,
                                       g->m_model->indexOf(newParent), newIndex))
            return false;
    }
    g->contentChanged();
    // footer sums count top-level rows only
    const bool leavesTop = oldParent == nullptr && newParent != nullptr;
    const bool entersTop = oldParent != nullptr && newParent == nullptr;
    if (leavesTop || entersTop) {
        // Only this row's own value enters or leaves the sum; its children were below the top
        // level before and still are.
        for (auto &c : g->m_columns)
            if (c->m_summary)
                c->m_sum += (entersTop ? 1 : -1) * number(c->m_index, 0);
    }
    auto &oldSib = g->siblingsOf(oldParent);
    oldSib.erase(oldSib.begin() + oldIndex);
    for (int i = oldIndex; i < int(oldSib.size()); ++i)
        oldSib[size_t(i)]->m_index = i;
    // Taking the node out moved later siblings down by one. Sent from 1 to before the row at 4, it
    // now has to go in at 3.
    if (newParent == oldParent && newIndex > oldIndex)
        --newIndex;
    auto &newSib = g->siblingsOf(newParent);
    newIndex = std::clamp(newIndex, 0, int(newSib.size()));
    newSib.insert(newSib.begin() + newIndex, this);
    m_parent = newParent;
    for (int i = newIndex; i < int(newSib.size()); ++i)
        newSib[size_t(i)]->m_index = i;
    if (notify)
        g->m_model->endMoveRows();
    if (leavesTop || entersTop)
        Q_EMIT g->footerChanged();
    return true;
}

void TdxTreeListNode::remove()
{
    m_grid->deleteNode(this);
}

void TdxTreeListNode::deleteChildren()
{
    // Works on a copy, because deleteNodes() changes m_children while it runs.
    QList<TdxTreeListNode *> kids(m_children.begin(), m_children.end());
    m_grid->deleteNodes(kids);
}

void TdxTreeListNode::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    Q_EMIT m_grid->expansionChanged(this);
}
void TdxTreeListNode::expand(bool recurse)
{
    setExpanded(true);
    if (recurse)
        for (TdxTreeListNode *c : m_children)
            c->expand(true);
}
void TdxTreeListNode::collapse(bool recurse)
{
    setExpanded(false);
    if (recurse)
        for (TdxTreeListNode *c : m_children)
            c->collapse(true);
}
void TdxTreeListNode::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_grid->setRowSelected(this, selected);
    // The count is kept by hand, and the early return above stops a repeated call from counting a
    // row twice.
    m_grid->m_selectedCount += selected ? 1 : -1;
    Q_EMIT m_grid->selectionChanged();
}
bool TdxTreeListNode::isFocused() const
{
    return m_grid->m_focused == this;
}
void TdxTreeListNode::setFocused(bool focused)
{
    if (focused)
        m_grid->setFocusedNode(this);
    else if (isFocused())
        m_grid->setFocusedNode(nullptr);
}
void TdxTreeListNode::setFlagged(bool flagged)
{
    if (m_flagged == flagged)
        return;
    m_flagged = flagged;
    // A store's row holds the flag in two places, on this node object and in the flags kept by
    // record, and both have to agree.
    if (m_record >= 0) {
        uint8_t &f = m_grid->rowFlags(m_record);
        f = flagged ? uint8_t(f | kRowFlagged) : uint8_t(f & ~kRowFlagged);
    }
    if (m_grid->m_model && !m_grid->isUpdating() && m_grid->columnCount() > 0)
        Q_EMIT m_grid->m_model->dataChanged(m_grid->m_model->indexOf(this, 0),
                                            m_grid->m_model->indexOf(this, m_grid->columnCount() - 1));
}

// ---------------------------------------------------------------------------------------------------------------
// Grid

TdxTreeList::TdxTreeList(QObject *parent) : QObject(parent)
{
    m_model = new TdxTreeListItemModel(this);
    // Band 0 exists from the start, and the first addBand() gives this one its caption instead of
    // making another.
    m_bands.push_back(std::unique_ptr<TdxTreeListBand>(new TdxTreeListBand(this, 0, QString())));
}

TdxTreeList::~TdxTreeList()
{
    // the model is a child QObject; it is deleted after this body, so keep it from reaching freed nodes
    dropStore();
    for (TdxTreeListNode *n : m_roots)
        delete n;
    m_roots.clear();
}

TdxTreeListColumn *TdxTreeList::addColumn(const QString &caption, TdxColumnKind kind, const QString &name)
{
    const int idx = columnCount();
    if (m_model && !isUpdating())
        m_model->beginInsertColumns(QModelIndex(), idx, idx);
    auto *c = new TdxTreeListColumn(this, idx);
    c->m_caption = caption;
    c->m_name = name;
    m_columns.push_back(std::unique_ptr<TdxTreeListColumn>(c));
    // The store needs a column of its own for the new cells; it ignores a value set for a column
    // it does not have.
    if (m_rows)
        m_rows->store.setColumnCount(columnCount());
    c->setKind(kind);
    if (m_model && !isUpdating())
        m_model->endInsertColumns();
    Q_EMIT layoutChanged();
    return c;
}

TdxTreeListColumn *TdxTreeList::column(int i) const
{
    return (i >= 0 && i < columnCount()) ? m_columns[size_t(i)].get() : nullptr;
}
TdxTreeListColumn *TdxTreeList::columnByName(const QString &name) const
{
    for (auto &c : m_columns)
        if (c->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}
TdxTreeListColumn *TdxTreeList::columnByCaption(const QString &caption) const
{
    const QString t = caption.trimmed();
    for (auto &c : m_columns)
        if (c->m_caption.trimmed() == t)
            return c.get();
    return nullptr;
}
// Goes by each column's own flag, so a column in a hidden band is counted here although isShown()
// is false for it.
int TdxTreeList::visibleColumnCount() const
{
    int n = 0;
    for (auto &c : m_columns)
        if (c->m_visible)
            ++n;
    return n;
}
void TdxTreeList::clearColumns()
{
    // The lock turns the removal of rows and columns into one model reset. Rows go first, while
    // the columns that their sums belong to still exist.
    beginUpdate();
    clearNodes();
    m_columns.clear();
    m_focusedColumn = 0;
    endUpdate();
    Q_EMIT layoutChanged();
}

TdxTreeListBand *TdxTreeList::addBand(const QString &caption)
{
    // the default band (index 0) is reused while it has no caption and is the only one
    if (m_bands.size() == 1 && m_bands[0]->m_caption.isEmpty() && !m_firstBandTaken) {
        // Without this mark a first band added with an empty caption would be handed out again by
        // the next call.
        m_firstBandTaken = true;
        m_bands[0]->m_caption = caption;
        Q_EMIT layoutChanged();
        return m_bands[0].get();
    }
    m_bands.push_back(std::unique_ptr<TdxTreeListBand>(new TdxTreeListBand(this, bandCount(), caption)));
    Q_EMIT layoutChanged();
    return m_bands.back().get();
}
TdxTreeListBand *TdxTreeList::band(int i) const
{
    return (i >= 0 && i < bandCount()) ? m_bands[size_t(i)].get() : nullptr;
}
void TdxTreeList::setShowBands(bool show)
{
    m_showBands = show;
    Q_EMIT layoutChanged();
}
void TdxTreeList::setShowHeader(bool show)
{
    m_showHeader = show;
    Q_EMIT layoutChanged();
}

// A null parent stands for the top level. Callers edit the returned list directly and have to
// renumber m_index themselves afterwards.
std::vector<TdxTreeListNode *> &TdxTreeList::siblingsOf(TdxTreeListNode *parent)
{
    return parent ? parent->m_children : m_roots;
}

TdxTreeListNode *TdxTreeList::insertNode(TdxTreeListNode *parent, int index)
{
    // The store can take only a top-level row in an unfiltered list. A child, or a row added under
    // a filter, turns the rows into nodes first.
    if (m_rows && (parent || m_rows->filter))
        leaveStore();
    if (m_rows) {
        // a new row of the store, where it was asked for
        publishRows();
        TdxStoreRows &r = *m_rows;
        index = std::clamp(index, 0, count());
        const bool notify = m_model && !isUpdating();
        if (notify)
            m_model->beginInsertRows(QModelIndex(), index, index);
        contentChanged();
        // The record always goes to the store's end, and only the order list puts it in its place:
        // three rows in order 0, 1, 2 with an insert at 1 give record 3 and the order 0, 3, 1, 2.
        const qint32 record = qint32(r.store.appendRow());
        r.published = r.store.rowCount();
        r.order.insert(r.order.begin() + index, record);
        storeOrderChanged();
        TdxTreeListNode *n = storeNode(index);
        if (notify)
            m_model->endInsertRows();
        return n;
    }
    auto &sib = siblingsOf(parent);
    index = std::clamp(index, 0, int(sib.size()));
    const bool notify = m_model && !isUpdating();
    if (notify)
        m_model->beginInsertRows(m_model->indexOf(parent), index, index);
    contentChanged();
    auto *n = new TdxTreeListNode(this);
    n->m_parent = parent;
    sib.insert(sib.begin() + index, n);
    // Siblings from the new row on have moved by one. The sums need no change, since the new row
    // has no values yet.
    for (int i = index; i < int(sib.size()); ++i)
        sib[size_t(i)]->m_index = i;
    if (notify)
        m_model->endInsertRows();
    return n;
}

TdxTreeListNode *TdxTreeList::add()
{
    return insertNode(nullptr, count());
}
TdxTreeListNode *TdxTreeList::addFirst()
{
    return insertNode(nullptr, 0);
}
TdxTreeListNode *TdxTreeList::insert(int index)
{
    return insertNode(nullptr, index);
}
TdxTreeListNode *TdxTreeList::insertBefore(TdxTreeListNode *before)
{
    // Without a row of this grid to stand before, the new row goes to the end of the top level.
    if (!before || before->m_grid != this)
        return add();
    return insertNode(before->m_parent, before->m_index);
}

// Takes a row and all below it out of the pending edits, the selection and the sums. deleteNode()
// calls it while the node is still in place, since its parent, index and values are read here.
void TdxTreeList::forgetSubtree(TdxTreeListNode *node)
{
    // selection and footer sums
    std::vector<TdxTreeListNode *> stack{node};
    bool selChanged = false;
    while (!stack.empty()) {
        TdxTreeListNode *n = stack.back();
        stack.pop_back();
        // runPendingEdits() would otherwise hand a deleted node to OnEdited.
        if (!m_pendingEdits.empty())
            std::erase_if(m_pendingEdits, [n](const PendingEdit &e) { return e.node == n; });
        if (n->m_selected) {
            n->m_selected = false;
            --m_selectedCount;
            selChanged = true;
        }
        for (TdxTreeListNode *c : n->m_children)
            stack.push_back(c);
    }
    if (!node->m_parent && !(node->m_record >= 0 && node->m_index < 0)) { // a row the filter hides is not summed
        bool any = false;
        for (auto &c : m_columns)
            if (c->m_summary) {
                // Only the row itself is taken off: the sums hold top-level rows, so its children
                // were not in them.
                c->m_sum -= node->number(c->m_index, 0);
                any = true;
            }
        if (any)
            Q_EMIT footerChanged();
    }
    if (selChanged)
        Q_EMIT selectionChanged();
}

void TdxTreeList::deleteNode(TdxTreeListNode *node)
{
    if (!node || node->m_grid != this)
        return;
    if (m_dragNodes.contains(node))
        m_dragNodes.clear();
    TdxTreeListNode *oldFocus = m_focused;
    TdxTreeListNode *newFocus = m_focused;
    if (m_focused && (m_focused == node || m_focused->hasAsParent(node))) {
        // The new focus is found before the removal, while the neighbours can still be reached:
        // next sibling, then previous one, then parent. m_focused stays null until the row is
        // gone, so nothing called meanwhile meets a node about to be deleted.
        newFocus = node->nextSibling();
        if (!newFocus)
            newFocus = node->prevSibling();
        if (!newFocus)
            newFocus = node->m_parent;
        m_focused = nullptr;
    }
    forgetSubtree(node);
    contentChanged();
    const int idx = node->m_index;
    const bool notify = m_model && !isUpdating();
    if (node->m_record >= 0) {
        TdxStoreRows &r = *m_rows;
        const qint32 record = node->m_record;
        // A row hidden by the filter is unknown to the model, so its removal is not announced.
        const bool shown = idx >= 0;
        if (notify && shown)
            m_model->beginRemoveRows(QModelIndex(), idx, idx);
        std::erase(r.order, record);
        std::erase(r.filtered, record);
        // The store has no call to remove a single row. The record stays there with its cells and
        // is only marked as gone and taken out of the lists.
        rowFlags(record) |= kRowGone;
        r.proxies.remove(record);
        delete node;
        storeOrderChanged();
        if (notify && shown)
            m_model->endRemoveRows();
    } else {
        auto &sib = siblingsOf(node->m_parent);
        if (notify)
            m_model->beginRemoveRows(m_model->indexOf(node->m_parent), idx, idx);
        sib.erase(sib.begin() + idx);
        for (int i = idx; i < int(sib.size()); ++i)
            sib[size_t(i)]->m_index = i;
        delete node;
        if (notify)
            m_model->endRemoveRows();
    }
    // Told last, when the model has finished the removal and a handler may walk the rows again.
    if (newFocus != oldFocus) {
        m_focused = newFocus;
        Q_EMIT focusChanged();
        if (OnChangeNode)
            OnChangeNode(this, nullptr, newFocus); // the old node is gone
    }
}

void TdxTreeList::deleteNodes(const QList<TdxTreeListNode *> &nodes)
{
    // The set drops duplicates and makes the search for ancestors quick. With a parent and its
    // child both in the list only the parent is deleted; going on to the child would touch freed
    // memory. The order of deletion is not fixed.
    std::unordered_set<TdxTreeListNode *> set(nodes.begin(), nodes.end());
    set.erase(nullptr);
    // drop nodes whose ancestor is deleted too (they go with it)
    std::vector<TdxTreeListNode *> tops;
    for (TdxTreeListNode *n : set) {
        if (n->m_grid != this)
            continue;
        bool nested = false;
        for (TdxTreeListNode *p = n->m_parent; p; p = p->m_parent)
            if (set.count(p)) {
                nested = true;
                break;
            }
        if (!nested)
            tops.push_back(n);
    }
    if (tops.size() > 64) {
        // many rows: one reset instead of a signal per row
        beginUpdate();
        for (TdxTreeListNode *n : tops)
            deleteNode(n);
        endUpdate();
    } else {
        for (TdxTreeListNode *n : tops)
            deleteNode(n);
    }
}

void TdxTreeList::clearNodes()
{
    const bool notify = m_model && !isUpdating();
    if (notify)
        m_model->beginResetModel();
    // Kept only to know that there was a focus; the node it points to is deleted below and must
    // not be read.
    TdxTreeListNode *oldFocus = m_focused;
    m_focused = nullptr;
    m_dragNodes.clear();
    contentChanged();
    m_pendingEdits.clear();
    // the bar under a stream, or under a list that ended before its last row, goes with the rows
    const bool streamShown = isStreaming() || m_rowsStopped;
    dropStore();
    m_rowsStopped = false;
    for (TdxTreeListNode *n : m_roots)
        delete n;
    m_roots.clear();
    const bool hadSelection = m_selectedCount != 0;
    m_selectedCount = 0;
    for (auto &c : m_columns)
        c->m_sum = 0;
    if (notify)
        m_model->endResetModel();
    // The signals come after the reset has ended, so a listener already finds the grid empty and
    // the counts at zero.
    Q_EMIT footerChanged();
    if (streamShown)
        Q_EMIT streamChanged();
    if (hadSelection)
        Q_EMIT selectionChanged();
    if (oldFocus) {
        Q_EMIT focusChanged();
        if (OnChangeNode)
            OnChangeNode(this, nullptr, nullptr);
    }
}

int TdxTreeList::totalCount() const
{
    int n = 0;
    forEachNode([&n](TdxTreeListNode *) { ++n; });
    return n;
}

// Visits nodes depth first, parents before children and in sibling order, whether expanded or not.
// It uses its own stack, so a deep tree does not use up the call stack.
void TdxTreeList::forEachNode(const std::function<void(TdxTreeListNode *)> &fn) const
{
    if (m_rows) {
        // every row becomes a node here: work over many rows reads them through the row functions instead
        for (int i = 0; i < count(); ++i)
            fn(storeNode(i));
        return;
    }
    std::vector<TdxTreeListNode *> stack(m_roots.rbegin(), m_roots.rend());
    while (!stack.empty()) {
        TdxTreeListNode *n = stack.back();
        stack.pop_back();
        // The children are read after this call, so fn must not delete the node it is given.
        fn(n);
        // Pushed in reverse, so that the first child is the next one taken off the stack.
        for (auto it = n->m_children.rbegin(); it != n->m_children.rend(); ++it)
            stack.push_back(*it);
    }
}

void TdxTreeList::fullExpand()
{
    if (m_rows)
        return; // a store's rows have no children
    forEachNode([](TdxTreeListNode *n) {
        if (n->hasChildren())
            n->setExpanded(true);
    });
}
void TdxTreeList::fullCollapse()
{
    if (m_rows)
        return;
    forEachNode([](TdxTreeListNode *n) { n->setExpanded(false); });
}

void TdxTreeList::beginUpdate()
{
    // Updates may be nested: only the first one starts the reset, and only the matching last
    // endUpdate() finishes it. Each beginUpdate() needs its endUpdate(), or the model stays in the
    // reset.
    if (m_updateLock++ == 0 && m_model)
        m_model->beginResetModel();
}
void TdxTreeList::endUpdate()
{
    // An endUpdate() too many is ignored, so the lock does not drop below zero.
    if (m_updateLock <= 0)
        return;
    if (--m_updateLock == 0) {
        if (m_model)
            m_model->endResetModel();
        Q_EMIT footerChanged();
        Q_EMIT layoutChanged();
    }
}
void TdxTreeList::refresh()
{
    // With no rows or columns the last index would be -1, so the model is told nothing and only
    // the footer is refreshed.
    if (m_model && !isUpdating() && count() > 0 && columnCount() > 0)
        Q_EMIT m_model->dataChanged(m_model->index(0, 0), m_model->index(count() - 1, columnCount() - 1));
    Q_EMIT footerChanged();
}

void TdxTreeList::setOptions(unsigned options)
{
    m_options = options;
    Q_EMIT layoutChanged();
}
void TdxTreeList::setOption(TdxTreeListOption o, bool on)
{
    setOptions(on ? (m_options | o) : (m_options & ~o));
}
void TdxTreeList::setShowFooter(bool show)
{
    m_showFooter = show;
    Q_EMIT layoutChanged();
}
void TdxTreeList::setShowSelectionAlways(bool on)
{
    m_showSelectionAlways = on;
    Q_EMIT layoutChanged();
}

void TdxTreeList::contentChanged()
{
    // One counter for every grid: a number once taken is never seen again, in this grid or in another.
    static std::atomic<quint64> counter{0};
    m_contentGeneration = ++counter;
}

void TdxTreeList::valueChanged(TdxTreeListNode *node, int column, const QVariant &oldValue)
{
    contentChanged();
    TdxTreeListColumn *c = m_columns[size_t(column)].get();
    if (c->m_summary && !node->m_parent) {
        // The node already holds the new value, so the sum moves by the difference: from 10 to
        // 12.5 adds 2.5. A value that is no number counts as 0 on either side, and rows below the
        // top level are left out.
        c->m_sum += toNumber(node->m_values[column], 0) - toNumber(oldValue, 0);
        if (!isUpdating()) // the end of the update tells the footer once
            Q_EMIT footerChanged();
    }
    if (m_model && !isUpdating()) {
        const QModelIndex idx = m_model->indexOf(node, column);
        Q_EMIT m_model->dataChanged(idx, idx);
    }
}

void TdxTreeList::recomputeSummary(TdxTreeListColumn *col)
{
    long double s = 0;
    if (m_rows) {
        // Reads the numbers by row, without making a node for each record; a cell that gives no
        // number adds nothing.
        for (int i = 0; i < count(); ++i) {
            double d = 0;
            if (rowNumber(i, col->m_index, d))
                s += d;
        }
    }
    for (TdxTreeListNode *n : m_roots)
        s += n->number(col->m_index, 0);
    col->m_sum = s;
}

void TdxTreeList::setFocusedNode(TdxTreeListNode *node)
{
    if (node && node->m_grid != this)
        return;
    if (node == m_focused)
        return;
    TdxTreeListNode *old = m_focused;
    m_focused = node;
    // With multiple selection the focus moves alone and the marks stay as they are. The last test
    // avoids a needless signal when this row is the only one selected, and clearing the focus
    // leaves the selection alone.
    if (node && !hasOption(aoMultiSelect) && !(m_selectedCount == 1 && node->m_selected)) {
        // single selection: the focused row is the selected one
        if (m_selectedCount)
            clearSelectionMarks();
        setRowSelected(node, true);
        m_selectedCount = 1;
        Q_EMIT selectionChanged();
    }
    Q_EMIT focusChanged();
    if (OnChangeNode)
        OnChangeNode(this, old, node);
}
void TdxTreeList::setFocusedColumn(int column)
{
    // a cell the user does not see is never the focus (nor typed or pasted into)
    if (column < 0 || column >= columnCount() || column == m_focusedColumn || !m_columns[size_t(column)]->isShown())
        return;
    const int old = m_focusedColumn;
    m_focusedColumn = column;
    Q_EMIT focusChanged();
    if (OnChangeColumn)
        OnChangeColumn(this, old, column);
}

void TdxTreeList::focusOffHiddenColumn()
{
    // Nothing to do while the focused column is still shown, so callers may ask after any hiding.
    // With the focus on a hidden column 2 of five, the search tries 1, 0, 3 and 4.
    if (m_focusedColumn < 0 || m_focusedColumn >= columnCount() || m_columns[size_t(m_focusedColumn)]->isShown())
        return;
    // the nearest shown column before it, else after it; none shown: the focus stays where it is
    for (int step : {-1, 1})
        for (int c = m_focusedColumn + step; c >= 0 && c < columnCount(); c += step)
            if (m_columns[size_t(c)]->isShown()) {
                // An open editor is asked to post its text while the focus is still on the column
                // it belongs to.
                if (m_editing)
                    postEditor();
                setFocusedColumn(c);
                return;
            }
}

QList<TdxTreeListNode *> TdxTreeList::selectedNodes() const
{
    QList<TdxTreeListNode *> out;
    if (m_selectedCount == 0)
        return out;
    if (m_rows) {
        const std::vector<qint32> &v = m_rows->view();
        // The flags are read by record, so only selected rows become nodes, in the order of the
        // view; a selected row that the filter hides is not in the list.
        for (size_t i = 0; i < v.size(); ++i)
            if (rowFlagsOf(v[i]) & kRowSelected)
                out << storeNode(int(i));
        return out;
    }
    forEachNode([&out](TdxTreeListNode *n) {
        if (n->m_selected)
            out << n;
    });
    return out;
}
void TdxTreeList::clearSelection()
{
    if (m_selectedCount == 0)
        return;
    clearSelectionMarks();
    m_selectedCount = 0;
    Q_EMIT selectionChanged();
}
void TdxTreeList::selectAll()
{
    int n = 0;
    if (m_rows) {
        for (qint32 record : m_rows->view())
            rowFlags(record) |= kRowSelected;
        // Node objects already made for records carry their own mark, which must match the flags
        // just set. Those hidden by the filter have an index below 0 and stay unselected.
        for (TdxTreeListNode *p : std::as_const(m_rows->proxies))
            p->m_selected = p->m_index >= 0;
        m_selectedCount = count();
        Q_EMIT selectionChanged();
        return;
    }
    forEachNode([&n](TdxTreeListNode *x) {
        x->m_selected = true;
        ++n;
    });
    m_selectedCount = n;
    Q_EMIT selectionChanged();
}
void TdxTreeList::makeNodeVisible(TdxTreeListNode *node)
{
    if (!node || node->m_grid != this)
        return;
    // Opens the ancestors only, not the node itself, before the view is asked to bring it into
    // sight.
    for (TdxTreeListNode *p = node->m_parent; p; p = p->m_parent)
        p->setExpanded(true);
    Q_EMIT makeVisibleRequested(node);
}

int TdxTreeList::sortedColumn() const
{
    // The first column with a sort state counts; sortByColumn() clears the others, so there is at
    // most one after it.
    for (auto &c : m_columns)
        if (c->m_sort != TdxSortState::csNone)
            return c->m_index;
    return -1;
}

int TdxTreeList::compareNodes(TdxTreeListNode *a, TdxTreeListNode *b)
{
    // The hook's answer is used as it is: the direction of the sort is not applied to it, so a
    // hook that wants a descending order has to turn the result itself.
    if (OnCompare) {
        int compare = 0;
        OnCompare(this, a, b, compare);
        return compare;
    }
    const int col = sortedColumn();
    if (col < 0)
        return 0;
    const QVariant va = a->value(col), vb = b->value(col);
    int r;
    bool okA = false, okB = false;
    const double da = toNumber(va, 0, &okA), db = toNumber(vb, 0, &okB);
    // Two numbers are compared by size, so 9 comes before 10. If either is not a number, the shown
    // texts are compared without regard to case.
    if (okA && okB)
        r = da < db ? -1 : (da > db ? 1 : 0);
    else
        r = a->text(col).compare(b->text(col), Qt::CaseInsensitive);
    return m_columns[size_t(col)]->m_sort == TdxSortState::csDown ? -r : r;
}

void TdxTreeList::sortLevel(std::vector<TdxTreeListNode *> &nodes, int column, bool descending)
{
    if (nodes.size() > 1) {
        if (!OnCompare) {
            // the grid's own comparison: keys taken once
            struct Key {
                TdxTreeListNode *node;
                double num;
                QString text;
                bool numeric;
            };
            std::vector<Key> keys;
            keys.reserve(nodes.size());
            bool allNumeric = true;
            for (TdxTreeListNode *n : nodes) {
                bool ok = false;
                const double d = toNumber(n->value(column), 0, &ok);
                keys.push_back({n, d, QString(), ok});
                allNumeric = allNumeric && ok;
            }
            // Texts are formatted only when at least one cell is not a number, which spares a
            // purely numeric column that work.
            if (!allNumeric)
                for (auto &k : keys)
                    k.text = k.node->text(column);
            std::stable_sort(keys.begin(), keys.end(), [&](const Key &x, const Key &y) {
                int r;
                if (x.numeric && y.numeric)
                    r = x.num < y.num ? -1 : (x.num > y.num ? 1 : 0);
                else
                    r = x.text.compare(y.text, Qt::CaseInsensitive);
                // Descending asks for greater instead of turning the sorted list round, so rows
                // with equal keys keep their order in both directions.
                return descending ? r > 0 : r < 0;
            });
            for (size_t i = 0; i < keys.size(); ++i)
                nodes[i] = keys[i].node;
        } else {
            std::stable_sort(nodes.begin(), nodes.end(),
                             [this](TdxTreeListNode *x, TdxTreeListNode *y) { return compareNodes(x, y) < 0; });
        }
        // The nodes have new places, and sibling look-ups and the model go by m_index, so it is
        // written again for the whole level.
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i]->m_index = int(i);
    }
    // Each level is sorted within its own parent; a row does not leave its parent.
    for (TdxTreeListNode *n : nodes)
        if (!n->m_children.empty())
            sortLevel(n->m_children, column, descending);
}

void TdxTreeList::sort()
{
    const int col = sortedColumn();
    // With no sorted column the rows stay in the order they have; the order before an earlier sort
    // is not brought back.
    if (col < 0)
        return;
    if (m_rows && isStreaming()) {
        m_sortPending = true; // once every row is in
        return;
    }
    ++m_sortGeneration;
    contentChanged();
    const bool notify = m_model && !isUpdating();
    if (notify)
        Q_EMIT m_model->layoutAboutToBeChanged();
    m_sorting = true;
    // Clears m_sorting on each way out of the function, also when a compare hook throws.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_sorting};
    const bool descending = m_columns[size_t(col)]->m_sort == TdxSortState::csDown;
    if (m_rows)
        sortStore(col, descending);
    else
        sortLevel(m_roots, col, descending);
    if (notify) {
        // Views hold on to rows by persistent indexes, such as the current one. Each is led from
        // its node to that node's new place, and this has to happen before layoutChanged, or the
        // views would point at other rows.
        const QModelIndexList from = m_model->persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &i : from)
            to << m_model->indexOf(m_model->node(i), i.column());
        m_model->changePersistentIndexList(from, to);
        Q_EMIT m_model->layoutChanged();
    }
}

void TdxTreeList::sortByColumn(int column, TdxSortState state)
{
    if (!this->column(column))
        return;
    for (auto &c : m_columns)
        c->m_sort = TdxSortState::csNone;
    m_columns[size_t(column)]->m_sort = state;
    sort();
    // Sent even when sort() had nothing to do or put the sort off, because the column's sort state
    // has changed either way.
    Q_EMIT layoutChanged();
    if (OnColumnSorted)
        OnColumnSorted(this);
}

void TdxTreeList::headerClicked(int column)
{
    if (!hasOption(aoAutoSort) || !this->column(column))
        return;
    const TdxSortState cur = m_columns[size_t(column)]->m_sort;
    // A column sorted upwards turns downwards; an unsorted one or one sorted downwards turns
    // upwards. Clicks do not lead back to the unsorted state.
    sortByColumn(column, cur == TdxSortState::csUp ? TdxSortState::csDown : TdxSortState::csUp);
}

bool TdxTreeList::isFooterCellShown(int column)
{
    TdxTreeListColumn *c = this->column(column);
    if (!c)
        return false;
    // The hook starts from the column's own setting and may go either way, so a cell can also be
    // shown for a column without a sum; footerText() then gets its text from OnGetFooterCellText.
    bool exist = c->m_summary;
    if (OnIsExistFooterCell)
        OnIsExistFooterCell(this, column, exist);
    return exist;
}

QString TdxTreeList::footerText(int column)
{
    TdxTreeListColumn *c = this->column(column);
    if (!c)
        return {};
    QString text;
    if (c->m_summary) {
        const double s = double(c->m_sum);
        text =
            c->m_displayFormat.isEmpty() ? formatFloat(QStringLiteral("0.00"), s) : formatFloat(c->m_displayFormat, s);
    }
    if (OnGetFooterCellText)
        OnGetFooterCellText(this, column, text);
    // a total of the rows read before the list ended short is no total of the list
    if (m_rowsStopped && !text.isEmpty())
        text += QStringLiteral("（未读完）");
    return text;
}

bool TdxTreeList::canEdit(TdxTreeListNode *node, int column)
{
    TdxTreeListColumn *c = this->column(column);
    if (!node || node->m_grid != this || !c)
        return false;
    if (!hasOption(aoEditing) || c->m_readOnly || !c->isShown())
        return false;
    // The hook is asked only after the grid's own rules have passed, so it can forbid an edit but
    // not allow one in a read-only or hidden column.
    bool allow = true;
    if (OnEditing)
        OnEditing(this, node, column, allow);
    return allow;
}

void TdxTreeList::commitEdit(TdxTreeListNode *node, int column, const QVariant &value)
{
    if (!node || node->m_grid != this || !this->column(column))
        return;
    node->setValue(column, value);
    if (OnEdited)
        OnEdited(this, node, column);
}

// Sets the value at once like commitEdit(), but leaves OnEdited for runPendingEdits(). Each stored
// edit is one entry, so a cell stored twice calls the hook twice.
void TdxTreeList::storeEdit(TdxTreeListNode *node, int column, const QVariant &value)
{
    if (!node || node->m_grid != this || !this->column(column))
        return;
    node->setValue(column, value);
    m_pendingEdits.push_back({node, column});
}

void TdxTreeList::runPendingEdits()
{
    // one at a time: a hook may store or delete further rows
    while (!m_pendingEdits.empty()) {
        const PendingEdit e = m_pendingEdits.front();
        // The entry is copied and taken off the list before the hook runs, so a hook that stores,
        // deletes or clears rows changes a list that no loop is walking, and the same edit is not
        // run twice.
        m_pendingEdits.erase(m_pendingEdits.begin());
        if (OnEdited)
            OnEdited(this, e.node, e.column);
    }
}

void TdxTreeList::editorTextChanged(TdxTreeListNode *node, int column, const QString &text)
{
    if (OnEditChange)
        OnEditChange(this, node, column, text);
}

void TdxTreeList::postEditor()
{
    Q_EMIT postEditorRequested();
}

void TdxTreeList::setPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
}
QMenu *TdxTreeList::popupMenu() const
{
    return qobject_cast<QMenu *>(m_popupMenu.data());
}

// Returns null both when the hook dealt with the click itself and when no menu is set; in either
// case there is nothing to open.
QMenu *TdxTreeList::contextPopup(const QPoint &pos)
{
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(this, pos, handled);
    return handled ? nullptr : popupMenu();
}

QAbstractItemModel *TdxTreeList::itemModel() const
{
    return m_model;
}
TdxTreeListNode *TdxTreeList::nodeFromIndex(const QModelIndex &index) const
{
    // An index from another model, or an invalid one, gives no node.
    return index.model() == m_model ? m_model->node(index) : nullptr;
}
QModelIndex TdxTreeList::indexOf(const TdxTreeListNode *node, int column) const
{
    return (node && node->m_grid == this) ? m_model->indexOf(node, column) : QModelIndex();
}

bool TdxTreeList::canDrop(TdxTreeList *source, const QList<TdxTreeListNode *> &dragged, TdxTreeListNode *target)
{
    bool accept = true;
    if (source == this) {
        // Within one grid a row may not land on itself or inside its own subtree, and one such row
        // refuses the whole drop.
        for (TdxTreeListNode *n : dragged)
            if (n == target || (target && target->hasAsParent(n)))
                accept = false;
    } else {
        accept = bool(OnDragDrop); // rows of another grid only when the form takes them
    }
    if (OnDragOver) {
        // With OnDragOver set, the answer starts again from true and the checks above no longer
        // count, so the hook has to refuse what it does not want.
        accept = true;
        OnDragOver(this, source, target, accept);
    }
    return accept;
}

bool TdxTreeList::dropNodes(TdxTreeList *source, const QList<TdxTreeListNode *> &dragged, TdxTreeListNode *target)
{
    if (!canDrop(source, dragged, target))
        return false;
    // With this hook the form moves the rows itself, and the drop counts as done whatever the hook
    // did.
    if (OnDragDrop) {
        OnDragDrop(this, source, target);
        return true;
    }
    if (source != this)
        return false;
    leaveStore();
    bool moved = false;
    for (TdxTreeListNode *n : dragged) {
        // Tested again for each row, because OnDragOver may have accepted a drop that includes the
        // target or one of its ancestors.
        if (n == target || (target && target->hasAsParent(n)))
            continue;
        // moveTo() stands first so that it runs for every row; the other way round, the first
        // success would skip the rest. Without a target the rows go to the end of the top level.
        moved = n->moveTo(target, TdxNodeAttachMode::AddChild) || moved;
    }
    if (target)
        target->setExpanded(true);
    return moved;
}

} // namespace senvara::platform
