/*
 * Plots supply prices over dates as Qt line series and lays its own text marks over the points.
 * Draw sorts the rows, builds the lines and sets both axes; UpdateMarks then creates one text per
 * point and PlaceMarks positions them. A change of the plot area or of an axis range runs
 * PlaceMarks alone, while a change of what the marks say needs UpdateMarks. Lines and marks are
 * matched by order only, so whatever changes the points must rebuild the marks.
 */
#include "basedata/materials/PriceChart.h"

#include "basedata/materials/PriceChartEditDlg.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"

#include <QAction>
#include <QDateTimeAxis>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <map>

namespace senvara::materials {

QString PriceMarkText(double price, const QDate &day, bool showValue, bool showSupplier, const TSupplyRows &rows)
{
    QString text =
        showValue ? platform::TdxTreeList::formatFloat(QStringLiteral("#,##0.###"), price) : QStringLiteral(" ");
    if (showSupplier) {
        QString supplier;
        const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
        // Compared by day, so the time of a supply is ignored. The exact price comparison works
        // because a point's y is the row's own double. Two suppliers with the same price on the
        // same day both get the name of the earlier row.
        for (const TSupplyRow &r : rows)
            if (r.Price == price && r.Date.date().toString(QStringLiteral("yyyy-MM-dd")) == dayText) {
                supplier = r.SupplyName;
                break;
            }
        text += QLatin1Char('(') + supplier + QLatin1Char(')');
    }
    return text;
}

TPriceChart::TPriceChart(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->setMargins(QMargins(4, 4, 4, 4));
    m_axisX = new QDateTimeAxis(chart());
    m_axisX->setFormat(QStringLiteral("yyyy-MM-dd"));
    m_axisY = new QValueAxis(chart());
    m_axisY->setMin(0);
    m_axisY->setLabelFormat(QStringLiteral("%g"));
    chart()->addAxis(m_axisX, Qt::AlignBottom);
    chart()->addAxis(m_axisY, Qt::AlignLeft);
    // Panning and zooming with the mouse stay off: the toolbar does both.
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    connect(chart(), &QChart::plotAreaChanged, this, [this] { PlaceMarks(); });
    connect(m_axisX, &QDateTimeAxis::rangeChanged, this, [this] { PlaceMarks(); });
    connect(m_axisY, &QValueAxis::rangeChanged, this, [this] { PlaceMarks(); });
    actEdit = new QAction(QStringLiteral("编辑"), this);
    addAction(actEdit);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(actEdit, &QAction::triggered, this, platform::Guarded([this] { EditPriceChart(this, this); }));
}

void TPriceChart::Draw(const TSupplyRows &rows, bool bySupplier)
{
    m_rows = rows;
    chart()->zoomReset();
    // This deletes the series, so the pointers in m_lines are dropped at once, before PlaceMarks
    // can walk them.
    chart()->removeAllSeries();
    m_lines.clear();
    if (bySupplier)
        chart()->legend()->setVisible(false);
    const auto newLine = [this](const QString &title) {
        auto *line = new QLineSeries(chart());
        line->setName(title);
        QPen pen = line->pen();
        pen.setWidth(1);
        line->setPen(pen);
        line->setPointsVisible(true);
        line->setMarkerSize(4);
        // The series must be in the chart before the axes are attached, since attachAxis refuses a
        // series the chart does not hold.
        chart()->addSeries(line);
        line->attachAxis(m_axisX);
        line->attachAxis(m_axisY);
        m_lines << line;
        return line;
    };
    // Points in date order, so each line runs from the oldest supply to the newest.
    TSupplyRows ordered = rows;
    // Stable, so rows with the same date keep the order they were passed in.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TSupplyRow &a, const TSupplyRow &b) { return a.Date < b.Date; });
    std::map<QString, QLineSeries *> bySupplierLines;
    QLineSeries *single = nullptr;
    for (const TSupplyRow &r : ordered) {
        if (!r.Date.isValid())
            continue;
        QLineSeries *line = nullptr;
        if (bySupplier) {
            const QString name = r.SupplyName.trimmed();
            auto it = bySupplierLines.find(name);
            line = it != bySupplierLines.end() ? it->second : (bySupplierLines[name] = newLine(name));
        } else {
            // The title comes from the first row as passed, not the oldest one, even if that row
            // has no valid date and is skipped. rows cannot be empty here, since ordered is its
            // copy.
            line = single ? single : (single = newLine(rows.first().SupplyName));
        }
        // QDateTimeAxis counts in milliseconds since the epoch, so x is given in that unit.
        line->append(double(r.Date.toMSecsSinceEpoch()), r.Price);
    }
    // The axes span the points; the price axis starts at 0.
    double maxPrice = 0;
    QDateTime first, last;
    for (const TSupplyRow &r : ordered) {
        if (!r.Date.isValid())
            continue;
        maxPrice = std::max(maxPrice, r.Price);
        if (!first.isValid() || r.Date < first)
            first = r.Date;
        if (!last.isValid() || r.Date > last)
            last = r.Date;
    }
    // Without a dated row the axis is centred on today, from yesterday to tomorrow.
    if (!first.isValid()) {
        first = QDate::currentDate().startOfDay();
        last = first;
    }
    // A day of margin on each side keeps the range from being empty when all supplies share one
    // date.
    m_axisX->setRange(first.addDays(-1), last.addDays(1));
    // The extra 15 % leaves room for marks above the highest point: a top price of 200 gives 230,
    // which applyNiceNumbers may then round. Without a positive price the axis runs to 1, so it
    // still has a height.
    m_axisY->setRange(0, maxPrice > 0 ? maxPrice * 1.15 : 1);
    m_axisY->applyNiceNumbers();
    UpdateMarks();
}

void TPriceChart::UpdateMarks()
{
    // Deleting an item also takes it out of the chart that is its parent.
    for (QGraphicsSimpleTextItem *m : m_marks)
        delete m;
    m_marks.clear();
    for (QLineSeries *line : m_lines)
        for (const QPointF &p : line->points()) {
            const QDate day = QDateTime::fromMSecsSinceEpoch(qint64(p.x())).date();
            auto *mark =
                new QGraphicsSimpleTextItem(PriceMarkText(p.y(), day, m_showValues, m_showSuppliers, m_rows), chart());
            mark->setBrush(line->color().darker(150));
            m_marks << mark;
        }
    PlaceMarks();
}

void TPriceChart::PlaceMarks()
{
    int i = 0;
    const QRectF area = chart()->plotArea();
    for (QLineSeries *line : m_lines) {
        int n = 0;
        for (const QPointF &p : line->points()) {
            // Draw sets the axes before it calls UpdateMarks, and rangeChanged can bring control
            // here with the marks of the previous drawing. There may be fewer of them than new
            // points.
            if (i >= m_marks.size())
                return;
            QGraphicsSimpleTextItem *mark = m_marks[i++];
            // The position is in the chart's coordinates, and the marks are the chart's children,
            // so it serves for setPos unchanged.
            const QPointF at = chart()->mapToPosition(p, line);
            // The inner max matters when a mark is wider than the plot: std::clamp needs its upper
            // bound not below the lower one. Such a mark starts at the left edge.
            const QRectF box = mark->boundingRect();
            // Marks of neighbouring points alternate above and below the line, and stay inside the plot.
            const double x =
                std::clamp(at.x() - box.width() / 2, area.left(), std::max(area.left(), area.right() - box.width()));
            const double y = n++ % 2 == 0 ? at.y() - box.height() - 4 : at.y() + 4;
            mark->setPos(x, y);
            // The point decides, not the mark: once panning or zooming takes the point out of the
            // plot, its mark goes too.
            mark->setVisible(line->isVisible() && area.contains(at));
        }
    }
}

QStringList TPriceChart::MarkTexts() const
{
    QStringList texts;
    for (const QGraphicsSimpleTextItem *m : m_marks)
        texts << m->text();
    return texts;
}

void TPriceChart::SetShowValues(bool on)
{
    m_showValues = on;
    UpdateMarks();
}

void TPriceChart::SetShowSuppliers(bool on)
{
    m_showSuppliers = on;
    UpdateMarks();
}

void TPriceChart::ZoomIn()
{
    chart()->zoom(1.2);
}

void TPriceChart::ZoomOut()
{
    // Not the exact inverse of ZoomIn: one step in and one out leave a scale of 1.2 × 0.8 = 0.96.
    chart()->zoom(0.8);
}

void TPriceChart::ZoomReset()
{
    chart()->zoomReset();
}

void TPriceChart::MoveAxisX(double tenths)
{
    const qint64 a = m_axisX->min().toMSecsSinceEpoch(), b = m_axisX->max().toMSecsSinceEpoch();
    // Both ends move by the same step, so the span stays: with 30 days shown, tenths = 1 moves the
    // range 3 days later and -1 moves it 3 days earlier.
    const qint64 step = qint64(double(b - a) * tenths / 10.0);
    m_axisX->setRange(QDateTime::fromMSecsSinceEpoch(a + step), QDateTime::fromMSecsSinceEpoch(b + step));
}

void TPriceChart::MoveAxisY(double tenths)
{
    // A range of 0 to 230 with tenths = 1 becomes 23 to 253.
    const double step = (m_axisY->max() - m_axisY->min()) * tenths / 10.0;
    m_axisY->setRange(m_axisY->min() + step, m_axisY->max() + step);
}

void TPriceChart::MoveLeft()
{
    // The visible range moves to later dates, so the curve itself slides left.
    MoveAxisX(1);
}

void TPriceChart::MoveRight()
{
    MoveAxisX(-1);
}

void TPriceChart::MoveDown()
{
    // The visible range moves to higher prices, so the curve slides down.
    MoveAxisY(1);
}

void TPriceChart::MoveUp()
{
    MoveAxisY(-1);
}

} // namespace senvara::materials
