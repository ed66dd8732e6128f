// The budget plan (材料预算计划) as a budget clerk uses it in the running program: the tab opened from the main
// window's 预算单, 新增单据, a material double-clicked in the docked browser and its quantity and price typed, the
// budget sheet imported from Excel (tender figures beside the budget; a material repeated on the sheet becomes one
// line whose price is its amount ÷ its quantity), 保存单据, 审核, 打印A4 and 打印三联 into PDFs whose text shows
// the plan; then the rules a plan keeps: what is asked and refused at a save, a plan in approval neither altered
// nor deleted (also when another client sent it meanwhile), the approval commands shown to the holders of their
// rights, rights held as whole codes, the footer, and the project's budget quantity map.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/BudgetPlanForm.h"
#include "purchase/BudgetPlanMan.h"
#include "shell/DocumentMan.h"
#include "shell/ShellHub.h"
#include "support/DatabaseDay.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/DocRoutines.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>

using namespace senvara;
using namespace programtest;

namespace {

const QString kTab = QStringLiteral("材料预算计划");

class BudgetPlan : public testenv::ProgramFixture {
protected:
    // Every right but those named, and the ones added.
    QString RightsWithout(const QStringList &removed, const QString &added = {})
    {
        return app().EveryRightBut(removed, added);
    }
    purchase::TBudgetPlanForm *Open()
    {
        auto *form = app().OpenTab<purchase::TBudgetPlanForm>(kTab);
        return form;
    }
    purchase::TBudgetPlanMan *Man(purchase::TBudgetPlanForm *form)
    {
        return qobject_cast<purchase::TBudgetPlanMan *>(form->DocManager());
    }
    int Row(platform::TdxTreeList *lines, const QString &resNo) { return TestProgram::LineOfMaterial(lines, resNo); }
    // 新增单据, the plan's name typed, one line of the material with quantity and price typed.
    bool StartPlan(purchase::TBudgetPlanForm *form, const QString &resNo, const QString &quantity, const QString &price)
    {
        TestProgram &p = app();
        if (!p.Click(form, QStringLiteral("新增单据")))
            return false;
        TestProgram::TypeInto(form->edtPlanName, QStringLiteral("主体结构"));
        if (!p.Pick(form, resNo))
            return false;
        const int row = Row(form->LineGrid(), resNo);
        return row >= 0 && p.TypeCell(form->LineGrid(), row, QStringLiteral("数量"), quantity) &&
               (price.isEmpty() || p.TypeCell(form->LineGrid(), row, QStringLiteral("单价"), price, Qt::Key_Tab));
    }
    // 保存单据; the messages the save gave.
    QStringList Save(purchase::TBudgetPlanForm *form) { return app().ClickMessages(form, QStringLiteral("保存单据")); }
    QString SavedPlan(const QString &resNo, const QString &quantity, const QString &price)
    {
        purchase::TBudgetPlanForm *form = Open();
        if (!form || !StartPlan(form, resNo, quantity, price))
            return QString();
        const QStringList said = Save(form);
        EXPECT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
        return form->DocNo();
    }
    int Stored(const QString &number)
    {
        return app().Value(QStringLiteral("SELECT COUNT(*) FROM tbBudgetPlan WHERE PLANNO=?"), {number}).toInt();
    }
};

TEST_P(BudgetPlan, FromTheMainWindowThroughExcelApprovalAndPrint)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.RunMain(QStringLiteral("预算单")));
    auto *form = qobject_cast<purchase::TBudgetPlanForm *>(p.TabForm(kTab));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(StartPlan(form, Seed::Rebar, QStringLiteral("12.5"), QStringLiteral("3980")));
    // the number: project prefix + YS + the date + serial; the paper number starts as the plan's own
    const QString number = form->DocNo();
    EXPECT_TRUE(number.startsWith(Seed::ProPrefix + QStringLiteral("YS"))) << number.toStdString();
    EXPECT_EQ(form->edtOrgNo->text(), number);
    EXPECT_FALSE(form->edtHandled->text().isEmpty()); // the clerk is the handler of a new plan
    platform::TdxTreeList *lines = form->LineGrid();
    EXPECT_EQ(TestProgram::Cell(lines, Row(lines, Seed::Rebar), QStringLiteral("金额")).toDouble(), 49750);
    // the mouse resting on a line: material data are changed in the library, not here
    {
        QWidget *viewport = p.ViewOf(lines)->treeView()->viewport();
        const QPoint at = p.ViewOf(lines)->cellRect(lines->item(0), 1).center();
        QHelpEvent hover(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &hover);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("修改材料信息请到材料库中修改"));
        QToolTip::hideText();
    }

    // the budget sheet: the round bar twice (2 at 10 and 3 at 20, tender 6 at 9) and a material not in the library
    QTemporaryDir dir;
    const QString sheet =
        testenv::WriteSheet(dir.filePath(QStringLiteral("预算.xlsx")),
                            {{QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("材料规格"),
                              QStringLiteral("材料单位"), QStringLiteral("材料类别"), QStringLiteral("材料品牌"),
                              QStringLiteral("标书数量"), QStringLiteral("标书单价"), QStringLiteral("材料数量"),
                              QStringLiteral("材料单价"), QStringLiteral("备注")},
                             {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"), QStringLiteral("吨"),
                              QString(), QStringLiteral("沙钢"), 6.0, 9.0, 2.0, 10.0, QStringLiteral("首批")},
                             {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"), QStringLiteral("吨"),
                              QString(), QString(), 1.0, 1.0, 3.0, 20.0, QString()}});
    const double roundBarName =
        p.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource WHERE RESNO=? AND NAME=? AND SPEC=? AND UNT=?"),
                {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"), QStringLiteral("吨")})
            .toDouble();
    ASSERT_EQ(roundBarName, 1) << "the seeded round bar is named otherwise";
    testenv::AnswerExcelImport(p, sheet);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    const int round = Row(lines, Seed::RoundBar);
    ASSERT_GE(round, 0);
    EXPECT_EQ(lines->count(), 2);
    const auto cell = [&](const char *caption) {
        return TestProgram::Cell(lines, round, QString::fromUtf8(caption)).toDouble();
    };
    EXPECT_DOUBLE_EQ(cell("数量"), 5);
    EXPECT_DOUBLE_EQ(cell("金额"), 80);
    EXPECT_DOUBLE_EQ(cell("单价"), 16); // amount ÷ quantity, not the last row's price
    EXPECT_DOUBLE_EQ(cell("标书数量"), 6);
    EXPECT_DOUBLE_EQ(cell("标书金额"), 54);
    EXPECT_EQ(TestProgram::Cell(lines, round, QStringLiteral("备注")), QStringLiteral("首批"));

    // a remark of several lines and a supplementary budget, kept exactly
    const QString remark = QStringLiteral(" 一期, 含损耗\n二期另行追加 ");
    TestProgram::TypeInto(form->memRemark, remark);
    TestProgram::Tick(form->chkAddFlag, true);
    const QStringList said = Save(form);
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    const auto stored = p.Rows(QStringLiteral("SELECT A.PRONO, A.REMARK, A.ADDFLAG, B.QUANTITY, B.PRICE, B.TENDERQTY, "
                                              "B.TENDERPRICE FROM tbBudgetPlan A JOIN tbBudgetPlanDetail B ON "
                                              "A.PLANNO=B.PLANNO WHERE A.PLANNO=? AND B.RESID=?"),
                               {number, p.MaterialId(Seed::RoundBar)});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), Seed::ProNo);
    EXPECT_EQ(stored[0][1].toString(), remark);
    EXPECT_EQ(stored[0][2].toInt(), 1);
    EXPECT_DOUBLE_EQ(stored[0][3].toDouble(), 5);
    EXPECT_DOUBLE_EQ(stored[0][4].toDouble(), 16);
    EXPECT_DOUBLE_EQ(stored[0][5].toDouble(), 6);
    EXPECT_DOUBLE_EQ(stored[0][6].toDouble(), 9);
    // a budget moves no stock
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 0);

    // shown again, the remark is the one typed
    ASSERT_TRUE(ShowDocument(p, form, number));
    EXPECT_EQ(form->memRemark->toPlainText(), remark);
    EXPECT_TRUE(form->chkAddFlag->isChecked());

    ASSERT_TRUE(Approve(p, form)) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDITSTATUS FROM tbBudgetPlan WHERE PLANNO=?"), {number}).toInt(), 2);
    // an approved plan is neither altered nor deleted
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("修改单据")), testenv::CommandState::Disabled);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("删除单据")), testenv::CommandState::Disabled);

    for (const auto &[print, layout] : {std::pair{QStringLiteral("打印A4"), QStringLiteral("预算表.xml")},
                                        {QStringLiteral("打印三联"), QStringLiteral("预算表-三联.xml")}}) {
        SCOPED_TRACE(print.toStdString());
        const testenv::PrintedPages printed = p.Print(form, print);
        ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
        EXPECT_TRUE(printed.templateFile.endsWith(layout)) << printed.templateFile.toStdString(); // the shipped one
        if (!qEnvironmentVariableIsEmpty("B38_KEEP"))
            QFile::copy(printed.pdf, QStringLiteral("/tmp/b38-") + layout + QStringLiteral(".pdf"));
        for (const QString &text : {number, QStringLiteral("螺纹钢"), QStringLiteral("12.5"), QStringLiteral("圆钢"),
                                    QStringLiteral("49,830.00"), Seed::ProName})
            EXPECT_TRUE(printed.text.contains(text)) << text.toStdString() << " not in " << printed.text.toStdString();
    }
}

// A price of 0 brought in from a budget sheet is refused only for holders of "217-3" (held as a whole code:
// "217-30" is another right), and the refusal keeps the edit with its lines (the rules every purchase document
// keeps alike are tested over the four in PurchaseDocRulesTest).
TEST_P(BudgetPlan, AZeroPriceFromTheSheetIsRefusedUnderItsRight)
{
    TestProgram &p = app();
    struct Case {
        const char *quantity, *price, *rights;
        const char *answerNo; // a question answered No ("" none)
        const char *message;  // the refusal or "保存成功！"
    };
    const Case cases[] = {
        {"3", "0", "217-3;", "", "单据明细中存在单价为0的材料，不允许保存！"},
        {"3", "0", "217-30;", "", "保存成功！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.quantity) + " " + c.price + " " + c.rights);
        p.SetRights(RightsWithout({QStringLiteral("217-3")}, QString::fromUtf8(c.rights)));
        purchase::TBudgetPlanForm *form = Open();
        ASSERT_NE(form, nullptr);
        if (QString::fromUtf8(c.price) == QStringLiteral("0")) {
            // a price of 0 comes from a sheet (typed over a line's amount, a price is the amount's share)
            ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
            TestProgram::TypeInto(form->edtPlanName, QStringLiteral("主体结构"));
            ASSERT_TRUE(p.Click(form, QStringLiteral("删除行"))); // the empty line a new plan starts with
            QTemporaryDir dir;
            testenv::AnswerExcelImport(
                p, testenv::WriteSheet(
                       dir.filePath(QStringLiteral("预算.xlsx")),
                       {{QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("材料规格"),
                         QStringLiteral("材料单位"), QStringLiteral("材料数量"), QStringLiteral("材料单价")},
                        {Seed::Cement, QStringLiteral("水泥"), QStringLiteral("P.O 42.5"), QStringLiteral("吨"),
                         QString::fromUtf8(c.quantity).toDouble(), 0.0}}));
            ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
        } else {
            ASSERT_TRUE(StartPlan(form, Seed::Cement, QString::fromUtf8(c.quantity), QString::fromUtf8(c.price)));
        }
        if (QString::fromUtf8(c.quantity) == QStringLiteral("0"))
            p.Messages().QueueButton(*c.answerNo ? platform::mrNo : platform::mrYes);
        const QString number = form->DocNo();
        const QStringList said = Save(form);
        if (*c.answerNo) {
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.answerNo))) << said.join('|').toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("保存成功！")));
        } else {
            EXPECT_TRUE(said.contains(QString::fromUtf8(c.message))) << said.join('|').toStdString();
        }
        const bool saved = QString::fromUtf8(c.message) == QStringLiteral("保存成功！");
        EXPECT_EQ(Stored(number), saved ? 1 : 0);
        if (!saved) {
            // the edit stays with its line, and is given up
            EXPECT_NE(form->EditStatus(), shell::esNone);
            EXPECT_EQ(Row(form->LineGrid(), Seed::Cement), 0);
            ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
        }
    }
}

// 审核 and 反审核 are shown to the holders of their own rights, each by its whole code; the tender columns to the
// holders of theirs, and the plan's price and amount are hidden from the holders of "218" / "219".
TEST_P(BudgetPlan, TheApprovalCommandsAndColumnsFollowTheirRights)
{
    TestProgram &p = app();
    const QStringList withheld = {QStringLiteral("216"),   QStringLiteral("2161"),  QStringLiteral("217-1"),
                                  QStringLiteral("217-4"), QStringLiteral("217-5"), QStringLiteral("218"),
                                  QStringLiteral("219")};
    struct Case {
        const char *held;
        bool audit, unaudit, tenderQty, price, amount;
    };
    const Case cases[] = {
        {"216;2161;", true, true, false, true, true},
        {"2161;", false, true, false, true, true},
        {"21610;217-10;", false, false, false, true, true}, // longer codes hold nothing here
        {"217-1;218;219;", false, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.held);
        p.SetRights(RightsWithout(withheld, QString::fromLatin1(c.held)));
        purchase::TBudgetPlanForm *form = Open();
        ASSERT_NE(form, nullptr);
        const auto shown = [&](const char *caption) {
            return p.FormCommand(form, QString::fromUtf8(caption)) != testenv::CommandState::Hidden &&
                   p.FormCommand(form, QString::fromUtf8(caption)) != testenv::CommandState::Missing;
        };
        EXPECT_EQ(shown("审核"), c.audit);
        EXPECT_EQ(shown("反审核"), c.unaudit);
        platform::TdxTreeList *lines = form->LineGrid();
        const auto visible = [&](const char *caption) {
            return lines->column(TestProgram::Column(lines, QString::fromUtf8(caption)))->isVisible();
        };
        EXPECT_EQ(visible("标书数量"), c.tenderQty);
        EXPECT_EQ(visible("单价"), c.price);
        EXPECT_EQ(visible("金额"), c.amount);
    }
}

// Only the amount has a footer (a sum of unit prices means nothing), and it is the sum of the lines' amounts;
// picking a material the plan holds already refreshes that line and adds none (without "219-1").
TEST_P(BudgetPlan, TheFooterSumsAmountsAndARepeatedPickAddsNoLine)
{
    TestProgram &p = app();
    p.SetRights(RightsWithout({QStringLiteral("219-1")}));
    purchase::TBudgetPlanForm *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(StartPlan(form, Seed::Rebar, QStringLiteral("2"), QStringLiteral("10")));
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_TRUE(p.TypeCell(lines, Row(lines, Seed::Cement), QStringLiteral("数量"), QStringLiteral("3")));
    ASSERT_TRUE(p.TypeCell(lines, Row(lines, Seed::Cement), QStringLiteral("单价"), QStringLiteral("20"), Qt::Key_Tab));
    bool priceFooter = true, amountFooter = false;
    lines->OnIsExistFooterCell(lines, TestProgram::Column(lines, QStringLiteral("单价")), priceFooter);
    lines->OnIsExistFooterCell(lines, TestProgram::Column(lines, QStringLiteral("金额")), amountFooter);
    EXPECT_FALSE(priceFooter);
    ASSERT_TRUE(amountFooter);
    QString total;
    lines->OnGetFooterCellText(lines, TestProgram::Column(lines, QStringLiteral("金额")), total);
    EXPECT_DOUBLE_EQ(total.toDouble(), 80);

    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据中已有此材料!")));
    EXPECT_EQ(lines->count(), 2);
}

// The budget quantity map of the open project as the workspace answers it (its service 31): per material the sum
// over every plan; a sum of 0 is no entry; another project opened has none of these plans.
TEST_P(BudgetPlan, TheQuantityMapSumsEveryPlanOfTheProject)
{
    TestProgram &p = app();
    ASSERT_FALSE(SavedPlan(Seed::Rebar, QStringLiteral("3"), QStringLiteral("1")).isEmpty());
    ASSERT_FALSE(SavedPlan(Seed::Rebar, QStringLiteral("4"), QStringLiteral("1")).isEmpty());
    ASSERT_FALSE(SavedPlan(Seed::Cement, QStringLiteral("10"), QStringLiteral("1")).isEmpty());
    ASSERT_FALSE(SavedPlan(Seed::Cement, QStringLiteral("-10"), QStringLiteral("1")).isEmpty());
    const auto budgeted = [&] {
        return p.Workspace().GetService(shell::TDocumentService::BudgetQtyMap).value<shell::TQtyMap>();
    };
    const shell::TQtyMap map = budgeted();
    EXPECT_DOUBLE_EQ(map.value(p.MaterialId(Seed::Rebar)), 7);
    EXPECT_FALSE(map.contains(p.MaterialId(Seed::Cement)));
    EXPECT_EQ(map.size(), 1);
    auto *form = qobject_cast<purchase::TBudgetPlanForm *>(p.TabForm(kTab));
    EXPECT_TRUE(Man(form)->GetQtyMap(QString()).isEmpty());
    ASSERT_TRUE(p.OpenProject(Seed::OtherProName));
    EXPECT_TRUE(budgeted().isEmpty());
}

// When every serial of the day's stem is taken, 新增单据 says so once and the form stays as it was (the number is
// not looked for without end).
TEST_P(BudgetPlan, NewPlanWithEverySerialOfTheDayTakenSaysSoAndStops)
{
    TestProgram &p = app();
    purchase::TBudgetPlanForm *form = Open();
    ASSERT_NE(form, nullptr);
    // a plan begun and given up: the number registry is there, and holds nothing of today
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    const QString stem = Seed::ProPrefix + QStringLiteral("YS") + testenv::DatabaseDayStamp(&p.Db());
    ASSERT_TRUE(p.Db().BeginTrans());
    for (int serial = 1; serial <= 999; ++serial)
        ASSERT_TRUE(
            p.Db().ExecSQL(QStringLiteral("INSERT INTO TBRECNO (ID, RECNO) VALUES (?, ?)"),
                           QVariantList{QStringLiteral("R%1").arg(serial),
                                        QString(stem + QStringLiteral("%1").arg(serial, 3, 10, QLatin1Char('0')))}));
    ASSERT_TRUE(p.Db().CommitTrans());
    p.Messages().Clear();
    p.Click(form, QStringLiteral("新增单据"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("编号已用完"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    EXPECT_TRUE(form->DocNo().isEmpty());
}

// A material picked onto a line that has none yet gives the line its identity only: what the planner typed there
// first (quantity, price, brand, remark) stays, from the docked browser and from 材料指引 alike.
TEST_P(BudgetPlan, AMaterialPickedOntoATypedLineKeepsWhatWasTyped)
{
    TestProgram &p = app();
    purchase::TBudgetPlanForm *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    TestProgram::TypeInto(form->edtPlanName, QStringLiteral("主体结构"));
    platform::TdxTreeList *lines = form->LineGrid();
    const QList<MaterialPick> &picks = BrowserAndGuidePicks();
    for (int row = 0; row < picks.size(); ++row) {
        const MaterialPick &c = picks[row];
        SCOPED_TRACE(c.how);
        if (row > 0) {
            ASSERT_TRUE(p.Click(form, QStringLiteral("增加行")));
        }
        ASSERT_EQ(lines->count(), row + 1);
        const QList<QPair<QString, QString>> typed = {{QStringLiteral("数量"), QStringLiteral("5")},
                                                      {QStringLiteral("单价"), QStringLiteral("12")},
                                                      {QStringLiteral("品牌"), QStringLiteral("沙钢")},
                                                      {QStringLiteral("备注"), QStringLiteral("三层楼面")}};
        for (const auto &[column, text] : typed)
            ASSERT_TRUE(p.TypeCell(lines, row, column, text, Qt::Key_Tab)) << column.toStdString();
        lines->setFocusedNode(lines->item(row));
        ASSERT_TRUE(c.pick(p, form));
        ASSERT_EQ(lines->count(), row + 1) << "the pick filled the typed line";
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("材料编号")), c.resNo);
        for (const auto &[column, text] : typed)
            EXPECT_EQ(TestProgram::Cell(lines, row, column).toDouble() != 0
                          ? QString::number(TestProgram::Cell(lines, row, column).toDouble())
                          : TestProgram::Cell(lines, row, column),
                      text)
                << column.toStdString();
        EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, row, QStringLiteral("金额")).toDouble(), 60);
    }
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Backends, BudgetPlan, testenv::AllBackends(), testenv::BackendName);

} // namespace
