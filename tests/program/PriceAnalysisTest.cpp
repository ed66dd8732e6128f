// "材料单价查询分析" reached from the main window (采购管理 -> 单价分析 -> tab "单价分析查询") and driven as a user
// drives it, on the seeded purchasing project (PurchaseQuerySeed.h) and a few stock-ins of its own: the project and
// supplier pickers, the category tree, both splits, the period box, the projects the user may see, the odd rows'
// colour and the print read back.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "PurchaseQuerySeed.h"
#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "settlement/PriceAnalysisForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "support/GridPaint.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

using namespace senvara;
using senvara::platform::TdxTreeList;
using senvara::settlement::TPriceAnalysisForm;

namespace testenv {
namespace priceanalysistest {

using Seed = TestProgram::Seed;
const QString kTab = QStringLiteral("单价分析查询");

// One grid row as the test reads it.
struct Shown {
    QString seq, resNo, proName, supplier, brand, price, dates;
    double avg = 0, max = 0, min = 0;
};

class PriceAnalysisProgramTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(SeedPurchaseQueries(app()));
        // besides the seed's stock-in of 2026-03-20 (GJ-001 12 @ 3980 and a return of 2 @ 3900, SN-001 100 @ 450,
        // 60 @ 440 below and a return of 20 @ 450; XM-02 GJ-001 1000 @ 1): the rebar again at 3980 on another day,
        // at 4050 in the sub-project, and owner-supplied cement without a supplier
        StockIn(QStringLiteral("RK-P1"), Seed::ProNo, Seed::Supplier, "2026-03-25T09:00:00.000", Seed::Rebar, 8, 3980,
                QStringLiteral("沙钢"));
        StockIn(QStringLiteral("RK-P2"), PurchaseQuerySeed::SubProNo, Seed::OtherSupplier, "2026-03-25T15:00:00.000",
                Seed::Rebar, 5, 4050, QStringLiteral("宝钢"));
        StockIn(QStringLiteral("RK-P3"), Seed::ProNo, QString(), "2026-04-02T10:00:00.000", Seed::Cement, 10, 430, {},
                1);
    }

    void StockIn(const QString &no, const QString &proNo, const QString &supplier, const char *when,
                 const QString &resNo, double qty, double price, const QString &brand, int partyA = 0)
    {
        const QVariant at =
            platform::TSqlDialect::DateTimeParam(QDateTime::fromString(QString::fromLatin1(when), Qt::ISODateWithMs));
        ASSERT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbInLib (ID,INLIBNO,PRONO,KIND,SUPPLIERSID,SUPPLIERSNAME,LIBNO,INLIBDATE,"
                           "LASTDATE,PARTYAMAT) VALUES (?,?,?,1,?,?,?,?,?,?)"),
            {db::NewObjectID(), no, proNo, supplier.isEmpty() ? QString() : app().SupplierId(supplier), supplier,
             Seed::Depot, at, at, partyA}));
        ASSERT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,QUANTITY,PRICE,BRAND,SEQ) VALUES "
                           "(?,?,?,?,?,?,1)"),
            {db::NewObjectID(), no, app().MaterialId(resNo), qty, price, brand}));
    }

    QList<Shown> Rows(TPriceAnalysisForm *form) const
    {
        QList<Shown> rows;
        TdxTreeList *g = form->tlPrice1;
        const auto cell = [g](int row, const char *caption) {
            return TestProgram::Cell(g, row, QString::fromUtf8(caption));
        };
        const auto number = [&](int row, const char *caption) { return cell(row, caption).remove(',').toDouble(); };
        for (int i = 0; i < g->count(); ++i)
            rows << Shown{cell(i, "序号"),     cell(i, "材料编号"), cell(i, "项目名称"), cell(i, "供应商"),
                          cell(i, "品牌"),     cell(i, "单价"),     cell(i, "时间"),     number(i, "平均价"),
                          number(i, "最高价"), number(i, "最低价")};
        return rows;
    }
    static QStringList Column(const QList<Shown> &rows, QString Shown::*field, const QString &resNo = {})
    {
        QStringList out;
        for (const Shown &r : rows)
            if (resNo.isEmpty() || r.resNo == resNo)
                out << r.*field;
        return out;
    }
    void Search(TPriceAnalysisForm *form) { ASSERT_TRUE(app().Click(form, QStringLiteral("查询"))); }

    TPriceAnalysisForm *Open()
    {
        EXPECT_TRUE(app().RunMain(QStringLiteral("单价分析")));
        auto *form = qobject_cast<TPriceAnalysisForm *>(app().TabForm(kTab));
        EXPECT_NE(form, nullptr);
        return form;
    }
};

// The project and its sub-project, without splits and then by supplier; the seeded other project never counts. The
// averages are weighted by quantity with the returns to the supplier taken off; the highest and lowest price are
// those bought at.
TEST_P(PriceAnalysisProgramTest, PricesOfTheChosenProjectWithAndWithoutTheSupplierSplit)
{
    TPriceAnalysisForm *form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("材料单价查询分析"));
    EXPECT_EQ(form->dtpBegin->date(), QDate::currentDate().addMonths(-1));
    EXPECT_EQ(form->dtpEnd->date(), QDate::currentDate());
    app().AnswerProjectPicker(Seed::ProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnGetProject")));
    EXPECT_EQ(form->edtProName->text(), Seed::ProName);
    Search(form);
    QList<Shown> rows = Rows(form);
    EXPECT_EQ(Column(rows, &Shown::resNo),
              (QStringList{Seed::Rebar, Seed::Rebar, Seed::Cement, Seed::Cement, Seed::Cement}));
    EXPECT_EQ(Column(rows, &Shown::seq), (QStringList{"1", "1", "2", "2", "2"}));
    EXPECT_EQ(Column(rows, &Shown::price), (QStringList{"3980.000", "4050.000", "430.000", "440.000", "450.000"}));
    EXPECT_EQ(Column(rows, &Shown::dates),
              (QStringList{"2026-03-20;2026-03-25", "2026-03-25", "2026-04-02", "2026-03-20", "2026-03-20"}));
    EXPECT_EQ(Column(rows, &Shown::brand, Seed::Rebar), (QStringList{"", "宝钢"})) << "the first line's brand";
    const double rebarAvg = (12 * 3980.0 + 8 * 3980 + 5 * 4050 - 2 * 3900) / (12 + 8 + 5 - 2);
    const double cementAvg = (100 * 450.0 + 60 * 440 + 10 * 430 - 20 * 450) / (100 + 60 + 10 - 20);
    for (const Shown &r : rows) {
        SCOPED_TRACE(QString(r.resNo + QLatin1Char(' ') + r.price).toStdString());
        const bool rebar = r.resNo == Seed::Rebar;
        EXPECT_NEAR(r.avg, rebar ? rebarAvg : cementAvg, 0.0005);
        EXPECT_DOUBLE_EQ(r.max, rebar ? 4050 : 450);
        EXPECT_DOUBLE_EQ(r.min, rebar ? 3980 : 430);
        EXPECT_TRUE(r.supplier.isEmpty());
        EXPECT_TRUE(r.proName.isEmpty());
    }

    // by supplier: the owner-supplied cement has no supplier and lists no price
    TestProgram::Tick(form->ckbBySupplier, true);
    Search(form);
    rows = Rows(form);
    EXPECT_EQ(Column(rows, &Shown::supplier),
              (QStringList{Seed::Supplier, Seed::OtherSupplier, Seed::Supplier, Seed::OtherSupplier}));
    EXPECT_EQ(Column(rows, &Shown::price), (QStringList{"3980.000", "4050.000", "450.000", "440.000"}));

    // one supplier picked; typing into its field afterwards drops the condition
    TestProgram::Tick(form->ckbBySupplier, false);
    app().AnswerPicker(Seed::Supplier);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSupplier")));
    EXPECT_EQ(form->edtSupplierName->text(), Seed::Supplier);
    Search(form);
    EXPECT_EQ(Column(Rows(form), &Shown::price), (QStringList{"3980.000", "450.000"}));
    TestProgram::TypeInto(form->edtSupplierName, QStringLiteral("华东"));
    Search(form);
    EXPECT_EQ(Rows(form).size(), 5);
}

// The category tree drops down under its field; the period box; the split by project; every visible project when
// none is chosen, and a project whose browse list does not name the user left out unless the user may see every
// project.
TEST_P(PriceAnalysisProgramTest, CategoryPeriodProjectsAndTheUsersProjects)
{
    TPriceAnalysisForm *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnResType")));
    ASSERT_TRUE(form->pnlResIndex->isVisible());
    ASSERT_TRUE(TestProgram::ClickRow(form->ResIndexView(), QStringLiteral("钢材")));
    EXPECT_FALSE(form->pnlResIndex->isVisible());
    EXPECT_EQ(form->edtResType->text(), QStringLiteral("钢材"));
    // no project chosen: every project, the other one's rebar at 1 too
    Search(form);
    QList<Shown> rows = Rows(form);
    EXPECT_EQ(Column(rows, &Shown::price), (QStringList{"1.000", "3980.000", "4050.000"}));
    EXPECT_EQ(Column(rows, &Shown::resNo), (QStringList{Seed::Rebar, Seed::Rebar, Seed::Rebar}));

    // without the right to see every project ("1695"): the other project's browse list names somebody else, its
    // line is gone; naming the user brings it back; with the right, a browse list not naming the user hides nothing
    const QString user = app().Workspace().LoggedInUser()->SysUserName;
    const auto browseList = [&](const QString &list) {
        ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                       {list, Seed::OtherProNo}));
    };
    QStringList codes = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("1695"));
    app().SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    browseList(Seed::Employee + QLatin1Char(';'));
    Search(form);
    EXPECT_EQ(Column(Rows(form), &Shown::price), (QStringList{"3980.000", "4050.000"}));
    browseList(Seed::Employee + QStringLiteral("; ") + user + QLatin1Char(';'));
    Search(form);
    EXPECT_EQ(Column(Rows(form), &Shown::price), (QStringList{"1.000", "3980.000", "4050.000"}));
    // a project the user may not see hides its own lines, not those of the sub-project below it that names nobody
    // (the project tree offers it, and every other list shows its documents)
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                   {QString(Seed::Employee + QLatin1Char(';')), Seed::ProNo}));
    Search(form);
    EXPECT_EQ(Column(Rows(form), &Shown::price), (QStringList{"1.000", "4050.000"}));
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET RIGHTS=? WHERE PRONO=?"),
                                   {QString(), Seed::ProNo}));
    browseList(Seed::Employee + QLatin1Char(';'));
    app().SetRights(app().EveryRight());
    Search(form);
    EXPECT_EQ(Column(Rows(form), &Shown::price), (QStringList{"1.000", "3980.000", "4050.000"}));

    // by project: each project its rows, number and name
    TestProgram::Tick(form->ckbByProject, true);
    Search(form);
    rows = Rows(form);
    EXPECT_EQ(Column(rows, &Shown::proName),
              (QStringList{Seed::ProName, PurchaseQuerySeed::SubProName, Seed::OtherProName}));
    EXPECT_EQ(Column(rows, &Shown::seq), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(rows, &Shown::price), (QStringList{"3980.000", "4050.000", "1.000"}));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_NEAR(rows[0].avg, (12 * 3980.0 + 8 * 3980 - 2 * 3900) / 18, 0.0005);
    EXPECT_NEAR(rows[1].avg, 4050, 0.0005);

    // the period: up to the end of 2026-03-24 only the seed's stock-in of the 20th
    TestProgram::Tick(form->ckbByProject, false);
    TestProgram::Tick(form->ckbDate, true);
    TestProgram::PickDate(form->dtpBegin, QDate(2026, 3, 20));
    TestProgram::PickDate(form->dtpEnd, QDate(2026, 3, 24));
    Search(form);
    EXPECT_EQ(Column(Rows(form), &Shown::dates), (QStringList{"2026-03-20", "2026-03-20"}));

    // every second row in the odd rows' colour
    const platform::TdxTreeListView *view = form->PriceView();
    ASSERT_GE(form->tlPrice1->count(), 2);
    EXPECT_TRUE(LooksLike(CellFill(*view, form->tlPrice1->item(1), 2), platform::OddRowColor()));
    EXPECT_FALSE(LooksLike(CellFill(*view, form->tlPrice1->item(0), 2), platform::OddRowColor()));
}

// No project picked: a user who sees every project ("1695") gets a deleted project's stock-ins too, as every
// project's; a user who does not, only those of the projects they see.
TEST_P(PriceAnalysisProgramTest, WithoutAProjectADeletedProjectCountsForWhoSeesEveryProject)
{
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID,RIGHTS,DISABLE) "
                                                  "VALUES ('gone','XM-D','拆除工程','-1','',1)")));
    StockIn(QStringLiteral("RK-D1"), QStringLiteral("XM-D"), Seed::Supplier, "2026-03-26T09:00:00.000", Seed::Rebar, 3,
            3333, {});
    TPriceAnalysisForm *form = Open();
    ASSERT_NE(form, nullptr);
    TestProgram::TypeInto(form->edtResNo, Seed::Rebar);
    app().SetRights(app().EveryRight());
    Search(form);
    EXPECT_EQ(Column(Rows(form), &Shown::price), (QStringList{"1.000", "3333.000", "3980.000", "4050.000"}));
    QStringList codes = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("1695"));
    app().SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    Search(form);
    EXPECT_EQ(Column(Rows(form), &Shown::price), (QStringList{"1.000", "3980.000", "4050.000"}));
}

// 打印: report 127 on its template "单价分析表", the criteria in its head (the picker dates also while the period
// box is not ticked) and every row of the grid, with what the table of print names declares.
TEST_P(PriceAnalysisProgramTest, ThePrintShowsTheCriteriaAndEveryRow)
{
    TPriceAnalysisForm *form = Open();
    ASSERT_NE(form, nullptr);
    app().AnswerProjectPicker(Seed::ProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnGetProject")));
    // nothing found yet: the print says why it does not start
    app().Messages().Clear();
    EXPECT_FALSE(app().Print(form, QStringLiteral("打印")).printed);
    EXPECT_EQ(app().MessageTexts(), QStringList{QStringLiteral("没有明细数据，不予打印！")});
    TestProgram::TypeInto(form->edtResNo, QStringLiteral("GJ"));
    // the dates picked while the period box is ticked (the pickers take no date otherwise), the box then taken off
    TestProgram::Tick(form->ckbDate, true);
    TestProgram::PickDate(form->dtpBegin, QDate(2026, 3, 1));
    TestProgram::PickDate(form->dtpEnd, QDate(2026, 4, 30));
    TestProgram::Tick(form->ckbDate, false);
    Search(form);
    ASSERT_EQ(form->tlPrice1->count(), 2);

    const PrintedPages printed = app().Print(form, QStringLiteral("打印"));
    ASSERT_TRUE(printed.printed);
    // with SENVARA_PRINT_SHOTS=<folder> the PDF is kept there to be looked at
    if (const QString folder = qEnvironmentVariable("SENVARA_PRINT_SHOTS"); !folder.isEmpty())
        QFile::copy(printed.pdf, QDir(folder).filePath(QStringLiteral("单价分析表.pdf")));
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("单价分析表.xml"))) << printed.templateFile.toStdString();
    const QString text = printed.text;
    for (const QString &s : {QStringLiteral("材料单价分析表"), Seed::ProName, QStringLiteral("2026-03-01"),
                             QStringLiteral("2026-04-30"), QStringLiteral("螺纹钢"), QStringLiteral("3,980.000"),
                             QStringLiteral("4,050.000"), QStringLiteral("宝钢"), QStringLiteral("2026-03-25")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("材料编号：\\s*GJ")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SN-001")));

    auto *data = dynamic_cast<reports::TRptDataForm *>(app().Builder().ReportPrinter());
    ASSERT_NE(data, nullptr);
    const QList<reports::TPrintSource> sources = reports::PrintSources();
    const auto declared =
        std::find_if(sources.begin(), sources.end(), [](const reports::TPrintSource &s) { return s.code == 127; });
    ASSERT_NE(declared, sources.end());
    EXPECT_EQ(data->RecQuery().FieldNames(), declared->master);
    EXPECT_EQ(data->RecDetailQuery().FieldNames(), declared->detail);
}

INSTANTIATE_TEST_SUITE_P(Backends, PriceAnalysisProgramTest, AllBackends(), BackendName);

} // namespace priceanalysistest
} // namespace testenv
