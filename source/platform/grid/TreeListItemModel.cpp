/*
 * Presents the grid to Qt's item views, whether its rows are a tree of nodes or the flat records
 * of a row store. The two cases differ in what an index carries: a node's pointer, or a record
 * number tagged in the lowest bit, so each method has to tell them apart before it uses the id.
 * Cells of store rows are read straight from the store, while edits go through node(), which makes
 * a node for the row when there is none. The model holds no rows itself, so the grid must announce
 * inserts and resets through it as its lists change.
 */
#include "platform/grid/TreeListItemModel.h"

namespace senvara::platform {

TdxTreeListItemModel::TdxTreeListItemModel(TdxTreeList *grid) : QAbstractItemModel(grid), m_grid(grid) {}

namespace {

// Nodes are aligned objects, so a node pointer has a lowest bit of 0, and storeIndex() sets that
// bit to mark a record number.
bool IsStoreIndex(const QModelIndex &index)
{
    return index.isValid() && (index.internalId() & 1);
}

// Undoes the packing of storeIndex(): record 5 is kept as 5 * 2 + 1 = 11, and 11 >> 1 gives 5
// again. Call it only when IsStoreIndex() holds, as a node's pointer would give a meaningless
// number.
qint32 RecordOf(const QModelIndex &index)
{
    return qint32(index.internalId() >> 1);
}

} // namespace

TdxTreeListNode *TdxTreeListItemModel::node(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    if (IsStoreIndex(index)) // the row's record, wherever sorting has put it since
        return m_grid->storeNodeOfRecord(RecordOf(index));
    return static_cast<TdxTreeListNode *>(index.internalPointer());
}

QModelIndex TdxTreeListItemModel::indexOf(const TdxTreeListNode *node, int column) const
{
    if (!node)
        return {};
    // A node standing for a record has m_index -1 while the filter hides its row, and then there
    // is no index to give.
    if (node->m_record >= 0)
        return node->m_index >= 0 ? storeIndex(node->m_index, column, node->m_record) : QModelIndex();
    return createIndex(node->index(), column, const_cast<TdxTreeListNode *>(node));
}

QModelIndex TdxTreeListItemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= m_grid->columnCount() || row < 0)
        return {};
    if (m_grid->m_rows) {
        // A store's rows are a flat list, so nothing lies under a valid parent.
        if (parent.isValid() || row >= m_grid->count())
            return {};
        return storeIndex(row, column, qint32(m_grid->rowRecord(row)));
    }
    TdxTreeListNode *p = node(parent);
    const auto &sib = p ? p->m_children : m_grid->m_roots;
    if (row >= int(sib.size()))
        return {};
    return createIndex(row, column, sib[size_t(row)]);
}

QModelIndex TdxTreeListItemModel::parent(const QModelIndex &child) const
{
    // Store rows are answered before node() is called, which spares making a node just to learn
    // that it has no parent.
    if (!child.isValid() || IsStoreIndex(child))
        return {};
    TdxTreeListNode *n = node(child);
    if (!n || !n->m_parent)
        return {};
    return createIndex(n->m_parent->m_index, 0, n->m_parent);
}

int TdxTreeListItemModel::rowCount(const QModelIndex &parent) const
{
    // Children hang under column 0 only, which matches parent(), whose result is always in column
    // 0.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    if (m_grid->m_rows)
        return parent.isValid() ? 0 : m_grid->count();
    TdxTreeListNode *p = node(parent);
    return p ? int(p->m_children.size()) : int(m_grid->m_roots.size());
}

int TdxTreeListItemModel::columnCount(const QModelIndex &) const
{
    return m_grid->columnCount();
}

bool TdxTreeListItemModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant TdxTreeListItemModel::data(const QModelIndex &index, int role) const
{
    TdxTreeListColumn *c = m_grid->column(index.column());
    if (IsStoreIndex(index)) {
        // a store's row: the cell is made here, for the roles asked for
        if (!c || !m_grid->m_rows)
            return {};
        switch (role) {
        case Qt::DisplayRole: return c->displayText(m_grid->storeValue(RecordOf(index), index.column()));
        case Qt::EditRole: return m_grid->storeValue(RecordOf(index), index.column());
        case Qt::CheckStateRole:
            if (c->kind() == TdxColumnKind::Check)
                return m_grid->storeValue(RecordOf(index), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole: return int(c->alignment());
        default: return {};
        }
    }
    TdxTreeListNode *n = node(index);
    if (!n || !c)
        return {};
    switch (role) {
    case Qt::DisplayRole: return n->text(index.column());
    case Qt::EditRole: return n->value(index.column());
    case Qt::CheckStateRole:
        if (c->kind() == TdxColumnKind::Check)
            return n->value(index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole: return int(c->alignment());
    default: return {};
    }
}

bool TdxTreeListItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TdxTreeListNode *n = node(index);
    TdxTreeListColumn *c = m_grid->column(index.column());
    if (!n || !c)
        return false;
    if (role == Qt::CheckStateRole && c->kind() == TdxColumnKind::Check) {
        // The view passes check columns on without asking canEdit(), so the permission is checked
        // here.
        if (!m_grid->canEdit(n, index.column()))
            return false;
        const bool on = value.toInt() == Qt::Checked;
        // The value is stored before the hooks run, so they read the new state from the node.
        n->setValue(index.column(), on);
        if (c->OnToggleClick)
            c->OnToggleClick(m_grid, n, index.column());
        if (m_grid->OnEdited)
            m_grid->OnEdited(m_grid, n, index.column());
        return true;
    }
    if (role == Qt::EditRole) {
        m_grid->commitEdit(n, index.column(), value);
        return true;
    }
    return false;
}

QVariant TdxTreeListItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    TdxTreeListColumn *c = m_grid->column(section);
    if (!c)
        return {};
    if (role == Qt::DisplayRole)
        return c->caption();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TdxTreeListItemModel::flags(const QModelIndex &index) const
{
    TdxTreeListColumn *c = m_grid->column(index.column());
    if (!index.isValid() || !c)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (IsStoreIndex(index))
        f |= Qt::ItemNeverHasChildren; // the view lays a store's rows out without asking each for children
    // The same rule serves nodes and store rows. It looks at the grid and the column only; whether
    // a particular cell may be edited is asked of canEdit() when the edit begins.
    const bool editable = m_grid->hasOption(aoEditing) && !c->isReadOnly();
    if (editable) {
        if (c->kind() == TdxColumnKind::Check)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

} // namespace senvara::platform
