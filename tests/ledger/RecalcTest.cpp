// The full recalculation and the ledger check: what documents posted equals what the recalculation derives;
// a failing recalculation changes nothing and says so; kinds whose tables are missing are left out.
#include "DB/Engine/Transaction.h"
#include "LedgerFixture.h"
#include "ledger/LedgerTables.h"
#include "ledger/StockPosting.h"
#include "ledger/StockRecalc.h"
#include "support/LedgerCheck.h"
#include "support/StockReplay.h"

using namespace senvara;
using namespace senvara::ledger;
using namespace ledgertest;

namespace {

class RecalcTest : public ::testing::TestWithParam<testenv::Backend> {};

QDateTime Day(int d)
{
    return QDateTime(QDate(2024, 3, d), QTime(10, 0));
}

// A receipt of 10 of R1 on batch B1 of project P1 at depot L1.
TestDoc OneReceipt()
{
    return {QStringLiteral("RK1"),
            QStringLiteral("P1"),
            1,
            Day(1),
            {{{}, QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 10, 5}}};
}

// Receipts, issues, a changed line, a line moved to another depot and batch, a deleted line and a deleted
// document: after each save the ledger equals the recalculation, and a recalculation of the real tables leaves
// them as they were.
TEST_P(RecalcTest, PostedDocumentsMatchTheRecalculation)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    env.Project(QStringLiteral("P1"), QStringLiteral("L1"));
    TestDoc in{QStringLiteral("RK1"),
               QStringLiteral("P1"),
               1,
               Day(1),
               {{{}, QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 10, 5},
                {{}, QStringLiteral("R2"), QString(), QStringLiteral("B1"), 4, 2}}};
    ASSERT_TRUE(env.Save(in));
    ASSERT_LEDGER_CONSISTENT(env.op);
    TestDoc out{QStringLiteral("LL1"),
                QStringLiteral("P1"),
                2,
                Day(2),
                {{{}, QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 3, 5},
                 {{}, QStringLiteral("R1"), QStringLiteral("L1"), QString(), 2, 5}}};
    ASSERT_TRUE(env.Save(out));
    ASSERT_LEDGER_CONSISTENT(env.op);
    out.lines[0].qty = 1;                      // changed quantity
    out.lines[1].libNo = QStringLiteral("L2"); // moved depot
    out.lines[1].batchNo = QStringLiteral("B1");
    ASSERT_TRUE(env.Save(out));
    ASSERT_LEDGER_CONSISTENT(env.op);
    in.lines.removeLast(); // a deleted line
    ASSERT_TRUE(env.Save(in));
    ASSERT_LEDGER_CONSISTENT(env.op);
    EXPECT_DOUBLE_EQ(
        env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("RESID='R1' AND BATCHNO='B1' AND LIBNO='L1'"), {}), 9);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("RESID='R1' AND LIBNO='L2'"), {}), -2);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbStock"), QStringLiteral("RESID='R2'"), {}), 0);
    ASSERT_TRUE(env.Delete(QStringLiteral("LL1")));
    ASSERT_LEDGER_CONSISTENT(env.op);

    // the real recalculation derives the same rows (quantities per key)
    const double before = env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("1=1"), {});
    QStringList progress;
    QString error;
    ASSERT_TRUE(RecalculateLedger(
        env.op, QString(), [&](const QString &t, bool) { progress << t; }, &error))
        << error.toStdString();
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("1=1"), {}), before);
    EXPECT_LEDGER_CONSISTENT(env.op);
    EXPECT_TRUE(progress.contains(QStringLiteral("清空库存。。。")));
    EXPECT_TRUE(progress.contains(QStringLiteral("计算测试入库。。。")));
    EXPECT_EQ(progress.last(), QStringLiteral("计算完成。。。"));
}

// The check names the rows that differ: a stock row changed behind the ledger's back is reported with both
// quantities.
TEST_P(RecalcTest, CheckReportsTamperedRows)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    TestDoc in = OneReceipt();
    ASSERT_TRUE(env.Save(in));
    env.op.ExecSQL(QStringLiteral("UPDATE tbBatchStock SET QUANTITY=7"));
    const QString report = testenv::LedgerDifferences(env.op);
    EXPECT_TRUE(report.contains(QStringLiteral("tbBatchStock [P1 | B1 | L1 | R1]: stored 7, recalculated 10")))
        << report.toStdString();
    // the check itself changed nothing
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("1=1"), {}), 7);
}

// A recalculated batch keeps what the movement that created it gave it (price, starting quantity, document,
// kind and date of the receipt), not those of a later issue from it; only its quantity sums every line.
// The recalculation books every line on the batch the line names, as its save did; it decides no batches and
// writes nothing into the documents. So a line saved without a batch stays on the default batch: what the user
// sees after "重算库存" is what he saw before it, the received batch as it was and the default batch below zero.
TEST_P(RecalcTest, RecalculatedBatchKeepsItsFirstMovementAndEveryLineItsBatch)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    TestDoc in = OneReceipt();
    ASSERT_TRUE(env.Save(in));
    TestDoc out{QStringLiteral("LL1"),
                QStringLiteral("P1"),
                2,
                Day(2),
                {{{}, QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 3, 7},
                 {{}, QStringLiteral("R1"), QStringLiteral("L1"), QString(), 4, 5}}};
    ASSERT_TRUE(env.Save(out));
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("BATCHNO=?"), {DefaultBatchNo()}), -4);
    const auto batch = [&env] {
        QStringList row;
        auto ds = env.op.OpenQuery(QStringLiteral("SELECT QUANTITY,ORGQTY,PRICE,RECNO,RECTYPE,LASTDATE FROM "
                                                  "tbBatchStock WHERE PRONO='P1' AND BATCHNO='B1'"));
        for (ds->First(); !ds->Eof(); ds->Next())
            for (int i = 0; i < 6; ++i)
                row << ds->Value(i).toString();
        return row;
    };
    const QStringList posted = batch();
    ASSERT_EQ(posted.size(), 6);
    EXPECT_EQ(posted.mid(0, 4),
              (QStringList{QStringLiteral("7"), QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("RK1")}));
    QString error;
    ASSERT_TRUE(RecalculateLedger(env.op, QString(), {}, &error)) << error.toStdString();
    EXPECT_EQ(batch(), posted);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("BATCHNO=?"), {DefaultBatchNo()}), -4);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbProStock"), QStringLiteral("RESID='R1'"), {}), 3);
    EXPECT_EQ(env.Value(QStringLiteral("SELECT COUNT(*) FROM tbTestDocDetail WHERE RECNO='LL1' AND "
                                       "COALESCE(BATCHNO,'')=''"))
                  .toInt(),
              1);
    EXPECT_LEDGER_CONSISTENT(env.op);
}

// The check compares every table, journals included, on both sides by the sum per key, the batches by price and
// date and the journals by the days of their rows: a changed, missing, stray or redated row is named, while a
// stock row of 0 (what a reversal leaves), a journal whose rows add up to the stored lines and a posting taken
// back on another day are not differences.
TEST_P(RecalcTest, CheckComparesEveryTableBySumPerKey)
{
    struct Case {
        const char *name;
        const char *tamper;
        const char *expected; // empty: no difference
    };
    const Case cases[] = {
        {"depot stock changed", "UPDATE tbStock SET QUANTITY=QUANTITY+1",
         "tbStock [L1 | R1]: stored 11, recalculated 10"},
        {"project stock missing", "DELETE FROM tbProStock", "tbProStock [P1 | L1 | R1]: stored 0, recalculated 10"},
        {"stray depot journal row",
         "INSERT INTO tbStockRunAccount (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO) "
         "VALUES ('T1','X9','K','R1',3,1,'L1','P1')",
         "tbStockRunAccount [P1 | L1 | R1 | X9 | K]: stored 3, recalculated 0"},
        {"project journal row halved", "UPDATE tbProStockRunAccount SET QUANTITY=QUANTITY/2",
         "tbProStockRunAccount [P1 | L1 | R1 | RK1 | "},
        {"journal line split in two",
         "INSERT INTO tbProStockRunAccount (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,OPDATE) SELECT 'T2',"
         "RECNO,RECKIND,RESID,-4,PRICE,LIBNO,PRONO,OPDATE FROM tbProStockRunAccount;"
         "UPDATE tbProStockRunAccount SET QUANTITY=14 WHERE ID<>'T2'",
         ""},
        {"batch price changed", "UPDATE tbBatchStock SET PRICE=6",
         "tbBatchStock [P1 | B1 | L1 | R1]: price stored 6, recalculated 5"},
        {"batch started otherwise", "UPDATE tbBatchStock SET ORGQTY=4",
         "tbBatchStock [P1 | B1 | L1 | R1]: starting quantity stored 4, recalculated 10"},
        {"batch dated otherwise", "UPDATE tbBatchStock SET LASTDATE='2020-01-02 00:00:00'",
         "tbBatchStock [P1 | B1 | L1 | R1]: date stored 2020-01-02 00:00:00, recalculated 2024-03-01 10:00:00"},
        {"journal dated otherwise", "UPDATE tbStockRunAccount SET OPDATE='2020-01-02 00:00:00'",
         "]: dated 2020-01-02, recalculated 2024-03-01"},
        {"one of two journal rows dated otherwise",
         "INSERT INTO tbProStockRunAccount (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,OPDATE) SELECT 'T4',"
         "RECNO,RECKIND,RESID,-4,PRICE,LIBNO,PRONO,'2020-01-02 00:00:00' FROM tbProStockRunAccount;"
         "UPDATE tbProStockRunAccount SET QUANTITY=14 WHERE ID<>'T4'",
         "]: dated 2020-01-02..2024-03-01, recalculated 2024-03-01"},
        {"a posting and its reversal on other days add up to nothing",
         "INSERT INTO tbProStockRunAccount (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,OPDATE) VALUES "
         "('T5','X8','K','R1',2,1,'L1','P1','2020-01-02 00:00:00');"
         "INSERT INTO tbProStockRunAccount (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,OPDATE) VALUES "
         "('T6','X8','K','R1',-2,1,'L1','P1','2020-01-05 00:00:00')",
         ""},
        {"batch of 0 left behind",
         "INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,LIBNO,RESID,QUANTITY) VALUES ('T3','P1','B9','L1','R1',0)", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LedgerEnv env(GetParam());
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready()) << env.error.toStdString();
        TestDoc in = OneReceipt();
        ASSERT_TRUE(env.Save(in));
        ASSERT_LEDGER_CONSISTENT(env.op);
        for (const QString &sql : QString::fromUtf8(c.tamper).split(QLatin1Char(';')))
            env.op.ExecSQL(sql);
        const QString report = testenv::LedgerDifferences(env.op);
        if (*c.expected)
            EXPECT_TRUE(report.contains(QString::fromUtf8(c.expected))) << report.toStdString();
        else
            EXPECT_TRUE(report.isEmpty()) << report.toStdString();
        // a second check on the same session sees the same
        EXPECT_EQ(testenv::LedgerDifferences(env.op), report);
    }
}

// A recalculation of one project rebuilds that project and the depot stock, and leaves other projects' rows.
TEST_P(RecalcTest, OneProjectLeavesTheOthers)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    TestDoc a{QStringLiteral("A1"),
              QStringLiteral("P'1"),
              1,
              Day(1),
              {{{}, QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 10, 5}}};
    TestDoc b{QStringLiteral("B1"),
              QStringLiteral("P2"),
              1,
              Day(1),
              {{{}, QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 6, 5}}};
    ASSERT_TRUE(env.Save(a));
    ASSERT_TRUE(env.Save(b));
    // the project's rows are spoilt; P2's hand-made extra row must survive a recalculation of P'1
    env.op.ExecSQL(QStringLiteral("UPDATE tbBatchStock SET QUANTITY=99 WHERE PRONO=?"), {QStringLiteral("P'1")});
    env.op.ExecSQL(QStringLiteral("UPDATE tbBatchStock SET REMARK='kept' WHERE PRONO='P2'"));
    ASSERT_TRUE(RecalculateLedger(env.op, QStringLiteral(" P'1 "), {}));
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("PRONO=?"), {QStringLiteral("P'1")}), 10);
    EXPECT_EQ(env.Value(QStringLiteral("SELECT REMARK FROM tbBatchStock WHERE PRONO='P2'")).toString(),
              QStringLiteral("kept"));
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbStock"), QStringLiteral("1=1"), {}), 16);
    EXPECT_LEDGER_CONSISTENT(env.op);
}

// Any failure rolls the whole recalculation back and is reported; a kind whose tables do not exist is left
// out; postings on the connection wait for the recalculation to end.
TEST_P(RecalcTest, FailureChangesNothingAndMissingTablesAreSkipped)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    TestDoc in = OneReceipt();
    ASSERT_TRUE(env.Save(in));

    TMovementKind missing;
    missing.Name = QStringLiteral("未建表");
    missing.Order = kind_order::Loss;
    missing.Tables = {QStringLiteral("tbNoSuchDoc")};
    missing.Direction = TStockDirection::Subtract;
    missing.Reader = [](const platform::TSqlDialect &) { return QStringLiteral("SELECT * FROM tbNoSuchDoc"); };
    RegisterMovementKind(missing);
    EXPECT_TRUE(RecalculateLedger(env.op, QString(), {}));
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbStock"), QStringLiteral("1=1"), {}), 10);
    UnregisterMovementKind(missing.Name);

    TMovementKind broken = missing;
    broken.Name = QStringLiteral("读取失败");
    broken.Tables = {QStringLiteral("tbTestDoc")};
    broken.Reader = [](const platform::TSqlDialect &) { return QStringLiteral("SELECT NOCOLUMN FROM tbTestDoc"); };
    RegisterMovementKind(broken);
    QString error;
    QStringList progress;
    EXPECT_FALSE(RecalculateLedger(
        env.op, QString(), [&](const QString &t, bool) { progress << t; }, &error));
    UnregisterMovementKind(broken.Name);
    EXPECT_TRUE(error.startsWith(QStringLiteral("重算库存失败："))) << error.toStdString();
    EXPECT_EQ(progress.last(), error);
    EXPECT_FALSE(env.op.InTransaction());
    for (const QString &t : {QStringLiteral("tbStock"), QStringLiteral("tbProStock"), QStringLiteral("tbBatchStock"),
                             QStringLiteral("tbStockRunAccount"), QStringLiteral("tbProStockRunAccount")})
        EXPECT_EQ(env.Count(t), 1) << t.toStdString();

    {
        TPostingBlock block(env.op);
        TResRunAccountInfo info;
        EXPECT_FALSE(db::RunInTransaction(env.op, [&] {
            return PostDepotStock(env.op, info, QStringLiteral("L1"), QStringLiteral("R1"), 1, TStockDirection::Add);
        }));
    }
    EXPECT_EQ(env.Count(QStringLiteral("tbStock")), 1);
}

// Kinds of every side post and replay alike: opening stock with and without project, a project-only kind and a
// depot-only kind that takes out.
TEST_P(RecalcTest, EverySideReplaysAsItPosts)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    env.Project(QStringLiteral("P1"), QStringLiteral("L1"));
    struct Side {
        int kind;
        TPostingSides sides;
        TStockDirection dir;
    };
    const Side sides[] = {{3, TPostingSides::Opening, TStockDirection::Add},
                          {4, TPostingSides::ProjectOnly, TStockDirection::Add},
                          {5, TPostingSides::DepotOnly, TStockDirection::Subtract}};
    QList<TMovementKind> kinds;
    for (const Side &s : sides) {
        TMovementKind k;
        k.Name = QStringLiteral("测试%1").arg(s.kind);
        k.Order = kind_order::Opening + s.kind;
        k.Tables = {QStringLiteral("tbTestDoc"), QStringLiteral("tbTestDocDetail")};
        k.Direction = s.dir;
        k.Sides = s.sides;
        k.Reader = [kind = s.kind](const platform::TSqlDialect &) {
            return QStringLiteral("SELECT H.PRONO,D.LIBNO,D.RESID,D.BATCHNO,D.QUANTITY,D.PRICE,H.DOCDATE AS OPDATE,"
                                  "H.RECNO,'' AS RECKIND,H.OPUSER,'' AS REMARK FROM tbTestDoc H JOIN tbTestDocDetail D "
                                  "ON D.RECNO=H.RECNO WHERE H.KIND=%1")
                .arg(kind);
        };
        RegisterMovementKind(k);
        kinds << k;
    }
    // (kind index, document, project, depot, material, batch, quantity)
    const struct {
        int kind;
        const char *doc, *pro, *lib, *res, *batch;
        double qty;
    } lines[] = {
        {0, "QC1", "", "L1", "R1", "", 6},
        {0, "QC2", "P1", "", "R1", "B1", 4},
        {1, "XM1", "P1", "L2", "R2", "", 3},
        {2, "CK1", "P1", "L1", "R1", "", 2.5},
    };
    int n = 0;
    ASSERT_TRUE(db::RunInTransaction(env.op, [&] {
        for (const auto &l : lines) {
            const TMovementKind &k = kinds[l.kind];
            env.op.ExecSQL(
                QStringLiteral("INSERT INTO tbTestDoc (RECNO,PRONO,KIND,DOCDATE,OPUSER) VALUES (?,?,?,?,'x')"),
                {QString::fromLatin1(l.doc), QString::fromLatin1(l.pro), sides[l.kind].kind,
                 db::TIntfDbOp::DateTimeParam(Day(2))});
            env.op.ExecSQL(QStringLiteral("INSERT INTO tbTestDocDetail (ID,RECNO,RESID,LIBNO,BATCHNO,QUANTITY,PRICE) "
                                          "VALUES (?,?,?,?,?,?,1)"),
                           {QStringLiteral("L%1").arg(++n), QString::fromLatin1(l.doc), QString::fromLatin1(l.res),
                            QString::fromLatin1(l.lib), QString::fromLatin1(l.batch), l.qty});
            TMovement m;
            m.ProNo = QString::fromLatin1(l.pro);
            m.LibNo = QString::fromLatin1(l.lib);
            m.ResID = QString::fromLatin1(l.res);
            m.BatchNo = QString::fromLatin1(l.batch);
            m.Quantity = l.qty;
            m.Price = 1;
            m.RecNo = QString::fromLatin1(l.doc);
            m.OpDate = Day(2);
            if (!PostMovement(env.op, k, m))
                return false;
        }
        return true;
    }));
    EXPECT_LEDGER_CONSISTENT(env.op);
    for (const TMovementKind &k : kinds)
        UnregisterMovementKind(k.Name);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbStock"), QStringLiteral("LIBNO='L1' AND RESID='R1'"), {}), 7.5);
    EXPECT_EQ(env.Count(QStringLiteral("tbStock"), QStringLiteral("LIBNO='L2'")), 0);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbBatchStock"), QStringLiteral("PRONO=''"), {}), 6);
    EXPECT_EQ(env.Count(QStringLiteral("tbProStock"), QStringLiteral("PRONO=''")), 0);
    EXPECT_EQ(env.Count(QStringLiteral("tbProStockRunAccount"), QStringLiteral("RECNO='CK1'")), 0);
}

// The replay scaffold over the test document: random receipts, issues, edits, moves and deletions on a few
// materials, depots and batches, with the ledger check after every committed step.
TEST_P(RecalcTest, RandomizedReplay)
{
    LedgerEnv env(GetParam());
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready()) << env.error.toStdString();
    env.Project(QStringLiteral("P1"), QStringLiteral("L1"));
    env.Project(QStringLiteral("P2"), QStringLiteral("L2"));
    testenv::StockReplay replay(env.op);
    QStringList docs;
    int serial = 0;
    const auto pick = [](std::mt19937 &rng, const QStringList &from) {
        return from[int(std::uniform_int_distribution<int>(0, int(from.size()) - 1)(rng))];
    };
    const QStringList projects{QStringLiteral("P1"), QStringLiteral("P2")};
    const QStringList depots{QStringLiteral("L1"), QStringLiteral("L2"), QString()};
    const QStringList materials{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")};
    const QStringList batches{QStringLiteral("B1"), QStringLiteral("B2"), QString()};
    const auto line = [&](std::mt19937 &rng) {
        return TestLine{{},
                        pick(rng, materials),
                        pick(rng, depots),
                        pick(rng, batches),
                        double(std::uniform_int_distribution<int>(-2, 20)(rng)),
                        double(std::uniform_int_distribution<int>(1, 9)(rng))};
    };
    const auto newDoc = [&](int kind) {
        return [&, kind](std::mt19937 &rng) {
            TestDoc d{QStringLiteral("D%1").arg(++serial),
                      pick(rng, projects),
                      kind,
                      Day(std::uniform_int_distribution<int>(1, 28)(rng)),
                      {}};
            for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; --i)
                d.lines << line(rng);
            EXPECT_TRUE(env.Save(d));
            docs << d.recNo;
            return testenv::StockReplay::Outcome::Committed;
        };
    };
    replay.Add("receipt", 3, newDoc(1));
    replay.Add("issue", 3, newDoc(2));
    replay.Add("edit", 4, [&](std::mt19937 &rng) {
        if (docs.isEmpty())
            return testenv::StockReplay::Outcome::Nothing;
        const QString recNo = pick(rng, docs);
        TestDoc d{recNo, env.Value(QStringLiteral("SELECT PRONO FROM tbTestDoc WHERE RECNO=?"), {recNo}).toString(),
                  env.Value(QStringLiteral("SELECT KIND FROM tbTestDoc WHERE RECNO=?"), {recNo}).toInt(), Day(3),
                  env.StoredLines(recNo)};
        const int what = std::uniform_int_distribution<int>(0, 3)(rng);
        if (what == 0 || d.lines.isEmpty())
            d.lines << line(rng);
        else if (what == 1)
            d.lines.removeAt(std::uniform_int_distribution<int>(0, int(d.lines.size()) - 1)(rng));
        else {
            TestLine &l = d.lines[std::uniform_int_distribution<int>(0, int(d.lines.size()) - 1)(rng)];
            if (what == 2)
                l.qty = std::uniform_int_distribution<int>(0, 15)(rng);
            else {
                l.libNo = pick(rng, depots);
                l.batchNo = pick(rng, batches);
            }
        }
        EXPECT_TRUE(env.Save(d));
        return testenv::StockReplay::Outcome::Committed;
    });
    replay.Add("delete", 1, [&](std::mt19937 &rng) {
        if (docs.isEmpty())
            return testenv::StockReplay::Outcome::Nothing;
        const QString recNo = pick(rng, docs);
        docs.removeOne(recNo);
        EXPECT_TRUE(env.Delete(recNo));
        return testenv::StockReplay::Outcome::Committed;
    });
    // By hand: receipts into stock, issues out of it, a line without depot at its project's depot.
    const QString lines = QStringLiteral(
        "SELECT H.PRONO, CASE WHEN COALESCE(D.LIBNO,'')='' THEN P.LIBNO ELSE D.LIBNO END, D.RESID, D.QUANTITY "
        "FROM tbTestDoc H JOIN tbTestDocDetail D ON D.RECNO=H.RECNO JOIN tbProjectInfo P ON P.PRONO=H.PRONO "
        "WHERE H.KIND=");
    replay.ExpectStock({{"receipts", +1, lines + QStringLiteral("1")}, {"issues", -1, lines + QStringLiteral("2")}});
    EXPECT_TRUE(replay.Run(120));
    for (const char *op : {"receipt", "issue", "edit", "delete"})
        EXPECT_GT(replay.Committed(op), 0) << op;
}

INSTANTIATE_TEST_SUITE_P(Backends, RecalcTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
