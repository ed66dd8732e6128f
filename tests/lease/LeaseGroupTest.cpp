// The lease group documents through their forms' managers, on both backends: the stop's days (never negative, ended
// today by "取消报停") and its lines that move no stock; the other fees' repair or compensation lines and fee lines;
// the depreciation's two moves a line (out of the source batch at its price, into a new batch at the depreciated
// price, depot and project stock unchanged, one new batch a save, kept across saves); the tools leaving their
// batches at price 0 and coming back, a return never more than the borrows have out and a borrow never lowered below
// its returns. The ledger check replays every step.
#include "DB/Engine/IntfDbOp.h"
#include "LeaseFixture.h"
#include "document/DocResult.h"
#include "lease/LeaseGroupForms.h"
#include "lease/LeaseGroupMan.h"
#include "lease/LeaseTables.h"
#include "ledger/StockRecalc.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::lease;
using namespace leasetest;
using document::TDocResult;
using Seed = testenv::TestProgram::Seed;

namespace {

const QString kB1 = QStringLiteral("B1");
const QString kB2 = QStringLiteral("B2");

// The pure rules: the stop's days and the depreciated price.
TEST(LeaseGroupRules, StopDaysAndDepreciatedPrices)
{
    struct Days {
        QDate begin, end;
        int days;
    };
    const Days days[] = {{{2024, 3, 1}, {2024, 3, 10}, 9},
                         {{2024, 3, 10}, {2024, 3, 1}, 9}, // never negative
                         {{2024, 3, 1}, {2024, 3, 1}, 0},
                         {{2024, 3, 1}, {2024, 3, 31}, 30},
                         {{2024, 3, 1}, {}, 0}}; // an open stop counts nothing yet
    for (const Days &d : days)
        EXPECT_EQ(StopDays(d.begin, d.end), d.days) << d.begin.toString().toStdString();
    struct Price {
        double price, coeff, depreciated;
    };
    const Price prices[] = {{50, 0.2, 40}, {9.99, 0.123456, 8.757}, {100, 0, 100}, {100, 1, 0}, {1.005, 0, 1.005}};
    for (const Price &p : prices)
        EXPECT_DOUBLE_EQ(DepreciatedPrice(p.price, p.coeff), p.depreciated) << p.price << " " << p.coeff;
}

class LeaseGroup : public LeaseFixture {
protected:
    platform::TdxTreeList &Grid(TDocModule module) { return GroupLines(module); }
    const TLeaseGroupColumns &C() const { return LeaseGroupColumns(); }
    double Number(const QString &sql, const QVariantList &params = {}) { return app().Value(sql, params).toDouble(); }
    QString Save(TDocModule module, const std::function<void(TLeaseGroupMan &, platform::TdxTreeList &)> &fill,
                 TDocResult *result = nullptr)
    {
        return NewGroup(module, fill, result);
    }
    TDocResult Change(TDocModule module, const QString &docNo,
                      const std::function<void(TLeaseGroupMan &, platform::TdxTreeList &)> &edit)
    {
        return AlterGroup(module, docNo, edit);
    }
    platform::TdxTreeListNode *Row(TLeaseGroupMan &man, const QString &resNo, const QString &libNo, double qty,
                                   const QString &batch, double price = 0, double coeff = 0)
    {
        return GroupRow(man, resNo, libNo, qty, batch, price, coeff);
    }
    QList<QVariantList> Journal(const QString &docNo)
    {
        return app().Rows(
            QStringLiteral("SELECT QUANTITY, PRICE FROM tbStockRunAccount WHERE RECNO=? ORDER BY QUANTITY"), {docNo});
    }
    // The rows of a query, each as its values' texts joined by "|".
    QStringList Texts(const QString &sql, const QVariantList &params)
    {
        QStringList rows;
        for (const QVariantList &r : app().Rows(sql, params)) {
            QStringList values;
            for (const QVariant &v : r)
                values << v.toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
    double Depot(const QString &libNo, const QString &resNo)
    {
        return Number(QStringLiteral("SELECT COALESCE(SUM(QUANTITY),0) FROM tbStock WHERE LIBNO=? AND RESID=?"),
                      {libNo, MaterialId(resNo)});
    }
    double Project(const QString &libNo, const QString &resNo) { return ProjectStock(libNo, resNo); }
};

// A stop: an end date typed counts the days and ends the stop, a cleared one opens it again; "取消报停" ends it today
// and unticking keeps the dates; the document saves its lines and moves no stock, and two lines of one material and
// depot are refused.
TEST_P(LeaseGroup, StopCountsItsDaysAndMovesNoStock)
{
    TLeaseGroupMan *man = Group(document::kLeaseStop);
    ASSERT_NE(man, nullptr);
    const QString leaseIn = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 5, 2, 4000}});
    ASSERT_FALSE(leaseIn.isEmpty());
    const double before = Depot(Seed::Depot, Seed::Rebar);
    TDocResult r;
    const QString no = Save(
        document::kLeaseStop,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &g) {
            platform::TdxTreeListNode *n = Row(m, Seed::Rebar, Seed::Depot, 4, QString());
            n->setValue(C().LeaseNo, leaseIn);
            n->setValue(C().BeginDate, QDate(2024, 3, 1));
            n->setValue(C().EndDate, QDate(2024, 3, 10));
            m.LineEdited(n, C().EndDate);
            EXPECT_EQ(n->value(C().Days).toInt(), 9);
            EXPECT_TRUE(n->value(C().Stopped).toBool());
            n->setValue(C().EndDate, QVariant());
            m.LineEdited(n, C().EndDate);
            EXPECT_TRUE(n->text(C().Days).isEmpty());
            EXPECT_FALSE(n->value(C().Stopped).toBool());
            // ticked on 31 March: ended that day; unticked again: the dates and days stay
            n->setValue(C().Stopped, true);
            m.ToggleStop(n, QDate(2024, 3, 31));
            EXPECT_EQ(n->value(C().EndDate).toDate(), QDate(2024, 3, 31));
            EXPECT_EQ(n->value(C().Days).toInt(), 30);
            n->setValue(C().Stopped, false);
            m.ToggleStop(n, QDate(2024, 4, 2));
            EXPECT_EQ(n->value(C().EndDate).toDate(), QDate(2024, 3, 31));
            n->setValue(C().Stopped, true);
            // a second open stop of another material, begun after the first
            platform::TdxTreeListNode *open = Row(m, Seed::Cement, Seed::Depot, 2, QString());
            open->setValue(C().BeginDate, QDate(2024, 4, 1));
            EXPECT_EQ(g.count(), 2);
        },
        &r);
    ASSERT_FALSE(no.isEmpty()) << r.text.toStdString();
    EXPECT_TRUE(no.startsWith(Seed::ProPrefix + QStringLiteral("ZLBT"))) << no.toStdString();
    EXPECT_EQ(
        Texts(QStringLiteral("SELECT QUANTITY, DAYS, STOPSTATE, LEASENO FROM tbLeaseStopDetail WHERE RECNO=? ORDER "
                             "BY SEQ"),
              {no}),
        (QStringList{QStringLiteral("4|30|1|") + leaseIn, QStringLiteral("2|0|0|")}));
    // shown again: the open stop has no end date
    ASSERT_TRUE(ShowIn(man, no));
    EXPECT_FALSE(Grid(document::kLeaseStop).item(1)->value(C().EndDate).toDate().isValid());
    EXPECT_EQ(Grid(document::kLeaseStop).item(0)->value(C().EndDate).toDate(), QDate(2024, 3, 31));
    EXPECT_DOUBLE_EQ(Depot(Seed::Depot, Seed::Rebar), before);
    EXPECT_TRUE(Journal(no).isEmpty());

    const QString twice = Save(
        document::kLeaseStop,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            Row(m, Seed::Rebar, Seed::Depot, 1, QString())->setValue(C().LeaseNo, QStringLiteral("ZR-1"));
            Row(m, Seed::Rebar, Seed::Depot, 1, QString())->setValue(C().LeaseNo, QStringLiteral("ZR-2"));
        },
        &r);
    EXPECT_TRUE(twice.isEmpty());
    EXPECT_FALSE(r.IsDone());

    // a stop ending before it begins is refused in the system's words, its row marked; one ending the day it begins
    // is a stop of that day
    const int stops = Number(QStringLiteral("SELECT COUNT(*) FROM tbLeaseStop"));
    const QString reversed = Save(
        document::kLeaseStop,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            platform::TdxTreeListNode *same = Row(m, Seed::Rebar, Seed::Depot, 1, QString());
            same->setValue(C().BeginDate, QDate(2024, 3, 10));
            same->setValue(C().EndDate, QDate(2024, 3, 10));
            platform::TdxTreeListNode *back = Row(m, Seed::Cement, Seed::Depot, 1, QString());
            back->setValue(C().BeginDate, QDate(2024, 3, 10));
            back->setValue(C().EndDate, QDate(2024, 3, 1));
        },
        &r);
    EXPECT_TRUE(reversed.isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("报停结束日期不能早于报停开始日期！"));
    EXPECT_FALSE(Grid(document::kLeaseStop).item(0)->isSelected());
    EXPECT_TRUE(Grid(document::kLeaseStop).item(1)->isSelected());
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM tbLeaseStop")), stops);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A stop's lines name lease-ins of the open project (a line may name none): another project's lease-in or a number no
// lease-in has is refused inside the save and its rows marked; a lease-in a stop names is kept from deletion as one
// with returns is, and goes once the stop has gone.
TEST_P(LeaseGroup, StopsNameLeaseInsOfTheProjectAndKeepThem)
{
    const QString leaseIn = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 5, 2, 4000}});
    const QString elsewhere = New(TDocModule::LeaseIn, {{Seed::Cement, Seed::Depot, "", 5, 1, 450}});
    ASSERT_FALSE(leaseIn.isEmpty());
    ASSERT_FALSE(elsewhere.isEmpty());
    ASSERT_TRUE(
        app().Db().ExecSQL(QStringLiteral("UPDATE tbLease SET PRONO=? WHERE RECNO=?"), {Seed::OtherProNo, elsewhere}));
    const auto stop = [&](const QString &leaseNo, TDocResult *result) {
        return Save(
            document::kLeaseStop,
            [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
                Row(m, Seed::Cement, Seed::Depot, 1, QString())->setValue(C().LeaseNo, leaseIn);
                Row(m, Seed::Rebar, Seed::Depot, 2, QString())->setValue(C().LeaseNo, leaseNo);
                Row(m, Seed::RoundBar, Seed::Depot, 3, QString());
            },
            result);
    };
    for (const QString &leaseNo : {elsewhere, QStringLiteral("ZR-404")}) {
        TDocResult r;
        EXPECT_TRUE(stop(leaseNo, &r).isEmpty()) << leaseNo.toStdString();
        EXPECT_EQ(r.text, QStringLiteral("标记为红色的行，对应租赁单号不是本项目的材料租入单！"))
            << leaseNo.toStdString();
        const platform::TdxTreeList &g = Grid(document::kLeaseStop);
        EXPECT_FALSE(g.item(0)->isSelected());
        EXPECT_TRUE(g.item(1)->isSelected());
        EXPECT_FALSE(g.item(2)->isSelected());
    }
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM tbLeaseStop")), 0);
    // the other lease-in back in the project its stock was posted to, for the ledger check
    ASSERT_TRUE(
        app().Db().ExecSQL(QStringLiteral("UPDATE tbLease SET PRONO=? WHERE RECNO=?"), {Seed::ProNo, elsewhere}));
    TDocResult r;
    const QString no = stop(leaseIn, &r);
    ASSERT_FALSE(no.isEmpty()) << r.text.toStdString();

    const TDocResult kept = Delete(TDocModule::LeaseIn, leaseIn);
    EXPECT_EQ(kept.kind, TDocResult::Kind::Refused);
    EXPECT_EQ(kept.text, QStringLiteral("此单已有报停单，不允许删除！"));
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM tbLease WHERE RECNO=?"), {leaseIn}), 1);
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM tbLeaseDetail WHERE RECNO=?"), {leaseIn}), 1);
    ASSERT_TRUE(DeleteIn(Group(document::kLeaseStop), no, {}).IsDone());
    EXPECT_TRUE(Delete(TDocModule::LeaseIn, leaseIn).IsDone());
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM tbLease WHERE RECNO=?"), {leaseIn}), 0);
    EXPECT_TRUE(app().LedgerConsistent());
}

// The other fees: a repair price clears the compensation and the other way round, the amount and kind follow; a
// line with neither is refused; fee lines keep their lease document's number; no stock moves.
TEST_P(LeaseGroup, OtherFeesChargeRepairsCompensationsAndFees)
{
    TLeaseGroupMan *man = Group(document::kLeaseOtherFee);
    ASSERT_NE(man, nullptr);
    TDocResult r;
    const QString refused = NewGroupLine(document::kLeaseOtherFee, Seed::Rebar, Seed::Depot, 2, QString(), 0, 0, &r);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("请输入维修单价或赔偿单价！"));

    const QString no = Save(
        document::kLeaseOtherFee,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            platform::TdxTreeListNode *n = Row(m, Seed::Rebar, Seed::Depot, 2.5, QString());
            n->setValue(C().LeaseNo, QStringLiteral("ZR-1"));
            n->setValue(C().Compensation, 30);
            m.LineEdited(n, C().Compensation);
            n->setValue(C().Repair, 12);
            m.LineEdited(n, C().Repair);
            EXPECT_DOUBLE_EQ(n->value(C().Compensation).toDouble(), 0);
            EXPECT_EQ(n->text(C().FeeKind), QStringLiteral("维修"));
            EXPECT_DOUBLE_EQ(n->value(C().Total).toDouble(), 30);
            platform::TdxTreeListNode *c = Row(m, Seed::Cement, Seed::Depot, 1, QString());
            c->setValue(C().Compensation, 15);
            m.LineEdited(c, C().Compensation);
            m.Fees().AddRow(QStringLiteral("ZR-1"));
            m.Fees().Grid()->item(0)->setValue(fcName, QStringLiteral("运输费"));
            m.Fees().Grid()->item(0)->setValue(fcTotal, 200);
            m.Fees().AddRow(); // no name: not stored
        },
        &r);
    ASSERT_FALSE(no.isEmpty()) << r.text.toStdString();
    EXPECT_EQ(
        Texts(QStringLiteral("SELECT REPAIR, COMPENSATION, KIND FROM tbLeaseOtherFeeDetail WHERE RECNO=? ORDER BY "
                             "SEQ"),
              {no}),
        (QStringList{QStringLiteral("12|0|1"), QStringLiteral("0|15|2")}));
    EXPECT_EQ(Texts(QStringLiteral("SELECT FEENAME, TOTAL, LEASENO FROM tbLeaseFeeDetail WHERE RECNO=?"), {no}),
              QStringList{QStringLiteral("运输费|200|ZR-1")});
    // shown again: the lines' amounts and kinds follow their prices
    ASSERT_TRUE(ShowIn(man, no));
    EXPECT_EQ(Grid(document::kLeaseOtherFee).item(1)->text(C().FeeKind), QStringLiteral("赔偿"));
    EXPECT_DOUBLE_EQ(Grid(document::kLeaseOtherFee).item(1)->value(C().Total).toDouble(), 15);
    EXPECT_TRUE(Journal(no).isEmpty());
}

// A fee line's price is its repair price when both are stored (an imported or older line), else its compensation;
// the price column typed names the charge ("维修", "赔偿") even while it is 0.
TEST_P(LeaseGroup, AFeeLineChargesTheRepairFirstAndIsNamedByThePriceTyped)
{
    const struct {
        double repair, compensation;
        int edited;
        const char *kind;
        double total;
    } cases[] = {
        {12, 30, C().Qty, "维修", 24},       {0, 30, C().Qty, "赔偿", 60},   {0, 0, C().Repair, "维修", 0},
        {0, 0, C().Compensation, "赔偿", 0}, {0, 7, C().Repair, "维修", 14}, {5, 0, C().Compensation, "赔偿", 10},
    };
    TDocResult r;
    size_t checked = 0;
    Save(
        document::kLeaseOtherFee,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            for (const auto &c : cases) {
                SCOPED_TRACE(c.kind + std::to_string(c.repair) + "/" + std::to_string(c.compensation));
                platform::TdxTreeListNode *n = Row(m, Seed::Rebar, Seed::Depot, 2, QString());
                n->setValue(C().Repair, c.repair);
                n->setValue(C().Compensation, c.compensation);
                m.LineEdited(n, c.edited);
                EXPECT_EQ(n->text(C().FeeKind), QString::fromUtf8(c.kind));
                EXPECT_DOUBLE_EQ(n->value(C().Total).toDouble(), c.total);
                ++checked;
            }
        },
        &r);
    EXPECT_EQ(checked, std::size(cases)) << "the lines were never typed";
}

// Depreciation: each line's quantity leaves its source batch at the batch's price and enters a new batch at the
// depreciated price; depot and project stock stay; lines without a batch share the save's new batch and keep it; an
// alteration moves the difference, a removed line moves back, a deletion takes everything back.
TEST_P(LeaseGroup, DepreciationMovesLinesIntoANewBatchAtTheReducedPrice)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 10, 50});
    Receive({Seed::Cement, Seed::Depot, kB2, 20, 9.99});
    const double depot = Depot(Seed::Depot, Seed::Rebar), project = Project(Seed::Depot, Seed::Rebar);
    TDocResult r;
    // more than the source batch holds
    EXPECT_TRUE(NewGroupLine(document::kDepreciation, Seed::Rebar, Seed::Depot, 11, kB1, 50, 0.2, &r).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("选中的材料对应批次库存不足"));
    EXPECT_TRUE(NewGroupLine(document::kDepreciation, Seed::Rebar, Seed::Depot, 1, "", 50, 0.2, &r).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("选中的材料没有批次编号"));

    const QString no = Save(
        document::kDepreciation,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &g) {
            Row(m, Seed::Rebar, Seed::Depot, 10, kB1, 50, 0.2);
            Row(m, Seed::Cement, Seed::Depot, 4, kB2, 9.99, 0.123456);
            m.LineEdited(g.item(0), C().Qty);
            EXPECT_DOUBLE_EQ(g.item(0)->value(C().Total).toDouble(), 100);
        },
        &r);
    ASSERT_FALSE(no.isEmpty()) << r.text.toStdString();
    const QList<QVariantList> batches =
        app().Rows(QStringLiteral("SELECT DISTINCT BATCHNO FROM tbDepreciationDetail WHERE RECNO=?"), {no});
    ASSERT_EQ(batches.size(), 1); // both lines share the save's new batch
    const QString batch = batches.first().first().toString();
    ASSERT_FALSE(batch.isEmpty());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 0);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 10);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, kB2), 16);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, batch), 4);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PRICE FROM tbBatchStock WHERE BATCHNO=? AND RESID=?"),
                            {batch, MaterialId(Seed::Rebar)}),
                     40);
    EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PRICE FROM tbBatchStock WHERE BATCHNO=? AND RESID=?"),
                            {batch, MaterialId(Seed::Cement)}),
                     8.757);
    EXPECT_DOUBLE_EQ(Depot(Seed::Depot, Seed::Rebar), depot);
    EXPECT_DOUBLE_EQ(Project(Seed::Depot, Seed::Rebar), project);
    EXPECT_EQ(Texts(QStringLiteral("SELECT QUANTITY, PRICE FROM tbStockRunAccount WHERE RECNO=? AND RESID=? ORDER BY "
                                   "QUANTITY"),
                    {no, MaterialId(Seed::Rebar)}),
              (QStringList{QStringLiteral("-10|50"), QStringLiteral("10|40")}));
    ASSERT_TRUE(app().LedgerConsistent());

    // saved again unchanged: no moves, and the lines keep their batch
    const int rows = Journal(no).size();
    ASSERT_TRUE(Change(document::kDepreciation, no, [](TLeaseGroupMan &, platform::TdxTreeList &) {}).IsDone());
    EXPECT_EQ(Journal(no).size(), rows)
        << Texts(QStringLiteral("SELECT RESID, QUANTITY, PRICE, REMARK FROM tbStockRunAccount WHERE RECNO=?"), {no})
               .join(QLatin1Char(';'))
               .toStdString()
        << Texts(QStringLiteral("SELECT RESID, BATCHNO, ORGBATCHNO FROM tbDepreciationDetail WHERE RECNO=?"), {no})
               .join(QLatin1Char(';'))
               .toStdString();
    // 10 -> 12 is refused (the batch has no more); 4 -> 6 moves 2 more; a line added now gets a batch of this save
    EXPECT_EQ(Change(document::kDepreciation, no,
                     [&](TLeaseGroupMan &, platform::TdxTreeList &g) { g.item(0)->setValue(C().Qty, 12); })
                  .text,
              QStringLiteral("选中的材料对应批次库存不足"));
    Receive({Seed::RoundBar, Seed::Depot, kB1, 5, 80});
    ASSERT_TRUE(Change(document::kDepreciation, no, [&](TLeaseGroupMan &m, platform::TdxTreeList &g) {
                    g.item(1)->setValue(C().Qty, 6);
                    Row(m, Seed::RoundBar, Seed::Depot, 5, kB1, 80, 0.5);
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, kB2), 14);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, batch), 6);
    // the alteration moved the difference once each way, not the stored line out and the altered one in
    EXPECT_EQ(Texts(QStringLiteral("SELECT QUANTITY, PRICE FROM tbStockRunAccount WHERE RECNO=? AND RESID=? ORDER BY "
                                   "QUANTITY"),
                    {no, MaterialId(Seed::Cement)}),
              (QStringList{QStringLiteral("-4|9.99"), QStringLiteral("-2|9.99"), QStringLiteral("2|8.757"),
                           QStringLiteral("4|8.757")}));
    const QString later =
        app()
            .Value(QStringLiteral("SELECT BATCHNO FROM tbDepreciationDetail WHERE RECNO=? AND RESID=?"),
                   {no, MaterialId(Seed::RoundBar)})
            .toString();
    EXPECT_FALSE(later.isEmpty());
    EXPECT_NE(later, batch);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::RoundBar, later), 5);
    // the cement line removed: its 6 go back to B2
    ASSERT_TRUE(Change(document::kDepreciation, no, [&](TLeaseGroupMan &m, platform::TdxTreeList &g) {
                    g.setFocusedNode(g.item(1));
                    g.item(1)->setSelected(true);
                    m.DeleteLines();
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, kB2), 20);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, batch), 0);
    ASSERT_TRUE(app().LedgerConsistent());
    ASSERT_TRUE(DeleteIn(Group(document::kDepreciation), no, {}).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 10);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 0);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::RoundBar, kB1), 5);
    EXPECT_TRUE(app().LedgerConsistent());
}

// Tools: a borrow takes each line out of its batch at price 0, an alteration the difference; a batch holding less
// refuses; a return brings the tools back, never more of a batch than the borrows have out, and a borrow is never
// lowered or deleted below what was given back.
TEST_P(LeaseGroup, ToolsLeaveTheirBatchesAndComeBackNoMoreThanIsOut)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 5, 50});
    Receive({Seed::Cement, Seed::OtherDepot, kB2, 2, 10});
    TDocResult r;
    struct Refusal {
        const char *what;
        QString batch;
        double qty;
        const char *message;
    };
    const Refusal refusals[] = {{"no batch", QString(), 1, "选中的材料没有批次编号"},
                                {"more than the batch", kB1, 6, "选中的材料对应批次库存不足"}};
    for (const Refusal &c : refusals) {
        EXPECT_TRUE(
            Save(
                document::kToolBorrow,
                [&](TLeaseGroupMan &m, platform::TdxTreeList &) { Row(m, Seed::Rebar, Seed::Depot, c.qty, c.batch); },
                &r)
                .isEmpty())
            << c.what;
        EXPECT_EQ(r.text, QString::fromUtf8(c.message)) << c.what;
    }
    const QString borrow = Save(
        document::kToolBorrow,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            Row(m, Seed::Rebar, Seed::Depot, 3, kB1);
            Row(m, Seed::Cement, Seed::OtherDepot, 1, kB2);
        },
        &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    EXPECT_TRUE(borrow.startsWith(Seed::ProPrefix + QStringLiteral("JY"))) << borrow.toStdString();
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 2);
    EXPECT_DOUBLE_EQ(Project(Seed::Depot, Seed::Rebar), 2);
    // the journal carries the movement in the kind's direction: 3 taken out, at no value
    EXPECT_EQ(Texts(QStringLiteral("SELECT RECKIND, QUANTITY, PRICE FROM tbStockRunAccount WHERE RECNO=? AND RESID=?"),
                    {borrow, MaterialId(Seed::Rebar)}),
              QStringList{QStringLiteral("工具借用单|3|0")});
    ASSERT_TRUE(app().LedgerConsistent());
    // 3 -> 5 takes 2 more (the batch held 2): the check counts only what the line adds
    ASSERT_TRUE(Change(document::kToolBorrow, borrow, [&](TLeaseGroupMan &, platform::TdxTreeList &g) {
                    g.item(0)->setValue(C().Qty, 5);
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 0);

    // the return: the borrow's lines loaded through the picker's records, 4 of the rebar given back
    TLeaseGroupMan *back = Group(document::kToolReturn);
    ASSERT_NE(back, nullptr);
    const auto returnOf = [&](double rebar, double cement) {
        return Save(
            document::kToolReturn,
            [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
                if (rebar > 0)
                    Row(m, Seed::Rebar, Seed::Depot, rebar, kB1);
                if (cement > 0)
                    Row(m, Seed::Cement, Seed::OtherDepot, cement, kB2);
            },
            &r);
    };
    EXPECT_TRUE(returnOf(6, 0).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("归还数量超出借用未还数量！"));
    const QString first = returnOf(4, 1);
    ASSERT_FALSE(first.isEmpty()) << r.text.toStdString();
    EXPECT_TRUE(first.startsWith(Seed::ProPrefix + QStringLiteral("GH"))) << first.toStdString();
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 4);
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Cement, kB2), 2);
    // 1 of the rebar is still out; the cement is all back
    EXPECT_TRUE(returnOf(0, 1).isEmpty());
    EXPECT_EQ(r.text, QStringLiteral("归还数量超出借用未还数量！"));
    EXPECT_TRUE(returnOf(2, 0).isEmpty());
    // the borrow lowered below what came back, or deleted, is refused
    EXPECT_EQ(Change(document::kToolBorrow, borrow,
                     [&](TLeaseGroupMan &, platform::TdxTreeList &g) { g.item(0)->setValue(C().Qty, 3); })
                  .text,
              QStringLiteral("借用数量不能少于已归还数量！"));
    EXPECT_EQ(DeleteIn(Group(document::kToolBorrow), borrow, {}).text, QStringLiteral("借用数量不能少于已归还数量！"));
    // the return lowered 4 -> 3 takes 1 out again; deleting it takes the rest
    ASSERT_TRUE(Change(document::kToolReturn, first, [&](TLeaseGroupMan &, platform::TdxTreeList &g) {
                    g.item(0)->setValue(C().Qty, 3);
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 3);
    ASSERT_TRUE(DeleteIn(back, first, {}).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 0);
    ASSERT_TRUE(DeleteIn(Group(document::kToolBorrow), borrow, {}).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 5);
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Cement, kB2), 2);
    EXPECT_TRUE(app().LedgerConsistent());
}

// An altered borrow asks its batch only for what the document takes beyond what it took when stored, whichever of
// its lines takes it: 5 of a batch of 6 borrowed, raising the line to 8 is refused, the line removed and another of
// 6 added on the same batch is not (the 5 come back), and lowering is never refused for stock.
TEST_P(LeaseGroup, AnAlteredBorrowAsksItsBatchForWhatTheDocumentTakesBeyondItsStoredLines)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 6, 50});
    TDocResult r;
    const QString borrow = Save(
        document::kToolBorrow,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) { Row(m, Seed::Rebar, Seed::Depot, 5, kB1); }, &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    ASSERT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 1);
    struct Case {
        const char *what;
        std::function<void(TLeaseGroupMan &, platform::TdxTreeList &)> edit;
        const char *refusal; // "" when saved
        double batchAfter;
    };
    const Case cases[] = {
        {"raised 5 -> 8", [&](TLeaseGroupMan &, platform::TdxTreeList &g) { g.item(0)->setValue(C().Qty, 8); },
         "选中的材料对应批次库存不足", 1},
        {"removed, and 6 added on its batch",
         [&](TLeaseGroupMan &m, platform::TdxTreeList &g) {
             g.setFocusedNode(g.item(0));
             g.item(0)->setSelected(true);
             m.DeleteLines();
             Row(m, Seed::Rebar, Seed::Depot, 6, kB1);
         },
         "", 0},
        {"lowered 6 -> 2 with the batch empty",
         [&](TLeaseGroupMan &, platform::TdxTreeList &g) { g.item(0)->setValue(C().Qty, 2); }, "", 4}};
    for (const Case &c : cases) {
        r = Change(document::kToolBorrow, borrow, c.edit);
        EXPECT_EQ(r.text, QString::fromUtf8(c.refusal)) << c.what;
        EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), c.batchAfter) << c.what;
    }
    EXPECT_TRUE(app().LedgerConsistent());
}

// The tools' moves are dated when their document was first entered: documents entered ten days ago and altered
// today keep their moves, old and new, on the day they were entered, and the recalculation replays the stored lines
// on that day too.
TEST_P(LeaseGroup, ToolMovesKeepTheDayTheirDocumentWasFirstEntered)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 5, 50});
    TDocResult r;
    const QString borrow = NewGroupLine(document::kToolBorrow, Seed::Rebar, Seed::Depot, 3, kB1, 0, 0, &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    const QString back = NewGroupLine(document::kToolReturn, Seed::Rebar, Seed::Depot, 1, kB1, 0, 0, &r);
    ASSERT_FALSE(back.isEmpty()) << r.text.toStdString();
    // both entered ten days ago, their moves dated then
    const QDateTime entered(QDate::currentDate().addDays(-10), QTime(8, 0, 0));
    const QVariant at = db::TIntfDbOp::DateTimeParam(entered);
    for (const QString &docNo : {borrow, back}) {
        ASSERT_TRUE(
            app().Db().ExecSQL(QStringLiteral("UPDATE tbMatBorrow SET OPERATDATE=? WHERE RECNO=?"), {at, docNo}));
        for (const char *journal : {"tbStockRunAccount", "tbProStockRunAccount"})
            ASSERT_TRUE(app().Db().ExecSQL(
                QStringLiteral("UPDATE %1 SET OPDATE=? WHERE RECNO=?").arg(QLatin1String(journal)), {at, docNo}));
    }
    ASSERT_TRUE(app().LedgerConsistent());
    ASSERT_TRUE(Change(document::kToolBorrow, borrow, [&](TLeaseGroupMan &, platform::TdxTreeList &g) {
                    g.item(0)->setValue(C().Qty, 4);
                }).IsDone());
    ASSERT_TRUE(Change(document::kToolReturn, back, [&](TLeaseGroupMan &, platform::TdxTreeList &g) {
                    g.item(0)->setValue(C().Qty, 2);
                }).IsDone());
    const auto days = [&](const QString &docNo) {
        QStringList d;
        for (const char *journal : {"tbStockRunAccount", "tbProStockRunAccount"})
            for (const QVariantList &row :
                 app().Rows(QStringLiteral("SELECT OPDATE FROM %1 WHERE RECNO=?").arg(QLatin1String(journal)), {docNo}))
                d << platform::TSqlDialect::DateTimeFromValue(row.first()).date().toString(Qt::ISODate);
        return d;
    };
    const QString day = entered.date().toString(Qt::ISODate);
    for (const QString &docNo : {borrow, back}) {
        const QStringList d = days(docNo);
        EXPECT_EQ(d.size(), 4) << docNo.toStdString(); // the first move and the alteration's, in both journals
        EXPECT_EQ(d, QStringList(int(d.size()), day)) << docNo.toStdString();
    }
    EXPECT_TRUE(app().LedgerConsistent());
    QString error;
    ASSERT_TRUE(ledger::RecalculateLedger(app().Db(), QString(), {}, &error)) << error.toStdString();
    for (const QString &docNo : {borrow, back}) {
        const QStringList d = days(docNo);
        EXPECT_EQ(d, QStringList(int(d.size()), day)) << docNo.toStdString();
    }
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 3);
}

// A depreciation's deletion takes its new batch out again and a return's its tools: when a borrow took from those
// batches since, the deletion is refused in the words for a short batch (never asked about), and nothing moves.
TEST_P(LeaseGroup, DeletionsThatWouldLeaveABatchShortAreRefused)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 10, 50});
    Receive({Seed::Cement, Seed::Depot, kB2, 5, 10});
    TDocResult r;
    const QString dep = NewGroupLine(document::kDepreciation, Seed::Rebar, Seed::Depot, 10, kB1, 50, 0.2, &r);
    ASSERT_FALSE(dep.isEmpty()) << r.text.toStdString();
    const QString reduced =
        app().Value(QStringLiteral("SELECT BATCHNO FROM tbDepreciationDetail WHERE RECNO=?"), {dep}).toString();
    // 3 of the cement borrowed and given back, then all 5 borrowed again
    const QString firstBorrow = NewGroupLine(document::kToolBorrow, Seed::Cement, Seed::Depot, 3, kB2, 0, 0, &r);
    ASSERT_FALSE(firstBorrow.isEmpty()) << r.text.toStdString();
    const QString back = NewGroupLine(document::kToolReturn, Seed::Cement, Seed::Depot, 3, kB2, 0, 0, &r);
    ASSERT_FALSE(back.isEmpty()) << r.text.toStdString();
    const QString borrow = Save(
        document::kToolBorrow,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            Row(m, Seed::Rebar, Seed::Depot, 4, reduced);
            Row(m, Seed::Cement, Seed::Depot, 5, kB2);
        },
        &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    struct Case {
        const char *what;
        TDocModule module;
        QString docNo;
    };
    const Case cases[] = {{"depreciation", document::kDepreciation, dep}, {"return", document::kToolReturn, back}};
    for (const Case &c : cases) {
        const int journal = Journal(c.docNo).size();
        const TDocResult deleted = DeleteIn(Group(c.module), c.docNo, {});
        EXPECT_EQ(deleted.kind, TDocResult::Kind::Refused) << c.what;
        EXPECT_EQ(deleted.text, QStringLiteral("选中的材料对应批次库存不足")) << c.what;
        EXPECT_EQ(Journal(c.docNo).size(), journal) << c.what;
        EXPECT_EQ(app()
                      .Value(QStringLiteral("SELECT COUNT(*) FROM ") + Group(c.module)->Module().HeaderTable() +
                                 QStringLiteral(" WHERE RECNO=?"),
                             {c.docNo})
                      .toInt(),
                  1)
            << c.what;
    }
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, reduced), 6);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 0);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, kB2), 0);
    ASSERT_TRUE(app().LedgerConsistent());
    // once the borrow is deleted both go
    ASSERT_TRUE(DeleteIn(Group(document::kToolBorrow), borrow, {}).IsDone());
    for (const Case &c : cases)
        EXPECT_TRUE(DeleteIn(Group(c.module), c.docNo, {}).IsDone()) << c.what;
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 10);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, kB2), 2);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A fee document deleted takes its fee lines along: its number is given to the next one, whose fees are saved as its
// own (never refused as changed by someone else, never mixed with the deleted ones).
TEST_P(LeaseGroup, DeletedOtherFeesTakeTheirFeeLinesAlong)
{
    const auto fees = [&](const QString &name, double total) {
        return [&, name, total](TLeaseGroupMan &m, platform::TdxTreeList &) {
            platform::TdxTreeListNode *n = Row(m, Seed::Rebar, Seed::Depot, 1, QString());
            n->setValue(C().Repair, 5);
            m.LineEdited(n, C().Repair);
            m.Fees().AddRow(QStringLiteral("ZR-1"));
            m.Fees().Grid()->item(0)->setValue(fcName, name);
            m.Fees().Grid()->item(0)->setValue(fcTotal, total);
        };
    };
    TDocResult r;
    const QString first = Save(document::kLeaseOtherFee, fees(QStringLiteral("运输费"), 200), &r);
    ASSERT_FALSE(first.isEmpty()) << r.text.toStdString();
    ASSERT_TRUE(DeleteIn(Group(document::kLeaseOtherFee), first, {}).IsDone());
    EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM tbLeaseFeeDetail WHERE RECNO=?"), {first}), 0);
    const QString second = Save(document::kLeaseOtherFee, fees(QStringLiteral("装卸费"), 80), &r);
    ASSERT_FALSE(second.isEmpty()) << r.text.toStdString();
    EXPECT_EQ(second, first);
    EXPECT_EQ(Texts(QStringLiteral("SELECT FEENAME, TOTAL, LEASENO FROM tbLeaseFeeDetail WHERE RECNO=?"), {second}),
              QStringList{QStringLiteral("装卸费|80|ZR-1")});
}

// A stored tool return lowered after a borrow took what it gave back would leave its batch short: the save is
// refused in the words for a short batch (never asked about) and nothing moves; a lowering the batch can bear saves.
TEST_P(LeaseGroup, ALoweredReturnNeverLeavesItsBatchShort)
{
    Receive({Seed::Cement, Seed::Depot, kB2, 5, 10});
    TDocResult r;
    ASSERT_FALSE(NewGroupLine(document::kToolBorrow, Seed::Cement, Seed::Depot, 3, kB2, 0, 0, &r).isEmpty())
        << r.text.toStdString();
    const QString back = NewGroupLine(document::kToolReturn, Seed::Cement, Seed::Depot, 3, kB2, 0, 0, &r);
    ASSERT_FALSE(back.isEmpty()) << r.text.toStdString();
    ASSERT_FALSE(NewGroupLine(document::kToolBorrow, Seed::Cement, Seed::Depot, 4, kB2, 0, 0, &r).isEmpty())
        << r.text.toStdString();
    ASSERT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, kB2), 1);
    const auto lowerTo = [&](double qty) {
        return Change(document::kToolReturn, back, [&, qty](TLeaseGroupMan &m, platform::TdxTreeList &g) {
            g.item(0)->setValue(C().Qty, qty);
            m.LineEdited(g.item(0), C().Qty);
        });
    };
    const int journal = Journal(back).size();
    for (double qty : {0.5, 1.999}) {
        const TDocResult lowered = lowerTo(qty);
        EXPECT_EQ(lowered.kind, TDocResult::Kind::Refused) << qty;
        EXPECT_EQ(lowered.text, QStringLiteral("选中的材料对应批次库存不足")) << qty;
        EXPECT_EQ(Journal(back).size(), journal) << qty;
        EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT QUANTITY FROM tbMatBorrowDetail WHERE RECNO=?"), {back}), 3);
        EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, kB2), 1) << qty;
    }
    ASSERT_TRUE(lowerTo(2).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Cement, kB2), 0);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A depreciation moves its lines at their source batch's price, whatever price the line carries: a higher or lower
// one typed is replaced by the batch's when saved (new and altered), so that a batch's value only ever goes down.
TEST_P(LeaseGroup, DepreciationTakesTheSourceBatchPrice)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 10, 50});
    for (double typed : {80.0, 20.0}) {
        TDocResult r;
        const QString no = NewGroupLine(document::kDepreciation, Seed::Rebar, Seed::Depot, 2, kB1, typed, 0.2, &r);
        ASSERT_FALSE(no.isEmpty()) << typed << " " << r.text.toStdString();
        EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PRICE FROM tbDepreciationDetail WHERE RECNO=?"), {no}), 50)
            << typed;
        EXPECT_EQ(Texts(QStringLiteral("SELECT QUANTITY, PRICE FROM tbStockRunAccount WHERE RECNO=? ORDER BY QUANTITY"),
                        {no}),
                  (QStringList{QStringLiteral("-2|50"), QStringLiteral("2|40")}))
            << typed;
        // the line shows what was saved: the batch's price and the value lost at it
        EXPECT_DOUBLE_EQ(Grid(document::kDepreciation).item(0)->value(C().Price).toDouble(), 50) << typed;
        EXPECT_DOUBLE_EQ(Grid(document::kDepreciation).item(0)->value(C().Total).toDouble(), 20) << typed;
        // altered with another price: still the batch's, nothing moves
        const int journal = Journal(no).size();
        ASSERT_TRUE(Change(document::kDepreciation, no, [&](TLeaseGroupMan &m, platform::TdxTreeList &g) {
                        g.item(0)->setValue(C().Price, typed * 3);
                        m.LineEdited(g.item(0), C().Price);
                    }).IsDone());
        EXPECT_DOUBLE_EQ(Number(QStringLiteral("SELECT PRICE FROM tbDepreciationDetail WHERE RECNO=?"), {no}), 50)
            << typed;
        EXPECT_EQ(Journal(no).size(), journal) << typed;
    }
    EXPECT_DOUBLE_EQ(
        Number(QStringLiteral("SELECT MAX(PRICE) FROM tbBatchStock WHERE RESID=?"), {MaterialId(Seed::Rebar)}), 50);
    // the line grid does not let the price be typed
    EXPECT_TRUE(Grid(document::kDepreciation).column(C().Price)->isReadOnly());
    EXPECT_TRUE(app().LedgerConsistent());
}

// A depreciation's coefficient takes a part of the batch's value (0 up to, not including, all of it) and its price
// is never below 0: the manager refuses the others and the batch stays as it was.
TEST_P(LeaseGroup, DepreciationCoefficientsAndPricesAreBounded)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 10, 50});
    struct Case {
        double price, coeff;
        const char *message; // nullptr: saved
    };
    const Case cases[] = {{50, -0.1, "折旧系数必须大于等于0且小于1！"},
                          {50, 1, "折旧系数必须大于等于0且小于1！"},
                          {50, 1.5, "折旧系数必须大于等于0且小于1！"},
                          {-50, 0.2, "标记为红色的行，单价不能为负数！"},
                          {50, 0, nullptr},
                          {50, 0.999, nullptr}};
    for (const Case &c : cases) {
        TDocResult r;
        const QString no = Save(
            document::kDepreciation,
            [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
                Row(m, Seed::Rebar, Seed::Depot, 1, kB1, c.price, c.coeff);
            },
            &r);
        const std::string what = std::to_string(c.price) + " " + std::to_string(c.coeff);
        if (!c.message) {
            EXPECT_FALSE(no.isEmpty()) << what << " " << r.text.toStdString();
            continue;
        }
        EXPECT_TRUE(no.isEmpty()) << what;
        EXPECT_EQ(r.text, QString::fromUtf8(c.message)) << what;
        EXPECT_TRUE(GroupLines(document::kDepreciation).item(0)->isSelected()) << what;
    }
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 8);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbDepreciation")).toInt(), 2);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A borrowed material picked from the browser keeps the record's quantity and takes no day (who took it and when
// are typed); a batch chosen in the batch pane names where a borrow's or a depreciation's line comes from, never its
// quantity; the day typed is stored with its time.
TEST_P(LeaseGroup, APaneBatchNamesWhereALineComesFromNotHowMuch)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 10, 50});
    const auto paneRow = [&] {
        materials::TInLibPriceRec row;
        row.ResID = MaterialId(Seed::Rebar);
        row.LibNo = Seed::Depot;
        row.BatchNo = kB1;
        row.Quantity = 10;
        row.Price = 50;
        return row;
    };
    const QDateTime taken(QDate(2026, 5, 6), QTime(14, 30));
    TDocResult r;
    const QString borrow = Save(
        document::kToolBorrow,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &g) {
            materials::TResRec picked;
            picked.ID = MaterialId(Seed::Rebar);
            picked.ResNo = Seed::Rebar;
            picked.Name = Seed::Rebar;
            picked.Quantity = 2;
            picked.LibNo = Seed::Depot;
            picked.BatchNo = kB1;
            m.ImportLines({picked});
            ASSERT_EQ(g.count(), 1);
            platform::TdxTreeListNode *n = g.item(0);
            EXPECT_DOUBLE_EQ(n->value(C().Qty).toDouble(), 2);
            EXPECT_TRUE(n->value(C().EditDate).toString().isEmpty()) << n->value(C().EditDate).toString().toStdString();
            m.PaneBatchTaken(n, paneRow());
            EXPECT_DOUBLE_EQ(n->value(C().Qty).toDouble(), 2);
            n->setValue(C().EditDate, taken);
        },
        &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(
                  app().Value(QStringLiteral("SELECT EDITDATE FROM tbMatBorrowDetail WHERE RECNO=?"), {borrow})),
              taken);
    const QString dep = Save(
        document::kDepreciation,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            platform::TdxTreeListNode *n = Row(m, Seed::Rebar, Seed::Depot, 3, QString(), 0, 0.2);
            n->setValue(C().BatchNo, kB1); // as the browser's batch pane sets it
            m.PaneBatchTaken(n, paneRow());
            EXPECT_DOUBLE_EQ(n->value(C().Qty).toDouble(), 3);
            EXPECT_EQ(n->value(C().OrgBatchNo).toString(), kB1);
            n->setValue(C().Price, 50);
        },
        &r);
    ASSERT_FALSE(dep.isEmpty()) << r.text.toStdString();
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 5);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A borrow line moved to another depot gives its tools back to the first depot's batch and takes them from the
// second's in one move; a quantity of 1.236 is checked and moved as 1.236 (a batch of exactly that passes, one
// more thousandth is short).
TEST_P(LeaseGroup, ToolLinesMoveBetweenDepotsAndKeepTheirThousandths)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 5, 50});
    Receive({Seed::Rebar, Seed::OtherDepot, kB1, 5, 50});
    TDocResult r;
    const QString borrow = NewGroupLine(document::kToolBorrow, Seed::Rebar, Seed::Depot, 3, kB1, 0, 0, &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    ASSERT_TRUE(Change(document::kToolBorrow, borrow, [&](TLeaseGroupMan &, platform::TdxTreeList &g) {
                    g.item(0)->setValue(C().LibNo, Seed::OtherDepot);
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 5);
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Rebar, kB1), 2);
    EXPECT_DOUBLE_EQ(Depot(Seed::Depot, Seed::Rebar), 5);
    EXPECT_DOUBLE_EQ(Depot(Seed::OtherDepot, Seed::Rebar), 2);
    ASSERT_TRUE(app().LedgerConsistent());

    Receive({Seed::Cement, Seed::Depot, kB2, 1.236, 10});
    struct Case {
        TDocModule module;
        double qty;
        bool saved;
    };
    const Case cases[] = {{document::kToolBorrow, 1.237, false},
                          {document::kDepreciation, 1.237, false},
                          {document::kDepreciation, 1.236, true}};
    for (const Case &c : cases) {
        const QString no = Save(
            c.module,
            [&](TLeaseGroupMan &m, platform::TdxTreeList &) { Row(m, Seed::Cement, Seed::Depot, c.qty, kB2, 10, 0.5); },
            &r);
        EXPECT_EQ(!no.isEmpty(), c.saved) << c.qty << " " << r.text.toStdString();
        if (!c.saved) {
            EXPECT_EQ(r.text, QStringLiteral("选中的材料对应批次库存不足")) << c.qty;
        }
    }
    EXPECT_NEAR(Batch(Seed::Depot, Seed::Cement, kB2), 0, 1e-9);
    EXPECT_NEAR(Depot(Seed::Depot, Seed::Cement), 1.236, 1e-9);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A tool return's line moved to another depot takes its tools back out of the first depot's batch and gives them to
// the second's; a depot that has none of them out refuses the line as a return of more than is out.
TEST_P(LeaseGroup, AToolReturnLineMovesBetweenDepots)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 5, 50});
    Receive({Seed::Rebar, Seed::OtherDepot, kB1, 5, 50});
    TDocResult r;
    const QString borrow = Save(
        document::kToolBorrow,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            Row(m, Seed::Rebar, Seed::Depot, 3, kB1);
            Row(m, Seed::Rebar, Seed::OtherDepot, 3, kB1);
        },
        &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    const QString back = NewGroupLine(document::kToolReturn, Seed::Rebar, Seed::Depot, 2, kB1, 0, 0, &r);
    ASSERT_FALSE(back.isEmpty()) << r.text.toStdString();
    // by hand: each depot 5 - 3 borrowed, the first + 2 given back
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 4);
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Rebar, kB1), 2);
    ASSERT_TRUE(Change(document::kToolReturn, back, [&](TLeaseGroupMan &, platform::TdxTreeList &g) {
                    g.item(0)->setValue(C().LibNo, Seed::OtherDepot);
                }).IsDone());
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 2);
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Rebar, kB1), 4);
    EXPECT_DOUBLE_EQ(Depot(Seed::Depot, Seed::Rebar), 2);
    EXPECT_DOUBLE_EQ(Depot(Seed::OtherDepot, Seed::Rebar), 4);
    EXPECT_EQ(Texts(QStringLiteral("SELECT LIBNO, QUANTITY FROM tbMatBorrowDetail WHERE RECNO=?"), {back}),
              QStringList{Seed::OtherDepot + QStringLiteral("|2")});
    ASSERT_TRUE(app().LedgerConsistent());

    // the borrow's second line given back whole: the first depot has nothing of it out for the return to move to
    ASSERT_TRUE(Change(document::kToolBorrow, borrow, [&](TLeaseGroupMan &, platform::TdxTreeList &g) {
                    for (int i = 0; i < g.count(); ++i)
                        if (g.item(i)->text(C().LibNo) == Seed::Depot)
                            g.item(i)->setValue(C().Qty, 0.5);
                }).IsDone());
    EXPECT_EQ(Change(document::kToolReturn, back,
                     [&](TLeaseGroupMan &, platform::TdxTreeList &g) { g.item(0)->setValue(C().LibNo, Seed::Depot); })
                  .text,
              QStringLiteral("归还数量超出借用未还数量！"));
    EXPECT_EQ(Texts(QStringLiteral("SELECT LIBNO, QUANTITY FROM tbMatBorrowDetail WHERE RECNO=?"), {back}),
              QStringList{Seed::OtherDepot + QStringLiteral("|2")});
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 4.5);
    EXPECT_DOUBLE_EQ(Batch(Seed::OtherDepot, Seed::Rebar, kB1), 4);
    EXPECT_TRUE(app().LedgerConsistent());
}

// Every group document as two clerks and finance meet it: a copy read before another clerk saved the document's
// lines is refused ("单据已被他人修改，请刷新后查看！") and the other clerk's lines and stock stand; a document
// approved after it was shown is neither altered ("单据参与审核不能修改！") nor deleted through its manager, and its
// lines and stock stay.
TEST_P(LeaseGroup, AStaleCopyOrADocumentApprovedMeanwhileIsNeitherSavedNorDeleted)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 20, 50});
    TDocResult r;
    // tools out, for the return to give back
    ASSERT_FALSE(NewGroupLine(document::kToolBorrow, Seed::Rebar, Seed::Depot, 8, kB1, 0, 0, &r).isEmpty())
        << r.text.toStdString();
    const auto batches = [&] {
        return Texts(QStringLiteral("SELECT LIBNO, RESID, BATCHNO, QUANTITY, PRICE FROM tbBatchStock ORDER BY LIBNO, "
                                    "RESID, BATCHNO, PRICE"),
                     {});
    };
    for (const TDocModule module : {document::kLeaseStop, document::kLeaseOtherFee, document::kDepreciation,
                                    document::kToolBorrow, document::kToolReturn}) {
        const document::TDocModuleRow &row = document::DocModuleRow(module);
        SCOPED_TRACE(row.key);
        const auto stored = [&](const QString &no) {
            return Number(QStringLiteral("SELECT SUM(QUANTITY) FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                              row.DocNoColumn() + QStringLiteral("=?"),
                          {no});
        };
        const bool batched =
            module == document::kDepreciation || module == document::kToolBorrow || module == document::kToolReturn;
        const QString no = Save(
            module,
            [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
                platform::TdxTreeListNode *n = Row(m, Seed::Rebar, Seed::Depot, 2, batched ? kB1 : QString(), 50, 0.5);
                if (module == document::kLeaseOtherFee) {
                    n->setValue(C().Repair, 12);
                    m.LineEdited(n, C().Repair);
                }
            },
            &r);
        ASSERT_FALSE(no.isEmpty()) << r.text.toStdString();
        TLeaseGroupMan *man = Group(module);
        platform::TdxTreeList &grid = Grid(module);

        // this clerk's copy read; another clerk saves 3
        ASSERT_TRUE(ShowIn(man, no));
        doccoretest::OtherClerk other(*Form(module), module);
        const TDocResult theirs = other.Alter(no, [](platform::TdxTreeList &lines, const document::TDocLineColumns &c) {
            lines.item(0)->setValue(c.Qty, 3);
        });
        ASSERT_TRUE(theirs.IsDone()) << theirs.text.toStdString() << other.Man().LastSaveError().toStdString();
        ASSERT_DOUBLE_EQ(stored(no), 3);
        const QStringList stock = batches();
        man->SetEditStatus(shell::esAlter);
        grid.item(0)->setValue(C().Qty, 1);
        r = man->Save(shell::esAlter);
        man->SetEditStatus(shell::esNone);
        EXPECT_EQ(r.text, QStringLiteral("单据已被他人修改，请刷新后查看！"));
        EXPECT_DOUBLE_EQ(stored(no), 3);
        EXPECT_EQ(batches(), stock);

        // shown again, then approved by finance
        ASSERT_TRUE(ShowIn(man, no));
        ASSERT_EQ(app().Db().ExecSQLRows(QStringLiteral("UPDATE ") + row.HeaderTable() +
                                             QStringLiteral(" SET AUDITSTATUS=2 WHERE ") + row.DocNoColumn() +
                                             QStringLiteral("=?"),
                                         {no}),
                  1);
        man->SetEditStatus(shell::esAlter);
        grid.item(0)->setValue(C().Qty, 1);
        r = man->Save(shell::esAlter);
        man->SetEditStatus(shell::esNone);
        EXPECT_EQ(r.text, QStringLiteral("单据参与审核不能修改！"));
        // deleted from the copy shown before the approval: refused as a copy that is no longer the document, which
        // the list then shows as stored; deleted from that, refused as approved
        r = man->Delete();
        EXPECT_EQ(r.text, QStringLiteral("单据已被他人修改，请刷新后查看！"));
        r = man->Delete();
        EXPECT_EQ(r.text, QStringLiteral("单据参与审核不能删除！"));
        EXPECT_DOUBLE_EQ(stored(no), 3);
        EXPECT_EQ(Number(QStringLiteral("SELECT COUNT(*) FROM ") + row.HeaderTable() + QStringLiteral(" WHERE ") +
                             row.DocNoColumn() + QStringLiteral("=?"),
                         {no}),
                  1);
        EXPECT_EQ(batches(), stock);
        ASSERT_TRUE(app().LedgerConsistent());
    }
}

// A group document approved is frozen; taken back by un-audit it moves no stock, and deleted then it gives its
// stock back once.
TEST_P(LeaseGroup, UnauditThenDeleteGivesTheStockBackOnce)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 10, 50});
    TDocResult r;
    const QString dep = NewGroupLine(document::kDepreciation, Seed::Rebar, Seed::Depot, 4, kB1, 50, 0.5, &r);
    ASSERT_FALSE(dep.isEmpty()) << r.text.toStdString();
    const QString borrow = NewGroupLine(document::kToolBorrow, Seed::Rebar, Seed::Depot, 2, kB1, 0, 0, &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    ASSERT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 4);
    for (const auto &[module, no] :
         {std::pair{document::kToolBorrow, borrow}, std::pair{document::kDepreciation, dep}}) {
        TLeaseGroupMan *man = Group(module);
        const QString table = man->Module().HeaderTable();
        ASSERT_EQ(app().Db().ExecSQLRows(
                      QStringLiteral("UPDATE ") + table + QStringLiteral(" SET AUDITSTATUS=2 WHERE RECNO=?"), {no}),
                  1);
        const TDocResult refused = DeleteIn(man, no, {});
        EXPECT_FALSE(refused.IsDone()) << no.toStdString();
        EXPECT_EQ(refused.text, QStringLiteral("单据参与审核不能删除！")) << no.toStdString();
        ASSERT_TRUE(ShowIn(man, no));
        ASSERT_TRUE(man->UnauditDocument()) << no.toStdString();
        EXPECT_EQ(
            app()
                .Value(QStringLiteral("SELECT AUDITSTATUS FROM ") + table + QStringLiteral(" WHERE RECNO=?"), {no})
                .toInt(),
            0);
        EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), module == document::kToolBorrow ? 4 : 6);
        ASSERT_TRUE(app().LedgerConsistent());
        ASSERT_TRUE(DeleteIn(man, no, {}).IsDone()) << no.toStdString();
    }
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, kB1), 10);
    EXPECT_DOUBLE_EQ(Depot(Seed::Depot, Seed::Rebar), 10);
    EXPECT_TRUE(app().LedgerConsistent());
}

// Two lines of one material and depot are refused as duplicates before a missing batch is asked for; a
// depreciation's two new lines from different source batches are such duplicates too (both go into the save's new
// batch).
TEST_P(LeaseGroup, DuplicatesAreRefusedBeforeAMissingBatch)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 5, 50});
    Receive({Seed::Rebar, Seed::Depot, kB2, 5, 50});
    const QString duplicate = QStringLiteral("材料明细中存在材料信息、仓库编号、批次编号都相同的材料，不予以保存");
    struct Case {
        TDocModule module;
        QString first, second;
    };
    const Case cases[] = {{document::kToolBorrow, QString(), QString()},
                          {document::kToolReturn, QString(), QString()},
                          {document::kDepreciation, QString(), QString()},
                          {document::kDepreciation, kB1, kB2}};
    for (const Case &c : cases) {
        TDocResult r;
        EXPECT_TRUE(Save(
                        c.module,
                        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
                            Row(m, Seed::Rebar, Seed::Depot, 1, c.first, 50, 0.1);
                            Row(m, Seed::Rebar, Seed::Depot, 1, c.second, 50, 0.1);
                        },
                        &r)
                        .isEmpty());
        EXPECT_EQ(r.text, duplicate) << int(c.module) << " " << c.first.toStdString();
    }
}

// A depreciation whose save is rolled back after its new batch number was drawn leaves its line without the number
// (it was never reserved), and the next save draws one that is stored with the line.
TEST_P(LeaseGroup, RolledBackDepreciationKeepsNoBatchNumber)
{
    Receive({Seed::Rebar, Seed::Depot, kB1, 10, 50});
    // a line remarked "dup" cannot be written while the other row holds the remark
    db::TIntfDbOp &db = app().Db();
    ASSERT_NE(Group(document::kDepreciation), nullptr);
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("CREATE UNIQUE INDEX ix_dep_remark_once ON tbDepreciationDetail (REMARK)")));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO tbDepreciationDetail (ID, RECNO, REMARK) VALUES ('X1', 'X1', "
                                          "'dup')")));
    TDocResult failed, r;
    QString drawnCell = QStringLiteral("?");
    const QString no = Save(
        document::kDepreciation,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &g) {
            Row(m, Seed::Rebar, Seed::Depot, 4, kB1, 50, 0.2)->setValue(C().Remark, QStringLiteral("dup"));
            failed = m.Save(shell::esAdd);
            drawnCell = g.item(0)->value(C().BatchNo).toString();
            db.ExecSQL(QStringLiteral("DELETE FROM tbDepreciationDetail WHERE ID='X1'"));
        },
        &r);
    EXPECT_FALSE(failed.IsDone());
    EXPECT_EQ(drawnCell, QString());
    ASSERT_FALSE(no.isEmpty()) << r.text.toStdString();
    const QString batch =
        app().Value(QStringLiteral("SELECT BATCHNO FROM tbDepreciationDetail WHERE RECNO=?"), {no}).toString();
    EXPECT_FALSE(batch.isEmpty());
    EXPECT_EQ(GroupLines(document::kDepreciation).item(0)->value(C().BatchNo).toString(), batch);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, batch), 4);
    EXPECT_TRUE(app().LedgerConsistent());
}

// A batch keeps the origin of the movement that made it, however its tools and issues move it later: a lease-in's
// batch borrowed from and given back keeps the lease-in's price and starting quantity, and a depreciation's new
// batch borrowed from keeps its reduced price, its quantity and the depreciation as its kind, after the saves and
// after a recalculation.
TEST_P(LeaseGroup, BatchesKeepTheOriginOfTheMovementThatMadeThem)
{
    const QString in = New(TDocModule::LeaseIn, {{Seed::Rebar, Seed::Depot, "", 10, 2, 4000}});
    ASSERT_FALSE(in.isEmpty()) << app().MessageTexts().join('|').toStdString();
    const QString leased = BatchOf(in);
    const auto origin = [&](const QString &batch) {
        return Texts(QStringLiteral("SELECT PRICE, ORGQTY, RECTYPE FROM tbBatchStock WHERE BATCHNO=? AND RESID=?"),
                     {batch, MaterialId(Seed::Rebar)});
    };
    // the lease-in's batch: its price and quantity, made by a lease-in
    const QStringList leaseOrigin{QStringLiteral("4000|10|材料租入单")};
    ASSERT_EQ(origin(leased), leaseOrigin);
    TDocResult r;
    const QString dep = Save(
        document::kDepreciation,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            Row(m, Seed::Rebar, Seed::Depot, 4, leased,
                Number(QStringLiteral("SELECT PRICE FROM tbBatchStock WHERE BATCHNO=?"), {leased}), 0.25);
        },
        &r);
    ASSERT_FALSE(dep.isEmpty()) << r.text.toStdString();
    const QString reduced =
        app().Value(QStringLiteral("SELECT BATCHNO FROM tbDepreciationDetail WHERE RECNO=?"), {dep}).toString();
    // the depreciation's new batch: the lease-in's price less a quarter (4000 × 0.75), the 4 depreciated, made by a
    // depreciation
    const QStringList depOrigin{QStringLiteral("3000|4|折旧单")};
    ASSERT_EQ(origin(reduced), depOrigin);
    // tools borrowed from both batches, some given back
    const QString borrow = Save(
        document::kToolBorrow,
        [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
            Row(m, Seed::Rebar, Seed::Depot, 3, leased);
            Row(m, Seed::Rebar, Seed::Depot, 1, reduced);
        },
        &r);
    ASSERT_FALSE(borrow.isEmpty()) << r.text.toStdString();
    ASSERT_FALSE(Save(
                     document::kToolReturn,
                     [&](TLeaseGroupMan &m, platform::TdxTreeList &) {
                         Row(m, Seed::Rebar, Seed::Depot, 2, leased);
                         Row(m, Seed::Rebar, Seed::Depot, 1, reduced);
                     },
                     &r)
                     .isEmpty())
        << r.text.toStdString();
    EXPECT_EQ(origin(leased), leaseOrigin);
    EXPECT_EQ(origin(reduced), depOrigin);
    ASSERT_TRUE(app().LedgerConsistent());
    QString error;
    ASSERT_TRUE(ledger::RecalculateLedger(app().Db(), QString(), {}, &error)) << error.toStdString();
    EXPECT_EQ(origin(leased), leaseOrigin);
    EXPECT_EQ(origin(reduced), depOrigin);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, leased), 5);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, reduced), 4);
    EXPECT_TRUE(app().LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaseGroup, testenv::AllBackends(), testenv::BackendName);

} // namespace
