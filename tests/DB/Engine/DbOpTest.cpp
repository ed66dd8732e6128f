// The database operation on both backends: bound values, transactions, batches, pages, dates, the dialect.
#include "DB/Engine/EngineTestSupport.h"
#include "util/SqlErrorLog.h"

#include <QFile>
#include <cstdlib>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;

using testenv::Backend;

namespace {
void MakeItems(TIntfDbOp &op)
{
    op.ExecSQL(QStringLiteral("CREATE TABLE ITEMS (ID VARCHAR(16) PRIMARY KEY, NAME VARCHAR(50), QTY ") +
                   op.Dialect().ColumnType(ckFloat, 0) + QStringLiteral(", OPDATE ") +
                   op.Dialect().ColumnType(ckDateTime, 0) + QLatin1Char(')'),
               true);
}
} // namespace

TEST_P(EngineTest, ExecSQLBindsValuesAndReportsRows)
{
    MakeItems(*op);
    EXPECT_FALSE(op->ExecSQL(QStringLiteral("   ")));
    // A text that would break a concatenated statement travels safely as a value.
    const QString nasty = QStringLiteral("O'Brien\"; DROP TABLE ITEMS; --钢筋");
    EXPECT_TRUE(op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID, NAME, QTY) VALUES (?,?,?)"),
                            {QStringLiteral("A1"), nasty, 2.5}));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID=?"), {QStringLiteral("A1")}).toString(), nasty);
    EXPECT_EQ(op->ExecSQLRows(QStringLiteral("UPDATE ITEMS SET QTY=QTY+? WHERE NAME=?"), {1.0, nasty}), 1);
    // A DELETE that matches nothing succeeds with 0 rows.
    EXPECT_EQ(op->ExecSQLRows(QStringLiteral("DELETE FROM ITEMS WHERE ID=?"), {QStringLiteral("none")}), 0);
    auto ds = op->OpenQuery(QStringLiteral("SELECT ID, QTY FROM ITEMS WHERE NAME=?"), {nasty});
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("qty")).AsFloat(), 3.5);
}

// Each kind of value a statement binds reaches the row as itself: a NULL and a null text as NULL, an empty text as
// an empty text, a whole number past 32 bits, a Boolean as 1, bytes with zeros inside, a date-time as its stored
// text; the same statement run again with other values writes those; a refused write raises with the database's
// reason and writes nothing.
TEST_P(EngineTest, EveryKindOfValueReachesTheRowAsItWasBound)
{
    const TSqlDialect &d = op->Dialect();
    op->ExecSQL(QStringLiteral("CREATE TABLE KINDS (ID VARCHAR(16) PRIMARY KEY, T VARCHAR(20), N ") +
                    d.ColumnType(ckInteger, 0) + QStringLiteral(", BIG BIGINT, F ") + d.ColumnType(ckFloat, 0) +
                    QStringLiteral(", B ") + d.ColumnType(ckBlob, 0) + QStringLiteral(", AT ") +
                    d.ColumnType(ckDateTime, 0) + QLatin1Char(')'),
                true);
    const QString insert = QStringLiteral("INSERT INTO KINDS (ID,T,N,BIG,F,B,AT) VALUES (?,?,?,?,?,?,?)");
    const QByteArray bytes("\x00\x01zero\x00s", 8);
    const QDateTime at(QDate(2024, 2, 29), QTime(23, 59, 58, 125));
    ASSERT_TRUE(
        op->ExecSQL(insert, {QStringLiteral("K1"), QString(), true, qlonglong(5000000000LL), -0.125, bytes, at}));
    ASSERT_TRUE(op->ExecSQL(insert, {QStringLiteral("K2"), QStringLiteral(""), QVariant(), QVariant(), QVariant(),
                                     QVariant(), QVariant()}));
    ASSERT_TRUE(
        op->ExecSQL(insert, {QStringLiteral("K3"), QStringLiteral("钢"), 0, -1, 2.5, QByteArray(), QVariant()}));
    const auto value = [&](const char *column, const char *id) {
        return RawValue(QStringLiteral("SELECT ") + QLatin1String(column) + QStringLiteral(" FROM KINDS WHERE ID=?"),
                        {QString::fromLatin1(id)});
    };
    const auto isNull = [&](const char *column, const char *id) {
        return RawValue(QStringLiteral("SELECT COUNT(*) FROM KINDS WHERE ID=? AND ") + QLatin1String(column) +
                            QStringLiteral(" IS NULL"),
                        {QString::fromLatin1(id)})
                   .toInt() == 1;
    };
    if (GetParam() != Backend::Middleware) { // the middleware's parcel carries a null text as an empty one
        EXPECT_TRUE(isNull("T", "K1"));
    }
    EXPECT_EQ(value("N", "K1").toInt(), 1);
    EXPECT_EQ(value("BIG", "K1").toLongLong(), 5000000000LL);
    EXPECT_DOUBLE_EQ(value("F", "K1").toDouble(), -0.125);
    EXPECT_EQ(value("B", "K1").toByteArray(), bytes);
    EXPECT_EQ(TSqlDialect::DateTimeFromValue(value("AT", "K1")), at);
    EXPECT_FALSE(isNull("T", "K2"));
    EXPECT_EQ(value("T", "K2").toString(), QString());
    for (const char *column : {"N", "BIG", "F", "B", "AT"})
        EXPECT_TRUE(isNull(column, "K2")) << column;
    EXPECT_EQ(value("T", "K3").toString(), QStringLiteral("钢"));
    EXPECT_EQ(value("N", "K3").toInt(), 0);
    EXPECT_EQ(value("BIG", "K3").toLongLong(), -1);
    EXPECT_TRUE(isNull("B", "K3"));

    try {
        op->ExecSQL(insert, {QStringLiteral("K3"), QStringLiteral("again"), 1, 1, 1.0, QByteArray("x"), at});
        ADD_FAILURE() << "a second row of the same key was written";
    } catch (const EDatabaseError &e) {
        const QString why = e.message();
        EXPECT_TRUE(why.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive) ||
                    why.contains(QStringLiteral("duplicate"), Qt::CaseInsensitive))
            << why.toStdString();
    }
    EXPECT_EQ(value("T", "K3").toString(), QStringLiteral("钢"));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM KINDS")).toInt(), 3);
}

TEST_P(EngineTest, RejectedStatementRaisesAndIsLogged)
{
    EXPECT_THROW(op->ExecSQL(QStringLiteral("INSERT INTO NO_SUCH_TABLE (A) VALUES (?)"), {1}), EDatabaseError);
    EXPECT_THROW(op->OpenQuery(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")), EDatabaseError);
    QFile log(SqlErrorLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("==================>>>>>>>>")));
    EXPECT_EQ(lines[1], QStringLiteral("ExecSQL"));
    EXPECT_FALSE(lines[2].isEmpty());
    EXPECT_EQ(lines[3], QStringLiteral("INSERT INTO NO_SUCH_TABLE (A) VALUES (?)"));
    EXPECT_EQ(lines[4], QStringLiteral("<<<<<<<<=================="));
    EXPECT_TRUE(text.contains(QStringLiteral("OpenQuery\n")));
}

TEST_P(EngineTest, OnlyTheOutermostCommitCommits)
{
    MakeItems(*op);
    EXPECT_EQ(op->BeginTrans(), 1);
    EXPECT_EQ(op->BeginTrans(), 2);
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID, NAME) VALUES (?,?)"),
                {QStringLiteral("T1"), QStringLiteral("x")});
    EXPECT_TRUE(op->CommitTrans());
    EXPECT_EQ(op->TransLevel(), 1);
    if (GetParam() == Backend::PostgreSQL) { // SQLite's writer lock keeps a second connection out meanwhile
        EXPECT_FALSE(RawValue(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID='T1'")).isValid());
    }
    EXPECT_TRUE(op->CommitTrans());
    EXPECT_EQ(RawValue(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID='T1'")).toString(), QStringLiteral("x"));
}

TEST_P(EngineTest, RollbackDiscardsAndTellsTheUser)
{
    MakeItems(*op);
    op->BeginTrans();
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("R1")});
    op->RollbackTrans();
    EXPECT_EQ(op->TransLevel(), 0);
    EXPECT_TRUE(presenter->HasText(QStringLiteral("保存数据失败！")));
    EXPECT_FALSE(RawValue(QStringLiteral("SELECT ID FROM ITEMS WHERE ID='R1'")).isValid());
}

// A statement that fails inside a transaction (caught by the caller) must not let the rest commit: on
// PostgreSQL the server aborts the transaction, and SQLite must behave the same.
TEST_P(EngineTest, FailedStatementFailsTheWholeTransaction)
{
    MakeItems(*op);
    op->BeginTrans();
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("K1")});
    EXPECT_THROW(op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("K1")}),
                 EDatabaseError);
    EXPECT_TRUE(op->TransactionFailed());
    EXPECT_THROW(op->CommitTrans(), EDatabaseError);
    EXPECT_EQ(op->TransLevel(), 0);
    EXPECT_FALSE(RawValue(QStringLiteral("SELECT ID FROM ITEMS WHERE ID='K1'")).isValid());
    // The connection is usable again afterwards.
    EXPECT_TRUE(op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("K2")}));
}

TEST_P(EngineTest, InnerRollbackPreventsTheOuterCommit)
{
    MakeItems(*op);
    op->BeginTrans();
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("N1")});
    op->BeginTrans();
    op->RollbackTrans();
    EXPECT_EQ(op->TransLevel(), 1);
    EXPECT_THROW(op->CommitTrans(), EDatabaseError);
    EXPECT_FALSE(RawValue(QStringLiteral("SELECT ID FROM ITEMS WHERE ID='N1'")).isValid());
}

// Work that settles a transaction as a whole runs inside it just before the outermost commit, once and in order;
// a failing work rolls everything back and passes its error on; a transaction that ends otherwise forgets it.
TEST_P(EngineTest, BeforeCommitWorkRunsInsideTheTransactionOrNotAtAll)
{
    MakeItems(*op);
    QStringList ran;
    const auto insert = [this, &ran](const char *id) {
        return [this, &ran, id] {
            ran << QString::fromLatin1(id);
            op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QString::fromLatin1(id)});
        };
    };
    op->BeginTrans();
    op->BeginTrans();
    op->BeforeCommit(insert("W1"));
    op->BeforeCommit(insert("W2"));
    EXPECT_TRUE(op->CommitTrans()); // the inner level: nothing runs yet
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_TRUE(op->CommitTrans());
    EXPECT_EQ(ran, (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE ID IN ('W1','W2')")).toInt(), 2);

    // A failing work: the transaction's own writes go too, the error reaches the caller.
    ran.clear();
    op->BeginTrans();
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("F1")});
    op->BeforeCommit(insert("W1")); // the key is taken
    op->BeforeCommit(insert("W3"));
    EXPECT_THROW(op->CommitTrans(), EDatabaseError);
    EXPECT_EQ(op->TransLevel(), 0);
    EXPECT_EQ(ran, QStringList{QStringLiteral("W1")});
    EXPECT_FALSE(RawValue(QStringLiteral("SELECT ID FROM ITEMS WHERE ID='F1'")).isValid());

    // Rolled back: the work is forgotten, also by the next transaction.
    ran.clear();
    op->BeginTrans();
    op->BeforeCommit(insert("W4"));
    op->RollbackTrans();
    op->BeginTrans();
    EXPECT_TRUE(op->CommitTrans());
    EXPECT_TRUE(ran.isEmpty());
    // Outside a transaction the work runs at once.
    op->BeforeCommit(insert("W5"));
    EXPECT_EQ(ran, QStringList{QStringLiteral("W5")});
}

TEST_P(EngineTest, BatchIsAllOrNothing)
{
    MakeItems(*op);
    const QList<TSqlStatement> bad = {
        {QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("B1")}},
        {QStringLiteral(""), {}},
        {QStringLiteral("INSERT INTO ITEMS (ID) VALUES (?)"), {QStringLiteral("B1")}},
    };
    EXPECT_THROW(op->ExecBatchSQL(bad), EDatabaseError);
    EXPECT_EQ(op->TransLevel(), 0);
    EXPECT_FALSE(RawValue(QStringLiteral("SELECT ID FROM ITEMS WHERE ID='B1'")).isValid());
    EXPECT_TRUE(op->ExecBatchSQL(QStringList{QStringLiteral("INSERT INTO ITEMS (ID) VALUES ('B2')"),
                                             QStringLiteral("UPDATE ITEMS SET NAME='n' WHERE ID='B2'")}));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID='B2'")).toString(), QStringLiteral("n"));
}

TEST_P(EngineTest, PagedQueryCountsPagesAndReturnsTheSlice)
{
    MakeItems(*op);
    for (int i = 1; i <= 5; ++i)
        op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID, QTY) VALUES (?,?)"), {QStringLiteral("P%1").arg(i), i});
    std::unique_ptr<TDataSet> page;
    int pageCount = 0;
    ASSERT_TRUE(
        op->PagedQuery(QStringLiteral("SELECT * FROM ITEMS WHERE QTY >= ? ORDER BY QTY"), 3, page, pageCount, 2, {1}));
    EXPECT_EQ(pageCount, 3);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->RecordCount(), 1);
    EXPECT_EQ(page->Value(QStringLiteral("ID")).toString(), QStringLiteral("P5"));
    EXPECT_FALSE(op->PagedQuery(QStringLiteral("SELECT * FROM ITEMS"), 0, page, pageCount, 2));
    EXPECT_FALSE(page);
}

TEST_P(EngineTest, DateTimesRoundTripAndCompareInTimeOrder)
{
    MakeItems(*op);
    const QDateTime early(QDate(2024, 5, 6), QTime(9, 5, 7, 120));
    const QDateTime late(QDate(2024, 5, 6), QTime(10, 0, 0, 0));
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID, OPDATE) VALUES (?,?)"), {QStringLiteral("D1"), late});
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID, OPDATE) VALUES (?,?)"), {QStringLiteral("D2"), early});
    if (GetParam() == Backend::SQLite) { // stored as ISO text, so text order is time order
        EXPECT_EQ(RawValue(QStringLiteral("SELECT OPDATE FROM ITEMS WHERE ID='D2'")).toString(),
                  QStringLiteral("2024-05-06 09:05:07.120"));
    }
    // A day as a range with the end bound exclusive at the next day.
    auto ds =
        op->OpenQuery(QStringLiteral("SELECT ID, OPDATE FROM ITEMS WHERE OPDATE >= ? AND OPDATE < ? ORDER BY OPDATE"),
                      {QDate(2024, 5, 6), QDate(2024, 5, 7)});
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->Value(QStringLiteral("ID")).toString(), QStringLiteral("D2"));
    EXPECT_EQ(TSqlDialect::DateTimeFromValue(ds->Value(QStringLiteral("OPDATE"))), early);
    auto text = op->QueryValue(QStringLiteral("SELECT ") + op->Dialect().DateToTextExpr(QStringLiteral("OPDATE")) +
                               QStringLiteral(" FROM ITEMS WHERE ID='D1'"));
    EXPECT_EQ(text.toString(), QStringLiteral("2024-05-06"));
}

TEST_P(EngineTest, DialectExpressionsAgreeOnBothEngines)
{
    MakeItems(*op);
    const TSqlDialect &d = op->Dialect();
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID, NAME, QTY) VALUES (?,?,?)"),
                {QStringLiteral("Z1"), QStringLiteral("Rebar 50%_X"), 0.000004});
    op->ExecSQL(QStringLiteral("INSERT INTO ITEMS (ID, NAME, QTY) VALUES (?,?,?)"),
                {QStringLiteral("Z2"), QStringLiteral("rebar 50 X"), 0.00002});
    auto ids = [&](const QString &where, const QVariantList &params) {
        QStringList out;
        auto ds = op->OpenQuery(QStringLiteral("SELECT ID FROM ITEMS WHERE ") + where + QStringLiteral(" ORDER BY ID"),
                                params);
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->Value(0).toString();
        return out;
    };
    EXPECT_EQ(ids(d.IsZeroQtyExpr(QStringLiteral("QTY")), {}), QStringList{QStringLiteral("Z1")});
    // Case-insensitive, and "%" / "_" in the user's text are literal.
    EXPECT_EQ(ids(d.ILikeExpr(QStringLiteral("NAME")), {TSqlDialect::LikePattern(QStringLiteral("REBAR 50%_"))}),
              QStringList{QStringLiteral("Z1")});
    EXPECT_EQ(ids(d.ILikeExpr(QStringLiteral("NAME")), {TSqlDialect::LikePattern(QStringLiteral("rebar"), false)}),
              (QStringList{QStringLiteral("Z1"), QStringLiteral("Z2")}));
    // Upsert adds to the stored quantity on a conflict of the key.
    const QString up =
        d.UpsertSql(QStringLiteral("ITEMS"), {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("QTY")},
                    {QStringLiteral("ID")}, {QStringLiteral("QTY")});
    op->ExecSQL(up, {QStringLiteral("Z3"), QStringLiteral("a"), 2.0});
    op->ExecSQL(up, {QStringLiteral("Z3"), QStringLiteral("b"), 3.0});
    EXPECT_DOUBLE_EQ(op->QueryValue(QStringLiteral("SELECT QTY FROM ITEMS WHERE ID='Z3'")).toDouble(), 5.0);
    EXPECT_EQ(op->QueryValue(QStringLiteral("SELECT NAME FROM ITEMS WHERE ID='Z3'")).toString(), QStringLiteral("b"));
    EXPECT_EQ(op->QueryValue(QStringLiteral("SELECT ") + d.RoundExpr(QStringLiteral("QTY"), 0) +
                             QStringLiteral(" FROM ITEMS WHERE ID='Z3'"))
                  .toDouble(),
              5.0);
}

TEST_P(EngineTest, ServerDateComesFromTheDatabase)
{
    // The operation's own idea of today is far from the server's: the date it answers is the server's.
    QDate local(2000, 1, 1);
    op->SetLocalDateSource([&] { return local; });
    const QDate server = QDate::fromString(op->GetServerDateText(), Qt::ISODate);
    ASSERT_TRUE(server.isValid());
    EXPECT_NE(server, local);
    EXPECT_LE(std::abs(server.daysTo(QDate::currentDate())), 1); // the test server runs on this machine
    if (GetParam() != Backend::PostgreSQL)
        return;
    // The server's date in the session's time zone: 26 hours apart, so the two dates always differ.
    const auto setZone = [&](const char *zone) {
        return op->QueryValue(QStringLiteral("SELECT set_config('TimeZone', ?, false)"), {QString::fromLatin1(zone)})
            .isValid();
    };
    ASSERT_TRUE(setZone("Etc/GMT-14"));
    local = QDate(2000, 1, 2); // a new local day: the server is asked again
    const QDate east = QDate::fromString(op->GetServerDateText(), Qt::ISODate);
    ASSERT_TRUE(setZone("Etc/GMT+12"));
    local = QDate(2000, 1, 3);
    const QDate west = QDate::fromString(op->GetServerDateText(), Qt::ISODate);
    const qint64 apart = west.daysTo(east);
    EXPECT_TRUE(apart == 1 || apart == 2) << west.toString().toStdString() << " " << east.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, EngineTest, testenv::RecordLayerBackends(), testenv::BackendName);

// ---- the server-date cache, on an operation whose server date we control ----

namespace {
class TFakeDateOp : public TIntfDbOp {
public:
    QString serverDate = QStringLiteral("2024-05-06");
    bool fail = false;
    int queries = 0;

protected:
    std::unique_ptr<TDataSet> DoOpenQuery(const QString &, const QVariantList &, const TFieldTypeHints &) override
    {
        ++queries;
        if (fail)
            throw EDatabaseError(QStringLiteral("server gone"));
        auto ds = std::make_unique<TDataSet>();
        ds->AddField(QStringLiteral("D"), TFieldType::String, 30);
        ds->CreateDataSet();
        ds->AppendRecord({serverDate});
        ds->First();
        return ds;
    }
};
} // namespace

TEST(ServerDateCache, QueriesOncePerLocalDayAndFallsBackToTheLocalDate)
{
    TFakeDateOp op;
    QDate today(2024, 5, 6);
    op.SetLocalDateSource([&] { return today; });
    EXPECT_EQ(op.GetServerDateText(), QStringLiteral("2024-05-06"));
    op.serverDate = QStringLiteral("2030-01-01");
    EXPECT_EQ(op.GetServerDateText(), QStringLiteral("2024-05-06")); // cached for the day
    EXPECT_EQ(op.queries, 1);
    today = QDate(2024, 5, 7); // after local midnight
    EXPECT_EQ(op.GetServerDateText(), QStringLiteral("2030-01-01"));
    today = QDate(2024, 5, 8);
    op.fail = true;
    EXPECT_EQ(op.GetServerDateText(), QStringLiteral("2024-05-08"));
    op.fail = false;
    EXPECT_EQ(op.GetServerDateText(), QStringLiteral("2024-05-08")); // the fallback is cached too
}

TEST(BaseOperation, ReportsFailureWithoutRaising)
{
    TIntfDbOp op;
    std::unique_ptr<TDataSet> ds;
    int pages = 7;
    QString err;
    EXPECT_FALSE(op.PagedQuery(QStringLiteral("SELECT 1"), 1, ds, pages, 10));
    EXPECT_FALSE(op.CallRemoteModule(QStringLiteral("m"), nullptr, err, nullptr));
    EXPECT_FALSE(op.ExecSQL(QStringLiteral("SELECT 1")));
    EXPECT_EQ(op.BeginTrans(), 0);
    EXPECT_EQ(op.OpenQuery(QStringLiteral("SELECT 1")), nullptr);
}
