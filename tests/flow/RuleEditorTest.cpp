/*
 * Drives the two rule editors as a user would, through focus changes, cell values and buttons, and
 * checks what reaches the database. One form edits the approval steps of a module, the other the
 * notification rules as one list that is saved or refused as a whole. Answers to questions are
 * queued before the action that asks them, since the question is answered while that action still
 * runs. The module list behind both editors is checked as plain data, and the saving of
 * notification rules is also tested without its form.
 */
#include "flow/AuditRuleForm.h"
#include "flow/FlowControlMan.h"
#include "flow/FlowFixture.h"
#include "flow/MsgFlowForm.h"
#include "platform/grid/TreeList.h"

#include <QAction>
#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::flow;
using namespace senvara::organisation;
using namespace senvara::platform;
using namespace flowtest;
using testenv::Backend;

namespace {

// Supplies the roles and the flow control that the approval form works on. As long as the backend
// is not ready flow stays null, so FLOW_REQUIRE comes first in every test of this fixture.
class RuleEditors : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<FlowEnv>(GetParam());
        if (!env->ready())
            return;
        clerk = env->Role(QStringLiteral("材料员"), 1);
        manager = env->Role(QStringLiteral("项目经理"), 2);
        twin = env->Role(QStringLiteral("项目经理"), 3); // a second role of the same name
        flow = std::make_unique<TFlowControlMan>(&env->context);
        flow->SetDbOp(&env->op);
    }

    // Reads the rule of a module from the database, or gives null if there is none. The table is
    // kept in rules so that the record stays usable after the return; the next call replaces that
    // table, so do not use an earlier result beyond it.
    TReceiptAuditRule *StoredRule(const QString &modId)
    {
        rules = TIoTable::Create<TReceiptAuditRuleTable>(&env->op, QStringLiteral("MODID=?"), QVariantList{modId});
        rules->Open();
        return qobject_cast<TReceiptAuditRule *>(rules->FirstRecord(true));
    }

    std::unique_ptr<FlowEnv> env;
    std::unique_ptr<TFlowControlMan> flow;
    std::unique_ptr<TReceiptAuditRuleTable> rules;
    QString clerk, manager, twin;
};

TEST(AuditModules, TheModuleListAsData)
{
    const QList<TAuditModule> &modules = AuditModules();
    ASSERT_EQ(modules.size(), 30);
    EXPECT_EQ(modules[0].Name, QStringLiteral("材料预算单"));
    EXPECT_EQ(modules[4].ModID, QStringLiteral("10500"));
    EXPECT_EQ(modules[18].ModID, QStringLiteral("12100"));
    // Two rows share one module id, so a row of the list cannot be identified by its id alone.
    EXPECT_EQ(modules[21].ModID, modules[22].ModID);
    EXPECT_EQ(modules[29].ModID, QStringLiteral("JY200"));
    EXPECT_EQ(MessageModuleNames().size(), 21);
    EXPECT_EQ(MessageModuleId(QStringLiteral("新增收款单")), QStringLiteral("12000"));
    // A name outside the message list gives an empty id, which is the case the notification editor
    // refuses to save.
    EXPECT_TRUE(MessageModuleId(QStringLiteral("材料租入单")).isEmpty());
    // Whole entries are compared: "11;2;" holds 11 and 2, and the 1 inside 11 does not count.
    EXPECT_TRUE(IdListed(QStringLiteral("11;2;"), QStringLiteral("2")));
    EXPECT_FALSE(IdListed(QStringLiteral("11;2;"), QStringLiteral("1")));
}

TEST_P(RuleEditors, ApprovalRuleEditedAndSavedPerModule)
{
    FLOW_REQUIRE(*env);
    TAuditRuleForm form;
    // The rule table is handed over before the form is shown, as the lists are expected to be
    // filled once show returns.
    form.SetFlowControl(flow.get(), flow->AuditRuleTable());
    form.show();
    ASSERT_EQ(form.tlReceiptList->count(), 30);
    EXPECT_EQ(form.tlReceiptList->focusedNode(), form.tlReceiptList->item(0));
    EXPECT_EQ(form.tlAuditFlowList->column(TAuditRuleForm::fcName)->items(),
              (QStringList{QStringLiteral("材料员"), QStringLiteral("项目经理"), QStringLiteral("项目经理")}));

    form.tlReceiptList->setFocusedNode(form.tlReceiptList->item(4)); // 材料入库单
    form.btnAddFlow->trigger();
    form.btnAddFlow->trigger();
    ASSERT_EQ(form.tlAuditFlowList->count(), 2);
    EXPECT_EQ(form.tlAuditFlowList->item(1)->text(TAuditRuleForm::fcSEQ), QStringLiteral("2"));
    EXPECT_EQ(form.tlAuditFlowList->item(0)->text(TAuditRuleForm::fcReturnNo), QStringLiteral("0"));
    // A new step returns to the one before it by default: step 1 gets 0, meaning none, and step 2
    // gets 1.
    EXPECT_EQ(form.tlAuditFlowList->item(1)->text(TAuditRuleForm::fcReturnNo), QStringLiteral("1"));

    // A step without role is refused; the edits stay and still count as unsaved.
    form.tlAuditFlowList->item(0)->setValue(TAuditRuleForm::fcName, QStringLiteral("材料员"));
    EXPECT_FALSE(form.btnSaveFlowClick());
    EXPECT_EQ(env->messages->Last().text(), QStringLiteral("审批角色不能为空"));
    EXPECT_TRUE(form.Edited());
    EXPECT_FALSE(StoredRule(QStringLiteral("10500")));

    form.tlAuditFlowList->item(1)->setValue(TAuditRuleForm::fcName, QStringLiteral("项目经理"));
    ASSERT_TRUE(form.btnSaveFlowClick());
    EXPECT_EQ(env->messages->Last().text(), QStringLiteral("保存成功!"));
    EXPECT_FALSE(form.Edited());
    TReceiptAuditRule *rule = StoredRule(QStringLiteral("10500"));
    ASSERT_TRUE(rule);
    // The sequence number is the row's place in the module list counted from 1, so item 4 gives 5.
    EXPECT_EQ(rule->SEQ, 5);
    EXPECT_EQ(rule->Name, QStringLiteral("材料入库单"));
    ASSERT_EQ(rule->Steps().Count(), 2);
    EXPECT_EQ(rule->Steps().Item(0)->RoleID, clerk);
    // The editor knows roles by name only, so of two roles with one name the second cannot be
    // reached by typing.
    EXPECT_EQ(rule->Steps().Item(1)->RoleID, manager); // the first role of that name
    EXPECT_EQ(rule->Steps().Item(1)->StepLabel, QStringLiteral("项目经理"));
    EXPECT_EQ(rule->Steps().Item(1)->ReturnNo, QStringLiteral("1"));

    // Rows 22 and 23 edit the one rule of ZR100.
    form.tlReceiptList->setFocusedNode(form.tlReceiptList->item(21));
    form.btnAddFlow->trigger();
    form.tlAuditFlowList->item(0)->setValue(TAuditRuleForm::fcName, QStringLiteral("材料员"));
    // Leaving the module asks; "yes" saves the edits of the module left.
    env->messages->QueueButton(mrYes);
    form.tlReceiptList->setFocusedNode(form.tlReceiptList->item(22));
    // Answering "yes" saves but leaves the focus where it was. The move has to be made a second
    // time, and then goes through without a question because nothing is unsaved.
    EXPECT_EQ(form.tlReceiptList->focusedNode(), form.tlReceiptList->item(21));
    ASSERT_TRUE(StoredRule(QStringLiteral("ZR100")));
    form.tlReceiptList->setFocusedNode(form.tlReceiptList->item(22));
    // The other row of the shared id shows the step just saved, as both rows read the same stored
    // rule.
    ASSERT_EQ(form.tlAuditFlowList->count(), 1);
    EXPECT_EQ(form.tlAuditFlowList->item(0)->text(TAuditRuleForm::fcName), QStringLiteral("材料员"));

    // Deleting a step asks; closing with unsaved edits asks whether to save ("no" keeps the stored rule).
    form.tlAuditFlowList->setFocusedNode(form.tlAuditFlowList->item(0));
    env->messages->QueueButton(mrYes);
    form.btnDelFlow->trigger();
    EXPECT_EQ(form.tlAuditFlowList->count(), 0);
    env->messages->QueueButton(mrNo);
    form.reject();
    EXPECT_EQ(env->messages->Last().text(), QStringLiteral("是否保存？"));
    // The deletion took place in the form only; after "no" the stored rule still has its one step.
    EXPECT_EQ(StoredRule(QStringLiteral("ZR100"))->Steps().Count(), 1);
}

TEST_P(RuleEditors, NotificationFlowSavedInOneTransaction)
{
    FLOW_REQUIRE(*env);
    TSysUser *zhang = env->User(QStringLiteral("张三"), clerk);
    TSysUser *li = env->User(QStringLiteral("李四"), manager);
    {
        // The form lives in its own block, so it is gone before the second form opens and has to
        // read the stored rules itself.
        TMsgFlowForm form;
        form.SetDbOp(&env->op);
        form.show();
        EXPECT_EQ(form.tlFlowList->count(), 0);
        // Outside edit mode nothing can be typed.
        form.tlFlowList->add();
        EXPECT_FALSE(form.tlFlowList->canEdit(form.tlFlowList->item(0), TMsgFlowForm::fcStepNo));
        form.tlFlowList->clearNodes();

        form.btnAddFlow->trigger();
        form.btnAddFlow->trigger();
        EXPECT_TRUE(form.tlFlowList->canEdit(form.tlFlowList->item(0), TMsgFlowForm::fcStepNo));
        // The sequence number stays locked even in edit mode.
        EXPECT_FALSE(form.tlFlowList->canEdit(form.tlFlowList->item(0), TMsgFlowForm::fcSEQ));
        TdxTreeListNode *a = form.tlFlowList->item(0);
        TdxTreeListNode *b = form.tlFlowList->item(1);
        a->setValue(TMsgFlowForm::fcStepName, QStringLiteral("材料入库单"));
        a->setValue(TMsgFlowForm::fcStepNo, QStringLiteral("1"));
        // The pop-up ticks whole ids and writes the ticked ones in list order.
        {
            // The answer is set up before the pop-up opens, because the pop-up has to be handled
            // while UserInfoPopup is still running.
            auto answer = AnswerDialogs<TCheckListPopup>([&](TCheckListPopup &p) {
                p.Toggle(1, true);
                p.Toggle(0, true);
                // Closing with reject does not discard the ticks; they are written to the cell.
                // The second user is ticked first, yet the ids come out in list order.
                p.reject();
            });
            form.UserInfoPopup(a);
        }
        EXPECT_EQ(a->text(TMsgFlowForm::fcUserInfo), zhang->ID + QLatin1Char(';') + li->ID + QLatin1Char(';'));
        {
            auto answer = AnswerDialogs<TCheckListPopup>([&](TCheckListPopup &p) {
                // The tick is set again from the ids in the cell, so opening and closing the
                // pop-up loses no user.
                EXPECT_TRUE(p.tlList->item(0)->value(TCheckListPopup::ccCheck).toBool());
                p.reject(); // nothing ticked or unticked: the cell stays
            });
            form.UserInfoPopup(a);
        }
        EXPECT_EQ(a->text(TMsgFlowForm::fcUserInfo), zhang->ID + QLatin1Char(';') + li->ID + QLatin1Char(';'));

        // A row without module refuses the whole save: nothing is written and edit mode stays.
        b->setValue(TMsgFlowForm::fcStepName, QStringLiteral("不存在的单据"));
        form.btnSaveFlowClick();
        EXPECT_EQ(env->messages->Last().text(), QStringLiteral("不存在的单据:模块ID为空"));
        // The first row is valid, but it is not written either: one bad row holds back the whole
        // list.
        EXPECT_EQ(env->Count(QStringLiteral("tbMessageRule")), 0);
        EXPECT_TRUE(form.EditMode());

        b->setValue(TMsgFlowForm::fcStepName, QStringLiteral("领料出库单"));
        form.btnSaveFlowClick();
        EXPECT_EQ(env->messages->Last().text(), QStringLiteral("保存成功！"));
        EXPECT_FALSE(form.EditMode());
        EXPECT_EQ(env->Count(QStringLiteral("tbMessageRule")), 2);
        EXPECT_EQ(env->Value(QStringLiteral("SELECT MODID FROM tbMessageRule WHERE SEQ=2")).toString(),
                  QStringLiteral("10700"));
    }
    {
        // Removing every row and saving removes the stored rules.
        TMsgFlowForm form;
        form.SetDbOp(&env->op);
        form.show();
        ASSERT_EQ(form.tlFlowList->count(), 2);
        form.btnAlterFlow->trigger();
        for (int i = 0; i < 2; ++i) {
            // The remaining row moves up after each deletion, so the first row is taken both
            // times.
            form.tlFlowList->setFocusedNode(form.tlFlowList->item(0));
            env->messages->QueueButton(mrYes);
            form.btnDelFlow->trigger();
        }
        // Deleted rows wait in the queue and leave the database only with the save, which then
        // empties it.
        EXPECT_EQ(form.DeletionQueue().size(), 2);
        form.btnSaveFlowClick();
        EXPECT_EQ(env->Count(QStringLiteral("tbMessageRule")), 0);
        EXPECT_TRUE(form.DeletionQueue().isEmpty());
    }
}

TEST_P(RuleEditors, AFailedNotificationFlowSaveWritesNothing)
{
    FLOW_REQUIRE(*env);
    auto table = TIoTable::Create<TMessageRuleTable>(&env->op, QStringLiteral(" 1=1 ORDER BY SEQ "));
    table->Open();
    // An empty record id marks a row as new. The save fills in the id, which the test needs below
    // to queue the second row for deletion.
    QList<TMessageRuleRow> rows{{QString(), 1, QStringLiteral("1"), QStringLiteral("材料入库单")},
                                {QString(), 2, QStringLiteral("2"), QStringLiteral("材料退货单")}};
    QStringList deleted;
    ASSERT_EQ(SaveMessageRules(*table, rows, deleted), TSaveOutcome::Saved);
    ASSERT_FALSE(rows[0].RecordID.isEmpty());

    // The second row cannot be stored (its step number is too long): the first row's change and the deletion
    // queued with them are undone as well, and the queue waits for the next save.
    deleted << rows[1].RecordID;
    rows.removeAt(1);
    rows[0].StepNo = QStringLiteral("9");
    rows << TMessageRuleRow{QString(), 3, QString(300, QLatin1Char('x')), QStringLiteral("材料入库单")};
    // SQLite does not enforce declared text lengths, so a trigger has to raise the error there. It
    // fires on inserts only, so the row that is too long must be a new one.
    if (GetParam() == Backend::SQLite)
        env->Exec(QStringLiteral("CREATE TRIGGER NoLongSteps BEFORE INSERT ON tbMessageRule WHEN "
                                 "LENGTH(NEW.STEPNO) > 20 BEGIN SELECT RAISE(ABORT, 'too long'); END"));
    EXPECT_EQ(SaveMessageRules(*table, rows, deleted), TSaveOutcome::Failed);
    EXPECT_EQ(env->messages->Last().text(), QStringLiteral("保存失败！"));
    // Two rows are still there, so the queued deletion was undone; the step number below shows the
    // same for the change of the first row.
    EXPECT_EQ(env->Count(QStringLiteral("tbMessageRule")), 2);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT STEPNO FROM tbMessageRule WHERE SEQ=1")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(deleted.size(), 1);

    rows[1].StepNo = QStringLiteral("3");
    ASSERT_EQ(SaveMessageRules(*table, rows, deleted), TSaveOutcome::Saved);
    // Two rows were stored, one is deleted and one added, which makes two again. This time the
    // changed step number is kept as well.
    EXPECT_EQ(env->Count(QStringLiteral("tbMessageRule")), 2);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT STEPNO FROM tbMessageRule WHERE SEQ=1")).toString(),
              QStringLiteral("9"));
}

// Runs the tests of the fixture once for each backend; the module list test needs no database and
// is not part of it.
INSTANTIATE_TEST_SUITE_P(Backends, RuleEditors, testenv::AllBackends(), testenv::BackendName);

} // namespace
