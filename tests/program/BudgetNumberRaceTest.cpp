// Clerks saving new documents of the purchase chain (budget plans, purchase plans) of one project at the same
// moment on the server: every client is a program of its own (this test program started again once per client:
// its own process and connection, logged in and on the project), each with a document ready; at one signal each
// takes its document's number and saves. Every document is stored, under a number of its own.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "document/DocModuleMan.h"
#include "document/DocModules.h"
#include "document/DocResult.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "program/Program.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "shell/ShellTestSupport.h"
#include "support/ProgramFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <vector>

using namespace senvara;

namespace {

const char kConn[] = "SENVARA_BUDGET_RACE_CONNECTION";
const char kDir[] = "SENVARA_RACE_DIR";
const char kClient[] = "SENVARA_RACE_CLIENT";
const char kMaterial[] = "SENVARA_BUDGET_RACE_MATERIAL";
const char kModule[] = "SENVARA_BUDGET_RACE_MODULE";
const QString kAccount = QStringLiteral("budget");

// One client: started by the race below (nothing to do otherwise). It logs in on the shared database, opens the
// project, fills a document of the module (its key) with one line, says it is ready, and at the signal takes a
// number and saves; its outcome goes to its result file: "saved" or the refusal's message.
TEST(BudgetNumberRaceClient, DISABLED_SaveAPlanAtTheSignal)
{
    const QString connection = qEnvironmentVariable(kConn);
    const QString dir = qEnvironmentVariable(kDir);
    const QString client = qEnvironmentVariable(kClient);
    const QString material = qEnvironmentVariable(kMaterial);
    const document::TDocModuleRow *row = document::FindDocModule(qEnvironmentVariable(kModule));
    ASSERT_FALSE(connection.isEmpty() || dir.isEmpty() || client.isEmpty() || material.isEmpty() || !row);
    const QString result = QDir(dir).filePath(QStringLiteral("result-") + client);
    testenv::TempAppDir appDir;
    platform::SetAppDir(appDir.path());
    platform::TScriptedPresenterScope presenter;
    program::RegisterAllModules();
    {
        shell::TAppBuilder builder;
        shell::TMainForm window(&builder);
        shelltest::StoreConnection(connection);
        {
            platform::TModalHandlerScope modal(shelltest::LoginHandler(kAccount, testenv::TestProgram::UserPassword()));
            ASSERT_TRUE(builder.Initialize());
        }
        window.SetBuilder(&builder);
        shell::TDocumentMan *ws = builder.Workspace();
        auto projects = db::TIoTable::Create<organisation::TProjectInfoTable>(
            builder.DbOp(), QStringLiteral("PRONO=?"), QVariantList{testenv::TestProgram::Seed::ProNo});
        ASSERT_TRUE(projects->Open());
        auto *project = qobject_cast<organisation::TProjectInfo *>(projects->FirstRecord());
        ASSERT_TRUE(project && ws->OpenProject(shell::TOpenRequester::ProjectList, project));
        auto *man = qobject_cast<document::TDocModuleMan *>(ws->Manager(row->managerSlot));
        ASSERT_TRUE(man);
        platform::TdxTreeList list, lines;
        for (int i = 0; i < 20; ++i) {
            list.addColumn(QStringLiteral("c%1").arg(i));
            lines.addColumn(QStringLiteral("c%1").arg(i));
        }
        man->BindDocumentGrid(&list);
        man->BindDetailGrid(&lines);
        QString number;
        man->OnExchange = [&](int direction, db::TIoObject *h) {
            if (direction == 0 && h) {
                h->SetValue(row->DocNoColumn(), number);
                h->SetValue(QStringLiteral("PLANNAME"), QString(QStringLiteral("计划") + client));
                h->SetValue(QStringLiteral("HANDLED"), QStringLiteral("预算员"));
                h->SetValue(row->DateColumn(), QDate(2026, 12, 15).startOfDay());
            }
            return true;
        };
        man->SetEditStatus(shell::esAdd);
        const document::TDocLineColumns &c = man->LineColumns();
        platform::TdxTreeListNode *line = lines.add();
        line->setValue(c.Seq, 1);
        line->setValue(c.ResID, material);
        line->setValue(c.ResNo, testenv::TestProgram::Seed::Rebar);
        line->setValue(c.Name, QStringLiteral("螺纹钢"));
        line->setValue(c.Qty, 1 + client.toInt());
        line->setValue(c.Price, 4000);

        testenv::WriteSignalFile(QDir(dir).filePath(QStringLiteral("ready-") + client), QStringLiteral("ready"));
        ASSERT_TRUE(testenv::WaitForSignalFile(QDir(dir).filePath(QStringLiteral("go")), 120000));
        // 新增单据 takes the number, 保存单据 replaces one another client stored meanwhile and saves
        ASSERT_TRUE(man->NewDocumentNumber(number));
        man->RenumberIfTaken(number);
        const document::TDocResult r = man->Save(shell::esAdd);
        testenv::WriteSignalFile(result, r.IsDone() ? QStringLiteral("saved") : r.text + man->LastSaveError());
    }
    program::UnregisterAllModules();
}

// The modules raced: each a document of the purchase chain whose header has PLANNAME and HANDLED.
class BudgetNumberRace : public ::testing::TestWithParam<document::TDocModule> {};

TEST_P(BudgetNumberRace, EightClientsSavingPlansAtOnceAllGetNumbersOfTheirOwn)
{
    const int clients = 8;
    const document::TDocModuleRow &row = document::DocModuleRow(GetParam());
    testenv::TestProgram p(testenv::Backend::PostgreSQL);
    if (!p.ready())
        GTEST_SKIP() << p.error().toStdString();
    ASSERT_FALSE(p.AddUser(kAccount, QStringLiteral("预算员"), p.EveryRight()).isEmpty());
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QString::fromLatin1(kConn), p.Database().connectionString());
    e.insert(QString::fromLatin1(kMaterial), p.MaterialId(testenv::TestProgram::Seed::Rebar));
    e.insert(QString::fromLatin1(kModule), QString::fromLatin1(row.key));
    const QStringList outcomes =
        testenv::RunClientRace(QStringLiteral("BudgetNumberRaceClient.DISABLED_SaveAPlanAtTheSignal"), clients, e);
    EXPECT_EQ(outcomes.count(QStringLiteral("saved")), clients) << outcomes.join('|').toStdString();
    const QList<QVariantList> plans =
        p.Rows(QStringLiteral("SELECT %1 FROM %2 WHERE PRONO=?").arg(row.DocNoColumn(), row.HeaderTable()),
               {testenv::TestProgram::Seed::ProNo});
    QSet<QString> numbers;
    for (const QVariantList &row : plans)
        numbers << row.value(0).toString();
    EXPECT_EQ(plans.size(), clients);
    EXPECT_EQ(numbers.size(), clients); // none shared, none lost
    // every plan kept its own line
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(DISTINCT %1) FROM %2").arg(row.DocNoColumn(), row.LineTable())).toInt(),
        clients);
}

INSTANTIATE_TEST_SUITE_P(Modules, BudgetNumberRace,
                         ::testing::Values(document::TDocModule::BudgetPlan, document::TDocModule::PurchasePlan),
                         [](const ::testing::TestParamInfo<document::TDocModule> &info) {
                             QString key = QString::fromLatin1(document::DocModuleRow(info.param).key);
                             return key.remove(QLatin1Char('-')).toStdString();
                         });

} // namespace
