// Clients bringing back the last unit a buyer bought, at the same moment. Every client is a program of its own:
// this test program started again once per client (its own process and connection, logged in and on the project
// like a clerk), each with a return of 1 of the batch ready, all saving at one signal. The return's check reads
// the buyer's sales and returns inside the save's transaction with the buyer's row locked, so whatever the timing
// one return is stored and every other client is refused.
#include "DB/Engine/IntfDbOp.h"
#include "SaleFixture.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/grid/TreeList.h"
#include "sales/SalesModule.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "shell/ShellTestSupport.h"
#include "stock/ledger/LedgerModule.h"

#include <QDir>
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
const char kDir[] = "SENVARA_RACE_DIR";
const char kClient[] = "SENVARA_RACE_CLIENT";
const QString kRacer = QStringLiteral("racer");

// One client: started by the race below (nothing to do otherwise). It logs in on the shared database as the
// clerk, opens the project, fills a return of 1 of batch B1, says it is ready and saves at the signal; its outcome
// goes to its result file: "saved", or the refusal's message, or "asked".
TEST(SaleRaceClient, DISABLED_SaveAReturnAtTheSignal)
{
    const QString connection = qEnvironmentVariable(kConn);
    const QString dir = qEnvironmentVariable(kDir);
    const QString client = qEnvironmentVariable(kClient);
    ASSERT_FALSE(connection.isEmpty() || dir.isEmpty() || client.isEmpty());
    const QString result = QDir(dir).filePath(QStringLiteral("result-") + client);
    testenv::TempAppDir appDir;
    platform::SetAppDir(appDir.path());
    platform::TScriptedPresenterScope presenter;
    ledger::RegisterModule();
    sales::RegisterModule();
    doccoretest::RegisterReceiptKind(); // the batches' receipts, for the batch origins this client's save settles
    shell::TAppBuilder builder;
    shell::TMainForm window(&builder);
    shelltest::StoreConnection(connection);
    {
        platform::TModalHandlerScope modal(shelltest::LoginHandler(kRacer, testenv::TestProgram::UserPassword()));
        ASSERT_TRUE(builder.Initialize());
    }
    window.SetBuilder(&builder);
    shell::TDocumentMan *ws = builder.Workspace();
    auto projects = db::TIoTable::Create<organisation::TProjectInfoTable>(builder.DbOp(), QStringLiteral("PRONO=?"),
                                                                          QVariantList{Seed::ProNo});
    ASSERT_TRUE(projects->Open());
    auto *project = qobject_cast<organisation::TProjectInfo *>(projects->FirstRecord());
    ASSERT_TRUE(project && ws->OpenProject(shell::TOpenRequester::ProjectList, project));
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

    testenv::WriteSignalFile(QDir(dir).filePath(QStringLiteral("ready-") + client), QStringLiteral("ready"));
    ASSERT_TRUE(testenv::WaitForSignalFile(QDir(dir).filePath(QStringLiteral("go")), 120000));
    const TDocResult r = man->Save(shell::esAdd);
    testenv::WriteSignalFile(result, r.IsDone()                             ? QStringLiteral("saved")
                                     : r.kind == TDocResult::Kind::Question ? QStringLiteral("asked")
                                                                            : r.text);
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
    const QStringList outcomes =
        testenv::RunClientRace(QStringLiteral("SaleRaceClient.DISABLED_SaveAReturnAtTheSignal"), clients, e);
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
