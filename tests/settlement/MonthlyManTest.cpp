// The stock settlement below its window: the row arithmetic as a table of cases (every term's sign, the worked
// settlement, prices of quantities that add up to 0), which materials a settlement lists and in which order (a
// movement before or in the period, a batch-stock row; the category with its "%" taken literally; a material the
// library lost), and the snapshots: header and lines in one transaction, the run's criteria kept, lines read back
// in their numeric order (also where an older database keeps SEQ as text), long texts cut to their columns, a
// refused line rolling everything back, the list newest first. On both backends.
#include "settlement/MonthlyMan.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "settlement/SettlementTestTables.h"
#include "support/FailingWrites.h"
#include "support/TestEnv.h"

#include <functional>

using namespace senvara;
using namespace senvara::settlement;
using platform::TdxTreeList;
using testenv::Backend;
using T = TStockTerm;
using W = TTermWindow;

namespace {

// ---- the row arithmetic ----

struct TTermEntry {
    TStockTerm term;
    TTermWindow window;
    double qty, amount;
};

struct ArithmeticCase {
    const char *name;
    QList<TTermEntry> entries;
    double openQty, openAmount, netQty, netAmount;
    double openPrice, netPrice;
};

std::vector<ArithmeticCase> ArithmeticCases()
{
    std::vector<ArithmeticCase> cases = {
        // before: stock-in 100 @ 2, registration 10 @ 3, issue 30 @ 2; in: stock-in 50 @ 4, return to the supplier
        // 5 @ 4, issue 20 @ 2, return to store 2 @ 2, transfer in 8 @ 3, out 3 @ 3, loss 1 @ 2, a count 7 -> 6 and
        // one 5 -> 7 at 2
        {"worked",
         {{T::StockIn, W::Before, 100, 200},
          {T::Registration, W::Before, 10, 30},
          {T::Issue, W::Before, 30, 60},
          {T::StockIn, W::In, 50, 200},
          {T::ReturnToSupplier, W::In, 5, 20},
          {T::Issue, W::In, 20, 40},
          {T::ReturnToStore, W::In, 2, 4},
          {T::TransferIn, W::In, 8, 24},
          {T::TransferOut, W::In, 3, 9},
          {T::Loss, W::In, 1, 2},
          {T::Shortage, W::In, 1, 2},
          {T::Overage, W::In, 2, 4}},
         80,
         170,
         32,
         159,
         2.125,
         159.0 / 32},
        // what comes after the period is in neither figure
        {"after", {{T::StockIn, W::After, 7, 70}, {T::StockIn, W::In, 1, 5}}, 0, 0, 1, 5, 0, 5},
        // quantities adding up to 0 with an amount left over: price 0, never a division by 0
        {"zero_quantity",
         {{T::StockIn, W::Before, 4, 40},
          {T::Issue, W::Before, 4, 30},
          {T::StockIn, W::In, 2, 2},
          {T::Loss, W::In, 2, 1}},
         0,
         10,
         0,
         1,
         0,
         0},
    };
    // each term alone, before and in the period: its sign
    static const std::map<TStockTerm, std::pair<const char *, int>> signs = {
        {T::StockIn, {"stock_in", 1}},
        {T::ReturnToSupplier, {"return_to_supplier", -1}},
        {T::Issue, {"issue", -1}},
        {T::ReturnToStore, {"return_to_store", 1}},
        {T::TransferIn, {"transfer_in", 1}},
        {T::TransferOut, {"transfer_out", -1}},
        {T::Loss, {"loss", -1}},
        {T::Registration, {"registration", 1}},
        {T::Shortage, {"shortage", -1}},
        {T::Overage, {"overage", 1}},
    };
    for (const auto &[term, s] : signs)
        cases.push_back({s.first,
                         {{term, W::Before, 3, 12}, {term, W::In, 2, 10}},
                         3.0 * s.second,
                         12.0 * s.second,
                         2.0 * s.second,
                         10.0 * s.second,
                         4,
                         5});
    return cases;
}

class SettlementArithmetic : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(SettlementArithmetic, OpeningNetAndClosing)
{
    const ArithmeticCase &c = GetParam();
    TTermSums sums;
    for (const TTermEntry &e : c.entries)
        sums.Add(QStringLiteral("m1"), e.term, e.window, e.qty, e.amount);
    sums.AddStock(QStringLiteral("M1"), 6, 18);
    const TSettlementFigures f = SettleMaterial(sums, QStringLiteral("M1"));
    EXPECT_DOUBLE_EQ(f.Opening.Qty, c.openQty);
    EXPECT_DOUBLE_EQ(f.Opening.Amount, c.openAmount);
    EXPECT_DOUBLE_EQ(f.Net.Qty, c.netQty);
    EXPECT_DOUBLE_EQ(f.Net.Amount, c.netAmount);
    EXPECT_DOUBLE_EQ(f.Closing.Qty, c.openQty + c.netQty);
    EXPECT_DOUBLE_EQ(f.Closing.Amount, c.openAmount + c.netAmount);
    EXPECT_DOUBLE_EQ(f.Opening.Price(), c.openPrice);
    EXPECT_DOUBLE_EQ(f.Net.Price(), c.netPrice);
    // the period columns are the terms' own sums of the period, unsigned
    for (const TTermEntry &e : c.entries)
        if (e.window == W::In) {
            EXPECT_DOUBLE_EQ(f.Period[int(e.term)].Qty, e.qty);
            EXPECT_DOUBLE_EQ(f.Period[int(e.term)].Amount, e.amount);
        }
    // the batch stock stands beside them, not in them
    EXPECT_DOUBLE_EQ(f.Stock.Qty, 6);
    EXPECT_DOUBLE_EQ(f.Stock.Price(), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettlementArithmetic, ::testing::ValuesIn(ArithmeticCases()),
                         [](const ::testing::TestParamInfo<ArithmeticCase> &info) { return info.param.name; });

TEST(SettlementArithmetic, TheWorkedPeriodColumns)
{
    const ArithmeticCase worked = ArithmeticCases().front();
    TTermSums sums;
    for (const TTermEntry &e : worked.entries)
        sums.Add(QStringLiteral("M1"), e.term, e.window, e.qty, e.amount);
    const TSettlementFigures f = SettleMaterial(sums, QStringLiteral("M1"));
    EXPECT_DOUBLE_EQ(f.Period[int(T::Shortage)].Qty, 1);
    EXPECT_DOUBLE_EQ(f.Period[int(T::Shortage)].Amount, 2);
    EXPECT_DOUBLE_EQ(f.Period[int(T::Overage)].Qty, 2);
    EXPECT_DOUBLE_EQ(f.Period[int(T::Overage)].Amount, 4);
    EXPECT_DOUBLE_EQ(f.Period[int(T::Registration)].Qty, 0);
    EXPECT_DOUBLE_EQ(f.Closing.Qty, 112);
    EXPECT_DOUBLE_EQ(f.Closing.Amount, 329);
    // a material without sums settles to zeros
    const TSettlementFigures none = SettleMaterial(sums, QStringLiteral("M9"));
    EXPECT_DOUBLE_EQ(none.Closing.Qty, 0);
    EXPECT_DOUBLE_EQ(none.Closing.Price(), 0);
}

// ---- over stored documents ----

const QDate kBegin(2026, 3, 1);
const QDate kEnd(2026, 3, 31);

class MonthlyManTest : public settlementtest::TTablesTest {
protected:
    // every table the terms read, made empty
    MonthlyManTest()
        : TTablesTest(settlementtest::tgProjects | settlementtest::tgMaterials | settlementtest::tgStockDocuments)
    {}
    void Populate() override
    {
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID) VALUES (?,?,?,?)"),
                               {QStringLiteral("ID0"), QStringLiteral("P0"), QStringLiteral("P0"), QString()}));
    }

    void Material(const QString &id, const QString &resNo, const QString &name, const QString &resType,
                  const QString &spec = QStringLiteral("S"))
    {
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT,RESTYPE) VALUES (?,?,?,?,?,?)"),
                       {id, resNo, name, spec, QStringLiteral("吨"), resType}));
    }
    void StockIn(const QDate &day, const QString &resId, double qty, double price,
                 const QString &libNo = QStringLiteral("K1"))
    {
        const QString no = QStringLiteral("RK%1").arg(++m_doc);
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,INLIBNO,PRONO,INLIBDATE,KIND) VALUES (?,?,?,?,1)"),
                       {db::NewObjectID(), no, QStringLiteral("P0"),
                        platform::TSqlDialect::DateTimeParam(QDateTime(day, QTime(10, 0)))}));
        ASSERT_TRUE(op.ExecSQL(
            QStringLiteral("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,QUANTITY,PRICE,LIBNO) VALUES (?,?,?,?,?,?)"),
            {db::NewObjectID(), no, resId, qty, price, libNo}));
    }
    void BatchRow(const QString &resId, double qty, double price, const QString &libNo = QStringLiteral("K1"))
    {
        ASSERT_TRUE(
            op.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) "
                                      "VALUES (?,?,?,?,?,?,?)"),
                       {db::NewObjectID(), QStringLiteral("P0"), libNo, resId, QStringLiteral("B1"), qty, price}));
    }
    TMonthlySearchRec Depot(const QString &resType = {}) const
    {
        TMonthlySearchRec c;
        c.LibNo = QStringLiteral("K1");
        c.LibName = QStringLiteral("一号仓库");
        c.BeginDate = kBegin;
        c.EndDate = kEnd;
        c.ResType = resType;
        return c;
    }
    QStringList Numbers(const QList<TSettlementRow> &rows) const
    {
        QStringList numbers;
        for (const TSettlementRow &r : rows)
            numbers << r.ResNo;
        return numbers;
    }

    int m_doc = 0;
};

TEST_P(MonthlyManTest, TheMaterialsOfASettlementAndTheirOrder)
{
    Material(QStringLiteral("A1"), QStringLiteral("C-03"), QStringLiteral("圆钢"), QStringLiteral("钢材"));
    Material(QStringLiteral("A2"), QStringLiteral("C-01"), QStringLiteral("水泥"), QStringLiteral("10%水泥"));
    Material(QStringLiteral("A3"), QStringLiteral("C-02"), QStringLiteral("砂"), QStringLiteral("地材"));
    Material(QStringLiteral("A4"), QStringLiteral("C-04"), QStringLiteral("石"), QStringLiteral("地材"));
    Material(QStringLiteral("A5"), QStringLiteral("C-05"), QStringLiteral("砖"), QStringLiteral("砌块"));
    Material(QStringLiteral("A6"), QStringLiteral("C-00"), QStringLiteral("瓦"), QStringLiteral("砌块"));
    StockIn(QDate(2026, 3, 5), QStringLiteral("A1"), 10, 2);   // in the period
    StockIn(QDate(2026, 3, 31), QStringLiteral("A2"), 4, 5);   // on the last day
    StockIn(QDate(2026, 2, 1), QStringLiteral("A3"), 6, 1);    // only before, no batch row
    StockIn(QDate(2026, 4, 1), QStringLiteral("A4"), 9, 1);    // only after
    BatchRow(QStringLiteral("A5"), 0, 7);                      // a batch row of quantity 0 and nothing else
    StockIn(QDate(2026, 3, 6), QStringLiteral("GONE1"), 1, 1); // a material the library lost
    StockIn(QDate(2026, 3, 6), QStringLiteral("A6"), 1, 1, QStringLiteral("K2")); // another depot

    const QList<TSettlementRow> all = ReadSettlement(&op, skDepot, Depot());
    // by material number; the lost material's number is empty; what moved only after the period is not listed
    EXPECT_EQ(Numbers(all), (QStringList{QString(), QStringLiteral("C-01"), QStringLiteral("C-02"),
                                         QStringLiteral("C-03"), QStringLiteral("C-05")}));
    for (const TSettlementRow &r : all) {
        SCOPED_TRACE(r.ResNo.toStdString());
        if (r.ResNo == QLatin1String("C-02")) { // its opening, nothing in the period
            EXPECT_DOUBLE_EQ(r.Figures.Opening.Qty, 6);
            EXPECT_DOUBLE_EQ(r.Figures.Net.Qty, 0);
            EXPECT_DOUBLE_EQ(r.Figures.Closing.Qty, 6);
        } else if (r.ResNo == QLatin1String("C-05")) {
            EXPECT_DOUBLE_EQ(r.Figures.Closing.Qty, 0);
            EXPECT_DOUBLE_EQ(r.Figures.Stock.Qty, 0);
        } else if (r.ResNo == QLatin1String("C-01")) {
            EXPECT_DOUBLE_EQ(r.Figures.Period[int(T::StockIn)].Qty, 4);
        } else if (r.ResNo.isEmpty()) {
            EXPECT_EQ(r.ResID, QStringLiteral("GONE1"));
            EXPECT_TRUE(r.Name.isEmpty());
        }
    }

    // the category: contained, case ignored, "%" a plain character; the lost material drops out
    struct {
        const char *category;
        QStringList numbers;
    } const categories[] = {
        {"%", {QStringLiteral("C-01")}},    {"地", {QStringLiteral("C-02")}},
        {"10%", {QStringLiteral("C-01")}},  {"_", {}},
        {"砌块", {QStringLiteral("C-05")}},
    };
    for (const auto &c : categories) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(Numbers(ReadSettlement(&op, skDepot, Depot(QString::fromUtf8(c.category)))), c.numbers);
    }

    // no depot, no project: nothing read
    TMonthlySearchRec none = Depot();
    none.LibNo.clear();
    EXPECT_TRUE(ReadSettlement(&op, skDepot, none).isEmpty());
    EXPECT_TRUE(ReadSettlement(&op, skProject, none).isEmpty());
    // the project settlement without a depot covers both depots
    TMonthlySearchRec project = none;
    project.ProNo = QStringLiteral("P0");
    EXPECT_EQ(Numbers(ReadSettlement(&op, skProject, project)).size(), 6);
}

TEST_P(MonthlyManTest, ASnapshotKeepsTheRunsCriteriaAndItsLinesInOrder)
{
    platform::TScriptedPresenterScope messages;
    // eleven materials, one with texts longer than the snapshot's columns
    QList<TSettlementRow> rows;
    for (int i = 1; i <= 11; ++i) {
        TSettlementRow r;
        r.ResID = QStringLiteral("ID%1").arg(i);
        r.ResNo = QStringLiteral("N-%1").arg(i, 2, 10, QLatin1Char('0'));
        r.Name = i == 3 ? QString(60, QChar(0x94A2)) : QStringLiteral("材料%1").arg(i);
        r.Spec = i == 3 ? QString(30, QLatin1Char('x')) : QStringLiteral("规格");
        r.ResType = QStringLiteral("钢材");
        r.Figures.Period[int(T::StockIn)].Qty = i;
        r.Figures.Period[int(T::Issue)].Qty = 0.5;
        r.Figures.Period[int(T::Overage)].Qty = 0.25;
        r.Figures.Opening.Qty = 100 + i;
        r.Figures.Net.Qty = i - 0.5;
        r.Figures.Stock.Qty = 7;
        rows << r;
    }
    TdxTreeList grid;
    SetUpSettlementGrid(&grid);
    FillSettlementGrid(&grid, rows);
    ASSERT_EQ(grid.count(), 11);

    TMonthlySearchRec run = Depot(QStringLiteral("钢"));
    QString first;
    ASSERT_TRUE(StoreSnapshot(&op, skDepot, run, &grid, first));
    TMonthlySearchRec project = run;
    project.ProNo = QStringLiteral("P0");
    project.ProName = QStringLiteral("一号楼");
    project.LibNo.clear();
    project.LibName = QStringLiteral("picked but not used");
    QString second;
    ASSERT_TRUE(StoreSnapshot(&op, skProject, project, &grid, second));

    // the headers: the run's criteria, one kind each
    const QList<TSnapshotHeader> depots = ReadSnapshots(&op, skDepot);
    ASSERT_EQ(depots.size(), 1);
    EXPECT_EQ(depots[0].ID, first);
    EXPECT_EQ(depots[0].LibNo, QStringLiteral("K1"));
    EXPECT_EQ(depots[0].LibName, QStringLiteral("一号仓库"));
    EXPECT_TRUE(depots[0].ProNo.isEmpty());
    EXPECT_EQ(depots[0].BeginDate, kBegin);
    EXPECT_EQ(depots[0].EndDate, kEnd);
    EXPECT_EQ(depots[0].OpDate, QDate::currentDate());
    EXPECT_EQ(depots[0].ResType, QStringLiteral("钢"));
    EXPECT_EQ(depots[0].Caption(skDepot), QStringLiteral("一号仓库"));
    EXPECT_EQ(depots[0].Period(), QStringLiteral("20260301-20260331"));
    const QList<TSnapshotHeader> projects = ReadSnapshots(&op, skProject);
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects[0].ProNo, QStringLiteral("P0"));
    EXPECT_TRUE(projects[0].LibName.isEmpty()); // no depot restricted the run
    EXPECT_EQ(projects[0].Caption(skProject), QStringLiteral("一号楼"));

    // the lines read back in their numeric order, texts cut to their columns, closing = prior + current
    TdxTreeList shown;
    SetUpSettlementGrid(&shown);
    FillStoredLines(&op, &shown, first);
    ASSERT_EQ(shown.count(), 11);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        const platform::TdxTreeListNode *n = shown.item(i);
        EXPECT_EQ(n->text(scSeq), QString::number(i + 1));
        EXPECT_EQ(n->value(scResNo).toString(), rows[i].ResNo);
        EXPECT_DOUBLE_EQ(n->value(scStockIn).toDouble(), i + 1);
        EXPECT_DOUBLE_EQ(n->value(scIssue).toDouble(), 0.5);
        EXPECT_DOUBLE_EQ(n->value(scOverage).toDouble(), 0.25);
        EXPECT_DOUBLE_EQ(n->value(scOpening).toDouble(), 101 + i);
        EXPECT_DOUBLE_EQ(n->value(scNet).toDouble(), i + 0.5);
        EXPECT_DOUBLE_EQ(n->value(scClosing).toDouble(), 101 + i + i + 0.5);
        EXPECT_DOUBLE_EQ(n->value(scStock).toDouble(), 7);
        EXPECT_FALSE(n->value(scOpening + 1).isValid()); // no prices or amounts in a snapshot
    }
    EXPECT_EQ(shown.item(2)->value(scName).toString(), QString(50, QChar(0x94A2)));
    EXPECT_EQ(shown.item(2)->value(scSpec).toString(), QString(20, QLatin1Char('x')));

    // a sort renumbers 序号, and the snapshot stores the rows as shown
    grid.sortByColumn(scStockIn, platform::TdxSortState::csDown);
    EXPECT_EQ(grid.item(0)->text(scSeq), QStringLiteral("1"));
    EXPECT_EQ(grid.item(0)->value(scResNo).toString(), QStringLiteral("N-11"));
    QString sorted;
    ASSERT_TRUE(StoreSnapshot(&op, skDepot, run, &grid, sorted));
    FillStoredLines(&op, &shown, sorted);
    EXPECT_EQ(shown.item(0)->value(scResNo).toString(), QStringLiteral("N-11"));
    EXPECT_EQ(shown.item(10)->value(scResNo).toString(), QStringLiteral("N-01"));
    // the newest first
    const QList<TSnapshotHeader> both = ReadSnapshots(&op, skDepot);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].ID, sorted);
    EXPECT_EQ(both[1].ID, first);

    // a line the database refuses: nothing of the snapshot stays, the user is told
    testenv::RefuseWrites(op, QStringLiteral("tbMatBalanceDetail"), QStringLiteral("RESNO"), QStringLiteral("N-07"));
    messages->Clear();
    QString refused;
    EXPECT_FALSE(StoreSnapshot(&op, skDepot, run, &grid, refused));
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_TRUE(messages->HasText(QStringLiteral("保存数据失败！"))) << messages->Texts().join('|').toStdString();
    EXPECT_EQ(ReadSnapshots(&op, skDepot).size(), 2);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbMatBalanceDetail")).toInt(), 33);
}

// A database whose tbMatBalanceDetail was made while SEQ was text keeps that column's type (the schema upgrade adds
// columns, it never changes one): its lines still come back 1, 2, ..., 10, 11.
TEST_P(MonthlyManTest, LinesComeBackInNumericOrderWhereSeqIsStillText)
{
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE tbMatBalanceDetail (ID VARCHAR(16), MASTERID VARCHAR(16), "
                                          "SEQ VARCHAR(20), RESNO VARCHAR(20))")));
    QList<TSettlementRow> rows;
    for (int i = 1; i <= 11; ++i) {
        TSettlementRow r;
        r.ResID = QStringLiteral("ID%1").arg(i);
        r.ResNo = QStringLiteral("N-%1").arg(i, 2, 10, QLatin1Char('0'));
        r.Figures.Period[int(T::StockIn)].Qty = i;
        rows << r;
    }
    TdxTreeList grid;
    SetUpSettlementGrid(&grid);
    FillSettlementGrid(&grid, rows);
    QString id;
    ASSERT_TRUE(StoreSnapshot(&op, skDepot, Depot(), &grid, id));
    // the column is still text, so an order by it alone would put 10 and 11 before 2
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT MAX(SEQ) FROM tbMatBalanceDetail")).toString(), QStringLiteral("9"));

    TdxTreeList shown;
    SetUpSettlementGrid(&shown);
    FillStoredLines(&op, &shown, id);
    ASSERT_EQ(shown.count(), 11);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown.item(i)->text(scSeq), QString::number(i + 1));
        EXPECT_EQ(shown.item(i)->value(scResNo).toString(), rows[i].ResNo);
        EXPECT_DOUBLE_EQ(shown.item(i)->value(scStockIn).toDouble(), i + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MonthlyManTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
