// Paying a supplier in the running program: 财务管理 → 付款单 opens the payment editor with a new number; the
// project, supplier and handler are picked, 加载业务单据 brings the supplier's open stock-ins, the amounts are typed
// into the line grid, 保存 and 审核 store the payment and the stock-in's paid amount is what the lines paid. The
// editor's refusals come in the system's own words and change nothing.
#include "DB/Engine/IntfDbOp.h"
#include "PaySteps.h"
#include "StockWalk.h"
#include "basedata/materials/ResPicture.h"
#include "finance/PayForm.h"
#include "finance/PayRecMan.h"
#include "flow/AttachmentMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "shell/AppBuilder.h"
#include "shell/ModuleInterfaces.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace senvara;
using namespace programtest;
using finance::TPayForm;

namespace {

class PaymentEditor : public testenv::ProgramFixture {
protected:
    // A stock-in of the seeded supplier: 5 t of rebar at 4000 (20000 in all).
    QString StockIn()
    {
        return EnterDocument(app(), Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("5"),
                             QStringLiteral("4000"));
    }
    double PaidMoney(const QString &number)
    {
        return app().Value(QStringLiteral("SELECT PAIDMONEY FROM tbInLib WHERE INLIBNO=?"), {number}).toDouble();
    }
    // Runs fn in the editor that 付款单 opens; false when it did not open.
    bool InNewPayment(const std::function<void(TPayForm &)> &fn) { return testenv::InNewPayment(app(), fn); }
    // The header as a clerk fills it: project, supplier (which loads the supplier's documents), handler.
    void FillHeader(TPayForm &f) { testenv::FillPaymentHeader(app(), f); }
    QStringList SaidSince(int n) const { return app().MessageTexts().mid(n); }
};

TEST_P(PaymentEditor, PayingAStockInWritesItsPaidAmount)
{
    TestProgram &p = app();
    const QString number = StockIn();
    ASSERT_FALSE(number.isEmpty());

    QString payNo;
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        // 新增 ran at once: a number is reserved
        payNo = f.edtRecNo->text();
        EXPECT_TRUE(payNo.startsWith(QStringLiteral("ZF"))) << payNo.toStdString();
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {payNo}).toInt(), 1);
        EXPECT_FALSE(f.btnAdd->isEnabled());
        EXPECT_TRUE(f.btnSave->isEnabled());
        FillHeader(f);
        ASSERT_EQ(f.tlPayList->count(), 1);
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("对应单据")), number);
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("单据类型")), QStringLiteral("入库单"));
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).PayTotal, 20000);

        // more than is open: refused, the amount back to 0
        int said = p.MessageTexts().size();
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("20000.02")));
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("本次付款金额不能超过未付金额")))
            << SaidSince(said).join('|').toStdString();
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).T(), 0);
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).Unpaid, 20000);

        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("12000")));
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).Unpaid, 8000);
        EXPECT_EQ(f.edtTotal->text(), QStringLiteral("12000"));
        EXPECT_EQ(f.edtRate->text(), QStringLiteral("60.00"));

        said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("保存成功！"))) << SaidSince(said).join('|').toStdString();
        EXPECT_EQ(f.EditState(), finance::pesBrowse);
        EXPECT_DOUBLE_EQ(PaidMoney(number), 12000);

        TestProgram::Press(f.btnAudit);
        EXPECT_EQ(f.btnAudit->text(), QStringLiteral("已审核"));
        EXPECT_FALSE(f.btnAlter->isEnabled());
    }));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE PAYRECNO=?"), {payNo}).toInt(), 2);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {payNo}).toDouble(),
                     12000);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT SUPPLIERNAME FROM tbPayRec WHERE PAYRECNO=?"), {payNo}).toString(),
              Seed::Supplier);
    EXPECT_DOUBLE_EQ(PaidMoney(number), 12000);

    // A second payment is offered what is left, and the stock-in picker refuses the same document twice.
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        FillHeader(f);
        ASSERT_EQ(f.tlPayList->count(), 1);
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).Payable, 12000);
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).Unpaid, 8000);
        const int said = p.MessageTexts().size();
        p.AnswerRow(QStringLiteral("TInLibListForm"), number);
        TestProgram::Press(f.btnRecList);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("单据编号:") + number + QStringLiteral(",已存在!")))
            << SaidSince(said).join('|').toStdString();
        EXPECT_EQ(f.tlPayList->count(), 1);
        // closing the window in add state gives the reserved number back
        payNo = f.edtRecNo->text();
    }));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {payNo}).toInt(), 0);
}

TEST_P(PaymentEditor, HeaderAndLineChecksComeBeforeAnythingIsStored)
{
    TestProgram &p = app();
    const QString number = StockIn();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        const auto saving = [&] {
            const int said = p.MessageTexts().size();
            TestProgram::Press(f.btnSave);
            return SaidSince(said);
        };
        // the open project comes preset in a field only its picker fills (the user cannot empty it); the picker
        // gives it again
        EXPECT_EQ(f.edtProName->text(), Seed::ProName);
        EXPECT_TRUE(f.edtProName->isReadOnly());
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(f.btnProName);
        // a typed supplier is not a picked one
        TestProgram::TypeInto(f.edtUnt, Seed::Supplier);
        EXPECT_EQ(saving(), QStringList{QStringLiteral("请选择往来单位！")});
        // "其他付款" needs no supplier
        TestProgram::Choose(f.cbbType, QStringLiteral("其他付款"));
        EXPECT_TRUE(f.edtUnt->text().isEmpty());
        EXPECT_FALSE(f.btnUnt->isEnabled());
        EXPECT_FALSE(f.btnLoadRec->isEnabled());
        EXPECT_EQ(saving(), QStringList{QStringLiteral("请选择经办人！")});
        app().AnswerPicker(Seed::Employee);
        TestProgram::Press(f.btnManager);
        EXPECT_EQ(saving(), QStringList{QStringLiteral("本次付款金额列不允许为0！")});

        // back to a material payment: the supplier's stock-in, one line unpaid and one with a discount left open
        TestProgram::Choose(f.cbbType, QStringLiteral("材料付款"));
        app().AnswerPicker(Seed::Supplier);
        TestProgram::Press(f.btnUnt);
        ASSERT_EQ(f.tlPayList->count(), 1);
        TestProgram::Press(f.btnAddRec);
        EXPECT_EQ(f.tlPayList->count(), 2);
        // nothing typed on the stock-in's line: its amount is asked for; 0 typed: nothing is paid on any line
        EXPECT_EQ(saving(), QStringList{QStringLiteral("请填写付款明细中的本次付款金额！")});
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("0")));
        EXPECT_EQ(saving(), QStringList{QStringLiteral("本次付款金额列不允许为0！")});
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("15000")));
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("优惠金额"), QStringLiteral("1000")));
        EXPECT_EQ(f.edtDiscountTotal->text(), QStringLiteral("1000"));
        f.tlPayList->deleteNode(f.tlPayList->item(1));
        EXPECT_EQ(saving(), QStringList{QStringLiteral("余额不等于0，不允许填写优惠金额！")});
        // a discount that settles the document is stored with the payment
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("优惠金额"), QStringLiteral("5000")));
        EXPECT_EQ(saving(), QStringList{QStringLiteral("保存成功！")});
    }));
    EXPECT_DOUBLE_EQ(PaidMoney(number), 20000);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT DISCOUNTTOTAL FROM tbPayRec WHERE KIND=1")).toDouble(), 5000);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail")).toInt(), 1);
}

// What the editor shows as a new user meets it: 取消 of a new payment leaves no approval to click; the supplier's
// open stock-ins come in and only the one paid is stored (the others are not paid now); the stored payment is
// named by its number, not "新建付款单".
TEST_P(PaymentEditor, OnlyThePaidDocumentsAreStoredAndTheStoredPaymentIsNamed)
{
    TestProgram &p = app();
    const QString first = StockIn();
    const QString second = StockIn();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    QString payNo;
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("新建付款单"));
        TestProgram::Press(f.btnCancel);
        EXPECT_EQ(f.EditState(), finance::pesBrowse);
        EXPECT_FALSE(f.btnAudit->isEnabled());
        EXPECT_FALSE(f.btnReturnAudit->isEnabled());

        TestProgram::Press(f.btnAdd);
        payNo = f.edtRecNo->text();
        EXPECT_EQ(f.windowTitle(), QStringLiteral("新建付款单"));
        FillHeader(f);
        ASSERT_EQ(f.tlPayList->count(), 2);
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 1, QStringLiteral("本次付款金额"), QStringLiteral("5000")));
        const QString paid = TestProgram::Cell(f.tlPayList, 1, QStringLiteral("对应单据"));
        const int said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("保存成功！")});
        EXPECT_EQ(f.EditState(), finance::pesBrowse);
        ASSERT_EQ(f.tlPayList->count(), 1);
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("对应单据")), paid);
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("序号")), QStringLiteral("1"));
        EXPECT_EQ(f.windowTitle(), QStringLiteral("付款单 ") + payNo);
        EXPECT_TRUE(f.btnAudit->isEnabled());
        EXPECT_DOUBLE_EQ(PaidMoney(paid), 5000);
        EXPECT_DOUBLE_EQ(PaidMoney(paid == first ? second : first), 0);
    }));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE PAYRECNO=?"), {payNo}).toInt(), 1);
}

TEST_P(PaymentEditor, ApprovalTakenBackPrintAndCancel)
{
    TestProgram &p = app();
    const QString number = StockIn();
    ASSERT_FALSE(number.isEmpty());

    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        // 取消 of a new payment gives its number back and leaves nothing
        const QString reserved = f.edtRecNo->text();
        TestProgram::Press(f.btnCancel);
        EXPECT_EQ(f.EditState(), finance::pesBrowse);
        EXPECT_TRUE(f.edtRecNo->text().isEmpty());
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {reserved}).toInt(), 0);

        TestProgram::Press(f.btnAdd);
        const QString payNo = f.edtRecNo->text();
        FillHeader(f);
        ASSERT_EQ(f.tlPayList->count(), 1);
        // printing while editing is refused
        int said = p.MessageTexts().size();
        TestProgram::Press(f.btnPrint);
        EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("编辑状态不能打印！")});
        TestProgram::Press(f.btnAutoPay);
        EXPECT_EQ(f.edtTotal->text(), QStringLiteral("20000.00"));
        TestProgram::TypeInto(f.mmoRemark, QStringLiteral("首批钢筋款"));
        TestProgram::Press(f.btnSave);
        EXPECT_DOUBLE_EQ(PaidMoney(number), 20000);

        // the header on paper under the names the payment list sends too: project, date, total, the supplier's
        // bank account and tax number, the remark
        ASSERT_TRUE(
            p.Db().ExecSQL(QStringLiteral("UPDATE TBSUPPLIERS SET BANKNO=?,TAXNO=? WHERE COMPANYNAME=?"),
                           {QStringLiteral("6222020200998877"), QStringLiteral("91320000TX88"), Seed::Supplier}));
        const testenv::PrintedPages printed = p.PrintBy([&] { TestProgram::Press(f.btnPrint); });
        EXPECT_TRUE(printed.printed);
        EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("付款单.xml"))) << printed.templateFile.toStdString();
        for (const QString &part :
             QStringList{payNo, number, Seed::Supplier, QStringLiteral("项目名称：") + Seed::ProName,
                         QStringLiteral("付款日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                         QStringLiteral("本次付款总金额：20000"), QStringLiteral("6222020200998877"),
                         QStringLiteral("91320000TX88"), QStringLiteral("首批钢筋款")})
            EXPECT_TRUE(printed.text.contains(part)) << part.toStdString() << " missing in\n"
                                                     << printed.text.toStdString();
        auto *data = dynamic_cast<reports::TRptDataForm *>(p.Builder().ReportPrinter());
        ASSERT_NE(data, nullptr);
        for (const reports::TPrintSource &source : reports::PrintSources())
            if (source.code == 101 && source.caller == QStringLiteral("付款单 打印")) {
                EXPECT_EQ(data->RecQuery().FieldNames(), source.master);
                EXPECT_EQ(data->RecDetailQuery().FieldNames(), source.detail);
            }

        TestProgram::Press(f.btnAudit);
        ASSERT_EQ(f.btnAudit->text(), QStringLiteral("已审核"));
        // taking approval back asks first; No changes nothing and says nothing more
        p.Messages().QueueButton(platform::mrNo);
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnReturnAudit);
        EXPECT_EQ(SaidSince(said), QStringList{finance::pay_text::AskUnaudit});
        EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE PAYRECNO=?"), {payNo}).toInt(), 2);
        EXPECT_DOUBLE_EQ(PaidMoney(number), 20000);
        p.Messages().QueueButton(platform::mrYes);
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnReturnAudit);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("返审成功！"))) << SaidSince(said).join('|').toStdString();
        EXPECT_EQ(f.edtTotal->text(), QStringLiteral("0"));
        EXPECT_EQ(f.edtRate->text(), QStringLiteral("0"));
        EXPECT_EQ(f.btnAudit->text(), QStringLiteral("审核"));
        EXPECT_TRUE(f.btnAlter->isEnabled());
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).T(), 0);
        // an amount of 0 cannot go for approval
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnAudit);
        EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("本次付款金额列不允许为0！")});
    }));
    EXPECT_DOUBLE_EQ(PaidMoney(number), 0);
}

TEST_P(PaymentEditor, WithoutTheRightToAddNothingIsReserved)
{
    TestProgram &p = app();
    // every right but "FK-1" (付款单-新增)
    QStringList codes = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    ASSERT_TRUE(codes.contains(QStringLiteral("FK-1")));
    codes.removeAll(QStringLiteral("FK-1"));
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    ASSERT_FALSE(StockIn().isEmpty()); // numbers are kept (TBRECNO) from now on
    const int numbers = p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO")).toInt();
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        EXPECT_TRUE(f.edtRecNo->text().isEmpty());
        EXPECT_FALSE(f.btnAdd->isEnabled());
        EXPECT_FALSE(f.btnCancel->isEnabled());
        EXPECT_FALSE(f.btnProName->isEnabled());
        EXPECT_FALSE(f.edtUnt->isEnabled());
        EXPECT_FALSE(f.btnLoadRec->isEnabled());
    }));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO")).toInt(), numbers);
}

// A stored payment opened to alter (as the payment list opens it): a removed line gives its stock-in back what the
// line paid, a discount saved twice is counted once.
TEST_P(PaymentEditor, AlteringAStoredPaymentRewritesWhatItsLinesPay)
{
    TestProgram &p = app();
    const QString first = StockIn();
    const QString second = StockIn();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    QString payNo;
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        payNo = f.edtRecNo->text();
        FillHeader(f);
        ASSERT_EQ(f.tlPayList->count(), 2);
        // a total typed and Enter: spread over the lines in their order
        TestProgram::TypeInto(f.edtTotal, QStringLiteral("30000"));
        QTest::keyClick(f.edtTotal, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).T(), 20000);
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(1)).T(), 10000);
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(1)).Unpaid, 10000);
        TestProgram::Press(f.btnSave);
    }));
    EXPECT_DOUBLE_EQ(PaidMoney(first) + PaidMoney(second), 30000);
    const QString paidFully = PaidMoney(first) == 20000 ? first : second;
    const QString paidPartly = paidFully == first ? second : first;
    ASSERT_DOUBLE_EQ(PaidMoney(paidPartly), 10000);

    auto *man =
        qobject_cast<finance::TPayRecMan *>(p.Builder().FinanceHub()->GetManager(shell::TFinanceManagerKind::PayRec));
    ASSERT_NE(man, nullptr);
    finance::TPayRec *record = man->FindDocument(payNo);
    ASSERT_NE(record, nullptr);
    bool opened = false;
    p.AnswerNext<TPayForm>([&](TPayForm &f) {
        opened = true;
        EXPECT_EQ(f.EditState(), finance::pesAlter);
        EXPECT_EQ(f.edtRecNo->text(), payNo);
        EXPECT_EQ(f.edtProName->text(), Seed::ProName);
        EXPECT_EQ(f.edtUnt->text(), Seed::Supplier);
        ASSERT_EQ(f.tlPayList->count(), 2);
        // the fully paid line leaves the payment
        const int full = TestProgram::Cell(f.tlPayList, 0, QStringLiteral("对应单据")) == paidFully ? 0 : 1;
        TestProgram::Choose(f.tlPayList, f.tlPayList->item(full));
        TestProgram::Press(f.btnDelRec);
        ASSERT_EQ(f.tlPayList->count(), 1);
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("序号")), QStringLiteral("1"));
        // the other one is settled with a discount
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("19000")));
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("优惠金额"), QStringLiteral("1000")));
        int said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("保存成功！"))) << SaidSince(said).join('|').toStdString();
        // saved again unchanged
        TestProgram::Press(f.btnAlter);
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("保存成功！"))) << SaidSince(said).join('|').toStdString();
        f.reject();
    });
    man->OpenPayment(finance::pesAlter, record);
    ASSERT_TRUE(opened);
    EXPECT_DOUBLE_EQ(PaidMoney(paidFully), 0);
    EXPECT_DOUBLE_EQ(PaidMoney(paidPartly), 20000);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE PAYRECNO=?"), {payNo}).toInt(), 1);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT DISCOUNTTOTAL FROM tbPayRec WHERE PAYRECNO=?"), {payNo}).toDouble(),
                     1000);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {payNo}).toDouble(),
                     19000);
    // the log names what the editor did to the payment, under finance's type
    QStringList logged;
    for (const char *content : {"新增：付款单", "修改：删除付款单明细", "修改：付款单"})
        logged << QString::number(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND "
                                                         "OPTYPE=? AND OPCONTENT=?"),
                                          {payNo, QStringLiteral("收付款"), QString::fromUtf8(content)})
                                      .toInt());
    EXPECT_EQ(logged, (QStringList{"1", "1", "2"}));
}

// The manager says why it refuses; the editor adds nothing to it. 返审核 is offered on a payment never sent for
// approval and says there is nothing to take back.
TEST_P(PaymentEditor, RefusalsAreSaidOnce)
{
    TestProgram &p = app();
    ASSERT_FALSE(StockIn().isEmpty());
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        FillHeader(f);
        ASSERT_EQ(f.tlPayList->count(), 1);
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("500")));
        TestProgram::Press(f.btnSave);
        ASSERT_EQ(f.EditState(), finance::pesBrowse);
        const QString payNo = f.edtRecNo->text();

        ASSERT_TRUE(f.btnReturnAudit->isEnabled());
        int said = p.MessageTexts().size();
        TestProgram::Press(f.btnReturnAudit);
        EXPECT_EQ(SaidSince(said), QStringList{finance::pay_text::NothingToUnaudit});

        // approved elsewhere while this window alters it: the save is refused once, in the manager's words
        TestProgram::Press(f.btnAlter);
        ASSERT_EQ(f.EditState(), finance::pesAlter);
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbPayRec SET AUDIT=2 WHERE PAYRECNO=?"), {payNo}));
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_EQ(SaidSince(said), QStringList{finance::pay_text::Approved});
        EXPECT_EQ(f.EditState(), finance::pesAlter);
    }));
}

// Attachments: not before the payment is stored; an approved payment takes them (only the file list is
// stored); a file the payment could not keep leaves neither a row nor a stored copy.
TEST_P(PaymentEditor, AttachmentsGoWithTheStoredPaymentWhateverItsApproval)
{
    TestProgram &p = app();
    ASSERT_FALSE(StockIn().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("发票扫描.txt"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("invoice 42");
    }
    const auto fileList = [&](const QString &no) {
        return p.Value(QStringLiteral("SELECT FILELIST FROM tbPayRec WHERE PAYRECNO=?"), {no}).toString();
    };
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        // adding: refused before any file is asked for
        int said = p.MessageTexts().size();
        TestProgram::Press(f.btnUpLoad);
        EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("单据保存后，才能上传文件！")});
        EXPECT_EQ(f.tlAttachmentList->count(), 0);

        FillHeader(f);
        TestProgram::Press(f.btnAutoPay);
        TestProgram::Press(f.btnSave);
        const QString payNo = f.edtRecNo->text();
        TestProgram::Press(f.btnAudit);
        ASSERT_EQ(p.Value(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE PAYRECNO=?"), {payNo}).toInt(), 2);

        // approved: the upload is stored, the approval and the paid amounts stay as they are
        p.Messages().QueueFile(source);
        TestProgram::Press(f.btnUpLoad);
        ASSERT_EQ(f.tlAttachmentList->count(), 1);
        const QString stored = f.tlAttachmentList->item(0)->text(0);
        EXPECT_TRUE(stored.contains(QStringLiteral("材料付款单/") + payNo + QStringLiteral("/发票扫描.txt")))
            << stored.toStdString();
        EXPECT_EQ(fileList(payNo), stored);
        EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE PAYRECNO=?"), {payNo}).toInt(), 2);
        const QString storedFile = flow::TAttachmentMan::StoredFile(stored);
        ASSERT_TRUE(QFileInfo::exists(storedFile)) << storedFile.toStdString();

        // download: a copy of the stored file where the user says
        const QString target = dir.filePath(QStringLiteral("取回.txt"));
        TestProgram::Choose(f.tlAttachmentList, f.tlAttachmentList->item(0));
        p.Messages().QueueFile(target);
        TestProgram::Press(f.btnDownLoad);
        QFile copy(target);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray("invoice 42"));

        // delete after the question: the row, the stored file and the list entry go
        p.Messages().QueueButton(platform::mrYes);
        TestProgram::Press(f.btnDel);
        EXPECT_EQ(f.tlAttachmentList->count(), 0);
        EXPECT_TRUE(fileList(payNo).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(storedFile));

        // the payment gone behind the window: the list cannot be stored, so the file does not stay either
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("DELETE FROM tbPayRec WHERE PAYRECNO=?"), {payNo}));
        said = p.MessageTexts().size();
        p.Messages().QueueFile(source);
        TestProgram::Press(f.btnUpLoad);
        EXPECT_EQ(f.tlAttachmentList->count(), 0);
        EXPECT_FALSE(QFileInfo::exists(storedFile));
        EXPECT_EQ(SaidSince(said).count(finance::pay_text::FileListFailed), 1)
            << SaidSince(said).join('|').toStdString();
    }));
}

// A double-click on an attachment of a stored payment shows the stored file in the picture viewer.
TEST_P(PaymentEditor, ADoubleClickedAttachmentIsShownInThePictureViewer)
{
    TestProgram &p = app();
    ASSERT_FALSE(StockIn().isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("现场照片.png"));
    QImage photo(24, 16, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(source));
    ASSERT_TRUE(InNewPayment([&](TPayForm &f) {
        FillHeader(f);
        TestProgram::Press(f.btnAutoPay);
        TestProgram::Press(f.btnSave);
        p.Messages().QueueFile(source);
        TestProgram::Press(f.btnUpLoad);
        ASSERT_EQ(f.tlAttachmentList->count(), 1);
        const QString storedFile = flow::TAttachmentMan::StoredFile(f.tlAttachmentList->item(0)->text(0));
        ASSERT_TRUE(QFileInfo::exists(storedFile)) << storedFile.toStdString();

        TestProgram::Choose(f.pages, 1);
        platform::TdxTreeListView *view = nullptr;
        for (auto *v : f.findChildren<platform::TdxTreeListView *>())
            if (v->grid() == f.tlAttachmentList)
                view = v;
        ASSERT_TRUE(view);
        QString shown;
        bool opened = false;
        p.AnswerNext<materials::TResPictureForm>([&](materials::TResPictureForm &viewer) {
            opened = true;
            shown = viewer.ShownFile();
            viewer.reject();
        });
        ASSERT_TRUE(TestProgram::DoubleClickRow(view, f.tlAttachmentList->item(0)->text(0)));
        EXPECT_TRUE(opened) << "no picture viewer";
        EXPECT_EQ(shown, storedFile);
    }));
}

INSTANTIATE_TEST_SUITE_P(Backends, PaymentEditor, testenv::AllBackends(), testenv::BackendName);

} // namespace
