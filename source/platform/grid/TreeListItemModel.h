#pragma once
// The Qt item model over a TdxTreeList's nodes (internal to the grid library). Index internal pointers are the
// nodes themselves; a node's row is its index among its siblings.
#include "platform/grid/TreeList.h"

#include <QAbstractItemModel>

namespace senvara::platform {

class TdxTreeListItemModel : public QAbstractItemModel {
public:
    explicit TdxTreeListItemModel(TdxTreeList *grid);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    TdxTreeListNode *node(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<TdxTreeListNode *>(index.internalPointer()) : nullptr;
    }
    QModelIndex indexOf(const TdxTreeListNode *node, int column = 0) const
    {
        return node ? createIndex(node->index(), column, const_cast<TdxTreeListNode *>(node)) : QModelIndex();
    }

private:
    friend class TdxTreeList;
    friend class TdxTreeListNode;
    TdxTreeList *m_grid;
};

} // namespace senvara::platform
