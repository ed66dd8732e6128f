// Clients issuing from one batch, or returning what one issue gave, at the same moment on the server. Every client is
// a program of its own: this test program started again once per client (its own process, its own connection,
// logged in and on the project like a clerk), each with its document ready, all saving at one signal.
// Issues: each takes 8 from a batch of 10. The batch check and the postings share the save's transaction, so
// whatever the timing one issue is stored, the batch and the project keep 2, and every other client is refused with
// the shortage (or, when it saw the stock gone before its save began, asked to split) and stored nothing.
// Returns: each brings back 8 of an issue of 10. The limit is checked again inside the save's transaction, so one
// return is stored and every other client is refused (or asked to split) and stored nothing.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "IssueFixture.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "ledger/LedgerModule.h"
#include "platform/core/AppDir.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/ShellTestSupport.h"
#include "stock/out/CollarMatMan.h"
#include "stock/out/IssueModule.h"
#include "stock/out/OutLibTable.h"
#include "support/LedgerCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace senvara;
using namespace senvara::shell;
using namespace issuetest;
using senvara::document::TDocResult;

namespace {

const char kConn[] = "SENVARA_RACE_CONNECTION";
const char kBatch[] = "SENVARA_RACE_BATCH";
const char kDir[] = "SENVARA_RACE_DIR";
const char kClient[] = "SENVARA_RACE_CLIENT";
const char kReturn[] = "SENVARA_RACE_RETURN"; // "1": the client saves a return to store instead of an issue

// One client: started by the races below (nothing to do otherwise). It logs in on the shared database, opens
// the project, fills an issue (or a return) of 8 on the batch, says it is ready and saves when the signal file appears;
// its outcome goes to its result file: "saved", or the refusal's message, or "asked" for the split question.
TEST(IssueRaceClient, DISABLED_SaveAnIssueAtTheSignal)
{
    const QString connection = qEnvironmentVariable(kConn);
    const QString dir = qEnvironmentVariable(kDir);
    const QString client = qEnvironmentVariable(kClient);
    const QString batch = qEnvironmentVariable(kBatch);
    const bool returning = qEnvironmentVariable(kReturn) == QLatin1String("1");
    ASSERT_FALSE(connection.isEmpty() || dir.isEmpty() || client.isEmpty());
    const QString result = QDir(dir).filePath(QStringLiteral("result-") + client);
    testenv::TempAppDir appDir;
    platform::SetAppDir(appDir.path());
    platform::TScriptedPresenterScope presenter;
    ledger::RegisterModule();
    out::RegisterIssueModules();
    RegisterReceiptKind(); // the batches' receipts, for the batch origins this client's save settles
    TAppBuilder builder;
    TMainForm window(&builder);
    shelltest::StoreConnection(connection);
    {
        platform::TModalHandlerScope modal(
            shelltest::LoginHandler(QStringLiteral("admin"), QString::fromLatin1(shelltest::kAdminPassword)));
        ASSERT_TRUE(builder.Initialize());
    }
    window.SetBuilder(&builder);
    builder.User()->Permission = kClerkRights;
    TDocumentMan *ws = builder.Workspace();
    auto projects = db::TIoTable::Create<organisation::TProjectInfoTable>(builder.DbOp(), QStringLiteral("PRONO='A1'"));
    ASSERT_TRUE(projects->Open());
    auto *project = qobject_cast<organisation::TProjectInfo *>(projects->FirstRecord());
    ASSERT_TRUE(project && ws->OpenProject(TOpenRequester::ProjectList, project));
    auto *man =
        qobject_cast<out::TCollarMatMan *>(ws->Manager(returning ? TManagerId::ReturnMat : TManagerId::CollarMat));
    ASSERT_TRUE(man);
    platform::TdxTreeList list, lines;
    for (int i = 0; i < 18; ++i) {
        list.addColumn(QStringLiteral("c%1").arg(i));
        lines.addColumn(QStringLiteral("c%1").arg(i));
    }
    man->BindDocumentGrid(&list);
    man->BindDetailGrid(&lines);
    QString number;
    ASSERT_TRUE(man->NewDocumentNumber(number));
    man->OnExchange = [&](int direction, db::TIoObject *record) {
        auto *h = qobject_cast<out::TOutLib *>(record);
        if (direction == 0 && h) {
            h->OutLibNo = number;
            h->OutLibDate = QDate(2026, 12, 14).startOfDay();
            h->MatStaff = QStringLiteral("领料员") + client;
            h->Handled = QStringLiteral("经办人") + client;
        }
        return true;
    };
    man->SetEditStatus(esAdd);
    const out::TOutLineColumns &c = man->OutColumns();
    platform::TdxTreeListNode *line = lines.add();
    line->setValue(c.Seq, 1);
    line->setValue(c.ResID, kM);
    line->setValue(c.LibNo, QStringLiteral("01"));
    line->setValue(c.BatchNo, batch);
    line->setValue(c.Qty, 8);
    line->setValue(c.Price, 5);
    if (returning)
        line->setValue(c.Issued, 10);

    testenv::WriteSignalFile(QDir(dir).filePath(QStringLiteral("ready-") + client), QStringLiteral("ready"));
    ASSERT_TRUE(testenv::WaitForSignalFile(QDir(dir).filePath(QStringLiteral("go")), 120000));
    const TDocResult r = man->Save(esAdd);
    testenv::WriteSignalFile(result, r.IsDone()                             ? QStringLiteral("saved")
                                     : r.kind == TDocResult::Kind::Question ? QStringLiteral("asked")
                                                                            : r.text);
}

// The meeting point of a race's clients on the server: the batch's stock rows (and, for returns, the project's
// returned quantities), held until every client waits on them.
testenv::ClientRaceMeeting StockOfTheBatch(const QString &connection, const QString &batch, bool returns)
{
    return {connection, [=](db::TIntfDbOp &op) {
                if (returns)
                    db::LockForTransaction(op, db::TTransactionLock::ReturnedQuantities, QStringLiteral("A1"));
                return op.ExecSQLRows(QStringLiteral("UPDATE tbBatchStock SET QUANTITY=QUANTITY WHERE BATCHNO=? AND "
                                                     "RESID=?"),
                                      {batch, kM}) == 1 &&
                       op.ExecSQLRows(QStringLiteral("UPDATE tbProStock SET QUANTITY=QUANTITY WHERE RESID=?"), {kM}) >
                           0 &&
                       op.ExecSQLRows(QStringLiteral("UPDATE tbStock SET QUANTITY=QUANTITY WHERE RESID=?"), {kM}) > 0;
            }};
}

class IssueRace : public ::testing::TestWithParam<int> {};

// clients of the race, and rounds (each on a batch of its own)
TEST_P(IssueRace, ClientsIssuingFromOneBatchAtOnce)
{
    const int clients = GetParam();
    IssueEnv env(testenv::Backend::PostgreSQL);
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready());
    const int rounds = clients == 2 ? 3 : 1;
    for (int round = 0; round < rounds; ++round) {
        const QString batch = QStringLiteral("RACE%1").arg(round);
        env.Receive(kM, QStringLiteral("01"), batch, 10);
        const int issuesBefore = env.Count(QStringLiteral("tbOutLib"));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(kConn), env.db.connectionString());
        e.insert(QString::fromLatin1(kBatch), batch);
        testenv::ClientRaceMeeting meeting = StockOfTheBatch(env.db.connectionString(), batch, false);
        const QStringList outcomes = testenv::RunClientRace(
            QStringLiteral("IssueRaceClient.DISABLED_SaveAnIssueAtTheSignal"), clients, e, &meeting);
        EXPECT_TRUE(meeting.met) << "the clients never waited on the batch at once";
        ASSERT_EQ(outcomes.size(), clients);
        EXPECT_EQ(outcomes.count(QStringLiteral("saved")), 1) << outcomes.join('|').toStdString();
        for (const QString &o : outcomes)
            EXPECT_TRUE(o == QLatin1String("saved") || o == QLatin1String("asked") ||
                        o == QStringLiteral("标记为红色的材料库存不够"))
                << o.toStdString();
        EXPECT_DOUBLE_EQ(env.Batch(kM, batch), 2) << "round " << round;
        EXPECT_EQ(env.Count(QStringLiteral("tbOutLib")), issuesBefore + 1);
        EXPECT_DOUBLE_EQ(env.Db()
                             .QueryValue(QStringLiteral("SELECT SUM(QUANTITY) FROM tbProStock WHERE PRONO='A1' AND "
                                                        "RESID=?"),
                                         {kM})
                             .toDouble(),
                         2.0 * (round + 1));
        EXPECT_LEDGER_CONSISTENT(env.Db());
    }
}

// Two clerks returning 8 each of an issue of 10 (rounds on a batch of their own): one return is stored.
TEST(ReturnRace, TwoClientsReturningOneIssueAtOnce)
{
    IssueEnv env(testenv::Backend::PostgreSQL);
    SENVARA_REQUIRE_DB(env.db);
    ASSERT_TRUE(env.ready());
    for (int round = 0; round < 3; ++round) {
        const QString batch = QStringLiteral("BACK%1").arg(round);
        env.Receive(kM, QStringLiteral("01"), batch, 10);
        ASSERT_FALSE(env.Document(document::TDocModule::Issue, {{kM, "01", batch, 10, 5}}).isEmpty());
        const int returnsBefore = env.Count(QStringLiteral("tbOutLib"), QStringLiteral("KIND=2"));
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(kConn), env.db.connectionString());
        e.insert(QString::fromLatin1(kBatch), batch);
        e.insert(QString::fromLatin1(kReturn), QStringLiteral("1"));
        testenv::ClientRaceMeeting meeting = StockOfTheBatch(env.db.connectionString(), batch, true);
        const QStringList outcomes =
            testenv::RunClientRace(QStringLiteral("IssueRaceClient.DISABLED_SaveAnIssueAtTheSignal"), 2, e, &meeting);
        EXPECT_TRUE(meeting.met) << "the two returns never waited at once";
        ASSERT_EQ(outcomes.size(), 2);
        EXPECT_EQ(outcomes.count(QStringLiteral("saved")), 1) << outcomes.join('|').toStdString();
        for (const QString &o : outcomes)
            EXPECT_TRUE(o == QLatin1String("saved") || o == QLatin1String("asked") ||
                        o == QStringLiteral("返料数量超出领料数量!"))
                << o.toStdString();
        EXPECT_EQ(env.Count(QStringLiteral("tbOutLib"), QStringLiteral("KIND=2")), returnsBefore + 1);
        EXPECT_DOUBLE_EQ(env.Batch(kM, batch), 8) << "round " << round;
        EXPECT_LEDGER_CONSISTENT(env.Db());
    }
}

INSTANTIATE_TEST_SUITE_P(Clients, IssueRace, ::testing::Values(2, 8), [](const ::testing::TestParamInfo<int> &info) {
    return std::to_string(info.param) + "Clients";
});

} // namespace
