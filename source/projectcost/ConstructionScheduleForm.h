#pragma once
// "施工进度计划": the schedule chart of the open project's labour items in a modal window, with the toolbar that
// zooms and scrolls it. It reads the items and changes nothing.
#include "projectcost/ScheduleChart.h"

#include <QDialog>

class QAction;
class QToolBar;

namespace senvara::projectcost {

class TConstructionScheduleForm : public QDialog {
    Q_OBJECT
public:
    explicit TConstructionScheduleForm(QWidget *parent = nullptr);

    // Draws the items, in the order given (see TScheduleChart::LoadSchedule).
    void LoadSchedule(const TScheduleItems &items, const QDate &today = QDate::currentDate());

    TScheduleChart *ScheduleChart() const { return m_chart; }

private:
    QToolBar *tbSchedule = nullptr;
    QAction *btnZoomBig = nullptr;
    QAction *btnZoomSmall = nullptr;
    QAction *btnZoom = nullptr;
    QAction *btnLeftMove = nullptr;
    QAction *btnRightMove = nullptr;
    QAction *btnUpMove = nullptr;
    QAction *btnDownMove = nullptr;
    TScheduleChart *m_chart = nullptr;
};

} // namespace senvara::projectcost
