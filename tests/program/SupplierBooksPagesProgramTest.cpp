// The lower pages of the supplier ledger in the running program, built on the program's finance hub and handed a
// summary query and a focused row as the ledger form hands them: the documents of the row, the jumps between the
// pages, the grouping of the material lines, the paid filter, the colours, the export; "定位原始单据" opens the
// stock-in module focused on the document (and a direct in-out document after the question), a double-click on
// a payment opens the payment list; 标记对账 needs its right, says "已设置！" for a document already marked, and
// a document it marked is then refused by the stock-in form for a user under reconciliation; 标记发票类型 writes
// a direct in-out document's kind together with its stock-in's, or neither.
#include "DB/Engine/IntfDbOp.h"
#include "PaySteps.h"
#include "QueryFixture.h"
#include "ReachabilityTable.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "finance/FinanceMan.h"
#include "finance/SupplierBooksPages.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "stock/direct/DirectInOutTable.h"
#include "support/FailingWrites.h"
#include "support/SheetTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace senvara;
using namespace senvara::finance;
using namespace programtest;
using testenv::CommandState;
using Seed = testenv::TestProgram::Seed;

namespace {

class SupplierBooksPagesProgram : public testenv::ProgramFixture {
protected:
    TFinanceMan *Hub() { return dynamic_cast<TFinanceMan *>(app().Builder().FinanceHub()); }
    // The pages as the ledger form holds them, after a summary query over both seeded projects and a click on
    // the supplier's row (a grouped row: no project of its own).
    std::unique_ptr<TSupplierBooksPages> Pages()
    {
        auto pages = std::make_unique<TSupplierBooksPages>(*Hub());
        pages->resize(1200, 420);
        pages->show();
        TSupplierBooksQuery query;
        query.Scope = {Seed::ProNo, Seed::OtherProNo};
        pages->SetQuery(query);
        pages->ShowSummaryRow(TSupplierBooksKey{app().SupplierId(Seed::Supplier), QString()});
        testenv::TestProgram::ProcessEvents();
        return pages;
    }
    static QStringList Column(platform::TdxTreeList *grid, const QString &caption)
    {
        QStringList out;
        for (int i = 0; i < grid->count(); ++i)
            out << testenv::TestProgram::Cell(grid, i, caption);
        return out;
    }
    static bool Focus(TSupplierBooksPages &pages, platform::TdxTreeList *grid, const QString &text)
    {
        return testenv::TestProgram::ClickRow(
            pages.View(TSupplierBooksPages::TPage(grid == pages.tlRecList     ? TSupplierBooksPages::pgDocuments
                                                  : grid == pages.tlPayList   ? TSupplierBooksPages::pgPayments
                                                  : grid == pages.tlPayDetail ? TSupplierBooksPages::pgPaymentLines
                                                  : grid == pages.tlRecDetail ? TSupplierBooksPages::pgMaterials
                                                                              : TSupplierBooksPages::pgDocuments)),
            text);
    }
    int Flag(const QString &no)
    {
        return app().Value(QStringLiteral("SELECT COALESCE(DZFLAG,0) FROM tbInLib WHERE INLIBNO=?"), {no}).toInt();
    }
    // The rights of the clerk with the reconciliation lock, with or without the right to mark.
    QString Rights(bool mayMark)
    {
        QStringList codes = ClerkRights(app()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        codes.removeAll(QStringLiteral("151-1"));
        if (mayMark)
            codes << QStringLiteral("151-1");
        codes << QStringLiteral("CW-03");
        return codes.join(QLatin1Char(';')) + QLatin1Char(';');
    }
};

TEST_P(SupplierBooksPagesProgram, JumpsGroupingFiltersAndOpeningDocuments)
{
    testenv::TestProgram &p = app();
    p.SetRights(Rights(true));
    const QDate today = QDate::currentDate();
    // RK-L1 1,000 of 5 rebar paid 600 + 100 discount; RK-L2 200 settled; TH-L1 a return of 1 rebar; RK-L3 in the
    // other project; RK-L9 of the other supplier
    testenv::StoreStockHeader(p, QStringLiteral("RK-L1"), 1, 1000, Seed::Supplier, Seed::ProNo, today, 5);
    testenv::StoreStockHeader(p, QStringLiteral("RK-L2"), 1, 200, Seed::Supplier, Seed::ProNo, today, 2);
    testenv::StoreStockHeader(p, QStringLiteral("TH-L1"), 2, 200, Seed::Supplier, Seed::ProNo, today, 1);
    testenv::StoreStockHeader(p, QStringLiteral("RK-L3"), 1, 300, Seed::Supplier, Seed::OtherProNo, today);
    testenv::StoreStockHeader(p, QStringLiteral("RK-L9"), 1, 90, Seed::OtherSupplier, Seed::ProNo, today);
    const QString payment =
        testenv::SavePayDocument(p, prkPayment,
                                 {testenv::PayLineOf(QStringLiteral("RK-L1"), kind_text::StockIn, 1000, 600, 100),
                                  testenv::PayLineOf(QStringLiteral("RK-L2"), kind_text::StockIn, 200, 200)});
    ASSERT_FALSE(payment.isEmpty());
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET DZFLAG=0"))); // paid while reconciled, then cleared

    std::unique_ptr<TSupplierBooksPages> pages = Pages();
    EXPECT_EQ(pages->pgcBottom->tabText(pages->pgcBottom->currentIndex()), QStringLiteral(" 供货单据列表 "));
    QStringList docs = Column(pages->tlRecList, QStringLiteral("单据编号"));
    docs.sort();
    EXPECT_EQ(docs, (QStringList{"RK-L1", "RK-L2", "RK-L3", "TH-L1"}));
    QString footer;
    pages->tlRecList->OnGetFooterCellText(
        pages->tlRecList, testenv::TestProgram::Column(pages->tlRecList, QStringLiteral("金额")), footer);
    EXPECT_EQ(footer, QStringLiteral("1300.000")); // the return counts against the supplier

    // 查看单据明细: the document's material lines; 查看此单付款明细: the payment lines that paid it
    ASSERT_TRUE(Focus(*pages, pages->tlRecList, QStringLiteral("RK-L1")));
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("btnRecDetail")));
    EXPECT_EQ(pages->pgcBottom->currentIndex(), int(TSupplierBooksPages::pgMaterials));
    EXPECT_EQ(Column(pages->tlRecDetail, QStringLiteral("所属单据")), QStringList{"RK-L1"});
    EXPECT_EQ(Column(pages->tlRecDetail, QStringLiteral("品牌")), QStringList{QStringLiteral("沙钢")});
    testenv::TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgDocuments);
    ASSERT_TRUE(Focus(*pages, pages->tlRecList, QStringLiteral("RK-L1")));
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("btnRecPayDetail")));
    EXPECT_EQ(pages->pgcBottom->currentIndex(), int(TSupplierBooksPages::pgPaymentLines));
    EXPECT_EQ(Column(pages->tlPayDetail, QStringLiteral("财务单号")), QStringList{payment});
    EXPECT_DOUBLE_EQ(pages->tlPayDetail->item(0)->number(
                         testenv::TestProgram::Column(pages->tlPayDetail, QStringLiteral("优惠金额"))),
                     100);
    // from the payment line: 定位此单据 the document alone, 查看此单明细 its lines
    ASSERT_TRUE(Focus(*pages, pages->tlPayDetail, QStringLiteral("RK-L1")));
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("btnLocateInLib")));
    EXPECT_EQ(pages->pgcBottom->currentIndex(), int(TSupplierBooksPages::pgDocuments));
    EXPECT_EQ(Column(pages->tlRecList, QStringLiteral("单据编号")), QStringList{"RK-L1"});
    testenv::TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgPaymentLines);
    EXPECT_EQ(pages->tlPayDetail->count(), 2); // the row's lines again (mode 0)
    ASSERT_TRUE(Focus(*pages, pages->tlPayDetail, QStringLiteral("RK-L2")));
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("btnInLibDetail")));
    EXPECT_EQ(Column(pages->tlRecDetail, QStringLiteral("所属单据")), QStringList{"RK-L2"});
    // the payments: 查看单据明细 the payment's lines
    testenv::TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgPayments);
    ASSERT_EQ(Column(pages->tlPayList, QStringLiteral("单据编号")), QStringList{payment});
    ASSERT_TRUE(Focus(*pages, pages->tlPayList, payment));
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("btnPayDetail")));
    QStringList paid = Column(pages->tlPayDetail, QStringLiteral("单据编号"));
    paid.sort();
    EXPECT_EQ(paid, (QStringList{"RK-L1", "RK-L2"}));

    // 按材料分组汇总: the return nets against the stock-ins
    testenv::TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgMaterials);
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("按材料分组汇总")));
    ASSERT_EQ(pages->tlRecDetail->count(), 1);
    EXPECT_DOUBLE_EQ(
        pages->tlRecDetail->item(0)->number(testenv::TestProgram::Column(pages->tlRecDetail, QStringLiteral("数量"))),
        6);
    EXPECT_TRUE(testenv::TestProgram::Cell(pages->tlRecDetail, 0, QStringLiteral("所属单据")).isEmpty());

    // the paid filter: 付清 the settled one; 未付 the one with nothing paid
    testenv::TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgDocuments);
    ASSERT_TRUE(Focus(*pages, pages->tlRecList, QStringLiteral("RK-L2")));
    testenv::TestProgram::Choose(pages->cbbPayKind, QStringLiteral("付清"));
    EXPECT_EQ(Column(pages->tlRecList, QStringLiteral("单据编号")), QStringList{"RK-L2"});
    testenv::TestProgram::Choose(pages->cbbPayKind, QStringLiteral("未付"));
    docs = Column(pages->tlRecList, QStringLiteral("单据编号"));
    docs.sort();
    EXPECT_EQ(docs, (QStringList{"RK-L3", "TH-L1"}));

    // the paid-state colours, then the reconciled ones before them
    pages->ShowSummaryRow(TSupplierBooksKey{p.SupplierId(Seed::Supplier), Seed::ProNo});
    EXPECT_TRUE(pages->cbbPayKind->currentText().isEmpty());
    const auto colour = [&](const QString &no) {
        for (int i = 0; i < pages->tlRecList->count(); ++i)
            if (testenv::TestProgram::Cell(pages->tlRecList, i, QStringLiteral("单据编号")) == no) {
                platform::TdxCellStyle style;
                pages->tlRecList->OnCustomDrawCell(pages->tlRecList, pages->tlRecList->item(i), 1, style);
                return style.background;
            }
        return QColor();
    };
    EXPECT_FALSE(colour(QStringLiteral("RK-L1")).isValid());
    testenv::TestProgram::Tick(pages->ckbFlag, true);
    EXPECT_EQ(colour(QStringLiteral("RK-L1")), QColor(Qt::red));     // 300 open
    EXPECT_EQ(colour(QStringLiteral("RK-L2")), QColor(128, 0, 128)); // settled
    testenv::TestProgram::Tick(pages->ckbDZFlag, true);
    EXPECT_EQ(colour(QStringLiteral("RK-L1")), QColor(Qt::green)); // not reconciled

    // no focused summary row: every list empty, and so it stays on another page
    pages->ShowSummaryRow(std::nullopt);
    EXPECT_EQ(pages->tlRecList->count(), 0);
    EXPECT_EQ(pages->tlPayDetail->count(), 0);
    testenv::TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgPayments);
    EXPECT_EQ(pages->tlPayList->count(), 0);
    testenv::TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgDocuments);
    pages->ShowSummaryRow(TSupplierBooksKey{p.SupplierId(Seed::Supplier), Seed::ProNo});
    testenv::TestProgram::Tick(pages->ckbDZFlag, true);

    // 导出Excel writes the list shown
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("供货单据.xlsx"));
    p.Messages().QueueFile(file);
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("btnRecExport")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(testenv::SheetTexts(file, cells, &error)) << error.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("TH-L1")));
    EXPECT_FALSE(cells.contains(QStringLiteral("RK-L9")));

    // with SENVARA_PRINT_SHOTS=<folder> the pages are kept there as a picture to be looked at
    const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS");
    if (!folder.isEmpty())
        pages->grab().save(QDir(folder).filePath(QStringLiteral("供应商往来对账-供货单据列表.png")));

    // a double-click on a payment opens the payment list on it
    testenv::TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgPayments);
    if (!folder.isEmpty())
        pages->grab().save(QDir(folder).filePath(QStringLiteral("供应商往来对账-付款单列表.png")));
    ASSERT_TRUE(testenv::TestProgram::DoubleClickRow(pages->View(TSupplierBooksPages::pgPayments), payment));
    EXPECT_EQ(p.Builder().TabHost()->GetActiveTitle(), finance_tab::PayRecList);

    // 定位原始单据: the stock-in module's tab, focused on the document
    testenv::TestProgram::Choose(pages->pgcBottom, TSupplierBooksPages::pgDocuments);
    ASSERT_TRUE(Focus(*pages, pages->tlRecList, QStringLiteral("RK-L1")));
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("定位原始单据")));
    EXPECT_EQ(p.Builder().TabHost()->GetActiveTitle(), QStringLiteral("材料入库"));
    auto *stockIn = qobject_cast<document::TDocModuleForm *>(p.TabForm(QStringLiteral("材料入库")));
    ASSERT_NE(stockIn, nullptr);
    ASSERT_NE(stockIn->DocumentGrid()->focusedNode(), nullptr);
    EXPECT_EQ(testenv::TestProgram::Cell(stockIn->DocumentGrid(), stockIn->DocumentGrid()->focusedNode()->index(),
                                         QStringLiteral("单据编号")),
              QStringLiteral("RK-L1"));
}

TEST_P(SupplierBooksPagesProgram, MarkingNeedsItsRightAndLocksTheDocument)
{
    testenv::TestProgram &p = app();
    p.SetRights(Rights(false));
    const QString number = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("5"));
    ASSERT_FALSE(number.isEmpty());
    ASSERT_EQ(Flag(number), 0);
    std::unique_ptr<TSupplierBooksPages> pages = Pages();
    ASSERT_TRUE(Focus(*pages, pages->tlRecList, number));
    const auto cell = [&] {
        return pages->tlRecList->focusedNode()->value(
            testenv::TestProgram::Column(pages->tlRecList, QStringLiteral("已对账")));
    };

    // without the right: not offered, and refused when asked all the same; nothing changes
    EXPECT_EQ(p.FormCommand(pages.get(), QStringLiteral("btnDZFlag")), CommandState::Disabled);
    EXPECT_EQ(p.FormCommand(pages.get(), QStringLiteral("actInvoiceSpecial")), CommandState::Disabled);
    p.Messages().Clear();
    pages->MarkReconciled(true);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("您没有对账设置的权限！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(Flag(number), 0);
    EXPECT_FALSE(cell().toBool());

    // with it: marked and said so; marked again: "已设置！"
    p.SetRights(Rights(true));
    pages->ApplyRights();
    ASSERT_TRUE(Focus(*pages, pages->tlRecList, number));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("标记对账")));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("设置完成！")});
    EXPECT_EQ(Flag(number), 1);
    EXPECT_TRUE(cell().toBool());
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("标记对账")));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("已设置！")});
    // 查询已对账 and 查询未对账 keep the documents in that state
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("查询已对账")));
    EXPECT_EQ(Column(pages->tlRecList, QStringLiteral("单据编号")), QStringList{number});
    EXPECT_EQ(Column(pages->tlRecList, QStringLiteral("序号")), QStringList{"1"});
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("查询未对账")));
    EXPECT_FALSE(Column(pages->tlRecList, QStringLiteral("单据编号")).contains(number));

    // the stock-in form refuses to alter the reconciled document
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QStringLiteral("材料入库")));
    ASSERT_NE(form, nullptr);
    p.OpenTabWidget(QStringLiteral("材料入库"));
    ASSERT_TRUE(ShowDocument(p, form, number));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("已对账不允许修改！"))) << p.MessageTexts().join('|').toStdString();

    // 取消对账 lets it be altered again
    pages->ShowSummaryRow(TSupplierBooksKey{p.SupplierId(Seed::Supplier), QString()});
    ASSERT_TRUE(Focus(*pages, pages->tlRecList, number));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("取消对账")));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("设置完成！")});
    EXPECT_EQ(Flag(number), 0);
    EXPECT_FALSE(cell().toBool());
    p.OpenTabWidget(QStringLiteral("材料入库"));
    ASSERT_TRUE(ShowDocument(p, form, number));
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    EXPECT_EQ(form->EditStatus(), shell::esAlter);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

// After a header sort the rows stand in another order: 标记对账 and 标记发票类型 change the clicked document and
// repaint its row, the row that held it before the sort keeps its own cells.
TEST_P(SupplierBooksPagesProgram, MarkingAfterASortRepaintsTheClickedDocument)
{
    testenv::TestProgram &p = app();
    p.SetRights(Rights(true));
    const QString first = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("5"));
    const QString second = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("7"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    std::unique_ptr<TSupplierBooksPages> pages = Pages();
    platform::TdxTreeList *grid = pages->tlRecList;
    const int numberColumn = testenv::TestProgram::Column(grid, QStringLiteral("单据编号"));
    const auto rowOf = [&](const QString &number) {
        return int(Column(grid, QStringLiteral("单据编号")).indexOf(number));
    };
    const int before = rowOf(second);
    ASSERT_GE(before, 0);
    for (int click = 0; click < 2 && rowOf(second) == before; ++click)
        ASSERT_TRUE(testenv::ClickHeader(pages->View(TSupplierBooksPages::pgDocuments), numberColumn));
    ASSERT_NE(rowOf(second), before) << "the sort did not move the document";
    const auto cells = [&](const QString &caption) {
        const QStringList shown = Column(grid, caption);
        return QStringList{shown.value(rowOf(first)), shown.value(rowOf(second))};
    };
    const QStringList kindsBefore = cells(QStringLiteral("发票类型"));

    ASSERT_TRUE(Focus(*pages, grid, second));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("标记对账")));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("设置完成！")});
    EXPECT_EQ(Flag(first), 0);
    EXPECT_EQ(Flag(second), 1);
    const int reconciled = testenv::TestProgram::Column(grid, QStringLiteral("已对账"));
    EXPECT_FALSE(grid->item(rowOf(first))->value(reconciled).toBool());
    EXPECT_TRUE(grid->item(rowOf(second))->value(reconciled).toBool());

    ASSERT_NE(kindsBefore.last(), QStringLiteral("普票"));
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("普票")));
    EXPECT_EQ(cells(QStringLiteral("发票类型")), (QStringList{kindsBefore.first(), QStringLiteral("普票")}));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT INVOICEKIND FROM tbInLib WHERE INLIBNO=?"), {second}).toString(),
              QStringLiteral("普票"));
}

// The jumps of a page sorted by a column header (either way) start from the row clicked: the document's lines and
// its payment lines, a payment's lines, a payment line's document.
TEST_P(SupplierBooksPagesProgram, TheJumpsOfASortedPageStartFromTheRowClicked)
{
    testenv::TestProgram &p = app();
    p.SetRights(Rights(true));
    const QDate today = QDate::currentDate();
    testenv::StoreStockHeader(p, QStringLiteral("RK-S1"), 1, 1000, Seed::Supplier, Seed::ProNo, today, 5);
    testenv::StoreStockHeader(p, QStringLiteral("RK-S2"), 1, 200, Seed::Supplier, Seed::ProNo, today, 2);
    testenv::StoreStockHeader(p, QStringLiteral("RK-S3"), 1, 500, Seed::Supplier, Seed::ProNo, today, 3);
    const QString payFirst = testenv::SavePayDocument(
        p, prkPayment, {testenv::PayLineOf(QStringLiteral("RK-S1"), kind_text::StockIn, 1000, 600)});
    const QString paySecond =
        testenv::SavePayDocument(p, prkPayment,
                                 {testenv::PayLineOf(QStringLiteral("RK-S2"), kind_text::StockIn, 200, 200),
                                  testenv::PayLineOf(QStringLiteral("RK-S3"), kind_text::StockIn, 500, 100)});
    ASSERT_FALSE(payFirst.isEmpty());
    ASSERT_FALSE(paySecond.isEmpty());
    std::unique_ptr<TSupplierBooksPages> pages = Pages();
    using P = TSupplierBooksPages;
    const auto sortBy = [&](P::TPage page, platform::TdxTreeList *grid, const char *caption, int clicks) {
        testenv::TestProgram::Choose(pages->pgcBottom, page);
        const int column = testenv::TestProgram::Column(grid, QString::fromUtf8(caption));
        for (int i = 0; i < clicks; ++i)
            if (!testenv::ClickHeader(pages->View(page), column))
                return false;
        return grid->sortedColumn() == column;
    };
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    const struct Case {
        const char *name;
        P::TPage page;
        const char *column;
        int clicks;
        QString row;      // the row clicked, by its number
        const char *jump; // the command
        P::TPage target;
        const char *shownBy; // the target's column read
        QStringList shown;   // what that column lists
    } cases[] = {
        {"a document's lines",
         P::pgDocuments,
         "金额",
         1,
         QStringLiteral("RK-S2"),
         "btnRecDetail",
         P::pgMaterials,
         "所属单据",
         {QStringLiteral("RK-S2")}},
        {"a document's lines, sorted the other way",
         P::pgDocuments,
         "金额",
         2,
         QStringLiteral("RK-S3"),
         "btnRecDetail",
         P::pgMaterials,
         "所属单据",
         {QStringLiteral("RK-S3")}},
        {"a document's payment lines",
         P::pgDocuments,
         "已付款",
         1,
         QStringLiteral("RK-S1"),
         "btnRecPayDetail",
         P::pgPaymentLines,
         "财务单号",
         {payFirst}},
        {"a payment's lines",
         P::pgPayments,
         "总金额",
         2,
         paySecond,
         "btnPayDetail",
         P::pgPaymentLines,
         "单据编号",
         {QStringLiteral("RK-S2"), QStringLiteral("RK-S3")}},
        {"a payment line's document",
         P::pgPaymentLines,
         "总金额",
         1,
         QStringLiteral("RK-S3"),
         "btnLocateInLib",
         P::pgDocuments,
         "单据编号",
         {QStringLiteral("RK-S3")}},
        {"a payment line's material lines",
         P::pgPaymentLines,
         "本次付款金额",
         2,
         QStringLiteral("RK-S2"),
         "btnInLibDetail",
         P::pgMaterials,
         "所属单据",
         {QStringLiteral("RK-S2")}},
    };
    const auto gridOf = [&](P::TPage page) {
        return page == P::pgDocuments   ? pages->tlRecList
               : page == P::pgPayments  ? pages->tlPayList
               : page == P::pgMaterials ? pages->tlRecDetail
                                        : pages->tlPayDetail;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // the summary row clicked again: every page lists the row's own documents
        pages->ShowSummaryRow(TSupplierBooksKey{p.SupplierId(Seed::Supplier), QString()});
        ASSERT_TRUE(sortBy(c.page, gridOf(c.page), c.column, c.clicks));
        ASSERT_TRUE(Focus(*pages, gridOf(c.page), c.row));
        ASSERT_TRUE(p.Click(pages.get(), QString::fromLatin1(c.jump)));
        EXPECT_EQ(pages->pgcBottom->currentIndex(), int(c.target));
        EXPECT_EQ(sorted(Column(gridOf(c.target), QString::fromUtf8(c.shownBy))), sorted(c.shown));
    }
}

TEST_P(SupplierBooksPagesProgram, TheInvoiceKindOfADirectInOutDocument)
{
    testenv::TestProgram &p = app();
    p.SetRights(Rights(true));
    // a stock-in generated by the direct in-out document ZJ-L1
    db::TIoTable::Create<direct::TDirectInOutTable>(&p.Db())->EnsureSchema();
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbDirectInOut (ID,PRONO,INOUTNO,INLIBNO,INVOICEKIND) "
                                              "VALUES ('zj1',?,'ZJ-L1','ZJ-L1_IN','无')"),
                               {Seed::ProNo}));
    testenv::StoreStockHeader(p, QStringLiteral("ZJ-L1_IN"), 1, 500, Seed::Supplier, Seed::ProNo, QDate::currentDate());
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET INVOICEKIND='无'")));
    const auto kinds = [&] {
        return QStringList{
            p.Value(QStringLiteral("SELECT INVOICEKIND FROM tbDirectInOut WHERE INOUTNO='ZJ-L1'")).toString(),
            p.Value(QStringLiteral("SELECT INVOICEKIND FROM tbInLib WHERE INLIBNO='ZJ-L1_IN'")).toString()};
    };
    std::unique_ptr<TSupplierBooksPages> pages = Pages();
    ASSERT_TRUE(Focus(*pages, pages->tlRecList, QStringLiteral("ZJ-L1_IN")));
    const auto cell = [&] {
        return pages->tlRecList->focusedNode()->text(
            testenv::TestProgram::Column(pages->tlRecList, QStringLiteral("发票类型")));
    };

    // the stock-in's write refused: neither document keeps the new kind, the failure is said, the cell stays
    testenv::RefuseWrites(p.Db(), QStringLiteral("TBINLIB"), QStringLiteral("INVOICEKIND"), QStringLiteral("专票"),
                          testenv::RefusedWrite::Update);
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("actInvoiceSpecial")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("设置失败！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("设置完成！")));
    EXPECT_EQ(kinds(), (QStringList{"无", "无"}));
    EXPECT_EQ(cell(), QStringLiteral("无"));
    // another kind: both
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("普票")));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("设置完成！")});
    EXPECT_EQ(kinds(), (QStringList{"普票", "普票"}));
    EXPECT_EQ(cell(), QStringLiteral("普票"));
    // the same kind again does nothing
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("普票")));
    EXPECT_TRUE(p.MessageTexts().isEmpty());

    // 定位原始单据 of such a stock-in asks whether to open the direct in-out document
    p.Messages().AnswerWhenText(QStringLiteral("是否定位到直进直出单？"), platform::mrYes);
    ASSERT_TRUE(p.Click(pages.get(), QStringLiteral("定位原始单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是否定位到直进直出单？")));
    EXPECT_EQ(p.Builder().TabHost()->GetActiveTitle(), QStringLiteral("直进直出"));
}

// The pages' rows of the reachability table on the pages themselves: each command is there under its caption,
// offered with every right, and disabled without the right that guards it.
TEST_P(SupplierBooksPagesProgram, EveryPageCommandOfTheTableWithItsRightAndWithout)
{
    testenv::TestProgram &p = app();
    const QString every = Rights(true);
    p.SetRights(every);
    std::unique_ptr<TSupplierBooksPages> pages = Pages();
    ASSERT_FALSE(SupplierBooksPageRows().isEmpty());
    for (const ReachRow &row : SupplierBooksPageRows()) {
        const QString name = QString::fromUtf8(row.name);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QString::fromUtf8(row.place), finance_tab::SupplierBooks);
        QString caption;
        if (auto *a = pages->findChild<QAction *>(name))
            caption = a->text();
        else if (auto *b = pages->findChild<QAbstractButton *>(name))
            caption = b->text();
        EXPECT_EQ(caption, QString::fromUtf8(row.caption));
        EXPECT_EQ(p.FormCommand(pages.get(), name), CommandState::Enabled);
        if (!*row.right)
            continue;
        QStringList codes = every.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        codes.removeAll(QString::fromUtf8(row.right));
        p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
        pages->ApplyRights();
        EXPECT_EQ(p.FormCommand(pages.get(), name), CommandState::Disabled);
        p.SetRights(every);
        pages->ApplyRights();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierBooksPagesProgram, testenv::AllBackends(), testenv::BackendName);

} // namespace
