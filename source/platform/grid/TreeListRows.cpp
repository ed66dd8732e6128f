// The rows of the grid view: the tree view under the grid, its mouse (clicks, dragging rows), its keys (the
// walk of Tab, Enter and the grid's key hooks) and the life of a cell edit, opened, stored and closed.
#include "platform/core/EditEntry.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeListItemModel.h"
#include "platform/grid/TreeListView.h"
#include "platform/grid/TreeListViewParts.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtNumeric>
#include <algorithm>

namespace senvara::platform {

// A key that only modifies the next one (or switches the keyboard's state) and types nothing.
bool IsModifierOnlyKey(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_Multi_key:
    case Qt::Key_unknown:
    case 0: return e->text().isEmpty();
    default:
        // the keys that switch an input method (Kanji, Henkan, Hangul ...)
        return e->key() >= Qt::Key_Kanji && e->key() <= Qt::Key_Hangul_Special && e->text().isEmpty();
    }
}

// Whether the changed rows of a flat list (no row has children, rows of one height) lie out of the view's sight:
// the rows in sight are found from the viewport's top and bottom, without a walk over the rows.
bool ChangedRowsOutOfSight(QTreeView *view, bool editing, const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (editing || !topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid() ||
        view->rootIsDecorated() || !view->uniformRowHeights())
        return false;
    const QModelIndex first = view->indexAt(QPoint(0, 0));
    if (!first.isValid())
        return false;
    const QModelIndex last = view->indexAt(QPoint(0, view->viewport()->height() - 1));
    return bottomRight.row() < first.row() || (last.isValid() && topLeft.row() > last.row());
}

// A left click (or double click) on a grid's rows, told to the grid's hook.
void TellClick(TdxTreeList *grid, const QMouseEvent *e, bool twice)
{
    const std::function<void(TdxTreeList *)> &hook = twice ? grid->OnDblClick : grid->OnClick;
    if (e->button() == Qt::LeftButton && hook)
        GuardUi([&] { hook(grid); });
}

// The grid's context menu at a point of the main view's rows.
void PopUpGridMenu(TdxTreeList *grid, const QPoint &viewportPos, QContextMenuEvent *e)
{
    QMenu *menu = nullptr;
    GuardUi([&] { menu = grid->contextPopup(viewportPos); });
    if (menu && !menu->isEmpty())
        menu->popup(e->globalPos());
    e->accept();
}

int TdxTreeViewImpl::pinnedWidth() const
{
    return m_fixed ? m_fixed->pinnedWidth() : 0;
}

TdxTreeViewImpl::TdxTreeViewImpl(TdxTreeList *grid, TdxTreeListView *owner)
    : QTreeView(owner), m_grid(grid), m_owner(owner)
{
    setHeader(new TdxBandHeader(grid, this));
    m_delegate = new TdxCellDelegate(grid, this);
    setItemDelegate(m_delegate);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(false);
    setAlternatingRowColors(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setExpandsOnDoubleClick(true);
}

TdxTreeListNode *TdxTreeViewImpl::nodeAt(const QPoint &pos) const
{
    return m_grid->nodeFromIndex(indexAt(pos));
}

bool TdxTreeViewImpl::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    TdxTreeListColumn *col = columnOf(m_grid, index);
    if (!col || col->kind() == TdxColumnKind::Check)
        return QTreeView::edit(index, trigger, event);
    const bool opens = trigger == QAbstractItemView::AllEditTriggers || (editTriggers() & trigger);
    if (opens && state() != QAbstractItemView::EditingState) {
        bool allow = false;
        GuardUi([&] { allow = m_grid->canEdit(m_grid->nodeFromIndex(index), index.column()); });
        if (!allow)
            return false;
    }
    return QTreeView::edit(index, trigger, event);
}

void TdxTreeViewImpl::mousePressEvent(QMouseEvent *e)
{
    m_dragging = false;
    m_pressNode = nullptr;
    if (e->button() == Qt::LeftButton) {
        m_pressPos = e->position().toPoint();
        m_pressNode = nodeAt(m_pressPos);
    }
    QTreeView::mousePressEvent(e);
}

void TdxTreeViewImpl::mouseMoveEvent(QMouseEvent *e)
{
    if ((e->buttons() & Qt::LeftButton) && m_pressNode && m_grid->dragMode() == TdxDragMode::Automatic) {
        if (!m_dragging &&
            (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            bool allow = true;
            if (m_grid->OnStartDrag)
                GuardUi([&] { m_grid->OnStartDrag(m_grid, m_pressNode, allow); });
            if (!allow) {
                m_pressNode = nullptr;
                return;
            }
            QList<TdxTreeListNode *> nodes;
            if (m_pressNode->isSelected())
                nodes = m_grid->selectedNodes();
            if (!nodes.contains(m_pressNode))
                nodes = {m_pressNode};
            m_grid->setDragNodes(nodes);
            m_dragging = true;
            viewport()->setCursor(Qt::DragMoveCursor);
        }
        if (m_dragging) {
            TdxTreeListNode *target = nodeAt(e->position().toPoint());
            const bool ok = m_grid->canDrop(m_grid, m_grid->dragNodes(), target);
            viewport()->setCursor(ok ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
            return;
        }
    }
    QTreeView::mouseMoveEvent(e);
}

void TdxTreeViewImpl::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragging) {
        m_dragging = false;
        viewport()->unsetCursor();
        const QList<TdxTreeListNode *> nodes = m_grid->dragNodes();
        m_grid->setDragNodes({});
        // the drop target: the grid under the mouse (this one when no other is found there)
        TdxTreeViewImpl *targetView = nullptr;
        QPoint targetPos;
        const QPoint global = e->globalPosition().toPoint();
        for (QWidget *w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
            if (auto *tv = qobject_cast<TdxTreeViewImpl *>(w)) {
                targetView = tv;
                break;
            }
        }
        if (targetView) {
            targetPos = targetView->viewport()->mapFromGlobal(global);
        } else if (viewport()->rect().contains(e->position().toPoint())) {
            targetView = this;
            targetPos = e->position().toPoint();
        }
        if (targetView && !nodes.isEmpty()) {
            TdxTreeListNode *target = targetView->nodeAt(targetPos);
            TdxTreeList *targetGrid = targetView->m_grid;
            GuardUi([&] { targetGrid->dropNodes(m_grid, nodes, target); });
        }
        m_pressNode = nullptr;
        return;
    }
    m_pressNode = nullptr;
    QTreeView::mouseReleaseEvent(e);
    TellClick(m_grid, e, false);
}

void TdxTreeViewImpl::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTreeView::mouseDoubleClickEvent(e);
    TellClick(m_grid, e, true);
}

void TdxTreeViewImpl::keyPressEvent(QKeyEvent *e)
{
    // A modifier pressed alone (Shift before a capital, Ctrl before a shortcut, the switch of an input method)
    // is part of what the user types into the open editor: it never ends the edit.
    if (m_delegate->editor() && IsModifierOnlyKey(e))
        return;
    // A key the open editor did not take (Enter, arrows, function keys) ends the edit first: the key's hooks
    // see the typed value and its consequences, and move the focus with no editor open.
    if (m_delegate->editor())
        postEditor();
    if (m_grid->OnKeyDown) {
        int key = e->key();
        GuardUi([&] { m_grid->OnKeyDown(m_grid, key, e->modifiers()); });
        if (key == 0)
            return;
    }
    if (m_grid->OnKeyPress && !e->text().isEmpty()) {
        QChar ch = e->text().at(0);
        GuardUi([&] { m_grid->OnKeyPress(m_grid, ch); });
        if (ch.isNull())
            return;
    }
    if (e->matches(QKeySequence::Copy) && m_grid->hasOption(aoAutoCopySelectedToClipboard)) {
        // copying is the grid's own business only when asked for
    }
    QTreeView::keyPressEvent(e);
}

QModelIndex TdxTreeViewImpl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if ((action != MoveNext && action != MovePrevious) || !current.isValid())
        return QTreeView::moveCursor(action, modifiers);
    const int step = action == MoveNext ? 1 : -1;
    QHeaderView *hdr = header();
    const int count = hdr->count();
    QModelIndex row = current;
    int visual = hdr->visualIndex(current.column()) + step;
    // at most every cell once: a grid with nothing to edit keeps its cell
    for (int seen = 0; row.isValid() && seen <= count * (model()->rowCount(row.parent()) + 1); ++seen) {
        if (visual < 0 || visual >= count) {
            row = step > 0 ? indexBelow(row) : indexAbove(row);
            visual = step > 0 ? 0 : count - 1;
            continue;
        }
        const int logical = hdr->logicalIndex(visual);
        visual += step;
        if (hdr->isSectionHidden(logical))
            continue;
        TdxTreeListColumn *col = m_grid->column(logical);
        if (!col || col->kind() == TdxColumnKind::Check)
            continue;
        const QModelIndex cell = row.siblingAtColumn(logical);
        bool allow = false;
        GuardUi([&] { allow = m_grid->canEdit(m_grid->nodeFromIndex(cell), logical); });
        if (allow)
            return cell;
    }
    return {};
}

void TdxTreeViewImpl::contextMenuEvent(QContextMenuEvent *e)
{
    PopUpGridMenu(m_grid, e->pos(), e);
}

void TdxTreeViewImpl::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (!ChangedRowsOutOfSight(this, state() == QAbstractItemView::EditingState, topLeft, bottomRight))
        QTreeView::dataChanged(topLeft, bottomRight, roles);
}

bool TdxTreeViewImpl::isOpenEditor(QWidget *editor) const
{
    return editor && editor == m_delegate->editor();
}

void TdxTreeViewImpl::commitData(QWidget *editor)
{
    // Qt may ask again for an editor it closed a moment ago (a queued Enter after the focus moved on)
    if (isOpenEditor(editor))
        QTreeView::commitData(editor);
}

void TdxTreeViewImpl::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!isOpenEditor(editor))
        return;
    if (m_editorHooks > 0) {
        // a hook of this editor is running (its dialog took the focus): close once it has returned
        QMetaObject::invokeMethod(
            this,
            [this, ed = QPointer<QWidget>(editor), hint] {
                if (ed)
                    closeEditor(ed, hint);
            },
            Qt::QueuedConnection);
        return;
    }
    QTreeView::closeEditor(editor, hint);
}

void TdxTreeViewImpl::runEditorHook(const std::function<void()> &hook)
{
    ++m_editorHooks;
    GuardUi(hook);
    --m_editorHooks;
}

void TdxTreeViewImpl::schedulePendingEdits()
{
    RunOnceLater(this, m_pendingQueued, [this] { runPendingEdits(); });
}

void TdxTreeViewImpl::runPendingEdits()
{
    m_pendingQueued = false;
    if (m_grid && m_grid->hasPendingEdits())
        GuardUi([this] { m_grid->runPendingEdits(); });
}

void TdxTreeViewImpl::postEditor()
{
    if (QPointer<QWidget> ed = m_delegate->editor(); ed && m_editorHooks == 0) {
        commitData(ed);
        if (ed)
            closeEditor(ed, QAbstractItemDelegate::NoHint);
    }
    runPendingEdits();
}

void TdxTreeViewImpl::cancelEditor()
{
    if (QWidget *ed = m_delegate->editor())
        closeEditor(ed, QAbstractItemDelegate::RevertModelCache);
}

} // namespace senvara::platform
