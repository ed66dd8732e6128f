/*
 * Checks how approval notices are written, which of them wait for a user, how the low-stock check
 * runs in the background, and how a double click on a notice opens its document. A notice in
 * tbMessageHint counts only together with the audit row of the same document, so the tests write
 * both, the first through the flow manager and the second by SQL. The logged-in user of the
 * context decides who posts and who is asked, which makes the log-in before a call part of its
 * input. The stock tests create their tables themselves, set a permission on the user and wait for
 * the check to end before they look at the window.
 */
#include "flow/FlowControlMan.h"
#include "flow/FlowFixture.h"
#include "flow/MsgHintForm.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"

#include <QTabWidget>
#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::flow;
using namespace senvara::organisation;
using namespace senvara::platform;
using namespace flowtest;
using testenv::Backend;

namespace {

class FlowControl : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<FlowEnv>(GetParam());
        // When the database is not ready the flow manager stays null, so the tests of this fixture
        // start with FLOW_REQUIRE.
        if (!env->ready())
            return;
        role = env->Role(QStringLiteral("材料员"));
        zhang = env->User(QStringLiteral("张三"), role);
        li = env->User(QStringLiteral("李四"), role);
        flow = std::make_unique<TFlowControlMan>(&env->context);
        flow->SetDbOp(&env->op);
    }

    // The record ID is derived from the number but differs from it, RK1 giving ID-RK1, so a mix-up
    // of the two fields shows. The flag defaults to 1, the value with which a notice is written.
    TStepInfo Step(const QString &recNo, const QString &next, int sendFlag = 1)
    {
        TStepInfo step;
        step.ProNo = QStringLiteral("P1");
        step.RecID = QStringLiteral("ID-") + recNo;
        step.RecNo = recNo;
        step.RecType = QStringLiteral("材料入库单");
        step.ModID = QStringLiteral("10500");
        step.SendFlag = sendFlag;
        step.NextApprover = next;
        return step;
    }

    // The audit row of a document as the approval dialog leaves it.
    void AuditRow(const QString &recNo, const QString &sender, const QString &next, int complete = 0)
    {
        // The sender is stored as a name and the next approver as a user ID. Both have to match
        // the notice, which keeps its poster by name and its receiver by ID, or the document does
        // not count as waiting.
        env->Exec(QStringLiteral("INSERT INTO tbReceiptAuditInfo (ID, MODID, RECNO, SENDAPPROVER, NEXTAPPROVER, "
                                 "AUDITCOMPLETE) VALUES (?,?,?,?,?,?)"),
                  {NewObjectID(), QStringLiteral("10500"), recNo, sender, next, complete});
    }

    QStringList PendingNumbers()
    {
        QStringList numbers;
        // A load that fails gives a marker and not an empty list, so a test cannot mistake it for
        // a user with nothing waiting.
        if (!flow->LoadPendingMessages())
            return {QStringLiteral("<no result>")};
        TDataSet *ds = flow->PendingMessages();
        for (ds->First(); !ds->Eof(); ds->Next())
            numbers << ds->FieldByName(QStringLiteral("RECNO")).AsString();
        return numbers;
    }

    // The stock ledger's tables as far as the warning reads them, with fixture rows.
    void StockTables()
    {
        // SetUp does not call this, so a test that needs stock must do so before it inserts any
        // rows; one test first checks what happens while the tables are absent.
        env->Exec(QStringLiteral("CREATE TABLE tbProStock (ID VARCHAR(16), PRONO VARCHAR(50), LIBNO VARCHAR(50), "
                                 "RESID VARCHAR(50), QUANTITY DOUBLE PRECISION)"));
        env->Exec(QStringLiteral("CREATE TABLE tbProStockWarning (ID VARCHAR(16), PRONO VARCHAR(50), "
                                 "RESID VARCHAR(50), WARNQTY DOUBLE PRECISION)"));
        env->Exec(QStringLiteral("CREATE TABLE tbProjectInfo (ID VARCHAR(16), PRONO VARCHAR(50), NAME VARCHAR(200), "
                                 "RIGHTS VARCHAR(500))"));
    }
    // One row is the stock of a material in one depot. The ID is new for every call, so the same
    // material can be stored in several depots of a project.
    void Stock(const QString &proNo, const QString &libNo, const QString &resId, double qty)
    {
        env->Exec(QStringLiteral("INSERT INTO tbProStock (ID, PRONO, LIBNO, RESID, QUANTITY) VALUES (?,?,?,?,?)"),
                  {NewObjectID(), proNo, libNo, resId, qty});
    }
    // The level has no depot: it holds for the project as a whole, which is why stock has to be
    // summed over the depots before it is compared.
    void Warning(const QString &proNo, const QString &resId, double qty)
    {
        env->Exec(QStringLiteral("INSERT INTO tbProStockWarning (ID, PRONO, RESID, WARNQTY) VALUES (?,?,?,?)"),
                  {NewObjectID(), proNo, resId, qty});
    }
    // Rights is a list of user names, each ended by a semicolon. An empty list leaves the project
    // open to everyone, as P1 shows below for both users.
    void Project(const QString &proNo, const QString &name, const QString &rights)
    {
        env->Exec(QStringLiteral("INSERT INTO tbProjectInfo (ID, PRONO, NAME, RIGHTS) VALUES (?,?,?,?)"),
                  {NewObjectID(), proNo, name, rights});
    }

    // The flow manager holds pointers into the environment, so it is declared after it and
    // destroyed before it.
    std::unique_ptr<FlowEnv> env;
    std::unique_ptr<TFlowControlMan> flow;
    QString role;
    TSysUser *zhang = nullptr, *li = nullptr;
};

TEST_P(FlowControl, NotificationRowsForTheNextApprover)
{
    FLOW_REQUIRE(*env);
    env->LogIn(zhang);
    EXPECT_FALSE(flow->WriteNextStep(Step(QStringLiteral("RK1"), li->ID, 0))); // send flag 0
    EXPECT_FALSE(flow->WriteNextStep(Step(QStringLiteral("  "), li->ID)));     // no number
    EXPECT_EQ(env->Count(QStringLiteral("tbMessageHint")), 0);
    ASSERT_TRUE(flow->WriteNextStep(Step(QStringLiteral("RK1"), li->ID)));
    std::unique_ptr<TDataSet> row = env->op.OpenQuery(QStringLiteral("SELECT * FROM tbMessageHint"));
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->FieldByName(QStringLiteral("STEPNO")).AsString(), QString());
    EXPECT_EQ(row->FieldByName(QStringLiteral("MSGKIND")).AsInteger(), 1);
    EXPECT_EQ(row->FieldByName(QStringLiteral("NEXTAPPROVER")).AsString(), li->ID);
    // The step carries no poster; the name comes from the user logged in at the time of the call.
    EXPECT_EQ(row->FieldByName(QStringLiteral("OPUSER")).AsString(), QStringLiteral("张三"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("RECTYPE")).AsString(), QStringLiteral("材料入库单"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("PRONO")).AsString(), QStringLiteral("P1"));
    EXPECT_TRUE(row->FieldByName(QStringLiteral("LASTDATE")).AsDateTime().isValid());
}

TEST_P(FlowControl, PendingApprovalsOfTheLoggedInUser)
{
    FLOW_REQUIRE(*env);
    env->LogIn(zhang);
    // A notice waits when the audit row of its document is not complete, still names the poster as
    // sender and still names the receiver as next approver. RK1 meets all three conditions, and
    // the other three documents break one each.
    flow->WriteNextStep(Step(QStringLiteral("RK1"), li->ID)); // waiting for 李四
    AuditRow(QStringLiteral("RK1"), QStringLiteral("张三"), li->ID);
    flow->WriteNextStep(Step(QStringLiteral("RK2"), li->ID)); // complete: no longer waiting
    AuditRow(QStringLiteral("RK2"), QStringLiteral("张三"), li->ID, 1);
    flow->WriteNextStep(Step(QStringLiteral("RK3"), li->ID)); // posted by someone who is no longer the sender
    AuditRow(QStringLiteral("RK3"), QStringLiteral("王五"), li->ID);
    flow->WriteNextStep(Step(QStringLiteral("RK4"), li->ID)); // an old notice: the document went on to 王五
    AuditRow(QStringLiteral("RK4"), QStringLiteral("张三"), QStringLiteral("W5"));
    flow->WriteNextStep(Step(QStringLiteral("RK1"), li->ID)); // a second notice of RK1 the same day: one row

    env->LogIn(li);
    QStringList pending = PendingNumbers();
    // Sorting keeps the check independent of the order in which the query returns its rows.
    std::sort(pending.begin(), pending.end());
    EXPECT_EQ(pending, (QStringList{QStringLiteral("RK1")}));
    EXPECT_TRUE(flow->HasPendingMessages());
    // Ten characters are a date without a time, such as 2024-03-05. With the time kept, the two
    // notices of RK1 could differ and show up as two rows.
    EXPECT_EQ(flow->PendingMessages()->FieldByName(QStringLiteral("LASTDATE")).AsString().size(), 10);

    env->LogIn(zhang);
    // 张三 posted every notice but is the receiver of none, so nothing waits for him.
    EXPECT_FALSE(flow->HasPendingMessages());
    env->LogIn(nullptr);
    // With nobody logged in the load itself reports failure, which is not the same as an empty
    // result.
    EXPECT_FALSE(flow->LoadPendingMessages());
}

// The texts overlap: 甲供材返料归库单 contains 返料归库单 and must still give 11 and not 5, so a search for
// part of the text would have to try the longer one first.
TEST(FlowKinds, KindOfRecType)
{
    const struct {
        const char *text;
        // 0 is both the kind of 材料预算单 and the answer for an unknown or empty text, so a caller
        // cannot tell these apart by the number.
        int kind;
    } cases[] = {
        {"材料预算单", 0},        {"材料申请采购单", 14}, {"材料采购计划单", 1},
        {"甲供材入库单", 8},      {"材料入库单", 2},      {"甲供材退货单", 9},
        {"材料退货单", 3},        {"甲供材出库单", 10},   {"领料出库单", 4},
        {"甲供材返料归库单", 11}, {"返料归库单", 5},      {"材料调出单", 6},
        {"直进直出单", 7},        {"材料损耗单", 12},     {"材料调入单", 13},
        {"新增付款单", 20},       {"材料采购合同单", 0},  {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KindOfRecType(QString::fromUtf8(c.text)), c.kind) << c.text;
}

TEST_P(FlowControl, StockWarningComparesSummedStockWithTheSingleLevel)
{
    FLOW_REQUIRE(*env);
    zhang->Permission = QStringLiteral("100;3701-2;");
    env->LogIn(zhang);
    // Before the stock ledger's tables exist nothing runs.
    EXPECT_FALSE(TFlowControlMan::StockWarningTablesExist(env->op));
    // This refusal does not use up the single run: the same call succeeds further down, once the
    // tables exist.
    EXPECT_FALSE(flow->BeginStockWarning(zhang));

    StockTables();
    Project(QStringLiteral("P1"), QStringLiteral("一号工程"), QString());
    Project(QStringLiteral("P2"), QStringLiteral("二号工程"), QStringLiteral("李四;张三三;"));
    Warning(QStringLiteral("P1"), QStringLiteral("M1"), 10);
    Stock(QStringLiteral("P1"), QStringLiteral("D1"), QStringLiteral("M1"), 6); // 6 + 6 = 12 in two depots:
    Stock(QStringLiteral("P1"), QStringLiteral("D2"), QStringLiteral("M1"), 6); // not below the level 10
    Warning(QStringLiteral("P1"), QStringLiteral("M2"), 5);
    Stock(QStringLiteral("P1"), QStringLiteral("D1"), QStringLiteral("M2"), 2); // 2 + 2 = 4 < 5
    Stock(QStringLiteral("P1"), QStringLiteral("D2"), QStringLiteral("M2"), 2);
    Warning(QStringLiteral("P1"), QStringLiteral("M3"), 5);
    Stock(QStringLiteral("P1"), QStringLiteral("D1"), QStringLiteral("M3"), 5); // at the level: no warning
    // 1 is far below 100, so the browse list alone keeps this row from 张三. It names 张三三, which
    // begins with his name, so names must be compared whole.
    Warning(QStringLiteral("P2"), QStringLiteral("M1"), 100);
    Stock(QStringLiteral("P2"), QStringLiteral("D1"), QStringLiteral("M1"), 1); // a project 张三 may not browse

    const QList<TStockWarning> rows = TFlowControlMan::QueryStockWarnings(env->op, QStringLiteral("张三"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].ResID, QStringLiteral("M2"));
    EXPECT_EQ(rows[0].ProName, QStringLiteral("一号工程"));
    EXPECT_DOUBLE_EQ(rows[0].Quantity, 4);
    EXPECT_DOUBLE_EQ(rows[0].WarnQty, 5);
    // 李四 sees M2 of the open project P1 and also M1 of P2, whose list names him.
    EXPECT_EQ(TFlowControlMan::QueryStockWarnings(env->op, QStringLiteral("李四")).size(), 2);

    // The check runs once, on a connection of its own, and shows its rows with the waiting approvals.
    flow->WriteNextStep(Step(QStringLiteral("RK7"), zhang->ID));
    AuditRow(QStringLiteral("RK7"), QStringLiteral("张三"), zhang->ID);
    ASSERT_TRUE(flow->BeginStockWarning(zhang));
    // The check runs beside the test, so its error, the window and the lists may be looked at only
    // after this wait.
    flow->WaitForStockWarning();
    EXPECT_TRUE(flow->StockWarningError().isEmpty()) << flow->StockWarningError().toStdString();
    TMsgHintForm *window = flow->Window();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(window->tlStock->count(), 1);
    EXPECT_DOUBLE_EQ(window->tlStock->item(0)->number(TMsgHintForm::scQty), 4);
    ASSERT_EQ(window->tlAuditHint->count(), 1);
    EXPECT_EQ(window->tlAuditHint->item(0)->text(TMsgHintForm::hcRecNo), QStringLiteral("RK7"));
    EXPECT_EQ(window->pgcClient->currentWidget(), window->tbStockWaring);
    EXPECT_FALSE(window->pgcClient->isTabVisible(window->pgcClient->indexOf(window->tsMsgHint)));
    // Rights, tables and stock are unchanged, so the refusal comes from the rule that the check
    // runs once.
    EXPECT_FALSE(flow->BeginStockWarning(zhang));
}

TEST_P(FlowControl, StockWarningNeedsTheRightAsAWholeCode)
{
    FLOW_REQUIRE(*env);
    StockTables();
    Project(QStringLiteral("P1"), QStringLiteral("一号工程"), QString());
    Warning(QStringLiteral("P1"), QStringLiteral("M1"), 10);
    // 1 is below the level 10, so a warning is due and the missing right alone holds it back.
    Stock(QStringLiteral("P1"), QStringLiteral("D1"), QStringLiteral("M1"), 1);
    // The right is 3701-2. It is found inside each of the three non-empty lists, and 13701-2; even
    // contains it with its semicolon, so a code has to match at both its start and its end.
    for (const char *rights : {"", "3701-21;", "13701-2;", "100;3701-20;"}) {
        zhang->Permission = QString::fromLatin1(rights);
        env->LogIn(zhang);
        EXPECT_FALSE(flow->BeginStockWarning(zhang)) << rights;
    }
    EXPECT_FALSE(flow->Window()->isVisible());

    // No warning rows: the window stays hidden whatever approvals wait.
    env->Exec(QStringLiteral("DELETE FROM tbProStock"));
    zhang->Permission = QStringLiteral("3701-2;");
    // The four refusals above did not count as the one run either.
    ASSERT_TRUE(flow->BeginStockWarning(zhang));
    flow->WaitForStockWarning();
    EXPECT_FALSE(flow->Window()->isVisible());
}

TEST_P(FlowControl, ADoubleClickOpensTheDocumentOnce)
{
    FLOW_REQUIRE(*env);
    env->LogIn(li);
    flow->WriteNextStep(Step(QStringLiteral("RK1"), li->ID));
    AuditRow(QStringLiteral("RK1"), QStringLiteral("李四"), li->ID);
    // The helper writes 材料入库单, which is kind 2. Changing the row makes the expected kind 8 prove
    // that the type is read from the notice. The change has to come before the load that follows.
    env->Exec(QStringLiteral("UPDATE tbMessageHint SET RECTYPE=?"), {QStringLiteral("甲供材入库单")});
    ASSERT_TRUE(flow->LoadPendingMessages());
    TMsgHintForm *window = flow->Window();
    window->FillAuditHints(flow->PendingMessages());
    window->show();
    ASSERT_EQ(window->tlAuditHint->count(), 1);
    // The handler receives the list and no row, so the focused node tells which notice was meant.
    window->tlAuditHint->setFocusedNode(window->tlAuditHint->item(0));

    // A second double click while the first document is still being opened is refused.
    env->context.onOpen = [&] { flow->OpenMsgHint(TMsgHintRec{}); };
    window->tlAuditHint->OnDblClick(window->tlAuditHint);
    ASSERT_EQ(env->context.opened.size(), 1);
    const TMsgHintRec &hint = env->context.opened[0];
    EXPECT_EQ(hint.ProNo, QStringLiteral("P1"));
    EXPECT_EQ(hint.RecID, QStringLiteral("ID-RK1"));
    EXPECT_EQ(hint.RecNo, QStringLiteral("RK1"));
    EXPECT_EQ(hint.RecKind, 8);
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("请放缓操作，数据正在加载！")));
    EXPECT_FALSE(window->isVisible());
    // The busy mark must be gone once the opening is over, otherwise every later double click
    // would be refused.
    EXPECT_FALSE(flow->Busy());
}

INSTANTIATE_TEST_SUITE_P(Backends, FlowControl, testenv::AllBackends(), testenv::BackendName);

} // namespace
