/*
 * Draws the positioned operations of a laid-out report with one painting routine shared by screen
 * image, PDF and printer. Each output works out its device pixels per millimetre and hands it to
 * PaintReportPage, so the three differ in resolution, not in layout. Style comes from the template
 * item an operation points to, with the page's font as fallback. Pictures and font metrics sit in
 * static caches without a lock, and the references they return hold only until a later call clears
 * the cache.
 */
#include "platform/report/ReportRender.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <algorithm>

namespace senvara::platform {

namespace {

QFont FontOf(const TReportItem &item, const TReportPageSetup &page, double size)
{
    QFont f(item.fontFamily.isEmpty() ? page.fontFamily : item.fontFamily);
    f.setPointSizeF(size);
    f.setBold(item.bold);
    return f;
}

// Pictures are read once per run of the program and file.
const QImage &PictureOf(const QString &file)
{
    static QHash<QString, QImage> cache;
    auto it = cache.find(file);
    if (it == cache.end()) {
        // Emptying the whole cache bounds its memory; it also invalidates references returned
        // earlier, so a caller must finish with one picture before asking for the next.
        if (cache.size() > 64)
            cache.clear();
        // A file that cannot be read is stored as a null image, so it is not tried again for each
        // page.
        it = cache.insert(file, QImage(file));
    }
    return *it;
}

// Font metrics per font and device, kept while a page is painted (measuring is the costly part of text).
const QFontMetricsF &MetricsOf(const QFont &font, QPaintDevice *device)
{
    static QHash<QString, QFontMetricsF> cache;
    static const QPaintDevice *cachedFor = nullptr;
    // Metrics depend on the device they were measured for, so a change of device empties the
    // cache. The resolution in the key keeps entries apart when another device turns up at the
    // same address.
    if (cachedFor != device || cache.size() > 256) {
        cache.clear();
        cachedFor = device;
    }
    const QString key = font.key() + QString::number(device->logicalDpiX());
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QFontMetricsF(font, device));
    return *it;
}

Qt::Alignment AlignmentOf(const TReportItem &item)
{
    Qt::Alignment a = item.align == TReportHAlign::Center  ? Qt::AlignHCenter
                      : item.align == TReportHAlign::Right ? Qt::AlignRight
                                                           : Qt::AlignLeft;
    a |= item.valign == TReportVAlign::Top      ? Qt::AlignTop
         : item.valign == TReportVAlign::Bottom ? Qt::AlignBottom
                                                : Qt::AlignVCenter;
    return a;
}

// QPageSize takes the upright size and the orientation turns it: a page of 297 x 210 mm becomes
// 210 x 297 with Landscape. The margins are zero because the operations are measured from the
// paper's corner.
QPageLayout LayoutOf(const TReportPageSetup &page)
{
    const double w = std::min(page.width, page.height), h = std::max(page.width, page.height);
    return QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Millimeter),
                       page.width > page.height ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

// The page number is 0-based here, and one out of range paints nothing. The painter's state is
// saved and restored, so the caller gets its pen, brush and font back.
void PaintReportPage(QPainter &p, const TReportDocument &doc, int page, double sx, double sy, const QPointF &origin)
{
    if (page < 0 || page >= doc.PageCount())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TReportOp &op : doc.pages[size_t(page)].ops) {
        if (!op.item)
            continue;
        const TReportItem &it = *op.item;
        const QRectF r(origin.x() + op.rect.x() * sx, origin.y() + op.rect.y() * sy, op.rect.width() * sx,
                       op.rect.height() * sy);
        // The floor of half a pixel keeps thin lines visible at low resolution: 0.1 mm at 96 dpi
        // would be 0.38 pixels.
        QPen pen(Qt::black, std::max(it.lineWidth * sx, 0.5));
        // Square ends reach half a line width past the end points, which closes the corners where
        // separately drawn borders meet.
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        switch (op.kind) {
        case TReportItemKind::Line: p.drawLine(r.topLeft(), r.bottomRight()); break;
        case TReportItemKind::Box: p.drawRect(r); break;
        case TReportItemKind::Picture: {
            const QImage &img = PictureOf(op.text);
            if (img.isNull())
                break;
            QSizeF size = img.size();
            // The picture is fitted into the rectangle without distortion and centred: 200 x 100
            // pixels in a square of side 50 become 50 x 25.
            size.scale(r.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(r.center() - QPointF(size.width() / 2, size.height() / 2), size), img);
            break;
        }
        case TReportItemKind::Text: {
            const int border = op.noBorder ? rbNone : it.border;
            if (border & rbLeft)
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (border & rbTop)
                p.drawLine(r.topLeft(), r.topRight());
            if (border & rbRight)
                p.drawLine(r.topRight(), r.bottomRight());
            if (border & rbBottom)
                p.drawLine(r.bottomLeft(), r.bottomRight());
            // Tested after the borders are drawn, so an empty cell still gets its ruling.
            if (op.text.isEmpty())
                break;
            // Uses the item's own border, not the one drawn, so text keeps its position when an
            // overprint leaves the border out.
            const double pad = it.border ? 0.8 * sx : 0;
            const QRectF inner = r.adjusted(pad, 0, -pad, 0);
            double size = it.fontSize > 0 ? it.fontSize : doc.page.fontSize;
            QFont font = FontOf(it, doc.page, size);
            // Text that may run over several lines is not shrunk, even when the item asks for it.
            const bool wrap = it.wrap || it.stretch;
            if (it.shrink && !wrap) {
                // A long single line is set smaller, down to 40 % of its size, rather than cut. Text width scales
                // with the font size, so one measurement at the item's size tells the size that fits.
                const double width = MetricsOf(font, p.device()).horizontalAdvance(op.text);
                if (width > inner.width() && width > 0) {
                    // The factor 0.97 leaves a little slack for widths that do not scale exactly.
                    // At size 10, a text 40 wide in a space of 30 gets 10 * 30 / 40 * 0.97 = 7.3;
                    // one 100 wide would get 2.9 and is held at 4.
                    size = std::max(size * 0.4, size * inner.width() / width * 0.97);
                    font.setPointSizeF(size);
                }
            }
            p.setFont(font);
            p.drawText(inner, int(AlignmentOf(it)) | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine), op.text);
            break;
        }
        }
    }
    p.restore();
}

QImage RenderReportPage(const TReportDocument &doc, int page, double dpi)
{
    const double dpm = dpi / 25.4;
    // Rounded to whole pixels: A4 at 96 dpi gives 794 x 1123. The minimum of 1 keeps the image
    // valid for QPainter.
    QImage img(std::max(1, int(doc.page.width * dpm + 0.5)), std::max(1, int(doc.page.height * dpm + 0.5)),
               QImage::Format_RGB32);
    // Font sizes are in points, which Qt converts with the image's resolution; without these two
    // values text would not scale along with the coordinates.
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    PaintReportPage(p, doc, page, dpm, dpm);
    return img;
}

bool WriteReportPdf(const TReportDocument &doc, const QString &fileName, const QString &title, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1：%2").arg(fileName, file.errorString());
        return false;
    }
    {
        // The writer lives in its own block so that it is gone before the file is committed.
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Senvara"));
        writer.setPageLayout(LayoutOf(doc.page));
        QPainter p;
        if (!p.begin(&writer)) {
            if (error)
                *error = QStringLiteral("无法生成 PDF 文件 %1").arg(fileName);
            // Discards the temporary file, so an existing file of that name stays as it was.
            file.cancelWriting();
            return false;
        }
        const double dpm = writer.resolution() / 25.4;
        for (int i = 0; i < doc.PageCount(); ++i) {
            if (i > 0)
                writer.newPage();
            PaintReportPage(p, doc, i, dpm, dpm);
        }
        p.end();
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1：%2").arg(fileName, file.errorString());
        return false;
    }
    return true;
}

bool PrintReportDocument(const TReportDocument &doc, QPrinter &printer, int fromPage, int toPage, QString *error)
{
    const int first = fromPage > 0 ? fromPage : 1;
    const int last = toPage > 0 ? std::min(toPage, doc.PageCount()) : doc.PageCount();
    printer.setFullPage(true);
    // Set before the painter begins, so that the first page already has the report's paper. With
    // full page on, the origin is the paper's corner and not that of the printable area.
    printer.setPageLayout(LayoutOf(doc.page));
    QPainter p;
    if (!p.begin(&printer)) {
        if (error)
            *error = QStringLiteral("打印机无法使用，打印没有进行");
        return false;
    }
    const double dpm = printer.resolution() / 25.4;
    for (int i = first; i <= last; ++i) {
        // A new page is requested before each page but the first, since begin has already opened
        // one.
        if (i > first && !printer.newPage()) {
            p.end();
            if (error)
                *error = QStringLiteral("打印机拒绝了第%1页").arg(i);
            return false;
        }
        PaintReportPage(p, doc, i - 1, dpm, dpm);
    }
    const bool ended = p.end();
    // A job can still fail after its pages were painted, so the result of end and the printer's
    // state both count.
    if (!ended || printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        if (error)
            *error = QStringLiteral("打印失败，打印机没有接受打印任务");
        return false;
    }
    return true;
}

} // namespace senvara::platform
