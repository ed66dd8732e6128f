// The purchase plan (材料采购计划) as a buyer uses it in the running program: the tab opened from the main window's
// 采购管理 -> 采购计划, 新增单据, a material double-clicked in the docked browser and its planned quantity and price
// typed, lines imported from Excel (a repeated material skipped, one the library lacks refusing the save), the main
// supplier picked on a line and written into every line, 保存单据, 审核, 打印A4 and 打印三联 into PDFs whose text
// shows the plan; then what a plan keeps: the lines a save leaves out or refuses, the planned quantities, and the
// stock-in's choice of a plan number (the save rules, approval and rights every purchase document keeps alike are
// tested over the four in PurchaseDocRulesTest). Its attachments and arrival
// reminder are tested beside the contract's (PurchaseDocFilesTest).
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchasePlanForm.h"
#include "purchase/PurchasePlanMan.h"
#include "shell/DocumentMan.h"
#include "stock/in/MatStorageFrm.h"
#include "support/ProgramFixtureExtras.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

using namespace senvara;
using namespace programtest;

namespace {

const QString kTab = QStringLiteral("材料采购计划");

class PurchasePlan : public testenv::ProgramFixture {
protected:
    // Every right but those named, and the ones added.
    QString RightsWithout(const QStringList &removed, const QString &added = {})
    {
        return app().EveryRightBut(removed, added);
    }
    purchase::TPurchasePlanForm *Open() { return app().OpenTab<purchase::TPurchasePlanForm>(kTab); }
    purchase::TPurchasePlanMan *Man(purchase::TPurchasePlanForm *form)
    {
        return qobject_cast<purchase::TPurchasePlanMan *>(form->DocManager());
    }
    int Row(platform::TdxTreeList *lines, const QString &resNo) { return TestProgram::LineOfMaterial(lines, resNo); }
    // 新增单据, the plan's name typed, one line of the material with planned quantity and price typed.
    bool StartPlan(purchase::TPurchasePlanForm *form, const QString &resNo, const QString &quantity,
                   const QString &price)
    {
        TestProgram &p = app();
        if (!p.Click(form, QStringLiteral("新增单据")))
            return false;
        TestProgram::TypeInto(form->edtPlanName, QStringLiteral("一月钢材"));
        if (!p.Pick(form, resNo))
            return false;
        const int row = Row(form->LineGrid(), resNo);
        return row >= 0 && p.TypeCell(form->LineGrid(), row, QStringLiteral("计划数量"), quantity) &&
               p.TypeCell(form->LineGrid(), row, QStringLiteral("计划单价"), price, Qt::Key_Tab);
    }
    // 保存单据; the messages the save gave.
    QStringList Save(purchase::TPurchasePlanForm *form)
    {
        return app().ClickMessages(form, QStringLiteral("保存单据"));
    }
    QString SavedPlan(const QString &resNo, const QString &quantity, const QString &price)
    {
        purchase::TPurchasePlanForm *form = Open();
        if (!form || !StartPlan(form, resNo, quantity, price))
            return QString();
        const QStringList said = Save(form);
        EXPECT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
        return form->DocNo();
    }
    int Stored(const QString &number)
    {
        return app().Value(QStringLiteral("SELECT COUNT(*) FROM tbPurChasePlan WHERE PLANNO=?"), {number}).toInt();
    }
    // The button of a line cell pressed (the column's button, as the user clicks it in the focused row).
    static void PressCellButton(platform::TdxTreeList *lines, int row, const QString &caption)
    {
        TestProgram::Choose(lines, lines->item(row));
        const int column = TestProgram::Column(lines, caption);
        lines->column(column)->OnButtonClick(lines, lines->item(row), column);
    }
};

TEST_P(PurchasePlan, FromTheMainWindowThroughSuppliersExcelApprovalAndPrint)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.RunMain(QStringLiteral("采购计划")));
    auto *form = qobject_cast<purchase::TPurchasePlanForm *>(p.TabForm(kTab));
    ASSERT_NE(form, nullptr);
    // the form's own caption is the plan's, not the budget's
    auto *box = qobject_cast<QGroupBox *>(form->HeaderPanel());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("材料采购计划"));
    ASSERT_TRUE(StartPlan(form, Seed::Rebar, QStringLiteral("12.5"), QStringLiteral("3980")));
    // the number: project prefix + CG + the date + serial; the paper number starts as the plan's own
    const QString number = form->DocNo();
    EXPECT_TRUE(number.startsWith(Seed::ProPrefix + QStringLiteral("CG"))) << number.toStdString();
    EXPECT_EQ(form->edtOrgNo->text(), number);
    EXPECT_FALSE(form->edtHandled->text().isEmpty());
    platform::TdxTreeList *lines = form->LineGrid();
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, Row(lines, Seed::Rebar), QStringLiteral("计划金额")).toDouble(), 49750);

    // the sheet: the round bar twice (the repeat is skipped) and the rebar the plan holds already (skipped too)
    QTemporaryDir dir;
    const QStringList head = {QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("材料规格"),
                              QStringLiteral("材料单位"), QStringLiteral("材料品牌"), QStringLiteral("材料数量"),
                              QStringLiteral("材料单价")};
    const QString sheet = testenv::WriteSheet(dir.filePath(QStringLiteral("采购.xlsx")),
                                              {{head[0], head[1], head[2], head[3], head[4], head[5], head[6]},
                                               {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"),
                                                QStringLiteral("吨"), QStringLiteral("沙钢"), 2.0, 10.0},
                                               {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"),
                                                QStringLiteral("吨"), QString(), 3.0, 20.0}});
    testenv::AnswerExcelImport(p, sheet);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    ASSERT_EQ(lines->count(), 2);
    const int round = Row(lines, Seed::RoundBar);
    ASSERT_GE(round, 0);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, round, QStringLiteral("计划数量")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, round, QStringLiteral("计划单价")).toDouble(), 10);
    EXPECT_EQ(TestProgram::Cell(lines, round, QStringLiteral("品牌")), QStringLiteral("沙钢"));

    // the main supplier picked on the rebar's line: No writes it there only, Yes into every line
    p.AnswerPicker(Seed::OtherSupplier);
    p.Messages().QueueButton(platform::mrNo);
    PressCellButton(lines, Row(lines, Seed::Rebar), QStringLiteral("主要供应商"));
    EXPECT_EQ(TestProgram::Cell(lines, Row(lines, Seed::Rebar), QStringLiteral("主要供应商")), Seed::OtherSupplier);
    EXPECT_TRUE(TestProgram::Cell(lines, round, QStringLiteral("主要供应商")).isEmpty());
    p.AnswerPicker(Seed::Supplier);
    p.Messages().QueueButton(platform::mrYes);
    PressCellButton(lines, round, QStringLiteral("主要供应商"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是否填写到全部明细？")));
    for (int i = 0; i < lines->count(); ++i)
        EXPECT_EQ(TestProgram::Cell(lines, i, QStringLiteral("主要供应商")), Seed::Supplier);

    // the expected arrival and its reminder, a remark of several lines
    TestProgram::PickDate(form->dtArrival, QDate::currentDate().addDays(3));
    TestProgram::Tick(form->chkArrivalRemind, true);
    const QString remark = QStringLiteral(" 分两批到货\n第二批另行通知 ");
    TestProgram::TypeInto(form->memRemark, remark);
    const QStringList said = Save(form);
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    const auto header = p.Rows(QStringLiteral("SELECT PRONO, AMOUNT, REMARK, ARRIVALREMIND, OPUSER, HANDLED FROM "
                                              "tbPurChasePlan WHERE PLANNO=?"),
                               {number});
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header[0][0].toString(), Seed::ProNo);
    EXPECT_DOUBLE_EQ(header[0][1].toDouble(), 49770); // 12.5 × 3980 + 2 × 10
    EXPECT_EQ(header[0][2].toString(), remark);
    EXPECT_EQ(header[0][3].toInt(), 1);
    EXPECT_FALSE(header[0][4].toString().isEmpty());
    const auto stored = p.Rows(QStringLiteral("SELECT RESID, QUANTITY, PRICE, AMOUNT, SUPPLIER, SEQ FROM "
                                              "tbPurchasePlanDetail WHERE PLANNO=? ORDER BY SEQ"),
                               {number});
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][0].toString(), p.MaterialId(Seed::Rebar));
    EXPECT_DOUBLE_EQ(stored[0][1].toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(stored[0][3].toDouble(), 49750);
    EXPECT_EQ(stored[1][4].toString(), Seed::Supplier);
    EXPECT_EQ(stored[1][5].toInt(), 2);
    // a plan moves no stock
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 0);

    ASSERT_TRUE(ShowDocument(p, form, number));
    EXPECT_EQ(form->memRemark->toPlainText(), remark);
    EXPECT_TRUE(form->chkArrivalRemind->isChecked());
    EXPECT_EQ(form->dtArrival->date(), QDate::currentDate().addDays(3));

    ASSERT_TRUE(Approve(p, form)) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbPurChasePlan WHERE PLANNO=?"), {number}).toInt(), 2);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), testenv::CommandState::Disabled);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("删除单据")), testenv::CommandState::Disabled);

    for (const auto &[print, layout] : {std::pair{QStringLiteral("打印A4"), QStringLiteral("采购计划表.xml")},
                                        {QStringLiteral("打印三联"), QStringLiteral("采购计划表-三联.xml")}}) {
        SCOPED_TRACE(print.toStdString());
        const testenv::PrintedPages printed = p.Print(form, print);
        ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
        EXPECT_TRUE(printed.templateFile.endsWith(layout)) << printed.templateFile.toStdString(); // the shipped one
        if (!qEnvironmentVariableIsEmpty("PL38_KEEP"))
            QFile::copy(printed.pdf, QStringLiteral("/tmp/pl38-") + layout + QStringLiteral(".pdf"));
        for (const QString &text : {number, QStringLiteral("螺纹钢"), QStringLiteral("12.5"), QStringLiteral("圆钢"),
                                    QStringLiteral("49,770.00"), Seed::ProName, Seed::Supplier,
                                    QDate::currentDate().addDays(3).toString(QStringLiteral("yyyy-MM-dd"))})
            EXPECT_TRUE(printed.text.contains(text)) << text.toStdString() << " not in " << printed.text.toStdString();
    }

    // the planned quantities of the project (the workspace's service): every plan counts, whatever its state
    ASSERT_FALSE(SavedPlan(Seed::Rebar, QStringLiteral("2"), QStringLiteral("1")).isEmpty());
    const auto plannedNow = [&] {
        return p.Workspace().GetService(shell::TDocumentService::PlannedQtyMap).value<shell::TQtyMap>();
    };
    const shell::TQtyMap planned = plannedNow();
    EXPECT_DOUBLE_EQ(planned.value(p.MaterialId(Seed::Rebar)), 14.5);
    EXPECT_DOUBLE_EQ(planned.value(p.MaterialId(Seed::RoundBar)), 2);
    EXPECT_EQ(planned.size(), 2);
    // another project opened: none of these plans
    ASSERT_TRUE(p.OpenProject(Seed::OtherProName));
    EXPECT_TRUE(plannedNow().isEmpty());
}

// Enter in the last cell adds a line for the next material; saved without one, that empty line is no line of the
// plan (the save said "单据明细中被选中的材料不在于材料库，请添加").
TEST_P(PurchasePlan, TheEmptyLineEnterAddedAtTheEndIsLeftOutOfTheSave)
{
    TestProgram &p = app();
    purchase::TPurchasePlanForm *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(StartPlan(form, Seed::Rebar, QStringLiteral("12"), QStringLiteral("3980")));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("计划单价"), QStringLiteral("3990")));
    ASSERT_EQ(lines->count(), 2) << "Enter on the last line adds one";
    const QStringList said = Save(form);
    EXPECT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPurchasePlanDetail WHERE PLANNO=?"), {form->DocNo()}).toInt(),
        1);
    EXPECT_EQ(lines->count(), 1);
}

// The line Enter added at the end with only a price or a remark typed in it is a line the clerk began: the save
// keeps it and says what it lacks instead of dropping it without a word.
TEST_P(PurchasePlan, ATrailingLineWithSomethingTypedIsKeptAndRefused)
{
    TestProgram &p = app();
    const struct {
        const char *column, *typed;
    } cases[] = {{"计划单价", "3990"}, {"备注", "加急"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        purchase::TPurchasePlanForm *form = Open();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(StartPlan(form, Seed::Rebar, QStringLiteral("12"), QStringLiteral("3980")));
        platform::TdxTreeList *lines = form->LineGrid();
        ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("计划单价"), QStringLiteral("3980")));
        ASSERT_EQ(lines->count(), 2) << "Enter on the last line adds one";
        ASSERT_TRUE(p.TypeCell(lines, 1, QString::fromUtf8(c.column), QString::fromUtf8(c.typed), Qt::Key_Tab));
        const QStringList said = Save(form);
        EXPECT_TRUE(said.contains(QStringLiteral("单据明细中被选中的材料不在于材料库，请添加")))
            << said.join('|').toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("保存成功！")));
        EXPECT_EQ(lines->count(), 2);
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPurChasePlan WHERE PRONO=?"), {Seed::ProNo}).toInt(),
                  0);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

// The stock-in's 采购计划 button: the open project's plans listed, the chosen plan's number into the header.
TEST_P(PurchasePlan, TheStockInTakesAPlanNumberFromThePlansOfTheProject)
{
    TestProgram &p = app();
    const QString number = SavedPlan(Seed::Rebar, QStringLiteral("1"), QStringLiteral("1"));
    ASSERT_FALSE(number.isEmpty());
    auto *stockIn = p.OpenTab<stockin::TMatStorageForm>(QStringLiteral("材料入库"));
    ASSERT_NE(stockIn, nullptr);
    ASSERT_TRUE(p.Click(stockIn, QStringLiteral("新增单据")));
    ASSERT_TRUE(stockIn->btnPlanNo->isVisible() && stockIn->btnPlanNo->isEnabled());
    p.AnswerRow(QStringLiteral("QDialog"), number);
    TestProgram::Press(stockIn->btnPlanNo);
    EXPECT_EQ(stockIn->edtPlanNo->text(), number);
    ASSERT_TRUE(p.Click(stockIn, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchasePlan, testenv::AllBackends(), testenv::BackendName);

} // namespace
