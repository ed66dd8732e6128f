/*
 * Exercises the department tree and employee grid manager against real databases, running the same
 * tests once per backend. A test stores its rows by direct SQL, calls Load so that the manager
 * reads them, and then drives the manager through the shared tree and grid widgets. Dialogs are
 * answered by scripted handlers, while message boxes and log entries are collected in the
 * environment for checking. Results are read back both from the widgets and by SQL, so a change
 * that reached only one of them is noticed. The order matters: ORG_REQUIRE first, then rows, then
 * Load, then focus.
 */
#include "basedata/organisation/EmployeeDlg.h"
#include "basedata/organisation/EmployeeMan.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "support/FailingWrites.h"
#include "toolkit/SmallDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;

using namespace orgtest;
using senvara::toolkit::TInputNodeForm;
using testenv::Backend;

namespace {

// Googletest builds a new fixture object for each test and backend, so database, user, widgets and
// manager are not carried over from one test to the next.
class Employees : public ::testing::TestWithParam<Backend> {
protected:
    // Connects the manager to the environment, a user and the two widgets. SetUp cannot end the
    // test by returning, so a test must begin with ORG_REQUIRE.
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        // Leaves man and user null when there is no connection. ORG_REQUIRE stops the test body
        // before it can dereference them.
        if (!env->ready())
            return;
        // The helpers below insert with plain SQL, so both tables have to be there before the
        // first row is stored.
        TDepartIndexTable(&env->op).EnsureSchema();
        TStaffIndexTable(&env->op).EnsureSchema();
        user = MakeUser(QStringLiteral("管理员"));
        // The hub keeps a plain pointer and the fixture owns the user. Without a user the test
        // hub's WriteLog records nothing, and every check on logs or docLogs would fail.
        env->hub.user = user.get();
        man = std::make_unique<TEmployeeMan>(&env->hub);
        man->SetDbOp(&env->op);
        man->SetDepartTree(&tree);
        man->SetEmployeeGrid(&grid);
    }
    // A department stored directly; returns its ID.
    QString Dept(const QString &number, const QString &name, const QString &parent = QStringLiteral("-1"), int seq = 0)
    {
        // The row bypasses the manager, which does not know it until the next Load. The parent
        // "-1" marks a top-level department.
        const QString id = NewObjectID();
        env->Exec(QStringLiteral("INSERT INTO tbDepartIndex (ID, PARENTID, NODEID, NODENAME, SEQ) VALUES (?,?,?,?,?)"),
                  {id, parent, number, name, seq});
        return id;
    }
    // Stores an employee directly and returns its ID. STAFFINDEXID takes the ID of the department,
    // not of the employee, and disable = 1 makes a disabled employee.
    QString Staff(const QString &name, const QString &dept, int disable = 0, const QString &tpl = {})
    {
        const QString id = NewObjectID();
        env->Exec(QStringLiteral("INSERT INTO tbStaffIndex (ID, STAFFINDEXID, NAME, SEX, AGE, DISABLE, ZWINFO) "
                                 "VALUES (?,?,?,?,?,?,?)"),
                  {id, dept, name, QStringLiteral("男"), 30, disable, tpl});
        return id;
    }
    // Has the manager read both tables and rebuild the tree; call it again after storing more
    // rows. A failed ASSERT here returns from this helper only, so the calling test still runs on
    // with the failure recorded.
    void Load()
    {
        ASSERT_TRUE(man->OpenDepartTable());
        ASSERT_TRUE(man->OpenStaffTable());
        man->LoadDepartTree();
    }
    // Finds a node by department name, or returns null. The walk does not stop at a hit, so the
    // !found test keeps the first match; names should be unique within a test.
    TdxTreeListNode *Node(const QString &name) const
    {
        TdxTreeListNode *found = nullptr;
        tree.forEachNode([&](TdxTreeListNode *n) {
            if (!found && n->text(dcNodeName) == name)
                found = n;
        });
        return found;
    }
    // Moves the focus and then asks for the employees explicitly, so the grid is filled without
    // relying on a focus event. Tests that need only a focused department set the node directly.
    void Focus(const QString &name)
    {
        tree.setFocusedNode(Node(name));
        man->ShowFocusedEmployees();
    }
    // Works for lists of employees only: for another record type the cast gives null, which is
    // dereferenced at once. Department lists are cast separately in the test that uses them.
    QStringList Names(const TIoObjectArray &list) const
    {
        QStringList out;
        for (TIoObject *o : list)
            out << qobject_cast<TStaffIndex *>(o)->Name;
        return out;
    }
    QStringList GridNames() const
    {
        QStringList out;
        for (int i = 0; i < grid.count(); ++i)
            out << grid.item(i)->text(scName);
        return out;
    }
    // Reads the database past the manager's loaded records. An invalid variant stands for no row,
    // but toInt turns that into 0, so a check for 0 needs other proof that the row exists.
    QVariant Stored(const QString &sql, const QVariantList &params = {}) { return env->op.QueryValue(sql, params); }
    // Answers the node-information dialogs with the given (number, name) pairs in turn, then cancels.
    std::unique_ptr<TModalHandlerScope> NodeDialogs(QList<QPair<QString, QString>> answers, QStringList *offered)
    {
        // The handler owns a copy of the answers and is mutable so that each dialog uses up one
        // pair. It answers only while the returned scope lives, and the list behind offered must
        // live as long.
        return AnswerDialogs<TInputNodeForm>([answers, offered](TInputNodeForm &d) mutable {
            // Recorded before the texts are overwritten, so the list shows what the manager
            // proposed rather than what was typed.
            if (offered)
                *offered << d.edtResIndexNo->text() + QLatin1Char('/') + d.edtResIndexName->text();
            // Cancelling once the answers run out ends a loop that keeps asking. An empty list
            // therefore cancels the very first dialog.
            if (answers.isEmpty()) {
                d.btnCancel->click();
                return;
            }
            const auto a = answers.takeFirst();
            d.edtResIndexNo->setText(a.first);
            d.edtResIndexName->setText(a.second);
            d.btnOK->click();
        });
    }

    // Declared first and so destroyed last: the manager was given pointers to the hub and the
    // database connection inside env.
    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TEmployeeMan> man;
    std::unique_ptr<TSysUser> user;
    TdxTreeList tree;
    TdxTreeList grid;
};

// A number is the parent's number followed by a four-digit serial, so each level adds four digits.
// The argument of NextNodeID chooses between a child (true) and a sibling (false) of the focused
// department.
TEST_P(Employees, DepartmentNumbersAreProposedPerLevel)
{
    ORG_REQUIRE(*env);
    Load();
    EXPECT_EQ(man->NextNodeID(false), QStringLiteral("0001")); // no department yet
    const QString a = Dept(QStringLiteral("0001"), QStringLiteral("工程部"));
    Dept(QStringLiteral("00010001"), QStringLiteral("一队"), a, 1);
    Dept(QStringLiteral("00010002"), QStringLiteral("二队"), a, 2);
    Dept(QStringLiteral("7"), QStringLiteral("财务部"), QStringLiteral("-1"), 2);
    // Load has to run again because the four rows were inserted behind the manager's back.
    Load();
    struct Case {
        const char *focused;
        bool child;
        const char *proposal;
    };
    const Case cases[] = {
        {"工程部", true, "00010003"}, // third child of 0001
        {"工程部", false, "0003"},    // a third top-level department
        {"一队", false, "00010003"},  // beside a child: under the same parent
        {"财务部", true, "00070001"}, // a short number is padded first
        {"一队", true, "000100010001"},
    };
    for (const Case &c : cases) {
        // The names are Chinese and need UTF-8 decoding; the proposals are plain digits, for which
        // Latin-1 is enough.
        tree.setFocusedNode(Node(QString::fromUtf8(c.focused)));
        EXPECT_EQ(man->NextNodeID(c.child), QString::fromLatin1(c.proposal)) << c.focused << " " << c.child;
    }
    // A proposal that a department already has gives way to the next serial.
    Dept(QStringLiteral("00010003"), QStringLiteral("外部"), QStringLiteral("-1"), 3);
    Load();
    tree.setFocusedNode(Node(QStringLiteral("工程部")));
    // 0001 still has two children, so its third would be 00010003. That number is held by a
    // top-level department, which shows that numbers are unique across the whole tree and not only
    // among siblings.
    EXPECT_EQ(man->NextNodeID(true), QStringLiteral("00010004"));
}

// Follows one department through adding, renaming and a cancelled dialog. The answer scopes sit in
// blocks so that one script is gone before the next is set up.
TEST_P(Employees, AddingAndRenamingDepartmentsCheckTheNumber)
{
    ORG_REQUIRE(*env);
    Dept(QStringLiteral("0001"), QStringLiteral("工程部"));
    Load();
    tree.setFocusedNode(Node(QStringLiteral("工程部")));
    // A taken number offers the dialog again with the typed texts; a second number is stored.
    QStringList offered;
    {
        auto answers = NodeDialogs(
            {{QStringLiteral("0001"), QStringLiteral("一队")}, {QStringLiteral("00010001"), QStringLiteral("一队")}},
            &offered);
        // With false the new department goes below the focused one, as the offered 00010001 and
        // the stored PARENTID show. NextNodeID uses its flag the other way round: there true asks
        // for the child's number.
        TDepartIndex *d = man->AddDepartment(false);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Seq, 1);
    }
    // The first dialog offers the proposed number with an empty name; the second brings back the
    // refused input, 0001 and the name, so the user need not type it again.
    EXPECT_EQ(offered, QStringList({QStringLiteral("00010001/"), QStringLiteral("0001/一队")}));
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("节点编号已存在，请重新输入！")));
    EXPECT_EQ(Stored(QStringLiteral("SELECT PARENTID FROM tbDepartIndex WHERE NODENAME=?"), {QStringLiteral("一队")})
                  .toString(),
              man->DepartTable()->FindByID(Node(QStringLiteral("工程部"))->text(dcID))->ID);
    // The new department has to hold the focus, because RenameDepartment below takes no argument
    // and works on the focused node.
    EXPECT_EQ(tree.focusedNode(), Node(QStringLiteral("一队")));
    EXPECT_TRUE(env->hub.logs.contains(QStringLiteral("员工管理|一队")));

    // Renaming checks the number against every other department, not against itself.
    env->messages->Clear();
    {
        // 0001 belongs to the parent and is refused. 00010001 is the department's own number and
        // must be accepted, or a rename that keeps the number would be impossible.
        auto answers = NodeDialogs({{QStringLiteral("0001"), QStringLiteral("工程一队")},
                                    {QStringLiteral("00010001"), QStringLiteral("工程一队")}},
                                   nullptr);
        EXPECT_TRUE(man->RenameDepartment());
    }
    // The list was cleared before the rename, so exactly one message proves that only the first
    // answer was refused.
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("节点编号已存在，请重新输入！")));
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT COUNT(*) FROM tbDepartIndex WHERE NODENAME=?"), {QStringLiteral("工程一队")})
            .toInt(),
        1);
    // Cancelled: nothing stored.
    {
        auto answers = NodeDialogs({}, nullptr);
        EXPECT_FALSE(man->AddDepartment(true));
    }
    // Two rows are left: the original department and the renamed one.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbDepartIndex")).toInt(), 2);
}

// Covers both refusals and one deletion that goes through. The department with a child has no
// employees and the one with an employee has no child, so each message can come from one cause
// only.
TEST_P(Employees, DeletingADepartmentIsRefusedWhileItHoldsEmployeesOrDepartments)
{
    ORG_REQUIRE(*env);
    const QString a = Dept(QStringLiteral("0001"), QStringLiteral("工程部"));
    const QString b = Dept(QStringLiteral("00010001"), QStringLiteral("一队"), a);
    const QString c = Dept(QStringLiteral("0002"), QStringLiteral("后勤部"), QStringLiteral("-1"), 1);
    Staff(QStringLiteral("张三"), c, 1); // a disabled employee still belongs to the department
    Load();
    struct Case {
        const char *name;
        const char *message;
    };
    const Case cases[] = {
        {"工程部", "请先删除子节点！"},
        {"后勤部", "请先删除该部门对应的员工!"},
    };
    for (const Case &k : cases) {
        // Cleared in each round, because the comparison is with the complete list of messages.
        env->messages->Clear();
        tree.setFocusedNode(Node(QString::fromUtf8(k.name)));
        EXPECT_FALSE(man->DeleteDepartment());
        EXPECT_EQ(env->messages->Texts(), QStringList(QString::fromUtf8(k.message)));
    }
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbDepartIndex")).toInt(), 3);
    tree.setFocusedNode(Node(QStringLiteral("一队")));
    EXPECT_TRUE(man->DeleteDepartment());
    EXPECT_FALSE(Node(QStringLiteral("一队")));
    // Asks for the ID itself, since an invalid result means that the row is gone and not merely
    // hidden in the tree.
    EXPECT_FALSE(Stored(QStringLiteral("SELECT ID FROM tbDepartIndex WHERE ID=?"), {b}).isValid());
    EXPECT_TRUE(env->hub.docLogs.contains(QStringLiteral("删除部门|员工管理")));
}

// Checks the order among siblings first and the change of parent afterwards, in the tree as well
// as in the stored SEQ and PARENTID.
TEST_P(Employees, MovingAndDraggingDepartments)
{
    ORG_REQUIRE(*env);
    // The sequence numbers 5 and 7 leave a gap on purpose. A move renumbers the siblings from 0,
    // so 甲 ends with 1 and 乙 with 0; merely swapping the old values would give 7 and 5.
    const QString a = Dept(QStringLiteral("0001"), QStringLiteral("甲"), QStringLiteral("-1"), 5);
    const QString b = Dept(QStringLiteral("0002"), QStringLiteral("乙"), QStringLiteral("-1"), 7);
    const QString c = Dept(QStringLiteral("00010001"), QStringLiteral("丙"), a, 1);
    Load();
    // Reads the stored value on each call, so it can be used before and after a move.
    auto seq = [&](const QString &id) {
        return Stored(QStringLiteral("SELECT SEQ FROM tbDepartIndex WHERE ID=?"), {id}).toInt();
    };
    tree.setFocusedNode(Node(QStringLiteral("甲")));
    EXPECT_FALSE(man->MoveDepartment(true)); // the first moves no higher
    EXPECT_TRUE(man->MoveDepartment(false));
    EXPECT_EQ(tree.item(0)->text(dcNodeName), QStringLiteral("乙"));
    EXPECT_EQ(tree.focusedNode(), Node(QStringLiteral("甲")));
    EXPECT_EQ(seq(a), 1);
    EXPECT_EQ(seq(b), 0);
    EXPECT_FALSE(man->MoveDepartment(false)); // now the last

    // Dropping on itself or below itself does nothing; on another department it becomes its last child; on
    // empty space it goes to the top level.
    EXPECT_FALSE(man->DropDepartment(Node(QStringLiteral("甲")), Node(QStringLiteral("丙"))));
    // Together with the drop on its own child above, this keeps the tree free of cycles: a
    // department must never become its own ancestor.
    EXPECT_FALSE(man->DropDepartment(Node(QStringLiteral("甲")), Node(QStringLiteral("甲"))));
    EXPECT_TRUE(man->DropDepartment(Node(QStringLiteral("丙")), Node(QStringLiteral("乙"))));
    EXPECT_EQ(Node(QStringLiteral("丙"))->parent(), Node(QStringLiteral("乙")));
    EXPECT_EQ(Stored(QStringLiteral("SELECT PARENTID FROM tbDepartIndex WHERE ID=?"), {c}).toString(), b);
    // A null target stands for empty space. The department loses its parent node and its PARENTID
    // becomes "-1".
    EXPECT_TRUE(man->DropDepartment(Node(QStringLiteral("丙")), nullptr));
    EXPECT_FALSE(Node(QStringLiteral("丙"))->parent());
    EXPECT_EQ(Stored(QStringLiteral("SELECT PARENTID FROM tbDepartIndex WHERE ID=?"), {c}).toString(),
              QStringLiteral("-1"));
    EXPECT_TRUE(env->hub.docLogs.contains(QStringLiteral("拖动员工部门|员工管理")));
}

// 430-1 allows dragging departments and 430-2 dragging employees. A plain substring search would
// find 430-1 inside 430-10 and 430-2 inside 430-22, which the third case rules out.
TEST_P(Employees, DragRightsAreHeldAsWholeCodes)
{
    ORG_REQUIRE(*env);
    struct Case {
        const char *rights;
        bool departs, staff;
    };
    const Case cases[] = {
        {"430-1;", true, false}, // first code of the text
        {"420;430-2;", false, true},
        {"430-10;430-22;", false, false}, // longer codes are other rights
        {"", false, false},
    };
    for (const Case &c : cases) {
        // The text changes under a manager that already exists, so the rights have to be read from
        // the user at each question and not kept from set-up.
        user->Permission = QString::fromLatin1(c.rights);
        EXPECT_EQ(man->CanDragDepartments(), c.departs) << c.rights;
        EXPECT_EQ(man->CanDragEmployees(), c.staff) << c.rights;
    }
}

TEST_P(Employees, EmployeesOfADepartmentAndItsSubDepartments)
{
    ORG_REQUIRE(*env);
    const QString a = Dept(QStringLiteral("0001"), QStringLiteral("工程部"));
    const QString b = Dept(QStringLiteral("00010001"), QStringLiteral("一队"), a, 1);
    const QString c = Dept(QStringLiteral("000100010001"), QStringLiteral("一班"), b, 1);
    const QString d = Dept(QStringLiteral("00010002"), QStringLiteral("二队"), a, 2);
    // Stored in another order than the grid is expected to show. The grid follows the tree: a
    // department's own employees come first, then each sub-department with everything below it.
    Staff(QStringLiteral("班员"), c);
    Staff(QStringLiteral("二队员"), d);
    Staff(QStringLiteral("部长"), a);
    Staff(QStringLiteral("队长"), b, 1);
    Load();
    Focus(QStringLiteral("工程部"));
    EXPECT_EQ(GridNames(), QStringList({QStringLiteral("部长"), QStringLiteral("队长"), QStringLiteral("班员"),
                                        QStringLiteral("二队员")}));
    // The disabled employee stays in the management grid, flagged red.
    EXPECT_TRUE(grid.item(1)->isFlagged());
    EXPECT_FALSE(grid.item(0)->isFlagged());

    // Moving two employees to another department by dropping them there.
    grid.item(0)->setSelected(true);
    grid.item(2)->setSelected(true);
    // The selected rows 0 and 2 are 部长 and 班员. With 二队员, who was there already, 二队 then holds
    // three employees.
    EXPECT_TRUE(man->DropEmployees(man->DraggedEmployees(), Node(QStringLiteral("二队"))));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbStaffIndex WHERE STAFFINDEXID=?"), {d}).toInt(), 3);
    // The count stays at four because 二队 lies below the focused 工程部, so the moved employees are
    // still within its subtree.
    EXPECT_EQ(GridNames().size(), 4); // the focused department lists them again
}

TEST_P(Employees, NewEmployeeNeedsAFreeNameAndADepartment)
{
    ORG_REQUIRE(*env);
    const QString a = Dept(QStringLiteral("0001"), QStringLiteral("工程部"));
    // Disabled on purpose: the name of a disabled employee is still taken for a new one.
    Staff(QStringLiteral("李四"), a, 1);
    Load();
    // Without a department.
    EXPECT_FALSE(man->NewEmployee());
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("请先增加部门信息！")));

    Focus(QStringLiteral("工程部"));
    env->messages->Clear();
    // One name for each outcome: empty is refused, " 李四 " equals the stored name once trimmed, and
    // 王五 is free. The handler captures this list by reference, so it must outlive the dialog
    // scope.
    QStringList names{QStringLiteral(""), QStringLiteral(" 李四 "), QStringLiteral("王五")};
    auto dialog = AnswerDialogs<TNewEmployeeForm>([&](TNewEmployeeForm &d) {
        EXPECT_EQ(d.edtDepart->text(), QStringLiteral("工程部"));
        // All three attempts happen in the same dialog, because a refused save leaves it open.
        // Only the last one closes it.
        for (const QString &n : names) {
            d.edtName->setText(n);
            d.edtAge->setText(QStringLiteral("30"));
            // Index 1 is 女, which the stored SEX confirms further down.
            d.cbSex->setCurrentIndex(1);
            d.btnSave->click();
        }
    });
    TStaffIndex *s = man->NewEmployee();
    ASSERT_TRUE(s);
    EXPECT_EQ(env->messages->Texts(),
              QStringList({QStringLiteral("请输入员工姓名!"), QStringLiteral("当前姓名已存在，请修改!")}));
    EXPECT_EQ(Stored(QStringLiteral("SELECT SEX FROM tbStaffIndex WHERE NAME=?"), {QStringLiteral("王五")}).toString(),
              QStringLiteral("女"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT AGE FROM tbStaffIndex WHERE NAME=?"), {QStringLiteral("王五")}).toInt(),
              30);
    // The new employee becomes the focused row, and EditEmployee below relies on that to open 王五.
    EXPECT_EQ(grid.focusedNode()->text(scName), QStringLiteral("王五"));
    EXPECT_TRUE(env->hub.docLogs.contains(QStringLiteral("增加员工信息|员工管理")));

    // A changed employee may take a name that exists.
    env->messages->Clear();
    auto edit = AnswerDialogs<TNewEmployeeForm>([](TNewEmployeeForm &d) {
        EXPECT_EQ(d.edtName->text(), QStringLiteral("王五"));
        d.edtName->setText(QStringLiteral("李四"));
        d.btnSave->click();
    });
    EXPECT_TRUE(man->EditEmployee());
    EXPECT_TRUE(env->messages->Texts().isEmpty());
    // The two are the disabled 李四 from the start and the former 王五. Only adding checks for a name
    // in use.
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT COUNT(*) FROM tbStaffIndex WHERE NAME=?"), {QStringLiteral("李四")}).toInt(), 2);
}

// Typed letters are compared with the pinyin initials of a name, ignoring case: 李四 and 刘森 are both
// LS, 张三 is ZS.
TEST_P(Employees, DisabledEmployeesLeaveThePickerLists)
{
    ORG_REQUIRE(*env);
    const QString a = Dept(QStringLiteral("0001"), QStringLiteral("工程部"));
    const QString b = Dept(QStringLiteral("00010001"), QStringLiteral("材料科"), a);
    Staff(QStringLiteral("李四"), a);
    Staff(QStringLiteral("刘森"), b);
    Staff(QStringLiteral("张三"), b);
    Staff(QStringLiteral("林山"), a, 1);
    Load();
    struct Case {
        const char *typed;
        QStringList names;
    };
    // A text with any Chinese character is searched in the name as it stands, so "z三" finds
    // nothing although 张三 starts with Z and contains 三.
    const Case cases[] = {
        {"", {QStringLiteral("李四"), QStringLiteral("刘森"), QStringLiteral("张三")}},
        {"LS", {QStringLiteral("李四"), QStringLiteral("刘森")}}, // 林山 is disabled
        {"ls", {QStringLiteral("李四"), QStringLiteral("刘森")}},
        {"S", {}},                        // initials must begin with the letters
        {"三", {QStringLiteral("张三")}}, // Chinese text is looked for in the name
        {"z三", {}},
    };
    TIoObjectArray list;
    for (const Case &c : cases) {
        man->FilterEmployees(QString::fromUtf8(c.typed), list);
        EXPECT_EQ(Names(list), c.names) << c.typed;
    }
    // A department lists its own and its sub-departments' enabled employees that pass the typed text.
    man->FilterEmployees(QString(), list);
    // The typed text is not passed here, yet the result depends on it: the FilterEmployees call
    // just before decides who can appear. After "ZS" the same department yields only 张三.
    man->ListDepartmentEmployees(TCategoryTree::SubtreeIDs(Node(QStringLiteral("工程部"))), list);
    EXPECT_EQ(Names(list), QStringList({QStringLiteral("李四"), QStringLiteral("刘森"), QStringLiteral("张三")}));
    man->FilterEmployees(QStringLiteral("ZS"), list);
    man->ListDepartmentEmployees(TCategoryTree::SubtreeIDs(Node(QStringLiteral("工程部"))), list);
    EXPECT_EQ(Names(list), QStringList(QStringLiteral("张三")));

    // Disable and restore the focused employee.
    Focus(QStringLiteral("材料科"));
    // Row 1 of 材料科 is 张三, after 刘森 in row 0. Both disabling and restoring act on the focused row.
    grid.setFocusedNode(grid.item(1));
    ASSERT_TRUE(man->SetEmployeeDisabled(true));
    EXPECT_TRUE(grid.item(1)->isFlagged());
    // The picker list is filtered anew after each change, since list holds the result of the
    // earlier call.
    man->FilterEmployees(QString(), list);
    EXPECT_FALSE(Names(list).contains(QStringLiteral("张三")));
    ASSERT_TRUE(man->SetEmployeeDisabled(false));
    man->FilterEmployees(QString(), list);
    EXPECT_TRUE(Names(list).contains(QStringLiteral("张三")));
    EXPECT_TRUE(env->hub.docLogs.contains(QStringLiteral("停用员工|员工管理")));

    // Departments by initials anywhere in the name.
    man->FilterDepartments(QStringLiteral("LK"), list);
    // Asserted rather than expected because list[0] is read next. The initials of 材料科 are CLK, so
    // LK matches inside the name, whereas an employee must match from the first letter.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(qobject_cast<TDepartIndex *>(list[0])->NodeName, QStringLiteral("材料科"));
    man->FilterDepartments(QString(), list);
    EXPECT_EQ(list.size(), 2);
}

// Imports one sheet with good and bad rows, the same sheet again, and then one that the database
// refuses. The result is the number of rows added, or -1 when the import did not take place.
TEST_P(Employees, ImportSkipsKnownRowsAndStoresAllOrNothing)
{
    ORG_REQUIRE(*env);
    const QString a = Dept(QStringLiteral("0001"), QStringLiteral("工程部"));
    Load();
    // -1 differs from 0, which means that the import ran and found nothing new.
    EXPECT_EQ(man->ImportRows(*TEmployeeMan::NewImportTable()), -1); // no focused department
    Focus(QStringLiteral("工程部"));
    auto rows = TEmployeeMan::NewImportTable();
    auto row = [&](const QString &name, const QString &post, const QString &card, const QString &age) {
        // The columns are name, post, sex, age and card, while the lambda takes card before age.
        // Keep both orders in mind when adding a row.
        rows->AppendRecord({name, post, QStringLiteral("男"), age, card});
    };
    row(QStringLiteral("张三"), QStringLiteral("队长"), QStringLiteral("110"), QStringLiteral("41"));
    // Name and post are trimmed before they are compared, so this row repeats the one above and is
    // not stored.
    row(QStringLiteral(" 张三 "), QStringLiteral("队长 "), QStringLiteral("110"), QStringLiteral("41")); // same key
    row(QStringLiteral("张三"), QStringLiteral("司机"), QStringLiteral("110"), QString());    // another post, no age
    row(QStringLiteral(" "), QStringLiteral("队长"), QStringLiteral(""), QStringLiteral("")); // no name
    row(QStringLiteral("名字太长") + QString(20, QLatin1Char('x')), QString(), QString(), QString()); // too long
    int skipped = 0;
    // Rows one and three are stored; the repeated, the nameless and the overlong one are not.
    // Since skipped is 1 and not 3, it does not count every row left out.
    EXPECT_EQ(man->ImportRows(*rows, &skipped), 2);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbStaffIndex WHERE STAFFINDEXID=?"), {a}).toInt(), 2);
    // An empty age is stored as 0. A missing row would give 0 as well, but the count of two above
    // shows that the 司机 row was stored.
    EXPECT_EQ(Stored(QStringLiteral("SELECT AGE FROM tbStaffIndex WHERE POST=?"), {QStringLiteral("司机")}).toInt(), 0);
    EXPECT_EQ(grid.count(), 2);
    // The same sheet again adds nothing: its rows are in the grid.
    EXPECT_EQ(man->ImportRows(*rows), 0);

    // A row the database refuses rolls the whole import back.
    testenv::RefuseWrites(env->op, QStringLiteral("tbStaffIndex"), QStringLiteral("NAME"), QStringLiteral("坏人"));
    // The acceptable row comes first, so it has already been handled when the second is refused.
    // It must then disappear too, which makes this a test of the rollback and not just of a failed
    // insert.
    auto more = TEmployeeMan::NewImportTable();
    more->AppendRecord({QStringLiteral("好人")});
    more->AppendRecord({QStringLiteral("坏人")});
    EXPECT_EQ(man->ImportRows(*more), -1);
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbStaffIndex")).toInt(), 2);
    // The grid must not keep 好人 either, or it would show an employee that the database does not
    // have.
    EXPECT_EQ(grid.count(), 2);
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("保存数据失败！")));
}

// Three outcomes are kept apart: a known department gives its name, a department ID without a row
// gives the employee with an empty name, and an unknown employee ID gives null.
TEST_P(Employees, PickerRecordCarriesItsDepartmentName)
{
    ORG_REQUIRE(*env);
    const QString a = Dept(QStringLiteral("0001"), QStringLiteral("工程部"));
    const QString id = Staff(QStringLiteral("张三"), a);
    // No department with the ID GONE is ever stored, so this employee's reference leads nowhere.
    const QString orphan = Staff(QStringLiteral("无部门"), QStringLiteral("GONE"));
    Load();
    TStaffIndex *s = man->EmployeeWithDepartment(id);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->DepartName, QStringLiteral("工程部"));
    ASSERT_TRUE(man->EmployeeWithDepartment(orphan));
    EXPECT_TRUE(man->EmployeeWithDepartment(orphan)->DepartName.isEmpty());
    EXPECT_FALSE(man->EmployeeWithDepartment(QStringLiteral("NOSUCH")));
}

// Without this line the TEST_P bodies above would not run at all. It creates one instance of each
// test per backend and labels it through BackendName.
INSTANTIATE_TEST_SUITE_P(Backends, Employees, testenv::AllBackends(), testenv::BackendName);

} // namespace
