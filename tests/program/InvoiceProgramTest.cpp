// The purchase invoices in the running program: 财务管理 → 进项发票管理 docks "发票管理"; 新增发票 registers an
// invoice through its dialog (the code and the amount asked for, the supplier and project picked), 修改发票 changes
// it with its date kept, the focused invoice shows the payment lines of the documents that carry its number, a
// double-click the stock-ins they paid and a click their materials, 删除发票 asks first and leaves the payments'
// number. The payment editor's 发票号 picker "发票信息查询" finds invoices by initial letters and adds new ones.
#include "PaySteps.h"
#include "QueryFixture.h"
#include "finance/InvoiceForms.h"
#include "finance/InvoiceMan.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocForm.h"
#include "support/ProgramFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace senvara;
using namespace senvara::finance;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

// Both tests of the invoice list open the window by this caption; the picker test reaches its
// dialogs through the payment editor instead.
const QString kTab = QStringLiteral("发票管理");

// Returns one text per row in row index order, looking the column up by its caption, so an empty
// grid gives an empty list.
QStringList Column(platform::TdxTreeList *grid, const QString &caption)
{
    QStringList out;
    for (int i = 0; i < grid->count(); ++i)
        out << TestProgram::Cell(grid, i, caption);
    return out;
}

// Both helpers work on the program of the running test through app(), so a test may mix dialog
// input with direct reads of the table and see the same data.
class InvoicePrograms : public testenv::ProgramFixture {
protected:
    // Fills the invoice dialog as a clerk does: the supplier and project through their pickers.
    void FillDialog(TInvoiceInfoDialog &dlg, const QString &code, const QString &num, const QString &amount)
    {
        // The answer to a picker is queued before the button that opens it is pressed; the other
        // way round the picker would open with nothing to answer it. The tax is the same 130 for
        // each invoice made here, which the first test checks in the table.
        TestProgram::TypeInto(dlg.edtCode, code);
        TestProgram::TypeInto(dlg.edtNum, num);
        TestProgram::TypeInto(dlg.edtAmount, amount);
        TestProgram::TypeInto(dlg.edtTax, QStringLiteral("130"));
        TestProgram::Choose(dlg.cbbKind, invoice_kind::Special);
        app().AnswerPicker(Seed::Supplier);
        TestProgram::Press(dlg.btnUnt);
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(dlg.btnProName);
    }
    // Reads one column of the invoice with this number. The column name is put into the SQL text
    // because a placeholder cannot stand for an identifier, so pass literals only; the number is
    // bound. When no row has the number the value is invalid, and the sorted list test uses that
    // to tell a deleted invoice from a kept one.
    QVariant Stored(const char *column, const QString &num)
    {
        return app().Value(QStringLiteral("SELECT %1 FROM tbPayInvoice WHERE NUM=?").arg(QLatin1String(column)), {num});
    }
};

// One invoice, FP-0001, is carried through all the steps, so each step needs the state left by the
// one before and their order matters.
TEST_P(InvoicePrograms, RegistersAltersShowsWhatWasPaidAndDeletesAnInvoice)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<TInvoiceManForm>(kTab);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->tlInvoiceList->count(), 0);

    // 新增发票: the code and the amount are asked for before anything is stored
    QStringList told;
    // The handler is registered before the click that opens the dialog and runs while that click
    // is still being handled, so told is filled by the time the checks below read it.
    p.AnswerNext<TInvoiceInfoDialog>([&](TInvoiceInfoDialog &dlg) {
        // Nothing has been typed for the code yet, so this press draws the first message. The
        // dialog has to stay open after each refused OK, as the same one is filled properly
        // further down.
        TestProgram::Press(dlg.btnOK);
        TestProgram::TypeInto(dlg.edtCode, QStringLiteral("3200"));
        // The amount is cleared explicitly, so that the second refusal does not depend on what the
        // box holds when the dialog opens.
        TestProgram::TypeInto(dlg.edtAmount, QString());
        TestProgram::Press(dlg.btnOK);
        // Taken before the valid input, so told holds just what the two refused presses brought
        // up.
        told = p.MessageTexts();
        FillDialog(dlg, QStringLiteral("3200"), QStringLiteral("FP-0001"), QStringLiteral("1130"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增发票")));
    EXPECT_TRUE(told.contains(QStringLiteral("请输入发票代码！")));
    EXPECT_TRUE(told.contains(QStringLiteral("请输入发票金额！")));
    ASSERT_EQ(form->tlInvoiceList->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->tlInvoiceList, 0, QStringLiteral("发票号码")), QStringLiteral("FP-0001"));
    EXPECT_EQ(TestProgram::Cell(form->tlInvoiceList, 0, QStringLiteral("所属项目")), Seed::ProName);
    EXPECT_EQ(TestProgram::Cell(form->tlInvoiceList, 0, QStringLiteral("供应商")), Seed::Supplier);
    // The list shows names, while the table holds the supplier's id and the project's number.
    EXPECT_EQ(Stored("SUPPLIERID", QStringLiteral("FP-0001")).toString(), p.SupplierId(Seed::Supplier));
    EXPECT_EQ(Stored("PRONO", QStringLiteral("FP-0001")).toString(), Seed::ProNo);
    EXPECT_DOUBLE_EQ(Stored("TAX", QStringLiteral("FP-0001")).toDouble(), 130);
    // The whole date and time is kept, not the day alone, so the comparison after the change
    // covers both.
    const QDateTime date = platform::TSqlDialect::DateTimeFromValue(Stored("INVOICEDATE", QStringLiteral("FP-0001")));
    EXPECT_EQ(date.date(), QDate::currentDate());

    // 修改发票: the amount changes, the stored date stays
    p.AnswerNext<TInvoiceInfoDialog>([&](TInvoiceInfoDialog &dlg) {
        EXPECT_EQ(dlg.edtCode->text(), QStringLiteral("3200"));
        EXPECT_EQ(dlg.edtProName->text(), Seed::ProName);
        TestProgram::TypeInto(dlg.edtAmount, QStringLiteral("1200"));
        TestProgram::Press(dlg.btnOK);
    });
    // No row is clicked first: the single invoice in the list is the one the command acts on.
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改发票")));
    EXPECT_DOUBLE_EQ(Stored("AMOUNT", QStringLiteral("FP-0001")).toDouble(), 1200);
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(Stored("INVOICEDATE", QStringLiteral("FP-0001"))), date);
    // Read as a number, so the display format plays no part, and without a new search: the list
    // itself has to follow the change.
    EXPECT_DOUBLE_EQ(
        form->tlInvoiceList->item(0)->number(TestProgram::Column(form->tlInvoiceList, QStringLiteral("发票金额"))),
        1200);

    // two payments carry the number: their lines, the stock-in they paid (twice) and its materials
    testenv::StoreStockHeader(p, QStringLiteral("RK-FP-1"), 1, 1000, Seed::Supplier, Seed::ProNo, QDate::currentDate(),
                              2.5);
    // The number in the payment header is what ties a payment to the invoice; nothing else is set
    // here.
    const auto withInvoice = [](TPayRec &h) { h.InvoiceNo = QStringLiteral("FP-0001"); };
    testenv::SavePayDocument(
        p, prkPayment, {testenv::PayLineOf(QStringLiteral("RK-FP-1"), kind_text::StockIn, 1000, 600)}, withInvoice);
    testenv::SavePayDocument(
        p, prkPayment, {testenv::PayLineOf(QStringLiteral("RK-FP-1"), kind_text::StockIn, 1000, 300, 50)}, withInvoice);
    // The payments were stored without going through this window, so the list is read again before
    // the invoice is focused.
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(TestProgram::ClickRow(form->InvoiceView(), QStringLiteral("FP-0001")));
    ASSERT_EQ(form->tlRecList->count(), 2);
    EXPECT_EQ(Column(form->tlRecList, QStringLiteral("对应单据")),
              (QStringList{QStringLiteral("RK-FP-1"), QStringLiteral("RK-FP-1")}));
    QStringList thisTime = Column(form->tlRecList, QStringLiteral("本次付款金额"));
    // The test does not rely on the order of the two payments, so the texts are sorted before they
    // are compared.
    thisTime.sort();
    EXPECT_EQ(thisTime, (QStringList{QStringLiteral("300.000"), QStringLiteral("600.000")}));
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->InvoiceView(), QStringLiteral("FP-0001")));
    EXPECT_EQ(form->pgcDetail->currentIndex(), 1);
    // One row for each payment line, so the same stock-in is listed twice, and each row shows the
    // totals over both payments.
    ASSERT_EQ(form->tlReceiptList->count(), 2);
    EXPECT_EQ(TestProgram::Cell(form->tlReceiptList, 0, QStringLiteral("入库单号")), QStringLiteral("RK-FP-1"));
    // 600 + 300 + 50 discount paid, 50 open
    EXPECT_EQ(TestProgram::Cell(form->tlReceiptList, 0, QStringLiteral("已付金额")).remove(QLatin1Char(',')),
              QStringLiteral("950.000"));
    // The stock-in is worth 1000, and 1000 - 950 leaves 50.
    EXPECT_EQ(TestProgram::Cell(form->tlReceiptList, 0, QStringLiteral("未付金额")), QStringLiteral("50.000"));
    ASSERT_TRUE(TestProgram::ClickRow(form->ReceiptView(), QStringLiteral("RK-FP-1")));
    ASSERT_EQ(form->tlMatInfo->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->tlMatInfo, 0, QStringLiteral("材料编号")), Seed::Rebar);
    // The quantity 2.5 and the amount 1000 are those given to StoreStockHeader, not the 600 and
    // 300 paid.
    EXPECT_EQ(TestProgram::Cell(form->tlMatInfo, 0, QStringLiteral("数量")), QStringLiteral("2.500"));
    // Group separators are dropped before comparing, so 1,000.000 and 1000.000 both pass.
    EXPECT_EQ(TestProgram::Cell(form->tlMatInfo, 0, QStringLiteral("金额")).remove(QLatin1Char(',')),
              QStringLiteral("1000.000"));

    // 删除发票: declined first, then confirmed; the payments keep the number
    p.Messages().QueueButton(platform::mrNo);
    // The answer No was queued before this click, because the question is asked while the click is
    // being handled.
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除发票")));
    EXPECT_EQ(form->tlInvoiceList->count(), 1);
    EXPECT_TRUE(p.MessageTexts().contains(QStringLiteral("确定要删除选中的发票信息吗？")));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除发票")));
    EXPECT_EQ(form->tlInvoiceList->count(), 0);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayInvoice")).toInt(), 0);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE INVOICENO='FP-0001'")).toInt(), 2);
}

// Sorted by a column header, 修改发票 opens the invoice of the row clicked and 删除发票 deletes that invoice alone.
TEST_P(InvoicePrograms, ASortedListActsOnTheInvoiceClicked)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<TInvoiceManForm>(kTab);
    ASSERT_NE(form, nullptr);
    // The amounts run against the numbers: by rising amount the order is FP-S2, FP-S3, FP-S1.
    // FP-S2 is second by number but first by amount, so mixing up the shown position with the
    // stored one would open the wrong invoice.
    const QList<QPair<QString, QString>> invoices = {{QStringLiteral("FP-S1"), QStringLiteral("500")},
                                                     {QStringLiteral("FP-S2"), QStringLiteral("100")},
                                                     {QStringLiteral("FP-S3"), QStringLiteral("300")}};
    for (const auto &[num, amount] : invoices) {
        p.AnswerNext<TInvoiceInfoDialog>([&](TInvoiceInfoDialog &dlg) {
            FillDialog(dlg, QStringLiteral("3200"), num, amount);
            TestProgram::Press(dlg.btnOK);
        });
        ASSERT_TRUE(p.Click(form, QStringLiteral("新增发票")));
    }
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_EQ(form->tlInvoiceList->count(), 3);
    const int amountColumn = TestProgram::Column(form->tlInvoiceList, QStringLiteral("发票金额"));
    const int numColumn = TestProgram::Column(form->tlInvoiceList, QStringLiteral("发票号码"));
    const struct Case {
        int column;
        const char *num;
    } cases[] = {{amountColumn, "FP-S2"}, {amountColumn, "FP-S1"}, {numColumn, "FP-S3"}, {amountColumn, "FP-S3"}};
    // The sort carries over from case to case: the amount header twice running, then the number
    // header, then the amount again.
    for (const Case &c : cases) {
        const QString num = QString::fromLatin1(c.num);
        SCOPED_TRACE(c.num);
        // The header comes before the row, since sorting moves the rows and the focus has to be
        // set in the new order.
        ASSERT_TRUE(testenv::ClickHeader(form->InvoiceView(), c.column));
        EXPECT_EQ(form->tlInvoiceList->sortedColumn(), c.column);
        ASSERT_TRUE(TestProgram::ClickRow(form->InvoiceView(), num));
        QString shown;
        p.AnswerNext<TInvoiceInfoDialog>([&](TInvoiceInfoDialog &dlg) {
            shown = dlg.edtNum->text();
            // Rejected, so nothing is stored and the next case meets the same three invoices. If
            // no dialog opened, shown would stay empty and the comparison would fail.
            dlg.reject();
        });
        ASSERT_TRUE(p.Click(form, QStringLiteral("修改发票")));
        EXPECT_EQ(shown, num);
    }
    ASSERT_TRUE(testenv::ClickHeader(form->InvoiceView(), amountColumn));
    ASSERT_TRUE(TestProgram::ClickRow(form->InvoiceView(), QStringLiteral("FP-S3")));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除发票")));
    EXPECT_EQ(Column(form->tlInvoiceList, QStringLiteral("发票号码")).size(), 2);
    // Checks the table as well as the list: FP-S1 and FP-S2 must still have a row, FP-S3 must not.
    for (const auto &[num, amount] : invoices)
        EXPECT_EQ(Stored("AMOUNT", num).isValid(), num != QStringLiteral("FP-S3")) << num.toStdString();
}

TEST_P(InvoicePrograms, ThePaymentEditorPicksAnInvoiceByInitialsAndAddsOne)
{
    TestProgram &p = app();
    TInvoiceMan &man = *dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->InvoiceMan();
    // Stored through the manager without a dialog; the two suppliers differ, so that initials can
    // tell the invoices apart.
    for (const auto &[num, supplier] : {std::pair{"HD-1", Seed::Supplier}, std::pair{"JN-1", Seed::OtherSupplier}}) {
        std::unique_ptr<TPayInvoice> v = man.NewInvoice();
        v->Code = QStringLiteral("3200");
        v->Num = QString::fromLatin1(num);
        v->SupplierName = supplier;
        ASSERT_NE(man.SaveInvoice(*v, nullptr), nullptr);
    }
    // An ASSERT inside this lambda leaves the lambda only, not the test.
    ASSERT_TRUE(testenv::InNewPayment(p, [&](TPayForm &f) {
        ASSERT_TRUE(f.btnInvoiceNo->isVisibleTo(&f));
        // lower-case initials of 江南水泥厂 leave its invoice only; it is taken by a double-click
        QStringList listed;
        p.AnswerNext<TSearchInvoiceInfoForm>([&](TSearchInvoiceInfoForm &dlg) {
            EXPECT_EQ(dlg.tlInvoiceList->count(), 2);
            TestProgram::TypeInto(dlg.edtConditon, QStringLiteral("jn"));
            // The numbers are collected while the dialog is open and compared after it has closed.
            for (int i = 0; i < dlg.tlInvoiceList->count(); ++i)
                listed << dlg.tlInvoiceList->item(i)->text(0);
            TestProgram::DoubleClickRow(dlg.ListView(), QStringLiteral("JN-1"));
        });
        TestProgram::Press(f.btnInvoiceNo);
        EXPECT_EQ(listed, QStringList{QStringLiteral("JN-1")});
        EXPECT_EQ(f.edtInvoiceNo->text(), QStringLiteral("JN-1"));

        // 增加 registers a new invoice and lists every invoice again; cancelling keeps the typed number
        p.AnswerNext<TSearchInvoiceInfoForm>([&](TSearchInvoiceInfoForm &dlg) {
            TestProgram::TypeInto(dlg.edtConditon, QStringLiteral("hd"));
            // Registered from inside the outer handler, because the invoice dialog opens on top of
            // the search window that is still being answered.
            p.AnswerNext<TInvoiceInfoDialog>([&](TInvoiceInfoDialog &info) {
                FillDialog(info, QStringLiteral("4400"), QStringLiteral("NEW-7"), QStringLiteral("88"));
                TestProgram::Press(info.btnOK);
            });
            TestProgram::Choose(dlg.btnAdd);
            EXPECT_TRUE(dlg.edtConditon->text().isEmpty());
            // HD-1, JN-1 and NEW-7: the filter hd no longer applies.
            EXPECT_EQ(dlg.tlInvoiceList->count(), 3);
            TestProgram::Press(dlg.btnCancel);
        });
        TestProgram::Press(f.btnInvoiceNo);
        EXPECT_EQ(f.edtInvoiceNo->text(), QStringLiteral("JN-1"));
    }));
    // Cancelling the search window does not undo the invoice added from it.
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayInvoice WHERE NUM='NEW-7'")).toInt(), 1);
}

// Runs each test of the suite once for every backend that AllBackends gives.
INSTANTIATE_TEST_SUITE_P(Backends, InvoicePrograms, testenv::AllBackends(), testenv::BackendName);

} // namespace
