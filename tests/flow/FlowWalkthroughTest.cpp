// The approval flow's own mechanics behind the workspace's SubmitForAudit: a module without a rule is approved at
// once, and a status write that fails leaves nothing stored. A real document walked through its rule's steps in
// the running program: tests/program/ApprovalFlowTest.cpp.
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

// Registers the flow module for the length of one test and takes its three entries out again, so
// that later tests in the same program start without them. It has to exist before the application
// builder looks up the managers and must go after it.
struct FlowModuleScope {
    FlowModuleScope() { RegisterModule(); }
    ~FlowModuleScope()
    {
        UnregisterWorkspaceManager(TManagerId::ReceiptAudit);
        UnregisterBasicManager(TBasicManagerId::FlowControlMan);
        UnregisterBuilderComponent(TBuilderComponent::SmsMan);
    }
};

// Runs the approval the way a document module does, through the workspace of a started
// application. SetUp stores roles, users, a rule, one document and a project; a test then logs in,
// submits with Audit and reads the status and the flow tables.
class FlowWalkthrough : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        ws = builder.Workspace();
        flow = dynamic_cast<TFlowControlMan *>(builder.FlowControl());
        // The cast gives null if no flow manager was registered or it is of another class;
        // stopping here keeps later failures from hiding that cause.
        ASSERT_TRUE(flow);
        TIntfDbOp &op = *builder.DbOp();

        auto roles = TIoTable::Create<TUserTypeTable>(&op, QStringLiteral("1=0"));
        roles->Open();
        for (const char *name : {"材料员", "项目经理"}) {
            auto *role = roles->NewRecordAs<TUserType>();
            role->Name = QString::fromUtf8(name);
            ASSERT_TRUE(role->Save());
            // IDs are collected in the order of the names: index 0 is the clerk and index 1 the
            // manager, and the users below take their role by the same index.
            roleIds << role->ID;
        }
        auto users = TIoTable::Create<TSysUserTable>(&op, QStringLiteral("1=0"));
        users->Open();
        const QStringList names{QStringLiteral("张三"), QStringLiteral("李四")};
        for (int i = 0; i < 2; ++i) {
            auto *user = users->NewRecordAs<TSysUser>();
            user->SysUserID = QStringLiteral("user%1").arg(i + 1);
            user->SysUserName = names[i];
            // The hash is stored while LogIn types the plain text, so both must build it from the
            // same number: user index 0 belongs to account user1.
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
        // The document starts with status 0, which the confirm step below never writes, so a 0
        // read later means an untouched document. The number RK1 is the key of that update.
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
        // The login dialog is modal and Login returns only after it is answered, so the handler
        // has to be in place before the call.
        TModalHandlerScope modal(
            LoginHandler(QStringLiteral("user%1").arg(user + 1), QStringLiteral("pw-%1").arg(user + 1)));
        ASSERT_TRUE(builder.Login());
        // Someone was already logged in after SetUp, so a successful login alone would not prove
        // that the user really changed.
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
            // The order decides: a returned document gets 3 whatever the other flags say, a
            // finished one 2 and one still under way 1.
            const int status = outcome.Returned ? 3 : outcome.Complete ? 2 : 1;
            // A failed update leaves before the notice is posted, and the false result makes the
            // dialog drop the approval step.
            if (!builder.DbOp()->ExecSQL(QStringLiteral("UPDATE tbTestDoc SET AUDITSTATUS=? WHERE INLIBNO=?"),
                                         {status, outcome.DocNo}))
                return false;
            TStepInfo step;
            step.RecID = outcome.RecID;
            step.RecNo = outcome.DocNo;
            step.RecType = QStringLiteral("材料入库单");
            step.ModID = outcome.ModId;
            step.NextApprover = outcome.NextUser;
            // Only a document that is under way and not finished has someone to notify. For a
            // finished one the flag is 0, and the flow manager writes no row for that.
            step.SendFlag = outcome.InProgress && !outcome.Complete ? 1 : 0;
            ws->PostFlowStep(step);
            return true;
        };
        // SubmitForAudit blocks while a dialog is open, so this handler plays the user. It refers
        // to the arguments of Audit, which stay alive because the call returns before they go.
        TModalHandlerScope modal([&](QDialog &dlg) {
            auto *form = qobject_cast<TReceiptAuditForm *>(&dlg);
            if (!form)
                return dlg.reject();
            // The opinion comes first, because changing it rebuilds the list of approvers and
            // would undo a choice made before.
            form->cbbAuditOpinion->setCurrentText(opinion);
            // A name that is not in the list gives -1, which leaves no approver selected.
            form->cbbNextApprover->setCurrentIndex(form->cbbNextApprover->findText(next));
            form->btnOK->click(); // a read-only dialog stays open and is cancelled
        });
        return ws->SubmitForAudit(rec);
    }

    // The table holds a single document, so the query needs no condition.
    int Status() const
    {
        return builder.DbOp()->QueryValue(QStringLiteral("SELECT AUDITSTATUS FROM tbTestDoc")).toInt();
    }
    // The order of the members matters: registration, message boxes, database and program folder
    // are set up before the builder is made, and they outlive it.
    FlowModuleScope module;
    TScriptedPresenterScope messages;
    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TAppBuilder builder;
    TDocumentMan *ws = nullptr;
    TFlowControlMan *flow = nullptr;
    QStringList roleIds, userIds;
    // The record handed to OpenProject belongs to this table, which is therefore kept beyond
    // SetUp.
    std::unique_ptr<TProjectInfoTable> projects;
};

TEST_P(FlowWalkthrough, AModuleWithoutRuleIsApprovedAtOnce)
{
    enum { Zhang };
    LogIn(Zhang);
    // SetUp stores a rule for 10500 and none for 10700, so there is no step to take and no
    // approver to name.
    ASSERT_TRUE(Audit(QStringLiteral("同意"), QString(), QStringLiteral("10700")));
    EXPECT_EQ(Status(), 2); // the caller's write ran, in a transaction of its own
    // The outcome is complete at once, so the step is posted with flag 0 and leaves no notice.
    EXPECT_EQ(builder.DbOp()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbMessageHint")).toInt(), 0);
    EXPECT_EQ(builder.DbOp()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbReceiptAuditInfo")).toInt(), 0);
}

TEST_P(FlowWalkthrough, AFailedStatusWriteLeavesEverythingAsItWas)
{
    enum { Zhang };
    LogIn(Zhang);
    builder.DbOp()->ExecSQL(QStringLiteral("DROP TABLE tbTestDoc"));
    // INLIBNO stays, so the missing status column is the one reason for the update to fail.
    builder.DbOp()->ExecSQL(QStringLiteral("CREATE TABLE tbTestDoc (ID VARCHAR(16), INLIBNO VARCHAR(50))"));
    // The status column is gone: the update fails, the step is not stored and the dialog stays (cancelled).
    EXPECT_FALSE(Audit(QStringLiteral("同意"), QStringLiteral("李四")));
    EXPECT_EQ(builder.DbOp()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbReceiptAuditInfo")).toInt(), 0);
    // The confirm step never gets as far as posting the notice, so this table stays empty along
    // with the history.
    EXPECT_EQ(builder.DbOp()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbMessageHint")).toInt(), 0);
    EXPECT_TRUE(messages->HasText(QStringLiteral("保存数据失败！")));
}

INSTANTIATE_TEST_SUITE_P(Backends, FlowWalkthrough, testenv::AllBackends(), testenv::BackendName);

} // namespace
