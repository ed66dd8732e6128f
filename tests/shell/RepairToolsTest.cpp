// The data repair tools on seeded damage: each repair changes exactly the damaged rows (a second run changes
// nothing), logs once, refuses what it must not touch, and a failure leaves everything as it was.
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "shell/RepairToolForms.h"
#include "shell/ShellTestSupport.h"
#include "shell/SysLog.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::shell;

using namespace shelltest;
using testenv::Backend;

namespace {

// Gives each test its own database, an open connection and the log table, but no business tables:
// a test calls the seed it needs, or creates a smaller schema to show what happens when tables are
// absent. The repair classes work on the same connection that the helpers read, so a check sees
// the state the repair left on it.
class RepairToolsTest : public ::testing::TestWithParam<Backend> {
protected:
    // The log table has to exist before a test body runs, because LogRows counts its rows and
    // BreakTheLog hangs a trigger on it. A failed assertion here keeps the test body from running
    // at all.
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        op = std::make_unique<TInstAdoOp>();
        ASSERT_TRUE(op->ConnectTo(db.connectionString()));
        TLogMan log;
        log.SetDbOp(op.get());
        ASSERT_TRUE(log.EnsureTable());
    }
    // A failed ASSERT leaves only this helper, not the calling test. The test is marked as failed
    // but goes on with its next statement, so the first reported SQL text is the one to look at.
    void Exec(const QString &sql, const QVariantList &params = {})
    {
        ASSERT_TRUE(op->ExecSQL(sql, params)) << qPrintable(sql);
    }
    // Each row must hold its values in the order of the columns and in the same number. Columns
    // that are not listed stay NULL, which is how HANDLED, TEL and CONTACT are left in the seeds.
    void Insert(const QString &table, const QStringList &columns, const QList<QVariantList> &rows)
    {
        // One placeholder per column: two columns give "?,?". The values are bound, so the seeds
        // can mix text, numbers and NULL.
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
        for (const QVariantList &row : rows)
            Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QLatin1Char(',')), marks),
                 row);
    }
    // NULL and an empty text both come out equal to QString(), so a check against QString()
    // accepts either. Where the difference matters, a test asks QueryValue for isNull instead.
    QString Value(const QString &sql, const QVariantList &params = {})
    {
        return op->QueryValue(sql, params).toString();
    }
    int LogRows() { return Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG")).toInt(); }
    // Takes over the data set and reads it to its end. A null data set gives an empty list, just
    // like one without rows, so tests that need to tell a list that did not open from an empty one
    // compare the pointer with nullptr.
    static QStringList Column(std::unique_ptr<TDataSet> data, const QString &field)
    {
        QStringList values;
        if (!data)
            return values;
        for (data->First(); !data->Eof(); data->Next())
            values << data->Value(field).toString();
        return values;
    }
    // Every log insert fails from now on (the last step of each repair).
    void BreakTheLog()
    {
        // SQLite can raise the error inside the trigger body, while PostgreSQL needs a separate
        // function for the trigger to call. Either way the log insert itself fails, after the
        // repair has already changed its rows in the transaction.
        if (op->Dialect().IsSQLite()) {
            Exec(QStringLiteral(
                "CREATE TRIGGER NOLOG BEFORE INSERT ON TBSYSLOG BEGIN SELECT RAISE(ABORT,'no log'); END"));
        } else {
            Exec(QStringLiteral("CREATE FUNCTION NOLOG() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'no log'; END $$ "
                                "LANGUAGE plpgsql"));
            Exec(
                QStringLiteral("CREATE TRIGGER NOLOG BEFORE INSERT ON TBSYSLOG FOR EACH ROW EXECUTE FUNCTION NOLOG()"));
        }
    }

    // Suppliers (丙公司 twice) and documents with known damage: RK1's name is stale, RK2 and PAY1 lack their
    // supplier's ID, RK3's name is ambiguous, RK5 names no supplier at all.
    void SeedSuppliers()
    {
        Exec(QStringLiteral("CREATE TABLE TBSUPPLIERS (ID VARCHAR(16), COMPANYNAME VARCHAR(100), TEL VARCHAR(30), "
                            "CONTACT VARCHAR(30))"));
        Exec(QStringLiteral("CREATE TABLE TBPROJECTINFO (ID VARCHAR(16), PRONO VARCHAR(30), NAME VARCHAR(100))"));
        // Stock-ins use SUPPLIERSID and SUPPLIERSNAME, but payments below use SUPPLIERID and
        // SUPPLIERNAME. A repair covering both tables cannot share one column list.
        Exec(QStringLiteral("CREATE TABLE TBINLIB (ID VARCHAR(16), INLIBNO VARCHAR(30), PRONO VARCHAR(30), "
                            "HANDLED VARCHAR(30), SUPPLIERSID VARCHAR(16), SUPPLIERSNAME VARCHAR(100))"));
        Exec(QStringLiteral("CREATE TABLE TBPAYREC (ID VARCHAR(16), PAYRECNO VARCHAR(30), PRONO VARCHAR(30), "
                            "HANDLED VARCHAR(30), SUPPLIERID VARCHAR(16), SUPPLIERNAME VARCHAR(100))"));
        // Plan lines know their supplier only by name, supply records only by ID. A rename
        // therefore has to follow both kinds of reference.
        Exec(QStringLiteral("CREATE TABLE TBPURCHASEPLANDETAIL (ID VARCHAR(16), SUPPLIER VARCHAR(100))"));
        Exec(QStringLiteral("CREATE TABLE TBMATSUPPLYDETAIL (ID VARCHAR(16), SUPPLYID VARCHAR(16))"));
        Insert(QStringLiteral("TBSUPPLIERS"), {QStringLiteral("ID"), QStringLiteral("COMPANYNAME")},
               {{"S1", "甲公司"},
                {"S2", "乙公司"},
                {"S3", "丙公司"},
                {"S4", "丙公司"},
                {"S5", "丁公司"},
                {"S6", "旧名公司"}});
        Insert(QStringLiteral("TBPROJECTINFO"), {QStringLiteral("ID"), QStringLiteral("PRONO"), QStringLiteral("NAME")},
               {{"P1", "GC01", "一号工程"}});
        // RK4 is the undamaged control row. RK6 points to S3 by ID, which makes S3 a used
        // duplicate while S4 stays unused.
        Insert(QStringLiteral("TBINLIB"),
               {QStringLiteral("ID"), QStringLiteral("INLIBNO"), QStringLiteral("PRONO"), QStringLiteral("SUPPLIERSID"),
                QStringLiteral("SUPPLIERSNAME")},
               {{"1", "RK1", "GC01", "S1", "甲公司旧名"},
                {"2", "RK2", "GC01", "", "乙公司"},
                {"3", "RK3", "GC01", "", "丙公司"},
                {"4", "RK4", "GC01", "S1", "甲公司"},
                {"5", "RK5", "GC01", "X9", "无此公司"},
                {"6", "RK6", "GC01", "S3", "丙公司"}});
        // A missing supplier ID occurs in both forms, NULL in PAY1 and empty text in PAY3, and a
        // repair has to treat them alike.
        Insert(QStringLiteral("TBPAYREC"),
               {QStringLiteral("ID"), QStringLiteral("PAYRECNO"), QStringLiteral("SUPPLIERID"),
                QStringLiteral("SUPPLIERNAME")},
               {{"1", "PAY1", QVariant(), "乙公司"}, {"2", "PAY2", "S2", "乙公司"}, {"3", "PAY3", "", "无此公司"}});
        Insert(QStringLiteral("TBPURCHASEPLANDETAIL"), {QStringLiteral("ID"), QStringLiteral("SUPPLIER")},
               {{"1", "无此公司"}, {"2", "甲公司"}});
        Insert(QStringLiteral("TBMATSUPPLYDETAIL"), {QStringLiteral("ID"), QStringLiteral("SUPPLYID")},
               {{"1", "S6"}, {"2", "S1"}});
    }

    // Stock-ins, their lines and payments with known damage: RK2's and RK3's amounts disagree with their
    // lines, RK2's paid amount misses a payment, RK3 is paid by lines of a deleted payment (PAYX), RK5's
    // payment recorded another amount, RK4 differs by rounding only; PAY4 has no lines, PAY5 is an advance.
    void SeedFinance()
    {
        Exec(QStringLiteral("CREATE TABLE TBPROJECTINFO (ID VARCHAR(16), PRONO VARCHAR(30), NAME VARCHAR(100))"));
        Exec(QStringLiteral("CREATE TABLE TBINLIB (ID VARCHAR(16), INLIBNO VARCHAR(30), PRONO VARCHAR(30), "
                            "HANDLED VARCHAR(30), SUPPLIERSNAME VARCHAR(100), TOTALMONEY DOUBLE PRECISION, "
                            "PAIDMONEY DOUBLE PRECISION)"));
        Exec(QStringLiteral("CREATE TABLE TBINLIBDETAIL (ID VARCHAR(16), INLIBNO VARCHAR(30), QUANTITY DOUBLE "
                            "PRECISION, PRICE DOUBLE PRECISION, DISCOUNT DOUBLE PRECISION)"));
        Exec(QStringLiteral("CREATE TABLE TBPAYREC (ID VARCHAR(16), PAYRECNO VARCHAR(30), SUPPLIERNAME VARCHAR(100), "
                            "KIND INTEGER)"));
        Exec(QStringLiteral("CREATE TABLE TBPAYRECDETAIL (ID VARCHAR(16), PAYRECNO VARCHAR(30), RELATIONNO "
                            "VARCHAR(30), PAYTOTAL DOUBLE PRECISION, PAIDRECV DOUBLE PRECISION)"));
        Insert(QStringLiteral("TBPROJECTINFO"), {QStringLiteral("ID"), QStringLiteral("PRONO"), QStringLiteral("NAME")},
               {{"P1", "GC01", "一号工程"}});
        // Checked against the lines below: RK1 has 10 x 10 = 100 and matches, RK2 has 10 x 10
        // against 200, and RK3 has no lines against 50. RK4 has 8 x 10 = 80 against 80.0005, and
        // RK5 has 2 x 60 = 120 and matches.
        Insert(QStringLiteral("TBINLIB"),
               {QStringLiteral("ID"), QStringLiteral("INLIBNO"), QStringLiteral("PRONO"), QStringLiteral("TOTALMONEY"),
                QStringLiteral("PAIDMONEY")},
               {{"1", "RK1", "GC01", 100.0, 60.0},
                {"2", "RK2", "GC01", 200.0, 0.0},
                {"3", "RK3", "GC01", 50.0, 30.0},
                {"4", "RK4", "GC01", 80.0005, QVariant()},
                {"5", "RK5", "GC01", 120.0, 120.0}});
        Insert(QStringLiteral("TBINLIBDETAIL"),
               {QStringLiteral("ID"), QStringLiteral("INLIBNO"), QStringLiteral("QUANTITY"), QStringLiteral("PRICE"),
                QStringLiteral("DISCOUNT")},
               {{"1", "RK1", 10.0, 10.0, 1.0},
                {"2", "RK2", 10.0, 10.0, QVariant()},
                {"3", "RK4", 8.0, 10.0, 1.0},
                {"4", "RK5", 2.0, 60.0, 1.0}});
        Insert(QStringLiteral("TBPAYREC"), {QStringLiteral("ID"), QStringLiteral("PAYRECNO"), QStringLiteral("KIND")},
               {{"1", "PAY1", 1}, {"2", "PAY2", 1}, {"3", "PAY3", 1}, {"4", "PAY4", 1}, {"5", "PAY5", 3}});
        // RK1 and RK5 are paid as recorded, 60 and 120. PAY2 pays 50 that RK2 does not show, and
        // PAY3 recorded 100 as the total of RK5, whose total is 120. PAYX has no row in TBPAYREC,
        // so its 30 must not count for RK3.
        Insert(QStringLiteral("TBPAYRECDETAIL"),
               {QStringLiteral("ID"), QStringLiteral("PAYRECNO"), QStringLiteral("RELATIONNO"),
                QStringLiteral("PAYTOTAL"), QStringLiteral("PAIDRECV")},
               {{"1", "PAY1", "RK1", 100.0, 60.0},
                {"2", "PAY2", "RK2", 200.0, 50.0},
                {"3", "PAYX", "RK3", 50.0, 30.0},
                {"4", "PAY3", "RK5", 100.0, 120.0}});
    }

    TScriptedPresenterScope presenter;
    testenv::TestDatabase db{GetParam()};
    std::unique_ptr<TInstAdoOp> op;
};

TEST_P(RepairToolsTest, SupplierListsFindDuplicatesAndDocumentsNoSupplierFinds)
{
    SeedSuppliers();
    TSupplierRepairMan man(*op, QStringLiteral("张三"));
    // Both holders of the shared name are listed, not just the surplus one, so the user can choose
    // which of them to delete.
    EXPECT_EQ(Column(man.ListDuplicateSuppliers(), QStringLiteral("ID")), QStringList({"S3", "S4"}));
    // A document is listed only if neither its ID nor its name leads to a supplier. RK1 has a
    // valid ID, and the names of RK2 and RK3 exist, even if RK3's exists twice. RK5 has the
    // unknown ID X9 and an unknown name.
    EXPECT_EQ(Column(man.ListUnlinkedInLibs(), QStringLiteral("入库单号")), QStringList({"RK5"}));
    EXPECT_EQ(Column(man.ListUnlinkedInLibs(), QStringLiteral("工程名称")), QStringList({"一号工程"}));
    EXPECT_EQ(Column(man.ListUnlinkedInLibNames(), QStringLiteral("供应商名称")), QStringList({"无此公司"}));
    EXPECT_EQ(Column(man.ListUnlinkedPayments(), QStringLiteral("付款单号")), QStringList({"PAY3"}));
}

TEST_P(RepairToolsTest, RelinkRepairsExactlyTheDamagedDocumentsOnceAndLogsIt)
{
    SeedSuppliers();
    TSupplierRepairMan man(*op, QStringLiteral("张三"));
    // The link is repaired in two directions. A valid ID wins and refreshes the stale name, as in
    // RK1; a missing ID is looked up by name, as in RK2, but only if exactly one supplier bears
    // that name. That makes 2 changed rows.
    TRepairReport report = man.RelinkInLibs();
    ASSERT_TRUE(report.Ok);
    EXPECT_EQ(report.Rows(QStringLiteral("TBINLIB")), 2);
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSNAME FROM TBINLIB WHERE INLIBNO='RK1'")), QStringLiteral("甲公司"));
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSID FROM TBINLIB WHERE INLIBNO='RK2'")), QStringLiteral("S2"));
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSID FROM TBINLIB WHERE INLIBNO='RK3'")), QString()); // ambiguous
    // An ID that leads nowhere is left as it is when the name finds no supplier either, so the old
    // reference is not lost.
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSID FROM TBINLIB WHERE INLIBNO='RK5'")), QStringLiteral("X9"));
    // One log row stands for the whole repair, although it changed two documents.
    EXPECT_EQ(LogRows(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT OPTYPE FROM TBSYSLOG")), QStringLiteral("供应商数据处理"));
    EXPECT_EQ(Value(QStringLiteral("SELECT OPUSER FROM TBSYSLOG")), QStringLiteral("张三"));

    report = man.RelinkPayments();
    ASSERT_TRUE(report.Ok);
    // Only PAY1 changes: PAY2 is already correct, and the name in PAY3 matches no supplier.
    EXPECT_EQ(report.Rows(QStringLiteral("TBPAYREC")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERID FROM TBPAYREC WHERE PAYRECNO='PAY1'")), QStringLiteral("S2"));

    // Nothing is left to repair: no row changes and no further log row.
    for (const TRepairReport &again : {man.RelinkInLibs(), man.RelinkPayments()}) {
        EXPECT_TRUE(again.Ok);
        EXPECT_EQ(again.Total(), 0);
        EXPECT_EQ(again.Text(), QStringLiteral("没有需要处理的数据。"));
    }
    // The two rows come from the first run of each repair. A run that changes nothing still
    // reports Ok but writes no log row.
    EXPECT_EQ(LogRows(), 2);
}

TEST_P(RepairToolsTest, RenameChecksEveryNewNameFirstThenMovesDocumentsAndSupplyRecords)
{
    SeedSuppliers();
    TSupplierRepairMan man(*op, QStringLiteral("张三"));
    // Each line has the form old=new, and the new name must belong to exactly one supplier. The
    // second batch starts with a valid line and is still refused as a whole, with its unknown
    // names collected in one message. In the last batch everything after the equals sign, quote
    // included, is looked up as a name.
    const struct {
        QStringList lines;
        const char *refusal;
    } refusals[] = {
        {{"", "  "}, "请输入替换内容！"},
        {{"无此公司=丁公司", "旧X=不存在", "旧Y=也不存在"}, "下列供应商不存在：\r\n不存在,也不存在"},
        {{"无此公司=丙公司"}, "下列供应商名称重复"},
        {{"无此公司"}, "每行应为"},
        {{"O'Brien=丁公司'); DELETE FROM TBINLIB; --"}, "下列供应商不存在"},
    };
    for (const auto &r : refusals) {
        const TRepairReport report = man.RenameSuppliers(r.lines);
        EXPECT_FALSE(report.Ok);
        // Only the start is compared, because a refusal may go on to list the names or lines
        // concerned.
        EXPECT_TRUE(report.Refusal.startsWith(QString::fromUtf8(r.refusal))) << qPrintable(report.Refusal);
    }
    // RK5 still carries the old name, so the valid first line of the second batch was not carried
    // out before the refusal.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TBINLIB WHERE SUPPLIERSNAME='无此公司'")),
              QStringLiteral("1"));
    EXPECT_EQ(LogRows(), 0);

    // Blank lines are skipped; tables this database lacks (direct in-out, contracts) are left out.
    const TRepairReport report = man.RenameSuppliers({"无此公司=丁公司", "", " 旧名公司 = 丁公司 "});
    // The old name need not be a supplier: 无此公司 exists only in documents. Spaces around both names
    // are ignored, as the third line shows.
    ASSERT_TRUE(report.Ok) << qPrintable(report.Refusal);
    EXPECT_EQ(report.Rows(QStringLiteral("TBINLIB")), 1);
    EXPECT_EQ(report.Rows(QStringLiteral("TBPAYREC")), 1);
    EXPECT_EQ(report.Rows(QStringLiteral("TBPURCHASEPLANDETAIL")), 1);
    EXPECT_EQ(report.Rows(QStringLiteral("TBMATSUPPLYDETAIL")), 1);
    // The first rename moves RK5, PAY3 and one plan line, the second moves the supply record from
    // S6 to S5: 3 + 1 = 4.
    EXPECT_EQ(report.Total(), 4);
    // Both halves of the reference move together: RK5 drops the unknown ID X9 for S5 and takes the
    // new name.
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSID FROM TBINLIB WHERE INLIBNO='RK5'")), QStringLiteral("S5"));
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSNAME FROM TBINLIB WHERE INLIBNO='RK5'")), QStringLiteral("丁公司"));
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERID FROM TBPAYREC WHERE PAYRECNO='PAY3'")), QStringLiteral("S5"));
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLYID FROM TBMATSUPPLYDETAIL WHERE ID='1'")), QStringLiteral("S5"));
    // The supply record of a supplier outside the batch keeps its ID.
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLYID FROM TBMATSUPPLYDETAIL WHERE ID='2'")), QStringLiteral("S1"));
    // The batch is logged once, not once per renamed supplier.
    EXPECT_EQ(LogRows(), 1);
    EXPECT_EQ(man.RenameSuppliers({"无此公司=丁公司", "旧名公司=丁公司"}).Total(), 0);
}

TEST_P(RepairToolsTest, OnlyAnUnusedDuplicateSupplierIsDeleted)
{
    SeedSuppliers();
    TSupplierRepairMan man(*op, QStringLiteral("张三"));
    // The order matters: S3 has to be tried while S4 still exists, since afterwards it is no
    // longer a duplicate. Use is judged by the ID: S4 can go although RK3 and RK6 carry its name,
    // because RK6 points to S3 and RK3 to nobody.
    const struct {
        const char *id;
        const char *refusal; // "" : deleted
    } cases[] = {
        {"S1", "该供应商没有重复"}, // the only 甲公司
        {"S3", "该供应商已被使用"}, // RK6 names it
        {"S9", "该供应商已不存在"},
        {"S4", ""},
    };
    for (const auto &c : cases) {
        const TRepairReport report = man.DeleteDuplicateSupplier(QString::fromLatin1(c.id));
        // Any text starts with an empty prefix, so the successful case needs its own branch that
        // demands an empty refusal.
        if (*c.refusal)
            EXPECT_TRUE(report.Refusal.startsWith(QString::fromUtf8(c.refusal))) << c.id << qPrintable(report.Refusal);
        else
            EXPECT_EQ(report.Refusal, QString()) << c.id;
        EXPECT_EQ(report.Ok, *c.refusal == 0) << c.id;
    }
    // Of the six seeded suppliers only S4 is gone; the three refused calls deleted nothing.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERS")), QStringLiteral("5"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERS WHERE ID='S4'")), QStringLiteral("0"));
    // S3 is now the only 丙公司.
    EXPECT_EQ(Column(man.ListDuplicateSuppliers(), QStringLiteral("ID")), QStringList());
    // Refusals are not logged, so the one row belongs to the deletion of S4.
    EXPECT_EQ(LogRows(), 1);
}

TEST_P(RepairToolsTest, AFailedRepairChangesNothingAndLogsNothing)
{
    SeedSuppliers();
    // The log insert comes after the data changes, so unchanged rows below prove a rollback and
    // not merely a repair that never started.
    BreakTheLog();
    TSupplierRepairMan man(*op, QStringLiteral("张三"));
    EXPECT_FALSE(man.RelinkInLibs().Ok);
    EXPECT_FALSE(man.RenameSuppliers({"无此公司=丁公司"}).Ok);
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSNAME FROM TBINLIB WHERE INLIBNO='RK1'")),
              QStringLiteral("甲公司旧名"));
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSID FROM TBINLIB WHERE INLIBNO='RK2'")), QString());
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSNAME FROM TBINLIB WHERE INLIBNO='RK5'")),
              QStringLiteral("无此公司"));
    // This record was not part of the rename above and must be untouched as well.
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLYID FROM TBMATSUPPLYDETAIL WHERE ID='1'")), QStringLiteral("S6"));
    EXPECT_EQ(LogRows(), 0);
    // A transaction left open would draw later work on this connection into it, and PostgreSQL
    // refuses further statements in a failed transaction until it is rolled back.
    EXPECT_FALSE(op->InTransaction());
}

TEST_P(RepairToolsTest, FinanceListsFindTheDiscrepanciesAndOrphansAboveRounding)
{
    SeedFinance();
    TFinanceRepairMan man(*op, QStringLiteral("张三"));
    const QString no = QStringLiteral("INLIBNO");
    // RK4 is off by 0.0005 and stays out of the list, since differences that small count as
    // rounding. RK3 is listed although it has no lines at all: a missing sum counts as 0 against
    // its 50.
    EXPECT_EQ(Column(man.ListDiscrepancies(TFinanceRepairMan::dcLineTotal), no), QStringList({"RK2", "RK3"}));
    // This list compares the total a payment line recorded with the stock-in's present total: 100
    // against 120 for RK5. The other lines recorded the same total as their stock-in, even the one
    // of PAYX.
    EXPECT_EQ(Column(man.ListDiscrepancies(TFinanceRepairMan::dcPayTotal), no), QStringList({"RK5"}));
    // RK3 was paid by a line whose payment is gone: the lines pay it nothing
    EXPECT_EQ(Column(man.ListDiscrepancies(TFinanceRepairMan::dcPaidAmount), no), QStringList({"RK2", "RK3"}));
    // The project name is found through PRONO, and both listed stock-ins belong to GC01, hence the
    // same name twice.
    EXPECT_EQ(Column(man.ListDiscrepancies(TFinanceRepairMan::dcLineTotal), QStringLiteral("NAME")),
              QStringList({"一号工程", "一号工程"}));
    EXPECT_EQ(Column(man.ListPaymentLines(QStringLiteral("RK2")), QStringLiteral("本次付款金额")), QStringList({"50"}));
    // PAY5 has no lines either, but an advance is not tied to stock-ins and is therefore no
    // orphan.
    EXPECT_EQ(Column(man.ListPaymentsWithoutLines(), QStringLiteral("付款单号")), QStringList({"PAY4"}));
    EXPECT_EQ(Column(man.ListLinesWithoutPayment(), QStringLiteral("付款单号")), QStringList({"PAYX"}));
}

TEST_P(RepairToolsTest, PaidAmountsAndOrphansAreRepairedExactlyOnce)
{
    SeedFinance();
    TFinanceRepairMan man(*op, QStringLiteral("张三"));
    TRepairReport report = man.RecomputePaidAmounts();
    ASSERT_TRUE(report.Ok);
    // RK2 goes from 0 to 50 and RK3 from 30 to 0. RK1 and RK5 already agree with their lines.
    EXPECT_EQ(report.Rows(QStringLiteral("TBINLIB")), 2);
    EXPECT_DOUBLE_EQ(op->QueryValue(QStringLiteral("SELECT PAIDMONEY FROM TBINLIB WHERE INLIBNO='RK2'")).toDouble(),
                     50);
    // Paid only by the lines of a deleted payment: nothing is paid.
    EXPECT_DOUBLE_EQ(op->QueryValue(QStringLiteral("SELECT PAIDMONEY FROM TBINLIB WHERE INLIBNO='RK3'")).toDouble(), 0);
    // RK4 has no payment lines, and its NULL counts as agreeing with a sum of 0. It is not
    // rewritten to 0, which would have raised the row count to 3.
    EXPECT_TRUE(op->QueryValue(QStringLiteral("SELECT PAIDMONEY FROM TBINLIB WHERE INLIBNO='RK4'")).isNull());
    EXPECT_EQ(man.RecomputePaidAmounts().Total(), 0);

    // Each delete acts on an orphan only: a payment with lines or an advance stays, and so do lines with
    // their payment.
    const struct {
        bool header;
        const char *no;
        int rows;
    } deletes[] = {{true, "PAY1", 0}, {true, "PAY5", 0}, {true, "PAY4", 1}, {false, "PAY1", 0}, {false, "PAYX", 1}};
    for (const auto &d : deletes) {
        const QString no = QString::fromLatin1(d.no);
        // A number that is no orphan is not refused: the call reports Ok with 0 rows. PAY1 is
        // tried through both functions, since it has a header as well as lines.
        report = d.header ? man.DeletePaymentWithoutLines(no) : man.DeleteLinesWithoutPayment(no);
        EXPECT_TRUE(report.Ok) << d.no;
        EXPECT_EQ(report.Total(), d.rows) << d.no;
    }
    // 5 payments less PAY4 leave 4, and 4 payment lines less the one of PAYX leave 3.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TBPAYREC")), QStringLiteral("4"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TBPAYRECDETAIL")), QStringLiteral("3"));
    // One row for the recomputation and one for each of the two deletes that hit something. The
    // calls with 0 rows left no trace in the log.
    EXPECT_EQ(LogRows(), 3);
    EXPECT_EQ(Column(man.ListPaymentsWithoutLines(), QStringLiteral("付款单号")), QStringList());
    EXPECT_EQ(Column(man.ListLinesWithoutPayment(), QStringLiteral("付款单号")), QStringList());
}

TEST_P(RepairToolsTest, FinanceToolLeavesOutTheTablesThisDatabaseLacks)
{
    // This TBINLIB even lacks PRONO, and there are no project, line or payment tables, so the
    // stock-in list has to manage without a project name.
    Exec(QStringLiteral("CREATE TABLE TBINLIB (ID VARCHAR(16), INLIBNO VARCHAR(30), HANDLED VARCHAR(30), "
                        "SUPPLIERSNAME VARCHAR(100), TOTALMONEY DOUBLE PRECISION, PAIDMONEY DOUBLE PRECISION)"));
    Insert(QStringLiteral("TBINLIB"),
           {QStringLiteral("ID"), QStringLiteral("INLIBNO"), QStringLiteral("TOTALMONEY"), QStringLiteral("PAIDMONEY")},
           {{"1", "RK1", 10.0, 5.0}, {"2", "RK2", 0.0, 0.0}});
    TFinanceRepairMan man(*op, QStringLiteral("张三"));
    // Without lines every stock-in with an amount disagrees with them.
    EXPECT_EQ(Column(man.ListDiscrepancies(TFinanceRepairMan::dcLineTotal), QStringLiteral("INLIBNO")),
              QStringList({"RK1"}));
    // A list whose tables are absent is null rather than empty. The line total list above still
    // opens, because missing lines simply count as 0, which RK2 with its amount of 0 agrees with.
    EXPECT_EQ(man.ListDiscrepancies(TFinanceRepairMan::dcPaidAmount), nullptr);
    EXPECT_EQ(man.ListPaymentsWithoutLines(), nullptr);
    // Without payment tables the paid amounts are not touched.
    const TRepairReport report = man.RecomputePaidAmounts();
    EXPECT_TRUE(report.Ok);
    EXPECT_EQ(report.Total(), 0);
    // Treating absent payment tables as no payments would have turned this 5 into 0 and wiped
    // valid amounts.
    EXPECT_DOUBLE_EQ(op->QueryValue(QStringLiteral("SELECT PAIDMONEY FROM TBINLIB WHERE INLIBNO='RK1'")).toDouble(), 5);
}

TEST_P(RepairToolsTest, TheWindowsAskFirstAndReportWhatChanged)
{
    SeedSuppliers();
    TSuppDataToolForm supplier(*op, QStringLiteral("张三"));
    supplier.btnInLibUnlinkedClick();
    EXPECT_EQ(supplier.InLibGrid->count(), 1);
    // Answers are queued before the handler runs, because the question is asked and answered
    // inside the call. With No, RK2 must keep its empty ID.
    presenter->QueueButton(mrNo);
    supplier.btnSynInLibClick();
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSID FROM TBINLIB WHERE INLIBNO='RK2'")), QString());
    presenter->QueueButton(mrYes);
    supplier.btnSynInLibClick();
    EXPECT_EQ(Value(QStringLiteral("SELECT SUPPLIERSID FROM TBINLIB WHERE INLIBNO='RK2'")), QStringLiteral("S2"));
    // The report names the table and its changed rows, here RK1 and RK2.
    EXPECT_TRUE(presenter->HasText(QStringLiteral("入库单(TBINLIB) 2 条")));

    // The duplicate list's delete acts on its focused row after its own question.
    supplier.btnSearchClick();
    ASSERT_EQ(supplier.SupplierGrid->count(), 2);
    supplier.SupplierGrid->setFocusedNode(supplier.SupplierGrid->item(1)); // S4
    presenter->QueueButton(mrYes);
    supplier.btnDeleteClick();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TBSUPPLIERS WHERE ID='S4'")), QStringLiteral("0"));
    // The list is read again after the delete. S3 is now alone with its name, so both rows
    // disappear, not just the deleted one.
    EXPECT_EQ(supplier.SupplierGrid->count(), 0);
}

TEST_P(RepairToolsTest, TheFinanceWindowDeletesOnlyFromTheOrphanListShown)
{
    SeedFinance();
    TFinanceDataToolForm finance(*op, QStringLiteral("张三"));
    EXPECT_FALSE(finance.btnDelHeader->isEnabled());
    // The buttons are named after what is lost, not after what is listed: this one shows lines
    // whose header is gone, so only the delete for lines becomes available. The next list swaps
    // the two buttons, which keeps a delete from acting on rows of the other kind.
    finance.btnLostHeaderClick(); // lines without their payment
    EXPECT_FALSE(finance.btnDelHeader->isEnabled());
    EXPECT_TRUE(finance.btnDelLines->isEnabled());
    finance.btnLostLinesClick(); // payments without lines
    ASSERT_EQ(finance.PayGrid->count(), 1);
    EXPECT_TRUE(finance.btnDelHeader->isEnabled());
    EXPECT_FALSE(finance.btnDelLines->isEnabled());
    presenter->QueueButton(mrYes);
    // The delete takes its payment from the list shown, whose only row is PAY4, and then reads the
    // list again, which leaves it empty.
    finance.btnDelHeaderClick();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TBPAYREC WHERE PAYRECNO='PAY4'")), QStringLiteral("0"));
    EXPECT_EQ(finance.PayGrid->count(), 0);

    // The payment lines of the focused stock-in of a discrepancy list.
    finance.btnInLibTotalClick(TFinanceRepairMan::dcPaidAmount);
    // The grids are reused: here SupplierGrid holds stock-ins, and InLibGrid below receives the
    // payment lines.
    ASSERT_EQ(finance.SupplierGrid->count(), 2); // RK2, and RK3 paid by a line without its payment
    finance.btnPayLinesClick();
    // The test sets no focus itself, but the count holds for either row: RK2 has one payment line
    // from PAY2, RK3 one from PAYX.
    EXPECT_EQ(finance.InLibGrid->count(), 1);
}

// Runs every TEST_P above once per backend, so both branches of BreakTheLog and both SQL dialects
// are covered by the same expectations.
INSTANTIATE_TEST_SUITE_P(Backends, RepairToolsTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
