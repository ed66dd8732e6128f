// Approval of real documents through their module's rule, in the running program: a stock-in goes step by step
// through the approval dialog that 审核 opens (each user logged in in turn), its status and who waits for it
// follow every step; a transfer-out is sent as "送审【材料调出单】" and its notification in 工作通知 opens it.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "document/GroupModules.h"
#include "flow/AuditRuleForm.h"
#include "flow/AuditTables.h"
#include "flow/FlowControlMan.h"
#include "flow/MsgHintForm.h"
#include "flow/ReceiptAuditForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/DataSet.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "stock/count/WarningTables.h"
#include "toolkit/DocRoutines.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace senvara;
using namespace programtest;

namespace {

enum { Zhang, Li };
const QString kAccounts[] = {QStringLiteral("user1"), QStringLiteral("user2")};
const QString kNames[] = {QStringLiteral("张三"), QStringLiteral("李四")};
const QString kRoles[] = {QStringLiteral("材料员"), QStringLiteral("项目经理")};

// A module's document sent for approval: its rule's module id and name, the dialog's title, the notification's kind.
struct StepCase {
    TDocModule module;
    const char *modId, *rule, *title, *recType;
    bool opened; // the manager opens it from 工作通知
};

class ApprovalFlow : public testenv::ProgramFixture {
protected:
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        TestProgram &p = app();
        // the clerk and the project manager, each in a role of their own, both named by the project
        const QString rights = ClerkRights(p) + QStringLiteral("3701-2;");
        for (int u : {Zhang, Li}) {
            ASSERT_FALSE(p.AddUser(kAccounts[u], kNames[u], rights, kRoles[u]).isEmpty());
            roles << p.Value(QStringLiteral("SELECT SYSUSERTYPEID FROM tbSysUser WHERE SYSUSERID=?"), {kAccounts[u]})
                         .toString();
        }
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                   {QStringLiteral("张三;李四;"), Seed::ProNo}));
        // the clerk opens the project again: its browse list names the approvers now
        ASSERT_TRUE(p.LogInAs(kAccounts[Zhang]));
        ASSERT_TRUE(p.OpenProject(Seed::ProName));
    }

    // The rule of a module: steps of (role, return step).
    void StoreRule(const QString &modId, const QString &name, const QList<std::pair<int, int>> &steps)
    {
        auto rules = db::TIoTable::Create<flow::TReceiptAuditRuleTable>(&app().Db(), QStringLiteral("1=0"));
        rules->Open();
        auto *rule = rules->NewRecordAs<flow::TReceiptAuditRule>();
        rule->ModID = modId;
        rule->Name = name;
        int n = 0;
        for (const auto &[user, returnTo] : steps) {
            flow::TFlowInfoItem *step = rule->Steps().Add();
            step->StepNo = QString::number(++n);
            step->RoleID = roles[user];
            step->ReturnNo = QString::number(returnTo);
            step->StepLabel = kRoles[user];
        }
        ASSERT_TRUE(rule->Save());
    }

    // The rule of a module set in "审批流程" as its user sets it: the module chosen in the list, a step added for
    // each (role, return step), its role chosen from the roles and its return step typed, then saved.
    void EditRule(const QString &moduleName, const QList<std::pair<int, int>> &steps)
    {
        TestProgram &p = app();
        bool shown = false;
        p.AnswerNext<flow::TAuditRuleForm>([&](flow::TAuditRuleForm &dlg) {
            shown = true;
            ASSERT_TRUE(TestProgram::ClickRow(dlg.tlReceiptListView, moduleName));
            for (int i = 0; i < steps.size(); ++i) {
                ASSERT_TRUE(p.Click(&dlg, QStringLiteral("增加")));
                ASSERT_TRUE(p.TypeCell(dlg.tlAuditFlowList, i, QStringLiteral("审批角色"), kRoles[steps[i].first],
                                       Qt::Key_Tab));
                ASSERT_TRUE(
                    p.TypeCell(dlg.tlAuditFlowList, i, QStringLiteral("回退顺序"), QString::number(steps[i].second)));
            }
            ASSERT_TRUE(p.Click(&dlg, QStringLiteral("保存")));
        });
        ASSERT_TRUE(p.RunMain(QStringLiteral("审批流程")));
        ASSERT_TRUE(shown);
        ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功!"))) << p.MessageTexts().join('|').toStdString();
    }

    // 审核 of the shown document: the approval dialog answered with the opinion and the next approver; the
    // dialog's title.
    QString Audit(QWidget *form, const QString &opinion, const QString &next)
    {
        QString title;
        app().AnswerNext<flow::TReceiptAuditForm>([&](flow::TReceiptAuditForm &dlg) {
            title = dlg.lblTitle->text();
            TestProgram::Choose(dlg.cbbAuditOpinion, opinion);
            TestProgram::Choose(dlg.cbbNextApprover, next);
            TestProgram::Press(dlg.btnOK);
        });
        app().Click(form, QStringLiteral("audit")); // its caption shows the state ("审核中" ...)
        return title;
    }

    // The documents the notifications of the logged-in user list as waiting for them.
    QStringList Waiting()
    {
        auto *flow = dynamic_cast<flow::TFlowControlMan *>(app().Builder().FlowControl());
        QStringList numbers;
        if (flow && flow->LoadPendingMessages())
            for (flow->PendingMessages()->First(); !flow->PendingMessages()->Eof(); flow->PendingMessages()->Next())
                numbers << flow->PendingMessages()->FieldByName(QStringLiteral("RECNO")).AsString();
        return numbers;
    }

    // The manager's next start: the stock warning after the login shows 工作通知 with what waits for him (a
    // warning level above the project's stock makes it come up); the document's row double-clicked opens it in
    // the tab.
    void OpenFromNotification(const QString &number, const QString &tab)
    {
        TestProgram &p = app();
        if (!warned) {
            auto warnings = db::TIoTable::Create<count::TProStockWarningTable>(&p.Db(), QStringLiteral("1=0"));
            warnings->Open();
            auto *level = warnings->NewRecordAs<count::TProStockWarning>();
            level->ProNo = Seed::ProNo;
            level->ResID = p.MaterialId(Seed::Rebar);
            level->WarnQty = 100;
            ASSERT_TRUE(level->Save());
            warned = true;
        }
        p.Builder().TabHost()->CloseAll();
        ASSERT_TRUE(p.LogInAs(kAccounts[Li]));
        p.Builder().RunCommand(QStringLiteral("AfterLogin"));
        flow::TMsgHintForm *window = nullptr;
        TestProgram::ProcessEventsUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *hints = qobject_cast<flow::TMsgHintForm *>(w); hints && hints->isVisible())
                    window = hints;
            return window != nullptr;
        });
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(TestProgram::DoubleClickRow(window->tlAuditHintView, number));
        ASSERT_TRUE(p.Builder().TabHost());
        EXPECT_EQ(p.Builder().TabHost()->GetActiveTitle(), tab);
        auto *opened = qobject_cast<document::TDocModuleForm *>(p.TabForm(tab));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->DocNo(), number);
        window->close();
    }

    // The module's rule of two steps; the clerk enters a document (after some rebar received: the manager's stock
    // warning at his login shows 工作通知), sends it to the manager, and the manager opens it from the notification.
    void SendAndOpen(const StepCase &c);

    QStringList roles;
    bool warned = false;
};

TEST_P(ApprovalFlow, AStockInThroughItsRuleToTheEnd)
{
    TestProgram &p = app();
    // three steps, set in the rule editor: the clerk sends, the manager approves twice; his disagreement at the
    // second step returns it to the clerk
    EditRule(QStringLiteral("材料入库单"), {{Zhang, 0}, {Li, 1}, {Li, 0}});
    const auto stored =
        p.Rows(QStringLiteral("SELECT COUNT(*) FROM tbReceiptAuditRule WHERE MODID=?"), {QStringLiteral("10500")});
    ASSERT_EQ(stored.value(0).value(0).toInt(), 1);
    ASSERT_TRUE(p.LogInAs(kAccounts[Zhang]));
    const QString number = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"));
    ASSERT_FALSE(number.isEmpty());
    const auto status = [&] {
        return p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbInLib WHERE INLIBNO=?"), {number}).toInt();
    };
    const auto form = [&] {
        p.OpenTabWidget(QStringLiteral("材料入库"));
        QWidget *f = p.TabForm(QStringLiteral("材料入库"));
        EXPECT_TRUE(ShowDocument(p, f, number));
        return f;
    };

    // not the first step's role: the dialog is read-only (no opinion to choose, no 确定), the user closes it and
    // nothing changes
    ASSERT_TRUE(p.LogInAs(kAccounts[Li]));
    bool readOnly = false;
    p.AnswerNext<flow::TReceiptAuditForm>([&](flow::TReceiptAuditForm &dlg) {
        readOnly = !dlg.cbbAuditOpinion->isEnabled() && !dlg.btnOK->isEnabled();
        dlg.reject();
    });
    p.Click(form(), QStringLiteral("audit"));
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(status(), 0);

    const struct {
        int user;
        const char *opinion;
        int next;
        int status;
        int waiting; // who the document waits for afterwards, -1: nobody
    } walk[] = {
        {Zhang, "同意", Li, 1, Li},      // sent
        {Li, "同意", Li, 1, Li},         // approved at step 2; step 3 is the manager's again
        {Li, "不同意", Zhang, 3, Zhang}, // returned to the clerk
        {Zhang, "同意", Li, 1, Li},      // sent again
        {Li, "同意", Li, 2, -1},         // approved to the end
    };
    for (const auto &step : walk) {
        SCOPED_TRACE(step.opinion);
        ASSERT_TRUE(p.LogInAs(kAccounts[step.user]));
        EXPECT_EQ(Audit(form(), QString::fromUtf8(step.opinion), kNames[step.next]),
                  QStringLiteral("送审【材料入库单】"));
        EXPECT_EQ(status(), step.status);
        for (int user : {Zhang, Li}) {
            ASSERT_TRUE(p.LogInAs(kAccounts[user]));
            EXPECT_EQ(Waiting().contains(number), user == step.waiting) << kNames[user].toStdString();
        }
        EXPECT_TRUE(p.LedgerConsistent());
    }
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 10);
    // the history as the prints read it
    EXPECT_EQ(toolkit::GetAuditInfoText(QStringLiteral("10500"), number, &p.Db()),
              QStringLiteral("材料员:张三　　项目经理:李四　　项目经理:李四　　材料员:张三　　项目经理:李四"));

    // an approved document is approved: 审核 opens no approval dialog and changes nothing any more
    ASSERT_TRUE(p.LogInAs(kAccounts[Li]));
    QWidget *f = form();
    const qsizetype dialogs = p.DialogsSeen().size();
    ASSERT_TRUE(p.Click(f, QStringLiteral("audit")));
    EXPECT_EQ(p.DialogsSeen().size(), dialogs) << p.DialogsSeen().join('|').toStdString();
    EXPECT_EQ(status(), 2);
    // 反审核 takes the history and the notifications away: the document starts again at the first step
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(f, QStringLiteral("反审核")));
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbReceiptAuditInfo WHERE RECNO=?"), {number}).toInt(), 0);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbMessageHint WHERE RECNO=?"), {number}).toInt(), 0);
    EXPECT_TRUE(p.LedgerConsistent());
}

TEST_P(ApprovalFlow, ATransferOutIsSentAsItselfAndItsNotificationOpensIt)
{
    TestProgram &p = app();
    StoreRule(QStringLiteral("10900"), QStringLiteral("材料调出单"), {{Zhang, 0}, {Li, 0}});
    ASSERT_TRUE(p.LogInAs(kAccounts[Zhang]));
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10")).isEmpty());
    const QString number = EnterDocument(p, Walk(TDocModule::TransferOut), Seed::Rebar, QStringLiteral("4"));
    ASSERT_FALSE(number.isEmpty());
    QWidget *form = p.TabForm(QStringLiteral("材料调拨出库"));
    EXPECT_EQ(Audit(form, QStringLiteral("同意"), kNames[Li]), QStringLiteral("送审【材料调出单】"));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbAllocation WHERE ALLOCATIONNO=?"), {number}).toInt(),
              1);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT RECTYPE FROM tbMessageHint WHERE RECNO=?"), {number}).toString(),
              QStringLiteral("材料调出单"));

    // the document opens in the transfer-out tab
    OpenFromNotification(number, QStringLiteral("材料调拨出库"));
}

// A budget plan is sent under its module's title but waits as "预算计划单"; a count waits as "材料盘点单" and its
// notification opens it in the count's tab.
TEST_P(ApprovalFlow, ABudgetPlanWaitsAsABudgetPlan)
{
    SendAndOpen({TDocModule::BudgetPlan, "10100", "材料预算单", "送审【材料预算】", "预算计划单", false});
}

TEST_P(ApprovalFlow, ACountWaitsAsACountAndItsNotificationOpensIt)
{
    SendAndOpen({TDocModule::StockCount, "11700", "材料盘点单", "送审【材料盘点单】", "材料盘点单", true});
}

// The lease group documents are sent, and wait, under their own names.
TEST_P(ApprovalFlow, TheLeaseGroupDocumentsAreSentUnderTheirOwnNames)
{
    const StepCase cases[] = {
        {document::kLeaseStop, "BT100", "材料报停单", "送审【材料报停单】", "材料报停单", false},
        {document::kLeaseOtherFee, "ZLFY100", "材料租赁其他费用", "送审【材料租赁其他费用】", "材料租赁其他费用",
         false},
        {document::kDepreciation, "ZJ100", "折旧单据", "送审【折旧单据】", "折旧单据", false},
        {document::kToolBorrow, "JY100", "工具借用单", "送审【工具借用单】", "工具借用单", false}};
    for (const StepCase &c : cases) {
        SCOPED_TRACE(c.title);
        SendAndOpen(c);
    }
}

void ApprovalFlow::SendAndOpen(const StepCase &c)
{
    TestProgram &p = app();
    StoreRule(QString::fromLatin1(c.modId), QString::fromUtf8(c.rule), {{Zhang, 0}, {Li, 0}});
    ASSERT_TRUE(p.LogInAs(kAccounts[Zhang]));
    const WalkModule &m = Walk(c.module);
    if (m.before)
        m.before(p);
    else
        ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10")).isEmpty());
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("4"));
    ASSERT_FALSE(number.isEmpty());
    const QString tab = QString::fromUtf8(m.tab);
    EXPECT_EQ(Audit(p.TabForm(tab), QStringLiteral("同意"), kNames[Li]), QString::fromUtf8(c.title));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT RECTYPE FROM tbMessageHint WHERE RECNO=?"), {number}).toString(),
              QString::fromUtf8(c.recType));
    if (c.opened)
        OpenFromNotification(number, tab);
}

INSTANTIATE_TEST_SUITE_P(Backends, ApprovalFlow, testenv::AllBackends(), testenv::BackendName);

} // namespace
