/*
 * Drives the approval dialog through its own widgets against a real database and checks what it
 * shows, what it stores and when it closes. The fixture stores two roles, two users and a two-step
 * rule, then connects the form to a manager working on that database. A test builds a request,
 * loads it into the form, sets opinion, approver and remark, and clicks OK. The outcome is read
 * from three places: the form's result, the recorded message boxes and the rows of
 * tbReceiptAuditInfo.
 */
#include "flow/FlowFixture.h"
#include "flow/ReceiptAuditForm.h"
#include "platform/grid/TreeList.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::flow;
using namespace senvara::organisation;
using namespace senvara::platform;
using senvara::toolkit::TRecAuditRec;
using namespace flowtest;
using testenv::Backend;

namespace {

class AuditDialog : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<FlowEnv>(GetParam());
        // Without a database the manager and the users stay null, so a test has to begin with
        // FLOW_REQUIRE before it touches them.
        if (!env->ready())
            return;
        clerk = env->Role(QStringLiteral("材料员"));
        manager = env->Role(QStringLiteral("项目经理"));
        zhang = env->User(QStringLiteral("张三"), clerk);
        li = env->User(QStringLiteral("李四"), manager);
        // The third value is the return step: "0" matches no step, so the clerk has nowhere to
        // send a document back to, while the manager returns it to step 1.
        env->Rule(QStringLiteral("10500"), QStringLiteral("材料入库单"),
                  {{"1", clerk, "0", "材料员"}, {"2", manager, "1", "项目经理"}});
        man = std::make_unique<TReceiptAuditMan>(&env->context, &env->op);
        form.SetAuditMan(man.get());
    }

    // Also logs the user in, so that the submitter in the record and the user of the context
    // agree. Module and number are fixed, so a second request continues the same document's
    // approval.
    TRecAuditRec Request(TSysUser *user)
    {
        env->LogIn(user);
        TRecAuditRec rec;
        rec.ModId = QStringLiteral("10500");
        rec.DocNo = QStringLiteral("RK1");
        rec.Title = QStringLiteral("送审【材料入库单】");
        rec.SubmitUser = user->SysUserName;
        rec.SubmitRole = user->SysUserTypeID;
        return rec;
    }

    // Members are destroyed in reverse order: the form goes before the manager it was given, and
    // the manager before the environment whose context and connection it uses.
    std::unique_ptr<FlowEnv> env;
    std::unique_ptr<TReceiptAuditMan> man;
    TReceiptAuditForm form;
    QString clerk, manager;
    TSysUser *zhang = nullptr, *li = nullptr;
};

TEST_P(AuditDialog, ClosesWithOkOnlyAfterTheStepIsStored)
{
    FLOW_REQUIRE(*env);
    TRecAuditRec rec = Request(zhang);
    ASSERT_TRUE(form.LoadAudit(rec));
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("单据送审"));
    EXPECT_EQ(form.lblTitle->text(), QStringLiteral("送审【材料入库单】"));
    EXPECT_EQ(form.lblFlowHint->text(), QStringLiteral("审批流程：材料员->项目经理->结束"));
    EXPECT_EQ(form.edtAuditRecNo->text(), QStringLiteral("RK1"));
    EXPECT_EQ(form.edtSendApprover->text(), QStringLiteral("张三"));
    EXPECT_FALSE(form.edtAuditRecNo->isEnabled());
    EXPECT_EQ(form.cbbAuditOpinion->currentText(), QStringLiteral("同意"));
    EXPECT_EQ(form.cbbNextApprover->currentText(), QStringLiteral("李四"));

    // Disagreeing at the first step offers nobody; agreeing again offers the manager.
    form.cbbAuditOpinion->setCurrentIndex(1);
    // The candidates are rebuilt when the opinion changes. Step 1 has return number 0, hence no
    // one; agreeing leads to step 2, whose role has 李四 as its single user.
    EXPECT_EQ(form.cbbNextApprover->count(), 0);
    form.cbbAuditOpinion->setCurrentIndex(0);
    EXPECT_EQ(form.cbbNextApprover->count(), 1);

    // Nothing chosen, a name that is no candidate: the dialog stays and nothing is stored.
    form.cbbNextApprover->setEditText(QString());
    form.btnOK->click();
    EXPECT_EQ(env->messages->Last().text(), QStringLiteral("请选择下一步审核人！"));
    // Typing changes the edit text but not the list, so index 0 still brings 李四 back further down.
    form.cbbNextApprover->setEditText(QStringLiteral("王五"));
    form.btnOK->click();
    EXPECT_TRUE(env->messages->Last().text().startsWith(QStringLiteral("下一步审核人必须是列表中的人员")));
    EXPECT_TRUE(form.isVisible());

    // The caller's write fails: the dialog stays open with the error, nothing is stored.
    form.cbbNextApprover->setCurrentIndex(0);
    form.memRemark->setPlainText(QStringLiteral("请尽快审核"));
    bool statusWritten = false;
    form.SetStoreHook([&](const TRecAuditRec &) { return false; });
    form.btnOK->click();
    EXPECT_TRUE(form.isVisible());
    // 0 is also the value of QDialog::Rejected, so it is the visibility check that proves the
    // dialog was not closed.
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(env->Count(QStringLiteral("tbReceiptAuditInfo")), 0);
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("保存数据失败！")));

    // A write the database refuses: the dialog stays open and says so in the request's words.
    form.SetStoreHook([](const TRecAuditRec &) -> bool { throw EDatabaseError(QStringLiteral("refused")); });
    form.btnOK->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(env->Count(QStringLiteral("tbReceiptAuditInfo")), 0);
    EXPECT_EQ(env->messages->Last().text(), QStringLiteral("审批回写异常，请重新操作!"));

    // The outcome handed to the hook describes the document after this step: step 1 of 2 is done,
    // so it is in progress and not complete. The flag starts false and turns true only if this
    // hook runs with that outcome.
    form.SetStoreHook([&](const TRecAuditRec &outcome) {
        statusWritten = outcome.InProgress && !outcome.Complete;
        return true;
    });
    form.btnOK->click();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_TRUE(statusWritten);
    EXPECT_EQ(form.GetNextApprover().ID, li->ID);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT REMARK FROM tbReceiptAuditInfo")).toString(),
              QStringLiteral("请尽快审核"));
    // The send-message button queues nothing.
    EXPECT_TRUE(env->context.messages.isEmpty());
}

TEST_P(AuditDialog, ReadOnlyForAnyoneElseWithTheHistoryShown)
{
    FLOW_REQUIRE(*env);
    TRecAuditRec first = Request(zhang);
    ASSERT_TRUE(form.LoadAudit(first));
    form.memRemark->setPlainText(QStringLiteral("第一步"));
    // No approver is picked here: loading has already preselected the one candidate, so OK goes
    // through.
    form.btnOK->click();
    ASSERT_EQ(form.result(), int(QDialog::Accepted));

    // The clerk again: not the acting role any more; the dialog shows the stored step and only cancels.
    TRecAuditRec again = Request(zhang);
    ASSERT_TRUE(form.LoadAudit(again));
    EXPECT_FALSE(form.btnOK->isEnabled());
    EXPECT_FALSE(form.cbbAuditOpinion->isEnabled());
    EXPECT_TRUE(form.btnCancel->isEnabled());
    EXPECT_EQ(form.cbbNextApprover->currentText(), QStringLiteral("李四")); // shown by name
    EXPECT_EQ(form.memRemark->toPlainText(), QStringLiteral("第一步"));
    ASSERT_EQ(form.tlAuditList->count(), 1);
    // Columns 0, 2 and 4 show the sender, the state and the remark of the stored entry.
    EXPECT_EQ(form.tlAuditList->item(0)->text(0), QStringLiteral("张三"));
    EXPECT_EQ(form.tlAuditList->item(0)->text(2), QStringLiteral("送审"));
    EXPECT_EQ(form.tlAuditList->item(0)->text(4), QStringLiteral("第一步"));

    // The manager acts; at the last step nobody follows and OK takes an empty next approver.
    TRecAuditRec second = Request(li);
    // The same form is loaded a third time, so loading must also enable again what the read-only
    // view had disabled.
    ASSERT_TRUE(form.LoadAudit(second));
    EXPECT_TRUE(form.btnOK->isEnabled());
    EXPECT_EQ(form.cbbNextApprover->count(), 0);
    form.btnOK->click();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    // Completed and Returned are separate answers; agreeing at the last step sets the first and
    // leaves the second false.
    EXPECT_TRUE(form.Completed());
    EXPECT_FALSE(form.Returned());
}

INSTANTIATE_TEST_SUITE_P(Backends, AuditDialog, testenv::AllBackends(), testenv::BackendName);

} // namespace
