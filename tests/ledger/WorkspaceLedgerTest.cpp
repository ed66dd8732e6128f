// The ledger in the program's workspace: the stock manager is the workspace's, posts with the logged-in
// operator on the caller's database, and the recalculation command reports and logs its outcome.
#include "DB/Engine/Transaction.h"
#include "basedata/organisation/OrganisationTables.h"
#include "shell/ShellTestSupport.h"
#include "ledger/LedgerModule.h"
#include "ledger/StockCountMan.h"
#include "support/LedgerCheck.h"

using namespace senvara;
using namespace senvara::shell;
using namespace shelltest;

namespace {

// Runs the stock ledger through a started application rather than by itself, once for each
// backend. The fixture registers the ledger module, starts as administrator and takes the
// workspace from the builder. The test then posts a receipt through that workspace, reads the
// result back over the builder's own connection, and recalculates. Expected values come from plain
// SQL as well as the manager, so both views of the ledger must agree.
class WorkspaceLedgerTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        // The module is registered before the application starts, and the test expects the started
        // workspace to hand out its manager. A fatal failure in here skips the test body, so the
        // body may use ws unchecked.
        ledger::RegisterModule();
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        ws = builder.Workspace();
        ASSERT_NE(ws, nullptr);
    }
    void TearDown() override { ledger::UnregisterModule(); }
    // Members are destroyed in reverse order: the builder goes first, while its directory and
    // database still exist. appDir reads dir.path() on construction, so dir must stay above it.
    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TAppBuilder builder;
    TDocumentMan *ws = nullptr;
};

TEST_P(WorkspaceLedgerTest, PostsAsTheOperatorAndRecalculatesWithItsLogRow)
{
    auto *man = dynamic_cast<ledger::TStockCountMan *>(ws->Manager(TManagerId::StockCount));
    ASSERT_NE(man, nullptr);
    ASSERT_EQ(ws->StockPosting(), man);
    db::TIntfDbOp &op = *builder.DbOp();
    TResRunAccountInfo info;
    info.RecNo = QStringLiteral("RK001");
    info.RecKind = QStringLiteral("入库");
    // Deliberately not the logged-in user: the checks on OPUSER below pass only if posting
    // replaces this name.
    info.OpUser = QStringLiteral("someone else");
    info.Quantity = 4;
    info.BatchNo = QStringLiteral("B1");
    ASSERT_TRUE(db::RunInTransaction(op, [&] {
        return ws->UpdateDepotStock(op, info, QStringLiteral("L1"), QStringLiteral("R1"), TStockDirection::Add) &&
               ws->UpdateProjectStock(op, info, QStringLiteral("L1"), QStringLiteral("P1"), QStringLiteral("R1"),
                                      TStockDirection::Add);
    }));
    const QString user = builder.User()->SysUserName;
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT OPUSER FROM tbStockRunAccount")).toString(), user);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT OPUSER FROM tbProStockRunAccount")).toString(), user);
    EXPECT_TRUE(ws->SetRunAccountDate(op, QStringLiteral("RK001"), QDate(2024, 3, 5)));
    EXPECT_DOUBLE_EQ(ws->StockPosting()->GetProjectStockMap(QStringLiteral("P1")).value(QStringLiteral("R1")), 4);

    // No document kind is registered here: the recalculation derives an empty ledger, says so and logs it.
    QStringList progress;
    ws->SetStockInfoCallback([&](const QString &text, bool) { progress << text; });
    platform::TScriptedPresenterScope messages;
    EXPECT_TRUE(ws->RecalculateBatchStock(QString()));
    EXPECT_TRUE(messages->HasText(QStringLiteral("完成!")));
    EXPECT_TRUE(progress.contains(QStringLiteral("清空库存。。。")));
    // The postings above had no document behind them, so rebuilding from documents leaves no stock
    // row.
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbStock")).toInt(), 0);
    EXPECT_EQ(
        op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=?"), {QStringLiteral("重算批次库存")})
            .toInt(),
        1);
    EXPECT_LEDGER_CONSISTENT(op);
}

INSTANTIATE_TEST_SUITE_P(Backends, WorkspaceLedgerTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
