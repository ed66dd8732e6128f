// The buyers as the clerk keeps them in "买家" (基础数据): two buyers added through the details dialog, one
// standing for 二号楼 (所属项目 picked in the workspace's project picker) and then changed; the sale of 一号楼 to
// that buyer then imports 二号楼's stock-in from this project. The buyer the sale names is not deleted, the other
// one is; and the buyer picker's 增加 in the sale opens the same window.
#include "StockWalk.h"
#include "basedata/organisation/CompanyManForm.h"
#include "basedata/organisation/CompanyPicker.h"
#include "basedata/organisation/SuppliersDlg.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "sales/SaleForms.h"
#include "sales/SaleImportForm.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace programtest {
namespace {

using namespace senvara;
using organisation::TBuyerManForm;
using organisation::TNewSuppliersForm;

// Focuses the list's row of the company; false when it is not listed.
bool FocusRow(platform::TdxTreeList *list, const QString &name)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text(0) == name) {
            TestProgram::Choose(list, list->item(i));
            return true;
        }
    return false;
}

class BuyerWindowProgramTest : public testenv::ProgramFixture {
protected:
    // Answers the next details dialog with a new company's name, contact and telephone.
    void AnswerNewBuyer(const QString &name, const QString &project = {})
    {
        TestProgram &p = app();
        p.AnswerNext<TNewSuppliersForm>([this, name, project](TNewSuppliersForm &d) {
            TestProgram::TypeInto(d.edtCompanyName, name);
            TestProgram::TypeInto(d.edtContact, QStringLiteral("李四"));
            TestProgram::TypeInto(d.edtTel, QStringLiteral("13800000000"));
            if (!project.isEmpty()) {
                app().AnswerRow(QStringLiteral("TItemInfoForm"), project);
                TestProgram::Press(d.btnProject);
                m_picked = d.edtProject->text();
            }
            TestProgram::Press(d.btnOK);
        });
    }
    QString m_picked;
};

TEST_P(BuyerWindowProgramTest, BuyersAreKeptInTheirWindowAndTheSaleImportFollowsTheirProject)
{
    TestProgram &p = app();
    const QString used = QStringLiteral("城西项目部");
    const QString unused = QStringLiteral("临时买家");
    // 二号楼 received rebar from the supplier that stands for this project, which has rebar in stock
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbSuppliers SET PRONO=? WHERE COMPANYNAME=?"),
                               {Seed::ProNo, Seed::Supplier}));
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("4000"))
                     .isEmpty());
    ASSERT_TRUE(p.OpenProject(Seed::OtherProName));
    const QString received =
        EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("6"), QStringLiteral("4100"));
    ASSERT_FALSE(received.isEmpty());
    ASSERT_TRUE(p.OpenProject(Seed::ProName));

    // 增加 two buyers, the first standing for 二号楼; 修改 shows and keeps its project
    QString title, shownOnChange, listedProject;
    p.AnswerNext<TBuyerManForm>([&](TBuyerManForm &w) {
        title = w.windowTitle();
        TestProgram::Choose(w.tlCategory, w.tlCategory->topNode());
        AnswerNewBuyer(used, Seed::OtherProName);
        TestProgram::Choose(w.acAdd);
        AnswerNewBuyer(unused);
        TestProgram::Choose(w.acAdd);
        ASSERT_TRUE(FocusRow(w.tlCompany, used));
        p.AnswerNext<TNewSuppliersForm>([&](TNewSuppliersForm &d) {
            shownOnChange = d.edtProject->text();
            TestProgram::TypeInto(d.edtTel, QStringLiteral("13911112222"));
            TestProgram::Press(d.btnOK);
        });
        TestProgram::Choose(w.acEdit);
        ASSERT_TRUE(FocusRow(w.tlCompany, used));
        listedProject = w.tlCompany->focusedNode()->text(TestProgram::Column(w.tlCompany, QStringLiteral("所属项目")));
        TestProgram::ProcessEvents(); // the list fits its columns to the added rows
        if (const QString shots = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !shots.isEmpty())
            w.grab().save(QDir(shots).filePath(QStringLiteral("buyers.png")));
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("买家")));
    EXPECT_EQ(title, QStringLiteral("买家管理"));
    EXPECT_EQ(m_picked, Seed::OtherProNo);
    EXPECT_EQ(shownOnChange, Seed::OtherProNo);
    EXPECT_EQ(listedProject, Seed::OtherProNo);
    const QList<QVariantList> stored =
        p.Rows(QStringLiteral("SELECT PRONO, TEL, ID FROM tbBuyer WHERE COMPANYNAME=?"), {used});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString().trimmed(), Seed::OtherProNo);
    EXPECT_EQ(stored[0][1].toString().trimmed(), QStringLiteral("13911112222"));
    const QString usedId = stored[0][2].toString().trimmed();

    // the sale's buyer picker: its 增加 opens the buyer window
    auto *form = p.OpenTab<sales::TMatSaleForm>(QStringLiteral("材料销售单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    QString fromPicker;
    p.AnswerNext<organisation::TSearchCompanyForm>([&](organisation::TSearchCompanyForm &picker) {
        p.AnswerNext<TBuyerManForm>([&](TBuyerManForm &w) {
            fromPicker = w.windowTitle();
            w.reject();
        });
        TestProgram::Choose(picker.acAdd);
        picker.reject();
    });
    TestProgram::Press(form->btnBuy);
    EXPECT_EQ(fromPicker, QStringLiteral("买家管理"));

    // the buyer standing for 二号楼: the import lists 二号楼's stock-in, copied and saved with the sale
    p.AnswerPicker(used);
    TestProgram::Press(form->btnBuy);
    ASSERT_EQ(form->BuyerID, usedId);
    QStringList listed;
    p.AnswerNext<sales::TImportSaleDataForm>([&](sales::TImportSaleDataForm &d) {
        for (int i = 0; i < d.tlInLibList->count(); ++i)
            listed << d.tlInLibList->item(i)->text(sales::sdcNo);
        EXPECT_TRUE(TestProgram::DoubleClickRow(p.ViewOf(d.tlInLibList), received));
        d.accept();
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入项目上入库单")));
    EXPECT_EQ(listed, QStringList{received});
    ASSERT_EQ(form->LineGrid()->count(), 1);
    TestProgram::TypeInto(form->edtName, QStringLiteral("钢材外售"));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.MessageTexts().contains(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();

    // deleting: the sale's buyer is refused and stays listed; the other one goes
    p.Messages().Clear();
    p.Messages().AnswerWhenText(QStringLiteral("确定删除？"), platform::mrYes);
    bool usedListed = false, unusedListed = true;
    p.AnswerNext<TBuyerManForm>([&](TBuyerManForm &w) {
        ASSERT_TRUE(FocusRow(w.tlCompany, used));
        TestProgram::Choose(w.acDelete);
        usedListed = FocusRow(w.tlCompany, used);
        ASSERT_TRUE(FocusRow(w.tlCompany, unused));
        TestProgram::Choose(w.acDelete);
        unusedListed = FocusRow(w.tlCompany, unused);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("买家")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("要删除的买家中存在已使用的，不允许删除！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(usedListed);
    EXPECT_FALSE(unusedListed);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbBuyer WHERE COMPANYNAME=?"), {used}).toInt(), 1);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbBuyer WHERE COMPANYNAME=?"), {unused}).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, BuyerWindowProgramTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
} // namespace programtest
