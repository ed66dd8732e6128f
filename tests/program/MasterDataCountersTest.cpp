// Several clerks on one database: master data another clerk's program saves while this one runs reaches the open
// windows by itself, without "刷新": the docked browser when the clerk comes back to the program's window, the
// supplier and employee pickers when they are shown again.
#include "AnotherClerkMaterial.h"
#include "DB/Engine/ChangeCounts.h"
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/MatMan.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/CompanyPicker.h"
#include "basedata/organisation/CompanyTables.h"
#include "basedata/organisation/EmployeeMan.h"
#include "basedata/organisation/EmployeeManForm.h"
#include "basedata/organisation/EmployeePickers.h"
#include "basedata/organisation/EmployeeTables.h"
#include "platform/grid/TreeList.h"
#include "stock/in/MatStorageFrm.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QToolButton>

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class MasterDataCounters : public ProgramFixture {};

QStringList Texts(platform::TdxTreeList *grid, int column = 0)
{
    QStringList texts;
    for (int i = 0; grid && i < grid->count(); ++i)
        texts << grid->item(i)->text(column);
    return texts;
}

// Whether a row of the list shows the text in some column.
bool Lists(platform::TdxTreeList *grid, const QString &text)
{
    bool found = false;
    grid->forEachNode([&](platform::TdxTreeListNode *n) {
        for (int c = 0; c < grid->columnCount() && !found; ++c)
            found = n->text(c) == text;
    });
    return found;
}

// The clerk turns to another window and back to the program's (a window of the program's own while a modal
// window is up, so that the modal window lets it take the focus).
void ComeBackTo(QWidget *window, QWidget *owner = nullptr)
{
    QWidget elsewhere(owner, owner ? Qt::WindowFlags(Qt::Window) : Qt::WindowFlags());
    elsewhere.show();
    elsewhere.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    TestProgram::ProcessEvents();
}

// Another clerk's save of the employee "孙七" in the seeded department (the connection made).
void AnotherClerkAddsEmployee(TestProgram &p, db::TInstAdoOp &other)
{
    auto staff = db::TIoTable::Create<organisation::TStaffIndexTable>(&other, QStringLiteral("1=0"));
    staff->Open();
    auto *e = staff->NewRecordAs<organisation::TStaffIndex>(db::NewObjectID());
    e->Name = QStringLiteral("孙七");
    e->StaffIndexID = p.DepartmentId(Seed::Department);
    EXPECT_TRUE(e->Save());
}

// The saves of another clerk's managers, each a table's save on a connection of its own: the material "工字钢"
// GJ-009 (AnotherClerkAddsSteel), the supplier category "外地供应商" with the supplier "新华建材" filed under it, the
// employee "孙七" in the seeded department. The material's identifier.
QString AnotherClerkSaves(TestProgram &p, db::TInstAdoOp &other)
{
    const QString steelId = programtest::AnotherClerkAddsSteel(p, other);
    if (steelId.isEmpty())
        return {};

    const QString categoryId = db::NewObjectID();
    auto categories = db::TIoTable::Create<organisation::TSuppliersIndexTable>(&other, QStringLiteral("1=0"));
    categories->Open();
    auto *c = categories->NewRecordAs<organisation::TSuppliersIndex>(categoryId);
    c->NodeID = QStringLiteral("0099");
    c->NodeName = QStringLiteral("外地供应商");
    c->Seq = 99;
    EXPECT_TRUE(c->Save());
    auto suppliers = db::TIoTable::Create<organisation::TSuppliersTable>(&other, QStringLiteral("1=0"));
    suppliers->Open();
    auto *s = suppliers->NewRecordAs<organisation::TSuppliers>(db::NewObjectID());
    s->CompanyName = QStringLiteral("新华建材");
    s->IndexID = categoryId;
    EXPECT_TRUE(s->Save());

    AnotherClerkAddsEmployee(p, other);
    return steelId;
}

// The stock-in tab is open with its docked browser, and its supplier and employee pickers were shown once (their
// registers read) when another clerk saves a material, a supplier in a new category and an employee. Without 刷新:
// coming back to the program's window, the browser lists the new material and its cache holds it; the supplier
// picker shows the new category with the supplier in it; the employee picker offers the new employee.
TEST_P(MasterDataCounters, WhatAnotherClerkSavedReachesTheOpenWindows)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(form, nullptr);
    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(Texts(browser->tlResInfo), (QStringList{Seed::Rebar, Seed::RoundBar, Seed::Cement}));
    browser->Cache().WaitForLoad(20000);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    p.CancelNext(QStringLiteral("TSearchCompanyForm"));
    TestProgram::Press(form->btnSupplier);
    p.CancelNext(QStringLiteral("TSearchEmpForm"));
    TestProgram::Press(form->btnHandled);

    db::TInstAdoOp other;
    const QString steelId = AnotherClerkSaves(p, other);
    ASSERT_FALSE(steelId.isEmpty());

    ComeBackTo(browser->window());
    EXPECT_EQ(Texts(browser->tlResInfo),
              (QStringList{Seed::Rebar, Seed::RoundBar, QStringLiteral("GJ-009"), Seed::Cement}));
    browser->Cache().WaitForLoad(20000);
    EXPECT_NE(browser->Cache().FindResource(steelId), nullptr) << "the cache was read again";

    bool supplierShown = false;
    p.AnswerNext<organisation::TSearchCompanyForm>([&](organisation::TSearchCompanyForm &picker) {
        const int row =
            testenv::RowWithText(picker.tlTree, picker.tlTree->column(0)->caption(), QStringLiteral("外地供应商"));
        if (row >= 0) {
            TestProgram::Choose(picker.tlTree, picker.tlTree->item(row));
            picker.ListCategory();
            supplierShown = Texts(picker.tlList) == QStringList{QStringLiteral("新华建材")};
        }
        EXPECT_GE(row, 0) << Texts(picker.tlTree).join('|').toStdString();
        picker.reject();
    });
    TestProgram::Press(form->btnSupplier);
    EXPECT_TRUE(supplierShown);

    QStringList employees;
    p.AnswerNext<organisation::TSearchEmpForm>([&](organisation::TSearchEmpForm &picker) {
        employees = Texts(picker.tlList);
        picker.reject();
    });
    TestProgram::Press(form->btnHandled);
    EXPECT_TRUE(employees.contains(QStringLiteral("孙七"))) << employees.join('|').toStdString();
    EXPECT_TRUE(employees.contains(Seed::Employee));
}

// Another clerk saves while the material library (材料库) and the employee window (部门员工) are open, or between two
// showings of them: coming back to the window, or showing it again, lists the new material under its category
// (the category still focused) and the new employee under the department.
TEST_P(MasterDataCounters, TheLibraryAndTheEmployeeWindowShowWhatAnotherClerkSaved)
{
    TestProgram &p = app();
    const QString rebarCategory =
        p.Value(QStringLiteral("SELECT RESINDEXID FROM tbResource WHERE RESNO=?"), {Seed::Rebar}).toString();
    const QString department = p.DepartmentId(Seed::Department);
    const auto focusCategory = [&](materials::TMatManForm &library) {
        platform::TdxTreeListNode *node = library.MatMan()->IndexNode(rebarCategory);
        ASSERT_NE(node, nullptr);
        TestProgram::Choose(library.tlResIndex, node);
        ASSERT_TRUE(Lists(library.tlResource, Seed::Rebar));
    };
    const auto focusDepartment = [&](organisation::TEmployeeManForm &employees) {
        employees.tlDepart->forEachNode([&](platform::TdxTreeListNode *n) {
            auto *d = n->recordAs<organisation::TDepartIndex>();
            if (d && d->ID.compare(department, Qt::CaseInsensitive) == 0)
                TestProgram::Choose(employees.tlDepart, n);
        });
        ASSERT_TRUE(Lists(employees.tlEmployee, Seed::Employee));
    };

    for (const bool whileOpen : {true, false}) {
        SCOPED_TRACE(whileOpen ? "coming back to the open window" : "showing the window again");
        db::TInstAdoOp other;
        bool libraryLists = false, employeesList = false, categoryKept = false, departmentKept = false;
        p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) {
            focusCategory(library);
            if (!whileOpen)
                return;
            ASSERT_FALSE(programtest::AnotherClerkAddsSteel(p, other).isEmpty());
            ComeBackTo(&library, &library);
            libraryLists = Lists(library.tlResource, QStringLiteral("GJ-009"));
            categoryKept = library.MatMan()->CurrentIndexID() == rebarCategory;
        });
        ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
        p.AnswerNext<organisation::TEmployeeManForm>([&](organisation::TEmployeeManForm &employees) {
            focusDepartment(employees);
            if (!whileOpen)
                return;
            AnotherClerkAddsEmployee(p, other);
            ComeBackTo(&employees, &employees);
            employeesList = Lists(employees.tlEmployee, QStringLiteral("孙七"));
            departmentKept = employees.EmployeeMan()->FocusedDepartment() &&
                             employees.EmployeeMan()->FocusedDepartment()->ID == department;
        });
        ASSERT_TRUE(p.RunMain(QStringLiteral("部门员工")));
        if (!whileOpen) {
            ASSERT_FALSE(programtest::AnotherClerkAddsSteel(p, other).isEmpty());
            AnotherClerkAddsEmployee(p, other);
            p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &library) {
                focusCategory(library);
                libraryLists = Lists(library.tlResource, QStringLiteral("GJ-009"));
                categoryKept = true;
            });
            ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
            p.AnswerNext<organisation::TEmployeeManForm>([&](organisation::TEmployeeManForm &employees) {
                focusDepartment(employees);
                employeesList = Lists(employees.tlEmployee, QStringLiteral("孙七"));
                departmentKept = true;
            });
            ASSERT_TRUE(p.RunMain(QStringLiteral("部门员工")));
        }
        EXPECT_TRUE(libraryLists);
        EXPECT_TRUE(categoryKept);
        EXPECT_TRUE(employeesList);
        EXPECT_TRUE(departmentKept);
        // the next case starts from the seeded rows
        ASSERT_TRUE(other.ExecSQL(QStringLiteral("DELETE FROM tbResource WHERE RESNO=?"), {QStringLiteral("GJ-009")}));
        ASSERT_TRUE(other.ExecSQL(QStringLiteral("DELETE FROM tbStaffIndex WHERE NAME=?"), {QStringLiteral("孙七")}));
    }
}

// The counters themselves: a save of master data moves its kind's counter once, in the save's transaction (nothing
// while the transaction is open, nothing when it rolls back), a write of other tables moves none, and a watch sees a
// counter move once.
TEST_P(MasterDataCounters, ASaveMovesItsKindsCounterWhenItCommits)
{
    TestProgram &p = app();
    db::TIntfDbOp &db = p.Db();
    db::TInstAdoOp other;
    ASSERT_TRUE(other.ConnectTo(p.Database().connectionString()));
    db::TMasterDataWatch watch{db::TMasterData::Employees};
    watch.Mark(&db);
    const qint64 before = db::MasterDataCount(db, db::TMasterData::Employees);
    const qint64 materialsBefore = db::MasterDataCount(db, db::TMasterData::Materials);
    ASSERT_GE(before, 0);

    const QString update = QStringLiteral("UPDATE tbStaffIndex SET TEL=? WHERE NAME=?");
    other.BeginTrans();
    ASSERT_TRUE(other.ExecSQL(update, {QStringLiteral("1"), Seed::Employee}));
    ASSERT_TRUE(other.ExecSQL(update, {QStringLiteral("2"), Seed::OtherEmployee}));
    other.RollbackTrans();
    EXPECT_EQ(db::MasterDataCount(db, db::TMasterData::Employees), before) << "rolled back";
    EXPECT_FALSE(watch.Moved(&db));

    other.BeginTrans();
    ASSERT_TRUE(other.ExecSQL(update, {QStringLiteral("1"), Seed::Employee}));
    ASSERT_TRUE(other.ExecSQL(update, {QStringLiteral("2"), Seed::OtherEmployee}));
    ASSERT_TRUE(other.ExecSQL(QStringLiteral("UPDATE tbLibInfo SET REMARK=? WHERE LIBNO=?"),
                              {QStringLiteral("x"), Seed::Depot}));
    if (GetParam() == testenv::Backend::PostgreSQL) {
        EXPECT_EQ(db::MasterDataCount(db, db::TMasterData::Employees), before) << "seen before the commit";
    }
    ASSERT_TRUE(other.CommitTrans());
    EXPECT_EQ(db::MasterDataCount(db, db::TMasterData::Employees), before + 1);
    EXPECT_EQ(db::MasterDataCount(db, db::TMasterData::Materials), materialsBefore);
    EXPECT_TRUE(watch.Moved(&db));
    EXPECT_FALSE(watch.Moved(&db));

    // outside a transaction: right after the statement
    ASSERT_TRUE(other.ExecSQL(update, {QStringLiteral("3"), Seed::Employee}));
    EXPECT_EQ(db::MasterDataCount(db, db::TMasterData::Employees), before + 2);
    EXPECT_TRUE(watch.Moved(&db));
}

INSTANTIATE_TEST_SUITE_P(Backends, MasterDataCounters, testenv::AllBackends(), testenv::BackendName);

} // namespace
