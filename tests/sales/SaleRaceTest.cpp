// Clients bringing back the last unit a buyer bought, at the same moment. Every client is a program of its own:
// this test program started again once per client (its own process and connection, logged in and on the project
// like a clerk), each with a return of 1 of the batch ready, all saving at one signal. The return's check reads
// the buyer's sales and returns inside the save's transaction with the buyer's row locked, so whatever the timing
// one return is stored and every other client is refused.
#include "DB/Engine/IntfDbOp.h"
#include "SaleFixture.h"
#include "ledger/LedgerModule.h"
#include "platform/grid/TreeList.h"
#include "sales/SalesModule.h"
#include "shell/DocumentMan.h"
#include "support/ProgramFixtureExtras.h"

#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::sales;
using namespace salestest;
using Seed = testenv::TestProgram::Seed;

namespace {

const char kConn[] = "SENVARA_RACE_CONNECTION";
const char kBuyer[] = "SENVARA_RACE_BUYER";
const char kMaterial[] = "SENVARA_RACE_MATERIAL";
const QString kRacer = QStringLiteral("racer");

// One client: started by the race below (nothing to do otherwise). It logs in on the shared database as the
// clerk, opens the project, fills a return of 1 of batch B1, says it is ready and saves at the signal; its outcome
// goes to its result file: "saved", or the refusal's message, or "asked".
TEST(SaleRaceClient, DISABLED_SaveAReturnAtTheSignal)
{
    ledger::RegisterModule();
    sales::RegisterModule();
    doccoretest::RegisterReceiptKind(); // the batches' receipts, for the batch origins this client's save settles
    testenv::RaceClientProgram client(kRacer, testenv::TestProgram::UserPassword(), Seed::ProNo);
    shell::TDocumentMan *ws = client.Workspace();
    ASSERT_TRUE(ws);
    auto *man = qobject_cast<TSaleMatMan *>(ws->Manager(shell::TManagerId::MatSalesReturn));
    ASSERT_TRUE(man);
    platform::TdxTreeList list, lines;
    for (int i = 0; i < 19; ++i) {
        list.addColumn(QStringLiteral("c%1").arg(i));
        lines.addColumn(QStringLiteral("c%1").arg(i));
    }
    man->OpenDocumentTable();
    man->OpenDetailTable();
    man->BindDocumentGrid(&list);
    man->BindDetailGrid(&lines);
    QString number;
    ASSERT_TRUE(man->NewDocumentNumber(number));
    man->OnExchange = [&](int direction, db::TIoObject *record) {
        auto *h = qobject_cast<TSale *>(record);
        if (direction == 0 && h) {
            h->RecNo = number;
            h->SaleDate = QDate(2026, 12, 14).startOfDay();
            h->BuyerID = qEnvironmentVariable(kBuyer);
        }
        return true;
    };
    man->SetEditStatus(shell::esAdd);
    const TSaleLineColumns &c = man->SaleColumns();
    platform::TdxTreeListNode *line = man->AddLine();
    line->setValue(c.ResID, qEnvironmentVariable(kMaterial));
    line->setValue(c.LibNo, Seed::Depot);
    line->setValue(c.BatchNo, QStringLiteral("B1"));
    line->setValue(c.Qty, 1);
    line->setValue(c.Price, 8);
    line->setValue(c.Discount, 1);

    ASSERT_TRUE(client.Ready());
    const TDocResult r = man->Save(shell::esAdd);
    client.Report(r);
    man->BindDocumentGrid(nullptr);
    man->BindDetailGrid(nullptr);
    sales::UnregisterModule();
}

class SaleRace : public SaleFixture {};

TEST_P(SaleRace, ClientsBringingBackTheLastUnitAtOnce)
{
    app().AddUser(kRacer, QStringLiteral("售货员"), app().EveryRight());
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 5});
    ASSERT_FALSE(New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, "B1", 5, 8}}).isEmpty());
    // of 5 bought, 4 came back already: one unit is left to bring back
    ASSERT_FALSE(New(TDocModule::SalesReturn, {{Seed::Rebar, Seed::Depot, "B1", 4, 8}}).isEmpty());
    const int clients = 3;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kConn), app().Database().connectionString());
    e.insert(QString::fromLatin1(kBuyer), BuyerId());
    e.insert(QString::fromLatin1(kMaterial), MaterialId(Seed::Rebar));
    // on the server every client is made to wait on the buyer's row at once
    const bool server = GetParam() == testenv::Backend::PostgreSQL;
    const QString buyer = BuyerId();
    testenv::ClientRaceMeeting meeting{app().Database().connectionString(), [&](db::TIntfDbOp &op) {
                                           return op.ExecSQLRows(QStringLiteral("UPDATE tbBuyer SET ID=ID WHERE ID=?"),
                                                                 {buyer}) == 1;
                                       }};
    const QStringList outcomes = testenv::RunClientRace(
        QStringLiteral("SaleRaceClient.DISABLED_SaveAReturnAtTheSignal"), clients, e, server ? &meeting : nullptr);
    if (server) {
        EXPECT_TRUE(meeting.met) << "the clients never waited on the buyer at once";
    }
    ASSERT_EQ(outcomes.size(), clients);
    EXPECT_EQ(outcomes.count(QStringLiteral("saved")), 1) << outcomes.join('|').toStdString();
    EXPECT_DOUBLE_EQ(app()
                         .Value(QStringLiteral("SELECT SUM(D.QUANTITY) FROM tbSaleDetail D JOIN tbSale H ON "
                                               "H.RECNO=D.RECNO WHERE H.KIND=2"))
                         .toDouble(),
                     5);
    EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 10);
    EXPECT_TRUE(app().LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, SaleRace, testenv::AllBackends(), testenv::BackendName);

} // namespace
