// The direct in-out form as a clerk fills it: the receiver brings their department, the place of use is picked
// from the places the project names (into the header or the focused line, and into every line when asked), the
// header's checks speak in the form's own words, a line priced 0 is asked about, 反审核 resets a document still
// 待审, and 审核 says it is done.
#include "stock/direct/DirectInOutForm.h"

#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "toolkit/SmallDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace senvara;
using namespace programtest;

namespace {

class DirectInOutForm : public testenv::ProgramFixture {
protected:
    QStringList Save(QWidget *form) { return app().ClickMessages(form, QStringLiteral("保存单据")); }
    // A new document with its header filled and one rebar line of the quantity and price.
    direct::TDirectInOutForm *Started(const QString &quantity, const QString &price)
    {
        TestProgram &p = app();
        auto *form = qobject_cast<direct::TDirectInOutForm *>(StartedDocument(p, Walk(TDocModule::DirectInOut)));
        if (!form || !p.Pick(form, Seed::Rebar))
            return nullptr;
        const int row = form->LineGrid()->count() - 1;
        if (!p.TypeCell(form->LineGrid(), row, QStringLiteral("数量"), quantity) ||
            !p.TypeCell(form->LineGrid(), row, QStringLiteral("单价"), price, Qt::Key_Tab))
            return nullptr;
        return form;
    }
};

TEST_P(DirectInOutForm, ReceiverSitePricesChecksAndApproval)
{
    TestProgram &p = app();
    // a new document as it comes: the handler is the user, nothing else picked, the rebar line priced 0 as a line
    // imported without a price comes (the pick priced it from the material)
    auto *form = p.OpenTab<direct::TDirectInOutForm>(QStringLiteral("直进直出"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
    for (const char *caption : {"单价", "金额"})
        form->LineGrid()->item(0)->setValue(TestProgram::Column(form->LineGrid(), QString::fromUtf8(caption)), 0);
    ASSERT_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("单价")).toDouble(), 0);
    EXPECT_FALSE(form->edtHandled->text().isEmpty());
    EXPECT_TRUE(form->edtDepartment->text().isEmpty());
    // the header's checks in their order, each named in its own words until it is picked, nothing saved meanwhile
    EXPECT_EQ(Save(form), QStringList{QStringLiteral("请选择供应商！")});
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    EXPECT_EQ(Save(form), QStringList{QStringLiteral("请选择领料人！")});
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    // the receiver picked gives the department
    p.AnswerPicker(Seed::OtherEmployee);
    TestProgram::Press(form->btnMatStaff);
    EXPECT_EQ(form->edtMatStaff->text(), Seed::OtherEmployee);
    EXPECT_EQ(form->edtDepartment->text(), Seed::Department);
    // the name is not asked for: the save goes on to the lines and asks about the line priced 0 (No keeps the edit)
    const QString zeroPrice = QStringLiteral("单据明细中存在单价为0的材料，是否继续？");
    p.Messages().QueueButton(platform::mrNo);
    EXPECT_EQ(Save(form), QStringList{zeroPrice});
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    p.Messages().Clear();
    TestProgram::TypeInto(form->edtName, QStringLiteral("钢筋直进直出"));

    // Yes to the question saves the line priced 0; a priced line is not asked about
    const QString number = form->DocNo();
    p.Messages().QueueButton(platform::mrYes);
    QStringList said = Save(form);
    EXPECT_TRUE(said.contains(zeroPrice)) << said.join('|').toStdString();
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOut WHERE INOUTNO=?"), {number}).toInt(), 1);
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), 0, QStringLiteral("单价"), QStringLiteral("100"), Qt::Key_Tab));
    TestProgram::TypeInto(form->edtSite, QStringLiteral("三层楼面"));
    said = Save(form);
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_FALSE(said.contains(zeroPrice));

    // un-audit is not limited by the state: a document still 待审 is reset all the same
    p.Messages().Clear();
    p.Messages().AnswerWhenText(QStringLiteral("确定反审核？"), platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("反审核")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("反审成功！"))) << p.MessageTexts().join('|').toStdString();

    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("审核")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("审核成功"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbDirectInOut WHERE INOUTNO=?"), {number}).toInt(), 2);

    // the next document picks the place the project named, into the header and every line
    form = Started(QStringLiteral("1"), QStringLiteral("100"));
    ASSERT_NE(form, nullptr);
    auto offered = std::make_shared<QStringList>();
    p.AnswerNext<toolkit::TChoiceForm>([offered](toolkit::TChoiceForm &f) {
        for (int i = 0; i < f.tlValueList->count(); ++i)
            *offered << f.tlValueList->item(i)->text();
        const auto found = f.tlValueList->findItems(QStringLiteral("三层楼面"), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        TestProgram::Choose(f.tlValueList, found.first());
        TestProgram::Press(f.btnOK);
    });
    p.Messages().QueueButton(platform::mrYes); // 是否填写到全部明细？
    TestProgram::Press(form->btnSite);
    EXPECT_TRUE(offered->contains(QStringLiteral("三层楼面"))) << offered->join('|').toStdString();
    EXPECT_EQ(form->edtSite->text(), QStringLiteral("三层楼面"));
    EXPECT_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("使用部位")), QStringLiteral("三层楼面"));
    said = Save(form);
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT LOCATION FROM tbDirectInOutDetail WHERE INOUTNO=?"), {form->DocNo()}).toString(),
        QStringLiteral("三层楼面"));
    EXPECT_TRUE(p.LedgerConsistent());
}

// A line without depot is refused in the form's own words, and 复制新增 keeps the header of the document it copies,
// its 经办人 too (the copy is the clerk's own starting point, not a new document of the user's).
TEST_P(DirectInOutForm, ALineWithoutDepotAndACopiedHandlerAsTheFormHasThem)
{
    TestProgram &p = app();
    direct::TDirectInOutForm *form = Started(QStringLiteral("2"), QStringLiteral("100"));
    ASSERT_NE(form, nullptr);
    const QString depot = TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("仓库号"));
    ASSERT_FALSE(depot.isEmpty());
    form->LineGrid()->item(0)->setValue(TestProgram::Column(form->LineGrid(), QStringLiteral("仓库号")), QString());
    EXPECT_EQ(Save(form), QStringList{QStringLiteral("单据明细中仓库号不允许为空！")});
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    form->LineGrid()->item(0)->setValue(TestProgram::Column(form->LineGrid(), QStringLiteral("仓库号")), depot);

    // another handler than the user picked, saved, then copied
    p.AnswerPicker(Seed::OtherEmployee);
    ASSERT_TRUE(TestProgram::Press(form->btnHandled));
    ASSERT_EQ(form->edtHandled->text(), Seed::OtherEmployee);
    ASSERT_NE(form->DocManager()->UserName(), Seed::OtherEmployee);
    const QStringList said = Save(form);
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    const QString number = form->DocNo();
    const QString receiver = form->edtMatStaff->text();
    ASSERT_TRUE(p.Click(form, QStringLiteral("复制新增")));
    EXPECT_NE(form->DocNo(), number);
    EXPECT_EQ(form->edtHandled->text(), Seed::OtherEmployee);
    EXPECT_EQ(form->edtMatStaff->text(), receiver);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

// The header is asked for before the lines, in its own order: a new document whose only line names no material
// hears of its handler, its supplier and its receiver first, and of the line only once the header is whole.
TEST_P(DirectInOutForm, TheHeaderIsAskedForBeforeTheLines)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<direct::TDirectInOutForm>(QStringLiteral("直进直出"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_EQ(form->LineGrid()->count(), 1);
    TestProgram::TypeInto(form->edtHandled, QString());
    EXPECT_EQ(Save(form), QStringList{QStringLiteral("请选经办人! ")});
    TestProgram::TypeInto(form->edtHandled, Seed::Employee);
    EXPECT_EQ(Save(form), QStringList{QStringLiteral("请选择供应商！")});
    p.AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    EXPECT_EQ(Save(form), QStringList{QStringLiteral("请选择领料人！")});
    p.AnswerPicker(Seed::OtherEmployee);
    TestProgram::Press(form->btnMatStaff);
    EXPECT_EQ(Save(form), QStringList{QStringLiteral("单据明细中被选中的材料不在于材料库，请添加")});
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOut")).toInt(), 0);
}

// A line whose 材料名称 alone was cleared (its material still named by the identifier) is refused in the form's
// words; a stored document shows its supplier under the name the supplier has now (the document kept an older
// one), and an invoice kind the list does not hold selects no kind.
TEST_P(DirectInOutForm, ALineWithoutNameAndAStoredHeaderAsTheSupplierIsNow)
{
    TestProgram &p = app();
    direct::TDirectInOutForm *form = Started(QStringLiteral("2"), QStringLiteral("100"));
    ASSERT_NE(form, nullptr);
    const int name = TestProgram::Column(form->LineGrid(), QStringLiteral("材料名称"));
    const QString material = form->LineGrid()->item(0)->text(name);
    ASSERT_FALSE(material.isEmpty());
    form->LineGrid()->item(0)->setValue(name, QString());
    EXPECT_EQ(Save(form), QStringList{QStringLiteral("单据明细中材料编号、材料名称不能为空！")});
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    EXPECT_TRUE(form->LineGrid()->item(0)->isSelected());
    form->LineGrid()->item(0)->setValue(name, material);
    const QStringList said = Save(form);
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    const QString number = form->DocNo();
    ASSERT_EQ(form->edtSupplier->text(), Seed::Supplier);

    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbDirectInOut SET SUPPLIERNAME=?, INVOICEKIND=? WHERE INOUTNO=?"),
                               {QStringLiteral("改名前的供应商"), QStringLiteral("收据"), number}));
    ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));
    ASSERT_TRUE(ShowDocument(p, form, number));
    ASSERT_EQ(form->DocNo(), number);
    EXPECT_EQ(form->edtSupplier->text(), Seed::Supplier);
    EXPECT_EQ(form->cbbInvoiceKind->currentIndex(), -1);
    EXPECT_TRUE(form->cbbInvoiceKind->currentText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectInOutForm, testenv::AllBackends(), testenv::BackendName);

} // namespace
