// Tool windows open on the main window at a share of its size, stay on the screen, and close on Escape.
#include "platform/core/WindowPlacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

using namespace senvara::platform;

TEST(WindowPlacement, ToolWindowsOpenCentredOnTheMainWindowAndCloseOnEscape)
{
    QMainWindow main;
    const QRect area = main.screen()->availableGeometry();
    main.setGeometry(area.left() + 20, area.top() + 20, area.width() * 9 / 10, area.height() * 9 / 10);
    main.show();
    ASSERT_EQ(ProgramMainWindow(), &main);
    const QSize anchor = main.frameGeometry().size();

    const struct {
        double width, height;
        QSize expected;
    } cases[] = {
        {0.2, 0.2, QSize(std::min(640, area.width()), std::min(420, area.height()))}, // at least the minimum
        {0.9, 0.9, QSize(int(anchor.width() * 0.9), int(anchor.height() * 0.9))},
        {3.0, 3.0, area.size()}, // never larger than the screen
    };
    for (const auto &c : cases) {
        QWidget tool(nullptr, Qt::Window);
        PlaceOnMainWindow(&tool, c.width, c.height);
        EXPECT_EQ(tool.size(), c.expected) << c.width;
        const QRect placed(tool.pos(), tool.size());
        EXPECT_TRUE(area.contains(placed)) << c.width;
        if (c.expected.width() < area.width() && c.width > 0.5) {
            EXPECT_LE((placed.center() - main.frameGeometry().center()).manhattanLength(), 2) << c.width;
        }
    }

    QWidget tool(nullptr, Qt::Window);
    CloseOnEscape(&tool);
    tool.show();
    tool.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
    QTest::keyClick(&tool, Qt::Key_Escape);
    EXPECT_FALSE(tool.isVisible());
}
