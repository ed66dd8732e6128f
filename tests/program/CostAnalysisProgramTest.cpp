// The per-material cost analysis "材料成本分析明细", reached from the main window (成本分析汇总 → 明细分析) and run
// on stored documents of 一号楼, its sub-project 一号楼地下室 and 二号楼: the project picked, 查询, a comparison
// box with its difference and red cells, the filter that reloads and keeps the materials that differ, a pie chart
// of the rows shown, the double-click that lists in "单据明细查询" the document lines behind a material or behind one
// of its figures, and a user who may not see the sub-project getting none of its figures. Every figure expected is
// worked out here from the documents stored.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "DB/Engine/IoTable.h"
#include "QueryFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/QueryTables.h"
#include "reports/queries/RecDetailQueryForm.h"
#include "settlement/CostAnalysisMatDetailForm.h"
#include "settlement/SettlementQuery.h"
#include "shell/DocumentMan.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "support/ProgramFixture.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPieSeries>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::settlement;
using platform::TdxTreeList;
using platform::TdxTreeListNode;
using Seed = TestProgram::Seed;

const QString kTab = QStringLiteral("材料成本分析明细");
const QString kQueryTab = QStringLiteral("单据明细查询");
const QString kSubProNo = QStringLiteral("XM-01-1");

// One stored document of one line: kind (tables), project, material, quantity, price.
struct Line {
    const char *header, *lines, *number, *date, *kindColumn;
    int kind;
    QString proNo, resNo;
    double qty, price;
};

bool Store(TestProgram &app, int n, const Line &l)
{
    const QString number = QStringLiteral("CB-%1").arg(n);
    QString names = QStringLiteral("ID,PRONO,%1,%2").arg(QLatin1String(l.number), QLatin1String(l.date));
    QVariantList params{db::NewObjectID(), l.proNo, number,
                        db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 3, 10), QTime(9, 0)))};
    if (l.kindColumn) {
        names += QLatin1Char(',') + QLatin1String(l.kindColumn);
        params << l.kind;
    }
    const auto marks = [](int n) {
        QStringList m;
        for (int i = 0; i < n; ++i)
            m << QStringLiteral("?");
        return m.join(QLatin1Char(','));
    };
    const bool priced = QLatin1String(l.lines) != QLatin1String("tbPurchaseRequisitionDetail");
    QString lineNames = QStringLiteral("ID,%1,RESID,QUANTITY").arg(QLatin1String(l.number));
    QVariantList lineParams{db::NewObjectID(), number, app.MaterialId(l.resNo), l.qty};
    if (priced) {
        lineNames += QStringLiteral(",PRICE");
        lineParams << l.price;
    }
    try {
        return app.Db().ExecSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(QLatin1String(l.header), names, marks(int(params.size()))),
                                params) &&
               app.Db().ExecSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(QLatin1String(l.lines), lineNames, marks(int(lineParams.size()))),
                                lineParams);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
        return false;
    }
}

// 一号楼: rebar budgeted 100 @ 4000 and requisitioned 120, received 50 @ 4000 and issued 20; cement budgeted and
// received alike (10 @ 450); its sub-project received 30 rebar @ 4100; 二号楼 received 999 rebar, which never
// counts.
bool StoreDocuments(TestProgram &app)
{
    // the purchasing tables, made as the program makes them before an analysis; the stock-in and issue tables as
    // their modules make them (the analysis itself reads a stock table not made yet as empty)
    purchase::EnsureQueryTables(&app.Workspace());
    {
        using db::TIoTable;
        db::TIntfDbOp *db = &app.Db();
        const QString none = QStringLiteral("1=0");
        if (!(TIoTable::Create<stockin::TInLibTable>(db)->Open(none) &&
              TIoTable::Create<stockin::TInLibDetailTable>(db)->Open(none) &&
              TIoTable::Create<out::TOutLibTable>(db)->Open(none) &&
              TIoTable::Create<out::TOutLibDetailTable>(db)->Open(none)))
            return false;
    }
    const QString parentId =
        app.Value(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {Seed::ProNo}).toString().trimmed();
    if (!app.Db().ExecSQL(
            QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS) VALUES (?,?,?,?,?)"),
            {db::NewObjectID(), kSubProNo, QStringLiteral("一号楼地下室"), parentId, QString()}))
        return false;
    const QString a = Seed::ProNo, rebar = Seed::Rebar, cement = Seed::Cement;
    const QList<Line> lines = {
        {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "OPERATORDATE", nullptr, 0, a, rebar, 100, 4000},
        {"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "EDITDATE", nullptr, 0, a, rebar, 120, 0},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 1, a, rebar, 50, 4000},
        {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", "KIND", 1, a, rebar, 20, 4000},
        {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "OPERATORDATE", nullptr, 0, a, cement, 10, 450},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 1, a, cement, 10, 450},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 1, kSubProNo, rebar, 30, 4100},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", "KIND", 1, Seed::OtherProNo, rebar, 999, 1},
    };
    int n = 0;
    for (const Line &l : lines)
        if (!Store(app, ++n, l))
            return false;
    return true;
}

class CostAnalysisProgramTest : public SeededProgramFixture {
protected:
    CostAnalysisProgramTest() : SeededProgramFixture(StoreDocuments) {}
    // The tab opened from the main window, 一号楼 picked and 查询 pressed.
    TCostAnalysisMatDetailForm *OpenAndSearch()
    {
        auto *form = app().OpenTab<TCostAnalysisMatDetailForm>(kTab);
        if (!form)
            return nullptr;
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(form->btnGetProject);
        EXPECT_EQ(form->edtProName->text(), Seed::ProName);
        app().Messages().Clear();
        TestProgram::Press(form->btnSearch);
        EXPECT_TRUE(app().MessageTexts().isEmpty()) << app().MessageTexts().join('\n').toStdString();
        return form;
    }
};

TEST_P(CostAnalysisProgramTest, PickSearchCompareAndDrillDown)
{
    auto *form = app().OpenTab<TCostAnalysisMatDetailForm>(kTab);
    ASSERT_NE(form, nullptr);
    // opened from the main window with 一号楼 open: on that project, searched at once
    EXPECT_EQ(form->edtProName->text(), Seed::ProName);
    EXPECT_EQ(form->ProjectNo(), Seed::ProNo);
    EXPECT_EQ(ColumnTexts(form->tlMatInfo, cmResNo), (QStringList{Seed::Rebar, Seed::Cement}));
    // the name typed over: no project; the message, nothing read (the rows shown stay)
    TestProgram::TypeInto(form->edtProName, QStringLiteral("一号"));
    app().Messages().Clear();
    TestProgram::Press(form->btnSearch);
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("请选择项目！")));
    EXPECT_EQ(form->tlMatInfo->count(), 2);

    form = OpenAndSearch();
    ASSERT_NE(form, nullptr);
    TdxTreeList *grid = form->tlMatInfo;
    ASSERT_EQ(ColumnTexts(grid, cmResNo), (QStringList{Seed::Rebar, Seed::Cement}));
    // the rebar of 一号楼 and its sub-project; 二号楼's 999 never
    EXPECT_EQ(grid->item(0)->text(cmBudgetQty), QStringLiteral("100.000"));
    EXPECT_EQ(grid->item(0)->text(cmReqQty), QStringLiteral("120.000"));
    EXPECT_EQ(grid->item(0)->text(cmInLibQty), QStringLiteral("80.000"));
    EXPECT_EQ(grid->item(0)->text(cmInLibTotal), QStringLiteral("323000.000"));
    EXPECT_EQ(grid->item(0)->text(cmOutLibQty), QStringLiteral("20.000"));
    // received 80 of a budget of 100
    EXPECT_EQ(grid->item(0)->text(cmQtyPercent), QStringLiteral("80.000"));
    EXPECT_EQ(grid->footerText(cmInLibQty), QStringLiteral("90.000"));

    // 申请比预算: 100 - 120 = -20.000, the material's cells turn red, the compared ones too
    QCheckBox *reqBudget = form->CompareBoxes[0];
    ASSERT_EQ(reqBudget->text(), QStringLiteral("申请比预算"));
    TestProgram::Press(reqBudget);
    EXPECT_EQ(grid->item(0)->text(cmCompareQty), QStringLiteral("-20.000"));
    EXPECT_EQ(grid->item(1)->text(cmCompareQty), QStringLiteral("10.000"));
    platform::TdxCellStyle style;
    grid->OnCustomDrawCell(grid, grid->item(0), cmName, style);
    EXPECT_EQ(style.background, QColor(255, 0, 0));
    style = {};
    grid->OnCustomDrawCell(grid, grid->item(1), cmReqQty, style);
    EXPECT_EQ(style.background, QColor(255, 0, 0));
    style = {};
    grid->OnCustomDrawCell(grid, grid->item(1), cmName, style);
    EXPECT_NE(style.background, QColor(255, 0, 0));
    // with SENVARA_PRINT_SHOTS=<folder> the window is kept there as a picture to be looked at
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty()) {
        form->resize(1366, 600);
        form->grab().save(QDir(folder).filePath(QStringLiteral("材料成本分析明细.png")));
    }
    // unticked: both contrast columns empty
    TestProgram::Press(reqBudget);
    EXPECT_TRUE(grid->item(0)->text(cmCompareQty).isEmpty());

    // filtered 入库比预算: the search runs again and keeps the materials whose stock-in differs from the budget
    TestProgram::Press(form->ckbFilter);
    TestProgram::Press(form->CompareBoxes[3]);
    ASSERT_EQ(ColumnTexts(grid, cmResNo), QStringList{Seed::Rebar});
    EXPECT_EQ(grid->item(0)->text(cmSeq), QStringLiteral("1"));
    EXPECT_EQ(grid->item(0)->text(cmCompareQty), QStringLiteral("20.000"));

    // the budget quantity pie shows the rows left
    TestProgram::Choose(form->pgcClient, 1);
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty())
        form->grab().save(QDir(folder).filePath(QStringLiteral("材料成本分析明细-饼图.png")));
    auto *series = qobject_cast<QPieSeries *>(form->Charts[0]->chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 1);
    EXPECT_TRUE(series->slices()[0]->label().startsWith(QStringLiteral("螺纹钢-")));
    EXPECT_DOUBLE_EQ(series->slices()[0]->value(), 100);

    // a double-click on the material lists every document line of it in "单据明细查询", 二号楼's left out
    TestProgram::Choose(form->pgcClient, 0);
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->View(), Seed::Rebar));
    auto *query = qobject_cast<queries::TRecDetailQueryForm *>(app().TabForm(kQueryTab));
    ASSERT_NE(query, nullptr);
    ASSERT_TRUE(query->isVisible());
    QStringList kinds = ColumnTexts(query->tlMatInfo, queries::rcRecType);
    kinds.sort();
    QStringList expected{"材料入库", "材料入库", "采购申请", "预算计划", "领料出库"};
    expected.sort();
    EXPECT_EQ(kinds, expected);
    EXPECT_FALSE(ColumnTexts(query->tlMatInfo, queries::rcProName).contains(QStringLiteral("二号楼")));
    EXPECT_EQ(query->tlMatInfo->footerText(queries::rcTotal),
              QStringLiteral("803000.000")); // 400000 + 0 + 200000 + 80000 + 123000

    // on a figure: the lines that figure counts, whose sums are the cell's
    struct Cell {
        int column, qty, amount;
        QStringList kinds;
    };
    for (const Cell &c : {Cell{cmInLibQty, cmInLibQty, cmInLibTotal, {"材料入库", "材料入库"}},
                          Cell{cmOutLibTotal, cmOutLibQty, cmOutLibTotal, {"领料出库"}},
                          Cell{cmBudgetQty, cmBudgetQty, cmBudgetTotal, {"预算计划"}}}) {
        form = app().OpenTab<TCostAnalysisMatDetailForm>(kTab);
        ASSERT_NE(form, nullptr);
        TdxTreeListNode *rebar = grid->item(0);
        ASSERT_EQ(rebar->text(cmResNo), Seed::Rebar);
        const QString qty = rebar->text(c.qty), amount = rebar->text(c.amount);
        ASSERT_TRUE(TestProgram::DoubleClickCell(form->View(), rebar, c.column));
        ASSERT_EQ(app().TabForm(kQueryTab), query);
        EXPECT_EQ(ColumnTexts(query->tlMatInfo, queries::rcRecType), c.kinds) << c.column;
        EXPECT_EQ(query->tlMatInfo->footerText(queries::rcQty), qty) << c.column;
        EXPECT_EQ(query->tlMatInfo->footerText(queries::rcTotal), amount) << c.column;
    }

    // the project's name typed over: no project, no drill-down
    TestProgram::TypeInto(form->edtProName, QStringLiteral("一号"));
    app().Messages().Clear();
    TestProgram::DoubleClickRow(form->View(), Seed::Rebar);
    EXPECT_TRUE(app().MessageTexts().contains(QStringLiteral("选择项目才能查看明细！")));
}

// The grid's columns as the bands run: the comparison and reconciliation differences in the material's band beside
// the material's cells, the band fixed at the left, 期初登记 between 采购合同 and 入库; so they stay after a search
// refilled the grid, and the cells keep their figures.
TEST_P(CostAnalysisProgramTest, TheDifferencesStandInTheMaterialsBandAndTheOpeningAfterTheContract)
{
    auto *form = OpenAndSearch();
    ASSERT_NE(form, nullptr);
    TdxTreeList *grid = form->tlMatInfo;
    ASSERT_GE(grid->count(), 1);
    const auto shown = [&] {
        QStringList out;
        QHeaderView *header = form->View()->header();
        for (int v = 0; v < header->count(); ++v) {
            const int column = header->logicalIndex(v);
            if (header->isSectionHidden(column))
                continue;
            out << grid->column(column)->band()->caption() + QLatin1Char('/') + grid->column(column)->caption();
        }
        return out;
    };
    const QStringList expectedStart{"材料基本信息/序号",
                                    "材料基本信息/材料编号",
                                    "材料基本信息/材料名称",
                                    "材料基本信息/规格",
                                    "材料基本信息/单位",
                                    "材料基本信息/材料类别",
                                    "材料基本信息/平均价",
                                    "材料基本信息/对比数量差",
                                    "材料基本信息/对比金额差",
                                    "材料基本信息/数量对账差",
                                    "材料基本信息/金额对账差",
                                    "预算/数量",
                                    "预算/总金额",
                                    "申请采购/数量",
                                    "采购计划/数量",
                                    "采购计划/总金额",
                                    "采购合同/数量",
                                    "采购合同/金额",
                                    "期初登记/数量",
                                    "期初登记/总金额",
                                    "入库/数量"};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QStringList columns = shown();
        EXPECT_EQ(columns.mid(0, expectedStart.size()), expectedStart);
        EXPECT_EQ(columns.size(), cmColumnCount);
        EXPECT_TRUE(grid->band(0)->isFixed());
        TestProgram::Press(form->btnSearch);
    }
    // the cells under their captions: the rebar's stock-in and its reconciliation difference where they were
    EXPECT_EQ(grid->item(0)->text(cmInLibQty), QStringLiteral("80.000"));
    EXPECT_EQ(TestProgram::Cell(grid, 0, QStringLiteral("材料编号")), Seed::Rebar);

    // scrolled to the far right, the material's number and name are still in sight at the left edge
    QTreeView *rows = form->View()->treeView();
    QScrollBar *sideways = rows->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    TestProgram::ProcessEvents();
    if (const QString folder = qEnvironmentVariable("SENVARA_GRID_SHOTS"); !folder.isEmpty())
        form->grab().save(folder + QStringLiteral("/cost-fixed-band.png"));
    auto *fixed = rows->findChild<QTreeView *>(QStringLiteral("tvFixedColumns"));
    ASSERT_NE(fixed, nullptr);
    ASSERT_TRUE(fixed->isVisible());
    for (const int column : {int(cmResNo), int(cmName)}) {
        SCOPED_TRACE(column);
        const QModelIndex cell = rows->model()->index(0, column);
        EXPECT_LT(rows->visualRect(cell).right(), 0); // the main view's own cell went out to the left
        const QRect seen = fixed->visualRect(cell);
        EXPECT_TRUE(fixed->viewport()->rect().contains(seen.center()));
        EXPECT_TRUE(rows->viewport()->rect().contains(
            rows->viewport()->mapFromGlobal(fixed->viewport()->mapToGlobal(seen.center()))));
        EXPECT_EQ(cell.data().toString(), grid->item(0)->text(column));
    }
}

TEST_P(CostAnalysisProgramTest, AUserWhoMayNotSeeASubProjectGetsNoneOfItsFigures)
{
    // 李四 holds the cost analysis but not "1695"; the sub-project becomes 张三's once 一号楼 is picked
    app().AddUser(QStringLiteral("lisi"), QStringLiteral("李四"), QStringLiteral("140;141;"));
    ASSERT_TRUE(app().LogInAs(QStringLiteral("lisi")));
    auto *form = OpenAndSearch();
    ASSERT_NE(form, nullptr);
    TdxTreeList *grid = form->tlMatInfo;
    EXPECT_EQ(grid->item(0)->text(cmInLibQty), QStringLiteral("80.000"));
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                   {QStringLiteral("张三;"), kSubProNo}));
    TestProgram::Press(form->btnSearch);
    ASSERT_EQ(ColumnTexts(grid, cmResNo), (QStringList{Seed::Rebar, Seed::Cement}));
    EXPECT_EQ(grid->item(0)->text(cmInLibQty), QStringLiteral("50.000"));
    // nor does the drill-down show its lines
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->View(), Seed::Rebar));
    auto *query = qobject_cast<queries::TRecDetailQueryForm *>(app().TabForm(kQueryTab));
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(ColumnTexts(query->tlMatInfo, queries::rcProName).contains(QStringLiteral("一号楼地下室")));
    EXPECT_EQ(query->tlMatInfo->count(), 4);
}

TEST_P(CostAnalysisProgramTest, TheCategoryTreeAndADrillDownRecordNarrowTheRows)
{
    auto *form = OpenAndSearch();
    ASSERT_NE(form, nullptr);
    // the category box's tree: the master data's categories; a click puts the name into the box
    TestProgram::Press(form->btnResType);
    ASSERT_TRUE(form->popResType->isVisible());
    auto *tree = form->popResType->findChild<platform::TdxTreeListView *>();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(tree, QStringLiteral("水泥")));
    EXPECT_EQ(form->edtResType->text(), QStringLiteral("水泥"));
    EXPECT_FALSE(form->popResType->isVisible());
    const int categories = form->tlResIndex->totalCount();
    TestProgram::Press(form->btnResType); // filled once
    EXPECT_EQ(form->tlResIndex->totalCount(), categories);
    form->popResType->hide();
    TestProgram::Press(form->btnSearch);
    EXPECT_EQ(ColumnTexts(form->tlMatInfo, cmResNo), QStringList{Seed::Cement});

    // another form hands a record through the workspace: the project and the material name are taken, the
    // category cleared, and the tab searches at once; the period ticked on this tab stays
    TSearchRec record;
    record.ProjectNo = kSubProNo;
    record.ProjectID =
        app().Value(QStringLiteral("SELECT ID FROM tbProjectInfo WHERE PRONO=?"), {kSubProNo}).toString().trimmed();
    record.ProjectName = QStringLiteral("一号楼地下室");
    record.MaterialName = QStringLiteral("螺纹");
    app().Workspace().OpenCostDetailTab(record.ToShell());
    EXPECT_EQ(form->edtProName->text(), QStringLiteral("一号楼地下室"));
    EXPECT_TRUE(form->edtResType->text().isEmpty());
    EXPECT_EQ(form->ProjectNo(), kSubProNo);
    ASSERT_EQ(ColumnTexts(form->tlMatInfo, cmResNo), QStringList{Seed::Rebar});
    // the sub-project alone roots the tree: its own 30
    EXPECT_EQ(form->tlMatInfo->item(0)->text(cmInLibQty), QStringLiteral("30.000"));
}

TEST_P(CostAnalysisProgramTest, AnAmountComparisonTickedAfterwardsFiltersTheRowsLeft)
{
    auto *form = OpenAndSearch();
    ASSERT_NE(form, nullptr);
    TdxTreeList *grid = form->tlMatInfo;
    const QList<TCostComparison> &boxes = CostComparisons();
    const auto box = [&](const char *name) {
        for (int i = 0; i < boxes.size(); ++i)
            if (QLatin1String(boxes[i].name) == QLatin1String(name))
                return form->CompareBoxes[i];
        ADD_FAILURE() << name;
        return form->CompareBoxes[0];
    };
    // filtered 申请比预算 reloads: both materials' requisitions differ from their budgets (120 of 100, none of 10)
    TestProgram::Press(form->ckbFilter);
    TestProgram::Press(box("ckbQtyReqBudget"));
    ASSERT_EQ(ColumnTexts(grid, cmResNo), (QStringList{Seed::Rebar, Seed::Cement}));
    // 入库比预算 of amounts then filters the rows left: the cement's stock-in amount is its budget's (4500)
    TestProgram::Press(box("ckbJEInBudget"));
    ASSERT_EQ(ColumnTexts(grid, cmResNo), QStringList{Seed::Rebar});
    EXPECT_EQ(grid->item(0)->text(cmSeq), QStringLiteral("1"));
    EXPECT_EQ(grid->item(0)->text(cmCompareTotal), QStringLiteral("77000.000")); // 400000 - 323000
    // the quantity difference written before stays
    EXPECT_EQ(grid->item(0)->text(cmCompareQty), QStringLiteral("-20.000"));
    // without reloading: 出库比预算 of amounts would keep the cement (4500 budgeted, none issued), yet it does not
    // come back
    TestProgram::Press(box("ckbJEOutBudget"));
    ASSERT_EQ(ColumnTexts(grid, cmResNo), QStringList{Seed::Rebar});
    EXPECT_EQ(grid->item(0)->text(cmCompareTotal), QStringLiteral("320000.000")); // 400000 - 80000
}

INSTANTIATE_TEST_SUITE_P(Backends, CostAnalysisProgramTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
