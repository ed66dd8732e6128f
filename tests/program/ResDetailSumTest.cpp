// "材料明细汇总查询" reached from the main window (成本分析汇总 → 材料明细汇总) over bought and owner-supplied stock
// documents of 一号楼 and one stock-in of its sub-project 二号楼: a search asks for the project and then the kind, the
// kinds list their own bought lines of the picked project only (neither owner-supplied nor a sub-project's lines), the
// period is whole days, the project's construction locations limit issues, typed texts stay texts, the footer sums
// agree with the stored lines summed independently, a double click opens the document and the print is read back.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "QueryFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/sheet/SheetReader.h"
#include "platform/sheet/Workbook.h"
#include "purchase/QueryTables.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "reports/queries/ResDetailSumForm.h"
#include "shell/AppBuilder.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/ExportColumns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::queries;
using Seed = TestProgram::Seed;

const QString kTab = QStringLiteral("材料明细汇总查询");

// One stock document of one line.
struct Doc {
    bool in; // tbInLib, else tbOutLib
    QString number, proNo;
    int kind, partyA;
    QDateTime date;
    QString resNo;
    double qty, price;
    QString place; // the line's place of use (issues and returns to store)
};

const QList<Doc> &Docs()
{
    static const QList<Doc> docs = {
        {true, "RK-001", Seed::ProNo, 1, 0, QDateTime(QDate(2026, 3, 10), QTime(9, 0)), Seed::Rebar, 10, 4000, ""},
        // late on the last day of March
        {true, "RK-002", Seed::ProNo, 1, 0, QDateTime(QDate(2026, 3, 31), QTime(15, 30)), Seed::Cement, 2.5, 4, ""},
        {true, "JG-001", Seed::ProNo, 1, 1, QDateTime(QDate(2026, 3, 12), QTime(9, 0)), Seed::Rebar, 7, 1, ""},
        {true, "TH-001", Seed::ProNo, 2, 0, QDateTime(QDate(2026, 3, 15), QTime(9, 0)), Seed::Rebar, 1, 4000, ""},
        {false, "LL-001", Seed::ProNo, 1, 0, QDateTime(QDate(2026, 3, 16), QTime(9, 0)), Seed::Rebar, 3, 4000, "一层"},
        {false, "LL-002", Seed::ProNo, 1, 0, QDateTime(QDate(2026, 3, 17), QTime(9, 0)), Seed::Cement, 1.5, 450,
         "二层 楼梯"},
        {false, "FL-001", Seed::ProNo, 2, 0, QDateTime(QDate(2026, 3, 18), QTime(9, 0)), Seed::Rebar, 0.5, 4000,
         "二层 楼梯"},
        {false, "FL-002", Seed::ProNo, 2, 0, QDateTime(QDate(2026, 3, 19), QTime(9, 0)), Seed::Cement, 1, 450, "一层"},
        {true, "RK-009", Seed::OtherProNo, 1, 0, QDateTime(QDate(2026, 3, 10), QTime(9, 0)), Seed::Rebar, 99, 1, ""},
    };
    return docs;
}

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
    for (const Doc &d : Docs()) {
        const QString header = d.in ? QStringLiteral("tbInLib") : QStringLiteral("tbOutLib");
        const QString key = d.in ? QStringLiteral("INLIBNO") : QStringLiteral("OUTLIBNO");
        const QString date = d.in ? QStringLiteral("INLIBDATE") : QStringLiteral("OUTLIBDATE");
        const QString counterpart = d.in ? QStringLiteral("SUPPLIERSNAME") : QStringLiteral("MATSTAFF");
        if (!db->ExecSQL(QStringLiteral("INSERT INTO %1 (ID,PRONO,%2,%3,KIND,PARTYAMAT,%4) VALUES (?,?,?,?,?,?,?)")
                             .arg(header, key, date, counterpart),
                         {db::NewObjectID(), d.proNo, d.number, db::TIntfDbOp::DateTimeParam(d.date), d.kind, d.partyA,
                          d.in ? QStringLiteral("华东建材有限公司") : QStringLiteral("王五")}))
            return false;
        QString columns = QStringLiteral("ID,%1,RESID,QUANTITY,PRICE,LIBNO,BRAND").arg(key);
        QVariantList values{db::NewObjectID(), d.number,    app.MaterialId(d.resNo), d.qty,
                            d.price,           Seed::Depot, QStringLiteral("沙钢")};
        if (!d.in) {
            columns += QStringLiteral(",LOCATION");
            values << d.place;
        }
        const QString marks = QStringList(values.size(), QStringLiteral("?")).join(',');
        if (!db->ExecSQL(QStringLiteral("INSERT INTO %1Detail (%2) VALUES (%3)").arg(header, columns, marks), values))
            return false;
    }
    // 二号楼 below 一号楼: the lines of a sub-project are not the project's own (RK-009 never shows for 一号楼)
    if (!db->ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET PARENTID=(SELECT ID FROM tbProjectInfo WHERE PRONO=?) "
                                    "WHERE PRONO=?"),
                     {Seed::ProNo, Seed::OtherProNo}))
        return false;
    // the project's construction locations, each followed by ";" (a name may hold a blank)
    return db->ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET LOCATION=? WHERE PRONO=?"),
                       {QStringLiteral("一层;二层 楼梯;"), Seed::ProNo});
}

class ResDetailSumTest : public SeededProgramFixture {
protected:
    ResDetailSumTest() : SeededProgramFixture(StoreDocuments) {}

    // The tab opened from the main window with 一号楼 picked and the kind chosen.
    TResDetailSumForm *Open(const QString &kind = {})
    {
        auto *form = OpenForm<TResDetailSumForm>(kTab);
        if (!form)
            return nullptr;
        app().AnswerProjectPicker(Seed::ProName);
        EXPECT_TRUE(app().Click(form, QStringLiteral("btnGetProject")));
        EXPECT_EQ(form->edtProName->text(), Seed::ProName);
        if (!kind.isEmpty())
            TestProgram::Choose(form->cbbRecType, kind);
        return form;
    }
    QStringList Numbers(TResDetailSumForm *form) { return ColumnTexts(form->tlMatInfo, dsRecNo); }
    // The stored lines of one kind of bought document of 一号楼 summed by the database: quantity and amount.
    std::pair<double, double> StoredSums(bool in, int kind)
    {
        const QString header = in ? QStringLiteral("tbInLib") : QStringLiteral("tbOutLib");
        const QString key = in ? QStringLiteral("INLIBNO") : QStringLiteral("OUTLIBNO");
        const QVariantList row =
            app()
                .Rows(QStringLiteral("SELECT SUM(B.QUANTITY), SUM(B.QUANTITY*B.PRICE) FROM %1 A, %1Detail B WHERE "
                                     "A.%2=B.%2 AND A.PRONO=? AND A.KIND=? AND A.PARTYAMAT=0")
                          .arg(header, key),
                      {Seed::ProNo, kind})
                .value(0);
        return {row.value(0).toDouble(), row.value(1).toDouble()};
    }
};

TEST_P(ResDetailSumTest, ASearchNeedsTheProjectAndTheKindAndListsThatKindsBoughtLines)
{
    auto *form = OpenForm<TResDetailSumForm>(kTab);
    ASSERT_NE(form, nullptr);
    // no project: asked for, nothing listed
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(app().MessageTexts(), QStringList{"请选择项目！"});
    EXPECT_EQ(form->tlMatInfo->count(), 0);

    form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->ProjectNo(), Seed::ProNo);
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(app().MessageTexts(), QStringList{"请选择单据类型！"});

    // each kind: its own bought lines of the project, numbered, the amount quantity times price, the footers the
    // stored lines' sums
    struct KindCase {
        const char *kind;
        bool in;
        int stored;
        QStringList numbers;
    };
    const QList<KindCase> cases = {
        {"材料入库单", true, 1, {"RK-001", "RK-002"}},
        {"材料退货单", true, 2, {"TH-001"}},
        {"领料出库单", false, 1, {"LL-001", "LL-002"}},
        {"返料归库单", false, 2, {"FL-001", "FL-002"}},
    };
    for (const KindCase &c : cases) {
        TestProgram::Choose(form->cbbRecType, QString::fromUtf8(c.kind));
        app().Messages().Clear();
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_TRUE(app().MessageTexts().isEmpty()) << c.kind;
        EXPECT_EQ(Numbers(form), c.numbers) << c.kind;
        QStringList seq;
        for (int i = 1; i <= c.numbers.size(); ++i)
            seq << QString::number(i);
        EXPECT_EQ(ColumnTexts(form->tlMatInfo, dsSeq), seq) << c.kind;
        const auto [qty, amount] = StoredSums(c.in, c.stored);
        EXPECT_EQ(form->tlMatInfo->footerText(dsQty), Shown(qty)) << c.kind;
        EXPECT_EQ(form->tlMatInfo->footerText(dsTotal), Shown(amount)) << c.kind;
    }
    // the supplier of the stock-ins, the place of use of the issues; the line and material records stay hidden
    TestProgram::Choose(form->cbbRecType, QStringLiteral("材料入库单"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(ColumnTexts(form->tlMatInfo, dsSupplier), (QStringList{"华东建材有限公司", "华东建材有限公司"}));
    EXPECT_EQ(ColumnTexts(form->tlMatInfo, dsTotal), (QStringList{Shown(40000), Shown(10)})); // 2.5 x 4
    EXPECT_EQ(ColumnTexts(form->tlMatInfo, dsResID).value(0), app().MaterialId(Seed::Rebar));
    EXPECT_FALSE(form->tlMatInfo->column(dsResID)->isVisible());
    EXPECT_FALSE(form->tlMatInfo->column(dsDetailID)->isVisible());

    // a kind text that is none of the four clears the grid and lists nothing
    TestProgram::TypeInto(form->cbbRecType, QStringLiteral("材料调拨单"));
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_TRUE(app().MessageTexts().isEmpty());
    EXPECT_EQ(form->tlMatInfo->count(), 0);

    // with SENVARA_PRINT_SHOTS=<folder> the window is kept there as a picture to be looked at
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty()) {
        TestProgram::Choose(form->cbbRecType, QStringLiteral("领料出库单"));
        app().Click(form, QStringLiteral("查询"));
        form->resize(1366, 700);
        form->grab().save(QDir(folder).filePath(QStringLiteral("材料明细汇总查询.png")));
    }
}

TEST_P(ResDetailSumTest, PeriodLocationsAndTypedTextsLimitTheLines)
{
    auto *form = Open(QStringLiteral("材料入库单"));
    ASSERT_NE(form, nullptr);
    // whole days: a stock-in late on the last day is in the period
    EXPECT_FALSE(form->dtpBeginDate->isEnabled());
    TestProgram::Tick(form->cbDate, true);
    EXPECT_TRUE(form->dtpBeginDate->isEnabled());
    TestProgram::PickDate(form->dtpBeginDate, QDate(2026, 3, 11));
    TestProgram::PickDate(form->dtpEndDate, QDate(2026, 3, 31));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), QStringList{"RK-002"});
    TestProgram::PickDate(form->dtpBeginDate, QDate(2026, 3, 1));
    TestProgram::PickDate(form->dtpEndDate, QDate(2026, 3, 30));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), QStringList{"RK-001"});
    TestProgram::Tick(form->cbDate, false);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), (QStringList{"RK-001", "RK-002"}));

    // material name and category by a part of them; typed quotes and wildcards are texts
    struct TextCase {
        QLineEdit *box;
        const char *text;
        QStringList numbers;
    };
    for (const TextCase &c : QList<TextCase>{{form->edtResName, "螺纹", {"RK-001"}},
                                             {form->edtResType, "水泥", {"RK-002"}},
                                             {form->edtResName, "x' OR '1'='1", {}},
                                             {form->edtResName, "%", {}},
                                             {form->edtResType, "_", {}}}) {
        TestProgram::TypeInto(c.box, QString::fromUtf8(c.text));
        ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
        EXPECT_EQ(Numbers(form), c.numbers) << c.text;
        c.box->clear();
    }
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib")).toInt(), 5); // nothing changed

    // the project's locations, whole; the location limits issues and only issues
    EXPECT_EQ(form->cbbLocation->count(), 2);
    EXPECT_EQ(form->cbbLocation->itemText(0), QStringLiteral("一层"));
    EXPECT_EQ(form->cbbLocation->itemText(1), QStringLiteral("二层 楼梯"));
    TestProgram::Tick(form->cbkLocal, true);
    EXPECT_FALSE(form->cbbLocation->isEnabled()); // not for stock-ins
    TestProgram::Choose(form->cbbRecType, QStringLiteral("领料出库单"));
    EXPECT_TRUE(form->cbbLocation->isEnabled());
    TestProgram::Choose(form->cbbLocation, 1);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), QStringList{"LL-002"});
    EXPECT_EQ(ColumnTexts(form->tlMatInfo, dsLocation), QStringList{"二层 楼梯"});
    TestProgram::Choose(form->cbbRecType, QStringLiteral("返料归库单"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Numbers(form), (QStringList{"FL-001", "FL-002"}));
}

TEST_P(ResDetailSumTest, ADoubleClickOpensTheDocumentAndThePrintShowsTheLines)
{
    auto *form = Open(QStringLiteral("材料入库单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    const PrintedPages printed = app().Print(form, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed);
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty())
        QFile::copy(printed.pdf, QDir(folder).filePath(QStringLiteral("材料明细汇总查询.pdf")));
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("材料明细汇总查询.xml")))
        << printed.templateFile.toStdString();
    for (const QString &s :
         {Seed::ProName, QStringLiteral("材料入库单"), QStringLiteral("RK-001"), QStringLiteral("RK-002"),
          QStringLiteral("螺纹钢"), QStringLiteral("40,010.00"), QStringLiteral("华东建材有限公司")})
        EXPECT_TRUE(printed.text.contains(s)) << s.toStdString() << "\n" << printed.text.toStdString();
    for (const QString &s : {QStringLiteral("JG-001"), QStringLiteral("RK-009"), app().MaterialId(Seed::Rebar)})
        EXPECT_FALSE(printed.text.contains(s)) << s.toStdString();
    auto *data = dynamic_cast<reports::TRptDataForm *>(app().Builder().ReportPrinter());
    ASSERT_NE(data, nullptr);
    const QList<reports::TPrintSource> sources = reports::PrintSources();
    const auto declared = std::find_if(sources.begin(), sources.end(),
                                       [](const reports::TPrintSource &s) { return s.code == kResDetailSumPrintCode; });
    ASSERT_NE(declared, sources.end());
    EXPECT_EQ(data->RecQuery().FieldNames(), declared->master);
    EXPECT_EQ(data->RecDetailQuery().FieldNames(), declared->detail);

    // read again from the worker's read, as the long lists are: a result shorter than its first screen is whole
    // when the click returns
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_TRUE(form->tlMatInfo->hasRowStore());
    EXPECT_FALSE(form->tlMatInfo->isStreaming());
    EXPECT_FALSE(form->tlMatInfo->rowsStopped());
    EXPECT_EQ(form->tlMatInfo->count(), 2);

    app().Messages().Clear();
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->View(), QStringLiteral("RK-001")));
    ExpectShowsDocument(app(), QStringLiteral("材料入库"), QStringLiteral("RK-001"));
}

// Sorted by a column header, the lines open the document of the row double-clicked, wherever the sort put it.
TEST_P(ResDetailSumTest, ASortedGridOpensTheDocumentOfTheRowClicked)
{
    auto *form = Open(QStringLiteral("材料入库单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    const struct Case {
        int column;
        const char *docNo;
    } cases[] = {{dsQty, "RK-002"}, {dsQty, "RK-001"}, {dsTotal, "RK-001"}, {dsResNo, "RK-002"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.docNo);
        form = OpenForm<TResDetailSumForm>(kTab);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(ClickHeader(form->View(), c.column));
        EXPECT_EQ(form->tlMatInfo->sortedColumn(), c.column);
        ASSERT_TRUE(TestProgram::DoubleClickRow(form->View(), QString::fromUtf8(c.docNo)));
        ExpectShowsDocument(app(), QStringLiteral("材料入库"), QString::fromUtf8(c.docNo));
    }
}

// 导出列设置 of the lines' popup: 供应商 switched off and 金额 moved to the front; 导出Excel of the same popup then
// writes 金额 first and no 供应商, and the choice holds for the window opened again.
TEST_P(ResDetailSumTest, ExportColumnSettingsChooseAndOrderTheExportedColumns)
{
    auto *form = Open(QStringLiteral("材料入库单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    QTemporaryDir dir;
    int exports = 0;
    // the popup's 导出Excel: the header row and the first line's row of the workbook
    const auto exportRows = [&](QStringList &headers, QList<platform::sheet::Cell> &first) {
        const QString file = dir.filePath(QStringLiteral("明细%1.xlsx").arg(++exports));
        app().Messages().QueueFile(file);
        QMenu *menu = OpenRowPopup(app(), form->tlMatInfo, 0);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(ChooseMenuItem(menu, QStringLiteral("导出Excel")));
        platform::sheet::Workbook book;
        QString error;
        ASSERT_TRUE(platform::sheet::ReadWorkbook(file, book, &error)) << error.toStdString();
        const platform::sheet::Sheet &sheet = *book.active();
        headers.clear();
        first.clear();
        for (int c = 0; !sheet.text(1, c).isEmpty(); ++c) {
            headers << sheet.text(1, c);
            first << sheet.cell(2, c);
        }
    };
    QStringList headers;
    QList<platform::sheet::Cell> first;
    exportRows(headers, first);
    ASSERT_TRUE(headers.contains(QStringLiteral("供应商"))) << headers.join(' ').toStdString();
    ASSERT_NE(headers.value(0), QStringLiteral("金额"));

    QStringList offered;
    app().AnswerNext<toolkit::TExportColumnsDialog>([&offered](toolkit::TExportColumnsDialog &d) {
        QListWidget *list = d.lstColumns;
        for (int i = 0; i < list->count(); ++i)
            offered << list->item(i)->text();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == QStringLiteral("供应商"))
                list->item(i)->setCheckState(Qt::Unchecked);
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == QStringLiteral("金额"))
                TestProgram::Choose(list, i);
        while (list->currentRow() > 0)
            TestProgram::Press(d.btnUp);
        TestProgram::Press(d.findChild<QPushButton *>(QStringLiteral("btnOK")));
    });
    QMenu *menu = OpenRowPopup(app(), form->tlMatInfo, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ChooseMenuItem(menu, QStringLiteral("导出列设置")));
    // the dialog offered what the export wrote, in that order
    EXPECT_EQ(offered, headers);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        exportRows(headers, first);
        EXPECT_FALSE(headers.contains(QStringLiteral("供应商"))) << headers.join(' ').toStdString();
        ASSERT_EQ(headers.value(0), QStringLiteral("金额"));
        // RK-001: 10 x 4000
        EXPECT_DOUBLE_EQ(first.value(0).number, 40000);
        EXPECT_TRUE(headers.contains(QStringLiteral("所属单据")));
        // the window opened again keeps the choice
        form = OpenForm<TResDetailSumForm>(kTab);
        ASSERT_NE(form, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ResDetailSumTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
