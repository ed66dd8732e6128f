#pragma once
// Internal parts of TdxTreeListView: the tree view, the band header, the footer bar and the cell delegate.
#include "platform/grid/TreeListView.h"

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <utility>

class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;

namespace senvara::platform {

// ---- what the parts' units share (the tree view's unit defines the functions) ----

// Runs fn on the next turn of the event loop unless a run is queued already (queued stays true until it runs;
// fn clears it). Nothing runs once context is gone.
template <typename Fn>
void RunOnceLater(QObject *context, bool &queued, Fn fn)
{
    if (queued)
        return;
    queued = true;
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// Room a footer cell leaves around its text: the frame and the margins on both sides.
inline constexpr int kFooterTextMargins = 10;

inline TdxTreeListColumn *columnOf(TdxTreeList *grid, const QModelIndex &index)
{
    return grid->column(index.column());
}

// Whether the changed rows of a flat list (no row has children, rows of one height) lie out of the view's sight:
// the rows in sight are found from the viewport's top and bottom, without a walk over the rows.
bool ChangedRowsOutOfSight(QTreeView *view, bool editing, const QModelIndex &topLeft, const QModelIndex &bottomRight);
// A key that only modifies the next one (Shift, Ctrl, Alt ...) or switches the keyboard's state or input method, and
// types nothing: it never ends, steps or takes what is typed into an open cell editor.
bool IsModifierOnlyKey(const QKeyEvent *e);
// A left click (or double click) on a grid's rows, told to the grid's hook.
void TellClick(TdxTreeList *grid, const QMouseEvent *e, bool twice);
// The grid's context menu at a point of the main view's rows.
void PopUpGridMenu(TdxTreeList *grid, const QPoint &viewportPos, QContextMenuEvent *e);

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

class TdxFixedColumnsView;

class TdxTreeViewImpl : public QTreeView {
    Q_OBJECT
public:
    TdxTreeViewImpl(TdxTreeList *grid, TdxTreeListView *owner);
    TdxTreeListNode *nodeAt(const QPoint &pos) const;
    TdxCellDelegate *cellDelegate() const { return m_delegate; }
    void postEditor();
    void cancelEditor();
    bool isDragging() const { return m_dragging; }
    // The width the fixed columns' view covers at the left edge of the rows (0 while it is hidden).
    int pinnedWidth() const;
    using QTreeView::edit;

    // Editing ends in one of two ways. Qt closes an editor on its own (Enter, Tab, focus leaving, the current
    // cell moving): the value is stored at once and the grid's OnEdited runs on the next turn of the event
    // loop, when Qt no longer holds the editor. The program ends it (postEditor, a key that reaches the view,
    // the editor's button): the value is stored, the editor closed and OnEdited runs before the call returns.
    void schedulePendingEdits();
    void runPendingEdits();
    // A hook called from inside an open editor (its text changing, its button): while it runs, the editor is
    // not closed under it (a close asked for meanwhile waits until the hook has returned).
    void runEditorHook(const std::function<void()> &hook);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget *editor) override;
    // A cell changed: repainted when it is in sight. Qt's own answer finds the changed row among all rows shown
    // (a walk over the rows), so a cell edited in a long flat list would cost as much as the list is long; a row
    // out of sight is passed over without that walk (it is painted as it is when scrolled into sight).
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    // Tab and Backtab walk the cells, not the rows: the next (previous) shown cell the grid lets be edited, on
    // into the next (previous) row at a row's end; none when there is none (the focus then leaves the grid).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

    // Parts of the grid view made when first needed: the stream bar's text and stop button, and the caption
    // clicks of a header (the main view's, the fixed columns' view's).
    static void fillStreamBar(TdxTreeListView *v);
    static void connectCaptionClicks(TdxTreeListView *v, QHeaderView *captions);

private:
    bool isOpenEditor(QWidget *editor) const;
    friend class TdxTreeListView;
    friend class TdxFixedColumnsView;
    friend class TdxFooterBar;
    TdxFixedColumnsView *m_fixed = nullptr;
    TdxTreeList *m_grid;
    TdxTreeListView *m_owner;
    TdxCellDelegate *m_delegate;
    QPoint m_pressPos;
    TdxTreeListNode *m_pressNode = nullptr;
    bool m_dragging = false;
    bool m_pendingQueued = false;
    int m_editorHooks = 0;
};

// The columns of the fixed bands, laid over the left edge of the main view (its child "tvFixedColumns"): the same
// model, selection and cell painting, its rows scrolled with the main view's, never scrolled sideways, so those
// columns stay in sight while the main view scrolls to the right. A fixed band's columns come first in the main
// view; a column that leaves the fixed bands goes back among the others in the order of the grid's columns (so a
// grid that fixes a band before it adds columns to other bands keeps them in the order they were added). Shown
// only while a visible column belongs to a fixed band; a click, a double click and the context menu act as on the
// main view, a click on a caption sorts as there. Cells are edited in the main view.
class TdxFixedColumnsView : public QTreeView {
    Q_OBJECT
public:
    explicit TdxFixedColumnsView(TdxTreeViewImpl *main);
    // Columns, their order and widths, the header, the expanded rows and the place over the main view.
    void sync();
    // The place over the main view alone: the leading fixed columns that fit in half the rows' width, whole
    // columns only (the rest of a wider fixed band scrolls with the other columns), and fewer when the widest
    // scrolling column would not fit beside them; hidden when not even the first fits. So every column either
    // stands here in full or can be scrolled into sight in full beside it.
    void place();
    // The width it covers at the left edge of the rows (0 while hidden).
    int pinnedWidth() const { return isHidden() ? 0 : width(); }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

private:
    void copyExpansion(const QModelIndex &parent);
    TdxTreeViewImpl *m_main;
    TdxTreeList *m_grid;
    QList<int> m_columns; // the shown columns of the fixed bands, in the main view's order
    QList<int> m_front;   // the columns drawn to the front at the last sync
    int m_count = -1;     // the main view's column count at the last sync
    bool m_syncing = false;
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
