// The project a supplier stands for, set in the supplier's dialog of "供应商" ("所属项目": the workspace's project
// picker, "清除" to stand for none) and kept through a change; the sale's import of a buyer's stock-ins then lists
// the stock-ins that the supplier standing for this project delivered to the buyer's project.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "basedata/organisation/SuppliersDlg.h"
#include "basedata/organisation/SuppliersMan.h"
#include "basedata/organisation/SuppliersManForm.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "sales/SaleImport.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "support/ProgramFixture.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace senvara;
using Seed = testenv::TestProgram::Seed;
using testenv::TestProgram;

namespace {

class SupplierProject : public testenv::ProgramFixture {
protected:
    organisation::TSuppliersManForm *OpenSuppliers()
    {
        TestProgram &p = app();
        if (!p.RunMain(QStringLiteral("供应商")))
            return nullptr;
        auto *form = qobject_cast<organisation::TSuppliersManForm *>(
            p.Builder().BasicDataMan()->Form(shell::TBasicFormId::SuppliersManForm));
        if (form)
            TestProgram::Choose(form->tlCategory, form->tlCategory->topNode());
        return form;
    }
    QString ProjectOf(const QString &name)
    {
        return app()
            .Value(QStringLiteral("SELECT PRONO FROM tbSuppliers WHERE COMPANYNAME=?"), {name})
            .toString()
            .trimmed();
    }
    QStringList Listed(const QString &buyerId)
    {
        QStringList numbers;
        for (const sales::TSaleImportDoc &d :
             sales::TSaleImportMan(app().Db(), sales::TSaleImportMode::BuyerStockIns, Seed::ProNo, buyerId).Documents())
            numbers << d.No;
        return numbers;
    }
};

TEST_P(SupplierProject, TheSuppliersProjectIsPickedInItsDialogAndTheImportListsItsDeliveries)
{
    TestProgram &p = app();
    const QString name = QStringLiteral("互供单位");
    ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("材料入库"))); // the stock-in tables as the program makes them
    // the buyer stands for the other project (buyers have no window of their own yet)
    const QString buyerId = p.SupplierId(Seed::Buyer);
    p.Db().ExecSQL(QStringLiteral("UPDATE tbBuyer SET PRONO=? WHERE ID=?"), {Seed::OtherProNo, buyerId});

    organisation::TSuppliersManForm *suppliers = OpenSuppliers();
    ASSERT_NE(suppliers, nullptr);
    p.AnswerNext<organisation::TNewSuppliersForm>([&](organisation::TNewSuppliersForm &d) {
        TestProgram::TypeInto(d.edtCompanyName, name);
        TestProgram::TypeInto(d.edtContact, QStringLiteral("李四"));
        TestProgram::TypeInto(d.edtTel, QStringLiteral("13800000000"));
        EXPECT_TRUE(d.edtProject->isReadOnly());
        ASSERT_TRUE(d.btnProject->isEnabled());
        p.AnswerRow(QStringLiteral("TItemInfoForm"), Seed::ProName);
        TestProgram::Press(d.btnProject);
        EXPECT_EQ(d.edtProject->text(), Seed::ProNo);
        if (const QString shots = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !shots.isEmpty())
            d.grab().save(QDir(shots).filePath(QStringLiteral("dlg-supplier.png")));
        TestProgram::Press(d.btnOK);
    });
    TestProgram::Choose(suppliers->acAdd);
    ASSERT_EQ(ProjectOf(name), Seed::ProNo);
    const QString supplierId =
        p.Value(QStringLiteral("SELECT ID FROM tbSuppliers WHERE COMPANYNAME=?"), {name}).toString();

    // a stock-in of the buyer's project delivered by that supplier: the sale's import lists it
    p.Db().ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID, INLIBNO, PRONO, SUPPLIERSID, SUPPLIERSNAME, KIND, "
                                  "INLIBDATE) VALUES (?,?,?,?,?,?,?)"),
                   {db::NewObjectID(), QStringLiteral("EHRK001"), Seed::OtherProNo, supplierId, name, 1,
                    platform::TSqlDialect::DateTimeParam(QDateTime(QDate(2026, 12, 1), QTime(0, 0)))});
    EXPECT_EQ(Listed(buyerId), QStringList{QStringLiteral("EHRK001")});

    // a change shows and keeps the project; cleared, the supplier stands for none and the import lists nothing
    p.AnswerNext<organisation::TNewSuppliersForm>([&](organisation::TNewSuppliersForm &d) {
        EXPECT_EQ(d.edtProject->text(), Seed::ProNo);
        TestProgram::Press(d.btnOK);
    });
    for (int i = 0; i < suppliers->tlCompany->count(); ++i)
        if (suppliers->tlCompany->item(i)->text(organisation::spCompanyName) == name)
            TestProgram::Choose(suppliers->tlCompany, suppliers->tlCompany->item(i));
    TestProgram::Choose(suppliers->acEdit);
    EXPECT_EQ(ProjectOf(name), Seed::ProNo);
    p.AnswerNext<organisation::TNewSuppliersForm>([&](organisation::TNewSuppliersForm &d) {
        TestProgram::Press(d.btnClearProject);
        EXPECT_TRUE(d.edtProject->text().isEmpty());
        TestProgram::Press(d.btnOK);
    });
    TestProgram::Choose(suppliers->acEdit);
    EXPECT_TRUE(ProjectOf(name).isEmpty());
    EXPECT_TRUE(Listed(buyerId).isEmpty());
    suppliers->close();
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierProject, testenv::AllBackends(), testenv::BackendName);

} // namespace
