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

    // The node of an index: its own, or the one standing for a store's row (made when first asked for).
    TdxTreeListNode *node(const QModelIndex &index) const;
    QModelIndex indexOf(const TdxTreeListNode *node, int column = 0) const;
    // The index of a store's row shown at row.
    QModelIndex storeIndex(int row, int column, qint32 record) const
    {
        return createIndex(row, column, (quintptr(quint32(record)) << 1) | 1);
    }

private:
    friend class TdxTreeList;
    friend class TdxTreeListNode;
    TdxTreeList *m_grid;
};

} // namespace senvara::platform
