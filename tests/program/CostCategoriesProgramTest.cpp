// "材料大类成本分析" reached from the main window (成本分析汇总 -> 大类分析) over the purchasing seed
// (PurchaseQuerySeed.h) with the rebar filed under a category 钢筋 below 钢材: the project picked, the level chosen,
// 查询, the amounts of each category read from the grid, the footers, a period, a sub-project the user may not see, the
// pie charts, the export and the drill-down to the per-material analysis of a category. The amounts expected are worked
// out from the seed's documents by hand.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "PurchaseQuerySeed.h"
#include "QueryFixture.h"
#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "settlement/CostAnalysisMatDetailForm.h"
#include "settlement/CostAnalysisMatTypeForm.h"
#include "settlement/CostCategories.h"
#include "settlement/CostPieChart.h"
#include "shell/DocumentMan.h"
#include "support/ProgramFixtureExtras.h"
#include "support/SheetTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>

namespace testenv {
namespace {

using namespace senvara;
using namespace senvara::settlement;
using platform::TdxTreeList;
using Seed = TestProgram::Seed;

const QString kTab = QStringLiteral("材料大类成本分析");
const QString kDetailTab = QStringLiteral("材料成本分析明细");
const QString kSteel = QStringLiteral("钢材");
const QString kRebarNode = QStringLiteral("钢筋");
const QString kCement = QStringLiteral("水泥");

class CostCategoriesProgram : public SeededProgramFixture {
protected:
    CostCategoriesProgram() : SeededProgramFixture(SeedPurchaseQueries) {}
    void SetUp() override
    {
        SeededProgramFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // 钢筋 below 钢材, the rebar filed under it
        const QString steel =
            app().Value(QStringLiteral("SELECT ID FROM tbResIndex WHERE NODENAME=?"), {kSteel}).toString().trimmed();
        ASSERT_FALSE(steel.isEmpty());
        const QString rebarNode = db::NewObjectID();
        ASSERT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbResIndex (ID,PARENTID,NODEID,NODENAME,SEQ) VALUES (?,?,?,?,?)"),
            {rebarNode, steel, QStringLiteral("000101"), kRebarNode, 5}));
        ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbResource SET RESINDEXID=? WHERE ID=?"),
                                       {rebarNode, app().MaterialId(Seed::Rebar)}));
    }

    TCostAnalysisMatTypeForm *Open()
    {
        // 成本分析汇总 -> 大类分析
        if (!app().RunMain(QStringLiteral("btnMatTypeCost2"))) {
            ADD_FAILURE() << "大类分析 did not run";
            return nullptr;
        }
        auto *form = qobject_cast<TCostAnalysisMatTypeForm *>(app().TabForm(kTab));
        EXPECT_NE(form, nullptr);
        return form;
    }

    // 查询 with the level's choice; the messages it gave.
    QStringList Search(TCostAnalysisMatTypeForm *form, const QString &level)
    {
        const int said = app().MessageTexts().size();
        TestProgram::Choose(form->cbLevel, level);
        EXPECT_TRUE(app().Click(form, QStringLiteral("查询")));
        return app().MessageTexts().mid(said);
    }

    // The categories shown, in their order.
    static QStringList Captions(TdxTreeList *grid) { return ColumnTexts(grid, ccName); }
    // The cell of a category's row under that column.
    static QString Cell(TdxTreeList *grid, const QString &category, const char *column)
    {
        const int row = RowWithText(grid, QStringLiteral("材料类别"), category);
        return row < 0 ? QStringLiteral("<no row>") : TestProgram::Cell(grid, row, QString::fromUtf8(column));
    }
};

TEST_P(CostCategoriesProgram, CategoriesOfThePickedProjectByLevel)
{
    TCostAnalysisMatTypeForm *form = Open();
    ASSERT_NE(form, nullptr);
    TdxTreeList *grid = form->tlMatType;

    // opened with 一号楼 open in the workspace: on that project, searched at once (no level: the leaves)
    EXPECT_EQ(form->edtProName->text(), Seed::ProName);
    EXPECT_EQ(Captions(grid), (QStringList{kRebarNode, kCement}));
    // the name typed over: no project any more; 查询 asks for one
    TestProgram::TypeInto(form->edtProName, QStringLiteral("一号"));
    EXPECT_TRUE(form->ProjectNo().isEmpty());
    EXPECT_EQ(Search(form, QStringLiteral("一级")), QStringList{QStringLiteral("请选择项目，再进行查询")});

    AnswerProjectPicker(app(), Seed::ProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnGetProject")));
    ASSERT_EQ(form->edtProName->text(), Seed::ProName);
    ASSERT_EQ(form->ProjectNo(), Seed::ProNo);

    // 一级: the top categories, each with every material below it, of 一号楼 and 一号楼地下室 (二号楼 never counts)
    EXPECT_TRUE(Search(form, QStringLiteral("一级")).isEmpty());
    ASSERT_EQ(Captions(grid), (QStringList{kSteel, kCement}));
    EXPECT_EQ(TestProgram::Cell(grid, 0, QStringLiteral("序号")), QStringLiteral("1"));
    struct Expected {
        QString category;
        const char *column;
        const char *text;
    };
    // 钢材: budgets 100 @ 4000 + 20 @ 4100; plan 15 @ 4000; contract 14 @ 3950; stock-in 12 @ 3980; issue 3 @ 4000.
    // 水泥: budgets 200 @ 450 + 50 @ 440 (the sub-project's); plans 150 @ 450 + 40 @ 445; contract 100 @ 450;
    // stock-in 100 @ 450 + 60 @ 440; returned 20 @ 450; issued 250 @ 450, 4 @ 450 back to the store
    const QList<Expected> all = {
        {kSteel, "预算金额", "482000.000"},      {kSteel, "采购计划金额", "60000.000"},
        {kSteel, "采购合同金额", "55300.000"},   {kSteel, "入库金额", "47760.000"},
        {kSteel, "出库金额", "12000.000"},       {kCement, "预算金额", "112000.000"},
        {kCement, "采购计划金额", "85300.000"},  {kCement, "采购合同金额", "45000.000"},
        {kCement, "入库金额", "71400.000"},      {kCement, "退货金额", "9000.000"},
        {kCement, "出库金额", "112500.000"},     {kCement, "返料金额", "1800.000"},
        {kCement, "实际使用金额", "110700.000"},
    };
    for (const Expected &e : all)
        EXPECT_EQ(Cell(grid, e.category, e.column), QString::fromUtf8(e.text)) << e.category.toStdString() << e.column;
    // footers: every amount column's sum
    EXPECT_EQ(grid->footerText(AmountColumn(caBudget)), QStringLiteral("594000.000"));
    EXPECT_EQ(grid->footerText(AmountColumn(caPlan)), QStringLiteral("145300.000"));
    bool exists = true;
    grid->OnIsExistFooterCell(grid, ccName, exists);
    EXPECT_FALSE(exists);

    // 二级: 钢筋 alone (水泥 has no sub-category); no level: the leaves
    EXPECT_TRUE(Search(form, QStringLiteral("二级")).isEmpty());
    ASSERT_EQ(Captions(grid), QStringList{kRebarNode});
    EXPECT_EQ(Cell(grid, kRebarNode, "预算金额"), QStringLiteral("482000.000"));
    EXPECT_TRUE(Search(form, QString()).isEmpty());
    EXPECT_EQ(Captions(grid), (QStringList{kRebarNode, kCement}));

    // a period, whole days: March 2026 keeps the documents of its last second and leaves out 一号楼地下室's budget of
    // 2 April
    TestProgram::Tick(form->ckbDate, true);
    TestProgram::PickDate(form->dtpBeginDate, QDate(2026, 3, 1));
    TestProgram::PickDate(form->dtpEndDate, QDate(2026, 3, 31));
    EXPECT_TRUE(Search(form, QStringLiteral("一级")).isEmpty());
    EXPECT_EQ(Cell(grid, kCement, "预算金额"), QStringLiteral("90000.000"));
    EXPECT_EQ(Cell(grid, kCement, "采购计划金额"), QStringLiteral("85300.000"));
    EXPECT_EQ(Cell(grid, kSteel, "预算金额"), QStringLiteral("482000.000"));
    TestProgram::Tick(form->ckbDate, false);

    // a category typed: only the materials filed under a node of that name, rolled up to 钢材 all the same
    TestProgram::TypeInto(form->edtResType, kRebarNode);
    EXPECT_TRUE(Search(form, QStringLiteral("一级")).isEmpty());
    EXPECT_EQ(Captions(grid), QStringList{kSteel});
    // or picked from the category popup: a click on its node puts the name into the box
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnResType")));
    ASSERT_TRUE(form->pnlResIndex->isVisible());
    const int cementRow = RowWithText(form->tlResIndex, QStringLiteral("材料类别"), kCement);
    ASSERT_GE(cementRow, 0);
    ASSERT_TRUE(ClickRow(app(), form->tlResIndex, cementRow));
    EXPECT_EQ(form->edtResType->text(), kCement);
    EXPECT_FALSE(form->pnlResIndex->isVisible());
    EXPECT_TRUE(Search(form, QStringLiteral("一级")).isEmpty());
    EXPECT_EQ(Captions(grid), QStringList{kCement});
    TestProgram::TypeInto(form->edtResType, QString());
    EXPECT_TRUE(Search(form, QStringLiteral("一级")).isEmpty());
    EXPECT_EQ(Captions(grid), (QStringList{kSteel, kCement}));

    // a project list that cannot be read stops the analysis with its message; the rows shown stay
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("ALTER TABLE tbProjectInfo RENAME TO tbProjectInfoAway"), {}));
    const QStringList said = Search(form, QStringLiteral("一级"));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains(QStringLiteral("读取项目列表失败"))) << said[0].toStdString();
    EXPECT_EQ(Captions(grid), (QStringList{kSteel, kCement}));
    EXPECT_TRUE(form->btnSearch->isEnabled());
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("ALTER TABLE tbProjectInfoAway RENAME TO tbProjectInfo"), {}));
}

TEST_P(CostCategoriesProgram, OnlyTheProjectsTheUserMaySee)
{
    TCostAnalysisMatTypeForm *form = Open();
    ASSERT_NE(form, nullptr);
    AnswerProjectPicker(app(), Seed::ProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnGetProject")));
    // then 一号楼 becomes the administrator's and 王五's, 一号楼地下室 王五's and another user's whose name ends in
    // the administrator's (names compare whole); a user without the right to see every project does not get the
    // figures of a project not theirs
    const QString user = app().Workspace().LoggedInUser()->SysUserName;
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                   {QString(user + QStringLiteral(";王五;")), Seed::ProNo}));
    ASSERT_TRUE(app().Db().ExecSQL(
        QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
        {QString(QStringLiteral("王五;副") + user + QLatin1Char(';')), PurchaseQuerySeed::SubProNo}));
    QStringList codes = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("1695"));
    app().SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    EXPECT_TRUE(Search(form, QStringLiteral("一级")).isEmpty());
    EXPECT_EQ(Cell(form->tlMatType, kCement, "预算金额"), QStringLiteral("90000.000"));
    EXPECT_EQ(Cell(form->tlMatType, kCement, "入库金额"), QStringLiteral("45000.000"));
    // with the right, the sub-project counts again
    app().SetRights(app().EveryRight());
    EXPECT_TRUE(Search(form, QStringLiteral("一级")).isEmpty());
    EXPECT_EQ(Cell(form->tlMatType, kCement, "预算金额"), QStringLiteral("112000.000"));
}

TEST_P(CostCategoriesProgram, ChartsExportAndTheDrillDown)
{
    TCostAnalysisMatTypeForm *form = Open();
    ASSERT_NE(form, nullptr);
    AnswerProjectPicker(app(), Seed::ProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnGetProject")));
    EXPECT_TRUE(Search(form, QStringLiteral("一级")).isEmpty());
    TdxTreeList *grid = form->tlMatType;
    ASSERT_EQ(grid->count(), 2);

    // " 退货... ": the pages' charts, one slice per category with an amount; 钢材 returned nothing to the store
    const QList<std::pair<int, QStringList>> pages = {
        {1, {QStringLiteral("钢材"), QStringLiteral("水泥")}}, // 预算金额
        {4, {QStringLiteral("钢材"), QStringLiteral("水泥")}}, // 出库金额
    };
    for (const auto &[page, labels] : pages) {
        TestProgram::Choose(form->pgcClient, page);
        TCostPieChart *chart = form->Chart(page);
        ASSERT_NE(chart, nullptr);
        QStringList shown;
        for (QPieSlice *slice : chart->Series()->slices())
            shown << slice->label().section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(shown, labels) << page;
    }
    // budget shares: 482000 and 112000 of 594000
    TestProgram::Choose(form->pgcClient, 1);
    const QList<QPieSlice *> slices = form->Chart(1)->Series()->slices();
    ASSERT_EQ(slices.size(), 2);
    EXPECT_EQ(slices[0]->label(), QStringLiteral("钢材 81.14%"));
    EXPECT_DOUBLE_EQ(slices[1]->value(), 112000);
    // a legend entry clicked pulls its slice out, the other back
    const QList<QLegendMarker *> markers = form->Chart(1)->chart()->legend()->markers();
    ASSERT_EQ(markers.size(), 2);
    Q_EMIT markers[1]->clicked();
    EXPECT_FALSE(slices[0]->isExploded());
    EXPECT_TRUE(slices[1]->isExploded());
    Q_EMIT markers[0]->clicked();
    EXPECT_TRUE(slices[0]->isExploded());
    EXPECT_FALSE(slices[1]->isExploded());
    TestProgram::Choose(form->pgcClient, 0);

    // the grid's popup: 导出Excel writes the categories
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("材料大类成本分析.xlsx"));
    app().Messages().QueueFile(file);
    QMenu *menu = OpenRowPopup(app(), grid, 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ChooseMenuItem(menu, QStringLiteral("导出Excel")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(SheetTexts(file, cells, &error)) << error.toStdString();
    EXPECT_TRUE(cells.contains(kSteel) && cells.contains(kCement)) << cells.join(' ').toStdString();

    // with SENVARA_PRINT_SHOTS=<folder> the window is kept there as a picture to be looked at
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty()) {
        form->resize(1366, 600);
        form->grab().save(QDir(folder).filePath(QStringLiteral("材料大类成本分析.png")));
        TestProgram::Choose(form->pgcClient, 1);
        TestProgram::ProcessEvents();
        form->grab().save(QDir(folder).filePath(QStringLiteral("材料大类成本分析-饼图.png")));
        TestProgram::Choose(form->pgcClient, 0);
    }

    // 查看材料成本明细 of 水泥: the per-material analysis of that category opens and searches
    menu = OpenRowPopup(app(), grid, RowWithText(grid, QStringLiteral("材料类别"), kCement));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ChooseMenuItem(menu, QStringLiteral("查看材料成本明细")));
    auto *detail = qobject_cast<TCostAnalysisMatDetailForm *>(app().TabForm(kDetailTab));
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->edtProName->text(), Seed::ProName);
    EXPECT_EQ(detail->edtResType->text(), kCement);
    QStringList listed;
    for (int i = 0; i < detail->tlMatInfo->count(); ++i)
        listed << TestProgram::Cell(detail->tlMatInfo, i, QStringLiteral("材料编号"));
    EXPECT_EQ(listed, QStringList{Seed::Cement});
}

TEST_P(CostCategoriesProgram, OpensOnTheOpenProjectAndSearches)
{
    // 二号楼 open in the workspace: the tab opens on it and shows its categories at once
    ASSERT_TRUE(app().OpenProject(Seed::OtherProName));
    TCostAnalysisMatTypeForm *form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->edtProName->text(), Seed::OtherProName);
    EXPECT_EQ(form->ProjectNo(), Seed::OtherProNo);
    // no level: the leaves; 二号楼's own documents alone (budget, plan and stock-in of the rebar, 999 or 1000 at 1)
    ASSERT_EQ(Captions(form->tlMatType), QStringList{kRebarNode});
    EXPECT_EQ(Cell(form->tlMatType, kRebarNode, "预算金额"), QStringLiteral("999.000"));
    EXPECT_EQ(Cell(form->tlMatType, kRebarNode, "采购计划金额"), QStringLiteral("999.000"));
    EXPECT_EQ(Cell(form->tlMatType, kRebarNode, "入库金额"), QStringLiteral("1000.000"));
}

// Both cost tabs that start on the open project do so when they are opened: the user's text typed over the project
// afterwards stays when another tab is shown and this one again (by its tab or by its main-window command), and no
// search runs behind the user's back (the grid, emptied here, stays empty).
TEST_P(CostCategoriesProgram, WhatTheUserTypedOverTheProjectStaysWhenTheTabIsShownAgain)
{
    const struct Case {
        QString tab, other;
        std::function<TdxTreeList *(TCostForm *)> grid;
        bool byTab; // back by a click on its tab, else by its main-window command
    } cases[] = {
        {kTab, kDetailTab, [](TCostForm *f) { return qobject_cast<TCostAnalysisMatTypeForm *>(f)->tlMatType; }, true},
        {kDetailTab, kTab, [](TCostForm *f) { return qobject_cast<TCostAnalysisMatDetailForm *>(f)->tlMatInfo; },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tab.toStdString());
        ASSERT_TRUE(app().OpenTabWidget(c.tab));
        auto *form = qobject_cast<TCostForm *>(app().TabForm(c.tab));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->edtProName->text(), Seed::ProName);
        TdxTreeList *grid = c.grid(form);
        EXPECT_GT(grid->count(), 0); // searched when opened
        TestProgram::TypeInto(form->edtProName, QStringLiteral("二号"));
        grid->clearNodes();

        ASSERT_TRUE(app().OpenTabWidget(c.other));
        if (c.byTab)
            ASSERT_TRUE(ShowTab(app(), c.tab));
        else
            ASSERT_TRUE(app().OpenTabWidget(c.tab));
        ASSERT_EQ(app().TabForm(c.tab), form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->edtProName->text(), QStringLiteral("二号"));
        EXPECT_EQ(grid->count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CostCategoriesProgram, testenv::AllBackends(), testenv::BackendName);

} // namespace
} // namespace testenv
