// The buyer's two query windows over the project's purchase plans and contracts, reached from the main window:
// "采购计划汇总" (what each plan line asked for against what has arrived) and the contract windows "采购合同与入库对比"
// (each contract line against the stock-in from its supplier) and "采购合同查询" (the contracts found, their lines and
// text). The project is seeded with plans, contracts, stock-ins and returns from two suppliers; the figures are
// checked against sums the test works out from the seeded lines, the filters against hand-picked documents, the
// prints read back from their PDF.
#include "DB/Engine/IntfDbOp.h"
#include "PurchaseQuerySeed.h"
#include "QueryFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/ProcurementSummaryForm.h"
#include "purchase/ProcurementSummaryMan.h"
#include "purchase/PurContractCompareForm.h"
#include "purchase/PurchaseContractForm.h"
#include "purchase/PurchasePlanForm.h"
#include "stock/in/MatStorageFrm.h"
#include "support/ProgramFixtureExtras.h"
#include "support/SheetTexts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace senvara;
using namespace senvara::purchase;
using testenv::TestProgram;

namespace {

using Seed = TestProgram::Seed;
// These captions serve both to open a tab and to find it again, so each must match the program's
// own caption character for character.
const QString kSummaryTab = QStringLiteral("采购计划汇总");
const QString kCompareTab = QStringLiteral("采购合同与入库对比");
const QString kSearchTab = QStringLiteral("采购合同查询");
// a material the library no longer holds
const QString kGone = QStringLiteral("GONE-0001");

// One document line as a test writes it. Plan, Contract and StockIn all take lists of these, and a
// line's place in its list becomes its SEQ, counted from 1.
struct Line {
    QString resNo; // a seeded material number, or kGone
    double qty, price;
};

// Packs a PDF's text without blanks (pdftotext spreads a label and its value apart).
QString Packed(QString text)
{
    // Line breaks and page breaks go as well, so a text that wraps inside a printed cell is still
    // found as one run. The expected texts have to be packed the same way before they are
    // compared.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Each test starts with the document tables present and writes its own rows straight into them by
// SQL, without going through the entry windows. It then drives the query windows by their controls
// and reads the grids back by caption.
class ProcurementQueries : public testenv::ProgramFixture {
protected:
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        // A fatal failure or a skip in the base SetUp only ends that function, not this one.
        // Without this check the tabs below would be opened on a program that may not have
        // started.
        if (HasFatalFailure() || IsSkipped())
            return;
        // the document tables are made as the program makes them: by opening their tabs
        TestProgram &p = app();
        // The inserts in Plan, Contract and StockIn need these tables, so the three tabs must have
        // been opened before a test seeds anything.
        ASSERT_NE(p.OpenTab<TPurchaseContractForm>(QStringLiteral("材料采购合同")), nullptr);
        ASSERT_NE(p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库")), nullptr);
        ASSERT_NE(p.OpenTab<TPurchasePlanForm>(QStringLiteral("材料采购计划")), nullptr);
    }
    // A failed ASSERT leaves only this function. The seeding method that called it goes on with
    // its next statement, so the first SQL text reported is the one to look at.
    void Exec(const QString &sql, const QVariantList &params)
    {
        ASSERT_TRUE(app().Db().ExecSQL(sql, params)) << sql.toStdString();
    }
    // The identifier of a material for the RESID column. kGone is stored as it stands, which gives
    // a line whose RESID is not the identifier of one of the seeded materials.
    QString Id(const QString &resNo) { return resNo == kGone ? kGone : app().MaterialId(resNo); }
    // Dates go in through the dialect's own conversion, because the same tests run against several
    // database backends.
    static QVariant At(const QDateTime &t) { return platform::TSqlDialect::DateTimeParam(t); }

    void Plan(const QString &no, const QString &name, const QString &handled, const QDateTime &date,
              const QList<Line> &lines, const QString &proNo = Seed::ProNo)
    {
        // The header's AMOUNT counts every line, one with kGone too. For CG-1 with 150 at 11, 40
        // at 450 and 5 at 1 it is 1650 + 18000 + 5 = 19655, which is 5 more than the line grid can
        // show.
        double amount = 0;
        for (const Line &l : lines)
            amount += l.qty * l.price;
        Exec(QStringLiteral("INSERT INTO tbPurChasePlan (ID, PRONO, PLANNO, PLANNAME, HANDLED, OPERATORDATE, LASTDATE, "
                            "AMOUNT, REMARK, AUDITSTATUS) VALUES (?,?,?,?,?,?,?,?,?,0)"),
             {no, proNo, no, name, handled, At(date), At(date), amount, QString(QStringLiteral("备注") + no)});
        int seq = 0;
        // The values in a braced list are evaluated from left to right, so the ++seq in the ID has
        // taken effect when SEQ is read further on. The first line gets 1 in both places.
        for (const Line &l : lines)
            Exec(QStringLiteral("INSERT INTO tbPurchasePlanDetail (ID, PLANNO, RESID, QUANTITY, PRICE, SEQ) "
                                "VALUES (?,?,?,?,?,?)"),
                 {QString(no + QString::number(++seq)), no, Id(l.resNo), l.qty, l.price, seq});
    }
    // Writes a contract header and its lines, always in the main seeded project. Unlike a plan,
    // the header holds no amount, so a total shown for a contract has to come from its lines.
    void Contract(const QString &no, const QString &orgNo, const QString &name, const QString &supplier,
                  const QDateTime &date, const QString &content, const QList<Line> &lines)
    {
        // An empty supplier name makes a contract that names nobody. The lookup is skipped then,
        // and both the name and the identifier are stored empty.
        const QString supplierId = supplier.isEmpty() ? QString() : app().SupplierId(supplier);
        Exec(QStringLiteral("INSERT INTO tbPurchaseContract (ID, PRONO, CONTRACTNO, CONTRACTORGNO, CONTRACTNAME, "
                            "SUPPLIERNAME, SUPPLIERID, CONTRACTDATE, LASTDATE, CONTENT, AUDITSTATUS) "
                            "VALUES (?,?,?,?,?,?,?,?,?,?,0)"),
             {no, Seed::ProNo, no, orgNo, name, supplier, supplierId, At(date), At(date), content});
        int seq = 0;
        // Each line carries the same brand, which lets the tests look for it in the comparison
        // grid and in the contract print.
        for (const Line &l : lines)
            Exec(QStringLiteral("INSERT INTO tbPurchaseContractDetail (ID, CONTRACTNO, RESID, QUANTITY, PRICE, SEQ, "
                                "BRAND) VALUES (?,?,?,?,?,?,?)"),
                 {QString(no + QString::number(++seq)), no, Id(l.resNo), l.qty, l.price, seq, QStringLiteral("宝钢")});
    }
    // A stock-in (kind 1) or a return to the supplier (kind 2), each line with its discount.
    void StockIn(const QString &no, int kind, const QString &supplier, const QList<Line> &lines, double discount = 1,
                 const QString &proNo = Seed::ProNo)
    {
        // The quantities are stored positive for both kinds. Only KIND tells a return from a
        // receipt, so the query under test has to do the subtracting. The date is the present
        // moment, whatever dates the plans or contracts of the test carry.
        Exec(QStringLiteral("INSERT INTO tbInLib (ID, INLIBNO, PRONO, KIND, SUPPLIERSNAME, INLIBDATE) "
                            "VALUES (?,?,?,?,?,?)"),
             {no, no, proNo, kind, supplier, At(QDateTime::currentDateTime())});
        int seq = 0;
        // The one discount given to the call applies to every line of the document. To mix
        // discounts, a test needs several stock-ins.
        for (const Line &l : lines)
            Exec(QStringLiteral("INSERT INTO tbInLibDetail (ID, INLIBNO, RESID, LIBNO, QUANTITY, PRICE, DISCOUNT, SEQ) "
                                "VALUES (?,?,?,?,?,?,?,?)"),
                 {QString(no + QString::number(++seq)), no, Id(l.resNo), QStringLiteral("0001"), l.qty, l.price,
                  discount, seq});
    }

    // The seeded project of most tests: rebar received 100 at 10 and returned 20 at 12 from the first supplier,
    // 50 at 9 received from the other supplier with a discount of 0.9; cement never received; a stock-in of
    // another project that counts nowhere.
    void SeedReceipts()
    {
        StockIn(QStringLiteral("RK-1"), 1, Seed::Supplier, {{Seed::Rebar, 100, 10}});
        // The return has a price other than the receipt's, so the amount cannot come out right if
        // the returned 20 are valued at 10. They take away 240, not 200.
        StockIn(QStringLiteral("TH-1"), 2, Seed::Supplier, {{Seed::Rebar, 20, 12}});
        // The discount lowers the amount only: 50 × 9 × 0.9 = 405, while the quantity stays 50.
        // Leaving the discount out would give 450 and a project total of 1210 instead of 1165.
        StockIn(QStringLiteral("RK-2"), 1, Seed::OtherSupplier, {{Seed::Rebar, 50, 9}}, 0.9);
        // The 999 is large enough to show at once if the project filter fails. This document also
        // holds the only cement received, so cement counts as never arrived in the main project
        // only while other projects are kept out.
        StockIn(QStringLiteral("RK-9"), 1, Seed::Supplier, {{Seed::Rebar, 999, 1}, {Seed::Cement, 999, 1}}, 1,
                Seed::OtherProNo);
    }

    static int Col(platform::TdxTreeList *grid, const char *caption)
    {
        return TestProgram::Column(grid, QString::fromUtf8(caption));
    }
    // The text is trimmed, so padding from the database or from the display does not matter in
    // comparisons. An empty cell gives an empty string.
    static QString Cell(platform::TdxTreeList *grid, int row, const char *caption)
    {
        return TestProgram::Cell(grid, row, QString::fromUtf8(caption)).trimmed();
    }
    static double Number(platform::TdxTreeList *grid, int row, const char *caption)
    {
        // The fallback lies far from any figure the tests expect, so a cell without a number
        // cannot be mistaken for a real 0.
        return grid->item(row)->number(Col(grid, caption), -1e9);
    }
    // Compares the whole trimmed cell text and returns the first match from the top, or -1. A
    // material that stands on several lines is therefore found at its uppermost row only.
    static int RowOf(platform::TdxTreeList *grid, const char *caption, const QString &text)
    {
        for (int i = 0; i < grid->count(); ++i)
            if (Cell(grid, i, caption) == text)
                return i;
        return -1;
    }
    // The cells of one column from top to bottom. Comparing this list checks the rows found and
    // their order in one step.
    static QStringList ColumnTexts(platform::TdxTreeList *grid, const char *caption)
    {
        QStringList texts;
        for (int i = 0; i < grid->count(); ++i)
            texts << Cell(grid, i, caption);
        return texts;
    }
    // Asks the grid's two footer handlers in the order a painting grid needs: first whether the
    // column has a footer cell, then for its text. An empty result means that there is no footer
    // cell, no handler or no text, and the tests use it to show that a column is not totalled.
    static QString Footer(platform::TdxTreeList *grid, const char *caption)
    {
        QString text;
        bool exists = false;
        const int column = Col(grid, caption);
        if (grid->OnIsExistFooterCell)
            grid->OnIsExistFooterCell(grid, column, exists);
        if (exists && grid->OnGetFooterCellText)
            grid->OnGetFooterCellText(grid, column, text);
        return text;
    }
    // A date box ticked with the day, or left unticked for no day.
    static void SetDays(QCheckBox *box, QDateEdit *date, const QDate &day)
    {
        // A default QDate is invalid, which is how the case tables say "no day". The box is then
        // unticked and the date editor keeps its earlier value, so only the tick decides whether
        // the day counts.
        TestProgram::Tick(box, day.isValid());
        if (day.isValid())
            TestProgram::PickDate(date, day);
    }
    // Runs a command that is expected to be turned down and returns the messages it added.
    // Comparing with a list of one text also proves that no second message followed.
    QStringList Refusals(QWidget *form, const QString &command)
    {
        // The message list keeps growing during a test, so its length before the click marks where
        // the new messages begin.
        const int before = app().MessageTexts().size();
        EXPECT_TRUE(app().Click(form, command));
        return app().MessageTexts().mid(before);
    }
    void ExpectPrinted(const testenv::PrintedPages &printed, const QString &templateFile, const QStringList &texts)
    {
        // If nothing was printed there is no text to search, so the check stops here and shows the
        // program's messages, which may tell why.
        ASSERT_TRUE(printed.printed) << app().MessageTexts().join('|').toStdString();
        EXPECT_TRUE(printed.templateFile.endsWith(templateFile)) << printed.templateFile.toStdString();
        const QString packed = Packed(printed.text);
        // This proves that a text occurs somewhere in the print, not where. Short figures such as
        // 80 may also match inside a longer one, so they should be listed together with more
        // telling texts.
        for (const QString &t : texts)
            EXPECT_TRUE(packed.contains(Packed(t))) << t.toStdString() << " missing in\n" << printed.text.toStdString();
    }
};

// ---- 采购计划汇总 -------------------------------------------------------------------------------------------------

TEST_P(ProcurementQueries, SummaryShowsArrivedAgainstPlannedPerLine)
{
    // Everything is stored before the tab is opened, since the test reads the lists without
    // pressing the search button first.
    SeedReceipts();
    const QDateTime day(QDate(2026, 3, 2), QTime(9, 0));
    Plan(QStringLiteral("CG-1"), QStringLiteral("钢筋一批"), Seed::Employee, day,
         {{Seed::Rebar, 150, 11}, {Seed::Cement, 40, 450}, {kGone, 5, 1}});
    Plan(QStringLiteral("CG-2"), QStringLiteral("钢筋二批"), Seed::OtherEmployee, day.addDays(1),
         {{Seed::Rebar, 30, 12}});
    auto *form = app().OpenTab<TProcurementSummaryForm>(kSummaryTab);
    ASSERT_NE(form, nullptr);

    // the newest plan first; its lines shown at once
    EXPECT_EQ(ColumnTexts(form->tlPlans, "采购单号"), (QStringList{QStringLiteral("CG-2"), QStringLiteral("CG-1")}));
    // The column exists in the grid but is hidden from the user.
    EXPECT_TRUE(form->tlPlans->column(plUseUnit)->isVisible() == false);
    // The sum of the header amounts: 19655 for CG-1 and 30 × 12 = 360 for CG-2. The 5 of the
    // removed material is in it, because it was stored in the header.
    EXPECT_EQ(Footer(form->tlPlans, "总金额"), QStringLiteral("20015.000"));
    ASSERT_TRUE(TestProgram::ClickRow(form->tlPlansView, QStringLiteral("CG-1")));
    platform::TdxTreeList *lines = form->tlPlanLines;
    // All three lines have a row here, the one without a library material included. The contract
    // grids differ and drop such a line.
    ASSERT_EQ(lines->count(), 3);

    // rebar: 100 + 50 received, 20 returned, each at its own price and discount: 1000 - 240 + 405 = 1165 for 130
    const int rebar = RowOf(lines, "材料编号", Seed::Rebar);
    ASSERT_GE(rebar, 0);
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "到货数量"), 130);
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "到货金额"), 1165);
    // 1165 / 130 is 8.96153…, shown as 8.962. The allowance of 0.0005 is half a unit of the third
    // decimal place, so it covers the rounding and nothing more.
    EXPECT_NEAR(Number(lines, rebar, "到货单价"), 1165.0 / 130, 5e-4); // kept to the column's places
    // Planned less arrived: 150 - 130.
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "未到货数量"), 20);
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "采购金额"), 1650);
    // cement never arrived: the arrived cells empty, all of it still missing
    const int cement = RowOf(lines, "材料编号", Seed::Cement);
    ASSERT_GE(cement, 0);
    // Empty is not the same as 0 here. A material without any stock-in must show blanks, while the
    // missing quantity is still worked out as if 0 had arrived.
    for (const char *empty : {"到货数量", "到货单价", "到货金额"})
        EXPECT_EQ(Cell(lines, cement, empty), QString()) << empty;
    EXPECT_DOUBLE_EQ(Number(lines, cement, "未到货数量"), 40);
    // the line of a material no longer in the library stays an empty row
    const int gone = 2;
    for (int c = 0; c < lines->columnCount(); ++c)
        EXPECT_EQ(lines->item(gone)->text(c).trimmed(), QString()) << c;
    // footers: the amounts summed, the unit prices not
    EXPECT_EQ(Footer(lines, "到货金额"), QStringLiteral("1,165"));
    // 1650 + 18000. The removed material's 5 is not included, so this footer is smaller than the
    // amount in the plan's header by that much.
    EXPECT_EQ(Footer(lines, "采购金额"), QStringLiteral("19,650"));
    EXPECT_EQ(Footer(lines, "到货单价"), QString());

    // every plan line of the same material shows the project's same arrived figures
    ASSERT_TRUE(TestProgram::ClickRow(form->tlPlansView, QStringLiteral("CG-2")));
    ASSERT_EQ(lines->count(), 1);
    EXPECT_DOUBLE_EQ(Number(lines, 0, "到货数量"), 130);
    // 30 planned less 130 arrived. The arrived quantity is not shared out among the plans, and a
    // surplus shows as a negative figure instead of stopping at 0.
    EXPECT_DOUBLE_EQ(Number(lines, 0, "未到货数量"), -100);

    // 全部采购明细: every line of every plan, narrowed by material number and name
    TestProgram::Choose(form->pgcBottom, 1);
    // Changing the page at the bottom must also switch the search fields at the top, since the
    // material number and name used next belong to this page.
    EXPECT_EQ(form->pgcTop->currentIndex(), 1);
    TestProgram::Press(form->btnSearchLines);
    // Three lines of CG-1 and one of CG-2. The removed material's line is counted as long as no
    // filter is set.
    EXPECT_EQ(form->tlAllLines->count(), 4);
    // only shown: the lines are kept in the grid's store, as the other long read-only lists
    EXPECT_TRUE(form->tlAllLines->hasRowStore());
    // The two fields ignore case and must both match: "gj-" finds the rebar line of each plan, but
    // GJ together with 水泥 finds nothing. "%" is looked for as a character. The last case has to
    // stay the empty one, because the cement check and the export below rely on all four lines
    // being listed.
    const struct {
        const char *resNo, *name;
        int rows;
    } narrowed[] = {{"gj-", "", 2}, {"", "水泥", 1}, {"GJ", "水泥", 0}, {"%", "", 0}, {"", "", 4}};
    for (const auto &n : narrowed) {
        TestProgram::TypeInto(form->edtResNo, QString::fromUtf8(n.resNo));
        TestProgram::TypeInto(form->edtResName, QString::fromUtf8(n.name));
        TestProgram::Press(form->btnSearchLines);
        EXPECT_EQ(form->tlAllLines->count(), n.rows) << n.resNo << "/" << n.name;
    }
    EXPECT_DOUBLE_EQ(Number(form->tlAllLines, RowOf(form->tlAllLines, "材料编号", Seed::Cement), "未到货数量"), 40);
    // 导出Excel (on this page only) writes the lines shown into a sheet
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("全部采购明细.xlsx"));
    // The file name is queued before the click, so the answer is ready when the command asks for
    // it.
    app().Messages().QueueFile(file);
    ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(testenv::SheetTexts(file, cells, &error)) << error.toStdString();
    // Material numbers show that the rows were written. The last text shows that the column's
    // heading, group and caption joined by a hyphen, went into the sheet as one cell.
    for (const QString &text : {Seed::Rebar, Seed::Cement, QStringLiteral("数量-未到货数量")})
        EXPECT_TRUE(cells.contains(text)) << text.toStdString() << ": " << cells.join(' ').toStdString();
}

TEST_P(ProcurementQueries, SummaryFiltersPlansByTextsAndWholeDays)
{
    // The three plans sit on the edges of the day: CG-A at its first moment, CG-B in its last
    // second and CG-C at the first moment of the next day. They have no lines, since only the
    // headers are searched.
    const QDate d(2026, 4, 10);
    Plan(QStringLiteral("CG-A"), QStringLiteral("主体钢筋"), Seed::Employee, QDateTime(d, QTime(0, 0)), {});
    // The 600 milliseconds matter. An end limit of 23:59:59 would lose this plan, so the search
    // has to reach up to the start of the following day without including it.
    Plan(QStringLiteral("CG-B"), QStringLiteral("主体水泥"), Seed::OtherEmployee, QDateTime(d, QTime(23, 59, 59, 600)),
         {});
    Plan(QStringLiteral("CG-C"), QStringLiteral("装修_材料"), Seed::Employee, QDateTime(d.addDays(1), QTime(0, 0)), {});
    auto *form = app().OpenTab<TProcurementSummaryForm>(kSummaryTab);
    ASSERT_NE(form, nullptr);
    // Each row sets the three texts and the two days and names the plans expected. The texts match
    // anywhere in the field and without regard to case, and "赵" is only a part of the second
    // employee's name. With both days set to the 10th, CG-A and CG-B are found and CG-C is not.
    const struct {
        const char *no, *name, *handled;
        QDate from, to;
        const char *found; // plan numbers, newest first
    } cases[] = {
        {"", "", "", {}, {}, "CG-C,CG-B,CG-A"},
        {"cg-b", "", "", {}, {}, "CG-B"},
        {"", "主体", "", {}, {}, "CG-B,CG-A"},
        {"", "_", "", {}, {}, "CG-C"}, // "_" is a character, not a wildcard
        {"", "", "赵", {}, {}, "CG-B"},
        {"", "", "", {}, d, "CG-B,CG-A"},       // the end day whole, its last second
                                                // too
        {"", "", "", d.addDays(1), {}, "CG-C"}, // from 00:00 of the day
        {"", "", "", d, d, "CG-B,CG-A"},
    };
    // Every field is written again for every case, empty ones included, so no condition is carried
    // over from the case before.
    for (const auto &c : cases) {
        TestProgram::TypeInto(form->edtPlanNo, QString::fromUtf8(c.no));
        TestProgram::TypeInto(form->edtPlanName, QString::fromUtf8(c.name));
        TestProgram::TypeInto(form->edtHandled, QString::fromUtf8(c.handled));
        SetDays(form->chkBegin, form->dtpBegin, c.from);
        SetDays(form->chkEnd, form->dtpEnd, c.to);
        TestProgram::Press(form->btnSearchPlans);
        EXPECT_EQ(ColumnTexts(form->tlPlans, "采购单号").join(','), QString::fromUtf8(c.found))
            << c.no << "|" << c.name << "|" << c.handled << "|" << c.from.toString().toStdString() << "|"
            << c.to.toString().toStdString();
    }

    // 经办人 picked from the employees
    TestProgram::Tick(form->chkBegin, false);
    // The last case left both days ticked. They are cleared so that the employee is the only
    // condition left for the search below.
    TestProgram::Tick(form->chkEnd, false);
    TestProgram::TypeInto(form->edtPlanName, QString());
    // The answer must be set before the button is pressed, because pressing it opens the picker.
    app().AnswerPicker(Seed::OtherEmployee);
    TestProgram::Press(form->btnHandled);
    EXPECT_EQ(form->edtHandled->text(), Seed::OtherEmployee);
    TestProgram::Press(form->btnSearchPlans);
    EXPECT_EQ(ColumnTexts(form->tlPlans, "采购单号"), QStringList{QStringLiteral("CG-B")});
}

// Two plans: the one double-clicked opens, the older one as well as the newest.
TEST_P(ProcurementQueries, SummaryDoubleClickOpensThePlan)
{
    Plan(QStringLiteral("CG-6"), QStringLiteral("圆钢"), Seed::Employee, QDateTime::currentDateTime().addDays(-2),
         {{Seed::RoundBar, 2, 3900}});
    Plan(QStringLiteral("CG-7"), QStringLiteral("钢筋"), Seed::Employee, QDateTime::currentDateTime(),
         {{Seed::Rebar, 3, 4000}});
    // CG-6 comes a second time after CG-7, so the plan window is already open and showing another
    // document. It must change to the plan double-clicked and not merely come to the front.
    for (const QString &no : {QStringLiteral("CG-6"), QStringLiteral("CG-7"), QStringLiteral("CG-6")}) {
        SCOPED_TRACE(no.toStdString());
        // The double-click brings the plan window forward, so each round returns to the summary by
        // its tab before it looks for the row.
        auto *form = app().OpenTab<TProcurementSummaryForm>(kSummaryTab);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(TestProgram::DoubleClickRow(form->tlPlansView, no));
        // Lets pending events run, so that opening the plan is complete before its tab is
        // examined.
        TestProgram::ProcessEvents();
        auto *plans = qobject_cast<TPurchasePlanForm *>(app().TabForm(QStringLiteral("材料采购计划")));
        ASSERT_NE(plans, nullptr);
        EXPECT_TRUE(plans->isVisible());
        EXPECT_EQ(plans->DocNo(), no);
    }
}

// Sorted by a column header, the plan list shows the lines of the plan clicked and opens that plan, wherever the
// sort put it.
TEST_P(ProcurementQueries, SortedSummaryActsOnThePlanClicked)
{
    const QDateTime now = QDateTime::currentDateTime();
    // The amounts are 7800, 12000 and 45000 and rise with the dates. The list starts newest first
    // as CG-8, CG-7, CG-6, so sorting by rising amount turns it round. A form that used the shown
    // row as an index into the unsorted plans would then open CG-6 for CG-8.
    Plan(QStringLiteral("CG-6"), QStringLiteral("圆钢"), Seed::Employee, now.addDays(-2), {{Seed::RoundBar, 2, 3900}});
    Plan(QStringLiteral("CG-7"), QStringLiteral("钢筋"), Seed::Employee, now.addDays(-1), {{Seed::Rebar, 3, 4000}});
    Plan(QStringLiteral("CG-8"), QStringLiteral("水泥"), Seed::Employee, now, {{Seed::Cement, 100, 450}});
    // Every plan has one line of its own material, so the material number alone tells whose lines
    // are shown. The amount header is clicked in two cases running, so the right plan must be
    // found whichever direction the second click leaves.
    const struct Case {
        int column;
        const char *planNo, *resNo;
    } cases[] = {{plAmount, "CG-8", "SN-001"},
                 {plAmount, "CG-6", "GJ-002"},
                 {plPlanName, "CG-7", "GJ-001"},
                 {plDate, "CG-8", "SN-001"}};
    for (const Case &c : cases) {
        const QString no = QString::fromLatin1(c.planNo);
        SCOPED_TRACE(no.toStdString());
        auto *form = app().OpenTab<TProcurementSummaryForm>(kSummaryTab);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(testenv::ClickHeader(form->tlPlansView, c.column));
        EXPECT_EQ(form->tlPlans->sortedColumn(), c.column);
        ASSERT_TRUE(TestProgram::ClickRow(form->tlPlansView, no));
        ASSERT_EQ(form->tlPlanLines->count(), 1);
        // The click has to load the lines of the plan under the pointer. The double-click that
        // follows checks the same for opening the document.
        EXPECT_EQ(form->tlPlanLines->item(0)->text(psResNo), QString::fromLatin1(c.resNo));
        ASSERT_TRUE(TestProgram::DoubleClickRow(form->tlPlansView, no));
        TestProgram::ProcessEvents();
        auto *plans = qobject_cast<TPurchasePlanForm *>(app().TabForm(QStringLiteral("材料采购计划")));
        ASSERT_NE(plans, nullptr);
        EXPECT_EQ(plans->DocNo(), no);
    }
}

TEST_P(ProcurementQueries, SummaryPrintsReadBack)
{
    // The form is opened while no plan exists, so the first refusal is tested on a list that is
    // truly empty. Later plans only appear after the search button is pressed.
    auto *form = app().OpenTab<TProcurementSummaryForm>(kSummaryTab);
    ASSERT_NE(form, nullptr);
    // nothing to print yet
    EXPECT_EQ(Refusals(form, QStringLiteral("打印当前采购单")), QStringList{QStringLiteral("没有选中单据！")});
    Plan(QStringLiteral("CG-E"), QStringLiteral("空单"), Seed::Employee, QDateTime::currentDateTime(), {});
    TestProgram::Press(form->btnSearchPlans);
    // After the search, the only plan is current without being clicked, so the message is now
    // about missing lines and no longer about a missing selection.
    EXPECT_EQ(Refusals(form, QStringLiteral("打印当前采购单")), QStringList{QStringLiteral("没有单据明细不予打印!")});

    SeedReceipts();
    // One minute ahead of the present, so that this plan is clearly newer than CG-E and the two
    // cannot share a time.
    Plan(QStringLiteral("CG-P"), QStringLiteral("钢筋打印"), Seed::Employee, QDateTime::currentDateTime().addSecs(60),
         {{Seed::Rebar, 150, 11}, {Seed::Cement, 40, 450}});
    TestProgram::Press(form->btnSearchPlans);
    ASSERT_TRUE(TestProgram::ClickRow(form->tlPlansView, QStringLiteral("CG-P")));
    // The print shows the arrived figures as well as the planned ones: 130 and 1,165 for rebar,
    // and 1650 + 18000 = 19,650 as the planned amount of both lines.
    ExpectPrinted(app().Print(form, QStringLiteral("打印当前采购单")), QStringLiteral("采购计划汇总采购单.xml"),
                  {QStringLiteral("CG-P"), QStringLiteral("钢筋打印"), Seed::Rebar, QStringLiteral("螺纹钢"),
                   QStringLiteral("130"), QStringLiteral("1,165"), Seed::Cement, QStringLiteral("19,650")});

    // The typed number serves two ends: it keeps both plans in the list, and it must appear in the
    // print's line of search conditions. The day in the begin box is expected there as well.
    TestProgram::TypeInto(form->edtPlanNo, QStringLiteral("CG"));
    TestProgram::Press(form->btnSearchPlans);
    ExpectPrinted(app().Print(form, QStringLiteral("打印采购单列表")), QStringLiteral("采购计划汇总列表.xml"),
                  {QStringLiteral("CG-P"), QStringLiteral("CG-E"), QStringLiteral("采购单编号：CG"),
                   form->dtpBegin->date().toString(QStringLiteral("yyyy-MM-dd"))});

    TestProgram::Choose(form->pgcBottom, 1);
    // Narrowed to rebar, so the planned 150 and the arrived 1,165 belong to the one line that is
    // left.
    TestProgram::TypeInto(form->edtResNo, Seed::Rebar);
    TestProgram::Press(form->btnSearchLines);
    ExpectPrinted(app().Print(form, QStringLiteral("打印全部采购明细")), QStringLiteral("采购计划汇总采购明细.xml"),
                  {Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("150"), QStringLiteral("1,165")});
}

// ---- 采购合同与入库对比, 采购合同查询 ------------------------------------------------------------------------------

TEST_P(ProcurementQueries, ContractLinesBesideTheirSuppliersStockIn)
{
    // For HT-1 the 50 from the other supplier must stay out, while for HT-2 they count. The same
    // receipts therefore give 80 for one contract and 130 for the other.
    SeedReceipts();
    const QDateTime day(QDate(2026, 5, 6), QTime(8, 0));
    Contract(QStringLiteral("HT-1"), QStringLiteral("P-1"), QStringLiteral("钢筋合同"), Seed::Supplier, day, {},
             {{Seed::Rebar, 100, 11}, {Seed::Cement, 40, 450}, {kGone, 1, 1}});
    // no supplier named: the stock-in of every supplier counts
    Contract(QStringLiteral("HT-2"), QStringLiteral("P-2"), QStringLiteral("钢筋补充"), QString(), day.addDays(1), {},
             {{Seed::Rebar, 200, 10}});
    auto *form = app().OpenTab<TPurContractCompareForm>(kCompareTab);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ColumnTexts(form->tlContracts, "合同编号"),
              (QStringList{QStringLiteral("HT-2"), QStringLiteral("HT-1")}));

    ASSERT_TRUE(TestProgram::ClickRow(form->tlContractsView, QStringLiteral("HT-1")));
    platform::TdxTreeList *lines = form->tlLines;
    ASSERT_EQ(lines->count(), 2); // the line of a material gone from the library is left out
    // from 华东: 100 at 10 received, 20 at 12 returned
    const int rebar = RowOf(lines, "材料编号", Seed::Rebar);
    ASSERT_GE(rebar, 0);
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "入库数量"), 80);
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "入库金额"), 760);
    // 760 / 80. The return at the higher price lowers the average below the 10 paid at receipt.
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "入库单价"), 9.5);
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "数量差"), 20);
    // The contract's price less the average stock-in price: 11 - 9.5.
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "单价价差"), 1.5);
    // Contract amount less stock-in amount, 340 here. It is not the price difference times a
    // quantity, which would give 150 for 100 or 120 for 80.
    EXPECT_DOUBLE_EQ(Number(lines, rebar, "金额差价"), 1100 - 760);
    EXPECT_EQ(Cell(lines, rebar, "品牌"), QStringLiteral("宝钢"));
    // cement has no stock-in: the stock-in cells empty, the differences the contract's own figures
    const int cement = RowOf(lines, "材料编号", Seed::Cement);
    ASSERT_GE(cement, 0);
    for (const char *empty : {"入库数量", "入库单价", "入库金额"})
        EXPECT_EQ(Cell(lines, cement, empty), QString()) << empty;
    EXPECT_DOUBLE_EQ(Number(lines, cement, "数量差"), 40);
    // With no stock-in, 0 is subtracted, so the whole contract amount of 40 × 450 remains as the
    // difference.
    EXPECT_DOUBLE_EQ(Number(lines, cement, "金额差价"), 18000);
    // footers: quantities and amounts summed, a unit price as amount ÷ quantity
    EXPECT_EQ(Footer(lines, "合同数量"), QStringLiteral("140.000"));
    EXPECT_EQ(Footer(lines, "入库金额"), QStringLiteral("760.000"));
    EXPECT_EQ(Footer(lines, "合同单价"), QStringLiteral("136.429")); // 19100 / 140
    // The footer divides the summed stock-in amount by the summed stock-in quantity, 760 / 80.
    // Cement adds nothing to either sum, so the result equals the rebar row's price.
    EXPECT_EQ(Footer(lines, "入库单价"), QStringLiteral("9.500"));
    // A sum of price differences would mean nothing, so the column has no footer text.
    EXPECT_EQ(Footer(lines, "单价价差"), QString());

    ASSERT_TRUE(TestProgram::ClickRow(form->tlContractsView, QStringLiteral("HT-2")));
    ASSERT_EQ(lines->count(), 1);
    EXPECT_DOUBLE_EQ(Number(lines, 0, "入库数量"), 130);
    EXPECT_DOUBLE_EQ(Number(lines, 0, "入库金额"), 1165);
}

TEST_P(ProcurementQueries, ContractSearchFindsByEveryField)
{
    // As with the plans, the contracts stand at the first moment of the day, in its last second
    // and at the start of the next day. Their amounts are 2 × 4000 = 8000, 10 × 450 = 4500 and 0.
    const QDate d(2026, 6, 1);
    Contract(QStringLiteral("HT-A"), QStringLiteral("ZH-100"), QStringLiteral("主体钢筋"), Seed::Supplier,
             QDateTime(d, QTime(0, 0)), QStringLiteral("付款方式：100%预付"), {{Seed::Rebar, 2, 4000}});
    Contract(QStringLiteral("HT-B"), QStringLiteral("ZH-200"), QStringLiteral("主体水泥"), Seed::OtherSupplier,
             QDateTime(d, QTime(23, 59, 59, 500)), QStringLiteral("货到付款"), {{Seed::Cement, 10, 450}});
    Contract(QStringLiteral("HT-C"), QStringLiteral("ZH-300"), QStringLiteral("零星材料"), QStringLiteral("华东零售"),
             QDateTime(d.addDays(1), QTime(0, 0)), QString(), {});
    auto *form = app().OpenTab<TPurContractSearchForm>(kSearchTab);
    ASSERT_NE(form, nullptr);
    // Each case after the first fills one field, so a failure points to that field's condition.
    // "华东" finds HT-A and HT-C, because part of a supplier's name is enough when it is typed.
    const struct {
        const char *no, *orgNo, *content, *name, *supplier;
        QDate from, to;
        const char *found;
    } cases[] = {
        {"", "", "", "", "", {}, {}, "HT-C,HT-B,HT-A"}, {"ht-a", "", "", "", "", {}, {}, "HT-A"},
        {"", "200", "", "", "", {}, {}, "HT-B"},        {"", "", "100%", "", "", {}, {}, "HT-A"}, // "%" is a character
        {"", "", "", "主体", "", {}, {}, "HT-B,HT-A"},  {"", "", "", "", "华东", {}, {}, "HT-C,HT-A"},
        {"", "", "", "", "", {}, d, "HT-B,HT-A"},       // the end day to its last second
        {"", "", "", "", "", d.addDays(1), {}, "HT-C"}, // from 00:00
    };
    for (const auto &c : cases) {
        TestProgram::TypeInto(form->edtContractNo, QString::fromUtf8(c.no));
        TestProgram::TypeInto(form->edtContractOrgNo, QString::fromUtf8(c.orgNo));
        TestProgram::TypeInto(form->edtContent, QString::fromUtf8(c.content));
        TestProgram::TypeInto(form->edtContractName, QString::fromUtf8(c.name));
        TestProgram::TypeInto(form->edtSupplier, QString::fromUtf8(c.supplier));
        SetDays(form->chkBegin, form->dtpBegin, c.from);
        SetDays(form->chkEnd, form->dtpEnd, c.to);
        TestProgram::Press(form->btnSearch);
        EXPECT_EQ(ColumnTexts(form->tlContracts, "合同编号").join(','), QString::fromUtf8(c.found))
            << c.no << "|" << c.orgNo << "|" << c.content << "|" << c.name << "|" << c.supplier;
    }
    // The last case left the begin day ticked at the 2nd, which would hide HT-A and HT-B from the
    // searches that follow.
    TestProgram::Tick(form->chkBegin, false);
    TestProgram::Tick(form->chkEnd, false);
    TestProgram::TypeInto(form->edtSupplier, QString());
    TestProgram::Press(form->btnSearch);

    // the supplier picked: its contracts by identifier, although the name typed would find more
    app().AnswerPicker(Seed::Supplier);
    TestProgram::Press(form->btnSupplier);
    EXPECT_EQ(form->edtSupplier->text(), Seed::Supplier);
    TestProgram::Press(form->btnSearch);
    EXPECT_EQ(ColumnTexts(form->tlContracts, "合同编号"), QStringList{QStringLiteral("HT-A")});

    // totals per contract, the list's footer, the lines and the text of the focused contract
    TestProgram::TypeInto(form->edtSupplier, QString());
    TestProgram::Press(form->btnSearch);
    const int b = RowOf(form->tlContracts, "合同编号", QStringLiteral("HT-B"));
    ASSERT_GE(b, 0);
    EXPECT_DOUBLE_EQ(Number(form->tlContracts, b, "数量"), 10);
    EXPECT_DOUBLE_EQ(Number(form->tlContracts, b, "总金额"), 4500);
    // 8000 + 4500, and HT-C without lines adds nothing.
    EXPECT_EQ(Footer(form->tlContracts, "总金额"), QStringLiteral("12500.000"));
    ASSERT_TRUE(TestProgram::ClickRow(form->tlContractsView, QStringLiteral("HT-A")));
    EXPECT_EQ(form->memContent->toPlainText(), QStringLiteral("付款方式：100%预付"));
    ASSERT_EQ(form->tlLines->count(), 1);
    EXPECT_DOUBLE_EQ(Number(form->tlLines, 0, "金额"), 8000);
    // The unit price in the footer is the amount divided by the quantity, 8000 / 2.
    EXPECT_EQ(Footer(form->tlLines, "单价"), QStringLiteral("4000.000"));
}

TEST_P(ProcurementQueries, ContractPrintsReadBack)
{
    auto *compare = app().OpenTab<TPurContractCompareForm>(kCompareTab);
    ASSERT_NE(compare, nullptr);
    // With an empty list the two commands refuse for different reasons: one needs a selected
    // contract, the other needs rows. Each has its own message.
    EXPECT_EQ(Refusals(compare, QStringLiteral("打印当前采购合同与入库对比")),
              QStringList{QStringLiteral("没有选中单据！")});
    EXPECT_EQ(Refusals(compare, QStringLiteral("打印采购合同与入库列表")),
              QStringList{QStringLiteral("单据列表没有数据，不予打印!")});
    Contract(QStringLiteral("HT-E"), QStringLiteral("E"), QStringLiteral("空合同"), Seed::Supplier,
             QDateTime::currentDateTime(), {}, {});
    // HT-E becomes current through the search alone, so the refusal that follows concerns its
    // missing lines.
    TestProgram::Press(compare->btnSearch);
    EXPECT_EQ(Refusals(compare, QStringLiteral("打印当前采购合同与入库对比")),
              QStringList{QStringLiteral("没有单据明细不予打印!")});

    SeedReceipts();
    // The later time keeps this contract clearly apart from HT-E. Its supplier is the first one,
    // so the print must show the 80 and 760 of that supplier and not the project's 130 and 1,165.
    Contract(QStringLiteral("HT-P"), QStringLiteral("ZH-9"), QStringLiteral("钢筋打印"), Seed::Supplier,
             QDateTime::currentDateTime().addSecs(60), QStringLiteral("合同正文"), {{Seed::Rebar, 100, 11}});
    TestProgram::Press(compare->btnSearch);
    ASSERT_TRUE(TestProgram::ClickRow(compare->tlContractsView, QStringLiteral("HT-P")));
    ExpectPrinted(app().Print(compare, QStringLiteral("打印当前采购合同与入库对比")),
                  QStringLiteral("采购合同入库对比表.xml"),
                  {QStringLiteral("HT-P"), Seed::Supplier, Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("80"),
                   QStringLiteral("760"), QStringLiteral("1,100")});
    // The condition is entered so that it can be looked for in the list's print, and it is wide
    // enough to keep both contracts.
    TestProgram::TypeInto(compare->edtContractNo, QStringLiteral("HT"));
    TestProgram::Press(compare->btnSearch);
    ExpectPrinted(
        app().Print(compare, QStringLiteral("打印采购合同与入库列表")), QStringLiteral("采购合同入库对比列表.xml"),
        {QStringLiteral("HT-P"), QStringLiteral("HT-E"), QStringLiteral("钢筋打印"), QStringLiteral("合同编号：HT")});

    // This window is opened only now, when the contracts are already stored, so its list can be
    // used without a search.
    auto *search = app().OpenTab<TPurContractSearchForm>(kSearchTab);
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(search->tlContractsView, QStringLiteral("HT-P")));
    ExpectPrinted(app().Print(search, QStringLiteral("打印当前采购合同")), QStringLiteral("采购合同查询表.xml"),
                  {QStringLiteral("HT-P"), QStringLiteral("钢筋打印"), Seed::Rebar, QStringLiteral("宝钢"),
                   QStringLiteral("1,100")});
    TestProgram::TypeInto(search->edtContractOrgNo, QStringLiteral("ZH"));
    TestProgram::Press(search->btnSearch);
    ExpectPrinted(app().Print(search, QStringLiteral("打印采购合同列表")), QStringLiteral("采购合同查询列表.xml"),
                  {QStringLiteral("HT-P"), QStringLiteral("原始编号：ZH"), QStringLiteral("1,100")});
    // A number that no contract has empties the list, which is the state the list print must
    // refuse.
    TestProgram::TypeInto(search->edtContractOrgNo, QStringLiteral("没有这个"));
    TestProgram::Press(search->btnSearch);
    EXPECT_EQ(Refusals(search, QStringLiteral("打印采购合同列表")),
              QStringList{QStringLiteral("单据列表没有数据，不予打印!")});
}

// ---- the seeded purchasing project: every figure equals the sum of the stored lines -----------------------------

TEST_P(ProcurementQueries, SeededProjectFiguresEqualTheStoredLines)
{
    // This test uses a larger seeding of its own and not SeedReceipts. The expected figures are
    // not written out but worked out again from the stored rows.
    ASSERT_TRUE(testenv::SeedPurchaseQueries(app()));
    using testenv::IndependentSum;
    using testenv::PurchaseQuerySeed;
    TestProgram &p = app();
    // a line's planned or contracted figures as stored, per document and material
    const auto stored = [&p](const char *lines, const char *key, const QString &no) {
        QList<std::pair<QString, std::pair<double, double>>> rows;
        for (const QVariantList &r :
             p.Rows(QStringLiteral("SELECT RESID, QUANTITY, PRICE FROM %1 WHERE %2=? ORDER BY SEQ")
                        .arg(QLatin1String(lines), QLatin1String(key)),
                    {no}))
            rows.append({r[0].toString().trimmed(), {r[1].toDouble(), r[2].toDouble()}});
        return rows;
    };
    // The reverse of MaterialId, found by trying the three seeded materials. A material outside
    // these three gives an empty text, so a new one in the seeding has to be added here too.
    const auto resNoOf = [&p](const QString &resId) {
        for (const QString &no : {Seed::Rebar, Seed::RoundBar, Seed::Cement})
            if (p.MaterialId(no) == resId)
                return no;
        return QString();
    };

    // a plan line's row (the plan's grid or the all-lines grid): as stored beside the project's stock-in
    const auto expectPlanLine = [&](platform::TdxTreeList *g, int row, const QString &resId, double qty, double price) {
        if (resId == PurchaseQuerySeed::RemovedResId) {
            // The three texts are joined so that one comparison shows all of them to be empty.
            EXPECT_EQ(Cell(g, row, "材料编号") + Cell(g, row, "采购数量") + Cell(g, row, "到货数量"), QString());
            return;
        }
        EXPECT_EQ(Cell(g, row, "材料编号"), resNoOf(resId));
        EXPECT_NEAR(Number(g, row, "采购数量"), qty, 5e-4);
        EXPECT_NEAR(Number(g, row, "采购单价"), price, 5e-4);
        EXPECT_NEAR(Number(g, row, "采购金额"), qty * price, 5e-4);
        // No supplier is given, so the sum takes in the receipts and returns of every supplier, as
        // the plan windows do.
        const senvara::purchase::TSum arrived = IndependentSum(p, senvara::purchase::TSumKind::Received, resId);
        // Checked before the average is formed, because dividing an empty sum would give no usable
        // number to compare with.
        ASSERT_TRUE(arrived.Any);
        EXPECT_NEAR(Number(g, row, "到货数量"), arrived.Qty, 5e-4);
        EXPECT_NEAR(Number(g, row, "到货金额"), arrived.Amount, 5e-4);
        EXPECT_NEAR(Number(g, row, "到货单价"), arrived.Amount / arrived.Qty, 5e-4);
        EXPECT_NEAR(Number(g, row, "未到货数量"), qty - arrived.Qty, 5e-4);
    };

    // 采购计划汇总: the plans of the project and of the project below it, never the other project's
    auto *summary = p.OpenTab<TProcurementSummaryForm>(kSummaryTab);
    ASSERT_NE(summary, nullptr);
    QStringList plans = ColumnTexts(summary->tlPlans, "采购单号");
    // The grid lists the newest plan first, while the expected numbers are in ascending order.
    // Only the set of plans is compared here, not their order.
    plans.sort();
    EXPECT_EQ(plans, PurchaseQuerySeed::PurchasePlans);
    for (const QString &plan : PurchaseQuerySeed::PurchasePlans) {
        ASSERT_TRUE(TestProgram::ClickRow(summary->tlPlansView, plan));
        const auto lines = stored("tbPurchasePlanDetail", "PLANNO", plan);
        double total = 0;
        // Lines of a removed material are counted as well, because the total shown comes from the
        // plan and not from the rows the grid can fill.
        for (const auto &[resId, figures] : lines)
            total += figures.first * figures.second;
        EXPECT_NEAR(Number(summary->tlPlans, RowOf(summary->tlPlans, "采购单号", plan), "总金额"), total, 5e-4)
            << plan.toStdString();
        // The counts must be equal before rows are paired by index. A removed material keeps its
        // empty row, so no stored line is skipped here.
        ASSERT_EQ(summary->tlPlanLines->count(), lines.size()) << plan.toStdString();
        for (int row = 0; row < lines.size(); ++row) {
            SCOPED_TRACE(plan.toStdString() + " " + lines[row].first.toStdString());
            expectPlanLine(summary->tlPlanLines, row, lines[row].first, lines[row].second.first,
                           lines[row].second.second);
        }
    }
    // 全部采购明细: every line of both plans, the newer plan (CG-02) first, each figure as in the plan's grid
    TestProgram::Choose(summary->pgcBottom, 1);
    TestProgram::Press(summary->btnSearchLines);
    // The two lists are joined in the order the grid must show. Since rows are compared by place,
    // a wrong order of the plans fails here as well.
    const auto allLines = stored("tbPurchasePlanDetail", "PLANNO", QStringLiteral("CG-02")) +
                          stored("tbPurchasePlanDetail", "PLANNO", QStringLiteral("CG-01"));
    ASSERT_EQ(summary->tlAllLines->count(), allLines.size());
    for (int row = 0; row < allLines.size(); ++row) {
        SCOPED_TRACE("all lines " + std::to_string(row) + " " + allLines[row].first.toStdString());
        expectPlanLine(summary->tlAllLines, row, allLines[row].first, allLines[row].second.first,
                       allLines[row].second.second);
    }

    // 采购合同与入库对比: each contract line beside the stock-in of the contract's supplier (every supplier for a
    // contract without one); a line of a removed material left out
    auto *compare = p.OpenTab<TPurContractCompareForm>(kCompareTab);
    ASSERT_NE(compare, nullptr);
    QStringList contracts = ColumnTexts(compare->tlContracts, "合同编号");
    contracts.sort();
    EXPECT_EQ(contracts, PurchaseQuerySeed::Contracts);
    for (const QString &contract : PurchaseQuerySeed::Contracts) {
        ASSERT_TRUE(TestProgram::ClickRow(compare->tlContractsView, contract));
        // The name is read back from the stored header, so the expected sum uses the same supplier
        // as the contract itself.
        const QString supplier =
            p.Value(QStringLiteral("SELECT SUPPLIERNAME FROM tbPurchaseContract WHERE CONTRACTNO=?"), {contract})
                .toString()
                .trimmed();
        platform::TdxTreeList *g = compare->tlLines;
        // Counts grid rows separately from stored lines. It moves on only for lines that are
        // shown, so after a removed material the next stored line is still compared with the right
        // row.
        int row = 0;
        for (const auto &[resId, figures] : stored("tbPurchaseContractDetail", "CONTRACTNO", contract)) {
            if (resId == PurchaseQuerySeed::RemovedResId)
                continue;
            SCOPED_TRACE(contract.toStdString() + " " + resId.toStdString());
            // Stops before a row past the end of the grid is read.
            ASSERT_LT(row, g->count());
            const auto [qty, price] = figures;
            // Only the third field of the filter is set, the supplier, and the first two keep
            // their defaults.
            const senvara::purchase::TSum in =
                IndependentSum(p, senvara::purchase::TSumKind::Received, resId, {{}, {}, supplier});
            EXPECT_EQ(Cell(g, row, "材料编号"), resNoOf(resId));
            EXPECT_NEAR(Number(g, row, "合同数量"), qty, 5e-4);
            EXPECT_NEAR(Number(g, row, "合同金额"), qty * price, 5e-4);
            ASSERT_TRUE(in.Any);
            EXPECT_NEAR(Number(g, row, "入库数量"), in.Qty, 5e-4);
            EXPECT_NEAR(Number(g, row, "入库金额"), in.Amount, 5e-4);
            EXPECT_NEAR(Number(g, row, "入库单价"), in.Amount / in.Qty, 5e-4);
            EXPECT_NEAR(Number(g, row, "合同单价"), price, 5e-4);
            EXPECT_NEAR(Number(g, row, "单价价差"), price - in.Amount / in.Qty, 5e-4);
            EXPECT_NEAR(Number(g, row, "数量差"), qty - in.Qty, 5e-4);
            EXPECT_NEAR(Number(g, row, "金额差价"), qty * price - in.Amount, 5e-4);
            ++row;
        }
        // The loop proves that every expected row is there. This proves that there are no further
        // ones.
        EXPECT_EQ(g->count(), row);
    }

    // 采购合同查询: each contract's totals are its stored lines' sums
    auto *search = p.OpenTab<TPurContractSearchForm>(kSearchTab);
    ASSERT_NE(search, nullptr);
    for (const QString &contract : PurchaseQuerySeed::Contracts) {
        double qty = 0, total = 0;
        // No line is skipped in these sums: a removed material still counts in the contract's
        // totals, although the material grid below leaves it out.
        for (const auto &[resId, figures] : stored("tbPurchaseContractDetail", "CONTRACTNO", contract)) {
            qty += figures.first;
            total += figures.first * figures.second;
        }
        const int row = RowOf(search->tlContracts, "合同编号", contract);
        ASSERT_GE(row, 0);
        EXPECT_NEAR(Number(search->tlContracts, row, "数量"), qty, 5e-4) << contract.toStdString();
        EXPECT_NEAR(Number(search->tlContracts, row, "总金额"), total, 5e-4) << contract.toStdString();
        // its material grid: the stored lines, a removed material left out
        ASSERT_TRUE(TestProgram::ClickRow(search->tlContractsView, contract));
        int line = 0;
        for (const auto &[resId, figures] : stored("tbPurchaseContractDetail", "CONTRACTNO", contract)) {
            if (resId == PurchaseQuerySeed::RemovedResId)
                continue;
            SCOPED_TRACE(contract.toStdString() + " " + resId.toStdString());
            ASSERT_LT(line, search->tlLines->count());
            EXPECT_EQ(Cell(search->tlLines, line, "材料编号"), resNoOf(resId));
            EXPECT_NEAR(Number(search->tlLines, line, "数量"), figures.first, 5e-4);
            EXPECT_NEAR(Number(search->tlLines, line, "单价"), figures.second, 5e-4);
            EXPECT_NEAR(Number(search->tlLines, line, "金额"), figures.first * figures.second, 5e-4);
            ++line;
        }
        // Catches surplus rows, such as a removed material's line that should have been left out.
        EXPECT_EQ(search->tlLines->count(), line) << contract.toStdString();
    }
}

// Each print of the three windows is there for the holder of its right and disabled for anyone else.
TEST_P(ProcurementQueries, PrintsFollowTheirRights)
{
    // One row for each print: the tab, the command and the number of the right that governs it. A
    // print added to one of these windows needs a row here to be covered.
    const struct {
        const char *tab, *command, *right;
    } rows[] = {
        {"采购计划汇总", "打印当前采购单", "2301"},
        {"采购计划汇总", "打印采购单列表", "2302"},
        {"采购计划汇总", "打印全部采购明细", "2303"},
        {"采购合同与入库对比", "打印当前采购合同与入库对比", "24101"},
        {"采购合同与入库对比", "打印采购合同与入库列表", "24102"},
        {"采购合同查询", "打印当前采购合同", "2401"},
        {"采购合同查询", "打印采购合同列表", "2402"},
    };
    // The start is the full list of rights, from which one is taken away. A disabled command can
    // then be put down to that right alone.
    const QString every = app().EveryRight();
    for (const auto &r : rows) {
        const QString right = QString::fromUtf8(r.right);
        for (bool held : {true, false}) {
            QString rights = every;
            // The separators on both sides are part of the match, so a longer number containing
            // the same digits is left alone. One separator is put back to keep the neighbours
            // apart: ";2301;2302;2303;" without 2302 becomes ";2301;2303;".
            if (!held)
                rights.replace(QStringLiteral(";") + right + QStringLiteral(";"), QStringLiteral(";"));
            // A right at the very start has no separator before it, so the replacement above
            // cannot find it. Here "2301;2302;" becomes "2302;".
            if (!held && rights.startsWith(right + QStringLiteral(";")))
                rights = rights.mid(right.size() + 1);
            // The rights are set before the tab is opened, so that the state read below is the one
            // that belongs to them.
            app().SetRights(rights);
            ASSERT_TRUE(app().OpenTabWidget(QString::fromUtf8(r.tab))) << r.tab;
            QWidget *form = app().TabForm(QString::fromUtf8(r.tab));
            EXPECT_EQ(app().FormCommand(form, QString::fromUtf8(r.command)),
                      held ? testenv::CommandState::Enabled : testenv::CommandState::Disabled)
                << r.command << (held ? " held" : " not held");
        }
    }
}

// Runs each test of the suite once per backend. A new TEST_P in this suite is included without any
// change here, so its seeding and expectations must hold on every one of them.
INSTANTIATE_TEST_SUITE_P(Backends, ProcurementQueries, testenv::AllBackends(), testenv::BackendName);

} // namespace
