// Fee vouchers and project receipts in the running program (财务管理 → 费用凭证 / 工程项目收款): a voucher entered in
// its form, saved, approved and taken back; one paid by a payment that the list shows paid and refuses to delete;
// another module's request for a voucher; closing the form while editing; a project receipt entered, approved
// and summed.
#include "PaySteps.h"
#include "QueryFixture.h"
#include "finance/FinanceMan.h"
#include "finance/PayForm.h"
#include "finance/PayRecMan.h"
#include "finance/ProjectBillingForm.h"
#include "finance/ProjectBillingList.h"
#include "finance/ProofRecForm.h"
#include "finance/ProofRecList.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/ModuleInterfaces.h"
#include "support/ProgramFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>

using namespace senvara;
using namespace senvara::finance;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

// Runs fee vouchers and project receipts through their lists and dialogs by pressing the real
// buttons, then checks the screen, the messages and the stored rows. A dialog is handled by a
// lambda given to AnswerNext before the click that opens it; the lambda runs within that click, so
// what it captures by reference can be read on the next line. Answers to pickers and yes/no
// questions are queued the same way, ahead of the press that asks. The helpers below fill a
// voucher, read it back from tbProofRec and find its row in the list.
class FeeVoucherProgram : public testenv::ProgramFixture {
protected:
    // The message log keeps growing during a test, so a caller notes its size before an action and
    // passes it here to get just what was said since. An action that said nothing gives an empty
    // list.
    QStringList SaidSince(int n) const { return app().MessageTexts().mid(n); }
    TProofRecListForm *OpenVouchers() { return app().OpenTab<TProofRecListForm>(QStringLiteral("费用凭证列表")); }
    TProjectBillingListForm *OpenReceipts()
    {
        return app().OpenTab<TProjectBillingListForm>(QStringLiteral("工程项目收款单列表"));
    }
    // The voucher form's fields as a clerk fills them: the seeded project, a payee, the seeded handler, an amount.
    void FillVoucher(TProofRecForm &f, const QString &amount)
    {
        // The answer has to be waiting before btnProName is pressed, because the press itself asks
        // for the project. The handler's picker further down follows the same order.
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(f.btnProName);
        TestProgram::TypeInto(f.edtUnt, QStringLiteral("顺达物流"));
        TestProgram::TypeInto(f.edtFeeKind, QStringLiteral("运费"));
        TestProgram::TypeInto(f.edtName, QStringLiteral("钢筋运费"));
        app().AnswerPicker(Seed::Employee);
        TestProgram::Press(f.btnHandled);
        // The amount goes in as text and not as a number, so that a test can also type something
        // the form must refuse.
        TestProgram::TypeInto(f.edtAmount, amount);
    }
    // Reads one column of one voucher. A column name cannot be a bound parameter, so it is put
    // into the statement and must be a literal of the test; the number is bound. A voucher that
    // does not exist gives an invalid QVariant, which the sorting test uses to tell a deleted
    // voucher from a kept one.
    QVariant Stored(const char *column, const QString &recNo)
    {
        return app().Value(QStringLiteral("SELECT %1 FROM tbProofRec WHERE RECNO=?").arg(QLatin1String(column)),
                           {recNo});
    }
    // Finds the row by voucher number, so the result holds for the list's present order and has to
    // be looked up again after a sort or a search. It gives -1 when the voucher is not listed;
    // callers assert row >= 0 before they use it as an index.
    static int RowOf(TProofRecListForm *list, const QString &recNo)
    {
        for (int i = 0; i < list->tlProof->count(); ++i)
            if (list->tlProof->item(i)->text(pcRecNo) == recNo)
                return i;
        return -1;
    }
};

// One voucher goes through its whole life inside a single opening of the dialog: two refused
// saves, a good save, approval, and the approval taken back. What was stored, listed and printed
// is checked after the dialog has closed.
TEST_P(FeeVoucherProgram, AVoucherIsEnteredSavedApprovedAndTakenBackFromItsList)
{
    TestProgram &p = app();
    TProofRecListForm *list = OpenVouchers();
    ASSERT_NE(list, nullptr);
    QString recNo;
    // This is queued here but runs during the click on 新增 below. recNo is filled from inside it,
    // and the assertion that it is not empty also proves that the dialog did open.
    p.AnswerNext<TProofRecForm>([&](TProofRecForm &f) {
        // 新增 enters a new voucher at once, its number reserved
        recNo = f.edtRecNo->text();
        EXPECT_TRUE(recNo.startsWith(QStringLiteral("FYPZ"))) << recNo.toStdString();
        EXPECT_FALSE(f.btnNew->isEnabled());
        EXPECT_FALSE(f.edtRecNo->isEnabled());
        // nothing is saved without a project, nor with an amount that is no number
        int said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        // The whole list is compared, so a second message after the first refusal would fail the
        // test too.
        EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("请选择项目名称！")});
        // The text begins with a valid digit, then has a full-width ２ and a trailing 元. A
        // conversion that stopped at the first bad character would read 1 and save it; the form
        // must refuse the whole text.
        FillVoucher(f, QStringLiteral("1２0元"));
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("总金额输入不正确！")});
        // After both refusals the dialog is still entering the same new voucher, so correcting the
        // amount alone is enough for the next save.
        EXPECT_EQ(f.State(), THeaderDocDialog::stNew);
        TestProgram::TypeInto(f.edtAmount, QStringLiteral("1200.5"));
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("保存成功！"))) << SaidSince(said).join('|').toStdString();
        EXPECT_EQ(f.State(), THeaderDocDialog::stBrowse);
        EXPECT_FALSE(f.edtAmount->isEnabled());
        // approved without a rule: altering waits for the approval to be taken back
        TestProgram::Press(f.btnAudit);
        // A single press takes AUDIT to 2, the approved value; taking the approval back below
        // returns it to 0.
        EXPECT_EQ(Stored("AUDIT", recNo).toInt(), 2);
        EXPECT_FALSE(f.btnAlter->isEnabled());
        EXPECT_TRUE(f.btnUnAudit->isEnabled());
        // Taking back an approval asks first. No must leave the stored 2 as it is, and the same
        // press answered with Yes then brings 0, so both branches of the question are covered.
        p.Messages().QueueButton(platform::mrNo);
        TestProgram::Press(f.btnUnAudit);
        EXPECT_EQ(Stored("AUDIT", recNo).toInt(), 2);
        p.Messages().QueueButton(platform::mrYes);
        TestProgram::Press(f.btnUnAudit);
        EXPECT_EQ(Stored("AUDIT", recNo).toInt(), 0);
        EXPECT_TRUE(f.btnAlter->isEnabled());
        EXPECT_FALSE(f.btnUnAudit->isEnabled());
    });
    ASSERT_TRUE(p.Click(list, QStringLiteral("新增")));
    ASSERT_FALSE(recNo.isEmpty());
    EXPECT_DOUBLE_EQ(Stored("AMOUNT", recNo).toDouble(), 1200.5);
    // The picker was answered with the project's name, while the row must hold its number.
    EXPECT_EQ(Stored("PRONO", recNo).toString(), Seed::ProNo);
    EXPECT_EQ(Stored("HANDLED", recNo).toString(), Seed::Employee);
    // the list shows it with its state, project and what is left to pay
    const int row = RowOf(list, recNo);
    // A fatal check, because row is used as an index right after it.
    ASSERT_GE(row, 0);
    EXPECT_EQ(TestProgram::Cell(list->tlProof, row, QStringLiteral("所属工程")), Seed::ProName);
    EXPECT_EQ(TestProgram::Cell(list->tlProof, row, QStringLiteral("状态")), QStringLiteral("待审"));
    // Nothing has been paid yet, so the unpaid amount equals the full 1200.5.
    EXPECT_DOUBLE_EQ(list->tlProof->item(row)->number(pcUnpaid), 1200.5);
    // its print, on our template, read back
    ASSERT_TRUE(TestProgram::ClickRow(list->ProofView(), recNo));
    // The list prints the voucher clicked just before. The amount typed as 1200.5 is expected on
    // the page with two decimals, as 1200.50.
    const testenv::PrintedPages printed = p.Print(list, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed);
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("费用凭证.xml"))) << printed.templateFile.toStdString();
    for (const QString &text : {recNo, Seed::ProName, QStringLiteral("顺达物流"), QStringLiteral("1200.50"),
                                QStringLiteral("钢筋运费"), Seed::Employee})
        EXPECT_TRUE(printed.text.contains(text)) << text.toStdString() << "\n" << printed.text.toStdString();
}

// The payment is made through the payment manager without its form, so this test depends on the
// voucher side alone: what the list shows, and what deleting and altering refuse once money has
// been paid.
TEST_P(FeeVoucherProgram, APaidVoucherShowsWhatWasPaidAndIsNotDeleted)
{
    TestProgram &p = app();
    TProofRecListForm *list = OpenVouchers();
    ASSERT_NE(list, nullptr);
    QString recNo;
    p.AnswerNext<TProofRecForm>([&](TProofRecForm &f) {
        recNo = f.edtRecNo->text();
        FillVoucher(f, QStringLiteral("500"));
        TestProgram::Press(f.btnSave);
    });
    ASSERT_TRUE(p.Click(list, QStringLiteral("新增")));
    // a payment of the program pays 320 of it
    TPayRecMan &payments = *dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->PayRecMan();
    TPayRec *doc = payments.NewDocument(prkPayment);
    ASSERT_NE(doc, nullptr);
    doc->ProNo = Seed::ProNo;
    // a fee is paid as another payment, which names no party of the supplier list
    doc->RecType = QStringLiteral("其他付款");
    // The line is tied to the voucher by its number together with the voucher kind. With 320 paid
    // out of 500, the list must then show 320 paid and 500 - 320 = 180 unpaid.
    TPayLine line;
    line.RelationNo = recNo;
    line.RelationRecKind = kind_text::Voucher;
    line.PayTotal = 500;
    line.PaidRecv = 320;
    QList<TPayLine> lines{line};
    ASSERT_TRUE(payments.SaveDocument(*doc, lines)) << payments.LastError().toStdString();
    // The payment was saved behind the list's back, so the list is searched again before its
    // figures are read.
    ASSERT_TRUE(p.Click(list, QStringLiteral("查询")));
    const int row = RowOf(list, recNo);
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(list->tlProof->item(row)->number(pcPaid), 320);
    EXPECT_DOUBLE_EQ(list->tlProof->item(row)->number(pcUnpaid), 180);
    // deleting asks, then the manager refuses
    ASSERT_TRUE(TestProgram::ClickRow(list->ProofView(), recNo));
    // Yes is needed to get past the question; without it the manager's own refusal would not be
    // reached.
    p.Messages().QueueButton(platform::mrYes);
    int said = p.MessageTexts().size();
    ASSERT_TRUE(p.Click(list, QStringLiteral("删除")));
    EXPECT_TRUE(SaidSince(said).join('|').contains(QStringLiteral("已有付款记录")))
        << SaidSince(said).join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProofRec WHERE RECNO=?"), {recNo}).toInt(), 1);
    // lowering it below what was paid is refused in its form; the stored voucher stays
    p.AnswerNext<TProofRecForm>([&](TProofRecForm &f) {
        EXPECT_EQ(f.State(), THeaderDocDialog::stBrowse);
        EXPECT_EQ(f.edtPaid->text(), QStringLiteral("320.00"));
        TestProgram::Press(f.btnAlter);
        // 300 is less than the 320 already paid, so the save is refused and the form stays in
        // stAlter with the edit still open.
        TestProgram::TypeInto(f.edtAmount, QStringLiteral("300"));
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_TRUE(SaidSince(said).join('|').contains(QStringLiteral("不能小于已付金额")));
        EXPECT_EQ(f.State(), THeaderDocDialog::stAlter);
        // closing while editing asks; No leaves without saving
        p.Messages().QueueButton(platform::mrNo);
        // The alteration is still open here, so reject() asks whether to save and takes the No
        // queued above. The stored 500 and 320 checked below show that the refused 300 went
        // nowhere.
        f.reject();
    });
    ASSERT_TRUE(p.Click(list, QStringLiteral("修改")));
    EXPECT_DOUBLE_EQ(Stored("AMOUNT", recNo).toDouble(), 500);
    EXPECT_DOUBLE_EQ(Stored("PAIDAMOUNT", recNo).toDouble(), 320);
}

// Sorted by a column header (either way), the voucher list's 修改 opens the voucher clicked and 删除 deletes that one
// and no other, wherever the sort put it.
TEST_P(FeeVoucherProgram, ASortedListActsOnTheVoucherClicked)
{
    TestProgram &p = app();
    TProofRecListForm *list = OpenVouchers();
    ASSERT_NE(list, nullptr);
    QMap<QString, QString> numberOf; // amount -> voucher number
    // The entry order 500, 100, 300 is neither the rising nor the falling order of the amounts. A
    // list that kept using the unsorted positions after a sort would therefore act on another
    // voucher.
    for (const char *typed : {"500", "100", "300"}) {
        const QString amount = QString::fromLatin1(typed);
        p.AnswerNext<TProofRecForm>([&](TProofRecForm &f) {
            numberOf.insert(amount, f.edtRecNo->text());
            FillVoucher(f, amount);
            TestProgram::Press(f.btnSave);
        });
        ASSERT_TRUE(p.Click(list, QStringLiteral("新增")));
    }
    ASSERT_TRUE(p.Click(list, QStringLiteral("查询")));
    ASSERT_EQ(list->tlProof->count(), 3);
    // The amount column comes twice in a row, so the second click on its header meets a list
    // already sorted by it. The number and unpaid columns then check that the sort moves on to
    // another column.
    const struct Case {
        int column;
        const char *amount;
    } cases[] = {{pcAmount, "100"}, {pcAmount, "500"}, {pcRecNo, "300"}, {pcUnpaid, "500"}};
    for (const Case &c : cases) {
        const QString recNo = numberOf.value(QString::fromLatin1(c.amount));
        SCOPED_TRACE(recNo.toStdString());
        // The header is clicked first and the row afterwards, so the row is chosen in the sorted
        // view, which is where a wrong mapping back to the voucher would show.
        ASSERT_TRUE(testenv::ClickHeader(list->ProofView(), c.column));
        EXPECT_EQ(list->tlProof->sortedColumn(), c.column);
        ASSERT_TRUE(TestProgram::ClickRow(list->ProofView(), recNo));
        QString shown;
        // The dialog is opened just to read which voucher it shows. Nothing is being altered, so
        // closing it needs no queued answer.
        p.AnswerNext<TProofRecForm>([&](TProofRecForm &f) {
            shown = f.edtRecNo->text();
            f.reject();
        });
        ASSERT_TRUE(p.Click(list, QStringLiteral("修改")));
        EXPECT_EQ(shown, recNo);
    }
    ASSERT_TRUE(testenv::ClickHeader(list->ProofView(), pcAmount));
    // 300 is the middle of the three amounts, so it sits between the others whichever way the
    // column is sorted. Deleting the first or last row by mistake would remove a different
    // voucher.
    const QString gone = numberOf.value(QStringLiteral("300"));
    ASSERT_TRUE(TestProgram::ClickRow(list->ProofView(), gone));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(list, QStringLiteral("删除")));
    // The deleted voucher has no row and so gives no valid value; the two others must still give
    // theirs. This catches a wrong deletion as well as a missing one.
    for (const QString &recNo : numberOf)
        EXPECT_EQ(Stored("AMOUNT", recNo).isValid(), recNo != gone) << recNo.toStdString();
}

// Follows a voucher from the other side: it is chosen inside the payment editor through the
// voucher picker, paid in part, and then checked in tbPayRec, in tbProofRec and in the voucher
// list.
TEST_P(FeeVoucherProgram, AVoucherIsPickedAndPaidInThePaymentEditor)
{
    TestProgram &p = app();
    TProofRecListForm *list = OpenVouchers();
    ASSERT_NE(list, nullptr);
    // The voucher is saved straight through the list's manager, as its form is tested elsewhere.
    // No number is set here: Save gives it one, and the rest of the test reads it from
    // voucher.RecNo.
    TProofRec voucher;
    voucher.ProNo = Seed::ProNo;
    voucher.Unt = QStringLiteral("顺达物流");
    voucher.Amount = 800;
    ASSERT_TRUE(list->Man().Save(voucher, nullptr)) << list->Man().LastError().toStdString();
    QString payNo;
    // An ASSERT inside this lambda leaves the lambda and not the test. If one fails, the remaining
    // steps in the editor are skipped, while the checks after the call still run and may fail as a
    // consequence.
    ASSERT_TRUE(testenv::InNewPayment(p, [&](TPayForm &f) {
        payNo = f.edtRecNo->text();
        p.AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(f.btnProName);
        // The payment type is chosen before the voucher button is used; with 其他付款 that button must
        // be enabled.
        TestProgram::Choose(f.cbbType, QStringLiteral("其他付款"));
        ASSERT_TRUE(f.btnFeeProof->isEnabled());
        p.AnswerPicker(Seed::Employee);
        TestProgram::Press(f.btnManager);
        // A handler within a handler: the picker opens while the payment editor is still being
        // handled, so its answer is queued just before btnFeeProof is pressed. The double click
        // hands the voucher over, and reject() then closes the picker without undoing that, as the
        // single line checked below shows.
        p.AnswerNext<TProofRecPickerForm>([&](TProofRecPickerForm &dlg) {
            EXPECT_TRUE(TestProgram::DoubleClickRow(dlg.List()->ProofView(), voucher.RecNo));
            dlg.reject();
        });
        TestProgram::Press(f.btnFeeProof);
        ASSERT_EQ(f.tlPayList->count(), 1);
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("单据类型")), QStringLiteral("凭证"));
        EXPECT_EQ(TestProgram::Cell(f.tlPayList, 0, QStringLiteral("对应单据")), voucher.RecNo);
        EXPECT_EQ(f.edtUnt->text(), QStringLiteral("顺达物流"));
        ASSERT_TRUE(p.TypeCell(f.tlPayList, 0, QStringLiteral("本次付款金额"), QStringLiteral("200")));
        // The line works out the rest while the amount is typed, before any save: 800 - 200 = 600.
        EXPECT_DOUBLE_EQ(f.LineOf(f.tlPayList->item(0)).Unpaid, 600);
        TestProgram::Press(f.btnSave);
        TestProgram::Press(f.btnAudit);
    }));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE PAYRECNO=?"), {payNo}).toInt(), 2);
    EXPECT_DOUBLE_EQ(Stored("PAIDAMOUNT", voucher.RecNo).toDouble(), 200);
    // The list was opened before the voucher was stored, so it needs a search to show the voucher
    // and its unpaid 600.
    ASSERT_TRUE(p.Click(list, QStringLiteral("查询")));
    const int row = RowOf(list, voucher.RecNo);
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(list->tlProof->item(row)->number(pcUnpaid), 600);
}

// One request record is used three times: without a number it opens a new voucher that is saved,
// with that number it opens the stored voucher, and with the number cleared again it opens a new
// one that is given up. AddProofRecord returns true for the first two and false for the last.
TEST_P(FeeVoucherProgram, ARequestOfAnotherModuleOpensANewVoucherOrTheNamedOneAsItIs)
{
    TestProgram &p = app();
    shell::TProofRecord request;
    request.RecName = QStringLiteral("2024-01-01~2024-01-31");
    request.FeeKind = QStringLiteral("租赁费凭证");
    request.ProNo = Seed::ProNo;
    request.Unt = QStringLiteral("华东租赁");
    request.Handled = Seed::Employee;
    request.Amount = 3600;
    QString recNo;
    // The dialog must already hold the request's values, so nothing is typed before the save. The
    // request carries the project number, while the form shows the project's name.
    p.AnswerNext<TProofRecForm>([&](TProofRecForm &f) {
        recNo = f.edtRecNo->text();
        EXPECT_EQ(f.State(), THeaderDocDialog::stNew);
        EXPECT_EQ(f.edtProName->text(), Seed::ProName);
        EXPECT_EQ(f.edtFeeKind->text(), QStringLiteral("租赁费凭证"));
        EXPECT_EQ(f.edtAmount->text(), QStringLiteral("3600.00"));
        TestProgram::Press(f.btnSave);
    });
    EXPECT_TRUE(p.Builder().AddProofRecord(request));
    ASSERT_FALSE(recNo.isEmpty());
    EXPECT_EQ(Stored("UNT", recNo).toString(), QStringLiteral("华东租赁"));
    // the same request naming that voucher opens it as stored: nothing of the request, no approval in memory
    request.RecNo = recNo;
    // The amount is set to 1 so that it differs from the stored 3600. If the request's values
    // reached the opened voucher, the field would show 1.00.
    request.Amount = 1;
    p.AnswerNext<TProofRecForm>([&](TProofRecForm &f) {
        EXPECT_EQ(f.State(), THeaderDocDialog::stBrowse);
        EXPECT_EQ(f.edtAmount->text(), QStringLiteral("3600.00"));
        EXPECT_TRUE(f.btnAlter->isEnabled());
        EXPECT_FALSE(f.btnUnAudit->isEnabled());
    });
    // Opening a stored voucher and leaving it unchanged still counts as success, unlike the new
    // voucher given up below.
    EXPECT_TRUE(p.Builder().AddProofRecord(request));
    EXPECT_EQ(Stored("AUDIT", recNo).toInt(), 0);
    // a new voucher given up frees its number
    request.RecNo.clear();
    QString dropped;
    p.AnswerNext<TProofRecForm>([&](TProofRecForm &f) {
        dropped = f.edtRecNo->text();
        // A new voucher not yet saved makes reject() ask, so the No has to be queued first.
        p.Messages().QueueButton(platform::mrNo);
        f.reject();
    });
    EXPECT_FALSE(p.Builder().AddProofRecord(request));
    ASSERT_FALSE(dropped.isEmpty());
    // The number was reserved as soon as the dialog opened. Giving the voucher up must remove its
    // row from TBRECNO, or the number would stay taken with no voucher behind it.
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {dropped}).toInt(), 0);
}

// Sorted by a column header, the receipt list alters and deletes the receipt clicked, wherever the sort put it.
TEST_P(FeeVoucherProgram, ASortedReceiptListActsOnTheReceiptClicked)
{
    TestProgram &p = app();
    TProjectBillingListForm *list = OpenReceipts();
    ASSERT_NE(list, nullptr);
    // three receipts told apart by their department, each with its own amount
    for (const char *amount : {"300", "100", "500"}) {
        p.AnswerNext<TProjectBillingForm>([&](TProjectBillingForm &f) {
            // The three receipts share project, payer and contract amount. The department, built
            // from the amount as in 部门300, is the text by which rows are clicked and receipts
            // recognised below.
            TestProgram::TypeInto(f.edtProDepartment, QStringLiteral("部门") + QLatin1String(amount));
            p.AnswerProjectPicker(Seed::ProName);
            TestProgram::Press(f.btnProName);
            TestProgram::TypeInto(f.edtUnt, QStringLiteral("城建集团"));
            TestProgram::TypeInto(f.edtContractAmount, QStringLiteral("1000"));
            TestProgram::TypeInto(f.edtActualAmount, QLatin1String(amount));
            TestProgram::Press(f.btnSave);
        });
        ASSERT_TRUE(p.Click(list, QStringLiteral("新增收款单")));
    }
    // No search is pressed here: the list has to show each new receipt by itself once the dialog
    // has closed.
    ASSERT_EQ(list->tlBillingList->count(), 3);
    // The amount column is clicked twice in a row, then the department column, then the amount
    // again, so the clicked row is checked after a repeated sort and after a change of column.
    const struct Case {
        int column;
        const char *department;
    } cases[] = {{bcActualAmount, "部门100"},
                 {bcActualAmount, "部门500"},
                 {bcDepartment, "部门300"},
                 {bcActualAmount, "部门300"}};
    for (const Case &c : cases) {
        const QString department = QString::fromUtf8(c.department);
        SCOPED_TRACE(department.toStdString());
        ASSERT_TRUE(testenv::ClickHeader(list->ListView(), c.column));
        EXPECT_EQ(list->tlBillingList->sortedColumn(), c.column);
        ASSERT_TRUE(TestProgram::ClickRow(list->ListView(), department));
        QString shown;
        p.AnswerNext<TProjectBillingForm>([&](TProjectBillingForm &f) {
            shown = f.edtProDepartment->text();
            f.reject();
        });
        ASSERT_TRUE(p.Click(list, QStringLiteral("修改收款单")));
        EXPECT_EQ(shown, department);
    }
    // 部门300 has the middle amount, so it is not at either end of the list whichever way this click
    // sorts it.
    ASSERT_TRUE(testenv::ClickHeader(list->ListView(), bcActualAmount));
    ASSERT_TRUE(TestProgram::ClickRow(list->ListView(), QStringLiteral("部门300")));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(list, QStringLiteral("删除收款单")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProjectBilling WHERE PRODEPARTMENT=?"),
                      {QStringLiteral("部门300")})
                  .toInt(),
              0);
    // Together with the zero above, two receipts left of three proves that exactly one was deleted
    // and that it was the one clicked.
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProjectBilling")).toInt(), 2);
}

// One receipt is carried through entry, approval, a refused deletion, a refused and then an
// accepted alteration, the date filter, printing and the summary. The steps build on each other:
// the later ones expect the altered 260000 and the second approval.
TEST_P(FeeVoucherProgram, AProjectReceiptIsEnteredApprovedAndSummed)
{
    TestProgram &p = app();
    TProjectBillingListForm *list = OpenReceipts();
    ASSERT_NE(list, nullptr);
    p.AnswerNext<TProjectBillingForm>([&](TProjectBillingForm &f) {
        EXPECT_EQ(f.State(), THeaderDocDialog::stNew);
        TestProgram::TypeInto(f.edtProDepartment, QStringLiteral("第一项目部"));
        int said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        // The text is compared exactly, and it ends in a half-width exclamation mark where the
        // voucher form's message has a full-width one.
        EXPECT_EQ(SaidSince(said), QStringList{QStringLiteral("请选择项目名称!")});
        p.AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(f.btnProName);
        TestProgram::TypeInto(f.edtUnt, QStringLiteral("城建集团"));
        TestProgram::TypeInto(f.edtContractAmount, QStringLiteral("1000000"));
        // The progress is kept as the text typed, percent sign included; the list and the print
        // are both expected to show 80%.
        TestProgram::TypeInto(f.edtCompletion, QStringLiteral("80%"));
        TestProgram::TypeInto(f.edtActualAmount, QStringLiteral("250000"));
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_TRUE(SaidSince(said).contains(QStringLiteral("保存成功！")));
        // saved once: the dialog browses, a second save is not offered
        EXPECT_FALSE(f.btnSave->isEnabled());
        TestProgram::Press(f.btnAudit);
        EXPECT_FALSE(f.btnAlter->isEnabled());
    });
    ASSERT_TRUE(p.Click(list, QStringLiteral("新增收款单")));
    ASSERT_EQ(list->tlBillingList->count(), 1);
    EXPECT_EQ(TestProgram::Cell(list->tlBillingList, 0, QStringLiteral("工程名称")), Seed::ProName);
    EXPECT_EQ(TestProgram::Cell(list->tlBillingList, 0, QStringLiteral("完工进度")), QStringLiteral("80%"));
    // The statement needs no WHERE, because the receipt is the single row of the table, as the
    // count above showed.
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDIT FROM tbProjectBilling")).toInt(), 2);
    // approved: deletion is refused
    ASSERT_TRUE(TestProgram::ClickRow(list->ListView(), QStringLiteral("第一项目部")));
    p.Messages().QueueButton(platform::mrYes);
    int said = p.MessageTexts().size();
    ASSERT_TRUE(p.Click(list, QStringLiteral("删除收款单")));
    // The refusal must name 反审核, the step that has to come before a deletion. The row is counted
    // afterwards to show that it stayed.
    EXPECT_TRUE(SaidSince(said).join('|').contains(QStringLiteral("反审核")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbProjectBilling")).toInt(), 1);
    // approved: an alteration begun (as a stale window could) is refused at 保存 and nothing changes; taken back
    // (反审核, yes) it is altered
    ASSERT_TRUE(TestProgram::ClickRow(list->ListView(), QStringLiteral("第一项目部")));
    p.AnswerNext<TProjectBillingForm>([&](TProjectBillingForm &f) {
        EXPECT_EQ(f.State(), THeaderDocDialog::stBrowse);
        EXPECT_FALSE(f.btnAlter->isEnabled());
        // The button is disabled on an approved receipt, so its handler is called directly to get
        // into editing. That leaves the check made by the save as the one being tested.
        f.btnAlterClick();
        TestProgram::TypeInto(f.edtActualAmount, QStringLiteral("260000"));
        int said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_EQ(SaidSince(said), QStringList{header_text::InApproval});
        EXPECT_EQ(f.State(), THeaderDocDialog::stAlter);
        // The refused save leaves the form in stAlter, so the edit is cancelled before the
        // approval is taken back.
        TestProgram::Press(f.btnCancel);
        p.Messages().QueueButton(platform::mrYes);
        TestProgram::Press(f.btnUnAudit);
        EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDIT FROM tbProjectBilling")).toInt(), 0);
        ASSERT_TRUE(f.btnAlter->isEnabled());
        TestProgram::Press(f.btnAlter);
        TestProgram::TypeInto(f.edtActualAmount, QStringLiteral("260000"));
        said = p.MessageTexts().size();
        TestProgram::Press(f.btnSave);
        EXPECT_EQ(SaidSince(said), QStringList{header_text::Saved});
        // Approved once more, which is why AUDIT is expected to be 2 again after the dialog has
        // closed, now with the new amount.
        TestProgram::Press(f.btnAudit);
    });
    ASSERT_TRUE(p.Click(list, QStringLiteral("修改收款单")));
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT ACTUALAMOUNT FROM tbProjectBilling")).toDouble(), 260000);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDIT FROM tbProjectBilling")).toInt(), 2);
    // the date range: whole days, a receipt dated on the first day is listed
    const QDate day =
        platform::TSqlDialect::DateTimeFromValue(p.Value(QStringLiteral("SELECT ACTUALDATE FROM tbProjectBilling")))
            .date();
    ASSERT_TRUE(day.isValid());
    TestProgram::Tick(list->ckDate, true);
    // The offsets are days counted from the receipt's date. {0, 0} is a range of that one day and
    // must list it, as must ranges that begin or end on it; {-3, -1} ends the day before and {1,
    // 3} begins the day after, so both list nothing.
    const struct {
        int from, to, rows;
    } ranges[] = {{0, 0, 1}, {0, 3, 1}, {-3, 0, 1}, {-3, -1, 0}, {1, 3, 0}};
    for (const auto &r : ranges) {
        TestProgram::PickDate(list->dtpBegin, day.addDays(r.from));
        TestProgram::PickDate(list->dtpEnd, day.addDays(r.to));
        TestProgram::Press(list->btnSearch);
        EXPECT_EQ(list->tlBillingList->count(), r.rows) << r.from << ".." << r.to;
    }
    // The last range left the list empty. The filter is lifted and the search repeated so that
    // there is a receipt to print.
    TestProgram::Tick(list->ckDate, false);
    TestProgram::Press(list->btnSearch);
    // its print, on our template, read back
    const testenv::PrintedPages printed = p.Print(list, QStringLiteral("打印当前单据"));
    ASSERT_TRUE(printed.printed);
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("工程项目收款单.xml")))
        << printed.templateFile.toStdString();
    // The amounts are expected with two decimals, and the received one is the altered 260000.00,
    // not the 250000 first entered.
    for (const QString &text : {QStringLiteral("第一项目部"), Seed::ProName, QStringLiteral("城建集团"),
                                QStringLiteral("1000000.00"), QStringLiteral("260000.00"), QStringLiteral("80%")})
        EXPECT_TRUE(printed.text.contains(text)) << text.toStdString() << "\n" << printed.text.toStdString();
    // the summary page
    TestProgram::Choose(list->pgcMain, 1);
    TestProgram::Press(list->btnTotalSearch);
    // The summary has a search button of its own, pressed once its page is chosen. With one
    // receipt of one project it must give a single line, whose total is the altered 260000.
    ASSERT_EQ(list->tlBillingTotalList->count(), 1);
    EXPECT_EQ(TestProgram::Cell(list->tlBillingTotalList, 0, QStringLiteral("工程名称")), Seed::ProName);
    EXPECT_DOUBLE_EQ(list->tlBillingTotalList->item(0)->number(7), 260000);
}

} // namespace

// Each test above runs once for every backend that AllBackends gives, with BackendName supplying
// the name shown for each run.
INSTANTIATE_TEST_SUITE_P(Backends, FeeVoucherProgram, testenv::AllBackends(), testenv::BackendName);
