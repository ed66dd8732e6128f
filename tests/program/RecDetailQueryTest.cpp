// "单据明细查询" reached from the main window (应用管理 → 单据明细查询) over stock documents stored in 一号楼 and
// 二号楼: a search without a condition asks for one, the picked project, exact and fuzzy texts, the footer sums,
// the batch column for the holders of its right only, a double click that opens the document in its module (and
// asks about the direct in-out document behind a generated stock-in), the print read back, a long result that
// streams in and can be cancelled, and the stock analysis of a purchase plan handing a cell to the window.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "QueryFixture.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"
#include "purchase/QueryTables.h"
#include "purchase/StockAnalysis.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "reports/queries/RecDetailQueryForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

namespace testenv {
namespace recdetailquerytest {

using namespace senvara;
using namespace senvara::queries;
using platform::TdxTreeList;
using Seed = TestProgram::Seed;

const QString kTab = QStringLiteral("单据明细查询");
const QString kAsk = QStringLiteral("是否定位到直进直出单？");

// One stock document of one line.
struct Doc {
    const char *header, *lines, *key;
    QString number, proNo;
    int kind;
    QDate date;
    QString resNo;
    double qty, price;
    QString libNo;
    QList<std::pair<QString, QVariant>> more;
};

bool StoreDocuments(TestProgram &app)
{
    purchase::EnsureQueryTables(&app.Workspace());
    db::TIntfDbOp *db = &app.Db();
    const QString none = QStringLiteral("1=0");
    if (!(db::TIoTable::Create<stockin::TInLibTable>(db)->Open(none) &&
          db::TIoTable::Create<stockin::TInLibDetailTable>(db)->Open(none) &&
          db::TIoTable::Create<out::TOutLibTable>(db)->Open(none) &&
          db::TIoTable::Create<out::TOutLibDetailTable>(db)->Open(none)))
        return false;
    const QString supplier = QStringLiteral("SUPPLIERSNAME");
    const QList<Doc> docs = {
        {"tbInLib",
         "tbInLibDetail",
         "INLIBNO",
         "RK-001",
         Seed::ProNo,
         1,
         QDate(2026, 3, 10),
         Seed::Rebar,
         10,
         4000,
         Seed::Depot,
         {{supplier, Seed::Supplier}, {QStringLiteral("SUPPLIERSID"), app.SupplierId(Seed::Supplier)}}},
        // the stock-in half of a direct in-out document
        {"tbInLib",
         "tbInLibDetail",
         "INLIBNO",
         "ZJ-001_IN",
         Seed::ProNo,
         1,
         QDate(2026, 3, 11),
         Seed::Cement,
         5,
         450,
         Seed::Depot,
         {{supplier, QStringLiteral("江南水泥厂")}}},
        {"tbOutLib",
         "tbOutLibDetail",
         "OUTLIBNO",
         "LL-001",
         Seed::ProNo,
         1,
         QDate(2026, 3, 12),
         Seed::Rebar,
         4,
         4000,
         Seed::Depot,
         {{QStringLiteral("MATSTAFF"), QStringLiteral("王五")}}},
        {"tbInLib",
         "tbInLibDetail",
         "INLIBNO",
         "RK-009",
         Seed::OtherProNo,
         1,
         QDate(2026, 3, 10),
         Seed::Rebar,
         99,
         1,
         Seed::OtherDepot,
         {}},
    };
    for (const Doc &d : docs) {
        const QString date =
            d.header == QLatin1String("tbInLib") ? QStringLiteral("INLIBDATE") : QStringLiteral("OUTLIBDATE");
        QStringList names{QStringLiteral("ID"),   QStringLiteral("PRONO"),    QLatin1String(d.key), date,
                          QStringLiteral("KIND"), QStringLiteral("PARTYAMAT")};
        QVariantList values{db::NewObjectID(),
                            d.proNo,
                            d.number,
                            db::TIntfDbOp::DateTimeParam(QDateTime(d.date, QTime(9, 0))),
                            d.kind,
                            0};
        for (const auto &[name, value] : d.more) {
            names << name;
            values << value;
        }
        const QString marks = QStringList(names.size(), QStringLiteral("?")).join(',');
        if (!db->ExecSQL(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QLatin1String(d.header), names.join(','), marks),
                values) ||
            !db->ExecSQL(QStringLiteral("INSERT INTO %1 (ID,%2,RESID,QUANTITY,PRICE,LIBNO,BATCHNO) VALUES "
                                        "(?,?,?,?,?,?,?)")
                             .arg(QLatin1String(d.lines), QLatin1String(d.key)),
                         {db::NewObjectID(), d.number, app.MaterialId(d.resNo), d.qty, d.price, d.libNo,
                          QString(QStringLiteral("PC-") + d.number)}))
            return false;
    }
    return true;
}

class RecDetailQueryTest : public SeededProgramFixture {
protected:
    RecDetailQueryTest() : SeededProgramFixture(StoreDocuments) {}

    // The tab opened from the main window with 一号楼 picked.
    TRecDetailQueryForm *OpenWithProject()
    {
        auto *form = OpenForm<TRecDetailQueryForm>(kTab);
        if (!form)
            return nullptr;
        app().AnswerProjectPicker(Seed::ProName);
        EXPECT_TRUE(app().Click(form, QStringLiteral("btnGetProject")));
        EXPECT_EQ(form->edtProName->text(), Seed::ProName);
        return form;
    }
    QStringList Numbers(TRecDetailQueryForm *form)
    {
        QStringList numbers = ColumnTexts(form->tlMatInfo, rcRecNo);
        numbers.sort();
        return numbers;
    }
};

TEST_P(RecDetailQueryTest, ASearchNeedsAConditionThePickedProjectLimitsIt)
{
    auto *form = OpenForm<TRecDetailQueryForm>(kTab);
    ASSERT_NE(form, nullptr);
    // nothing given: a question for a condition instead of every line of every project
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("请输入查询条件或勾选时间过滤！")));
    EXPECT_EQ(form->tlMatInfo->count(), 0);
    // the period alone is a condition: both projects
    form->ckbDate->setChecked(true);
    form->dtpBeginDate->setDate(QDate(2026, 3, 1));
    form->dtpEndDate->setDate(QDate(2026, 3, 10));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), (QStringList{"RK-001", "RK-009"}));
    form->ckbDate->setChecked(false);

    form = OpenWithProject();
    ASSERT_NE(form, nullptr);
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
    EXPECT_EQ(Numbers(form), (QStringList{"LL-001", "RK-001", "ZJ-001_IN"}));
    EXPECT_EQ(form->tlMatInfo->footerText(rcQty), QStringLiteral("19.000"));
    EXPECT_EQ(form->tlMatInfo->footerText(rcTotal), QStringLiteral("58250.000")); // 40000 + 2250 + 16000
    EXPECT_EQ(ColumnTexts(form->tlMatInfo, rcSeq), (QStringList{"1", "2", "3"}));

    // 模糊查询 ticked: a part of the number; unticked: the whole number only; a typed "%" is a percent sign
    TestProgram::TypeInto(form->edtRecNo, QStringLiteral("RK"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), QStringList{"RK-001"});
    form->ckbLike->setChecked(false);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlMatInfo->count(), 0);
    form->ckbLike->setChecked(true);
    TestProgram::TypeInto(form->edtRecNo, QStringLiteral("%"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlMatInfo->count(), 0);
    form->edtRecNo->clear();
    // a receiver: the issue only
    TestProgram::TypeInto(form->edtMatStaff, QStringLiteral("王五"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), QStringList{"LL-001"});
    form->edtMatStaff->clear();

    // the project's name typed over keeps the picked project in force, with or without another condition;
    // the project box emptied drops it
    TestProgram::TypeInto(form->edtProName, QStringLiteral("一号"));
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
    EXPECT_EQ(Numbers(form), (QStringList{"LL-001", "RK-001", "ZJ-001_IN"}));
    TestProgram::TypeInto(form->edtRecNo, QStringLiteral("RK"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), QStringList{"RK-001"});
    form->edtProName->clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), (QStringList{"RK-001", "RK-009"}));
    form->edtRecNo->clear();
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("请输入查询条件或勾选时间过滤！")));
    // with SENVARA_PRINT_SHOTS=<folder> the window is kept there as a picture to be looked at
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty()) {
        form = OpenWithProject();
        app().Click(form, QStringLiteral("查询"));
        form->resize(1366, 700);
        form->grab().save(QDir(folder).filePath(QStringLiteral("单据明细查询.png")));
    }
}

// 供 应 商 through its picker: the picked supplier's documents by its identifier, whatever 模糊查询 shows; one
// character typed over drops the identifier and the typed text is matched against the documents' supplier names, by a
// part with 模糊查询 ticked and whole without.
TEST_P(RecDetailQueryTest, APickedSupplierFindsItsDocumentsATypedOneByName)
{
    auto *form = OpenWithProject();
    ASSERT_NE(form, nullptr);
    app().AnswerPicker(Seed::Supplier);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSupplier")));
    EXPECT_EQ(form->edtSupplier->text(), Seed::Supplier);
    const QString part = Seed::Supplier.left(Seed::Supplier.size() - 1);
    const struct Case {
        const char *name;
        bool typedOver, fuzzy;
        QStringList numbers;
    } cases[] = {
        {"picked, 模糊查询 ticked", false, true, {"RK-001"}},
        {"picked, 模糊查询 unticked", false, false, {"RK-001"}},
        {"a part typed over it, 模糊查询 ticked", true, true, {"RK-001"}},
        {"a part typed over it, 模糊查询 unticked", true, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.typedOver)
            TestProgram::TypeInto(form->edtSupplier, part);
        form->ckbLike->setChecked(c.fuzzy);
        app().Messages().Clear();
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
        EXPECT_EQ(Numbers(form), c.numbers);
    }
    // the whole name typed matches whole
    TestProgram::TypeInto(form->edtSupplier, QStringLiteral("江南水泥厂"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), QStringList{"ZJ-001_IN"});
}

// "SJCL-1" held as a whole right, not as the start of "SJCL-10"; the tab stays open while the users change.
TEST_P(RecDetailQueryTest, TheBatchColumnIsShownToTheHoldersOfItsRightOnly)
{
    for (const auto &[account, rights, shown] : QList<std::tuple<const char *, const char *, bool>>{
             {"holder", "117;1170;SJCL-1;", true}, {"other", "117;1170;SJCL-10;", false}}) {
        app().AddUser(QString::fromLatin1(account), QString::fromLatin1(account), QString::fromLatin1(rights));
        ASSERT_TRUE(app().LogInAs(QString::fromLatin1(account)));
        auto *form = OpenForm<TRecDetailQueryForm>(kTab);
        ASSERT_NE(form, nullptr);
        TestProgram::TypeInto(form->edtRecNo, QStringLiteral("RK-001"));
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_EQ(form->tlMatInfo->column(rcBatchNo)->isVisible(), shown) << account;
        EXPECT_EQ(ColumnTexts(form->tlMatInfo, rcBatchNo), QStringList{"PC-RK-001"});
    }
}

TEST_P(RecDetailQueryTest, ADoubleClickOpensTheDocumentInItsModule)
{
    ASSERT_TRUE(StoreDirectInOut(app(), QStringLiteral("ZJ-001"), Seed::ProNo));
    auto *form = OpenWithProject();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    // a stock-in: its module's tab, no question
    app().Messages().Clear();
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->View(), QStringLiteral("RK-001")));
    EXPECT_FALSE(app().MessageTexts().contains(kAsk));
    ExpectShowsDocument(app(), QStringLiteral("材料入库"), QStringLiteral("RK-001"));

    // the stock-in half of a direct in-out document: No opens the stock-in, Yes the direct in-out document
    form = OpenForm<TRecDetailQueryForm>(kTab);
    app().Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->View(), QStringLiteral("ZJ-001_IN")));
    EXPECT_TRUE(app().MessageTexts().contains(kAsk));
    ExpectShowsDocument(app(), QStringLiteral("材料入库"), QStringLiteral("ZJ-001_IN"));
    form = OpenForm<TRecDetailQueryForm>(kTab);
    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->View(), QStringLiteral("ZJ-001_IN")));
    ExpectShowsDocument(app(), QStringLiteral("直进直出"), QStringLiteral("ZJ-001"));
}

// Sorted by a column header, the grid opens the document of the row double-clicked, wherever the sort put it.
TEST_P(RecDetailQueryTest, ASortedGridOpensTheDocumentOfTheRowClicked)
{
    auto *form = OpenWithProject();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    const struct Case {
        int column;
        const char *docNo, *tab;
    } cases[] = {
        {rcQty, "LL-001", "领料出库"},
        {rcTotal, "RK-001", "材料入库"},
        {rcQty, "RK-001", "材料入库"}, // the same column again: the other way round
        {rcResNo, "LL-001", "领料出库"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docNo);
        form = OpenForm<TRecDetailQueryForm>(kTab);
        ASSERT_NE(form, nullptr);
        const QStringList before = Numbers(form);
        ASSERT_TRUE(ClickHeader(form->View(), c.column));
        EXPECT_EQ(form->tlMatInfo->sortedColumn(), c.column);
        EXPECT_EQ(Numbers(form).size(), before.size());
        // 序号 counts the rows in their new order; the sums stay
        EXPECT_EQ(ColumnTexts(form->tlMatInfo, rcSeq), (QStringList{"1", "2", "3"}));
        EXPECT_EQ(form->tlMatInfo->footerText(rcQty), QStringLiteral("19.000"));
        EXPECT_EQ(form->tlMatInfo->footerText(rcTotal), QStringLiteral("58250.000"));
        app().Messages().Clear();
        ASSERT_TRUE(TestProgram::DoubleClickRow(form->View(), QString::fromUtf8(c.docNo)));
        ExpectShowsDocument(app(), QString::fromUtf8(c.tab), QString::fromUtf8(c.docNo));
    }
}

// 打印: the grid print on its template, the conditions in its head and every line with the sums, with what the
// table of print names declares.
TEST_P(RecDetailQueryTest, ThePrintShowsTheConditionsAndEveryLine)
{
    auto *form = OpenWithProject();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    const PrintedPages printed = app().Print(form, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed);
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty())
        QFile::copy(printed.pdf, QDir(folder).filePath(QStringLiteral("单据明细查询.pdf")));
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("单据明细查询.xml")))
        << printed.templateFile.toStdString();
    for (const QString &s : {Seed::ProName, QStringLiteral("RK-001"), QStringLiteral("ZJ-001_IN"),
                             QStringLiteral("LL-001"), QStringLiteral("螺纹钢"), QStringLiteral("领料出库"),
                             QStringLiteral("58,250.00"), QStringLiteral("华东建材有限公司")})
        EXPECT_TRUE(printed.text.contains(s)) << s.toStdString() << "\n" << printed.text.toStdString();
    EXPECT_FALSE(printed.text.contains(QStringLiteral("RK-009")));

    auto *data = dynamic_cast<reports::TRptDataForm *>(app().Builder().ReportPrinter());
    ASSERT_NE(data, nullptr);
    const QList<reports::TPrintSource> sources = reports::PrintSources();
    const auto declared = std::find_if(sources.begin(), sources.end(),
                                       [](const reports::TPrintSource &s) { return s.code == kRecDetailPrintCode; });
    ASSERT_NE(declared, sources.end());
    EXPECT_EQ(data->RecQuery().FieldNames(), declared->master);
    EXPECT_EQ(data->RecDetailQuery().FieldNames(), declared->detail);
}

TEST_P(RecDetailQueryTest, ALongResultStreamsInAndCanBeCancelled)
{
    auto *form = OpenWithProject();
    ASSERT_NE(form, nullptr);
    // streamed row by row from the second row on
    form->SetStreaming(1, 1);
    QList<int> seen;
    bool progressShown = false;
    auto connection = QObject::connect(form, &TRecDetailQueryForm::RowsStreamed, form, [&](int rows) {
        seen << rows;
        progressShown = progressShown || (form->pbRows->isVisible() && form->btnCancel->isVisible());
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlMatInfo->count(), 3);
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(form->pbRows->isVisible());
    QObject::disconnect(connection);

    // "取消" at the first part: the rows shown so far stay, the search ends
    connection = QObject::connect(form, &TRecDetailQueryForm::RowsStreamed, form, [form] { form->btnCancel->click(); });
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_GE(form->tlMatInfo->count(), 1);
    EXPECT_LT(form->tlMatInfo->count(), 3);
    EXPECT_FALSE(form->btnCancel->isVisible());
    EXPECT_TRUE(form->btnSearch->isEnabled());
    // the rows read are not the result: its totals say so, an export asks first
    EXPECT_TRUE(form->tlMatInfo->rowsStopped());
    EXPECT_TRUE(form->tlMatInfo->footerText(rcQty).contains(QStringLiteral("（未读完）")))
        << form->tlMatInfo->footerText(rcQty).toStdString();
    app().Messages().Clear();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stopped.xlsx"));
    app().Messages().QueueFile(file);
    app().Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
    EXPECT_TRUE(app().Messages().HasText(QStringLiteral("列表没有读完（已停止）")))
        << app().MessageTexts().join('|').toStdString();
    EXPECT_FALSE(QFile::exists(file));
    // a search read whole again is the whole result
    QObject::disconnect(connection);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlMatInfo->count(), 3);
    EXPECT_FALSE(form->tlMatInfo->rowsStopped());
    EXPECT_FALSE(form->tlMatInfo->footerText(rcQty).contains(QStringLiteral("（未读完）")));
}

// What a user takes from the result: its print, its workbook, its footers and its cells as text.
struct ResultOutput {
    PrintedPages printed;
    QList<QStringList> exported, cells;
    QStringList footers;
};

// The result kept in the grid's store prints, exports, totals and shows as the same rows as nodes of their own did,
// for a user who sees the batch column and one whose rights withhold it.
TEST_P(RecDetailQueryTest, TheResultGivesFromItsStoreWhatItsNodesGave)
{
    QTemporaryDir dir;
    for (const bool batchShown : {true, false}) {
        SCOPED_TRACE(batchShown);
        app().SetRights(batchShown ? app().EveryRight() : app().EveryRight().replace(QStringLiteral("SJCL-1;"), ""));
        auto *form = OpenWithProject();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        TdxTreeList *grid = form->tlMatInfo;
        ASSERT_TRUE(grid->hasRowStore());
        ASSERT_EQ(grid->count(), 3);
        EXPECT_EQ(grid->column(rcBatchNo)->isVisible(), batchShown);
        const auto output = [&](const QString &file) {
            ResultOutput o;
            o.printed = app().Print(form, QStringLiteral("打印"));
            app().Messages().QueueFile(file);
            EXPECT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
            platform::sheet::Workbook book;
            QString error;
            EXPECT_TRUE(platform::sheet::ReadWorkbook(file, book, &error)) << error.toStdString();
            for (int r = 0; book.active() && r < book.active()->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < grid->columnCount() + 2; ++c)
                    row << book.active()->text(r, c);
                o.exported << row;
            }
            for (int c = 0; c < grid->columnCount(); ++c)
                o.footers << (grid->isFooterCellShown(c) ? grid->footerText(c) : QStringLiteral("-"));
            for (int r = 0; r < grid->count(); ++r) {
                QStringList row;
                for (int c = 0; c < grid->columnCount(); ++c)
                    row << grid->rowText(r, c);
                o.cells << row;
            }
            return o;
        };
        const ResultOutput fromStore = output(dir.filePath(QStringLiteral("s%1.xlsx").arg(batchShown)));
        // the same rows as nodes of their own (a child row asks for a tree; it goes again)
        grid->deleteNode(grid->item(0)->addChild());
        ASSERT_FALSE(grid->hasRowStore());
        const ResultOutput fromNodes = output(dir.filePath(QStringLiteral("n%1.xlsx").arg(batchShown)));
        ASSERT_TRUE(fromStore.printed.printed);
        EXPECT_TRUE(fromStore.printed.text.contains(QStringLiteral("华东建材有限公司")));
        EXPECT_EQ(fromStore.printed.text, fromNodes.printed.text);
        EXPECT_EQ(fromStore.printed.pages, fromNodes.printed.pages);
        EXPECT_GE(fromStore.exported.size(), 4);
        EXPECT_EQ(fromStore.exported, fromNodes.exported);
        EXPECT_EQ(fromStore.footers, fromNodes.footers);
        EXPECT_EQ(fromStore.cells, fromNodes.cells);
        // 序号 counts the rows over every kind of document searched
        EXPECT_EQ(ColumnTexts(grid, rcSeq), (QStringList{"1", "2", "3"}));
    }
}

// The stock analysis of a purchase plan: a month's receipts of a depot, double-clicked, come up in the window as
// the stock-in lines of that material, depot and month, whose sum is the cell.
TEST_P(RecDetailQueryTest, TheStockAnalysisHandsACellToTheWindow)
{
    const QString rebarId = app().MaterialId(Seed::Rebar);
    purchase::TResStockAnalysisForm dialog({{rebarId, Seed::Rebar, QStringLiteral("螺纹钢"), {}, {}, {}}}, Seed::Depot,
                                           &app().Db());
    dialog.show();
    TestProgram::ProcessEvents();
    const int march = dialog.ColumnOf(QStringLiteral("当前工程"), QStringLiteral("2026-03"));
    ASSERT_GE(march, 0);
    const QString cell = dialog.Grid()->item(0)->text(march);
    ASSERT_EQ(cell, QStringLiteral("10.000"));
    ASSERT_TRUE(TestProgram::DoubleClickCell(dialog.View(), dialog.Grid()->item(0), march));
    shell::TSearchInfo conditions;
    ASSERT_TRUE(dialog.DrillDown(conditions));
    EXPECT_FALSE(dialog.isVisible());
    app().Workspace().OpenRecDetailQueryTab(conditions);
    auto *form = qobject_cast<TRecDetailQueryForm *>(app().TabForm(kTab));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ColumnTexts(form->tlMatInfo, rcRecNo), QStringList{"RK-001"});
    EXPECT_EQ(form->tlMatInfo->footerText(rcQty), cell);
    EXPECT_EQ(form->edtLibNo->text(), Seed::Depot);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecDetailQueryTest, AllBackends(), BackendName);

} // namespace recdetailquerytest
} // namespace testenv
