// The schedule chart: the spans of an item's three bars, the bars as the widget draws them, and the toolbar's
// zoom and scroll.
#include "projectcost/ScheduleChart.h"

#include "projectcost/ConstructionScheduleForm.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QDateTimeAxis>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace senvara::projectcost;

namespace {

const QDate kToday(2026, 6, 5);

QDateTime Day(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

TScheduleItem Item(const QString &name, const QDateTime &begin, const QDateTime &end, double qty, double done)
{
    return {name, begin, end, qty, done};
}

struct SpanCase {
    const char *what;
    TScheduleItem item;
    TScheduleSpan total, plan, actual;
};

TEST(ScheduleSpans, BarsOfAnItemSeenToday)
{
    const SpanCase cases[] = {
        {"running, 80 of 200 done: the red bar covers 40 % of the nine planned days",
         Item("土方", Day(6, 1), Day(6, 10), 200, 80),
         {Day(6, 1), Day(6, 10)},
         {Day(6, 1), Day(6, 5)},
         {Day(6, 1), Day(6, 4, 14, 24)}},
        {"starts after today: grey and red bars of no length at the start, not back to today",
         Item("砌筑", Day(6, 8), Day(6, 12), 50, 0),
         {Day(6, 8), Day(6, 12)},
         {Day(6, 8), Day(6, 8)},
         {Day(6, 8), Day(6, 8)}},
        {"start and expected end on one day: a white bar of no length, and so the red bar",
         Item("放线", Day(6, 3), Day(6, 3), 100, 50),
         {Day(6, 3), Day(6, 3)},
         {Day(6, 3), Day(6, 5)},
         {Day(6, 3), Day(6, 3)}},
        {"more done than planned: the red bar stops at the expected end",
         Item("抹灰", Day(5, 1), Day(5, 11), 200, 300),
         {Day(5, 1), Day(5, 11)},
         {Day(5, 1), Day(6, 5)},
         {Day(5, 1), Day(5, 11)}},
        {"quantity 0: no share can be told, the red bar has no length",
         Item("杂工", Day(6, 1), Day(6, 9), 0, 20),
         {Day(6, 1), Day(6, 9)},
         {Day(6, 1), Day(6, 5)},
         {Day(6, 1), Day(6, 1)}},
        {"negative quantity (the dialog lets it pass): no length either",
         Item("退方", Day(6, 1), Day(6, 9), -10, 5),
         {Day(6, 1), Day(6, 9)},
         {Day(6, 1), Day(6, 5)},
         {Day(6, 1), Day(6, 1)}},
        {"a start with a time of day: today is the day's start",
         Item("钢筋", Day(6, 5, 9), Day(6, 7), 10, 0),
         {Day(6, 5, 9), Day(6, 7)},
         {Day(6, 5, 9), Day(6, 5, 9)},
         {Day(6, 5, 9), Day(6, 5, 9)}},
    };
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(c.what);
        const TScheduleSpans s = ScheduleSpans(c.item, kToday);
        EXPECT_EQ(s.Total, c.total);
        EXPECT_EQ(s.Plan, c.plan);
        EXPECT_EQ(s.Actual, c.actual);
    }
}

class ScheduleFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(1000, 600);
        form.show();
        QApplication::processEvents();
    }

    void Click(const QString &caption)
    {
        for (QAction *a : form.findChild<QToolBar *>()->actions())
            if (a->text() == caption) {
                a->trigger();
                return;
            }
        FAIL() << "no toolbar item " << caption.toStdString();
    }

    void Load(const TScheduleItems &items)
    {
        form.LoadSchedule(items, kToday);
        QApplication::processEvents();
    }

    TScheduleChart &Chart() { return *form.ScheduleChart(); }

    TConstructionScheduleForm form;
};

TEST_F(ScheduleFormTest, DrawsThreeBarsPerItemOnOneRowEach)
{
    Load({Item("土方开挖", Day(6, 1), Day(6, 10), 200, 80), Item("基础砌筑", Day(6, 8), Day(6, 12), 50, 0),
          Item("放线", Day(6, 3), Day(6, 3), 10, 10), Item("土方开挖", Day(6, 2), Day(6, 4), 5, 5)});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("施工进度计划"));
    EXPECT_EQ(Chart().chart()->title(), QStringLiteral("施工进度计划"));
    // Item names label the rows top down; equal names keep their own rows.
    EXPECT_EQ(Chart().RowLabels(), (QStringList{QStringLiteral("土方开挖"), QStringLiteral("基础砌筑"),
                                                QStringLiteral("放线"), QStringLiteral("土方开挖")}));
    EXPECT_EQ(Chart().LegendTexts(),
              (QStringList{QStringLiteral("计划工期"), QStringLiteral("计划进度"), QStringLiteral("实际进度")}));

    const QList<TScheduleBar> &bars = Chart().Bars();
    ASSERT_EQ(bars.size(), 12);
    for (int i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(int(bars[i].Series), i % 3) << i;
        EXPECT_EQ(bars[i].Row, i / 3) << i;
    }
    // Item 1: the three bars share the start and the row's centre, each thinner inside the one before.
    const QRectF total = Chart().BarRect(bars[0]), plan = Chart().BarRect(bars[1]), actual = Chart().BarRect(bars[2]);
    EXPECT_NEAR(plan.left(), total.left(), 0.5);
    EXPECT_NEAR(actual.left(), total.left(), 0.5);
    EXPECT_NEAR(plan.center().y(), total.center().y(), 0.5);
    EXPECT_NEAR(actual.center().y(), total.center().y(), 0.5);
    EXPECT_GT(total.height(), plan.height());
    EXPECT_GT(plan.height(), actual.height());
    EXPECT_GT(actual.height(), 1.0);
    // Widths in proportion to the days: plan 4 of 9, actual 40 % of the span.
    ASSERT_GT(total.width(), 50.0);
    EXPECT_NEAR(plan.width() / total.width(), 4.0 / 9.0, 0.02);
    EXPECT_NEAR(actual.width() / total.width(), 0.4, 0.02);
    // Item 2 lies below item 1 and starts after today: its grey and red bars have no length.
    const QRectF total2 = Chart().BarRect(bars[3]);
    EXPECT_GT(total2.top(), total.bottom());
    EXPECT_GT(total2.left(), Chart().BarRect(bars[1]).right());
    EXPECT_NEAR(Chart().BarRect(bars[4]).width(), 0.0, 0.5);
    EXPECT_NEAR(Chart().BarRect(bars[5]).width(), 0.0, 0.5);
    // Item 3 starts and ends on one day: a white bar of no length.
    EXPECT_NEAR(Chart().BarRect(bars[6]).width(), 0.0, 0.5);
    // Every bar lies inside the plot once loaded.
    const QRectF plot = Chart().chart()->plotArea();
    for (const TScheduleBar &bar : bars) {
        const QRectF r = Chart().BarRect(bar), inner = plot.adjusted(-1, -1, 1, 1);
        EXPECT_TRUE(inner.contains(r.topLeft()) && inner.contains(r.bottomRight())) << bar.ItemName.toStdString();
    }

    // The date axis spans every bar and today with a day to spare.
    EXPECT_EQ(Chart().DateAxis()->min(), Day(5, 31));
    EXPECT_EQ(Chart().DateAxis()->max(), Day(6, 13));
    EXPECT_EQ(Chart().DateAxis()->alignment(), Qt::AlignTop);

    // Loading again replaces the bars.
    Load({Item("收尾", Day(6, 1), Day(6, 2), 1, 0)});
    EXPECT_EQ(Chart().Bars().size(), 3);
    EXPECT_EQ(Chart().chart()->series().size(), 3 + 3); // the legend's three groups and the new bars
    EXPECT_EQ(Chart().RowLabels(), QStringList{QStringLiteral("收尾")});
}

TEST_F(ScheduleFormTest, AProjectWithoutItemsShowsAnEmptyChart)
{
    Load({Item("土方", Day(6, 1), Day(6, 10), 1, 0)});
    Load({});
    EXPECT_TRUE(Chart().Bars().isEmpty());
    EXPECT_TRUE(Chart().RowLabels().isEmpty());
    EXPECT_EQ(Chart().chart()->series().size(), 3);
    EXPECT_EQ(Chart().LegendTexts().size(), 3);
    EXPECT_EQ(Chart().DateAxis()->min(), Day(6, 4));
    EXPECT_EQ(Chart().DateAxis()->max(), Day(6, 6));
    Click(QStringLiteral("放大")); // nothing to zoom into, nothing breaks
    Click(QStringLiteral("左移"));
    Click(QStringLiteral("恢复"));
    EXPECT_EQ(Chart().DateAxis()->min(), Day(6, 4));
}

TEST_F(ScheduleFormTest, ToolbarZoomsAndScrollsTheAxes)
{
    Load({Item("一", Day(6, 1), Day(6, 9), 10, 5), Item("二", Day(6, 2), Day(6, 8), 10, 0),
          Item("三", Day(6, 3), Day(6, 7), 10, 0), Item("四", Day(6, 4), Day(6, 6), 10, 0)});
    QDateTimeAxis *dates = Chart().DateAxis();
    QCategoryAxis *rows = Chart().RowAxis();
    // Loaded: 5-31 .. 6-10 (ten days), rows -0.5 .. 3.5.
    ASSERT_EQ(dates->min(), Day(5, 31));
    ASSERT_EQ(dates->max(), Day(6, 10));
    ASSERT_DOUBLE_EQ(rows->min(), -0.5);
    ASSERT_DOUBLE_EQ(rows->max(), 3.5);

    // "左移": a tenth of the range (one day) towards later dates, both ends together; "右移" back.
    Click(QStringLiteral("左移"));
    EXPECT_EQ(dates->min(), Day(6, 1));
    EXPECT_EQ(dates->max(), Day(6, 11));
    Click(QStringLiteral("右移"));
    Click(QStringLiteral("右移"));
    EXPECT_EQ(dates->min(), Day(5, 30));
    EXPECT_EQ(dates->max(), Day(6, 9));
    // "上移" / "下移": a tenth of the row range (0.4 rows); the date axis stays.
    Click(QStringLiteral("上移"));
    EXPECT_NEAR(rows->min(), -0.1, 1e-9);
    EXPECT_NEAR(rows->max(), 3.9, 1e-9);
    Click(QStringLiteral("下移"));
    Click(QStringLiteral("下移"));
    EXPECT_NEAR(rows->min(), -0.9, 1e-9);
    EXPECT_NEAR(rows->max(), 3.1, 1e-9);
    EXPECT_EQ(dates->min(), Day(5, 30));

    // "恢复" undoes the scrolling too.
    Click(QStringLiteral("恢复"));
    EXPECT_EQ(dates->min(), Day(5, 31));
    EXPECT_DOUBLE_EQ(rows->max(), 3.5);

    // "放大" shows 1/1.2 of each range about its centre, "缩小" 1/0.8; the bars follow the axes.
    const double wideBar = Chart().BarRect(Chart().Bars()[0]).width();
    Click(QStringLiteral("放大"));
    const qint64 tenDays = qint64(10) * 86400 * 1000;
    EXPECT_NEAR(double(dates->min().msecsTo(dates->max())), tenDays / 1.2, 2);
    EXPECT_NEAR(double(Day(5, 31).msecsTo(dates->min()) + Day(6, 10).msecsTo(dates->max())), 0, 2); // same centre
    EXPECT_NEAR(rows->max() - rows->min(), 4 / 1.2, 1e-9);
    QApplication::processEvents();
    EXPECT_NEAR(Chart().BarRect(Chart().Bars()[0]).width() / wideBar, 1.2, 0.02);
    Click(QStringLiteral("缩小"));
    EXPECT_NEAR(double(dates->min().msecsTo(dates->max())), tenDays / 1.2 / 0.8, 2);
    Click(QStringLiteral("恢复"));
    EXPECT_EQ(dates->min(), Day(5, 31));
    EXPECT_EQ(dates->max(), Day(6, 10));
    EXPECT_DOUBLE_EQ(rows->min(), -0.5);
}

} // namespace
