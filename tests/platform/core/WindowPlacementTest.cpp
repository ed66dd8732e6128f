// Tool windows open on the main window at a share of its size, stay on the screen, and close on Escape.
#include "platform/core/WindowPlacement.h"

#include "platform/core/ModalRunner.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace senvara::platform;

namespace {

// The title bar a window manager puts above a window.
int TitleBar(const QWidget &window)
{
    return std::max(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), 24);
}

} // namespace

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
        {3.0, 3.0, area.size() - QSize(0, TitleBar(main))}, // never larger than the screen, its title bar on it
    };
    for (const auto &c : cases) {
        QWidget tool(nullptr, Qt::Window);
        PlaceOnMainWindow(&tool, c.width, c.height);
        EXPECT_EQ(tool.size(), c.expected) << c.width;
        const QRect placed(tool.pos(), tool.size() + QSize(0, TitleBar(tool))); // its title bar included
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

// Once the program keeps its windows on the screen, a dialog opens whole on it, its frame included: one larger than
// the screen (its contents' minimum too) is made to fit, one placed partly off screen is moved onto it, one that
// fits stays as it was placed.
TEST(WindowPlacement, DialogsOpenWholeOnTheScreen)
{
    KeepWindowsOnScreen();
    QDialog probe;
    const QRect area = probe.screen()->availableGeometry();
    const int title = TitleBar(probe);
    const struct {
        const char *what;
        QSize contents; // the minimum size of what the dialog holds
        QPoint at;
        bool untouched;
    } cases[] = {
        {"taller and wider than the screen", area.size() + QSize(300, 200), area.topLeft(), false},
        {"as tall as the screen", QSize(300, area.height()), area.topLeft() + QPoint(0, title), false},
        {"partly off screen", QSize(300, 200), area.bottomRight() - QPoint(100, 100), false},
        {"above the screen", QSize(300, 200), area.topLeft() - QPoint(0, 50), false},
        {"whole on the screen", QSize(300, 200), area.topLeft() + QPoint(40, 60), true},
    };
    for (const auto &c : cases) {
        QDialog dlg;
        auto *layout = new QVBoxLayout(&dlg);
        auto *contents = new QWidget(&dlg);
        contents->setMinimumSize(c.contents);
        layout->addWidget(contents);
        dlg.move(c.at);
        dlg.show();
        QCoreApplication::processEvents();
        const QRect frame = dlg.frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << c.what << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (c.untouched) {
            EXPECT_EQ(dlg.pos(), c.at) << c.what;
        }
        dlg.close();
    }
    // a plain window (a tool window) too
    QWidget tool(nullptr, Qt::Window);
    tool.resize(area.size() + QSize(100, 100));
    tool.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(tool.frameGeometry()));
}

// A tool window opened from a modal dialog works over it (the dialog blocks it no more than its own widgets) and
// closes with it, a window of its own again and still its owner's; opened with no modal dialog up it is a window of
// its own at once.
TEST(WindowPlacement, AToolWindowOpenedFromAModalDialogIsUsableOverItAndClosesWithIt)
{
    QMainWindow main;
    main.show();
    auto tool = std::make_unique<QWidget>(nullptr, Qt::Window);
    bool usable = false, mainBlocked = false;
    auto dlg = std::make_unique<QDialog>();
    {
        TModalHandlerScope handler([&](QDialog &d) {
            ShowToolWindow(tool.get());
            QWindow *modal = QGuiApplication::modalWindow();
            usable = tool->isVisible() && modal == d.windowHandle() && tool->windowHandle() &&
                     modal->isAncestorOf(tool->windowHandle());
            mainBlocked = !modal->isAncestorOf(main.windowHandle());
            d.accept();
        });
        RunModal(*dlg);
    }
    EXPECT_TRUE(usable);
    EXPECT_TRUE(mainBlocked);
    EXPECT_FALSE(tool->isVisible()) << "the tool window closes with the dialog it was opened over";
    EXPECT_EQ(tool->parentWidget(), nullptr);
    dlg.reset(); // the dialog goes; the tool window stays its owner's
    ShowToolWindow(tool.get());
    EXPECT_TRUE(tool->isVisible());
    EXPECT_TRUE(tool->isWindow());
    EXPECT_EQ(tool->parentWidget(), nullptr);
}
