// The progress window of the worksheet's runs: the bar shows only while work is under way, and 取消 stops the run
// at its next step.
#include "exchange/ProcessDialog.h"

#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

using senvara::exchange::TProcessDialog;

namespace {

TEST(ProcessDialog, TheBarShowsOnlyWhileWorkIsUnderWay)
{
    TProcessDialog d;
    d.show();
    d.SetMax(5);
    for (const auto &[position, shown] : QList<QPair<int, bool>>{{0, false}, {1, true}, {4, true}, {5, false}}) {
        d.SetPosition(position);
        EXPECT_EQ(d.ProgressBar->isVisible(), shown) << position;
    }
    // a maximum below the position hides it
    d.SetPosition(3);
    EXPECT_TRUE(d.ProgressBar->isVisible());
    d.SetMax(2);
    EXPECT_FALSE(d.ProgressBar->isVisible());
    EXPECT_EQ(d.Position(), 3);
}

TEST(ProcessDialog, CancelStopsTheRunAtItsNextStep)
{
    TProcessDialog d;
    d.show();
    d.SetMax(3);
    EXPECT_TRUE(d.Step(1, QStringLiteral("正在生成，请稍后......")));
    d.btnCancel->click();
    EXPECT_FALSE(d.btnCancel->isEnabled());
    EXPECT_FALSE(d.Step(2));
    EXPECT_TRUE(d.Cancelled());
}

} // namespace
