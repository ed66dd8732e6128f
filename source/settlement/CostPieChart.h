#pragma once
// A pie chart page of the cost forms: one slice per grid row whose figure is not 0, labelled with the row's text,
// the marks showing label and share; a click on a legend entry pulls that slice out and puts every other back.
#include <QChartView>
#include <QList>
#include <QString>
#include <utility>

class QPieSeries;

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::settlement {

// The slices of a grid's top-level rows: the text of labelColumn and the figure of valueColumn, rows whose figure
// is 0 left out.
QList<std::pair<QString, double>> GridSlices(platform::TdxTreeList *grid, int labelColumn, int valueColumn);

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

} // namespace senvara::settlement
