// The per-material sums behind the purchasing queries, on both backends: every kind against lines stored by hand,
// returns netted, the discount in received amounts, unconfirmed transfers left out, the project subtree (with a
// damaged tree that loops), one budget plan, one supplier and a read limited to materials.
#include "purchase/MaterialSums.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationTable.h"
#include "support/TestEnv.h"

using namespace senvara;
using namespace senvara::purchase;
using testenv::Backend;

namespace {

// The fixture gives each test its own database, reached through one connection. Documents are
// written as plain SQL rows by the helpers below and read back through the function under test, so
// expected sums can be worked out from the numbers in the test itself.
class MaterialSumsTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
        // The helpers below insert with plain SQL, so all tables they write to have to be there
        // first. The filter 1=0 matches no row, so opening loads nothing. The && chain stops at
        // the first table that fails to open.
        const bool opened = db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TBudgetPlanTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TBudgetPlanDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchaseRequisitionTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchaseRequisitionDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurChasePlanTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchasePlanDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchaseContractTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<TPurchaseContractDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<stockin::TInLibTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<stockin::TInLibDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<out::TOutLibTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<out::TOutLibDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<transfer::TAllocationTable>(&op)->Open(QStringLiteral("1=0")) &&
                            db::TIoTable::Create<transfer::TAllocationDetailTable>(&op)->Open(QStringLiteral("1=0"));
        ASSERT_TRUE(opened);
        // 总部 P0 above P1 and P2; P3 stands apart
        Project(QStringLiteral("ID0"), QStringLiteral("P0"), QString());
        // The parent is given by ID, not by project number. P2 hangs below P1, so a walk from P0
        // reaches it only through P1.
        Project(QStringLiteral("ID1"), QStringLiteral("P1"), QStringLiteral("ID0"));
        Project(QStringLiteral("ID2"), QStringLiteral("P2"), QStringLiteral("ID1"));
        Project(QStringLiteral("ID3"), QStringLiteral("P3"), QString());
    }

    // The project number doubles as the name. DISABLE is not set here, so a test that depends on
    // it has to write it itself.
    void Project(const QString &id, const QString &proNo, const QString &parent)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which runs on with the
        // failure recorded.
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID) VALUES (?,?,?,?)"),
                               {id, proNo, proNo, parent}));
    }

    // A document of the header table with the given header columns, and its lines (resId, qty, price).
    void Doc(const QString &header, const QString &lines, const QString &numberColumn, const QString &proNo,
             const QList<std::pair<QString, QVariant>> &columns, const QList<std::tuple<QString, double, double>> &rows,
             const QVariant &discount = {})
    {
        // Numbers run D1, D2, ... in the order of the calls within a test. A test that names a
        // document by number, as the budget plan D2 below, depends on that order. This number,
        // stored in both header and lines, is what ties them together.
        const QString number = QStringLiteral("D%1").arg(++m_doc);
        // Names, marks and params grow in step: three fixed columns, then one name, one mark and
        // one value for each extra header column. A value added to only one of them would shift or
        // break the statement.
        QString names = QStringLiteral("ID,PRONO,") + numberColumn;
        QString marks = QStringLiteral("?,?,?");
        QVariantList params{db::NewObjectID(), proNo, number};
        for (const auto &[name, value] : columns) {
            names += QLatin1Char(',') + name;
            marks += QStringLiteral(",?");
            params << value;
        }
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(header, names, marks), params));
        for (const auto &[resId, qty, price] : rows) {
            // a requisition line has no price
            const bool priced = lines != QLatin1String("tbPurchaseRequisitionDetail");
            // These four values match the fixed columns of the line insert. Optional values follow
            // in the order in which their names are put into extra: PRICE, then DISCOUNT.
            QVariantList p{db::NewObjectID(), number, resId, qty};
            QString extra;
            if (priced) {
                extra = QStringLiteral(",PRICE");
                p << price;
            }
            // An invalid QVariant, the default, leaves DISCOUNT out of the insert altogether. The
            // sums expect such a line to count at its full price.
            if (discount.isValid()) {
                extra += QStringLiteral(",DISCOUNT");
                p << discount;
            }
            QString marks;
            // The first four marks are already in the statement, so only values from index 4 on
            // need one. A line with price and discount has six values and gets two more marks.
            for (int i = 4; i < p.size(); ++i)
                marks += QStringLiteral(",?");
            ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,%2,RESID,QUANTITY%3) VALUES (?,?,?,?%4)")
                                       .arg(lines, numberColumn, extra, marks),
                                   p));
        }
    }

    TMaterialSums Read(const QString &proNo, bool sub = true, const QString &plan = {}, const QString &supplier = {})
    {
        TMaterialSumsQuery q;
        q.ProNo = proNo;
        q.SubProjects = sub;
        q.BudgetPlanNo = plan;
        q.SupplierName = supplier;
        // The cast covers all kinds only as long as the enum runs from 0 without gaps and
        // kSumKindCount matches it.
        for (int k = 0; k < kSumKindCount; ++k)
            q.Kinds << TSumKind(k);
        return ReadMaterialSums(&op, q);
    }

    // Members are destroyed in reverse order, so the connection goes before the database it is
    // connected to. Keep database declared ahead of op.
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
    int m_doc = 0;
};

TEST_P(MaterialSumsTest, EveryKindSumsItsLinesWithReturnsNettedAndUnconfirmedTransfersLeftOut)
{
    const QString p1 = QStringLiteral("P1");
    // Two lines of one material in one document have to add up: 120 for 500 + 120 = 620.
    Doc(QStringLiteral("tbBudgetPlan"), QStringLiteral("tbBudgetPlanDetail"), QStringLiteral("PLANNO"), p1, {},
        {{QStringLiteral("M1"), 100, 5}, {QStringLiteral("M1"), 20, 6}});
    // This is document D2. Its 10 count twice, in the added budget and in the whole budget, which
    // becomes 120 + 10 = 130.
    Doc(QStringLiteral("tbBudgetPlan"), QStringLiteral("tbBudgetPlanDetail"), QStringLiteral("PLANNO"), p1,
        {{QStringLiteral("ADDFLAG"), 1}}, {{QStringLiteral("M1"), 10, 7}});
    // Without a WHERE this sets all three budget lines, so it has to follow both plans. The tender
    // sums become 3 * 2 = 6 and 6 * 4000 = 24000.
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbBudgetPlanDetail SET TENDERQTY=2, TENDERPRICE=4000")));
    Doc(QStringLiteral("tbPurchaseRequisition"), QStringLiteral("tbPurchaseRequisitionDetail"), QStringLiteral("RECNO"),
        p1, {}, {{QStringLiteral("M1"), 90, 0}});
    Doc(QStringLiteral("tbPurchasePlan"), QStringLiteral("tbPurchasePlanDetail"), QStringLiteral("PLANNO"), p1, {},
        {{QStringLiteral("M1"), 15, 5}});
    Doc(QStringLiteral("tbPurchaseContract"), QStringLiteral("tbPurchaseContractDetail"), QStringLiteral("CONTRACTNO"),
        p1, {}, {{QStringLiteral("M1"), 14, 5}});
    // received 12 at 5 with a 0.9 discount, 2 returned at 4; an owner-supplied kind 3 adds nothing
    Doc(QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail"), QStringLiteral("INLIBNO"), p1,
        {{QStringLiteral("KIND"), 1}, {QStringLiteral("SUPPLIERSNAME"), QStringLiteral("华东")}},
        {{QStringLiteral("M1"), 12, 5}}, 0.9);
    // A return is stored with a positive quantity, and its KIND makes it count as negative: 12 - 2
    // = 10 received, for 54 - 8 = 46. The discount of the receipt does not carry over to it.
    Doc(QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail"), QStringLiteral("INLIBNO"), p1,
        {{QStringLiteral("KIND"), 2}, {QStringLiteral("SUPPLIERSNAME"), QStringLiteral("华东")}},
        {{QStringLiteral("M1"), 2, 4}});
    Doc(QStringLiteral("tbInLib"), QStringLiteral("tbInLibDetail"), QStringLiteral("INLIBNO"), p1,
        {{QStringLiteral("KIND"), 3}}, {{QStringLiteral("M1"), 50, 1}});
    // transfers: in 30 confirmed, in 7 pending, out 10 confirmed, out 5 refused
    for (const auto &[reckind, confirm, qty] :
         {std::tuple{2, 1, 30.0}, std::tuple{2, 0, 7.0}, std::tuple{1, 1, 10.0}, std::tuple{1, 2, 5.0}})
        Doc(QStringLiteral("tbAllocation"), QStringLiteral("tbAllocationDetail"), QStringLiteral("ALLOCATIONNO"), p1,
            {{QStringLiteral("RECKIND"), reckind}, {QStringLiteral("RECEIVECONFIRM"), confirm}},
            {{QStringLiteral("M1"), qty, 3}});
    // issued 250, 4 back to the store
    Doc(QStringLiteral("tbOutLib"), QStringLiteral("tbOutLibDetail"), QStringLiteral("OUTLIBNO"), p1,
        {{QStringLiteral("KIND"), 1}}, {{QStringLiteral("M1"), 250, 5}});
    // Returned issues are netted the same way: 250 - 4 = 246, for 1250 - 20 = 1230.
    Doc(QStringLiteral("tbOutLib"), QStringLiteral("tbOutLibDetail"), QStringLiteral("OUTLIBNO"), p1,
        {{QStringLiteral("KIND"), 2}}, {{QStringLiteral("M1"), 4, 5}});

    const TMaterialSums s = Read(p1);
    // Amounts are spelled out as the terms of the stored lines, so a wrong sum can be traced to
    // the line that caused it.
    const struct {
        TSumKind kind;
        double qty, amount;
    } expected[] = {
        {TSumKind::Budget, 130, 100 * 5 + 20 * 6 + 10 * 7},
        {TSumKind::BudgetAdded, 10, 70},
        {TSumKind::Tender, 6, 3 * 2 * 4000},
        {TSumKind::Requisition, 90, 0},
        {TSumKind::PurchasePlan, 15, 75},
        {TSumKind::Contract, 14, 70},
        {TSumKind::Received, 10, 12 * 5 * 0.9 - 2 * 4},
        {TSumKind::TransferIn, 30, 90},
        {TSumKind::TransferOut, 10, 30},
        {TSumKind::Issued, 246, 246 * 5},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(int(e.kind));
        // The lower-case key is deliberate: lines stored under M1 have to be found whatever the
        // case.
        EXPECT_TRUE(s.Get(QStringLiteral("m1"), e.kind).Any);
        EXPECT_NEAR(s.Qty(QStringLiteral("M1"), e.kind), e.qty, 1e-9);
        EXPECT_NEAR(s.Amount(QStringLiteral("M1"), e.kind), e.amount, 1e-9);
    }
    // The price is the netted amount over the netted quantity, 46 / 10 = 4.6, not the price of a
    // single line.
    EXPECT_NEAR(s.Get(QStringLiteral("M1"), TSumKind::Received).Price(), (54.0 - 8) / 10, 1e-9);
    EXPECT_FALSE(s.Has(QStringLiteral("M2")));
    // A material without lines has quantity 0, and its price has to come out as 0 instead of a
    // division by zero.
    EXPECT_EQ(s.Get(QStringLiteral("M2"), TSumKind::Budget).Price(), 0);

    // one budget plan; one supplier
    const TMaterialSums plan = Read(p1, true, QStringLiteral("D2"));
    EXPECT_NEAR(plan.Qty(QStringLiteral("M1"), TSumKind::Budget), 10, 1e-9);
    EXPECT_NEAR(plan.Qty(QStringLiteral("M1"), TSumKind::Received), 10, 1e-9) << "the plan limits budget kinds only";
    EXPECT_FALSE(Read(p1, true, {}, QStringLiteral("别家")).Get(QStringLiteral("M1"), TSumKind::Received).Any);
    // Receipt and return both carry this supplier, so the netting still holds under the limit: 12
    // - 2 = 10.
    EXPECT_NEAR(Read(p1, true, {}, QStringLiteral("华东")).Qty(QStringLiteral("M1"), TSumKind::Received), 10, 1e-9);
}

TEST_P(MaterialSumsTest, TheScopeIsTheProjectAndItsSubtreeEvenWhenTheTreeLoops)
{
    // Each project has its own power of ten, so a total shows which projects were counted and how
    // often: 111 is P0, P1 and P2 once each.
    for (const auto &[proNo, qty] :
         {std::pair{"P0", 1.0}, std::pair{"P1", 10.0}, std::pair{"P2", 100.0}, std::pair{"P3", 1000.0}})
        Doc(QStringLiteral("tbPurchasePlan"), QStringLiteral("tbPurchasePlanDetail"), QStringLiteral("PLANNO"),
            QString::fromLatin1(proNo), {}, {{QStringLiteral("M1"), qty, 1}});
    const struct {
        const char *proNo;
        bool sub;
        double qty;
    } cases[] = {{"P0", true, 111}, {"P1", true, 110},  {"P2", true, 100},
                 {"P0", false, 1},  {"P3", true, 1000}, {"NONE", true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proNo);
        EXPECT_NEAR(Read(QString::fromLatin1(c.proNo), c.sub).Qty(QStringLiteral("M1"), TSumKind::PurchasePlan), c.qty,
                    1e-9);
    }
    EXPECT_EQ(Read(QStringLiteral("  ")).Count(), 0) << "a blank project reads nothing";
    // P0 made a child of P2: the walk still ends, each project counted once
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET PARENTID='ID2' WHERE ID='ID0'")));
    // With the loop, the walk from P1 goes on through P2 to P0, giving 10 + 100 + 1 = 111, where
    // it was 110 before. Counting P1 again on the way round would give more.
    EXPECT_NEAR(Read(QStringLiteral("P1")).Qty(QStringLiteral("M1"), TSumKind::PurchasePlan), 111, 1e-9);
}

TEST_P(MaterialSumsTest, TheWalkLeavesOutADisabledSubProjectAndWhatLiesBelowIt)
{
    // P4 below P0 and P5 below P4, beside P1 (and its P2); a quantity per project tells which were counted
    Project(QStringLiteral("ID4"), QStringLiteral("P4"), QStringLiteral("ID0"));
    Project(QStringLiteral("ID5"), QStringLiteral("P5"), QStringLiteral("ID4"));
    for (const auto &[proNo, qty] : {std::pair{"P0", 1.0}, std::pair{"P1", 10.0}, std::pair{"P2", 100.0},
                                     std::pair{"P4", 1000.0}, std::pair{"P5", 10000.0}})
        Doc(QStringLiteral("tbPurchasePlan"), QStringLiteral("tbPurchasePlanDetail"), QStringLiteral("PLANNO"),
            QString::fromLatin1(proNo), {}, {{QStringLiteral("M1"), qty, 1}});
    // The value is a QVariant so that NULL can be written as well as 0 and 1.
    const auto disable = [&](const char *id, const QVariant &value) {
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET DISABLE=? WHERE ID=?"),
                               {value, QString::fromLatin1(id)}));
    };
    // P1 enabled by a 0, P2 by a NULL, P4 disabled (P5 below it enabled, yet out of reach through P4)
    disable("ID1", 0);
    disable("ID2", QVariant());
    disable("ID4", 1);
    // The flag matters for projects met on the way down, not for the one the read starts from: P4
    // gives 1000 + 10000 although it is disabled.
    const struct {
        const char *proNo;
        double qty;
        const char *why;
    } cases[] = {
        {"P0", 111, "P1 (DISABLE 0) and P2 (DISABLE NULL) counted, P4 and the P5 below it left out"},
        {"P4", 11000, "the disabled project the user opened counts, with its enabled child"},
        {"P5", 10000, "a project below a disabled one, opened itself"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_NEAR(Read(QString::fromLatin1(c.proNo)).Qty(QStringLiteral("M1"), TSumKind::PurchasePlan), c.qty, 1e-9);
    }
    // a disabled child in the middle of the tree cuts off its own children
    disable("ID1", 1);
    // P4 is still disabled, so with P1 cut off only the 1 of P0 is left. P2 is enabled, but its
    // 100 can be reached only through P1.
    EXPECT_NEAR(Read(QStringLiteral("P0")).Qty(QStringLiteral("M1"), TSumKind::PurchasePlan), 1, 1e-9);
}

TEST_P(MaterialSumsTest, AReadLimitedToMaterialsReadsThemInStatementsOfFiveHundred)
{
    QList<std::tuple<QString, double, double>> rows;
    QStringList wanted;
    // Zero padding gives keys of equal length, R0000 to R1199. Only the even ones are wanted, so
    // each wanted material has an unwanted neighbour that must not slip in.
    for (int i = 0; i < 1200; ++i) {
        const QString id = QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0'));
        rows.append({id, double(i), 2});
        if (i % 2 == 0)
            wanted << id;
    }
    Doc(QStringLiteral("tbPurchaseContract"), QStringLiteral("tbPurchaseContractDetail"), QStringLiteral("CONTRACTNO"),
        QStringLiteral("P3"), {}, rows);
    // Designated initializers have to keep the order in which the struct declares its fields.
    TMaterialSumsQuery q{.ProNo = QStringLiteral("P3"),
                         .Kinds = {TSumKind::Contract, TSumKind::Budget},
                         .LimitToMaterials = true,
                         .ResIds = wanted};
    const TMaterialSums s = ReadMaterialSums(&op, q);
    // The 600 wanted materials need a second statement of 100 after the first 500, and losing
    // either would show here. R0000 has quantity 0 and still counts, because it has a line.
    EXPECT_EQ(s.Count(), 600);
    // R1198 is the last material asked for, so it checks the end of the list: 1198 at 2 is 2396.
    EXPECT_NEAR(s.Amount(QStringLiteral("R1198"), TSumKind::Contract), 1198 * 2, 1e-9);
    EXPECT_FALSE(s.Has(QStringLiteral("R1199")));
    // LimitToMaterials stays set, so the empty list means no materials at all and not a read
    // without a limit.
    q.ResIds.clear();
    EXPECT_EQ(ReadMaterialSums(&op, q).Count(), 0) << "limited to no materials reads none";
}

// Runs each TEST_P above once per backend. A test added to the fixture is picked up without a
// change here.
INSTANTIATE_TEST_SUITE_P(Backends, MaterialSumsTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
