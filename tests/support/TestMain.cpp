// Test main shared by every test program: one QApplication (offscreen unless a display is asked for),
// then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SenvaraTests"));
    // A click on a selected cell opens its editor once the double-click interval has passed without a second click,
    // as for a user; a short interval keeps the tests that type into cells from waiting 400 ms a cell.
    QApplication::setDoubleClickInterval(100);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
