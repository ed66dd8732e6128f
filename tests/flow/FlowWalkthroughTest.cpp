// The approval flow in the program: a document's 审核 goes through the workspace's SubmitForAudit to the real
// dialog, its status and notification are written with the step, and each user sees what waits for them.
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/PasswordHash.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "flow/AuditTables.h"
#include "flow/FlowControlMan.h"
#include "flow/FlowModule.h"
#include "flow/ReceiptAuditForm.h"
#include "shell/ShellRegistry.h"
#include "shell/ShellTestSupport.h"
#include "toolkit/DocRoutines.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::flow;
using namespace senvara::organisation;
using namespace senvara::platform;
using namespace senvara::shell;
using senvara::toolkit::TRecAuditRec;
using namespace shelltest;
using testenv::Backend;

namespace {

struct FlowModuleScope {
    FlowModuleScope() { RegisterModule(); }
    ~FlowModuleScope()
    {
        UnregisterWorkspaceManager(TManagerId::ReceiptAudit);
        UnregisterBasicManager(TBasicManagerId::FlowControlMan);
        UnregisterBuilderComponent(TBuilderComponent::SmsMan);
    }
};

class FlowWalkthrough : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        ws = builder.Workspace();
        flow = dynamic_cast<TFlowControlMan *>(builder.FlowControl());
        ASSERT_TRUE(flow);
        TIntfDbOp &op = *builder.DbOp();

        auto roles = TIoTable::Create<TUserTypeTable>(&op, QStringLiteral("1=0"));
        roles->Open();
        for (const char *name : {"材料员", "项目经理"}) {
            auto *role = roles->NewRecordAs<TUserType>();
            role->Name = QString::fromUtf8(name);
            ASSERT_TRUE(role->Save());
            roleIds << role->ID;
        }
        auto users = TIoTable::Create<TSysUserTable>(&op, QStringLiteral("1=0"));
        users->Open();
        const QStringList names{QStringLiteral("张三"), QStringLiteral("李四")};
        for (int i = 0; i < 2; ++i) {
            auto *user = users->NewRecordAs<TSysUser>();
            user->SysUserID = QStringLiteral("user%1").arg(i + 1);
            user->SysUserName = names[i];
            user->SysPassWord = HashPassword(QStringLiteral("pw-%1").arg(i + 1));
            user->SysUserTypeID = roleIds[i];
            ASSERT_TRUE(user->Save());
            userIds << user->ID;
        }
        // Three steps: the clerk sends, the manager approves twice; a disagreement of the manager returns the
        // document to the clerk (the one return step).
        auto rules = TIoTable::Create<TReceiptAuditRuleTable>(&op, QStringLiteral("1=0"));
        rules->Open();
        auto *rule = rules->NewRecordAs<TReceiptAuditRule>();
        rule->ModID = QStringLiteral("10500");
        rule->Name = QStringLiteral("材料入库单");
        const QList<QStringList> steps{
            {"1", roleIds[0], "0", "材料员"}, {"2", roleIds[1], "1", "项目经理"}, {"3", roleIds[1], "0", "项目经理"}};
        for (const QStringList &s : steps) {
            TFlowInfoItem *step = rule->Steps().Add();
            step->StepNo = s[0];
            step->RoleID = s[1];
            step->ReturnNo = s[2];
            step->StepLabel = s[3];
        }
        ASSERT_TRUE(rule->Save());

        op.ExecSQL(QStringLiteral("CREATE TABLE tbTestDoc (ID VARCHAR(16), INLIBNO VARCHAR(50), AUDITSTATUS INTEGER)"));
        op.ExecSQL(QStringLiteral("INSERT INTO tbTestDoc VALUES ('D1', 'RK1', 0)"));
        projects = TIoTable::Create<TProjectInfoTable>(&op);
        projects->Open();
        auto *p = projects->NewRecordAs<TProjectInfo>();
        p->ProNo = QStringLiteral("P1");
        p->Name = QStringLiteral("一号楼");
        p->ParentID = QStringLiteral("-1");
        p->Rights = QStringLiteral("张三;李四;");
        ASSERT_TRUE(p->Save());
        ASSERT_TRUE(ws->OpenProject(TOpenRequester::ProjectList, p));
    }

    void LogIn(int user)
    {
        TModalHandlerScope modal(
            LoginHandler(QStringLiteral("user%1").arg(user + 1), QStringLiteral("pw-%1").arg(user + 1)));
        ASSERT_TRUE(builder.Login());
        ASSERT_EQ(builder.User()->ID, userIds[user]);
    }

    // The stock-in manager's 审核 as every document module does it: the status and the notification go into
    // the transaction of the approval step.
    bool Audit(const QString &opinion, const QString &next, const QString &modId = QStringLiteral("10500"))
    {
        TRecAuditRec rec;
        rec.ModId = modId;
        rec.RecID = QStringLiteral("D1");
        rec.DocNo = QStringLiteral("RK1");
        rec.Title = QStringLiteral("送审【材料入库单】");
        rec.OnConfirm = [this](const TRecAuditRec &outcome) {
            const int status = outcome.Returned ? 3 : outcome.Complete ? 2 : 1;
            if (!builder.DbOp()->ExecSQL(QStringLiteral("UPDATE tbTestDoc SET AUDITSTATUS=? WHERE INLIBNO=?"),
                                         {status, outcome.DocNo}))
                return false;
            TStepInfo step;
            step.RecID = outcome.RecID;
            step.RecNo = outcome.DocNo;
            step.RecType = QStringLiteral("材料入库单");
            step.ModID = outcome.ModId;
            step.NextApprover = outcome.NextUser;
            step.SendFlag = outcome.InProgress && !outcome.Complete ? 1 : 0;
            ws->PostFlowStep(step);
            return true;
        };
        TModalHandlerScope modal([&](QDialog &dlg) {
            auto *form = qobject_cast<TReceiptAuditForm *>(&dlg);
            if (!form)
                return dlg.reject();
            form->cbbAuditOpinion->setCurrentText(opinion);
            form->cbbNextApprover->setCurrentIndex(form->cbbNextApprover->findText(next));
            form->btnOK->click(); // a read-only dialog stays open and is cancelled
        });
        return ws->SubmitForAudit(rec);
    }

    int Status() const
    {
        return builder.DbOp()->QueryValue(QStringLiteral("SELECT AUDITSTATUS FROM tbTestDoc")).toInt();
    }
    // The documents waiting for each user, as the notification window lists them.
    QStringList Waiting(int user)
    {
        LogIn(user);
        QStringList numbers;
        if (flow->LoadPendingMessages())
            for (flow->PendingMessages()->First(); !flow->PendingMessages()->Eof(); flow->PendingMessages()->Next())
                numbers << flow->PendingMessages()->FieldByName(QStringLiteral("RECNO")).AsString();
        return numbers;
    }

    FlowModuleScope module;
    TScriptedPresenterScope messages;
    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TAppBuilder builder;
    TDocumentMan *ws = nullptr;
    TFlowControlMan *flow = nullptr;
    QStringList roleIds, userIds;
    std::unique_ptr<TProjectInfoTable> projects;
};

TEST_P(FlowWalkthrough, SubmitApproveReturnApproveToTheEnd)
{
    const QStringList rk1{QStringLiteral("RK1")};
    enum { Zhang, Li };

    LogIn(Li); // not the first step's role: read-only, nothing changes
    EXPECT_FALSE(Audit(QStringLiteral("同意"), QStringLiteral("李四")));
    EXPECT_EQ(Status(), 0);

    // Each step: who acts, the opinion, the next approver chosen, then the status and who waits. The last step:
    // the history holds as many entries as the rule has steps and the last step's role agrees, so the approval
    // is complete (the manager's role also stands in step 3, so he is still offered as next approver).
    const struct {
        int user;
        const char *opinion;
        const char *next;
        int status;
        int waiting; // the user the document waits for, -1: nobody
    } walk[] = {
        {Zhang, "同意", "李四", 1, Li},   // submitted
        {Li, "同意", "李四", 1, Li},      // approved at step 2, step 3 is the manager's again
        {Li, "不同意", "张三", 3, Zhang}, // returned to the clerk
        {Zhang, "同意", "李四", 1, Li},   // sent again
        {Li, "同意", "李四", 2, -1},      // approved to the end
    };
    for (const auto &step : walk) {
        LogIn(step.user);
        ASSERT_TRUE(Audit(QString::fromUtf8(step.opinion), QString::fromUtf8(step.next))) << step.opinion;
        EXPECT_EQ(Status(), step.status) << step.opinion;
        for (int user : {Zhang, Li})
            EXPECT_EQ(Waiting(user), user == step.waiting ? rk1 : QStringList()) << step.opinion << " " << user;
    }

    // The history as the prints read it; the log has one audit entry per confirmed step.
    TIntfDbOp *op = builder.DbOp();
    EXPECT_EQ(senvara::toolkit::GetAuditInfoText(QStringLiteral("10500"), QStringLiteral("RK1"), op),
              QStringLiteral("材料员:张三　　项目经理:李四　　项目经理:李四　　材料员:张三　　项目经理:李四"));
    EXPECT_EQ(op->QueryValue(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO='RK1'")).toInt(), 5);

    // An approved document opens read-only: a new submission changes nothing.
    EXPECT_FALSE(Audit(QStringLiteral("同意"), QString()));
    EXPECT_EQ(Status(), 2);

    // Un-audit removes the history and the notifications: the document starts again at the first step.
    EXPECT_TRUE(ws->ResetAuditInfo(QStringLiteral("RK1")));
    EXPECT_EQ(op->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbReceiptAuditInfo")).toInt(), 0);
    EXPECT_EQ(op->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbMessageHint")).toInt(), 0);
}

TEST_P(FlowWalkthrough, AModuleWithoutRuleIsApprovedAtOnce)
{
    enum { Zhang };
    LogIn(Zhang);
    ASSERT_TRUE(Audit(QStringLiteral("同意"), QString(), QStringLiteral("10700")));
    EXPECT_EQ(Status(), 2); // the caller's write ran, in a transaction of its own
    EXPECT_EQ(builder.DbOp()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbMessageHint")).toInt(), 0);
    EXPECT_EQ(builder.DbOp()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbReceiptAuditInfo")).toInt(), 0);
}

TEST_P(FlowWalkthrough, AFailedStatusWriteLeavesEverythingAsItWas)
{
    enum { Zhang };
    LogIn(Zhang);
    builder.DbOp()->ExecSQL(QStringLiteral("DROP TABLE tbTestDoc"));
    builder.DbOp()->ExecSQL(QStringLiteral("CREATE TABLE tbTestDoc (ID VARCHAR(16), INLIBNO VARCHAR(50))"));
    // The status column is gone: the update fails, the step is not stored and the dialog stays (cancelled).
    EXPECT_FALSE(Audit(QStringLiteral("同意"), QStringLiteral("李四")));
    EXPECT_EQ(builder.DbOp()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbReceiptAuditInfo")).toInt(), 0);
    EXPECT_EQ(builder.DbOp()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbMessageHint")).toInt(), 0);
    EXPECT_TRUE(messages->HasText(QStringLiteral("保存数据失败！")));
}

INSTANTIATE_TEST_SUITE_P(Backends, FlowWalkthrough, testenv::AllBackends(), testenv::BackendName);

} // namespace
