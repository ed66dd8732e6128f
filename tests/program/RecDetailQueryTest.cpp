// "单据明细查询" reached from the main window (应用管理 → 单据明细查询) over stock documents stored in 一号楼 and
// 二号楼: a search without a condition asks for one, the picked project, exact and fuzzy texts, the footer sums,
// the batch column for the holders of its right only, a double click that opens the document in its module (and
// asks about the direct in-out document behind a generated stock-in), the print read back, a long result whose
// first screen shows at once while the rest streams in and can be stopped, and the stock analysis of a purchase plan
// handing a cell to the window.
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
#include "reports/queries/RecDetailSearch.h"
#include "reports/queries/StreamedRows.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "toolkit/GridSetup.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <tuple>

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

// The project's stock-in and stock-out lines as stored, read by a plain query: number, material, quantity, price.
QList<QVariantList> StoredLineValues(TestProgram &app, const QString &proNo)
{
    QList<QVariantList> lines;
    for (const auto &[header, detail, key] :
         {std::tuple{"tbInLib", "tbInLibDetail", "INLIBNO"}, std::tuple{"tbOutLib", "tbOutLibDetail", "OUTLIBNO"}})
        lines << app.Rows(QStringLiteral("SELECT H.%3, R.RESNO, D.QUANTITY, D.PRICE FROM %2 D JOIN %1 H ON H.%3=D.%3 "
                                         "JOIN TBRESOURCE R ON R.ID=D.RESID WHERE H.PRONO=?")
                              .arg(QLatin1String(header), QLatin1String(detail), QLatin1String(key)),
                          {proNo});
    return lines;
}
// The same as the grids show them, "number|material|quantity|amount" (the amount worked here), sorted.
QStringList StoredLines(TestProgram &app, const QString &proNo)
{
    QStringList lines;
    for (const QVariantList &l : StoredLineValues(app, proNo))
        lines << QStringList{l[0].toString().trimmed(), l[1].toString().trimmed(), Shown(l[2].toDouble()),
                             Shown(l[2].toDouble() * l[3].toDouble())}
                     .join(QLatin1Char('|'));
    lines.sort();
    return lines;
}
// A result grid's rows the same way.
QStringList ShownLines(TdxTreeList *grid)
{
    QStringList lines;
    for (int r = 0; r < grid->count(); ++r)
        lines << QStringList{grid->rowText(r, rcRecNo), grid->rowText(r, rcResNo), grid->rowText(r, rcQty),
                             grid->rowText(r, rcTotal)}
                     .join(QLatin1Char('|'));
    lines.sort();
    return lines;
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
    TestProgram::Tick(form->ckbDate, true);
    TestProgram::PickDate(form->dtpBeginDate, QDate(2026, 3, 1));
    TestProgram::PickDate(form->dtpEndDate, QDate(2026, 3, 10));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), (QStringList{"RK-001", "RK-009"}));
    TestProgram::Tick(form->ckbDate, false);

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
    TestProgram::Tick(form->ckbLike, false);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlMatInfo->count(), 0);
    TestProgram::Tick(form->ckbLike, true);
    TestProgram::TypeInto(form->edtRecNo, QStringLiteral("%"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlMatInfo->count(), 0);
    TestProgram::TypeInto(form->edtRecNo, QString());
    // a receiver: the issue only
    TestProgram::TypeInto(form->edtMatStaff, QStringLiteral("王五"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), QStringList{"LL-001"});
    TestProgram::TypeInto(form->edtMatStaff, QString());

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
    TestProgram::TypeInto(form->edtProName, QString());
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), (QStringList{"RK-001", "RK-009"}));
    TestProgram::TypeInto(form->edtRecNo, QString());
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
        TestProgram::Tick(form->ckbLike, c.fuzzy);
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

// The cells a row works out from its line: 单据类型 of its kind, the day of its date (not the time), 金额 = quantity ×
// price × discount where the kind has a discount (a return) and quantity × price where it has none (no 折扣 cell);
// the row keeps its document, which a double click opens in its kind's module.
TEST_P(RecDetailQueryTest, ARowWorksOutItsAmountItsDayAndItsDocument)
{
    db::TIntfDbOp &db = app().Db();
    ASSERT_TRUE(db.ExecSQL(
        QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,INLIBDATE,KIND,PARTYAMAT) VALUES "
                       "(?,?,'TH-001',?,2,0)"),
        {db::NewObjectID(), Seed::ProNo, db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 3, 13), QTime(14, 20)))}));
    ASSERT_TRUE(db.ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,QUANTITY,PRICE,DISCOUNT,LIBNO) "
                                          "VALUES (?,'TH-001',?,2,150,0.5,?)"),
                           {db::NewObjectID(), app().MaterialId(Seed::Rebar), Seed::Depot}));
    auto *form = OpenWithProject();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    TdxTreeList *grid = form->tlMatInfo;
    const struct Case {
        const char *docNo, *kind, *day;
        double qty, price, total;
        bool discounted;
    } cases[] = {{"TH-001", "材料退货", "2026-03-13", 2, 150, 150, true},
                 {"RK-001", "材料入库", "2026-03-10", 10, 4000, 40000, false},
                 {"LL-001", "领料出库", "2026-03-12", 4, 4000, 16000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docNo);
        const int row = int(ColumnTexts(grid, rcRecNo).indexOf(QString::fromUtf8(c.docNo)));
        ASSERT_GE(row, 0);
        EXPECT_EQ(grid->rowText(row, rcRecType), QString::fromUtf8(c.kind));
        EXPECT_EQ(grid->rowText(row, rcDate), QString::fromUtf8(c.day));
        double v = 0;
        ASSERT_TRUE(grid->rowNumber(row, rcQty, v));
        EXPECT_EQ(v, c.qty);
        ASSERT_TRUE(grid->rowNumber(row, rcPrice, v));
        EXPECT_EQ(v, c.price);
        ASSERT_TRUE(grid->rowNumber(row, rcTotal, v));
        EXPECT_EQ(v, c.total);
        EXPECT_EQ(grid->rowNumber(row, rcDiscount, v), c.discounted);
    }
    app().Messages().Clear();
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->View(), QStringLiteral("TH-001")));
    ExpectShowsDocument(app(), QStringLiteral("材料退货"), QStringLiteral("TH-001"));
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

// A result longer than its first screen: the first rows are shown when the click returns and the rest come while
// the window answers, counted by the grid; the finished result is the one read whole (every cell and footer, 序号
// over every kind); a grid without a view holds every row at once; "停止" keeps what was shown and says so (the bar,
// the totals, an export that asks first), and a search read again is whole.
TEST_P(RecDetailQueryTest, ALongResultShowsItsFirstScreenAtOnceAndStops)
{
    db::TIntfDbOp &db = app().Db();
    // n more lines of RK-001, quantities from `from` on
    const auto addLines = [&db](int n, int from) {
        return AddNumberedRows(
            db, n,
            {QStringLiteral("tbInLibDetail (ID,INLIBNO,RESID,QUANTITY,PRICE,LIBNO,BATCHNO)"),
             QStringLiteral("'L' || CAST(N+%1 AS VARCHAR(12)),R.INLIBNO,R.RESID,N+%1,R.PRICE,R.LIBNO,R.BATCHNO")
                 .arg(from),
             QStringLiteral("SELECT * FROM tbInLibDetail WHERE INLIBNO='RK-001' AND QUANTITY=10"),
             {}});
    };
    constexpr int kLines = 260; // the first screen is 100 rows
    ASSERT_TRUE(addLines(kLines - 3, 1000));
    auto *form = OpenWithProject();
    ASSERT_NE(form, nullptr);
    TdxTreeList *grid = form->tlMatInfo;
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(grid->hasRowStore());
    EXPECT_GE(grid->count(), 100); // the first screen is in when the click returns
    ASSERT_TRUE(platform::WaitForRows(grid));
    ASSERT_EQ(grid->count(), kLines);
    EXPECT_FALSE(grid->rowsStopped());

    // the result is the project's lines as stored (序号 the rows' positions)
    EXPECT_EQ(ShownLines(grid), StoredLines(app(), Seed::ProNo));
    for (int r = 0; r < kLines; ++r)
        ASSERT_EQ(grid->rowText(r, rcSeq), QString::number(r + 1)) << r;
    // the footers: the sums of the stored lines
    double qty = 0, total = 0;
    for (const QVariantList &line : StoredLineValues(app(), Seed::ProNo)) {
        qty += line[2].toDouble();
        total += line[2].toDouble() * line[3].toDouble();
    }
    EXPECT_EQ(grid->footerText(rcQty), Shown(qty));
    EXPECT_EQ(grid->footerText(rcTotal), Shown(total));
    EXPECT_EQ(grid->footerText(rcQty), QStringLiteral("%1.000").arg(19 + (1000 + 1256) * 257 / 2));

    // a grid without a view (a manager's) holds every row when the search returns
    const TSearchInfo info = form->Conditions();
    TSearchOptions options;
    options.Fuzzy = form->ckbLike->isChecked();
    TdxTreeList headless;
    AddDetailColumns(&headless);
    TStreamedRows rows(&headless, nullptr);
    ASSERT_TRUE(SearchDetailLines(rows, nullptr, &db, info, options));
    EXPECT_FALSE(headless.isStreaming());
    EXPECT_EQ(headless.count(), kLines);

    // "停止" while the rest comes (many more lines than the reader takes ahead of the window)
    constexpr int kMore = 60000;
    ASSERT_TRUE(addLines(kMore, 100000));
    const int kept = StopWhileStreaming(
        app(), [&] { EXPECT_TRUE(app().Click(form, QStringLiteral("查询"))); }, grid, form->btnSearch, rcSeq);
    ASSERT_GE(kept, 100);
    EXPECT_LE(kept, kLines + kMore); // what the worker had read ahead by then stays
    platform::TdxTreeListView *view = app().ViewOf(grid);
    EXPECT_TRUE(grid->footerText(rcQty).endsWith(QStringLiteral("（未读完）")))
        << grid->footerText(rcQty).toStdString();
    app().Messages().Clear();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stopped.xlsx"));
    app().Messages().QueueFile(file);
    app().Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
    EXPECT_TRUE(app().Messages().HasText(QStringLiteral("列表没有读完（已停止）")))
        << app().MessageTexts().join('|').toStdString();
    EXPECT_FALSE(QFile::exists(file));
    // read again to the end: whole, no mark
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(platform::WaitForRows(grid));
    EXPECT_FALSE(grid->rowsStopped());
    EXPECT_EQ(grid->count(), kLines + kMore);
    EXPECT_FALSE(view->streamBar()->isVisible());
    EXPECT_FALSE(grid->footerText(rcQty).contains(QStringLiteral("未读完")));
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
        // what the store gives is the project's lines as stored: in the grid, and each a row of the workbook
        const QStringList stored = StoredLines(app(), Seed::ProNo);
        EXPECT_EQ(ShownLines(grid), stored);
        for (const QString &line : stored) {
            const QStringList cells = line.split(QLatin1Char('|'));
            EXPECT_TRUE(std::any_of(fromStore.exported.begin(), fromStore.exported.end(), [&](const QStringList &row) {
                return row.contains(cells[0]) && row.contains(cells[1]) &&
                       std::any_of(row.begin(), row.end(),
                                   [&](const QString &cell) { return cell.toDouble() == cells[2].toDouble(); });
            })) << line.toStdString();
        }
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
