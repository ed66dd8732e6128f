// A long list read into its grid's row store by a worker's read, on both backends: every row once and in order
// (the first screen first, the rest after it), the list ending as the whole statement gives it, a grid without a view
// whole when the call returns, a statement the database refuses failing the call in its words, a stop keeping what
// was read, every row rounded to the window's places, and a database in memory read on the program's connection.
#include "toolkit/GridStream.h"

#include "DB/Engine/BackgroundRead.h"
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "platform/grid/RowStore.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "support/TestEnv.h"
#include "toolkit/GridDecimal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTreeView>
#include <gtest/gtest.h>
#include <set>

using namespace senvara;
using platform::TdxRowStore;
using platform::TdxTreeList;
using testenv::Backend;

namespace {

class GridStreamTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        db = std::make_unique<testenv::TestDatabase>(GetParam());
        SENVARA_REQUIRE_DB(*db);
        ASSERT_TRUE(op.ConnectTo(db->connectionString()));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE LINES (DAY VARCHAR(10), NO VARCHAR(20), QTY %1)")
                                   .arg(op.Dialect().ColumnType(platform::ckFloat, 0))));
        // many lines of few days and documents: only the order they were written in tells most apart
        op.BeginTrans();
        for (int i = 0; i < kLines; ++i)
            op.ExecSQL(QStringLiteral("INSERT INTO LINES VALUES (?,?,?)"),
                       {QStringLiteral("2026-03-%1").arg(1 + i / 2000, 2, 10, QLatin1Char('0')),
                        QStringLiteral("D%1").arg(i / 500, 3, 10, QLatin1Char('0')), double(i)});
        ASSERT_TRUE(op.CommitTrans());
        grid.addColumn(QStringLiteral("日期"));
        grid.addColumn(QStringLiteral("单号"));
        grid.addColumn(QStringLiteral("数量"), platform::TdxColumnKind::Currency)->setSummary(true);
    }
    db::TReadPlan Plan(const QString &where = {}) const
    {
        const QString sql = QStringLiteral("SELECT DAY, NO, QTY FROM LINES WHERE 1=1") + where +
                            QStringLiteral(" ORDER BY DAY, NO, ") +
                            op.Dialect().RowPositionExpr(QStringLiteral("LINES"));
        return {sql, {}, sql + QStringLiteral(" LIMIT ?"), {kFirst}, kFirst};
    }
    static void Fill(const db::TRowBatch &batch, qsizetype from, qsizetype count, TdxRowStore &store, qsizetype record)
    {
        store.setTexts(record, 0, &batch.Value(from, 0), count, batch.Columns);
        for (qsizetype i = 0; i < count; ++i) {
            store.setText(record + i, 1, batch.Value(from + i, 1).toString());
            store.setNumber(record + i, 2, batch.Value(from + i, 2).toDouble());
        }
    }
    // The rows hold 0, 1, 2 ... in order.
    static void ExpectInOrder(TdxTreeList &g, int rows)
    {
        ASSERT_EQ(g.count(), rows);
        for (int i = 0; i < rows; ++i) {
            double qty = -1;
            ASSERT_TRUE(g.rowNumber(i, 2, qty));
            ASSERT_EQ(qty, i);
        }
    }
    static constexpr int kLines = 6000;
    static constexpr int kFirst = 100;
    std::unique_ptr<testenv::TestDatabase> db;
    db::TInstAdoOp op;
    TdxTreeList grid;
};

TEST_P(GridStreamTest, AGridWithoutAViewHoldsEveryRowInOrder)
{
    toolkit::StreamRowsIntoGrid(grid, op, Plan(), Fill);
    EXPECT_FALSE(grid.isStreaming());
    ExpectInOrder(grid, kLines);
    EXPECT_DOUBLE_EQ(grid.column(2)->summaryValue(), double(kLines) * (kLines - 1) / 2);
    // fewer rows than the first screen: the limited statement gave them all
    toolkit::StreamRowsIntoGrid(grid, op, Plan(QStringLiteral(" AND QTY<40")), Fill);
    ExpectInOrder(grid, 40);
    toolkit::StreamRowsIntoGrid(grid, op, Plan(QStringLiteral(" AND QTY<0")), Fill);
    EXPECT_EQ(grid.count(), 0);
}

TEST_P(GridStreamTest, AShownGridHasItsFirstScreenThenTheRestAndCanStop)
{
    platform::TdxTreeListView view(&grid);
    view.show();
    toolkit::StreamRowsIntoGrid(grid, op, Plan(), Fill);
    EXPECT_GE(grid.count(), kFirst);
    for (int i = 0; i < kFirst; ++i) {
        double qty = -1;
        ASSERT_TRUE(grid.rowNumber(i, 2, qty));
        ASSERT_EQ(qty, i);
    }
    ASSERT_TRUE(platform::WaitForRows(&grid));
    EXPECT_FALSE(grid.rowsStopped());
    ExpectInOrder(grid, kLines);
    // stopped: what was read stays, in order; nothing comes after
    toolkit::StreamRowsIntoGrid(grid, op, Plan(), Fill);
    grid.stopRows();
    ASSERT_TRUE(platform::WaitForRows(&grid));
    const int kept = grid.count();
    ExpectInOrder(grid, kept);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid.count(), kept);
    // another list while one comes: the first one stops and leaves nothing behind
    toolkit::StreamRowsIntoGrid(grid, op, Plan(), Fill);
    toolkit::StreamRowsIntoGrid(grid, op, Plan(QStringLiteral(" AND QTY<40")), Fill);
    ASSERT_TRUE(platform::WaitForRows(&grid));
    ExpectInOrder(grid, 40);
}

// The first screen and the whole statement are read at two moments: what the list ends with is the whole
// statement's rows, the first screen's written over and those gone meanwhile dropped (with the footer to match).
TEST_P(GridStreamTest, TheListEndsAsTheWholeStatementGivesIt)
{
    // the first screen as it was a moment before: other quantities, and rows since deleted
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE EARLIER AS SELECT DAY, NO, QTY + 100000 AS QTY FROM LINES")));
    platform::TdxTreeListView view(&grid);
    view.show();
    struct TCase {
        const char *where;
        int rows;
    };
    for (const TCase c : {TCase{"", kLines}, TCase{" AND QTY<40", 40}}) {
        SCOPED_TRACE(c.where);
        db::TReadPlan plan = Plan(QString::fromLatin1(c.where));
        plan.FirstSql = QStringLiteral("SELECT DAY, NO, QTY FROM EARLIER ORDER BY DAY, NO, ") +
                        op.Dialect().RowPositionExpr(QStringLiteral("EARLIER")) + QStringLiteral(" LIMIT ?");
        toolkit::StreamRowsIntoGrid(grid, op, plan, Fill);
        ASSERT_TRUE(platform::WaitForRows(&grid));
        ExpectInOrder(grid, c.rows);
        EXPECT_DOUBLE_EQ(grid.column(2)->summaryValue(), double(c.rows) * (c.rows - 1) / 2);
    }
}

// A list shown with the places of its window's decimal setting: every row is rounded as the first screen's are, those
// read after it and those written over it included; the setting changed on the whole list rounds the rows where they
// are kept, without a node per row.
TEST_P(GridStreamTest, EveryRowIsRoundedAsTheFirstScreensAre)
{
    platform::TdxTreeListView view(&grid);
    view.show();
    const auto fillFractions = [](const db::TRowBatch &batch, qsizetype from, qsizetype count, TdxRowStore &store,
                                  qsizetype record) {
        Fill(batch, from, count, store, record);
        for (qsizetype i = 0; i < count; ++i)
            store.setNumber(record + i, 2, batch.Value(from + i, 2).toDouble() + 0.123456);
    };
    toolkit::TDecimalRec places;
    places.Qty = 2;
    toolkit::ApplyGridDecimalSettings(&grid, &places); // the window's grid tools, before its first list
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        toolkit::StreamRowsIntoGrid(grid, op, Plan(), fillFractions);
        if (pass == 1)
            toolkit::ApplyGridDecimalSettings(&grid, &places); // as the window does once the first screen is in
        ASSERT_TRUE(platform::WaitForRows(&grid));
        ASSERT_EQ(grid.count(), kLines);
        for (int i = 0; i < kLines; ++i)
            ASSERT_EQ(grid.rowValue(i, 2), QVariant(toolkit::RoundValue(2, i + 0.12))) << i;
        EXPECT_DOUBLE_EQ(grid.column(2)->summaryValue(), double(kLines) * (kLines - 1) / 2 + 12.0 * kLines / 100);
    }
    // the user's right-click setting on the whole list
    const size_t bytes = grid.rowsMemoryBytes();
    places.Qty = 1;
    toolkit::ApplyGridDecimalSettings(&grid, &places);
    ASSERT_TRUE(grid.hasRowStore());
    EXPECT_LT(grid.rowsMemoryBytes(), bytes + kLines * sizeof(void *)); // no node per row
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(grid.rowValue(i, 2), QVariant(toolkit::RoundValue(1, i + 0.1))) << i;
}

TEST_P(GridStreamTest, AStatementTheDatabaseRefusesFailsTheCallInItsWords)
{
    db::TReadPlan plan = Plan();
    plan.Sql.replace(QStringLiteral("LINES"), QStringLiteral("NO_SUCH_TABLE"));
    plan.FirstSql.replace(QStringLiteral("LINES"), QStringLiteral("NO_SUCH_TABLE"));
    try {
        toolkit::StreamRowsIntoGrid(grid, op, plan, Fill);
        ADD_FAILURE() << "no error";
    } catch (const db::EDatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("数据库操作失败："))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"), Qt::CaseInsensitive))
            << e.message().toStdString();
    }
    EXPECT_FALSE(grid.isStreaming());
}

// A list read from several statements: one worker reads them all, one after the other, on one connection (one
// server session), the rows in the statements' order, the first one's first screen holding it whole or not; a
// statement the database refuses ends the list there and fails the call in its words.
TEST_P(GridStreamTest, SeveralStatementsAreReadOnOneConnectionInTurn)
{
    // the session each row was read on (a database file has none to tell), and the worker connections seen meanwhile
    const QString session = op.Dialect().IsPostgreSQL() ? QStringLiteral("pg_backend_pid()") : QStringLiteral("0");
    std::set<qint64> sessions;
    std::set<QString> connections;
    const toolkit::TStoreRowFill fill = [&](const db::TRowBatch &batch, qsizetype from, qsizetype count,
                                            TdxRowStore &store, qsizetype record) {
        for (const QString &name : QSqlDatabase::connectionNames())
            if (name.contains(QStringLiteral("-read-")))
                connections.insert(name);
        for (qsizetype i = 0; i < count; ++i) {
            sessions.insert(batch.Value(from + i, 3).toLongLong());
            store.setNumber(record + i, 2, batch.Value(from + i, 2).toDouble());
        }
    };
    const auto part = [&](const char *where) {
        const QString sql = QStringLiteral("SELECT DAY, NO, QTY, %1 FROM LINES WHERE %2 ORDER BY QTY")
                                .arg(session, QString::fromLatin1(where));
        toolkit::TStreamedStatement statement;
        statement.plan.Sql = sql;
        statement.fill = fill;
        return statement;
    };
    struct TCase {
        const char *first, *second, *third;
        int firstScreen; // rows of the first statement's own first screen (0: none)
        int rows;
    };
    for (const TCase c : {TCase{"QTY<2000", "QTY>=2000 AND QTY<4500", "QTY>=4500", 0, kLines},
                          TCase{"QTY<40", "QTY>=40 AND QTY<41", "QTY>=41 AND QTY<3000", kFirst, 3000},
                          TCase{"QTY<1000", "QTY>=1000 AND QTY<1000", "QTY>=1000 AND QTY<2500", kFirst, 2500}}) {
        SCOPED_TRACE(c.first);
        sessions.clear();
        connections.clear();
        std::vector<toolkit::TStreamedStatement> statements{part(c.first), part(c.second), part(c.third)};
        if (c.firstScreen > 0) {
            db::TReadPlan &plan = statements.front().plan;
            plan.FirstSql = plan.Sql + QStringLiteral(" LIMIT ?");
            plan.FirstParams = {c.firstScreen};
            plan.FirstRows = c.firstScreen;
        }
        toolkit::StreamRowsIntoGrid(grid, op, std::move(statements));
        ExpectInOrder(grid, c.rows);
        if (c.firstScreen == 0) {
            EXPECT_LE(connections.size(), 1u);
            if (op.Dialect().IsPostgreSQL()) {
                EXPECT_EQ(sessions.size(), 1u);
            }
        }
    }
    // the third statement refused: the rows of the two before it stay, the call fails in the database's words
    std::vector<toolkit::TStreamedStatement> statements{part("QTY<10"), part("QTY>=10 AND QTY<20"), part("QTY>=20")};
    statements.back().plan.Sql.replace(QStringLiteral("LINES"), QStringLiteral("NO_SUCH_TABLE"));
    try {
        toolkit::StreamRowsIntoGrid(grid, op, std::move(statements));
        ADD_FAILURE() << "no error";
    } catch (const db::EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"), Qt::CaseInsensitive))
            << e.message().toStdString();
        EXPECT_TRUE(e.sql().contains(QStringLiteral("NO_SUCH_TABLE"))) << e.sql().toStdString();
    }
    EXPECT_FALSE(grid.isStreaming());
    EXPECT_TRUE(grid.rowsStopped());
    ExpectInOrder(grid, 20);
}

// The view shown over a list coming in batches repaints now and then, not at each batch; once the read has ended
// it shows every row at once: the last rows there to scroll to, the count bar gone.
TEST_P(GridStreamTest, TheShownViewHasTheLastRowsWhenTheReadEnds)
{
    platform::TdxTreeListView view(&grid);
    view.resize(400, 300);
    view.show();
    toolkit::StreamRowsIntoGrid(grid, op, Plan(), Fill);
    ASSERT_TRUE(platform::WaitForRows(&grid));
    QTreeView *tree = view.treeView();
    ASSERT_EQ(tree->model()->rowCount(), kLines);
    tree->scrollToBottom();
    QCoreApplication::processEvents();
    const QRect last = tree->visualRect(tree->model()->index(kLines - 1, 0));
    EXPECT_TRUE(last.isValid() && tree->viewport()->rect().intersects(last))
        << last.y() << " " << tree->viewport()->height();
    ExpectInOrder(grid, kLines);
    EXPECT_FALSE(view.stopButton()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Backends, GridStreamTest, testenv::AllBackends(), testenv::BackendName);

TEST(GridStream, ADatabaseInMemoryIsReadOnTheProgramsConnection)
{
    db::TInstAdoOp op;
    ASSERT_TRUE(op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=:memory:")));
    EXPECT_EQ(db::SecondConnectionOf(op), nullptr);
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE T (A VARCHAR(10))")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO T VALUES ('x'), ('y')")));
    TdxTreeList grid;
    grid.addColumn(QStringLiteral("A"));
    toolkit::StreamRowsIntoGrid(grid, op, {QStringLiteral("SELECT A FROM T ORDER BY A"), {}, {}, {}, 0},
                                [](const db::TRowBatch &batch, qsizetype from, qsizetype count, TdxRowStore &store,
                                   qsizetype record) { store.setTexts(record, 0, &batch.Value(from, 0), count, 1); });
    ASSERT_EQ(grid.count(), 2);
    EXPECT_EQ(grid.rowText(1, 0), QStringLiteral("y"));
}

// An export or a print of a list that ended before its last row goes on only when the user says so; one of a whole
// list asks nothing.
TEST(GridStream, AListThatEndedShortIsExportedOnlyWhenTheUserSaysSo)
{
    platform::TScriptedPresenterScope messages;
    TdxTreeList grid;
    grid.addColumn(QStringLiteral("A"));
    TdxRowStore *store = grid.beginRows();
    for (int i = 0; i < 3; ++i)
        store->setText(store->appendRow(), 0, QStringLiteral("x"));
    grid.rowsAppended();
    EXPECT_TRUE(toolkit::WaitForWholeRows(&grid, QStringLiteral("导出")));
    EXPECT_TRUE(messages->Messages().isEmpty());
    // the same rows, the read having stopped before the list's last row
    struct TStoppedFeed : TdxTreeList::TRowFeed {
        void stop() override {}
    };
    grid.streamRows(std::make_unique<TStoppedFeed>());
    grid.endRows(true);
    for (const auto &[answer, goesOn] : {std::pair{platform::mrNo, false}, std::pair{platform::mrYes, true}}) {
        messages->Clear();
        messages->QueueButton(answer);
        EXPECT_EQ(toolkit::WaitForWholeRows(&grid, QStringLiteral("打印")), goesOn);
        ASSERT_EQ(messages->Messages().size(), 1);
        EXPECT_TRUE(messages->Last().text().contains(QStringLiteral("仍要打印这 3 行吗")))
            << messages->Last().text().toStdString();
    }
}

// A batch put into the store by the shared column fills, as its list shows each value: texts trimmed (a number or a
// date-time read into a text column as a list shows it), figures with an empty value left empty or made 0, the day of
// a date-time (its time when asked for and not midnight; nothing for an unreadable one), 序号 from the store row on,
// a column named in any case, one the statement lacks empty, and the row's link; a row read whole into a node the same.
TEST(GridStream, ABatchGoesIntoTheStoreAsItsListShowsIt)
{
    db::TRowBatch batch;
    batch.Columns = 3;
    batch.Names = QStringList{QStringLiteral("Name"), QStringLiteral("QTY"), QStringLiteral("day")};
    const struct Row {
        QVariant name, qty, day;
        const char *text, *number, *dayText, *dayTimeText;
    } rows[] = {
        {QStringLiteral("  钢筋 "), 2.5, QStringLiteral("2026-03-10 14:05:09"), "钢筋", "2.5", "2026-03-10",
         "2026-03-10 14:05:09"},
        {42, QVariant(), QDateTime(QDate(2026, 3, 11), QTime(0, 0)), "42", "", "2026-03-11", "2026-03-11"},
        {0.1 + 0.2, QStringLiteral("7"), QStringLiteral("2026-03-11"), "0.3", "7", "2026-03-11", "2026-03-11"},
        {QVariant(), QStringLiteral("3.25"), QStringLiteral("unreadable"), "", "3.25", "", ""},
    };
    for (const Row &r : rows)
        batch.Values.insert(batch.Values.end(), {r.name, r.qty, r.day});
    TdxTreeList grid;
    for (const char *caption : {"序号", "名称", "数量", "零", "日期", "日期时间", "无", "类型"})
        grid.addColumn(QString::fromUtf8(caption));
    TdxRowStore *store = grid.beginRows();
    store->appendRows(2); // rows of an earlier batch
    const qsizetype record = store->appendRows(4);
    toolkit::TBatchFill fill(grid, batch, 0, 4, *store, record);
    ASSERT_EQ(fill.ColumnOf(QStringLiteral("NAME")), 0);
    ASSERT_EQ(fill.ColumnOf(QStringLiteral("DAY")), 2);
    ASSERT_EQ(fill.ColumnOf(QStringLiteral("REMARK")), -1);
    fill.RowNumbers(0);
    fill.Texts(0, 1);
    fill.Numbers(1, 2);
    fill.Numbers(1, 3, true);
    fill.DateTexts(2, 4);
    fill.DateTexts(2, 5, true);
    fill.Texts(fill.ColumnOf(QStringLiteral("REMARK")), 6);
    fill.SameText(7, QStringLiteral("材料入库"));
    fill.SetLink(1, QVariantList{1, QStringLiteral("P")});
    grid.rowsAppended();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Row &r = rows[i];
        const int row = 2 + i;
        EXPECT_EQ(grid.rowText(row, 0), QString::number(3 + i));
        EXPECT_EQ(grid.rowText(row, 1), QString::fromUtf8(r.text));
        double v = -1;
        EXPECT_EQ(grid.rowNumber(row, 2, v), *r.number != 0);
        if (*r.number) {
            EXPECT_EQ(v, QString::fromUtf8(r.number).toDouble());
        }
        ASSERT_TRUE(grid.rowNumber(row, 3, v));
        EXPECT_EQ(v, *r.number ? QString::fromUtf8(r.number).toDouble() : 0.0);
        EXPECT_EQ(grid.rowText(row, 4), QString::fromUtf8(r.dayText));
        EXPECT_EQ(grid.rowText(row, 5), QString::fromUtf8(r.dayTimeText));
        EXPECT_EQ(grid.rowText(row, 6), QString());
        EXPECT_EQ(grid.rowText(row, 7), QStringLiteral("材料入库"));
        EXPECT_EQ(grid.rowData(row).isValid(), i == 1);
    }

    // the first row read whole into a node, numbered 9
    platform::TDataSet whole;
    whole.AddField(QStringLiteral("Name"), platform::TFieldType::Memo);
    whole.AddField(QStringLiteral("QTY"), platform::TFieldType::Float);
    whole.AddField(QStringLiteral("day"), platform::TFieldType::Memo);
    whole.CreateDataSet();
    whole.Append();
    whole.Fields(0).SetValue(rows[0].name);
    whole.Fields(1).SetValue(rows[0].qty);
    whole.Fields(2).SetValue(rows[0].day);
    whole.Post();
    TdxTreeList nodes;
    for (int c = 0; c < grid.columnCount(); ++c)
        nodes.addColumn(grid.column(c)->caption());
    platform::TdxTreeListNode *node = nodes.add();
    toolkit::FillNodeFromRow(whole, node, 9, [](toolkit::TBatchFill &row) {
        row.RowNumbers(0);
        row.Texts(0, 1);
        row.Numbers(1, 2);
        row.DateTexts(2, 5, true);
        row.SetLink(0, QStringLiteral("linked"));
    });
    EXPECT_EQ(node->text(0), QStringLiteral("9"));
    EXPECT_EQ(node->text(1), QStringLiteral("钢筋"));
    EXPECT_EQ(node->value(2), QVariant(2.5));
    EXPECT_EQ(node->text(5), QStringLiteral("2026-03-10 14:05:09"));
    EXPECT_FALSE(node->value(3).isValid());
    EXPECT_EQ(node->data(), QVariant(QStringLiteral("linked")));
}

} // namespace
