/*
 * Takes approval sessions for stock documents through their whole life on the test backends: a
 * request is built for a user, loaded into a session, confirmed with an opinion and checked again
 * in the stored row. Load comes before Confirm, because it settles who may act and which
 * candidates are offered, and it writes the document's state back into the request. The steps of
 * one document share nothing but the database and the logged-in user, so every new session has to
 * find its place from the stored history.
 */
#include "flow/FlowFixture.h"
#include "flow/ReceiptAuditMan.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::flow;
using namespace senvara::organisation;
using namespace senvara::platform;
using senvara::toolkit::TRecAuditRec;
using namespace flowtest;
using testenv::Backend;

namespace {

// Gives each test its own environment with three roles, one user in each, and a three-step rule
// for module 10500. When the backend is not ready, SetUp stops early and man and the users stay
// null, which is why the tests put FLOW_REQUIRE before anything else.
class ReceiptAudit : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<FlowEnv>(GetParam());
        if (!env->ready())
            return;
        clerk = env->Role(QStringLiteral("材料员"), 1);
        manager = env->Role(QStringLiteral("项目经理"), 2);
        boss = env->Role(QStringLiteral("总经理"), 3);
        zhang = env->User(QStringLiteral("张三"), clerk);
        li = env->User(QStringLiteral("李四"), manager);
        wang = env->User(QStringLiteral("王五"), boss);
        // The third value of a step is the step a disagreement goes back to: step 3 returns to 2
        // and step 2 to 1. The "0" of the first step names no step, so nobody is offered there
        // after a disagreement.
        env->Rule(QStringLiteral("10500"), QStringLiteral("材料入库单"),
                  {{"1", clerk, "0", "材料员"}, {"2", manager, "1", "项目经理"}, {"3", boss, "2", "总经理"}});
        man = std::make_unique<TReceiptAuditMan>(&env->context, &env->op);
    }

    // The request of a stock-in document as the workspace completes it for the logged-in user.
    TRecAuditRec Request(TSysUser *user, const QString &docNo = QStringLiteral("RK20240305001"),
                         const QString &modId = QStringLiteral("10500"))
    {
        // The login outlasts this call. Tests that switch users therefore load one user's request
        // before they build the next one.
        env->LogIn(user);
        TRecAuditRec rec;
        rec.ModId = modId;
        rec.DocNo = docNo;
        // The record id is the same for every request; the tests tell documents apart by module id
        // and document number alone.
        rec.RecID = QStringLiteral("DOC1");
        rec.Title = QStringLiteral("送审【材料入库单】");
        rec.SubmitUser = user->SysUserName;
        rec.SubmitRole = user->SysUserTypeID;
        return rec;
    }

    // One confirmed step by the user: the next approver by name (empty: none).
    TAuditSession::TConfirm Act(TSysUser *user, const QString &opinion, const QString &next,
                                const TAuditStoreHook &hook = {})
    {
        // Uses a new session for every step, so what it knows of earlier steps comes from the
        // stored row and not from memory. The checks here are EXPECTs, because a function that
        // returns a value cannot use ASSERT.
        TRecAuditRec rec = Request(user);
        TAuditSession session(*man);
        EXPECT_TRUE(session.Load(rec));
        EXPECT_FALSE(session.ReadOnly()) << user->SysUserName.toStdString();
        // The opinion is announced before confirming because the candidates depend on it: at the
        // last step an agreement needs nobody, while a disagreement offers the users of step 2.
        session.OpinionChanged(opinion);
        // With -1 as the list position the next approver is found by name alone, which is enough
        // as long as no two candidates share a name.
        const TAuditSession::TConfirm outcome = session.Confirm(opinion, next, -1, QString(), hook);
        // The session ends with this call, so its request is copied for the checks that follow in
        // the test.
        last = session.Request();
        return outcome;
    }

    // Reads one column of the audit row for the default document of Request. Rows of other modules
    // or numbers are not found here, and the column name goes into the SQL as it stands, so pass
    // literals only.
    QString Stored(const QString &column)
    {
        return env
            ->Value(QStringLiteral("SELECT ") + column +
                    QStringLiteral(" FROM tbReceiptAuditInfo WHERE MODID='10500' AND RECNO='RK20240305001'"))
            .toString();
    }

    // Declared first and so destroyed last: man holds pointers to the context and database access
    // inside it.
    std::unique_ptr<FlowEnv> env;
    std::unique_ptr<TReceiptAuditMan> man;
    QString clerk, manager, boss;
    TSysUser *zhang = nullptr, *li = nullptr, *wang = nullptr;
    TRecAuditRec last;
};

TEST_P(ReceiptAudit, RecordKeepsItsHistoryAndOneRowPerDocument)
{
    FLOW_REQUIRE(*env);
    // The condition matches no row, so the table opens empty and serves only to add records.
    auto table = TIoTable::Create<TReceiptAuditInfoTable>(&env->op, QStringLiteral("1=0"));
    table->Open();
    auto *rec = table->NewRecordAs<TReceiptAuditInfo>();
    rec->ModID = QStringLiteral("10500");
    rec->RecNo = QStringLiteral("RK1");
    rec->AuditComplete = 2; // only a stored 1 is complete
    TAuditInfoItem *e = rec->History().Add();
    e->Sender = QStringLiteral("张三");
    e->Remark = QStringLiteral("第一步");
    e->StepRole = clerk;
    ASSERT_TRUE(rec->Save());

    // A second table reads the row back, so the history is compared after a trip through the
    // database and not in the record that wrote it.
    auto again = TIoTable::Create<TReceiptAuditInfoTable>(&env->op, QStringLiteral("RECNO=?"),
                                                          QVariantList{QStringLiteral("RK1")});
    again->Open();
    auto *back = qobject_cast<TReceiptAuditInfo *>(again->FirstRecord(true));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->IsComplete());
    ASSERT_EQ(back->History().Count(), 1);
    EXPECT_EQ(back->History().Last()->Remark, QStringLiteral("第一步"));
    EXPECT_EQ(back->History().Last()->StepRole, clerk);

    // A second row for the same document of the same module is refused.
    auto *twin = table->NewRecordAs<TReceiptAuditInfo>();
    twin->ModID = QStringLiteral("10500");
    twin->RecNo = QStringLiteral("RK1");
    EXPECT_FALSE(twin->Save());
    EXPECT_EQ(env->Count(QStringLiteral("tbReceiptAuditInfo")), 1);
}

TEST_P(ReceiptAudit, NothingToAskMeansApprovedAtOnce)
{
    FLOW_REQUIRE(*env);
    // A rule without steps must count the same as no rule at all.
    env->Rule(QStringLiteral("10600"), QStringLiteral("材料退货单"), {});
    const struct {
        const char *modId;
        const char *docNo;
    } cases[] = {
        {"   ", "RK1"},   // a module id of blanks
        {"", "RK1"},      // no module id
        {"10500", ""},    // no number
        {"10700", "CK1"}, // a module without rule
        {"10600", "TH1"}, // a rule without steps
    };
    for (const auto &c : cases) {
        TRecAuditRec rec = Request(zhang, QString::fromLatin1(c.docNo), QString::fromLatin1(c.modId));
        // Set beforehand so that the check below proves Load clears the flag, and does not just
        // find it unset.
        rec.InProgress = true;
        TAuditSession session(*man);
        EXPECT_FALSE(session.Load(rec)) << c.modId << "/" << c.docNo;
        EXPECT_TRUE(rec.Complete) << c.modId;
        EXPECT_FALSE(rec.Returned) << c.modId;
        EXPECT_FALSE(rec.InProgress) << c.modId;
    }
    // Approval at once leaves no trace: none of the five cases may create an audit row.
    EXPECT_EQ(env->Count(QStringLiteral("tbReceiptAuditInfo")), 0);
}

TEST_P(ReceiptAudit, WhoMayActAndWhatTheyAreOffered)
{
    FLOW_REQUIRE(*env);
    TSysUser *zhao = env->User(QStringLiteral("赵六"), manager);
    // His name begins with a listed name but is not listed itself. He is missing while the browse
    // list applies and is the third candidate once it is cleared.
    TSysUser *lisi2 = env->User(QStringLiteral("李四四"), manager);
    Q_UNUSED(zhao);
    Q_UNUSED(lisi2);
    TAuditSession session(*man);

    // A new document: only the first step's role acts; its candidates are the second role's users in name
    // order, each by ID, as far as the project's browse list names them as whole entries.
    TRecAuditRec rec = Request(li);
    // Load succeeds for a user who may not act; it is ReadOnly that keeps li out, while the
    // document still counts as in progress.
    ASSERT_TRUE(session.Load(rec));
    EXPECT_TRUE(session.ReadOnly());
    EXPECT_TRUE(rec.InProgress);

    env->OpenProject(QStringLiteral("P1"), QStringLiteral("张三;李四;赵六;"));
    rec = Request(zhang);
    ASSERT_TRUE(session.Load(rec));
    EXPECT_FALSE(session.ReadOnly());
    EXPECT_EQ(session.ActingRole(), clerk);
    EXPECT_EQ(session.NextRole(), manager);
    // The browse list names three users, but zhang has the first role, so two of the second role
    // remain.
    EXPECT_EQ(session.Candidates(),
              (QList<TApprover>{{li->ID, QStringLiteral("李四")}, {zhao->ID, QStringLiteral("赵六")}}));
    EXPECT_EQ(session.FlowHint(), QStringLiteral("审批流程：材料员->项目经理->总经理->结束"));

    env->project->Rights.clear(); // no browse list: every user of the role
    // The same session is loaded again with the same request, and the candidates are worked out
    // anew rather than added to the old ones.
    ASSERT_TRUE(session.Load(rec));
    EXPECT_EQ(session.Candidates().size(), 3);

    // Disagreeing at the first step finds no return step: nobody is offered and nobody need be chosen.
    EXPECT_TRUE(session.OpinionChanged(kOpinionDisagree));
    EXPECT_TRUE(session.Candidates().isEmpty());
}

TEST_P(ReceiptAudit, NextApproverMustBeOneOfTheCandidates)
{
    FLOW_REQUIRE(*env);
    TSysUser *other = env->User(QStringLiteral("李四"), manager); // a second user of the same display name
    TRecAuditRec rec = Request(zhang);
    TAuditSession session(*man);
    ASSERT_TRUE(session.Load(rec));
    ASSERT_EQ(session.Candidates().size(), 2);

    // The opinion is checked first: a blank one is refused even though the approver and the list
    // position would both fit.
    EXPECT_EQ(session.Confirm(QStringLiteral(" "), QStringLiteral("李四"), 0, {}),
              TAuditSession::TConfirm::NeedOpinion);
    EXPECT_EQ(session.Confirm(kOpinionAgree, QStringLiteral("  "), -1, {}), TAuditSession::TConfirm::NeedApprover);
    // wang exists but has the role of step 3, and step 1 may only pass the document on to step 2.
    EXPECT_EQ(session.Confirm(kOpinionAgree, QStringLiteral("王五"), -1, {}), TAuditSession::TConfirm::NotACandidate);
    EXPECT_EQ(env->Count(QStringLiteral("tbReceiptAuditInfo")), 0);

    // The entry chosen in the list decides between two users of one name.
    const int second = session.Candidates()[1].ID == other->ID ? 1 : 0;
    ASSERT_EQ(session.Confirm(kOpinionAgree, QStringLiteral("李四"), second, QStringLiteral("请审核")),
              TAuditSession::TConfirm::Stored);
    EXPECT_EQ(session.NextApprover().ID, other->ID);
    EXPECT_EQ(session.Request().NextUser, other->ID);
    EXPECT_EQ(Stored(QStringLiteral("NEXTAPPROVER")), other->ID);
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("审批成功！")));

    // Only the named user may act next, even among the users of the right role.
    TAuditSession next(*man);
    // li has the same role and the same display name as the chosen user, so only a comparison by
    // ID can keep him out.
    TRecAuditRec byLi = Request(li);
    ASSERT_TRUE(next.Load(byLi));
    EXPECT_TRUE(next.ReadOnly());
    TRecAuditRec byOther = Request(other);
    ASSERT_TRUE(next.Load(byOther));
    EXPECT_FALSE(next.ReadOnly());
}

TEST_P(ReceiptAudit, AFailedStoreKeepsNothingAndTheNextTryStartsAgain)
{
    FLOW_REQUIRE(*env);
    TRecAuditRec rec = Request(zhang);
    TAuditSession session(*man);
    ASSERT_TRUE(session.Load(rec));
    int hookCalls = 0;
    // The caller's own write (the document's status) fails: the audit row goes with it.
    const TAuditStoreHook failing = [&](const TRecAuditRec &outcome) {
        ++hookCalls;
        EXPECT_TRUE(outcome.InProgress);
        EXPECT_EQ(outcome.NextUser, li->ID);
        return false;
    };
    EXPECT_EQ(session.Confirm(kOpinionAgree, QStringLiteral("李四"), 0, {}, failing), TAuditSession::TConfirm::Failed);
    // Without this count the checks inside the hook would pass unnoticed if it were never called.
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(env->Count(QStringLiteral("tbReceiptAuditInfo")), 0);
    EXPECT_FALSE(env->messages->HasText(QStringLiteral("审批成功！")));
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("保存数据失败！")));
    // The step must also leave the record in memory. An entry left behind would be stored together
    // with the one of the next try, giving two entries for one step.
    EXPECT_EQ(session.Record()->History().Count(), 0);
    EXPECT_TRUE(session.Request().NextUser.isEmpty());

    // A hook that raises is a failure as well.
    const TAuditStoreHook raising = [](const TRecAuditRec &) -> bool {
        // Confirm has to catch this itself and report Failed; an exception reaching the test would
        // end it.
        throw EDatabaseError(QStringLiteral("状态保存失败"));
    };
    EXPECT_EQ(session.Confirm(kOpinionAgree, QStringLiteral("李四"), 0, {}, raising), TAuditSession::TConfirm::Failed);
    EXPECT_EQ(env->Count(QStringLiteral("tbReceiptAuditInfo")), 0);

    // The next try stores exactly one entry, and the hook's write commits with it.
    const TAuditStoreHook writing = [&](const TRecAuditRec &) {
        // Writes through the same database access the manager was given, which puts the insert
        // into the transaction of the audit row.
        return env->op.ExecSQL(QStringLiteral("INSERT INTO tbMessageHint (ID, RECNO) VALUES (?, ?)"),
                               {NewObjectID(), QStringLiteral("RK20240305001")});
    };
    ASSERT_EQ(session.Confirm(kOpinionAgree, QStringLiteral("李四"), 0, {}, writing), TAuditSession::TConfirm::Stored);
    EXPECT_EQ(env->Count(QStringLiteral("tbMessageHint")), 1);
    auto table = TIoTable::Create<TReceiptAuditInfoTable>(&env->op);
    table->Open();
    auto *stored = qobject_cast<TReceiptAuditInfo *>(table->FirstRecord(true));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->History().Count(), 1);
    // After two failed tries the stored step still has number 1, so failures use up no numbers.
    EXPECT_EQ(stored->History().Item(0)->StepIndex, QStringLiteral("1"));
}

TEST_P(ReceiptAudit, ThreeStepsWithAReturnToTheEnd)
{
    FLOW_REQUIRE(*env);
    // Sent, agreed, returned from the last step, sent again, agreed to the end.
    ASSERT_EQ(Act(zhang, kOpinionAgree, QStringLiteral("李四")), TAuditSession::TConfirm::Stored);
    EXPECT_FALSE(last.Complete);
    EXPECT_FALSE(last.Returned);
    ASSERT_EQ(Act(li, kOpinionAgree, QStringLiteral("王五")), TAuditSession::TConfirm::Stored);
    // The prior approver is stored by name, whereas the next approver is stored by ID.
    EXPECT_EQ(Stored(QStringLiteral("PRIORAPPROVER")), QStringLiteral("张三"));
    // Step 3 returns to step 2, so li is the one to name. The document is then open again and has
    // to pass step 3 a second time.
    ASSERT_EQ(Act(wang, kOpinionDisagree, QStringLiteral("李四")), TAuditSession::TConfirm::Stored);
    EXPECT_TRUE(last.Returned);
    EXPECT_FALSE(last.Complete);
    ASSERT_EQ(Act(li, kOpinionAgree, QStringLiteral("王五")), TAuditSession::TConfirm::Stored);
    ASSERT_EQ(Act(wang, kOpinionAgree, QString()), TAuditSession::TConfirm::Stored); // no step after the last
    EXPECT_TRUE(last.Complete);
    EXPECT_FALSE(last.Returned);
    EXPECT_EQ(Stored(QStringLiteral("AUDITCOMPLETE")).toInt(), 1);
    EXPECT_EQ(Stored(QStringLiteral("AUDITOPINION")), kOpinionAgree);

    auto table = TIoTable::Create<TReceiptAuditInfoTable>(&env->op);
    table->Open();
    auto *record = qobject_cast<TReceiptAuditInfo *>(table->FirstRecord(true));
    ASSERT_TRUE(record);
    const TAuditInfoStream &h = record->History();
    ASSERT_EQ(h.Count(), 5);
    const QStringList states{"送审", "送审", "退审", "送审", "送审"};
    // The rule steps run 1, 2, 3, 2, 3 while StepIndex runs from 1 to 5: it numbers the entries of
    // the history, not the steps of the rule. Only the third entry is a return, and its next role
    // is again the manager.
    const QStringList stepRoles{clerk, manager, boss, manager, boss};
    const QStringList nextRoles{manager, boss, manager, boss, QString()};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(h.Item(i)->StepIndex, QString::number(i + 1));
        EXPECT_EQ(h.Item(i)->AuditState, states[i]) << i;
        EXPECT_EQ(h.Item(i)->StepRole, stepRoles[i]) << i;
        EXPECT_EQ(h.Item(i)->NextRole, nextRoles[i]) << i;
        EXPECT_EQ(h.Item(i)->AuditTime.size(), 19) << i;
    }

    // A completed document opens read-only with its last opinion.
    TRecAuditRec rec = Request(wang);
    TAuditSession session(*man);
    // Load returns true for a completed document that has a record, unlike a document with nothing
    // to ask, which is complete as well but makes it return false.
    ASSERT_TRUE(session.Load(rec));
    EXPECT_TRUE(session.ReadOnly());
    EXPECT_EQ(session.Record()->AuditOpinion, kOpinionAgree);
}

TEST_P(ReceiptAudit, CompletionOfShortRulesAndTheSmsText)
{
    FLOW_REQUIRE(*env);
    env->Rule(QStringLiteral("11800"), QStringLiteral("新增付款单"), {{"1", manager, "0", "项目经理"}});
    TRecAuditRec rec = Request(li, QStringLiteral("FK1"), QStringLiteral("11800"));
    TAuditSession session(*man);
    ASSERT_TRUE(session.Load(rec));
    EXPECT_TRUE(session.Candidates().isEmpty());
    // The only step is also the last one, so an empty approver is accepted and a single agreement
    // completes the document.
    ASSERT_EQ(session.Confirm(kOpinionAgree, QString(), -1, {}), TAuditSession::TConfirm::Stored);
    EXPECT_TRUE(session.Completed());

    TReceiptAuditInfo record;
    TFlowInfoStream steps;
    steps.Add()->RoleID = clerk;
    steps.Add()->RoleID = manager;
    record.AuditOpinion = kOpinionAgree;
    record.History().Add();
    // Completion needs three things at once: at least as many entries as steps, the role of the
    // last step, and an agreement. Here one entry stands against two steps; the checks below then
    // spoil the role and the opinion in turn.
    EXPECT_FALSE(TAuditSession::IsAuditComplete(record, steps, manager)); // fewer entries than steps
    record.History().Add();
    EXPECT_TRUE(TAuditSession::IsAuditComplete(record, steps, manager));
    EXPECT_FALSE(TAuditSession::IsAuditComplete(record, steps, clerk));
    record.AuditOpinion = kOpinionDisagree;
    EXPECT_FALSE(TAuditSession::IsAuditComplete(record, steps, manager));

    env->OpenProject(QStringLiteral("P9"));
    record.ModID = QStringLiteral("11800");
    // The blanks around the number are trimmed, and the module name is found from the record's
    // module id. Without a record both project and module name drop out, though project P9 is
    // still open, and only the colon and number remain.
    EXPECT_EQ(man->BuildSMSContent(&record, QStringLiteral(" FK1 ")), QStringLiteral("工程P9/新增付款单:FK1"));
    EXPECT_EQ(man->BuildSMSContent(nullptr, QStringLiteral("FK1")), QStringLiteral(":FK1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ReceiptAudit, testenv::AllBackends(), testenv::BackendName);

} // namespace
