// The database server ends the program's session while the program runs (the server restarts, the network drops):
// whatever the clerk does first reads on a new connection by itself: the open tab's list, the docked browser, the
// number of a new document.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "StockWalk.h"
#include "basedata/materials/ResInfoForm.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "support/ProgramFixtureExtras.h"
#include "util/SqlErrorLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <functional>

using namespace senvara;
using namespace programtest;

namespace {

class ServerSession : public testenv::ProgramFixture {};

// Ends the program's own session from a second connection, as a restart of the server does, and waits until the
// server has let it go.
void EndProgramSession(TestProgram &p)
{
    const qint64 pid = p.Value(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    ASSERT_GT(pid, 0);
    db::TInstAdoOp admin;
    ASSERT_TRUE(admin.ConnectTo(p.Database().connectionString()));
    ASSERT_TRUE(admin.QueryValue(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
    QElapsedTimer waited;
    waited.start();
    while (admin.QueryValue(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid=?"), {pid}).toInt() > 0 &&
           waited.elapsed() < 10000)
        QThread::msleep(20);
}

// The tab of that title clicked as the user does.
bool ClickTab(TestProgram &p, const QString &title)
{
    QTabWidget *pages = p.Builder().TabHost() ? p.Builder().TabHost()->PageControl() : nullptr;
    for (int i = 0; pages && i < pages->count(); ++i)
        if (pages->tabText(i) == title) {
            QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(i).center());
            TestProgram::ProcessEvents();
            return pages->tabText(pages->currentIndex()) == title;
        }
    return false;
}

QStringList ListedNumbers(document::TDocModuleForm *form)
{
    platform::TdxTreeList *list = form->DocumentGrid();
    platform::WaitForRows(list);
    QStringList numbers;
    const QString column = document::DocModuleRow(TDocModule::StockIn).DocNoColumn();
    for (int i = 0; i < list->count(); ++i)
        if (auto *header = list->item(i)->recordAs<db::TIoObject>())
            numbers << header->Value(column).toString();
    return numbers;
}

qint64 LogSize()
{
    return QFile(util::SqlErrorLogFile()).size();
}

// The stock-in tab holds a saved document and the issue tab is in front when the server ends the program's
// session. Whichever of these the clerk does first, the program reads on a new connection by itself: the stock-in
// tab clicked lists the saved document, 新增单据 proposes a number no document has, the docked browser lists the
// materials, a material clicked there shows its pane (which first looks up the tables the database has), and
// nothing says the database was not connected. The failed statement is in the SQL error log.
TEST_P(ServerSession, TheFirstActionAfterTheSessionEndedConnectsAgain)
{
    if (GetParam() != testenv::Backend::PostgreSQL)
        GTEST_SKIP() << "a database file has no server session to lose";
    TestProgram &p = app();
    const WalkModule &m = Walk(TDocModule::StockIn);
    const QString tab = QString::fromUtf8(m.tab);
    const QString saved = EnterDocument(p, m, Seed::Rebar, QStringLiteral("2"));
    ASSERT_FALSE(saved.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(tab));
    ASSERT_NE(form, nullptr);

    const auto freshNumber = [&] {
        p.Messages().Clear();
        EXPECT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        const QString number = form->DocNo();
        EXPECT_FALSE(number.isEmpty()) << p.MessageTexts().join('|').toStdString();
        EXPECT_NE(number, saved);
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(), 0);
        EXPECT_FALSE(p.Messages().HasText(QStringLiteral("数据库未连接"))) << p.MessageTexts().join('|').toStdString();
        EXPECT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    };
    const struct {
        const char *first;
        std::function<void()> action;
    } cases[] = {
        {"the open tab clicked",
         [&] {
             ASSERT_TRUE(ClickTab(p, tab));
             EXPECT_TRUE(ListedNumbers(form).contains(saved)) << p.MessageTexts().join('|').toStdString();
         }},
        {"新增单据", [&] { freshNumber(); }},
        {"the docked browser shown",
         [&] {
             materials::TResInfoForm *browser = p.Browser(form);
             ASSERT_NE(browser, nullptr);
             browser->hide();
             browser->show();
             TestProgram::ProcessEvents();
             EXPECT_GE(browser->tlResInfo->count(), 3);
         }},
        // the pane below the browser follows the material clicked: it asks first which tables the database has
        {"another material clicked in the docked browser",
         [&] {
             materials::TResInfoForm *browser = p.Browser(form);
             ASSERT_NE(browser, nullptr);
             platform::TdxTreeList *list = browser->tlResInfo;
             ASSERT_GE(list->count(), 2);
             const int row = list->focusedNode() == list->item(0) ? 1 : 0;
             ASSERT_TRUE(testenv::ClickRow(p, list, row));
             EXPECT_EQ(list->focusedNode(), list->item(row));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("领料出库")));
        if (std::string(c.first) != "the open tab clicked") {
            ASSERT_TRUE(ClickTab(p, tab));
        }
        const qint64 logged = LogSize();
        EndProgramSession(p);
        p.Messages().Clear();
        c.action();
        EXPECT_TRUE(p.Messages().OfKind(platform::TMessageKind::Error).isEmpty())
            << p.MessageTexts().join('|').toStdString();
        // and everything after it works on the new connection
        EXPECT_TRUE(ListedNumbers(form).contains(saved));
        freshNumber();
        EXPECT_GT(LogSize(), logged) << "the statement that met the ended session is logged";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerSession, testenv::AllBackends(), testenv::BackendName);

} // namespace
