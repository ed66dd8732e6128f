// The rebuilds of depot and project stock from the batches and the conversion of stock-in lines without a
// batch into batches, on both database engines: sums (zero and negative ones included), the scope of the
// one-project rebuilds, all or nothing on failure, and the guards of the conversion.
#include "ledger/StockRebuild.h"

#include "StockInfoFixture.h"
#include "support/FailingWrites.h"

#include <QScopeGuard>

using namespace senvara::db;
using namespace senvara::ledger;
using namespace senvara::platform;
using namespace stockinfotest;
using senvara::shell::TStockDirection;
using testenv::Backend;

namespace {

// Reads the stored summary rows with plain SQL, so the expectations do not depend on the code that
// writes them. The tests below lean on the seeded quantities: project P1 holds m1 in depots 0001
// (16) and 0003 (2), its sub-project P1-1 holds 6 of m2 in 0001, and P2 holds m2 in depot 0002.
class StockRebuildTest : public StockInfoFixture {
protected:
    void SetUp() override
    {
        StockInfoFixture::SetUp();
        // A fatal failure or a skip in the base SetUp leaves only that function, so without this
        // check the seeding would run on a site that was not set up.
        if (HasFatalFailure() || IsSkipped())
            return;
        SeedSite();
    }
    // A value that does not convert to a number reads as 0 here. An expected 0 therefore does not
    // tell a stored 0 from a missing row, which is why the tests also count rows.
    double Value(const QString &sql, const QVariantList &params = {}) { return db.rawValue(sql, params).toDouble(); }
    int Count(const QString &sql, const QVariantList &params = {}) { return db.rawValue(sql, params).toInt(); }
    // Reads the one summary row of depot and material without adding anything up, so a wrong
    // stored total shows as it is.
    double Depot(const char *libNo, const QString &resId)
    {
        return Value(QStringLiteral("SELECT QUANTITY FROM TBSTOCK WHERE LIBNO=? AND RESID=?"),
                     {QString::fromLatin1(libNo), resId});
    }
    // The project number is matched exactly: the stock of P1-1 is not part of what this gives for
    // P1.
    double Project(const char *proNo, const char *libNo, const QString &resId)
    {
        return Value(QStringLiteral("SELECT QUANTITY FROM TBPROSTOCK WHERE PRONO=? AND LIBNO=? AND RESID=?"),
                     {QString::fromLatin1(proNo), QString::fromLatin1(libNo), resId});
    }
};

TEST_P(StockRebuildTest, SummaryStockEqualsTheSumsOfTheBatches)
{
    // Summary rows out of step with the batches; batches of one material that cancel out, and one below zero.
    ASSERT_TRUE(Db()->ExecSQL(QStringLiteral("UPDATE TBSTOCK SET QUANTITY=99")));
    // 99 is a marker that differs from every total the rebuilds should give: a row that still
    // holds 99 was not rewritten. Both summary tables get it, so a rebuild that touches the wrong
    // one shows.
    ASSERT_TRUE(Db()->ExecSQL(QStringLiteral("UPDATE TBPROSTOCK SET QUANTITY=99")));
    // Makes the total of m2 in depot 0002 negative, to show that a rebuild stores -2 as it is and
    // does not cut it off at 0.
    ASSERT_TRUE(Db()->ExecSQL(QStringLiteral("UPDATE TBBATCHSTOCK SET QUANTITY=-2 WHERE PRONO='P2'")));
    ASSERT_TRUE(Db()->ExecSQL(
        QStringLiteral("UPDATE TBBATCHSTOCK SET QUANTITY=-6 WHERE PRONO='P1' AND BATCHNO='20260305001'")));

    QString error;
    ASSERT_TRUE(RebuildDepotStock(*Db(), {}, &error)) << error.toStdString();
    EXPECT_DOUBLE_EQ(Depot("0001", m1), 0); // 6 left of the first batch, -6 in the second: a row of 0
    EXPECT_DOUBLE_EQ(Depot("0001", m2), 6);
    EXPECT_DOUBLE_EQ(Depot("0002", m2), -2);
    // The row count backs up the 0 expected above, which a dropped row could give as well.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBSTOCK")), 6);
    // Rebuilding depot stock writes TBSTOCK only, so all six project rows still carry the marker.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBPROSTOCK WHERE QUANTITY=99")), 6);

    // The project number passed here does not narrow the rebuild: P1, P1-1 and P2 are all
    // recalculated below and no marker is left. RebuildProjectStockForProject is the call that
    // keeps to one project.
    ASSERT_TRUE(RebuildProjectStock(*Db(), QStringLiteral("P9"), {}, &error)) << error.toStdString(); // every project
    EXPECT_DOUBLE_EQ(Project("P1", "0001", m1), 0);
    EXPECT_DOUBLE_EQ(Project("P2", "0002", m2), -2);
    EXPECT_DOUBLE_EQ(Project("P1-1", "0001", m2), 6);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBPROSTOCK WHERE QUANTITY=99")), 0);

    // Inside a caller's transaction a rebuild refuses to start.
    Db()->BeginTrans();
    EXPECT_FALSE(RebuildDepotStock(*Db(), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    // Ends the transaction the test opened itself, so that none is left open on the connection.
    Db()->CommitTrans();
}

// The first half narrows the rebuilds to project P1 and uses the marker 99 to show which rows they
// reached. The second half needs what the first leaves behind: P1-1 must still be at 99 when the
// refused rebuild runs, since that old value is what shows the rollback.
TEST_P(StockRebuildTest, OneProjectRebuildsKeepTheOtherProjectsAndFailuresChangeNothing)
{
    ASSERT_TRUE(Db()->ExecSQL(QStringLiteral("UPDATE TBSTOCK SET QUANTITY=99")));
    ASSERT_TRUE(Db()->ExecSQL(QStringLiteral("UPDATE TBPROSTOCK SET QUANTITY=99")));
    QString error;
    // The depot also holds P1-1's cement: rebuilt for P1 it keeps it (depot stock spans projects).
    ASSERT_TRUE(RebuildDepotStockForProject(*Db(), QStringLiteral("0001"), QStringLiteral("P1"), {}, &error));
    // The two batches of P1 in this depot, 6 and 10, give 16.
    EXPECT_DOUBLE_EQ(Depot("0001", m1), 16);
    // 6 and not 99: the row was recalculated although the quantity belongs to P1-1. Summing only
    // the batches of P1 would have lost it.
    EXPECT_DOUBLE_EQ(Depot("0001", m2), 6);
    EXPECT_DOUBLE_EQ(Depot("0003", m1), 99); // another depot: untouched
    ASSERT_TRUE(RebuildProjectStockForProject(*Db(), QStringLiteral("P1"), {}, &error));
    EXPECT_DOUBLE_EQ(Project("P1", "0001", m1), 16);
    // The project rebuild takes no depot number and covers each depot where P1 has stock, here
    // 0001 and 0003.
    EXPECT_DOUBLE_EQ(Project("P1", "0003", m1), 2);
    // The sub-project is a project of its own for the rebuild, so P1 does not include P1-1.
    EXPECT_DOUBLE_EQ(Project("P1-1", "0001", m2), 99);

    // A refused write rolls the whole rebuild back: the deleted rows are there again.
    testenv::RefuseWrites(*Db(), QStringLiteral("tbProStock"), QStringLiteral("PRONO"), QStringLiteral("P2"));
    EXPECT_FALSE(RebuildProjectStock(*Db(), QString(), {}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("重算工程库存失败："))) << error.toStdString();
    // The old value 99 and not the batch sum 6: the rollback restores the contents of the rows and
    // not just their number.
    EXPECT_DOUBLE_EQ(Project("P1-1", "0001", m2), 99);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBPROSTOCK")), 6);
    // A transaction left open by the failure would make the next rebuild refuse to start.
    EXPECT_FALSE(Db()->InTransaction());
}

// Stock-in documents of a test table pair read as the recalculation reads a stock-in module's documents.
class StockInConversionTest : public StockRebuildTest {
protected:
    void SetUp() override
    {
        StockRebuildTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The same statements run on both database engines, so the date and number types come from
        // the dialect and are not written out.
        ASSERT_TRUE(
            Db()->ExecSQL(QStringLiteral("CREATE TABLE tbInLib (ID VARCHAR(16), INLIBNO VARCHAR(50), KIND INTEGER, "
                                         "PRONO VARCHAR(50), OPUSER VARCHAR(20), LASTDATE ") +
                          Db()->Dialect().ColumnType(ckDateTime, 0) + QLatin1Char(')')));
        ASSERT_TRUE(Db()->ExecSQL(
            QStringLiteral("CREATE TABLE tbInLibDetail (ID VARCHAR(16), INLIBNO VARCHAR(50), RESID VARCHAR(16), LIBNO "
                           "VARCHAR(50), BATCHNO VARCHAR(50), QUANTITY ") +
            Db()->Dialect().ColumnType(ckFloat, 0) + QStringLiteral(", PRICE ") +
            Db()->Dialect().ColumnType(ckFloat, 0) + QLatin1Char(')')));
        TMovementKind kind;
        // This name has to match in four places: here, in the RECKIND literal of the reader, in
        // the RecKind that StockIn posts, and in the TearDown that unregisters the kind.
        kind.Name = QStringLiteral("测试入库单");
        kind.Order = 0;
        kind.Tables = {QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail")};
        // Yields one row per detail line, with project, date and operator taken from the header.
        // Only headers with KIND=1 count, which is the value StockIn inserts.
        kind.Reader = [](const TSqlDialect &) -> QString {
            return QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.BATCHNO, D.QUANTITY, D.PRICE, H.LASTDATE AS "
                                  "OPDATE, H.INLIBNO AS RECNO, '测试入库单' AS RECKIND, H.OPUSER, '' AS REMARK FROM "
                                  "tbInLib H, tbInLibDetail D WHERE H.INLIBNO=D.INLIBNO AND H.KIND=1");
        };
        RegisterMovementKind(kind);
        // The three documents cover the cases of the conversion: lines with an empty batch, a line
        // that names the default batch outright, and a line with a batch of its own. Together they
        // book 4 of m1 (3 + 1) and 9 of m2 (4 + 5) on the default batch.
        StockIn("RK101", {{m1, 3, ""}, {m2, 4, ""}, {m1, 1, "10000000000"}});
        StockIn("RK102", {{m2, 5, ""}});
        StockIn("RK103", {{m1, 2, "20260310001"}}); // has its own batch
        ASSERT_LEDGER_CONSISTENT(*Db());
    }
    // The registration is made through a free function and is not tied to the test object, so it
    // has to be taken back here. GoogleTest calls TearDown even when SetUp failed or skipped.
    void TearDown() override { UnregisterMovementKind(QStringLiteral("测试入库单")); }

    struct TLine {
        QString resId;
        double qty;
        // An empty string stands for a detail line stored without a batch number.
        const char *batch;
    };
    // A stock-in document of project P1 in depot 0001, posted as its module would post it.
    void StockIn(const char *recNo, const QList<TLine> &lines)
    {
        const QString no = QString::fromLatin1(recNo);
        // The document and its stock postings share one transaction, so that the ledger does not
        // end up with one but not the other.
        const bool ok = RunInTransaction(*Db(), [&] {
            bool done = Db()->ExecSQL(QStringLiteral("INSERT INTO tbInLib VALUES (?,?,1,'P1','张三',?)"),
                                      QVariantList{no, no, TIntfDbOp::DateTimeParam(QDate(2026, 3, 10).startOfDay())});
            int i = 0;
            for (const TLine &l : lines) {
                const QString batch = QString::fromLatin1(l.batch);
                // Once a step has failed, done short-circuits the remaining statements and the
                // lambda returns false. The line ID is the document number plus a running number,
                // such as RK1012 for the second line of RK101; Batches finds the lines by it.
                done =
                    done && Db()->ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail VALUES (?,?,?,'0001',?,?,2)"),
                                          QVariantList{QString(no + QString::number(++i)), no, l.resId, batch, l.qty});
                senvara::shell::TResRunAccountInfo info;
                info.ProNo = QStringLiteral("P1");
                // The detail line keeps its empty batch while the stock is booked on the default
                // batch. This difference is what the conversion has to resolve.
                info.BatchNo = batch.isEmpty() ? QStringLiteral("10000000000") : batch;
                info.RecNo = no;
                info.RecKind = QStringLiteral("测试入库单");
                info.Price = 2;
                info.Quantity = l.qty;
                info.OpDate = QDate(2026, 3, 10).startOfDay();
                done = done &&
                       ws->UpdateDepotStock(*Db(), info, QStringLiteral("0001"), l.resId,
                                            senvara::shell::TStockDirection::Add) &&
                       ws->UpdateProjectStock(*Db(), info, QStringLiteral("0001"), QStringLiteral("P1"), l.resId,
                                              senvara::shell::TStockDirection::Add);
            }
            return done;
        });
        // ASSERT_TRUE can only be used in a function returning void, and on failure it leaves this
        // helper, not the caller.
        ASSERT_TRUE(ok) << recNo;
    }
    QStringList Batches(const char *recNo)
    {
        QStringList batches;
        // The list has three entries whatever the number of lines. RK102 and RK103 have one line
        // each, so only index 0 means anything for them.
        for (int i = 1; i <= 3; ++i)
            batches << db.rawValue(QStringLiteral("SELECT BATCHNO FROM tbInLibDetail WHERE ID=?"),
                                   {QString(QString::fromLatin1(recNo) + QString::number(i))})
                           .toString();
        return batches;
    }
};

TEST_P(StockInConversionTest, GuardedByRightQuestionAndGivesEachDocumentOneNewBatch)
{
    // Without the right nothing happens; a declined question neither.
    builder.User()->Permission = QStringLiteral("CS-011;");
    // CS-011 begins with the text of the needed right CS-01 but must not grant it: rights are
    // compared as whole entries.
    EXPECT_FALSE(ConvertInLibToBatchStock(*ws, {}));
    EXPECT_TRUE(anyMessage->HasText(QStringLiteral("权限")));
    builder.User()->Permission = QStringLiteral("CS-01;");
    // The answer has to be queued before the call, because the question is asked while the
    // conversion runs.
    anyMessage->QueueButton(mrNo);
    EXPECT_FALSE(ConvertInLibToBatchStock(*ws, {}));
    // RK101 and RK102 are counted; RK103 has its own batch and is left out.
    EXPECT_TRUE(anyMessage->HasText(QStringLiteral("2张入库单")));
    EXPECT_EQ(Batches("RK101"), (QStringList{
                                    QString(),
                                    QString(),
                                    QStringLiteral("10000000000"),
                                }));

    anyMessage->QueueButton(mrYes);
    ASSERT_TRUE(ConvertInLibToBatchStock(*ws, {}));
    const QStringList first = Batches("RK101");
    // The new batch numbers start with the date of the database server, so the expected prefix is
    // taken from there and not from the local clock.
    const QString stamp =
        QDate::fromString(Db()->GetServerDateText(), Qt::ISODate).toString(QStringLiteral("yyyyMMdd"));
    EXPECT_TRUE(first[0].startsWith(stamp)) << first[0].toStdString();
    EXPECT_EQ(first[1], first[0]); // one batch per document, every line without a batch of its own
    // This line named the default batch outright and is converted like the lines with an empty
    // one.
    EXPECT_EQ(first[2], first[0]);
    EXPECT_NE(Batches("RK102")[0], first[0]);
    EXPECT_EQ(Batches("RK103")[0], QStringLiteral("20260310001"));
    // The stock moved out of the default batch into the new ones; other batches and the totals stay.
    EXPECT_DOUBLE_EQ(
        Value(QStringLiteral("SELECT QUANTITY FROM TBBATCHSTOCK WHERE BATCHNO=? AND RESID=?"), {first[0], m1}), 4);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBBATCHSTOCK WHERE BATCHNO='20260301001'")), 1);
    // 16 seeded plus 3 + 1 from RK101 and 2 from RK103. The conversion only shifts quantity
    // between batches, so the depot total is the same as before it.
    EXPECT_DOUBLE_EQ(Depot("0001", m1), 16 + 6);
    EXPECT_LEDGER_CONSISTENT(*Db());
    // Three calls were made up to here, but only the confirmed one may leave a log entry.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=?"), {QStringLiteral("入库转化到批次库存")}),
        1);

    // Nothing left to convert: said so, nothing changed.
    anyMessage->Clear();
    // The right is still granted and no button is queued: the call ends because no line is left on
    // the default batch, before any question is needed.
    EXPECT_FALSE(ConvertInLibToBatchStock(*ws, {}));
    EXPECT_TRUE(anyMessage->HasText(QStringLiteral("没有需要转化的入库明细")));
    EXPECT_EQ(Batches("RK101"), first);
}

// Issues and returns to store booked on the default batch before the conversion follow the stock-ins' new batches
// in the order of their dates: an issue takes from the oldest stock-in first and is split where it takes from two,
// a return goes back where the last issue took from. The default batch is left at 0, not below.
TEST_P(StockInConversionTest, IssuesOnTheDefaultBatchFollowTheNewBatches)
{
    const QString real = Db()->Dialect().ColumnType(ckFloat, 0);
    ASSERT_TRUE(
        Db()->ExecSQL(QStringLiteral("CREATE TABLE tbOutLib (ID VARCHAR(16), OUTLIBNO VARCHAR(50), KIND INTEGER, "
                                     "PRONO VARCHAR(50), OPUSER VARCHAR(20), OUTLIBDATE ") +
                      Db()->Dialect().ColumnType(ckDateTime, 0) + QLatin1Char(')')));
    // SEQ and REMARK are columns the reader below does not pass on. When the conversion splits a
    // line, both parts must still carry the remark, which the expectations on CK1 check.
    ASSERT_TRUE(Db()->ExecSQL(QStringLiteral("CREATE TABLE tbOutLibDetail (ID VARCHAR(16), OUTLIBNO VARCHAR(50), RESID "
                                             "VARCHAR(16), LIBNO VARCHAR(50), BATCHNO VARCHAR(50), SEQ INTEGER, "
                                             "REMARK VARCHAR(50), QUANTITY ") +
                              real + QStringLiteral(", PRICE ") + real + QLatin1Char(')')));
    // The position matters: outLine takes the KIND value, 1 or 2, and looks up the entry at kind -
    // 1.
    const struct {
        const char *name;
        int kind;
        TStockDirection direction;
    } kinds[] = {{"测试领料", 1, TStockDirection::Subtract}, {"测试返料", 2, TStockDirection::Add}};
    for (const auto &k : kinds) {
        TMovementKind kind;
        kind.Name = QString::fromUtf8(k.name);
        kind.Order = k.kind == 1 ? kind_order::Issue : kind_order::Issue + 1;
        kind.Direction = k.direction;
        kind.Tables = {QStringLiteral("tbOutLib"), QStringLiteral("tbOutLibDetail")};
        // Captures a copy of the entry, as the reader is kept by the registration after this loop
        // step has ended. Both kinds read the same two tables, and the KIND filter keeps issues
        // and returns apart.
        kind.Reader = [k](const TSqlDialect &) -> QString {
            return QStringLiteral("SELECT H.PRONO, D.LIBNO, D.RESID, D.BATCHNO, D.QUANTITY, D.PRICE, H.OUTLIBDATE AS "
                                  "OPDATE, H.OUTLIBNO AS RECNO, '%1' AS RECKIND, H.OPUSER, '' AS REMARK FROM "
                                  "tbOutLib H, tbOutLibDetail D WHERE H.OUTLIBNO=D.OUTLIBNO AND H.KIND=%2")
                .arg(QString::fromUtf8(k.name))
                .arg(k.kind);
        };
        RegisterMovementKind(kind);
    }
    // Runs on every way out of the test, including a failed ASSERT. The TearDown of the class
    // unregisters only the stock-in kind.
    const auto unregister = qScopeGuard([&] {
        for (const auto &k : kinds)
            UnregisterMovementKind(QString::fromUtf8(k.name));
    });
    // an issue or a return of one line on the default batch, posted as its module would post it
    const auto outLine = [&](const char *recNo, int kind, int day, const QString &resId, double qty) {
        const QString no = QString::fromLatin1(recNo);
        const QDateTime date = QDate(2026, 3, day).startOfDay();
        return RunInTransaction(*Db(), [&] {
            senvara::shell::TResRunAccountInfo info;
            info.ProNo = QStringLiteral("P1");
            info.BatchNo = QStringLiteral("10000000000");
            info.RecNo = no;
            info.RecKind = QString::fromUtf8(kinds[kind - 1].name);
            info.Price = 2;
            info.Quantity = qty;
            info.OpDate = date;
            const auto dir = kinds[kind - 1].direction;
            // The chain stops at the first step that fails. As in StockIn, the detail line is
            // stored with an empty batch while the stock moves on the default batch.
            return Db()->ExecSQL(QStringLiteral("INSERT INTO tbOutLib VALUES (?,?,?,'P1','张三',?)"),
                                 {no, no, kind, TIntfDbOp::DateTimeParam(date)}) &&
                   Db()->ExecSQL(QStringLiteral("INSERT INTO tbOutLibDetail VALUES (?,?,?,'0001','',1,'备注',?,2)"),
                                 {QString(no + QStringLiteral("1")), no, resId, qty}) &&
                   ws->UpdateDepotStock(*Db(), info, QStringLiteral("0001"), resId, dir) &&
                   ws->UpdateProjectStock(*Db(), info, QStringLiteral("0001"), QStringLiteral("P1"), resId, dir);
        });
    };
    ASSERT_TRUE(outLine("CK1", 1, 11, m2, 6)); // RK101 received 4 of it, RK102 5
    ASSERT_TRUE(outLine("CK2", 1, 12, m1, 3)); // RK101 received 3 + 1
    ASSERT_TRUE(outLine("FL1", 2, 13, m1, 1));
    ASSERT_LEDGER_CONSISTENT(*Db());

    builder.User()->Permission = QStringLiteral("CS-01;");
    anyMessage->QueueButton(mrYes);
    ASSERT_TRUE(ConvertInLibToBatchStock(*ws, {}));
    // The first line of each document is enough, since all converted lines of a document share one
    // batch.
    const QString b101 = Batches("RK101")[0], b102 = Batches("RK102")[0];
    const auto outLines = [&](const char *recNo) {
        QStringList found;
        auto ds = Db()->OpenQuery(QStringLiteral("SELECT BATCHNO, QUANTITY, REMARK FROM tbOutLibDetail WHERE "
                                                 "OUTLIBNO=? ORDER BY BATCHNO"),
                                  {QString::fromLatin1(recNo)});
        for (ds->First(); !ds->Eof(); ds->Next())
            found << ds->Value(QStringLiteral("BATCHNO")).toString() + QLatin1Char(' ') +
                         QString::number(ds->Value(QStringLiteral("QUANTITY")).toDouble()) + QLatin1Char(' ') +
                         ds->Value(QStringLiteral("REMARK")).toString();
        return found;
    };
    // The issue of 6 takes all 4 of RK101 and the remaining 2 from RK102. Both sides are sorted by
    // batch number, so the test does not presume which of the two new numbers is lower.
    QStringList split{b101 + QStringLiteral(" 4 备注"), b102 + QStringLiteral(" 2 备注")};
    split.sort();
    EXPECT_EQ(outLines("CK1"), split);
    EXPECT_EQ(outLines("CK2"), QStringList{b101 + QStringLiteral(" 3 备注")});
    EXPECT_EQ(outLines("FL1"), QStringList{b101 + QStringLiteral(" 1 备注")});
    // SUM with COALESCE gives 0 for a batch without rows, so it does not matter whether an emptied
    // batch keeps a row of 0 or has none.
    const auto batch = [&](const QString &batchNo, const QString &resId) {
        return Value(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM TBBATCHSTOCK WHERE PRONO='P1' AND "
                                    "LIBNO='0001' AND BATCHNO=? AND RESID=?"),
                     {batchNo, resId});
    };
    EXPECT_DOUBLE_EQ(batch(QStringLiteral("10000000000"), m1), 0);
    // Before the conversion the default batch held 9 - 6 = 3 of m2. Moving out only the stock-ins
    // would leave 3 - 9 = -6; moving the issue of 6 as well brings it back to 0.
    EXPECT_DOUBLE_EQ(batch(QStringLiteral("10000000000"), m2), 0);
    EXPECT_DOUBLE_EQ(batch(b101, m1), 4 - 3 + 1);
    EXPECT_DOUBLE_EQ(batch(b101, m2), 0);
    // RK102 received 5 and gave 2 to the split issue.
    EXPECT_DOUBLE_EQ(batch(b102, m2), 3);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBBATCHSTOCK WHERE QUANTITY<0")), 0);
    EXPECT_LEDGER_CONSISTENT(*Db());
}

INSTANTIATE_TEST_SUITE_P(Backends, StockRebuildTest, testenv::AllBackends(), testenv::BackendName);
// The derived fixture does not take over the TEST_P cases of its base class. Each suite needs its
// own instantiation, or its cases do not run on the backends.
INSTANTIATE_TEST_SUITE_P(Backends, StockInConversionTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
