// Supplier opening balances in the running program (财务管理 → 供应商期初账): 新增 reserves a "GYSQCZ-" number and
// stores what the dialog was given, a payment of the supplier in the project loads the balance as a line of kind
// "期初账" and settles it, the list then shows what was paid; lowering the balance below that and deleting it are
// refused in the system's own words, a cancelled dialog gives its number back, and the hub's document location
// focuses the entry.
#include "DB/Engine/RecNo.h"
#include "PaySteps.h"
#include "QueryFixture.h"
#include "finance/FinanceMan.h"
#include "finance/PayForm.h"
#include "finance/SupplierBooksRegForm.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "shell/ShellNumbers.h"
#include "support/DatabaseDay.h"
#include "support/ProgramFixture.h"
#include "toolkit/DocRoutines.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace senvara;
using namespace senvara::finance;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace supplierbooksregprogramtest {

const QString kTab = QStringLiteral("供应商期初帐");

class SupplierBooksRegProgram : public testenv::ProgramFixture {
protected:
    using TdxRow = platform::TdxTreeListNode *;
    QStringList SaidSince(int n) const { return app().MessageTexts().mid(n); }
    // The row whose column holds the number, nullptr when there is none.
    static TdxRow RowOf(platform::TdxTreeList *grid, int column, const QString &no)
    {
        for (int i = 0; i < grid->count(); ++i)
            if (grid->item(i)->text(column) == no)
                return grid->item(i);
        return nullptr;
    }
    TdxRow Row(TSupplierBooksRegForm &f, const QString &no) { return RowOf(f.tlBooks, obcRecNo, no); }
};

TEST_P(SupplierBooksRegProgram, AnOpeningBalanceIsEnteredPaidAndThenKept)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<TSupplierBooksRegForm>(kTab);
    ASSERT_TRUE(form);
    const QString stem = QStringLiteral("GYSQCZ-") + testenv::DatabaseDayStamp(&p.Db());

    // 新增: the number is reserved, the pickers fill project, supplier and handler, 保存 stores it
    QString no;
    int beforeSave = 0;
    p.AnswerNext<TSupplierBooksRegDlgForm>([&](TSupplierBooksRegDlgForm &d) {
        no = d.edtRecNo->text();
        // the checks in order, the dialog staying open
        int said = p.MessageTexts().size();
        TestProgram::Press(d.btnOK);
        EXPECT_EQ(SaidSince(said), QStringList{opening_text::NoSupplier});
        p.AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(d.btnProNo);
        p.AnswerPicker(Seed::Supplier);
        TestProgram::Press(d.btnSupplier);
        said = p.MessageTexts().size();
        TestProgram::Press(d.btnOK);
        EXPECT_EQ(SaidSince(said), QStringList{opening_text::NoHandler});
        p.AnswerPicker(Seed::Employee);
        TestProgram::Press(d.btnHandled);
        TestProgram::TypeInto(d.edtTotal, QStringLiteral("一千"));
        said = p.MessageTexts().size();
        TestProgram::Press(d.btnOK);
        EXPECT_EQ(SaidSince(said), QStringList{opening_text::NoAmount});
        TestProgram::TypeInto(d.edtTotal, QStringLiteral("800"));
        TestProgram::Choose(d.cbbInvoiceKind, QStringLiteral("专票"));
        beforeSave = p.MessageTexts().size();
        TestProgram::Press(d.btnOK);
    });
    TestProgram::Choose(form->btnAdd);
    int said = beforeSave;
    EXPECT_EQ(no, stem + QStringLiteral("001"));
    EXPECT_EQ(SaidSince(said), QStringList{opening_text::Saved});
    ASSERT_TRUE(Row(*form, no));
    EXPECT_EQ(Row(*form, no)->text(obcProName), Seed::ProName);
    EXPECT_EQ(Row(*form, no)->text(obcSupplier), Seed::Supplier);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT SUPPLIERID FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toString(),
              p.SupplierId(Seed::Supplier));
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTAL FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toDouble(),
                     800);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT INVOICEKIND FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toString(),
              QStringLiteral("专票"));

    // a payment of the supplier in the project loads it as a line of kind "期初账" and settles 300 of it
    ASSERT_TRUE(testenv::InNewPayment(p, [&](TPayForm &f) {
        testenv::FillPaymentHeader(p, f);
        // the row of the balance, looked up afresh each time: a spread rebuilds the rows (and may reorder them),
        // so a row taken before it is gone
        const auto balanceRow = [&] { return RowOf(f.tlPayList, tlPayListColRelationNo, no); };
        ASSERT_TRUE(balanceRow()) << "the opening balance was not loaded";
        EXPECT_EQ(balanceRow()->text(tlPayListColRecKind), QStringLiteral("期初账"));
        // the total typed and entered is spread over the loaded lines
        TestProgram::TypeInto(f.edtTotal, QStringLiteral("300"));
        QTest::keyClick(f.edtTotal, Qt::Key_Return);
        ASSERT_TRUE(balanceRow());
        EXPECT_DOUBLE_EQ(balanceRow()->value(tlPayListColThe).toDouble(), 300);
        TestProgram::Press(f.btnSave);
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec WHERE KIND=1")).toInt(), 1);
    }));
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PAYABLE FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toDouble(),
                     300);
    form->ReloadModule();
    ASSERT_TRUE(Row(*form, no));
    EXPECT_DOUBLE_EQ(Row(*form, no)->value(obcPayable).toDouble(), 300);
    EXPECT_DOUBLE_EQ(Row(*form, no)->value(obcUnpaid).toDouble(), 500);

    // 修改 below what was paid: refused, the dialog stays open and the stored entry keeps its amount
    TestProgram::Choose(form->tlBooks, Row(*form, no));
    bool stayedOpen = false;
    p.AnswerNext<TSupplierBooksRegDlgForm>([&](TSupplierBooksRegDlgForm &d) {
        EXPECT_EQ(d.edtPay->text(), QStringLiteral("300"));
        EXPECT_EQ(d.edtUnPay->text(), QStringLiteral("500"));
        TestProgram::TypeInto(d.edtTotal, QStringLiteral("250"));
        const int before = p.MessageTexts().size();
        TestProgram::Press(d.btnOK);
        EXPECT_EQ(SaidSince(before), QStringList{opening_text::BelowPaid + QStringLiteral("300.00）！")});
        stayedOpen = d.isVisible();
        d.reject();
    });
    TestProgram::Choose(form->btnAlter);
    EXPECT_TRUE(stayedOpen);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTAL FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toDouble(),
                     800);
    EXPECT_DOUBLE_EQ(Row(*form, no)->value(obcTotal).toDouble(), 800);

    // 删除 after the question: refused while the payment names it
    TestProgram::Choose(form->tlBooks, Row(*form, no));
    p.Messages().QueueButton(platform::mrYes);
    said = p.MessageTexts().size();
    TestProgram::Choose(form->btnDelete);
    EXPECT_EQ(SaidSince(said), (QStringList{opening_text::AskDelete, no + opening_text::InUse}));
    EXPECT_TRUE(Row(*form, no));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toInt(), 1);

    // a cancelled new entry gives its number back
    QString cancelled;
    p.AnswerNext<TSupplierBooksRegDlgForm>([&](TSupplierBooksRegDlgForm &d) {
        cancelled = d.edtRecNo->text();
        TestProgram::Press(d.btnCancel);
    });
    TestProgram::Choose(form->btnAdd);
    EXPECT_EQ(cancelled, stem + QStringLiteral("002"));
    EXPECT_FALSE(db::IsRecNoReserved(p.Db(), cancelled));
    EXPECT_EQ(form->tlBooks->count(), 1);

    // the ledger's jump to an opening balance: its tab, the entry focused
    form->tlBooks->setFocusedNode(nullptr);
    auto *hub = dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub());
    ASSERT_TRUE(hub);
    hub->LocateDocument(int(shell::TDocumentKind::SupplierOpening), QString(), no.toLower());
    ASSERT_TRUE(form->FocusedEntry());
    EXPECT_EQ(form->FocusedEntry()->RecNo, no);
}

// "-9" is an amount like any other (it was once a marker of "no amount"), and a remark longer than the column is
// said before anything is stored, never cut.
TEST_P(SupplierBooksRegProgram, MinusNineIsStoredAndALongRemarkIsSaidNotCut)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<TSupplierBooksRegForm>(kTab);
    ASSERT_TRUE(form);
    QString no;
    const QString remark50 = QString(kOpeningRemarkLength, QChar(0x5907)); // "备" fifty times
    bool stayedOpen = false;
    p.AnswerNext<TSupplierBooksRegDlgForm>([&](TSupplierBooksRegDlgForm &d) {
        no = d.edtRecNo->text();
        p.AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(d.btnProNo);
        p.AnswerPicker(Seed::Supplier);
        TestProgram::Press(d.btnSupplier);
        p.AnswerPicker(Seed::Employee);
        TestProgram::Press(d.btnHandled);
        TestProgram::TypeInto(d.edtTotal, QStringLiteral("-9"));
        TestProgram::TypeInto(d.meoRemark, remark50 + QStringLiteral("注"));
        const int said = p.MessageTexts().size();
        TestProgram::Press(d.btnOK);
        EXPECT_EQ(SaidSince(said), QStringList{opening_text::RemarkTooLong});
        stayedOpen = d.isVisible();
        EXPECT_EQ(d.meoRemark->toPlainText(), remark50 + QStringLiteral("注"));
        TestProgram::TypeInto(d.meoRemark, remark50);
        TestProgram::Press(d.btnOK);
    });
    TestProgram::Choose(form->btnAdd);
    EXPECT_TRUE(stayedOpen);
    ASSERT_TRUE(Row(*form, no));
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTAL FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toDouble(),
                     -9);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT REMARK FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toString(),
              remark50);
    EXPECT_DOUBLE_EQ(Row(*form, no)->value(obcTotal).toDouble(), -9);

    // the manager refuses a longer remark too (a caller other than the dialog)
    TSupplierBooksRegMan &man = *dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->SupplierBooksRegMan();
    TestProgram::Choose(form->tlBooks, Row(*form, no));
    TSupplierBooksReg *stored = form->FocusedEntry();
    ASSERT_TRUE(stored);
    stored->Remark = remark50 + QStringLiteral("注");
    EXPECT_FALSE(man.Save(*stored, false));
    EXPECT_EQ(man.LastError(), opening_text::RemarkTooLong);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT REMARK FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toString(),
              remark50);
}

// An entry nothing pays is deleted after the question, its number given back.
TEST_P(SupplierBooksRegProgram, AnUnpaidEntryIsDeleted)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<TSupplierBooksRegForm>(kTab);
    ASSERT_TRUE(form);
    TSupplierBooksRegMan &man = *dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->SupplierBooksRegMan();
    TSupplierBooksReg e;
    e.RecNo = man.NewNumber();
    e.SupplierID = p.SupplierId(Seed::Supplier);
    e.SupplierName = Seed::Supplier;
    e.Handled = Seed::Employee;
    e.Total = 40;
    ASSERT_TRUE(man.Save(e, true));
    form->ReloadModule();
    ASSERT_TRUE(Row(*form, e.RecNo));
    EXPECT_TRUE(Row(*form, e.RecNo)->text(obcProName).isEmpty());
    TestProgram::Choose(form->tlBooks, Row(*form, e.RecNo));
    p.Messages().QueueButton(platform::mrYes);
    const int said = p.MessageTexts().size();
    TestProgram::Choose(form->btnDelete);
    EXPECT_EQ(SaidSince(said), (QStringList{opening_text::AskDelete, opening_text::Deleted}));
    EXPECT_FALSE(Row(*form, e.RecNo));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbSupplierBooksReg")).toInt(), 0);
    EXPECT_FALSE(db::IsRecNoReserved(p.Db(), e.RecNo));
}

// Without the rights of the opening balances their commands are disabled and the manager refuses the work.
TEST_P(SupplierBooksRegProgram, WithoutTheRightsNothingChanges)
{
    TestProgram &p = app();
    QStringList rights = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    rights.removeAll(opening_right::Add);
    rights.removeAll(opening_right::Delete);
    p.SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
    auto *form = p.OpenTab<TSupplierBooksRegForm>(kTab);
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->btnAdd->isEnabled());
    EXPECT_TRUE(form->btnAlter->isEnabled());
    EXPECT_FALSE(form->btnDelete->isEnabled());
    TSupplierBooksRegMan &man = *dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->SupplierBooksRegMan();
    TSupplierBooksReg e;
    e.RecNo = QStringLiteral("GYSQCZ-X1");
    e.SupplierID = p.SupplierId(Seed::Supplier);
    e.SupplierName = Seed::Supplier;
    e.Handled = Seed::Employee;
    e.Total = 40;
    EXPECT_FALSE(man.Save(e, true));
    EXPECT_EQ(man.LastError(), opening_text::NoRight);
    EXPECT_FALSE(man.Delete({QStringLiteral("ANY")}));
    EXPECT_EQ(man.LastError(), opening_text::NoRight);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbSupplierBooksReg")).toInt(), 0);
}

// 查询 narrows the list by each field of the filter as the user fills it: the picked project, 费用名称 (part of the
// supplier's name), 经 办 人 and 费用编号 (part of the number), and the days of 编制时间 with both ends whole.
TEST_P(SupplierBooksRegProgram, TheFilterNarrowsTheListByEachField)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<TSupplierBooksRegForm>(kTab);
    ASSERT_TRUE(form);
    TSupplierBooksRegMan &man = *dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->SupplierBooksRegMan();
    const QDate today = QDate::currentDate();
    struct Entry {
        QString proNo, supplier, handler;
        int daysAgo;
        QString no;
    };
    QList<Entry> entries = {{Seed::ProNo, Seed::Supplier, Seed::Employee, 0, {}},
                            {Seed::OtherProNo, Seed::OtherSupplier, Seed::OtherEmployee, 10, {}},
                            {QString(), Seed::Supplier, Seed::OtherEmployee, 3, {}}};
    for (Entry &entry : entries) {
        TSupplierBooksReg e;
        e.RecNo = man.NewNumber();
        e.ProNo = entry.proNo;
        e.SupplierID = p.SupplierId(entry.supplier);
        e.SupplierName = entry.supplier;
        e.Handled = entry.handler;
        e.Total = 100;
        ASSERT_TRUE(man.Save(e, true)) << man.LastError().toStdString();
        entry.no = e.RecNo;
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbSupplierBooksReg SET EDITDATE=? WHERE RECNO=?"),
                                   {db::TIntfDbOp::DateTimeParam(QDateTime(today.addDays(-entry.daysAgo),
                                                                           QTime(entry.daysAgo == 0 ? 0 : 23, 30))),
                                    e.RecNo}));
    }
    // the fields by the captions beside them
    const auto field = [form](const QString &caption) -> QLineEdit * {
        for (QLabel *label : form->findChildren<QLabel *>())
            if (label->text() == caption)
                return qobject_cast<QLineEdit *>(label->buddy());
        return nullptr;
    };
    QLineEdit *feeName = field(QStringLiteral("费用名称："));
    QLineEdit *feeNo = field(QStringLiteral("费用编号："));
    ASSERT_TRUE(feeName);
    ASSERT_TRUE(feeNo);

    const QString third = entries[2].no;
    struct Case {
        const char *name;
        std::function<void()> set;
        QList<int> listed; // entries listed
    } cases[] = {
        {"nothing filled", [] {}, {0, 1, 2}},
        {"the picked project",
         [&] {
             p.AnswerProjectPicker(Seed::ProName);
             TestProgram::Press(form->btnProName);
         },
         {0}},
        {"a project name typed over the pick",
         [&] {
             p.AnswerProjectPicker(Seed::ProName);
             TestProgram::Press(form->btnProName);
             TestProgram::TypeInto(form->edtProName, Seed::ProName);
         },
         {0, 1, 2}},
        {"part of the supplier's name", [&] { TestProgram::TypeInto(feeName, Seed::OtherSupplier.left(2)); }, {1}},
        {"the handler", [&] { TestProgram::TypeInto(form->edtHandled, Seed::OtherEmployee); }, {1, 2}},
        {"part of the number", [&] { TestProgram::TypeInto(feeNo, third.right(3)); }, {2}},
        {"the last five days",
         [&] {
             TestProgram::Tick(form->cbDate, true);
             TestProgram::PickDate(form->dtpBegin, today.addDays(-5));
             TestProgram::PickDate(form->dtpEnd, today);
         },
         {0, 2}},
        {"one day, both ends whole",
         [&] {
             TestProgram::Tick(form->cbDate, true);
             TestProgram::PickDate(form->dtpBegin, today.addDays(-10));
             TestProgram::PickDate(form->dtpEnd, today.addDays(-10));
         },
         {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (QLineEdit *e : {form->edtProName, feeName, form->edtHandled, feeNo})
            TestProgram::TypeInto(e, QString());
        TestProgram::Tick(form->cbDate, false);
        c.set();
        ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
        QStringList shown, expected;
        for (int i = 0; i < form->tlBooks->count(); ++i)
            shown << form->tlBooks->item(i)->text(obcRecNo);
        for (int i : c.listed)
            expected << entries[i].no;
        shown.sort();
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

// Sorted by a column header, 修改 opens the entry of the row clicked and 删除 deletes that entry alone.
TEST_P(SupplierBooksRegProgram, ASortedListActsOnTheEntryClicked)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<TSupplierBooksRegForm>(kTab);
    ASSERT_TRUE(form);
    platform::TdxTreeListView *view = form->tlBooks->view();
    ASSERT_TRUE(view);
    TSupplierBooksRegMan &man = *dynamic_cast<TFinanceMan *>(p.Builder().FinanceHub())->SupplierBooksRegMan();
    QMap<int, QString> numberOf; // amount -> number
    for (int amount : {500, 100, 300}) {
        TSupplierBooksReg e;
        e.RecNo = man.NewNumber();
        e.SupplierID = p.SupplierId(Seed::Supplier);
        e.SupplierName = Seed::Supplier;
        e.Handled = Seed::Employee;
        e.Total = amount;
        ASSERT_TRUE(man.Save(e, true)) << man.LastError().toStdString();
        numberOf.insert(amount, e.RecNo);
    }
    form->ReloadModule();
    ASSERT_EQ(form->tlBooks->count(), 3);
    const struct Case {
        int column;
        int amount;
    } cases[] = {{obcTotal, 100}, {obcTotal, 500}, {obcRecNo, 300}, {obcUnpaid, 500}};
    for (const Case &c : cases) {
        const QString no = numberOf.value(c.amount);
        SCOPED_TRACE(no.toStdString());
        ASSERT_TRUE(testenv::ClickHeader(view, c.column));
        EXPECT_EQ(form->tlBooks->sortedColumn(), c.column);
        ASSERT_TRUE(TestProgram::ClickRow(view, no));
        QString shown;
        p.AnswerNext<TSupplierBooksRegDlgForm>([&](TSupplierBooksRegDlgForm &d) {
            shown = d.edtRecNo->text();
            d.reject();
        });
        ASSERT_TRUE(p.Click(form, QStringLiteral("修改")));
        EXPECT_EQ(shown, no);
    }
    ASSERT_TRUE(testenv::ClickHeader(view, obcTotal));
    const QString gone = numberOf.value(300);
    ASSERT_TRUE(TestProgram::ClickRow(view, gone));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除")));
    for (const QString &no : numberOf)
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbSupplierBooksReg WHERE RECNO=?"), {no}).toInt(),
                  no == gone ? 0 : 1)
            << no.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierBooksRegProgram, testenv::AllBackends(), testenv::BackendName);

} // namespace supplierbooksregprogramtest
