// The history panes of the material browser over small stand-ins of the document tables: what each lists, the
// batch sources, the marked reference rows, the split of a requested quantity and "同步批次时间".
#include "LedgerFixture.h"
#include "ledger/LedgerTables.h"
#include "ledger/PriceInfoForms.h"
#include "platform/grid/TreeList.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace senvara;
using namespace senvara::ledger;
using namespace ledgertest;

namespace {

class PricePaneTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<LedgerEnv>(GetParam());
        if (!env->ready())
            return;
        db::TIntfDbOp &op = env->op;
        const QString date = op.Dialect().ColumnType(platform::ckDateTime, 0);
        op.ExecSQL(
            QStringLiteral("CREATE TABLE tbInLib (INLIBNO VARCHAR(50), KIND INTEGER, PRONO VARCHAR(50), LASTDATE ") +
                date + QStringLiteral(", INLIBDATE ") + date +
                QStringLiteral(", PARTYAMAT INTEGER, SUPPLIERSNAME VARCHAR(100))"),
            true);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbInLibDetail (ID VARCHAR(16), INLIBNO VARCHAR(50), RESID VARCHAR(16), "
                                  "QUANTITY DOUBLE PRECISION, PRICE DOUBLE PRECISION, BATCHNO VARCHAR(50), LIBNO "
                                  "VARCHAR(50))"),
                   true);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbOutLib (OUTLIBNO VARCHAR(50), KIND INTEGER, PRONO VARCHAR(50), "
                                  "LASTDATE ") +
                       date + QStringLiteral(", PARTYAMAT INTEGER)"),
                   true);
        op.ExecSQL(
            QStringLiteral("CREATE TABLE tbOutLibDetail (ID VARCHAR(16), OUTLIBNO VARCHAR(50), RESID "
                           "VARCHAR(16), QUANTITY DOUBLE PRECISION, PRICE DOUBLE PRECISION, BATCHNO VARCHAR(50), "
                           "LIBNO VARCHAR(50))"),
            true);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbCheck (CHECKNO VARCHAR(50), PRONO VARCHAR(50))"), true);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbCheckDetail (CHECKNO VARCHAR(50), RESID VARCHAR(16), BATCHNO "
                                  "VARCHAR(50))"),
                   true);
    }
    QVariant Day(int d) { return db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2024, 3, d), QTime(8, 0))); }
    void Batch(const QString &batch, double qty, double price, int day, const QString &lib = QStringLiteral("L1"))
    {
        env->op.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,RESID,LIBNO,QUANTITY,PRICE,LASTDATE,"
                                       "RECTYPE) VALUES (?,'P1',?,'R1',?,?,?,?,'入库')"),
                        {QString(QStringLiteral("ID") + batch), batch, lib, qty, price, Day(day)});
    }
    void InLib(const QString &no, int kind, int day, QVariant partyA, const QString &supplier, const QString &batch,
               double qty, double price)
    {
        env->op.ExecSQL(QStringLiteral("INSERT INTO tbInLib VALUES (?,?,'P1',?,?,?,?)"),
                        {no, kind, Day(day), Day(day + 1), partyA, supplier});
        env->op.ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail VALUES (?,?,'R1',?,?,?,'L1')"),
                        {QString(no + QStringLiteral("-1")), no, qty, price, batch});
    }
    void OutLib(const QString &no, int kind, int day, const QString &batch, double qty, double price)
    {
        env->op.ExecSQL(QStringLiteral("INSERT INTO tbOutLib VALUES (?,?,'P1',?,0)"), {no, kind, Day(day)});
        env->op.ExecSQL(QStringLiteral("INSERT INTO tbOutLibDetail VALUES (?,?,'R1',?,?,?,'L1')"),
                        {QString(no + QStringLiteral("-1")), no, qty, price, batch});
    }
    // "column texts" per row.
    static QStringList Rows(platform::TdxTreeList *g, const QList<int> &columns)
    {
        QStringList out;
        for (int i = 0; i < g->count(); ++i) {
            QStringList cells;
            for (int c : columns)
                cells << g->item(i)->text(c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    std::unique_ptr<LedgerEnv> env;
};

// Batches with stock, newest first, tiny quantities to 7 decimals (and below 0.0000001 not at all), each with
// its source; the oldest is marked and is the reference; a double-click hands the row over.
TEST_P(PricePaneTest, BatchPaneListsSourcesAndMarksTheOldest)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    Batch(QStringLiteral("B1"), 5, 4.12345, 1);
    Batch(QStringLiteral("B2"), 0.0000002, 6, 4);
    Batch(QStringLiteral("B3"), 0.00000005, 6, 5);
    Batch(DefaultBatchNo(), 3, 2, 2, QStringLiteral("L2"));
    InLib(QStringLiteral("RK1"), 1, 1, 0, QStringLiteral("甲公司"), QStringLiteral("B1"), 5, 4);
    env->op.ExecSQL(QStringLiteral("INSERT INTO tbCheck VALUES ('PD1','P1')"));
    env->op.ExecSQL(QStringLiteral("INSERT INTO tbCheckDetail VALUES ('PD1','R1',?)"), {DefaultBatchNo()});
    TBatchStockPriceInfoForm pane(&env->op);
    ASSERT_TRUE(pane.ShowMaterial(QStringLiteral(" R1 "), QStringLiteral("P1")));
    EXPECT_EQ(Rows(pane.Grid(), {6, 2, 4, 7, 9}),
              (QStringList{QStringLiteral("B2|0.0000002|L1||"), QStringLiteral("10000000000|3|L2||盘点"),
                           QStringLiteral("B1|5|L1|-1|甲公司")}));
    const auto ref = pane.Reference();
    EXPECT_EQ(ref.BatchNo, QStringLiteral("B1"));
    EXPECT_EQ(ref.LibNo, QStringLiteral("L1"));
    EXPECT_DOUBLE_EQ(ref.Price, 4.123);
    EXPECT_EQ(pane.Grid()->footerText(2), QStringLiteral("8.000"));
    materials::TInLibPriceRec picked;
    pane.SetOnInLibPicked([&](QObject *, const materials::TInLibPriceRec &rec) { picked = rec; });
    pane.Grid()->setFocusedNode(pane.Grid()->item(1));
    pane.Grid()->OnDblClick(pane.Grid());
    EXPECT_EQ(picked.BatchNo, DefaultBatchNo());
    EXPECT_EQ(picked.ResID, QStringLiteral("R1"));
    EXPECT_FALSE(pane.ShowMaterial(QStringLiteral("R1"), QStringLiteral(" ")));
    EXPECT_EQ(pane.Grid()->count(), 0);
}

// The split of a requested quantity follows the stored batches, however the pane is sorted: 7 naming the
// oldest batch (5) takes it whole and 2 of the next oldest (4); the newest (1) is not touched.
TEST_P(PricePaneTest, SplitFollowsTheBatchesNotThePaneOrder)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    Batch(QStringLiteral("OLD"), 5, 5, 1);
    Batch(QStringLiteral("MID"), 4, 5, 2);
    Batch(QStringLiteral("NEW"), 1, 5, 3);
    TBatchStockPriceInfoForm pane(&env->op);
    ASSERT_TRUE(pane.ShowMaterial(QStringLiteral("R1"), QStringLiteral("P1")));
    pane.Grid()->column(2)->setSortState(platform::TdxSortState::csUp); // the user sorts by quantity
    materials::TBatchInfoRecArray shares;
    ASSERT_TRUE(pane.AllocateBatches(QStringLiteral("R1"), QStringLiteral("P1"), QStringLiteral("OLD"), 7, {}, shares));
    ASSERT_EQ(shares.size(), 2);
    EXPECT_EQ(shares[0].BatchNo, QStringLiteral("OLD"));
    EXPECT_DOUBLE_EQ(shares[0].Quantity, 5);
    EXPECT_EQ(shares[1].BatchNo, QStringLiteral("MID"));
    EXPECT_DOUBLE_EQ(shares[1].Quantity, 2);
    EXPECT_FALSE(pane.AllocateBatches(QStringLiteral("R1"), QStringLiteral("P1"), QString(), 10.5, {}, shares));
    EXPECT_TRUE(shares.isEmpty());
}

// Issue lines newest first with the issued and returned totals; a batch with two sources gives two rows; the
// stock-in pane lists the project's stock-ins of the mode and marks the one the consumption has reached.
TEST_P(PricePaneTest, IssueAndStockInPanes)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    InLib(QStringLiteral("RK1"), 1, 1, 0, QStringLiteral("甲公司"), QStringLiteral("B1"), 10, 4);
    InLib(QStringLiteral("RK2"), 1, 2, 0, QStringLiteral("乙公司"), QStringLiteral("B2"), 10, 5);
    InLib(QStringLiteral("RK3"), 1, 3, QVariant(), QStringLiteral("丙公司"), QStringLiteral("B1"), 10, 6);
    InLib(QStringLiteral("RK4"), 1, 4, 1, QStringLiteral("丁公司"), QStringLiteral("B4"), 10, 7);
    OutLib(QStringLiteral("LL1"), 1, 5, QStringLiteral("B1"), 8, 4);
    OutLib(QStringLiteral("LL2"), 1, 6, QStringLiteral("B2"), 6, 5);
    OutLib(QStringLiteral("FL1"), 2, 7, QStringLiteral("B2"), 2, 5);

    TOutLibPriceInfoForm issues(&env->op);
    ASSERT_TRUE(issues.ShowMaterial(QStringLiteral("R1"), QStringLiteral("P1")));
    // B1 came from two stock-ins (one without owner-supplied flag), so LL1 is listed for each source
    EXPECT_EQ(Rows(issues.Grid(), {0, 3, 6, 9}),
              (QStringList{QStringLiteral("LL2|6|B2|乙公司"), QStringLiteral("LL1|8|B1|丙公司"),
                           QStringLiteral("LL1|8|B1|甲公司")}));
    EXPECT_EQ(issues.lblTotals->text(), QStringLiteral("总领料量:22.000 总返料量:2.000"));
    issues.Grid()->setFocusedNode(issues.Grid()->item(0));
    EXPECT_EQ(issues.Reference().BatchNo, QStringLiteral("B2"));

    TInLibPriceInfoForm stockIns(&env->op);
    ASSERT_TRUE(stockIns.ShowMaterial(QStringLiteral("R1"), QStringLiteral("P1")));
    // no owner-supplied flag (NULL) is in neither mode; 14 issued less 2 returned has used up the older
    // stock-in (10), so the newer one gives the price
    EXPECT_EQ(Rows(stockIns.Grid(), {0, 5}), (QStringList{QStringLiteral("RK2|-1"), QStringLiteral("RK1|")}));
    EXPECT_DOUBLE_EQ(stockIns.Reference().Price, 5);
    stockIns.SetPartyAMode(true);
    ASSERT_TRUE(stockIns.ShowMaterial(QStringLiteral("R1"), QStringLiteral("P1")));
    EXPECT_EQ(Rows(stockIns.Grid(), {0}), QStringList{QStringLiteral("RK4")});
}

// "同步批次时间" shows only with the maintenance marker to a user holding CS-01, asks first, and gives every
// batch of a stock-in line that stock-in's date.
TEST_P(PricePaneTest, SyncBatchDatesNeedsMarkerAndRight)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    Batch(QStringLiteral("B1"), 5, 4, 9);
    InLib(QStringLiteral("RK1"), 1, 1, 0, QStringLiteral("甲公司"), QStringLiteral("B1"), 5, 4);
    QString rights = QStringLiteral("100;CS-01;");
    SetPaneUserRights([&rights] { return rights; });
    TBatchStockPriceInfoForm pane(&env->op);
    pane.ShowMaterial(QStringLiteral("R1"), QStringLiteral("P1"));
    EXPECT_TRUE(pane.btnSyncDate->isHidden());
    QFile marker(env->app.file(QStringLiteral("_DeBug.Log")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    pane.ShowMaterial(QStringLiteral("R1"), QStringLiteral("P1"));
    EXPECT_FALSE(pane.btnSyncDate->isHidden());
    env->messages->QueueButton(platform::mrYes);
    pane.SyncBatchDatesClick();
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("完成！")));
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(env->Value(QStringLiteral("SELECT LASTDATE FROM tbBatchStock"))),
              QDateTime(QDate(2024, 3, 2), QTime(8, 0)));
    rights = QStringLiteral("100;CS-011;");
    pane.ShowMaterial(QStringLiteral("R1"), QStringLiteral("P1"));
    EXPECT_TRUE(pane.btnSyncDate->isHidden());
    SetPaneUserRights({});
}

INSTANTIATE_TEST_SUITE_P(Backends, PricePaneTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
