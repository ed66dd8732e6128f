// The two windows a buyer opens from the purchase documents to see what is wanted and what is there: "导入申请单汇总"
// of the purchase plan and the purchase contract (the project's requisitioned materials beside what its plans and
// contracts hold, a double-click handing a material into the document's lines) and the plan's "材料库存分布概况"
// (each material's stock per depot and each depot's receipts per month). The project is seeded with
// requisitions in every approval state, plans and contracts, and stock-in documents of two projects over several
// months in three depots; every figure a window shows is checked against a sum the test makes from the stored
// lines.
#include "purchase/RequisitionSummary.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/PurchaseContractForm.h"
#include "purchase/PurchasePlanForm.h"
#include "purchase/PurchaseRequisitionForm.h"
#include "purchase/StockAnalysis.h"
#include "stock/in/MatStorageFrm.h"
#include "support/ProgramFixtureExtras.h"

#include <QLineEdit>
#include <QMap>
#include <QTest>

using namespace senvara;
using testenv::TestProgram;

namespace {

using Seed = TestProgram::Seed;
const QString kPlanTab = QStringLiteral("材料采购计划");
const QString kContractTab = QStringLiteral("材料采购合同");

struct SeedLine {
    QString resNo;
    double quantity;
};

class PurchaseChainWindows : public testenv::ProgramFixture {
protected:
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // the tables of the documents seeded below are made as the program makes them: by opening their tabs
        TestProgram &p = app();
        ASSERT_NE(p.OpenTab<purchase::TPurchaseRequisitionForm>(QStringLiteral("申请采购")), nullptr);
        ASSERT_NE(p.OpenTab<purchase::TPurchaseContractForm>(kContractTab), nullptr);
        ASSERT_NE(p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库")), nullptr);
        ASSERT_NE(p.OpenTab<purchase::TPurchasePlanForm>(kPlanTab), nullptr);
    }
    void Exec(const QString &sql, const QVariantList &params)
    {
        ASSERT_TRUE(app().Db().ExecSQL(sql, params)) << sql.toStdString();
    }
    // A stored document of the purchase chain with its lines (header table, line table, number column).
    void Document(const char *header, const char *lines, const char *key, const QString &number, const QString &proNo,
                  int auditStatus, const QList<SeedLine> &rows)
    {
        Exec(QStringLiteral("INSERT INTO %1 (ID, PRONO, %2, AUDITSTATUS) VALUES (?,?,?,?)")
                 .arg(QLatin1String(header), QLatin1String(key)),
             QVariantList{number, proNo, number, auditStatus});
        int seq = 0;
        for (const SeedLine &r : rows)
            Exec(QStringLiteral("INSERT INTO %1 (ID, %2, RESID, QUANTITY, SEQ) VALUES (?,?,?,?,?)")
                     .arg(QLatin1String(lines), QLatin1String(key)),
                 QVariantList{QString(number + QString::number(++seq)), number, app().MaterialId(r.resNo), r.quantity,
                              seq});
    }
    void Requisition(const QString &number, const QString &proNo, int state, const QList<SeedLine> &rows)
    {
        Document("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", number, proNo, state, rows);
    }
    void Plan(const QString &number, const QString &proNo, const QList<SeedLine> &rows)
    {
        Document("tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", number, proNo, 0, rows);
    }
    void Contract(const QString &number, const QString &proNo, const QList<SeedLine> &rows)
    {
        Document("tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", number, proNo, 0, rows);
    }
    // A stock-in (kind 1) or return to supplier (kind 2) of the day, its lines in the depot.
    void StockIn(const QString &number, const QString &proNo, int kind, const QDate &day, const QString &libNo,
                 const QList<SeedLine> &rows)
    {
        Exec(QStringLiteral("INSERT INTO tbInLib (ID, INLIBNO, PRONO, KIND, INLIBDATE) VALUES (?,?,?,?,?)"),
             QVariantList{number, number, proNo, kind,
                          platform::TSqlDialect::DateTimeParam(QDateTime(day, QTime(10, 30)))});
        int seq = 0;
        for (const SeedLine &r : rows)
            Exec(QStringLiteral("INSERT INTO tbInLibDetail (ID, INLIBNO, RESID, LIBNO, QUANTITY, PRICE, SEQ) "
                                "VALUES (?,?,?,?,?,?,?)"),
                 QVariantList{QString(number + QString::number(++seq)), number, app().MaterialId(r.resNo), libNo,
                              r.quantity, 10.0, seq});
    }
    void Stock(const QString &resNo, const QString &libNo, double quantity)
    {
        Exec(QStringLiteral("INSERT INTO tbStock (ID, RESID, LIBNO, QUANTITY) VALUES (?,?,?,?)"),
             QVariantList{QString(resNo + libNo), app().MaterialId(resNo), libNo, quantity});
    }
    // The project's lines of a document kind summed per material in the test (the stored lines read one by one).
    QHash<QString, double> Summed(const char *header, const char *lines, const char *key, const QString &proNo)
    {
        QHash<QString, double> sums;
        for (const QVariantList &r :
             app().Rows(QStringLiteral("SELECT B.RESID, B.QUANTITY FROM %1 A, %2 B WHERE A.%3=B.%3 AND A.PRONO=?")
                            .arg(QLatin1String(header), QLatin1String(lines), QLatin1String(key)),
                        {proNo}))
            sums[r[0].toString().trimmed()] += r[1].toDouble();
        return sums;
    }
    static int RowOf(platform::TdxTreeList *grid, int column, const QString &text)
    {
        for (int i = 0; i < grid->count(); ++i)
            if (grid->item(i)->text(column).trimmed() == text)
                return i;
        return -1;
    }
    static int LineRow(platform::TdxTreeList *lines, const QString &resNo)
    {
        return TestProgram::LineOfMaterial(lines, resNo);
    }
    static int FilledLines(platform::TdxTreeList *lines)
    {
        int n = 0;
        for (int i = 0; i < lines->count(); ++i)
            n += !TestProgram::Cell(lines, i, QStringLiteral("材料编号")).isEmpty();
        return n;
    }
    // The seed of the summary: requisitions of the project in the three approval states (the rebar in two of
    // them, quantities whose float sum is not exact), one of the other project (not counted), plans and contracts
    // of both projects; the round bar is planned and contracted but never requisitioned.
    void SeedChain()
    {
        Requisition(QStringLiteral("SQ-1"), Seed::ProNo, 0, {{Seed::Rebar, 10}, {Seed::Cement, 0.1}});
        Requisition(QStringLiteral("SQ-2"), Seed::ProNo, 2, {{Seed::Rebar, 5}, {Seed::Cement, 0.2}});
        Requisition(QStringLiteral("SQ-3"), Seed::ProNo, 1, {{Seed::Cement, 0.3}});
        Requisition(QStringLiteral("SQ-9"), Seed::OtherProNo, 2, {{Seed::Rebar, 100}, {Seed::RoundBar, 7}});
        Plan(QStringLiteral("CG-1"), Seed::ProNo, {{Seed::Rebar, 3}, {Seed::RoundBar, 4}});
        Plan(QStringLiteral("CG-2"), Seed::ProNo, {{Seed::Rebar, 5}});
        Plan(QStringLiteral("CG-9"), Seed::OtherProNo, {{Seed::Cement, 50}});
        Contract(QStringLiteral("HT-1"), Seed::ProNo, {{Seed::Cement, 0.25}, {Seed::RoundBar, 1}});
        Contract(QStringLiteral("HT-9"), Seed::OtherProNo, {{Seed::Rebar, 9}});
    }
    // The summary's rows checked against the sums of the stored lines: one row per requisitioned material of the
    // project, nothing else.
    void ExpectSummaryFigures(purchase::TReqResListForm &dlg)
    {
        const QHash<QString, double> req =
            Summed("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", Seed::ProNo);
        const QHash<QString, double> plan = Summed("tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", Seed::ProNo);
        const QHash<QString, double> contract =
            Summed("tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", Seed::ProNo);
        platform::TdxTreeList *grid = dlg.tlMatInfo;
        ASSERT_EQ(grid->count(), req.size());
        for (int i = 0; i < grid->count(); ++i) {
            platform::TdxTreeListNode *row = grid->item(i);
            const QString id = row->text(purchase::rsResID);
            SCOPED_TRACE(row->text(purchase::rsNo).toStdString());
            ASSERT_TRUE(req.contains(id));
            EXPECT_EQ(row->text(purchase::rsSeq), QString::number(i + 1));
            EXPECT_EQ(row->text(purchase::rsQty), QString::number(req.value(id), 'f', 3));
            EXPECT_EQ(row->text(purchase::rsPlanQty), QString::number(plan.value(id), 'f', 3));
            EXPECT_EQ(row->text(purchase::rsContractQty), QString::number(contract.value(id), 'f', 3));
        }
        EXPECT_EQ(grid->footerText(purchase::rsNo), QStringLiteral("行数：") + QString::number(req.size()));
    }
};

TEST_P(PurchaseChainWindows, RequisitionSummaryShowsTheProjectsSumsAndHandsMaterialsIntoThePlan)
{
    TestProgram &p = app();
    SeedChain();
    QStringList rights = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    rights.removeAll(QStringLiteral("237-7"));
    p.SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
    auto *form = p.OpenTab<purchase::TPurchasePlanForm>(kPlanTab);
    ASSERT_NE(form, nullptr);
    // only while a plan is edited
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("导入申请单汇总")), testenv::CommandState::Disabled);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    platform::TdxTreeList *lines = form->LineGrid();

    // closed without a double-click: nothing comes into the plan
    bool shown = false;
    p.AnswerNext<purchase::TReqResListForm>([&](purchase::TReqResListForm &dlg) {
        shown = true;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("申请单汇总"));
        ExpectSummaryFigures(dlg);
        // the round bar is planned and contracted, never requisitioned: not listed
        EXPECT_EQ(RowOf(dlg.tlMatInfo, purchase::rsNo, Seed::RoundBar), -1);
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入申请单汇总")));
    ASSERT_TRUE(shown);
    EXPECT_EQ(FilledLines(lines), 0);

    // searched by a part of the name and of the category, then every material again; the rebar and the cement
    // handed over, the rebar a second time: the plan's own rule for a material it holds already refuses it for a
    // buyer without the right to repeat materials (237-7, taken away at the start)
    shown = false;
    p.AnswerNext<purchase::TReqResListForm>([&](purchase::TReqResListForm &dlg) {
        shown = true;
        TestProgram::TypeInto(dlg.edtResName, QStringLiteral("泥"));
        QTest::keyClick(dlg.edtResName, Qt::Key_Return);
        ASSERT_EQ(dlg.tlMatInfo->count(), 1);
        EXPECT_EQ(dlg.tlMatInfo->item(0)->text(purchase::rsNo), Seed::Cement);
        EXPECT_TRUE(dlg.isVisible()); // Enter searched, it did not close the window
        TestProgram::TypeInto(dlg.edtResName, QString());
        TestProgram::TypeInto(dlg.edtResType, QStringLiteral("钢"));
        ASSERT_TRUE(p.Click(&dlg, QStringLiteral("查询")));
        EXPECT_EQ(dlg.tlMatInfo->count(), 1); // 钢材: the rebar (the round bar is not requisitioned)
        TestProgram::TypeInto(dlg.edtResType, QString());
        dlg.Query();
        ExpectSummaryFigures(dlg);
        ASSERT_TRUE(TestProgram::DoubleClickRow(dlg.View(), Seed::Rebar));
        ASSERT_TRUE(TestProgram::DoubleClickRow(dlg.View(), Seed::Cement));
        ASSERT_TRUE(TestProgram::DoubleClickRow(dlg.View(), Seed::Rebar));
        EXPECT_TRUE(dlg.isVisible()); // it stays open for the next material
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入申请单汇总")));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据中已有此材料!"))) << p.MessageTexts().join('|').toStdString();
    ASSERT_EQ(FilledLines(lines), 2);
    const QHash<QString, double> req =
        Summed("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", Seed::ProNo);
    const struct {
        QString resNo, name, spec, unit, category;
    } expected[] = {{Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"), QStringLiteral("吨"),
                     QStringLiteral("钢材")},
                    {Seed::Cement, QStringLiteral("水泥"), QStringLiteral("P.O 42.5"), QStringLiteral("吨"),
                     QStringLiteral("水泥")}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.resNo.toStdString());
        const int row = LineRow(lines, e.resNo);
        ASSERT_GE(row, 0);
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("材料名称")), e.name);
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("规格")), e.spec);
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("单位")), e.unit);
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("材料类别")), e.category);
        EXPECT_NEAR(TestProgram::Cell(lines, row, QStringLiteral("计划数量")).toDouble(),
                    req.value(p.MaterialId(e.resNo)), 1e-9);
        EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, row, QStringLiteral("计划单价")).toDouble(), 0);
    }
    EXPECT_NEAR(TestProgram::Cell(lines, LineRow(lines, Seed::Rebar), QStringLiteral("计划数量")).toDouble(), 15, 1e-9);
}

TEST_P(PurchaseChainWindows, RequisitionSummaryHandsMaterialsIntoTheContract)
{
    TestProgram &p = app();
    SeedChain();
    auto *form = p.OpenTab<purchase::TPurchaseContractForm>(kContractTab);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    p.AnswerNext<purchase::TReqResListForm>([&](purchase::TReqResListForm &dlg) {
        ExpectSummaryFigures(dlg);
        ASSERT_TRUE(TestProgram::DoubleClickRow(dlg.View(), Seed::Cement));
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入申请单汇总")));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(FilledLines(lines), 1);
    const int row = LineRow(lines, Seed::Cement);
    ASSERT_GE(row, 0);
    EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("材料名称")), QStringLiteral("水泥"));
    EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("材料类别")), QStringLiteral("水泥"));
    // 0.1 + 0.2 + 0.3 requisitioned
    EXPECT_NEAR(TestProgram::Cell(lines, row, QStringLiteral("数量")).toDouble(), 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, row, QStringLiteral("单价")).toDouble(), 0);
}

TEST_P(PurchaseChainWindows, RequisitionSummaryOfAProjectWithoutRequisitionsIsEmpty)
{
    TestProgram &p = app();
    // plans and contracts, and requisitions of another project only
    Plan(QStringLiteral("CG-1"), Seed::ProNo, {{Seed::Rebar, 3}});
    Contract(QStringLiteral("HT-1"), Seed::ProNo, {{Seed::Cement, 1}});
    Requisition(QStringLiteral("SQ-9"), Seed::OtherProNo, 0, {{Seed::Rebar, 100}});
    auto *form = p.OpenTab<purchase::TPurchasePlanForm>(kPlanTab);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    int rows = -1;
    p.AnswerNext<purchase::TReqResListForm>([&](purchase::TReqResListForm &dlg) {
        rows = dlg.tlMatInfo->count();
        EXPECT_FALSE(dlg.HandOver()); // nothing focused, nothing handed over
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入申请单汇总")));
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(FilledLines(form->LineGrid()), 0);
}

// ---- the stock analysis ---------------------------------------------------------------------------------------

TEST_P(PurchaseChainWindows, StockAnalysisShowsEachDepotsStockAndMonthlyReceipts)
{
    TestProgram &p = app();
    // a third depot that holds and received nothing
    Exec(QStringLiteral("INSERT INTO tbLibInfo (ID, LIBNO, NAME) VALUES (?,?,?)"),
         QVariantList{QStringLiteral("L3"), QStringLiteral("0003"), QStringLiteral("三号仓库")});
    // the project's depot 0001 and the depot 0002, over January and March (nothing in February): receipts of both
    // projects, a return to supplier taking its quantity back; the cement lies in depot 0002 only, the round bar
    // nowhere
    StockIn(QStringLiteral("RK-1"), Seed::ProNo, 1, QDate(2026, 1, 15), Seed::Depot, {{Seed::Rebar, 10}});
    StockIn(QStringLiteral("RK-2"), Seed::OtherProNo, 1, QDate(2026, 1, 31), Seed::Depot, {{Seed::Rebar, 2.5}});
    StockIn(QStringLiteral("RK-3"), Seed::ProNo, 1, QDate(2026, 3, 1), Seed::OtherDepot,
            {{Seed::Rebar, 4}, {Seed::Cement, 5}, {Seed::Rebar, 0.5}});
    StockIn(QStringLiteral("TH-1"), Seed::ProNo, 2, QDate(2026, 3, 20), Seed::OtherDepot, {{Seed::Rebar, 1}});
    StockIn(QStringLiteral("RK-4"), Seed::OtherProNo, 1, QDate(2025, 12, 2), Seed::OtherDepot, {{Seed::Cement, 2}});
    Stock(Seed::Rebar, Seed::Depot, 12.5);
    Stock(Seed::Rebar, Seed::OtherDepot, 3.5);
    Stock(Seed::Cement, Seed::OtherDepot, 7);

    auto *form = p.OpenTab<purchase::TPurchasePlanForm>(kPlanTab);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    platform::TdxTreeList *lines = form->LineGrid();
    const QStringList materials = {Seed::Rebar, Seed::Cement, Seed::RoundBar};
    for (int i = 0; i < materials.size(); ++i) {
        ASSERT_TRUE(p.Pick(form, materials[i]));
        ASSERT_TRUE(
            p.TypeCell(lines, LineRow(lines, materials[i]), QStringLiteral("计划数量"), QString::number(i + 2)));
    }

    // the independent figures: the stored stock rows and stock-in lines summed here per depot, material and month
    QHash<QString, QHash<QString, double>> stock;
    for (const QVariantList &r : p.Rows(QStringLiteral("SELECT LIBNO, RESID, QUANTITY FROM tbStock")))
        stock[r[0].toString().trimmed()][r[1].toString().trimmed()] += r[2].toDouble();
    QHash<QString, QMap<QString, QHash<QString, double>>> receipts; // depot -> month -> material
    for (const QVariantList &r : p.Rows(QStringLiteral("SELECT B.LIBNO, A.INLIBDATE, B.RESID, B.QUANTITY, A.KIND "
                                                       "FROM tbInLib A, tbInLibDetail B WHERE A.INLIBNO=B.INLIBNO")))
        receipts[r[0].toString().trimmed()][platform::TSqlDialect::DateTimeFromValue(r[1]).toString("yyyy-MM")]
                [r[2].toString().trimmed()] += r[4].toInt() == 2 ? -r[3].toDouble() : r[3].toDouble();
    const QList<QVariantList> depots = p.Rows(QStringLiteral("SELECT LIBNO, NAME FROM tbLibInfo"));
    ASSERT_EQ(depots.size(), 3);

    bool shown = false;
    p.AnswerNext<purchase::TResStockAnalysisForm>([&](purchase::TResStockAnalysisForm &dlg) {
        shown = true;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("当前材料库存概况"));
        platform::TdxTreeList *grid = dlg.Grid();
        // the information band, the project's own depot as "当前工程" and the other depots by name
        QStringList bands;
        for (int b = 0; b < grid->bandCount(); ++b)
            bands << grid->band(b)->caption();
        EXPECT_EQ(bands, (QStringList{QStringLiteral("材料基本信息"), QStringLiteral("当前工程"), Seed::OtherDepotName,
                                      QStringLiteral("三号仓库")}));
        // and the columns in that order, as the header shows the bands
        QStringList bandsOfColumns;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (const QString band = grid->column(c)->band()->caption();
                bandsOfColumns.value(bandsOfColumns.size() - 1) != band)
                bandsOfColumns << band;
        EXPECT_EQ(bandsOfColumns, bands);
        ASSERT_EQ(grid->count(), materials.size());
        for (const QVariantList &depot : depots) {
            const QString libNo = depot[0].toString().trimmed();
            const QString band = libNo == Seed::Depot ? QStringLiteral("当前工程") : depot[1].toString().trimmed();
            SCOPED_TRACE(band.toStdString());
            // its columns: 库存数量, then the months it received one of the plan's materials, in order
            QStringList expectedColumns{QStringLiteral("库存数量")};
            for (auto m = receipts[libNo].cbegin(); m != receipts[libNo].cend(); ++m)
                expectedColumns << m.key();
            QStringList columns;
            for (int c = 0; c < grid->columnCount(); ++c)
                if (grid->column(c)->band() && grid->column(c)->band()->caption() == band)
                    columns << grid->column(c)->caption();
            EXPECT_EQ(columns, expectedColumns);
            for (int i = 0; i < grid->count(); ++i) {
                const QString id = p.MaterialId(materials[i]);
                SCOPED_TRACE(materials[i].toStdString());
                EXPECT_EQ(grid->item(i)->text(2), materials[i]);
                const int stockColumn = dlg.ColumnOf(band, QStringLiteral("库存数量"));
                ASSERT_GE(stockColumn, 0);
                EXPECT_EQ(grid->item(i)->text(stockColumn),
                          stock[libNo].contains(id) ? QString::number(stock[libNo][id], 'f', 3) : QString());
                for (auto m = receipts[libNo].cbegin(); m != receipts[libNo].cend(); ++m) {
                    const int column = dlg.ColumnOf(band, m.key());
                    ASSERT_GE(column, 0);
                    EXPECT_EQ(grid->item(i)->text(column),
                              m.value().contains(id) ? QString::number(m.value()[id], 'f', 3) : QString())
                        << m.key().toStdString();
                }
            }
        }
        // what the plan's lines say, and no month without movement
        EXPECT_EQ(grid->item(0)->text(6).toDouble(), 2);
        EXPECT_EQ(dlg.ColumnOf(Seed::OtherDepotName, QStringLiteral("2026-02")), -1);
        EXPECT_EQ(dlg.ColumnOf(QStringLiteral("当前工程"), QStringLiteral("2026-01")) >= 0, true);
        EXPECT_EQ(grid->item(0)->text(dlg.ColumnOf(Seed::OtherDepotName, QStringLiteral("2026-03"))),
                  QStringLiteral("3.500")); // 4 + 0.5 received, 1 returned
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("材料库存分布概况")));
    ASSERT_TRUE(shown);
}

TEST_P(PurchaseChainWindows, StockAnalysisOfAPlanWithoutLinesShowsTheTwoFirstBands)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<purchase::TPurchasePlanForm>(kPlanTab);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->LineGrid()->count(), 0);
    bool shown = false;
    p.AnswerNext<purchase::TResStockAnalysisForm>([&](purchase::TResStockAnalysisForm &dlg) {
        shown = true;
        EXPECT_EQ(dlg.Grid()->count(), 0);
        ASSERT_EQ(dlg.Grid()->bandCount(), 2);
        EXPECT_EQ(dlg.Grid()->band(1)->caption(), QStringLiteral("当前工程"));
        EXPECT_EQ(dlg.Grid()->columnCount(), 7);
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("材料库存分布概况")));
    EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseChainWindows, testenv::AllBackends(), testenv::BackendName);

} // namespace
