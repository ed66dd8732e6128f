// "库存结算" and "工程结算" reached from the main window (库存管理 -> 库存结算 / 工程库存结算, 成本分析汇总 ->
// 工程结算) and driven as a user drives them, on documents the program itself posted: the refusals before a depot or a
// project is picked, the pickers, 查询 whose closing quantity of a period ending today is the ledger's project stock of
// every material, 保存 with the criteria of the run (not of the boxes changed since), the snapshot list newest first
// with its lines shown again, a computed settlement kept over a tab switch, report 124 read back from its PDF (and
// the message when it cannot start), 导出Excel.
#include "DB/Engine/IntfDbOp.h"
#include "SettlementSeed.h"
#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "settlement/MonthlySettlementForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/ShellRegistry.h"
#include "support/SheetTexts.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace senvara;
using namespace senvara::settlement;
using platform::TdxTreeList;

namespace programtest {
namespace {

const QString kDepotTab = QStringLiteral("库存结算");
const QString kProjectTab = QStringLiteral("工程结算");

double Number(TdxTreeList *grid, int row, const QString &caption)
{
    return TestProgram::Cell(grid, row, caption).remove(QLatin1Char(',')).toDouble();
}

int RowOf(TdxTreeList *grid, const QString &resNo)
{
    for (int i = 0; i < grid->count(); ++i)
        if (TestProgram::Cell(grid, i, QStringLiteral("材料编号")) == resNo)
            return i;
    return -1;
}

class SettlementForms : public testenv::ProgramFixture {
protected:
    // Stock moved through the program's own documents today: stock-in of rebar (twice, one issued from), an issue,
    // a loss, cement registered and received.
    void EnterDocuments()
    {
        using M = senvara::document::TDocModule;
        Walk(M::Issue).before(app());
        ASSERT_FALSE(EnterDocument(app(), Walk(M::Issue), Seed::Rebar, QStringLiteral("4")).isEmpty());
        ASSERT_FALSE(EnterDocument(app(), Walk(M::Loss), Seed::Rebar, QStringLiteral("1")).isEmpty());
        ASSERT_FALSE(EnterDocument(app(), Walk(M::OpeningRegistration), Seed::Cement, QStringLiteral("3")).isEmpty());
        ASSERT_FALSE(EnterDocument(app(), Walk(M::StockIn), Seed::Cement, QStringLiteral("30")).isEmpty());
    }

    // The ledger's stock of the material: the project stock rows of the projects (every project when empty) in the
    // depot (every depot when empty).
    double LedgerStock(const QString &resNo, const QStringList &proNos, const QString &libNo)
    {
        double sum = 0;
        for (const QVariantList &row :
             app().Rows(QStringLiteral("SELECT PRONO, LIBNO, QUANTITY FROM tbProStock WHERE RESID=?"),
                        {app().MaterialId(resNo)})) {
            if ((proNos.isEmpty() || proNos.contains(row[0].toString().trimmed())) &&
                (libNo.isEmpty() || row[1].toString().trimmed() == libNo))
                sum += row[2].toDouble();
        }
        return sum;
    }

    // Every material the ledger holds in the scope is a row whose 至本期结存 is its stock, and every row's is.
    void ExpectClosingIsTheLedger(TdxTreeList *grid, const QStringList &proNos, const QString &libNo)
    {
        ASSERT_GT(grid->count(), 0) << app().MessageTexts().join(QLatin1Char('|')).toStdString();
        for (int i = 0; i < grid->count(); ++i) {
            const QString resNo = TestProgram::Cell(grid, i, QStringLiteral("材料编号"));
            SCOPED_TRACE(resNo.toStdString());
            EXPECT_NEAR(Number(grid, i, QStringLiteral("至本期结存")), LedgerStock(resNo, proNos, libNo), 1e-6);
            EXPECT_NEAR(Number(grid, i, QStringLiteral("至本期结存")),
                        Number(grid, i, QStringLiteral("上期结存")) + Number(grid, i, QStringLiteral("本期结存")),
                        1e-6);
            // opening + what came in - what went out, column by column
            double moved = 0;
            for (const char *in : {"期初登记数量", "入库数量", "返料数量", "调入数量", "盘盈数量"})
                moved += Number(grid, i, QString::fromUtf8(in));
            for (const char *out : {"出库数量", "退货数量", "调出数量", "损耗数量", "盘亏数量"})
                moved -= Number(grid, i, QString::fromUtf8(out));
            EXPECT_NEAR(Number(grid, i, QStringLiteral("上期结存")) + moved,
                        Number(grid, i, QStringLiteral("至本期结存")), 1e-6);
        }
        for (const QString &resNo : {Seed::Rebar, Seed::RoundBar, Seed::Cement})
            if (LedgerStock(resNo, proNos, libNo) != 0) {
                EXPECT_GE(RowOf(grid, resNo), 0) << resNo.toStdString();
            }
    }

    void PickDepot(TMonthlySettlementForm *form, const QString &depot)
    {
        app().AnswerRow(QStringLiteral("TLibManForm"), depot);
        ASSERT_TRUE(app().Click(form, QStringLiteral("btnGetLib")));
    }
    void SetDates(TMonthlySettlementForm *form, const QDate &begin, const QDate &end)
    {
        TestProgram::PickDate(form->dtpBeginDate, begin);
        TestProgram::PickDate(form->dtpEndDate, end);
    }
    QStringList Said(int from) const { return app().MessageTexts().mid(from); }
};

TEST_P(SettlementForms, DepotSettlementFromTheStockPage)
{
    EnterDocuments();
    ASSERT_FALSE(HasFatalFailure());
    auto *form = app().OpenTab<TLibMonthlyForm>(kDepotTab);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Kind(), skDepot);

    // nothing picked: 查询 and 保存 refuse
    int said = app().MessageTexts().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("保存")));
    EXPECT_EQ(Said(said), (QStringList{QStringLiteral("请选择一个仓库！"), QStringLiteral("请选择仓库信息!")}));
    EXPECT_EQ(form->tlLibMonthly->count(), 0);

    // the depot picked: the settlement of the period ending today closes at the ledger's stock of the depot
    PickDepot(form, Seed::Depot);
    EXPECT_EQ(form->edtLibName->text(), Seed::DepotName);
    const QDate today = QDate::currentDate();
    SetDates(form, today, today);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ExpectClosingIsTheLedger(form->tlLibMonthly, {}, Seed::Depot);
    const int rebar = RowOf(form->tlLibMonthly, Seed::Rebar);
    ASSERT_GE(rebar, 0);
    EXPECT_DOUBLE_EQ(Number(form->tlLibMonthly, rebar, QStringLiteral("上期结存")), 0);
    EXPECT_DOUBLE_EQ(Number(form->tlLibMonthly, rebar, QStringLiteral("出库数量")), 4);
    EXPECT_DOUBLE_EQ(Number(form->tlLibMonthly, rebar, QStringLiteral("损耗数量")), 1);
    const int cement = RowOf(form->tlLibMonthly, Seed::Cement);
    ASSERT_GE(cement, 0);
    EXPECT_DOUBLE_EQ(Number(form->tlLibMonthly, cement, QStringLiteral("期初登记数量")), 3);
    // a category that no material has leaves nothing; typing it keeps the depot
    TestProgram::TypeInto(form->edtResType, QStringLiteral("不存在的类别"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlLibMonthly->count(), 0);
    TestProgram::TypeInto(form->edtResType, QString());

    // the same period starting tomorrow: everything stands before it
    SetDates(form, today.addDays(1), today.addDays(1));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ExpectClosingIsTheLedger(form->tlLibMonthly, {}, Seed::Depot);
    const int later = RowOf(form->tlLibMonthly, Seed::Rebar);
    EXPECT_DOUBLE_EQ(Number(form->tlLibMonthly, later, QStringLiteral("本期结存")), 0);
    EXPECT_DOUBLE_EQ(Number(form->tlLibMonthly, later, QStringLiteral("出库数量")), 0);
    const QStringList shown = [&] {
        QStringList texts;
        for (int i = 0; i < form->tlLibMonthly->count(); ++i)
            texts << TestProgram::Cell(form->tlLibMonthly, i, QStringLiteral("材料编号")) +
                         TestProgram::Cell(form->tlLibMonthly, i, QStringLiteral("至本期结存"));
        return texts;
    }();

    // the boxes changed after the run: 保存 stores the run's criteria
    SetDates(form, today.addDays(-40), today.addDays(-20));
    said = app().MessageTexts().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("保存")));
    EXPECT_TRUE(Said(said).isEmpty()) << Said(said).join('|').toStdString();
    const QList<QVariantList> headers =
        app().Rows(QStringLiteral("SELECT ID, LIBNO, LIBNAME, BEGINDATE, ENDDATE, KIND, PRONO FROM tbMatBalance"));
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0][1].toString(), Seed::Depot);
    EXPECT_EQ(headers[0][2].toString(), Seed::DepotName);
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(headers[0][3]).date(), today.addDays(1));
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(headers[0][4]).date(), today.addDays(1));
    EXPECT_EQ(headers[0][5].toInt(), 1);
    EXPECT_TRUE(headers[0][6].toString().trimmed().isEmpty());
    ASSERT_EQ(form->tlRecList->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->tlRecList, 0, QStringLiteral("仓库名称")), Seed::DepotName);
    const QString period = today.addDays(1).toString(QStringLiteral("yyyyMMdd"));
    EXPECT_EQ(TestProgram::Cell(form->tlRecList, 0, QStringLiteral("时间段")), period + QLatin1Char('-') + period);

    // report 124 names the run's depot and period, and the rows shown
    const testenv::PrintedPages printed = app().Print(form, QStringLiteral("A4"));
    ASSERT_TRUE(printed.printed);
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("仓库结算.xml"))) << printed.templateFile.toStdString();
    // the names sent are those the table of print names declares for report 124
    auto *data = dynamic_cast<reports::TRptDataForm *>(app().Builder().ReportPrinter());
    ASSERT_NE(data, nullptr);
    for (const reports::TPrintSource &s : reports::PrintSources())
        if (s.code == 124) {
            EXPECT_EQ(data->RecQuery().FieldNames(), s.master);
            EXPECT_EQ(data->RecDetailQuery().FieldNames(), s.detail);
        }
    const QString text = printed.text;
    for (const QString &part : {QStringLiteral("仓库结算表"), Seed::DepotName, today.addDays(1).toString(Qt::ISODate),
                                Seed::Rebar, Seed::Cement, QStringLiteral("至本期结存")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << " missing in\n" << text.toStdString();

    // another run, a tab switch: the unsaved settlement stays; the list shows both snapshots once the second is saved
    SetDates(form, today, today);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    const int rows = form->tlLibMonthly->count();
    ASSERT_TRUE(app().OpenTabWidget(kProjectTab));
    ASSERT_TRUE(app().OpenTabWidget(kDepotTab));
    EXPECT_EQ(form->tlLibMonthly->count(), rows);
    EXPECT_DOUBLE_EQ(Number(form->tlLibMonthly, RowOf(form->tlLibMonthly, Seed::Rebar), QStringLiteral("出库数量")), 4);
    ASSERT_TRUE(app().Click(form, QStringLiteral("保存")));
    ASSERT_EQ(form->tlRecList->count(), 2);
    EXPECT_EQ(TestProgram::Cell(form->tlRecList, 0, QStringLiteral("时间段")),
              today.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
                  today.toString(QStringLiteral("yyyyMMdd")));

    // the older snapshot clicked: its lines as they were saved, 至本期结存 their opening plus net
    ASSERT_TRUE(TestProgram::ClickRow(form->RecListView(), period + QLatin1Char('-') + period));
    QStringList stored;
    for (int i = 0; i < form->tlLibMonthly->count(); ++i)
        stored << TestProgram::Cell(form->tlLibMonthly, i, QStringLiteral("材料编号")) +
                      TestProgram::Cell(form->tlLibMonthly, i, QStringLiteral("至本期结存"));
    EXPECT_EQ(stored, shown);
    EXPECT_TRUE(TestProgram::Cell(form->tlLibMonthly, 0, QStringLiteral("入库单价")).isEmpty());
    // a snapshot shown is not saved again
    said = app().MessageTexts().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("保存")));
    EXPECT_EQ(Said(said), QStringList{QStringLiteral("没有可保存的结算数据，请先查询！")});
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbMatBalance")).toInt(), 2);
    // back at the tab, with no computed settlement shown, the newest snapshot is shown
    ASSERT_TRUE(app().OpenTabWidget(kProjectTab));
    ASSERT_TRUE(app().OpenTabWidget(kDepotTab));
    EXPECT_DOUBLE_EQ(Number(form->tlLibMonthly, RowOf(form->tlLibMonthly, Seed::Rebar), QStringLiteral("出库数量")), 4);
    // the list narrowed by 查找单据
    TestProgram::TypeInto(form->edtRecInfo, period);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查找单据")));
    EXPECT_EQ(form->tlRecList->count(), 1);

    // 导出Excel writes the grid shown
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("库存结算.xlsx"));
    app().Messages().QueueFile(file);
    ASSERT_TRUE(app().Click(form, QStringLiteral("导出Excel")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(testenv::SheetTexts(file, cells, &error)) << error.toStdString();
    EXPECT_TRUE(cells.contains(Seed::Rebar)) << cells.join(' ').toStdString();
}

TEST_P(SettlementForms, ProjectSettlementFromBothPages)
{
    EnterDocuments();
    ASSERT_FALSE(HasFatalFailure());
    // 成本分析汇总 -> 工程结算 and 库存管理 -> 工程库存结算 open the same tab
    ASSERT_TRUE(app().RunMain(QStringLiteral("btnProSettlement3")));
    auto *form = qobject_cast<TProSettlementForm *>(app().TabForm(kProjectTab));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(app().OpenTab<TProSettlementForm>(kProjectTab), form);
    EXPECT_EQ(form->Kind(), skProject);

    int said = app().MessageTexts().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Said(said), QStringList{QStringLiteral("请选择一个工程进行查询！")});

    app().AnswerProjectPicker(Seed::ProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnProSearch")));
    EXPECT_EQ(form->edtPro->text(), Seed::ProName);
    const QDate today = QDate::currentDate();
    SetDates(form, today.addDays(-3), today);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    // the project over every depot, then in its depot
    ExpectClosingIsTheLedger(form->tlLibMonthly, {Seed::ProNo}, QString());
    PickDepot(form, Seed::Depot);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ExpectClosingIsTheLedger(form->tlLibMonthly, {Seed::ProNo}, Seed::Depot);
    // the other depot holds nothing of the project
    PickDepot(form, Seed::OtherDepot);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->tlLibMonthly->count(), 0);

    // a typed project name is no project: 保存 and 查询 refuse
    TestProgram::TypeInto(form->edtPro, QStringLiteral("一号"));
    said = app().MessageTexts().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("保存")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(Said(said), (QStringList{QStringLiteral("请选择工程信息!"), QStringLiteral("请选择一个工程进行查询！")}));

    // picked again and saved: the snapshot is the project's, with the depot that restricted it
    app().AnswerProjectPicker(Seed::ProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnProSearch")));
    PickDepot(form, Seed::Depot);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("保存")));
    ASSERT_EQ(form->tlRecList->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->tlRecList, 0, QStringLiteral("工程名称")),
              Seed::ProName + QLatin1Char('-') + Seed::DepotName);
    const QList<QVariantList> header =
        app().Rows(QStringLiteral("SELECT PRONO, PRONAME, LIBNO, KIND FROM tbMatBalance"));
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0][0].toString(), Seed::ProNo);
    EXPECT_EQ(header[0][2].toString(), Seed::Depot);
    EXPECT_EQ(header[0][3].toInt(), 2);
    EXPECT_EQ(TestProgram::Cell(form->tlRecList, 0, QStringLiteral("材料类别")), QString());
    // a snapshot of one category says which in the list
    TestProgram::TypeInto(form->edtResType, QStringLiteral("钢材"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("保存")));
    ASSERT_EQ(form->tlRecList->count(), 2);
    QStringList categories;
    for (int row = 0; row < form->tlRecList->count(); ++row)
        categories << TestProgram::Cell(form->tlRecList, row, QStringLiteral("材料类别"));
    categories.sort();
    EXPECT_EQ(categories, (QStringList{QString(), QStringLiteral("钢材")}));
    // the new snapshot is the focused one
    ASSERT_NE(form->tlRecList->focusedNode(), nullptr);
    EXPECT_EQ(form->tlRecList->focusedNode()->text(4), QStringLiteral("钢材"));
    // the depot settlement lists only its own kind
    auto *depotForm = app().OpenTab<TLibMonthlyForm>(kDepotTab);
    ASSERT_NE(depotForm, nullptr);
    EXPECT_EQ(depotForm->tlRecList->count(), 0);
}

// The project whose stock moved in every way the ledger books (SettlementSeed.h): the project settlement of its
// tree and the depot settlement of each depot, periods ending today, close at the ledger's project stock.
class SettledSettlementForms : public testenv::Settled<SettlementForms> {};

TEST_P(SettledSettlementForms, EveryMovementKindClosesAtTheLedgersStock)
{
    const QStringList tree = {Seed::ProNo, testenv::SettlementSeed::SubProNo};
    const QDate today = QDate::currentDate();

    auto *project = app().OpenTab<TProSettlementForm>(kProjectTab);
    ASSERT_NE(project, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    ASSERT_TRUE(app().Click(project, QStringLiteral("btnProSearch")));
    for (const int beginAgo : {100, 40, 10, 0}) {
        SCOPED_TRACE(beginAgo);
        SetDates(project, today.addDays(-beginAgo), today);
        ASSERT_TRUE(app().Click(project, QStringLiteral("查询")));
        ExpectClosingIsTheLedger(project->tlLibMonthly, tree, QString());
    }
    for (const QString &depot : {Seed::Depot, Seed::OtherDepot}) {
        SCOPED_TRACE(depot.toStdString());
        PickDepot(project, depot);
        ASSERT_TRUE(app().Click(project, QStringLiteral("查询")));
        ExpectClosingIsTheLedger(project->tlLibMonthly, tree, depot);
    }

    auto *depots = app().OpenTab<TLibMonthlyForm>(kDepotTab);
    ASSERT_NE(depots, nullptr);
    SetDates(depots, today.addDays(-60), today);
    for (const QString &depot : {Seed::Depot, Seed::OtherDepot}) {
        SCOPED_TRACE(depot.toStdString());
        PickDepot(depots, depot);
        ASSERT_TRUE(app().Click(depots, QStringLiteral("查询")));
        ExpectClosingIsTheLedger(depots->tlLibMonthly, {}, depot);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SettlementForms, testenv::AllBackends(), testenv::BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, SettledSettlementForms, testenv::AllBackends(), testenv::BackendName);

// A program started without the report printer (its module not built in): report 124 cannot start, and the user is
// told so rather than nothing happening.
class SettlementFormsWithoutReports : public SettlementForms {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.beforeStart = [](testenv::TestProgram &) {
            shell::UnregisterBuilderComponent(shell::TBuilderComponent::ReportData);
        };
        return options;
    }
};

TEST_P(SettlementFormsWithoutReports, APrintThatCannotStartSaysSo)
{
    ASSERT_EQ(app().Builder().ReportPrinter(), nullptr);
    auto *form = app().OpenTab<TLibMonthlyForm>(kDepotTab);
    ASSERT_NE(form, nullptr);
    PickDepot(form, Seed::Depot);
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    const int said = app().MessageTexts().size();
    TestProgram::Choose(form->btnPrint4);
    EXPECT_EQ(Said(said), QStringList{QStringLiteral("打印机无法使用，打印没有进行")});
}

INSTANTIATE_TEST_SUITE_P(Backends, SettlementFormsWithoutReports, testenv::AllBackends(), testenv::BackendName);

} // namespace
} // namespace programtest
