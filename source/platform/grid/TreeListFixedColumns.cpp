// The columns of the fixed bands, kept in sight at the left edge of the grid view's rows.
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

// Lays a second tree view over the left edge of the main one, sharing its model and selection, to
// show the columns of fixed bands. sync() runs when the main header resizes or moves a section: it
// brings the fixed columns to the front there, then copies order, widths, sort indicator and
// expansion here. It ends in place(), which decides how many of those columns fit and sets the
// geometry; the main view's layout and resize events lead to place() alone. The vertical scroll
// bars drive each other, and clicks and menus are passed on to the grid.
TdxFixedColumnsView::TdxFixedColumnsView(TdxTreeViewImpl *main) : QTreeView(main), m_main(main), m_grid(main->m_grid)
{
    setObjectName(QStringLiteral("tvFixedColumns"));
    setHeader(new TdxBandHeader(m_grid, this));
    setModel(main->model());
    // Has to follow setModel(), which gives the view a new selection model of its own.
    setSelectionModel(main->selectionModel());
    // painted as the main view paints (a delegate of its own: a delegate's editors belong to one view)
    setItemDelegate(new TdxCellDelegate(m_grid, main));
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setExpandsOnDoubleClick(false);
    header()->setSectionsClickable(true);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    // Tying the bars both ways cannot loop, because a scroll bar emits valueChanged only when its
    // value really changes.
    connect(main->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, main->verticalScrollBar(), &QScrollBar::setValue);
    connect(main, &QTreeView::expanded, this, [this](const QModelIndex &i) { setExpanded(i, true); });
    connect(main, &QTreeView::collapsed, this, [this](const QModelIndex &i) { setExpanded(i, false); });
    connect(main->header(), &QHeaderView::sectionResized, this, [this] { sync(); });
    connect(main->header(), &QHeaderView::sectionMoved, this, [this] { sync(); });
    main->installEventFilter(this);
    main->viewport()->installEventFilter(this);
    hide();
}

void TdxFixedColumnsView::sync()
{
    // moving the main view's columns below calls back here
    if (m_syncing)
        return;
    // Put back on every return path, so an early exit cannot leave sync() blocked.
    const QScopedValueRollback<bool> syncing(m_syncing, true);
    QHeaderView *mine = header();
    QHeaderView *theirs = m_main->header();
    const int count = theirs->count();
    if (count < m_count)
        m_front.clear(); // columns were taken away: the ones remembered are others now
    m_count = count;
    // Sections can be matched by logical index only while both headers have the same number of
    // them. Emptying m_columns also makes place() return at once, so a resize in the meantime does
    // not show the view again.
    if (mine->count() != count) {
        m_columns.clear();
        hide();
        return;
    }
    // Collected by visual position, so the fixed columns keep the order they have on screen.
    QList<int> fixed;
    for (int v = 0; v < count; ++v) {
        const int logical = theirs->logicalIndex(v);
        const TdxTreeListColumn *c = m_grid->column(logical);
        const TdxTreeListBand *b = c ? c->band() : nullptr;
        if (b && b->isFixed() && !theirs->isSectionHidden(logical))
            fixed << logical;
    }
    // a column drawn to the front that is no longer fixed (a new column stands in the first band until its own is
    // set) goes back before the first other column that comes after it in the grid
    QList<int> released;
    // A fixed column that has been hidden is missing from the list too, so it is released in the
    // same way.
    for (const int logical : std::as_const(m_front))
        if (logical < count && !fixed.contains(logical))
            released << logical;
    // Released columns go back in ascending order, and those still waiting are not used as
    // landmarks. With 2 1 0 3 4 on screen and 1 and 2 released, 1 moves before 3, then 2 does,
    // giving 0 1 2 3 4.
    std::sort(released.begin(), released.end());
    for (qsizetype i = 0; i < released.size(); ++i) {
        const int logical = released[i];
        const int from = theirs->visualIndex(logical);
        int to = count - 1;
        for (int v = 0; v < count; ++v) {
            const int other = theirs->logicalIndex(v);
            if (other > logical && !fixed.contains(other) && !released.mid(i + 1).contains(other)) {
                // moveSection() counts the target with the section already taken out. A column
                // coming from the left of v therefore lands just before it at v - 1: from 1 with v
                // = 3 gives 2.
                to = from < v ? v - 1 : v;
                break;
            }
        }
        if (to != from)
            theirs->moveSection(from, to);
    }
    // the fixed bands' columns first in the main view, in the order they had
    for (int i = 0; i < fixed.size(); ++i)
        if (theirs->visualIndex(fixed[i]) != i)
            theirs->moveSection(theirs->visualIndex(fixed[i]), i);
    // The next call compares against m_front to find columns to release, while place() works from
    // m_columns.
    m_front = fixed;
    m_columns = fixed;
    if (fixed.isEmpty()) {
        hide();
        return;
    }
    // Going left to right, a move never disturbs the positions already settled, so one pass is
    // enough.
    for (int v = 0; v < count; ++v) {
        const int logical = theirs->logicalIndex(v);
        if (mine->visualIndex(logical) != v)
            mine->moveSection(mine->visualIndex(logical), v);
        // Only hiding is done here; place() shows the fixed columns again once it knows which of
        // them fit.
        if (!fixed.contains(logical))
            mine->setSectionHidden(logical, true);
        if (mine->sectionSize(logical) != theirs->sectionSize(logical))
            mine->resizeSection(logical, theirs->sectionSize(logical));
    }
    mine->setSortIndicatorShown(theirs->isSortIndicatorShown());
    mine->setSortIndicator(theirs->sortIndicatorSection(), theirs->sortIndicatorOrder());
    mine->setVisible(!theirs->isHidden());
    setRootIsDecorated(m_main->rootIsDecorated());
    setIndentation(m_main->indentation());
    if (m_grid->hasChildRows())
        copyExpansion({});
    place();
}

// Goes below collapsed rows as well, because a view remembers the expansion of children it is not
// showing. Opening the parent later then reveals the same rows in both views, which keeps them
// level.
void TdxFixedColumnsView::copyExpansion(const QModelIndex &parent)
{
    QAbstractItemModel *m = model();
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        if (!m->hasChildren(i))
            continue;
        setExpanded(i, m_main->isExpanded(i));
        copyExpansion(i);
    }
}

void TdxFixedColumnsView::place()
{
    if (m_columns.isEmpty())
        return;
    QHeaderView *mine = header();
    QHeaderView *theirs = m_main->header();
    const QRect rows = m_main->viewport()->geometry();
    QList<int> pinned;
    int width = 0;
    for (const int logical : std::as_const(m_columns)) {
        const int size = theirs->sectionSize(logical);
        // Stops at the first column that would pass half the width instead of trying narrower ones
        // after it, since the overlay has to match an unbroken run at the main view's left edge.
        if (width + size > rows.width() / 2)
            break;
        pinned << logical;
        width += size;
    }
    // the widest scrolling column must find room beside them (one wider than the rows fits nowhere anyway)
    int widest = 0;
    for (int logical = 0; logical < theirs->count(); ++logical)
        if (!theirs->isSectionHidden(logical) && !pinned.contains(logical) &&
            theirs->sectionSize(logical) <= rows.width())
            widest = std::max(widest, theirs->sectionSize(logical));
    // A dropped column scrolls again and so counts towards the widest. With rows 600 wide, pinned
    // columns of 120 and 150 and a scrolling one of 400, 670 is too much; dropping the 150 leaves
    // 520, which fits.
    while (!pinned.isEmpty() && width + widest > rows.width()) {
        const int size = theirs->sectionSize(pinned.takeLast());
        width -= size;
        widest = std::max(widest, size);
    }
    for (const int logical : std::as_const(m_columns))
        mine->setSectionHidden(logical, !pinned.contains(logical));
    QWidget *footer = m_main->m_owner->footer();
    if (pinned.isEmpty()) {
        if (!isHidden()) {
            hide();
            m_main->header()->viewport()->update();
            if (footer)
                footer->update();
        }
        return;
    }
    const int frame = m_main->frameWidth();
    // The overlay has its own header, so it starts one header height above the rows to keep both
    // sets of rows level.
    const int headerHeight = m_main->header()->isHidden() ? 0 : m_main->header()->height();
    header()->setFixedHeight(headerHeight);
    setGeometry(frame, rows.top() - headerHeight, width, rows.height() + headerHeight);
    // Copied again after the geometry is set, since a scroll bar clamps a value to the range it
    // has at that moment.
    verticalScrollBar()->setValue(m_main->verticalScrollBar()->value());
    show();
    // The main view's header and viewport are siblings of this view and could otherwise cover it.
    raise();
    m_main->header()->viewport()->update();
    if (footer)
        footer->update();
}

bool TdxFixedColumnsView::eventFilter(QObject *watched, QEvent *event)
{
    // the rows' own size, once the main view has laid them out (its resize comes here before that)
    if ((watched == m_main && event->type() == QEvent::LayoutRequest) ||
        (watched == m_main->viewport() && event->type() == QEvent::Resize))
        place();
    return QTreeView::eventFilter(watched, event);
}

void TdxFixedColumnsView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                      const QList<int> &roles)
{
    // state() is protected in the view class, so the helper is told as an argument whether an
    // editor is open.
    if (!ChangedRowsOutOfSight(this, state() == QAbstractItemView::EditingState, topLeft, bottomRight))
        QTreeView::dataChanged(topLeft, bottomRight, roles);
}

void TdxFixedColumnsView::mouseReleaseEvent(QMouseEvent *e)
{
    QTreeView::mouseReleaseEvent(e);
    TellClick(m_grid, e, false);
}

void TdxFixedColumnsView::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTreeView::mouseDoubleClickEvent(e);
    TellClick(m_grid, e, true);
}

void TdxFixedColumnsView::contextMenuEvent(QContextMenuEvent *e)
{
    // The event's own position is relative to this view, so the point goes through screen
    // coordinates to reach the main viewport's.
    PopUpGridMenu(m_grid, m_main->viewport()->mapFromGlobal(e->globalPos()), e);
}

} // namespace senvara::platform
