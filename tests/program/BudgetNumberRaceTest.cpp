// Clerks saving new documents of the purchase chain for one project at the same moment on the server: every
// client is a program of its own (this test program started again once per client: its own process and
// connection, logged in and on the project), each with a document ready; at one signal each takes its document's
// number and saves. Every document is stored, under a number of its own. One row per module: budget plans,
// requisitions, purchase plans, purchase contracts.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "RaceClient.h"
#include "document/DocModuleMan.h"
#include "document/DocModules.h"
#include "document/DocResult.h"
#include "platform/grid/TreeList.h"
#include "purchase/BudgetPlanMan.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "support/ProgramFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

using namespace senvara;

namespace {

const char kConn[] = "SENVARA_BUDGET_RACE_CONNECTION";
const char kMaterial[] = "SENVARA_BUDGET_RACE_MATERIAL";
const char kModule[] = "SENVARA_RACE_MODULE";
const QString kAccount = QStringLiteral("budget");

// A module of the race: how its client fills the header of its document.
struct RaceModule {
    document::TDocModule module;
    const char *key; // the test's name
    std::function<void(db::TIoObject *header, const QString &number, const QString &client)> header;
};

const QList<RaceModule> &RaceModules()
{
    static const QList<RaceModule> modules = {
        {document::TDocModule::BudgetPlan, "BudgetPlans",
         [](db::TIoObject *record, const QString &number, const QString &client) {
             if (auto *h = qobject_cast<purchase::TBudgetPlan *>(record)) {
                 h->PlanNo = number;
                 h->PlanName = QStringLiteral("预算") + client;
                 h->Handled = QStringLiteral("预算员");
                 h->OperatorDate = QDate(2026, 12, 15).startOfDay();
             }
         }},
        {document::TDocModule::PurchaseRequisition, "Requisitions",
         [](db::TIoObject *record, const QString &number, const QString &client) {
             if (auto *h = qobject_cast<purchase::TPurchaseRequisition *>(record)) {
                 h->RecNo = number;
                 h->RecName = QStringLiteral("申请") + client;
                 h->Handled = QStringLiteral("预算员");
             }
         }},
        {document::TDocModule::PurchasePlan, "PurchasePlans",
         [](db::TIoObject *record, const QString &number, const QString &client) {
             if (auto *h = qobject_cast<purchase::TPurChasePlan *>(record)) {
                 h->PlanNo = number;
                 h->PlanName = QStringLiteral("计划") + client;
                 h->Handled = QStringLiteral("采购员");
                 h->OperatorDate = QDate(2026, 12, 15).startOfDay();
             }
         }},
        {document::TDocModule::PurchaseContract, "PurchaseContracts",
         [](db::TIoObject *record, const QString &number, const QString &client) {
             if (auto *h = qobject_cast<purchase::TPurchaseContract *>(record)) {
                 h->ContractNo = number;
                 h->ContractName = QStringLiteral("合同") + client;
                 h->SupplierName = testenv::TestProgram::Seed::Supplier;
                 h->Handled = QStringLiteral("采购员");
             }
         }},
    };
    return modules;
}

const RaceModule &Race(const QString &key)
{
    for (const RaceModule &m : RaceModules())
        if (QString::fromLatin1(m.key) == key)
            return m;
    return RaceModules().front();
}

// One client: started by the race below (nothing to do otherwise). It logs in on the shared database, opens the
// project, fills a document of one line in the module's manager, says it is ready, and at the signal takes a
// number and saves; its outcome goes to its result file: "saved" or the refusal's message.
TEST(BudgetNumberRaceClient, DISABLED_SaveAPlanAtTheSignal)
{
    const QString material = qEnvironmentVariable(kMaterial);
    ASSERT_FALSE(material.isEmpty());
    const RaceModule &race = Race(qEnvironmentVariable(kModule));
    programtest::RaceClient client;
    document::TDocModuleMan *man = client.Start(qEnvironmentVariable(kConn), kAccount, race.module);
    ASSERT_TRUE(man);
    QString number;
    man->OnExchange = [&](int direction, db::TIoObject *record) {
        if (direction == 0)
            race.header(record, number, client.Client());
        return true;
    };
    client.AddRebarLine(*man, material, 1 + client.Client().toInt(), 4000);
    // 新增单据 takes the number, 保存单据 replaces one another client stored meanwhile and saves
    client.SaveAtTheSignal(*man, number);
}

class NumberRace : public ::testing::TestWithParam<RaceModule> {};

TEST_P(NumberRace, EightClientsSavingAtOnceAllGetNumbersOfTheirOwn)
{
    const int clients = 8;
    const document::TDocModuleRow &row = document::DocModuleRow(GetParam().module);
    testenv::TestProgram p(testenv::Backend::PostgreSQL);
    if (!p.ready())
        GTEST_SKIP() << p.error().toStdString();
    ASSERT_FALSE(p.AddUser(kAccount, QStringLiteral("预算员"), p.EveryRight()).isEmpty());
    // the module's tab was opened before (its tables are there), as a clerk opens it before the first document
    ASSERT_TRUE(p.OpenTabWidget(QString::fromUtf8(row.tabTitle)));
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kConn), p.Database().connectionString());
    e.insert(QString::fromLatin1(kMaterial), p.MaterialId(testenv::TestProgram::Seed::Rebar));
    e.insert(QString::fromLatin1(kModule), QString::fromLatin1(GetParam().key));
    // the numbers' registry is held against writes until every client waits to reserve its number there, so that
    // all of them read it alike and take their numbers at once
    testenv::ClientRaceMeeting meeting{p.Database().connectionString(), [](db::TIntfDbOp &op) {
                                           // a statement the server does not prepare: sent as it stands
                                           auto *connection = dynamic_cast<db::TInstAdoOp *>(&op);
                                           return connection && QSqlQuery(connection->Database())
                                                                    .exec(QStringLiteral("LOCK TABLE TBRECNO IN "
                                                                                         "EXCLUSIVE MODE"));
                                       }};
    const QStringList outcomes = testenv::RunClientRace(
        QStringLiteral("BudgetNumberRaceClient.DISABLED_SaveAPlanAtTheSignal"), clients, e, &meeting);
    EXPECT_TRUE(meeting.met) << "the clients never waited to take their numbers at once";
    EXPECT_EQ(outcomes.count(QStringLiteral("saved")), clients) << outcomes.join('|').toStdString();
    const QString numberColumn = row.DocNoColumn();
    const QList<QVariantList> documents = p.Rows(QStringLiteral("SELECT ") + numberColumn + QStringLiteral(" FROM ") +
                                                     row.HeaderTable() + QStringLiteral(" WHERE PRONO=?"),
                                                 {testenv::TestProgram::Seed::ProNo});
    QSet<QString> numbers;
    for (const QVariantList &r : documents)
        numbers << r.value(0).toString();
    EXPECT_EQ(documents.size(), clients);
    EXPECT_EQ(numbers.size(), clients); // none shared, none lost
    // every document kept its own line
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(DISTINCT ") + numberColumn + QStringLiteral(") FROM ") + row.LineTable())
            .toInt(),
        clients);
}

INSTANTIATE_TEST_SUITE_P(Modules, NumberRace, ::testing::ValuesIn(RaceModules()),
                         [](const ::testing::TestParamInfo<RaceModule> &info) { return std::string(info.param.key); });

} // namespace
