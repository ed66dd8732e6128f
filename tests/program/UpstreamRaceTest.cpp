// Store keepers saving stock-ins against one purchase plan at the same moment on the server. Every client is a
// program of its own (this test program started again once per client: its own process and connection, logged in
// as a keeper whose plan check refuses, on the project), each with a stock-in of rebar ready; at one signal each
// takes a number and saves. Whatever the timing, only as many stock-ins are stored as the plan leaves room for,
// every other client is refused with the plan's text, and the project's stock-ins never take more than its plans.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "RaceClient.h"
#include "StockWalk.h"
#include "stock/in/InLibTable.h"
#include "stock/in/MatStorageMan.h"

using namespace senvara;
using namespace programtest;

namespace {

const char kConn[] = "SENVARA_UPSTREAM_RACE_CONNECTION";
const char kMaterial[] = "SENVARA_UPSTREAM_RACE_MATERIAL";
const char kQuantity[] = "SENVARA_UPSTREAM_RACE_QUANTITY";
const QString kAccount = QStringLiteral("keeper");
const QString kRefusal = QStringLiteral("红色的材料没做采购计划,蓝色的材料数量超出采购计划，不允许保存！");

// One client: started by the tests below (nothing to do otherwise). It logs in on the shared database as the
// keeper, opens the project, fills a stock-in of the rebar in the stock-in manager, says it is ready, and at the
// signal takes a number and saves; its outcome goes to its result file: "saved" or the refusal's message.
TEST(UpstreamRaceClient, DISABLED_SaveAStockInAtTheSignal)
{
    const QString material = qEnvironmentVariable(kMaterial);
    const double quantity = qEnvironmentVariable(kQuantity).toDouble();
    ASSERT_FALSE(material.isEmpty());
    ASSERT_GT(quantity, 0);
    RaceClient client;
    document::TDocModuleMan *man =
        client.Start(qEnvironmentVariable(kConn), kAccount, TDocModule::StockIn,
                     [](platform::TdxTreeList *lines) { stockin::TMatStorageMan::DefineLineColumns(lines, 1); });
    ASSERT_TRUE(man);
    QString number;
    man->OnExchange = [&](int direction, db::TIoObject *record) {
        if (auto *h = qobject_cast<stockin::TInLib *>(record); h && direction == 0) {
            h->InLibNo = number;
            h->InLibDate = QDate(2026, 12, 16).startOfDay();
            h->SuppliersName = testenv::TestProgram::Seed::Supplier;
            h->Handled = QStringLiteral("保管员") + client.Client();
        }
        return true;
    };
    client.AddRebarLine(*man, material, quantity, 3980, testenv::TestProgram::Seed::Depot);
    client.SaveAtTheSignal(*man, number);
}

// Clients, and the quantity each one saves against a plan that leaves room for room.
struct RaceCase {
    int clients;
    double quantity;
    double room;
};

class UpstreamRaceBase : public ::testing::Test {
protected:
    // The database with the keeper; each client saves quantity.
    void Start(double quantity)
    {
        program = std::make_unique<testenv::TestProgram>(testenv::Backend::PostgreSQL);
        if (!program->ready())
            GTEST_SKIP() << program->error().toStdString();
        // the keeper's save refuses a stock-in over the project's purchase plans
        ASSERT_FALSE(p().AddUser(kAccount, QStringLiteral("保管员"), ClerkRights(p()) + QStringLiteral("258-4;258-6;"))
                         .isEmpty());
        // the stock-in tab was opened before (its tables are there), as a keeper opens it before the first document
        ASSERT_TRUE(p().OpenTabWidget(QStringLiteral("材料入库")));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kConn), p().Database().connectionString());
        env.insert(QString::fromLatin1(kMaterial), p().MaterialId(testenv::TestProgram::Seed::Rebar));
        env.insert(QString::fromLatin1(kQuantity), QString::number(quantity));
    }
    testenv::TestProgram &p() { return *program; }
    double Sum(const char *table) const
    {
        if (!program->Db().TableExists(QString::fromLatin1(table)))
            return 0; // the module's tab was never opened
        return program
            ->Value(QStringLiteral("SELECT COALESCE(SUM(D.QUANTITY),0) FROM ") + QString::fromLatin1(table) +
                        QStringLiteral(" D WHERE D.RESID=?"),
                    {program->MaterialId(testenv::TestProgram::Seed::Rebar)})
            .toDouble();
    }
    double Planned() const { return Sum("tbPurchasePlanDetail"); }
    double Received() const { return Sum("tbInLibDetail"); }
    // A purchase plan of the rebar entered in its tab, so that the plans leave room for room.
    void PlanRoomFor(double room)
    {
        const double more = room - (Planned() - Received());
        ASSERT_GT(more, 0);
        ASSERT_FALSE(
            EnterDocument(p(), Walk(TDocModule::PurchasePlan), testenv::TestProgram::Seed::Rebar, QString::number(more))
                .isEmpty());
    }
    // The clients' outcomes; clients saving at once are first made to wait together on the project's upstream
    // check (the lock every save of the project takes before it reads what the plans leave).
    QStringList Race(int clients)
    {
        testenv::ClientRaceMeeting meeting{p().Database().connectionString(), [](db::TIntfDbOp &op) {
                                               db::LockForTransaction(op, db::TTransactionLock::UpstreamQuantities,
                                                                      testenv::TestProgram::Seed::ProNo);
                                               return true;
                                           }};
        const QStringList outcomes =
            testenv::RunClientRace(QStringLiteral("UpstreamRaceClient.DISABLED_SaveAStockInAtTheSignal"), clients, env,
                                   clients > 1 ? &meeting : nullptr);
        if (clients > 1) {
            EXPECT_TRUE(meeting.met) << "the clients never waited on the project's plans at once";
        }
        return outcomes;
    }

    std::unique_ptr<testenv::TestProgram> program;
    QProcessEnvironment env;
};

// One keeper after the other, 8 each against a plan of 10: the first is stored, the second finds the plan taken
// and is refused.
TEST_F(UpstreamRaceBase, OneAfterTheOtherTheSecondIsRefused)
{
    Start(8);
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(PlanRoomFor(10));
    EXPECT_EQ(Race(1), QStringList{QStringLiteral("saved")});
    EXPECT_EQ(Race(1), QStringList{kRefusal});
    EXPECT_DOUBLE_EQ(Received(), 8);
}

class UpstreamRace : public UpstreamRaceBase, public ::testing::WithParamInterface<RaceCase> {};

// All at once, in rounds (each with the plans leaving the same room again): as many stored as the room holds.
TEST_P(UpstreamRace, ClientsAtOnceNeverTakeMoreThanThePlan)
{
    const RaceCase &k = GetParam();
    Start(k.quantity);
    if (IsSkipped() || HasFatalFailure())
        return;
    const int fit = int(k.room / k.quantity);
    const int rounds = k.clients == 2 ? 3 : 1;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(PlanRoomFor(k.room));
        const double before = Received();
        const QStringList outcomes = Race(k.clients);
        ASSERT_EQ(outcomes.size(), k.clients);
        EXPECT_EQ(outcomes.count(QStringLiteral("saved")), fit) << outcomes.join('|').toStdString();
        EXPECT_EQ(outcomes.count(kRefusal), k.clients - fit) << outcomes.join('|').toStdString();
        EXPECT_DOUBLE_EQ(Received() - before, fit * k.quantity);
        EXPECT_LE(Received(), Planned());
    }
    EXPECT_TRUE(p().LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Keepers, UpstreamRace, ::testing::Values(RaceCase{2, 8, 10}, RaceCase{8, 30, 100}),
                         [](const ::testing::TestParamInfo<RaceCase> &info) {
                             return std::to_string(info.param.clients) + "Clients";
                         });

} // namespace
