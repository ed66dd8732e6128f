// The collapsible splitter: the neighbour on the far side follows the bar, and a neighbour that is a toolbar dock
// hands the bar its one dockable panel.
#include "util/AsSplitter.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QWidget>
#include <gtest/gtest.h>

using senvara::util::TAsSplitter;

namespace {

// ApplySize sets the target's width or height, moves the bar against it and gives the far widget
// what remains, while the outer edges stay where they were.
TEST(AsSplitterLayout, TheNeighbourOnTheFarSideKeepsMeetingTheBar)
{
    struct Case {
        TAsSplitter::TAlign align;
        QRect target, bar, far;
        int size;
        QRect targetAfter, barAfter, farAfter;
    };
    // For alLeft and size 120, the bar moves to x 120 and the far widget starts at 120 + 8 = 128,
    // leaving 600 - 128 = 472. For alRight and size 160, the target keeps its right edge at 600
    // and starts at 440, so the bar sits at 432 and the far widget is 432 wide.
    const QList<Case> cases = {
        {TAsSplitter::alLeft,
         {0, 0, 200, 300},
         {200, 0, 8, 300},
         {208, 0, 392, 300},
         120,
         {0, 0, 120, 300},
         {120, 0, 8, 300},
         {128, 0, 472, 300}},
        {TAsSplitter::alTop,
         {0, 0, 400, 100},
         {0, 100, 400, 8},
         {0, 108, 400, 192},
         40,
         {0, 0, 400, 40},
         {0, 40, 400, 8},
         {0, 48, 400, 252}},
        {TAsSplitter::alRight,
         {500, 0, 100, 300},
         {492, 0, 8, 300},
         {0, 0, 492, 300},
         160,
         {440, 0, 160, 300},
         {432, 0, 8, 300},
         {0, 0, 432, 300}},
        {TAsSplitter::alBottom,
         {0, 200, 400, 100},
         {0, 192, 400, 8},
         {0, 0, 400, 192},
         150,
         {0, 150, 400, 150},
         {0, 142, 400, 8},
         {0, 0, 400, 142}},
    };
    for (const Case &c : cases) {
        // The parent is declared first so that it is destroyed last; otherwise it would delete
        // children that live on the stack.
        QWidget parent;
        parent.resize(600, 300);
        QWidget target(&parent), far(&parent);
        TAsSplitter bar(&parent);
        bar.SetAlign(c.align);
        target.setGeometry(c.target);
        bar.setGeometry(c.bar);
        far.setGeometry(c.far);
        const bool before = c.align == TAsSplitter::alLeft || c.align == TAsSplitter::alTop;
        // The arguments go by position, left or top neighbour first, so the target comes second
        // for alRight and alBottom.
        bar.SetNeighbours(before ? &target : &far, before ? &far : &target);
        bar.ApplySize(c.size);
        EXPECT_EQ(target.geometry(), c.targetAfter) << int(c.align);
        EXPECT_EQ(bar.geometry(), c.barAfter) << int(c.align);
        EXPECT_EQ(far.geometry(), c.farAfter) << int(c.align);
    }
}

TEST(AsSplitterLayout, ADockHandsOverItsOnlyPanelAndADockOfTwoPanelsNone)
{
    QWidget parent;
    parent.resize(600, 300);
    QWidget dock(&parent), list(&parent);
    dock.setProperty(TAsSplitter::kDockProperty, true);
    dock.setGeometry(0, 0, 150, 300);
    // The dock owns this panel through the parent link, so the test does not delete it.
    auto *panel = new QDockWidget(&dock);
    panel->setGeometry(0, 0, 150, 300);
    TAsSplitter bar(&parent);
    bar.setGeometry(150, 0, 8, 300);
    list.setGeometry(158, 0, 442, 300);
    // No SetNeighbours call is made here: the bar has to find its neighbours itself, and the test
    // shows the parent and runs pending events before asking for them.
    parent.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.Target(), panel); // the panel, not the dock
    bar.ApplySize(100);
    EXPECT_EQ(panel->width(), 100);
    // The dock shrinks along with its panel; the bar follows to 100, and the list starts at 108
    // with 600 - 108 = 492 left.
    EXPECT_EQ(dock.width(), 100);
    EXPECT_EQ(bar.x(), 100);
    EXPECT_EQ(list.geometry(), QRect(108, 0, 492, 300));

    QWidget parent2;
    parent2.resize(600, 300);
    QWidget dock2(&parent2);
    dock2.setProperty(TAsSplitter::kDockProperty, true);
    dock2.setGeometry(0, 0, 150, 300);
    QWidget one(&dock2), two(&dock2);
    one.setProperty(TAsSplitter::kDockablePanelProperty, true);
    two.setProperty(TAsSplitter::kDockablePanelProperty, true);
    TAsSplitter bar2(&parent2);
    bar2.setGeometry(150, 0, 8, 300);
    parent2.show();
    QCoreApplication::processEvents();
    // Two candidate panels leave no single one to resize, so there is no target.
    EXPECT_EQ(bar2.Target(), nullptr);
    bar2.Toggle(); // does nothing
    EXPECT_EQ(dock2.width(), 150);
}

} // namespace
