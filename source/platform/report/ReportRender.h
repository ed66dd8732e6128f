#pragma once
// Paints laid-out reports with QPainter: on an image (the preview), a printer or a PDF file. Everything is
// synchronous: when a call returns, the pages have been handed to the printer or written.
#include "platform/report/ReportLayout.h"

#include <QImage>
#include <QString>

class QPainter;
class QPrinter;

namespace senvara::platform {

// Paints one page with its top-left corner at origin (device pixels), dotsPerMm device pixels per mm.
void PaintReportPage(QPainter &painter, const TReportDocument &doc, int page, double dotsPerMmX, double dotsPerMmY,
                     const QPointF &origin = {});

// One page as an image at the given resolution (white paper).
QImage RenderReportPage(const TReportDocument &doc, int page, double dpi);

// Writes the pages to a PDF file (replaced only when the whole file was written). False with the reason.
bool WriteReportPdf(const TReportDocument &doc, const QString &fileName, const QString &title,
                    QString *error = nullptr);

// Prints pages from..to (1-based, inclusive; 0 for all) on the printer, whose paper is set to the report's.
// False with the reason when the printer refused the job.
bool PrintReportDocument(const TReportDocument &doc, QPrinter &printer, int fromPage = 0, int toPage = 0,
                         QString *error = nullptr);

} // namespace senvara::platform
