// The program on the smallest screen a site uses, 1024x600: every tab of the main window, a document being typed
// in it, fits the screen with the window's frame, and the browser docked under a document's lines (the stock
// pane under a count's lines) still shows a few rows.
#include "ReachabilityTable.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/MainForm.h"

#include <QLayout>
#include <QTreeView>

using namespace senvara;
using namespace programtest;

namespace {

// A 1024x600 screen less the window manager's title bar (19 pixels under the window manager the sites use).
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 600;
constexpr int kTitleBar = 19;
// The rows a list must show at least.
constexpr int kRowsShown = 3;

QStringList TabsOfTheTable()
{
    QStringList tabs;
    for (const ReachRow &row : ReachabilityRows()) {
        const QString tab = QString::fromUtf8(row.place);
        if (row.how == Reach::FormCommand && !tabs.contains(tab))
            tabs << tab;
    }
    return tabs;
}

// How many rows of the grid's list are on screen, whole.
int RowsShown(platform::TdxTreeListView *view)
{
    QTreeView *tree = view->treeView();
    // an empty list: a row of text and its focus frame
    const int rowHeight = tree->model()->rowCount() > 0 ? tree->sizeHintForRow(0) : tree->fontMetrics().height() + 2;
    return rowHeight > 0 ? tree->viewport()->height() / rowHeight : 0;
}

class SmallScreen : public testenv::ProgramFixture {};

TEST_P(SmallScreen, EveryTabFitsA1024x600ScreenAndItsListsShowRows)
{
    TestProgram &p = app();
    shell::TMainForm &window = p.Window();
    const QSize area(kScreenWidth, kScreenHeight - kTitleBar);
    window.setMaximumSize(area);
    window.resize(area);
    TestProgram::ProcessEvents();

    const QStringList tabs = TabsOfTheTable();
    ASSERT_FALSE(tabs.isEmpty());
    for (const QString &tab : tabs) {
        SCOPED_TRACE(tab.toStdString());
        ASSERT_TRUE(p.OpenTabWidget(tab));
        QWidget *form = p.TabForm(tab);
        ASSERT_NE(form, nullptr);
        auto *document = qobject_cast<document::TDocModuleForm *>(form);
        // a document being typed: the form as large as it gets
        if (document && p.FormCommand(form, QStringLiteral("新增单据")) == testenv::CommandState::Enabled) {
            ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        }
        TestProgram::ProcessEvents();

        const QSize least = window.layout()->totalMinimumSize().expandedTo(window.minimumSize());
        EXPECT_LE(least.width(), area.width());
        EXPECT_LE(least.height(), area.height());
        EXPECT_LE(window.width(), area.width());
        EXPECT_LE(window.height(), area.height());
        // what the tab shows lies inside the window
        const QRect shown(form->mapTo(&window, QPoint(0, 0)), form->size());
        EXPECT_TRUE(window.rect().contains(shown)) << "the tab's form runs off the window";

        if (!document)
            continue;
        int lists = 0;
        for (auto *view : document->PickerPanel()->findChildren<platform::TdxTreeListView *>()) {
            if (!view->isVisible())
                continue;
            ++lists;
            EXPECT_GE(RowsShown(view), kRowsShown) << view->grid()->objectName().toStdString();
        }
        EXPECT_GT(lists, 0) << "no list under the lines";
        // the lines too
        auto *lines = p.ViewOf(document->LineGrid());
        ASSERT_NE(lines, nullptr);
        EXPECT_GE(RowsShown(lines), kRowsShown) << "the lines";
        if (p.FormCommand(form, QStringLiteral("取消单据")) == testenv::CommandState::Enabled) {
            EXPECT_TRUE(p.Click(form, QStringLiteral("取消单据")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SmallScreen, testenv::AllBackends(), testenv::BackendName);

} // namespace
