#pragma once
// The construction schedule as a Gantt chart: per labour item a white bar for its planned span, a grey bar from
// its start to today and a red bar for the share of its quantity the work records completed, all drawn against
// a date axis on top; the item names label the rows of the left axis, the first item at the top.
#include <QChartView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractAxis;
class QAreaSeries;
class QCategoryAxis;
class QDateTimeAxis;

namespace senvara::projectcost {

// One item of the chart, as the labour tables and the progress query give it.
struct TScheduleItem {
    QString ItemName;
    QDateTime BeginDate;
    QDateTime EndDate;
    double Quantity = 0;     // planned quantity of work
    double CompletedQty = 0; // sum of the work records with a quantity above 0
};
using TScheduleItems = QList<TScheduleItem>;

// A span of one bar on the date axis.
struct TScheduleSpan {
    QDateTime Start;
    QDateTime End;
    bool operator==(const TScheduleSpan &) const = default;
};

// The three bars of an item seen on `today`:
// - total: start to expected end;
// - plan: start to today, of no length while the item has not started (never drawn backwards);
// - actual: from the start over the completed share of the planned span (completed ÷ quantity, at most the
//   whole span); of no length without a positive quantity or without completed work.
struct TScheduleSpans {
    TScheduleSpan Total;
    TScheduleSpan Plan;
    TScheduleSpan Actual;
};
TScheduleSpans ScheduleSpans(const TScheduleItem &item, const QDate &today);

// The three series of the chart, in legend order.
enum class TScheduleSeries { Total = 0, Plan = 1, Actual = 2 };

// One drawn bar: its series, its row (the number of bars its series held before it) and its span.
struct TScheduleBar {
    TScheduleSeries Series = TScheduleSeries::Total;
    int Row = 0;
    QString ItemName;
    TScheduleSpan Span;
    QAreaSeries *Area = nullptr;
};

class TScheduleChart : public QChartView {
    Q_OBJECT
public:
    explicit TScheduleChart(QWidget *parent = nullptr);

    // Removes every bar and draws the items in the order given, each with its total, plan and actual bar; the
    // axes then span every bar and today with a day to spare. No items: an empty chart around today.
    void LoadSchedule(const TScheduleItems &items, const QDate &today = QDate::currentDate());
    void AddTotalBar(const QString &name, const QDateTime &start, const QDateTime &end);
    void AddPlanBar(const QString &name, const QDateTime &start, const QDateTime &end);
    void AddActualBar(const QString &name, const QDateTime &start, const QDateTime &end);

    // "放大" (120 %) and "缩小" (80 %) scale both axes about their centres; "恢复" brings back the ranges of the
    // last load, also after scrolling.
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    // Moves an axis by percent of its range: d = (max − min) × percent ÷ 100, new range min + d to max + d.
    void ScrollAxis(QAbstractAxis *axis, double percent);
    // The date axis ("左移" 10, "右移" −10) and the row axis ("上移" 10, "下移" −10).
    void ScrollHorizontal(double percent);
    void ScrollVertical(double percent);

    const QList<TScheduleBar> &Bars() const { return m_bars; }
    // The bar's rectangle in the chart's scene, as drawn.
    QRectF BarRect(const TScheduleBar &bar) const;
    // The row labels of the left axis, top row first.
    QStringList RowLabels() const;
    // The legend's entries as shown.
    QStringList LegendTexts() const;
    QDateTimeAxis *DateAxis() const { return m_axisDate; }
    QCategoryAxis *RowAxis() const { return m_axisRow; }

private:
    void AddBar(TScheduleSeries series, const QString &name, const QDateTime &start, const QDateTime &end);
    void ScaleAxes(double factor);
    void SetRowLabels();

    QDateTimeAxis *m_axisDate = nullptr;
    QCategoryAxis *m_axisRow = nullptr;
    QAreaSeries *m_legend[3] = {}; // one empty series per group, carrying its legend entry
    QList<TScheduleBar> m_bars;
    int m_rows[3] = {};
    bool m_loading = false; // the row labels are set once the load is done
    QDateTime m_loadedMin, m_loadedMax;
    double m_loadedRowMin = -0.5, m_loadedRowMax = 0.5;
};

} // namespace senvara::projectcost
