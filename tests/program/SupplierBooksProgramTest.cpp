// The supplier ledger in the running program: 财务管理 → 供应商对账 docks "供应商往来对账" in its tab, opening on
// 进项发票对账 with today's dates and no period; 查询 fills only the active tab's summary from the stored documents
// (stock-ins, a return, a payment with a discount, an advance, an opening balance stored under an older name, a
// special invoice), one row per supplier, with the footers summing the rows; the pickers narrow to a supplier and
// a project and typing forgets the pick; 区分工程汇总 cuts the rows per project; a period that ends before it
// begins is refused; 导出Excel writes the active summary. The form drives its lower pages in the docked tab: the
// focused or clicked summary row of 对账一 and 对账二 loads the row's documents, 按时间 ticks every page's own box, a
// jump runs and a document marked reconciled from the pages is refused by the stock-in form.
#include "PaySteps.h"
#include "QueryFixture.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "finance/FinanceMan.h"
#include "finance/InvoiceTables.h"
#include "finance/SupplierBooksForm.h"
#include "finance/SupplierBooksPages.h"
#include "finance/SupplierBooksReg.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DocForm.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"
#include "support/SheetTexts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace senvara;
using namespace senvara::finance;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace supplierbooksprogramtest {

const QString kTab = QStringLiteral("供应商往来对账查询");

class SupplierBooksProgram : public testenv::ProgramFixture {
protected:
    // RK-L1 1,000 paid 600 + 100 discount; RK-L2 500 of the other supplier in the other project; TH-L1 a return of
    // 200 with 50 received; an advance of 800 nothing used of; an opening balance of 300 stored under an older
    // name; a special invoice of 1,130 (130 tax).
    void SeedDocuments()
    {
        TestProgram &p = app();
        const QDate today = QDate::currentDate();
        testenv::StoreStockHeader(p, QStringLiteral("RK-L1"), 1, 1000, Seed::Supplier, Seed::ProNo, today);
        testenv::StoreStockHeader(p, QStringLiteral("RK-L2"), 1, 500, Seed::OtherSupplier, Seed::OtherProNo, today);
        testenv::StoreStockHeader(p, QStringLiteral("TH-L1"), 2, 200, Seed::Supplier, Seed::ProNo, today);
        testenv::SavePayDocument(p, prkPayment,
                                 {testenv::PayLineOf(QStringLiteral("RK-L1"), kind_text::StockIn, 1000, 600, 100),
                                  testenv::PayLineOf(QStringLiteral("TH-L1"), kind_text::Return, -200, -50)});
        testenv::SavePayDocument(p, prkAdvance, {}, [](TPayRec &h) {
            h.TotalAmount = 800;
            h.PayAmount = 800;
        });
        TSupplierBooksRegTable(&p.Db()).EnsureSchema();
        EXPECT_TRUE(p.Db().ExecSQL(
            QStringLiteral("INSERT INTO tbSupplierBooksReg (ID,RECNO,SUPPLIERID,SUPPLIERNAME,PRONO,TOTAL,PAYABLE,"
                           "INVOICEKIND) VALUES ('QC-L1','QC-L1',?,?,?,300,0,'专票')"),
            {p.SupplierId(Seed::Supplier), QStringLiteral("华东建材（旧称）"), Seed::ProNo}));
        EnsureInvoiceTable(p.Db());
        EXPECT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbPayInvoice (ID,NUM,SUPPLIERID,SUPPLIERNAME,PRONO,KIND,"
                                                  "AMOUNT,TAX) VALUES ('FP-L1','FP-L1',?,?,?,'专票',1130,130)"),
                                   {p.SupplierId(Seed::Supplier), Seed::Supplier, Seed::ProNo}));
    }
    TSupplierBooksForm *Open()
    {
        if (!app().RunMain(QStringLiteral("供应商对账")))
            return nullptr;
        auto *form = qobject_cast<TSupplierBooksForm *>(app().TabForm(kTab));
        EXPECT_NE(form, nullptr) << "the tab holds no supplier ledger";
        return form;
    }
    // A figure of the supplier's row (by the column's name; in the project's row when one is given), invalid when
    // the supplier is not listed.
    static QVariant Figure(platform::TdxTreeList *grid, const QString &supplier, const char *column,
                           const QString &project = {})
    {
        const int c = grid->columnByName(QString::fromLatin1(column))->index();
        for (int i = 0; i < grid->count(); ++i)
            if (TestProgram::Cell(grid, i, QStringLiteral("供应商")) == supplier &&
                (project.isEmpty() || TestProgram::Cell(grid, i, QStringLiteral("所属工程")) == project))
                return grid->item(i)->value(c);
        ADD_FAILURE() << supplier.toStdString() << " is not listed";
        return {};
    }
    static QStringList Suppliers(platform::TdxTreeList *grid)
    {
        QStringList out;
        for (int i = 0; i < grid->count(); ++i)
            out << TestProgram::Cell(grid, i, QStringLiteral("供应商"));
        out.sort();
        return out;
    }
    static QString Footer(platform::TdxTreeList *grid, const char *column)
    {
        QString text;
        grid->OnGetFooterCellText(grid, grid->columnByName(QString::fromLatin1(column))->index(), text);
        return text;
    }
};

TEST_P(SupplierBooksProgram, SummarisesEachSupplierFromItsStoredDocuments)
{
    SeedDocuments();
    TSupplierBooksForm *form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("供应商往来对账"));
    // as it opens: on 进项发票对账, today's dates, no period, the lower pages below the summaries
    EXPECT_EQ(form->pgcClient->tabText(form->pgcClient->currentIndex()), QStringLiteral(" 进项发票对账 "));
    EXPECT_EQ(form->pgcClient->tabText(0), QStringLiteral(" 对账一 "));
    EXPECT_EQ(form->pgcClient->tabText(1), QStringLiteral(" 对账二(汇总当前) "));
    EXPECT_EQ(form->dtpBeginDate->date(), QDate::currentDate());
    EXPECT_EQ(form->dtpEndDate->date(), QDate::currentDate());
    EXPECT_FALSE(form->chkTime->isChecked());
    EXPECT_EQ(form->splitter->widget(1), static_cast<QWidget *>(form->Pages()));

    // 查询 on 进项发票对账: only that summary, one row per supplier however its opening balance is named
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    platform::TdxTreeList *tax = form->tlTaxSumList;
    EXPECT_EQ(Suppliers(tax), (QStringList{Seed::Supplier, Seed::OtherSupplier}));
    EXPECT_EQ(form->tlSumList->count(), 0);
    EXPECT_DOUBLE_EQ(Figure(tax, Seed::Supplier, "colSuppliedZ").toDouble(), 300);
    EXPECT_DOUBLE_EQ(Figure(tax, Seed::Supplier, "colSuppliedNone").toDouble(), 800);
    EXPECT_DOUBLE_EQ(Figure(tax, Seed::Supplier, "colInvoicedZ").toDouble(), 1130);
    EXPECT_DOUBLE_EQ(Figure(tax, Seed::Supplier, "colSpecialGap").toDouble(), -830);
    EXPECT_EQ(Footer(tax, "colInvoicedZTax"), QStringLiteral("130.000"));
    EXPECT_EQ(tax->band(0)->caption(), QStringLiteral("供应商信息"));
    EXPECT_EQ(tax->column(tax->columnByName(QStringLiteral("colSpecialGap"))->index())->band()->caption(),
              QStringLiteral("对比差"));
    // the lower pages follow the first row
    ASSERT_NE(tax->focusedNode(), nullptr);
    ASSERT_TRUE(form->FocusedKey().has_value());

    // 对账一: supplied 300 + 1,000 − 200; paid 700 − 50 − 100 discount; owed 1,100 − 550 − 800 left − 100
    TestProgram::Choose(form->pgcClient, 0);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    platform::TdxTreeList *one = form->tlSumList;
    EXPECT_DOUBLE_EQ(Figure(one, Seed::Supplier, "colOpening").toDouble(), 300);
    EXPECT_DOUBLE_EQ(Figure(one, Seed::Supplier, "colSupplied").toDouble(), 1100);
    EXPECT_DOUBLE_EQ(Figure(one, Seed::Supplier, "colPaid").toDouble(), 550);
    EXPECT_DOUBLE_EQ(Figure(one, Seed::Supplier, "colAdvanceLeft").toDouble(), 800);
    EXPECT_DOUBLE_EQ(Figure(one, Seed::Supplier, "colDiscount").toDouble(), 100);
    EXPECT_DOUBLE_EQ(Figure(one, Seed::Supplier, "colUnpaid").toDouble(), -350);
    // the other supplier has no return: the figure read stays empty
    EXPECT_FALSE(Figure(one, Seed::OtherSupplier, "colReturn").isValid());
    EXPECT_EQ(Footer(one, "colInLib"), QStringLiteral("1500.000"));
    EXPECT_EQ(Footer(one, "colSupplied"), QStringLiteral("1600.000"));

    // 对账二: the payment's amount as paid, stock-ins less what they were paid as owed
    TestProgram::Choose(form->pgcClient, 1);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_DOUBLE_EQ(Figure(form->tlDZ2, Seed::Supplier, "colPaid").toDouble(), 550);
    EXPECT_DOUBLE_EQ(Figure(form->tlDZ2, Seed::Supplier, "colUnpaid").toDouble(), 300);

    // the supplier picked; it stays picked when a project is picked (which has none of its documents)
    TestProgram::Choose(form->pgcClient, 0);
    app().AnswerPicker(Seed::OtherSupplier);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSupplier")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Suppliers(one), QStringList{Seed::OtherSupplier});
    app().AnswerProjectPicker(Seed::ProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnProNo")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->LastQuery().SupplierID, app().SupplierId(Seed::OtherSupplier));
    EXPECT_EQ(one->count(), 0);
    // typing into the supplier box forgets the pick: the project's suppliers, the rows carrying the project (it
    // has no sub-projects)
    TestProgram::TypeInto(form->edtSuppierName, QStringLiteral("江南"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Suppliers(one), QStringList{Seed::Supplier});
    EXPECT_EQ(TestProgram::Cell(one, 0, QStringLiteral("所属工程")), Seed::ProName);
    EXPECT_EQ(form->LastQuery().Scope, QStringList{Seed::ProNo});

    // typing forgets the project; 区分工程汇总 cuts every supplier's rows per project
    TestProgram::TypeInto(form->edtProNO, QString());
    TestProgram::Tick(form->ckbPro, true);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Suppliers(one), (QStringList{Seed::Supplier, Seed::OtherSupplier}));
    EXPECT_DOUBLE_EQ(Figure(one, Seed::OtherSupplier, "colInLib", Seed::OtherProName).toDouble(), 500);

    // a period that ends before it begins is refused and nothing is queried
    TestProgram::Tick(form->chkTime, true);
    TestProgram::PickDate(form->dtpBeginDate, QDate::currentDate().addDays(1));
    const int before = app().MessageTexts().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_GT(app().MessageTexts().size(), before);
    EXPECT_TRUE(app().MessageTexts().last().contains(QStringLiteral("开始日期不能大于结束日期")));
    // today alone holds everything seeded
    TestProgram::PickDate(form->dtpBeginDate, QDate::currentDate());
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(one->count(), 2);

    // 导出Excel writes the active summary
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("供应商对账.xlsx"));
    app().Messages().QueueFile(file);
    ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(testenv::SheetTexts(file, cells, &error, 30)) << error.toStdString();
    for (const QString &text : {Seed::Supplier, Seed::OtherProName, QStringLiteral("供货总金额")})
        EXPECT_TRUE(cells.contains(text)) << text.toStdString();
}

TEST_P(SupplierBooksProgram, TheFormDrivesItsLowerPages)
{
    TestProgram &p = app();
    // a clerk who may mark documents reconciled and is held to the reconciliation lock
    QStringList codes = programtest::ClerkRights(p).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes << QStringLiteral("151-1") << QStringLiteral("CW-03");
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    SeedDocuments();
    // a stock-in of the supplier entered in its module, with a line of rebar
    const QString entered = programtest::EnterDocument(p, programtest::Walk(document::TDocModule::StockIn), Seed::Rebar,
                                                       QStringLiteral("5"));
    ASSERT_FALSE(entered.isEmpty());
    TSupplierBooksForm *form = Open();
    ASSERT_NE(form, nullptr);
    TSupplierBooksPages *pages = form->Pages();
    ASSERT_NE(pages, nullptr);
    const auto documents = [pages] {
        QStringList out;
        for (const TBooksDocumentRow &r : pages->Documents())
            out << r.DocNo;
        out.sort();
        return out;
    };
    QStringList mine{QStringLiteral("RK-L1"), QStringLiteral("TH-L1"), entered};
    mine.sort();
    const QStringList others{QStringLiteral("RK-L2")};

    // 查询 on 对账一 brings the pages to the focused (first) row's supplier
    TestProgram::Choose(form->pgcClient, int(TLedgerTab::One));
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(form->FocusedKey().has_value());
    EXPECT_EQ(documents(), form->FocusedKey()->SupplierID == p.SupplierId(Seed::Supplier) ? mine : others);
    // and 查询 on 对账二 as well
    TestProgram::Choose(form->pgcClient, int(TLedgerTab::Two));
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(form->FocusedKey().has_value());
    EXPECT_EQ(form->tlDZ2->focusedNode(), form->tlDZ2->topNode());
    EXPECT_EQ(documents(), form->FocusedKey()->SupplierID == p.SupplierId(Seed::Supplier) ? mine : others);

    // another row focused (the keyboard's way) or clicked, on 对账一 and on 对账二 queried: the lists follow it
    struct RowCase {
        const char *name;
        TLedgerTab tab;
        QString supplier;
        bool click; // clicked; otherwise focused
        QStringList expected;
        int sortClicks = 0; // the clicks on the 供应商 header first (1 ascending, 2 descending)
    };
    const RowCase rows[] = {
        {"OneFocusOther", TLedgerTab::One, Seed::OtherSupplier, false, others},
        {"OneFocusMine", TLedgerTab::One, Seed::Supplier, false, mine},
        {"OneClickOther", TLedgerTab::One, Seed::OtherSupplier, true, others},
        {"TwoClickMine", TLedgerTab::Two, Seed::Supplier, true, mine},
        {"TwoClickOther", TLedgerTab::Two, Seed::OtherSupplier, true, others},
        {"TwoFocusMine", TLedgerTab::Two, Seed::Supplier, false, mine},
        {"OneSortedClickOther", TLedgerTab::One, Seed::OtherSupplier, true, others, 2},
        {"OneSortedClickMine", TLedgerTab::One, Seed::Supplier, true, mine, 1},
        {"TwoSortedClickOther", TLedgerTab::Two, Seed::OtherSupplier, true, others, 1},
    };

    for (const RowCase &c : rows) {
        SCOPED_TRACE(c.name);
        if (form->ActiveTab() != c.tab) {
            TestProgram::Choose(form->pgcClient, int(c.tab));
            ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
        }
        platform::TdxTreeList *grid = form->Grid(c.tab);
        for (int i = 0; i < c.sortClicks; ++i)
            ASSERT_TRUE(testenv::ClickHeader(grid->view(), TestProgram::Column(grid, QStringLiteral("供应商"))));
        const int row = testenv::RowWithText(grid, QStringLiteral("供应商"), c.supplier);
        ASSERT_GE(row, 0);
        if (c.click) {
            ASSERT_TRUE(testenv::ClickRow(p, grid, row));
        } else {
            TestProgram::Choose(grid, grid->item(row));
            TestProgram::ProcessEvents();
        }
        EXPECT_EQ(form->FocusedKey()->SupplierID, p.SupplierId(c.supplier));
        EXPECT_EQ(documents(), c.expected);
    }

    // 按时间 of the header ticks and unticks each page's own 按时间过滤
    for (const bool on : {true, false}) {
        TestProgram::Tick(form->chkTime, on);
        for (QCheckBox *box : {pages->ckbRecDate, pages->ckbResDate, pages->ckbPayDate, pages->ckbPayDetailDate})
            EXPECT_EQ(box->isChecked(), on) << box->objectName().toStdString();
    }

    // back on 对账一 with the supplier's row: 查看单据明细 jumps to the entered document's material lines
    TestProgram::Choose(form->pgcClient, int(TLedgerTab::One));
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(testenv::ClickRow(p, form->tlSumList,
                                  testenv::RowWithText(form->tlSumList, QStringLiteral("供应商"), Seed::Supplier)));
    ASSERT_EQ(documents(), mine);
    TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgDocuments);
    ASSERT_TRUE(TestProgram::ClickRow(pages->View(TSupplierBooksPages::pgDocuments), entered));
    ASSERT_TRUE(p.Click(pages, QStringLiteral("btnRecDetail")));
    EXPECT_EQ(pages->pgcBottom->currentIndex(), int(TSupplierBooksPages::pgMaterials));
    ASSERT_FALSE(pages->Materials().isEmpty());
    for (const TBooksMaterialRow &line : pages->Materials())
        EXPECT_EQ(line.DocNo, entered);

    // 标记对账 from the docked tab's pages; the stock-in form then refuses to alter the document
    TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgDocuments);
    ASSERT_TRUE(TestProgram::ClickRow(pages->View(TSupplierBooksPages::pgDocuments), entered));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(pages, QStringLiteral("标记对账")));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("设置完成！")});
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COALESCE(DZFLAG,0) FROM tbInLib WHERE INLIBNO=?"), {entered}).toInt(), 1);
    auto *stockIn = qobject_cast<document::TDocModuleForm *>(p.TabForm(QStringLiteral("材料入库")));
    ASSERT_NE(stockIn, nullptr);
    p.OpenTabWidget(QStringLiteral("材料入库"));
    ASSERT_TRUE(programtest::ShowDocument(p, stockIn, entered));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(stockIn, QStringLiteral("修改单据")));
    EXPECT_EQ(stockIn->EditStatus(), shell::esNone);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("已对账不允许修改！"))) << p.MessageTexts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierBooksProgram, testenv::AllBackends(), testenv::BackendName);

} // namespace supplierbooksprogramtest
