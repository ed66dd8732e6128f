// The import of sale lines across projects as the clerk of 一号楼 uses it in the running program: 城建集团 stands for
// 二号楼 and 华东建材有限公司 for 一号楼, so the rebar 二号楼 received from 华东建材 is what 一号楼 sold to 城建集团.
// On a new sale, 导入项目上入库单 refuses without a buyer, then lists 二号楼's stock-in from this project and copies
// its lines on a double-click; 导入入库单 lists 一号楼's own stock-ins and copies a line. The copies are the sale's
// lines as a pick makes them (quantity, price, amount), saved with the sale and taken out of stock; 跟踪对比 then
// follows the stored sale in the material flow.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/queries/RecTrackingDialog.h"
#include "sales/SaleForms.h"
#include "sales/SaleImportForm.h"
#include "shell/DocumentMan.h"

#include <QToolButton>

namespace programtest {
namespace {

using namespace senvara;

QStringList Listed(const platform::TdxTreeList *list)
{
    QStringList numbers;
    for (int i = 0; i < list->count(); ++i)
        numbers << list->item(i)->text(sales::sdcNo);
    return numbers;
}

// A figure of the flow's row of the material number, by the column's name (0 for no such row).
double Figure(const queries::TRecTrackingDialog *d, const QString &resNo, const char *column)
{
    int c = -1;
    for (int i = 0; i < d->tlMatInfo->columnCount(); ++i)
        if (d->tlMatInfo->column(i)->name().endsWith(QLatin1String(column)))
            c = i;
    for (int i = 0; c >= 0 && i < d->tlMatInfo->count(); ++i)
        if (d->tlMatInfo->item(i)->text(queries::fcResNo) == resNo)
            return d->tlMatInfo->item(i)->number(c);
    return 0;
}

class SaleImportProgramTest : public testenv::ProgramFixture {};

TEST_P(SaleImportProgramTest, TheSaleCopiesTheBuyerProjectsStockInAndItsOwn)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbBuyer SET PRONO=? WHERE COMPANYNAME=?"),
                               {Seed::OtherProNo, Seed::Buyer}));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbSuppliers SET PRONO=? WHERE COMPANYNAME=?"),
                               {Seed::ProNo, Seed::Supplier}));
    const QString ownRebar =
        EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("4000"));
    const QString own =
        EnterDocument(p, Walk(TDocModule::StockIn), Seed::Cement, QStringLiteral("10"), QStringLiteral("450"));
    ASSERT_FALSE(own.isEmpty());
    ASSERT_FALSE(ownRebar.isEmpty());
    ASSERT_TRUE(p.OpenProject(Seed::OtherProName));
    const QString received =
        EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("6"), QStringLiteral("4100"));
    ASSERT_FALSE(received.isEmpty());
    ASSERT_TRUE(p.OpenProject(Seed::ProName));

    auto *form = p.OpenTab<sales::TMatSaleForm>(QStringLiteral("材料销售单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    // no buyer yet: refused before any window
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入项目上入库单")));
    EXPECT_TRUE(p.MessageTexts().contains(QStringLiteral("请先选择买家！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_FALSE(p.DialogsSeen().join('|').contains(QStringLiteral("TImportSaleDataForm")));

    p.AnswerPicker(Seed::Buyer);
    TestProgram::Press(form->btnBuy);
    ASSERT_EQ(
        form->BuyerID,
        p.Value(QStringLiteral("SELECT ID FROM tbBuyer WHERE COMPANYNAME=?"), {Seed::Buyer}).toString().trimmed());
    QStringList listed;
    p.AnswerNext<sales::TImportSaleDataForm>([&](sales::TImportSaleDataForm &d) {
        listed = Listed(d.tlInLibList);
        EXPECT_TRUE(TestProgram::DoubleClickRow(p.ViewOf(d.tlInLibList), received));
        d.accept();
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入项目上入库单")));
    EXPECT_EQ(listed, QStringList{received});
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料编号")), Seed::Rebar);
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("数量"))), 6);
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("单价"))), 4100);
    // the same document again: the material already on the sale is asked about; No adds nothing
    p.Messages().AnswerWhenText(QStringLiteral("单据中已有此材料，是否继续增加"), platform::mrNo);
    p.AnswerNext<sales::TImportSaleDataForm>([&](sales::TImportSaleDataForm &d) {
        EXPECT_TRUE(TestProgram::DoubleClickRow(p.ViewOf(d.tlInLibList), received));
        d.accept();
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入项目上入库单")));
    EXPECT_TRUE(p.MessageTexts().contains(QStringLiteral("单据中已有此材料，是否继续增加")));
    EXPECT_EQ(lines->count(), 1);

    // this project's own stock-ins (no real supplier: every supplier's); one line copied
    listed.clear();
    p.AnswerNext<sales::TImportSaleDataForm>([&](sales::TImportSaleDataForm &d) {
        listed = Listed(d.tlInLibList);
        EXPECT_TRUE(TestProgram::ClickRow(p.ViewOf(d.tlInLibList), own));
        EXPECT_TRUE(TestProgram::DoubleClickRow(p.ViewOf(d.tlInLibMat), Seed::Cement));
        d.accept();
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入入库单")));
    EXPECT_EQ(listed, (QStringList{own, ownRebar}));
    ASSERT_EQ(lines->count(), 2);
    EXPECT_EQ(TestProgram::Cell(lines, 1, QStringLiteral("材料编号")), Seed::Cement);
    EXPECT_DOUBLE_EQ(lines->item(1)->number(TestProgram::Column(lines, QStringLiteral("数量"))), 10);

    // saved as any sale: its lines leave this project's batches
    TestProgram::TypeInto(form->edtName, QStringLiteral("钢材外售"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.MessageTexts().contains(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 4);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Cement), 0);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::OtherProNo, Seed::Rebar), 6);
    EXPECT_TRUE(p.LedgerConsistent());
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbSaleDetail")).toInt(), 2);

    // the stored sale followed in the material flow: its two materials and what was sold of each
    ASSERT_TRUE(p.Click(form, QStringLiteral("跟踪对比")));
    auto *tracking = dynamic_cast<queries::TRecTrackingDialog *>(p.Workspace().Form(shell::TFormId::RecTrackingDialog));
    ASSERT_NE(tracking, nullptr);
    ASSERT_TRUE(tracking->isVisible());
    EXPECT_EQ(tracking->FlowLayoutName(), QStringLiteral("XS"));
    ASSERT_EQ(tracking->tlMatInfo->count(), 2);
    EXPECT_DOUBLE_EQ(Figure(tracking, Seed::Rebar, "tlColMatInfoSaleQty"), 6);
    // (the sale's own amount as stored: the save's batch split prices a share at its batch)
    EXPECT_DOUBLE_EQ(Figure(tracking, Seed::Rebar, "tlColMatInfoSaleTotal"),
                     p.Value(QStringLiteral("SELECT SUM(QUANTITY*PRICE) FROM tbSaleDetail WHERE RESID=?"),
                             {p.MaterialId(Seed::Rebar)})
                         .toDouble());
    EXPECT_DOUBLE_EQ(Figure(tracking, Seed::Cement, "tlColMatInfoSaleQty"), 10);
    EXPECT_DOUBLE_EQ(Figure(tracking, Seed::Rebar, "tlColMatInfoStockQty"), 4);
    tracking->close();
}

INSTANTIATE_TEST_SUITE_P(Backends, SaleImportProgramTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
} // namespace programtest
