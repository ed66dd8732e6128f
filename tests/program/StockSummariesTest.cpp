// "入库汇总" and "领料汇总" reached from the main window (成本分析汇总) over stock documents stored in 一号楼 and
// 二号楼: a search without a picked project asks for one, the summary of the period (a document at midnight of
// its first day counted), a material's document lines with returns negative and the net amount in the footer, its
// suppliers, the fees, a double click that opens the document (asking about the direct in-out document behind a
// generated stock-in), the department × category table with its totals, the picker of the places of use, and the
// prints read back.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "QueryFixture.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/QueryTables.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "reports/queries/ResInLibTotalForm.h"
#include "reports/queries/ResOutLibTotalForm.h"
#include "reports/queries/StreamedRows.h"
#include "settlement/SettlementQuery.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "toolkit/SmallDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <functional>
#include <tuple>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::queries;
using platform::TdxTreeList;
using Seed = TestProgram::Seed;

const QString kInTab = QStringLiteral("入库汇总");
const QString kOutTab = QStringLiteral("领料汇总");
const QDate kFirstDay(2026, 4, 1);

struct Doc {
    bool in;
    QString number, proNo;
    int kind, partyA;
    QDateTime date;
    QString resNo;
    double qty, price, discount;
    QString who, department; // supplier (stock-in), receiver and department (issue)
};

// The stock documents the fixture stores, one line each.
const QList<Doc> &SeededDocuments()
{
    static const QList<Doc> docs = [] {
        const QDateTime midnight(kFirstDay, QTime(0, 0)), day2(kFirstDay.addDays(1), QTime(10, 30));
        return QList<Doc>{
            {true, "RK-101", Seed::ProNo, 1, 0, midnight, Seed::Rebar, 10, 4000, 1, Seed::Supplier, {}},
            {true, "ZJ-101_IN", Seed::ProNo, 1, 0, day2, Seed::Cement, 5, 450, 1, Seed::OtherSupplier, {}},
            {true, "TH-101", Seed::ProNo, 2, 0, day2, Seed::Rebar, 2, 4000, 0.9, Seed::Supplier, {}},
            {true, "RK-109", Seed::OtherProNo, 1, 0, day2, Seed::Rebar, 99, 1, 1, Seed::Supplier, {}},
            {true, "RK-100", Seed::ProNo, 1, 0, midnight.addSecs(-1), Seed::Rebar, 7, 1, 1, Seed::Supplier, {}},
            {false, "LL-101", Seed::ProNo, 1, 0, midnight, Seed::Rebar, 4, 4000, 1, Seed::Employee, Seed::Department},
            {false, "LL-102", Seed::ProNo, 1, 1, day2, Seed::Cement, 3, 450, 1, Seed::Employee,
             QStringLiteral("机电班")},
            {false, "FL-101", Seed::ProNo, 2, 0, day2, Seed::Rebar, 1, 4000, 1, Seed::Employee, Seed::Department},
            {false, "LL-109", Seed::OtherProNo, 1, 0, day2, Seed::Rebar, 50, 1, 1, Seed::Employee, Seed::Department},
        };
    }();
    return docs;
}

bool StoreDocuments(TestProgram &app)
{
    purchase::EnsureQueryTables(&app.Workspace());
    db::TIntfDbOp *db = &app.Db();
    const QString none = QStringLiteral("1=0");
    if (!(db::TIoTable::Create<stockin::TInLibTable>(db)->Open(none) &&
          db::TIoTable::Create<stockin::TInLibDetailTable>(db)->Open(none) &&
          db::TIoTable::Create<stockin::TInLibFeeTable>(db)->Open(none) &&
          db::TIoTable::Create<out::TOutLibTable>(db)->Open(none) &&
          db::TIoTable::Create<out::TOutLibDetailTable>(db)->Open(none)))
        return false;
    const QList<Doc> &docs = SeededDocuments();
    for (const Doc &d : docs) {
        const QString header = d.in ? QStringLiteral("tbInLib") : QStringLiteral("tbOutLib");
        const QString key = d.in ? QStringLiteral("INLIBNO") : QStringLiteral("OUTLIBNO");
        const QString date = d.in ? QStringLiteral("INLIBDATE") : QStringLiteral("OUTLIBDATE");
        const QString who = d.in ? QStringLiteral("SUPPLIERSNAME,DEPARTMENT") : QStringLiteral("MATSTAFF,DEPARTMENT");
        if (!db->ExecSQL(QStringLiteral("INSERT INTO %1 (ID,PRONO,%2,%3,KIND,PARTYAMAT,HANDLED,%4) VALUES "
                                        "(?,?,?,?,?,?,?,?,?)")
                             .arg(header, key, date, d.in ? QStringLiteral("SUPPLIERSNAME,REMARK") : who),
                         {db::NewObjectID(), d.proNo, d.number, db::TIntfDbOp::DateTimeParam(d.date), d.kind, d.partyA,
                          Seed::OtherEmployee, d.who, d.department}))
            return false;
        const QString more = d.in ? QStringLiteral(",DISCOUNT") : QStringLiteral(",LOCATION");
        if (!db->ExecSQL(QStringLiteral("INSERT INTO %1Detail (ID,%2,RESID,QUANTITY,PRICE%3) VALUES (?,?,?,?,?,?)")
                             .arg(header, key, more),
                         {db::NewObjectID(), d.number, app.MaterialId(d.resNo), d.qty, d.price,
                          d.in ? QVariant(d.discount) : QVariant(QStringLiteral("三层"))}))
            return false;
    }
    return db->ExecSQL(QStringLiteral("INSERT INTO tbInLibFee (ID,INLIBNO,FEENAME,KIND,UNT,QUANTITY,TOTAL) VALUES "
                                      "(?,?,?,?,?,?,?)"),
                       {db::NewObjectID(), QStringLiteral("RK-101"), QStringLiteral("运输费"), QStringLiteral("运费"),
                        QStringLiteral("车"), 2, 600});
}

class StockSummariesTest : public SeededProgramFixture {
protected:
    StockSummariesTest() : SeededProgramFixture(StoreDocuments) {}

    template <class Form>
    void Pick(Form *form, const char *button)
    {
        app().AnswerProjectPicker(Seed::ProName);
        EXPECT_TRUE(app().Click(form, QString::fromLatin1(button)));
    }
    static void Period(QCheckBox *tick, QDateEdit *from, QDateEdit *to)
    {
        TestProgram::Tick(tick, true);
        TestProgram::PickDate(from, kFirstDay);
        TestProgram::PickDate(to, kFirstDay.addDays(1));
    }
    static void Shot(QWidget *form, const QString &name)
    {
        // with SENVARA_PRINT_SHOTS=<folder> the window is kept there as a picture to be looked at
        if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty()) {
            form->resize(1366, 700);
            form->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
    }
};

TEST_P(StockSummariesTest, TheStockInSummaryListsSumsAndOpensTheDocuments)
{
    auto *form = OpenForm<TResInLibTotalForm>(kInTab);
    ASSERT_NE(form, nullptr);
    // the open project comes preset, as in 汇总报表
    ASSERT_TRUE(app().Workspace().ProjectOpen());
    EXPECT_EQ(form->edtProNo->text(), app().Workspace().CurrentProject()->Name);
    EXPECT_EQ(form->Project()->Number(), app().Workspace().CurrentProject()->ProNo.trimmed());
    // a name typed over it picks no project: the question, nothing read
    TestProgram::TypeInto(form->edtProNo, QStringLiteral("一号"));
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("请选择一个工程进行查询！")));
    EXPECT_EQ(form->tlRecDetail->count(), 0);

    Pick(form, "btnProNo");
    EXPECT_EQ(form->edtProNo->text(), Seed::ProName);
    Period(form->chkTime, form->dtpBeginDate, form->dtpEndDate);
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
    // RK-100 one second before the first day and 二号楼's RK-109 left out; RK-101 at midnight of the first day in
    EXPECT_EQ(ColumnTexts(form->tlRecDetail, imResNo), (QStringList{Seed::Rebar, Seed::Cement}));
    const platform::TdxTreeListNode *rebar = form->tlRecDetail->item(0);
    EXPECT_EQ(rebar->text(imQtyTotal), QStringLiteral("10.000"));
    EXPECT_EQ(rebar->text(imTotal), Shown(40000));
    EXPECT_EQ(rebar->text(imTHQtyTotal), QStringLiteral("2.000"));
    EXPECT_EQ(rebar->text(imTHTotal), Shown(7200));
    EXPECT_EQ(rebar->text(imZKTotal), QStringLiteral("800.00"));
    EXPECT_EQ(form->tlRecDetail->footerText(imTotal), QStringLiteral("42,250"));

    // a typed supplier matches the documents' supplier name whole: a part of it finds nothing
    const struct {
        QString supplier;
        QStringList materials;
    } suppliers[] = {
        {Seed::Supplier, {Seed::Rebar}},
        {Seed::OtherSupplier, {Seed::Cement}},
        {Seed::Supplier.left(2), {}},
        {QString(), {Seed::Rebar, Seed::Cement}},
    };
    for (const auto &c : suppliers) {
        TestProgram::TypeInto(form->edtSupplier, c.supplier);
        ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
        EXPECT_EQ(ColumnTexts(form->tlRecDetail, imResNo), c.materials) << c.supplier.toStdString();
    }

    // a click on the rebar: its lines in every period, the return negative, the net amount below; its suppliers
    ASSERT_TRUE(TestProgram::ClickRow(form->tlRecDetail->view(), Seed::Rebar));
    EXPECT_EQ(ColumnTexts(form->tlRecList, ilRecNo), (QStringList{"RK-100", "RK-101", "TH-101"}));
    EXPECT_EQ(ColumnTexts(form->tlRecList, ilKind), (QStringList{"入库单", "入库单", "退货单"}));
    EXPECT_EQ(form->tlRecList->item(2)->text(ilQty), QStringLiteral("-2.000"));
    EXPECT_EQ(form->tlRecList->item(1)->text(ilDate), kFirstDay.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(form->tlRecList->footerText(ilTotal), QStringLiteral("32,007"));
    EXPECT_EQ(ColumnTexts(form->tlSupplySum, isName), QStringList{Seed::Supplier});

    // the fees of the same documents
    TestProgram::Choose(form->InLibPgc, 1);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    EXPECT_EQ(ColumnTexts(form->tlOtherFee, ifName), QStringList{"运输费"});
    EXPECT_EQ(form->tlOtherFee->item(0)->text(ifPrice), Shown(300));
    ASSERT_TRUE(TestProgram::ClickRow(form->tlOtherFee->view(), QStringLiteral("运输费")));
    EXPECT_EQ(ColumnTexts(form->tlRecList, ilRecNo), QStringList{"RK-101"});
    Shot(form, kInTab);

    // the material page again; a double click on the generated stock-in asks, Yes opens the direct in-out document
    ASSERT_TRUE(StoreDirectInOut(app(), QStringLiteral("ZJ-101"), Seed::ProNo));
    TestProgram::Choose(form->InLibPgc, 0);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    ASSERT_TRUE(TestProgram::ClickRow(form->tlRecDetail->view(), Seed::Cement));
    TestProgram::Choose(form->pgcBottom, 0); // " 供货单据列表 "
    app().Messages().Clear();
    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->RecListView(), QStringLiteral("ZJ-101_IN")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("是否定位到直进直出单？")));
    ExpectShowsDocument(app(), QStringLiteral("直进直出"), QStringLiteral("ZJ-101"));
    // a return never asks and opens in its module
    form = OpenForm<TResInLibTotalForm>(kInTab);
    ASSERT_TRUE(TestProgram::ClickRow(form->tlRecDetail->view(), Seed::Rebar));
    app().Messages().Clear();
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->RecListView(), QStringLiteral("TH-101")));
    EXPECT_FALSE(app().MessageTexts().contains(QStringLiteral("是否定位到直进直出单？")));
    ExpectShowsDocument(app(), QStringLiteral("材料退货"), QStringLiteral("TH-101"));
}

// A material's document list of `lines` lines (many more than its first screen): read from the worker's stream
// into the grid's store, the first screen in when the click returns, every line once the stream has ended, 序号
// counting them all.
template <class Form>
void ExpectLongListComesWhole(Form *form, const QString &material, int lines)
{
    TdxTreeList *list = form->tlRecList;
    ASSERT_TRUE(TestProgram::ClickRow(form->tlRecDetail->view(), material));
    ASSERT_TRUE(list->hasRowStore());
    EXPECT_GE(list->count(), 100); // the first screen
    ASSERT_TRUE(platform::WaitForRows(list));
    EXPECT_FALSE(list->rowsStopped());
    ASSERT_EQ(list->count(), lines);
    const QStringList numbers = ColumnTexts(list, 0);
    for (int i : {0, 1, lines / 2, lines - 1})
        EXPECT_EQ(numbers.value(i), QString::number(i + 1)) << i;
}

// The material grid sorted by a header, then a material clicked: 序号 counts the rows in their new order and the
// click lists that material's lines (the row's material, not the one at its old position or none at all).
template <class Form>
void ExpectSortedClickListsTheMaterial(Form *form, int resNoColumn, int seqColumn, int recNoColumn,
                                       const QStringList &rebarLines)
{
    TdxTreeList *grid = form->tlRecDetail;
    ASSERT_EQ(ColumnTexts(grid, resNoColumn), (QStringList{Seed::Rebar, Seed::Cement}));
    auto *view = grid->view();
    for (int click = 0; click < 2 && ColumnTexts(grid, resNoColumn).first() != Seed::Cement; ++click)
        ASSERT_TRUE(ClickHeader(view, resNoColumn));
    ASSERT_EQ(ColumnTexts(grid, resNoColumn), (QStringList{Seed::Cement, Seed::Rebar}));
    EXPECT_EQ(ColumnTexts(grid, seqColumn), (QStringList{"1", "2"}));
    ASSERT_TRUE(TestProgram::ClickRow(view, Seed::Rebar));
    EXPECT_EQ(ColumnTexts(form->tlRecList, recNoColumn), rebarLines);
}

TEST_P(StockSummariesTest, ASortedMaterialGridStillListsTheClickedMaterial)
{
    auto *in = OpenForm<TResInLibTotalForm>(kInTab);
    ASSERT_NE(in, nullptr);
    Pick(in, "btnProNo");
    ASSERT_TRUE(app().Click(in, QStringLiteral("btnSearch")));
    ExpectSortedClickListsTheMaterial(in, imResNo, imSeq, ilRecNo, {"RK-100", "RK-101", "TH-101"});

    auto *out = OpenForm<TResOutLibTotalForm>(kOutTab);
    ASSERT_NE(out, nullptr);
    Pick(out, "btnProNo");
    ASSERT_TRUE(app().Click(out, QStringLiteral("btnSearch")));
    ExpectSortedClickListsTheMaterial(out, omResNo, omSeq, olRecNo, {"LL-101", "FL-101"});
}

// The lists under the summaries act on the row clicked after a sort by a header: a document line double-clicked
// opens that document, a fee clicked lists the documents of that fee.
TEST_P(StockSummariesTest, SortedListsActOnTheRowClicked)
{
    // a second fee, on the return, so that a sort of the fees moves them
    ASSERT_TRUE(app().Db().ExecSQL(
        QStringLiteral("INSERT INTO tbInLibFee (ID,INLIBNO,FEENAME,KIND,UNT,QUANTITY,TOTAL) VALUES (?,?,?,?,?,?,?)"),
        {db::NewObjectID(), QStringLiteral("TH-101"), QStringLiteral("装卸费"), QStringLiteral("其他费用"),
         QStringLiteral("次"), 1, 80}));
    const struct Case {
        bool in;
        int column;
        const char *docNo, *tab;
    } cases[] = {
        {true, ilRecNo, "RK-101", "材料入库"},  {true, ilTotal, "TH-101", "材料退货"},
        {true, ilQty, "RK-100", "材料入库"},    {false, olRecNo, "LL-101", "领料出库"},
        {false, olTotal, "FL-101", "返料归库"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docNo);
        TdxTreeList *list = nullptr;
        platform::TdxTreeListView *view = nullptr;
        if (c.in) {
            auto *form = OpenForm<TResInLibTotalForm>(kInTab);
            ASSERT_NE(form, nullptr);
            TestProgram::Choose(form->InLibPgc, 0);
            Pick(form, "btnProNo");
            ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
            ASSERT_TRUE(TestProgram::ClickRow(form->tlRecDetail->view(), Seed::Rebar));
            TestProgram::Choose(form->pgcBottom, 0);
            list = form->tlRecList;
            view = form->RecListView();
        } else {
            auto *form = OpenForm<TResOutLibTotalForm>(kOutTab);
            ASSERT_NE(form, nullptr);
            Pick(form, "btnProNo");
            ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
            ASSERT_TRUE(TestProgram::ClickRow(form->tlRecDetail->view(), Seed::Rebar));
            list = form->tlRecList;
            view = form->RecListView();
        }
        // sorted one way or the other, so that the rows move
        const int numbers = c.in ? int(ilRecNo) : int(olRecNo);
        const QStringList before = ColumnTexts(list, numbers);
        for (int click = 0; click < 2 && ColumnTexts(list, numbers) == before; ++click)
            ASSERT_TRUE(ClickHeader(view, c.column));
        EXPECT_EQ(list->sortedColumn(), c.column);
        QStringList after = ColumnTexts(list, numbers);
        EXPECT_NE(after, before);
        after.sort();
        QStringList sortedBefore = before;
        sortedBefore.sort();
        EXPECT_EQ(after, sortedBefore);
        app().Messages().Clear();
        ASSERT_TRUE(TestProgram::DoubleClickRow(view, QString::fromUtf8(c.docNo)));
        ExpectShowsDocument(app(), QString::fromUtf8(c.tab), QString::fromUtf8(c.docNo));
    }

    // the fees sorted by name either way: the fee clicked lists its own document
    auto *form = OpenForm<TResInLibTotalForm>(kInTab);
    ASSERT_NE(form, nullptr);
    Pick(form, "btnProNo");
    TestProgram::Choose(form->InLibPgc, 1);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    ASSERT_EQ(form->tlOtherFee->count(), 2);
    for (int clicks = 1; clicks <= 2; ++clicks) {
        SCOPED_TRACE(clicks);
        ASSERT_TRUE(ClickHeader(form->tlOtherFee->view(), ifName));
        EXPECT_EQ(form->tlOtherFee->sortedColumn(), int(ifName));
        for (const auto &[fee, docNo] : {std::pair{"运输费", "RK-101"}, std::pair{"装卸费", "TH-101"}}) {
            ASSERT_TRUE(TestProgram::ClickRow(form->tlOtherFee->view(), QString::fromUtf8(fee)));
            EXPECT_EQ(ColumnTexts(form->tlRecList, ilRecNo), QStringList{QString::fromUtf8(docNo)}) << fee;
        }
    }
}

TEST_P(StockSummariesTest, ALongDocumentListComesWholeFromItsStreamAndStops)
{
    db::TIntfDbOp &db = app().Db();
    // n more lines of a document, copies of its seeded rebar line, their ids "+", `prefix` and a number
    const auto addLines = [&db](const char *lines, const char *key, const char *number, const char *prefix, int n) {
        return AddNumberedRows(
            db, n,
            {QStringLiteral("%1 (ID,%2,RESID,QUANTITY,PRICE)").arg(QLatin1String(lines), QLatin1String(key)),
             QStringLiteral("'+%1' || CAST(N AS VARCHAR(12)),R.%2,R.RESID,R.QUANTITY,R.PRICE")
                 .arg(QLatin1String(prefix), QLatin1String(key)),
             QStringLiteral("SELECT * FROM %1 WHERE %2=? AND ID NOT LIKE '+%'")
                 .arg(QLatin1String(lines), QLatin1String(key)),
             {}},
            {QString::fromLatin1(number)});
    };
    constexpr int kMore = 3000;
    // "停止" while the rest comes needs many more lines than the reader takes ahead of the window
    constexpr int kMany = 99999;
    // a material's list: whole, then, with many more lines, stopped while it streams (what was shown stays)
    const auto expectWholeThenStops = [&](auto *form, const char *lines, const char *key, const char *number,
                                          int seeded) {
        Pick(form, "btnProNo");
        ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
        ExpectLongListComesWhole(form, Seed::Rebar, seeded + kMore);

        ASSERT_TRUE(addLines(lines, key, number, "S", kMany));
        // the user looks at the list's page, which shows the list's count and "停止"
        for (QWidget *page = app().ViewOf(form->tlRecList); page; page = page->parentWidget()) {
            QWidget *stack = page->parentWidget();
            auto *pages = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr);
            if (pages && pages->indexOf(page) >= 0) {
                TestProgram::Choose(pages, page);
                break;
            }
        }
        // the material, clicked above, listed again: "停止" right after the click's work returns, before the window
        // turns to the rest (a click of the fixture goes on to deliver every event, the rest of a quick read too)
        const int kept = StopWhileStreaming(
            app(), [&] { form->MaterialClicked(); }, form->tlRecList, form->btnSearch, 0);
        EXPECT_GE(kept, 100);
        EXPECT_LT(kept, seeded + kMore + kMany);
    };
    ASSERT_TRUE(addLines("tbInLibDetail", "INLIBNO", "RK-101", "M", kMore));
    ASSERT_TRUE(addLines("tbOutLibDetail", "OUTLIBNO", "LL-101", "M", kMore));

    auto *in = OpenForm<TResInLibTotalForm>(kInTab);
    ASSERT_NE(in, nullptr);
    expectWholeThenStops(in, "tbInLibDetail", "INLIBNO", "RK-101", 3);

    auto *out = OpenForm<TResOutLibTotalForm>(kOutTab);
    ASSERT_NE(out, nullptr);
    expectWholeThenStops(out, "tbOutLibDetail", "OUTLIBNO", "LL-101", 2);
}

TEST_P(StockSummariesTest, TheIssueSummaryAndTheDepartmentCategoryTable)
{
    auto *form = OpenForm<TResOutLibTotalForm>(kOutTab);
    ASSERT_NE(form, nullptr);
    Pick(form, "btnProNo");
    Period(form->MainPanel().ticked, form->MainPanel().begin, form->MainPanel().end);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    EXPECT_EQ(ColumnTexts(form->tlRecDetail, omResNo), (QStringList{Seed::Rebar, Seed::Cement}));
    EXPECT_EQ(form->tlRecDetail->item(0)->text(omQtyTotal), QStringLiteral("4.000"));
    EXPECT_EQ(form->tlRecDetail->item(0)->text(omFLQtyTotal), QStringLiteral("1.000"));
    EXPECT_EQ(form->tlRecDetail->item(1)->text(omJGQty), QStringLiteral("3.000"));
    EXPECT_EQ(form->tlRecDetail->item(1)->text(omQty), QStringLiteral("0.000"));
    ASSERT_TRUE(TestProgram::ClickRow(form->tlRecDetail->view(), Seed::Rebar));
    EXPECT_EQ(ColumnTexts(form->tlRecList, olRecNo), (QStringList{"LL-101", "FL-101"}));
    EXPECT_EQ(form->tlRecList->item(1)->text(olTotal), Shown(-4000));
    EXPECT_EQ(form->tlRecList->footerText(olTotal), QStringLiteral("12,000"));
    app().Messages().Clear();
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->RecListView(), QStringLiteral("LL-101")));
    ExpectShowsDocument(app(), QStringLiteral("领料出库"), QStringLiteral("LL-101"));

    // the table of departments and categories: the sheet's own project, picked there; the other sheets' untouched
    form = OpenForm<TResOutLibTotalForm>(kOutTab);
    // every sheet comes with the open project; a name typed over a sheet's box picks none
    for (settlement::TPickedBox *box : {form->Project(), form->TypeProject(), form->SiteProject()})
        EXPECT_EQ(box->Number(), app().Workspace().CurrentProject()->ProNo.trimmed());
    ASSERT_TRUE(TestProgram::Choose(form->pgcMain, 2));
    TestProgram::TypeInto(form->SiteProject()->Edit(), QString());
    ASSERT_TRUE(TestProgram::Choose(form->pgcMain, 1));
    TestProgram::TypeInto(form->TypeProject()->Edit(), QStringLiteral("一号"));
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnResTypeSearch")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("请选择一个工程进行查询！")));
    Pick(form, "btnResTypeProNo");
    EXPECT_TRUE(form->SiteProject()->Number().isEmpty());
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnResTypeSearch")));
    TdxTreeList *types = form->tlResType;
    QStringList captions;
    for (int c = 0; c < types->columnCount(); ++c)
        captions << types->column(c)->caption();
    // the categories as their rows first come (工程部's steel before 机电班's cement), not in name order
    EXPECT_EQ(captions,
              (QStringList{"序号", "班组名称", "钢材-数量", "钢材-金额", "水泥-数量", "水泥-金额", "合计-金额"}));
    EXPECT_EQ(ColumnTexts(types, otDepartment), (QStringList{Seed::Department, "机电班"}));
    // 工程部: issued 4 rebar and got 1 back; no cement, so its cement cells stay empty
    EXPECT_EQ(types->item(0)->text(2), QStringLiteral("3.00"));
    EXPECT_EQ(types->item(0)->text(3), QStringLiteral("12000.00"));
    EXPECT_TRUE(types->item(0)->text(4).isEmpty());
    EXPECT_EQ(types->item(1)->text(6), QStringLiteral("1350.00"));
    EXPECT_EQ(types->footerText(6), QStringLiteral("13,350"));
    EXPECT_EQ(types->footerText(3), QStringLiteral("12,000"));
    Shot(form, QStringLiteral("领料分类汇总"));
    // a category given whole: the columns of the others go
    TestProgram::TypeInto(form->edtResType1, QStringLiteral("水泥"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnResTypeSearch")));
    EXPECT_EQ(types->columnCount(), 5);
    EXPECT_EQ(ColumnTexts(types, otDepartment), QStringList{"机电班"});

    // the places of use: the picker needs the sheet's own project, then offers the places of its documents
    TestProgram::Choose(form->pgcMain, 2);
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSiteSite")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("请先选择一个工程！")));
    Pick(form, "btnSiteProNo");
    QStringList offered;
    app().AnswerNext<toolkit::TChoiceForm>([&offered](toolkit::TChoiceForm &f) {
        for (int i = 0; i < f.tlValueList->count(); ++i)
            offered << f.tlValueList->item(i)->text();
        TestProgram::Choose(f.tlValueList, 0);
        f.btnOKClick();
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSiteSite")));
    EXPECT_EQ(offered, QStringList{"三层"});
    EXPECT_EQ(form->SitePanel().site->text(), QStringLiteral("三层"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSiteSearch")));
    EXPECT_EQ(ColumnTexts(form->tlSiteSum, osSite), (QStringList{"三层", "三层"}));
    TestProgram::Choose(form->pgcMain, 0);
    Shot(form, kOutTab);
}

// What the lines of one material add up to among the documents the fixture stored in 一号楼 that a case keeps:
// quantity and amount of the plain documents (KIND 1) and of the returns (KIND 2), bought and owner-supplied apart;
// the bought returns' amount after their discount and what the discount gave up beside.
struct TKindSums {
    double qty[2][2] = {}, amount[2][2] = {}; // [return][owner-supplied]
    double discounted = 0, discountGap = 0;
};

QMap<QString, TKindSums> SumSeeded(bool in, const std::function<bool(const Doc &)> &keep)
{
    QMap<QString, TKindSums> sums; // by material number, the grids' order
    for (const Doc &d : SeededDocuments()) {
        if (d.in != in || d.proNo != Seed::ProNo || !keep(d))
            continue;
        TKindSums &s = sums[d.resNo];
        const int r = d.kind == 2, o = d.partyA == 1;
        s.qty[r][o] += d.qty;
        s.amount[r][o] += d.qty * d.price;
        if (r && !o) {
            s.discounted += d.qty * d.price * d.discount;
            s.discountGap += d.qty * d.price * (1 - d.discount);
        }
    }
    return sums;
}

// The grid has one row per material of the sums, in material order, each showing the figures expected of it.
void ExpectFigures(TdxTreeList *grid, int resNoColumn, const QMap<QString, TKindSums> &sums,
                   const std::function<QList<std::pair<int, double>>(const TKindSums &)> &figures)
{
    ASSERT_EQ(ColumnTexts(grid, resNoColumn), sums.keys());
    for (int row = 0; row < grid->count(); ++row)
        for (const auto &[column, value] : figures(sums.value(grid->item(row)->text(resNoColumn))))
            EXPECT_NEAR(grid->item(row)->value(column).toDouble(), value, 1e-6)
                << grid->item(row)->text(resNoColumn).toStdString() << " column " << column;
}

const QString kRebarName = QStringLiteral("螺纹钢"), kCementName = QStringLiteral("水泥");

// The conditions typed or chosen in the windows narrow the summaries as they say, every figure against the sums of
// the stored documents the case keeps: 单据类型, 经办人 / 领料人 / 部门 (whole), 备注 (a line's, whole), the
// material's name and category (a part), and the place-of-use sheet counting the bought lines with 甲供 beside.
TEST_P(StockSummariesTest, TheConditionsOfEachSheetNarrowItsFigures)
{
    const auto any = [](const Doc &) { return true; };
    const auto none = [](const Doc &) { return false; };
    const auto rebar = [](const Doc &d) { return d.resNo == Seed::Rebar; };
    const auto cement = [](const Doc &d) { return d.resNo == Seed::Cement; };
    const auto plain = [](const Doc &d) { return d.kind == 1; };
    const auto returned = [](const Doc &d) { return d.kind == 2; };

    // 入库汇总
    auto *in = OpenForm<TResInLibTotalForm>(kInTab);
    ASSERT_NE(in, nullptr);
    Pick(in, "btnProNo");
    struct InCase {
        const char *name;
        QString kind, handled, resName, resType;
        std::function<bool(const Doc &)> keep;
    };
    const QList<InCase> inCases = {
        {"no condition", {}, {}, {}, {}, any},
        {"入库", QStringLiteral("入库"), {}, {}, {}, plain},
        {"退货", QStringLiteral("退货"), {}, {}, {}, returned},
        {"the handler whole", {}, Seed::OtherEmployee, {}, {}, any},
        {"a part of the handler", {}, Seed::OtherEmployee.left(1), {}, {}, none},
        {"a part of the name", {}, {}, kRebarName.mid(1), {}, rebar},
        {"a part of the category", {}, {}, {}, QStringLiteral("水"), cement},
        {"退货 of the cement", QStringLiteral("退货"), {}, kCementName, {}, none},
    };
    for (const InCase &c : inCases) {
        SCOPED_TRACE(c.name);
        TestProgram::Choose(in->cbbRecKind, c.kind);
        TestProgram::TypeInto(in->edtHandled, c.handled);
        TestProgram::TypeInto(in->edtResName, c.resName);
        TestProgram::TypeInto(in->edtResType, c.resType);
        ASSERT_TRUE(app().Click(in, QStringLiteral("btnSearch")));
        ExpectFigures(in->tlRecDetail, imResNo, SumSeeded(true, c.keep), [](const TKindSums &s) {
            return QList<std::pair<int, double>>{
                {imQty, s.qty[0][0]},
                {imJGQty, s.qty[0][1]},
                {imQtyTotal, s.qty[0][0] + s.qty[0][1]},
                {imTotal, s.amount[0][0] + s.amount[0][1]},
                {imTHQty, s.qty[1][0]},
                {imTHJGQty, s.qty[1][1]},
                {imTHQtyTotal, s.qty[1][0] + s.qty[1][1]},
                {imTHTotal, s.discounted + s.amount[1][1]},
                {imZKTotal, s.discountGap},
            };
        });
    }

    // 领料汇总: a line's remark to look for
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbOutLibDetail SET REMARK=? WHERE OUTLIBNO=?"),
                                   {QStringLiteral("FL1"), QStringLiteral("FL-101")}));
    auto *out = OpenForm<TResOutLibTotalForm>(kOutTab);
    ASSERT_NE(out, nullptr);
    Pick(out, "btnProNo");
    struct OutCase {
        const char *name;
        QString kind, staff, department, remark, resName;
        std::function<bool(const Doc &)> keep;
    };
    const QList<OutCase> outCases = {
        {"no condition", {}, {}, {}, {}, {}, any},
        {"领料", QStringLiteral("领料"), {}, {}, {}, {}, plain},
        {"返料", QStringLiteral("返料"), {}, {}, {}, {}, returned},
        {"the receiver whole", {}, Seed::Employee, {}, {}, {}, any},
        {"a part of the receiver", {}, Seed::Employee.left(1), {}, {}, {}, none},
        {"the department",
         {},
         {},
         QStringLiteral("机电班"),
         {},
         {},
         [](const Doc &d) { return d.department == QStringLiteral("机电班"); }},
        {"a part of the department", {}, {}, QStringLiteral("机电"), {}, {}, none},
        {"a line's remark",
         {},
         {},
         {},
         QStringLiteral("FL1"),
         {},
         [](const Doc &d) { return d.number == QStringLiteral("FL-101"); }},
        {"a part of a line's remark", {}, {}, {}, QStringLiteral("FL"), {}, none},
        {"领料 of the rebar",
         QStringLiteral("领料"),
         {},
         {},
         {},
         kRebarName,
         [](const Doc &d) { return d.kind == 1 && d.resNo == Seed::Rebar; }},
    };
    for (const OutCase &c : outCases) {
        SCOPED_TRACE(c.name);
        TestProgram::Choose(out->cbbRecKind, c.kind);
        TestProgram::TypeInto(out->MainPanel().staff, c.staff);
        TestProgram::TypeInto(out->MainPanel().department, c.department);
        TestProgram::TypeInto(out->edtRemark, c.remark);
        TestProgram::TypeInto(out->MainPanel().resName, c.resName);
        ASSERT_TRUE(app().Click(out, QStringLiteral("btnSearch")));
        ExpectFigures(out->tlRecDetail, omResNo, SumSeeded(false, c.keep), [](const TKindSums &s) {
            return QList<std::pair<int, double>>{
                {omQty, s.qty[0][0]},
                {omJGQty, s.qty[0][1]},
                {omQtyTotal, s.qty[0][0] + s.qty[0][1]},
                {omTotal, s.amount[0][0] + s.amount[0][1]},
                {omFLQty, s.qty[1][0]},
                {omFLJGQty, s.qty[1][1]},
                {omFLQtyTotal, s.qty[1][0] + s.qty[1][1]},
                {omFLTotal, s.amount[1][0] + s.amount[1][1]},
            };
        });
    }

    // the place-of-use sheet (every line at 三层): its figures count the bought lines, 甲供 added in 总数
    TestProgram::Choose(out->pgcMain, 2);
    Pick(out, "btnSiteProNo");
    TIssuePanel &site = out->SitePanel();
    struct SiteCase {
        const char *name;
        QString department, place, resType;
        std::function<bool(const Doc &)> keep;
    };
    const QList<SiteCase> siteCases = {
        {"no condition", {}, {}, {}, any},
        {"the department", Seed::Department, {}, {}, [](const Doc &d) { return d.department == Seed::Department; }},
        {"the place whole", {}, QStringLiteral("三层"), {}, any},
        {"a part of the place", {}, QStringLiteral("三"), {}, none},
        {"a part of the category", {}, {}, QStringLiteral("钢"), rebar},
    };
    for (const SiteCase &c : siteCases) {
        SCOPED_TRACE(c.name);
        TestProgram::TypeInto(site.department, c.department);
        TestProgram::TypeInto(site.site, c.place);
        TestProgram::TypeInto(site.resType, c.resType);
        ASSERT_TRUE(app().Click(out, QStringLiteral("btnSiteSearch")));
        ExpectFigures(out->tlSiteSum, osResNo, SumSeeded(false, c.keep), [](const TKindSums &s) {
            return QList<std::pair<int, double>>{
                {osQty, s.qty[0][0]},
                {osJGQty, s.qty[0][1]},
                {osQtyTotal, s.qty[0][0] + s.qty[0][1]},
                {osTotal, s.amount[0][0]},
                {osFLQty, s.qty[1][0]},
                {osFLJGQty, s.qty[1][1]},
                {osFLQtyTotal, s.qty[1][0] + s.qty[1][1]},
                {osFLTotal, s.amount[1][0]},
            };
        });
    }

    // 二号楼 picked on the place-of-use sheet: that sheet sums 二号楼's issue, "领料汇总" still sums 一号楼
    for (QLineEdit *box : {site.department, site.site, site.resType})
        box->clear();
    app().AnswerProjectPicker(Seed::OtherProName);
    ASSERT_TRUE(app().Click(out, QStringLiteral("btnSiteProNo")));
    ASSERT_TRUE(app().Click(out, QStringLiteral("btnSiteSearch")));
    ASSERT_EQ(ColumnTexts(out->tlSiteSum, osResNo), QStringList{Seed::Rebar});
    EXPECT_DOUBLE_EQ(out->tlSiteSum->item(0)->value(osQty).toDouble(), 50);
    TestProgram::Choose(out->pgcMain, 0);
    TestProgram::Choose(out->cbbRecKind, 0);
    for (QLineEdit *box :
         {out->MainPanel().staff, out->MainPanel().department, out->edtRemark, out->MainPanel().resName})
        box->clear();
    ASSERT_TRUE(app().Click(out, QStringLiteral("btnSearch")));
    EXPECT_EQ(out->MainPanel().project->Edit()->text(), Seed::ProName);
    ExpectFigures(out->tlRecDetail, omResNo, SumSeeded(false, any), [](const TKindSums &s) {
        return QList<std::pair<int, double>>{{omQtyTotal, s.qty[0][0] + s.qty[0][1]}, {omFLQtyTotal, s.qty[1][0]}};
    });
}

// A project picked and deleted afterwards: each search, and the picker of the places of use, says so in the
// windows' words and reads nothing (never every project of the tree, as an unknown project would give).
TEST_P(StockSummariesTest, AProjectDeletedAfterItsPickIsNamedNotWidened)
{
    auto *in = OpenForm<TResInLibTotalForm>(kInTab);
    ASSERT_NE(in, nullptr);
    Pick(in, "btnProNo");
    auto *out = OpenForm<TResOutLibTotalForm>(kOutTab);
    ASSERT_NE(out, nullptr);
    for (const char *button : {"btnProNo", "btnResTypeProNo", "btnSiteProNo"})
        Pick(out, button);
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET DISABLE=1 WHERE PRONO=?"), {Seed::ProNo}));

    const QString lost = QStringLiteral("所选工程不存在或已删除，请重新选择工程！");
    const struct Case {
        bool in;
        int page;
        const char *button;
        TdxTreeList *grid;
    } cases[] = {
        {true, 0, "btnSearch", in->tlRecDetail},     {true, 1, "btnSearch", in->tlOtherFee},
        {false, 0, "btnSearch", out->tlRecDetail},   {false, 1, "btnResTypeSearch", out->tlResType},
        {false, 2, "btnSiteSearch", out->tlSiteSum}, {false, 2, "btnSiteSite", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button + std::string(" ") + std::to_string(c.page));
        QWidget *form = c.in ? static_cast<QWidget *>(OpenForm<TResInLibTotalForm>(kInTab))
                             : static_cast<QWidget *>(OpenForm<TResOutLibTotalForm>(kOutTab));
        ASSERT_NE(form, nullptr);
        TestProgram::Choose((c.in ? in->InLibPgc : out->pgcMain), c.page);
        app().Messages().Clear();
        ASSERT_TRUE(app().Click(form, QString::fromLatin1(c.button)));
        EXPECT_EQ(app().MessageTexts(), QStringList{lost});
        if (c.grid) {
            EXPECT_EQ(c.grid->count(), 0);
        }
    }
}

// 打印: the material grid on its template with the conditions in its head; what the window sends is what the
// table of print names declares.
TEST_P(StockSummariesTest, ThePrintsShowTheConditionsAndEveryMaterial)
{
    auto *in = OpenForm<TResInLibTotalForm>(kInTab);
    ASSERT_NE(in, nullptr);
    Pick(in, "btnProNo");
    ASSERT_TRUE(app().Click(in, QStringLiteral("btnSearch")));
    auto *out = OpenForm<TResOutLibTotalForm>(kOutTab);
    ASSERT_NE(out, nullptr);
    Pick(out, "btnProNo");
    ASSERT_TRUE(app().Click(out, QStringLiteral("btnSearch")));
    const QList<reports::TPrintSource> sources = reports::PrintSources();
    for (const auto &[form, code, tab, figure] : QList<std::tuple<QWidget *, int, QString, QString>>{
             {in, kInLibTotalPrintCode, kInTab, QStringLiteral("40,007.00")},
             {out, kOutLibTotalPrintCode, kOutTab, QStringLiteral("16,000.00")}}) {
        ASSERT_NE(app().OpenTab<QWidget>(tab), nullptr);
        const PrintedPages printed = app().Print(form, QStringLiteral("打印"));
        ASSERT_TRUE(printed.printed) << code;
        EXPECT_TRUE(printed.templateFile.endsWith(tab + QStringLiteral(".xml"))) << printed.templateFile.toStdString();
        if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty())
            QFile::copy(printed.pdf, QDir(folder).filePath(tab + QStringLiteral(".pdf")));
        for (const QString &s : {Seed::ProName, QStringLiteral("螺纹钢"), QStringLiteral("水泥"), figure})
            EXPECT_TRUE(printed.text.contains(s)) << code << " " << s.toStdString() << "\n"
                                                  << printed.text.toStdString();
        EXPECT_FALSE(printed.text.contains(QStringLiteral("ResID")));
        auto *data = dynamic_cast<reports::TRptDataForm *>(app().Builder().ReportPrinter());
        ASSERT_NE(data, nullptr);
        const auto declared = std::find_if(sources.begin(), sources.end(),
                                           [code](const reports::TPrintSource &s) { return s.code == code; });
        ASSERT_NE(declared, sources.end());
        EXPECT_EQ(data->RecQuery().FieldNames(), declared->master);
        EXPECT_EQ(data->RecDetailQuery().FieldNames(), declared->detail);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StockSummariesTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
