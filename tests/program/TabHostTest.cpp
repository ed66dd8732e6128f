// The tab host as a user works it: a tab whose document is being typed asks before it closes, and 取消 keeps it;
// the last tab closed closes the project, and the window's title stops naming it.
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessagePresenter.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "stock/out/OutLibForm.h"
#include "support/ProgramFixture.h"

#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;

namespace {

// Clicks the close button of the tab of that title; false when there is no such tab.
bool ClickTabClose(TestProgram &p, const QString &title)
{
    shell::TDocForm *host = p.Builder().TabHost();
    if (!host)
        return false;
    QTabWidget *pages = host->PageControl();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == title) {
            QWidget *button = pages->tabBar()->tabButton(i, QTabBar::RightSide);
            if (auto *b = qobject_cast<QAbstractButton *>(button)) {
                TestProgram::Press(b);
                TestProgram::ProcessEvents();
                return true;
            }
        }
    return false;
}

class TabHost : public ProgramFixture {};

TEST_P(TabHost, TheCloseQuestionOffersCancelAndTheLastTabTakesTheProjectTitleAlong)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<out::TOutLibForm>(QStringLiteral("领料出库"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));

    // 取消: the tab and the document being typed stay
    p.Messages().QueueButton(platform::mrCancel);
    ASSERT_TRUE(ClickTabClose(p, QStringLiteral("领料出库")));
    const platform::TRecordedMessage &asked = p.Messages().Last();
    EXPECT_EQ(asked.text(), QStringLiteral("数据正在编辑中，是否保存？"));
    EXPECT_EQ(asked.buttons(), (QList<int>{platform::mrYes, platform::mrNo, platform::mrCancel}));
    EXPECT_TRUE(p.Builder().TabHost()->Titles().contains(QStringLiteral("领料出库")));
    EXPECT_NE(form->EditStatus(), shell::esNone);

    // 否: the document is dropped and the tab closes; then every other tab, the last one with the project
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(ClickTabClose(p, QStringLiteral("领料出库")));
    ASSERT_TRUE(p.Builder().TabHost());
    EXPECT_FALSE(p.Builder().TabHost()->Titles().contains(QStringLiteral("领料出库")));
    EXPECT_EQ(p.Window().windowTitle(), shell::TAppBuilder::ApplicationTitle() + QStringLiteral("[一号楼]"));
    for (int guard = 0; guard < 20 && p.Builder().TabHost(); ++guard)
        ASSERT_TRUE(ClickTabClose(p, p.Builder().TabHost()->GetActiveTitle()));
    EXPECT_EQ(p.Builder().TabHost(), nullptr);
    EXPECT_TRUE(p.Workspace().CurrentProject()->ProNo.isEmpty());
    EXPECT_EQ(p.Window().windowTitle(), shell::TAppBuilder::ApplicationTitle());
}

INSTANTIATE_TEST_SUITE_P(Backends, TabHost, testenv::AllBackends(), testenv::BackendName);

} // namespace
