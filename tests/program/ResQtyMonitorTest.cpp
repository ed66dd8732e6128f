// "材料监控设置" as a buyer uses it: the tab opened from the main window on the open project, materials added from the
// library window (a material already watched is selected, not added again), the budgeted quantity and the four
// ratios to it read from the project's documents (returns to the supplier and to the store netted), the warning
// values, countermeasure and remark typed and saved, kept after a reload; a ratio above its warning red; closing
// the tab with edits asks; a refused save stores nothing and keeps what was typed; 删除 removes at once.
#include "PurchaseQuerySeed.h"
#include "basedata/materials/MatManForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/ImportPlanResFrm.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "purchase/ResQtyMonitorForm.h"
#include "purchase/ResQtyMonitorMan.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/DocumentMan.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "support/FailingWrites.h"
#include "support/ProgramFixtureExtras.h"
#include "support/SheetTexts.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace senvara;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;
using namespace senvara::purchase;

namespace {

const QString kTab = QStringLiteral("材料监控设置");

class ResQtyMonitor : public testenv::ProgramFixture {
protected:
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        db::TIntfDbOp *db = &app().Db();
        db::TIoTable::Create<TBudgetPlanTable>(db)->EnsureSchema();
        db::TIoTable::Create<TBudgetPlanDetailTable>(db)->EnsureSchema();
        db::TIoTable::Create<TPurchaseRequisitionTable>(db)->EnsureSchema();
        db::TIoTable::Create<TPurchaseRequisitionDetailTable>(db)->EnsureSchema();
        db::TIoTable::Create<TPurChasePlanTable>(db)->EnsureSchema();
        db::TIoTable::Create<TPurchasePlanDetailTable>(db)->EnsureSchema();
        db::TIoTable::Create<stockin::TInLibTable>(db)->EnsureSchema();
        db::TIoTable::Create<stockin::TInLibDetailTable>(db)->EnsureSchema();
        db::TIoTable::Create<out::TOutLibTable>(db)->EnsureSchema();
        db::TIoTable::Create<out::TOutLibDetailTable>(db)->EnsureSchema();
    }

    // 预算材料 clicked: the picker of budget plan lines it shows (nullptr when none came).
    TImportPlanResForm *BudgetMaterials(TResQtyMonitorForm *form)
    {
        if (!app().Click(form, QStringLiteral("预算材料")))
            return nullptr;
        TImportPlanResForm *picker = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<TImportPlanResForm *>(w); shown && shown->isVisible())
                picker = shown;
        return picker;
    }

    // A stored document of the open project with one line of the material (kind: the header's KIND, 0 for none).
    void Document(const char *header, const char *lines, const char *key, int kind, const QString &resNo, double qty)
    {
        const bool priced = QLatin1String(lines) != QLatin1String("tbPurchaseRequisitionDetail");
        static int n = 0;
        const QString number = QStringLiteral("MON-%1").arg(++n);
        const QString kindColumn = kind ? QStringLiteral(", KIND") : QString();
        const QString sql =
            QStringLiteral("INSERT INTO %1 (ID, %2, PRONO%3) VALUES (?, ?, ?%4)")
                .arg(QLatin1String(header), QLatin1String(key), kindColumn, kind ? QStringLiteral(", ?") : QString());
        ASSERT_TRUE(app().Db().ExecSQL(sql, kind ? QVariantList{number, number, Seed::ProNo, kind}
                                                 : QVariantList{number, number, Seed::ProNo}));
        const QString lineSql =
            QStringLiteral("INSERT INTO %1 (ID, %2, RESID, QUANTITY%3) VALUES (?, ?, ?, ?%4)")
                .arg(QLatin1String(lines), QLatin1String(key), priced ? QStringLiteral(", PRICE") : QString(),
                     priced ? QStringLiteral(", 1") : QString());
        ASSERT_TRUE(app().Db().ExecSQL(
            lineSql, QVariantList{QString(number + QStringLiteral("-L")), number, app().MaterialId(resNo), qty}));
    }

    TResQtyMonitorForm *Open()
    {
        if (!app().RunMain(QStringLiteral("材料监控")))
            return nullptr;
        return qobject_cast<TResQtyMonitorForm *>(app().TabForm(kTab));
    }

    // 材料指引, the material double-clicked in the library window.
    bool Guide(TResQtyMonitorForm *form, const QString &resNo)
    {
        if (!app().Click(form, QStringLiteral("材料指引")))
            return false;
        auto *library = qobject_cast<materials::TMatManForm *>(
            app().Builder().BasicDataMan()->Form(shell::TBasicFormId::MatManForm));
        if (!library || !library->isVisible())
            return false;
        const bool picked = testenv::ClickRow(
            app(), library->tlResource, testenv::RowWithText(library->tlResource, QStringLiteral("编号"), resNo), true);
        library->close();
        return picked;
    }

    // The tab with the rebar and the round bar added through 材料指引 (nullptr and a failure otherwise).
    TResQtyMonitorForm *OpenWatching()
    {
        TResQtyMonitorForm *form = Open();
        if (!form || !Guide(form, Seed::Rebar) || !Guide(form, Seed::RoundBar)) {
            ADD_FAILURE() << "the monitor did not open with two materials";
            return nullptr;
        }
        return form;
    }

    int Row(TResQtyMonitorForm *form, const QString &resNo)
    {
        return testenv::RowWithText(form->tlRes, QStringLiteral("材料编号"), resNo);
    }
    int Stored() { return app().Value(QStringLiteral("SELECT COUNT(*) FROM tbResMonitor")).toInt(); }
};

// Budget 200 (two plans), requisitioned 100, received 10 and 4 of them returned, issued 250 and 10 returned: 预算量
// 200, 申请 0.50, 入库 0.03, 出库 1.20; a material without budget shows 0 and no ratios.
TEST_P(ResQtyMonitor, WatchedMaterialsShowTheirRatiosAndKeepTheirWarnings)
{
    TestProgram &p = app();
    Document("tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", 0, Seed::Rebar, 150);
    Document("tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", 0, Seed::Rebar, 50);
    Document("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", 0, Seed::Rebar, 100);
    Document("tbInLib", "tbInLibDetail", "INLIBNO", 1, Seed::Rebar, 10);
    Document("tbInLib", "tbInLibDetail", "INLIBNO", 2, Seed::Rebar, 4);
    Document("tbOutLib", "tbOutLibDetail", "OUTLIBNO", 1, Seed::Rebar, 250);
    Document("tbOutLib", "tbOutLibDetail", "OUTLIBNO", 2, Seed::Rebar, 10);
    TResQtyMonitorForm *form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->edtProName->text(), Seed::ProName);
    EXPECT_EQ(form->tlRes->count(), 0);
    EXPECT_EQ(form->ProNo(), Seed::ProNo);
    platform::TdxTreeList *g = form->tlRes;
    ASSERT_TRUE(Guide(form, Seed::Rebar));
    ASSERT_TRUE(Guide(form, Seed::RoundBar));
    ASSERT_EQ(g->count(), 2);
    EXPECT_TRUE(form->Editing()) << "added materials are edits";
    // picked again: selected, not added
    g->clearSelection();
    ASSERT_TRUE(Guide(form, Seed::Rebar));
    EXPECT_EQ(g->count(), 2);
    EXPECT_TRUE(g->item(Row(form, Seed::Rebar))->isSelected());

    const auto shown = [&](const QString &resNo, int column) { return g->item(Row(form, resNo))->text(column); };
    const auto figures = [&](const QString &resNo) {
        return QStringList{shown(resNo, rmBudget), shown(resNo, rmRatioReq), shown(resNo, rmRatioPur),
                           shown(resNo, rmRatioIn), shown(resNo, rmRatioOut)}
            .join(' ')
            .toStdString();
    };
    const auto display = [&](const QString &resNo, int column) {
        return g->column(column)->displayText(g->item(Row(form, resNo))->value(column)).toStdString();
    };
    EXPECT_EQ(display(Seed::Rebar, rmBudget), "200.000") << figures(Seed::Rebar);
    EXPECT_EQ(display(Seed::Rebar, rmRatioReq), "0.50");
    EXPECT_EQ(display(Seed::Rebar, rmRatioPur), "0.00");
    EXPECT_EQ(display(Seed::Rebar, rmRatioIn), "0.03") << "received 10, returned 4: 6 of 200";
    EXPECT_EQ(display(Seed::Rebar, rmRatioOut), "1.20") << "issued 250, returned 10: 240 of 200";
    EXPECT_DOUBLE_EQ(g->item(Row(form, Seed::RoundBar))->number(rmBudget), 0);
    for (int c : {rmRatioReq, rmRatioPur, rmRatioIn, rmRatioOut})
        EXPECT_TRUE(shown(Seed::RoundBar, c).isEmpty()) << "no budget, no ratio: " << figures(Seed::RoundBar);

    // only the warnings, the countermeasure and the remark are typed
    const int rebar = Row(form, Seed::Rebar);
    EXPECT_FALSE(p.TypeCell(g, rebar, QStringLiteral("当前预算量"), QStringLiteral("1")));
    ASSERT_TRUE(p.TypeCell(g, rebar, QStringLiteral("申请"), QStringLiteral("0.8"))); // the warning band's 申请
    ASSERT_TRUE(p.TypeCell(g, rebar, QStringLiteral("出库"), QStringLiteral("1.1")));
    ASSERT_TRUE(p.TypeCell(g, rebar, QStringLiteral("应对措施"), QStringLiteral("暂停领料")));
    ASSERT_TRUE(p.TypeCell(g, rebar, QStringLiteral("备注"), QStringLiteral("超预算")));
    // red above the warning: 出库 1.20 over 1.1, 申请 0.50 under 0.8
    const auto red = [&](int column) {
        platform::TdxCellStyle style;
        style.text = g->column(column)->displayText(g->item(rebar)->value(column));
        g->OnCustomDrawCell(g, g->item(rebar), column, style);
        return style.textColor == platform::FlaggedRowColor();
    };
    EXPECT_TRUE(red(rmRatioOut));
    EXPECT_FALSE(red(rmRatioReq));
    EXPECT_TRUE(red(rmRatioIn)) << "no warning typed: any ratio above 0 is red";

    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功!"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_FALSE(form->Editing());
    EXPECT_EQ(Stored(), 2);

    // read again: what was typed is kept; saved again unchanged, still kept
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto stored =
            p.Rows(QStringLiteral("SELECT REQQTY, PURQTY, INLIBQTY, OUTLIBQTY, SITUATION, REMARK, PRONO "
                                  "FROM tbResMonitor WHERE RESID=?"),
                   {p.MaterialId(Seed::Rebar)});
        ASSERT_EQ(stored.size(), 1);
        EXPECT_DOUBLE_EQ(stored[0][0].toDouble(), 0.8);
        EXPECT_DOUBLE_EQ(stored[0][1].toDouble(), 0);
        EXPECT_DOUBLE_EQ(stored[0][3].toDouble(), 1.1);
        EXPECT_EQ(stored[0][4].toString(), QStringLiteral("暂停领料"));
        EXPECT_EQ(stored[0][5].toString(), QStringLiteral("超预算"));
        EXPECT_EQ(stored[0][6].toString(), Seed::ProNo);
        ASSERT_EQ(g->count(), 2);
        const int row = Row(form, Seed::Rebar);
        EXPECT_DOUBLE_EQ(g->item(row)->number(rmWarnReq), 0.8);
        EXPECT_DOUBLE_EQ(g->item(row)->number(rmWarnOut), 1.1);
        EXPECT_EQ(g->item(row)->text(rmSituation), QStringLiteral("暂停领料"));
        EXPECT_EQ(g->item(row)->text(rmRemark), QStringLiteral("超预算"));
        ASSERT_TRUE(p.Click(form, QStringLiteral("保存")));
        ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
        EXPECT_EQ(Stored(), 2);
    }

    // the criteria: a part of the material's name
    TestProgram::TypeInto(form->edtResName, QStringLiteral("圆"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_EQ(g->count(), 1);
    EXPECT_EQ(g->item(0)->text(rmResNo), Seed::RoundBar);
}

// A warning typed marks the form as editing: closing the tab asks, and No drops the edit. 删除 asks "确认删除？" and
// removes the stored record at once, without 保存.
TEST_P(ResQtyMonitor, ClosingWithEditsAsksAndDeleteRemovesAtOnce)
{
    TestProgram &p = app();
    TResQtyMonitorForm *form = OpenWatching();
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *g = form->tlRes;
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存")));
    ASSERT_EQ(Stored(), 2);
    ASSERT_FALSE(form->Editing());

    ASSERT_TRUE(p.TypeCell(g, Row(form, Seed::Rebar), QStringLiteral("采购"), QStringLiteral("0.9")));
    EXPECT_TRUE(form->Editing()) << "a warning typed is an edit";
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrNo);
    EXPECT_TRUE(p.Workspace().CanCloseModuleByTitle(kTab));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("数据正在编辑中，是否保存？")));
    EXPECT_DOUBLE_EQ(g->item(Row(form, Seed::Rebar))->number(rmWarnPur), 0) << "No drops the edit";
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT PURQTY FROM tbResMonitor WHERE RESID=?"), {p.MaterialId(Seed::Rebar)})
            .toDouble(),
        0);
    // Yes saves
    ASSERT_TRUE(p.TypeCell(g, Row(form, Seed::Rebar), QStringLiteral("采购"), QStringLiteral("0.9")));
    p.Messages().QueueButton(platform::mrYes);
    EXPECT_TRUE(p.Workspace().CanCloseModuleByTitle(kTab));
    EXPECT_DOUBLE_EQ(
        p.Value(QStringLiteral("SELECT PURQTY FROM tbResMonitor WHERE RESID=?"), {p.MaterialId(Seed::Rebar)})
            .toDouble(),
        0.9);

    // 删除: nothing chosen, then the cement row
    g->clearSelection();
    g->setFocusedNode(nullptr);
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("请选中一行再操作！")));
    ASSERT_TRUE(testenv::ClickRow(p, g, Row(form, Seed::RoundBar)));
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除")));
    EXPECT_EQ(Stored(), 2) << "No deletes nothing";
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("确认删除？")));
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbResMonitor WHERE RESID=?"), {p.MaterialId(Seed::RoundBar)})
                  .toInt(),
              0);
    EXPECT_EQ(Row(form, Seed::RoundBar), -1);
    EXPECT_FALSE(form->Editing()) << "a deletion is stored: nothing waits for 保存";
}

// A save the database refuses for one row stores no row at all, says "保存失败!" and keeps every typed value; once
// the refusal is gone the same grid saves.
TEST_P(ResQtyMonitor, ARefusedSaveStoresNothingAndKeepsTheEdits)
{
    TestProgram &p = app();
    TResQtyMonitorForm *form = OpenWatching();
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *g = form->tlRes;
    ASSERT_TRUE(p.TypeCell(g, Row(form, Seed::Rebar), QStringLiteral("入库"), QStringLiteral("0.7")));
    ASSERT_TRUE(p.TypeCell(g, Row(form, Seed::RoundBar), QStringLiteral("备注"), QStringLiteral("拒收")));
    testenv::RefuseWrites(p.Db(), QStringLiteral("tbResMonitor"), QStringLiteral("REMARK"), QStringLiteral("拒收"));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存失败!"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("保存成功!")));
    EXPECT_EQ(Stored(), 0) << "all or nothing";
    EXPECT_TRUE(form->Editing());
    ASSERT_EQ(g->count(), 2);
    EXPECT_DOUBLE_EQ(g->item(Row(form, Seed::Rebar))->number(rmWarnIn), 0.7);
    EXPECT_EQ(g->item(Row(form, Seed::RoundBar))->text(rmRemark), QStringLiteral("拒收"));
    EXPECT_TRUE(g->item(Row(form, Seed::Rebar))->text(rmDetailID).isEmpty());

    ASSERT_TRUE(p.TypeCell(g, Row(form, Seed::RoundBar), QStringLiteral("备注"), QStringLiteral("复检")));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功!"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(Stored(), 2);
}

// A delete the database refuses for one of the chosen rows deletes none, says "删除失败！" and keeps every row.
TEST_P(ResQtyMonitor, ARefusedDeleteDeletesNothingAndKeepsTheRows)
{
    TestProgram &p = app();
    TResQtyMonitorForm *form = OpenWatching();
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *g = form->tlRes;
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存")));
    ASSERT_EQ(Stored(), 2);
    testenv::RefuseWrites(p.Db(), QStringLiteral("tbResMonitor"), QStringLiteral("RESID"), p.MaterialId(Seed::RoundBar),
                          testenv::RefusedWrite::Delete);
    g->selectAll();
    ASSERT_EQ(g->selectedNodes().size(), 2);
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("删除失败！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(Stored(), 2) << "all or nothing";
    EXPECT_EQ(g->count(), 2);
    EXPECT_GE(Row(form, Seed::Rebar), 0);
    EXPECT_GE(Row(form, Seed::RoundBar), 0);

    // the rebar alone deletes
    g->clearSelection();
    ASSERT_TRUE(testenv::ClickRow(p, g, Row(form, Seed::Rebar)));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除")));
    EXPECT_FALSE(p.Messages().HasText(QStringLiteral("删除失败！")));
    EXPECT_EQ(Stored(), 1);
    EXPECT_EQ(Row(form, Seed::Rebar), -1);
}

// 导出Excel writes the grid into a sheet. The project button picks another project, whose watched materials are its
// own; typing in the project box forgets the project: the grid stays empty and a material picked is refused with
// "请选择一个工程再操作！".
TEST_P(ResQtyMonitor, AnotherProjectIsPickedTypingForgetsItAndTheGridIsExported)
{
    TestProgram &p = app();
    TResQtyMonitorForm *form = OpenWatching();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存")));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("材料监控.xlsx"));
    p.Messages().QueueFile(file);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导出Excel")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(testenv::SheetTexts(file, cells, &error)) << error.toStdString();
    EXPECT_TRUE(cells.contains(Seed::Rebar) && cells.contains(Seed::RoundBar) &&
                cells.contains(QStringLiteral("实际百分比-出库")))
        << cells.join(' ').toStdString();

    testenv::AnswerProjectPicker(p, Seed::OtherProName);
    TestProgram::Press(form->btnProName);
    EXPECT_EQ(form->ProNo(), Seed::OtherProNo);
    EXPECT_EQ(form->edtProName->text(), Seed::OtherProName);
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlRes->count(), 0) << "the other project watches nothing yet";
    ASSERT_TRUE(Guide(form, Seed::Rebar));
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbResMonitor WHERE PRONO=?"), {Seed::OtherProNo}).toInt(),
              1);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbResMonitor WHERE PRONO=?"), {Seed::ProNo}).toInt(), 2);

    TestProgram::TypeText(form->edtProName, QStringLiteral("x"));
    EXPECT_TRUE(form->ProNo().isEmpty()) << "a project typed by hand is no project chosen";
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlRes->count(), 0);
    p.Messages().Clear();
    ASSERT_TRUE(Guide(form, Seed::RoundBar));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("请选择一个工程再操作！")));
    EXPECT_EQ(form->tlRes->count(), 0);
}

// On the seeded purchasing project (a sub-project below it, another project beside): the materials of budget plan
// YS-01 taken through 预算材料 and the round bar through 材料指引; every budgeted quantity and ratio is what the
// stored lines of the project and its sub-project sum to, each summed here apart from the program's reader.
TEST_P(ResQtyMonitor, OnTheSeededProjectEveryFigureEqualsTheIndependentSums)
{
    TestProgram &p = app();
    ASSERT_TRUE(testenv::SeedPurchaseQueries(p));
    TResQtyMonitorForm *form = Open();
    ASSERT_NE(form, nullptr);
    TImportPlanResForm *picker = BudgetMaterials(form);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(TestProgram::DoubleClickRow(picker->ListView(TImportPage::Plan), QStringLiteral("YS-01")));
    picker->close();
    ASSERT_TRUE(Guide(form, Seed::RoundBar));
    platform::TdxTreeList *g = form->tlRes;
    ASSERT_EQ(g->count(), 3) << "GJ-001 and SN-001 of YS-01 (its removed material has nothing to watch), GJ-002";
    // saved and read again: the figures of a load, not only those of an addition
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_EQ(g->count(), 3);
    const struct {
        TSumKind kind;
        int column;
    } ratios[] = {{TSumKind::Requisition, rmRatioReq},
                  {TSumKind::PurchasePlan, rmRatioPur},
                  {TSumKind::Received, rmRatioIn},
                  {TSumKind::Issued, rmRatioOut}};
    for (const QString &resNo : {Seed::Rebar, Seed::RoundBar, Seed::Cement}) {
        SCOPED_TRACE(resNo.toStdString());
        const int row = Row(form, resNo);
        ASSERT_GE(row, 0);
        const QString id = p.MaterialId(resNo);
        const double budget = testenv::IndependentSum(p, TSumKind::Budget, id).Qty;
        EXPECT_NEAR(g->item(row)->number(rmBudget), budget, 1e-9);
        for (const auto &r : ratios) {
            const QString expected =
                budget == 0 ? QString() : QString::number(testenv::IndependentSum(p, r.kind, id).Qty / budget, 'f', 2);
            EXPECT_EQ(g->item(row)->text(r.column).toStdString(), expected.toStdString()) << int(r.kind);
        }
    }
}

// 预算材料 shows the budget plans' lines without their prices to every user: to one who sees budget prices in the
// budget plan as to the holders of the rights that hide them ("218", "219").
TEST_P(ResQtyMonitor, BudgetMaterialsShowNoPrices)
{
    TestProgram &p = app();
    for (const char *extra : {"", "218;", "219;"}) {
        SCOPED_TRACE(extra);
        p.SetRights(p.EveryRight() + QString::fromLatin1(extra));
        TResQtyMonitorForm *form = Open();
        ASSERT_NE(form, nullptr);
        TImportPlanResForm *picker = BudgetMaterials(form);
        ASSERT_NE(picker, nullptr);
        platform::TdxTreeList *lines = picker->LinesView(TImportPage::Plan)->grid();
        for (const char *caption : {"单价", "金额"}) {
            platform::TdxTreeListColumn *column = lines->columnByCaption(QString::fromUtf8(caption));
            ASSERT_NE(column, nullptr) << caption;
            EXPECT_FALSE(column->isVisible()) << caption;
        }
        picker->close();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ResQtyMonitor, testenv::AllBackends(), testenv::BackendName);

} // namespace
