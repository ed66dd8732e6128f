// The quick-entry worksheet as a user works it in the running program (系统设置 → 快速导入数据, tab "快速录入数据"):
// a sheet typed with the docked material browser and the pickers, refused while a row is wrong and saved once
// it is right, its documents generated through their modules (a direct in-out document, a stock-in and an issue)
// and removed again; a sheet imported from a spreadsheet; a long run cancelled from its progress window; the long
// runs watched from the user's side (support/LongRunProbe.h): what the user tries during them goes nowhere, nothing
// runs beside them, no event is handled inside their transactions, and they end whole.
#include "DB/Engine/IntfDbOp.h"
#include "exchange/QuickDataEntryForm.h"
#include "exchange/QuickRows.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/summary/ReportSummaryForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "support/LongRunProbe.h"
#include "support/ProgramFixtureExtras.h"
#include "support/SheetTexts.h"
#include "toolkit/ProcessDialog.h"
#include "toolkit/SmallDialogs.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace programtest {
namespace {

using namespace senvara;
using namespace senvara::exchange;
using testenv::LongRunProbe;
using testenv::TestProgram;
using Seed = TestProgram::Seed;

class QuickEntryProgramTest : public testenv::ProgramFixture {
protected:
    TQuickDataEntryForm *Open()
    {
        auto *form = app().OpenTab<TQuickDataEntryForm>(QStringLiteral("快速录入数据"));
        if (form)
            TestProgram::ProcessEvents();
        return form;
    }
    // The tab with a new sheet (新增单据) of the seeded project; nullptr when it did not open.
    TQuickDataEntryForm *OpenNewSheet()
    {
        TQuickDataEntryForm *form = Open();
        if (!form || !app().Click(form, QStringLiteral("新增单据")))
            return nullptr;
        testenv::AnswerProjectPicker(app(), Seed::ProName);
        TestProgram::Press(form->btnProName);
        return form;
    }
    // A click on the row's check box of that column, answering whether it goes to every row.
    void Tick(TQuickDataEntryForm *form, int row, int column, bool on, bool everyRow = false)
    {
        app().Messages().QueueButton(everyRow ? platform::mrYes : platform::mrNo);
        platform::TdxTreeList *g = form->tlData;
        g->itemModel()->setData(g->indexOf(g->item(row), column), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    // The cell's button: the picker answered with text, then how it fills (the cell alone).
    void PickInto(TQuickDataEntryForm *form, int row, const QString &caption, const QString &text)
    {
        platform::TdxTreeList *g = form->tlData;
        const int column = TestProgram::Column(g, caption);
        ASSERT_TRUE(TestProgram::DoubleClickCell(app().ViewOf(g), g->item(row), column));
        app().AnswerPicker(text);
        app().AnswerNext<toolkit::TEditIngForm>([](toolkit::TEditIngForm &d) { d.Button3Click(); });
        g->column(column)->OnButtonClick(g, g->item(row), column);
        TestProgram::ProcessEvents();
    }
    bool Type(TQuickDataEntryForm *form, int row, const QString &caption, const QString &text)
    {
        return app().TypeCell(form->tlData, row, caption, text, Qt::Key_Tab);
    }
    // A new sheet of the seeded project imported from a spreadsheet of these rows (日期, 原始单号, 材料编号, 数量,
    // 生成入库, 生成出库), its suppliers matched, saved.
    void ImportSheet(TQuickDataEntryForm *form, const QString &name, const QList<QVariantList> &data,
                     double price = 4000.0)
    {
        TestProgram &p = app();
        ASSERT_TRUE(TestProgram::Choose(form->NxPageControl1, 0));
        ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        testenv::AnswerProjectPicker(p, Seed::ProName);
        ASSERT_TRUE(TestProgram::Press(form->btnProName));
        TestProgram::TypeInto(form->edtRecName, name);
        ASSERT_TRUE(p.Click(form, QStringLiteral("删除行")));
        QList<QVariantList> sheet = {{"日期", "原始单号", "材料编号", "供应商", "经办人", "领料人", "仓库编号", "数量",
                                      "单价", "生成入库", "生成出库"}};
        for (const QVariantList &r : data)
            sheet << QVariantList{r.value(0),  r.value(1), r.value(2), Seed::Supplier, Seed::Employee, Seed::Employee,
                                  Seed::Depot, r.value(3), price,      r.value(4),     r.value(5)};
        const QString file = QDir(p.AppDir()).filePath(name + QStringLiteral(".xlsx"));
        testenv::WriteSheet(file, sheet);
        testenv::AnswerExcelImport(p, file);
        ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
        ASSERT_EQ(form->tlData->count(), data.size());
        ASSERT_TRUE(p.Click(form, QStringLiteral("对应供应商")));
        const int said = int(p.MessageTexts().size());
        ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
        ASSERT_EQ(p.MessageTexts().mid(said).join('|'), QStringLiteral("保存成功！"));
    }
    // Stock-in rows, one group each.
    static QList<QVariantList> StockIns(int count, int firstNo = 1)
    {
        QList<QVariantList> rows;
        for (int i = 0; i < count; ++i)
            rows << QVariantList{"2024-03-05",
                                 QStringLiteral("P%1").arg(firstNo + i, 3, 10, QLatin1Char('0')),
                                 i % 2 ? Seed::Rebar : Seed::Cement,
                                 double(5 + i),
                                 "True",
                                 "False"};
        return rows;
    }
    QTabBar *TabBar() const { return app().Builder().TabHost()->PageControl()->tabBar(); }
    // The point of a row of a grid's view (in its viewport).
    static QPoint RowPoint(platform::TdxTreeListView *view, int row)
    {
        QAbstractItemView *v = view->findChild<QAbstractItemView *>();
        return v ? v->visualRect(v->model()->index(row, 0)).center() : QPoint();
    }
    static QWidget *Viewport(platform::TdxTreeListView *view)
    {
        QAbstractItemView *v = view->findChild<QAbstractItemView *>();
        return v ? v->viewport() : nullptr;
    }
    int Count(const QString &sql) { return app().Value(sql).toInt(); }
    QString Said(int from) { return app().MessageTexts().mid(from).join(QLatin1Char('|')); }
};

TEST_P(QuickEntryProgramTest, ASheetTypedBecomesItsModulesDocumentsAndGoesBackAgain)
{
    TestProgram &p = app();
    TQuickDataEntryForm *form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(p.FormCommand(form, QStringLiteral("保存单据")), testenv::CommandState::Disabled);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_EQ(form->tlData->count(), 1);
    testenv::AnswerProjectPicker(p, Seed::ProName);
    TestProgram::Press(form->btnProName);
    EXPECT_EQ(form->edtProName->text(), Seed::ProName);
    TestProgram::TypeInto(form->edtRecName, QStringLiteral("三月进出"));

    // the first row: material from the docked browser, the supplier and the recipient picked, date, number,
    // depot, quantity and price typed; a direct in-out row, as a new row is
    // today's date (a row dated later is refused)
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("001");
    ASSERT_TRUE(Type(form, 0, QStringLiteral("日期"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("原始单号"), QStringLiteral("P001")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    EXPECT_EQ(TestProgram::Cell(form->tlData, 0, QStringLiteral("名称")), QStringLiteral("螺纹钢"));
    PickInto(form, 0, QStringLiteral("供应商"), Seed::Supplier);
    PickInto(form, 0, QStringLiteral("领料人"), Seed::Employee);
    PickInto(form, 0, QStringLiteral("经办人"), Seed::Employee);
    ASSERT_TRUE(Type(form, 0, QStringLiteral("仓库编号"), Seed::Depot));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("数量"), QStringLiteral("5")));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("单价"), QStringLiteral("2.5")));
    EXPECT_EQ(TestProgram::Cell(form->tlData, 0, QStringLiteral("金额")), QStringLiteral("12.50000"));

    // the second row copies the first (新增复制行) and becomes a stock-in and issue of cement
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增复制行")));
    ASSERT_EQ(form->tlData->count(), 2);
    EXPECT_TRUE(TestProgram::Cell(form->tlData, 1, QStringLiteral("材料编号")).isEmpty());
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    Tick(form, 1, qcZJZCD, false);
    Tick(form, 1, qcRKD, true);
    Tick(form, 1, qcCKD, true);
    EXPECT_FALSE(RowCheck(form->tlData->item(1), qcZJZCD));
    EXPECT_TRUE(RowCheck(form->tlData->item(0), qcZJZCD));
    // a row without a quantity: refused with its row and column, nothing saved
    int said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_EQ(Said(said), QStringLiteral("标记为红色的行，数量不能为0！\r\n第2行“数量”"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickData")), 0);
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    ASSERT_TRUE(Type(form, 1, QStringLiteral("数量"), QStringLiteral("20")));
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_EQ(Said(said), QStringLiteral("保存成功！"));
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    EXPECT_EQ(form->tlRecList->count(), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 2);

    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    EXPECT_EQ(Said(said), QStringLiteral("生成成功！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbDirectInOut WHERE INOUTNO='YHZJZC%1'").arg(day)), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO='YHRK%1'").arg(day)), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbOutLib WHERE OUTLIBNO='YHCK%1'").arg(day)), 1);
    EXPECT_TRUE(RowCheck(form->tlData->item(0), qcSCDJ));
    EXPECT_EQ(TestProgram::Cell(form->tlData, 0, QStringLiteral("单号")), QStringLiteral("YHZJZC%1").arg(day));
    EXPECT_EQ(TestProgram::Cell(form->tlData, 1, QStringLiteral("出库单号")), QStringLiteral("YHCK%1").arg(day));
    EXPECT_TRUE(p.LedgerConsistent());
    // not twice
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    EXPECT_TRUE(Said(said).startsWith(QStringLiteral("已生成单据,不允许再生成.")));

    // the rows as the grid shows them, exported
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("快速录入.xlsx"));
    p.Messages().QueueFile(file);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导出Excel")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(testenv::SheetTexts(file, cells, &error, 40)) << error.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("YHCK") + day) && cells.contains(QStringLiteral("螺纹钢")) &&
                cells.contains(QStringLiteral("P001")))
        << cells.join(' ').toStdString();

    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除对应业务单据")));
    EXPECT_EQ(Said(said), QStringLiteral("删除完成！"));
    for (const char *table : {"tbDirectInOut", "tbInLib", "tbOutLib"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 0) << table;
    EXPECT_FALSE(RowCheck(form->tlData->item(0), qcSCDJ));
    EXPECT_TRUE(p.LedgerConsistent());
}

// A material's number or name typed over the one chosen keeps the chosen material's ID out of sight: the sheet
// is refused with the row, until the material is chosen again, and no document is made for the old one.
TEST_P(QuickEntryProgramTest, AMaterialTypedOverTheChosenOneIsRefusedWithItsRow)
{
    TestProgram &p = app();
    TQuickDataEntryForm *form = OpenNewSheet();
    ASSERT_NE(form, nullptr);
    TestProgram::TypeInto(form->edtRecName, QStringLiteral("改写材料"));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("日期"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("原始单号"), QStringLiteral("P001")));
    PickInto(form, 0, QStringLiteral("供应商"), Seed::Supplier);
    PickInto(form, 0, QStringLiteral("经办人"), Seed::Employee);
    ASSERT_TRUE(Type(form, 0, QStringLiteral("仓库编号"), Seed::Depot));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("数量"), QStringLiteral("5")));
    Tick(form, 0, qcZJZCD, false);
    Tick(form, 0, qcRKD, true);
    const QString refused = QStringLiteral("标记为红色的行，材料编号或名称与所选材料不符，请重新从材料库选择！\r\n"
                                           "第1行“材料编号”");
    // the number, then the name, typed over the rebar chosen from the browser
    const QList<QPair<QString, QString>> typedOver = {{QStringLiteral("材料编号"), Seed::Cement},
                                                      {QStringLiteral("名称"), QStringLiteral("水泥")}};
    for (const auto &[caption, text] : typedOver) {
        SCOPED_TRACE(caption.toStdString());
        // the number typed lists the rebar in the browser; picked there, it fills the row
        ASSERT_TRUE(Type(form, 0, QStringLiteral("材料编号"), Seed::Rebar));
        ASSERT_TRUE(p.Pick(form, Seed::Rebar));
        EXPECT_EQ(TestProgram::Cell(form->tlData, 0, QStringLiteral("名称")), QStringLiteral("螺纹钢"));
        ASSERT_TRUE(Type(form, 0, caption, text));
        const int said = int(p.MessageTexts().size());
        ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
        EXPECT_EQ(Said(said), refused);
        EXPECT_TRUE(RowMarked(form->tlData->item(0)));
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail")), 0);
        EXPECT_EQ(form->EditStatus(), shell::esAdd);
    }
    // chosen again, the row is the cement's and its stock-in takes cement
    ASSERT_TRUE(Type(form, 0, QStringLiteral("材料编号"), Seed::Cement));
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    int said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_EQ(Said(said), QStringLiteral("保存成功！"));
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    ASSERT_EQ(Said(said), QStringLiteral("生成成功！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail d JOIN TBRESOURCE r ON r.ID=d.RESID "
                                   "WHERE r.RESNO='%1'")
                        .arg(Seed::Rebar)),
              0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail d JOIN TBRESOURCE r ON r.ID=d.RESID "
                                   "WHERE r.RESNO='%1'")
                        .arg(Seed::Cement)),
              1);
}

TEST_P(QuickEntryProgramTest, AnImportedSheetIsGeneratedUntilTheUserCancels)
{
    TestProgram &p = app();
    TQuickDataEntryForm *form = OpenNewSheet();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除行")));
    ASSERT_EQ(form->tlData->count(), 0);
    const QString file = QDir(p.AppDir()).filePath(QStringLiteral("quick.xlsx"));
    QList<QVariantList> sheet = {
        {"日期", "原始单号", "材料编号", "供应商", "经办人", "仓库编号", "数量", "单价", "生成入库"}};
    for (int i = 1; i <= 4; ++i)
        sheet << QVariantList{"2024-03-05",   QStringLiteral("P%1").arg(i),
                              Seed::Rebar,    Seed::Supplier,
                              Seed::Employee, Seed::Depot,
                              double(i),      4000.0,
                              "True"};
    testenv::WriteSheet(file, sheet);
    testenv::AnswerExcelImport(p, file);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    ASSERT_EQ(form->tlData->count(), 4);
    EXPECT_EQ(TestProgram::Cell(form->tlData, 3, QStringLiteral("名称")), QStringLiteral("螺纹钢"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("对应供应商")));
    int said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_EQ(Said(said), QStringLiteral("保存成功！"));

    // 取消 in the progress window once the first group is written
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, form, [form] {
        if (form->Progress() && form->Progress()->Position() >= 1)
            TestProgram::Press(form->Progress()->btnCancel);
    });
    watch.start();
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    watch.stop();
    EXPECT_EQ(Said(said), QStringLiteral("已取消：完成1组，其余未处理。"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1")), 1);
    EXPECT_TRUE(p.LedgerConsistent());
    // the next run goes on with the rest; then nothing is left to generate
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    EXPECT_EQ(Said(said), QStringLiteral("生成成功！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 4);
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    EXPECT_TRUE(Said(said).startsWith(QStringLiteral("已生成单据,不允许再生成.")));
}

TEST_P(QuickEntryProgramTest, EnterWalksTheCellsAndAddsARowAfterTheLast)
{
    TestProgram &p = app();
    TQuickDataEntryForm *form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    platform::TdxTreeList *g = form->tlData;
    // Enter after 原始单号 goes to the next shown column, 单据名称
    ASSERT_TRUE(p.TypeCell(g, 0, QStringLiteral("原始单号"), QStringLiteral("P9")));
    TestProgram::ProcessEvents();
    EXPECT_EQ(g->focusedColumn(), qcRecName);
    // after the last shown column of the last row: a new row, its 日期 being edited
    ASSERT_TRUE(p.TypeCell(g, 0, QStringLiteral("明细备注"), QStringLiteral("末列")));
    TestProgram::ProcessEvents();
    ASSERT_EQ(g->count(), 2);
    EXPECT_EQ(g->focusedNode(), g->item(1));
    EXPECT_EQ(g->focusedColumn(), qcDate);
    EXPECT_NE(p.ViewOf(g)->activeEditor(), nullptr);
    // 取消单据 drops the typed rows
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    EXPECT_EQ(g->count(), 0);
}

TEST_P(QuickEntryProgramTest, AGeneratedRowKeepsItsFiguresAndTheErrorPageClearsWhatNothingNames)
{
    TestProgram &p = app();
    // a sheet of one stock-in row, saved and generated
    TQuickDataEntryForm *form = OpenNewSheet();
    ASSERT_NE(form, nullptr);
    const QDate today = QDate::currentDate();
    ASSERT_TRUE(Type(form, 0, QStringLiteral("日期"), today.toString(QStringLiteral("yyyy-MM-dd"))));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("原始单号"), QStringLiteral("P001")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    PickInto(form, 0, QStringLiteral("供应商"), Seed::Supplier);
    PickInto(form, 0, QStringLiteral("经办人"), Seed::Employee);
    ASSERT_TRUE(Type(form, 0, QStringLiteral("仓库编号"), Seed::Depot));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("数量"), QStringLiteral("10")));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("单价"), QStringLiteral("4000")));
    Tick(form, 0, qcZJZCD, false);
    Tick(form, 0, qcRKD, true);
    int said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_EQ(Said(said), QStringLiteral("保存成功！"));
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    ASSERT_EQ(Said(said), QStringLiteral("生成成功！"));
    const QString number = QStringLiteral("YHRK") + today.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("001");

    // the row has its stock-in: its quantity stays until the stock-in is removed
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    ASSERT_TRUE(Type(form, 0, QStringLiteral("数量"), QStringLiteral("12")));
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    const QString refusal = Said(said);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("标记为红色的行已生成业务单据")) &&
                refusal.endsWith(QStringLiteral("第1行“数量”")))
        << refusal.toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esAlter);
    // the tools that change the stored sheet wait for the edit to end
    TestProgram::TypeInto(form->edtDate, QStringLiteral("+1"));
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改日期")));
    ASSERT_TRUE(testenv::ChooseMenuItem(testenv::OpenRowPopup(p, form->tlRecList, 0), QStringLiteral("删除单据")));
    EXPECT_EQ(Said(said), QStringLiteral("编辑状态不允许操作！|编辑状态不允许操作！"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    EXPECT_EQ(RowNumber(form->tlData->item(0), qcQty), 10);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE QUANTITY=10")), 1);

    // the sheet deleted, its stock-in stays behind: "查询错误" lists it and deletes it through its module
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(testenv::ChooseMenuItem(testenv::OpenRowPopup(p, form->tlRecList, 0), QStringLiteral("删除单据")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickData")), 0);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE INLIBNO=?"), {number}).toInt(), 1);
    TestProgram::Choose(form->NxPageControl1, 2);
    testenv::AnswerProjectPicker(p, Seed::ProName);
    TestProgram::Press(form->SpeedButton1);
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_EQ(form->DBGrid1->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->DBGrid1, 0, QStringLiteral("单据编号")), number);
    p.Messages().QueueButton(platform::mrYes);
    said = int(p.MessageTexts().size());
    // the page's own 删除 (the docked material browser has one too)
    ASSERT_TRUE(form->Button2->isEnabled());
    TestProgram::Press(form->Button2);
    TestProgram::ProcessEvents();
    EXPECT_EQ(Said(said), QStringLiteral("确定删除查询出的单据？|完成！删除单据1张。"));
    EXPECT_EQ(form->DBGrid1->count(), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
    EXPECT_TRUE(p.LedgerConsistent());
}

// 生成业务单据 and 删除对应业务单据 on a sheet of 40 groups: another sheet's row, another tab, the sheet list's popup
// (删除单据), 修改单据 and 新增单据 tried at every step go nowhere; the run ends whole, on the sheet and tab it began
// on.
TEST_P(QuickEntryProgramTest, AQuickEntryRunCannotBeEntered)
{
    TestProgram &p = app();
    ASSERT_NE(p.OpenTab<QWidget>(QStringLiteral("材料入库")), nullptr); // another tab to go to
    TQuickDataEntryForm *form = Open();
    ASSERT_NE(form, nullptr);
    ImportSheet(form, QStringLiteral("其他单据"), StockIns(1, 900));
    ImportSheet(form, QStringLiteral("三月入库"), StockIns(40));
    ASSERT_EQ(form->tlRecList->count(), 2);
    ASSERT_EQ(form->tlRecList->focusedNode()->text(0), QStringLiteral("三月入库"));
    const int quickTab = TabBar()->currentIndex();
    const int otherTab = quickTab == 0 ? 1 : 0;

    for (const char *command : {"生成业务单据", "删除对应业务单据"}) {
        SCOPED_TRACE(command);
        LongRunProbe probe({
            {Viewport(form->tlRecListView), RowPoint(form->tlRecListView, 1)},
            {Viewport(form->tlRecListView), RowPoint(form->tlRecListView, 0), Qt::RightButton},
            {TabBar(), TabBar()->tabRect(otherTab).center()},
            {form->btnAlter},
            {form->btnNew},
        });
        const int said = int(p.MessageTexts().size());
        ASSERT_TRUE(p.Click(form, QString::fromUtf8(command)));
        EXPECT_GT(probe.Tries(), 20) << "the run did not let the user try";
        EXPECT_EQ(probe.Taken(), 0) << probe.TakenBy().join(',').toStdString();
        EXPECT_EQ(probe.EventsInTransactions(), 0);
        EXPECT_EQ(probe.RunTitle(), QString::fromUtf8(command));
        // the run ended whole where it began
        EXPECT_EQ(Said(said), QString::fromUtf8(command) == QStringLiteral("生成业务单据")
                                  ? QStringLiteral("生成成功！")
                                  : QStringLiteral("删除完成！"));
        EXPECT_EQ(TabBar()->currentIndex(), quickTab);
        EXPECT_EQ(form->tlRecList->focusedNode()->text(0), QStringLiteral("三月入库"));
        EXPECT_EQ(form->EditStatus(), shell::esNone);
        EXPECT_EQ(form->tlData->count(), 40);
        EXPECT_EQ(form->Progress(), nullptr);
        EXPECT_TRUE(p.LedgerConsistent());
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickData")), 2);
    // and the program is the user's again
    ASSERT_TRUE(p.ClickRow(form->tlRecListView, QStringLiteral("其他单据")));
    EXPECT_EQ(form->tlRecList->focusedNode()->text(0), QStringLiteral("其他单据"));
}

// A question the run puts (stock-ins without a price) is a box with an event loop of its own: what comes due
// while it is up (the summary report the user focused just before, its delayed run) does not start beside the run;
// the run goes on after the answer and ends whole.
TEST_P(QuickEntryProgramTest, AQuestionDuringARunStartsNothingBesideIt)
{
    TestProgram &p = app();
    auto *summary = p.OpenTab<rptsum::TReportSummaryForm>(QStringLiteral("汇总报表"));
    ASSERT_NE(summary, nullptr);
    QTreeWidgetItem *entry = nullptr;
    for (QTreeWidgetItemIterator it(summary->tlRptList); *it && !entry; ++it)
        if ((*it)->childCount() == 0 && (*it)->parent() && (*it)->parent()->parent())
            entry = *it;
    ASSERT_NE(entry, nullptr);
    {
        const QSignalBlocker quiet(summary->tlRptList);
        TestProgram::Choose(summary->tlRptList, entry);
    }
    QWidget *summaryPage = summary->pcMain->currentWidget();
    TQuickDataEntryForm *form = Open();
    ASSERT_NE(form, nullptr);
    ImportSheet(form, QStringLiteral("无价入库"), StockIns(3), 0.0);

    bool asked = false, guarded = false;
    p.WhileShowing(QStringLiteral("单价为0"), [&] {
        asked = true;
        // the box's loop turns the events over: the report's delayed run comes due
        guarded = platform::TRunEventsScope::Active();
        summary->tmRun->start(0);
        QDeadlineTimer bound(5000);
        while (summary->tmRun->isActive() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    });
    p.Messages().AnswerWhenText(QStringLiteral("单价为0"), platform::mrYes);
    const int said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    ASSERT_TRUE(asked) << Said(said).toStdString();
    EXPECT_TRUE(guarded);
    EXPECT_TRUE(Said(said).endsWith(QStringLiteral("生成成功！"))) << Said(said).toStdString();
    EXPECT_EQ(Said(said).count(QLatin1Char('|')), 1) << Said(said).toStdString();
    EXPECT_EQ(summary->pcMain->currentWidget(), summaryPage) << "the report ran beside the generation";
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 3);
    EXPECT_TRUE(p.LedgerConsistent());
}

// "查询错误" → 删除 runs in one transaction: no event is handled in it, so a save the user tries meanwhile
// (生成业务单据 of the sheet shown, another tab) is never nested in it and never reported as saved; the documents
// listed go, counted as listed.
TEST_P(QuickEntryProgramTest, NoSaveNestsInTheDeletionOfTheErrorsList)
{
    TestProgram &p = app();
    ASSERT_NE(p.OpenTab<QWidget>(QStringLiteral("材料入库")), nullptr);
    TQuickDataEntryForm *form = Open();
    ASSERT_NE(form, nullptr);
    // 30 stock-ins whose sheet is deleted: left behind
    ImportSheet(form, QStringLiteral("遗留单据"), StockIns(30));
    int said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    ASSERT_EQ(Said(said), QStringLiteral("生成成功！"));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(testenv::ChooseMenuItem(testenv::OpenRowPopup(p, form->tlRecList, 0), QStringLiteral("删除单据")));
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 30);
    // a sheet not generated yet, shown: its 生成业务单据 would save documents
    ImportSheet(form, QStringLiteral("新单据"), StockIns(3, 500));

    ASSERT_TRUE(TestProgram::Choose(form->NxPageControl1, 2));
    testenv::AnswerProjectPicker(p, Seed::ProName);
    ASSERT_TRUE(TestProgram::Press(form->SpeedButton1));
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_EQ(form->DBGrid1->count(), 30);

    const int quickTab = TabBar()->currentIndex();
    LongRunProbe probe({
        {form->btnSCDJ},
        {TabBar(), TabBar()->tabRect(quickTab == 0 ? 1 : 0).center()},
        {form->NxPageControl1->tabBar(), form->NxPageControl1->tabBar()->tabRect(0).center()},
    });
    p.Messages().QueueButton(platform::mrYes);
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("Button2")));
    EXPECT_EQ(Said(said), QStringLiteral("确定删除查询出的单据？|完成！删除单据30张。"));
    EXPECT_GT(probe.TriesInTransactions(), 0) << "the user never tried while the deletion's transaction was open";
    EXPECT_EQ(probe.Taken(), 0) << probe.TakenBy().join(',').toStdString();
    EXPECT_EQ(probe.EventsInTransactions(), 0);
    // nothing of the sheet shown was generated, nothing said it was
    EXPECT_FALSE(Said(said).contains(QStringLiteral("成功")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1")), 0);
    EXPECT_EQ(TabBar()->currentIndex(), quickTab);
    EXPECT_EQ(form->NxPageControl1->currentIndex(), 2);
    EXPECT_EQ(form->DBGrid1->count(), 0);
    EXPECT_TRUE(p.LedgerConsistent());

    // the list answers to the project it was made for: another project chosen, 删除 deletes nothing it did not show
    ImportSheet(form, QStringLiteral("再遗留"), StockIns(2, 700));
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    ASSERT_EQ(Said(said), QStringLiteral("生成成功！"));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(testenv::ChooseMenuItem(testenv::OpenRowPopup(p, form->tlRecList, 0), QStringLiteral("删除单据")));
    ASSERT_TRUE(TestProgram::Choose(form->NxPageControl1, 2));
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_EQ(form->DBGrid1->count(), 2);
    testenv::AnswerProjectPicker(p, Seed::OtherProName);
    ASSERT_TRUE(TestProgram::Press(form->SpeedButton1));
    EXPECT_EQ(form->DBGrid1->count(), 0);
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("Button2")));
    EXPECT_EQ(Said(said), QStringLiteral("没有查询出的单据，请先查询！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickEntryProgramTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
} // namespace programtest
