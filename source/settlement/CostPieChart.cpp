/*
 * Turns the figures of a grid column into pie slices and shows them on chart pages. GridSlices
 * reads the top-level rows into label and value pairs, the form in which TCostPieChart::Fill takes
 * them. Charts and pages are matched by position alone, so OfferPieChartPages needs both lists in
 * the order AddPieChartPages used. A withheld column yields no slices and has its page hidden, so
 * both steps must follow a change of rights.
 */
#include "settlement/CostPieChart.h"

#include "platform/grid/TreeList.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QTabWidget>

using namespace senvara::platform;

namespace senvara::settlement {

QList<std::pair<QString, double>> GridSlices(TdxTreeList *grid, int labelColumn, int valueColumn)
{
    return GridSlices(
        grid, [labelColumn](const TdxTreeListNode *node) { return node->text(labelColumn).trimmed(); }, valueColumn);
}

QList<std::pair<QString, double>>
GridSlices(TdxTreeList *grid, const std::function<QString(const TdxTreeListNode *)> &label, int valueColumn)
{
    QList<std::pair<QString, double>> slices;
    // The index is checked before the column is asked for, so a column of -1 gives an empty list.
    if (!grid || valueColumn < 0 || valueColumn >= grid->columnCount() || grid->column(valueColumn)->isWithheld())
        return slices;
    for (int i = 0; i < grid->count(); ++i) {
        const TdxTreeListNode *node = grid->item(i);
        const double value = node->number(valueColumn);
        if (value != 0)
            slices.append({label(node), value});
    }
    return slices;
}

QList<TCostPieChart *> AddPieChartPages(QTabWidget *tabs, const QList<TPieChartPage> &pages, const QString &seriesTitle)
{
    QList<TCostPieChart *> charts;
    for (const TPieChartPage &page : pages) {
        auto *chart = new TCostPieChart(seriesTitle, tabs);
        chart->chart()->setTitle(QString::fromUtf8(page.caption).trimmed());
        charts << chart;
        tabs->addTab(chart, QString::fromUtf8(page.caption));
    }
    return charts;
}

void OfferPieChartPages(QTabWidget *tabs, const QList<TCostPieChart *> &charts, const QList<TPieChartPage> &pages,
                        const TdxTreeList *grid)
{
    for (int i = 0; i < charts.size() && i < pages.size(); ++i) {
        const int column = pages[i].column;
        const bool shown = grid && column >= 0 && column < grid->columnCount() && !grid->column(column)->isWithheld();
        const int tab = tabs->indexOf(charts[i]);
        if (tab < 0)
            continue;
        if (!shown) {
            // Showing the column again brings back only the tab; the chart stays empty until Fill
            // runs again.
            charts[i]->Fill({});
            if (tabs->currentIndex() == tab)
                tabs->setCurrentIndex(0);
        }
        tabs->setTabVisible(tab, shown);
    }
}

TCostPieChart::TCostPieChart(const QString &seriesTitle, QWidget *parent) : QChartView(parent)
{
    auto *chart = new QChart;
    m_series = new QPieSeries(chart);
    m_series->setName(seriesTitle);
    chart->addSeries(m_series);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->setAnimationOptions(QChart::NoAnimation);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
}

void TCostPieChart::Fill(const QList<std::pair<QString, double>> &slices)
{
    m_series->clear();
    for (const auto &[label, value] : slices) {
        if (value == 0)
            continue;
        // The share cannot go into the label yet: it depends on the slices present, so of 30 and
        // 10 the first would read 100% here and reads 75.00% only once both are in.
        QPieSlice *slice = m_series->append(label, value);
        slice->setLabelVisible(true);
    }
    // the marks: the label and its share of the whole
    for (QPieSlice *slice : m_series->slices())
        slice->setLabel(QStringLiteral("%1 %2%").arg(slice->label()).arg(slice->percentage() * 100, 0, 'f', 2));
    // The markers belong to the slices just added, so their clicks have to be connected anew on
    // each fill.
    const QList<QLegendMarker *> markers = chart()->legend()->markers(m_series);
    for (int i = 0; i < markers.size(); ++i)
        connect(markers[i], &QLegendMarker::clicked, this, [this, i] { Explode(i); });
}

void TCostPieChart::Explode(int index)
{
    const QList<QPieSlice *> slices = m_series->slices();
    for (int i = 0; i < slices.size(); ++i) {
        // An index outside the slices, such as -1, matches none and so puts them all back.
        slices[i]->setExploded(i == index);
        slices[i]->setExplodeDistanceFactor(i == index ? 0.2 : 0);
    }
}

} // namespace senvara::settlement
