// The posting services: the direction table, the batch row's creation values, the refusals and what a failed
// posting does to the caller's save.
#include "DB/Engine/Transaction.h"
#include "LedgerFixture.h"
#include "ledger/LedgerTables.h"
#include "ledger/StockPosting.h"
#include "support/FailingWrites.h"
#include "support/LedgerCheck.h"

using namespace senvara;
using namespace senvara::ledger;
using namespace ledgertest;

namespace {

class PostingTest : public ::testing::TestWithParam<testenv::Backend> {};

TResRunAccountInfo Info(double qty, double price, const QString &batch = {}, const QDateTime &date = {})
{
    TResRunAccountInfo info;
    info.RecNo = QStringLiteral("DOC1");
    info.RecKind = QStringLiteral("入库");
    info.OpUser = QStringLiteral("张三");
    info.Quantity = qty;
    info.Price = price;
    info.BatchNo = batch;
    info.OpDate = date;
    return info;
}

// Each direction applied to a stored 10 (and to no row at all): depot, project and batch stock move alike, the
// journals keep the quantity as passed.
TEST_P(PostingTest, DirectionTable)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    struct Case {
        const char *name;
        TStockDirection dir;
        double qty;
        double fromTen;  // stored 10, then the movement
        double fromNone; // no row, then the movement
    };
    const Case cases[] = {
        {"add", TStockDirection::Add, 4, 14, 4},
        {"add negative (a reversal)", TStockDirection::Add, -4, 6, -4},
        {"subtract", TStockDirection::Subtract, 5, 5, -5},
        {"subtract negative", TStockDirection::Subtract, -5, 15, 5},
        {"set", TStockDirection::Set, 7, 7, 7},
        {"journal only", kJournalOnly, 3, 10, 0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString res = QStringLiteral("R%1").arg(++n);
        const QString fresh = QStringLiteral("N%1").arg(n);
        ASSERT_TRUE(db::RunInTransaction(env.op, [&] {
            return PostDepotStock(env.op, Info(10, 1), QStringLiteral("L1"), res, 10, TStockDirection::Add) &&
                   PostProjectStock(env.op, Info(10, 1, QStringLiteral("B1")), QStringLiteral("L1"),
                                    QStringLiteral("P1"), res, 10, TStockDirection::Add);
        }));
        ASSERT_TRUE(db::RunInTransaction(env.op, [&] {
            for (const QString &r : {res, fresh})
                if (!PostDepotStock(env.op, Info(c.qty, 2), QStringLiteral("L1"), r, c.qty, c.dir) ||
                    !PostProjectStock(env.op, Info(c.qty, 2, QStringLiteral("B1")), QStringLiteral("L1"),
                                      QStringLiteral("P1"), r, c.qty, c.dir))
                    return false;
            return true;
        }));
        for (const QString &table :
             {QStringLiteral("tbStock"), QStringLiteral("tbProStock"), QStringLiteral("tbBatchStock")}) {
            EXPECT_DOUBLE_EQ(env.Qty(table, QStringLiteral("RESID=?"), {res}), c.fromTen) << table.toStdString();
            EXPECT_DOUBLE_EQ(env.Qty(table, QStringLiteral("RESID=?"), {fresh}), c.fromNone) << table.toStdString();
            EXPECT_EQ(env.Count(table, QStringLiteral("RESID=?"), {fresh}), 1) << table.toStdString();
        }
        for (const QString &journal : {QStringLiteral("tbStockRunAccount"), QStringLiteral("tbProStockRunAccount")})
            EXPECT_DOUBLE_EQ(env.Qty(journal, QStringLiteral("RESID=?"), {fresh}), c.qty) << journal.toStdString();
    }
}

// A batch keeps the price, date, starting quantity and document of the movement that created it: additions,
// reductions and reversals change its quantity only.
TEST_P(PostingTest, BatchKeepsItsCreationValues)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    const QDateTime created(QDate(2024, 3, 5), QTime(8, 0));
    const auto post = [&](double qty, double price, TStockDirection dir, const QDateTime &date) {
        TResRunAccountInfo info = Info(qty, price, QStringLiteral("20240305001"), date);
        return db::RunInTransaction(env.op, [&] {
            return PostProjectStock(env.op, info, QStringLiteral("L1"), QStringLiteral("P1"), QStringLiteral("R1"), qty,
                                    dir);
        });
    };
    ASSERT_TRUE(post(10, 5, TStockDirection::Add, created));
    ASSERT_TRUE(post(3, 9, TStockDirection::Subtract, QDateTime(QDate(2024, 4, 1), QTime(9, 0))));
    ASSERT_TRUE(post(-2, 7, TStockDirection::Add, QDateTime()));                              // a reversal, dated now
    ASSERT_TRUE(post(4, 8, TStockDirection::Add, QDateTime(QDate(2024, 6, 1), QTime(9, 0)))); // a later addition
    auto ds = env.op.OpenQuery(QStringLiteral("SELECT QUANTITY,PRICE,LASTDATE,ORGQTY,RECNO,RECTYPE FROM tbBatchStock"));
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(ds->Value(0).toDouble(), 9);
    EXPECT_DOUBLE_EQ(ds->Value(1).toDouble(), 5);
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(ds->Value(2)), created);
    EXPECT_DOUBLE_EQ(ds->Value(3).toDouble(), 10);
    EXPECT_EQ(ds->Value(4).toString(), QStringLiteral("DOC1"));
    EXPECT_EQ(ds->Value(5).toString(), QStringLiteral("入库"));
}

// A batch made by a subtraction starts below zero and records the movement's quantity as its starting
// quantity; a project movement without batch lands on the default batch; one without depot on the project's
// default depot (batch, project stock and journal alike).
TEST_P(PostingTest, NewRowsDefaultBatchAndDefaultDepot)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    env.Project(QStringLiteral("P1"), QStringLiteral("L9"));
    ASSERT_TRUE(db::RunInTransaction(env.op, [&] {
        return PostProjectStock(env.op, Info(5, 2), QString(), QStringLiteral("P1"), QStringLiteral("R1"), 5,
                                TStockDirection::Subtract);
    }));
    EXPECT_DOUBLE_EQ(
        env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("BATCHNO=? AND LIBNO='L9'"), {DefaultBatchNo()}), -5);
    EXPECT_DOUBLE_EQ(env.Value(QStringLiteral("SELECT ORGQTY FROM tbBatchStock")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbProStock"), QStringLiteral("LIBNO='L9'"), {}), -5);
    EXPECT_EQ(env.Count(QStringLiteral("tbProStockRunAccount"), QStringLiteral("LIBNO='L9' AND QUANTITY=5")), 1);
}

// Postings that cannot name their row are refused, and the refusal fails the caller's whole save; so does a
// journal write the database refuses.
TEST_P(PostingTest, RefusedPostingRollsBackTheSave)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    const auto saveWith = [&](const std::function<bool()> &post) {
        return db::RunInTransaction(env.op, [&] {
            env.op.ExecSQL(QStringLiteral("INSERT INTO tbTestDoc (RECNO,PRONO,KIND) VALUES ('X1','P1',1)"));
            return post();
        });
    };
    EXPECT_FALSE(saveWith(
        [&] { return PostDepotStock(env.op, Info(1, 1), QStringLiteral("L1"), QString(), 1, TStockDirection::Add); }));
    EXPECT_FALSE(saveWith([&] {
        return PostDepotStock(env.op, Info(1, 1), QStringLiteral(" "), QStringLiteral("R1"), 1, TStockDirection::Add);
    }));
    EXPECT_FALSE(saveWith([&] {
        // no depot and a project without a default depot
        return PostProjectStock(env.op, Info(1, 1), QString(), QStringLiteral("P404"), QStringLiteral("R1"), 1,
                                TStockDirection::Add);
    }));
    testenv::RefuseWrites(env.op, QStringLiteral("tbProStockRunAccount"), QStringLiteral("RESID"),
                          QStringLiteral("BAD"));
    EXPECT_FALSE(saveWith([&] {
        return PostDepotStock(env.op, Info(1, 1), QStringLiteral("L1"), QStringLiteral("BAD"), 1,
                              TStockDirection::Add) &&
               PostProjectStock(env.op, Info(1, 1), QStringLiteral("L1"), QStringLiteral("P1"), QStringLiteral("BAD"),
                                1, TStockDirection::Add);
    }));
    EXPECT_EQ(env.Count(QStringLiteral("tbTestDoc")), 0);
    for (const QString &t : {QStringLiteral("tbStock"), QStringLiteral("tbProStock"), QStringLiteral("tbBatchStock"),
                             QStringLiteral("tbStockRunAccount"), QStringLiteral("tbProStockRunAccount")})
        EXPECT_EQ(env.Count(t), 0) << t.toStdString();
}

// Opening stock without a project writes the batch and the depot side only; the journal dates of a document
// are set by one statement per journal.
TEST_P(PostingTest, OpeningStockAndJournalDates)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    ASSERT_TRUE(db::RunInTransaction(env.op, [&] {
        return PostOpeningStock(env.op, Info(6, 3), QStringLiteral("L1"), QString(), QStringLiteral("R1"), 6,
                                TStockDirection::Add);
    }));
    EXPECT_EQ(env.Count(QStringLiteral("tbProStock")), 0);
    EXPECT_EQ(env.Count(QStringLiteral("tbProStockRunAccount")), 0);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("PRONO=''"), {}), 6);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbStock"), QStringLiteral("LIBNO='L1'"), {}), 6);
    ASSERT_TRUE(SetRunAccountDate(env.op, QStringLiteral("DOC1"), QDate(2024, 3, 5)));
    EXPECT_EQ(
        platform::TSqlDialect::DateTimeFromValue(env.Value(QStringLiteral("SELECT OPDATE FROM tbStockRunAccount"))),
        QDate(2024, 3, 5).startOfDay());
    // the map of a project sums its depots and leaves rows of 0 out
    ASSERT_TRUE(db::RunInTransaction(env.op, [&] {
        return PostProjectStock(env.op, Info(2, 1), QStringLiteral("L1"), QStringLiteral("P1"), QStringLiteral("R1"), 2,
                                TStockDirection::Add) &&
               PostProjectStock(env.op, Info(3, 1), QStringLiteral("L2"), QStringLiteral("P1"), QStringLiteral("R1"), 3,
                                TStockDirection::Add) &&
               PostProjectStock(env.op, Info(0, 1), QStringLiteral("L1"), QStringLiteral("P1"), QStringLiteral("R2"), 0,
                                TStockDirection::Add);
    }));
    const QHash<QString, double> map = ProjectStockMap(env.op, QStringLiteral("P1"));
    EXPECT_EQ(map.size(), 1);
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("R1")), 5);
}

// Older databases may hold several rows of one key: they are merged (quantities added) before the unique key
// is made.
TEST_P(PostingTest, DuplicateRowsAreMergedOnUpgrade)
{
    testenv::TestDatabase database(GetParam());
    SENVARA_REQUIRE_DB(database);
    db::TInstAdoOp op;
    ASSERT_TRUE(op.ConnectTo(database.connectionString()));
    op.ExecSQL(QStringLiteral("CREATE TABLE tbStock (ID VARCHAR(16) PRIMARY KEY, RESID VARCHAR(16), QUANTITY DOUBLE "
                              "PRECISION, LIBNO VARCHAR(50))"),
               true);
    op.ExecSQL(QStringLiteral("INSERT INTO tbStock VALUES ('A','R1',2,'L1'),('B','R1',3,'L1'),('C','R2',4,'L1')"),
               true);
    EnsureLedgerSchema(op);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbStock")).toInt(), 2);
    EXPECT_DOUBLE_EQ(op.QueryValue(QStringLiteral("SELECT QUANTITY FROM tbStock WHERE RESID='R1'")).toDouble(), 5);
}

// The records' own save statements (used by code that writes stock rows as records) add up on the row's key:
// a batch that exists changes its quantity only, a missing key is made with the quantity given, also below 0.
TEST_P(PostingTest, RecordSaveStatementsAddOnTheKey)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    const auto save = [&](const db::TIoObject &record) {
        QString sql;
        QVariantList params;
        record.GetSaveSQL(sql, params);
        return env.op.ExecSQL(sql, params);
    };
    TBatchStock batch;
    batch.ProNo = QStringLiteral("P1");
    batch.BatchNo = QStringLiteral("B1");
    batch.ResID = QStringLiteral("R1");
    batch.LibNo = QStringLiteral("L1");
    batch.Quantity = batch.OrgQty = 10;
    batch.Price = 5;
    batch.RecNo = QStringLiteral("RK1");
    batch.RecType = QStringLiteral("入库");
    batch.LastDate = QDateTime(QDate(2024, 3, 5), QTime());
    ASSERT_TRUE(save(batch));
    TBatchStock later;
    later.Assign(batch);
    later.Quantity = -3;
    later.Price = 9;
    later.OrgQty = 99;
    later.RecNo = QStringLiteral("LL1");
    later.LastDate = QDateTime(QDate(2024, 6, 1), QTime());
    ASSERT_TRUE(save(later));
    auto ds = env.op.OpenQuery(QStringLiteral("SELECT QUANTITY,PRICE,ORGQTY,RECNO,RECTYPE,LASTDATE FROM tbBatchStock"));
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(ds->Value(0).toDouble(), 7);
    EXPECT_DOUBLE_EQ(ds->Value(1).toDouble(), 5);
    EXPECT_DOUBLE_EQ(ds->Value(2).toDouble(), 10);
    EXPECT_EQ(ds->Value(3).toString(), QStringLiteral("RK1"));
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(ds->Value(5)), QDateTime(QDate(2024, 3, 5), QTime()));
    TStock stock;
    stock.ResID = QStringLiteral("R1");
    stock.LibNo = QStringLiteral("L1");
    stock.Quantity = -5;
    ASSERT_TRUE(save(stock));
    stock.Quantity = 0.1;
    ASSERT_TRUE(save(stock));
    TProStock pro;
    pro.ResID = QStringLiteral("R1");
    pro.LibNo = QStringLiteral("L1");
    pro.ProNo = QStringLiteral("P1");
    pro.Quantity = 2;
    ASSERT_TRUE(save(pro));
    ASSERT_TRUE(save(pro));
    EXPECT_NEAR(env.Qty(QStringLiteral("tbStock"), QStringLiteral("1=1"), {}), -4.9, 1e-9);
    EXPECT_EQ(env.Count(QStringLiteral("tbStock")), 1);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbProStock"), QStringLiteral("1=1"), {}), 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, PostingTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
