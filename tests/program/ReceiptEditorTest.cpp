// Receiving money back from a supplier in the running program: 财务管理 → 收款单 (and the list's 新增收款单) open
// the receipt editor with a new number; the project and supplier load the supplier's returns, opening balances
// and advances, a typed total is spread once, amounts are typed into the grid, 自动收款 receives everything,
// 保存, 审核, 返审核, 打印 and the list's 删除单据 go through the payment manager, and the returned documents'
// received amounts follow the stored lines.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "PaySteps.h"
#include "finance/FinanceMan.h"
#include "finance/PayRecForm.h"
#include "finance/PayRecMan.h"
#include "finance/ReceiveForm.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "stock/in/InLibTable.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUuid>

using namespace senvara;
using namespace senvara::finance;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class ReceiptEditor : public testenv::ProgramFixture {
protected:
    // A return to the seeded supplier, reconciled, as the stock-in module stores its header.
    void Return(const QString &no, double total)
    {
        db::TIoTable::Create<stockin::TInLibTable>(&app().Db())->EnsureSchema();
        ASSERT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,KIND,SUPPLIERSID,SUPPLIERSNAME,TOTALMONEY,PAIDMONEY,"
                           "DZFLAG) VALUES (?,?,?,2,?,?,?,0,1)"),
            {QUuid::createUuid().toString(QUuid::Id128).left(16), Seed::ProNo, no, app().SupplierId(Seed::Supplier),
             Seed::Supplier, total}));
    }
    // An opening balance the seeded supplier owes back in the seeded project.
    void Opening(const QString &no, double total)
    {
        if (!app().Db().TableExists(QStringLiteral("tbSupplierBooksReg"))) {
            ASSERT_TRUE(app().Db().ExecSQL(
                QStringLiteral("CREATE TABLE tbSupplierBooksReg (ID VARCHAR(16), RECNO VARCHAR(50), PRONO VARCHAR(50), "
                               "SUPPLIERID VARCHAR(20), TOTAL DOUBLE PRECISION, PAYABLE DOUBLE PRECISION, "
                               "REMARK VARCHAR(200))")));
        }
        ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbSupplierBooksReg (ID,RECNO,PRONO,SUPPLIERID,TOTAL,"
                                                      "PAYABLE,REMARK) VALUES (?,?,?,?,?,0,'')"),
                                       {QUuid::createUuid().toString(QUuid::Id128).left(16), no, Seed::ProNo,
                                        app().SupplierId(Seed::Supplier), total}));
    }
    double Received(const QString &returnNo)
    {
        return app().Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {returnNo}).toDouble();
    }
    double Settled(const QString &openingNo)
    {
        return app()
            .Value(QStringLiteral("SELECT PAYABLE FROM tbSupplierBooksReg WHERE RECNO=?"), {openingNo})
            .toDouble();
    }
    bool InNewReceipt(const std::function<void(TReceiveForm &)> &fn, std::function<bool()> open = {})
    {
        if (!open)
            open = [this] { return app().RunMain(QStringLiteral("收款单")); };
        return testenv::InEditor<TReceiveForm>(app(), open, fn);
    }
    QStringList SaidSince(int n) const { return app().MessageTexts().mid(n); }
    static QStringList Column(TReceiveForm &f, const QString &caption)
    {
        QStringList out;
        for (int i = 0; i < f.tlPayList->count(); ++i)
            out << TestProgram::Cell(f.tlPayList, i, caption);
        return out;
    }
    static QList<double> Amounts(TReceiveForm &f)
    {
        QList<double> out;
        for (const TPayLineValues &l : f.Lines())
            out << l.T();
        return out;
    }
    static QList<double> Balances(TReceiveForm &f)
    {
        QList<double> out;
        for (const TPayLineValues &l : f.Lines())
            out << l.Unpaid;
        return out;
    }
};

TEST_P(ReceiptEditor, ReceivingReturnsAndOpeningBalancesWritesWhatTheyReceived)
{
    TestProgram &p = app();
    Return(QStringLiteral("TH-R-1"), 300);
    Opening(QStringLiteral("QC-R-1"), 200);
    Opening(QStringLiteral("QC-R-2"), 400);

    QString no;
    ASSERT_TRUE(InNewReceipt([&](TReceiveForm &f) {
        no = f.edtRecNo->text();
        EXPECT_TRUE(no.startsWith(QStringLiteral("SK"))) << no.toStdString();
        EXPECT_EQ(f.pnlTitle->text(), QStringLiteral("收款单"));
        EXPECT_TRUE(f.btnSave->isEnabled());
        // no payment type, discounts, cheque or attachments; the settlement kinds of a receipt
        EXPECT_FALSE(f.cbbType->isVisibleTo(&f));
        EXPECT_FALSE(f.edtDiscountTotal->isVisibleTo(&f));
        EXPECT_EQ(f.pages->count(), 1);
        EXPECT_EQ(f.cbbPayType->count(), 2);
        EXPECT_EQ(f.cbbPayType->itemText(1), QStringLiteral("月结"));

        // the header as a clerk fills it; the supplier's open documents come: opening balances, then the return
        testenv::FillPaymentHeader(p, f);
        ASSERT_EQ(f.tlPayList->count(), 3);
        EXPECT_EQ(Column(f, QStringLiteral("对应单据")),
                  (QStringList{QStringLiteral("QC-R-1"), QStringLiteral("QC-R-2"), QStringLiteral("TH-R-1")}));
        EXPECT_EQ(Column(f, QStringLiteral("单据类型")),
                  (QStringList{QStringLiteral("期初账"), QStringLiteral("期初账"), QStringLiteral("退货单")}));
        EXPECT_EQ(TestProgram::Column(f.tlPayList, QStringLiteral("已收金额")), int(tlPayListColPayable));
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(2)).Unpaid, -300);

        // 500 typed and Enter: 200 and 300 of the opening balances, the return whole; leaving the field after it
        // spreads nothing again
        TestProgram::TypeInto(f.edtTotal, QStringLiteral("500"));
        QTest::keyClick(f.edtTotal, Qt::Key_Return);
        EXPECT_EQ(Amounts(f), (QList<double>{200, 300, -300}));
        EXPECT_EQ(Balances(f), (QList<double>{0, 100, 0}));
        emit f.edtTotal->editingFinished();
        EXPECT_EQ(Amounts(f), (QList<double>{200, 300, -300}));
        // letters never reach the total
        QTest::keyClicks(f.edtTotal, QStringLiteral("ab"));
        EXPECT_EQ(f.edtTotal->text(), QStringLiteral("500"));

        // typed into a line: more than the balance before this receipt takes that balance
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 1, QStringLiteral("本次收款金额"), QStringLiteral("450")));
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(1)).T(), 400);
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(1)).Unpaid, 0);
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 2, QStringLiteral("本次收款金额"), QStringLiteral("-100")));
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(2)).Unpaid, -200);

        // 自动收款: the return first, everything in full, the total with three decimals
        TestProgram::Press(f.btnAutoPay);
        EXPECT_EQ(Column(f, QStringLiteral("对应单据")),
                  (QStringList{QStringLiteral("TH-R-1"), QStringLiteral("QC-R-1"), QStringLiteral("QC-R-2")}));
        EXPECT_EQ(Amounts(f), (QList<double>{-300, 200, 400}));
        EXPECT_EQ(f.edtTotal->text(), QStringLiteral("300.000"));

        int said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("保存成功！"))) << SaidSince(said).join('|').toStdString();
        EXPECT_EQ(f.EditState(), pesBrowse);
        EXPECT_DOUBLE_EQ(Received(QStringLiteral("TH-R-1")), 300);
        EXPECT_DOUBLE_EQ(Settled(QStringLiteral("QC-R-2")), 400);

        // on paper: the receipt's template with its number, the documents and the amounts
        testenv::ExpectPrinted(p.PrintBy([&] { TestProgram::Press(f.btnPrint); }), QStringLiteral("收款单.xml"),
                               {no, QStringLiteral("TH-R-1"), QStringLiteral("QC-R-2"), Seed::Supplier,
                                QStringLiteral("400"), QStringLiteral("300")});

        TestProgram::Press(f.btnAudit);
        EXPECT_EQ(f.btnAudit->text(), QStringLiteral("已审核"));
        EXPECT_FALSE(f.btnAlter->isEnabled());
        // taking approval back asks, then the amounts go and the total shows 0
        p.Messages().QueueButton(platform::mrYes);
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnReturnAudit);
        EXPECT_TRUE(SaidSince(said).contains(pay_text::AskUnaudit)) << SaidSince(said).join('|').toStdString();
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("返审成功！")));
        EXPECT_EQ(f.edtTotal->text(), QStringLiteral("0"));
        EXPECT_DOUBLE_EQ(Received(QStringLiteral("TH-R-1")), 0);
        EXPECT_TRUE(f.btnAlter->isEnabled());
        // approved again with every line's amount taken back to 0: a receipt's lines go as they stand
        EXPECT_DOUBLE_EQ(
            p.Value(QStringLiteral("SELECT SUM(ABS(PAIDRECV)) FROM tbPayRecDetail WHERE PAYRECNO=?"), {no}).toDouble(),
            0);
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnAudit);
        EXPECT_FALSE(SaidSince(said).contains(QStringLiteral("本次收款金额列不允许为0！")))
            << SaidSince(said).join('|').toStdString();
        EXPECT_EQ(f.btnAudit->text(), QStringLiteral("已审核"));
        p.Messages().QueueButton(platform::mrYes);
        TestProgram::Press(f.btnReturnAudit);
        EXPECT_TRUE(f.btnAlter->isEnabled());

        // altered: 自动收款 again and saved, the stored lines are rewritten, not added to
        TestProgram::Press(f.btnAlter);
        TestProgram::Press(f.btnAutoPay);
        TestProgram::Press(f.btnSave);
        EXPECT_EQ(f.EditState(), pesBrowse);
    }));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT KIND FROM tbPayRec WHERE PAYRECNO=?"), {no}).toInt(), 2);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTALAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {no}).toDouble(),
                     300);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {no}).toDouble(), 300);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE PAYRECNO=?"), {no}).toInt(), 3);
    EXPECT_DOUBLE_EQ(Received(QStringLiteral("TH-R-1")), 300);

    // the list opens it in the receipt editor and deletes it after the question; the return is open again
    auto *list = p.OpenTab<TPayRecForm>(QStringLiteral("收付款单列表"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(p.Click(list, QStringLiteral("查询")));
    bool shown = false;
    p.AnswerNext<TReceiveForm>([&](TReceiveForm &f) {
        shown = true;
        EXPECT_EQ(f.edtRecNo->text(), no);
        EXPECT_EQ(f.EditState(), pesBrowse);
        EXPECT_EQ(f.tlPayList->count(), 3);
        f.reject();
    });
    ASSERT_TRUE(TestProgram::DoubleClickRow(list->PayRecView(), no));
    EXPECT_TRUE(shown);
    ASSERT_TRUE(TestProgram::ClickRow(list->PayRecView(), no));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(list, QStringLiteral("删除单据")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE PAYRECNO=?"), {no}).toInt(), 0);
    EXPECT_DOUBLE_EQ(Received(QStringLiteral("TH-R-1")), 0);
    EXPECT_DOUBLE_EQ(Settled(QStringLiteral("QC-R-1")), 0);
}

TEST_P(ReceiptEditor, TheHeaderIsCheckedAndCancelGivesTheNumberBack)
{
    TestProgram &p = app();
    Return(QStringLiteral("TH-R-2"), 120);
    auto *list = p.OpenTab<TPayRecForm>(QStringLiteral("收付款单列表"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(InNewReceipt(
        [&](TReceiveForm &f) {
            const QString reserved = f.edtRecNo->text();
            ASSERT_FALSE(reserved.isEmpty());
            // nothing loads while the project or supplier is missing; each missing part is named
            TestProgram::Press(f.btnLoadRec);
            EXPECT_EQ(f.tlPayList->count(), 0);
            const auto saying = [&] {
                const int said = p.MessageTexts().size();
                TestProgram::Press(f.btnSave);
                return SaidSince(said);
            };
            // the open project comes preset in a field only its picker fills (the user cannot empty it); the
            // picker gives it again
            EXPECT_EQ(f.edtProName->text(), Seed::ProName);
            EXPECT_TRUE(f.edtProName->isReadOnly());
            p.AnswerProjectPicker(Seed::ProName);
            TestProgram::Press(f.btnProName);
            EXPECT_EQ(saying(), QStringList{QStringLiteral("请选择往来单位！")});
            p.AnswerPicker(Seed::Supplier);
            TestProgram::Press(f.btnUnt);
            ASSERT_EQ(f.tlPayList->count(), 1);
            EXPECT_EQ(saying(), QStringList{QStringLiteral("请选择经办人！")});
            p.AnswerPicker(Seed::Employee);
            TestProgram::Press(f.btnManager);
            // nothing received on any line, and an amount of 0 is no receipt
            EXPECT_EQ(saying(), QStringList{QStringLiteral("本次收款金额列不允许为0！")});
            ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次收款金额"), QStringLiteral("0")));
            EXPECT_EQ(saying(), QStringList{QStringLiteral("本次收款金额列不允许为0！")});
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec")).toInt(), 0);
            // 取消 gives the number back and leaves nothing
            TestProgram::Press(f.btnCancel);
            EXPECT_EQ(f.EditState(), pesBrowse);
            EXPECT_EQ(f.tlPayList->count(), 0);
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {reserved}).toInt(), 0);
            // browsing: 加载单据 and 自动收款 are not offered
            EXPECT_FALSE(f.btnLoadRec->isEnabled());
            EXPECT_FALSE(f.btnAutoPay->isEnabled());
            EXPECT_EQ(f.tlPayList->count(), 0);
        },
        [&] { return p.Click(list, QStringLiteral("新增收款单")); }));
}

INSTANTIATE_TEST_SUITE_P(Backends, ReceiptEditor, testenv::AllBackends(), testenv::BackendName);

} // namespace
