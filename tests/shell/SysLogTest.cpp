// The operation log: writing, listing whole days, and clearing with its question and right.
#include "shell/SysLog.h"

#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/ShellTestSupport.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::shell;

using namespace shelltest;
using testenv::Backend;

namespace {

// Runs each test once per database engine, on a test database, a connection and a log manager made
// anew for it. Rows go in through the manager or straight through SQL, and the results are checked
// through the manager, the viewer form or raw queries, so that a fault in listing cannot hide one
// in writing. The manager works on the connection given to it in SetUp, which must therefore be
// open before the table is ensured.
class SysLogTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testenv::TestDatabase>(GetParam());
        SENVARA_REQUIRE_DB(*db);
        op = std::make_unique<TInstAdoOp>();
        ASSERT_TRUE(op->ConnectTo(db->connectionString()));
        man.SetDbOp(op.get());
        ASSERT_TRUE(man.EnsureTable());
    }
    // Goes past WriteSysLog, which takes no time from its caller, so that a test can place a row
    // at an exact moment. A failed insert ends only this helper; the calling test runs on and
    // fails at its own checks too.
    void InsertAt(const QString &content, const QDateTime &when)
    {
        ASSERT_TRUE(
            op->ExecSQL(QStringLiteral("INSERT INTO TBSYSLOG(ID,DOCNO,OPTYPE,OPCONTENT,OPUSER,OPDATE,IP) "
                                       "VALUES(?,?,?,?,?,?,?)"),
                        QVariantList{NewObjectID(), QString(), QStringLiteral("测试"), content, QStringLiteral("张三"),
                                     TIntfDbOp::DateTimeParam(when), QStringLiteral("host:1.2.3.4")}));
    }
    int Rows() { return RawValue(*db, QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG")).toInt(); }

    // Members are destroyed in reverse order: the manager goes before the connection it was given,
    // and the connection before the database it is open on.
    std::unique_ptr<testenv::TestDatabase> db;
    std::unique_ptr<TInstAdoOp> op;
    TLogMan man;
};

TEST_P(SysLogTest, WritesWithServerTimeAndHostAndSkipsBlankUserOrContent)
{
    EXPECT_FALSE(
        man.WriteSysLog(QStringLiteral("RK001"), QStringLiteral("登陆"), QStringLiteral("x"), QStringLiteral("  ")));
    EXPECT_FALSE(
        man.WriteSysLog(QStringLiteral("RK001"), QStringLiteral("登陆"), QStringLiteral(" "), QStringLiteral("张三")));
    EXPECT_EQ(Rows(), 0);

    // 600 characters go in and the first 500 come back, counted in characters and not in bytes,
    // which matters for Chinese text.
    const QString longContent(600, QChar(0x6750)); // wider than the column: stored cut, never refused
    EXPECT_TRUE(man.WriteSysLog(QString(), QString(), longContent, QStringLiteral("张三")));
    EXPECT_TRUE(man.WriteSysLog(QStringLiteral("RK20240101001"), QStringLiteral("保存"), QStringLiteral("它's 单据"),
                                QStringLiteral("张三")));
    bool ok = false;
    const auto rows = man.ListSysLogs(QDate::currentDate(), QDate::currentDate(), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 2u);
    // Both rows are written within moments of each other, so their order by time is not relied on;
    // the empty document number tells the cut row from the saved one.
    const TSysLogRow *saved = rows[0].DocNo.isEmpty() ? &rows[1] : &rows[0];
    EXPECT_EQ(saved->OpContent, QStringLiteral("它's 单据"));
    EXPECT_EQ(saved->OpType, QStringLiteral("保存"));
    EXPECT_EQ(saved->OpUser, QStringLiteral("张三"));
    EXPECT_TRUE(saved->IP.contains(QLatin1Char(':')));
    // Two minutes of tolerance allow for a database server whose clock differs a little from the
    // test machine's.
    EXPECT_LE(qAbs(saved->OpDate.secsTo(QDateTime::currentDateTime())), 120);
    const TSysLogRow *cut = rows[0].DocNo.isEmpty() ? &rows[0] : &rows[1];
    EXPECT_EQ(cut->OpContent, longContent.left(500));
}

TEST_P(SysLogTest, ListingCoversWholeDaysNewestFirst)
{
    // The bounds are tight on both sides: 30 May 23:59:59.999 and 1 June 00:00 stay out, 31 May
    // 00:00 and 23:59:59.500 come in. An upper bound of 23:59:59 would lose the last of these.
    const QDate day(2024, 5, 31);
    InsertAt(QStringLiteral("before"), QDateTime(day.addDays(-1), QTime(23, 59, 59, 999)));
    InsertAt(QStringLiteral("first second"), QDateTime(day, QTime(0, 0)));
    InsertAt(QStringLiteral("last second"), QDateTime(day, QTime(23, 59, 59, 500)));
    InsertAt(QStringLiteral("after"), QDateTime(day.addDays(1), QTime(0, 0)));
    const auto rows = man.ListSysLogs(day, day);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].OpContent, QStringLiteral("last second"));
    EXPECT_EQ(rows[1].OpContent, QStringLiteral("first second"));
    EXPECT_EQ(rows[1].IP, QStringLiteral("host:1.2.3.4"));
}

TEST_P(SysLogTest, ClearingNeedsItsRightAndAQuestionAndLeavesARowAboutItself)
{
    InsertAt(QStringLiteral("old"), QDateTime(QDate::currentDate(), QTime(8, 0)));
    TLogForm form;
    form.SetLogMan(&man);

    form.SetUser(QStringLiteral("李四"), QStringLiteral("162;"));
    EXPECT_TRUE(form.bbnClearLog->isHidden());
    // The handler is called directly because the hidden button is no guard by itself: without
    // 162-1 the handler too must leave the row alone.
    form.bbnClearLogClick();
    EXPECT_EQ(Rows(), 1);

    form.SetUser(QStringLiteral("李四"), QStringLiteral("162;162-1;"));
    EXPECT_FALSE(form.bbnClearLog->isHidden());
    {
        TScriptedPresenterScope presenter;
        // The answer has to be queued before the click, since the question is asked and answered
        // inside it.
        presenter->QueueButton(mrNo);
        form.bbnClearLog->click();
        EXPECT_EQ(presenter->Last().text(), QStringLiteral("确定删除？"));
        EXPECT_EQ(Rows(), 1);
    }
    {
        TScriptedPresenterScope presenter;
        presenter->QueueButton(mrYes);
        form.bbnClearLog->click();
    }
    // The count goes from one to none and back to one, so it alone would not show that anything
    // was cleared; the operation type queried next proves that the remaining row is the new one.
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(RawValue(*db, QStringLiteral("SELECT OPUSER FROM TBSYSLOG WHERE OPTYPE=?"), {QStringLiteral("清空日志")})
                  .toString(),
              QStringLiteral("李四"));
    // The test asks for no reload, so the click itself must have refreshed the list.
    EXPECT_EQ(form.RowCount(), 1);
    EXPECT_EQ(form.CellText(0, 2), QStringLiteral("清空日志"));
}

// The viewer lists on the program's grid: the grid toolkit's set-up (popup, header sort, fitted columns, the
// time of day shown whole), and "导出Excel" writes what the list shows.
TEST_P(SysLogTest, ViewerListsOnTheGridWithFittedColumnsAndExports)
{
    InsertAt(QStringLiteral("增加仓库"), QDateTime(QDate::currentDate(), QTime(9, 30, 15)));
    TLogForm form;
    form.SetLogMan(&man);
    form.SetUser(QStringLiteral("李四"), QStringLiteral("162;"));
    form.show();
    ASSERT_EQ(form.RowCount(), 1);
    const QString when =
        QDateTime(QDate::currentDate(), QTime(9, 30, 15)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(form.CellText(0, TLogForm::lcDate), when);
    EXPECT_EQ(form.CellText(0, TLogForm::lcIP), QStringLiteral("host:1.2.3.4"));
    TdxTreeList *grid = form.tlLogNote;
    EXPECT_TRUE(grid->hasOption(aoAutoSort));
    EXPECT_TRUE(bool(grid->OnContextPopup));
    // Measured in the view's own font, as the widths needed depend on it; a column narrower than
    // its text would cut off the seconds.
    const QFontMetrics fm(form.tlLogNoteView->font());
    EXPECT_GE(grid->column(TLogForm::lcDate)->width(), fm.horizontalAdvance(when));
    EXPECT_GE(grid->column(TLogForm::lcIP)->width(), fm.horizontalAdvance(QStringLiteral("host:1.2.3.4")));

    TScriptedPresenterScope presenter;
    // A new ID in the name keeps a file left by another run from passing for this export.
    const QString file = QDir(QDir::tempPath()).filePath(QStringLiteral("senvara-log-%1.xlsx").arg(NewObjectID()));
    presenter->QueueFile(file);
    form.btnOutputExcel->click();
    // The size is 0 for a missing file as well as for an empty one, so one check covers both.
    EXPECT_TRUE(QFileInfo(file).size() > 0) << presenter->Texts().join(QLatin1Char('|')).toStdString();
    QFile::remove(file);
}

INSTANTIATE_TEST_SUITE_P(Backends, SysLogTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
