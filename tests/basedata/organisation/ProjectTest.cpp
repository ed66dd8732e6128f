/*
 * Checks the project data below the list dialog: the byte format of a project's items, the manager
 * with its tree and item grid, and the schema upgrade. The manager runs on two bare grids, once
 * per database backend. StoreProject puts rows straight into the table, LoadTree, LoadTreeAll or
 * Search bring them into the tree, and the manager's edits are read back with Stored. Rows stored
 * past the manager show in the tree after such a load. Dialogs are answered by handlers that have
 * to exist before the call that opens them.
 */
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/ItemInfoMan.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "platform/grid/TreeList.h"
#include "util/StreamCodec.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::db;
using namespace senvara::organisation;

using namespace orgtest;
using testenv::Backend;

namespace {

// ---- the item format ------------------------------------------------------------------------------------------

TEST(InfoStream, ItemsRoundTripInTheGbkByteFormat)
{
    // Names are compared trimmed and without regard to case, a blank name is ignored, and a
    // repeated name overwrites the value where it stands. Four calls therefore leave two items:
    // "Area" keeps its place and spelling and takes 1500 from " area ".
    TInfoStream items;
    items.SetValue(QStringLiteral("项目经理"), QStringLiteral("李四"));
    items.SetValue(QStringLiteral("Area"), QStringLiteral("1200"));
    items.SetValue(QStringLiteral("  "), QStringLiteral("ignored"));
    items.SetValue(QStringLiteral(" area "), QStringLiteral("1500")); // same name: replaced in place
    ASSERT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Item(1)->Name, QStringLiteral("Area"));
    EXPECT_EQ(items.GetValue(QStringLiteral("AREA")), QStringLiteral("1500"));
    EXPECT_EQ(items.GetValue(QStringLiteral("缺")), QString());
    EXPECT_EQ(items.Item(2), nullptr);
    EXPECT_EQ(items.Item(-1), nullptr);

    // Numbers take four bytes, low byte first, so 02000000 is the count 2. A length counts bytes
    // and not characters: the four characters of the name take two bytes each in GBK, which gives
    // 08000000.
    const QByteArray bytes = items.ToBytes();
    // count 2, then "项目经理" as 8 GBK bytes, "李四" as 4 ...
    const QByteArray head = QByteArray::fromHex("02000000"
                                                "08000000") +
                            QByteArray::fromHex("cfeec4bfbeadc0ed");
    EXPECT_TRUE(bytes.startsWith(head)) << bytes.toHex().toStdString();
    TInfoStream back;
    back.LoadFromStream(bytes);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.GetValue(QStringLiteral("项目经理")), QStringLiteral("李四"));

    // Nothing at all: no items. A stream cut short: an error, and no half list.
    back.LoadFromStream(QByteArray());
    EXPECT_EQ(back.Count(), 0);
    // Filled again first, so that the count of 0 after the failure shows that the old items go
    // too. Without its last 3 bytes the stream breaks off inside the last value, "1500", with 1 of
    // its 4 bytes left.
    back.LoadFromStream(bytes);
    EXPECT_THROW(back.LoadFromStream(bytes.left(bytes.size() - 3)), EStreamError);
    EXPECT_EQ(back.Count(), 0);
    TProjectInfo p;
    // Ten bytes are the count, the first length and 2 of the 8 name bytes. GetInfoValue does not
    // throw on that but returns an empty string, so a caller cannot tell a broken Info from a
    // missing item.
    p.Info = bytes.left(10);
    EXPECT_EQ(p.GetInfoValue(QStringLiteral("项目经理")), QString());
    p.Info = bytes;
    EXPECT_EQ(p.GetInfoValue(QStringLiteral("项目经理")), QStringLiteral("李四"));
}

// A record that is cleared and used again still carries Mark, Rights and Location of its former
// project, so code that refills one has to set these three itself.
TEST(InfoStream, ClearKeepsMarkRightsAndLocation)
{
    TProjectInfo p;
    p.ID = QStringLiteral("ABC");
    p.Name = QStringLiteral("一期");
    p.ProNo = QStringLiteral("P1");
    p.ParentID = QStringLiteral("X");
    p.BeginDate = QDateTime::currentDateTime();
    p.Info = QByteArray("xx");
    p.Disable = 1;
    p.SEQ = 3;
    p.Mark = 2;
    p.Rights = QStringLiteral("张三;");
    p.Location = QStringLiteral("一区;");
    p.Clear();
    EXPECT_TRUE(p.ID.isEmpty() && p.Name.isEmpty() && p.ProNo.isEmpty() && p.ParentID.isEmpty());
    EXPECT_FALSE(p.BeginDate.isValid());
    EXPECT_TRUE(p.Info.isEmpty());
    EXPECT_EQ(p.Disable, 0);
    EXPECT_EQ(p.SEQ, 0);
    EXPECT_EQ(p.Mark, 2);
    EXPECT_EQ(p.Rights, QStringLiteral("张三;"));
    EXPECT_EQ(p.Location, QStringLiteral("一区;"));
}

// ---- the manager ----------------------------------------------------------------------------------------------

class Projects : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        if (!env->ready())
            return;
        man = std::make_unique<TItemInfoMan>(&env->workspace);
        man->SetDbOp(&env->op);
        man->SetProjectTree(&tree);
        man->SetInfoGrid(&info);
        LogIn(QStringLiteral("张三"));
        env->workspace.pickNo = QStringLiteral("0001");
        env->workspace.pickName = QStringLiteral("主仓库");
    }
    void LogIn(const QString &name, const QString &rights = {})
    {
        user = MakeUser(name, rights);
        env->workspace.user = user.get();
    }
    // The tree as text: "A[A1 A2] B".
    static std::string TreeText(const TdxTreeList &t)
    {
        // std::function gives the lambda a name it can call for the children, which is why it
        // captures itself by reference. A leaf is its bare text; children follow in brackets.
        std::function<QString(TdxTreeListNode *)> node = [&](TdxTreeListNode *n) {
            QString s = n->text(0);
            if (n->hasChildren()) {
                QStringList kids;
                for (int i = 0; i < n->count(); ++i)
                    kids << node(n->item(i));
                s += QLatin1Char('[') + kids.join(QLatin1Char(' ')) + QLatin1Char(']');
            }
            return s;
        };
        QStringList top;
        for (int i = 0; i < t.count(); ++i)
            top << node(t.item(i));
        return top.join(QLatin1Char(' ')).toStdString();
    }
    // Takes the first match of the walk, which matters after a search, when one project can stand
    // in the tree twice.
    TdxTreeListNode *Find(const QString &name) const
    {
        TdxTreeListNode *found = nullptr;
        tree.forEachNode([&](TdxTreeListNode *n) {
            if (!found && n->text(0) == name)
                found = n;
        });
        return found;
    }
    QVariant Stored(const QString &column, const QString &proNo)
    {
        return env->op.QueryValue(
            QStringLiteral("SELECT ") + column + QStringLiteral(" FROM tbProjectInfo WHERE PRONO=?"), {proNo});
    }
    // Answers "新建项目" with these texts (null: kept) and the picked depot, then "确定"; the dialog's title into
    // title when given.
    std::unique_ptr<TModalHandlerScope> FillProjectDialog(const QString &proNo, const QString &name,
                                                          const QString &recNo = {}, QString *title = nullptr)
    {
        // The lambda runs after this function has returned, so it copies the texts; title is
        // copied as a pointer, and the caller's string has to outlive the handler. The caller must
        // also hold the returned scope until the dialog has closed.
        return AnswerDialogs<TNewItemForm>([=](TNewItemForm &d) {
            if (title)
                *title = d.windowTitle();
            // Null and empty differ here: QString() leaves the field as the dialog filled it,
            // while an empty text would overwrite it.
            if (!proNo.isNull())
                d.edtProNo->setText(proNo);
            if (!name.isNull())
                d.edtName->setText(name);
            d.edtRecNo->setText(recNo.isNull() ? proNo : recNo);
            d.btnLib->click();
            d.btnOk->click();
        });
    }

    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TItemInfoMan> man;
    std::unique_ptr<TSysUser> user;
    TdxTreeList tree, info;
};

// The browse list decides for a leaf alone: it shows when the list is empty or holds the user's
// whole name. A project with children shows when at least one child does, whatever its own list
// says, so the filter has to work from the leaves upwards.
TEST_P(Projects, TreeFollowsTheBrowseLists)
{
    ORG_REQUIRE(*env);
    auto &db = env->op;
    const QString a = StoreProject(db, QStringLiteral("A"), QStringLiteral("PA"));
    // A2 is stored before A1 but has the order 2 against 1, so the expected "A1 A2" shows that
    // siblings are sorted by SEQ.
    StoreProject(db, QStringLiteral("A2"), QStringLiteral("PA2"), a, QStringLiteral("王五;"), 2);
    StoreProject(db, QStringLiteral("A1"), QStringLiteral("PA1"), a, QString(), 1);
    const QString b = StoreProject(db, QStringLiteral("B"), QStringLiteral("PB"), QStringLiteral("-1"), QString(), 2);
    StoreProject(db, QStringLiteral("B1"), QStringLiteral("PB1"), b, QStringLiteral("王五;"));
    StoreProject(db, QStringLiteral("C"), QStringLiteral("PC"), QStringLiteral("-1"), QStringLiteral("王五;"), 3);
    const QString d =
        StoreProject(db, QStringLiteral("D"), QStringLiteral("PD"), QStringLiteral("-1"), QStringLiteral("王五;"), 4);
    StoreProject(db, QStringLiteral("D1"), QStringLiteral("PD1"), d, QStringLiteral("王五;张三;"));
    const QString e = StoreProject(db, QStringLiteral("E"), QStringLiteral("PE"), QStringLiteral("-1"), QString(), 5);
    const QString e1 = StoreProject(db, QStringLiteral("E1"), QStringLiteral("PE1"), e);
    StoreProject(db, QStringLiteral("E1a"), QStringLiteral("PE1a"), e1, QStringLiteral("李张三;"));
    StoreProject(db, QStringLiteral("F"), QStringLiteral("PF"), QStringLiteral("-1"), QStringLiteral("李张三;"), 6);
    StoreProject(db, QStringLiteral("G"), QStringLiteral("PG"), QStringLiteral("-1"), QString(), 7, 1);

    man->LoadTree();
    // A2 and B1 name others only; B loses its only child; C is a hidden leaf; D keeps a child that admits the
    // user; E1a names "李张三", not "张三", so E1 and then E go; F likewise; G is deleted.
    EXPECT_EQ(TreeText(tree), "A[A1] D[D1]");
    ASSERT_NE(tree.focusedNode(), nullptr);
    EXPECT_EQ(tree.focusedNode()->text(0), QStringLiteral("A"));

    man->LoadTreeAll();
    EXPECT_EQ(TreeText(tree), "A[A1 A2] B[B1] C D[D1] E[E1[E1a]] F");

    // Now E1a and F admit the user, and E1a brings E1 and E back. D1 names 王五 and 张三 as whole
    // entries, so it goes and takes D with it.
    LogIn(QStringLiteral("李张三"));
    man->LoadTree();
    EXPECT_EQ(TreeText(tree), "A[A1] E[E1[E1a]] F");
}

TEST_P(Projects, SearchShowsMatchesAtTheTopWithTheirSubtrees)
{
    ORG_REQUIRE(*env);
    auto &db = env->op;
    const QString a = StoreProject(db, QStringLiteral("Alpha"), QStringLiteral("P1"));
    const QString a1 = StoreProject(db, QStringLiteral("Alpha-North"), QStringLiteral("P2"), a);
    StoreProject(db, QStringLiteral("Leaf"), QStringLiteral("P3"), a1);
    StoreProject(db, QStringLiteral("Beta 100%"), QStringLiteral("P4"), QStringLiteral("-1"), QString(), 2);
    StoreProject(db, QStringLiteral("Beta 1000"), QStringLiteral("P5"), QStringLiteral("-1"), QString(), 3);

    // The search ignores case and finds a part of the name. The match moves to the top level with
    // its children, so Leaf appears although it does not contain the text, and the parent Alpha is
    // left out.
    man->Search(QStringLiteral("north"));
    EXPECT_EQ(TreeText(tree), "Alpha-North[Leaf]");
    EXPECT_TRUE(tree.topNode()->isExpanded());
    // The percent sign has to count as a plain character; as a LIKE wildcard it would find "Beta
    // 1000" as well.
    man->Search(QStringLiteral("100%"));
    EXPECT_EQ(TreeText(tree), "Beta 100%");
    // Both Alpha and Alpha-North match, so Alpha-North shows twice, under its parent and as a
    // match of its own.
    man->Search(QStringLiteral("alpha"));
    EXPECT_EQ(TreeText(tree), "Alpha[Alpha-North[Leaf]] Alpha-North[Leaf]");
    man->Search(QStringLiteral("  "));
    EXPECT_EQ(TreeText(tree), "Alpha[Alpha-North[Leaf]] Beta 100% Beta 1000");
}

TEST_P(Projects, AddEditAndMoveStoreTheOrderAmongSiblings)
{
    ORG_REQUIRE(*env);
    auto &db = env->op;
    const QString p = StoreProject(db, QStringLiteral("总工程"), QStringLiteral("P0"));
    StoreProject(db, QStringLiteral("一"), QStringLiteral("C1"), p, QString(), 1);
    StoreProject(db, QStringLiteral("二"), QStringLiteral("C2"), p, QString(), 2);
    StoreProject(db, QStringLiteral("三"), QStringLiteral("C3"), p, QString(), 3);
    man->LoadTree();

    QString title;
    {
        auto answer = FillProjectDialog(QStringLiteral("C4"), QStringLiteral("四"), {}, &title);
        // The first argument is the parent's node. 总工程 has three children, so the new one is
        // stored with SEQ 3 + 1 = 4, and it takes the focus.
        TProjectInfo *added = man->EditProject(Find(QStringLiteral("总工程")), nullptr, true);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->ParentID, p);
    }
    EXPECT_EQ(title, QStringLiteral("新建项目"));
    EXPECT_EQ(Stored(QStringLiteral("SEQ"), QStringLiteral("C4")).toInt(), 4);
    EXPECT_EQ(tree.focusedNode()->text(0), QStringLiteral("四"));
    EXPECT_EQ(env->workspace.logs.last(), QStringLiteral("增加子工程|工程信息|C4/四"));

    // Editing a child puts it last among its siblings (siblings + 1, itself included).
    tree.setFocusedNode(Find(QStringLiteral("一")));
    {
        // The null number leaves that field alone. C1 to C4 are now siblings, so the edited C1
        // gets 4 + 1 = 5 and stands behind C4 after the next LoadTree.
        auto answer = FillProjectDialog(QString(), QStringLiteral("一号楼"), QStringLiteral("C1"), &title);
        man->EditSelected();
    }
    EXPECT_EQ(title, QStringLiteral("修改工程")) << "a stored project is changed, not made";
    EXPECT_EQ(Stored(QStringLiteral("SEQ"), QStringLiteral("C1")).toInt(), 5);
    EXPECT_EQ(Stored(QStringLiteral("NAME"), QStringLiteral("C1")).toString(), QStringLiteral("一号楼"));
    EXPECT_EQ(env->workspace.logs.last(), QStringLiteral("修改子工程|工程信息|C1/一号楼"));

    // "上移" on the second child swaps the two and numbers them by position.
    man->LoadTree();
    EXPECT_EQ(TreeText(tree), "总工程[二 三 四 一号楼]");
    tree.setFocusedNode(Find(QStringLiteral("三")));
    // 三 is at position 1 and 二 at 0, so after the swap they are stored as 0 and 1, counted from 0.
    // The other two keep 4 and 5 and still sort behind them.
    man->MoveSelected(true);
    EXPECT_EQ(TreeText(tree), "总工程[三 二 四 一号楼]");
    EXPECT_EQ(Stored(QStringLiteral("SEQ"), QStringLiteral("C3")).toInt(), 0);
    EXPECT_EQ(Stored(QStringLiteral("SEQ"), QStringLiteral("C2")).toInt(), 1);
    EXPECT_EQ(tree.focusedNode()->text(0), QStringLiteral("三"));
    man->MoveSelected(true); // the first sibling stays
    EXPECT_EQ(TreeText(tree), "总工程[三 二 四 一号楼]");
    tree.setFocusedNode(Find(QStringLiteral("四")));
    // 四 goes from position 2 to 3 and 一号楼 the other way, so the stored order is now 0, 1, 2, 3.
    // The reload proves it from the table, not from the moved nodes.
    man->MoveSelected(false);
    EXPECT_EQ(TreeText(tree), "总工程[三 二 一号楼 四]");
    man->LoadTree();
    EXPECT_EQ(TreeText(tree), "总工程[三 二 一号楼 四]");

    tree.setFocusedNode(nullptr);
    man->MoveSelected(true);
    EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("请选中一行再进行操作！"));

    // A new top-level project from the workspace (no parent, no row).
    TdxTreeList none;
    // Without a tree the manager can still add a project and return its record. No parent gives
    // "-1", and with 总工程 as the one other top-level project the order is 1 + 1 = 2.
    man->SetProjectTree(nullptr);
    auto answer = FillProjectDialog(QStringLiteral("P9"), QStringLiteral("新项目"));
    TProjectInfo *top = man->EditProject(nullptr, nullptr, false);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->ParentID, QStringLiteral("-1"));
    EXPECT_EQ(Stored(QStringLiteral("SEQ"), QStringLiteral("P9")).toInt(), 2);
}

TEST_P(Projects, DeleteMarksLeavesOnlyAndLogs)
{
    ORG_REQUIRE(*env);
    auto &db = env->op;
    const QString p = StoreProject(db, QStringLiteral("父"), QStringLiteral("P0"));
    // Deleted but still in the table, with 父 as its parent. The tree shows 父 as a leaf, so the
    // refusal below has to come from the project records and not from the tree's nodes.
    StoreProject(db, QStringLiteral("已删子"), QStringLiteral("C0"), p, QString(), 1, 1);
    StoreProject(db, QStringLiteral("叶"), QStringLiteral("P1"), QStringLiteral("-1"), QString(), 2);
    man->LoadTree();
    EXPECT_EQ(TreeText(tree), "父 叶");

    // A child that is deleted but not purged still holds its parent.
    tree.setFocusedNode(Find(QStringLiteral("父")));
    EXPECT_FALSE(man->DeleteSelected());
    EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("请先删除子项！"));

    // The workspace refuses (a module of the project is open): nothing changes.
    tree.setFocusedNode(Find(QStringLiteral("叶")));
    env->workspace.canDelete = false;
    EXPECT_FALSE(man->DeleteSelected());
    EXPECT_EQ(Stored(QStringLiteral("DISABLE"), QStringLiteral("P1")).toInt(), 0);

    env->workspace.canDelete = true;
    man->ShowInfo(Find(QStringLiteral("叶"))->recordAs<TProjectInfo>());
    EXPECT_TRUE(man->DeleteSelected());
    EXPECT_EQ(Stored(QStringLiteral("DISABLE"), QStringLiteral("P1")).toInt(), 1);
    EXPECT_EQ(TreeText(tree), "父");
    EXPECT_EQ(env->workspace.logs.last(), QStringLiteral("删除工程|工程信息|P1/叶"));
    EXPECT_EQ(man->FindProjectByNo(QStringLiteral("P1")), nullptr);

    // Purge through the workspace.
    env->workspace.purgeResult = false;
    // The manager hands the workspace's result through. Both calls count as a purge, and after the
    // successful one the user is told to recalculate the stock.
    EXPECT_FALSE(man->PurgeDeleted());
    env->workspace.purgeResult = true;
    EXPECT_TRUE(man->PurgeDeleted());
    EXPECT_EQ(env->workspace.purges, 2);
    EXPECT_EQ(env->messages->Last().request.text, QStringLiteral("清除成功，请重新重算库存！"));
}

TEST_P(Projects, NewNumbersAreCheckedAgainstEveryProject)
{
    ORG_REQUIRE(*env);
    auto &db = env->op;
    // StoreProject gives a project a document prefix as well; the cases below rely on RP1 and RP2
    // for the numbers P1 and P2.
    StoreProject(db, QStringLiteral("在建"), QStringLiteral("P1"));
    StoreProject(db, QStringLiteral("已删"), QStringLiteral("P2"), QStringLiteral("-1"), QString(), 0, 1);
    struct Case {
        QString proNo, recNo;
        bool ok;
        QString message;
    };
    // " " is empty after trimming and "P2 " equals P2, so spaces cannot make a number new. The
    // last case uses N1 as both number and prefix, which is allowed because neither is taken by a
    // stored project.
    const Case cases[] = {
        {QStringLiteral(" "), QStringLiteral("X"), false, QStringLiteral("项目编号不能为空！")},
        {QStringLiteral("N1"), QString(), false, QStringLiteral("项目单号前缀不能为空！")},
        {QStringLiteral("P1"), QStringLiteral("X"), false, QStringLiteral("此项目编号已存在！")},
        // A deleted project keeps its number until the purge: its documents would become the new project's.
        {QStringLiteral("P2 "), QStringLiteral("X"), false, QStringLiteral("此项目编号已存在！")},
        {QStringLiteral("N1"), QStringLiteral("RP2"), false, QStringLiteral("此项目单号前缀已存在！")},
        {QStringLiteral("N1"), QStringLiteral("RP1"), false, QStringLiteral("此项目单号前缀已存在！")},
        {QStringLiteral("N1"), QStringLiteral("N1"), true, QString()},
    };
    for (const Case &c : cases) {
        env->messages->Clear();
        EXPECT_EQ(man->CheckNewProject(c.proNo, c.recNo), c.ok) << c.proNo.toStdString();
        if (!c.ok) {
            EXPECT_EQ(env->messages->Last().request.text, c.message) << c.proNo.toStdString();
        }
    }

    // The dialog refuses such a number and stays open.
    man->LoadTree();
    {
        auto answer = FillProjectDialog(QStringLiteral("P2"), QStringLiteral("新"), QStringLiteral("NEW"));
        EXPECT_EQ(man->EditProject(nullptr, nullptr, true), nullptr);
    }
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbProjectInfo")).toInt(), 2);
}

TEST_P(Projects, FindByNumberSkipsDeletedProjectsAndSeesNewOnes)
{
    ORG_REQUIRE(*env);
    auto &db = env->op;
    StoreProject(db, QStringLiteral("旧"), QStringLiteral("P1"), QStringLiteral("-1"), QString(), 0, 1);
    StoreProject(db, QStringLiteral("在建"), QStringLiteral("P2"));
    EXPECT_EQ(man->FindProjectByNo(QString()), nullptr);
    EXPECT_EQ(man->FindProjectByNo(QStringLiteral("P1")), nullptr);
    TProjectInfo *p2 = man->FindProjectByNo(QStringLiteral("P2"));
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->Name, QStringLiteral("在建"));
    // Stored by another client after the table was read.
    StoreProject(db, QStringLiteral("后来"), QStringLiteral("P3"));
    // The manager has read the table for P2 already, so P3 is new to it; before it returns null
    // for a number it has to look into the database again.
    TProjectInfo *p3 = man->FindProjectByNo(QStringLiteral("P3"));
    ASSERT_NE(p3, nullptr);
    EXPECT_EQ(p3->Name, QStringLiteral("后来"));
}

TEST_P(Projects, DialogChecksFieldsAndRebuildsTheItemsFromTheTemplate)
{
    ORG_REQUIRE(*env);
    {
        TLibInfoTable depots(&env->op);
        depots.EnsureSchema();
    }
    env->Exec(QStringLiteral("INSERT INTO tbLibInfo (ID, LIBNO, NAME) VALUES (?,?,?)"),
              {NewObjectID(), QStringLiteral("0002"), QStringLiteral("二号仓")});
    // Template: one item of its own and one of the dialog's.
    TInfoStream tpl;
    tpl.SetValue(QStringLiteral("合同编号"), QStringLiteral("HT-01"));
    // 工程类型 is among the dialog's own items too; in the result it stands once, at the template's
    // place.
    tpl.SetValue(QStringLiteral("工程类型"), QStringLiteral("房建"));
    {
        QFile f(ItemInfoTemplateFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tpl.ToBytes());
    }
    man->LoadTree();

    // Every missing field in one message; the depot cancelled empties the depot field.
    env->workspace.pickNo.clear();
    {
        // One open dialog goes through two refused attempts: the first lacks all four required
        // fields and gets one message that lists them, the second lacks the depot alone. The
        // proposed number is "XM" and 12 more characters.
        auto answer = AnswerDialogs<TNewItemForm>([](TNewItemForm &d) {
            EXPECT_TRUE(d.edtProNo->text().startsWith(QStringLiteral("XM")));
            EXPECT_EQ(d.edtProNo->text().size(), 14);
            d.edtProNo->clear();
            d.btnLib->click();
            d.btnOk->click();
            d.edtProNo->setText(QStringLiteral("P7"));
            d.edtName->setText(QStringLiteral("  钢筋工程 "));
            // Called directly, as leaving the field would. The prefix is made of the initials of
            // the name's pinyin, gang jin gong cheng giving GJGC, and the spaces around the name
            // do not count.
            d.edtNameExit();
            EXPECT_EQ(d.edtRecNo->text(), QStringLiteral("GJGC"));
            d.edtRecNo->setText(QStringLiteral("KEEP"));
            d.edtNameExit(); // a prefix typed is kept
            EXPECT_EQ(d.edtRecNo->text(), QStringLiteral("KEEP"));
            d.btnOk->click();
        });
        EXPECT_EQ(man->EditProject(nullptr, nullptr, true), nullptr);
    }
    const QStringList hints = env->messages->Texts();
    EXPECT_TRUE(hints.contains(
        QStringLiteral("项目编号不允许为空; 项目名称不允许为空; 单号前缀不允许为空; 所属仓库不允许为空")));
    EXPECT_EQ(hints.last(), QStringLiteral("所属仓库不允许为空"));

    env->workspace.pickNo = QStringLiteral("0002");
    env->workspace.pickName = QStringLiteral("二号仓");
    TProjectInfo *p = nullptr;
    {
        auto answer = AnswerDialogs<TNewItemForm>([](TNewItemForm &d) {
            d.edtProNo->setText(QStringLiteral("P7"));
            d.edtName->setText(QStringLiteral("一期"));
            d.edtRecNo->setText(QStringLiteral("YQ"));
            d.cbResSpec->setCurrentText(QStringLiteral("安装"));
            d.btnLib->click();
            d.edtManager->setText(QStringLiteral(" 李四 "));
            d.dtpBegin->setDate(QDate(2024, 3, 5));
            d.btnOk->click();
        });
        p = man->EditProject(nullptr, nullptr, true);
    }
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->LibNo, QStringLiteral("0002"));
    EXPECT_EQ(p->ResSpec, QStringLiteral("安装"));
    EXPECT_EQ(p->BeginDate.date(), QDate(2024, 3, 5));
    TInfoStream items;
    items.LoadFromStream(p->Info);
    // The template's items come first in their own order, then the dialog's items that the
    // template does not hold, so the order is part of what is checked.
    QStringList names;
    for (int i = 0; i < items.Count(); ++i)
        names << items.Item(i)->Name;
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("合同编号,工程类型,项目编号,项目名称,单号前缀,材料库,所属仓库,项目经理,建筑面积,工地电话,"
                             "建设单位,监理单位,建设地点,开工日期,竣工日期,项目备注"));
    EXPECT_EQ(items.GetValue(QStringLiteral("合同编号")), QStringLiteral("HT-01"));
    EXPECT_EQ(items.GetValue(QStringLiteral("项目经理")), QStringLiteral("李四"));
    EXPECT_EQ(items.GetValue(QStringLiteral("所属仓库")), QStringLiteral("二号仓"));
    EXPECT_EQ(items.GetValue(QStringLiteral("开工日期")), QStringLiteral("2024-03-05"));
    // Stored and read back (the blob and the date).
    TProjectInfoTable back(&env->op, QStringLiteral("PRONO='P7'"));
    // A second table object reads the row afresh, so p and stored are different records and the
    // comparison covers what went through the database.
    ASSERT_TRUE(back.Open());
    auto *stored = qobject_cast<TProjectInfo *>(back.CurrentRecord());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Info, p->Info);
    EXPECT_EQ(stored->BeginDate.date(), QDate(2024, 3, 5));

    // A change: the dialog shows the stored project; an item neither the template nor the dialog holds is
    // dropped; the number cannot change and is not checked again.
    TInfoStream old;
    old.LoadFromStream(p->Info);
    old.SetValue(QStringLiteral("旧项"), QStringLiteral("x"));
    // Changed in memory and not stored: the dialog starts from the record behind the tree's node,
    // and the edit writes its result into the same record, so p can be read afterwards.
    p->Info = old.ToBytes();
    {
        auto answer = AnswerDialogs<TNewItemForm>([](TNewItemForm &d) {
            EXPECT_FALSE(d.edtProNo->isEnabled());
            EXPECT_EQ(d.edtLib->text(), QStringLiteral("二号仓"));
            EXPECT_EQ(d.edtManager->text(), QStringLiteral("李四"));
            EXPECT_EQ(d.dtpBegin->date(), QDate(2024, 3, 5));
            d.edtLocation->setText(QStringLiteral("东区"));
            d.btnOk->click();
        });
        tree.setFocusedNode(Find(QStringLiteral("一期")));
        man->EditSelected();
    }
    EXPECT_EQ(p->GetInfoValue(QStringLiteral("建设地点")), QStringLiteral("东区"));
    EXPECT_EQ(p->GetInfoValue(QStringLiteral("旧项")), QString());
    EXPECT_EQ(p->GetInfoValue(QStringLiteral("合同编号")), QStringLiteral("HT-01"));
}

TEST_P(Projects, InformationGridAndTemplateFile)
{
    ORG_REQUIRE(*env);
    TProjectInfo p;
    TInfoStream items;
    items.SetValue(QStringLiteral("项目经理"), QStringLiteral("李四"));
    items.SetValue(QStringLiteral("建设地点"), QStringLiteral("东区"));
    p.Info = items.ToBytes();
    man->ShowInfo(&p);
    ASSERT_EQ(info.count(), 2);
    EXPECT_EQ(info.item(1)->text(icValue), QStringLiteral("东区"));

    // Rows without a name are not kept; an existing template is replaced only when the user agrees.
    info.add()->setValue(icValue, QStringLiteral("无名"));
    info.item(0)->setValue(icValue, QStringLiteral("王五"));
    // No answer is queued, as the test counts on there being no template file yet. The rows are
    // taken from the grid, so the edited 王五 is saved, and the row without a name is left out,
    // which keeps the count at 2.
    EXPECT_TRUE(man->SaveInfoTemplate());
    TInfoStream saved;
    ASSERT_TRUE(saved.LoadFromFile(ItemInfoTemplateFile()));
    EXPECT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.GetValue(QStringLiteral("项目经理")), QStringLiteral("王五"));

    info.clearNodes();
    env->messages->QueueButton(mrNo);
    EXPECT_FALSE(man->SaveInfoTemplate());
    EXPECT_EQ(env->messages->Last().request.text, ItemInfoTemplateFile() + QStringLiteral("已存在，是否覆盖？"));
    env->messages->QueueButton(mrYes);
    EXPECT_TRUE(man->SaveInfoTemplate());
    EXPECT_EQ(QFile(ItemInfoTemplateFile()).size(), 0); // no rows: an empty template, which holds no items
    // An empty file counts as no template: the load returns false, and it also clears the two
    // items that saved still held.
    EXPECT_FALSE(saved.LoadFromFile(ItemInfoTemplateFile()));
    EXPECT_EQ(saved.Count(), 0);
}

TEST_P(Projects, OpeningLogsAndAsksTheWorkspace)
{
    ORG_REQUIRE(*env);
    StoreProject(env->op, QStringLiteral("一期"), QStringLiteral("P1"));
    TProjectInfo *p = man->FindProjectByNo(QStringLiteral("P1"));
    ASSERT_NE(p, nullptr);
    // The manager passes the workspace's answer on, and the workspace is asked in both cases,
    // hence P1 twice in opened. The null project is turned down before that, or a third entry
    // would be there.
    env->workspace.openResult = false;
    EXPECT_FALSE(man->OpenProject(p));
    env->workspace.openResult = true;
    EXPECT_TRUE(man->OpenProject(p));
    EXPECT_FALSE(man->OpenProject(nullptr));
    EXPECT_EQ(env->workspace.opened, (QStringList{QStringLiteral("P1"), QStringLiteral("P1")}));
    EXPECT_EQ(env->workspace.logs.last(), QStringLiteral("P1|工程信息|打开工程:一期"));

    // Saving a browse list does three things: it writes RIGHTS, reports the project to the
    // workspace as updated and adds a log entry.
    EXPECT_TRUE(man->SaveProjectRights(p, QStringLiteral("王五;")));
    EXPECT_EQ(Stored(QStringLiteral("RIGHTS"), QStringLiteral("P1")).toString(), QStringLiteral("王五;"));
    EXPECT_EQ(env->workspace.updated, QStringList{QStringLiteral("P1")});
    EXPECT_EQ(env->workspace.logs.last(), QStringLiteral("修改浏览权限|工程信息|P1/一期"));
}

// ---- the schema work ------------------------------------------------------------------------------------------

TEST_P(Projects, SchemaWorkAddsWhatIsMissingOnceAndOnlyToExistingTables)
{
    ORG_REQUIRE(*env);
    auto &db = env->op;
    // Tables of other modules as an older database has them; tbBudgetPlan, tbInLib ... do not exist.
    db.ExecSQL(QStringLiteral("CREATE TABLE TBRESOURCE (ID VARCHAR(16) PRIMARY KEY, NAME VARCHAR(50))"), true);
    // TAX is there already, so the upgrade has to add KIND, TAXRATE and PRONO and skip it; the
    // check for a count of exactly 1 catches a column listed twice.
    db.ExecSQL(QStringLiteral("CREATE TABLE tbPayInvoice (ID VARCHAR(16) PRIMARY KEY, TAX REAL)"), true);
    db.ExecSQL(QStringLiteral("CREATE TABLE tbSupplyQuotes (ID VARCHAR(16) PRIMARY KEY, DetailID VARCHAR(16), "
                              "SupplyID VARCHAR(16), QuotedPrice REAL)"),
               true);
    db.ExecSQL(QStringLiteral("CREATE TABLE tbProjectInfo (ID VARCHAR(16) PRIMARY KEY, NAME VARCHAR(200), "
                              "RIGHTS VARCHAR(200))"),
               true);

    EXPECT_GT(UpgradeProjectSchema(db), 0);
    const QStringList resource = db.TableColumns(QStringLiteral("TBRESOURCE"));
    EXPECT_TRUE(resource.contains(QStringLiteral("BSKKIND")));
    const QStringList invoice = db.TableColumns(QStringLiteral("tbPayInvoice"));
    for (const char *c : {"KIND", "TAX", "TAXRATE", "PRONO"})
        EXPECT_EQ(invoice.count(QString::fromLatin1(c)), 1) << c;
    const QStringList quotes = db.TableColumns(QStringLiteral("tbSupplyQuotes"));
    for (const char *c : {"TAXPRICE", "DEBTPRICE", "SETTLEMENT"})
        EXPECT_TRUE(quotes.contains(QString::fromLatin1(c))) << c;
    EXPECT_EQ(db.TableColumns(QStringLiteral("TBSUPPLIERBOOKSREG")),
              (QStringList{"ID", "SEQ", "RECNO", "SUPPLIERID", "SUPPLIERNAME", "PRONO", "TOTAL", "PAYABLE", "HANDLED",
                           "REMARK", "OPUSER", "EDITDATE", "LASTDATE", "INVOICEKIND"}));
    for (const char *t : {"tbBudgetPlan", "tbInLib", "tbPayRec", "tbDirectInOut", "tbMatSupplyDetail"})
        EXPECT_FALSE(db.TableExists(QString::fromLatin1(t))) << t;
    // PostgreSQL folds unquoted names to lower case, so the catalogue is asked for 'tbprojectinfo'
    // and 'rights'. The width was 200 in the CREATE statement above and has to be 500 after the
    // upgrade.
    if (GetParam() == Backend::PostgreSQL) {
        EXPECT_EQ(db.QueryValue(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                               "WHERE table_schema=current_schema() AND table_name='tbprojectinfo' "
                                               "AND column_name='rights'"))
                      .toInt(),
                  500);
    }

    // Again: nothing left to do, also inside a transaction (no statement fails on the way).
    db.BeginTrans();
    // In PostgreSQL one failed statement makes the whole transaction unusable, so a successful
    // commit shows that the upgrade looks for a column before it adds it and does not try and
    // ignore the error.
    EXPECT_EQ(UpgradeProjectSchema(db), 0);
    EXPECT_TRUE(db.CommitTrans());

    // The tables take rows with the listed columns.
    db.ExecSQL(QStringLiteral("INSERT INTO tbSupplyQuotes (ID, DetailID, SupplyID, TaxPrice) VALUES (?,?,?,?)"),
               {QStringLiteral("Q1"), QStringLiteral("D1"), QStringLiteral("S1"), 3.5});
    EXPECT_DOUBLE_EQ(db.QueryValue(QStringLiteral("SELECT TaxPrice FROM tbSupplyQuotes WHERE ID='Q1'")).toDouble(),
                     3.5);
    const QDateTime edited(QDate(2024, 1, 2), QTime(8, 30));
    db.ExecSQL(QStringLiteral("INSERT INTO TBSUPPLIERBOOKSREG (ID, SupplierName, Total, EDITDATE) VALUES (?,?,?,?)"),
               {QStringLiteral("B1"), QStringLiteral("供应商甲"), 12.25, TIntfDbOp::DateTimeParam(edited)});
    // Dates go in through DateTimeParam and come out through DateTimeFromValue, so that the
    // comparison does not depend on how a backend stores or returns them.
    EXPECT_EQ(TSqlDialect::DateTimeFromValue(
                  db.QueryValue(QStringLiteral("SELECT EDITDATE FROM TBSUPPLIERBOOKSREG WHERE ID='B1'"))),
              edited);

    // Opening the project table brings its own columns (SEQ ...) through its catalogue.
    TProjectInfoTable projects(&db);
    // Open() can alter the table and does not just read it, so checks that need the older layout
    // have to come before this point.
    ASSERT_TRUE(projects.Open());
    EXPECT_TRUE(db.TableColumns(QStringLiteral("tbProjectInfo")).contains(QStringLiteral("SEQ")));
}

INSTANTIATE_TEST_SUITE_P(Backends, Projects, testenv::AllBackends(), testenv::BackendName);

} // namespace
