#pragma once
// "图表编辑", opened by the price chart's popup item "编辑": the chart's title, whether the legend shows, the range of
// the price axis and, line by line, its title and whether it is drawn. 确定 applies them to the chart (until it is
// drawn again), 取消 leaves it as it was.
#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace senvara::materials {

class TPriceChart;

class TPriceChartEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPriceChartEditDlg(TPriceChart *chart, QWidget *parent = nullptr);

    QLineEdit *edtTitle = nullptr;
    QCheckBox *chkLegend = nullptr;
    QDoubleSpinBox *edtMin = nullptr;
    QDoubleSpinBox *edtMax = nullptr;
    // one row per line: 名称 (editable) and 显示 (a check)
    QTableWidget *tlLines = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void OkClick();

    TPriceChart *m_chart;
};

// Runs the editor over the chart; true when 确定 applied its settings.
bool EditPriceChart(TPriceChart *chart, QWidget *parent);

} // namespace senvara::materials
