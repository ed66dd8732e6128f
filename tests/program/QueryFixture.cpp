/*
 * Drives the running program's widgets for tests and reads back what they show. The fixture brings
 * the program up first and then runs the test's seed on it. A header click and a tab change are
 * followed by a turn of the event loop, so that their handlers have run before the caller looks.
 * Some helpers answer with a bool and leave the verdict to the test, while others record failures
 * themselves through the test macros. Test rows go straight into the database by SQL, without
 * passing through a window.
 */
#include "QueryFixture.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "document/DocModuleForm.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "stock/direct/DirectInOutTable.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <cmath>

namespace testenv {

using senvara::platform::TdxTreeList;

void SeededProgramFixture::SetUp()
{
    ProgramFixture::SetUp();
    // A fatal failure or skip in the base SetUp only returns from that function, so it is checked
    // here before the seed touches the program.
    if (HasFatalFailure() || IsSkipped())
        return;
    ASSERT_TRUE(m_seed(app()));
}

QStringList ColumnTexts(TdxTreeList *grid, int column)
{
    QStringList texts;
    for (int i = 0; i < grid->count(); ++i)
        texts << grid->item(i)->text(column);
    return texts;
}

bool ClickHeader(senvara::platform::TdxTreeListView *view, int column)
{
    if (!view || !UserCanReach(view, "a header click"))
        return false;
    QHeaderView *header = view->treeView()->header();
    if (column < 0 || column >= header->count() || header->isSectionHidden(column))
        return false;
    // Scrolling comes before measuring, because the click needs viewport coordinates. A column at
    // 900, 80 wide, is clicked at x = 40 if the bar reaches 900; if it ends at 700, the column
    // sits at 200 and x is 240.
    view->treeView()->horizontalScrollBar()->setValue(header->sectionPosition(column));
    TestProgram::ProcessEvents();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    TestProgram::ProcessEvents();
    return true;
}

void ExpectShowsDocument(TestProgram &app, const QString &tab, const QString &docNo)
{
    auto *module = qobject_cast<senvara::document::TDocModuleForm *>(app.TabForm(tab));
    ASSERT_NE(module, nullptr) << "no document module in the tab " << tab.toStdString();
    EXPECT_TRUE(module->isVisible()) << tab.toStdString();
    EXPECT_EQ(module->DocNo().trimmed(), docNo) << tab.toStdString();
}

bool ShowTab(TestProgram &app, const QString &title)
{
    senvara::shell::TDocForm *host = app.Builder().TabHost();
    if (!host)
        return false;
    QTabWidget *pages = host->PageControl();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == title)
            TestProgram::Choose(pages, i);
    TestProgram::ProcessEvents();
    // The active title decides, so a title that matched no tab gives false unless that tab is
    // already in front.
    return host->GetActiveTitle() == title;
}

bool StoreDirectInOut(TestProgram &app, const QString &docNo, const QString &proNo)
{
    senvara::db::TIoTable::Create<senvara::direct::TDirectInOutTable>(&app.Db())->EnsureSchema();
    const QDateTime made(QDate(2026, 3, 11), QTime(9, 0));
    // Counts up once per document: docNo gets 11 March 09:00 and ZJ-999 gets 12 March, so the
    // order of the list matters.
    int day = 0;
    for (const QString &no : {docNo, QStringLiteral("ZJ-999")}) {
        const QVariant when = senvara::db::TIntfDbOp::DateTimeParam(made.addDays(day++));
        if (!app.Db().ExecSQL(QStringLiteral("INSERT INTO tbDirectInOut (ID,PRONO,INOUTNO,RECNAME,INLIBNO,OUTLIBNO,"
                                             "EDITDATE,INLIBDATE,OUTLIBDATE,LASTDATE,MARK,AUDITSTATUS) VALUES "
                                             "(?,?,?,?,?,?,?,?,?,?,0,0)"),
                              {senvara::db::NewObjectID(), proNo, no, QStringLiteral("直进直出单"),
                               QString(no + QStringLiteral("_IN")), QString(no + QStringLiteral("_OUT")), when, when,
                               when, when}))
            return false;
    }
    return true;
}

QString Shown(double value, bool blankZero)
{
    // Half of the last shown digit: 0.0004 and -0.0004 become an empty cell, while 0.0005 is still
    // formatted.
    if (blankZero && std::abs(value) < 0.0005)
        return QString();
    return TdxTreeList::formatFloat(QStringLiteral("0.000"), value);
}

void ExpectSentAsDeclared(TestProgram &app, int code)
{
    auto *data = dynamic_cast<senvara::reports::TRptDataForm *>(app.Builder().ReportPrinter());
    ASSERT_NE(data, nullptr);
    bool declared = false;
    for (const senvara::reports::TPrintSource &s : senvara::reports::PrintSources()) {
        if (s.code != code)
            continue;
        // Without this flag a code missing from the table would pass, as nothing would be
        // compared.
        declared = true;
        EXPECT_EQ(data->RecQuery().FieldNames(), s.master) << code;
        EXPECT_EQ(data->RecDetailQuery().FieldNames(), s.detail) << code;
    }
    EXPECT_TRUE(declared) << code;
}

int StopWhileStreaming(TestProgram &app, const std::function<void()> &run, senvara::platform::TdxTreeList *grid,
                       QPushButton *search, int seqColumn)
{
    run();
    senvara::platform::TdxTreeListView *view = app.ViewOf(grid);
    // The list must still be streaming when run returns; one already read to its end cannot test
    // the stop.
    if (!view || !grid->isStreaming()) {
        ADD_FAILURE() << "the list does not stream";
        return -1;
    }
    EXPECT_GE(grid->count(), 100);
    EXPECT_TRUE(search->isEnabled()); // the window answers while the rest comes
    TestProgram::Press(view->stopButton());
    // Waiting ends for a finished list too, so rowsStopped tells a stop from a normal end.
    if (!senvara::platform::WaitForRows(grid) || !grid->rowsStopped()) {
        ADD_FAILURE() << "the list did not stop";
        return -1;
    }
    const int kept = grid->count();
    EXPECT_GE(kept, 100);
    EXPECT_EQ(ColumnTexts(grid, seqColumn).mid(0, 3), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(view->streamBar()->isVisible());
    EXPECT_EQ(view->streamText(), QStringLiteral("已停止：显示 %1 行（未读完）").arg(kept));
    return kept;
}

bool AddNumberedRows(senvara::db::TIntfDbOp &db, int n, const NumberedRows &rows, const QVariantList &params)
{
    // the numbers: five digits of a table of ten, up to 99999
    if (!db.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS DIGITS (D INTEGER)")))
        return false;
    // Filled only when empty, so repeated calls keep ten digits. A second filling would give each
    // number 2^5 = 32 times.
    if (db.QueryValue(QStringLiteral("SELECT COUNT(*) FROM DIGITS")).toInt() == 0 &&
        !db.ExecSQL(QStringLiteral("INSERT INTO DIGITS VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)")))
        return false;
    // Five digits reach 99999, so n = 100000 is the most that can be met in full.
    if (n > 100000)
        return false;
    // The texts go in before n, so they must hold no %1-style markers, which the later arg calls
    // would replace. Parameters bind in the order select, source, where. The brackets around where
    // keep an OR inside it under the N limit.
    return db.ExecSQL(
        QStringLiteral("INSERT INTO %1 SELECT %2 FROM (SELECT A.D+10*B.D+100*C.D+1000*E.D+10000*F.D AS N "
                       "FROM DIGITS A, DIGITS B, DIGITS C, DIGITS E, DIGITS F) X%3 WHERE N < %4%5 ORDER BY N")
            .arg(rows.into, rows.select,
                 rows.source.isEmpty() ? QString() : QStringLiteral(", (") + rows.source + QStringLiteral(") R"))
            .arg(n)
            .arg(rows.where.isEmpty() ? QString() : QStringLiteral(" AND (") + rows.where + QLatin1Char(')')),
        params);
}

} // namespace testenv
