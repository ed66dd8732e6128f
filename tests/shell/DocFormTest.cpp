// The tab host: pages by caption, the neighbour rule, the last close, double click and the busy guard.
#include "shell/DocForm.h"

#include "platform/core/MessagePresenter.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::shell;

namespace {

// Drives TDocForm, which keeps one tab page per caption, through opening, switching and closing
// pages. The fixture records what the tab-closed callback receives, so a test can compare the
// reported form and title with the page it closed. Closing the last page reports the host itself
// and leaves its deletion to a posted event, which is why the host is held in a QPointer. Two more
// callbacks take part in page changes: one can refuse the change, the other runs for the new page.
struct Closed {
    QWidget *form;
    QString title;
};

struct HostFixture : ::testing::Test {
    QPointer<TDocForm> host = new TDocForm;
    QList<Closed> closed;
    HostFixture()
    {
        host->SetOnTabClosed([this](QWidget *form, const QString &title) { closed.append({form, title}); });
    }
    // Deleting in the destructor body ends the host while closed, which its callback writes to,
    // still exists. After a last close the pointer may be null already, and deleting null does
    // nothing.
    ~HostFixture() override { delete host.data(); }
    void Open(const QStringList &titles)
    {
        for (const QString &t : titles) {
            QWidget *page = host->GetPage(t);
            // The label repeats the caption, so a closed form can be matched to its title.
            auto *form = new QLabel(t, page);
            page->layout()->addWidget(form);
        }
    }
    void Activate(int index) { host->PageControl()->setCurrentIndex(index); }
};

TEST_F(HostFixture, PagesAreKeyedByCaptionAndBlankTitlesMakeNone)
{
    QWidget *a = host->GetPage(QStringLiteral("材料入库"));
    QWidget *b = host->GetPage(QStringLiteral("领料出库"));
    EXPECT_EQ(host->GetPage(QStringLiteral("材料入库")), a);
    EXPECT_NE(a, b);
    EXPECT_EQ(host->PageCount(), 2);
    EXPECT_EQ(host->GetActiveTitle(), QStringLiteral("材料入库"));
    EXPECT_EQ(host->GetPage(QStringLiteral("   ")), nullptr);
    EXPECT_EQ(host->PageCount(), 2);
}

TEST_F(HostFixture, ClosingActivatesTheNeighbourAndReportsTheDockedForm)
{
    // The left neighbour takes over: closing C gives B, closing B gives A. A has none on its left,
    // so B follows it.
    const struct {
        int closeIndex;
        QString expectActive;
    } cases[] = {{0, QStringLiteral("B")}, {2, QStringLiteral("B")}, {1, QStringLiteral("A")}};
    for (const auto &c : cases) {
        delete host.data();
        host = new TDocForm;
        // The callback went with the old host, so the new one needs it again.
        host->SetOnTabClosed([this](QWidget *form, const QString &title) { closed.append({form, title}); });
        closed.clear();
        Open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        Activate(c.closeIndex);
        const QString closing = host->GetActiveTitle();
        ASSERT_TRUE(host->CloseActivePage());
        EXPECT_EQ(host->GetActiveTitle(), c.expectActive) << "closing index " << c.closeIndex;
        ASSERT_EQ(closed.size(), 1);
        EXPECT_EQ(closed[0].title, closing);
        auto *label = qobject_cast<QLabel *>(closed[0].form);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), closing);
        EXPECT_EQ(host->PageCount(), 2);
    }
}

TEST_F(HostFixture, ClosingTheLastPageFreesTheHostWithABlankTitle)
{
    Open({QStringLiteral("A")});
    ASSERT_TRUE(host->CloseActivePage());
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0].title, QString());
    EXPECT_EQ(closed[0].form, host.data());
    // Deferred deletion waits for an event loop, which does not run here, so the posted event is
    // sent by hand. Until then the host is valid, as the comparison above needs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());
}

TEST_F(HostFixture, CloseQueryRefusalKeepsThePage)
{
    Open({QStringLiteral("A"), QStringLiteral("B")});
    host->SetCloseQuery([] { return false; });
    EXPECT_FALSE(host->CloseActivePage());
    EXPECT_EQ(host->PageCount(), 2);
    EXPECT_TRUE(closed.isEmpty());
}

TEST_F(HostFixture, DoubleClickClosesOnlyTheActivePage)
{
    Open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Activate(1);
    QTabBar *bar = host->PageControl()->tabBar();
    // The pointer is at the bar's left corner, yet the page closed is B, the active one.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(bar, &dbl);
    EXPECT_EQ(host->PageCount(), 2);
    EXPECT_EQ(host->Titles(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
}

TEST_F(HostFixture, ChangingWhileTheModuleLoadsIsRefused)
{
    TScriptedPresenterScope presenter;
    Open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    Activate(0);
    int reloads = 0;
    // Set once A is active, so reloads counts just the change to B. The refused jump to C must not
    // load anything again.
    host->SetOnPageChange([&](QTabWidget *pages) {
        ++reloads;
        // A click on another tab while this module is still loading.
        pages->setCurrentIndex(2);
    });
    Activate(1);
    EXPECT_EQ(host->GetActiveTitle(), QStringLiteral("B"));
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(presenter->HasText(QStringLiteral("数据加载中...")));
}

TEST_F(HostFixture, AChangingCallbackCanRefuse)
{
    Open({QStringLiteral("A"), QStringLiteral("B")});
    Activate(0);
    host->SetOnPageChanging([](const QString &, int) { return false; });
    Activate(1);
    EXPECT_EQ(host->GetActiveTitle(), QStringLiteral("A"));
}

} // namespace
