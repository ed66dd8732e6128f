// A report's streamed read on both backends: every row arrives once and in order over several batches, a sort larger
// than the file's sorter holds in memory too; a stop
// requested part-way (or the reader letting go), or while the database still works on the statement, ends the
// worker's statement even when it would run on for long, and leaves no connection behind; a statement that fails at
// once or after rows were handed over reaches the reader with the database's words instead of ending as if every row
// had come; every value arrives as the program's own connection reads it.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowStream.h"
#include "platform/data/SqlDialect.h"
#include "reports/summary/CancellableRead.h"
#include "reports/summary/RptSumBase.h"
#include "support/TestEnv.h"
#include "toolkit/LongRun.h"
#include "toolkit/ProcessDialog.h"

#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace senvara;
using namespace senvara::rptsum;
using testenv::Backend;

// Numbers 1..n, one a row, in order (the file makes them step by step as they are read).
QString Numbers(const db::TIntfDbOp &op, qint64 n)
{
    if (op.Dialect().IsPostgreSQL())
        return QStringLiteral("SELECT generate_series(1,%1) AS I").arg(n);
    return QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<%1) SELECT I FROM N")
        .arg(n);
}

// A statement the database works on for minutes before its one row, keeping nothing aside meanwhile.
QString LongCount(const db::TIntfDbOp &op)
{
    if (op.Dialect().IsPostgreSQL())
        return QStringLiteral(
            "SELECT COUNT(*) FROM generate_series(1,200000) A CROSS JOIN generate_series(1,200000) B");
    return QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<2000000000) SELECT "
                          "COUNT(*) FROM N");
}

bool WorkerConnectionsLeft()
{
    for (const QString &name : QSqlDatabase::connectionNames())
        if (name.contains(QStringLiteral("-read-")))
            return true;
    return false;
}

class StreamedReadTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
    }
    bool Postgres() const { return op.Dialect().IsPostgreSQL(); }

    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
};

TEST_P(StreamedReadTest, EveryRowArrivesOnceAndInOrderOverSeveralBatches)
{
    constexpr qint64 kRows = 20000;
    TRunCancel cancel;
    std::unique_ptr<db::TRowStream> stream = OpenReadOnlyStream(op, Numbers(op, kRows), {}, &cancel);
    db::TRowBatch batch;
    qint64 expected = 1;
    int batches = 0;
    while (stream->Next(batch)) {
        ++batches;
        ASSERT_EQ(batch.Columns, 1);
        for (qsizetype r = 0; r < batch.Rows(); ++r)
            ASSERT_EQ(batch.Value(r, 0).toLongLong(), expected++);
    }
    EXPECT_EQ(expected - 1, kRows);
    EXPECT_GT(batches, 1);
    EXPECT_FALSE(stream->Next(batch)); // stays at its end
    stream.reset();
    EXPECT_FALSE(WorkerConnectionsLeft());
}

// A statement that sorts more rows than the file's sorter keeps in memory (the worker's connection can only read, yet
// its sort spills to temporary files and merges them): every row arrives once, in the statement's order.
TEST_P(StreamedReadTest, ASortLargerThanTheSorterHoldsInMemoryArrivesInOrder)
{
    constexpr qint64 kRows = 100000;
    // about 12 MB of rows to sort, a hundred characters of text each, in descending order
    const QString wide = (Postgres() ? QStringLiteral("SELECT I,LPAD(CAST(I AS VARCHAR),100,'0') AS T FROM (")
                                     : QStringLiteral("SELECT I,PRINTF('%0100d',I) AS T FROM (")) +
                         Numbers(op, kRows) + QStringLiteral(") N ORDER BY -I");
    TRunCancel cancel;
    std::unique_ptr<db::TRowStream> stream = OpenReadOnlyStream(op, wide, {}, &cancel);
    db::TRowBatch batch;
    qint64 expected = kRows;
    while (stream->Next(batch)) {
        ASSERT_EQ(batch.Columns, 2);
        for (qsizetype r = 0; r < batch.Rows(); ++r, --expected) {
            ASSERT_EQ(batch.Value(r, 0).toLongLong(), expected);
            ASSERT_EQ(batch.Value(r, 1).toString(), QString::number(expected).rightJustified(100, QLatin1Char('0')));
        }
    }
    EXPECT_EQ(expected, 0);
    stream.reset();
    EXPECT_FALSE(WorkerConnectionsLeft());
}

// Every value of a streamed read is the one the program's own connection reads for the same statement: whole numbers,
// fractions, a column of both, NULLs, empty and repeated texts (the same text in many rows, close together and far
// apart, in rows one after the other), texts in Chinese, after Latin letters, bytes, date-times stored in a table,
// over many batches; as variants and as plain cells alike.
TEST_P(StreamedReadTest, EveryValueArrivesAsTheConnectionReadsIt)
{
    const platform::TSqlDialect &d = op.Dialect();
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE STREAMVALS (ID %1, T %2, F %3, W %4)")
                               .arg(d.ColumnType(platform::ckInteger, 0), d.ColumnType(platform::ckString, 20),
                                    d.ColumnType(platform::ckFloat, 0), d.ColumnType(platform::ckDateTime, 0))));
    constexpr int kRows = 3000;
    op.BeginTrans();
    for (int i = 1; i <= kRows; ++i) {
        const QVariant text = i % 5 == 0   ? QVariant()
                              : i % 5 == 1 ? QVariant(QString())
                              : i % 5 == 2 ? QVariant(QStringLiteral("材料甲"))
                                           : QVariant(QStringLiteral("D%1").arg(i % 700));
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO STREAMVALS VALUES (?,?,?,?)"),
                               {i, text, i % 4 == 0 ? QVariant() : QVariant(i / 4.0),
                                i % 3 == 0 ? QVariant()
                                           : platform::TSqlDialect::DateTimeParam(
                                                 QDateTime(QDate(2026, 1, 1).addDays(i % 400), QTime(8, i % 60)))}));
    }
    ASSERT_TRUE(op.CommitTrans());
    const QString sql =
        QStringLiteral(
            "SELECT ID,T,F,W,CASE WHEN ID%2=0 THEN ID ELSE ID+0.5 END AS M,CASE WHEN ID%6=0 THEN %1 END AS "
            "B,'' AS E,CASE WHEN ID%7=0 THEN 'é' ELSE '甲' END AS C,CASE WHEN ID%3=0 THEN 'x乙' ELSE 'xy丙z' END AS X "
            "FROM STREAMVALS ORDER BY ID")
            .arg(Postgres() ? QStringLiteral("decode('00ff10','hex')") : QStringLiteral("X'00FF10'"));

    for (const bool plainCells : {false, true}) {
        SCOPED_TRACE(plainCells ? "plain cells" : "variants");
        QSqlQuery plain(op.Database());
        plain.setForwardOnly(true);
        ASSERT_TRUE(plain.exec(sql)) << plain.lastError().text().toStdString();
        TRunCancel cancel;
        std::unique_ptr<db::TRowStream> stream = OpenReadOnlyStream(op, sql, {}, &cancel, plainCells);
        db::TRowBatch batch;
        QString scratch;
        int rows = 0;
        while (stream->Next(batch)) {
            ASSERT_EQ(batch.Columns, 9);
            ASSERT_EQ(batch.Plain(), plainCells);
            for (qsizetype r = 0; r < batch.Rows(); ++r, ++rows) {
                ASSERT_TRUE(plain.next());
                for (int c = 0; c < batch.Columns; ++c) {
                    const QVariant streamed = batch.ValueAt(r, c), expected = plain.value(c);
                    SCOPED_TRACE(testing::Message() << "row " << rows + 1 << " column " << c);
                    ASSERT_EQ(streamed.typeId(), expected.typeId());
                    ASSERT_EQ(streamed.isNull(), expected.isNull());
                    ASSERT_EQ(streamed, expected) << streamed.toString().toStdString();
                    if (expected.typeId() == QMetaType::QString) {
                        ASSERT_EQ(streamed.toString().isNull(), expected.toString().isNull());
                    }
                    // the readers of either form give what the value gives
                    ASSERT_EQ(batch.IsNull(r, c), expected.isNull());
                    ASSERT_EQ(batch.IsText(r, c), expected.typeId() == QMetaType::QString);
                    ASSERT_EQ(batch.Text(r, c, scratch).toString(), expected.toString());
                    ASSERT_EQ(batch.Number(r, c), expected.toDouble());
                    ASSERT_EQ(batch.Integer(r, c), expected.toLongLong());
                }
            }
        }
        EXPECT_FALSE(plain.next());
        EXPECT_EQ(rows, kRows);
    }
}

TEST_P(StreamedReadTest, AStopPartWayEndsTheReadAndLeavesNothingBehind)
{
    // rows handed over, then a stop: the file's statement would go on for two thousand million rows (only a stop
    // that reaches it ends it soon); the server has made its rows whole before the first is handed over
    const QString many = Postgres() ? Numbers(op, 300000) : Numbers(op, 2000000000);
    for (const bool byCancel : {true, false}) {
        SCOPED_TRACE(byCancel ? "cancel requested" : "reader lets go");
        TRunCancel cancel;
        std::unique_ptr<db::TRowStream> stream = OpenReadOnlyStream(op, many, {}, &cancel);
        db::TRowBatch batch;
        qint64 taken = 0;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(stream->Next(batch));
            taken += batch.Rows();
        }
        EXPECT_EQ(batch.Value(batch.Rows() - 1, 0).toLongLong(), taken);
        if (byCancel) {
            cancel.Request();
            EXPECT_THROW(stream->Next(batch), ERunCancelled);
            EXPECT_FALSE(stream->Next(batch)); // nothing more after the stop
        }
        stream.reset();
        EXPECT_FALSE(WorkerConnectionsLeft());
    }

    // a stop while the database still works on the statement, before any row (the run's 取消, pressed while the
    // read waits): the statement is stopped there
    TRunCancel cancel;
    toolkit::TLongRun run(QStringLiteral("报表"));
    run.OnCancel = [&cancel] { cancel.Request(); };
    std::unique_ptr<db::TRowStream> stream = OpenReadOnlyStream(op, LongCount(op), {}, &cancel);
    QTimer::singleShot(200, [&] { run.Window()->btnCancel->click(); });
    db::TRowBatch batch;
    EXPECT_THROW(stream->Next(batch), ERunCancelled);
    stream.reset();
    EXPECT_FALSE(WorkerConnectionsLeft());

    // the program's own connection goes on working
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT 7")).toInt(), 7);
    // a stop requested before the read starts reads nothing
    TRunCancel stopped;
    stopped.Request();
    EXPECT_THROW(OpenReadOnlyStream(op, many, {}, &stopped), ERunCancelled);
}

TEST_P(StreamedReadTest, AFailedReadReachesTheReaderWithTheDatabasesWords)
{
    const struct {
        const char *name;
        QString sql;
        bool rowsFirst;    // rows are handed over before the failure (the server makes a prepared statement's
                           // rows whole before the first is sent, so there the failure comes first)
        const char *words; // in the message, lower case
    } cases[] = {
        {"unknown table", QStringLiteral("SELECT ID FROM TBNOSUCHTABLE"), false, "tbnosuchtable"},
        {"fails after 4000 rows",
         // the file: a value out of range; the server: a division by zero, for the rows after the 4000th
         Postgres()
             ? QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<9000) SELECT I, "
                              "CASE WHEN I>4000 THEN 1/(I-I) ELSE I END FROM N")
             : QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<9000) SELECT I, "
                              "CASE WHEN I>4000 THEN abs(I*0-9223372036854775807-1) ELSE I END FROM N"),
         !Postgres(), Postgres() ? "division by zero" : "integer overflow"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRunCancel cancel;
        qint64 rows = 0;
        QString message;
        try {
            std::unique_ptr<db::TRowStream> stream = OpenReadOnlyStream(op, c.sql, {}, &cancel);
            db::TRowBatch batch;
            while (stream->Next(batch))
                rows += batch.Rows();
        } catch (const db::EDatabaseError &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith(QStringLiteral("报表查询失败："))) << message.toStdString();
        EXPECT_TRUE(message.toLower().contains(QLatin1String(c.words))) << message.toStdString();
        if (c.rowsFirst) {
            EXPECT_GT(rows, 0);
            EXPECT_LE(rows, 4000);
        } else {
            EXPECT_EQ(rows, 0);
        }
        EXPECT_FALSE(WorkerConnectionsLeft());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StreamedReadTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
