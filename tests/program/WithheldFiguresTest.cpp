// Prices and amounts a clerk's role withholds stay withheld wherever they show. One document of every kind is stored
// in 一号楼 with a price and a quantity no other figure of the program has; the program is started once as the first
// administrator and once logged in at its start as a clerk of a role made as a site makes it (every right a new
// role gets, and every right that hides a price or an amount ticked), and both open the same windows, do what a user
// does there to see the documents, read what the grids and their footers show, run every export (the written file
// read back) and every print (the PDF's text). The administrator finds each figure where the window shows it; the
// clerk finds none of them, on the screen, in a file or on paper.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "StockWalk.h"
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/MatRelationForm.h"
#include "basedata/materials/MatSupplierDlg.h"
#include "basedata/materials/MatSupplyTable.h"
#include "basedata/materials/PriceChart.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/SupplyRelationForm.h"
#include "basedata/organisation/SuppliersManForm.h"
#include "document/DocModuleForm.h"
#include "document/DocModules.h"
#include "exchange/QuickDataEntryForm.h"
#include "finance/InvoiceForms.h"
#include "finance/InvoiceTables.h"
#include "finance/PayRecForm.h"
#include "finance/PayRecTables.h"
#include "finance/SupplierBooksForm.h"
#include "finance/SupplierBooksPages.h"
#include "lease/machinery/JXManForm.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/ImportPlanResFrm.h"
#include "purchase/MatBudgetRealForm.h"
#include "purchase/ProcurementSummaryForm.h"
#include "purchase/PurContractCompareForm.h"
#include "purchase/PurRequisitionCompareForm.h"
#include "reports/queries/InvoiceTypeForm.h"
#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/RecTrackingDialog.h"
#include "reports/queries/ResDetailSumForm.h"
#include "reports/queries/ResInLibTotalForm.h"
#include "reports/queries/ResOutLibTotalForm.h"
#include "reports/summary/ReportSummaryForm.h"
#include "sales/SaleForms.h"
#include "sales/SaleImportForm.h"
#include "settlement/PriceAnalysisForm.h"
#include "shell/BasicDataMan.h"
#include "shell/MainForm.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/info/StockMatInfoForm.h"
#include "stock/out/OutLibForm.h"
#include "support/MasterData.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"
#include "support/SheetTexts.h"
#include "toolkit/SearchFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QPointF>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

namespace testenv::withheldfigures {

using namespace senvara;
using document::TDocModule;
using platform::TdxTreeList;
using Seed = TestProgram::Seed;
using Values = QList<std::pair<QString, QVariant>>;

// ---- the documents --------------------------------------------------------------------------------------------

// A stored document of a kind: one line of a material at a price no other figure has (its amount, price × quantity,
// neither); a sale's line also has its base price.
struct Stored {
    TDocModule kind;
    const char *number;
    const QString &resNo;
    double qty, price;
    double basePrice = 0;
    double days = 0; // a lease's: its price is the daily rent, its amount rent × days × quantity
};

// What a line of the document comes to.
double AmountOf(const Stored &d)
{
    return d.qty * d.price * (d.days > 0 ? d.days : 1);
}

// The lease documents: no right withholds a lease's rent or amount (its form and its windows have rights of their own
// for their commands only), so whoever opens them sees them, whatever rights hide the material documents' figures.
const QList<Stored> &LeaseDocuments()
{
    static const QList<Stored> documents = {
        {TDocModule::LeaseIn, "ZR-W1", Seed::Rebar, 3, 37.19, 0, 7},
        {TDocModule::LeaseOut, "ZC-W1", Seed::Cement, 2, 23.71, 0, 9},
    };
    return documents;
}

// The materials are chosen so that the windows that sum a material's lines of several kinds show each figure as it
// was stored: what came in of the rebar is the stock-in alone (the return goes back with cement, the owner-supplied
// documents are of round bar).
const QList<Stored> &Documents()
{
    static const QList<Stored> documents = {
        {TDocModule::StockIn, "RK-W1", Seed::Rebar, 3, 7391.37},
        {TDocModule::ReturnToSupplier, "TH-W1", Seed::Cement, 2, 6153.29},
        {TDocModule::PartyAStockIn, "JR-W1", Seed::RoundBar, 4, 5827.43},
        {TDocModule::PartyAReturn, "JT-W1", Seed::RoundBar, 2, 4719.61},
        {TDocModule::Issue, "CK-W1", Seed::Rebar, 2, 8264.53},
        {TDocModule::ReturnToStore, "FL-W1", Seed::Cement, 3, 3517.83},
        {TDocModule::PartyAIssue, "JC-W1", Seed::RoundBar, 3, 2946.17},
        {TDocModule::PartyAReturnToStore, "JF-W1", Seed::RoundBar, 2, 1873.59},
        {TDocModule::TransferOut, "DC-W1", Seed::Rebar, 2, 9182.47},
        {TDocModule::TransferIn, "DR-W1", Seed::Cement, 3, 2638.71},
        {TDocModule::Loss, "SH-W1", Seed::Cement, 2, 4382.93},
        {TDocModule::DirectInOut, "ZJ-W1", Seed::Cement, 2, 5294.61},
        {TDocModule::OpeningRegistration, "QC-W1", Seed::Cement, 3, 6471.29},
        {TDocModule::BudgetPlan, "YS-W1", Seed::Rebar, 5, 7826.39},
        {TDocModule::PurchasePlan, "CG-W1", Seed::Rebar, 4, 6739.57},
        {TDocModule::PurchaseContract, "HT-W1", Seed::Rebar, 3, 8591.23},
        {TDocModule::Sale, "XS-W1", Seed::Rebar, 2, 9637.41, 3162.57},
        {TDocModule::SalesReturn, "XT-W1", Seed::RoundBar, 2, 2718.93, 1946.73},
    };
    return documents;
}

// The tender quantity of the budget's line (shown only to the holders of its right).
constexpr double kTenderQuantity = 61.73;

const Stored &Doc(TDocModule kind)
{
    for (const QList<Stored> *list : {&Documents(), &LeaseDocuments()})
        for (const Stored &d : *list)
            if (d.kind == kind)
                return d;
    ADD_FAILURE() << "no document of the kind";
    return Documents().front();
}

// The column names a table has (upper-cased).
QStringList ColumnsOf(db::TIntfDbOp &db, const QString &table)
{
    QStringList names;
    if (std::unique_ptr<platform::TDataSet> ds =
            db.OpenQuery(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0")))
        for (const QString &name : ds->FieldNames())
            names << name.toUpper();
    return names;
}

// The values a table has columns for, each column once (the first value given).
Values Known(const QStringList &columns, const Values &values)
{
    Values known;
    QStringList taken;
    for (const auto &[name, value] : values)
        if (columns.contains(name.toUpper()) && !taken.contains(name.toUpper())) {
            known.append({name, value});
            taken << name.toUpper();
        }
    return known;
}

// A document of the kind stored with its one line.
bool StoreDocument(TestProgram &app, const Stored &d)
{
    db::TIntfDbOp &db = app.Db();
    const QVariant today = db::TIntfDbOp::DateTimeParam(QDateTime(QDate::currentDate(), QTime(9, 0)));
    const QString supplier = app.SupplierId(Seed::Supplier), other = app.SupplierId(Seed::OtherSupplier);
    {
        const document::TDocModuleRow &row = document::DocModuleRow(d.kind);
        const QString number = QString::fromLatin1(d.number);
        const double amount = AmountOf(d);
        // a return goes back to the cement works; every other bought document is the building supplier's
        const bool cement = d.kind == TDocModule::ReturnToSupplier;
        Values header{{"ID", db::NewObjectID()},
                      {"PRONO", Seed::ProNo},
                      {row.DocNoColumn(), number},
                      {row.DateColumn(), today},
                      {"PARTYAMAT", row.partyA ? 1 : 0},
                      {"AUDITSTATUS", 0},
                      {"OPUSER", QStringLiteral("张三")},
                      {"HANDLED", Seed::Employee},
                      {"LIBNO", Seed::Depot},
                      {"SUPPLIERSID", cement ? other : supplier},
                      {"SUPPLIERSNAME", cement ? Seed::OtherSupplier : Seed::Supplier},
                      {"SUPPLIERID", supplier},
                      {"SUPPLIERNAME", Seed::Supplier},
                      {"RECEIVECONFIRM", 1},
                      {"TOTALMONEY", amount},
                      {"AMOUNT", amount},
                      {"TOTAL", amount}};
        if (QLatin1String(row.kindColumn) != QLatin1String(""))
            header.append({QString::fromLatin1(row.kindColumn), row.kind});
        for (const char *date : {"OPERATDATE", "OPERATORDATE", "EDITDATE", "LASTDATE", "CONTRACTDATE", "INLIBDATE",
                                 "OUTLIBDATE", "SALEDATE", "REGDATE", "LOSSDATE", "ALLOCATIONDATE"})
            header.append({QString::fromLatin1(date), today});
        if (!InsertRow(db, row.HeaderTable(), Known(ColumnsOf(db, row.HeaderTable()), header)))
            return false;
        const Values line{{"ID", db::NewObjectID()},
                          {row.DocNoColumn(), number},
                          {"RESID", app.MaterialId(d.resNo)},
                          {"LIBNO", Seed::Depot},
                          {"BATCHNO", QString(number + QStringLiteral("-B"))},
                          {"QUANTITY", d.qty},
                          {"PRICE", d.price},
                          {"ORGPRICE", d.basePrice},
                          {"TENDERQTY", d.kind == TDocModule::BudgetPlan ? kTenderQuantity : 0.0},
                          {"DISCOUNT", 1},
                          {"SEQ", 1}};
        // a lease's line: of its document's kind, rented by the day for its days
        const Values lease{{"RECKIND", row.kind},  {"LEASEKIND", QStringLiteral("1")},
                           {"DAILYRENT", d.price}, {"DAYS", d.days},
                           {"BEGINDATE", today},   {"ENDDATE", today}};
        return InsertRow(db, row.LineTable(), Known(ColumnsOf(db, row.LineTable()), d.days > 0 ? line + lease : line));
    }
}

bool StoreDocuments(TestProgram &app)
{
    for (const Stored &d : Documents() + LeaseDocuments())
        if (!StoreDocument(app, d))
            return false;
    return true;
}

// ---- the figures ----------------------------------------------------------------------------------------------

// A figure as the windows may write it: "7391.37" (also inside "7391.370") or "7,391.37"; or a text (a batch number).
struct Figure {
    std::string name;
    double value = 0;
    QString text = {};
};

QStringList Spellings(double value)
{
    return {QString::number(value, 'f', 2), QLocale(QLocale::English).toString(value, 'f', 2)};
}

bool Shows(const QString &text, const Figure &figure)
{
    if (!figure.text.isEmpty())
        return text.contains(figure.text);
    for (const QString &s : Spellings(figure.value))
        if (text.contains(s))
            return true;
    return false;
}

Figure Price(TDocModule kind, const char *name)
{
    return {std::string(name) + " price", Doc(kind).price};
}

Figure Amount(TDocModule kind, const char *name)
{
    return {std::string(name) + " amount", AmountOf(Doc(kind))};
}

QList<Figure> Both(TDocModule kind, const char *name)
{
    return {Price(kind, name), Amount(kind, name)};
}

// What a window showed: its grids and footers, the files it wrote, its prints.
struct Seen {
    QString grids, files, paper;
    bool read = false, exported = false, printed = false;
};

// Whether the grid's popup offers "列显示隐藏", with which the user shows a hidden column again.
bool OffersColumnDialog(TdxTreeList *grid)
{
    QMenu *menu = grid->contextPopup(QPoint(5, 5));
    if (!menu)
        return false;
    for (const QAction *a : menu->actions())
        if (a->text() == QStringLiteral("列显示隐藏") && a->isVisible())
            return true;
    return false;
}

// Every cell the user can have on the screen (of the shown columns, and of the hidden ones the column dialog shows
// again) and every footer under them; a withheld column is never among them.
QString GridText(TdxTreeList *grid)
{
    const bool dialog = OffersColumnDialog(grid);
    QString text;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const platform::TdxTreeListColumn *column = grid->column(c);
        if (column->isWithheld() || (!column->isVisible() && !dialog))
            continue;
        for (int r = 0; r < grid->count(); ++r)
            text += grid->rowText(r, c) + QLatin1Char('|');
        if (grid->showFooter())
            text += grid->footerText(c) + QLatin1Char('|');
    }
    return text;
}

// The pages that hold the widget shown, the outer one first, each by a click on its tab; false when a tab is out of
// the user's reach.
bool ShowPageOf(QWidget *widget)
{
    QList<std::pair<QTabWidget *, QWidget *>> pages;
    for (QWidget *w = widget; w && w->parentWidget(); w = w->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
                pages.prepend({tabs, w});
    for (const auto &[tabs, page] : pages)
        if (tabs->currentWidget() != page && !TestProgram::Choose(tabs, page))
            return false;
    return true;
}

// The user's look at a window: the grids read, the exports run (the files read back), the prints run (the PDFs'
// text), all of it gathered in seen.
class Look {
public:
    explicit Look(TestProgram &app) : m_app(app) {}
    Seen seen;

    void Read(const QList<TdxTreeList *> &grids)
    {
        for (TdxTreeList *grid : grids)
            seen.grids += GridText(grid) + QLatin1Char('\n');
        seen.read = true;
    }
    // A document's line grid, and what the price cell of its first line holds, shown or withheld.
    void ReadLineWithItsPrice(TdxTreeList *lines)
    {
        Read({lines});
        const int price = TestProgram::Column(lines, QStringLiteral("单价"));
        ASSERT_GE(price, 0);
        seen.grids += lines->item(0)->text(price) + QLatin1Char('|');
    }
    // The fields of the window the user can see (a document's header among them).
    void ReadFields(QWidget *window)
    {
        for (const QLineEdit *edit : window->findChildren<QLineEdit *>())
            if (edit->isVisibleTo(window))
                seen.grids += edit->text() + QLatin1Char('|');
        seen.grids += QLatin1Char('\n');
        seen.read = true;
    }
    // The form's export command (a button or menu item of that caption or name), the file read back.
    void ExportBy(QWidget *form, const QString &command)
    {
        const QString file = NextFile();
        m_app.Messages().QueueFile(file);
        ASSERT_TRUE(m_app.Click(form, command)) << command.toStdString();
        Exported(file);
    }
    // The grid's popup "导出Excel", as a right click on its first row opens it (the page it is on shown first, as a
    // click on the page's tab shows it), the file read back.
    void ExportByPopup(TdxTreeList *grid)
    {
        ASSERT_TRUE(ShowPageOf(m_app.ViewOf(grid)));
        QMenu *menu = OpenRowPopup(m_app, grid, grid->count() > 0 ? 0 : -1);
        ASSERT_NE(menu, nullptr);
        const QString file = NextFile();
        m_app.Messages().QueueFile(file);
        ASSERT_TRUE(ChooseMenuItem(menu, QStringLiteral("导出Excel")));
        Exported(file);
    }
    void PrintBy(QWidget *form, const QString &command)
    {
        const PrintedPages printed = m_app.Print(form, command);
        ASSERT_TRUE(printed.printed) << command.toStdString() << " " << m_app.DialogsSeen().join('|').toStdString();
        seen.paper += printed.text + QLatin1Char('\n');
        seen.printed = true;
    }

private:
    QString NextFile() { return m_dir.filePath(QStringLiteral("f%1.xlsx").arg(++m_files)); }
    void Exported(const QString &file)
    {
        QStringList cells;
        QString error;
        ASSERT_TRUE(SheetTexts(file, cells, &error, 40)) << error.toStdString();
        seen.files += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        seen.exported = true;
    }

    TestProgram &m_app;
    QTemporaryDir m_dir;
    int m_files = 0;
};

// The print the form's command makes, its preview's "数据" pressed (as the user's click on it): every table of the
// data window read into seen.
void ReadPrintData(TestProgram &p, Seen &seen, QWidget *form, const QString &command)
{
    bool previewed = false, data = false;
    p.QueueDialog(QStringLiteral("TReportPreviewForm"), [&](QDialog &preview) {
        previewed = true;
        p.QueueDialog(QStringLiteral("QDialog"), [&](QDialog &window) {
            data = window.objectName() == QStringLiteral("RptDataForm");
            for (const platform::TdxTreeListView *view : window.findChildren<platform::TdxTreeListView *>())
                seen.grids += GridText(view->grid()) + QLatin1Char('\n');
            seen.read = true;
            window.reject();
        });
        EXPECT_TRUE(TestProgram::Choose(preview.findChild<QAction *>(QStringLiteral("btnData"))));
        preview.reject();
    });
    ASSERT_TRUE(p.Click(form, command)) << command.toStdString();
    EXPECT_TRUE(previewed) << command.toStdString();
    EXPECT_TRUE(data) << command.toStdString();
}

// Withheld: no figure on the screen, in a file or on paper. Shown: each in the grids read (a report is only printed),
// and in the files and on paper where the window writes them (paper false where the print leaves the figure out
// whoever prints).
void ExpectFigures(const Seen &seen, const QList<Figure> &figures, bool withheld, bool inFiles = true,
                   bool onPaper = true)
{
    for (const Figure &f : figures) {
        SCOPED_TRACE(f.name);
        if (withheld) {
            EXPECT_FALSE(Shows(seen.grids, f)) << "grid: " << seen.grids.toStdString();
            EXPECT_FALSE(Shows(seen.files, f)) << "file: " << seen.files.toStdString();
            EXPECT_FALSE(Shows(seen.paper, f)) << "paper: " << seen.paper.toStdString();
            continue;
        }
        if (seen.read) {
            EXPECT_TRUE(Shows(seen.grids, f)) << "grid: " << seen.grids.toStdString();
        }
        if (inFiles && seen.exported) {
            EXPECT_TRUE(Shows(seen.files, f)) << "file: " << seen.files.toStdString();
        }
        if (onPaper && seen.printed) {
            EXPECT_TRUE(Shows(seen.paper, f)) << "paper: " << seen.paper.toStdString();
        }
    }
}

// The role the program starts under.
enum class Role { Administrator, Clerk };

const char *RoleName(Role role)
{
    return role == Role::Administrator ? "Administrator" : "Clerk";
}

// Every right that hides a price or an amount, as the administrator ticks them in 用户角色.
const char *const kHidingRights[] = {
    "192-12", "192-13", "193-12", "193-13", "218",   "219",   "238",       "239",      "248",  "249",
    "259",    "2591",   "269",    "2691",   "278",   "279",   "288",       "289",      "298",  "299",
    "308",    "309",    "319",    "3191",   "328",   "329",   "338-1",     "338-2",    "348",  "349",
    "358",    "359",    "368",    "369",    "3703",  "3704",  "3705",      "3706",     "3707", "3708",
    "37103",  "37104",  "37105",  "37106",  "37107", "37108", "MatReg256", "MatReg257"};

// Every right a new role gets, and every right that hides a price or an amount.
QString WithEveryHidingRight(const QString &every)
{
    QString held = every;
    for (const char *code : kHidingRights)
        held += QString::fromLatin1(code) + QLatin1Char(';');
    return held;
}

// The program with the documents stored (and what the fixture stores besides).
template <class Param>
class StoredDocuments : public ProgramTest<Param> {
protected:
    void SetUp() override
    {
        ProgramTest<Param>::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped())
            return;
        ASSERT_TRUE(StoreDocuments(this->app()));
        ASSERT_TRUE(StoreBesides(this->app()));
    }
    virtual bool StoreBesides(TestProgram &) { return true; }
};

class WithheldFigures : public StoredDocuments<std::tuple<Backend, Role>> {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions options;
        if (std::get<1>(GetParam()) == Role::Clerk)
            options.rights = WithEveryHidingRight;
        return options;
    }
    bool Clerk() const { return std::get<1>(GetParam()) == Role::Clerk; }

    // The administrator finds each figure where the window shows it; the clerk finds none anywhere.
    void Expect(const Seen &seen, const QList<Figure> &figures, bool inFiles = true, bool onPaper = true)
    {
        ExpectFigures(seen, figures, Clerk(), inFiles, onPaper);
    }
};

// 材料销售单: the line's selling price and amount and its base price 原单价 (the right that hides the price hides
// both prices).
TEST_P(WithheldFigures, TheSaleWithholdsItsBasePriceWithItsPrice)
{
    TestProgram &p = app();
    auto *sale = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料销售单"));
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(sale->DocumentView(), QStringLiteral("XS-W1")));
    ASSERT_EQ(sale->LineGrid()->count(), 1);
    Look look(p);
    look.Read({sale->LineGrid()});
    look.ExportBy(sale, QStringLiteral("导出Excel"));
    for (const char *print : {"打印A4", "打印三联"})
        look.PrintBy(sale, QString::fromUtf8(print));
    const Stored &d = Doc(TDocModule::Sale);
    Expect(look.seen, Both(TDocModule::Sale, "sale"));
    // the base price: on the screen and in the file (the sale's paper has no base price, whoever prints)
    Expect(look.seen, {{"sale base price", d.basePrice}}, true, false);
}

// 材料销售退货单: the base price a line came back at (原价, hidden at first, brought back by the column dialog) and
// the price itself, on the screen and in a print's data (the preview's "数据"), withheld together (neither the export
// nor the paper has the base price, whoever prints).
TEST_P(WithheldFigures, TheSalesReturnsBasePriceFollowsItsPrice)
{
    TestProgram &p = app();
    const Stored &d = Doc(TDocModule::SalesReturn);
    auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(document::DocModuleRow(d.kind).tabTitle));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(form->DocumentView(), QString::fromLatin1(d.number)));
    ASSERT_EQ(form->LineGrid()->count(), 1);
    Look look(p);
    look.Read({form->LineGrid()});
    look.ExportBy(form, QStringLiteral("导出Excel"));
    for (const char *print : {"打印A4", "打印三联"})
        look.PrintBy(form, QString::fromUtf8(print));
    const Figure base{"return base price", d.basePrice};
    Expect(look.seen, {base}, false, false);
    Seen data;
    ReadPrintData(p, data, form, QStringLiteral("打印A4"));
    Expect(data, {base, Price(d.kind, "return")});
}

// 单据分类查询 and 甲供材单据查询: the lines of every kind, on the screen, in the lines' export and in the document's
// print.
TEST_P(WithheldFigures, TheDocumentCategoryWindowsWithholdEachKindsFigures)
{
    TestProgram &p = app();
    const struct {
        const char *tab;
        bool partyA;
        const char *kind; // the selector's text
        TDocModule module;
    } cases[] = {
        {"单据分类查询", false, "材料预算单", TDocModule::BudgetPlan},
        {"单据分类查询", false, "材料采购单", TDocModule::PurchasePlan},
        {"单据分类查询", false, "材料入库单", TDocModule::StockIn},
        {"单据分类查询", false, "材料退货单", TDocModule::ReturnToSupplier},
        {"单据分类查询", false, "领料出库单", TDocModule::Issue},
        {"单据分类查询", false, "返料归库单", TDocModule::ReturnToStore},
        {"单据分类查询", false, "材料调拨出库单", TDocModule::TransferOut},
        {"单据分类查询", false, "材料调拨入库单", TDocModule::TransferIn},
        {"单据分类查询", false, "直进直出单", TDocModule::DirectInOut},
        {"单据分类查询", false, "材料损耗单", TDocModule::Loss},
        {"甲供材单据查询", true, "甲供材入库", TDocModule::PartyAStockIn},
        {"甲供材单据查询", true, "甲供材退货", TDocModule::PartyAReturn},
        {"甲供材单据查询", true, "甲供材出库", TDocModule::PartyAIssue},
        {"甲供材单据查询", true, "甲供材返料归库", TDocModule::PartyAReturnToStore},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        auto *form = p.OpenTab<queries::TInvoiceTypeForm>(QString::fromUtf8(c.tab));
        ASSERT_NE(form, nullptr);
        const queries::TInvoiceKind *kind = queries::FindInvoiceKind(c.partyA, QString::fromUtf8(c.kind));
        ASSERT_NE(kind, nullptr);
        const int index = form->cbbRecType->findText(QString::fromUtf8(c.kind));
        ASSERT_GE(index, 0);
        ASSERT_TRUE(TestProgram::Choose(form->cbbRecType, index));
        ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
        ASSERT_GE(form->ListGrid(*kind)->count(), 1);
        ASSERT_EQ(form->LineGrid(*kind)->count(), 1);
        Look look(p);
        look.Read({form->ListGrid(*kind), form->LineGrid(*kind)});
        look.ExportByPopup(form->LineGrid(*kind));
        look.PrintBy(form, QString::fromLatin1(kind->docItem));
        Expect(look.seen, Both(c.module, c.kind));
    }
}

// 采购合同查询 and 采购合同与入库对比: the contract's price and amount, its total in the list, the stock-in's price and
// amount beside them and the differences, with their footers, in the exports and in both prints of each window.
TEST_P(WithheldFigures, TheContractWindowsWithholdTheContractsAndTheStockInsFigures)
{
    TestProgram &p = app();
    const Stored &contract = Doc(TDocModule::PurchaseContract), &in = Doc(TDocModule::StockIn);
    {
        auto *search = p.OpenTab<purchase::TPurContractQueryForm>(QStringLiteral("采购合同查询"));
        ASSERT_NE(search, nullptr);
        ASSERT_EQ(search->tlLines->count(), 1);
        Look look(p);
        look.Read({search->tlContracts, search->tlLines});
        look.ExportByPopup(search->tlLines);
        look.ExportByPopup(search->tlContracts);
        look.PrintBy(search, QStringLiteral("打印当前采购合同"));
        look.PrintBy(search, QStringLiteral("打印采购合同列表"));
        Expect(look.seen, Both(TDocModule::PurchaseContract, "contract"));
    }
    auto *compare = p.OpenTab<purchase::TPurContractQueryForm>(QStringLiteral("采购合同与入库对比"));
    ASSERT_NE(compare, nullptr);
    ASSERT_EQ(compare->tlLines->count(), 1);
    Look look(p);
    look.Read({compare->tlContracts, compare->tlLines});
    look.ExportByPopup(compare->tlLines);
    look.PrintBy(compare, QStringLiteral("打印当前采购合同与入库对比"));
    look.PrintBy(compare, QStringLiteral("打印采购合同与入库列表"));
    QList<Figure> figures = Both(TDocModule::PurchaseContract, "contract") + Both(TDocModule::StockIn, "stock-in");
    figures << Figure{"price difference", contract.price - in.price}
            << Figure{"amount difference", contract.qty * contract.price - in.qty * in.price};
    Expect(look.seen, figures);
}

// 采购计划汇总 and 材料预算实况表: the plan's and the budget's prices and amounts, the totals of their lists and what
// arrived of the rebar beside them (the stock-in's price and amount), on both pages of each window, in the export of
// all the plans' lines and in every print.
TEST_P(WithheldFigures, ThePlanWindowsWithholdThePlannedAndTheReceivedFigures)
{
    TestProgram &p = app();
    const QList<Figure> received = Both(TDocModule::StockIn, "received");
    {
        auto *summary = p.OpenTab<purchase::TProcurementSummaryForm>(QStringLiteral("采购计划汇总"));
        ASSERT_NE(summary, nullptr);
        ASSERT_EQ(summary->tlPlans->count(), 1);
        ASSERT_EQ(summary->tlPlanLines->count(), 1);
        Look look(p);
        look.Read({summary->tlPlans, summary->tlPlanLines});
        look.PrintBy(summary, QStringLiteral("打印当前采购单"));
        look.PrintBy(summary, QStringLiteral("打印采购单列表"));
        ASSERT_TRUE(TestProgram::Choose(summary->pgcBottom, 1));
        ASSERT_TRUE(p.Click(summary, QStringLiteral("btnSearchLines")));
        ASSERT_EQ(summary->tlAllLines->count(), 1);
        look.Read({summary->tlAllLines});
        look.ExportBy(summary, QStringLiteral("btnExportExcel"));
        look.PrintBy(summary, QStringLiteral("打印全部采购明细"));
        Expect(look.seen, Both(TDocModule::PurchasePlan, "plan") + received);
    }
    auto *real = p.OpenTab<purchase::TMatBudgetRealForm>(QStringLiteral("材料预算实况表"));
    ASSERT_NE(real, nullptr);
    ASSERT_TRUE(p.Click(real, QStringLiteral("btnSearchList")));
    ASSERT_EQ(real->tlBudgetList->count(), 1);
    ASSERT_GE(real->tlMaterials->count(), 1);
    Look look(p);
    look.Read({real->tlBudgetList, real->tlMaterials});
    look.ExportByPopup(real->tlMaterials);
    look.PrintBy(real, QStringLiteral("打印当前预算单"));
    look.PrintBy(real, QStringLiteral("打印预算单列表"));
    ASSERT_TRUE(TestProgram::Choose(real->pgcMain, 1));
    ASSERT_TRUE(p.Click(real, QStringLiteral("btnSearchAll")));
    ASSERT_GE(real->tlAllMaterials->count(), 1);
    look.Read({real->tlAllMaterials});
    look.ExportByPopup(real->tlAllMaterials);
    look.PrintBy(real, QStringLiteral("打印全部预算明细"));
    Expect(look.seen, Both(TDocModule::BudgetPlan, "budget") + received);
}

// 单价分析查询 lists the stock-ins' prices, bought and owner-supplied, a return taking its quantity back from the
// average: the rights that hide a stock-in's price hide them all, on the screen, in its export and on its paper.
TEST_P(WithheldFigures, ThePriceAnalysisWithholdsTheStockInsPrices)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<settlement::TPriceAnalysisForm>(QStringLiteral("单价分析查询"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSearch")));
    ASSERT_GE(form->tlPrice1->count(), 1);
    Look look(p);
    look.Read({form->tlPrice1});
    look.ExportBy(form, QStringLiteral("btnExportExcel"));
    look.PrintBy(form, QStringLiteral("btnPrint"));
    // the round bar's average: what came in less what went back, over the quantity kept
    const Stored &in = Doc(TDocModule::PartyAStockIn), &back = Doc(TDocModule::PartyAReturn);
    const double average = (in.qty * in.price - back.qty * back.price) / (in.qty - back.qty);
    Expect(look.seen, {Price(TDocModule::StockIn, "stock-in"),
                       Price(TDocModule::PartyAStockIn, "owner-supplied stock-in"),
                       {"owner-supplied average", average}});
}

// The long lists of document lines: 单据明细查询 over every kind, 入库汇总 and 领料汇总 with the documents of a
// material, 材料明细汇总查询 one kind at a time; each kind's figures are withheld by its rights on the screen, in the
// exports and on paper.
TEST_P(WithheldFigures, TheLineListsWithholdEachKindsFigures)
{
    TestProgram &p = app();
    {
        auto *form = p.OpenTab<queries::TRecDetailQueryForm>(QStringLiteral("单据明细查询"));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Click(form, QStringLiteral("ckbDate")));
        ASSERT_TRUE(p.Click(form, QStringLiteral("btnSearch")));
        ASSERT_GE(form->tlMatInfo->count(), Documents().size());
        Look look(p);
        look.Read({form->tlMatInfo});
        look.ExportBy(form, QStringLiteral("btnExportExcel"));
        look.PrintBy(form, QStringLiteral("btnPrint"));
        QList<Figure> figures;
        for (const Stored &d : Documents())
            figures += Both(d.kind, d.number);
        Expect(look.seen, figures);
    }
    // 入库汇总 and 领料汇总: the project's materials, then the documents of the rebar and of the cement listed under
    // them (the owner-supplied round bar's stock-in, in a row of its own, looked for on the screen and in the files)
    const auto sums = [&p](auto *form, Look &look) {
        ASSERT_NE(form, nullptr);
        p.AnswerProjectPicker(Seed::ProName);
        ASSERT_TRUE(p.Click(form, QStringLiteral("btnProNo")));
        ASSERT_TRUE(p.Click(form, QStringLiteral("btnSearch")));
        ASSERT_GE(form->tlRecDetail->count(), 2);
        look.ExportBy(form, QStringLiteral("btnExportExcel"));
        look.PrintBy(form, QStringLiteral("btnPrint"));
        for (const QString &material : {QStringLiteral("螺纹钢"), QStringLiteral("水泥")}) {
            ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(form->tlRecDetail), material));
            ASSERT_GE(form->tlRecList->count(), 1);
            look.Read(form->template findChildren<TdxTreeList *>());
            look.ExportByPopup(form->tlRecList);
        }
    };
    {
        Look look(p);
        sums(p.OpenTab<queries::TResInLibTotalForm>(QStringLiteral("入库汇总")), look);
        Expect(look.seen, Both(TDocModule::StockIn, "stock-in") + Both(TDocModule::ReturnToSupplier, "return"));
        Expect(look.seen, Both(TDocModule::PartyAStockIn, "owner-supplied stock-in"), true, false);
    }
    {
        Look look(p);
        sums(p.OpenTab<queries::TResOutLibTotalForm>(QStringLiteral("领料汇总")), look);
        Expect(look.seen, Both(TDocModule::Issue, "issue") + Both(TDocModule::ReturnToStore, "return to store"));
    }
    {
        auto *form = p.OpenTab<queries::TResDetailSumForm>(QStringLiteral("材料明细汇总查询"));
        ASSERT_NE(form, nullptr);
        p.AnswerProjectPicker(Seed::ProName);
        ASSERT_TRUE(p.Click(form, QStringLiteral("btnGetProject")));
        const std::pair<const char *, TDocModule> kinds[] = {{"材料入库单", TDocModule::StockIn},
                                                             {"材料退货单", TDocModule::ReturnToSupplier},
                                                             {"领料出库单", TDocModule::Issue},
                                                             {"返料归库单", TDocModule::ReturnToStore}};
        for (const auto &[kind, module] : kinds) {
            SCOPED_TRACE(kind);
            ASSERT_TRUE(TestProgram::Choose(form->cbbRecType, QString::fromUtf8(kind)));
            ASSERT_TRUE(p.Click(form, QStringLiteral("btnSearch")));
            ASSERT_EQ(form->tlMatInfo->count(), 1);
            Look look(p);
            look.Read({form->tlMatInfo});
            look.ExportBy(form, QStringLiteral("btnExportExcel"));
            look.PrintBy(form, QStringLiteral("btnPrint"));
            Expect(look.seen, Both(module, kind));
        }
    }
}

// 跟踪对比 of a stock-in: every stage's amount of the rebar (the budget's, the plan's, the contract's, what came in,
// went out and was sold), the tracked document's own price and amount, and the lines its search finds, on the screen,
// in the lines' export and their print.
TEST_P(WithheldFigures, TheTrackingWindowWithholdsEveryStagesFigures)
{
    TestProgram &p = app();
    auto *in = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料入库"));
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(in->DocumentView(), QStringLiteral("RK-W1")));
    ASSERT_TRUE(p.Click(in, QStringLiteral("跟踪对比")));
    queries::TRecTrackingDialog *tracking = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *shown = qobject_cast<queries::TRecTrackingDialog *>(w); shown && shown->isVisible())
            tracking = shown;
    ASSERT_NE(tracking, nullptr);
    ASSERT_GE(tracking->tlMatInfo->count(), 1);
    Look look(p);
    look.Read({tracking->tlMatInfo});
    look.ExportByPopup(tracking->tlMatInfo);
    ASSERT_TRUE(p.Click(tracking, QStringLiteral("ckbDate")));
    ASSERT_TRUE(p.Click(tracking, QStringLiteral("btnSearch")));
    ASSERT_GE(tracking->dxTreeList1->count(), 1);
    look.Read({tracking->dxTreeList1});
    look.ExportBy(tracking, QStringLiteral("btnExportExcel"));
    look.PrintBy(tracking, QStringLiteral("btnPrint"));
    tracking->close();
    QList<Figure> figures = {Price(TDocModule::StockIn, "tracked stock-in")};
    for (TDocModule kind : {TDocModule::BudgetPlan, TDocModule::PurchasePlan, TDocModule::PurchaseContract,
                            TDocModule::StockIn, TDocModule::Issue, TDocModule::TransferOut, TDocModule::Sale})
        figures << Amount(kind, document::DocModuleRow(kind).key);
    Expect(look.seen, figures);
}

// The document forms, each tab built under the role: the document list and the lines of its document with their
// footers, the export of the lines and every print of the document the form offers (A4 and 三联). A lease's rent and
// amount are no right's to withhold: the clerk sees them as the administrator does.
TEST_P(WithheldFigures, EveryDocumentFormWithholdsItsFigures)
{
    TestProgram &p = app();
    for (const Stored &d : Documents() + LeaseDocuments()) {
        const document::TDocModuleRow &row = document::DocModuleRow(d.kind);
        SCOPED_TRACE(row.tabTitle);
        auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(row.tabTitle));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(TestProgram::ClickRow(form->DocumentView(), QString::fromLatin1(d.number)));
        ASSERT_EQ(form->LineGrid()->count(), 1);
        Look look(p);
        look.Read({form->LineGrid()});
        look.ReadFields(form);
        look.ExportBy(form, QStringLiteral("导出Excel"));
        for (const QString &print : {QStringLiteral("打印A4"), QStringLiteral("打印三联")})
            if (p.FormCommand(form, print) == CommandState::Enabled)
                look.PrintBy(form, print);
        look.Read({form->DocumentGrid()});
        ExpectFigures(look.seen, Both(d.kind, d.number), Clerk() && d.days == 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Roles, WithheldFigures,
                         ::testing::Combine(AllBackends(), ::testing::Values(Role::Administrator, Role::Clerk)),
                         [](const ::testing::TestParamInfo<std::tuple<Backend, Role>> &info) {
                             return BackendName(::testing::TestParamInfo<Backend>(std::get<0>(info.param), 0)) + "_" +
                                    RoleName(std::get<1>(info.param));
                         });

// A new stock-in with the import picker of the purchase contracts open over it; nullptr (the test failed) when the
// tab, its commands or the picker are not there.
purchase::TImportPlanResForm *ContractPickerOfANewStockIn(TestProgram &p, document::TDocModuleForm *&in)
{
    in = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料入库"));
    if (!in || !p.Click(in, QStringLiteral("新增单据")) || !p.Click(in, QStringLiteral("导入采购合同材料"))) {
        ADD_FAILURE() << "no new stock-in with its contract import";
        return nullptr;
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *shown = qobject_cast<purchase::TImportPlanResForm *>(w); shown && shown->isVisible())
            return shown;
    ADD_FAILURE() << "the contract import picker is not shown";
    return nullptr;
}

// ---- a tab under a role that withholds one thing ------------------------------------------------------------------

// The quick-entry sheet of the project (a row that makes a stock-in), a supply record a stock-in wrote for the rebar at
// its price, and a machine of the register with what it cost.
const Figure kQuickPrice{"bulk entry price", 4826.37};
const Figure kQuickAmount{"bulk entry amount", 4826.37 * 3};
const Figure kMachineTotal{"machine cost", 86419.37};
// A payment of part of the stock-in RK-W1 to its supplier.
const Figure kPayment{"payment", 5183.47};
// A sheet of lines a clerk imports into a stock-in.
const Figure kSheetPrice{"imported price", 4391.83};
const Figure kSheetAmount{"imported amount", 4391.83 * 3};

// A requisition of two of the rebar: 申请采购对比 lists the materials requisitioned.
const Stored kRequisition{TDocModule::PurchaseRequisition, "SQ-W1", Seed::Rebar, 2, 0};

bool StoreMore(TestProgram &app)
{
    db::TIntfDbOp &db = app.Db();
    if (!StoreDocument(app, kRequisition))
        return false;
    // the supply records' table is made when the library first keeps one
    if (!db::TIoTable::Create<materials::TMatSupplyDetailTable>(&db)->Open(QStringLiteral("1=0")))
        return false;
    // and the payments' when the first is made
    if (!db::TIoTable::Create<finance::TPayRecTable>(&db)->Open(QStringLiteral("1=0")) ||
        !db::TIoTable::Create<finance::TPayRecDetailTable>(&db)->Open(QStringLiteral("1=0")))
        return false;
    // and the invoices' when the first is registered
    finance::EnsureInvoiceTable(db);
    const QVariant today = db::TIntfDbOp::DateTimeParam(QDateTime(QDate::currentDate(), QTime(9, 0)));
    const QString sheet = db::NewObjectID();
    const Stored &in = Doc(TDocModule::StockIn);
    return InsertRow(db, QStringLiteral("tbPayRec"),
                     {{"ID", db::NewObjectID()},
                      {"PAYRECNO", QStringLiteral("FK-W1")},
                      {"PRONO", Seed::ProNo},
                      {"KIND", int(finance::prkPayment)},
                      {"PAYDATE", today},
                      {"OPERATDATE", today},
                      {"LASTDATE", today},
                      {"SUPPLIERID", app.SupplierId(Seed::Supplier)},
                      {"SUPPLIERNAME", Seed::Supplier},
                      {"OPUSER", QStringLiteral("张三")},
                      {"AUDIT", int(finance::praApproved)},
                      {"INVOICENO", QStringLiteral("FP-W1")},
                      {"TOTALAMOUNT", kPayment.value},
                      {"PAYAMOUNT", kPayment.value},
                      {"RECTYPE", QStringLiteral("材料付款")}}) &&
           InsertRow(db, QStringLiteral("tbPayRecDetail"),
                     {{"ID", db::NewObjectID()},
                      {"PAYRECNO", QStringLiteral("FK-W1")},
                      {"RELATIONNO", QString::fromLatin1(in.number)},
                      {"RELATIONRECKIND", QStringLiteral("材料入库")},
                      {"OPERATDATE", today},
                      {"LASTDATE", today},
                      {"PAYTOTAL", AmountOf(in)},
                      {"PAIDRECV", kPayment.value},
                      {"PAYUNPAID", AmountOf(in) - kPayment.value},
                      {"DISCOUNT", 0}}) &&
           InsertRow(db, QStringLiteral("tbPayInvoice"),
                     {{"ID", db::NewObjectID()},
                      {"CODE", QStringLiteral("3200")},
                      {"NUM", QStringLiteral("FP-W1")},
                      {"AMOUNT", kPayment.value},
                      {"INVOICEDATE", today},
                      {"SUPPLIERID", app.SupplierId(Seed::Supplier)},
                      {"SUPPLIERNAME", Seed::Supplier},
                      {"PRONO", Seed::ProNo}}) &&
           InsertRow(db, QStringLiteral("tbQuickData"),
                     {{"ID", sheet},
                      {"PRONO", Seed::ProNo},
                      {"RECDATE", today},
                      {"RECNAME", QStringLiteral("三月进料")},
                      {"HANDLED", QStringLiteral("张三")},
                      {"SCDJ", 0}}) &&
           InsertRow(db, QStringLiteral("tbQuickDataDetail"),
                     {{"ID", db::NewObjectID()},
                      {"SEQ", 1},
                      {"MASTERID", sheet},
                      {"PRONO", Seed::ProNo},
                      {"SCDJ", 0},
                      {"RKD", 1},
                      {"CKD", 0},
                      {"ZJZCD", 0},
                      {"INDATE", today},
                      {"SUPPLIER", Seed::Supplier},
                      {"SUPPLIERID", app.SupplierId(Seed::Supplier)},
                      {"LIBNO", Seed::Depot},
                      {"RESID", app.MaterialId(Seed::Rebar)},
                      {"PRICE", kQuickPrice.value},
                      {"QUANTITY", 3}}) &&
           InsertRow(db, QStringLiteral("tbMatSupplyDetail"),
                     {{"ID", db::NewObjectID()},
                      {"RESID", app.MaterialId(Seed::Rebar)},
                      {"SUPPLYID", app.SupplierId(Seed::Supplier)},
                      {"SEQ", 1},
                      {"PRICE", in.price},
                      {"QUANTITY", in.qty},
                      {"LASTDATE", today},
                      {"PRONO", Seed::ProNo}}) &&
           InsertRow(db, QStringLiteral("tbJXInfo"),
                     {{"ID", db::NewObjectID()},
                      {"SEQ", 1},
                      {"NUM", QStringLiteral("JX-W1")},
                      {"NAME", QStringLiteral("挖掘机")},
                      {"UNT", QStringLiteral("台")},
                      {"SOURCE", QStringLiteral("公司采购")},
                      {"TOTAL", kMachineTotal.value},
                      {"REGDATE", today}});
}

// A row of the table: a tab (or a window reached in it), the rights the role there holds beyond every right a new
// role gets (a leading "-": the right it lacks), what the user does there, and what those rights withhold (nothing
// withheld: the figures the tab shows whatever rights hide prices elsewhere).
struct TabRow {
    const char *name;
    const char *rights;
    std::function<void(TestProgram &, Look &)> look;
    std::function<QList<Figure>()> figures;
    bool withheld = true;
    bool onPaper = true; // the window's print has the figures (false: it leaves them out whoever prints)
    // figures the window shows (and writes and prints) under both roles: what the row's rights leave the user
    std::function<QList<Figure>()> allowed = nullptr;
};

// The supply pane's price curve, its page chosen and drawn (不区分绘图) where the pane offers it: the marks of its
// points and the prices they stand at.
void ReadPriceCurve(Look &look, materials::TSupplyRelationForm *supply)
{
    const int shown = supply->pcSupply->currentIndex();
    if (supply->pcSupply->isTabVisible(1)) {
        ASSERT_TRUE(TestProgram::Choose(supply->pcSupply, 1));
        ASSERT_TRUE(TestProgram::Choose(supply->btnOneLine));
    }
    look.seen.grids += supply->chtPrice->MarkTexts().join(QLatin1Char('|')) + QLatin1Char('|');
    for (const auto *line : supply->chtPrice->Lines())
        for (const QPointF &point : line->points())
            look.seen.grids += QString::number(point.y(), 'f', 2) + QLatin1Char('|');
    look.seen.read = true;
    if (supply->pcSupply->isTabVisible(1)) {
        ASSERT_TRUE(TestProgram::Choose(supply->pcSupply, shown));
    }
}

// The material browser docked in a document form, a material picked in it while a new document is edited: every grid
// of the browser (its list and its panes) read, the supply pane's price curve looked at and the pane exported; the
// document given up again.
void LookAtTheBrowser(TestProgram &p, Look &look, TDocModule module)
{
    auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(document::DocModuleRow(module).tabTitle));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    look.Read(browser->findChildren<TdxTreeList *>());
    auto *supply = browser->findChild<materials::TSupplyRelationForm *>();
    ASSERT_NE(supply, nullptr);
    ASSERT_GE(supply->tlSupplier->count(), 1);
    ReadPriceCurve(look, supply);
    look.ExportByPopup(supply->tlSupplier);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

// A stock-in the user enters: two round bars at 5371.29.
void EnterRoundBarsAtTheirPrice(TestProgram &p)
{
    auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(in, Seed::RoundBar));
    ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("单价"), QStringLiteral("5371.29"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
    p.AnswerPicker(Seed::Supplier);
    ASSERT_TRUE(TestProgram::Press(in->btnSupplier));
    ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
}

// 仓库库存信息 of the depot, searched after the user entered a stock-in of round bars (nullptr: the test failed).
stockinfo::TStockMatInfoForm *DepotStockAfterRoundBarsCameIn(TestProgram &p)
{
    EnterRoundBarsAtTheirPrice(p);
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    auto *info = p.OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
    if (!info || !TestProgram::ClickRow(p.ViewOf(info->tlLeftList), Seed::DepotName) ||
        !p.Click(info, QStringLiteral("btnSearchStockCount"))) {
        ADD_FAILURE() << "no depot stock searched";
        return nullptr;
    }
    return info;
}

// The catalogue's entries (汇总报表), each run into its tab and printed.
void PrintCatalogueReports(TestProgram &p, Look &look, const QList<const char *> &entries)
{
    auto *form = p.OpenTab<rptsum::TReportSummaryForm>(QStringLiteral("汇总报表"));
    ASSERT_NE(form, nullptr);
    for (const char *entry : entries) {
        SCOPED_TRACE(entry);
        QTreeWidgetItem *item = form->FindEntry(QString::fromUtf8(entry));
        ASSERT_NE(item, nullptr);
        {
            const QSignalBlocker quiet(form->tlRptList);
            TestProgram::Choose(form->tlRptList, item);
        }
        ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
        const PrintedPages printed = p.PrintDocked(form->tsReport);
        ASSERT_TRUE(printed.printed);
        look.seen.paper += printed.text + QLatin1Char('\n');
        look.seen.printed = true;
    }
}

// 材料库 (a modal window), the rebar's supply records on its page 供应明细: the list, its price curve and its export
// read, and 修改 pressed on the record (its price field read, the brand changed and saved). The stored price stays
// what it was, and the log of the change carries no price, whoever changed it.
void LookAtTheLibrarysSupplyRecords(TestProgram &p, Look &look)
{
    const QString rebar = p.MaterialId(Seed::Rebar);
    const double stored = Doc(TDocModule::StockIn).price;
    bool shown = false;
    p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
        shown = true;
        auto *supply = w.findChild<materials::TSupplyRelationForm *>();
        ASSERT_NE(supply, nullptr);
        ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(w.tlResource), Seed::Rebar));
        ASSERT_EQ(supply->MaterialID(), rebar);
        ASSERT_GE(supply->tlSupplier->count(), 1);
        look.Read({supply->tlSupplier});
        ReadPriceCurve(look, supply);
        look.ExportBy(supply, QStringLiteral("导出Excel"));
        ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(supply->tlSupplier), Seed::Supplier));
        bool edited = false;
        p.AnswerNext<materials::TMatSupplierForm>([&](materials::TMatSupplierForm &d) {
            edited = true;
            look.seen.grids += d.edtPrice->text() + QLatin1Char('|');
            TestProgram::TypeInto(d.edtBrand, QStringLiteral("宝钢"));
            TestProgram::Press(d.btnOK);
        });
        ASSERT_TRUE(p.Click(&w, QStringLiteral("btnSupplyEdit")));
        EXPECT_TRUE(edited);
        EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PRICE FROM tbMatSupplyDetail WHERE RESID=? AND BRAND=?"),
                                 {rebar, QStringLiteral("宝钢")})
                             .toDouble(),
                         stored);
        for (const QString &price : Spellings(stored) + QStringList{QString::number(stored)})
            EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPCONTENT LIKE ?"),
                              {QVariant(QLatin1Char('%') + price + QLatin1Char('%'))})
                          .toInt(),
                      0)
                << price.toStdString();
        w.reject();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("材料库")));
    ASSERT_TRUE(shown);
}

// 申请采购对比 of the open project, searched: the rebar's row (requisitioned).
purchase::TPurRequisitionCompareForm *SearchedRequisitionCompare(TestProgram &p)
{
    auto *form = p.OpenTab<purchase::TPurRequisitionCompareForm>(QStringLiteral("申请采购对比预算"));
    if (!form || !p.Click(form, QStringLiteral("btnSearch")) || form->tlMatInfo->count() < 1) {
        ADD_FAILURE() << "申请采购对比 lists nothing";
        return nullptr;
    }
    return form;
}

// The rows of the windows that show the figures of a print's data, the supply records and the comparisons.
QList<TabRow> PrintDataAndSupplyRows()
{
    return {
        // a stock-in's print (打印A4) and its stored document's (批量): the tables the preview's "数据" shows
        {"PrintData", "259;2591;",
         [](TestProgram &p, Look &look) {
             auto *in = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料入库"));
             ASSERT_NE(in, nullptr);
             ASSERT_TRUE(TestProgram::ClickRow(in->DocumentView(), QStringLiteral("RK-W1")));
             ReadPrintData(p, look.seen, in, QStringLiteral("打印A4"));
             ReadPrintData(p, look.seen, in, QStringLiteral("批量"));
         },
         [] { return Both(TDocModule::StockIn, "stock-in"); }},
        // 材料库's supply records: the stock-ins' prices
        {"LibrarySupplyRecords", "259;", LookAtTheLibrarysSupplyRecords,
         [] { return QList<Figure>{Price(TDocModule::StockIn, "supply")}; }},
        // 申请采购对比: the budget's, the plan's and the received amounts (hidden at first: the column dialog offers
        // them)
        {"RequisitionCompareAmounts", "219;239;2591;",
         [](TestProgram &p, Look &look) {
             purchase::TPurRequisitionCompareForm *form = SearchedRequisitionCompare(p);
             ASSERT_NE(form, nullptr);
             look.Read({form->tlMatInfo});
         },
         [] {
             return QList<Figure>{Amount(TDocModule::BudgetPlan, "budget"), Amount(TDocModule::PurchasePlan, "plan"),
                                  Amount(TDocModule::StockIn, "received")};
         }},
        // 申请采购对比: the tender's quantity and what it is more than the requisition, only for who may see it
        {"RequisitionCompareTender", "-217-1",
         [](TestProgram &p, Look &look) {
             purchase::TPurRequisitionCompareForm *form = SearchedRequisitionCompare(p);
             ASSERT_NE(form, nullptr);
             look.Read({form->tlMatInfo});
             look.ExportBy(form, QStringLiteral("btnExportExcel"));
         },
         [] {
             return QList<Figure>{{"tender quantity", kTenderQuantity},
                                  {"tender less requisition", kTenderQuantity - kRequisition.qty}};
         }},
        // 保管账: a stock-in the user entered among the cards' lines, at its price
        {"CustodyLedger", "278;279;",
         [](TestProgram &p, Look &look) {
             EnterRoundBarsAtTheirPrice(p);
             if (::testing::Test::HasFatalFailure())
                 return;
             PrintCatalogueReports(p, look, {"保管账"});
         },
         [] {
             return QList<Figure>{{"custody price", 5371.29}, {"custody amount", 5371.29 * 2}};
         }},
        // 仓库库存信息's 供应商分类: a stock-in the user entered, its price per supplier (the supply price, withheld
        // with
        // either stock-in's price: here the owner-supplied one's, so the user still enters the bought one's)
        {"StockBySupplier", "338-1;",
         [](TestProgram &p, Look &look) {
             stockinfo::TStockMatInfoForm *info = DepotStockAfterRoundBarsCameIn(p);
             if (::testing::Test::HasFatalFailure())
                 return;
             ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(info->tlMatInfo), Seed::RoundBar));
             ASSERT_NE(info->tlSupplier, nullptr);
             ASSERT_GE(info->tlSupplier->count(), 1);
             look.Read({info->tlSupplier});
             look.ExportByPopup(info->tlSupplier);
         },
         [] {
             return QList<Figure>{{"stock price by supplier", 5371.29}};
         }},
    };
}

// 领料汇总's 领料分类汇总 (each department's amount of a category and its total) and 使用部位汇总, searched over the
// project and exported; the issues and returns all taken by one team, so that the team takes the steel (the bought and
// the owner-supplied issues less the owner-supplied return) and the cement (the return alone), and its total differs
// from each category's amount.
void LookAtTheIssueSummaries(TestProgram &p, Look &look)
{
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbOutLib SET DEPARTMENT=?"), {QStringLiteral("钢筋班")}));
    auto *form = p.OpenTab<queries::TResOutLibTotalForm>(QStringLiteral("领料汇总"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TestProgram::Choose(form->pgcMain, QStringLiteral("领料分类汇总")));
    p.AnswerProjectPicker(Seed::ProName);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnResTypeProNo")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnResTypeSearch")));
    ASSERT_EQ(form->tlResType->count(), 1);
    look.Read({form->tlResType});
    look.ExportBy(form, QStringLiteral("Button2"));
    ASSERT_TRUE(TestProgram::Choose(form->pgcMain, QStringLiteral(" 使用部位汇总 ")));
    p.AnswerProjectPicker(Seed::ProName);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSiteProNo")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSiteSearch")));
    ASSERT_GE(form->tlSiteSum->count(), 2);
    look.Read({form->tlSiteSum});
    look.ExportBy(form, QStringLiteral("btnSiteExport"));
}

// 仓库库存信息's 材料流水账 after the user entered a stock-in of two round bars at 5371.29 (self-bought: its prices the
// clerk's own, so that a clerk whom the stock-in's rights withhold the figures enters it too): the journal's rows of
// the round bar, read and exported.
void LookAtTheJournalAfterASelfBoughtStockIn(TestProgram &p, Look &look)
{
    auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Click(in, QStringLiteral("自购材料")));
    ASSERT_TRUE(p.Pick(in, Seed::RoundBar));
    ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("单价"), QStringLiteral("5371.29"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
    p.AnswerPicker(Seed::Supplier);
    ASSERT_TRUE(TestProgram::Press(in->btnSupplier));
    ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    auto *info = p.OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("仓库库存信息"));
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(info->tlLeftList), Seed::DepotName));
    ASSERT_TRUE(TestProgram::Choose(info->pgcSearch, info->tsSearchRunAccount));
    ASSERT_TRUE(p.Click(info, QStringLiteral("btnRunSearch")));
    ASSERT_TRUE(platform::WaitForRows(info->tlRunAccount));
    ASSERT_GE(info->tlRunAccount->count(), 1);
    look.Read({info->tlRunAccount});
    look.ExportByPopup(info->tlRunAccount);
}

// The document list's popup 查询 of the kind's tab: the fields its dialog offers (written into what the user saw),
// and a search by the document's number, which still finds it.
void SearchTheList(TestProgram &p, Look &look, TDocModule module)
{
    auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(document::DocModuleRow(module).tabTitle));
    ASSERT_NE(form, nullptr);
    TdxTreeList *list = form->DocumentGrid();
    ASSERT_GE(list->count(), 1);
    QMenu *menu = OpenRowPopup(p, list, 0);
    ASSERT_NE(menu, nullptr);
    bool asked = false;
    p.AnswerNext<toolkit::TSearchForm>([&](toolkit::TSearchForm &dialog) {
        asked = true;
        for (int i = 0; i < dialog.cbField->count(); ++i)
            look.seen.grids += dialog.cbField->itemText(i) + QLatin1Char('|');
        TestProgram::Choose(dialog.cbField, 0); // the document's number
        TestProgram::TypeInto(dialog.edtValue, QString::fromLatin1(Doc(module).number));
        TestProgram::Press(dialog.btnAdd);
        TestProgram::Press(dialog.btnOK);
    });
    ASSERT_TRUE(ChooseMenuItem(menu, QStringLiteral("查询")));
    ASSERT_TRUE(asked);
    look.seen.read = true;
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(1), QString::fromLatin1(Doc(module).number));
}

// What the clerk's stock-in of cement cost (the issue takes it from the batch, the return goes back at it).
const Figure kCementIssuePrice{"cement issue price", 6381.47};

// Ten cement received at kCementIssuePrice and six issued (as the clerk enters them), then a return to store of two
// of them (an amount the issue's amount right, not held here, leaves shown), its material picked in the docked browser
// and its issue in the issue pane, saved: the line as picked (its price cell too) and the browser read, then the saved
// return's lines; the return is stored at its issue's price whoever enters it.
void ReturnPickedInTheBrowser(TestProgram &p, Look &look)
{
    using programtest::Approve, programtest::EnterDocument, programtest::Walk;
    for (const auto &[module, quantity, price] :
         {std::tuple{TDocModule::StockIn, "10", QString::number(kCementIssuePrice.value, 'f', 2)},
          std::tuple{TDocModule::Issue, "6", QString()}}) {
        ASSERT_FALSE(EnterDocument(p, Walk(module), Seed::Cement, QString::fromLatin1(quantity), price).isEmpty());
        ASSERT_TRUE(Approve(p, p.TabForm(QString::fromUtf8(Walk(module).tab))));
    }
    auto *back = p.OpenTab<out::TOutLibForm>(QStringLiteral("返料归库"));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(p.Click(back, QStringLiteral("新增单据")));
    // the cement picked in the browser's list, then its issue double-clicked in the issue pane beside it (the batch
    // the line goes back into, and the issue's price where the pane may hand it out)
    ASSERT_TRUE(p.Pick(back, Seed::Cement));
    ASSERT_TRUE(p.PickInPane(back, materials::TResPaneKind::OutLibPrice));
    materials::TResInfoForm *browser = p.Browser(back);
    ASSERT_NE(browser, nullptr);
    look.Read(browser->findChildren<TdxTreeList *>());
    TdxTreeList *lines = back->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    look.ReadLineWithItsPrice(lines);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("返库数量"), QStringLiteral("2")));
    p.AnswerPicker(Seed::Employee);
    ASSERT_TRUE(TestProgram::Press(back->btnMatStaff));
    if (back->btnDepartment && back->edtDepartment->text().isEmpty()) {
        p.AnswerPicker(Seed::Department);
        ASSERT_TRUE(TestProgram::Press(back->btnDepartment));
    }
    ASSERT_TRUE(TestProgram::TypeInto(back->edtRecName, QStringLiteral("一号楼水泥")));
    ASSERT_TRUE(p.Click(back, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    look.Read({lines});
    std::unique_ptr<platform::TDataSet> stored =
        p.Db().OpenQuery(QStringLiteral("SELECT B.PRICE FROM tbOutLib A JOIN tbOutLibDetail B ON "
                                        "A.OUTLIBNO=B.OUTLIBNO WHERE A.KIND=2 AND B.RESID=? AND A.OUTLIBNO<>?"),
                         {p.MaterialId(Seed::Cement), QString::fromLatin1(Doc(TDocModule::ReturnToStore).number)});
    ASSERT_TRUE(stored && !stored->Eof());
    EXPECT_NEAR(stored->Value(0).toDouble(), kCementIssuePrice.value, 0.001);
}

QList<TabRow> SummaryAndSearchRows()
{
    // the team's steel: the issue and the owner-supplied issue less the owner-supplied return; its cement: the return
    const double steel = AmountOf(Doc(TDocModule::Issue)) + AmountOf(Doc(TDocModule::PartyAIssue)) -
                         AmountOf(Doc(TDocModule::PartyAReturnToStore));
    const double cement = -AmountOf(Doc(TDocModule::ReturnToStore));
    return {
        // the issue summaries' amounts, withheld by the issue's and the return's amount rights
        {"IssueSummaryPages", "279;289;", LookAtTheIssueSummaries,
         [steel, cement] {
             return QList<Figure>{{"team's steel", steel},
                                  {"team's cement", cement},
                                  // 11066.90, which the sheet writes as the number 11066.9
                                  {"team's total", 0, QString::number(steel + cement, 'g', 10)},
                                  Amount(TDocModule::Issue, "issue at its place"),
                                  Amount(TDocModule::ReturnToStore, "return at its place")};
         }},
        // the document list's 查询 offers no search by a header amount (已付金额, 欠款金额: made of the lines' amounts)
        // while the kind's price or its amount is withheld, so that 大于 / 小于 cannot tell it
        {"StockInListSearch", "259;", [](TestProgram &p, Look &look) { SearchTheList(p, look, TDocModule::StockIn); },
         [] {
             return QList<Figure>{{"search by paid", 0, QStringLiteral("已付金额")},
                                  {"search by owed", 0, QStringLiteral("欠款金额")}};
         },
         true, true,
         [] {
             return QList<Figure>{{"search by number", 0, QStringLiteral("入库单号")}};
         }},
        {"SaleListSearch", "192-13;", [](TestProgram &p, Look &look) { SearchTheList(p, look, TDocModule::Sale); },
         [] {
             return QList<Figure>{{"search by paid", 0, QStringLiteral("已付金额")}};
         },
         true, true,
         [] {
             return QList<Figure>{{"search by number", 0, QStringLiteral("销售单号")}};
         }},
        // a return to store goes back at its issue's price: under the issue's price right (not the return's own) a
        // material picked in the browser takes no price of the issue pane, the return's price and amount are withheld
        // as the issue's, and the save gives the lines their issue's price
        {"ReturnPickedUnderTheIssuePrice", "278;", ReturnPickedInTheBrowser,
         [] { return QList<Figure>{kCementIssuePrice}; }},
        // 材料流水账 under the stock-in's rights alone (not 3707/3708): the movements' prices and amounts withheld as
        // the material ledger withholds them
        {"JournalUnderTheStockInsRights", "259;2591;", LookAtTheJournalAfterASelfBoughtStockIn,
         [] {
             return QList<Figure>{{"journal price", 5371.29}, {"journal amount", 5371.29 * 2}};
         }},
    };
}

const QList<TabRow> &TabRows()
{
    static const QList<TabRow> rows = {
        // a long list: the batch of each line only for the holders of "显示批次编号"
        {"DocumentLinesBatch", "-SJCL-1",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<queries::TRecDetailQueryForm>(QStringLiteral("单据明细查询"));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(p.Click(form, QStringLiteral("ckbDate")));
             ASSERT_TRUE(p.Click(form, QStringLiteral("btnSearch")));
             ASSERT_GE(form->tlMatInfo->count(), Documents().size());
             look.Read({form->tlMatInfo});
             look.ExportBy(form, QStringLiteral("btnExportExcel"));
             look.PrintBy(form, QStringLiteral("btnPrint"));
         },
         [] {
             return QList<Figure>{{"stock-in batch", 0, QStringLiteral("RK-W1-B")},
                                  {"issue batch", 0, QStringLiteral("CK-W1-B")}};
         },
         true, false},
        // the long lists of the stock: a stock-in the user enters, its price and amount in the depot's stock list and
        // its journal
        {"StockListsAndJournal", "3703;3704;3707;3708;",
         [](TestProgram &p, Look &look) {
             stockinfo::TStockMatInfoForm *info = DepotStockAfterRoundBarsCameIn(p);
             if (::testing::Test::HasFatalFailure())
                 return;
             ASSERT_GE(info->tlMatInfo->count(), 1);
             look.Read({info->tlMatInfo});
             look.ExportBy(info, QStringLiteral("导出Excel"));
             look.PrintBy(info, QStringLiteral("打印"));
             ASSERT_TRUE(TestProgram::Choose(info->pgcSearch, info->tsSearchRunAccount)); // the journal's page
             ASSERT_TRUE(p.Click(info, QStringLiteral("btnRunSearch")));
             ASSERT_TRUE(platform::WaitForRows(info->tlRunAccount));
             ASSERT_GE(info->tlRunAccount->count(), 1);
             look.Read({info->tlRunAccount});
             look.ExportByPopup(info->tlRunAccount);
         },
         [] {
             return QList<Figure>{{"stock price", 5371.29}, {"stock amount", 5371.29 * 2}};
         }},
        // bulk entry: the rows make stock-ins (and issues, returns, direct in-outs), so the stock-in's rights
        // withhold their price and amount, in the docked browser too
        {"BulkEntry", "259;2591;",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<exchange::TQuickDataEntryForm>(QStringLiteral("快速录入数据"));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(TestProgram::ClickRow(form->tlRecListView, QStringLiteral("三月进料")));
             ASSERT_EQ(form->tlData->count(), 1);
             look.Read({form->tlData});
             look.ExportBy(form, QStringLiteral("导出Excel"));
         },
         [] {
             return QList<Figure>{kQuickPrice, kQuickAmount};
         }},
        // the import picker of a stock-in: the contracts' lines listed with the contract's price and amount
        {"ContractLinesInTheImportPicker", "248;249;",
         [](TestProgram &p, Look &look) {
             document::TDocModuleForm *in = nullptr;
             purchase::TImportPlanResForm *picker = ContractPickerOfANewStockIn(p, in);
             ASSERT_NE(picker, nullptr);
             ASSERT_TRUE(
                 TestProgram::ClickRow(picker->ListView(purchase::TImportPage::Contract), QStringLiteral("HT-W1")));
             platform::TdxTreeList *lines = picker->LinesGrid(purchase::TImportPage::Contract);
             ASSERT_EQ(lines->count(), 1);
             look.Read({lines});
             look.ExportByPopup(lines);
             picker->close();
             ASSERT_TRUE(p.Click(in, QStringLiteral("取消单据")));
         },
         [] { return Both(TDocModule::PurchaseContract, "contract"); }},
        // a contract copied into a new stock-in from the import picker: the contract's price the role withholds is
        // not taken into the stock-in's line, whose price the role sees
        {"ContractPriceNotImported", "248;",
         [](TestProgram &p, Look &look) {
             document::TDocModuleForm *in = nullptr;
             purchase::TImportPlanResForm *picker = ContractPickerOfANewStockIn(p, in);
             ASSERT_NE(picker, nullptr);
             ASSERT_TRUE(TestProgram::DoubleClickRow(picker->ListView(purchase::TImportPage::Contract),
                                                     QStringLiteral("HT-W1")));
             picker->close();
             ASSERT_GE(in->LineGrid()->count(), 1);
             look.Read({in->LineGrid()});
             p.Messages().AnswerWhenText(QStringLiteral("是否保存"), platform::mrNo);
             ASSERT_TRUE(p.Click(in, QStringLiteral("取消单据")));
         },
         [] { return QList<Figure>{Price(TDocModule::PurchaseContract, "imported contract")}; }},
        // the supply prices the stock-ins wrote, in the browser docked in documents whose own prices the role sees:
        // a budget, a lease-in, a count
        {"SupplyPricesBesideABudget", "259;",
         [](TestProgram &p, Look &look) { LookAtTheBrowser(p, look, TDocModule::BudgetPlan); },
         [] { return QList<Figure>{Price(TDocModule::StockIn, "supply")}; }},
        {"SupplyPricesBesideALeaseIn", "259;",
         [](TestProgram &p, Look &look) { LookAtTheBrowser(p, look, TDocModule::LeaseIn); },
         [] { return QList<Figure>{Price(TDocModule::StockIn, "supply")}; }},
        {"SupplyPricesBesideACount", "259;",
         [](TestProgram &p, Look &look) { LookAtTheBrowser(p, look, TDocModule::StockCount); },
         [] { return QList<Figure>{Price(TDocModule::StockIn, "supply")}; }},
        // a row of the supply pane picked into a budget's line (a double click): the stock-in's price the pane
        // withholds is not given to the line, whose price the role sees
        {"SupplyPricePickedIntoABudget", "259;",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<document::TDocModuleForm>(
                 QString::fromUtf8(document::DocModuleRow(TDocModule::BudgetPlan).tabTitle));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
             ASSERT_TRUE(p.Pick(form, Seed::Rebar));
             materials::TResInfoForm *browser = p.Browser(form);
             ASSERT_NE(browser, nullptr);
             auto *supply = browser->findChild<materials::TSupplyRelationForm *>();
             ASSERT_NE(supply, nullptr);
             ASSERT_GE(supply->tlSupplier->count(), 1);
             ASSERT_TRUE(TestProgram::DoubleClickNode(p.ViewOf(supply->tlSupplier), supply->tlSupplier->item(0)));
             look.Read({form->LineGrid()});
             ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
         },
         [] { return QList<Figure>{Price(TDocModule::StockIn, "picked supply")}; }},
        // a sales return's header: what is owed is the return's amount less what was paid, withheld with the amount
        {"SalesReturnOwed", "193-13;",
         [](TestProgram &p, Look &look) {
             const Stored &d = Doc(TDocModule::SalesReturn);
             auto *form =
                 p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(document::DocModuleRow(d.kind).tabTitle));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(TestProgram::ClickRow(form->DocumentView(), QString::fromLatin1(d.number)));
             look.ReadFields(form);
         },
         [] { return QList<Figure>{Amount(TDocModule::SalesReturn, "owed")}; }},
        // a stock-in's header as the tab first opens on it: what is owed is its amount, withheld with it from the
        // first document shown
        {"StockInOwedOnOpening", "2591;",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料入库"));
             ASSERT_NE(form, nullptr);
             ASSERT_GE(form->DocumentView()->grid()->count(), 1);
             look.ReadFields(form);
         },
         [] { return QList<Figure>{Amount(TDocModule::StockIn, "owed")}; }},
        // a self-bought stock-in saved (its prices the clerk's own, shown while entered and once saved): the stock-in
        // shown after it has its prices withheld again
        {"StockInAfterASelfBoughtOne", "259;2591;",
         [](TestProgram &p, Look &look) {
             auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
             ASSERT_NE(in, nullptr);
             ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
             ASSERT_TRUE(p.Click(in, QStringLiteral("自购材料")));
             ASSERT_TRUE(p.Pick(in, Seed::RoundBar));
             ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("单价"), QStringLiteral("5371.29"), Qt::Key_Tab));
             ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
             p.AnswerPicker(Seed::Supplier);
             ASSERT_TRUE(TestProgram::Press(in->btnSupplier));
             ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
             ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！")))
                 << p.MessageTexts().join('|').toStdString();
             // the saved self-bought stock-in shows its own prices
             look.Read({in->LineGrid()});
             ASSERT_TRUE(TestProgram::ClickRow(in->DocumentView(), QStringLiteral("RK-W1")));
             look.Read({in->LineGrid()});
         },
         [] { return Both(TDocModule::StockIn, "stock-in"); }, true, true,
         [] {
             return QList<Figure>{{"self-bought price", 5371.29}};
         }},
        // 材料明细账打印: the ledger's movements at their prices, a stock-in the user entered among them; one column of
        // every kind's prices, withheld while any kind's right is held (here the issue's)
        {"MaterialLedgerPrint", "278;279;",
         [](TestProgram &p, Look &look) {
             EnterRoundBarsAtTheirPrice(p);
             if (::testing::Test::HasFatalFailure())
                 return;
             look.PrintBy(&p.Window(), QStringLiteral("材料明细账打印"));
         },
         [] {
             return QList<Figure>{{"ledger price", 5371.29}, {"ledger amount", 5371.29 * 2}};
         }},
        // the catalogue's reports over the stock-in and the issue lines (汇总报表)
        {"CatalogueReports", "259;2591;278;279;",
         [](TestProgram &p, Look &look) {
             PrintCatalogueReports(p, look, {"材料入库明细表", "材料入库汇总表", "材料出库明细表"});
         },
         [] { return Both(TDocModule::StockIn, "stock-in") + Both(TDocModule::Issue, "issue"); }},
        // a catalogue report of SQL over the stock-in lines, their prices read as stored (PRICE)
        {"PurchaseHistoryReport", "259;",
         [](TestProgram &p, Look &look) { PrintCatalogueReports(p, look, {"历史购买记录报表"}); },
         [] { return QList<Figure>{Price(TDocModule::StockIn, "stock-in")}; }},
        // a sheet of lines imported into a new stock-in (导入Excel): a price the role withholds is not taken from the
        // sheet, neither into its hidden cell nor into the amount worked from it
        {"ImportedSheetPrice", "259;",
         [](TestProgram &p, Look &look) {
             auto *in = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料入库"));
             ASSERT_NE(in, nullptr);
             ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
             QTemporaryDir dir;
             const QString file = WriteLineSheet(
                 dir.filePath(QStringLiteral("明细.xlsx")),
                 {{Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"), QStringLiteral("吨"),
                   QStringLiteral("钢材"), QString(), Seed::Depot, 3.0, kSheetPrice.value, QString()}});
             AnswerExcelImport(p, file);
             ASSERT_TRUE(p.Click(in, QStringLiteral("导入Excel")));
             TdxTreeList *lines = in->LineGrid();
             ASSERT_EQ(lines->count(), 1);
             look.ReadLineWithItsPrice(lines);
             ASSERT_TRUE(p.Click(in, QStringLiteral("取消单据")));
         },
         [] {
             return QList<Figure>{kSheetPrice, kSheetAmount};
         }},
        // the supplier window's 供应材料: the supply records the stock-ins wrote, at their prices
        {"SupplyPricesInTheSupplierWindow", "259;",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(p.RunMain(QStringLiteral("供应商")));
             auto *window = qobject_cast<organisation::TSuppliersManForm *>(
                 p.Builder().BasicDataMan()->Form(shell::TBasicFormId::SuppliersManForm));
             ASSERT_NE(window, nullptr);
             ASSERT_TRUE(TestProgram::ClickRow(window->tlCompanyView, Seed::Supplier));
             auto *pane = qobject_cast<materials::TMatRelationForm *>(
                 p.Builder().BasicDataMan()->Form(shell::TBasicFormId::MatRelationForm));
             ASSERT_NE(pane, nullptr);
             ASSERT_GE(pane->tlMatDetail->count(), 1);
             look.Read({pane->tlMatInfo, pane->tlMatDetail});
             look.ExportByPopup(pane->tlMatDetail);
             window->close();
         },
         [] { return QList<Figure>{Price(TDocModule::StockIn, "supply")}; }},
        // the finance windows' own figures stay (above), but the stock-in lines they list are the stock-in's: the
        // invoice's materials (发票管理, 明细列表) ...
        {"InvoicedStockInLines", "259;2591;",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<finance::TInvoiceManForm>(QStringLiteral("发票管理"));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(TestProgram::DoubleClickRow(form->InvoiceView(), QStringLiteral("FP-W1")));
             ASSERT_TRUE(TestProgram::ClickRow(form->ReceiptView(), QStringLiteral("RK-W1")));
             ASSERT_EQ(form->tlMatInfo->count(), 1);
             look.Read({form->tlMatInfo});
         },
         [] { return Both(TDocModule::StockIn, "invoiced stock-in"); }},
        // ... and the supplier ledger's material lines of a supplied document (供应商往来对账查询, 材料明细)
        {"SupplierLedgerMaterialLines", "259;2591;",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<finance::TSupplierBooksForm>(QStringLiteral("供应商往来对账查询"));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(TestProgram::Choose(form->pgcClient, int(finance::TLedgerTab::One)));
             ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
             const int row = RowWithText(form->tlSumList, QStringLiteral("供应商"), Seed::Supplier);
             ASSERT_GE(row, 0);
             ASSERT_TRUE(ClickRow(p, form->tlSumList, row));
             finance::TSupplierBooksPages *pages = form->Pages();
             ASSERT_NE(pages, nullptr);
             TestProgram::Choose(pages->pgcBottom, finance::TSupplierBooksPages::pgDocuments);
             ASSERT_TRUE(TestProgram::ClickRow(pages->View(finance::TSupplierBooksPages::pgDocuments),
                                               QStringLiteral("RK-W1")));
             ASSERT_TRUE(p.Click(pages, QStringLiteral("btnRecDetail")));
             ASSERT_EQ(pages->tlRecDetail->count(), 1);
             look.Read({pages->tlRecDetail});
             look.ExportBy(pages, QStringLiteral("btnResExport"));
         },
         [] { return Both(TDocModule::StockIn, "supplied stock-in"); }},
        // 材料预算实况表's prints under a role that withholds the received price alone: the received price is blank
        // on paper, the planned price and amount and the received amount are printed as the grids show them
        {"BudgetRealityPrintsWhatTheRoleSees", "259;",
         [](TestProgram &p, Look &look) {
             auto *real = p.OpenTab<purchase::TMatBudgetRealForm>(QStringLiteral("材料预算实况表"));
             ASSERT_NE(real, nullptr);
             ASSERT_TRUE(p.Click(real, QStringLiteral("btnSearchList")));
             ASSERT_GE(real->tlMaterials->count(), 1);
             look.PrintBy(real, QStringLiteral("打印当前预算单"));
             ASSERT_TRUE(TestProgram::Choose(real->pgcMain, 1));
             ASSERT_TRUE(p.Click(real, QStringLiteral("btnSearchAll")));
             ASSERT_GE(real->tlAllMaterials->count(), 1);
             look.PrintBy(real, QStringLiteral("打印全部预算明细"));
         },
         [] { return QList<Figure>{Price(TDocModule::StockIn, "received")}; }, true, true,
         [] {
             return Both(TDocModule::BudgetPlan, "budget") + QList<Figure>{Amount(TDocModule::StockIn, "received")};
         }},
        // the budgets' tender quantities in 材料预算实况表 (全部预算明细), its export and its print: shown only to the
        // holders of the right that shows them in the budget's form
        {"TenderQuantityBesideTheBudgets", "-217-1",
         [](TestProgram &p, Look &look) {
             auto *real = p.OpenTab<purchase::TMatBudgetRealForm>(QStringLiteral("材料预算实况表"));
             ASSERT_NE(real, nullptr);
             ASSERT_TRUE(TestProgram::Choose(real->pgcMain, 1));
             ASSERT_TRUE(p.Click(real, QStringLiteral("btnSearchAll")));
             ASSERT_GE(real->tlAllMaterials->count(), 1);
             look.Read({real->tlAllMaterials});
             look.ExportByPopup(real->tlAllMaterials);
             look.PrintBy(real, QStringLiteral("打印全部预算明细"));
             // and beside the requisitions (申请采购对比预算), with what the tender exceeds them by
             auto *compare = p.OpenTab<purchase::TPurRequisitionCompareForm>(QStringLiteral("申请采购对比预算"));
             ASSERT_NE(compare, nullptr);
             ASSERT_TRUE(p.Click(compare, QStringLiteral("查询")));
             ASSERT_GE(compare->tlMatInfo->count(), 1);
             look.Read({compare->tlMatInfo});
             look.ExportBy(compare, QStringLiteral("导出Excel"));
         },
         [] {
             return QList<Figure>{{"tender quantity", kTenderQuantity}};
         }},
        // a stock-in copied into a new sale (导入入库单): the stock-in's price the role withholds is not taken into the
        // sale's line, whose price the role sees
        {"StockInPriceNotImportedIntoASale", "259;",
         [](TestProgram &p, Look &look) {
             auto *sale = p.OpenTab<sales::TMatSaleForm>(QStringLiteral("材料销售单"));
             ASSERT_NE(sale, nullptr);
             ASSERT_TRUE(p.Click(sale, QStringLiteral("新增单据")));
             p.AnswerPicker(Seed::Buyer);
             ASSERT_TRUE(TestProgram::Press(sale->btnBuy));
             bool listed = false;
             p.AnswerNext<sales::TImportSaleDataForm>([&](sales::TImportSaleDataForm &d) {
                 listed = TestProgram::DoubleClickRow(p.ViewOf(d.tlInLibList), QStringLiteral("RK-W1"));
                 d.accept();
             });
             ASSERT_TRUE(p.Click(sale, QStringLiteral("导入入库单")));
             ASSERT_TRUE(listed);
             TdxTreeList *lines = sale->LineGrid();
             ASSERT_EQ(lines->count(), 1);
             look.ReadLineWithItsPrice(lines);
             p.Messages().AnswerWhenText(QStringLiteral("是否保存"), platform::mrNo);
             ASSERT_TRUE(p.Click(sale, QStringLiteral("取消单据")));
         },
         [] { return QList<Figure>{Price(TDocModule::StockIn, "imported stock-in")}; }},
        // the payments: what was paid and the paid stock-in's total, in the finance window's own rights, whatever
        // rights hide the stock-in's figures in the material windows
        {"PaymentsKeepTheirFigures", "*",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<finance::TPayRecForm>(QStringLiteral("收付款单列表"));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
             ASSERT_TRUE(TestProgram::ClickRow(form->PayRecView(), QStringLiteral("FK-W1")));
             ASSERT_GE(form->tlDetailList->count(), 1);
             look.Read({form->tlPayRec, form->tlDetailList});
         },
         [] {
             return QList<Figure>{kPayment, Amount(TDocModule::StockIn, "paid stock-in")};
         },
         false},
        // the machinery register: no right hides what a machine cost, whatever rights hide prices elsewhere
        {"MachineryKeepsItsFigures", "*",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<machinery::TJXManForm>(QStringLiteral("机械设备管理"));
             ASSERT_NE(form, nullptr);
             ASSERT_GE(form->tlJXList->count(), 1);
             look.Read({form->tlJXList});
             look.ExportByPopup(form->tlJXList);
         },
         [] { return QList<Figure>{kMachineTotal}; }, false},
    };
    static const QList<TabRow> all = rows + PrintDataAndSupplyRows() + SummaryAndSearchRows();
    return all;
}

// Every right a new role gets changed as the row says ("*": and every right that hides a price or an amount).
QString RowRights(const QString &every, const char *rights)
{
    const QString text = QString::fromLatin1(rights);
    if (text == QLatin1String("*"))
        return WithEveryHidingRight(every);
    if (text.startsWith(QLatin1Char('-')))
        return RightsBut(every, {text.mid(1)});
    return every + text;
}

// Each row twice, each a program started logged in as a clerk: of a role with every right a new role gets (who finds
// the figures), and of the row's role (who finds none of what it withholds).
class TabUnderARole : public StoredDocuments<std::tuple<Backend, int, bool>> {
protected:
    const TabRow &Row() const { return TabRows().at(std::get<1>(GetParam())); }
    bool Restricted() const { return std::get<2>(GetParam()); }
    ProgramOptions Options() const override
    {
        ProgramOptions options;
        const char *rights = Row().rights;
        const bool restricted = Restricted();
        options.rights = [rights, restricted](const QString &every) {
            return restricted ? RowRights(every, rights) : every;
        };
        return options;
    }
    bool StoreBesides(TestProgram &app) override { return StoreMore(app); }
};

TEST_P(TabUnderARole, WithholdsWhatTheRoleWithholds)
{
    Look look(app());
    Row().look(app(), look);
    if (HasFatalFailure())
        return;
    ExpectFigures(look.seen, Row().figures(), Row().withheld && Restricted(), true, Row().onPaper);
    if (Row().allowed)
        ExpectFigures(look.seen, Row().allowed(), false);
}

INSTANTIATE_TEST_SUITE_P(Rows, TabUnderARole,
                         ::testing::Combine(AllBackends(), ::testing::Range(0, int(TabRows().size())),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Backend, int, bool>> &info) {
                             return BackendName(::testing::TestParamInfo<Backend>(std::get<0>(info.param), 0)) + "_" +
                                    TabRows().at(std::get<1>(info.param)).name +
                                    (std::get<2>(info.param) ? "_Withheld" : "_EveryRight");
                         });

} // namespace testenv::withheldfigures
