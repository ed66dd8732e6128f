// The report data form: prints by report code, the print log of every print path, external reports.
#include "ReportsTestSupport.h"
#include "platform/core/IniFile.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/RptGridReports.h"

#include <QMenu>
#include <QSet>

using namespace reportstest;

namespace {

// The stock-in form's line grid with two lines.
struct StockInGrid {
    // Tests pass a pointer to this grid to the form, so the struct has to outlive the print call.
    TdxTreeList grid;
    StockInGrid()
    {
        // The column order is fixed by setValues below, which fills nine cells by position: these
        // six texts, then quantity, price and amount.
        for (const char *c : {"序号", "编号", "名称", "规格", "单位", "品牌"})
            grid.addColumn(QString::fromUtf8(c));
        grid.addColumn(QStringLiteral("数量"), TdxColumnKind::Spin);
        grid.addColumn(QStringLiteral("单价"), TdxColumnKind::Currency);
        grid.addColumn(QStringLiteral("金额"), TdxColumnKind::Currency);
        // The amounts agree with quantity times price, 2.5 × 4200 = 10500 and 10 × 480 = 4800, and
        // add up to 15300, the total that the printed words are checked against.
        grid.add()->setValues({QStringLiteral("1"), QStringLiteral("GJ-012"), QStringLiteral("螺纹钢"),
                               QStringLiteral("Φ12"), QStringLiteral("吨"), QStringLiteral("沙钢"), 2.5, 4200.0,
                               10500.0});
        // The empty specification and brand put blank cells into the printed lines.
        grid.add()->setValues({QStringLiteral("2"), QStringLiteral("SN-425"), QStringLiteral("水泥"), QString(),
                               QStringLiteral("吨"), QString(), 10.0, 480.0, 4800.0});
    }
};

// The backslash separates the name=value items. The document number contains a quote on purpose:
// it must reach the dataset and the print log unchanged.
const QString kHeader = QStringLiteral("入库单号=RK'001\\入库日期=2024-01-05\\供应商=华东建材\\操作员=张三");

// Adds nothing to the shared fixture but gives these tests a suite name of their own.
class DispatchTest : public ReportsDbTest {};

// Checks which template and which dataset names a code leads to, then the generic layout for a
// code without a template, and last an unknown code.
TEST_P(DispatchTest, CodesChooseTemplateAndDatasetNames)
{
    StockInGrid lines;
    // Stays -1 if the data dialog never opens or does not hold two grids, so the later comparison
    // also proves that it was shown.
    int dataRows = -1;
    // The callback runs inside each preview while it is open, which is the only time its buttons
    // can be pressed.
    PreviewCatcher catcher([&](TReportPreviewForm &preview) {
        // "数据" shows the data form's two tables.
        TModalHandlerScope data([&](QDialog &dlg) {
            // One header row and two lines give 1 × 100 + 2 = 102, so a single number checks both
            // tables and their order.
            const auto grids = dlg.findChildren<TdxTreeListView *>();
            if (dlg.objectName() == QStringLiteral("RptDataForm") && grids.size() == 2)
                dataRows = grids[0]->grid()->count() * 100 + grids[1]->grid()->count();
        });
        // Opens the data dialog, so the handler above has to be in place before this.
        preview.findChild<QAction *>(QStringLiteral("btnData"))->trigger();
    });
    EXPECT_TRUE(form.RunReportByCode(312, kHeader, &lines.grid, true)); // only 313 prints directly
    // Read before the next print, because every preview caught runs the callback again and
    // overwrites the number.
    EXPECT_EQ(dataRows, 102);
    EXPECT_TRUE(form.RunReportByCode(313, kHeader, &lines.grid, false));
    ASSERT_EQ(catcher.Shown().size(), 2);
    // Codes 312 and 313 use the same data and differ in the template, the second being the
    // three-part form.
    EXPECT_EQ(catcher.Shown()[0].templateFile, app.Report(QStringLiteral("入库表.xml")));
    EXPECT_EQ(catcher.Shown()[1].templateFile, app.Report(QStringLiteral("入库表-三联.xml")));
    for (const ShownReport &r : catcher.Shown()) {
        ASSERT_EQ(r.tables.size(), 2u);
        EXPECT_EQ(r.tables[0].name, QStringLiteral("入库表"));
        EXPECT_EQ(r.tables[1].name, QStringLiteral("入库明细表"));
        // The quote arrives as typed, neither doubled nor cut.
        EXPECT_EQ(r.Cell(QStringLiteral("入库表"), 0, QStringLiteral("入库单号")), QStringLiteral("RK'001"));
    }
    // 10500 + 4800 = 15300 written out in Chinese capital numerals.
    EXPECT_TRUE(catcher.Shown()[0].texts.contains(QStringLiteral("合计金额（大写）：壹万伍仟叁佰元整")));
    EXPECT_TRUE(catcher.Shown()[1].texts.contains(QStringLiteral("￥"))); // the amount boxes of the carbon form

    // A code whose key has no template in the map is printed in the generic layout; an unknown code is no report.
    // The generic layout shows what the grid shows: its hidden columns, internal names and amount boxes stay off
    // the paper.
    TdxTreeList hidden;
    // Two of the four columns are hidden but filled, so the test can tell what is in the data from
    // what is on the paper.
    hidden.addColumn(QStringLiteral("材料名称"));
    hidden.addColumn(QStringLiteral("ResID"))->setVisible(false);
    hidden.addColumn(QStringLiteral("明细号"))->setVisible(false);
    hidden.addColumn(QStringLiteral("金额"), TdxColumnKind::Currency);
    hidden.add()->setValues({QStringLiteral("螺纹钢"), QStringLiteral("R-0001"), QStringLiteral("D-0009"), 99.99});
    EXPECT_TRUE(form.RunReportByCode(71, QStringLiteral("调拨单号=DB1"), &hidden, false));
    EXPECT_TRUE(catcher.Last().generic);
    EXPECT_EQ(catcher.Last().tables[0].name, QStringLiteral("分类查询调拨表"));
    // The hidden column is still in the dataset, where a template could use it; only the generic
    // layout leaves it out.
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("分类查询调拨细表"), 0, QStringLiteral("明细号")),
              QStringLiteral("D-0009"));
    for (const char *shown : {"调拨单号：DB1", "材料名称", "螺纹钢", "99.99"})
        EXPECT_TRUE(catcher.Last().texts.contains(QString::fromUtf8(shown))) << shown;
    // Neither the titles nor the values of hidden columns may be printed, nor the currency sign of
    // the amount boxes, although the amount itself is.
    for (const char *left : {"ResID", "R-0001", "明细号", "D-0009", "￥"})
        EXPECT_FALSE(catcher.Last().texts.contains(QString::fromUtf8(left))) << left;
    EXPECT_FALSE(form.RunReportByCode(999, kHeader, &lines.grid, false));
    // Three previews in all, for 312, 313 and 71; the unknown code added none.
    EXPECT_EQ(catcher.Shown().size(), 3);
    // An unknown code is turned down by the return value alone, without a message.
    EXPECT_TRUE(msgs->Messages().isEmpty());
}

TEST_P(DispatchTest, BudgetPrintNeedsItsGridAndLineBreaksStayInTheirValue)
{
    PreviewCatcher catcher;
    // Without a grid this code yields no preview at all, while 1112 below accepts a null grid.
    EXPECT_FALSE(form.RunReportByCode(1111, QStringLiteral("预算单号=B01"), nullptr, false));
    EXPECT_EQ(catcher.Shown().size(), 0);
    // A remark of three lines (each kind of line break) is one value; only "\" separates items.
    EXPECT_TRUE(form.RunReportByCode(
        1112, QStringLiteral("预算单号=B01\\编制日期=2024-01-05\\备注=第一行\r\n第二行 x=1\r第三行\n\\经办人=王五\r\n"),
        nullptr, false));
    ASSERT_EQ(catcher.Shown().size(), 1);
    const TReportTable *master = catcher.Last().Table(QStringLiteral("材料预算计划单"));
    ASSERT_TRUE(master);
    // The x=1 inside the remark must not become a field of its own, as it would if line breaks
    // also separated items. The ID field comes in front of the items of the text.
    EXPECT_EQ(master->fields, (QStringList{"ID", "预算单号", "编制日期", "备注", "经办人"}));
    // CRLF, a lone CR and a lone LF all end up as a single LF. The break at the end of the remark
    // stays because it lies before the backslash and not at the end of the whole text.
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("材料预算计划单"), 0, QStringLiteral("备注")),
              QStringLiteral("第一行\n第二行 x=1\n第三行\n"));
    // The CRLF behind this last item is at the end of the whole text and is trimmed away.
    EXPECT_EQ(catcher.Last().Cell(QStringLiteral("材料预算计划单"), 0, QStringLiteral("经办人")),
              QStringLiteral("王五"));
    // Shows both steps on their own: blanks at the two ends go, and CRLF becomes LF.
    EXPECT_EQ(NormalizeCondition(QStringLiteral("  a=1\r\nb=2  ")), QStringLiteral("a=1\nb=2"));
}

// Every print path writes the log after the printer took the job: one row per printed document.
TEST_P(DispatchTest, PrintLogFollowsEveryAcceptedPrint)
{
    StockInGrid lines;
    // Collects the print jobs as files, so that they can be counted and no real printer is needed.
    PrintToFiles printer;
    // 313 with printDirect: printed at once, no preview, logged.
    {
        PreviewCatcher catcher;
        EXPECT_TRUE(form.RunReportByCode(313, kHeader, &lines.grid, true));
        // Zero dialogs shows that the direct print did not open a preview that was then closed
        // again.
        EXPECT_EQ(catcher.Dialogs(), 0);
    }
    EXPECT_EQ(printer.Files().size(), 1);
    // The date is taken from the database server, as the expected log row needs it, so a differing
    // clock on the test machine does not matter.
    const QString today = op.GetServerDateText();
    EXPECT_EQ(LogRows(), QStringList{QStringLiteral("zhang|入库表|RK'001|") + today});

    // "打印", "套打" and "设置打印" (dialog accepted) each log; a cancelled dialog prints and logs nothing.
    {
        // Three accepted prints and one cancelled dialog: with the direct print before, that makes
        // 1 + 3 = 4 files and 4 log rows.
        PreviewCatcher catcher([&](TReportPreviewForm &preview) {
            EXPECT_TRUE(preview.Print(false));
            EXPECT_TRUE(preview.Overprint());
            {
                // The inner block ends this handler before the rejecting one is set up, so each
                // print dialog meets just one of them.
                TModalHandlerScope accept([](QDialog &dlg) { dlg.accept(); });
                EXPECT_TRUE(preview.Print(true));
            }
            TModalHandlerScope cancel([](QDialog &dlg) { dlg.reject(); });
            EXPECT_FALSE(preview.Print(true));
        });
        EXPECT_TRUE(form.RunReportByCode(312, kHeader, &lines.grid, false));
    }
    EXPECT_EQ(printer.Files().size(), 4);
    EXPECT_EQ(LogRows().size(), 4);
    const QStringList log = LogRows();
    // The set folds equal rows, so a size of 1 means that user, document and date agree in all
    // four.
    EXPECT_EQ(QSet<QString>(log.begin(), log.end()).size(), 1); // the same document each time
    // The rows look alike but each has an id of its own.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM tbRptLog")), QStringList{"4"});

    // A printer that refuses the job: the user is told, nothing is logged.
    printer.failPrinting = true;
    {
        // A refused job makes Print return false, which the log depends on.
        PreviewCatcher catcher([](TReportPreviewForm &preview) { EXPECT_FALSE(preview.Print(false)); });
        form.RunReportByCode(312, kHeader, &lines.grid, false);
    }
    EXPECT_EQ(LogRows().size(), 4);
    // Exactly one error: the user is not told twice about the same failed job.
    EXPECT_EQ(msgs->OfKind(TMessageKind::Error).size(), 1);

    // A list print names no document: not logged.
    printer.failPrinting = false;
    {
        PreviewCatcher catcher([](TReportPreviewForm &preview) { EXPECT_TRUE(preview.Print(false)); });
        // The header text does contain a document number, yet nothing is logged, so it is the code
        // 32 that decides and not the presence of a number.
        form.RunReportByCode(32, QStringLiteral("起始日期=2024-01-01\\入库单号=RK9"), &lines.grid, false);
    }
    EXPECT_EQ(LogRows().size(), 4);
}

TEST_P(DispatchTest, BatchPrintLogsEachDocument)
{
    StockInGrid lines;
    PrintToFiles printer;
    // The form calls this with its own add function, and each call of add hands over one
    // document's header text and lines.
    const TBatchHandler batch = [&](const TAddData &add) {
        add(QStringLiteral("InLibNo=RK1\\供应商=A"), &lines.grid);
        add(QStringLiteral("InLibNo=RK2\\供应商=B"), &lines.grid);
    };
    PreviewCatcher catcher;
    // The values in the outer text are left empty; the log rows below take their numbers from the
    // texts given to add. The document number is named InLibNo here and is still found.
    EXPECT_TRUE(form.RunReportByCode(313, QStringLiteral("InLibNo=\\供应商="), &lines.grid, true, batch));
    EXPECT_EQ(catcher.Dialogs(), 0);
    const QStringList log = LogRows();
    // Asserted, because the next two lines index into the list.
    ASSERT_EQ(log.size(), 2);
    // Compares only up to the number, which leaves the date out, and expects the rows in the order
    // in which the documents were added.
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("zhang|入库表|RK1|")));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("zhang|入库表|RK2|")));
}

// Follows external reports from the settings file through the menu to the preview, with the
// project number bound as a parameter, then tries a cancelled picker and a faulty statement.
TEST_P(DispatchTest, ExternalReportsAreReadWholeAndBindTheProject)
{
    Exec(QStringLiteral("CREATE TABLE TBX (PRONO VARCHAR(20), NAME VARCHAR(20), QTY DOUBLE PRECISION)"));
    // The doubled quote stores the project P'1, which would break a statement that pasted the
    // number in without quoting it.
    Exec(QStringLiteral("INSERT INTO TBX VALUES ('P''1', '钢筋', 1), ('P2', '水泥', 2), ('P2', '砂', 3)"));
    // The 2000 blanks make the statement long enough to show a reader that cuts values short. The
    // doubled percent sign stands for a single one, so the condition becomes LIKE '%' and matches
    // all names.
    const QString longMaster = QStringLiteral("SELECT PRONO, COUNT(*) AS N FROM TBX WHERE PRONO=%s") +
                               QString(2000, QLatin1Char(' ')) + QStringLiteral(" AND NAME LIKE '%%' GROUP BY PRONO");
    TIniFile ini(app.Report(QStringLiteral("外挂.ini")));
    // The count is 3 but only sections 1 and 3 are written, so the gap at 2 gets tested as well.
    ini.WriteInteger(QStringLiteral("Info"), QStringLiteral("count"), 3);
    ini.WriteString(QStringLiteral("1"), QStringLiteral("Name"), QStringLiteral("项目材料"));
    ini.WriteString(QStringLiteral("1"), QStringLiteral("FileName"), QStringLiteral("项目材料.frx"));
    ini.WriteString(QStringLiteral("1"), QStringLiteral("Master"), longMaster);
    ini.WriteString(QStringLiteral("1"), QStringLiteral("Detail"),
                    QStringLiteral("SELECT NAME, QTY FROM TBX WHERE PRONO=%s ORDER BY QTY"));
    ini.WriteString(QStringLiteral("3"), QStringLiteral("Name"), QStringLiteral("坏报表"));
    // A single percent sign that is neither %s nor %% makes the statement unusable.
    ini.WriteString(QStringLiteral("3"), QStringLiteral("Master"), QStringLiteral("SELECT 1 WHERE 5 % 2 = 1"));

    QMenu menu;
    form.LoadExternalReports(&menu);
    // A second call must not add the entries again, hence three actions below and not six.
    form.LoadExternalReports(&menu); // read once
    ASSERT_EQ(menu.actions().size(), 3);
    // The missing section keeps its place with an empty text, so the third report is still the
    // third action.
    EXPECT_EQ(menu.actions()[1]->text(), QString());
    // Equal to the last character, with the blanks inside and the percent signs still doubled;
    // they are resolved only when the report runs.
    EXPECT_EQ(form.ExternalReports()[0].Master, longMaster);

    QStringList projects{QStringLiteral("P'1"), QStringLiteral("P2")};
    // Hands out the listed projects in turn and returns false once none is left, which counts as
    // cancelling the picker.
    form.Services.pickProject = [&](QString &proNo) {
        if (projects.isEmpty())
            return false;
        proNo = projects.takeFirst();
        return true;
    };
    form.Services.holdsRight = [](const QString &) { return true; };
    PreviewCatcher catcher;
    menu.actions()[0]->trigger();
    menu.actions()[0]->trigger();
    ASSERT_EQ(catcher.Shown().size(), 2);
    // The quote in the project number went through the statement and came back intact.
    EXPECT_EQ(catcher.Shown()[0].Cell(QStringLiteral("项目材料"), 0, QStringLiteral("PRONO")), QStringLiteral("P'1"));
    // Project P2 has two rows in the table, so the count is 2 and the detail table has two lines.
    EXPECT_EQ(catcher.Shown()[1].Cell(QStringLiteral("项目材料"), 0, QStringLiteral("N")), QStringLiteral("2"));
    EXPECT_EQ(catcher.Shown()[1].Table(QStringLiteral("项目材料明细表"))->RowCount(), 2);
    EXPECT_TRUE(catcher.Shown()[1].generic); // its template file is missing

    menu.actions()[0]->trigger(); // the picker is cancelled: nothing runs
    EXPECT_EQ(catcher.Shown().size(), 2);
    // Supplies a project again, so that the faulty statement and not a cancelled picker is why
    // nothing is shown.
    projects << QStringLiteral("P2");
    menu.actions()[2]->trigger();
    EXPECT_EQ(catcher.Shown().size(), 2);
    EXPECT_TRUE(msgs->HasText(QStringLiteral("外挂报表“坏报表”的语句有误")));

    // The form belongs to the fixture and outlives the local menu, so its entries are removed
    // while the menu still exists.
    form.ClearExternalReports();
    EXPECT_TRUE(menu.actions().isEmpty());
}

// The menu may have been filled under another login: a user who does not hold the rights that reach it now (the
// page's) is told so before any project is asked for, and nothing runs.
TEST_P(DispatchTest, ExternalReportsRunOnlyForAHolderOfTheMenusRights)
{
    Exec(QStringLiteral("CREATE TABLE TBX (PRONO VARCHAR(20), NAME VARCHAR(20))"));
    TIniFile ini(app.Report(QStringLiteral("外挂.ini")));
    ini.WriteInteger(QStringLiteral("Info"), QStringLiteral("count"), 1);
    ini.WriteString(QStringLiteral("1"), QStringLiteral("Name"), QStringLiteral("项目材料"));
    ini.WriteString(QStringLiteral("1"), QStringLiteral("Master"),
                    QStringLiteral("SELECT NAME FROM TBX WHERE PRONO=%s"));
    QMenu menu;
    form.LoadExternalReports(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    // Counts the calls of the picker, which shows whether the rights are tested before or after
    // the question for a project.
    int asked = 0;
    form.Services.pickProject = [&](QString &proNo) {
        ++asked;
        proNo = QStringLiteral("P1");
        return true;
    };
    QSet<QString> held;
    // Captures the set by reference, so a right added later counts at the next click without
    // loading the menu again.
    form.Services.holdsRight = [&](const QString &code) { return held.contains(code); };
    PreviewCatcher catcher;
    menu.actions()[0]->trigger();
    EXPECT_TRUE(msgs->HasText(QStringLiteral("没有此功能的权限！")));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(catcher.Shown().empty());

    held.insert(QStringLiteral("140")); // the page "成本分析汇总"
    // The same action that was turned down above now runs, which shows that rights are read at the
    // click and not when the menu is filled.
    menu.actions()[0]->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(catcher.Shown().size(), 1);
    form.ClearExternalReports();
}

// The lines come from the database here, since no grid is passed. The order number contains a
// quote, so the queries behind this layout have to cope with it.
TEST_P(DispatchTest, PurchaseOrderLayoutSumsTheProjectsBudgetAndOtherPlans)
{
    CreatePurchaseOrderTables();
    PreviewCatcher catcher;
    EXPECT_TRUE(form.RunReportByCode(2121, QStringLiteral("采购单号=CG'1\\原始单号=\\工程编号=X\\工程名称=一号楼"),
                                     nullptr, false));
    ASSERT_EQ(catcher.Shown().size(), 1);
    const ShownReport &r = catcher.Last();
    // Taken from the header text as given.
    EXPECT_EQ(r.Cell(QStringLiteral("采购定单"), 0, QStringLiteral("工程名称")), QStringLiteral("一号楼"));
    ASSERT_EQ(r.Table(QStringLiteral("采购定单明细"))->RowCount(), 2);
    const QString detail = QStringLiteral("采购定单明细");
    EXPECT_EQ(r.Cell(detail, 0, QStringLiteral("NAME")), QStringLiteral("钢筋Φ12"));
    EXPECT_EQ(r.Cell(detail, 0, QStringLiteral("TOTAL")), QStringLiteral("20"));
    EXPECT_EQ(r.Cell(detail, 0, QStringLiteral("TENDERQTY")), QStringLiteral("5"));
    EXPECT_EQ(r.Cell(detail, 0, QStringLiteral("BUDGETQTY")), QStringLiteral("8"));
    EXPECT_EQ(r.Cell(detail, 0, QStringLiteral("PURQTY")), QStringLiteral("3")); // the other plan of X only
    EXPECT_EQ(r.Cell(detail, 1, QStringLiteral("NAME")), QStringLiteral("水泥"));
    // The second material is in no other plan of the project, and the cell is then empty rather
    // than 0.
    EXPECT_EQ(r.Cell(detail, 1, QStringLiteral("PURQTY")), QString());
}

// Covers the two ways a project number gets in: as a parameter for a statement, as a quoted
// literal for a header text. %% turns into % in both.
TEST(BindProjectNumberTest, StatementsBindHeaderTextsQuote)
{
    QString out;
    QVariantList params;
    ASSERT_TRUE(BindProjectNumber(QStringLiteral("select * from t where a=%s or b=%s and c like '%%x'"),
                                  QStringLiteral("P'1"), out, params));
    EXPECT_EQ(out, QStringLiteral("select * from t where a=? or b=? and c like '%x'"));
    // Each %s gets a parameter of its own, so the value appears twice for the two question marks.
    EXPECT_EQ(params, (QVariantList{QStringLiteral("P'1"), QStringLiteral("P'1")}));
    ASSERT_TRUE(BindProjectNumber(QStringLiteral("工程编号=%s\\比例=5%%"), QStringLiteral("P'1"), out, params));
    // The quote is doubled inside the literal, so P'1 becomes 'P''1'.
    EXPECT_EQ(out, QStringLiteral("工程编号='P''1'\\比例=5%"));
    // The list still held two values from the call before, so the function must empty it and not
    // append.
    EXPECT_TRUE(params.isEmpty());
    QString error;
    // A single percent sign followed by a blank is refused with an error text instead of being
    // passed on.
    EXPECT_FALSE(BindProjectNumber(QStringLiteral("select 5 % 2"), QStringLiteral("P"), out, params, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Guards the table of codes: its size, unique numbers, and the naming rules that tie a form to its
// variants.
TEST(GridReportCodesTest, TwinsShareTheirDatasetsAndDifferInTemplate)
{
    // 101 codes of the documents, queries and reports, the machinery register's eight lists (1301–1308) and the
    // lease documents' papers (1311–1318) and the rent bill's (1321)
    EXPECT_EQ(GridReportCodes().size(), 118u);
    // Walks the three blocks 1301–1308, 1311–1318 and 1321. The step is 3 after 1308 and after
    // 1318, which jumps the unused numbers, and 1 otherwise; that makes 17 codes, and 101 + 17 =
    // 118.
    for (int code = 1301; code <= 1321; code += code == 1308 || code == 1318 ? 3 : 1)
        EXPECT_NE(FindGridReportCode(code), nullptr) << code;
    // A code listed twice would leave one of its entries out of reach for a search by code.
    QSet<int> seen;
    for (const auto &c : GridReportCodes()) {
        EXPECT_FALSE(seen.contains(c.code)) << c.code;
        seen.insert(c.code);
    }
    // 513 is the three-part twin of 512, while 5121 is another paper over the same datasets.
    const auto *a4 = FindGridReportCode(512), *three = FindGridReportCode(513), *partyA = FindGridReportCode(5121);
    ASSERT_TRUE(a4 && three && partyA);
    // The names hold UTF-8 text, so they are converted before the suffix is added.
    EXPECT_EQ(QString::fromUtf8(three->templateName), QString::fromUtf8(a4->templateName) + QStringLiteral("-三联"));
    // Compares the characters; comparing the pointers would only tell whether both entries share
    // one literal.
    EXPECT_STREQ(a4->masterName, partyA->masterName);
    EXPECT_STREQ(a4->detailName, partyA->detailName);
    EXPECT_STRNE(a4->templateName, partyA->templateName);
    // An unknown code gives null, so callers have to test the result.
    EXPECT_EQ(FindGridReportCode(1), nullptr);
    // the purchase order layout keeps its class's name
    ASSERT_NE(FindGridReportCode(2121), nullptr);
    EXPECT_STREQ(FindGridReportCode(2121)->name, "TRptPurChaseRec_KTRVW");
    // the count's three-part form is the twin of its A4 form, as every three-part form is
    const auto *count = FindGridReportCode(91), *countThree = FindGridReportCode(911);
    ASSERT_TRUE(count && countThree);
    EXPECT_EQ(QString::fromUtf8(countThree->templateName),
              QString::fromUtf8(count->templateName) + QStringLiteral("-三联"));
    EXPECT_STREQ(count->masterName, countThree->masterName);
    EXPECT_STREQ(count->detailName, countThree->detailName);
    // the sale's and the sales return's papers are their own (not the stock-in's, not the return's), each with its
    // three-part twin
    const int sales[][3] = {{1412, 1413, 312}, {1422, 1423, 412}};
    for (const auto &[a4Code, threeCode, stockCode] : sales) {
        const auto *saleA4 = FindGridReportCode(a4Code), *saleThree = FindGridReportCode(threeCode),
                   *stock = FindGridReportCode(stockCode);
        ASSERT_TRUE(saleA4 && saleThree && stock) << a4Code;
        EXPECT_EQ(QString::fromUtf8(saleThree->templateName),
                  QString::fromUtf8(saleA4->templateName) + QStringLiteral("-三联"));
        EXPECT_STREQ(saleA4->masterName, saleThree->masterName);
        EXPECT_STREQ(saleA4->detailName, saleThree->detailName);
        EXPECT_STRNE(saleA4->templateName, stock->templateName);
        EXPECT_STRNE(saleA4->masterName, stock->masterName);
    }
    // the four lease documents: a paper each with its three-part twin
    for (int a4Code : {1311, 1313, 1315, 1317}) {
        // The twin's code is the A4 code plus one, so these four values cover all of 1311 to 1318.
        const auto *leaseA4 = FindGridReportCode(a4Code), *leaseThree = FindGridReportCode(a4Code + 1);
        ASSERT_TRUE(leaseA4 && leaseThree) << a4Code;
        EXPECT_EQ(QString::fromUtf8(leaseThree->templateName),
                  QString::fromUtf8(leaseA4->templateName) + QStringLiteral("-三联"));
        EXPECT_STREQ(leaseA4->masterName, leaseThree->masterName);
        EXPECT_STREQ(leaseA4->detailName, leaseThree->detailName);
    }
}

// Only the DispatchTest cases run once per backend; the plain tests above need no database and run
// once.
INSTANTIATE_TEST_SUITE_P(Backends, DispatchTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
