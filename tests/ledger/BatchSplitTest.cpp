// Taking stock out batch by batch: the one batch order, the pane's split, the oldest-first allocation with its
// default-batch remainder, and the check and split of an outgoing document's lines.
#include "ledger/BatchSplit.h"

#include "LedgerFixture.h"
#include "ledger/LedgerTables.h"
#include "platform/grid/TreeList.h"

#include <QMap>
#include <tuple>

using namespace senvara;
using namespace senvara::ledger;
using namespace ledgertest;

namespace {

class BatchSplitTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override { env = std::make_unique<LedgerEnv>(GetParam()); }
    // A batch of the project P1.
    void Batch(const QString &res, const QString &lib, const QString &batch, double qty, double price, int day)
    {
        env->op.ExecSQL(
            QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,RESID,LIBNO,QUANTITY,PRICE,LASTDATE) "
                           "VALUES (?,'P1',?,?,?,?,?,?)"),
            {QStringLiteral("ID%1").arg(++serial, 3, 10, QLatin1Char('0')), batch, res, lib, qty, price,
             db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2024, 3, day), QTime(8, 0)))});
    }
    std::unique_ptr<LedgerEnv> env;
    int serial = 0;
};

// The grid of an outgoing document: material, depot, quantity, batch, price, amount, state, stored line, remark,
// batch price.
struct DocGrid {
    platform::TdxTreeList grid;
    QMap<platform::TdxTreeListNode *, double> stored;
    DocGrid()
    {
        for (const char *c : {"RESID", "仓库", "数量", "批次", "单价", "金额", "状态", "明细ID", "备注", "批次单价"})
            grid.addColumn(QString::fromUtf8(c));
    }
    platform::TdxTreeListNode *Row(const QString &res, const QString &lib, double qty, const QString &batch,
                                   std::optional<double> storedQty = std::nullopt)
    {
        platform::TdxTreeListNode *n = grid.add();
        // priced as the tests' batches mostly are (5): a row on a batch carries its batch's price
        n->setValues({res, lib, qty, batch, 5.0, qty * 5, QStringLiteral("0"),
                      storedQty ? QStringLiteral("D1") : QString(), QString(), 0.0});
        if (storedQty)
            stored.insert(n, *storedQty);
        return n;
    }
    TSplitRequest Request(TSplitSkip skip = TSplitSkip::NotGrown)
    {
        TSplitRequest r;
        r.ProNo = QStringLiteral("P1");
        r.Grid = &grid;
        r.Columns = {0, 1, 2, 3, 4, 5, 6, 7};
        r.Skip = skip;
        r.StoredQty = [this](platform::TdxTreeListNode *n) -> std::optional<double> {
            return stored.contains(n) ? std::optional<double>(stored.value(n)) : std::nullopt;
        };
        return r;
    }
    // "batch:quantity:depot:state" per row, in grid order.
    QStringList Rows() const
    {
        QStringList out;
        for (int i = 0; i < grid.count(); ++i) {
            const platform::TdxTreeListNode *n = grid.item(i);
            out << QStringLiteral("%1:%2:%3:%4").arg(n->text(3)).arg(n->number(2)).arg(n->text(1), n->text(6));
        }
        return out;
    }
};

// The order comes from the batches' own data: oldest date, then lowest price, then identifier; the named
// batch goes first; the request fails when the batches hold too little.
TEST_P(BatchSplitTest, OneBatchOrderFromTheData)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    QList<TBatchRow> batches{
        {QStringLiteral("c"), QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("NEW"), 1, 5,
         QDateTime(QDate(2024, 5, 1), QTime())},
        {QStringLiteral("b"), QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("MID"), 4, 6,
         QDateTime(QDate(2024, 4, 1), QTime())},
        {QStringLiteral("a"), QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("CHEAP"), 2, 5,
         QDateTime(QDate(2024, 4, 1), QTime())},
        {QStringLiteral("d"), QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("OLD"), 5, 9,
         QDateTime(QDate(2024, 3, 1), QTime())},
    };
    const auto shares = [&](const QString &named, double qty) {
        QStringList out;
        const auto split = SplitByBatchOrder(batches, QStringLiteral("R1"), named, qty);
        if (!split)
            return QStringList{QStringLiteral("none")};
        for (const materials::TBatchInfoRec &s : *split)
            out << QStringLiteral("%1=%2").arg(s.BatchNo).arg(s.Quantity);
        return out;
    };
    EXPECT_EQ(shares(QString(), 8),
              (QStringList{QStringLiteral("OLD=5"), QStringLiteral("CHEAP=2"), QStringLiteral("MID=1")}));
    EXPECT_EQ(shares(QStringLiteral("NEW"), 7),
              (QStringList{QStringLiteral("NEW=1"), QStringLiteral("OLD=5"), QStringLiteral("CHEAP=1")}));
    EXPECT_EQ(shares(QString(), 12.5), QStringList{QStringLiteral("none")});
    std::reverse(batches.begin(), batches.end()); // how they come in does not matter
    EXPECT_EQ(shares(QString(), 8),
              (QStringList{QStringLiteral("OLD=5"), QStringLiteral("CHEAP=2"), QStringLiteral("MID=1")}));

    // from the database: the depot's batches oldest first, the rest on the default batch
    Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B2"), 3, 5, 2);
    Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 4, 5, 1);
    Batch(QStringLiteral("R1"), QStringLiteral("L2"), QStringLiteral("B0"), 9, 5, 1);
    const materials::TBatchInfoRecArray alloc =
        AllocateOldestFirst(env->op, QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("R1"), 10, 7);
    ASSERT_EQ(alloc.size(), 3);
    EXPECT_EQ(alloc[0].BatchNo, QStringLiteral("B1"));
    EXPECT_EQ(alloc[1].BatchNo, QStringLiteral("B2"));
    EXPECT_EQ(alloc[2].BatchNo, DefaultBatchNo());
    EXPECT_DOUBLE_EQ(alloc[2].Quantity, 3);
    EXPECT_DOUBLE_EQ(alloc[2].Price, 7);
}

// Two rows of one batch that together exceed it: the first is covered, the second is short and nothing else
// changes without the split.
TEST_P(BatchSplitTest, LaterRowsSeeWhatEarlierRowsLeft)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 6, 5, 1);
    DocGrid g;
    g.Row(QStringLiteral("R1"), QStringLiteral("L1"), 4, QStringLiteral("B1"));
    g.Row(QStringLiteral("R1"), QStringLiteral("L1"), 4, QStringLiteral("B1"));
    EXPECT_EQ(CheckBatches(env->op, g.Request(), false), TBatchCheck::Short);
    EXPECT_EQ(g.Rows(), (QStringList{QStringLiteral("B1:4:L1:0"), QStringLiteral("B1:4:L1:1")}));
}

// A row of 10 whose batch holds 4, with batches of 3 and 5 in its depot (older first): it keeps 4 of its batch
// and two new rows before it take 3 and 3; the next check finds every row covered.
TEST_P(BatchSplitTest, ShortRowIsSplitOverTheDepotsBatches)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 4, 5, 1);
    Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B3"), 5, 6, 3);
    Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B2"), 3, 7, 2);
    DocGrid g;
    g.Row(QStringLiteral("R1"), QStringLiteral("L1"), 10, QStringLiteral("B1"));
    EXPECT_EQ(CheckBatches(env->op, g.Request(), true), TBatchCheck::Split);
    EXPECT_EQ(g.Rows(),
              (QStringList{QStringLiteral("B2:3:L1:0"), QStringLiteral("B3:3:L1:0"), QStringLiteral("B1:4:L1:0")}));
    EXPECT_DOUBLE_EQ(g.grid.item(0)->number(4), 7); // the batch's price and amount
    EXPECT_DOUBLE_EQ(g.grid.item(0)->number(5), 21);
    EXPECT_EQ(CheckBatches(env->op, g.Request(), false), TBatchCheck::Covered);
}

// A row without batch whose batch another row already takes adds to that row (no second line of a batch); a
// need only another depot covers moves to that depot; a need nothing covers stays red; a stored row whose
// quantity was lowered is passed over by the check.
TEST_P(BatchSplitTest, EmptyBatchOtherDepotShortageAndStoredRows)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 5, 5, 1);
    Batch(QStringLiteral("R2"), QStringLiteral("L2"), QStringLiteral("B9"), 5, 8, 1);
    DocGrid g;
    g.Row(QStringLiteral("R1"), QStringLiteral("L1"), 3, QString());
    g.Row(QStringLiteral("R2"), QStringLiteral("L1"), 2, QStringLiteral("GONE"));
    g.Row(QStringLiteral("R1"), QStringLiteral("L1"), 5, QStringLiteral("B1"), 8.0); // lowered from 8
    EXPECT_EQ(CheckBatches(env->op, g.Request(), true), TBatchCheck::Split);
    EXPECT_EQ(g.Rows(), (QStringList{QStringLiteral("B9:2:L2:0"), QStringLiteral("B1:8:L1:0")}));
    EXPECT_EQ(CheckBatches(env->op, g.Request(), false), TBatchCheck::Covered);

    DocGrid more;
    more.Row(QStringLiteral("R1"), QStringLiteral("L1"), 7, QStringLiteral("B1"));
    EXPECT_EQ(CheckBatches(env->op, more.Request(), true), TBatchCheck::SplitShort);
    EXPECT_EQ(more.Rows(), (QStringList{QStringLiteral(":2:L1:1"), QStringLiteral("B1:5:L1:0")}));
}

// One rounding rule (the quantities' decimal places) for the batches, the needs and the shares: a batch that
// kept a binary remainder is still found to cover what it holds, a split leaves no line of a remainder, and a
// share of a batch that a row already takes goes to that row.
TEST_P(BatchSplitTest, SplitRoundsToTheQuantityPlacesAndNeverDuplicatesABatch)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    struct Case {
        const char *name;
        QList<std::tuple<QString, double, int>> batches; // batch, quantity, day
        QList<std::pair<QString, double>> rows;          // batch, quantity
        QStringList split;                               // the rows after the split
    };
    const QList<Case> cases = {
        // 10 - 9.122 is stored as 0.87800000000000011
        {"remainder of a batch",
         {{QStringLiteral("B1"), 10 - 9.122, 1}, {QStringLiteral("B2"), 10, 2}},
         {{QString(), 5}},
         {QStringLiteral("B2:4.122:L1:0"), QStringLiteral("B1:0.878:L1:0")}},
        // 1.1 - 1 - 0.1 is 8.3e-17, not a third line
        {"no remainder line",
         {{QStringLiteral("B1"), 1, 1}, {QStringLiteral("B2"), 0.1, 2}, {QStringLiteral("B3"), 10, 3}},
         {{QString(), 1.1}},
         {QStringLiteral("B2:0.1:L1:0"), QStringLiteral("B1:1:L1:0")}},
        {"a batch another row takes",
         {{QStringLiteral("B1"), 5, 1}, {QStringLiteral("B2"), 5, 2}},
         {{QStringLiteral("B1"), 1}, {QStringLiteral("B2"), 8}},
         {QStringLiteral("B1:4:L1:0"), QStringLiteral("B2:5:L1:0")}},
    };
    for (const Case &c : cases) {
        env->op.ExecSQL(QStringLiteral("DELETE FROM tbBatchStock"));
        for (const auto &[batch, qty, day] : c.batches)
            Batch(QStringLiteral("R1"), QStringLiteral("L1"), batch, qty, 5, day);
        DocGrid g;
        for (const auto &[batch, qty] : c.rows)
            g.Row(QStringLiteral("R1"), QStringLiteral("L1"), qty, batch);
        EXPECT_EQ(CheckBatches(env->op, g.Request(), true), TBatchCheck::Split) << c.name;
        EXPECT_EQ(g.Rows(), c.split) << c.name;
        EXPECT_EQ(CheckBatches(env->op, g.Request(), false), TBatchCheck::Covered) << c.name;
    }
}

// A row without batch split before a row whose own batch is short: the first takes a share of that batch while the
// second still waits for its split, which keeps what is left of its batch. The split leaves each batch on one row
// (the stored row keeps it, else the first), the quantities add up to what was entered, and the result passes the
// check as it is (the save's duplicate check finds no two rows of one batch).
TEST_P(BatchSplitTest, ASplitLeavesEveryBatchOnOneRow)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    struct Case {
        const char *name;
        QList<std::tuple<QString, double, std::optional<double>>> rows; // batch, quantity, stored quantity
        QStringList split;
    };
    // stock-ins of 1 (B1, the older) and 10 (B2)
    const QList<Case> cases = {
        // 0.5 of B1 to the first row, then the second keeps B1's other 0.5 and 1.5 goes to B2
        {"two new rows",
         {{QString(), 0.5, std::nullopt}, {QStringLiteral("B1"), 2, std::nullopt}},
         {QStringLiteral("B1:1:L1:0"), QStringLiteral("B2:1.5:L1:0")}},
        // the stored row (1 posted on B1 already, raised to 3) keeps B1: its 1 + the 0.5 left + the first row's 0.5
        {"a stored row raised",
         {{QString(), 0.5, std::nullopt}, {QStringLiteral("B1"), 3, 1}},
         {QStringLiteral("B2:1.5:L1:0"), QStringLiteral("B1:2:L1:0")}},
    };
    for (const Case &c : cases) {
        env->op.ExecSQL(QStringLiteral("DELETE FROM tbBatchStock"));
        Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 1, 5, 1);
        Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B2"), 10, 5, 2);
        DocGrid g;
        for (const auto &[batch, qty, stored] : c.rows)
            g.Row(QStringLiteral("R1"), QStringLiteral("L1"), qty, batch, stored);
        EXPECT_EQ(CheckBatches(env->op, g.Request(), true), TBatchCheck::Split) << c.name;
        EXPECT_EQ(g.Rows(), c.split) << c.name;
        EXPECT_EQ(CheckBatches(env->op, g.Request(), false), TBatchCheck::Covered) << c.name;
    }
}

// A loss lowers a stored line from 10 to 4 on B1, whose stock is all gone (no batch row holds any): the line gives 6
// back and is never short, so nothing is asked; what it gives back covers a new line of 5 on B1 after it.
TEST_P(BatchSplitTest, ALoweredStoredLineIsNeverShort)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    for (const bool stockLeft : {false, true}) {
        SCOPED_TRACE(stockLeft ? "B1 holds 1" : "B1 empty");
        env->op.ExecSQL(QStringLiteral("DELETE FROM tbBatchStock"));
        if (stockLeft)
            Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 1, 5, 1);
        DocGrid g;
        g.Row(QStringLiteral("R1"), QStringLiteral("L1"), 4, QStringLiteral("B1"), 10);
        EXPECT_EQ(CheckBatches(env->op, g.Request(TSplitSkip::Unchanged), false), TBatchCheck::Covered);
        EXPECT_EQ(g.Rows(), QStringList{QStringLiteral("B1:4:L1:0")});
        if (stockLeft) {
            g.Row(QStringLiteral("R1"), QStringLiteral("L1"), 5, QStringLiteral("B1"));
            EXPECT_EQ(CheckBatches(env->op, g.Request(TSplitSkip::Unchanged), false), TBatchCheck::Covered);
        }
    }
}

// A batch stands on one line: the split gives a share of a batch to the line that takes it only when the two are one
// line but for their quantity (a sale's selling price, a remark). Batches B1 (older) and B2 of 10 each; a first line
// takes 4 of B1, a second line of 2 names no batch and differs from it: it takes B2 on its own line, its price and
// remark as typed. With B1 alone the second line stays red, and the conflict names the line on B1.
TEST_P(BatchSplitTest, ASplitJoinsOnlyLinesThatAgree)
{
    SENVARA_REQUIRE_DB(env->db);
    ASSERT_TRUE(env->ready()) << env->error.toStdString();
    struct Case {
        const char *name;
        bool sale;            // priced apart from its batch (the batch's price in a column of its own)
        double price;         // the second line's price (the first's is 860 on a sale, the batch's else)
        QString remark;       // the second line's remark (the first's is empty)
        QStringList split;    // B2 there
        QList<double> prices; // the lines' prices after the split
        bool joined;          // the second line went into the first
    };
    const QList<Case> cases = {
        {"sale at another price", true, 800, QString(), {"B1:4:L1:0", "B2:2:L1:0"}, {860, 800}, false},
        {"sale at the same price", true, 860, QString(), {"B1:6:L1:0"}, {860}, true},
        {"issue with another remark", false, 5, QStringLiteral("二层"), {"B1:4:L1:0", "B2:2:L1:0"}, {5, 5}, false},
        {"issue alike", false, 5, QString(), {"B1:6:L1:0"}, {5}, true},
    };
    for (const bool b2 : {true, false})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (b2 ? " (B2 there)" : " (B1 alone)"));
            env->op.ExecSQL(QStringLiteral("DELETE FROM tbBatchStock"));
            Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B1"), 10, 5, 1);
            if (b2)
                Batch(QStringLiteral("R1"), QStringLiteral("L1"), QStringLiteral("B2"), 10, 5, 2);
            DocGrid g;
            platform::TdxTreeListNode *first =
                g.Row(QStringLiteral("R1"), QStringLiteral("L1"), 4, QStringLiteral("B1"));
            platform::TdxTreeListNode *second = g.Row(QStringLiteral("R1"), QStringLiteral("L1"), 2, QString());
            first->setValue(4, c.sale ? 860.0 : 5.0);
            second->setValue(4, c.price);
            second->setValue(8, c.remark);
            TSplitRequest r = g.Request();
            r.Columns.LineFields = {8};
            if (c.sale) {
                r.Columns.BatchPrice = 9;
                r.Columns.LineFields << 4;
            }
            QList<TSplitConflict> conflicts;
            const TBatchCheck check = CheckBatches(env->op, r, true, &conflicts);
            if (b2 || c.joined) {
                EXPECT_EQ(check, TBatchCheck::Split);
                EXPECT_EQ(g.Rows(), c.split);
                QList<double> prices;
                for (int i = 0; i < g.grid.count(); ++i)
                    prices << g.grid.item(i)->number(4);
                EXPECT_EQ(prices, c.prices);
                EXPECT_TRUE(conflicts.isEmpty());
                EXPECT_EQ(CheckBatches(env->op, r, false), TBatchCheck::Covered);
            } else {
                EXPECT_EQ(check, TBatchCheck::SplitShort);
                EXPECT_EQ(g.Rows(), (QStringList{"B1:4:L1:0", ":2:L1:1"}));
                ASSERT_EQ(conflicts.size(), 1);
                EXPECT_EQ(conflicts[0].Row, g.grid.item(1));
                EXPECT_EQ(conflicts[0].Taker, g.grid.item(0));
                EXPECT_EQ(conflicts[0].BatchNo, QStringLiteral("B1"));
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchSplitTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
