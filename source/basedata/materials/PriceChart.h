#pragma once
// The price curve of a material's supply history: supply price over supply date, one line for all rows or one
// per supplier, each point marked with its price and, on request, its supplier.
#include "basedata/materials/MatSupplyRelationMan.h"

#include <QChartView>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QGraphicsSimpleTextItem;
class QLineSeries;
class QDateTimeAxis;
class QValueAxis;

namespace senvara::materials {

// The mark of one point: the price (or a single blank without values), then "(" + supplier + ")" with
// suppliers; the supplier is that of the first row with this price on this day (empty when none).
QString PriceMarkText(double price, const QDate &day, bool showValue, bool showSupplier, const TSupplyRows &rows);

class TPriceChart : public QChartView {
    Q_OBJECT
public:
    explicit TPriceChart(QWidget *parent = nullptr);

    // Frees every line and draws the rows again: one line titled with the first row's supplier, or (bySupplier)
    // one per supplier name (trimmed) with the legend hidden. The left axis starts at 0.
    void Draw(const TSupplyRows &rows, bool bySupplier);
    void SetShowValues(bool on);
    void SetShowSuppliers(bool on);
    bool ShowValues() const { return m_showValues; }
    bool ShowSuppliers() const { return m_showSuppliers; }

    // "放大" 120 %, "缩小" 80 %, "还原"; the arrows move an axis by a tenth of its range ("←" and "↓" add,
    // "→" and "↑" subtract).
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();

    // The popup item "编辑": the chart editor (PriceChartEditDlg.h).
    QAction *actEdit = nullptr;
    // The marks placed again after the lines or the axes were edited (a hidden line's marks hidden too).
    void RefreshMarks() { PlaceMarks(); }

    QList<QLineSeries *> Lines() const { return m_lines; }
    // The marks as shown, line by line, point by point (tests read them).
    QStringList MarkTexts() const;
    QDateTimeAxis *AxisX() const { return m_axisX; }
    QValueAxis *AxisY() const { return m_axisY; }

private:
    void UpdateMarks();
    void PlaceMarks();
    void MoveAxisX(double tenths);
    void MoveAxisY(double tenths);

    TSupplyRows m_rows;
    QList<QLineSeries *> m_lines;
    QList<QGraphicsSimpleTextItem *> m_marks; // one per point, in the order of the lines' points
    QDateTimeAxis *m_axisX = nullptr;
    QValueAxis *m_axisY = nullptr;
    bool m_showValues = true;
    bool m_showSuppliers = false;
};

} // namespace senvara::materials
