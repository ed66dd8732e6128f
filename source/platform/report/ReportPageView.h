#pragma once
// The page view of the report preview: one page at a time on grey, at a zoom factor, fitted to the page width
// or showing the whole page. A click (press and release at one spot) cycles 100% -> page width -> whole page
// -> 100%; the wheel scrolls (on to the next page past the bottom), Ctrl+wheel zooms, Page Up/Down turn pages.
#include "platform/report/ReportLayout.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>

namespace senvara::platform {

class TReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { Factor, PageWidth, WholePage };

    explicit TReportPageView(QWidget *parent = nullptr);

    // The document shown (not owned; the caller keeps it alive while shown). Goes to page 1 of it.
    void SetDocument(const TReportDocument *doc);
    const TReportDocument *Document() const { return m_doc; }
    int PageCount() const { return m_doc ? m_doc->PageCount() : 0; }
    int CurrentPage() const { return m_page; } // 1-based; 0 without pages
    void SetCurrentPage(int page);

    ZoomMode Mode() const { return m_mode; }
    // The factor in use (for the fitting modes, the one that fits now).
    double ZoomFactor() const;
    void SetZoomFactor(double factor); // never below 0.25
    void SetZoomMode(ZoomMode mode);
    void ZoomBy(double delta);
    // What a click on the page does.
    void CycleZoom();

Q_SIGNALS:
    void pageChanged(int page, int count);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdateScrollBars();
    const QImage &PageImage();

    const TReportDocument *m_doc = nullptr;
    int m_page = 0;
    ZoomMode m_mode = ZoomMode::Factor;
    double m_factor = 1.0;
    QImage m_image;
    int m_imagePage = -1;
    double m_imageDpi = 0;
    const TReportDocument *m_imageDoc = nullptr;
    QPoint m_pressPos;
    bool m_pressed = false;
};

} // namespace senvara::platform
