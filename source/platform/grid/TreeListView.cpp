/*
 * Keeps a grid object and the Qt widgets that show it in step, in both directions. init() stacks
 * the tree, the stream bar and the footer, and connects the signals. Grid changes reach the tree
 * through the sync methods, while the user's clicks, expansions and selections travel back through
 * the take methods and the lambdas in init(). Both directions share m_syncing, set while one side
 * is being written so that the echo from the other side is dropped. Width fitting is put off and
 * merged into one later run. The grid can be destroyed before the view; m_grid is then null, which
 * the slots that can still run have to test.
 */
#include "platform/grid/TreeListView.h"

#include "platform/core/EditEntry.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeListItemModel.h"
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

namespace {

// Whether a shown column stands in a fixed band (the view of the fixed columns is made for the first).
bool HasFixedGridColumn(const TdxTreeList *grid)
{
    for (int i = 0; i < grid->columnCount(); ++i) {
        const TdxTreeListColumn *c = grid->column(i);
        const TdxTreeListBand *b = c->band();
        // A column without a band never counts as fixed, and a hidden column or band does not
        // count either.
        if (b && b->isFixed() && c->isVisible() && b->isVisible())
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// View

TdxTreeListView::TdxTreeListView(QWidget *parent) : QWidget(parent)
{
    m_grid = new TdxTreeList(this);
    init();
}

TdxTreeListView::TdxTreeListView(TdxTreeList *grid, QWidget *parent) : QWidget(parent)
{
    // A grid passed in keeps its parent; only one made here becomes a child of the view. init()
    // needs m_grid set, so it comes after this.
    m_grid = grid ? grid : new TdxTreeList(this);
    init();
}

TdxTreeListView::~TdxTreeListView()
{
    if (m_grid) {
        // A grid that is a child of this view is deleted later, by the base class destructor.
        // Without the disconnect its destroyed signal would still run lambdas that write to
        // members of this object.
        disconnect(m_grid, nullptr, this, nullptr);
        disconnect(m_grid, nullptr, m_footer, nullptr);
        // init() of another view may have claimed the same grid since, so the back pointer is
        // cleared only if it still points here.
        if (m_grid->m_view == this)
            m_grid->m_view = nullptr;
    }
    // the inner view goes first, so nothing paints or edits through a half-destroyed grid (the fixed columns,
    // which watch it, before it)
    delete m_tree->m_fixed;
    m_tree->m_fixed = nullptr;
    delete m_tree;
    m_tree = nullptr;
}

QTreeView *TdxTreeListView::treeView() const
{
    return m_tree;
}
QWidget *TdxTreeListView::streamBar() const
{
    return m_streamBar;
}
QPushButton *TdxTreeListView::stopButton() const
{
    // Builds the bar's contents on demand, so the caller gets a button even when no row has ever
    // streamed. That is why a const method casts its constness away.
    TdxTreeViewImpl::fillStreamBar(const_cast<TdxTreeListView *>(this));
    return m_streamStop;
}
QString TdxTreeListView::streamText() const
{
    // The label does not exist until the bar is first filled; until then the text is empty.
    return m_streamText ? m_streamText->text() : QString();
}

// Gives the stream bar its label and stop button. m_streamStop doubles as the mark that this is
// done, so repeated calls change nothing and the bar never gets a second layout.
void TdxTreeViewImpl::fillStreamBar(TdxTreeListView *v)
{
    if (v->m_streamStop)
        return;
    // made in the bar, they take its colours as they come
    auto *streamLay = new QHBoxLayout(v->m_streamBar);
    streamLay->setContentsMargins(4, 2, 4, 2);
    v->m_streamText = new QLabel(v->m_streamBar);
    v->m_streamStop = new QPushButton(QStringLiteral("停止"), v->m_streamBar);
    v->m_streamStop->setObjectName(QStringLiteral("btnStopRows"));
    // Without focus of its own, the button leaves the keyboard with the tree when it is clicked.
    v->m_streamStop->setFocusPolicy(Qt::NoFocus);
    streamLay->addWidget(v->m_streamText, 1);
    streamLay->addWidget(v->m_streamStop);
    QObject::connect(v->m_streamStop, &QPushButton::clicked, v, [v] {
        if (v->m_grid)
            GuardUi([v] { v->m_grid->stopRows(); });
    });
}

// Brings the bar in line with the grid's stream state. Once the bar has been filled the early
// return no longer applies, so a stream that reads to its end gets through to the last line and
// hides the bar.
void TdxTreeListView::showStream()
{
    if (!m_grid)
        return;
    const bool streaming = m_grid->isStreaming();
    if (!streaming && !m_grid->rowsStopped() && !m_streamStop)
        return; // nothing to show, nothing shown
    TdxTreeViewImpl::fillStreamBar(this);
    // The C locale writes the digits the same way whatever the system's regional settings are.
    const QString rows = QLocale::c().toString(m_grid->rowsRead());
    if (streaming)
        m_streamText->setText(QStringLiteral("正在读取……已读取 %1 行").arg(rows));
    else if (m_grid->rowsStopped())
        // a list that ended before its last row (stopped, or its read failed) says so for as long as it is shown
        m_streamText->setText(QStringLiteral("已停止：显示 %1 行（未读完）").arg(rows));
    // The button goes as soon as reading ends, while the bar itself stays for a list that was
    // stopped.
    m_streamStop->setVisible(streaming);
    m_streamBar->setVisible(streaming || m_grid->rowsStopped());
}
QHeaderView *TdxTreeListView::header() const
{
    return m_tree->header();
}
QWidget *TdxTreeListView::footer() const
{
    return m_footer;
}

int TdxTreeListView::bandRowHeight() const
{
    // The cast is unchecked: it relies on the tree's header being a TdxBandHeader, so a
    // replacement header must derive from that class.
    return static_cast<TdxBandHeader *>(m_tree->header())->bandHeight();
}

void TdxTreeListView::init()
{
    m_grid->m_view = this;
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_tree = new TdxTreeViewImpl(m_grid, this);
    m_footer = new TdxFooterBar(this);
    // The bar of a streaming list gets its text and its button, and the rows the view of the fixed columns, when
    // first needed: most grids never stream and fix no band. (The bar itself is there from the start, so a form
    // that colours its panels as it is first shown colours it too.)
    m_streamBar = new QWidget(this);
    m_streamBar->setObjectName(QStringLiteral("pnlRowStream"));
    m_streamBar->setVisible(false);
    lay->addWidget(m_tree, 1);
    lay->addWidget(m_streamBar);
    lay->addWidget(m_footer);
    // setModel() gives the tree a new selection model, so the connections to selectionModel()
    // further down have to come after this line.
    m_tree->setModel(m_grid->itemModel());
    m_tree->header()->setSectionsClickable(true); // the tree view resets this when it takes the model
    setFocusProxy(m_tree);

    QAbstractItemModel *model = m_grid->itemModel();
    // Shared by the two lambdas below: the first stores the scroll position before a reset, the
    // second puts it back. It lives as long as either connection does.
    auto savedScroll = std::make_shared<QPoint>();
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this, savedScroll] {
        *savedScroll = QPoint(m_tree->horizontalScrollBar()->value(), m_tree->verticalScrollBar()->value());
    });
    // A reset makes the tree forget its expansion, selection and current index, so all are rebuilt
    // from the grid. The scroll bars come last: their values are cut to the current range, which
    // is shorter while nodes are still collapsed, and moving the current index can scroll too.
    connect(model, &QAbstractItemModel::modelReset, this, [this, savedScroll] {
        syncColumns();
        syncExpansion();
        syncSelection();
        syncFocus();
        m_tree->horizontalScrollBar()->setValue(savedScroll->x());
        m_tree->verticalScrollBar()->setValue(savedScroll->y());
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int, int) {
        // The first row added below another one turns on the expand marks at the root.
        // syncColumns() decides this afresh from hasChildRows(), so they can go away again.
        if (parent.isValid() && !m_tree->rootIsDecorated())
            m_tree->setRootIsDecorated(true);
        scheduleFit(true);
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { scheduleFit(m_grid && m_grid->count() > 0); });
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] { syncColumns(); });
    connect(m_grid, &TdxTreeList::layoutChanged, this, [this] {
        if (!m_grid->isUpdating())
            syncColumns();
    });
    connect(m_grid, &TdxTreeList::footerChanged, this, [this] {
        m_footer->update();
        scheduleFit(false);
    });
    // The focus is copied only when the change did not start in the view, but the repaint is
    // always done, since the focused row may be drawn differently.
    connect(m_grid, &TdxTreeList::focusChanged, this, [this] {
        if (!m_syncing && !m_grid->isUpdating())
            syncFocus();
        m_tree->viewport()->update();
    });
    connect(m_grid, &TdxTreeList::selectionChanged, this, [this] {
        if (!m_syncing && !m_grid->isUpdating())
            syncSelection();
    });
    connect(m_grid, &TdxTreeList::expansionChanged, this, [this](TdxTreeListNode *n) {
        if (m_syncing || m_grid->isUpdating())
            return;
        m_syncing = true;
        m_tree->setExpanded(m_grid->indexOf(n), n->isExpanded());
        m_syncing = false;
    });
    connect(m_grid, &TdxTreeList::makeVisibleRequested, this, [this](TdxTreeListNode *n) {
        // With no focused column the index is negative, so column 0 is used to form a valid cell.
        if (!m_grid->isUpdating())
            m_tree->scrollTo(m_grid->indexOf(n, std::max(m_grid->focusedColumn(), 0)));
    });
    connect(m_grid, &TdxTreeList::postEditorRequested, this, [this] { postEditor(); });
    connect(m_grid, &TdxTreeList::streamChanged, this, [this] { showStream(); });
    // Later slots and the destructor test m_grid, so clearing it here lets the view outlive a grid
    // it does not own.
    connect(m_grid, &QObject::destroyed, this, [this] { m_grid = nullptr; });

    // Carries an expansion made in the tree to the node. The flag stops the grid's
    // expansionChanged from calling setExpanded() on the tree again; the collapsed handler below
    // mirrors this.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex &i) {
        if (m_syncing)
            return;
        m_syncing = true;
        if (TdxTreeListNode *n = m_grid->nodeFromIndex(i))
            n->setExpanded(true);
        m_syncing = false;
    });
    connect(m_tree, &QTreeView::collapsed, this, [this](const QModelIndex &i) {
        if (m_syncing)
            return;
        m_syncing = true;
        if (TdxTreeListNode *n = m_grid->nodeFromIndex(i))
            n->setExpanded(false);
        m_syncing = false;
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { takeSelectionFromView(); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { takeCurrentFromView(); });

    QHeaderView *hdr = m_tree->header();
    TdxTreeViewImpl::connectCaptionClicks(this, hdr);
    // A width dragged by the user goes straight into the column's field, without setWidth().
    // Resizes made by syncColumns() come through here as well and are skipped by the flag, as the
    // column already holds that width.
    connect(hdr, &QHeaderView::sectionResized, this, [this](int logical, int, int newSize) {
        if (m_syncing)
            return;
        if (TdxTreeListColumn *c = m_grid->column(logical))
            c->m_width = newSize;
        m_footer->update();
    });
    connect(m_tree->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    syncColumns();
}

// Pushes the column state, sort mark, header, footer and selection options from the grid to the
// widgets. It can be called at any time and as often as needed, since it reads everything afresh.
void TdxTreeListView::syncColumns()
{
    if (!m_grid)
        return;
    m_syncing = true;
    QHeaderView *hdr = m_tree->header();
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        TdxTreeListColumn *c = m_grid->column(i);
        TdxTreeListBand *b = c->band();
        // A column without a band depends on its own flag alone; one in a band needs both flags.
        const bool visible = c->isVisible() && (!b || b->isVisible());
        // The header may have fewer sections than the grid has columns, until the model has
        // announced the new ones.
        if (i < hdr->count()) {
            hdr->setSectionHidden(i, !visible);
            // A width of zero or less leaves the section at the size it has. A hidden section
            // reports size 0, so its width is passed on too, and the header keeps it for when the
            // section is shown again.
            if (hdr->sectionSize(i) != c->width() && c->width() > 0)
                hdr->resizeSection(i, c->width());
        }
    }
    const int sorted = m_grid->sortedColumn();
    hdr->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        hdr->setSortIndicator(sorted, m_grid->column(sorted)->sortState() == TdxSortState::csDown ? Qt::DescendingOrder
                                                                                                  : Qt::AscendingOrder);
    hdr->setVisible(m_grid->showHeader());
    hdr->updateGeometry();
    m_tree->updateGeometry();
    m_footer->setVisible(m_grid->showFooter());
    m_tree->setSelectionMode(m_grid->hasOption(aoMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                              : QAbstractItemView::SingleSelection);
    m_tree->setMouseTracking(m_grid->hasOption(aoHotTrack));
    m_tree->setRootIsDecorated(m_grid->hasChildRows());
    m_syncing = false;
    // header height may change with the band row
    m_tree->doItemsLayout();
    m_tree->viewport()->update();
    hdr->viewport()->update();
    m_footer->update();
    // Made once, when the first fixed column is seen, and kept from then on; later calls only
    // bring it up to date through sync() below.
    if (!m_tree->m_fixed && HasFixedGridColumn(m_grid)) {
        m_tree->m_fixed = new TdxFixedColumnsView(m_tree);
        // its captions look as the main view's (a form's colours may have been given to those already)
        m_tree->m_fixed->header()->setStyleSheet(hdr->styleSheet());
        TdxTreeViewImpl::connectCaptionClicks(this, m_tree->m_fixed->header());
    }
    if (m_tree->m_fixed)
        m_tree->m_fixed->sync();
}

// Used for the main header and for that of the fixed columns, so a click on either sorts the same
// way. syncColumns() then sets the sort mark from the grid's own state, whatever the header drew
// on the click.
void TdxTreeViewImpl::connectCaptionClicks(TdxTreeListView *v, QHeaderView *captions)
{
    QObject::connect(captions, &QHeaderView::sectionClicked, v, [v](int logical) {
        GuardUi([&] { v->m_grid->headerClicked(logical); });
        v->syncColumns();
    });
}

void TdxTreeListView::scheduleFit(bool rowsAdded)
{
    // A request with true is not lost to a later one with false: rows added, then a footer change,
    // still leaves the flag set for the single run.
    m_rowsAdded = m_rowsAdded || rowsAdded;
    RunOnceLater(this, m_fitQueued, [this] { runFit(); });
}

void TdxTreeListView::runFit()
{
    // Cleared before the work starts, so that a fit asked for during this run can be queued again.
    m_fitQueued = false;
    // Returning here leaves m_rowsAdded set, so the next run that gets through still fits for
    // those rows.
    if (!m_grid || m_grid->isUpdating())
        return;
    if (m_rowsAdded && m_grid->OnFitColumns) {
        m_rowsAdded = false;
        // The widths before the fit are the lower limit. A column the handler takes from 120 to 90
        // goes back to 120, while one taken to 150 stays there.
        std::vector<int> before;
        for (int i = 0; i < m_grid->columnCount(); ++i)
            before.push_back(m_grid->column(i)->width());
        GuardUi([this] { m_grid->OnFitColumns(m_grid); });
        // Both limits are tested because the handler may change the number of columns.
        for (int i = 0; i < m_grid->columnCount() && i < int(before.size()); ++i)
            if (m_grid->column(i)->width() < before[size_t(i)])
                m_grid->column(i)->setWidth(before[size_t(i)]);
    }
    m_rowsAdded = false;
    fitFooterCells();
}

// Widens columns to their footer text and never narrows them: a column of 100 that needs 130
// becomes 130, one of 200 stays. An empty or unshown cell needs 0, so it changes nothing.
void TdxTreeListView::fitFooterCells()
{
    if (!m_grid->showFooter())
        return;
    const QFontMetrics fm(m_footer->font());
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        TdxTreeListColumn *c = m_grid->column(i);
        if (!c->isVisible())
            continue;
        QString text;
        GuardUi([&] {
            if (m_grid->isFooterCellShown(i))
                text = m_grid->footerText(i);
        });
        // the cell's frame and margins as the footer paints them
        const int needed = text.isEmpty() ? 0 : fm.horizontalAdvance(text) + kFooterTextMargins;
        if (c->width() < needed)
            c->setWidth(needed);
    }
}

void TdxTreeListView::syncFocus()
{
    if (!m_grid)
        return;
    m_syncing = true;
    TdxTreeListNode *n = m_grid->focusedNode();
    const QModelIndex idx = n ? m_grid->indexOf(n, std::max(0, m_grid->focusedColumn())) : QModelIndex();
    // NoUpdate moves the current cell without touching the selection, which syncSelection()
    // handles by itself. With no focused node the index is invalid and the tree's current cell is
    // cleared.
    if (m_tree->currentIndex() != idx)
        m_tree->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

// Rebuilds the tree's selection from the grid's marks. Neighbouring rows are joined into ranges,
// so a large selection does not turn into one range for each row.
void TdxTreeListView::syncSelection()
{
    if (!m_grid)
        return;
    m_syncing = true;
    QItemSelection sel;
    const int last = m_grid->columnCount() - 1;
    if (last >= 0 && m_grid->selectedCount() > 0) {
        if (m_grid->hasRowStore()) {
            // runs of selected rows of the store, by position
            int start = -1;
            const int rows = m_grid->count();
            // The loop runs one step past the last row, and that step counts as unselected, which
            // closes a run reaching the end. With 5 rows and 1, 2 and 4 selected, row 3 closes 1
            // to 2 and step 5 closes 4 to 4.
            for (int row = 0; row <= rows; ++row) {
                const bool selected = row < rows && m_grid->isRowSelected(row);
                if (selected && start < 0)
                    start = row;
                if (!selected && start >= 0) {
                    sel.select(m_grid->itemModel()->index(start, 0), m_grid->itemModel()->index(row - 1, last));
                    start = -1;
                }
            }
        }
        // runs of selected siblings become one range
        TdxTreeListNode *runStart = nullptr, *runEnd = nullptr;
        auto flush = [&] {
            if (runStart)
                sel.select(m_grid->indexOf(runStart, 0), m_grid->indexOf(runEnd, last));
            runStart = runEnd = nullptr;
        };
        if (!m_grid->hasRowStore())
            m_grid->forEachNode([&](TdxTreeListNode *node) {
                if (node->isSelected()) {
                    // A range must lie under one parent and have no gaps. Siblings 0, 1 and 3 give
                    // the ranges 0 to 1 and 3 to 3; a selected child visited between 0 and 1
                    // splits those two as well.
                    if (runEnd && runEnd->parent() == node->parent() && runEnd->index() + 1 == node->index()) {
                        runEnd = node;
                    } else {
                        flush();
                        runStart = runEnd = node;
                    }
                }
            });
        // Adds the last run, which no later node has closed. With a row store no run was started,
        // so this does nothing.
        flush();
    }
    // An empty selection clears the tree's. The flag is still set, so takeSelectionFromView()
    // ignores the change this causes.
    m_tree->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    m_tree->viewport()->update();
}

// Only opens nodes and never closes any, which is enough after a reset, when the tree starts out
// fully collapsed.
void TdxTreeListView::syncExpansion()
{
    if (!m_grid || m_grid->hasRowStore())
        return;
    m_syncing = true;
    m_grid->forEachNode([this](TdxTreeListNode *n) {
        if (n->hasChildren() && n->isExpanded())
            m_tree->setExpanded(m_grid->indexOf(n), true);
    });
    m_syncing = false;
}

// Replaces the grid's selection marks with the rows selected in the tree. The old marks must go
// first, because the count below relies on finding nodes unmarked.
void TdxTreeListView::takeSelectionFromView()
{
    if (m_syncing || !m_grid)
        return;
    m_syncing = true;
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    if (m_grid->m_selectedCount)
        m_grid->clearSelectionMarks();
    int count = 0;
    for (const QModelIndex &i : rows)
        if (TdxTreeListNode *n = m_grid->nodeFromIndex(i)) {
            // Counted before the node is marked, so a node met twice counts once.
            if (!n->m_selected)
                ++count;
            m_grid->setRowSelected(n, true);
        }
    m_grid->m_selectedCount = count;
    // Sent after the count is stored, so listeners read the new number, and with the flag still
    // set, so this view does not copy the selection back into the tree.
    Q_EMIT m_grid->selectionChanged();
    m_syncing = false;
}

void TdxTreeListView::takeCurrentFromView()
{
    if (m_syncing || !m_grid)
        return;
    const QModelIndex cur = m_tree->currentIndex();
    m_syncing = true;
    GuardUi([&] {
        m_grid->setFocusedNode(m_grid->nodeFromIndex(cur));
        if (cur.isValid())
            m_grid->setFocusedColumn(cur.column());
    });
    m_syncing = false;
    // a hidden cell the view went to is not taken: the view goes back to the grid's focused cell
    if (cur.isValid() && m_grid && cur.column() != m_grid->focusedColumn())
        syncFocus();
}

QRect TdxTreeListView::cellRect(const TdxTreeListNode *node, int column) const
{
    return m_tree->visualRect(m_grid->indexOf(node, column));
}

// The caption lies below the band row: with a header 44 high and a band row of 20, the rectangle
// starts at 20 and is 24 high. A column that is out of range or hidden gives an empty rectangle.
QRect TdxTreeListView::headerRect(int column) const
{
    QHeaderView *hdr = m_tree->header();
    if (column < 0 || column >= hdr->count() || hdr->isSectionHidden(column))
        return {};
    const int bh = bandRowHeight();
    return QRect(hdr->sectionViewportPosition(column), bh, hdr->sectionSize(column), hdr->height() - bh);
}

TdxTreeListNode *TdxTreeListView::nodeAt(const QPoint &viewportPos) const
{
    return m_tree->nodeAt(viewportPos);
}

// Focuses the cell in the grid first and then in the tree, so both agree before the editor opens,
// and scrolls so that the editor has a visible place.
bool TdxTreeListView::editCell(TdxTreeListNode *node, int column)
{
    const QModelIndex idx = m_grid->indexOf(node, column);
    if (!idx.isValid())
        return false;
    m_grid->setFocusedNode(node);
    m_grid->setFocusedColumn(column);
    m_tree->setCurrentIndex(idx);
    m_tree->scrollTo(idx);
    m_tree->edit(idx);
    // edit() may decline without a return value, so success is read from the tree's state and from
    // the delegate really holding an editor.
    return m_tree->state() == QAbstractItemView::EditingState && m_tree->cellDelegate()->editor();
}

QWidget *TdxTreeListView::activeEditor() const
{
    return m_tree->cellDelegate()->editor();
}
void TdxTreeListView::postEditor()
{
    m_tree->postEditor();
}
void TdxTreeListView::cancelEditor()
{
    m_tree->cancelEditor();
}

} // namespace senvara::platform
