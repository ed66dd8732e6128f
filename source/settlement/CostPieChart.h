#pragma once
// A pie chart page of the cost forms: one slice per grid row whose figure is not 0, labelled with the row's text,
// the marks showing label and share; a click on a legend entry pulls that slice out and puts every other back.
#include <QChartView>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

class QPieSeries;
class QTabWidget;

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::settlement {

// The slices of a grid's top-level rows: the text of labelColumn and the figure of valueColumn, rows whose figure
// is 0 left out; none while the grid withholds valueColumn (a chart is nothing but the column's figures).
QList<std::pair<QString, double>> GridSlices(platform::TdxTreeList *grid, int labelColumn, int valueColumn);
// The same with the label a row gives.
QList<std::pair<QString, double>> GridSlices(platform::TdxTreeList *grid,
                                             const std::function<QString(const platform::TdxTreeListNode *)> &label,
                                             int valueColumn);

class TCostPieChart : public QChartView {
    Q_OBJECT
public:
    // The series titled seriesTitle; the legend on top.
    explicit TCostPieChart(const QString &seriesTitle, QWidget *parent = nullptr);

    // Empties the series and adds the slices (0 left out), in automatic colours.
    void Fill(const QList<std::pair<QString, double>> &slices);
    // Pulls the slice of that index out (and puts every other back).
    void Explode(int index);
    QPieSeries *Series() const { return m_series; }

private:
    QPieSeries *m_series = nullptr;
};

// A chart page: the tab's caption (the chart's title, trimmed) and the grid column it shows.
struct TPieChartPage {
    const char *caption;
    int column;
};
// Adds one chart page per entry to the tabs, each series titled seriesTitle.
QList<TCostPieChart *> AddPieChartPages(QTabWidget *tabs, const QList<TPieChartPage> &pages,
                                        const QString &seriesTitle);
// Offers the chart page of each entry (the charts AddPieChartPages made of them) while the grid shows its column:
// the page of a column the grid withholds is hidden and its chart emptied (the grid's page shown where it was on).
void OfferPieChartPages(QTabWidget *tabs, const QList<TCostPieChart *> &charts, const QList<TPieChartPage> &pages,
                        const platform::TdxTreeList *grid);

} // namespace senvara::settlement
