// The per-document paid and unpaid query in the running program: 财务管理 → 往来对账查询 docks the query, which
// opens on stock-ins with the open ones chosen and without a period; 查询 lists each document's payable, paid (its
// payment lines with their discounts) and unpaid with the footers summing them; the kinds change the money states,
// the supplier picker narrows, 导出Excel writes what is shown, and a double-click opens the document in its module.
#include "PaySteps.h"
#include "QueryFixture.h"
#include "document/DocModuleForm.h"
#include "finance/PayRecEditor.h"
#include "finance/PayRecForm.h"
#include "finance/PayRecList.h"
#include "finance/SupplierPayRec.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocForm.h"
#include "support/ProgramFixture.h"
#include "support/SheetTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace senvara;
using namespace senvara::finance;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace supplierpayrecprogramtest {

const QString kTab = QStringLiteral("往来对账查询");

QStringList Items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class SupplierPayRecProgram : public testenv::ProgramFixture {
protected:
    // RK-Q1 1,000 paid 600 + 100 discount; RK-Q2 500 from the other supplier, nothing paid; RK-Q3 200 paid in
    // full; TH-Q1 a return of 300 with 100 received; an advance of 800 of which RK-Q1's payment used nothing.
    void SeedDocuments()
    {
        TestProgram &p = app();
        const QDate today = QDate::currentDate();
        testenv::StoreStockHeader(p, QStringLiteral("RK-Q1"), 1, 1000, Seed::Supplier, Seed::ProNo, today);
        testenv::StoreStockHeader(p, QStringLiteral("RK-Q2"), 1, 500, Seed::OtherSupplier, Seed::ProNo, today);
        testenv::StoreStockHeader(p, QStringLiteral("RK-Q3"), 1, 200, Seed::Supplier, Seed::ProNo, today);
        testenv::StoreStockHeader(p, QStringLiteral("TH-Q1"), 2, 300, Seed::Supplier, Seed::ProNo, today);
        testenv::SavePayDocument(p, prkPayment,
                                 {testenv::PayLineOf(QStringLiteral("RK-Q1"), kind_text::StockIn, 1000, 600, 100),
                                  testenv::PayLineOf(QStringLiteral("RK-Q3"), kind_text::StockIn, 200, 200),
                                  testenv::PayLineOf(QStringLiteral("TH-Q1"), kind_text::Return, -300, -100)});
        advance = testenv::SavePayDocument(p, prkAdvance, {}, [](TPayRec &h) {
            h.TotalAmount = 800;
            h.PayAmount = 800;
        });
    }
    TSupplierPayRecForm *Open()
    {
        auto *form = app().OpenTab<TSupplierPayRecForm>(kTab);
        return form;
    }
    // every kind, any state: both filters emptied, then 查询
    bool SearchEveryKindAndState(TSupplierPayRecForm *form)
    {
        TestProgram::Choose(form->cbbRecKind, QString());
        TestProgram::Choose(form->cbbMoneyState, QString());
        return app().Click(form, QStringLiteral("查询"));
    }
    static QStringList Numbers(TSupplierPayRecForm *form)
    {
        QStringList out;
        for (int i = 0; i < form->tlPayRecList->count(); ++i)
            out << TestProgram::Cell(form->tlPayRecList, i, QStringLiteral("单据编号"));
        out.sort();
        return out;
    }
    static double Figure(TSupplierPayRecForm *form, const QString &no, const QString &caption)
    {
        for (int i = 0; i < form->tlPayRecList->count(); ++i)
            if (TestProgram::Cell(form->tlPayRecList, i, QStringLiteral("单据编号")) == no)
                return form->tlPayRecList->item(i)->number(TestProgram::Column(form->tlPayRecList, caption));
        ADD_FAILURE() << no.toStdString() << " is not listed";
        return -1e9;
    }
    static QString Footer(TSupplierPayRecForm *form, const QString &caption)
    {
        QString text;
        form->tlPayRecList->OnGetFooterCellText(form->tlPayRecList, TestProgram::Column(form->tlPayRecList, caption),
                                                text);
        return text;
    }
    QString advance;
};

TEST_P(SupplierPayRecProgram, ListsEachDocumentsPaidAndUnpaidFromItsPaymentLines)
{
    SeedDocuments();
    TSupplierPayRecForm *form = Open();
    ASSERT_NE(form, nullptr);
    // as it is shown: stock-ins, the open ones, no period
    EXPECT_EQ(form->cbbRecKind->currentText(), payrec_doc::StockIn);
    EXPECT_EQ(Items(form->cbbMoneyState), (QStringList{QStringLiteral("未付款"), QStringLiteral("付款"), QString()}));
    EXPECT_FALSE(form->chkTime->isChecked());
    EXPECT_FALSE(form->dtpBeginDate->isEnabled());
    EXPECT_FALSE(form->lblEnd->isEnabled());

    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), (QStringList{QStringLiteral("RK-Q1"), QStringLiteral("RK-Q2")}));
    EXPECT_DOUBLE_EQ(Figure(form, QStringLiteral("RK-Q1"), QStringLiteral("已收款/已付款")), 700);
    EXPECT_DOUBLE_EQ(Figure(form, QStringLiteral("RK-Q1"), QStringLiteral("未收款/未付款")), 300);
    EXPECT_DOUBLE_EQ(Figure(form, QStringLiteral("RK-Q2"), QStringLiteral("未收款/未付款")), 500);
    EXPECT_EQ(Footer(form, QStringLiteral("应收款/应付款")), QStringLiteral("1500.000"));
    EXPECT_EQ(Footer(form, QStringLiteral("未收款/未付款")), QStringLiteral("800.000"));

    // every kind, any state: the return received in part, the advance with what is left
    ASSERT_TRUE(SearchEveryKindAndState(form));
    EXPECT_EQ(Numbers(form), (QStringList{QStringLiteral("RK-Q1"), QStringLiteral("RK-Q2"), QStringLiteral("RK-Q3"),
                                          QStringLiteral("TH-Q1"), advance}));
    EXPECT_DOUBLE_EQ(Figure(form, QStringLiteral("TH-Q1"), QStringLiteral("已收款/已付款")), 100);
    EXPECT_DOUBLE_EQ(Figure(form, QStringLiteral("TH-Q1"), QStringLiteral("未收款/未付款")), 200);
    EXPECT_DOUBLE_EQ(Figure(form, advance, QStringLiteral("已收款/已付款")), 800);
    EXPECT_DOUBLE_EQ(Figure(form, advance, QStringLiteral("未收款/未付款")), 0);
    EXPECT_EQ(Footer(form, QStringLiteral("已收款/已付款")), QStringLiteral("1800.000"));

    // the return's states; an advance keeps them
    TestProgram::Choose(form->cbbRecKind, payrec_doc::Return);
    EXPECT_EQ(Items(form->cbbMoneyState), (QStringList{QStringLiteral("未收款"), QStringLiteral("收款"), QString()}));
    TestProgram::Choose(form->cbbRecKind, payrec_doc::Advance);
    EXPECT_EQ(Items(form->cbbMoneyState), (QStringList{QStringLiteral("未收款"), QStringLiteral("收款"), QString()}));

    // the picked supplier narrows; typing into the box forgets the pick
    TestProgram::Choose(form->cbbRecKind, QString());
    TestProgram::Choose(form->cbbMoneyState, QString());
    app().AnswerPicker(Seed::OtherSupplier);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSupplier")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), QStringList{QStringLiteral("RK-Q2")});
    TestProgram::TypeInto(form->edtSuppierName, QStringLiteral("江南"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlPayRecList->count(), 5);

    // 导出Excel writes the rows shown
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("往来对账.xlsx"));
    app().Messages().QueueFile(file);
    ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(testenv::SheetTexts(file, cells, &error)) << error.toStdString();
    for (const QString &no : {QStringLiteral("RK-Q1"), QStringLiteral("TH-Q1"), advance})
        EXPECT_TRUE(cells.contains(no)) << no.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("未收款/未付款")));
}

// Figures with decimals after a first row of whole numbers (the supplier's advance of 800, paid before the
// deliveries, listed first with its payable 0): every row keeps its decimals, the stock-in of 123.4 paid 20.25 shows
// 123.4 payable, 20.25 paid and 103.15 open.
TEST_P(SupplierPayRecProgram, DecimalsStayWhateverTheFirstRowHolds)
{
    TestProgram &p = app();
    const QDate today = QDate::currentDate();
    const QString early = testenv::SavePayDocument(p, prkAdvance, {}, [&](TPayRec &h) {
        h.TotalAmount = 800;
        h.PayAmount = 800;
        h.PayDate = today.addDays(-20).startOfDay();
    });
    testenv::StoreStockHeader(p, QStringLiteral("RK-W1"), 1, 123.4, Seed::Supplier, Seed::ProNo, today);
    testenv::SavePayDocument(p, prkPayment,
                             {testenv::PayLineOf(QStringLiteral("RK-W1"), kind_text::StockIn, 123.4, 20.25)});
    TSupplierPayRecForm *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(SearchEveryKindAndState(form));
    ASSERT_EQ(form->tlPayRecList->count(), 2);
    EXPECT_EQ(TestProgram::Cell(form->tlPayRecList, 0, QStringLiteral("单据编号")), early);
    EXPECT_NEAR(Figure(form, QStringLiteral("RK-W1"), QStringLiteral("应收款/应付款")), 123.4, 1e-9);
    EXPECT_NEAR(Figure(form, QStringLiteral("RK-W1"), QStringLiteral("已收款/已付款")), 20.25, 1e-9);
    EXPECT_NEAR(Figure(form, QStringLiteral("RK-W1"), QStringLiteral("未收款/未付款")), 103.15, 1e-9);
    EXPECT_EQ(Footer(form, QStringLiteral("应收款/应付款")), QStringLiteral("123.400"));
}

TEST_P(SupplierPayRecProgram, ADoubleClickOpensTheDocumentInItsModule)
{
    SeedDocuments();
    TSupplierPayRecForm *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(SearchEveryKindAndState(form));
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->ListView(), QStringLiteral("RK-Q1")));
    EXPECT_EQ(app().Builder().TabHost()->GetActiveTitle(), QStringLiteral("材料入库"));
    auto *opened = qobject_cast<document::TDocModuleForm *>(app().TabForm(QStringLiteral("材料入库")));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->DocNo(), QStringLiteral("RK-Q1"));

    // an advance: its editor shows it, and the user closes it
    ASSERT_TRUE(app().OpenTabWidget(kTab));
    QString shown;
    app().QueueDialog(QStringLiteral("TPayAdvancesForm"), [&shown](QDialog &dlg) {
        if (auto *editor = qobject_cast<TPayRecEditor *>(&dlg))
            shown = editor->edtRecNo->text();
        dlg.reject();
    });
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->ListView(), advance));
    EXPECT_EQ(shown, advance) << app().DialogsSeen().join('|').toStdString();
}

// Sorted by a column header (either way), a double-click opens the document of the row clicked in its module.
TEST_P(SupplierPayRecProgram, ASortedListOpensTheDocumentOfTheRowDoubleClicked)
{
    SeedDocuments();
    TSupplierPayRecForm *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(SearchEveryKindAndState(form));
    ASSERT_EQ(form->tlPayRecList->count(), 5);
    const struct Case {
        const char *column;
        int clicks; // 1 ascending, 2 descending
        const char *docNo;
        const char *tab;
    } cases[] = {
        {"应收款/应付款", 1, "RK-Q3", "材料入库"},
        {"应收款/应付款", 2, "RK-Q2", "材料入库"},
        {"单据编号", 2, "TH-Q1", "材料退货"},
        {"已收款/已付款", 1, "RK-Q1", "材料入库"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docNo);
        ASSERT_TRUE(testenv::ShowTab(app(), kTab));
        const int column = TestProgram::Column(form->tlPayRecList, QString::fromUtf8(c.column));
        for (int i = 0; i < c.clicks; ++i)
            ASSERT_TRUE(testenv::ClickHeader(form->ListView(), column));
        EXPECT_EQ(form->tlPayRecList->sortedColumn(), column);
        ASSERT_TRUE(TestProgram::DoubleClickRow(form->ListView(), QString::fromUtf8(c.docNo)));
        testenv::ExpectShowsDocument(app(), QString::fromUtf8(c.tab), QString::fromUtf8(c.docNo));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierPayRecProgram, testenv::AllBackends(), testenv::BackendName);

} // namespace supplierpayrecprogramtest
