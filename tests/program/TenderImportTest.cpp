// "导入标书预算" of the budget plan as a budget clerk uses it: a tender's budget in its own words read from a sheet
// (.xlsx and .csv) in "导入非标准材料", matched to the library's materials through the substitution library,
// converted with each entry's coefficient (none or 0 counting 1), the rows of one standard material written as one
// line of summed quantity and amount priced at amount ÷ quantity, and the plan saved with them. A row without
// standard material is red and blocks the writing until one is chosen by hand in the library window; the matching
// leaves no table behind.
#include "basedata/materials/MatManForm.h"
#include "basedata/materials/THResourceTable.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/BudgetPlanForm.h"
#include "purchase/ImportFBZResForm.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "support/ProgramFixtureExtras.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace senvara;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;
using purchase::TImportFBZResForm;

namespace tenderimporttest {

const QString kTab = QStringLiteral("材料预算计划");

// The sheet's titles: the nine fields of the import, so the import dialog maps them by name.
const QVariantList kTitles = {QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("材料规格"),
                              QStringLiteral("材料单位"), QStringLiteral("材料类别"), QStringLiteral("材料品牌"),
                              QStringLiteral("材料数量"), QStringLiteral("材料单价"), QStringLiteral("备注")};

// A tender sheet of these rows under the titles, as .xlsx (the toolkit's writer) or as UTF-8 .csv.
QString WriteTenderSheet(const QString &path, const QList<QVariantList> &rows)
{
    if (path.endsWith(QLatin1String(".xlsx")))
        return testenv::WriteSheet(path, QList<QVariantList>{kTitles} + rows);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    for (const QVariantList &row : QList<QVariantList>{kTitles} + rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString());
        out.write((cells.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
    }
    return path;
}

class TenderImport : public testenv::ProgramTest<std::tuple<testenv::Backend, const char *>> {
protected:
    QString Extension() const { return QString::fromUtf8(std::get<1>(GetParam())); }

    // A substitution entry: the tender texts, the standard material's number, the coefficient (null: none).
    void Substitute(const QString &name, const QString &spec, const QString &unit, const QString &standardNo,
                    const QVariant &coeff)
    {
        db::TIoTable::Create<materials::TTHResourceTable>(&app().Db(), QStringLiteral("1=0"))->EnsureSchema();
        static int id = 0;
        ASSERT_TRUE(app().Db().ExecSQL(
            QStringLiteral("INSERT INTO tbTHResource (ID, RESINDEXID, RESNO, NAME, SPEC, UNT, COEFF, BZRESID) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("TH%1").arg(++id, 14, 10, QLatin1Char('0')), QStringLiteral("TH-INDEX"),
             QString::number(id), name, spec, unit, coeff, app().MaterialId(standardNo)}));
    }

    // A budget plan started (新增单据, its name typed) in the tab opened from the main window.
    purchase::TBudgetPlanForm *StartPlan()
    {
        if (!app().RunMain(QStringLiteral("预算单")))
            return nullptr;
        auto *form = qobject_cast<purchase::TBudgetPlanForm *>(app().TabForm(kTab));
        if (!form || !app().Click(form, QStringLiteral("新增单据")))
            return nullptr;
        TestProgram::TypeInto(form->edtPlanName, QStringLiteral("标书预算"));
        return form;
    }

    // "导入标书预算" with fn working the dialog; false when it did not come.
    bool WorkTheDialog(purchase::TBudgetPlanForm *form, const std::function<void(TImportFBZResForm &)> &fn)
    {
        bool shown = false;
        app().AnswerNext<TImportFBZResForm>([&](TImportFBZResForm &d) {
            shown = true;
            fn(d);
        });
        return app().Click(form, QStringLiteral("导入标书预算")) && shown;
    }

    // 导入Excel of the file in the dialog, as the user works the import dialog.
    void Import(TImportFBZResForm &d, const QString &file)
    {
        testenv::AnswerExcelImport(app(), file);
        TestProgram::Choose(d.btnImport);
    }

    int RowOf(platform::TdxTreeList *grid, int column, const QString &text)
    {
        for (int i = 0; i < grid->count(); ++i)
            if (grid->item(i)->text(column) == text)
                return i;
        return -1;
    }

    // Tables whose name starts with "resexcel" (a scratch table of the matching would be one).
    int ScratchTables()
    {
        const bool pg = app().Db().Dialect().IsPostgreSQL();
        return app()
            .Value(pg ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE LOWER(table_name) "
                                       "LIKE 'resexcel%'")
                      : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE LOWER(name) LIKE 'resexcel%'"))
            .toInt();
    }
};

// The tender rows in tonnes, pieces and bags become the plan's lines in the library's materials: 2 t at 4000 with
// coefficient 1000 are 2000 at 4 (amount 8000); two rows of one standard material (coefficients 0 and none, both
// counting 1) are one line of 5 at 16 (2 @ 10 + 3 @ 20); the plan saves them as typed lines are saved.
TEST_P(TenderImport, TheSheetBecomesConvertedLinesThatThePlanSaves)
{
    TestProgram &p = app();
    Substitute(QStringLiteral("盘螺"), QStringLiteral("HRB400 Φ12"), QStringLiteral("t"), Seed::Rebar, 1000.0);
    Substitute(QStringLiteral("光圆钢"), QStringLiteral("HPB300 Φ8"), QStringLiteral("根"), Seed::RoundBar, 0.0);
    Substitute(QStringLiteral("光圆钢筋"), QStringLiteral("HPB300 Φ8"), QStringLiteral("根"), Seed::RoundBar,
               QVariant(QMetaType(QMetaType::Double)));
    Substitute(QStringLiteral("水泥"), QStringLiteral("P.O 42.5"), QStringLiteral("袋"), Seed::Cement, 0.05);
    QTemporaryDir dir;
    const QString file = WriteTenderSheet(
        dir.filePath(QStringLiteral("标书.") + Extension()),
        {{QStringLiteral("T-1"), QStringLiteral("盘螺"), QStringLiteral("HRB400 Φ12"), QStringLiteral("t"), QString(),
          QStringLiteral("沙钢"), 2.0, 4000.0, QStringLiteral("首批")},
         {QStringLiteral("T-2"), QStringLiteral("光圆钢"), QStringLiteral("HPB300 Φ8"), QStringLiteral("根"), QString(),
          QString(), 2.0, 10.0, QString()},
         // the texts as a tender writes them: other case and blanks around do not keep a row from its entry
         {QStringLiteral("T-3"), QStringLiteral(" 光圆钢筋 "), QStringLiteral("hpb300 φ8"), QStringLiteral("根"),
          QString(), QString(), 3.0, 20.0, QString()},
         {QStringLiteral("T-4"), QStringLiteral("水泥"), QStringLiteral("P.O 42.5"), QStringLiteral("袋"), QString(),
          QString(), 100.0, 25.0, QString()}});
    purchase::TBudgetPlanForm *form = StartPlan();
    ASSERT_NE(form, nullptr);
    const int before = ScratchTables();
    ASSERT_TRUE(WorkTheDialog(form, [&](TImportFBZResForm &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("导入非标准材料"));
        Import(d, file);
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("导入完成"))) << p.MessageTexts().join('|').toStdString();
        platform::TdxTreeList *g = d.tlRes;
        ASSERT_EQ(g->count(), 4);
        const int rebar = RowOf(g, purchase::tcResNo, QStringLiteral("T-1"));
        ASSERT_GE(rebar, 0);
        EXPECT_EQ(g->item(rebar)->text(purchase::tcStdResNo), Seed::Rebar);
        EXPECT_DOUBLE_EQ(g->item(rebar)->number(purchase::tcCoeff), 1000);
        EXPECT_DOUBLE_EQ(g->item(rebar)->number(purchase::tcStdQty), 2000);
        EXPECT_DOUBLE_EQ(g->item(rebar)->number(purchase::tcStdAmount), 8000);
        EXPECT_DOUBLE_EQ(g->item(rebar)->number(purchase::tcStdPrice), 4);
        for (const char *tender : {"T-2", "T-3"}) {
            const int row = RowOf(g, purchase::tcResNo, QString::fromUtf8(tender));
            ASSERT_GE(row, 0);
            EXPECT_DOUBLE_EQ(g->item(row)->number(purchase::tcCoeff), 1) << tender;
            EXPECT_EQ(g->item(row)->text(purchase::tcStdResNo), Seed::RoundBar) << tender;
        }
        // two rows of one standard material: asked, then merged
        p.Messages().QueueButton(platform::mrYes);
        TestProgram::Choose(d.btnFill);
        EXPECT_TRUE(
            p.Messages().HasText(QStringLiteral("表格中存在标准材料相同的材料，填写到单据明细会合并数量，是否继续？")));
        // the dialog stays open for more
        EXPECT_TRUE(d.isVisible());
    }));
    EXPECT_EQ(ScratchTables(), before);

    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 3);
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const struct {
        QString resNo;
        double qty, price, tenderQty, tenderPrice;
        const char *brand, *remark;
    } expected[] = {
        {Seed::Rebar, 2000, 4, 2000, 4, "沙钢", "首批"},
        {Seed::RoundBar, 5, 16, 5, 16, "", ""},
        {Seed::Cement, 5, 500, 5, 500, "", ""},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.resNo.toStdString());
        const auto rows = p.Rows(QStringLiteral("SELECT B.QUANTITY, B.PRICE, B.TENDERQTY, B.TENDERPRICE, B.BRAND, "
                                                "B.REMARK FROM tbBudgetPlanDetail B WHERE B.PLANNO=? AND B.RESID=?"),
                                 {form->DocNo(), p.MaterialId(e.resNo)});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_DOUBLE_EQ(rows[0][0].toDouble(), e.qty);
        EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), e.price);
        EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), e.tenderQty);
        EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), e.tenderPrice);
        EXPECT_EQ(rows[0][4].toString(), QString::fromUtf8(e.brand));
        EXPECT_EQ(rows[0][5].toString(), QString::fromUtf8(e.remark));
    }
}

// A row no substitution entry covers is red and blocks the writing with the red message; the library window opened
// by the standard side's 材料编号 button gives it a standard material (coefficient 1: its quantity and amount carry
// over), the tender side's button fills only the tender side; a second import replaces the rows and leaves no table;
// an unreadable substitution library is said ("查找对应关系失败！").
TEST_P(TenderImport, AnUnmatchedRowBlocksUntilAStandardMaterialIsChosenByHand)
{
    TestProgram &p = app();
    QTemporaryDir dir;
    const QString file = WriteTenderSheet(dir.filePath(QStringLiteral("未对应.") + Extension()),
                                          {{QStringLiteral("X-1"), QStringLiteral("预拌砂浆"), QStringLiteral("M10"),
                                            QStringLiteral("吨"), QString(), QString(), 3.0, 300.0, QString()}});
    purchase::TBudgetPlanForm *form = StartPlan();
    ASSERT_NE(form, nullptr);
    const int before = ScratchTables();
    auto *library =
        qobject_cast<materials::TMatManForm *>(p.Builder().BasicDataMan()->Form(shell::TBasicFormId::MatManForm));
    ASSERT_NE(library, nullptr);
    ASSERT_TRUE(WorkTheDialog(form, [&](TImportFBZResForm &d) {
        Import(d, file);
        platform::TdxTreeList *g = d.tlRes;
        ASSERT_EQ(g->count(), 1);
        EXPECT_TRUE(g->item(0)->text(purchase::tcStdResID).isEmpty());
        platform::TdxCellStyle style;
        g->OnCustomDrawCell(g, g->item(0), purchase::tcName, style);
        EXPECT_EQ(style.background, platform::FlaggedRowColor()) << "the unmatched row is red";
        TestProgram::Choose(d.btnFill);
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("表格中标记为红色的行，没有对应标准材料！")));
        EXPECT_EQ(form->LineGrid()->count(), 1) << "nothing written (the plan's empty first line only)";

        // the tender side's button: the library's material goes into the tender side only
        TestProgram::Choose(g, g->item(0));
        p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
            ASSERT_TRUE(testenv::ClickRow(
                p, w.tlResource, testenv::RowWithText(w.tlResource, QStringLiteral("编号"), Seed::RoundBar), true));
        });
        g->column(purchase::tcResNo)->OnButtonClick(g, g->item(0), purchase::tcResNo);
        EXPECT_EQ(g->item(0)->text(purchase::tcResNo), Seed::RoundBar);
        EXPECT_TRUE(g->item(0)->text(purchase::tcStdResID).isEmpty());

        // the standard side's button: the row gets its standard material
        p.AnswerNext<materials::TMatManForm>([&](materials::TMatManForm &w) {
            ASSERT_TRUE(testenv::ClickRow(
                p, w.tlResource, testenv::RowWithText(w.tlResource, QStringLiteral("编号"), Seed::RoundBar), true));
        });
        g->column(purchase::tcStdResNo)->OnButtonClick(g, g->item(0), purchase::tcStdResNo);
        EXPECT_EQ(g->item(0)->text(purchase::tcStdResNo), Seed::RoundBar);
        EXPECT_EQ(g->item(0)->text(purchase::tcStdResID), p.MaterialId(Seed::RoundBar));
        EXPECT_DOUBLE_EQ(g->item(0)->number(purchase::tcStdQty), 3);
        EXPECT_DOUBLE_EQ(g->item(0)->number(purchase::tcStdPrice), 300);
        TestProgram::Choose(d.btnFill);

        // imported again: the rows replaced, still no table behind
        Import(d, file);
        EXPECT_EQ(g->count(), 1);
        EXPECT_TRUE(g->item(0)->text(purchase::tcStdResID).isEmpty());

        // the substitution library unreadable: the matching fails and says so, the rows stay
        ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("DROP TABLE tbTHResource")));
        p.Messages().Clear();
        Import(d, file);
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("查找对应关系失败！")))
            << p.MessageTexts().join('|').toStdString();
        EXPECT_FALSE(p.Messages().HasText(QStringLiteral("导入完成")));
        EXPECT_EQ(g->count(), 1);
    }));
    EXPECT_FALSE(library->isVisible());
    EXPECT_EQ(ScratchTables(), before);
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料编号")), Seed::RoundBar);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, 0, QStringLiteral("数量")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, 0, QStringLiteral("金额")).toDouble(), 900);
}

// 建立对应关系 opens the substitution window "材料替换关系建立" modal; 增加行 and 删除行 add and remove rows.
TEST_P(TenderImport, TheDialogReachesTheSubstitutionWindowAndAddsAndRemovesRows)
{
    TestProgram &p = app();
    purchase::TBudgetPlanForm *form = StartPlan();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WorkTheDialog(form, [&](TImportFBZResForm &d) {
        TestProgram::Choose(d.btnAddRow);
        TestProgram::Choose(d.btnAddRow);
        ASSERT_EQ(d.tlRes->count(), 2);
        EXPECT_EQ(d.tlRes->item(1)->text(purchase::tcSeq), QStringLiteral("2"));
        TestProgram::Choose(d.btnDelRow);
        EXPECT_EQ(d.tlRes->count(), 1);
        const int seen = int(p.DialogsSeen().size());
        p.CancelNext(QStringLiteral("TTHMatManForm")); // the user looks at the substitution window and closes it
        TestProgram::Choose(d.btnRelation);
        ASSERT_GT(p.DialogsSeen().size(), seen);
        EXPECT_TRUE(p.DialogsSeen().last().contains(QStringLiteral("材料替换关系建立")))
            << p.DialogsSeen().last().toStdString();
    }));
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, const char *>> &info)
{
    return testenv::BackendName(::testing::TestParamInfo<testenv::Backend>(std::get<0>(info.param), info.index)) + "_" +
           std::get<1>(info.param);
}

INSTANTIATE_TEST_SUITE_P(Sheets, TenderImport,
                         ::testing::Combine(testenv::AllBackends(), ::testing::Values("xlsx", "csv")), CaseName);

} // namespace tenderimporttest
