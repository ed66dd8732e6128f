// The registers in the running program: the hub creates their managers and windows, answers its numbered
// services with their pickers, lists their rights and shows a supplier by identifier.
#include "basedata/organisation/module/OrganisationModule.h"

#include "ShellTestSupport.h"
#include "basedata/organisation/CompanyPicker.h"
#include "basedata/organisation/EmployeeMan.h"
#include "basedata/organisation/EmployeePickers.h"
#include "basedata/organisation/RightsControl.h"
#include "basedata/organisation/SuppliersMan.h"
#include "basedata/organisation/SuppliersManForm.h"
#include "platform/grid/TreeList.h"
#include "shell/BasicDataMan.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;
using namespace senvara::shell;
using namespace shelltest;

namespace {

// Keeps the module registered for exactly as long as the object lives, so a test that leaves early
// at a failed assertion still unregisters it.
struct ModuleScope {
    ModuleScope() { RegisterModule(); }
    ~ModuleScope() { UnregisterModule(); }
};

class OrganisationModule : public ::testing::Test {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        // A fatal failure here leaves SetUp, and GoogleTest then does not run the test body, so
        // the tests may use the hub without checking it again.
        ASSERT_TRUE(StartAsAdministrator(builder, db));
        hub = builder.BasicDataMan();
        ASSERT_TRUE(hub);
        TIntfDbOp *op = builder.DbOp();
        // The rows go in by plain SQL, behind the managers' backs, and they hang together by
        // identifier: employee E1 names department D1, and suppliers S1 and S2 both name category
        // C1.
        for (const char *sql :
             {"INSERT INTO tbDepartIndex (ID, PARENTID, NODEID, NODENAME, SEQ) "
              "VALUES ('D1', '-1', '0001', '工程部', 1)",
              "INSERT INTO tbStaffIndex (ID, STAFFINDEXID, NAME, DISABLE) VALUES ('E1', 'D1', '张三', 0)",
              "INSERT INTO tbSuppliersIndex (ID, PARENTID, NODEID, NODENAME, SEQ) "
              "VALUES ('C1', '-1', '0001', '钢材', 1)",
              "INSERT INTO tbSuppliers (ID, INDEXID, COMPANYNAME, DISABLE) VALUES ('S1', 'C1', '宏达建材', 0)",
              "INSERT INTO tbSuppliers (ID, INDEXID, COMPANYNAME, DISABLE) VALUES ('S2', 'C1', '永兴钢铁', 0)"})
            op->ExecSQL(QString::fromUtf8(sql));
        // The managers opened their tables at the login: they read them again (as "刷新" does).
        auto *employees = qobject_cast<TEmployeeMan *>(hub->Manager(TBasicManagerId::EmployeeMan));
        auto *suppliers = qobject_cast<TSuppliersMan *>(hub->Manager(TBasicManagerId::SuppliersMan));
        ASSERT_TRUE(employees && suppliers);
        employees->OpenDepartTable();
        employees->OpenStaffTable();
        suppliers->OpenIndexTable();
        suppliers->OpenSuppliersTable();
    }

    // The order of these members matters: they are built downwards and destroyed upwards, so the
    // registration is in place before the builder exists and is withdrawn only after the builder,
    // the folder and the database are gone.
    ModuleScope module;
    TScriptedPresenterScope messages;
    testenv::TestDatabase db{testenv::Backend::SQLite};
    testenv::TempAppDir dir;
    AppDirScope appDir{dir.path()};
    TAppBuilder builder;
    // Obtained from the builder in SetUp and not deleted here; it is of use only while the builder
    // lives.
    TBasicDataMan *hub = nullptr;
};

TEST_F(OrganisationModule, ServicesAnswerThePickedRecords)
{
    // One handler serves all the pickers of this test: it chooses the first row and presses OK, so
    // the expected answers are the first records. It must stay in scope until the last picker has
    // been shown.
    auto pick = TModalHandlerScope([](QDialog &d) {
        if (auto *f = qobject_cast<TTreePickerForm *>(&d)) {
            f->tlList->setFocusedNode(f->tlList->item(0));
            f->btnOK->click();
        }
    });
    QObject *employee = hub->GetService(TBasicService::PickEmployee).value<QObject *>();
    ASSERT_TRUE(employee);
    EXPECT_EQ(employee->property("ID").toString(), QStringLiteral("E1"));
    EXPECT_EQ(employee->property("Name").toString(), QStringLiteral("张三"));
    // The employee's row holds only the department's identifier D1; the name 工程部 has to come from
    // the department's row.
    EXPECT_EQ(employee->property("DepartName").toString(), QStringLiteral("工程部"));
    QObject *department = hub->GetService(TBasicService::PickDepartment).value<QObject *>();
    ASSERT_TRUE(department);
    EXPECT_EQ(department->property("NodeName").toString(), QStringLiteral("工程部"));
    QObject *supplier = hub->GetService(TBasicService::PickSupplier).value<QObject *>();
    ASSERT_TRUE(supplier);
    EXPECT_EQ(supplier->property("CompanyName").toString(), QStringLiteral("宏达建材"));
    EXPECT_FALSE(hub->GetService(TBasicService::PickBuyer).isValid()); // no buyer: nothing picked
    EXPECT_TRUE(builder.DbOp()->TableExists(QStringLiteral("tbBuyer")));

    // The depot dialog's keeper comes from the employee picker.
    QString keeper;
    // The result tells whether somebody was picked, and the name itself comes back through the
    // argument.
    EXPECT_TRUE(hub->PickEmployeeName(keeper));
    EXPECT_EQ(keeper, QStringLiteral("张三"));

    // This service hands out the suppliers' table itself instead of one picked record, so any
    // supplier can be looked up in it by identifier.
    auto *table = hub->GetService(TBasicService::SuppliersTable).value<TIoTable *>();
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->FindByID(QStringLiteral("S2")));
    EXPECT_EQ(hub->LookupSupplierName(QStringLiteral("S2")), QStringLiteral("永兴钢铁"));
    // An identifier that no supplier has, such as S9, gives an empty name.
    EXPECT_TRUE(hub->LookupSupplierName(QStringLiteral("S9")).isEmpty());
}

TEST_F(OrganisationModule, WithoutAReaderTheFingerprintServiceAnswersNothing)
{
    EXPECT_FALSE(hub->GetService(TBasicService::PickEmployeeByFingerprint).isValid());
    EXPECT_TRUE(messages->HasText(QStringLiteral("指纹仪初始化失败！")));
}

TEST_F(OrganisationModule, WindowsRightsAndTheSupplierShownByIdentifier)
{
    EXPECT_TRUE(hub->Form(TBasicFormId::EmployeeManForm));
    EXPECT_TRUE(hub->IsCommandAvailable(QStringLiteral("ShowEmployeeForm")));
    EXPECT_TRUE(hub->IsCommandAvailable(QStringLiteral("ShowSuppliersForm")));
    QStringList groups;
    QList<TRightsControlList *> lists;
    hub->CollectRights(lists);
    // A list may come without a group header, so the header is tested before its code is read.
    for (TRightsControlList *l : lists)
        if (l->GroupHeader())
            groups << l->GroupHeader()->Code;
    EXPECT_TRUE(groups.contains(QStringLiteral("420")));
    EXPECT_TRUE(groups.contains(QStringLiteral("440")));
    // The group 420 has to come before 440. indexOf gives -1 for a missing code, which would pass
    // this comparison for 420, so the two checks above are needed as well.
    EXPECT_LT(groups.indexOf(QStringLiteral("420")), groups.indexOf(QStringLiteral("440")));

    QStringList shown;
    // The rows are copied while the dialog is open, because the test sees it only here; reject()
    // then ends the modal call so that the test can go on.
    auto look = TModalHandlerScope([&](QDialog &d) {
        if (auto *f = qobject_cast<TSuppliersManForm *>(&d))
            for (int i = 0; i < f->tlCompany->count(); ++i)
                shown << f->tlCompany->item(i)->text(spCompanyName);
        d.reject();
    });
    hub->ShowSupplierById(QStringLiteral("S2"));
    // S1 lies in the same category, so a list of one name shows that the window was narrowed to
    // the supplier asked for.
    EXPECT_EQ(shown, QStringList(QStringLiteral("永兴钢铁")));
    // The handler appends to the list, so it is emptied before the next window.
    shown.clear();
    hub->ShowSuppliersForm(1);
    EXPECT_EQ(shown.size(), 2); // the first category with both suppliers
}

} // namespace
