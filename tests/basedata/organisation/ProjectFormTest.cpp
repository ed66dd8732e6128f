/*
 * Drives the project list dialog as a user would, by clicks, focus changes, ticks and drops, and
 * reads the outcome from tbProjectInfo, from what the workspace recorded and from the messages
 * shown. The fixture stores a small project tree, gives a manager the database and gives the form
 * that manager. A test then logs a user in, with rights passed as codes such as "200;204;", and
 * shows or runs the form. Answers to questions and dialogs have to be set up before the action
 * that raises them, since they come up inside that call.
 */
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::organisation;

using namespace orgtest;
using testenv::Backend;

namespace {

// Starting data: 总部 (P0) is the parent of 一期 (P1) and 二期 (P2), and 独立 (P3) stands alone at the
// top. P2 alone has a browse list, naming 王五, so the filtered list for 张三 leaves it out and keeps
// the others.
class ProjectForm : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        // This return leaves SetUp but the test body still runs, with man and form null, so each
        // test calls ORG_REQUIRE before it touches them.
        if (!env->ready())
            return;
        parentId = StoreProject(env->op, QStringLiteral("总部"), QStringLiteral("P0"));
        // Children refer to the parent's ID, which StoreProject returns, and not to its number P0;
        // "-1" marks a top-level project. The last number is the order among siblings.
        StoreProject(env->op, QStringLiteral("一期"), QStringLiteral("P1"), parentId, QString(), 1);
        StoreProject(env->op, QStringLiteral("二期"), QStringLiteral("P2"), parentId, QStringLiteral("王五;"), 2);
        StoreProject(env->op, QStringLiteral("独立"), QStringLiteral("P3"), QStringLiteral("-1"), QString(), 2);
        man = std::make_unique<TItemInfoMan>(&env->workspace);
        man->SetDbOp(&env->op);
        form = std::make_unique<TItemInfoForm>();
        form->SetItemInfoMan(man.get());
    }
    void LogIn(const QString &rights, const QString &name = QStringLiteral("张三"))
    {
        // The workspace gets a bare pointer, so the user lives in the fixture. A second call
        // destroys the former user here, and the next line has to follow at once to replace the
        // pointer to it.
        user = MakeUser(name, rights);
        env->workspace.user = user.get();
    }
    // Looks a row up by the text of column 0 and keeps the first match. Null means that the loaded
    // tree has no such row, which the tests use to prove that a project is hidden or gone.
    TdxTreeListNode *Node(const QString &name) const
    {
        TdxTreeListNode *found = nullptr;
        form->tlItemInfo->forEachNode([&](TdxTreeListNode *n) {
            if (!found && n->text(0) == name)
                found = n;
        });
        return found;
    }
    // A drop as the view makes it: the dragged rows are known to the grid while the drag runs.
    bool Drop(const QString &dragged, const QString &target)
    {
        TdxTreeList *tree = form->tlItemInfo;
        tree->setDragNodes({Node(dragged)});
        // An empty target name stands for a drop on empty space and is passed as a null node. The
        // drag nodes are cleared afterwards so that the next drop starts without them.
        const bool taken = tree->dropNodes(tree, {Node(dragged)}, target.isEmpty() ? nullptr : Node(target));
        tree->setDragNodes({});
        return taken;
    }
    QString StoredRights(const QString &proNo)
    {
        return env->op.QueryValue(QStringLiteral("SELECT RIGHTS FROM tbProjectInfo WHERE PRONO=?"), {proNo}).toString();
    }

    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TItemInfoMan> man;
    std::unique_ptr<TItemInfoForm> form; // destroyed before the manager
    std::unique_ptr<TSysUser> user;
    QString parentId;
};

TEST_P(ProjectForm, OpenAProjectFromTheList)
{
    ORG_REQUIRE(*env);
    LogIn(QStringLiteral("200;204;"));
    form->SetOpenMode(TItemInfoForm::omOpen);
    // RunModal blocks, so the steps run from this handler while the form is open. A failed ASSERT
    // in here leaves the lambda and not the test.
    TModalHandlerScope run([&](QDialog &d) {
        if (&d != form.get())
            return;
        // count() covers the top level, here 总部 and 独立; 二期 is a child, so its absence needs the
        // separate check below.
        ASSERT_EQ(form->tlItemInfo->count(), 2); // "二期" names another user only
        EXPECT_EQ(Node(QStringLiteral("二期")), nullptr);
        EXPECT_TRUE(form->pnlBottom->isVisible());
        EXPECT_FALSE(form->btnAdd->isEnabled());
        EXPECT_TRUE(form->btnPurge->isHidden());
        // A parent project does not open.
        form->tlItemInfo->setFocusedNode(Node(QStringLiteral("总部")));
        form->btnOpen->click();
        EXPECT_TRUE(env->workspace.opened.isEmpty());
        // A leaf shows its items; a double click opens it and closes the list.
        form->tlItemInfo->setFocusedNode(Node(QStringLiteral("一期")));
        form->tlItemInfo->OnDblClick(form->tlItemInfo);
    });
    EXPECT_EQ(RunModal(*form), QDialog::Accepted);
    EXPECT_EQ(env->workspace.opened, QStringList{QStringLiteral("P1")});
    EXPECT_EQ(env->workspace.logs.last(), QStringLiteral("P1|工程信息|打开工程:一期"));
}

TEST_P(ProjectForm, WithoutTheOpenRightNeitherButtonNorDoubleClickOpens)
{
    ORG_REQUIRE(*env);
    LogIn(QStringLiteral("200;201;"));
    form->show();
    EXPECT_FALSE(form->btnOpen->isEnabled());
    // 独立 is a leaf without a browse list, so the missing 204 is what stops it. The double click
    // handler does not pass through the disabled button, which means that the form has to check
    // the right there too.
    form->tlItemInfo->setFocusedNode(Node(QStringLiteral("独立")));
    form->tlItemInfo->OnDblClick(form->tlItemInfo);
    EXPECT_TRUE(env->workspace.opened.isEmpty());
    EXPECT_TRUE(form->isVisible());
}

// omPickAll drops two rules of the open mode: browse lists are ignored, and a project with
// children can be taken. The right 200 is enough, and the choice is read from PickedProject after
// the dialog has closed.
TEST_P(ProjectForm, PickModesReturnAnyProject)
{
    ORG_REQUIRE(*env);
    LogIn(QStringLiteral("200;"));
    form->SetOpenMode(TItemInfoForm::omPickAll);
    TModalHandlerScope run([&](QDialog &d) {
        if (&d != form.get())
            return;
        // a pick is taken with "确定" as well as by a double click; "打开" is mode 0's
        EXPECT_TRUE(form->btnPick->isVisible());
        EXPECT_FALSE(form->btnOpen->isVisible());
        EXPECT_NE(Node(QStringLiteral("二期")), nullptr); // every project
        form->tlItemInfo->setFocusedNode(Node(QStringLiteral("总部")));
        form->tlItemInfo->OnDblClick(form->tlItemInfo);
    });
    ASSERT_EQ(RunModal(*form), QDialog::Accepted);
    ASSERT_NE(form->PickedProject(), nullptr);
    EXPECT_EQ(form->PickedProject()->ProNo, QStringLiteral("P0"));
    EXPECT_TRUE(env->workspace.opened.isEmpty());
}

// Takes one form through ticks dropped with No, ticks saved with Yes, ticks saved by the button,
// and a close with nothing pending. The user rows stay the same nodes throughout, so wang remains
// usable while the ticks follow the focused project.
TEST_P(ProjectForm, BrowseListIsEditedOnItsTabAndSavedWhenTheUserSaysSo)
{
    ORG_REQUIRE(*env);
    StoreUserWithRole(env->op, QStringLiteral("ww"), QStringLiteral("王五"), QStringLiteral("材料员"));
    StoreUserWithRole(env->op, QStringLiteral("zs"), QStringLiteral("张三"), QStringLiteral("经理"));
    LogIn(QStringLiteral("200;205;"));
    form->show();
    ASSERT_FALSE(form->btnRights->isHidden());
    form->tlItemInfo->setFocusedNode(Node(QStringLiteral("独立")));
    form->btnRights->click();
    EXPECT_TRUE(form->InfoPanelVisible());
    EXPECT_EQ(form->pcRight->currentWidget(), form->tsRights);
    ASSERT_EQ(form->tlUsers->count(), 2);

    // Tick 王五 the way the check box does.
    TdxTreeListNode *wang = nullptr;
    for (int i = 0; i < form->tlUsers->count(); ++i)
        if (form->tlUsers->item(i)->text(0) == QStringLiteral("材料员-王五"))
            wang = form->tlUsers->item(i);
    ASSERT_NE(wang, nullptr);
    QAbstractItemModel *model = form->tlUsers->itemModel();
    ASSERT_TRUE(model->setData(form->tlUsers->indexOf(wang, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(form->RightsChanged());

    // Moving on: "No" drops the ticks; the next project's list is shown.
    env->messages->QueueButton(mrNo);
    form->tlItemInfo->setFocusedNode(Node(QStringLiteral("一期")));
    EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("是否保存？"));
    EXPECT_FALSE(form->RightsChanged());
    EXPECT_FALSE(wang->value(1).toBool());
    EXPECT_EQ(StoredRights(QStringLiteral("P3")), QString());

    // "Yes" saves into the project the ticks belong to and keeps the focus there.
    model->setData(form->tlUsers->indexOf(wang, 1), Qt::Checked, Qt::CheckStateRole);
    // The pending tick belongs to 一期 although the focus is on its way to 独立: P1 gets "王五;", P3
    // stays empty, and the focus returns to 一期. After a Yes the user has to move again, as the
    // next step does.
    env->messages->QueueButton(mrYes);
    form->tlItemInfo->setFocusedNode(Node(QStringLiteral("独立")));
    EXPECT_EQ(form->tlItemInfo->focusedNode()->text(0), QStringLiteral("一期"));
    EXPECT_EQ(StoredRights(QStringLiteral("P1")), QStringLiteral("王五;"));
    EXPECT_EQ(StoredRights(QStringLiteral("P3")), QString());
    EXPECT_EQ(env->workspace.updated, QStringList{QStringLiteral("P1")});
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("保存成功!")));

    // "保存" on the tab, then closing with nothing pending asks nothing.
    form->tlItemInfo->setFocusedNode(Node(QStringLiteral("独立")));
    model->setData(form->tlUsers->indexOf(wang, 1), Qt::Checked, Qt::CheckStateRole);
    form->btnSaveRights->click();
    EXPECT_EQ(StoredRights(QStringLiteral("P3")), QStringLiteral("王五;"));
    const int asked = env->messages->Messages().size();
    form->reject();
    EXPECT_EQ(env->messages->Messages().size(), asked);
    EXPECT_FALSE(form->isVisible());
}

TEST_P(ProjectForm, ClosingWithPendingTicksAsksAndYesKeepsTheFormOpen)
{
    ORG_REQUIRE(*env);
    StoreUserWithRole(env->op, QStringLiteral("ww"), QStringLiteral("王五"), QStringLiteral("材料员"));
    LogIn(QStringLiteral("200;205;"));
    form->show();
    form->tlItemInfo->setFocusedNode(Node(QStringLiteral("独立")));
    form->btnRights->click();
    form->tlUsers->itemModel()->setData(form->tlUsers->indexOf(form->tlUsers->item(0), 1), Qt::Checked,
                                        Qt::CheckStateRole);
    // Yes saves but also cancels this close, so the first click leaves the form open. The second
    // finds nothing pending and closes it without a queued answer.
    env->messages->QueueButton(mrYes);
    form->btnCancel->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(StoredRights(QStringLiteral("P3")), QStringLiteral("王五;"));
    form->btnCancel->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_P(ProjectForm, DraggingNeedsTheDragRightAndALeaf)
{
    ORG_REQUIRE(*env);
    LogIn(QStringLiteral("200;2061;")); // a longer code is not the right "206"
    form->show();
    EXPECT_FALSE(form->CanDragProjects());
    EXPECT_EQ(form->tlItemInfo->dragMode(), TdxDragMode::Manual);
    Drop(QStringLiteral("独立"), QStringLiteral("一期"));
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT PARENTID FROM tbProjectInfo WHERE PRONO='P3'")).toString(),
              QStringLiteral("-1"));

    LogIn(QStringLiteral("206;"));
    // The form is already open when the user changes; calling the click handler lets it set the
    // drag mode anew from the current user's rights.
    form->tlItemInfo->OnClick(form->tlItemInfo);
    EXPECT_EQ(form->tlItemInfo->dragMode(), TdxDragMode::Automatic);
    // A node with children does not start to move.
    bool allow = true;
    form->tlItemInfo->OnStartDrag(form->tlItemInfo, Node(QStringLiteral("总部")), allow);
    EXPECT_FALSE(allow);
    EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("有子节点不允许移动！"));
    // Onto another project: it becomes its last child; onto empty space: a top-level project again.
    ASSERT_TRUE(Drop(QStringLiteral("独立"), QStringLiteral("总部")));
    EXPECT_EQ(Node(QStringLiteral("独立"))->parent(), Node(QStringLiteral("总部")));
    EXPECT_EQ(Node(QStringLiteral("总部"))->lastChild()->text(0), QStringLiteral("独立"));
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT PARENTID FROM tbProjectInfo WHERE PRONO='P3'")).toString(),
              parentId);
    // Not into its own subtree.
    EXPECT_FALSE(Drop(QStringLiteral("总部"), QStringLiteral("一期")));
    // The refusal above came from the drop's own check, since Drop() does not go through
    // OnStartDrag. Here the null target takes 一期 out of 总部 and sets its parent back to "-1".
    ASSERT_TRUE(Drop(QStringLiteral("一期"), QString()));
    EXPECT_EQ(Node(QStringLiteral("一期"))->parent(), nullptr);
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT PARENTID FROM tbProjectInfo WHERE PRONO='P1'")).toString(),
              QStringLiteral("-1"));
}

TEST_P(ProjectForm, AddDeleteAndTheInformationPanel)
{
    ORG_REQUIRE(*env);
    LogIn(QStringLiteral("200;201;203;"));
    env->workspace.pickNo = QStringLiteral("0001");
    env->workspace.pickName = QStringLiteral("主仓库");
    form->show();
    EXPECT_FALSE(form->InfoPanelVisible());
    form->btnInfo->click();
    EXPECT_TRUE(form->InfoPanelVisible());
    EXPECT_EQ(form->btnInfo->text(), QStringLiteral("项目信息<<"));

    // "增加子节点" under the focused project.
    form->tlItemInfo->setFocusedNode(Node(QStringLiteral("总部")));
    {
        // The handler lasts as long as answer does, so the braces limit it to this one dialog. The
        // depot button takes the pickNo and pickName set above.
        auto answer = AnswerDialogs<TNewItemForm>([](TNewItemForm &d) {
            d.edtProNo->setText(QStringLiteral("P4"));
            d.edtName->setText(QStringLiteral("三期"));
            d.edtRecNo->setText(QStringLiteral("SQ"));
            d.edtManager->setText(QStringLiteral("李四"));
            d.btnLib->click();
            d.btnOk->click();
        });
        form->actAddChild->trigger();
    }
    TdxTreeListNode *added = Node(QStringLiteral("三期"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->parent(), Node(QStringLiteral("总部")));
    EXPECT_EQ(form->tlItemInfo->focusedNode(), added);
    // The focused leaf's items are shown.
    bool manager = false;
    for (int i = 0; i < form->tlInfo->count(); ++i)
        manager = manager || (form->tlInfo->item(i)->text(icName) == QStringLiteral("项目经理") &&
                              form->tlInfo->item(i)->text(icValue) == QStringLiteral("李四"));
    EXPECT_TRUE(manager);

    // "删除" asks; "no" keeps the project.
    env->messages->QueueButton(mrNo);
    form->btnDelete->click();
    EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("确定要删除选中的工程吗？"));
    EXPECT_NE(Node(QStringLiteral("三期")), nullptr);
    env->messages->QueueButton(mrYes);
    form->btnDelete->click();
    EXPECT_EQ(Node(QStringLiteral("三期")), nullptr);
    // Deleting takes the row out of the list but keeps the record in the table, marked with
    // DISABLE 1.
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT DISABLE FROM tbProjectInfo WHERE PRONO='P4'")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProjectForm, testenv::AllBackends(), testenv::BackendName);

} // namespace
