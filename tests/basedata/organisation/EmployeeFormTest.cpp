/*
 * Tests the dialogs around TEmployeeMan: the employee and department pickers, registering and
 * recognising fingerprints, the management form and the Excel import. The fixture stores a
 * department with one sub-department and three employees, one of them disabled, and keeps the IDs
 * the tests compare with. Fingerprint tests first install a factory for scripted readers; opening
 * the dialog creates a reader, and the dialog's handler presses fingers on it through the reader
 * member. Dialog handlers and queued answers must be ready before the call that opens a dialog or
 * asks a question. The order of the recorded messages is often the result being checked.
 */
#include "basedata/organisation/EmployeeMan.h"
#include "basedata/organisation/EmployeeManForm.h"
#include "basedata/organisation/EmployeePickers.h"
#include "basedata/organisation/FingerprintForm.h"
#include "basedata/organisation/FingerprintMan.h"
#include "basedata/organisation/OrganisationFixture.h"
#include "platform/fingerprint/ScriptedFingerprintReader.h"
#include "platform/grid/TreeList.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/XlsxWriter.h"
#include "toolkit/ImportExcelDlg.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;

using namespace orgtest;
using testenv::Backend;

namespace {

class EmployeeForms : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<OrgEnv>(GetParam());
        if (!env->ready())
            return;
        TDepartIndexTable(&env->op).EnsureSchema();
        TStaffIndexTable(&env->op).EnsureSchema();
        // These rights decide what the management form enables; the tests that call the pickers,
        // the fingerprint dialog or the import do not vary them.
        user = MakeUser(QStringLiteral("管理员"), QStringLiteral("420;421;426;430;"));
        env->hub.user = user.get();
        man = std::make_unique<TEmployeeMan>(&env->hub);
        man->SetDbOp(&env->op);
        // The parent has to be stored first, since its new ID goes into the child's PARENTID. The
        // node numbers nest as well: 00010001 begins with its parent's 0001.
        engineering = Dept(QStringLiteral("0001"), QStringLiteral("工程部"), QStringLiteral("-1"));
        materials = Dept(QStringLiteral("00010001"), QStringLiteral("材料科"), engineering);
        zhang = Staff(QStringLiteral("张三"), materials);
        li = Staff(QStringLiteral("李四"), engineering);
        Staff(QStringLiteral("赵六"), materials, 1);
    }
    QString Dept(const QString &number, const QString &name, const QString &parent)
    {
        const QString id = NewObjectID();
        env->Exec(QStringLiteral("INSERT INTO tbDepartIndex (ID, PARENTID, NODEID, NODENAME, SEQ) VALUES (?,?,?,?,?)"),
                  {id, parent, number, name, 0});
        return id;
    }
    // Despite its name, STAFFINDEXID takes the ID of the employee's department; the employee's own
    // key is ID. A disable value of 1 marks an employee as disabled.
    QString Staff(const QString &name, const QString &dept, int disable = 0, const QString &tpl = {})
    {
        const QString id = NewObjectID();
        env->Exec(
            QStringLiteral("INSERT INTO tbStaffIndex (ID, STAFFINDEXID, NAME, DISABLE, ZWINFO) VALUES (?,?,?,?,?)"),
            {id, dept, name, disable, tpl});
        return id;
    }
    static QStringList Rows(TdxTreeList *grid, int column)
    {
        QStringList out;
        for (int i = 0; i < grid->count(); ++i)
            out << grid->item(i)->text(column);
        return out;
    }
    static TdxTreeListNode *NodeNamed(TdxTreeList *grid, const QString &name, int column = 0)
    {
        TdxTreeListNode *found = nullptr;
        // The walk cannot be stopped early, so the !found test keeps the first match. It reaches
        // sub-departments too, which the tests need for 材料科. With no match the result is null, and
        // focusing null clears the focus.
        grid->forEachNode([&](TdxTreeListNode *n) {
            if (!found && n->text(column) == name)
                found = n;
        });
        return found;
    }
    QString Template(const QString &id)
    {
        // An employee without a template gives an empty string, and so would an unknown ID.
        return env->op.QueryValue(QStringLiteral("SELECT ZWINFO FROM tbStaffIndex WHERE ID=?"), {id}).toString();
    }
    // Readers made during the test are scripted ones; reader points at the last one made.
    std::unique_ptr<TFingerprintReaderFactoryScope> ScriptedReaders(bool startSucceeds = true)
    {
        // Ownership of each reader passes to the code that asked for it, and the fixture keeps
        // only a bare pointer. That pointer is good while the owner lives, so the tests use it
        // inside the dialog handlers.
        return std::make_unique<TFingerprintReaderFactoryScope>([this, startSucceeds] {
            auto r = std::make_unique<TScriptedFingerprintReader>();
            r->StartSucceeds = startSucceeds;
            reader = r.get();
            return r;
        });
    }

    std::unique_ptr<OrgEnv> env;
    std::unique_ptr<TEmployeeMan> man;
    std::unique_ptr<TSysUser> user;
    QString engineering, materials, zhang, li;
    // Null until a dialog asks the factory for its first reader.
    TScriptedFingerprintReader *reader = nullptr;
};

TEST_P(EmployeeForms, EmployeePickerFiltersByInitialsAndReturnsTheRow)
{
    ORG_REQUIRE(*env);
    TStaffIndex *picked = nullptr;
    {
        auto answer = AnswerDialogs<TSearchEmpForm>([&](TSearchEmpForm &f) {
            EXPECT_EQ(Rows(f.tlList, 0), QStringList({QStringLiteral("张三"), QStringLiteral("李四")}));
            // totalCount includes child nodes, so it counts 工程部 and the 材料科 below it.
            EXPECT_EQ(f.tlTree->totalCount(), 2);
            // The filter takes the initials of the pronunciation, without regard to case: ls
            // stands for Li Si, 李四.
            f.edtFilter->setText(QStringLiteral("ls"));
            EXPECT_EQ(Rows(f.tlList, 0), QStringList(QStringLiteral("李四")));
            // The text filter is cleared first, so that the department alone narrows the list in
            // the next check.
            f.edtFilter->setText(QString());
            f.tlTree->setFocusedNode(NodeNamed(f.tlTree, QStringLiteral("材料科")));
            EXPECT_EQ(Rows(f.tlList, 0), QStringList(QStringLiteral("张三"))); // the disabled one is not offered
            f.btnOK->click();
        });
        ASSERT_TRUE(PickEmployee(man.get(), picked));
    }
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->ID, zhang);
    EXPECT_EQ(picked->DepartName, QStringLiteral("材料科"));

    // "确定" without a row asks for one; "取消" gives nothing.
    auto cancel = AnswerDialogs<TSearchEmpForm>([](TSearchEmpForm &f) {
        // No name has these initials, so the list is empty. "确定" then only asks for a row and
        // leaves the dialog open, which is why the handler has to cancel it.
        f.edtFilter->setText(QStringLiteral("QQ"));
        f.btnOK->click();
        EXPECT_TRUE(f.isVisible());
        f.btnCancel->click();
    });
    EXPECT_FALSE(PickEmployee(man.get(), picked));
    // picked still held 张三 from the first round, so this shows that cancelling resets the caller's
    // pointer.
    EXPECT_FALSE(picked);
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("请选择一行!")));
}

TEST_P(EmployeeForms, DepartmentPickerFiltersByInitials)
{
    ORG_REQUIRE(*env);
    TDepartIndex *picked = nullptr;
    auto answer = AnswerDialogs<TSearchDepartForm>([](TSearchDepartForm &f) {
        EXPECT_EQ(f.tlList->count(), 2);
        // The initials of 材料科 are CLK, so lk matches inside them and not only from the start.
        f.edtFilter->setText(QStringLiteral("lk"));
        EXPECT_EQ(Rows(f.tlList, 1), QStringList(QStringLiteral("材料科")));
        // No row is focused by the test: the double click takes the one row the filter left.
        f.tlList->OnDblClick(f.tlList);
    });
    ASSERT_TRUE(PickDepartment(man.get(), picked));
    EXPECT_EQ(picked->ID, materials);
}

TEST_P(EmployeeForms, FingerprintIsRegisteredFromThreeGoodPresses)
{
    ORG_REQUIRE(*env);
    auto readers = ScriptedReaders();
    TdxTreeList tree, grid;
    man->SetDepartTree(&tree);
    man->SetEmployeeGrid(&grid);
    ASSERT_TRUE(man->LoadDepartTree());
    // The order matters: the focused department fills the employee grid, and only then is there a
    // row for 李四 to focus. The dialog registers the employee focused in that grid.
    tree.setFocusedNode(NodeNamed(&tree, QStringLiteral("工程部"), dcNodeName));
    man->ShowFocusedEmployees();
    grid.setFocusedNode(NodeNamed(&grid, QStringLiteral("李四")));

    auto run = AnswerDialogs<TFingerprintForm>([&](TFingerprintForm &f) {
        EXPECT_TRUE(f.btnRegister->isVisible());
        EXPECT_TRUE(f.lblEmployee->text().contains(QStringLiteral("李四")));
        // Each of the two idle clicks, this one and the second register click, yields its own
        // message; the first register click yields none.
        f.btnStopRegister->click(); // nothing runs yet
        f.btnRegister->click();
        f.btnRegister->click(); // already running
        reader->Press(QStringLiteral("李四食指"));
        // Three good presses are needed. The first leaves 2 to go, this one changes nothing, the
        // next leaves 1 and the fourth press completes the set.
        reader->Press(QStringLiteral("李四食指"), 2); // poor: does not count
        reader->Press(QStringLiteral("李四食指"));
        // Queued before the last press because the question is asked while that press is being
        // handled.
        env->messages->QueueButton(mrYes); // "指纹注册成功完成, 是否保存？"
        reader->Press(QStringLiteral("李四食指"));
        EXPECT_FALSE(f.imgFinger->pixmap().isNull());
        // The number of presses is handed to the reader when enrolment begins, so it is the reader
        // that is asked for three.
        EXPECT_TRUE(reader->Calls.contains(QStringLiteral("BeginEnroll 3")));
        f.reject();
        EXPECT_EQ(reader->Calls.last(), QStringLiteral("Stop")); // closing the dialog ends the reader
    });
    ShowFingerprintRegister(man.get());
    EXPECT_EQ(env->messages->Texts(),
              QStringList({QStringLiteral("已经结束注册！"), QStringLiteral("已经开启注册！"),
                           QStringLiteral("需要再验证 2 次"), QStringLiteral("指纹质量差，不作数！"),
                           QStringLiteral("需要再验证 1 次"), QStringLiteral("指纹注册成功完成, 是否保存？"),
                           QStringLiteral("指纹信息保存成功！")}));
    EXPECT_EQ(Template(li), TScriptedFingerprintReader::TemplateTextOf(QStringLiteral("李四食指")));

    // The same finger for another employee is refused; "No" stores nothing either.
    grid.setFocusedNode(nullptr);
    man->ShowEmployees(materials);
    grid.setFocusedNode(NodeNamed(&grid, QStringLiteral("张三")));
    env->messages->Clear();
    auto again = AnswerDialogs<TFingerprintForm>([&](TFingerprintForm &f) {
        // The first round answers Yes, so only the duplicate check can keep the template out. The
        // second uses a new finger that would be accepted and answers No. One check at the end
        // covers both, as either round would have filled 张三's template.
        for (const auto &[finger, answer] :
             {std::pair{QStringLiteral("李四食指"), mrYes}, std::pair{QStringLiteral("张三拇指"), mrNo}}) {
            f.btnRegister->click();
            reader->Press(finger);
            reader->Press(finger);
            env->messages->QueueButton(answer);
            reader->Press(finger);
        }
        f.reject();
    });
    ShowFingerprintRegister(man.get());
    EXPECT_TRUE(env->messages->HasText(QStringLiteral("该指纹已登记给员工“李四”，不能重复登记！")));
    EXPECT_TRUE(Template(zhang).isEmpty());
}

TEST_P(EmployeeForms, FingerprintFindsTheEmployeeOfAPress)
{
    ORG_REQUIRE(*env);
    env->Exec(QStringLiteral("UPDATE tbStaffIndex SET ZWINFO=? WHERE ID=?"),
              {TScriptedFingerprintReader::TemplateTextOf(QStringLiteral("A")), zhang});
    env->Exec(QStringLiteral("UPDATE tbStaffIndex SET ZWINFO=? WHERE ID=?"),
              {TScriptedFingerprintReader::TemplateTextOf(QStringLiteral("B")), li});
    // A disabled employee gets a template of his own, so that a failed match for C comes from his
    // state and not from a missing template.
    Staff(QStringLiteral("停用者"), engineering, 1, TScriptedFingerprintReader::TemplateTextOf(QStringLiteral("C")));
    auto readers = ScriptedReaders();
    struct Case {
        const char *finger;
        const char *found; // name, empty: none
        const char *message;
    };
    const Case cases[] = {
        {"B", "李四", "指纹验证成功！"},
        {"A", "张三", "指纹验证成功！"},
        {"C", "", "指纹验证失败！"}, // a disabled employee is not found
        {"X", "", "指纹验证失败！"},
    };
    for (const Case &c : cases) {
        env->messages->Clear();
        // The handler presses once and never closes the dialog: a single press must end the
        // verification by itself, whether it finds someone or not.
        auto press = AnswerDialogs<TFingerprintForm>([&](TFingerprintForm &f) {
            EXPECT_FALSE(f.btnRegister->isVisible());
            // Verification is already running when the dialog opens, with no button pressed, and
            // registering is not offered.
            EXPECT_TRUE(f.Man()->Verifying());
            reader->Press(QString::fromLatin1(c.finger));
        });
        TStaffIndex *staff = nullptr;
        const bool found = PickEmployeeByFingerprint(man.get(), staff);
        EXPECT_EQ(found, *c.found != 0) << c.finger;
        if (found) {
            EXPECT_EQ(staff->Name, QString::fromUtf8(c.found));
            // The department name is not a value of the employee's own row, which stores only the
            // department's ID; it has to be filled in for the caller.
            EXPECT_FALSE(staff->DepartName.isEmpty());
        }
        EXPECT_EQ(env->messages->Texts(), QStringList(QString::fromUtf8(c.message))) << c.finger;
    }
}

TEST_P(EmployeeForms, WithoutAReaderNothingIsRegisteredOrFound)
{
    ORG_REQUIRE(*env);
    // The verification does not open and says why.
    TStaffIndex *staff = nullptr;
    // No scripted factory is installed yet, so the reader cannot be started.
    EXPECT_FALSE(PickEmployeeByFingerprint(man.get(), staff));
    ASSERT_EQ(env->messages->Texts().size(), 1);
    EXPECT_TRUE(env->messages->Texts()[0].startsWith(QStringLiteral("指纹仪初始化失败！\n")));
    // Checks that some reason follows the line break, without tying the test to its wording.
    EXPECT_GT(env->messages->Texts()[0].size(), QStringLiteral("指纹仪初始化失败！\n").size());

    // The registration dialog shows the reason; its buttons answer that the reader did not start.
    env->messages->Clear();
    TdxTreeList tree, grid;
    man->SetDepartTree(&tree);
    man->SetEmployeeGrid(&grid);
    man->ShowEmployees(engineering);
    grid.setFocusedNode(grid.item(0));
    auto run = AnswerDialogs<TFingerprintForm>([](TFingerprintForm &f) {
        // Unlike the verification, the registration dialog does open without a reader, and it puts
        // the reason in its state label.
        EXPECT_TRUE(f.lblState->text().startsWith(QStringLiteral("指纹仪初始化失败！")));
        f.btnRegister->click();
        f.btnVerify->click();
        f.reject();
    });
    ShowFingerprintRegister(man.get());
    // One message for each of the two buttons; opening the dialog adds none.
    EXPECT_EQ(env->messages->Texts(),
              QStringList({QStringLiteral("指纹仪初始化失败！"), QStringLiteral("指纹仪初始化失败！")}));
    // The comparison is not true for NULL either, so employees with a null template and with an
    // empty one both stay out of the count.
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbStaffIndex WHERE ZWINFO<>''")).toInt(), 0);

    // A reader that does not start behaves alike; registration needs a focused employee.
    auto readers = ScriptedReaders(false);
    EXPECT_FALSE(PickEmployeeByFingerprint(man.get(), staff));
    // Installed while the failing factory is still in scope. The newer one must win, or the
    // message below would be about the reader and not about the missing employee.
    auto started = ScriptedReaders(true);
    grid.setFocusedNode(nullptr);
    env->messages->Clear();
    auto none = AnswerDialogs<TFingerprintForm>([](TFingerprintForm &f) {
        f.btnRegister->click();
        f.reject();
    });
    ShowFingerprintRegister(man.get());
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("请先选中要登记指纹的员工！")));
}

TEST_P(EmployeeForms, ManagementFormAppliesRightsAndDeletesAfterTheQuestion)
{
    ORG_REQUIRE(*env);
    TEmployeeManForm form;
    form.SetEmployeeMan(man.get());
    form.show();
    // Showing the form focuses the first department, and that fills the employee grid without a
    // click.
    EXPECT_EQ(form.tlDepart->focusedNode(), form.tlDepart->item(0));
    // Three rows because the list of a department includes its sub-departments: 李四 from 工程部, 张三
    // and 赵六 from 材料科.
    EXPECT_EQ(Rows(form.tlEmployee, scName).size(), 3); // 工程部 with 材料科, the disabled one included
    EXPECT_TRUE(form.btnDepartAdd->isEnabled());
    EXPECT_FALSE(form.acDepartEdit->isEnabled());
    EXPECT_FALSE(form.acDisable->isEnabled());
    EXPECT_TRUE(form.acEmployeeDelete->isEnabled());
    EXPECT_EQ(form.tlDepart->dragMode(), TdxDragMode::Manual); // no "430-1"

    form.tlEmployee->setFocusedNode(NodeNamed(form.tlEmployee, QStringLiteral("李四")));
    // Each answer is queued just before its own trigger: the first question is refused and keeps
    // 李四, the second deletes him.
    env->messages->QueueButton(mrNo);
    form.acEmployeeDelete->trigger();
    env->messages->QueueButton(mrYes);
    form.acEmployeeDelete->trigger();
    EXPECT_EQ(env->messages->Texts(), QStringList({QStringLiteral("确定删除？"), QStringLiteral("确定删除？")}));
    // No row gives an invalid value, so this proves that the row is gone and not merely changed.
    EXPECT_FALSE(env->op.QueryValue(QStringLiteral("SELECT ID FROM tbStaffIndex WHERE ID=?"), {li}).isValid());
    EXPECT_EQ(Rows(form.tlEmployee, scName).size(), 2);

    // Rights not held: the action does nothing even when triggered.
    form.acDisable->trigger();
    // The one disabled employee is 赵六 from SetUp. A higher count would mean that the action ran in
    // spite of the missing right.
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbStaffIndex WHERE DISABLE=1")).toInt(), 1);
}

TEST_P(EmployeeForms, ExcelImportThroughTheImportDialog)
{
    ORG_REQUIRE(*env);
    TdxTreeList tree, grid;
    man->SetDepartTree(&tree);
    man->SetEmployeeGrid(&grid);
    ASSERT_TRUE(man->LoadDepartTree());
    // No dialog handler is installed yet: the call has to return before it opens the import
    // dialog.
    EXPECT_FALSE(man->ImportExcel()); // no department focused
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("请选中部门再导入员工信息!")));
    tree.setFocusedNode(NodeNamed(&tree, QStringLiteral("工程部"), dcNodeName));
    man->ShowFocusedEmployees();
    QTemporaryDir dir;
    // A sheet with its title row, a new employee and one shown in the grid already.
    const std::vector<QStringList> rows{
        EmployeeColumnCaptions(),
        {QStringLiteral("孙七"), QStringLiteral("司机"), QStringLiteral("女"), QStringLiteral("28"),
         QStringLiteral("320101199601010011"), QStringLiteral("13900000000"), QStringLiteral("南京")},
        {QStringLiteral("李四")},
    };
    sheet::Workbook book;
    sheet::Sheet &sh = book.addSheet(QStringLiteral("Sheet1"));
    // Each row is written to its own length, so the line for 李四 fills just the name cell and the
    // cells after it stay absent.
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < rows[size_t(r)].size(); ++c)
            sh.setCell(r, c, sheet::Cell::fromText(rows[size_t(r)][c]));
    const QString file = dir.filePath(QStringLiteral("staff.xlsx"));
    ASSERT_TRUE(sheet::SaveXlsx(book, file));
    env->messages->Clear();
    // The ASSERTs in here leave only the handler when they fail; the checks after the import still
    // run and report what was missed.
    auto dialog = TModalHandlerScope([&](QDialog &d) {
        auto *f = qobject_cast<senvara::toolkit::TImportExcelForm *>(&d);
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->OpenFile(file));
        f->acPresetExecute();
        f->acGetExecute();
    });
    EXPECT_TRUE(man->ImportExcel());
    EXPECT_EQ(env->messages->Texts(), QStringList(QStringLiteral("导入成功！")));
    // Three employees from SetUp plus 孙七 make four. A fifth would mean that 李四, already shown in
    // the grid, had been imported again.
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbStaffIndex")).toInt(), 4);
    EXPECT_EQ(env->op.QueryValue(QStringLiteral("SELECT AGE FROM tbStaffIndex WHERE NAME=?"), {QStringLiteral("孙七")})
                  .toInt(),
              28);
    // None of the cells for 孙七 names a department: he is placed in the one focused in the tree.
    EXPECT_EQ(
        env->op
            .QueryValue(QStringLiteral("SELECT STAFFINDEXID FROM tbStaffIndex WHERE NAME=?"), {QStringLiteral("孙七")})
            .toString(),
        engineering);
}

INSTANTIATE_TEST_SUITE_P(Backends, EmployeeForms, testenv::AllBackends(), testenv::BackendName);

} // namespace
