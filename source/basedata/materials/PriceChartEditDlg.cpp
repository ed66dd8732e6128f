/*
 * Edits a price chart through a modal form. The constructor copies the chart's present state into
 * the widgets, and nothing is written back until OkClick has checked the price range and applies
 * everything together. Table row i stands for line i of the chart's Lines(), so both must keep the
 * same order while the dialog is open. The dialog holds a plain pointer to the chart, which must
 * outlive it.
 */
#include "basedata/materials/PriceChartEditDlg.h"

#include "basedata/materials/PriceChart.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/ModalRunner.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <limits>

namespace senvara::materials {

TPriceChartEditDlg::TPriceChartEditDlg(TPriceChart *chart, QWidget *parent) : QDialog(parent), m_chart(chart)
{
    setObjectName(QStringLiteral("TPriceChartEditDlg"));
    setWindowTitle(QStringLiteral("图表编辑"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edtTitle = new QLineEdit(chart->chart()->title(), this);
    form->addRow(QStringLiteral("图表标题："), edtTitle);
    chkLegend = new QCheckBox(QStringLiteral("显示图例"), this);
    chkLegend->setChecked(chart->chart()->legend()->isVisible());
    form->addRow(QString(), chkLegend);
    const auto spin = [this](double value) {
        auto *s = new QDoubleSpinBox(this);
        s->setDecimals(4);
        // Decimals and range are set before the value, because setValue rounds and clips to what
        // is in force. With the defaults of two decimals and 0 to 99.99, an axis end of 230.5
        // would show as 99.99.
        s->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        s->setValue(value);
        return s;
    };
    edtMin = spin(chart->AxisY()->min());
    edtMax = spin(chart->AxisY()->max());
    form->addRow(QStringLiteral("价格轴最小值："), edtMin);
    form->addRow(QStringLiteral("价格轴最大值："), edtMax);
    layout->addLayout(form);

    const QList<QLineSeries *> lines = chart->Lines();
    tlLines = new QTableWidget(int(lines.size()), 2, this);
    tlLines->setObjectName(QStringLiteral("tlLines"));
    tlLines->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("显示")});
    tlLines->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tlLines->verticalHeader()->setVisible(false);
    for (int i = 0; i < lines.size(); ++i) {
        tlLines->setItem(i, 0, new QTableWidgetItem(lines[i]->name()));
        auto *shown = new QTableWidgetItem;
        // Without the editable flag this cell takes only a check; the name cell keeps the default
        // flags and can be typed in.
        shown->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        shown->setCheckState(lines[i]->isVisible() ? Qt::Checked : Qt::Unchecked);
        tlLines->setItem(i, 1, shown);
    }
    layout->addWidget(tlLines, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Not connected to accept directly, since OkClick may refuse the input and keep the dialog
    // open.
    connect(btnOK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 360);
}

void TPriceChartEditDlg::OkClick()
{
    // an empty range would draw nothing: the dialog stays open to be corrected
    if (edtMax->value() <= edtMin->value()) {
        platform::HintBox(QStringLiteral("价格轴最大值必须大于最小值！"));
        return;
    }
    m_chart->chart()->setTitle(edtTitle->text().trimmed());
    m_chart->chart()->legend()->setVisible(chkLegend->isChecked());
    const QList<QLineSeries *> lines = m_chart->Lines();
    // Bounded by both counts, so neither a line without a row nor a row without a line is touched.
    for (int i = 0; i < lines.size() && i < tlLines->rowCount(); ++i) {
        // Renames the line only. The supplier in a mark comes from the supply rows and stays as it
        // was.
        lines[i]->setName(tlLines->item(i, 0)->text().trimmed());
        lines[i]->setVisible(tlLines->item(i, 1)->checkState() == Qt::Checked);
    }
    m_chart->AxisY()->setRange(edtMin->value(), edtMax->value());
    // Needed even after setRange: if the range is unchanged no rangeChanged arrives, and the marks
    // of a line just hidden or shown would keep their old visibility.
    m_chart->RefreshMarks();
    accept();
}

bool EditPriceChart(TPriceChart *chart, QWidget *parent)
{
    // Without a chart there is nothing to read, as the constructor uses the pointer at once.
    if (!chart)
        return false;
    TPriceChartEditDlg dlg(chart, parent);
    return platform::RunModal(dlg) == QDialog::Accepted;
}

} // namespace senvara::materials
