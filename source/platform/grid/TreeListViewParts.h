#pragma once
// Internal parts of TdxTreeListView: the tree view, the band header, the footer bar and the cell delegate.
#include "platform/grid/TreeListView.h"

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace senvara::platform {

class TdxBandHeader : public QHeaderView {
    Q_OBJECT
public:
    TdxBandHeader(TdxTreeList *grid, QWidget *parent);
    int bandHeight() const;
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    TdxTreeList *m_grid;
};

class TdxCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TdxCellDelegate(TdxTreeList *grid, TdxTreeViewImpl *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    QWidget *editor() const { return m_editor; }

private:
    TdxTreeList *m_grid;
    TdxTreeViewImpl *m_view;
    mutable QPointer<QWidget> m_editor;
};

class TdxTreeViewImpl : public QTreeView {
    Q_OBJECT
public:
    TdxTreeViewImpl(TdxTreeList *grid, TdxTreeListView *owner);
    TdxTreeListNode *nodeAt(const QPoint &pos) const;
    TdxCellDelegate *cellDelegate() const { return m_delegate; }
    void postEditor();
    void cancelEditor();
    bool isDragging() const { return m_dragging; }
    using QTreeView::edit;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TdxTreeListView;
    TdxTreeList *m_grid;
    TdxTreeListView *m_owner;
    TdxCellDelegate *m_delegate;
    QPoint m_pressPos;
    TdxTreeListNode *m_pressNode = nullptr;
    bool m_dragging = false;
};

class TdxFooterBar : public QWidget {
    Q_OBJECT
public:
    TdxFooterBar(TdxTreeListView *owner);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TdxTreeListView *m_owner;
};

} // namespace senvara::platform
