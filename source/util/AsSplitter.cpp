/*
 * Implements a bar that resizes, collapses and restores one sibling widget. A press picks the
 * target and fixes the size limits, moves only shift a rubber-band line, and the release either
 * toggles the target or passes the last accepted size to ApplySize, where drags and toggles both
 * end up changing the geometry. The shared state is m_lastSize: -1 until a size has been applied,
 * 0 while collapsed, otherwise the size last applied. Neighbours are looked up from the sibling
 * geometry when first needed, unless they were set beforehand.
 */
#include "util/AsSplitter.h"

#include "platform/core/ClassName.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"

#include <QDockWidget>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

using namespace senvara::platform;

namespace senvara::util {

TAsSplitter::TAsSplitter(QWidget *parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is down, and the cursor could not
    // change when the pointer merely hovers over the handle.
    setMouseTracking(true);
    SetAlign(alLeft);
}

int TAsSplitter::initialArrow() const
{
    switch (m_align) {
    case alRight: return arRight;
    case alTop: return arUp;
    case alBottom: return arDown;
    default: return arLeft;
    }
}

void TAsSplitter::SetAlign(TAlign align)
{
    if (align == alNone || align == alClient) {
        TMessageRequest r;
        r.kind = TMessageKind::Hint;
        r.caption = QStringLiteral("Information");
        r.text = QStringLiteral("Value not allowed for ") + ClassNameOf(this) + QStringLiteral(" component.");
        r.buttons = {mrOk};
        MessagePresenter().Message(r);
        return;
    }
    m_align = align;
    m_arrow = initialArrow();
    // A fixed width sets both the minimum and the maximum, so the limits along the bar's length
    // are released first; otherwise a bar turned from upright to flat would keep its old 8-pixel
    // width.
    if (vertical()) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(m_thickness);
        setCursor(Qt::SplitHCursor);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(m_thickness);
        setCursor(Qt::SplitVCursor);
    }
    update();
}

void TAsSplitter::SetThickness(int pixels)
{
    if (pixels <= 6)
        return;
    m_thickness = pixels;
    if (vertical())
        setFixedWidth(pixels);
    else
        setFixedHeight(pixels);
}

void TAsSplitter::SetOpened(bool opened)
{
    if (opened != Opened())
        Toggle();
}

// Returns the first sibling in child order that covers the point, given in the parent's
// coordinates. isVisibleTo is used rather than isVisible so that siblings are also found while the
// parent itself is not yet shown.
QWidget *TAsSplitter::neighbourAt(const QPoint &p) const
{
    QWidget *parent = parentWidget();
    if (!parent)
        return nullptr;
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w == this || w->isWindow() || !w->isVisibleTo(parent) || !w->isEnabled())
            continue;
        // An empty rectangle contains no point. A panel collapsed to width 0 at x = 0 is tested as
        // covering x = -1 and 0, so the probe just left of a bar standing at 0 still finds it.
        QRect r = w->geometry();
        // a collapsed sibling counts one pixel wider toward the bar
        if (r.width() == 0)
            r.adjust(-1, 0, 1, 0);
        if (r.height() == 0)
            r.adjust(0, -1, 0, 1);
        if (r.contains(p))
            return w->property(kDockProperty).toBool() ? dockedPanel(w) : w;
    }
    return nullptr;
}

QWidget *TAsSplitter::dockedPanel(QWidget *dock)
{
    QWidget *panel = nullptr;
    for (QObject *o : dock->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        if (qobject_cast<QDockWidget *>(w) || w->property(kDockablePanelProperty).toBool()) {
            if (panel)
                return nullptr; // more than one panel: no neighbour
            panel = w;
        }
    }
    return panel;
}

// Stretches the neighbour that is not the target up to the bar. It reads the bar's current
// position, so ApplySize must move the bar first.
void TAsSplitter::moveFarNeighbour(QWidget *target)
{
    QWidget *far = (target == m_before) ? m_after.data() : m_before.data();
    if (!far || far->parentWidget() != parentWidget())
        return;
    QRect g = far->geometry();
    switch (m_align) {
    case alLeft: g.setLeft(x() + width()); break;
    case alTop: g.setTop(y() + height()); break;
    // QRect's right and bottom edges are inclusive: with the bar at x = 300 the neighbour's last
    // pixel column is 299.
    case alRight: g.setRight(x() - 1); break;
    case alBottom: g.setBottom(y() - 1); break;
    default: return;
    }
    if (g.width() < 0)
        g.setWidth(0);
    if (g.height() < 0)
        g.setHeight(0);
    far->setGeometry(g);
}

void TAsSplitter::FindNeighbours()
{
    if (m_neighboursSet)
        return;
    // Probes one pixel beyond each long side, halfway along the bar: a bar at x = 200 that is 8
    // wide looks at x = 199 and x = 208.
    const QRect g = geometry();
    if (vertical()) {
        m_before = neighbourAt(QPoint(g.left() - 1, g.center().y()));
        m_after = neighbourAt(QPoint(g.right() + 1, g.center().y()));
    } else {
        m_before = neighbourAt(QPoint(g.center().x(), g.top() - 1));
        m_after = neighbourAt(QPoint(g.center().x(), g.bottom() + 1));
    }
}

void TAsSplitter::SetNeighbours(QWidget *before, QWidget *after)
{
    m_before = before;
    m_after = after;
    m_neighboursSet = true;
    m_target = nullptr;
}

QWidget *TAsSplitter::Target()
{
    // The result is kept in a QPointer, which turns null when the widget is destroyed, and the
    // search then runs again.
    if (!m_target) {
        FindNeighbours();
        m_target = (m_align == alLeft || m_align == alTop) ? m_before : m_after;
    }
    return m_target;
}

int TAsSplitter::targetExtent(QWidget *w) const
{
    if (!w)
        return 0;
    return vertical() ? w->width() : w->height();
}

QRect TAsSplitter::HandleRect() const
{
    const int length = vertical() ? height() : width();
    // The handle leaves two pixels free at each end: a bar 400 long gets a handle of 100 starting
    // at 150, one of 60 gets a handle of 56 starting at 2.
    const int size = std::min(HandleSize, std::max(length - 4, 0));
    int start = 0;
    switch (HandleAlign) {
    case haLeft: start = 2; break;
    case haRight: start = length - 2 - size; break;
    default: start = (length - size) / 2; break;
    }
    return vertical() ? QRect(0, start, width(), size) : QRect(start, 0, size, height());
}

bool TAsSplitter::CanResize(int &newSize)
{
    bool accept = true;
    if (OnCanResize)
        OnCanResize(this, newSize, accept);
    return accept;
}

bool TAsSplitter::DoCanResize(int &newSize)
{
    // The hook runs first and may change the size through the reference, so snapping applies to
    // the size it leaves. calcNewSize has already raised small sizes to MinSize, which is why the
    // test includes equality: with the defaults a drag down to 12 arrives as 30 and becomes 0.
    const bool accept = CanResize(newSize);
    if (accept && newSize <= MinSize)
        newSize = AutoSnap ? 0 : MinSize;
    return accept;
}

// Turns the pointer's travel since the press into a target size. Global coordinates are used, and
// the sign depends on the side: 50 pixels to the right make a left target of 200 grow to 250 and a
// right one shrink to 150.
int TAsSplitter::calcNewSize(const QPoint &globalPos)
{
    const QPoint d = globalPos - m_downPos;
    int size = m_startSize;
    switch (m_align) {
    case alTop: size += d.y(); break;
    case alLeft: size += d.x(); break;
    case alBottom: size -= d.y(); break;
    case alRight: size -= d.x(); break;
    default: break;
    }
    if (size < MinSize)
        size = MinSize;
    if (size > m_maxSize)
        size = m_maxSize;
    return size;
}

// Shows where the bar would stand at m_newSize without touching the widgets. For a target on the
// right spanning x = 300 to 499, a new size of 150 and a bar 8 wide, the line is placed at 500 -
// 150 - 8 = 342.
void TAsSplitter::updateDragLine()
{
    QWidget *t = m_target;
    QWidget *parent = parentWidget();
    if (!t || !parent)
        return;
    if (!m_line)
        m_line = new QRubberBand(QRubberBand::Line, parent);
    const QRect tg = t->geometry();
    QRect r;
    switch (m_align) {
    case alLeft: r = QRect(tg.left() + m_newSize, y(), width(), height()); break;
    case alRight: r = QRect(tg.right() + 1 - m_newSize - width(), y(), width(), height()); break;
    case alTop: r = QRect(x(), tg.top() + m_newSize, width(), height()); break;
    case alBottom: r = QRect(x(), tg.bottom() + 1 - m_newSize - height(), width(), height()); break;
    default: break;
    }
    m_line->setGeometry(r);
    m_line->show();
    m_line->raise();
}

void TAsSplitter::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    QWidget *t = Target();
    if (!t)
        return;
    m_dragging = true;
    m_downPos = e->globalPosition().toPoint();
    m_startSize = targetExtent(t);
    // room: the target may grow until the neighbour on the other side is down to MinSize
    QWidget *other = (t == m_before) ? m_after.data() : m_before.data();
    const int parentExtent = parentWidget() ? (vertical() ? parentWidget()->width() : parentWidget()->height()) : 0;
    // With a target of 200, an opposite neighbour of 300 and MinSize 30, the target may grow to
    // 470. Without an opposite neighbour the parent's extent sets the limit.
    m_maxSize = other ? m_startSize + targetExtent(other) - MinSize : parentExtent - MinSize - m_thickness;
    // Keeps the upper limit from falling below the lower one, since calcNewSize applies the upper
    // limit last.
    m_maxSize = std::max(m_maxSize, MinSize);
    // With no travel yet this is the start size brought within the limits, so a collapsed target
    // starts at MinSize.
    m_newSize = calcNewSize(m_downPos);
    updateDragLine();
}

void TAsSplitter::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint p = e->position().toPoint();
    if (!m_dragging) {
        setCursor(HandleRect().contains(p) ? QCursor(HandleCursor)
                                           : QCursor(vertical() ? Qt::SplitHCursor : Qt::SplitVCursor));
        return;
    }
    if (!(e->buttons() & Qt::LeftButton) || !m_target)
        return;
    int size = calcNewSize(e->globalPosition().toPoint());
    // A refused size leaves m_newSize and the line at the last accepted position, and that is what
    // the release applies.
    if (DoCanResize(size)) {
        m_newSize = size;
        updateDragLine();
    }
}

void TAsSplitter::mouseReleaseEvent(QMouseEvent *e)
{
    if (!m_dragging || e->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    if (m_line)
        m_line->hide();
    // The bar itself stays put during a drag, so a release over the handle counts as a click even
    // after some travel, and the dragged size is dropped.
    if (HandleRect().contains(e->position().toPoint())) {
        Toggle();
        return;
    }
    // A drag that collapses the target records the size it had at the press, so that the next
    // Toggle can bring it back.
    if (m_newSize <= 0)
        m_restoreSize = m_startSize;
    ApplySize(m_newSize);
    if (OnMoved)
        OnMoved(this);
}

// Sets the target's size, then brings the bar and the far neighbour into line with it. A size
// equal to the last applied one returns at once, so geometry changed from outside in the meantime
// is not reasserted by repeating the same size.
void TAsSplitter::ApplySize(int size)
{
    QWidget *t = Target();
    if (!t || size == m_lastSize)
        return;
    size = std::max(size, 0);
    QWidget *parent = t->parentWidget();
    const bool inLayout = parent && parent->layout() && parent->layout()->indexOf(t) >= 0;
    // A layout would override geometry set by hand, so the target gets a fixed extent instead, and
    // activating the layout places the bar and the other items at once.
    if (inLayout) {
        if (vertical())
            t->setFixedWidth(size);
        else
            t->setFixedHeight(size);
        parent->layout()->activate();
    } else {
        const QRect g = t->geometry();
        switch (m_align) {
        case alTop:
            t->setGeometry(g.x(), g.y(), g.width(), size);
            move(x(), g.y() + size);
            break;
        case alLeft:
            t->setGeometry(g.x(), g.y(), size, g.height());
            move(g.x() + size, y());
            break;
        case alBottom: {
            // Keeps the target's far edge in place: at y = 400 with height 100, a size of 60 moves
            // its top to 440.
            const int top = g.y() + (g.height() - size);
            t->setGeometry(g.x(), top, g.width(), size);
            if (size != 0)
                move(x(), top - height());
            break;
        }
        case alRight: {
            const int left = g.x() + (g.width() - size);
            t->setGeometry(left, g.y(), size, g.height());
            if (size != 0)
                move(left - width(), y());
            break;
        }
        default: break;
        }
        // the target inside a dock: the dock takes the panel's size (the panel fills the dock along the bar's
        // axis) and the bar stands beside the dock
        if (QWidget *dock = t->parentWidget();
            dock && dock != parentWidget() && dock->property(kDockProperty).toBool()) {
            // The dock keeps its outer edge: one spanning x = 300 to 499 with a new size of 150
            // starts at 350. The panel is placed in the dock's own coordinates, hence the 0.
            QRect d = dock->geometry();
            switch (m_align) {
            case alLeft:
                d.setWidth(size);
                t->setGeometry(0, g.y(), size, g.height());
                break;
            case alTop:
                d.setHeight(size);
                t->setGeometry(g.x(), 0, g.width(), size);
                break;
            case alRight:
                d.setLeft(d.right() + 1 - size);
                t->setGeometry(0, g.y(), size, g.height());
                break;
            case alBottom:
                d.setTop(d.bottom() + 1 - size);
                t->setGeometry(g.x(), 0, g.width(), size);
                break;
            default: break;
            }
            dock->setGeometry(d);
            // The move made earlier used the panel's coordinates, which are relative to the dock.
            // The bar is a sibling of the dock, so it is placed again from the dock's rectangle.
            switch (m_align) {
            case alLeft: move(d.x() + size, y()); break;
            case alTop: move(x(), d.y() + size); break;
            case alRight:
                if (size != 0)
                    move(d.x() - width(), y());
                break;
            case alBottom:
                if (size != 0)
                    move(x(), d.y() - height());
                break;
            default: break;
            }
        }
        moveFarNeighbour(t);
    }
    // m_lastSize still holds the previous size here, so this must come before the assignment. It
    // lets a target reopened by dragging show the initial arrow again, as one reopened by Toggle
    // does.
    if (m_lastSize == 0)
        m_arrow = initialArrow();
    m_lastSize = size;
    m_newSize = size;
    update();
}

void TAsSplitter::Toggle()
{
    QWidget *t = Target();
    if (!t)
        return;
    int size;
    // Nothing has been applied yet, so the size to restore is measured from the widget itself.
    if (m_lastSize == -1) {
        size = 0;
        m_restoreSize = targetExtent(t);
    } else if (m_lastSize <= 0) {
        size = m_restoreSize;
    } else {
        size = 0;
        m_restoreSize = m_lastSize;
    }
    // Indexed by TArrow, so the entries must keep the order left, right, up, down of that enum.
    static const int flipped[] = {arRight, arLeft, arDown, arUp};
    m_arrow = flipped[m_arrow];
    ApplySize(size);
    if (OnMoved)
        OnMoved(this);
    update();
}

void TAsSplitter::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
}

void TAsSplitter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor base = Color.isValid() ? Color : palette().color(QPalette::Window);
    p.fillRect(rect(), base);
    const QRect h = HandleRect();
    const QColor handle = HandleColor.isValid() ? HandleColor : palette().color(QPalette::Button);
    if (handle != base)
        p.fillRect(h, handle);
    if (HandlePaint & psBorder) {
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(h.adjusted(0, 0, -1, -1));
    }
    const bool upright = vertical();
    const int length = upright ? h.height() : h.width();
    // Maps an offset along the handle and a distance across it to a point, so the drawing below
    // serves upright and flat bars alike.
    auto along = [&](int offset, int across) {
        return upright ? QPoint(h.left() + across, h.top() + offset) : QPoint(h.left() + offset, h.top() + across);
    };
    const int mid = (upright ? h.width() : h.height()) / 2;
    if (HandlePaint & psArrow) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // Puts one triangle near each end: in a handle 100 long their centres lie at offsets 8 and
        // 91, equally far from both ends.
        for (int offset : {5, length - 12}) {
            QPolygon tri;
            const QPoint c = along(offset + 3, mid);
            switch (m_arrow) {
            case arLeft:
                tri << QPoint(c.x() - 2, c.y()) << QPoint(c.x() + 2, c.y() - 4) << QPoint(c.x() + 2, c.y() + 4);
                break;
            case arRight:
                tri << QPoint(c.x() + 2, c.y()) << QPoint(c.x() - 2, c.y() - 4) << QPoint(c.x() - 2, c.y() + 4);
                break;
            case arUp:
                tri << QPoint(c.x(), c.y() - 2) << QPoint(c.x() - 4, c.y() + 2) << QPoint(c.x() + 4, c.y() + 2);
                break;
            default:
                tri << QPoint(c.x(), c.y() + 2) << QPoint(c.x() - 4, c.y() - 2) << QPoint(c.x() + 4, c.y() - 2);
                break;
            }
            p.drawPolygon(tri);
        }
    }
    if (HandlePaint & psGrips) {
        // The larger inset keeps the grips clear of the arrows. In a handle 100 long they run from
        // offset 17 to 77 in steps of 5, 13 in all.
        const int inset = (HandlePaint & psArrow) ? 17 : 5;
        p.setBrush(Qt::NoBrush);
        for (int offset = inset; offset + 2 <= length - inset; offset += 5) {
            const QPoint c = along(offset, mid - 1);
            p.setPen(QColor(101, 147, 207));
            p.drawRect(QRect(c, QSize(1, 1)));
            p.setPen(QColor(249, 249, 251));
            p.drawRect(QRect(c + QPoint(1, 1), QSize(1, 1)));
            p.setPen(QColor(173, 210, 255));
            p.drawPoint(c + QPoint(1, 1));
        }
    }
}

} // namespace senvara::util
