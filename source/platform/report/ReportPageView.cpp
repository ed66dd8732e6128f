/*
 * Shows one page of a laid-out report as a cached image and turns clicks, wheel and keys into page
 * or zoom changes. Page turns go through SetCurrentPage, and zoom changes end in SetZoomFactor or
 * SetZoomMode, which recompute the scroll ranges, schedule a repaint and emit a signal. The stored
 * factor counts only in Factor mode; in the fitting modes ZoomFactor derives it from the viewport
 * on each call, so a resize changes it. Painting asks PageImage, which renders again only when
 * document, page or resolution differ from the cached image.
 */
#include "platform/report/ReportPageView.h"

#include "platform/report/ReportRender.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace senvara::platform {

namespace {
constexpr double kScreenDpi = 96.0;
constexpr int kGap = 12; // grey border around the page, pixels
} // namespace

TReportPageView::TReportPageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
}

// The cached image is dropped even when the pointer is unchanged, because a new document can sit
// at the old one's address or have new contents. The signal is emitted with page 0 when there is
// nothing to show.
void TReportPageView::SetDocument(const TReportDocument *doc)
{
    m_doc = doc;
    m_imageDoc = nullptr;
    m_page = PageCount() > 0 ? 1 : 0;
    UpdateScrollBars();
    viewport()->update();
    Q_EMIT pageChanged(m_page, PageCount());
}

// Out-of-range numbers are clamped, so callers may pass the current page plus or minus one at
// either end. Landing on the page already shown changes nothing and emits no signal.
void TReportPageView::SetCurrentPage(int page)
{
    if (PageCount() == 0)
        return;
    page = std::clamp(page, 1, PageCount());
    if (page == m_page)
        return;
    m_page = page;
    verticalScrollBar()->setValue(0);
    viewport()->update();
    Q_EMIT pageChanged(m_page, PageCount());
}

// A4 paper is 210 mm wide, 210 / 25.4 * 96 = 793.7 pixels at 100 %. In a viewport 1024 pixels wide
// the width fit is (1024 - 24) / 793.7 = 1.26. The floor of 0.1 keeps the factor positive when the
// viewport is smaller than the two gaps.
double TReportPageView::ZoomFactor() const
{
    if (m_mode == ZoomMode::Factor || !m_doc)
        return m_factor;
    const double pageW = m_doc->page.width / 25.4 * kScreenDpi;
    const double pageH = m_doc->page.height / 25.4 * kScreenDpi;
    const double byWidth = (viewport()->width() - 2 * kGap) / pageW;
    const double byHeight = (viewport()->height() - 2 * kGap) / pageH;
    return std::max(0.1, m_mode == ZoomMode::PageWidth ? byWidth : std::min(byWidth, byHeight));
}

void TReportPageView::SetZoomFactor(double factor)
{
    m_mode = ZoomMode::Factor;
    m_factor = std::max(0.25, factor);
    UpdateScrollBars();
    viewport()->update();
    Q_EMIT zoomChanged();
}

void TReportPageView::SetZoomMode(ZoomMode mode)
{
    if (mode == ZoomMode::Factor) {
        // Switching to Factor mode freezes the zoom that fits at this moment, so the page does not
        // jump.
        SetZoomFactor(ZoomFactor());
        return;
    }
    m_mode = mode;
    UpdateScrollBars();
    viewport()->update();
    Q_EMIT zoomChanged();
}

void TReportPageView::ZoomBy(double delta)
{
    // Starts from the factor in use, so zooming out of a fitting mode continues from the size on
    // screen and leaves that mode.
    SetZoomFactor(ZoomFactor() + delta);
}

void TReportPageView::CycleZoom()
{
    switch (m_mode) {
    case ZoomMode::Factor:
        // Compared in whole percent, so a factor a rounding error away from 1.0 still counts as
        // 100 %.
        if (std::lround(m_factor * 100) == 100)
            SetZoomMode(ZoomMode::PageWidth);
        else
            SetZoomFactor(1.0);
        break;
    case ZoomMode::PageWidth: SetZoomMode(ZoomMode::WholePage); break;
    case ZoomMode::WholePage: SetZoomFactor(1.0); break;
    }
}

const QImage &TReportPageView::PageImage()
{
    // Rendered in physical pixels: zoom 1.5 on a display with pixel ratio 2 gives 96 * 1.5 * 2 =
    // 288 dpi.
    const double dpi = kScreenDpi * ZoomFactor() * devicePixelRatioF();
    if (m_imageDoc != m_doc || m_imagePage != m_page || std::fabs(m_imageDpi - dpi) > 1e-6) {
        m_image = m_doc && m_page > 0 ? RenderReportPage(*m_doc, m_page - 1, dpi) : QImage();
        // Lets paintEvent work in logical pixels; without it the page would be drawn too large on
        // a high-density display.
        m_image.setDevicePixelRatio(devicePixelRatioF());
        m_imageDoc = m_doc;
        m_imagePage = m_page;
        m_imageDpi = dpi;
    }
    return m_image;
}

void TReportPageView::UpdateScrollBars()
{
    if (!m_doc) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    const double f = ZoomFactor();
    const int w = int(m_doc->page.width / 25.4 * kScreenDpi * f) + 2 * kGap;
    const int h = int(m_doc->page.height / 25.4 * kScreenDpi * f) + 2 * kGap;
    // A fitted page may come out a pixel over the viewport: no scroll bar for that.
    const int overW = w - viewport()->width(), overH = h - viewport()->height();
    horizontalScrollBar()->setRange(0, overW > 2 ? overW : 0);
    verticalScrollBar()->setRange(0, overH > 2 ? overH : 0);
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
}

void TReportPageView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(128, 128, 128));
    if (!m_doc || m_page <= 0)
        return;
    const QImage &img = PageImage();
    const QSizeF size = img.deviceIndependentSize();
    // A page narrower than the viewport is centred; a wider one starts at the gap and is moved
    // left by the scroll position.
    const double x = std::max<double>(kGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
    const double y = kGap - verticalScrollBar()->value();
    p.fillRect(QRectF(x + 3, y + 3, size.width(), size.height()), QColor(64, 64, 64));
    p.drawImage(QPointF(x, y), img);
}

void TReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The fitted factor follows the viewport size, so the ranges must be computed anew.
    UpdateScrollBars();
}

void TReportPageView::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    m_pressPos = event->position().toPoint();
    m_pressed = event->button() == Qt::LeftButton;
}

void TReportPageView::mouseReleaseEvent(QMouseEvent *event)
{
    // Even a one-pixel move between press and release cancels the click.
    if (m_pressed && event->button() == Qt::LeftButton && event->position().toPoint() == m_pressPos)
        CycleZoom();
    m_pressed = false;
}

void TReportPageView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (event->modifiers() & Qt::ControlModifier) {
        ZoomBy(delta > 0 ? 0.25 : -0.25);
        event->accept();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    if (delta < 0 && bar->value() >= bar->maximum() && m_page < PageCount()) {
        SetCurrentPage(m_page + 1);
    } else if (delta > 0 && bar->value() <= bar->minimum() && m_page > 1) {
        SetCurrentPage(m_page - 1);
        // SetCurrentPage has scrolled to the top; going backwards, reading goes on from the bottom
        // of the previous page.
        bar->setValue(bar->maximum());
    } else {
        QAbstractScrollArea::wheelEvent(event);
    }
    event->accept();
}

void TReportPageView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown: SetCurrentPage(m_page + 1); break;
    case Qt::Key_PageUp: SetCurrentPage(m_page - 1); break;
    case Qt::Key_Home: SetCurrentPage(1); break;
    case Qt::Key_End: SetCurrentPage(PageCount()); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

} // namespace senvara::platform
