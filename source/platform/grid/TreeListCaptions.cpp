// The rows around the grid view's cells: the band row above the column captions and the footer below the rows.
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

// Paints the two rows that frame the grid's cells, both laid out from the header's section
// positions so they stay in line with the columns. The header reserves a strip above its captions,
// lets Qt paint the sections below it, then draws one cell over each run of neighbouring columns
// sharing a band. The footer reads the tree's header at paint time and fills a cell per shown
// column. Both take the pinned width into account, so scrolled columns do not show through the
// fixed ones.
TdxBandHeader::TdxBandHeader(TdxTreeList *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    setSectionsClickable(true);
    // Band runs are built in visual order, so a column dragged out of its band would split the
    // band's caption in two.
    setSectionsMovable(false);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignCenter);
}

int TdxBandHeader::bandHeight() const
{
    return m_grid->showBands() ? fontMetrics().height() + 8 : 0;
}

QSize TdxBandHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // With a font height of 16 and a base hint of 22, this gives max(22, 24) + 24 = 48 with bands,
    // 24 without.
    s.setHeight(std::max(s.height(), fontMetrics().height() + 8) + bandHeight());
    return s;
}

void TdxBandHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QRect r = rect;
    // Moving only the top shrinks the section from above, which keeps the strip free for the bands
    // drawn later in paintEvent.
    r.setTop(r.top() + bandHeight());
    QHeaderView::paintSection(painter, r, logicalIndex);
}

void TdxBandHeader::paintEvent(QPaintEvent *e)
{
    QHeaderView::paintEvent(e);
    const int bh = bandHeight();
    if (bh <= 0)
        return;
    // Opened after the base call has returned, since two painters may not be active on the
    // viewport at once.
    QPainter p(viewport());
    // the main view's captions under the fixed columns' view: a band's caption in the part left in sight
    const auto *rows = qobject_cast<const TdxTreeViewImpl *>(parentWidget());
    const int edge = rows && rows->header() == this ? rows->pinnedWidth() : 0;
    // contiguous runs of visible sections of the same band
    int runBand = -1, runStart = 0, runEnd = 0;
    auto flush = [&]() {
        // A run from 0 to 200 with an edge of 80 is drawn from 80, its caption centred in the
        // remaining 120. A run wholly under the edge, or of columns without a band, draws nothing.
        const int left = std::max(runStart, edge);
        if (runBand < 0 || runEnd <= left)
            return;
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = QRect(left, 0, runEnd - left, bh);
        opt.section = 0;
        opt.position = QStyleOptionHeader::Middle;
        opt.textAlignment = Qt::AlignCenter;
        if (TdxTreeListBand *b = m_grid->band(runBand))
            opt.text = b->caption();
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
    };
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical))
            continue;
        TdxTreeListColumn *c = m_grid->column(logical);
        const int band = c ? c->bandIndex() : -1;
        const int x = sectionViewportPosition(logical);
        const int w = sectionSize(logical);
        // Widths 50, 70, 60 in bands 0, 0, 1 starting at 0: the third column flushes the run 0 to
        // 120 and opens one at 120.
        if (band != runBand || x != runEnd) {
            flush();
            runBand = band;
            runStart = x;
        }
        runEnd = x + w;
    }
    // The loop flushes only on a change, so the last run is still pending here.
    flush();
}

void TdxBandHeader::mousePressEvent(QMouseEvent *e)
{
    if (e->position().y() < bandHeight()) {
        e->ignore();
        return;
    }
    QHeaderView::mousePressEvent(e);
}

void TdxBandHeader::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->position().y() < bandHeight() && !(e->buttons() & Qt::LeftButton)) {
        // a press in the band row never starts a section click
    }
    // Passed on even from the band row, so that a press or resize begun on a caption and let go
    // there still ends.
    QHeaderView::mouseReleaseEvent(e);
}

TdxFooterBar::TdxFooterBar(TdxTreeListView *owner) : QWidget(owner), m_owner(owner)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TdxFooterBar::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

void TdxFooterBar::paintEvent(QPaintEvent *)
{
    TdxTreeList *grid = m_owner->grid();
    QTreeView *tree = m_owner->treeView();
    QHeaderView *hdr = tree->header();
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    // Maps the viewport's left edge into footer coordinates through the owner, their common
    // ancestor.
    const int offset = tree->viewport()->mapTo(m_owner, QPoint(0, 0)).x() - mapTo(m_owner, QPoint(0, 0)).x();
    // the cells of the scrolling columns, then those of the fixed columns at the left edge, as the rows show them
    const int pinned = m_owner->m_tree->pinnedWidth();
    for (const bool atEdge : {false, true}) {
        if (atEdge && pinned <= 0)
            break;
        if (pinned > 0) {
            // With offset 1 and pinned 80, scrolling cells are clipped to start at 81, so those
            // scrolled beneath the fixed columns are cut off.
            const QRect area =
                atEdge ? QRect(offset, 0, pinned, height()) : QRect(offset + pinned, 0, width(), height());
            p.setClipRect(area);
            p.fillRect(area, palette().color(QPalette::Button));
        }
        for (int v = 0; v < hdr->count(); ++v) {
            const int logical = hdr->logicalIndex(v);
            if (hdr->isSectionHidden(logical) || (atEdge && hdr->sectionPosition(logical) >= pinned))
                continue;
            // Fixed columns use the unscrolled position, so they stay put while the others move
            // with the scroll bar.
            const int x = atEdge ? hdr->sectionPosition(logical) : hdr->sectionViewportPosition(logical);
            const QRect cell(offset + x, 1, hdr->sectionSize(logical), height() - 2);
            if (cell.right() < 0 || cell.left() > width())
                continue;
            bool shown = false;
            QString text;
            // The text is asked for only when the cell is shown; shown starts false, so a cell is
            // left out unless the grid confirms it.
            GuardUi([&] {
                shown = grid->isFooterCellShown(logical);
                if (shown)
                    text = grid->footerText(logical);
            });
            if (!shown)
                continue;
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell.adjusted(1, 0, -2, -1));
            p.setPen(palette().color(QPalette::ButtonText));
            TdxTreeListColumn *c = grid->column(logical);
            const Qt::Alignment a = c ? (c->alignment() & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
            // The right side takes the remainder of the halved margin, so an odd total such as 7
            // splits into 3 and 4.
            p.drawText(cell.adjusted(kFooterTextMargins / 2, 0, -(kFooterTextMargins - kFooterTextMargins / 2), 0),
                       int(a | Qt::AlignVCenter), text);
        }
    }
}

} // namespace senvara::platform
