// The purchasing queries "材料预算实况表" and "申请采购对比" on the seeded purchasing project (PurchaseQuerySeed.h),
// reached from the main window and driven as a user drives them: every figure they show equals the sum of the
// stored lines computed in the test, the project's sub-project counts and the other project never does; the
// filters, the prints read back, the rights of the prints, and the comparison's exact criteria and red cells.
#include "DB/Engine/IntfDbOp.h"
#include "PurchaseQuerySeed.h"
#include "QueryFixture.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/BudgetPlanForm.h"
#include "purchase/BudgetPlanMan.h"
#include "purchase/MatBudgetRealForm.h"
#include "purchase/PurRequisitionCompareForm.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <algorithm>
#include <optional>

using namespace senvara;
using namespace senvara::purchase;
using platform::TdxTreeList;

namespace testenv {
namespace {

using Seed = TestProgram::Seed;
const QString kTab = QStringLiteral("材料预算实况表");
const QString kCompareTab = QStringLiteral("申请采购对比预算");

// A cell's figure: nullopt for an empty cell.
std::optional<double> Figure(TdxTreeList *grid, int row, const QString &caption)
{
    const QString text = TestProgram::Cell(grid, row, caption).remove(QLatin1Char(','));
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text.toDouble();
}

// The row showing the text in the column (-1 when none).
int RowOf(TdxTreeList *grid, const QString &caption, const QString &text)
{
    for (int i = 0; i < grid->count(); ++i)
        if (TestProgram::Cell(grid, i, caption) == text)
            return i;
    return -1;
}

QStringList ColumnTexts(TdxTreeList *grid, const QString &caption)
{
    QStringList texts;
    for (int i = 0; i < grid->count(); ++i)
        texts << TestProgram::Cell(grid, i, caption);
    return texts;
}

void ExpectFigure(TdxTreeList *grid, int row, const QString &caption, std::optional<double> expected, double tolerance)
{
    SCOPED_TRACE(caption.toStdString());
    const std::optional<double> shown = Figure(grid, row, caption);
    ASSERT_EQ(shown.has_value(), expected.has_value())
        << "shown '" << TestProgram::Cell(grid, row, caption).toStdString() << "'";
    if (expected) {
        EXPECT_NEAR(*shown, *expected, tolerance);
    }
}

class BudgetRealTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(SeedPurchaseQueries(app()));
    }
    TMatBudgetRealForm *Open()
    {
        auto *form = app().OpenTab<TMatBudgetRealForm>(kTab);
        EXPECT_NE(form, nullptr);
        return form;
    }
    // A print of the form's command; with SENVARA_PRINT_SHOTS=<folder> its PDF is kept there to be looked at.
    PrintedPages Print(QWidget *form, const QString &command)
    {
        PrintedPages printed = app().Print(form, command);
        const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS");
        if (printed.printed && !folder.isEmpty())
            QFile::copy(printed.pdf, QDir(folder).filePath(command + QStringLiteral(".pdf")));
        return printed;
    }
    // The names the print handed its report are those the table of print names declares for the code.
    void ExpectSentAsDeclared(int code) { testenv::ExpectSentAsDeclared(app(), code); }
    QString Id(const QString &resNo) const { return app().MaterialId(resNo); }
    TSum Independent(TSumKind kind, const QString &resNo, const QString &plan = {})
    {
        return IndependentSum(app(), kind, Id(resNo), {{}, plan, {}});
    }
    // Every figure of a material row of either grid against the stored lines (the budget of the plan given, or of
    // every plan; everything else the project's with its sub-project).
    void ExpectMaterialRow(TdxTreeList *grid, int row, const QString &resNo, const QString &plan, bool allPlans)
    {
        SCOPED_TRACE(resNo.toStdString() + " " + plan.toStdString());
        ASSERT_GE(row, 0);
        const TSum budget = Independent(TSumKind::Budget, resNo, plan);
        const TSum in = Independent(TSumKind::TransferIn, resNo);
        const TSum out = Independent(TSumKind::TransferOut, resNo);
        const TSum planned = Independent(TSumKind::PurchasePlan, resNo);
        const TSum received = Independent(TSumKind::Received, resNo);
        const auto caption = [allPlans](const char *plan, const char *all) {
            return QString::fromUtf8(allPlans ? all : plan);
        };
        ExpectFigure(grid, row, QStringLiteral("计划数量"), budget.Qty, 1e-3);
        ExpectFigure(grid, row, QStringLiteral("调拨数量"), in.Qty - out.Qty, 1e-3);
        ExpectFigure(grid, row, QStringLiteral("应采购数量"), budget.Qty - (in.Qty - out.Qty), 1e-3);
        ExpectFigure(grid, row, caption("计划采购数量", "采购数量"), planned.Qty, 1e-3);
        ExpectFigure(grid, row, caption("入库数量", "到货数量"), received.Qty, 1e-3);
        ExpectFigure(grid, row, caption("未入库数量", "未到货数量"), planned.Qty - received.Qty, 1e-3);
        ExpectFigure(grid, row, QStringLiteral("计划单价"),
                     budget.Qty == 0 ? std::nullopt : std::optional<double>(budget.Amount / budget.Qty), 0.006);
        ExpectFigure(grid, row, caption("入库单价", "到货单价"),
                     received.Qty == 0 ? std::nullopt : std::optional<double>(received.Amount / received.Qty), 0.006);
        ExpectFigure(grid, row, QStringLiteral("计划金额"), budget.Amount, 0.006);
        ExpectFigure(grid, row, caption("入库金额", "到货金额"), received.Amount, 0.006);
        if (allPlans) {
            ExpectFigure(grid, row, QStringLiteral("标书数量"), Independent(TSumKind::Tender, resNo).Qty, 1e-3);
            ExpectFigure(grid, row, QStringLiteral("追加预算量"), Independent(TSumKind::BudgetAdded, resNo).Qty, 1e-3);
        }
    }
    // The budget lines' materials of a plan (the removed one too), each once.
    QStringList PlanMaterials(const QString &plan)
    {
        QStringList ids;
        for (const QVariantList &r :
             app().Rows(QStringLiteral("SELECT DISTINCT RESID FROM tbBudgetPlanDetail WHERE PLANNO=?"), {plan}))
            ids << r[0].toString().trimmed();
        return ids;
    }
};

TEST_P(BudgetRealTest, EveryFigureEqualsTheStoredLines)
{
    TMatBudgetRealForm *form = Open();
    ASSERT_NE(form, nullptr);
    TestProgram::Press(form->btnSearchList);
    // the project's plans and its sub-project's, the last saved first; XM-02's plan never
    EXPECT_EQ(ColumnTexts(form->tlBudgetList, QStringLiteral("预算单号")),
              (QStringList{QStringLiteral("YS-03"), QStringLiteral("YS-02"), QStringLiteral("YS-01")}));
    for (const QString &plan : PurchaseQuerySeed::BudgetPlans) {
        SCOPED_TRACE(plan.toStdString());
        const int row = RowOf(form->tlBudgetList, QStringLiteral("预算单号"), plan);
        ASSERT_GE(row, 0);
        // budget total: the plan's lines; actual total: the plan's share of the project's stock-in of each of its
        // materials, by its budget quantity of the material among every plan holding it (a quantity below 0 counting
        // as none; no share at all when no plan holds any)
        double budget = 0, actual = 0;
        bool anyActual = false;
        for (const QString &id : PlanMaterials(plan)) {
            const TSum own = IndependentSum(app(), TSumKind::Budget, id, {{}, plan, {}});
            budget += own.Amount;
            double heldQty = 0;
            for (const QString &other : PurchaseQuerySeed::BudgetPlans)
                if (const TSum b = IndependentSum(app(), TSumKind::Budget, id, {{}, other, {}}); b.Any)
                    heldQty += std::max(b.Qty, 0.0);
            const TSum received = IndependentSum(app(), TSumKind::Received, id);
            actual += std::max(received.Amount, 0.0) * (heldQty == 0 ? 0.0 : std::max(own.Qty, 0.0) / heldQty);
            anyActual = anyActual || received.Any;
        }
        ExpectFigure(form->tlBudgetList, row, QStringLiteral("计划总金额"), budget, 0.006);
        ExpectFigure(form->tlBudgetList, row, QStringLiteral("实用总金额"),
                     anyActual ? std::optional<double>(actual) : std::nullopt, 0.006);

        // the focused plan's materials: the removed material is not shown
        ASSERT_TRUE(TestProgram::ClickRow(form->BudgetListView(), plan));
        QStringList expected;
        for (const QString &resNo : {Seed::Rebar, Seed::RoundBar, Seed::Cement})
            if (Independent(TSumKind::Budget, resNo, plan).Any)
                expected << resNo;
        EXPECT_EQ(ColumnTexts(form->tlMaterials, QStringLiteral("材料编号")), expected);
        for (const QString &resNo : expected)
            ExpectMaterialRow(form->tlMaterials, RowOf(form->tlMaterials, QStringLiteral("材料编号"), resNo), resNo,
                              plan, false);
    }

    // the rebar's stock-in split 100 : 20 between YS-01 and YS-02 (the cement's 200 : 50 between YS-01 and YS-03),
    // so the footer counts every receipt once: it is the stock-in of the budgeted materials
    const double rebarIn = Independent(TSumKind::Received, Seed::Rebar).Amount;
    const double cementIn = Independent(TSumKind::Received, Seed::Cement).Amount;
    ASSERT_GT(rebarIn, 0);
    ASSERT_GT(cementIn, 0);
    const auto actualOf = [form](const QString &plan) {
        return Figure(form->tlBudgetList, RowOf(form->tlBudgetList, QStringLiteral("预算单号"), plan),
                      QStringLiteral("实用总金额"));
    };
    EXPECT_NEAR(actualOf(QStringLiteral("YS-01")).value_or(-1), rebarIn * 100 / 120 + cementIn * 200 / 250, 0.006);
    EXPECT_NEAR(actualOf(QStringLiteral("YS-02")).value_or(-1),
                rebarIn * 20 / 120 + Independent(TSumKind::Received, Seed::RoundBar).Amount, 0.006);
    EXPECT_NEAR(actualOf(QStringLiteral("YS-03")).value_or(-1), cementIn * 50 / 250, 0.006);
    QSet<QString> budgeted;
    for (const QString &plan : PurchaseQuerySeed::BudgetPlans)
        for (const QString &id : PlanMaterials(plan))
            budgeted.insert(id);
    double receivedOfBudgeted = 0;
    for (const QString &id : budgeted)
        receivedOfBudgeted += IndependentSum(app(), TSumKind::Received, id).Amount;
    QString footer;
    form->tlBudgetList->OnGetFooterCellText(
        form->tlBudgetList, TestProgram::Column(form->tlBudgetList, QStringLiteral("实用总金额")), footer);
    EXPECT_NEAR(footer.toDouble(), receivedOfBudgeted, 0.006);
    // narrowing the list leaves a plan's share as it was
    const std::optional<double> ys02 = actualOf(QStringLiteral("YS-02"));
    TestProgram::TypeInto(form->edtPlanNo, QStringLiteral("YS-02"));
    TestProgram::Press(form->btnSearchList);
    ASSERT_EQ(ColumnTexts(form->tlBudgetList, QStringLiteral("预算单号")), QStringList{QStringLiteral("YS-02")});
    EXPECT_EQ(actualOf(QStringLiteral("YS-02")), ys02);
    TestProgram::TypeInto(form->edtPlanNo, QString());
    TestProgram::Press(form->btnSearchList);

    // the figures the issue names, on the rebar of YS-01: received 12, returned 2, planned 15; transferred in 30
    // (7 more pending) and out 10 against a budget of 100
    ASSERT_TRUE(TestProgram::ClickRow(form->BudgetListView(), QStringLiteral("YS-01")));
    const int rebar = RowOf(form->tlMaterials, QStringLiteral("材料编号"), Seed::Rebar);
    ASSERT_GE(rebar, 0);
    EXPECT_EQ(TestProgram::Cell(form->tlMaterials, rebar, QStringLiteral("入库数量")), QStringLiteral("10.000"));
    EXPECT_EQ(TestProgram::Cell(form->tlMaterials, rebar, QStringLiteral("未入库数量")), QStringLiteral("5.000"));
    EXPECT_EQ(TestProgram::Cell(form->tlMaterials, rebar, QStringLiteral("调拨数量")), QStringLiteral("20.000"));
    EXPECT_EQ(TestProgram::Cell(form->tlMaterials, rebar, QStringLiteral("应采购数量")), QStringLiteral("80.000"));
    const QStringList projectColumns{QStringLiteral("调拨数量"), QStringLiteral("计划采购数量"),
                                     QStringLiteral("入库数量"), QStringLiteral("入库单价"),
                                     QStringLiteral("入库金额")};
    QStringList inFirstPlan;
    for (const QString &c : projectColumns)
        inFirstPlan << TestProgram::Cell(form->tlMaterials, rebar, c);
    // the supplementary plan YS-02 holds the rebar too: the same project-wide figures, its own budget; its round
    // bar budgeted 0 has no plan price
    ASSERT_TRUE(TestProgram::ClickRow(form->BudgetListView(), QStringLiteral("YS-02")));
    const int rebar2 = RowOf(form->tlMaterials, QStringLiteral("材料编号"), Seed::Rebar);
    ASSERT_GE(rebar2, 0);
    QStringList inSecondPlan;
    for (const QString &c : projectColumns)
        inSecondPlan << TestProgram::Cell(form->tlMaterials, rebar2, c);
    EXPECT_EQ(inSecondPlan, inFirstPlan);
    EXPECT_EQ(TestProgram::Cell(form->tlMaterials, rebar2, QStringLiteral("计划数量")), QStringLiteral("20.000"));
    const int roundBar = RowOf(form->tlMaterials, QStringLiteral("材料编号"), Seed::RoundBar);
    ASSERT_GE(roundBar, 0);
    EXPECT_TRUE(TestProgram::Cell(form->tlMaterials, roundBar, QStringLiteral("计划单价")).isEmpty());
    EXPECT_TRUE(TestProgram::Cell(form->tlMaterials, roundBar, QStringLiteral("入库单价")).isEmpty())
        << "never received";

    // all plans together: tender and supplementary budgets beside the rest
    TestProgram::Choose(form->pgcMain, 1);
    EXPECT_EQ(form->pgcFilter->currentIndex(), 1) << "the filter page follows the main page";
    TestProgram::Press(form->btnSearchAll);
    EXPECT_EQ(ColumnTexts(form->tlAllMaterials, QStringLiteral("材料编号")),
              (QStringList{Seed::Rebar, Seed::RoundBar, Seed::Cement}));
    for (const QString &resNo : {Seed::Rebar, Seed::RoundBar, Seed::Cement})
        ExpectMaterialRow(form->tlAllMaterials, RowOf(form->tlAllMaterials, QStringLiteral("材料编号"), resNo), resNo,
                          {}, true);
}

// A supplementary line lowering YS-03's cement below nothing (-300 beside its 50): YS-03 takes no share of the
// cement's stock-in and shows no negative figure, YS-01 takes all of it and shows no more than was received.
TEST_P(BudgetRealTest, APlanLoweredBelowNothingTakesNoShare)
{
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbBudgetPlanDetail (ID, PLANNO, RESID, QUANTITY, PRICE, "
                                                  "SEQ) VALUES ('NEGATIVE00000001', 'YS-03', ?, -300, 450, 9)"),
                                   {Id(Seed::Cement)}));
    TMatBudgetRealForm *form = Open();
    ASSERT_NE(form, nullptr);
    TestProgram::Press(form->btnSearchList);
    const auto actualOf = [form](const QString &plan) {
        return Figure(form->tlBudgetList, RowOf(form->tlBudgetList, QStringLiteral("预算单号"), plan),
                      QStringLiteral("实用总金额"));
    };
    const double rebarIn = Independent(TSumKind::Received, Seed::Rebar).Amount;
    const double cementIn = Independent(TSumKind::Received, Seed::Cement).Amount;
    ASSERT_GT(cementIn, 0);
    EXPECT_NEAR(actualOf(QStringLiteral("YS-03")).value_or(-1), 0, 0.006);
    EXPECT_NEAR(actualOf(QStringLiteral("YS-01")).value_or(-1), rebarIn * 100 / 120 + cementIn, 0.006);
}

// The cement lowered below nothing in both plans that hold it: neither takes any of its stock-in (no equal split of
// what nobody budgets). Then the rebar returned beyond what was received: no plan shows a negative figure, and the
// plans together never show more than the project received.
TEST_P(BudgetRealTest, NothingBudgetedTakesNothingAndReturnsNeverGoNegative)
{
    TestProgram &p = app();
    const QString lower = QStringLiteral(
        "INSERT INTO tbBudgetPlanDetail (ID, PLANNO, RESID, QUANTITY, PRICE, SEQ) VALUES (?, ?, ?, ?, 450, 9)");
    ASSERT_TRUE(
        p.Db().ExecSQL(lower, {QStringLiteral("NEGATIVE00000001"), QStringLiteral("YS-01"), Id(Seed::Cement), -500}));
    ASSERT_TRUE(
        p.Db().ExecSQL(lower, {QStringLiteral("NEGATIVE00000002"), QStringLiteral("YS-03"), Id(Seed::Cement), -300}));
    TMatBudgetRealForm *form = Open();
    ASSERT_NE(form, nullptr);
    const auto actualOf = [form](const QString &plan) {
        return Figure(form->tlBudgetList, RowOf(form->tlBudgetList, QStringLiteral("预算单号"), plan),
                      QStringLiteral("实用总金额"))
            .value_or(0);
    };
    TestProgram::Press(form->btnSearchList);
    ASSERT_GT(Independent(TSumKind::Received, Seed::Cement).Amount, 0);
    const double rebarIn = Independent(TSumKind::Received, Seed::Rebar).Amount;
    EXPECT_NEAR(actualOf(QStringLiteral("YS-03")), 0, 0.006);
    EXPECT_NEAR(actualOf(QStringLiteral("YS-01")), rebarIn * 100 / 120, 0.006);

    // a return of ten times the rebar received, stored as a return of the project
    const double rebarQty = Independent(TSumKind::Received, Seed::Rebar).Qty;
    ASSERT_GT(rebarQty, 0);
    ASSERT_TRUE(p.Db().ExecSQL(
        QStringLiteral("INSERT INTO tbInLib (ID, INLIBNO, PRONO, KIND, PARTYAMAT) VALUES ('RETURN0000000001', "
                       "'TH-BIG', ?, 2, 0)"),
        {Seed::ProNo}));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail (ID, INLIBNO, RESID, QUANTITY, PRICE, SEQ) "
                                              "VALUES ('RETURN0000000002', 'TH-BIG', ?, ?, 4000, 1)"),
                               {Id(Seed::Rebar), rebarQty * 10}));
    ASSERT_LT(Independent(TSumKind::Received, Seed::Rebar).Amount, 0);
    TestProgram::Press(form->btnSearchList);
    double shown = 0, received = 0;
    for (const QString &resNo : {Seed::Rebar, Seed::RoundBar, Seed::Cement})
        received += std::max(Independent(TSumKind::Received, resNo).Amount, 0.0);
    for (const QString &plan : PurchaseQuerySeed::BudgetPlans) {
        SCOPED_TRACE(plan.toStdString());
        EXPECT_GE(actualOf(plan), -0.006);
        shown += actualOf(plan);
    }
    EXPECT_NEAR(actualOf(QStringLiteral("YS-01")), 0, 0.006); // its cement lowered, its rebar all returned
    EXPECT_LE(shown, received + 0.006);
}

TEST_P(BudgetRealTest, FootersSumQuantitiesAndAmountsAndDivideForPrices)
{
    TMatBudgetRealForm *form = Open();
    ASSERT_NE(form, nullptr);
    TestProgram::Choose(form->pgcMain, 1);
    TestProgram::Press(form->btnSearchAll);
    TdxTreeList *grid = form->tlAllMaterials;
    ASSERT_EQ(grid->count(), 3);
    const auto footer = [grid](const char *caption) {
        QString text;
        grid->OnGetFooterCellText(grid, TestProgram::Column(grid, QString::fromUtf8(caption)), text);
        return text;
    };
    const auto exists = [grid](const char *caption) {
        bool exist = false;
        grid->OnIsExistFooterCell(grid, TestProgram::Column(grid, QString::fromUtf8(caption)), exist);
        return exist;
    };
    double qty = 0, amount = 0, receivedQty = 0, receivedAmount = 0;
    for (const QString &resNo : {Seed::Rebar, Seed::RoundBar, Seed::Cement}) {
        qty += Independent(TSumKind::Budget, resNo).Qty;
        amount += Independent(TSumKind::Budget, resNo).Amount;
        receivedQty += Independent(TSumKind::Received, resNo).Qty;
        receivedAmount += Independent(TSumKind::Received, resNo).Amount;
    }
    EXPECT_NEAR(footer("计划数量").toDouble(), qty, 1e-3);
    EXPECT_NEAR(footer("计划金额").toDouble(), amount, 0.006);
    // a unit price's footer is the amount footer over the quantity footer, never a sum of prices
    EXPECT_NEAR(footer("计划单价").toDouble(), amount / qty, 0.006);
    EXPECT_NEAR(footer("到货单价").toDouble(), receivedAmount / receivedQty, 0.006);
    for (const char *none : {"材料编号", "调拨数量", "应采购数量", "标书数量"})
        EXPECT_FALSE(exists(none)) << none;
}

TEST_P(BudgetRealTest, TheListFiltersBindTheirTextsAndCountTheWholeLastDay)
{
    TMatBudgetRealForm *form = Open();
    ASSERT_NE(form, nullptr);
    // the reload: dates today, the box unticked and the dates disabled
    EXPECT_FALSE(form->cbDate->isChecked());
    EXPECT_FALSE(form->dtpBegin->isEnabled());
    EXPECT_FALSE(form->dtpEnd->isEnabled());
    EXPECT_EQ(form->dtpEnd->date(), QDate::currentDate());
    const struct {
        const char *name;
        const char *planNo, *planName, *handled;
        const char *from, *to; // nullptr: the date box unticked
        QStringList plans;
    } cases[] = {
        {"no filter: every date",
         "",
         "",
         "",
         nullptr,
         nullptr,
         {QStringLiteral("YS-03"), QStringLiteral("YS-02"), QStringLiteral("YS-01")}},
        {"March: the plan compiled at 23:59:59.5 on the last day counts",
         "",
         "",
         "",
         "2026-03-01",
         "2026-03-31",
         {QStringLiteral("YS-02"), QStringLiteral("YS-01")}},
        {"one day, the end date", "", "", "", "2026-03-31", "2026-03-31", {QStringLiteral("YS-02")}},
        {"from the next day", "", "", "", "2026-04-01", "2026-04-30", {QStringLiteral("YS-03")}},
        {"number anywhere, any case",
         "s-0",
         "",
         "",
         nullptr,
         nullptr,
         {QStringLiteral("YS-03"), QStringLiteral("YS-02"), QStringLiteral("YS-01")}},
        {"'_' is taken literally", "YS_0", "", "", nullptr, nullptr, {}},
        {"'%' is taken literally", "%", "", "", nullptr, nullptr, {}},
        {"a quote is a text like any other", "YS-01'", "", "", nullptr, nullptr, {}},
        {"name", "", "YS-01预算", "", nullptr, nullptr, {QStringLiteral("YS-01")}},
        {"handler",
         "",
         "",
         "王",
         nullptr,
         nullptr,
         {QStringLiteral("YS-03"), QStringLiteral("YS-02"), QStringLiteral("YS-01")}},
        {"handler nobody", "", "", "赵六", nullptr, nullptr, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestProgram::TypeInto(form->edtPlanNo, QString::fromUtf8(c.planNo));
        TestProgram::TypeInto(form->edtPlanName, QString::fromUtf8(c.planName));
        TestProgram::TypeInto(form->edtHandled, QString::fromUtf8(c.handled));
        TestProgram::Tick(form->cbDate, c.from != nullptr);
        EXPECT_EQ(form->dtpBegin->isEnabled(), c.from != nullptr);
        if (c.from) {
            TestProgram::PickDate(form->dtpBegin, QDate::fromString(QLatin1String(c.from), Qt::ISODate));
            TestProgram::PickDate(form->dtpEnd, QDate::fromString(QLatin1String(c.to), Qt::ISODate));
        }
        TestProgram::Press(form->btnSearchList);
        EXPECT_EQ(ColumnTexts(form->tlBudgetList, QStringLiteral("预算单号")), c.plans);
        // the material grid follows the first plan, and empties with the list
        EXPECT_EQ(form->tlMaterials->count() > 0, !c.plans.isEmpty());
    }
}

TEST_P(BudgetRealTest, ADoubleClickOpensThePlanInTheBudgetPlanModule)
{
    TMatBudgetRealForm *form = Open();
    ASSERT_NE(form, nullptr);
    TestProgram::Press(form->btnSearchList);
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->BudgetListView(), QStringLiteral("YS-01")));
    TestProgram::ProcessEvents();
    auto *planForm = qobject_cast<TBudgetPlanForm *>(app().TabForm(QStringLiteral("材料预算计划")));
    ASSERT_NE(planForm, nullptr);
    EXPECT_TRUE(planForm->isVisible());
    auto *man = qobject_cast<TBudgetPlanMan *>(planForm->DocManager());
    ASSERT_NE(man, nullptr);
    EXPECT_EQ(man->FocusedDocNo(), QStringLiteral("YS-01"));
}

TEST_P(BudgetRealTest, PrintsReadBackWithTheirFiguresAndRefusals)
{
    TMatBudgetRealForm *form = Open();
    ASSERT_NE(form, nullptr);
    // nothing searched yet: the plan's print is refused
    app().Messages().Clear();
    EXPECT_TRUE(app().Click(form, QStringLiteral("打印当前预算单")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("没有选中单据！")));

    TestProgram::Press(form->btnSearchList);
    ASSERT_TRUE(TestProgram::ClickRow(form->BudgetListView(), QStringLiteral("YS-01")));
    const PrintedPages plan = Print(form, QStringLiteral("打印当前预算单"));
    ASSERT_TRUE(plan.printed);
    EXPECT_TRUE(plan.templateFile.endsWith(QStringLiteral("预算实况预算单.xml"))) << plan.templateFile.toStdString();
    for (const char *text : {"YS-01", "YS-01预算", "GJ-001", "螺纹钢", "SN-001"})
        EXPECT_TRUE(plan.text.contains(QString::fromUtf8(text))) << text << "\n" << plan.text.toStdString();
    // the rebar's line whole: 计划数量 100, 调拨数量 20, 应采购数量 80, 计划采购数量 15, 入库数量 10, 未入库数量 5,
    // the prices and amounts formatted; and the plan's totals in its header
    EXPECT_TRUE(plan.text.contains(QRegularExpression(QStringLiteral(
        "GJ-001\\s+螺纹钢\\s+HRB400\\s+Φ12\\s+吨\\s+100\\s+20\\s+80\\s+15\\s+10\\s+5\\s+4,000\\.00\\s+3,757\\.20\\s+"
        "400,000\\.00\\s+37,572\\.00"))))
        << plan.text.toStdString();
    EXPECT_TRUE(plan.text.contains(QRegularExpression(QStringLiteral("实用总金额：\\s*81230\\.000"))))
        << "the plan's share: 37,572 × 100/120 + 62,400 × 200/250\n"
        << plan.text.toStdString();
    EXPECT_FALSE(plan.text.contains(QStringLiteral("GJ-002"))) << "not in YS-01";
    ExpectSentAsDeclared(13);

    // the list's print shows the filter as typed
    TestProgram::TypeInto(form->edtHandled, Seed::Employee);
    TestProgram::Tick(form->cbDate, true);
    TestProgram::PickDate(form->dtpBegin, QDate(2026, 2, 27));
    TestProgram::PickDate(form->dtpEnd, QDate(2026, 4, 29));
    TestProgram::Press(form->btnSearchList);
    ASSERT_EQ(form->tlBudgetList->count(), PurchaseQuerySeed::BudgetPlans.size());
    const PrintedPages list = Print(form, QStringLiteral("打印预算单列表"));
    ASSERT_TRUE(list.printed);
    EXPECT_TRUE(list.text.contains(QRegularExpression(QStringLiteral("经办人：\\s*") + Seed::Employee)))
        << list.text.toStdString();
    EXPECT_TRUE(list.text.contains(QRegularExpression(QStringLiteral("编制日期：\\s*2026-02-27\\s+至\\s+2026-04-29"))))
        << list.text.toStdString();
    EXPECT_TRUE(list.templateFile.endsWith(QStringLiteral("预算实况预算单列表.xml")));
    ExpectSentAsDeclared(14);
    for (const QString &p : PurchaseQuerySeed::BudgetPlans)
        EXPECT_TRUE(list.text.contains(p)) << p.toStdString();
    const std::optional<double> firstTotal = Figure(form->tlBudgetList, 0, QStringLiteral("计划总金额"));
    ASSERT_TRUE(firstTotal.has_value());
    EXPECT_TRUE(list.text.contains(QLocale(QLocale::English).toString(*firstTotal, 'f', 2))) << list.text.toStdString();

    TestProgram::Choose(form->pgcMain, 1);
    TestProgram::TypeInto(form->edtResType, QStringLiteral("钢"));
    TestProgram::Press(form->btnSearchAll);
    ASSERT_EQ(ColumnTexts(form->tlAllMaterials, QStringLiteral("材料编号")),
              (QStringList{Seed::Rebar, Seed::RoundBar}));
    const PrintedPages all = Print(form, QStringLiteral("打印全部预算明细"));
    ASSERT_TRUE(all.printed);
    EXPECT_TRUE(all.templateFile.endsWith(QStringLiteral("预算实况预算明细.xml")));
    for (const char *text : {"GJ-001", "GJ-002", "圆钢", "110", "120"})
        EXPECT_TRUE(all.text.contains(QString::fromUtf8(text))) << text << "\n" << all.text.toStdString();
    EXPECT_FALSE(all.text.contains(QStringLiteral("SN-001")));
    ExpectSentAsDeclared(15);

    // a plan none of whose materials the library still has: no lines to print
    const QString gone = QStringLiteral("YS-GONE");
    ASSERT_TRUE(
        app().Db().ExecSQL(QStringLiteral("INSERT INTO tbBudgetPlan (ID, PRONO, PLANNO, PLANNAME) VALUES (?,?,?,?)"),
                           {gone, Seed::ProNo, gone, QStringLiteral("空")}));
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbBudgetPlanDetail (ID, PLANNO, RESID, QUANTITY, PRICE) "
                                                  "VALUES (?,?,?,?,?)"),
                                   {QString(gone + QStringLiteral("1")), gone, PurchaseQuerySeed::RemovedResId, 1, 1}));
    TestProgram::Choose(form->pgcMain, 0);
    TestProgram::TypeInto(form->edtHandled, QString());
    TestProgram::Tick(form->cbDate, false);
    TestProgram::Press(form->btnSearchList);
    ASSERT_TRUE(TestProgram::ClickRow(form->BudgetListView(), gone));
    EXPECT_EQ(form->tlMaterials->count(), 0);
    app().Messages().Clear();
    EXPECT_TRUE(app().Click(form, QStringLiteral("打印当前预算单")));
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("没有单据明细不予打印!")));
}

// Each print's right: without it its command is disabled, the others stay usable.
TEST_P(BudgetRealTest, EachPrintFollowsItsRight)
{
    ASSERT_NE(Open(), nullptr);
    const struct {
        const char *right, *command;
    } rights[] = {{"2101", "打印当前预算单"}, {"2102", "打印预算单列表"}, {"2103", "打印全部预算明细"}};
    for (const auto &withheld : rights) {
        SCOPED_TRACE(withheld.right);
        QStringList codes = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        ASSERT_TRUE(codes.removeAll(QString::fromLatin1(withheld.right)) == 1) << "the rights editor lists it";
        app().SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
        auto *form = qobject_cast<TMatBudgetRealForm *>(app().TabForm(kTab));
        ASSERT_NE(form, nullptr);
        for (const auto &r : rights)
            EXPECT_EQ(app().FormCommand(form, QString::fromUtf8(r.command)),
                      r.right == withheld.right ? CommandState::Disabled : CommandState::Enabled)
                << r.command;
    }
}

// ---- 申请采购对比 ----

class RequisitionCompareTest : public BudgetRealTest {
protected:
    TPurRequisitionCompareForm *OpenCompare()
    {
        auto *form = app().OpenTab<TPurRequisitionCompareForm>(kCompareTab);
        EXPECT_NE(form, nullptr);
        return form;
    }
    void Choose(TPurRequisitionCompareForm *form, const QString &project)
    {
        app().AnswerProjectPicker(project);
        TestProgram::Press(form->btnProName);
        ASSERT_EQ(form->edtProName->text(), project);
    }
};

TEST_P(RequisitionCompareTest, EveryFigureEqualsTheStoredLinesAndShortfallsAreRed)
{
    TPurRequisitionCompareForm *form = OpenCompare();
    ASSERT_NE(form, nullptr);
    // the open project comes preset in a field only its picker fills (the user cannot empty it); nothing is listed
    // before 查询
    ASSERT_NE(app().Workspace().CurrentProject(), nullptr);
    EXPECT_EQ(form->edtProName->text(), app().Workspace().CurrentProject()->Name);
    EXPECT_EQ(form->ProNo(), app().Workspace().CurrentProject()->ProNo);
    EXPECT_TRUE(form->edtProName->isReadOnly());
    EXPECT_EQ(form->tlMatInfo->count(), 0);

    Choose(form, Seed::ProName);
    TestProgram::Press(form->btnSearch);
    TdxTreeList *grid = form->tlMatInfo;
    // the project's and its sub-project's requisitioned materials; the round bar was never requisitioned
    ASSERT_EQ(ColumnTexts(grid, QStringLiteral("材料编号")), (QStringList{Seed::Rebar, Seed::Cement}));
    for (const QString &resNo : {Seed::Rebar, Seed::Cement}) {
        SCOPED_TRACE(resNo.toStdString());
        const int row = RowOf(grid, QStringLiteral("材料编号"), resNo);
        const TSum tender = Independent(TSumKind::Tender, resNo);
        const TSum budget = Independent(TSumKind::Budget, resNo);
        const TSum req = Independent(TSumKind::Requisition, resNo);
        const TSum in = Independent(TSumKind::TransferIn, resNo);
        const TSum planned = Independent(TSumKind::PurchasePlan, resNo);
        const TSum received = Independent(TSumKind::Received, resNo);
        const auto sum = [](const TSum &s, double v) { return s.Any ? std::optional<double>(v) : std::nullopt; };
        ExpectFigure(grid, row, QStringLiteral("标书数量"), sum(tender, tender.Qty), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("预算数量"), sum(budget, budget.Qty), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("预算金额"), sum(budget, budget.Amount), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("申请数量"), sum(req, req.Qty), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("调入数量"), sum(in, in.Qty), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("调入金额"), sum(in, in.Amount), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("采购数量"), sum(planned, planned.Qty), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("采购金额"), sum(planned, planned.Amount), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("入库数量"), sum(received, received.Qty), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("入库金额"), sum(received, received.Amount), 1e-3);
        ExpectFigure(grid, row, QStringLiteral("投标比申请"), tender.Qty - req.Qty, 1e-3);
        ExpectFigure(grid, row, QStringLiteral("预算比申请"), budget.Qty - req.Qty, 1e-3);
        ExpectFigure(grid, row, QStringLiteral("申请比采购"), req.Qty - planned.Qty, 1e-3);
        ExpectFigure(grid, row, QStringLiteral("申请比入库"), req.Qty - received.Qty, 1e-3);
        ExpectFigure(grid, row, QStringLiteral("采购比入库"), planned.Qty - received.Qty, 1e-3);
        // the returned rebar is netted, the pending transfer ignored
        if (resNo == Seed::Rebar) {
            EXPECT_EQ(TestProgram::Cell(grid, row, QStringLiteral("入库数量")), QStringLiteral("10.000"));
            EXPECT_EQ(TestProgram::Cell(grid, row, QStringLiteral("调入数量")), QStringLiteral("30.000"));
        }
    }
    // hidden columns stay hidden
    for (const char *hidden : {"状态", "预算金额", "调入金额", "采购金额", "入库金额"})
        EXPECT_FALSE(grid->column(TestProgram::Column(grid, QString::fromUtf8(hidden)))->isVisible()) << hidden;
    // a negative difference in red in the four shortfall columns ("投标比申请" is never red)
    const int cement = RowOf(grid, QStringLiteral("材料编号"), Seed::Cement);
    for (const char *caption : {"投标比申请", "预算比申请", "申请比采购", "申请比入库", "采购比入库"}) {
        const int column = TestProgram::Column(grid, QString::fromUtf8(caption));
        for (int row = 0; row < grid->count(); ++row) {
            platform::TdxCellStyle style;
            grid->OnCustomDrawCell(grid, grid->item(row), column, style);
            const bool red = style.textColor == QColor(Qt::red);
            const bool negative = grid->item(row)->number(column, 0) < 0;
            EXPECT_EQ(red, negative && QLatin1String(caption) != QLatin1String("投标比申请"))
                << caption << " row " << row;
        }
    }
    // the cement: requisitioned 130, planned 190: 申请比采购 -60
    EXPECT_EQ(TestProgram::Cell(grid, cement, QStringLiteral("申请比采购")), QStringLiteral("-60.000"));
    // with SENVARA_PRINT_SHOTS=<folder> the window is kept there as a picture to be looked at
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty()) {
        form->resize(1366, 600);
        form->grab().save(QDir(folder).filePath(QStringLiteral("申请采购对比.png")));
    }
}

TEST_P(RequisitionCompareTest, MaterialCriteriaMatchExactly)
{
    TPurRequisitionCompareForm *form = OpenCompare();
    ASSERT_NE(form, nullptr);
    Choose(form, Seed::ProName);
    const struct {
        const char *name;
        const char *resNo, *resName, *resType;
        QStringList rows;
    } cases[] = {
        {"nothing", "", "", "", {Seed::Rebar, Seed::Cement}},
        {"the whole name", "", "螺纹钢", "", {Seed::Rebar}},
        {"the beginning of a name finds nothing", "", "螺纹", "", {}},
        {"number", "SN-001", "", "", {Seed::Cement}},
        {"number, blanks around", " SN-001 ", "", "", {Seed::Cement}},
        {"part of a number", "SN", "", "", {}},
        {"category", "", "", "钢材", {Seed::Rebar}},
        {"a wildcard is a character", "", "%", "", {}},
        {"all three", "GJ-001", "螺纹钢", "钢材", {Seed::Rebar}},
        {"all three, one wrong", "GJ-001", "螺纹钢", "水泥", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestProgram::TypeInto(form->edtResNo, QString::fromUtf8(c.resNo));
        TestProgram::TypeInto(form->edtResName, QString::fromUtf8(c.resName));
        TestProgram::TypeInto(form->edtResType, QString::fromUtf8(c.resType));
        TestProgram::Press(form->btnSearch);
        EXPECT_EQ(ColumnTexts(form->tlMatInfo, QStringLiteral("材料编号")), c.rows);
    }
}

// A program whose user never opened a transfer, an issue or a contract has none of their tables yet: the queries make
// them and show empty grids, never a database error.
class FreshProgramQueries : public ProgramFixture {};

TEST_P(FreshProgramQueries, RunBeforeAnyDocumentTableExists)
{
    auto *form = app().OpenTab<TMatBudgetRealForm>(kTab);
    ASSERT_NE(form, nullptr);
    app().Messages().Clear();
    TestProgram::Press(form->btnSearchList);
    TestProgram::Choose(form->pgcMain, 1);
    TestProgram::Press(form->btnSearchAll);
    EXPECT_EQ(form->tlBudgetList->count(), 0);
    EXPECT_EQ(form->tlAllMaterials->count(), 0);
    auto *compare = app().OpenTab<TPurRequisitionCompareForm>(kCompareTab);
    ASSERT_NE(compare, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    TestProgram::Press(compare->btnProName);
    TestProgram::Press(compare->btnSearch);
    EXPECT_EQ(compare->tlMatInfo->count(), 0);
    EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Backends, FreshProgramQueries, AllBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, BudgetRealTest, AllBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, RequisitionCompareTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
