/*
 * Builds a dialog with a text-only toolbar above a schedule chart and turns each toolbar action
 * into one call on that chart. The dialog keeps no schedule data: LoadSchedule hands the items and
 * the reference day straight to the chart, and zooming or scrolling goes to the chart as well. The
 * constructor creates the chart, so LoadSchedule can be called as soon as the dialog exists.
 */
#include "projectcost/ConstructionScheduleForm.h"

#include "platform/core/UiGuard.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace senvara::projectcost {

using platform::Guarded;

TConstructionScheduleForm::TConstructionScheduleForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TConstructionScheduleForm"));
    setWindowTitle(QStringLiteral("施工进度计划"));
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbSchedule = new QToolBar(this);
    tbSchedule->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnZoomBig = tbSchedule->addAction(QStringLiteral("放大"));
    btnZoomSmall = tbSchedule->addAction(QStringLiteral("缩小"));
    btnZoom = tbSchedule->addAction(QStringLiteral("恢复"));
    tbSchedule->addSeparator();
    btnLeftMove = tbSchedule->addAction(QStringLiteral("左移"));
    btnRightMove = tbSchedule->addAction(QStringLiteral("右移"));
    tbSchedule->addSeparator();
    btnUpMove = tbSchedule->addAction(QStringLiteral("上移"));
    btnDownMove = tbSchedule->addAction(QStringLiteral("下移"));
    layout->addWidget(tbSchedule);
    m_chart = new TScheduleChart(this);
    m_chart->setObjectName(QStringLiteral("ScheduleChart"));
    // The stretch of 1 gives the chart the height that the toolbar leaves, also when the window is
    // resized.
    layout->addWidget(m_chart, 1);

    connect(btnZoomBig, &QAction::triggered, this, Guarded([this] { m_chart->ZoomIn(); }));
    connect(btnZoomSmall, &QAction::triggered, this, Guarded([this] { m_chart->ZoomOut(); }));
    connect(btnZoom, &QAction::triggered, this, Guarded([this] { m_chart->ZoomReset(); }));
    // Opposite buttons pass the same step with opposite signs, +10 for 左移 and 上移, -10 for 右移 and
    // 下移, so a pair must be changed together.
    connect(btnLeftMove, &QAction::triggered, this, Guarded([this] { m_chart->ScrollHorizontal(10); }));
    connect(btnRightMove, &QAction::triggered, this, Guarded([this] { m_chart->ScrollHorizontal(-10); }));
    connect(btnUpMove, &QAction::triggered, this, Guarded([this] { m_chart->ScrollVertical(10); }));
    connect(btnDownMove, &QAction::triggered, this, Guarded([this] { m_chart->ScrollVertical(-10); }));
}

void TConstructionScheduleForm::LoadSchedule(const TScheduleItems &items, const QDate &today)
{
    m_chart->LoadSchedule(items, today);
}

} // namespace senvara::projectcost
