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
#include "PaySteps.h"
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
#include "document/GroupModules.h"
#include "exchange/QuickDataEntryForm.h"
#include "finance/FinanceMan.h"
#include "finance/InvoiceForms.h"
#include "finance/InvoiceTables.h"
#include "finance/PayAdvancesForm.h"
#include "finance/PayForm.h"
#include "finance/PayRecForm.h"
#include "finance/PayRecTables.h"
#include "finance/ReceiveForm.h"
#include "finance/SaleBooksForm.h"
#include "finance/SupplierBooksForm.h"
#include "finance/SupplierBooksPages.h"
#include "finance/SupplierBooksReg.h"
#include "finance/SupplierBooksRegForm.h"
#include "finance/SupplierPayRec.h"
#include "lease/BorrowBackBooksForm.h"
#include "lease/LeaseSettlementForm.h"
#include "lease/LeaseTables.h"
#include "lease/RentalSingleForm.h"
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
#include "reports/ReportPreviewForm.h"
#include "reports/queries/InvoiceTypeForm.h"
#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/RecTrackingDialog.h"
#include "reports/queries/ResDetailSumForm.h"
#include "reports/queries/ResInLibTotalForm.h"
#include "reports/queries/ResOutLibTotalForm.h"
#include "reports/summary/ReportSummaryForm.h"
#include "reports/summary/SqlForm.h"
#include "reports/summary/SumRptEditForm.h"
#include "sales/SaleForms.h"
#include "sales/SaleImportForm.h"
#include "settlement/CostAnalysisMatDetailForm.h"
#include "settlement/CostAnalysisMatTypeForm.h"
#include "settlement/CostCategories.h"
#include "settlement/CostPieChart.h"
#include "settlement/CostProjectSum.h"
#include "settlement/CostProjectSumForm.h"
#include "settlement/MatSettleQueryForm.h"
#include "settlement/MaterialCostsForm.h"
#include "settlement/MonthlySettlementForm.h"
#include "settlement/PriceAnalysisForm.h"
#include "shell/BasicDataMan.h"
#include "shell/MainForm.h"
#include "stock/count/CountTables.h"
#include "stock/count/StockRecListForm.h"
#include "stock/in/InLibListFrm.h"
#include "stock/in/InLibTable.h"
#include "stock/in/MatStorageFrm.h"
#include "stock/info/StockMatInfoForm.h"
#include "stock/out/OutLibForm.h"
#include "support/MasterData.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"
#include "support/SheetTexts.h"
#include "toolkit/SearchFilter.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QLocale>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QPointF>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <cmath>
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

// A figure as the windows may write it: "7391.37" (also inside "7391.370") or "7,391.37"; rounded, a figure of a
// hundred or more as a number of its own: "7391.4", "7,391", a chart's mark ("#,##0.###": "7,391.37"); in capital
// words as a print writes an amount ("柒仟叁佰玖拾壹元..."); or a text (a batch number).
struct Figure {
    std::string name;
    double value = 0;
    QString text = {};
};

QStringList Spellings(double value)
{
    return {QString::number(value, 'f', 2), QLocale(QLocale::English).toString(value, 'f', 2)};
}

// The whole yuan of an amount in capital words, worked digit by digit from its decimal text: each digit but a zero
// with its place (拾, 佰, 仟), each group of four with its unit (万, 亿) where the group has a digit, a run of zeros
// before a digit read as one 零 ("壹仟零壹拾", "贰佰万零壹", "壹拾万").
QString CapitalYuan(qint64 yuan)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString places[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QString groups[] = {QString(), QStringLiteral("万"), QStringLiteral("亿")};
    const QString text = QString::number(yuan);
    QString words;
    bool zeros = false, groupHasDigit = false;
    for (int i = 0; i < text.size(); ++i) {
        const int place = int(text.size()) - 1 - i, digit = text.at(i).digitValue();
        if (digit == 0) {
            zeros = true;
        } else {
            if (zeros && !words.isEmpty())
                words += digits.at(0);
            zeros = false;
            words += digits.at(digit) + places[place % 4];
            groupHasDigit = true;
        }
        if (place % 4 == 0 && place > 0) {
            if (groupHasDigit) {
                words += groups[place / 4];
                zeros = false; // the unit stands for the group's trailing zeros
            }
            groupHasDigit = false;
        }
    }
    return words;
}

// The spellings a rounding, a chart's mark or the words of a print give the figure, each as a number (or words) of
// its own: not inside a longer number, an identifier or larger words.
QList<QRegularExpression> RoundedSpellings(double value)
{
    QList<QRegularExpression> found;
    const double v = std::fabs(value);
    if (v < 100)
        return found; // a small figure rounded is too common a number to tell
    const QLocale english(QLocale::English);
    QString mark = english.toString(v, 'f', 3);
    while (mark.endsWith(QLatin1Char('0')))
        mark.chop(1);
    if (mark.endsWith(QLatin1Char('.')))
        mark.chop(1);
    QStringList numbers = {QString::number(v, 'f', 1),
                           english.toString(v, 'f', 1),
                           QString::number(v, 'f', 0),
                           english.toString(v, 'f', 0),
                           mark,
                           QString(mark).remove(QLatin1Char(','))};
    numbers.removeDuplicates();
    for (const QString &n : numbers)
        found << QRegularExpression(QStringLiteral("(?<![0-9A-Za-z.,])") + QRegularExpression::escape(n) +
                                    QStringLiteral("(?![0-9A-Za-z]|[.,][0-9])"));
    const qint64 yuan = qint64(std::llround(v * 100) / 100);
    found << QRegularExpression(QStringLiteral("(?<![零壹贰叁肆伍陆柒捌玖拾佰仟万亿])") + CapitalYuan(yuan) +
                                QStringLiteral("[元圆]"));
    return found;
}

bool Shows(const QString &text, const Figure &figure)
{
    if (!figure.text.isEmpty())
        return text.contains(figure.text);
    for (const QString &s : Spellings(figure.value))
        if (text.contains(s))
            return true;
    for (const QRegularExpression &spelling : RoundedSpellings(figure.value))
        if (spelling.match(text).hasMatch())
            return true;
    return false;
}

// The matcher's own spellings, worked by hand: capital words of whole yuan, and the roundings found only as numbers
// of their own.
TEST(WithheldFigureSpellings, AreFoundRoundedAndInWordsButNotInsideOtherNumbers)
{
    const std::pair<qint64, const char *> words[] = {
        {22174, "贰万贰仟壹佰柒拾肆"}, {39131, "叁万玖仟壹佰叁拾壹"}, {10305, "壹万零叁佰零伍"},
        {1010, "壹仟零壹拾"},          {100010, "壹拾万零壹拾"},      {2000001, "贰佰万零壹"},
        {10001000, "壹仟万壹仟"},      {100000001, "壹亿零壹"},       {7391, "柒仟叁佰玖拾壹"},
    };
    for (const auto &[yuan, text] : words)
        EXPECT_EQ(CapitalYuan(yuan), QString::fromUtf8(text)) << yuan;
    const Figure amount{"amount", 22174.11};
    for (const char *shown : {"22174.11", "22,174.110", "22174.1", "22,174", "合计 22174 元",
                              "贰万贰仟壹佰柒拾肆元壹角壹分", "(22,174.11)"})
        EXPECT_TRUE(Shows(QString::fromUtf8(shown), amount)) << shown;
    for (const char *not_shown : {"122174", "22174.6", "22174.14x", "A22174B", "壹拾贰万贰仟壹佰柒拾肆元", "2217.41"})
        EXPECT_FALSE(Shows(QString::fromUtf8(not_shown), amount)) << not_shown;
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
        ASSERT_TRUE(SheetTexts(file, cells, &error, 64)) << error.toStdString();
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

// 跟踪对比 of a stored document of the kind (the command of its form): the flow of its materials and the tracked
// document's own figures read and exported, then the lines its search finds (every kind's) read, exported and
// printed.
void LookAtTheTracking(TestProgram &p, Look &look, TDocModule kind)
{
    auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(document::DocModuleRow(kind).tabTitle));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(form->DocumentView(), QString::fromLatin1(Doc(kind).number)));
    ASSERT_TRUE(p.Click(form, QStringLiteral("跟踪对比")));
    queries::TRecTrackingDialog *tracking = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *shown = qobject_cast<queries::TRecTrackingDialog *>(w); shown && shown->isVisible())
            tracking = shown;
    ASSERT_NE(tracking, nullptr);
    ASSERT_GE(tracking->tlMatInfo->count(), 1);
    look.Read({tracking->tlMatInfo});
    look.ExportByPopup(tracking->tlMatInfo);
    ASSERT_TRUE(p.Click(tracking, QStringLiteral("ckbDate")));
    ASSERT_TRUE(p.Click(tracking, QStringLiteral("btnSearch")));
    ASSERT_GE(tracking->dxTreeList1->count(), 1);
    look.Read({tracking->dxTreeList1});
    look.ExportBy(tracking, QStringLiteral("btnExportExcel"));
    look.PrintBy(tracking, QStringLiteral("btnPrint"));
    tracking->close();
}

// 跟踪对比 of a stock-in: every stage's amount of the rebar (the budget's, the plan's, the contract's, what came in,
// went out and was sold), the tracked document's own price and amount, and the lines its search finds, on the screen,
// in the lines' export and their print.
TEST_P(WithheldFigures, TheTrackingWindowWithholdsEveryStagesFigures)
{
    Look look(app());
    LookAtTheTracking(app(), look, TDocModule::StockIn);
    if (HasFatalFailure())
        return;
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

// The import picker over a new document of the kind, opened by the form's import command; nullptr (the test failed)
// when the tab, its commands or the picker are not there.
purchase::TImportPlanResForm *ImportPickerOfANewDocument(TestProgram &p, TDocModule kind, const QString &command,
                                                         document::TDocModuleForm *&form)
{
    form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(document::DocModuleRow(kind).tabTitle));
    if (!form || !p.Click(form, QStringLiteral("新增单据")) || !p.Click(form, command)) {
        ADD_FAILURE() << "no new document with " << command.toStdString();
        return nullptr;
    }
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *shown = qobject_cast<purchase::TImportPlanResForm *>(w); shown && shown->isVisible())
            return shown;
    ADD_FAILURE() << "the import picker is not shown";
    return nullptr;
}

// A new stock-in with the import picker of the purchase contracts open over it (nullptr: the test failed).
purchase::TImportPlanResForm *ContractPickerOfANewStockIn(TestProgram &p, document::TDocModuleForm *&in)
{
    return ImportPickerOfANewDocument(p, TDocModule::StockIn, QStringLiteral("导入采购合同材料"), in);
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

// A stock-in the user enters: two round bars at 5371.29 (of the brand, when one is given).
void EnterRoundBarsAtTheirPrice(TestProgram &p, const QString &brand = {})
{
    auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(p.Click(in, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(in, Seed::RoundBar));
    ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("单价"), QStringLiteral("5371.29"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
    if (!brand.isEmpty()) {
        ASSERT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("品牌"), brand));
    }
    p.AnswerPicker(Seed::Supplier);
    ASSERT_TRUE(TestProgram::Press(in->btnSupplier));
    ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
}

// 仓库库存信息 of the depot, searched after the user entered a stock-in of round bars (nullptr: the test failed).
stockinfo::TStockMatInfoForm *DepotStockAfterRoundBarsCameIn(TestProgram &p, const QString &brand = {})
{
    EnterRoundBarsAtTheirPrice(p, brand);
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

// ---- the lease windows, and the prints of stored and ticked documents ------------------------------------------

// A lease document of a kind besides the lease-in and the lease-out: its one line (what StoreDocument stores, and the
// line's further values), the figures its form shows of it, and whether the form prints it.
struct LeaseDocument {
    const char *name;
    Stored doc;
    Values line;
    QList<Figure> figures;
    bool printed = false;
};

// The batch of rebar the tools are lent from, at its price: the tool ledger values the lent and returned tools at it.
const Figure kToolBatchPrice{"tool batch price", 157.48};
constexpr double kToolsLent = 3.25, kToolsBack = 1.25;
// The lease-in return's rent: two of ZR-W1 for three days at their daily rent, and a repair and a compensation.
const Figure kReturnedRent{"returned rent", 2 * 41.27 * 3};
const Figure kRepair{"repair", 63.19}, kCompensation{"compensation", 217.43};

// The returns give back part of ZR-W1 / ZC-W1 at their rent for their days, the lease-in return with a repair and a
// compensation at their unit prices; the stop halts part of ZR-W1; the other fees charge a repair of ZR-W1; the
// depreciation writes a batch of rebar down by its coefficient (quantity × price × coefficient); the tools leave the
// tool batch and part of them comes back.
const QList<LeaseDocument> &OtherLeaseDocuments()
{
    static const QList<LeaseDocument> documents = {
        {"LeaseInReturn",
         {TDocModule::LeaseInReturn, "ZRGH-W1", Seed::Rebar, 2, 41.27, 0, 3},
         {{"SOURCENO", QStringLiteral("ZR-W1")},
          {"REPAIRQTY", 1},
          {"REPAIR", kRepair.value},
          {"COMPENSATIONQTY", 1},
          {"COMPENSATION", kCompensation.value}},
         {{"lease-in return rent", 41.27}, kReturnedRent, kRepair, kCompensation},
         true},
        {"LeaseOutReturn",
         {TDocModule::LeaseOutReturn, "ZCGH-W1", Seed::Cement, 1, 29.83, 0, 4},
         {{"SOURCENO", QStringLiteral("ZC-W1")}},
         {{"lease-out return rent", 29.83}, {"lease-out return amount", 29.83 * 4}},
         true},
        {"LeaseStop",
         {document::kLeaseStop, "ZLBT-W1", Seed::Rebar, 1.73, 0},
         {{"LEASENO", QStringLiteral("ZR-W1")}, {"DAYS", 6}},
         {{"stopped quantity", 1.73}}},
        {"LeaseOtherFee",
         {document::kLeaseOtherFee, "ZLFY-W1", Seed::Rebar, 2, 0},
         {{"LEASENO", QStringLiteral("ZR-W1")}, {"REPAIR", 53.17}},
         {{"other fee repair", 53.17}, {"other fee amount", 2 * 53.17}}},
        {"Depreciation",
         {document::kDepreciation, "ZJD-W1", Seed::Rebar, 2, 613.27},
         {{"COEFF", 0.3}},
         {{"depreciated price", 613.27}, {"depreciation", 2 * 613.27 * 0.3}}},
        {"ToolBorrow",
         {document::kToolBorrow, "JY-W1", Seed::Rebar, kToolsLent, 0},
         {{"BATCHNO", QStringLiteral("GJ-W1")}, {"HANDLED", QStringLiteral("张三")}},
         {{"tools lent", kToolsLent}},
         true},
        {"ToolReturn",
         {document::kToolReturn, "GH-W1", Seed::Rebar, kToolsBack, 0},
         {{"BATCHNO", QStringLiteral("GJ-W1")}, {"HANDLED", QStringLiteral("张三")}},
         {{"tools back", kToolsBack}}},
    };
    return documents;
}

// The lease documents stored, their lines given their further values, and the tool batch.
bool StoreLeaseDocuments(TestProgram &app)
{
    db::TIntfDbOp &db = app.Db();
    lease::EnsureLeaseTables(db);
    const QVariant today = db::TIntfDbOp::DateTimeParam(QDateTime(QDate::currentDate(), QTime(9, 0)));
    for (const LeaseDocument &d : OtherLeaseDocuments()) {
        if (!StoreDocument(app, d.doc))
            return false;
        const document::TDocModuleRow &row = document::DocModuleRow(d.doc.kind);
        const QStringList columns = ColumnsOf(db, row.LineTable());
        Values line = Known(columns, d.line + Values{{"BEGINDATE", today}, {"ENDDATE", today}, {"EDITDATE", today}});
        QStringList sets;
        QVariantList params;
        for (const auto &[name, value] : line) {
            sets << name + QStringLiteral("=?");
            params << value;
        }
        params << QString::fromLatin1(d.doc.number);
        if (!db.ExecSQL(QStringLiteral("UPDATE ") + row.LineTable() + QStringLiteral(" SET ") +
                            sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + row.DocNoColumn() +
                            QStringLiteral("=?"),
                        params))
            return false;
    }
    return InsertRow(db, QStringLiteral("tbBatchStock"),
                     {{"ID", db::NewObjectID()},
                      {"PRONO", Seed::ProNo},
                      {"LIBNO", Seed::Depot},
                      {"RESID", app.MaterialId(Seed::Rebar)},
                      {"BATCHNO", QStringLiteral("GJ-W1")},
                      {"QUANTITY", 100.0},
                      {"PRICE", kToolBatchPrice.value}});
}

// A document form's look at one of its documents: its lines and header, its list, the lines' export and every print
// the form offers the user.
void LookAtTheDocument(TestProgram &p, Look &look, TDocModule kind, const char *number)
{
    const document::TDocModuleRow &row = document::DocModuleRow(kind);
    SCOPED_TRACE(row.tabTitle);
    auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(row.tabTitle));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(form->DocumentView(), QString::fromLatin1(number)));
    ASSERT_EQ(form->LineGrid()->count(), 1);
    look.Read({form->LineGrid(), form->DocumentGrid()});
    look.ReadFields(form);
    if (p.FormCommand(form, QStringLiteral("导出Excel")) == CommandState::Enabled)
        look.ExportBy(form, QStringLiteral("导出Excel"));
    for (const QString &print : {QStringLiteral("打印A4"), QStringLiteral("打印三联")})
        if (p.FormCommand(form, print) == CommandState::Enabled)
            look.PrintBy(form, print);
}

// Ticks the list's row of the document in the 批量打印 column, as a click on its box does.
bool TickForBatchPrint(document::TDocModuleForm *form, const QString &number)
{
    platform::TdxTreeList *list = form->DocumentGrid();
    const int tick = form->BatchPrintColumn();
    if (tick < 0 || !list->column(tick)->isVisible())
        return false;
    QAbstractItemModel *model = form->DocumentView()->treeView()->model();
    for (int i = 0; i < list->count(); ++i)
        for (int c = 0; c < list->columnCount(); ++c)
            if (c != tick && list->item(i)->text(c) == number) {
                const QModelIndex cell = model->index(i, tick);
                return (model->flags(cell) & Qt::ItemIsUserCheckable) &&
                       model->setData(cell, Qt::Checked, Qt::CheckStateRole);
            }
    return false;
}

// The stored documents' prints by kind: 材料入库 批量, 领料出库 and 直进直出 打印 of their documents.
void PrintStoredDocuments(TestProgram &p, Look &look)
{
    for (const auto &[kind, tab] :
         {std::pair{TDocModule::StockIn, "材料入库"}, std::pair{TDocModule::Issue, "领料出库"},
          std::pair{TDocModule::DirectInOut, "直进直出"}}) {
        SCOPED_TRACE(tab);
        auto *form = p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(tab));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(TestProgram::ClickRow(form->DocumentView(), QString::fromLatin1(Doc(kind).number)));
        look.PrintBy(form, QStringLiteral("print1"));
    }
}

// The figures of those documents, each kind's as figures gives them.
QList<Figure> StoredPrintFigures(const std::function<QList<Figure>(TDocModule, const char *)> &figures)
{
    return figures(TDocModule::StockIn, "stock-in") + figures(TDocModule::Issue, "issue") +
           figures(TDocModule::DirectInOut, "direct in-out");
}

// 批量打印 of the budget ticked in its list.
void PrintTickedBudget(TestProgram &p, Look &look)
{
    auto *form =
        p.OpenTab<document::TDocModuleForm>(QString::fromUtf8(document::DocModuleRow(TDocModule::BudgetPlan).tabTitle));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TickForBatchPrint(form, QStringLiteral("YS-W1")));
    look.PrintBy(form, QStringLiteral("批量打印"));
}

// The rows of the lease windows (their figures no right withholds: shown under every right that hides a price or an
// amount elsewhere), and of the prints and exports of stored documents and document lists.
QList<TabRow> LeaseAndPrintRows()
{
    QList<TabRow> rows = {
        // 租费单: a new bill of the lessor's lease-ins of the week, filled by 查询, its lines read and exported, saved
        // and printed
        {"RentBillKeepsItsFigures", "*",
         [](TestProgram &p, Look &look) {
             auto *bill = p.OpenTab<lease::TRentalSingleForm>(QStringLiteral("材料租费单"));
             ASSERT_NE(bill, nullptr);
             ASSERT_TRUE(p.Click(bill, QStringLiteral("新增单据")));
             p.AnswerPicker(Seed::Supplier);
             ASSERT_TRUE(TestProgram::Press(bill->btnSupplier));
             ASSERT_TRUE(TestProgram::PickDate(bill->dtpBeginDate, QDate::currentDate()));
             ASSERT_TRUE(TestProgram::PickDate(bill->dtpEndDate, QDate::currentDate().addDays(6)));
             ASSERT_TRUE(p.Click(bill, QStringLiteral("查询")));
             ASSERT_GE(bill->LineGrid()->count(), 1);
             look.Read({bill->LineGrid()});
             look.ExportBy(bill, QStringLiteral("btnExcel"));
             ASSERT_TRUE(p.Click(bill, QStringLiteral("保存单据")));
             ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！")))
                 << p.MessageTexts().join('|').toStdString();
             look.PrintBy(bill, QStringLiteral("btnPrint"));
         },
         [] { return QList<Figure>{Price(TDocModule::LeaseIn, "lease-in rent")}; }, false},
        // 租赁结算信息: the lessor's expected cost (the lease-in's total), and what its return charged: rent,
        // repair
        // and compensation, on its pages
        {"LeaseSettlementKeepsItsFigures", "*",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(StoreLeaseDocuments(p));
             auto *f = p.OpenTab<lease::TLeaseSettlementForm>(QStringLiteral("租赁结算信息"));
             ASSERT_NE(f, nullptr);
             ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
             const int row = RowWithText(f->tlSumList, QStringLiteral("往来单位"), Seed::Supplier);
             ASSERT_GE(row, 0);
             ASSERT_TRUE(ClickRow(p, f->tlSumList, row));
             look.Read({f->tlSumList, f->tlRecList, f->tlResDetail});
         },
         [] {
             return QList<Figure>{Amount(TDocModule::LeaseIn, "expected lease-in cost"), kReturnedRent, kRepair,
                                  kCompensation};
         },
         false},
        // 工具借用归还往来账 of the project: the tools lent and back at their batch's price (the stock's value,
        // shown
        // to whoever opens the ledger), on both grids and in both exports
        {"ToolLedgerKeepsItsFigures", "*",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(StoreLeaseDocuments(p));
             auto *f = p.OpenTab<lease::TBorrowBackBooksForm>(QStringLiteral("工具借用归还往来账"));
             ASSERT_NE(f, nullptr);
             p.AnswerProjectPicker(Seed::ProName);
             ASSERT_TRUE(TestProgram::Press(f->btnProNo));
             ASSERT_TRUE(p.Click(f, QStringLiteral("查询")));
             ASSERT_EQ(f->tlRecDetail->count(), 1);
             ASSERT_TRUE(ClickRow(p, f->tlRecDetail, 0));
             ASSERT_EQ(f->tlRecList->count(), 2);
             look.Read({f->tlRecDetail, f->tlRecList});
             look.ExportBy(f, QStringLiteral("btnExportExcel"));
             look.ExportBy(f, QStringLiteral("TBXItem1"));
         },
         [] {
             return QList<Figure>{kToolBatchPrice,
                                  {"tools lent value", kToolsLent * kToolBatchPrice.value},
                                  {"tools back value", kToolsBack * kToolBatchPrice.value}};
         },
         false},
        // the stored document's print by kind (材料入库 批量, 领料出库 and 直进直出 打印): the lines read from
        // the
        // database, their figures withheld by the kinds' rights as on the screen; under the amount's rights
        // alone the
        // prices print and the amounts (and what the print works from them) do not
        {"StoredDocumentPrints", "259;2591;278;279;319;3191;", PrintStoredDocuments,
         [] { return StoredPrintFigures(&Both); }},
        {"StoredDocumentPrintsAmounts", "2591;279;3191;", PrintStoredDocuments,
         [] { return StoredPrintFigures([](TDocModule k, const char *n) { return QList<Figure>{Amount(k, n)}; }); },
         true, true,
         [] { return StoredPrintFigures([](TDocModule k, const char *n) { return QList<Figure>{Price(k, n)}; }); }},
        {"StoredDocumentPrintsPrices", "259;278;319;", PrintStoredDocuments,
         [] { return StoredPrintFigures([](TDocModule k, const char *n) { return QList<Figure>{Price(k, n)}; }); },
         true, true,
         [] { return StoredPrintFigures([](TDocModule k, const char *n) { return QList<Figure>{Amount(k, n)}; }); }},
        // 批量打印 of the budget ticked in its list
        {"TickedDocumentsPrint", "218;219;", PrintTickedBudget, [] { return Both(TDocModule::BudgetPlan, "budget"); }},
        {"TickedDocumentsPrintAmount", "219;", PrintTickedBudget,
         [] { return QList<Figure>{Amount(TDocModule::BudgetPlan, "budget")}; }, true, true,
         [] { return QList<Figure>{Price(TDocModule::BudgetPlan, "budget")}; }},
        // 单据分类查询 of the budgets and the stock-ins: the document lists (their export and print, which list
        // no
        // figure) beside the lines (their export and the document's print) under the kinds' rights
        {"DocumentCategoryLists", "218;219;259;2591;",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<queries::TInvoiceTypeForm>(QStringLiteral("单据分类查询"));
             ASSERT_NE(form, nullptr);
             for (const char *kindText : {"材料预算单", "材料入库单"}) {
                 SCOPED_TRACE(kindText);
                 const queries::TInvoiceKind *kind = queries::FindInvoiceKind(false, QString::fromUtf8(kindText));
                 ASSERT_NE(kind, nullptr);
                 ASSERT_TRUE(TestProgram::Choose(form->cbbRecType, QString::fromUtf8(kindText)));
                 ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
                 ASSERT_GE(form->ListGrid(*kind)->count(), 1);
                 ASSERT_EQ(form->LineGrid(*kind)->count(), 1);
                 look.Read({form->ListGrid(*kind), form->LineGrid(*kind)});
                 look.ExportByPopup(form->ListGrid(*kind));
                 look.ExportByPopup(form->LineGrid(*kind));
                 look.PrintBy(form, QString::fromLatin1(kind->listItem));
                 look.PrintBy(form, QString::fromLatin1(kind->docItem));
             }
         },
         [] { return Both(TDocModule::BudgetPlan, "budget") + Both(TDocModule::StockIn, "stock-in"); }},
        // 采购合同与入库对比: the contract list (its export and print, which list no figure) beside the lines
        // compared (their export and the contract's print) under the contract's rights
        {"ContractCompareList", "248;249;",
         [](TestProgram &p, Look &look) {
             auto *compare = p.OpenTab<purchase::TPurContractQueryForm>(QStringLiteral("采购合同与入库对比"));
             ASSERT_NE(compare, nullptr);
             ASSERT_GE(compare->tlContracts->count(), 1);
             ASSERT_EQ(compare->tlLines->count(), 1);
             look.Read({compare->tlContracts, compare->tlLines});
             look.ExportByPopup(compare->tlContracts);
             look.ExportByPopup(compare->tlLines);
             look.PrintBy(compare, QStringLiteral("打印采购合同与入库列表"));
             look.PrintBy(compare, QStringLiteral("打印当前采购合同与入库对比"));
         },
         [] { return Both(TDocModule::PurchaseContract, "contract"); }},
        // 采购计划汇总's plan list: its totals in the list's export and print
        {"PlanSummaryList", "239;",
         [](TestProgram &p, Look &look) {
             auto *summary = p.OpenTab<purchase::TProcurementSummaryForm>(QStringLiteral("采购计划汇总"));
             ASSERT_NE(summary, nullptr);
             ASSERT_GE(summary->tlPlans->count(), 1);
             look.Read({summary->tlPlans});
             look.ExportByPopup(summary->tlPlans);
             look.PrintBy(summary, QStringLiteral("打印采购单列表"));
         },
         [] { return QList<Figure>{Amount(TDocModule::PurchasePlan, "plan")}; }},
        // 材料预算实况表's budget list: its totals in the list's export and print
        {"BudgetRealityList", "219;",
         [](TestProgram &p, Look &look) {
             auto *real = p.OpenTab<purchase::TMatBudgetRealForm>(QStringLiteral("材料预算实况表"));
             ASSERT_NE(real, nullptr);
             ASSERT_TRUE(p.Click(real, QStringLiteral("btnSearchList")));
             ASSERT_GE(real->tlBudgetList->count(), 1);
             look.Read({real->tlBudgetList});
             look.ExportByPopup(real->tlBudgetList);
             look.PrintBy(real, QStringLiteral("打印预算单列表"));
         },
         [] { return QList<Figure>{Amount(TDocModule::BudgetPlan, "budget")}; }},
    };
    // the lease documents' forms: each document's rent, amounts, repairs and compensations, fees, depreciation and
    // quantities, in its lines, header, export and prints
    for (const LeaseDocument &d : OtherLeaseDocuments())
        rows << TabRow{d.name,
                       "*",
                       [&d](TestProgram &p, Look &look) {
                           ASSERT_TRUE(StoreLeaseDocuments(p));
                           LookAtTheDocument(p, look, d.doc.kind, d.doc.number);
                       },
                       [&d] { return d.figures; },
                       false,
                       d.printed};
    return rows;
}

// An import of lines: a new document of the kind, the import command of its form, the page of the import picker it
// opens and the kind of the stored document listed there.
struct Import {
    TDocModule into;
    const char *command;
    purchase::TImportPage page;
    TDocModule listed;
};

// A page of the import picker, the stored document of the listed kind chosen on it: its lines read and exported;
// copied: the document double-clicked into the new one, whose lines are read.
void LookAtAnImport(TestProgram &p, Look &look, const Import &import, bool copied)
{
    document::TDocModuleForm *form = nullptr;
    purchase::TImportPlanResForm *picker =
        ImportPickerOfANewDocument(p, import.into, QString::fromUtf8(import.command), form);
    ASSERT_NE(picker, nullptr);
    const QString number = QString::fromLatin1(Doc(import.listed).number);
    if (copied) {
        ASSERT_TRUE(TestProgram::DoubleClickRow(picker->ListView(import.page), number));
        picker->close();
        ASSERT_GE(form->LineGrid()->count(), 1);
        look.Read({form->LineGrid()});
        p.Messages().AnswerWhenText(QStringLiteral("是否保存"), platform::mrNo);
    } else {
        ASSERT_TRUE(TestProgram::ClickRow(picker->ListView(import.page), number));
        TdxTreeList *lines = picker->LinesGrid(import.page);
        ASSERT_EQ(lines->count(), 1);
        look.Read({lines});
        look.ExportByPopup(lines);
        picker->close();
    }
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

// A new sale's 导入入库单 (the project's own stock-ins): the stock-in of the kind chosen in the window, its lines read
// and exported; copied: the stock-in double-clicked into the sale, whose line is read with its price.
void LookAtTheSalesImport(TestProgram &p, Look &look, TDocModule kind, bool copied = false)
{
    auto *sale = p.OpenTab<sales::TMatSaleForm>(QStringLiteral("材料销售单"));
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(p.Click(sale, QStringLiteral("新增单据")));
    p.AnswerPicker(Seed::Buyer);
    ASSERT_TRUE(TestProgram::Press(sale->btnBuy));
    bool listed = false;
    p.AnswerNext<sales::TImportSaleDataForm>([&](sales::TImportSaleDataForm &d) {
        const QString number = QString::fromLatin1(Doc(kind).number);
        if (copied) {
            listed = TestProgram::DoubleClickRow(p.ViewOf(d.tlInLibList), number);
            d.accept();
            return;
        }
        listed = TestProgram::ClickRow(p.ViewOf(d.tlInLibList), number);
        if (listed) {
            EXPECT_EQ(d.tlInLibMat->count(), 1);
            look.Read({d.tlInLibMat});
            look.ExportByPopup(d.tlInLibMat);
        }
        d.reject();
    });
    ASSERT_TRUE(p.Click(sale, QStringLiteral("导入入库单")));
    ASSERT_TRUE(listed);
    if (copied) {
        ASSERT_EQ(sale->LineGrid()->count(), 1);
        look.ReadLineWithItsPrice(sale->LineGrid());
        p.Messages().AnswerWhenText(QStringLiteral("是否保存"), platform::mrNo);
    }
    ASSERT_TRUE(p.Click(sale, QStringLiteral("取消单据")));
}

// 快速录入数据's docked browser on the rebar, the sheet shown. The browser there is the material list alone (its
// pane panel hidden, as for a requisition): the user meets no pane and no price curve. What the panes hold behind it
// for the focused material is read as well: withheld with the rows' prices, should the panel ever be shown.
void LookAtTheBulkEntrysBrowser(TestProgram &p, Look &look)
{
    auto *form = p.OpenTab<exchange::TQuickDataEntryForm>(QStringLiteral("快速录入数据"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(form->tlRecListView, QStringLiteral("三月进料")));
    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(browser->tlResInfoView, Seed::Rebar));
    EXPECT_FALSE(browser->PanePanelVisible());
    auto *supply = browser->findChild<materials::TSupplyRelationForm *>();
    ASSERT_NE(supply, nullptr);
    ASSERT_GE(supply->tlSupplier->count(), 1);
    look.Read(browser->findChildren<TdxTreeList *>());
}

// The rows of 跟踪对比 from the forms that offer it, of the import pickers' pages and of what they copy, of the sale's
// import of stock-in lines and of the browser docked in 快速录入数据.
QList<TabRow> PickerAndTrackingRows()
{
    using purchase::TImportPage;
    const auto tracking = [](const char *name, const char *rights, TDocModule kind) {
        return TabRow{name, rights, [kind](TestProgram &p, Look &look) { LookAtTheTracking(p, look, kind); },
                      [kind] { return Both(kind, "tracked"); }};
    };
    const auto page = [](const char *name, const char *rights, Import import) {
        return TabRow{name, rights, [import](TestProgram &p, Look &look) { LookAtAnImport(p, look, import, false); },
                      [import] { return Both(import.listed, "listed"); }};
    };
    const auto copy = [](const char *name, const char *rights, Import import, std::function<QList<Figure>()> figures,
                         bool withheld = true) {
        return TabRow{name, rights, [import](TestProgram &p, Look &look) { LookAtAnImport(p, look, import, true); },
                      std::move(figures), withheld};
    };
    const Import budgetIntoAPlan{TDocModule::PurchasePlan, "导入预算计划材料", TImportPage::Plan,
                                 TDocModule::BudgetPlan};
    const Import planIntoAStockIn{TDocModule::StockIn, "导入采购计划材料", TImportPage::Plan, TDocModule::PurchasePlan};
    const Import stockInIntoAnIssue{TDocModule::Issue, "导入入库单", TImportPage::InLib, TDocModule::StockIn};
    return {
        // 跟踪对比 of a budget, a plan, a contract and a sale (the forms with the command besides the stock-in's): the
        // tracked document's price and amount, its stage's amount and the found lines, withheld by its kind's rights
        tracking("TrackingOfABudget", "218;219;", TDocModule::BudgetPlan),
        tracking("TrackingOfAPlan", "238;239;", TDocModule::PurchasePlan),
        tracking("TrackingOfAContract", "248;249;", TDocModule::PurchaseContract),
        tracking("TrackingOfASale", "192-12;192-13;", TDocModule::Sale),
        // the import picker's pages, each of a form whose own prices the role sees: the budget lines (a plan's
        // import), the plan lines (a stock-in's), the stock-in lines (an issue's), the issue lines (a return to
        // store's), their price and amount (and the plan page's footer) withheld by the listed kind's rights
        page("BudgetLinesInTheImportPicker", "218;219;", budgetIntoAPlan),
        page("PlanLinesInTheImportPicker", "238;239;", planIntoAStockIn),
        page("StockInLinesInTheImportPicker", "259;2591;", stockInIntoAnIssue),
        page("IssueLinesInTheImportPicker", "278;279;",
             {TDocModule::ReturnToStore, "导入领料单", TImportPage::OutLib, TDocModule::Issue}),
        // a document copied from a source whose price the role withholds: the line takes its material's own price,
        // and its amount is worked from that (a budget into a plan, a plan into a stock-in, a stock-in into a
        // stock-in whose amount the role sees)
        copy("BudgetPriceNotImportedIntoAPlan", "218;", budgetIntoAPlan,
             [] { return Both(TDocModule::BudgetPlan, "imported budget"); }),
        copy("PlanPriceNotImportedIntoAStockIn", "238;", planIntoAStockIn,
             [] { return Both(TDocModule::PurchasePlan, "imported plan"); }),
        copy("StockInAmountNotWorkedFromAnImportedPrice", "259;",
             {TDocModule::StockIn, "导入入库单", TImportPage::InLib, TDocModule::StockIn},
             [] { return QList<Figure>{Amount(TDocModule::StockIn, "imported stock-in")}; }),
        // an issue copying a stock-in's lines takes each line's batch at its price: the stock's value, which the
        // batch pane shows to everyone, whatever rights withhold the stock-in's price
        copy(
            "IssueTakesTheBatchOfACopiedStockInLine", "259;", stockInIntoAnIssue,
            [] { return QList<Figure>{Price(TDocModule::StockIn, "batch")}; }, false),
        // the sale's import of the project's stock-ins lists the bought and the owner-supplied ones: each one's lines
        // withheld by its own kind's rights, on the screen and in the export
        {"StockInLinesInTheSalesImport", "259;2591;",
         [](TestProgram &p, Look &look) { LookAtTheSalesImport(p, look, TDocModule::StockIn); },
         [] { return Both(TDocModule::StockIn, "stock-in"); }},
        {"OwnerSuppliedLinesInTheSalesImport", "338-1;338-2;",
         [](TestProgram &p, Look &look) { LookAtTheSalesImport(p, look, TDocModule::PartyAStockIn); },
         [] { return Both(TDocModule::PartyAStockIn, "owner-supplied stock-in"); }},
        {"OwnerSuppliedPriceNotImportedIntoASale", "338-1;",
         [](TestProgram &p, Look &look) { LookAtTheSalesImport(p, look, TDocModule::PartyAStockIn, true); },
         [] { return QList<Figure>{Price(TDocModule::PartyAStockIn, "imported owner-supplied stock-in")}; }},
        // 快速录入数据's browser: the rows make stock-ins and issues (among others), so the supply prices its panes
        // hold
        // go with the rows' prices, withheld by any of their kinds' rights (the stock-in's, the issue's)
        {"BulkEntryBrowser", "259;2591;", LookAtTheBulkEntrysBrowser,
         [] { return QList<Figure>{Price(TDocModule::StockIn, "supply")}; }},
        {"BulkEntryBrowserUnderTheIssuesRight", "278;", LookAtTheBulkEntrysBrowser,
         [] { return QList<Figure>{Price(TDocModule::StockIn, "supply")}; }},
    };
}

// ---- the site's own statements: 外挂报表 and the catalogue's SQL entries ------------------------------------------

// The stock-in's header total under a Chinese name, the lines' amount under a name that says nothing (HJ) and their
// price under a plain one (ZG), beside the number, the date and the quantity, as a site writes them for 外挂.ini (the
// detail's names all Latin: a layout without a template prints them).
const char *const kSiteMaster =
    "SELECT A.INLIBNO AS 入库单号, A.INLIBDATE AS 日期, A.TOTALMONEY AS 合计 FROM tbInLib A "
    "WHERE A.PRONO=%s AND A.INLIBNO='RK-W1'";
const char *const kSiteDetail = "SELECT B.INLIBNO, B.QUANTITY AS QTY, SUM(B.QUANTITY*B.PRICE) AS HJ, MAX(B.PRICE) ZG "
                                "FROM tbInLibDetail B, tbInLib A WHERE A.INLIBNO=B.INLIBNO AND A.PRONO=%s "
                                "AND B.INLIBNO='RK-W1' GROUP BY B.INLIBNO, B.QUANTITY";
// The catalogue entry's: the header total read alone (TOTAL), the lines' price and amount named 价格 and 合计.
const char *const kEntryMaster = "SELECT INLIBNO AS 单号, TOTALMONEY AS TOTAL FROM tbInLib WHERE INLIBNO='RK-W1'";
const char *const kEntryDetail = "SELECT INLIBNO 单号, QUANTITY 数量, PRICE 价格, SUM(QUANTITY*PRICE) 合计 "
                                 "FROM tbInLibDetail WHERE INLIBNO='RK-W1' GROUP BY INLIBNO, QUANTITY, PRICE";

// The texts of every sheet of a written workbook.
QString WorkbookTexts(const QString &file)
{
    platform::sheet::Workbook book;
    QString error;
    EXPECT_TRUE(platform::sheet::ReadWorkbook(file, book, &error)) << error.toStdString();
    QString text;
    for (const platform::sheet::Sheet &sheet : book.sheets)
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < 40; ++c)
                text += sheet.text(r, c) + QLatin1Char('|');
    return text;
}

// A report's preview as the user meets it: its "数据" where it offers it (the tables read, the quantity and the date
// found in them), its 导出 → Excel (every sheet of the file read back) and its 打印 (the PDF's text).
void LookAtTheSitesReport(TestProgram &p, Look &look, reports::TReportPreviewForm *preview, bool dataWindow)
{
    ASSERT_NE(preview, nullptr);
    if (dataWindow) {
        QString quantities, dates;
        bool data = false;
        const auto cells = [](TdxTreeList *grid, const char *caption) {
            QString text;
            for (int c = 0; c < grid->columnCount(); ++c)
                if (grid->column(c)->caption().compare(QString::fromUtf8(caption), Qt::CaseInsensitive) == 0)
                    for (int r = 0; r < grid->count(); ++r)
                        text += grid->rowText(r, c);
            return text;
        };
        p.QueueDialog(QStringLiteral("QDialog"), [&](QDialog &window) {
            data = window.objectName() == QStringLiteral("RptDataForm");
            for (const platform::TdxTreeListView *view : window.findChildren<platform::TdxTreeListView *>()) {
                look.seen.grids += GridText(view->grid()) + QLatin1Char('\n');
                quantities += cells(view->grid(), "QTY");
                dates += cells(view->grid(), "日期");
            }
            look.seen.read = true;
            window.reject();
        });
        ASSERT_TRUE(TestProgram::Choose(preview->findChild<QAction *>(QStringLiteral("btnData"))));
        EXPECT_TRUE(data);
        // the quantity and the date are no one's figures: whoever runs the report has them
        EXPECT_TRUE(quantities.startsWith(QLatin1Char('3'))) << quantities.toStdString();
        EXPECT_TRUE(dates.contains(QString::number(QDate::currentDate().year()))) << dates.toStdString();
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("site.xlsx"));
    p.Messages().QueueFile(file);
    ASSERT_TRUE(TestProgram::Choose(preview->findChild<QAction *>(QStringLiteral("btnExportExcel"))));
    look.seen.files += WorkbookTexts(file) + QLatin1Char('\n');
    look.seen.exported = true;

    const PrintedPages printed = p.PrintShown(preview);
    ASSERT_TRUE(printed.printed);
    look.seen.paper += printed.text + QLatin1Char('\n');
    look.seen.printed = true;
}

// 外挂报表: Report/外挂.ini with the site's report, run for the open project.
void RunTheSitesExternalReport(TestProgram &p, Look &look)
{
    QDir().mkpath(p.AppDir() + QStringLiteral("/Report"));
    QFile ini(p.AppDir() + QStringLiteral("/Report/外挂.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Info]\ncount=1\n[1]\nName=工程入库金额\nFileName=\nMaster=%1\nDetail=%2\n")
                  .arg(QString::fromUtf8(kSiteMaster), QString::fromUtf8(kSiteDetail))
                  .toUtf8());
    ini.close();
    ASSERT_TRUE(p.RunMain(QStringLiteral("外挂报表")));
    p.AnswerProjectPicker(Seed::ProName);
    bool previewed = false;
    p.QueueDialog(QStringLiteral("TReportPreviewForm"), [&](QDialog &preview) {
        previewed = true;
        LookAtTheSitesReport(p, look, qobject_cast<reports::TReportPreviewForm *>(&preview), true);
        preview.reject();
    });
    ASSERT_TRUE(p.Click(&p.Window(), QStringLiteral("工程入库金额")));
    EXPECT_TRUE(previewed) << p.MessageTexts().join('|').toStdString();
    for (QMenu *menu : p.Window().findChildren<QMenu *>(QStringLiteral("ExternalReports")))
        menu->hide();
}

// 汇总报表's 财务报表, an entry the site fills with its own statements, run into its tab.
void RunTheSitesCatalogueEntry(TestProgram &p, Look &look)
{
    auto *form = p.OpenTab<rptsum::TReportSummaryForm>(QStringLiteral("汇总报表"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("UPDATE tbSumRptInfo SET MASTERSQL=?, DETAILSQL=? WHERE NAME=?"),
                       {QString::fromUtf8(kEntryMaster), QString::fromUtf8(kEntryDetail), QStringLiteral("财务报表")}));
    QTreeWidgetItem *item = form->FindEntry(QStringLiteral("财务报表"));
    ASSERT_NE(item, nullptr);
    {
        const QSignalBlocker quiet(form->tlRptList);
        TestProgram::Choose(form->tlRptList, item);
    }
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    const QList<reports::TReportPreviewForm *> previews = form->tsReport->findChildren<reports::TReportPreviewForm *>();
    ASSERT_FALSE(previews.isEmpty());
    // docked in its tab, the preview has no "数据" (no data form owns it)
    LookAtTheSitesReport(p, look, previews.last(), false);
    // the entry's statements tried from its editor (修改 → 查主数据 / 查从数据, 执行): the console's grid
    int tried = 0;
    p.AnswerNext<rptsum::TSumRptEditForm>([&](rptsum::TSumRptEditForm &editor) {
        for (QPushButton *button : {editor.btnMaster, editor.btnDetail}) {
            p.AnswerNext<rptsum::TSQLForm>([&](rptsum::TSQLForm &console) {
                ASSERT_TRUE(TestProgram::Press(console.btnSelect));
                for (int r = 0; r < console.grdResult->rowCount(); ++r)
                    for (int c = 0; c < console.grdResult->columnCount(); ++c)
                        if (const QTableWidgetItem *cell = console.grdResult->item(r, c))
                            look.seen.grids += cell->text() + QLatin1Char('|');
                tried += console.grdResult->rowCount();
                console.reject();
            });
            TestProgram::Press(button);
        }
        editor.reject();
    });
    TestProgram::Choose(form->pmRptList->findChild<QAction *>(QStringLiteral("mnuAlter")));
    // a role that withholds figures has no console (MaintenanceTools): its statements run only as the entry
    const bool refused = p.MessageTexts().join('|').contains(QStringLiteral("不能执行SQL"));
    EXPECT_EQ(tried, refused ? 0 : 2);
    if (refused)
        p.ForgetAnswers(QString::fromLatin1(rptsum::TSQLForm::staticMetaObject.className()));
}

// The rows of the reports whose statements the site wrote: what they read of the stock-in's figures, under names
// that say nothing of it, withheld by the stock-in's rights; the number, the quantity and the date kept.
QList<TabRow> OutsideSqlRows()
{
    const auto number = [] { return QList<Figure>{{"number", 0, QStringLiteral("RK-W1")}}; };
    return {
        {"ExternalReport", "259;2591;", RunTheSitesExternalReport, [] { return Both(TDocModule::StockIn, "stock-in"); },
         true, true, number},
        // the amount's right alone: the price stays
        {"ExternalReportAmounts", "2591;", RunTheSitesExternalReport,
         [] { return QList<Figure>{Amount(TDocModule::StockIn, "stock-in")}; }, true, true,
         [number] { return number() + QList<Figure>{Price(TDocModule::StockIn, "stock-in")}; }},
        {"CatalogueSqlEntry", "259;2591;", RunTheSitesCatalogueEntry,
         [] { return Both(TDocModule::StockIn, "stock-in"); }, true, true, number},
    };
}

// The program with the maintenance marker: 维护's popup is there.
class MaintenanceTools : public WithheldFigures {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions options = WithheldFigures::Options();
        options.maintenanceMarker = true;
        return options;
    }
};

// 维护 → SQL and 数据库备份 read the database past every window: a role that withholds a price or an amount has neither
// (the hint says why, no console opens, no copy is written), the administrator both.
TEST_P(MaintenanceTools, TheConsoleAndTheBackupAreNotForARoleThatWithholdsFigures)
{
    TestProgram &p = app();
    QString shown;
    if (!Clerk())
        p.AnswerNext<rptsum::TSQLForm>([&](rptsum::TSQLForm &console) {
            TestProgram::TypeInto(console.mmoSQL,
                                  QStringLiteral("SELECT PRICE FROM tbInLibDetail WHERE INLIBNO='RK-W1'"));
            ASSERT_TRUE(TestProgram::Press(console.btnSelect));
            if (console.grdResult->rowCount() > 0 && console.grdResult->item(0, 0))
                shown = console.grdResult->item(0, 0)->text();
            console.reject();
        });
    ASSERT_TRUE(p.RunMain(QStringLiteral("SQL")));
    EXPECT_EQ(Shows(shown, Price(TDocModule::StockIn, "stock-in")), !Clerk()) << shown.toStdString();
    EXPECT_EQ(p.MessageTexts().join('|').contains(QStringLiteral("不能执行SQL")), Clerk());

    const QDir backups(p.AppDir() + QStringLiteral("/BackUp"));
    ASSERT_TRUE(p.RunMain(QStringLiteral("数据库备份")));
    EXPECT_EQ(backups.entryList(QDir::Files).isEmpty(), Clerk())
        << backups.entryList(QDir::Files).join('|').toStdString();
    EXPECT_EQ(p.MessageTexts().join('|').contains(QStringLiteral("不能备份数据库")), Clerk());
}

// 汇总报表 → 修改 → 查主数据 / 查从数据 runs the editor's statement, and the entry runs its stored statement for
// whoever opens it: a statement the clerk types (the stock-in's price found by a WHERE, in a column that is no figure)
// is neither run nor stored for a role that withholds figures (the console's words, nothing run, the entry's statement
// as the site wrote it), while he still renames the entry; the administrator runs it and stores it.
TEST_P(MaintenanceTools, TheCatalogueEditorRunsAndStoresNoStatementOfARoleThatWithholdsFigures)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<rptsum::TReportSummaryForm>(QStringLiteral("汇总报表"));
    ASSERT_NE(form, nullptr);
    const QString site = QString::fromUtf8(kEntryMaster);
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbSumRptInfo SET MASTERSQL=?, DETAILSQL=? WHERE NAME=?"),
                               {site, QString(), QStringLiteral("财务报表")}));
    form->LoadCatalogue(); // the site's statement as the catalogue reads it now
    const double price = Doc(TDocModule::StockIn).price;
    const QString typed = QStringLiteral("SELECT INLIBNO FROM tbInLibDetail WHERE PRICE BETWEEN %1 AND %2")
                              .arg(price - 0.005, 0, 'f', 3)
                              .arg(price + 0.005, 0, 'f', 3);
    const auto alter = [&](const QString &name, const std::function<void(rptsum::TSumRptEditForm &)> &edit) {
        QTreeWidgetItem *item = form->FindEntry(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        {
            const QSignalBlocker quiet(form->tlRptList);
            TestProgram::Choose(form->tlRptList, item);
        }
        p.AnswerNext<rptsum::TSumRptEditForm>([&](rptsum::TSumRptEditForm &editor) {
            edit(editor);
            if (editor.isVisible())
                TestProgram::Press(editor.btnCancel);
        });
        TestProgram::Choose(form->pmRptList->findChild<QAction *>(QStringLiteral("mnuAlter")));
    };
    const auto stored = [&](const char *field, const QString &name) {
        return p.Value(QStringLiteral("SELECT %1 FROM tbSumRptInfo WHERE NAME=?").arg(QLatin1String(field)), {name})
            .toString()
            .trimmed();
    };

    QString found;
    alter(QStringLiteral("财务报表"), [&](rptsum::TSumRptEditForm &editor) {
        TestProgram::TypeInto(editor.mmoMaster, typed);
        if (!Clerk())
            p.AnswerNext<rptsum::TSQLForm>([&](rptsum::TSQLForm &console) {
                ASSERT_TRUE(TestProgram::Press(console.btnSelect));
                if (console.grdResult->rowCount() > 0 && console.grdResult->item(0, 0))
                    found = console.grdResult->item(0, 0)->text();
                console.reject();
            });
        ASSERT_TRUE(TestProgram::Press(editor.btnMaster));
        ASSERT_TRUE(TestProgram::Press(editor.btnOK));
    });
    const QString messages = p.MessageTexts().join('|');
    EXPECT_EQ(found, Clerk() ? QString() : QStringLiteral("RK-W1"));
    EXPECT_EQ(messages.contains(QStringLiteral("您的角色隐藏了部分单价或金额，不能执行SQL！")), Clerk());
    EXPECT_EQ(messages.contains(QStringLiteral("不能修改报表的SQL")), Clerk());
    EXPECT_EQ(stored("MASTERSQL", QStringLiteral("财务报表")).toStdString(), (Clerk() ? site : typed).toStdString());

    // the other fields stay his to change: the entry renamed, its statement as it was
    const QString before = stored("MASTERSQL", QStringLiteral("财务报表"));
    alter(QStringLiteral("财务报表"), [&](rptsum::TSumRptEditForm &editor) {
        TestProgram::TypeInto(editor.edtName, QStringLiteral("财务报表（新）"));
        ASSERT_TRUE(TestProgram::Press(editor.btnOK));
    });
    EXPECT_EQ(stored("MASTERSQL", QStringLiteral("财务报表（新）")).toStdString(), before.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Roles, MaintenanceTools,
                         ::testing::Combine(AllBackends(), ::testing::Values(Role::Administrator, Role::Clerk)),
                         [](const ::testing::TestParamInfo<std::tuple<Backend, Role>> &info) {
                             return BackendName(::testing::TestParamInfo<Backend>(std::get<0>(info.param), 0)) + "_" +
                                    RoleName(std::get<1>(info.param));
                         });

// The chart pages of a cost window the user can reach (a page not offered is not looked at), each chosen as a click on
// its tab draws it: the marks of its slices and the figures they stand for. Every chart's series is read besides
// (a chart not offered draws nothing).
void ReadPieCharts(Look &look, QTabWidget *pages, const QList<settlement::TCostPieChart *> &charts)
{
    const int shown = pages->currentIndex();
    for (settlement::TCostPieChart *chart : charts) {
        const int tab = pages->indexOf(chart);
        ASSERT_GE(tab, 0);
        if (pages->isTabVisible(tab)) {
            ASSERT_TRUE(TestProgram::Choose(pages, tab));
        }
    }
    for (settlement::TCostPieChart *chart : charts)
        for (const QPieSlice *slice : chart->Series()->slices())
            look.seen.grids +=
                slice->label() + QLatin1Char('|') + QString::number(slice->value(), 'f', 2) + QLatin1Char('|');
    look.seen.read = true;
    ASSERT_TRUE(TestProgram::Choose(pages, shown));
}

// The open project's cost window of that tab, searched (opened on the open project it searches at once).
template <class Form>
Form *SearchedCostWindow(TestProgram &p, const char *tab, const std::function<TdxTreeList *(Form *)> &grid)
{
    auto *form = p.OpenTab<Form>(QString::fromUtf8(tab));
    if (!form) {
        ADD_FAILURE() << tab << " not opened";
        return nullptr;
    }
    if (grid(form)->count() < 1 && !p.Click(form, QStringLiteral("查询"))) {
        ADD_FAILURE() << tab << ": no 查询";
        return nullptr;
    }
    if (grid(form)->count() < 1) {
        ADD_FAILURE() << tab << " lists nothing";
        return nullptr;
    }
    return form;
}

settlement::TCostAnalysisMatTypeForm *SearchedCategories(TestProgram &p)
{
    return SearchedCostWindow<settlement::TCostAnalysisMatTypeForm>(p, "材料大类成本分析",
                                                                    [](auto *f) { return f->tlMatType; });
}

settlement::TCostAnalysisMatDetailForm *SearchedMaterials(TestProgram &p)
{
    return SearchedCostWindow<settlement::TCostAnalysisMatDetailForm>(p, "材料成本分析明细",
                                                                      [](auto *f) { return f->tlMatInfo; });
}

// The figures of the kinds with rights of their own that the cost windows sum: the budget's, the purchase plan's, the
// contract's and the opening registration's amounts (the only documents of their materials of those kinds).
QList<Figure> PurchaseChainAmounts()
{
    return {Amount(TDocModule::BudgetPlan, "budget"), Amount(TDocModule::PurchasePlan, "plan"),
            Amount(TDocModule::PurchaseContract, "contract"), Amount(TDocModule::OpeningRegistration, "registration")};
}

// What the cost windows show of the stock's movements whatever rights hide the documents' figures: what came in (the
// bought and the owner-supplied stock-ins) and what was issued, of the project or of the steel category.
QList<Figure> StockMovementAmounts()
{
    return {{"stock-in amounts", AmountOf(Doc(TDocModule::StockIn)) + AmountOf(Doc(TDocModule::PartyAStockIn))},
            {"issue amounts", AmountOf(Doc(TDocModule::Issue)) + AmountOf(Doc(TDocModule::PartyAIssue))}};
}

// The rows of the cost windows: the sums of the purchase chain and of the registration withheld by their kinds'
// rights, the stock's movements shown whatever rights hide the documents' figures.
QList<TabRow> CostWindowRows()
{
    return {
        // 材料大类成本分析: the category grid, its footers, its export and its chart pages
        {"CostCategories", "219;239;249;MatReg257;",
         [](TestProgram &p, Look &look) {
             auto *form = SearchedCategories(p);
             ASSERT_NE(form, nullptr);
             look.Read({form->tlMatType});
             look.ExportByPopup(form->tlMatType);
             QList<settlement::TCostPieChart *> charts;
             for (int page = 1; form->Chart(page); ++page)
                 charts << form->Chart(page);
             ReadPieCharts(look, form->pgcClient, charts);
         },
         PurchaseChainAmounts, true, true, StockMovementAmounts},
        // ... under the contract's and the registration's rights alone: the budget's and the plan's amounts shown
        {"CostCategoriesByKind", "249;MatReg257;",
         [](TestProgram &p, Look &look) {
             auto *form = SearchedCategories(p);
             ASSERT_NE(form, nullptr);
             look.Read({form->tlMatType});
         },
         [] {
             return QList<Figure>{Amount(TDocModule::PurchaseContract, "contract"),
                                  Amount(TDocModule::OpeningRegistration, "registration")};
         },
         true, true,
         [] {
             return QList<Figure>{Amount(TDocModule::BudgetPlan, "budget"), Amount(TDocModule::PurchasePlan, "plan")};
         }},
        // 材料成本分析明细: the material grid, its export and its chart pages
        {"CostMaterials", "219;239;249;MatReg257;",
         [](TestProgram &p, Look &look) {
             auto *form = SearchedMaterials(p);
             ASSERT_NE(form, nullptr);
             look.Read({form->tlMatInfo});
             look.ExportByPopup(form->tlMatInfo);
             ReadPieCharts(look, form->pgcClient, form->Charts);
         },
         PurchaseChainAmounts, true, true, StockMovementAmounts},
        // ... and the amount comparisons the user can tick, each ticked in turn and the difference it writes read:
        // the contract less the stock-in, the budget less the contract
        {"CostMaterialComparisons", "219;239;249;MatReg257;",
         [](TestProgram &p, Look &look) {
             auto *form = SearchedMaterials(p);
             ASSERT_NE(form, nullptr);
             const QList<settlement::TCostComparison> &comparisons = settlement::CostComparisons();
             for (int i = 0; i < comparisons.size(); ++i) {
                 QCheckBox *box = form->CompareBoxes[i];
                 if (!comparisons[i].amount || !box->isEnabled())
                     continue;
                 ASSERT_TRUE(TestProgram::Tick(box, true)) << comparisons[i].caption;
                 look.Read({form->tlMatInfo});
                 ASSERT_TRUE(TestProgram::Tick(box, false)) << comparisons[i].caption;
             }
         },
         [] {
             const double budget = AmountOf(Doc(TDocModule::BudgetPlan)),
                          contract = AmountOf(Doc(TDocModule::PurchaseContract)),
                          in = AmountOf(Doc(TDocModule::StockIn));
             return QList<Figure>{{"contract less stock-in", contract - in},
                                  {"budget less contract", budget - contract}};
         }},
        // 公司工程成本汇总: the project grid, its footers and its export
        {"CostProjectSum", "219;239;249;MatReg257;",
         [](TestProgram &p, Look &look) {
             auto *form = SearchedCostWindow<settlement::TCostAnalysisProjectSumForm>(
                 p, "公司工程成本汇总", [](auto *f) { return f->tlProjectSum; });
             ASSERT_NE(form, nullptr);
             look.Read({form->tlProjectSum});
             look.ExportByPopup(form->tlProjectSum);
         },
         PurchaseChainAmounts, true, true, StockMovementAmounts},
        // 汇总报表's 项目材料金额, printed
        {"ProjectMaterialAmountsReport", "219;239;249;MatReg257;",
         [](TestProgram &p, Look &look) { PrintCatalogueReports(p, look, {"项目材料金额"}); }, PurchaseChainAmounts,
         true, true, StockMovementAmounts},
        // 材料成本查询 (耗料成本): the stock's movements valued, the issue's amount and its price as the average,
        // whatever rights hide the documents' figures elsewhere
        {"SettlementWindowKeepsItsFigures", "*",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<settlement::TMaterialCostsForm>(QStringLiteral("材料成本查询"));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
             ASSERT_GE(form->tlMatInfo->count(), 1);
             look.Read({form->tlMatInfo});
             look.ExportByPopup(form->tlMatInfo);
         },
         [] { return Both(TDocModule::Issue, "issue"); }, false},
    };
}

// ---- the stock-in's fees, the finance windows and the stock windows ----------------------------------------------

// A fee of the stock-in RK-W1 (freight: three loads at a price no other figure has).
const Figure kFeePrice{"fee price", 1597.44};
const Figure kFeeAmount{"fee amount", 1597.44 * 3};

bool StoreStockInFee(TestProgram &app)
{
    db::TIntfDbOp &db = app.Db();
    const Stored &in = Doc(TDocModule::StockIn);
    // the fees' table is made when the first fee is kept; the stock-in's batch is in stock as its save put it there
    return db::TIoTable::Create<stockin::TInLibFeeTable>(&db)->Open(QStringLiteral("1=0")) &&
           InsertRow(db, QStringLiteral("tbBatchStock"),
                     {{"ID", db::NewObjectID()},
                      {"PRONO", Seed::ProNo},
                      {"LIBNO", Seed::Depot},
                      {"RESID", app.MaterialId(in.resNo)},
                      {"BATCHNO", QString(QString::fromLatin1(in.number) + QStringLiteral("-B"))},
                      {"QUANTITY", in.qty},
                      {"PRICE", in.price}}) &&
           InsertRow(db, QStringLiteral("tbInLibFee"),
                     {{"ID", db::NewObjectID()},
                      {"INLIBNO", QString::fromLatin1(in.number)},
                      {"SEQ", 1},
                      {"FEENAME", QStringLiteral("汽运费")},
                      {"KIND", QStringLiteral("运费")},
                      {"UNT", QStringLiteral("车")},
                      {"QUANTITY", 3},
                      {"PRICE", kFeePrice.value},
                      {"TOTAL", kFeeAmount.value}});
}

// The stock-in RK-W1 with its fee, shown on its page 其他费用.
stockin::TMatStorageForm *StockInWithItsFee(TestProgram &p)
{
    if (!StoreStockInFee(p)) {
        ADD_FAILURE() << "no fee stored";
        return nullptr;
    }
    auto *in = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    if (!in || !TestProgram::ClickRow(in->DocumentView(), QStringLiteral("RK-W1")) ||
        !ShowPageOf(p.ViewOf(in->tlOtherFee)) || in->tlOtherFee->count() != 1) {
        ADD_FAILURE() << "the stock-in's fee is not shown";
        return nullptr;
    }
    return in;
}

// What the stock-in RK-W1 comes to with its fee: its lines and the fee, as its save stores it (no line of any window
// has that figure).
const Figure kStockInTotal{"stock-in total", 3 * 7391.37 + 1597.44 * 3};

bool StoreStockInTotal(TestProgram &app)
{
    return StoreStockInFee(app) &&
           app.Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET TOTALMONEY=? WHERE INLIBNO=?"),
                            {kStockInTotal.value, QString::fromLatin1(Doc(TDocModule::StockIn).number)});
}

// A window that lists no stock-in line: neither the lines' price nor their amount is anywhere in what it showed, wrote
// or printed, whoever looks.
void ExpectNoStockInLine(const Look &look)
{
    for (const Figure &f : Both(TDocModule::StockIn, "stock-in line")) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(Shows(look.seen.grids + look.seen.files + look.seen.paper, f));
    }
}

// An advance to the supplier as the clerk enters it in 预付款单.
const Figure kAdvance{"advance", 3172.59};
// A supplier's opening balance (供应商期初帐).
const Figure kOpening{"opening balance", 2846.93};
// A count of the cement in 一号楼: five in the books, three found, at the average price of the stock.
const Figure kCountPrice{"count average price", 3829.47};
const Figure kCountAmount{"count amount", 3 * 3829.47};

bool StoreCount(TestProgram &app)
{
    db::TIntfDbOp &db = app.Db();
    const QVariant today = db::TIntfDbOp::DateTimeParam(QDateTime(QDate::currentDate(), QTime(9, 0)));
    return db::TIoTable::Create<count::TCheckTable>(&db)->Open(QStringLiteral("1=0")) &&
           db::TIoTable::Create<count::TCheckDetailTable>(&db)->Open(QStringLiteral("1=0")) &&
           InsertRow(db, QStringLiteral("tbCheck"),
                     {{"ID", db::NewObjectID()},
                      {"PRONO", Seed::ProNo},
                      {"LIBNO", Seed::Depot},
                      {"CHECKNO", QStringLiteral("PD-W1")},
                      {"WORKERS", Seed::Employee},
                      {"BEGINDATE", today},
                      {"AUDITSTATUS", 0},
                      {"OPUSER", QStringLiteral("张三")},
                      {"LASTDATE", today}}) &&
           InsertRow(db, QStringLiteral("tbCheckDetail"),
                     {{"ID", db::NewObjectID()},
                      {"CHECKNO", QStringLiteral("PD-W1")},
                      {"RESID", app.MaterialId(Seed::Cement)},
                      {"LIBNO", Seed::Depot},
                      {"STOCKNUM", 5},
                      {"INVENTORYNUM", 3},
                      {"AVGPRICE", kCountPrice.value},
                      {"SEQ", 1}});
}

// 供应商往来对账查询 searched by supplier, the seeded supplier's row clicked.
finance::TSupplierBooksForm *SupplierLedgerOfTheSupplier(TestProgram &p)
{
    auto *form = p.OpenTab<finance::TSupplierBooksForm>(QStringLiteral("供应商往来对账查询"));
    if (!form || !TestProgram::Choose(form->pgcClient, int(finance::TLedgerTab::One)) ||
        !p.Click(form, QStringLiteral("查询"))) {
        ADD_FAILURE() << "no supplier ledger searched";
        return nullptr;
    }
    const int row = RowWithText(form->tlSumList, QStringLiteral("供应商"), Seed::Supplier);
    if (row < 0 || !ClickRow(p, form->tlSumList, row) || !form->Pages()) {
        ADD_FAILURE() << "the supplier is not in the ledger";
        return nullptr;
    }
    return form;
}

QList<TabRow> FinanceAndStockRows()
{
    return {
        // 付款单: the supplier's stock-ins listed with what each comes to, in the editor, in its stock-in picker and on
        // the payment's paper, whatever rights hide the stock-in's figures in the material windows (a payment is made
        // of them); no line
        {"PaymentEditorListsWhatTheStockInComesTo", "*",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(StoreStockInTotal(p));
             bool picked = false;
             ASSERT_TRUE(InNewPayment(p, [&](finance::TPayForm &f) {
                 FillPaymentHeader(p, f);
                 ASSERT_GE(f.tlPayList->count(), 1);
                 look.Read({f.tlPayList});
                 p.AnswerNext<stockin::TInLibListForm>([&](stockin::TInLibListForm &list) {
                     picked = true;
                     look.Read({list.tlInLib, list.tlReturn});
                     list.reject();
                 });
                 TestProgram::Press(f.btnRecList);
                 // part of the stock-in paid, the payment saved and printed
                 const int row = RowWithText(f.tlPayList, QStringLiteral("对应单据"), QStringLiteral("RK-W1"));
                 ASSERT_GE(row, 0);
                 ASSERT_TRUE(p.TypeCell(f.tlPayList, row, QStringLiteral("本次付款金额"), QStringLiteral("1000")));
                 TestProgram::Press(f.btnSave);
                 ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！")))
                     << p.MessageTexts().join('|').toStdString();
                 const PrintedPages printed = p.PrintBy([&] { TestProgram::Press(f.btnPrint); });
                 ASSERT_TRUE(printed.printed);
                 look.seen.paper += printed.text;
                 look.seen.printed = true;
             }));
             EXPECT_TRUE(picked);
             ExpectNoStockInLine(look);
         },
         [] { return QList<Figure>{kStockInTotal}; }, false},
        // 预付款单: the advance entered, saved and printed shows its own figure to whoever may open it
        {"AdvanceKeepsItsFigure", "*",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(InEditor<finance::TPayAdvancesForm>(
                 p, [&] { return p.RunMain(QStringLiteral("预付款单")); },
                 [&](finance::TPayAdvancesForm &f) {
                     FillPaymentHeader(p, f);
                     ASSERT_TRUE(TestProgram::TypeInto(f.edtTotal, QStringLiteral("3172.59")));
                     TestProgram::Press(f.btnSave);
                     ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！")))
                         << p.MessageTexts().join('|').toStdString();
                     look.ReadFields(&f);
                     const PrintedPages printed = p.PrintBy([&] { TestProgram::Press(f.btnPrint); });
                     ASSERT_TRUE(printed.printed);
                     look.seen.paper += printed.text;
                     look.seen.printed = true;
                 }));
             ExpectNoStockInLine(look);
         },
         [] { return QList<Figure>{kAdvance}; }, false},
        // 进项发票管理: the invoice's amount and what its stock-ins come to, paid and owed, are the window's own; the
        // stock-in lines it lists (明细列表) are the stock-in's, withheld by its rights
        {"InvoiceWindowFigures", "*",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(StoreStockInTotal(p));
             auto *form = p.OpenTab<finance::TInvoiceManForm>(QStringLiteral("发票管理"));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(TestProgram::DoubleClickRow(form->InvoiceView(), QStringLiteral("FP-W1")));
             ASSERT_TRUE(TestProgram::ClickRow(form->ReceiptView(), QStringLiteral("RK-W1")));
             ASSERT_EQ(form->tlMatInfo->count(), 1);
             look.Read({form->tlInvoiceList, form->tlReceiptList, form->tlMatInfo});
             look.ExportByPopup(form->tlInvoiceList);
             look.ExportByPopup(form->tlReceiptList);
             look.ExportByPopup(form->tlMatInfo);
         },
         [] { return Both(TDocModule::StockIn, "invoiced stock-in line"); }, true, true,
         [] {
             return QList<Figure>{kPayment, kStockInTotal};
         }},
        // 往来对账查询: each stock-in with what it comes to, paid and owed (the window's own), on screen and in its
        // export; no line
        {"PayableDocumentsKeepTheirTotals", "*",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(StoreStockInTotal(p));
             auto *form = p.OpenTab<finance::TSupplierPayRecForm>(QStringLiteral("往来对账查询"));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(TestProgram::Choose(form->cbbRecKind, QString()));
             ASSERT_TRUE(TestProgram::Choose(form->cbbMoneyState, QString()));
             ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
             ASSERT_GE(form->tlPayRecList->count(), 1);
             look.Read({form->tlPayRecList});
             look.ExportBy(form, QStringLiteral("btnExportExcel"));
             ExpectNoStockInLine(look);
         },
         [] { return QList<Figure>{kStockInTotal}; }, false},
        // 供应商对账: the supplier's 入库总金额 and its documents' totals are the window's own; the material lines of a
        // stock-in (材料明细) are the stock-in's
        {"SupplierLedgerTotalsAndLines", "*",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(StoreStockInTotal(p));
             finance::TSupplierBooksForm *form = SupplierLedgerOfTheSupplier(p);
             ASSERT_NE(form, nullptr);
             look.Read({form->tlSumList});
             look.ExportBy(form, QStringLiteral("btnExportExcel"));
             finance::TSupplierBooksPages *pages = form->Pages();
             TestProgram::Choose(pages->pgcBottom, finance::TSupplierBooksPages::pgDocuments);
             ASSERT_TRUE(TestProgram::ClickRow(pages->View(finance::TSupplierBooksPages::pgDocuments),
                                               QStringLiteral("RK-W1")));
             look.Read({pages->tlRecList});
             look.ExportBy(pages, QStringLiteral("btnRecExport"));
             ASSERT_TRUE(p.Click(pages, QStringLiteral("btnRecDetail")));
             ASSERT_EQ(pages->tlRecDetail->count(), 1);
             look.Read({pages->tlRecDetail});
             look.ExportBy(pages, QStringLiteral("btnResExport"));
         },
         [] { return Both(TDocModule::StockIn, "supplied stock-in line"); }, true, true,
         [] {
             // 入库总金额: the supplier's stock-ins, bought and owner-supplied
             return QList<Figure>{
                 kStockInTotal,
                 {"supplier's stock-ins", kStockInTotal.value + AmountOf(Doc(TDocModule::PartyAStockIn))}};
         }},
        // 供应商期初帐: a supplier's opening balance, the window's own figure, on screen and in its export
        {"SupplierOpeningBalance", "*",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<finance::TSupplierBooksRegForm>(QStringLiteral("供应商期初帐"));
             ASSERT_NE(form, nullptr);
             finance::TSupplierBooksRegMan &man =
                 *dynamic_cast<finance::TFinanceMan *>(p.Builder().FinanceHub())->SupplierBooksRegMan();
             finance::TSupplierBooksReg e;
             e.RecNo = man.NewNumber();
             e.SupplierID = p.SupplierId(Seed::Supplier);
             e.SupplierName = Seed::Supplier;
             e.Handled = Seed::Employee;
             e.Total = kOpening.value;
             ASSERT_TRUE(man.Save(e, true));
             form->ReloadModule();
             ASSERT_GE(form->tlBooks->count(), 1);
             look.Read({form->tlBooks});
             look.ExportBy(form, QStringLiteral("btnExportExcel"));
             ExpectNoStockInLine(look);
         },
         [] { return QList<Figure>{kOpening}; }, false},
        // 工程库存信息: a stock-in the user entered, its price and amount in the project's stock list, its brand pane
        // and its journal, each under its own right
        {"ProjectStockListsBrandsAndJournal", "37103;37104;37105;37106;37107;37108;",
         [](TestProgram &p, Look &look) {
             EnterRoundBarsAtTheirPrice(p, QStringLiteral("宝钢"));
             if (::testing::Test::HasFatalFailure())
                 return;
             auto *info = p.OpenTab<stockinfo::TStockMatInfoForm>(QStringLiteral("工程库存信息"));
             ASSERT_NE(info, nullptr);
             ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(info->tlLeftList), Seed::ProNo));
             ASSERT_GE(info->tlMatInfo->count(), 1);
             look.Read({info->tlMatInfo});
             look.ExportBy(info, QStringLiteral("导出Excel"));
             look.PrintBy(info, QStringLiteral("打印"));
             ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(info->tlMatInfo), Seed::RoundBar));
             ASSERT_GE(info->tlResBrand->count(), 1);
             look.Read({info->tlResBrand}); // the pane has no popup: nothing exports it
             ASSERT_TRUE(TestProgram::Choose(info->pgcSearch, info->tsSearchRunAccount));
             ASSERT_TRUE(p.Click(info, QStringLiteral("btnRunSearch")));
             ASSERT_TRUE(platform::WaitForRows(info->tlRunAccount));
             look.Read({info->tlRunAccount});
             look.ExportByPopup(info->tlRunAccount);
         },
         [] {
             return QList<Figure>{{"stock price", 5371.29}, {"stock amount", 5371.29 * 2}};
         }},
        // 仓库库存信息's 品牌分类: the stock of each brand at its price, under the pane's own rights
        {"DepotStockByBrand", "3705;3706;",
         [](TestProgram &p, Look &look) {
             stockinfo::TStockMatInfoForm *info = DepotStockAfterRoundBarsCameIn(p, QStringLiteral("宝钢"));
             if (::testing::Test::HasFatalFailure())
                 return;
             ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(info->tlMatInfo), Seed::RoundBar));
             ASSERT_GE(info->tlResBrand->count(), 1);
             look.Read({info->tlResBrand}); // the pane has no popup: nothing exports it
         },
         [] {
             return QList<Figure>{{"brand price", 5371.29}, {"brand amount", 5371.29 * 2}};
         }},
        // 盘点单 and 盘点单查询: a count's average price and what was found comes to are the stock's value, shown to
        // whoever may open them, on screen, in the export and on paper
        {"CountShownToEveryone", "*",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(StoreCount(p));
             auto *form = p.OpenTab<document::TDocModuleForm>(QStringLiteral("材料盘点单"));
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(TestProgram::ClickRow(form->DocumentView(), QStringLiteral("PD-W1")));
             ASSERT_EQ(form->LineGrid()->count(), 1);
             look.Read({form->LineGrid()});
             look.ExportBy(form, QStringLiteral("导出Excel"));
             look.PrintBy(form, QStringLiteral("打印A4"));
             auto *list = p.OpenTab<count::TStockRecListForm>(QStringLiteral("材料盘点单列表"));
             ASSERT_NE(list, nullptr);
             ASSERT_TRUE(p.Click(list, QStringLiteral("查询")));
             ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(list->tlStockRec), QStringLiteral("PD-W1")));
             ASSERT_GE(list->tlStockRecDetail->count(), 1);
             look.Read({list->tlStockRec, list->tlStockRecDetail});
             const PrintedPages printed = p.PrintBy([&] { TestProgram::Choose(list->btnStockCountRpt); });
             ASSERT_TRUE(printed.printed);
             look.seen.paper += printed.text;
         },
         [] {
             return QList<Figure>{kCountPrice, kCountAmount};
         },
         false},
        // the stock-in's fees (其他费用): their 单价 and 金额 are the stock-in's, withheld with its lines' on the page
        // and its footer (the page has no export: the form's 导出Excel writes the lines; the A4 print has no fee, only
        // a site's template may name 运杂费, blank where the amount is withheld); a clerk who cannot see them changes
        // and saves the stock-in, and the fee is stored as it was (and counted in what the stock-in comes to)
        {"StockInFeeFigures", "259;2591;",
         [](TestProgram &p, Look &look) {
             stockin::TMatStorageForm *in = StockInWithItsFee(p);
             ASSERT_NE(in, nullptr);
             look.Read({in->tlOtherFee});
             look.PrintBy(in, QStringLiteral("打印A4"));
             ASSERT_TRUE(p.Click(in, QStringLiteral("修改单据")));
             ASSERT_TRUE(p.TypeInto(in->edtOrgRecNo, QStringLiteral("YS-0317")));
             ASSERT_TRUE(p.Click(in, QStringLiteral("保存单据")));
             ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！")))
                 << p.MessageTexts().join('|').toStdString();
             const QString number = QString::fromLatin1(Doc(TDocModule::StockIn).number);
             EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLibFee WHERE INLIBNO=?"), {number}).toInt(), 1);
             EXPECT_NEAR(p.Value(QStringLiteral("SELECT PRICE FROM tbInLibFee WHERE INLIBNO=?"), {number}).toDouble(),
                         kFeePrice.value, 1e-6);
             EXPECT_NEAR(p.Value(QStringLiteral("SELECT TOTAL FROM tbInLibFee WHERE INLIBNO=?"), {number}).toDouble(),
                         kFeeAmount.value, 1e-6);
             EXPECT_NEAR(p.Value(QStringLiteral("SELECT TOTALMONEY FROM tbInLib WHERE INLIBNO=?"), {number}).toDouble(),
                         AmountOf(Doc(TDocModule::StockIn)) + kFeeAmount.value, 1e-6);
         },
         [] {
             return QList<Figure>{kFeePrice, kFeeAmount};
         },
         true, false},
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

// 销售往来对账 searched, the buyer's row clicked: the seeded sale and sales return made the buyer's (the seeds name
// no buyer, and the ledger lists a buyer's documents only).
finance::TSaleBooksForm *SaleLedgerOfTheBuyer(TestProgram &p)
{
    const QString buyer =
        p.Value(QStringLiteral("SELECT ID FROM tbBuyer WHERE COMPANYNAME=?"), {Seed::Buyer}).toString().trimmed();
    for (TDocModule kind : {TDocModule::Sale, TDocModule::SalesReturn})
        if (!p.Db().ExecSQL(QStringLiteral("UPDATE tbSale SET BUYERID=?,BUYERNAME=? WHERE RECNO=?"),
                            {buyer, Seed::Buyer, QString::fromLatin1(Doc(kind).number)})) {
            ADD_FAILURE() << "the sale is not the buyer's";
            return nullptr;
        }
    auto *form = p.OpenTab<finance::TSaleBooksForm>(QStringLiteral("销售往来对账查询"));
    if (!form || !p.Click(form, QStringLiteral("查询"))) {
        ADD_FAILURE() << "no sales ledger searched";
        return nullptr;
    }
    const int row = RowWithText(form->tlSaleSum, QStringLiteral("买家"), Seed::Buyer);
    if (row < 0 || !ClickRow(p, form->tlSaleSum, row)) {
        ADD_FAILURE() << "the buyer is not in the ledger";
        return nullptr;
    }
    return form;
}

// The sales ledger as a clerk reads it: the buyer summary and the document list (each exported) read apart, as the
// finance figures shown to both roles; then the material lines of the sale, of the sales return and grouped by
// material, each exported, into look.
void LookAtTheSaleLedger(TestProgram &p, Look &look)
{
    finance::TSaleBooksForm *form = SaleLedgerOfTheBuyer(p);
    ASSERT_NE(form, nullptr);
    Look totals(p);
    totals.Read({form->tlSaleSum});
    totals.ExportBy(form, QStringLiteral("btnExportExcel"));
    ASSERT_EQ(form->pgcBottom->currentIndex(), int(finance::TSaleBooksForm::pgDocuments));
    ASSERT_EQ(form->tlSaleRecList->count(), 2);
    totals.Read({form->tlSaleRecList});
    totals.ExportBy(form, QStringLiteral("btnRecExport"));
    for (TDocModule kind : {TDocModule::Sale, TDocModule::SalesReturn}) {
        ASSERT_TRUE(TestProgram::Choose(form->pgcBottom, int(finance::TSaleBooksForm::pgDocuments)));
        ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(form->tlSaleRecList), QString::fromLatin1(Doc(kind).number)));
        ASSERT_TRUE(p.Click(form, QStringLiteral("btnRecDetail")));
        ASSERT_EQ(form->tlDetail->count(), 1);
        look.Read({form->tlDetail});
        look.ExportBy(form, QStringLiteral("btnResExport"));
    }
    ASSERT_TRUE(p.Click(form, QStringLiteral("按材料分组汇总")));
    ASSERT_EQ(form->tlDetail->count(), 2); // the rebar sold, the round bar brought back
    look.Read({form->tlDetail});
    look.ExportBy(form, QStringLiteral("btnResExport"));
    // worked from the seeds: sold less brought back (at the line's discount, 1), the cost at the lines'
    // stored purchase price (ORGPRICE), the profit what is left
    const Stored &sale = Doc(TDocModule::Sale), &back = Doc(TDocModule::SalesReturn);
    const double sold = AmountOf(sale), returned = AmountOf(back);
    const double cost = sale.qty * sale.basePrice - back.qty * back.basePrice;
    ExpectFigures(totals.seen,
                  {{"销售总金额", sold},
                   {"销售退货总金额", returned},
                   {"实际销售总金额", sold - returned},
                   {"进货总金额", cost},
                   {"利润金额", sold - returned - cost}},
                  false);
}

QList<TabRow> SaleLedgerRows()
{
    // every line's price and amount (one column lists both kinds' lines)
    const auto lines = [] {
        return Both(TDocModule::Sale, "sale line") + Both(TDocModule::SalesReturn, "sales-return line");
    };
    return {
        // 销售往来对账: the material lines of the buyer's sale and sales return (a document's lines, and the lines
        // grouped by material) withhold their price and amount by either kind's rights, on screen, in the footer and
        // in the written file; the buyer summary and the document list are the finance staff's (what the documents
        // come to, their cost at the lines' stored purchase price and the profit) and show to both
        {"SaleLedgerMaterialLines", "192-12;192-13;193-12;193-13;", LookAtTheSaleLedger, lines},
        // the sales return's rights alone withhold the sale's lines with its own
        {"SaleLedgerMaterialLinesUnderTheReturnsRights", "193-12;193-13;", LookAtTheSaleLedger, lines},
    };
}

// ---- the settlement windows, the receipt and the catalogue's remaining reports -------------------------------------

// 库存结算 (the depot configuration) or 工程结算 (the project configuration) with the seeded depot, or project,
// picked and 查询 pressed over the month ending today.
template <class Form>
Form *SearchedSettlement(TestProgram &p, const char *tab)
{
    auto *form = p.OpenTab<Form>(QString::fromUtf8(tab));
    if (!form)
        return nullptr;
    if (form->Kind() == settlement::skProject) {
        p.AnswerProjectPicker(Seed::ProName);
        if (!p.Click(form, QStringLiteral("btnProSearch")))
            return nullptr;
    }
    p.AnswerRow(QStringLiteral("TLibManForm"), Seed::Depot);
    if (!p.Click(form, QStringLiteral("btnGetLib")) || !p.Click(form, QStringLiteral("查询")) ||
        form->tlLibMonthly->count() < 1) {
        ADD_FAILURE() << "no settlement computed";
        return nullptr;
    }
    return form;
}

// The catalogue's reports over the lines of one family, each printed under the family's rights.
TabRow CatalogueFamilyRow(const char *name, const char *rights, QList<const char *> entries,
                          std::function<QList<Figure>()> figures)
{
    return {name, rights, [entries](TestProgram &p, Look &look) { PrintCatalogueReports(p, look, entries); },
            std::move(figures)};
}

// The rows of the windows that show the stock's movements valued (shown under every hiding right), the receipt (the
// finance staff's), and the catalogue's reports no other row prints.
QList<TabRow> RemainingWindowRows()
{
    const auto stockInAndIssue = [] {
        return Both(TDocModule::StockIn, "stock-in") + Both(TDocModule::Issue, "issue");
    };
    return {
        // 库存结算: the depot's flows valued (入库单价 / 金额, 出库单价 / 金额) and its export, and its A4 print
        {"DepotSettlementKeepsItsFigures", "*",
         [](TestProgram &p, Look &look) {
             auto *form = SearchedSettlement<settlement::TLibMonthlyForm>(p, "库存结算");
             ASSERT_NE(form, nullptr);
             look.Read({form->tlLibMonthly});
             look.ExportBy(form, QStringLiteral("导出Excel"));
             look.PrintBy(form, QStringLiteral("A4"));
         },
         stockInAndIssue, false, false,
         [] {
             // the A4 print sets the quantities beside 至本期结存金额: the rebar's stock-in less its issue and its
             // transfer out of the depot
             return QList<Figure>{{"closing amount", AmountOf(Doc(TDocModule::StockIn)) -
                                                         AmountOf(Doc(TDocModule::Issue)) -
                                                         AmountOf(Doc(TDocModule::TransferOut))}};
         }},
        // 工程库存结算 / 工程结算 (one tab): the project's flows in the depot, and its export
        {"ProjectSettlementKeepsItsFigures", "*",
         [](TestProgram &p, Look &look) {
             auto *form = SearchedSettlement<settlement::TProSettlementForm>(p, "工程结算");
             ASSERT_NE(form, nullptr);
             look.Read({form->tlLibMonthly});
             look.ExportBy(form, QStringLiteral("导出Excel"));
         },
         stockInAndIssue, false},
        // 材料结算查询: what the project bought in the month (the stock-in's amount), and its export
        {"SettlementQueryKeepsItsFigures", "*",
         [](TestProgram &p, Look &look) {
             auto *form = p.OpenTab<settlement::TMatSettleQueryForm>(QStringLiteral("材料结算查询"));
             ASSERT_NE(form, nullptr);
             p.AnswerProjectPicker(Seed::ProName);
             ASSERT_TRUE(TestProgram::Press(form->btnProNo));
             ASSERT_TRUE(TestProgram::Press(form->btnSearch));
             ASSERT_GE(form->tlResDetail->count(), 1);
             look.Read({form->tlResDetail});
             look.ExportBy(form, QStringLiteral("导出Excel"));
         },
         [] { return QList<Figure>{Amount(TDocModule::StockIn, "bought")}; }, false},
        // 收款单: the return to the cement works (reconciled, as 对账 marks it) listed with what it comes to, and the
        // receipt of it printed
        {"ReceiptKeepsTheReturnsTotal", "*",
         [](TestProgram &p, Look &look) {
             ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbInLib SET DZFLAG=1 WHERE INLIBNO=?"),
                                        {QString::fromLatin1(Doc(TDocModule::ReturnToSupplier).number)}));
             ASSERT_TRUE(testenv::InEditor<finance::TReceiveForm>(
                 p, [&] { return p.RunMain(QStringLiteral("收款单")); },
                 [&](finance::TReceiveForm &f) {
                     testenv::FillPaymentHeader(p, f, Seed::OtherSupplier);
                     ASSERT_GE(f.tlPayList->count(), 1);
                     look.Read({f.tlPayList});
                     // received in full (自动收款), saved and printed
                     TestProgram::Press(f.btnAutoPay);
                     TestProgram::Press(f.btnSave);
                     ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！")))
                         << p.MessageTexts().join('|').toStdString();
                     const PrintedPages printed = p.PrintBy([&] { TestProgram::Press(f.btnPrint); });
                     ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
                     look.seen.paper += printed.text;
                     look.seen.printed = true;
                 }));
         },
         [] {
             return QList<Figure>{{"return total", AmountOf(Doc(TDocModule::ReturnToSupplier))}};
         },
         false},
        // the catalogue's reports of the stock-in side: its lines per material and the reconciled lines
        CatalogueFamilyRow("CatalogueStockInSummaries", "259;2591;269;2691;338-1;338-2;348;349;",
                           {"材料入库汇总明细", "对账材料明细表"},
                           [] { return Both(TDocModule::StockIn, "stock-in"); }),
        // ... of the returns to the supplier
        CatalogueFamilyRow("CatalogueReturnReports", "269;2691;348;349;", {"材料退货明细表", "材料退货汇总表"},
                           [] { return Both(TDocModule::ReturnToSupplier, "return"); }),
        // ... of the issues and the returns to store, and the teams' issued amounts
        CatalogueFamilyRow(
            "CatalogueIssueReports", "278;279;288;289;358;359;368;369;",
            {"材料出库汇总表", "材料返库明细表", "材料返库汇总表", "班组领料金额汇总"},
            [] { return Both(TDocModule::Issue, "issue") + Both(TDocModule::ReturnToStore, "return to store"); }),
        // ... of the transfers
        CatalogueFamilyRow("CatalogueTransferReport", "298;299;308;309;", {"材料调拨流水统计"},
                           [] { return Both(TDocModule::TransferOut, "out") + Both(TDocModule::TransferIn, "in"); }),
        // 收发存表 / 月结报表: the stock's flows valued, shown under every hiding right as the settlement windows show
        // them
        {"CatalogueStockFlowKeepsItsFigures", "*",
         [](TestProgram &p, Look &look) {
             PrintCatalogueReports(p, look, {"收发存表", "月结报表"});
         },
         [] { return QList<Figure>{Amount(TDocModule::StockIn, "stock-in")}; }, false},
        // 供应商往来帐: what each stock-in comes to, the finance staff's figure
        {"CatalogueSupplierAccountsKeepTheirFigures", "*",
         [](TestProgram &p, Look &look) {
             PrintCatalogueReports(p, look, {"供应商往来帐(一)", "供应商往来帐(二)"});
         },
         [] { return QList<Figure>{Amount(TDocModule::StockIn, "stock-in total")}; }, false},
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
         [](TestProgram &p, Look &look) { LookAtTheSalesImport(p, look, TDocModule::StockIn, true); },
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
    static const QList<TabRow> all = rows + PrintDataAndSupplyRows() + FinanceAndStockRows() + LeaseAndPrintRows() +
                                     PickerAndTrackingRows() + OutsideSqlRows() + CostWindowRows() +
                                     SummaryAndSearchRows() + SaleLedgerRows() + RemainingWindowRows();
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
