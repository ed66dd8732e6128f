/*
 * Draws a Gantt chart in which an item takes one row, with three bars of different thickness lying
 * over each other. ScheduleSpans turns an item into dates, LoadSchedule draws them through AddBar
 * and remembers the axis ranges that fit, and zooming and scrolling then move only the axes. Rows
 * are counted per series, so the bars of one item share a row only while each series gets one bar
 * per item. Row r is centred on the value r and reaches half a unit to either side.
 */
#include "projectcost/ScheduleChart.h"

#include <QAreaSeries>
#include <QBrush>
#include <QCategoryAxis>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace senvara::projectcost {

namespace {

// Per series: legend caption, fill, outline and the bar's height in rows (the thinner bars lie inside the
// wider one at the same row).
struct TSeriesLook {
    const char *caption;
    QColor fill;
    QColor outline;
    double height;
};
const TSeriesLook &Look(TScheduleSeries series)
{
    // The entries stand in the order of the TScheduleSeries values, which index the array. A
    // height of 0.6 reaches 0.3 to either side of the row's centre and leaves 0.4 free before the
    // next row's bar.
    static const TSeriesLook looks[3] = {
        {"计划工期", QColor(255, 255, 255), QColor(64, 64, 64), 0.6},
        {"计划进度", QColor(128, 128, 128), QColor(96, 96, 96), 0.4},
        {"实际进度", QColor(255, 0, 0), QColor(192, 0, 0), 0.2},
    };
    return looks[int(series)];
}

// Category labels must differ; equal item names get invisible zero-width spaces appended.
const QChar kLabelPad(0x200B);

double Ms(const QDateTime &t)
{
    return double(t.toMSecsSinceEpoch());
}

} // namespace

TScheduleSpans ScheduleSpans(const TScheduleItem &item, const QDate &today)
{
    TScheduleSpans s;
    const QDateTime begin = item.BeginDate;
    s.Total = {begin, item.EndDate};
    const QDateTime todayStart = today.startOfDay();
    s.Plan = {begin, std::max(begin, todayStart)};
    // The share stays 0 unless both quantities are positive, which also keeps the division from
    // meeting a zero quantity.
    double share = 0;
    if (item.Quantity > 0 && item.CompletedQty > 0)
        share = std::min(1.0, item.CompletedQty / item.Quantity);
    const qint64 span = begin.msecsTo(item.EndDate);
    // With 30 of 120 units done the share is 0.25, so a planned span of 10 days gives a bar of 2.5
    // days.
    s.Actual = {begin, begin.addMSecs(qint64(std::llround(double(span) * share)))};
    return s;
}

TScheduleChart::TScheduleChart(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    // Zooming and panning with the mouse stay off: the toolbar does both.
    setRubberBand(QChartView::NoRubberBand);
    setDragMode(QGraphicsView::NoDrag);
    chart()->setTitle(QStringLiteral("施工进度计划"));
    chart()->setMargins(QMargins(4, 4, 4, 4));
    chart()->legend()->setAlignment(Qt::AlignBottom);

    m_axisDate = new QDateTimeAxis(chart());
    m_axisDate->setFormat(QStringLiteral("yyyy-MM-dd"));
    m_axisDate->setTickCount(7);
    chart()->addAxis(m_axisDate, Qt::AlignTop);
    m_axisRow = new QCategoryAxis(chart());
    m_axisRow->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    m_axisRow->setReverse(true); // the first item at the top
    chart()->addAxis(m_axisRow, Qt::AlignLeft);

    for (int i = 0; i < 3; ++i) {
        const TSeriesLook &look = Look(TScheduleSeries(i));
        // An area series needs an upper line even when it has nothing to draw, so it gets one
        // without points.
        auto *area = new QAreaSeries(new QLineSeries(chart()));
        area->setName(QString::fromUtf8(look.caption));
        area->setBrush(look.fill);
        area->setPen(QPen(look.outline, 1));
        // The series must belong to the chart before axes can be attached to it.
        chart()->addSeries(area);
        area->attachAxis(m_axisDate);
        area->attachAxis(m_axisRow);
        m_legend[i] = area;
    }
    // Loading nothing gives both axes a range at once, from yesterday to tomorrow and one row
    // high, so ZoomReset has something to return to.
    LoadSchedule({});
}

void TScheduleChart::LoadSchedule(const TScheduleItems &items, const QDate &today)
{
    // removeSeries hands ownership back to the caller, so the area is deleted here. The three
    // legend series are not in m_bars and stay.
    for (const TScheduleBar &bar : m_bars) {
        chart()->removeSeries(bar.Area);
        delete bar.Area;
    }
    m_bars.clear();
    // The counters go back to 0 so that the first item takes the top row again.
    std::fill(std::begin(m_rows), std::end(m_rows), 0);
    // Without this flag AddBar would rebuild the labels after every bar, 300 times for 100 items.
    m_loading = true;
    for (const TScheduleItem &item : items) {
        const TScheduleSpans spans = ScheduleSpans(item, today);
        AddTotalBar(item.ItemName, spans.Total.Start, spans.Total.End);
        AddPlanBar(item.ItemName, spans.Plan.Start, spans.Plan.End);
        AddActualBar(item.ItemName, spans.Actual.Start, spans.Actual.End);
    }
    m_loading = false;
    SetRowLabels();

    // The date axis spans every bar and today, a day to spare on each side.
    QDateTime first = today.startOfDay(), last = first;
    // A bar end without a valid date takes no part in the range.
    for (const TScheduleBar &bar : m_bars)
        for (const QDateTime &t : {bar.Span.Start, bar.Span.End})
            if (t.isValid()) {
                first = std::min(first, t);
                last = std::max(last, t);
            }
    m_loadedMin = first.addDays(-1);
    m_loadedMax = last.addDays(1);
    m_loadedRowMin = -0.5;
    // Four rows span -0.5 to 3.5. An empty chart is given the height of one row, because its range
    // would otherwise run from -0.5 to -0.5.
    m_loadedRowMax = std::max(1, *std::max_element(std::begin(m_rows), std::end(m_rows))) - 0.5;
    ZoomReset();
}

void TScheduleChart::AddTotalBar(const QString &name, const QDateTime &start, const QDateTime &end)
{
    AddBar(TScheduleSeries::Total, name, start, end);
}

void TScheduleChart::AddPlanBar(const QString &name, const QDateTime &start, const QDateTime &end)
{
    AddBar(TScheduleSeries::Plan, name, start, end);
}

void TScheduleChart::AddActualBar(const QString &name, const QDateTime &start, const QDateTime &end)
{
    AddBar(TScheduleSeries::Actual, name, start, end);
}

void TScheduleChart::AddBar(TScheduleSeries series, const QString &name, const QDateTime &start, const QDateTime &end)
{
    const TSeriesLook &look = Look(series);
    TScheduleBar bar;
    bar.Series = series;
    // The bar takes the next row of its own series: the second plan bar lands on row 1, whatever
    // the other series hold.
    bar.Row = m_rows[int(series)]++;
    bar.ItemName = name;
    bar.Span = {start, end};
    const double half = look.height / 2;
    auto *upper = new QLineSeries(chart());
    auto *lower = new QLineSeries(chart());
    // The row axis runs downwards, so the smaller value is the top edge: a total bar on row 2
    // reaches from 1.7 to 2.3.
    upper->append(Ms(start), bar.Row - half);
    upper->append(Ms(end), bar.Row - half);
    lower->append(Ms(start), bar.Row + half);
    lower->append(Ms(end), bar.Row + half);
    bar.Area = new QAreaSeries(upper, lower);
    bar.Area->setName(name);
    bar.Area->setBrush(look.fill);
    bar.Area->setPen(QPen(look.outline, 1));
    chart()->addSeries(bar.Area);
    bar.Area->attachAxis(m_axisDate);
    bar.Area->attachAxis(m_axisRow);
    // The legend lists the three groups only (their own empty series), not every bar.
    for (QLegendMarker *marker : chart()->legend()->markers(bar.Area))
        marker->setVisible(false);
    m_bars << bar;
    // A bar added outside a load has to refresh the labels itself.
    if (!m_loading)
        SetRowLabels();
}

void TScheduleChart::SetRowLabels()
{
    // The loop runs over a copy of the labels, so removing them from the axis does not disturb it.
    for (const QString &label : m_axisRow->categoriesLabels())
        m_axisRow->remove(label);
    const int rows = *std::max_element(std::begin(m_rows), std::end(m_rows));
    QStringList names(rows);
    // A null entry marks a row that has no name yet. The first bar on the row names it, and a null
    // item name is stored as an empty one so that a later bar cannot replace it.
    for (const TScheduleBar &bar : m_bars)
        if (names[bar.Row].isNull())
            names[bar.Row] = bar.ItemName.isNull() ? QStringLiteral("") : bar.ItemName;
    // Categories are given by their upper ends. Starting at -0.5 and ending row r at r + 0.5
    // centres each label on its bars.
    m_axisRow->setStartValue(-0.5);
    QStringList used;
    for (int r = 0; r < rows; ++r) {
        QString label = names[r];
        // Three items with the same name get none, one and two pads, since the axis ignores a
        // label it already has.
        while (used.contains(label))
            label += kLabelPad;
        used << label;
        m_axisRow->append(label, r + 0.5);
    }
}

QStringList TScheduleChart::RowLabels() const
{
    QStringList labels = m_axisRow->categoriesLabels();
    // The pads come off again, so items with equal names read as equal here.
    for (QString &label : labels)
        label.remove(kLabelPad);
    return labels;
}

QStringList TScheduleChart::LegendTexts() const
{
    QStringList texts;
    // AddBar hid the markers of the bars, which leaves the captions of the three groups.
    for (QLegendMarker *marker : chart()->legend()->markers())
        if (marker->isVisible())
            texts << marker->label();
    return texts;
}

QRectF TScheduleChart::BarRect(const TScheduleBar &bar) const
{
    const double half = Look(bar.Series).height / 2;
    const QPointF a = chart()->mapToPosition(QPointF(Ms(bar.Span.Start), bar.Row - half), bar.Area);
    const QPointF b = chart()->mapToPosition(QPointF(Ms(bar.Span.End), bar.Row + half), bar.Area);
    // Normalizing keeps width and height from being negative, whichever way the axes run.
    return QRectF(a, b).normalized();
}

void TScheduleChart::ZoomIn()
{
    ScaleAxes(1.2);
}

void TScheduleChart::ZoomOut()
{
    // The range grows to 1 / 0.8 = 1.25 times its size. One step in and one step out therefore
    // leave it about 4 % wider, and ZoomReset is the exact way back.
    ScaleAxes(0.8);
}

void TScheduleChart::ZoomReset()
{
    m_axisDate->setRange(m_loadedMin, m_loadedMax);
    m_axisRow->setRange(m_loadedRowMin, m_loadedRowMax);
}

void TScheduleChart::ScaleAxes(double factor)
{
    const qint64 a = m_axisDate->min().toMSecsSinceEpoch(), b = m_axisDate->max().toMSecsSinceEpoch();
    // The factor divides the range: 12 days at 1.2 become 10 days, 5 on each side of the same
    // middle.
    const qint64 mid = a + (b - a) / 2, half = qint64(std::llround(double(b - a) / 2 / factor));
    m_axisDate->setRange(QDateTime::fromMSecsSinceEpoch(mid - half), QDateTime::fromMSecsSinceEpoch(mid + half));
    const double lo = m_axisRow->min(), hi = m_axisRow->max();
    const double centre = (lo + hi) / 2, rowHalf = (hi - lo) / 2 / factor;
    m_axisRow->setRange(centre - rowHalf, centre + rowHalf);
}

void TScheduleChart::ScrollAxis(QAbstractAxis *axis, double percent)
{
    if (auto *dates = qobject_cast<QDateTimeAxis *>(axis)) {
        const qint64 a = dates->min().toMSecsSinceEpoch(), b = dates->max().toMSecsSinceEpoch();
        const qint64 d = qint64(std::llround(double(b - a) * percent / 100));
        dates->setRange(QDateTime::fromMSecsSinceEpoch(a + d), QDateTime::fromMSecsSinceEpoch(b + d));
    } else if (auto *values = qobject_cast<QValueAxis *>(axis)) {
        // QCategoryAxis is a QValueAxis, so the row axis comes through here. Rows -0.5 to 9.5
        // moved by 10 percent become 0.5 to 10.5.
        const double d = (values->max() - values->min()) * percent / 100;
        values->setRange(values->min() + d, values->max() + d);
    }
}

void TScheduleChart::ScrollHorizontal(double percent)
{
    ScrollAxis(m_axisDate, percent);
}

void TScheduleChart::ScrollVertical(double percent)
{
    ScrollAxis(m_axisRow, percent);
}

} // namespace senvara::projectcost
