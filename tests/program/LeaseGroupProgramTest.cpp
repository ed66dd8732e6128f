// The lease group documents as a clerk uses them in the running program, on both backends: each tab opened from the
// main window's "周转材料" menu, a document entered (a material picked in the docked browser, its batch from the
// batch pane where the document takes one, borrowed lines loaded through the lease document picker, figures typed
// into the cells), saved with the stock following (the ledger consistent), approved, and the tool borrow printed on
// its A4 and its three-part paper, the PDF's text read back.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/organisation/RightsControl.h"
#include "document/GroupModules.h"
#include "lease/LeaseGroupForms.h"
#include "lease/LeaseGroupMan.h"
#include "lease/LeasePicker.h"
#include "lease/LeaseSettlement.h"
#include "platform/core/MessagePresenter.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/SmallDialogs.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

using namespace senvara;
using namespace programtest;

namespace {

QString Packed(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

class LeaseGroupProgram : public testenv::ProgramFixture {
protected:
    // 新增单据 in the tab's form: the form editing a new document.
    template <class Form>
    Form *Started(const QString &tab)
    {
        TestProgram &p = app();
        auto *form = p.OpenTab<Form>(tab);
        if (!form || !p.Click(form, QStringLiteral("新增单据")))
            return nullptr;
        return form;
    }
    // 保存单据; the saved number ("" when the program did not say "保存成功！").
    QString Saved(lease::TLeaseGroupForm *form)
    {
        TestProgram &p = app();
        p.Messages().Clear();
        p.Click(form, QStringLiteral("保存单据"));
        if (!p.Messages().HasText(QStringLiteral("保存成功！")) || form->EditStatus() != shell::esNone)
            return {};
        p.Messages().Clear();
        return form->DocNo();
    }
    double Value(const QString &sql, const QVariantList &params = {}) { return app().Value(sql, params).toDouble(); }
    // 库存列表: the material double-clicked in the project's stock list; false when the list did not show it.
    bool FromStockList(lease::TLeaseGroupForm *form, const QString &resNo)
    {
        TestProgram &p = app();
        bool listed = false;
        p.AnswerNext<QDialog>([&](QDialog &dlg) {
            auto *view = dlg.findChild<platform::TdxTreeListView *>(QStringLiteral("tlStock"));
            const int row = view ? testenv::RowWithText(view->grid(), QStringLiteral("编号"), resNo) : -1;
            listed = dlg.windowTitle() == QStringLiteral("库存列表") && row >= 0 &&
                     testenv::ClickRow(p, view->grid(), row, true);
            dlg.reject();
        });
        return p.Click(form, QStringLiteral("库存列表")) && listed;
    }
};

// Tools: 3 t of the received rebar borrowed out of its batch (at price 0), printed on both papers; then given back
// through "加载借用材料", more than is out refused with the system's words.
TEST_P(LeaseGroupProgram, ToolsBorrowedPrintedAndGivenBack)
{
    TestProgram &p = app();
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("4000"))
                     .isEmpty());
    auto *borrow = Started<lease::TMatBorrowForm>(QStringLiteral("工具借用单"));
    ASSERT_NE(borrow, nullptr);
    EXPECT_TRUE(borrow->DocNo().startsWith(Seed::ProPrefix + QStringLiteral("JY")));
    EXPECT_FALSE(borrow->edtHandled->text().isEmpty());
    ASSERT_TRUE(p.Pick(borrow, Seed::Rebar));
    ASSERT_TRUE(p.PickInPane(borrow, materials::TResPaneKind::BatchStock));
    platform::TdxTreeList *lines = borrow->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("3")));
    const QString borrowNo = Saved(borrow);
    ASSERT_FALSE(borrowNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 7);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PRICE FROM tbStockRunAccount WHERE RECNO=?"), {borrowNo}), 0);
    EXPECT_TRUE(p.LedgerConsistent());
    ASSERT_TRUE(ShowDocument(p, borrow, borrowNo));
    ASSERT_TRUE(Approve(p, borrow));
    // the papers carry the borrow's own columns (its depot, quantity, borrower and day), no price: tools move at none
    for (const auto &[command, paper, code] :
         {std::tuple{"打印A4", "借用单.xml", 201}, std::tuple{"打印三联", "借用单-三联.xml", 202}}) {
        const testenv::PrintedPages printed = p.Print(borrow, QString::fromUtf8(command));
        ASSERT_TRUE(printed.printed) << command;
        EXPECT_TRUE(printed.templateFile.endsWith(QString::fromUtf8(paper))) << printed.templateFile.toStdString();
        for (const QString &t : {borrowNo, QStringLiteral("螺纹钢"), Seed::ProName, QStringLiteral("仓库号"),
                                 QStringLiteral("经手人"), Seed::Depot})
            EXPECT_TRUE(Packed(printed.text).contains(Packed(t)))
                << t.toStdString() << " missing in " << printed.text.toStdString();
        for (const QString &t : {QStringLiteral("单价"), QStringLiteral("金额"), QStringLiteral("品牌")})
            EXPECT_FALSE(printed.text.contains(t)) << t.toStdString() << " in " << printed.text.toStdString();
        // what the borrow sends is what the print table declares for its papers
        testenv::ExpectPrintSentAsDeclared(p, code);
    }

    auto *back = Started<lease::TMatBackForm>(QStringLiteral("工具归还单"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->DocNo().startsWith(Seed::ProPrefix + QStringLiteral("GH")));
    p.AnswerNext<lease::TLeaseListForm>([&p, borrowNo](lease::TLeaseListForm &f) {
        EXPECT_TRUE(TestProgram::DoubleClickRow(p.ViewOf(f.DocumentList(lease::TLeaseListForm::pgBorrow)), borrowNo));
        f.reject();
    });
    ASSERT_TRUE(p.Click(back, QStringLiteral("加载借用材料")));
    lines = back->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("数量"))), 3);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("4")));
    p.Messages().Clear();
    p.Click(back, QStringLiteral("保存单据"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("归还数量超出借用未还数量！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(back->EditStatus(), shell::esAdd);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("2")));
    const QString backNo = Saved(back);
    ASSERT_FALSE(backNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 9);
    EXPECT_TRUE(p.LedgerConsistent());
}

// A borrow's "库存列表": the project's stock, a double-click a new line on the project's depot without a batch (the
// save asks for it), the batch then chosen in the browser's batch pane. Altered later, a material picked in the
// browser lands on the project's depot as well.
TEST_P(LeaseGroupProgram, ABorrowTakesItsLinesFromTheStockListOnTheProjectsDepot)
{
    TestProgram &p = app();
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("4000"))
                     .isEmpty());
    auto *borrow = Started<lease::TMatBorrowForm>(QStringLiteral("工具借用单"));
    ASSERT_NE(borrow, nullptr);
    ASSERT_TRUE(FromStockList(borrow, Seed::Rebar)) << p.DialogsSeen().join('|').toStdString();
    platform::TdxTreeList *lines = borrow->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(lines->item(0)->text(1), p.MaterialId(Seed::Rebar));
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("仓库号")), Seed::Depot);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("批次编号")), QString());
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("3")));
    p.Messages().Clear();
    p.Click(borrow, QStringLiteral("保存单据"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("选中的材料没有批次编号")))
        << p.MessageTexts().join('|').toStdString();
    ASSERT_EQ(borrow->EditStatus(), shell::esAdd);
    // the line clicked: the browser shows its material's batches, the newest chosen
    ASSERT_TRUE(testenv::ClickRow(p, lines, 0));
    ASSERT_TRUE(p.PickInPane(borrow, materials::TResPaneKind::BatchStock));
    ASSERT_EQ(lines->count(), 1);
    EXPECT_FALSE(TestProgram::Cell(lines, 0, QStringLiteral("批次编号")).isEmpty());
    const QString no = Saved(borrow);
    ASSERT_FALSE(no.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 7);
    EXPECT_TRUE(p.LedgerConsistent());
}

// A stored borrow altered in a tab where no document was started yet: a material picked in the browser lands on the
// project's depot, as in a new document.
TEST_P(LeaseGroupProgram, AMaterialPickedIntoAnAlteredBorrowIsOnTheProjectsDepot)
{
    TestProgram &p = app();
    auto *borrow = p.OpenTab<lease::TMatBorrowForm>(QStringLiteral("工具借用单"));
    ASSERT_NE(borrow, nullptr);
    const QString no = Seed::ProPrefix + QStringLiteral("JY20240301001");
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbMatBorrow (ID, RECNO, ORGRECNO, PRONO, KIND, HANDLED, "
                                              "AUDITSTATUS) VALUES (?, ?, ?, ?, 1, ?, 0)"),
                               {QStringLiteral("BORROWHEADER0001"), no, no, Seed::ProNo, QStringLiteral("张三")}));
    ASSERT_TRUE(p.Click(borrow, QStringLiteral("刷新")));
    ASSERT_TRUE(ShowDocument(p, borrow, no));
    ASSERT_TRUE(p.Click(borrow, QStringLiteral("修改单据")));
    ASSERT_TRUE(p.Click(borrow, QStringLiteral("增加行")));
    ASSERT_TRUE(p.Pick(borrow, Seed::Cement));
    platform::TdxTreeList *lines = borrow->LineGrid();
    const int cement = testenv::RowWithText(lines, QStringLiteral("材料名称"), QStringLiteral("水泥"));
    ASSERT_GE(cement, 0);
    EXPECT_EQ(TestProgram::Cell(lines, cement, QStringLiteral("仓库号")), Seed::Depot);
}

// "经手人" of a borrow's line offers the handlers of the stored tool lines; the one chosen goes into the line alone
// ("No") or into every line ("Yes").
TEST_P(LeaseGroupProgram, ALinesHandlerChosenForItOrForEveryLine)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbMatBorrowDetail (ID, RECNO, HANDLED) VALUES (?, ?, ?)"),
                               {QStringLiteral("HANDLEDLINE00001"), QStringLiteral("JY-OLD"), QStringLiteral("张三")}));
    auto *borrow = Started<lease::TMatBorrowForm>(QStringLiteral("工具借用单"));
    ASSERT_NE(borrow, nullptr);
    ASSERT_TRUE(p.Pick(borrow, Seed::Rebar));
    ASSERT_TRUE(p.Pick(borrow, Seed::Cement));
    platform::TdxTreeList *lines = borrow->LineGrid();
    ASSERT_EQ(lines->count(), 2);
    const int column = TestProgram::Column(lines, QStringLiteral("经手人"));
    ASSERT_GE(column, 0);
    const auto choose = [&](int row, int answer) {
        QStringList offered;
        p.AnswerNext<toolkit::TChoiceForm>([&](toolkit::TChoiceForm &f) {
            for (int i = 0; i < f.tlValueList->count(); ++i)
                offered << f.tlValueList->item(i)->text();
            TestProgram::Choose(f.tlValueList, 0);
            TestProgram::Press(f.btnOK);
        });
        p.Messages().QueueButton(answer); // 是否填写到全部明细？
        lines->column(column)->OnButtonClick(lines, lines->item(row), column);
        return offered;
    };
    EXPECT_EQ(choose(1, platform::mrNo), QStringList{QStringLiteral("张三")});
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("经手人")), QString());
    EXPECT_EQ(TestProgram::Cell(lines, 1, QStringLiteral("经手人")), QStringLiteral("张三"));
    choose(1, platform::mrYes);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("经手人")), QStringLiteral("张三"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是否填写到全部明细？")));
}

// A depreciation of 4 t of the received rebar (the batch from the batch pane, coefficient 0.2): the rebar moves into
// a new batch at 3200, the project holds 10 t still.
TEST_P(LeaseGroupProgram, DepreciationMovesTheBatchAtItsReducedPrice)
{
    TestProgram &p = app();
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("4000"))
                     .isEmpty());
    auto *form = Started<lease::TDepreciationForm>(QStringLiteral("材料折旧单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    ASSERT_TRUE(p.PickInPane(form, materials::TResPaneKind::BatchStock));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("4")));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("折旧系数"), QStringLiteral("0.2"), Qt::Key_Tab));
    // the price is the batch's: the grid does not open it for typing
    EXPECT_FALSE(p.TypeCell(lines, 0, QStringLiteral("单价"), QStringLiteral("9000")));
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("单价"))), 4000);
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("金额"))), 3200);
    const QString no = Saved(form);
    ASSERT_FALSE(no.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(no.startsWith(Seed::ProPrefix + QStringLiteral("ZJ")));
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 10);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT B.PRICE FROM tbBatchStock B JOIN tbDepreciationDetail D ON "
                                          "D.BATCHNO=B.BATCHNO AND D.RESID=B.RESID WHERE D.RECNO=?"),
                           {no}),
                     3200);
    EXPECT_TRUE(p.LedgerConsistent());
    ASSERT_TRUE(ShowDocument(p, form, no));
    EXPECT_TRUE(Approve(p, form));
}

// The rebar received twice (two batches, at 4000 and at 5000): the depreciation line picked on one batch, the other
// double-clicked in the browser's batch pane becomes the batch the line depreciates, its price the line's.
TEST_P(LeaseGroupProgram, ADepreciationLineTakesTheBatchChosenInTheBatchPane)
{
    TestProgram &p = app();
    for (const char *price : {"4000", "5000"})
        ASSERT_FALSE(
            EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QString::fromLatin1(price))
                .isEmpty());
    const QList<QVariantList> batches =
        app().Rows(QStringLiteral("SELECT B.BATCHNO, B.PRICE FROM tbBatchStock B JOIN tbResource R ON R.ID=B.RESID "
                                  "WHERE R.RESNO=? AND B.PRONO=?"),
                   {Seed::Rebar, Seed::ProNo});
    ASSERT_EQ(batches.size(), 2);
    auto *form = Started<lease::TDepreciationForm>(QStringLiteral("材料折旧单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("4")));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("折旧系数"), QStringLiteral("0.2"), Qt::Key_Tab));
    const QString before = TestProgram::Cell(lines, 0, QStringLiteral("原始批次编号"));
    const QVariantList &other = batches[0][0].toString() == before ? batches[1] : batches[0];
    ASSERT_TRUE(testenv::ClickRow(p, lines, 0));
    ASSERT_TRUE(p.PickInPane(form, materials::TResPaneKind::BatchStock, other[0].toString()));
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("原始批次编号")), other[0].toString());
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("批次编号")), QString());
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("单价"))), other[1].toDouble());
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("数量"))), 4);
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("金额"))),
                     0.2 * 4 * other[1].toDouble());
    const QString no = Saved(form);
    ASSERT_FALSE(no.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(app().Value(QStringLiteral("SELECT ORGBATCHNO FROM tbDepreciationDetail WHERE RECNO=?"), {no}).toString(),
              other[0].toString());
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT QUANTITY FROM tbBatchStock WHERE BATCHNO=?"), {other[0]}), 6);
    EXPECT_TRUE(p.LedgerConsistent());
}

// A borrow of 5 t given back in part (2 t): loading it again into a return hands the 3 t still out, which saves.
TEST_P(LeaseGroupProgram, AReturnLoadsWhatIsStillOutOfAPartlyReturnedBorrow)
{
    TestProgram &p = app();
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("10"), QStringLiteral("4000"))
                     .isEmpty());
    const QString borrowNo = EnterDocument(p, Walk(document::kToolBorrow), Seed::Rebar, QStringLiteral("5"));
    ASSERT_FALSE(borrowNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    auto *back = Started<lease::TMatBackForm>(QStringLiteral("工具归还单"));
    ASSERT_NE(back, nullptr);
    // each load: the borrow's lines as the picker offers them (数量, 未归还数量), the whole borrow double-clicked
    const auto load = [&] {
        QList<double> offered;
        p.AnswerNext<lease::TLeaseListForm>([&p, &offered, borrowNo](lease::TLeaseListForm &f) {
            platform::TdxTreeListView *docs = p.ViewOf(f.DocumentList(lease::TLeaseListForm::pgBorrow));
            EXPECT_TRUE(TestProgram::DoubleClickRow(docs, borrowNo));
            for (platform::TdxTreeList *g : f.findChildren<platform::TdxTreeList *>())
                if (g->objectName() == QStringLiteral("tlMatBorrowDetail") && g->count() == 1)
                    for (const QString &column : {QStringLiteral("数量"), QStringLiteral("未归还数量")})
                        offered << g->item(0)->number(TestProgram::Column(g, column));
            f.reject();
        });
        EXPECT_TRUE(p.Click(back, QStringLiteral("加载借用材料")));
        return offered;
    };
    const auto quantity = [&] {
        return back->LineGrid()->item(0)->number(TestProgram::Column(back->LineGrid(), QStringLiteral("数量")));
    };
    EXPECT_EQ(load(), (QList<double>{5, 5}));
    ASSERT_EQ(back->LineGrid()->count(), 1);
    EXPECT_DOUBLE_EQ(quantity(), 5);
    ASSERT_TRUE(p.TypeCell(back->LineGrid(), 0, QStringLiteral("数量"), QStringLiteral("2")));
    ASSERT_FALSE(Saved(back).isEmpty()) << p.MessageTexts().join('|').toStdString();

    back = Started<lease::TMatBackForm>(QStringLiteral("工具归还单"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(load(), (QList<double>{5, 3}));
    ASSERT_EQ(back->LineGrid()->count(), 1);
    EXPECT_DOUBLE_EQ(quantity(), 3);
    ASSERT_FALSE(Saved(back).isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 10);
    EXPECT_TRUE(p.LedgerConsistent());
}

// A stop and the other fees: a material picked, the figures typed, saved without moving stock, approved.
TEST_P(LeaseGroupProgram, StopAndOtherFeesFromTabToApproval)
{
    TestProgram &p = app();
    auto *stop = Started<lease::TLeaseStopForm>(QStringLiteral("材料租赁报停"));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->DocNo().startsWith(Seed::ProPrefix + QStringLiteral("ZLBT")));
    // the material typed on the line (a picked one begins today): a stop without its first day is refused; the day
    // then given, the end left open
    platform::TdxTreeList *lines = stop->LineGrid();
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("材料编号"), Seed::Rebar));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("2")));
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("报停开始")), QString());
    p.Messages().Clear();
    p.Click(stop, QStringLiteral("保存单据"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("请输入报停开始日期！")))
        << p.MessageTexts().join('|').toStdString();
    ASSERT_EQ(stop->EditStatus(), shell::esAdd);
    // the day typed into the cell's date editor
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("报停开始"), QStringLiteral("2024-03-01"), Qt::Key_Tab));
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("报停开始")), QStringLiteral("2024-03-01"));
    const QString stopNo = Saved(stop);
    ASSERT_FALSE(stopNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    const QList<QVariantList> open = app().Rows(
        QStringLiteral("SELECT STOPSTATE, BEGINDATE, ENDDATE, DAYS FROM tbLeaseStopDetail WHERE RECNO=?"), {stopNo});
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0][0].toInt(), 0);
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(open[0][1]).date(), QDate(2024, 3, 1));
    EXPECT_TRUE(open[0][2].isNull()) << open[0][2].toString().toStdString();
    EXPECT_EQ(open[0][3].toInt(), 0);
    ASSERT_TRUE(ShowDocument(p, stop, stopNo));
    EXPECT_TRUE(Approve(p, stop));

    // the other fees have no docked browser: the material comes through 材料指引
    auto *fees = Started<lease::TLeaseOtherFeeForm>(QStringLiteral("材料租赁其他费用"));
    ASSERT_NE(fees, nullptr);
    ASSERT_TRUE(PickThroughGuide(p, fees, Seed::Rebar));
    lines = fees->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("2.5")));
    // a line without a price is refused
    p.Messages().Clear();
    p.Click(fees, QStringLiteral("保存单据"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("请输入维修单价或赔偿单价！")))
        << p.MessageTexts().join('|').toStdString();
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("维修单价"), QStringLiteral("12"), Qt::Key_Tab));
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("金额"))), 30);
    const QString feeNo = Saved(fees);
    ASSERT_FALSE(feeNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(feeNo.startsWith(Seed::ProPrefix + QStringLiteral("ZLFY")));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT REPAIR FROM tbLeaseOtherFeeDetail WHERE RECNO=?"), {feeNo}), 12);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount")), 0);
}

// A stop and the other fees take their lines from a lease-in through their import commands ("导入租入单据",
// "导入租赁单"), each line naming the lease-in; a stop's "取消报停" ticked in the grid ends it today.
TEST_P(LeaseGroupProgram, StopAndFeesImportLeaseLinesAndAStopEndsToday)
{
    TestProgram &p = app();
    const QString in = EnterDocument(p, Walk(TDocModule::LeaseIn), Seed::Rebar, QStringLiteral("10"));
    ASSERT_FALSE(in.isEmpty()) << p.MessageTexts().join('|').toStdString();
    const auto import = [&](lease::TLeaseGroupForm *form, const QString &command) {
        p.AnswerNext<lease::TLeaseListForm>([&p, in](lease::TLeaseListForm &f) {
            EXPECT_TRUE(TestProgram::DoubleClickRow(p.ViewOf(f.DocumentList(lease::TLeaseListForm::pgLeaseIn)), in));
            f.reject();
        });
        return p.Click(form, command);
    };
    auto *stop = Started<lease::TLeaseStopForm>(QStringLiteral("材料租赁报停"));
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(import(stop, QStringLiteral("导入租入单据")));
    platform::TdxTreeList *lines = stop->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("对应租赁单号")), in);
    EXPECT_DOUBLE_EQ(lines->item(0)->number(TestProgram::Column(lines, QStringLiteral("数量"))), 10);
    // the box ticked as a click in the grid does
    platform::TdxTreeListView *view = p.ViewOf(lines);
    const int cancel = TestProgram::Column(lines, QStringLiteral("取消报停"));
    ASSERT_GE(cancel, 0);
    QAbstractItemModel *model = view->treeView()->model();
    ASSERT_TRUE(model->setData(model->index(0, cancel), Qt::Checked, Qt::CheckStateRole));
    const QString stopNo = Saved(stop);
    ASSERT_FALSE(stopNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    const QList<QVariantList> stored = app().Rows(
        QStringLiteral("SELECT LEASENO, STOPSTATE, ENDDATE, DAYS FROM tbLeaseStopDetail WHERE RECNO=?"), {stopNo});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), in);
    EXPECT_EQ(stored[0][1].toInt(), 1);
    EXPECT_EQ(platform::TSqlDialect::DateTimeFromValue(stored[0][2]).date(), QDate::currentDate());
    EXPECT_EQ(stored[0][3].toInt(), 0);

    auto *fees = Started<lease::TLeaseOtherFeeForm>(QStringLiteral("材料租赁其他费用"));
    ASSERT_NE(fees, nullptr);
    ASSERT_TRUE(import(fees, QStringLiteral("导入租赁单")));
    lines = fees->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("租赁单号")), in);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("赔偿单价"), QStringLiteral("3"), Qt::Key_Tab));
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("类型")), QStringLiteral("赔偿"));
    const QString feeNo = Saved(fees);
    ASSERT_FALSE(feeNo.isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(
        app().Value(QStringLiteral("SELECT LEASENO FROM tbLeaseOtherFeeDetail WHERE RECNO=?"), {feeNo}).toString(), in);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT COMPENSATION FROM tbLeaseOtherFeeDetail WHERE RECNO=?"), {feeNo}), 3);
}

// The other fees of a lease entered on their fee page alone: the material line a new document starts with is no line
// of it (left untouched, or removed with 删除行), the fees are saved, and a fee that names no lease document of the
// project is told after the save that it reaches no settlement; the fee naming the lease-in counts in its settlement.
TEST_P(LeaseGroupProgram, OtherFeesAreSavedWithFeeLinesAlone)
{
    TestProgram &p = app();
    const QString in = EnterDocument(p, Walk(TDocModule::LeaseIn), Seed::Rebar, QStringLiteral("10"));
    ASSERT_FALSE(in.isEmpty()) << p.MessageTexts().join('|').toStdString();
    const auto feePage = [&](lease::TLeaseOtherFeeForm *form) {
        QTabBar *tabs = form->Pages()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).trimmed() == QStringLiteral("其他费用"))
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        TestProgram::ProcessEvents();
        return form->Pages()->tabText(form->Pages()->currentIndex()).trimmed() == QStringLiteral("其他费用");
    };
    const auto addFee = [&](lease::TLeaseOtherFeeForm *form, const QString &name, const QString &total,
                            const QString &leaseNo) {
        platform::TdxTreeList *fees = form->FeeGrid();
        const int row = fees->count();
        return p.Click(form, QStringLiteral("addfee")) && fees->count() == row + 1 &&
               p.TypeCell(fees, row, QStringLiteral("费用名称"), name, Qt::Key_Tab) &&
               p.TypeCell(fees, row, QStringLiteral("金额"), total, Qt::Key_Tab) &&
               (leaseNo.isEmpty() || p.TypeCell(fees, row, QStringLiteral("租赁单号"), leaseNo, Qt::Key_Tab));
    };
    const auto stored = [&](const char *table, const QString &recNo) {
        return app()
            .Value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RECNO=?").arg(QString::fromLatin1(table)), {recNo})
            .toInt();
    };

    // the line the new document starts with left as it is; one fee of the lease-in, one of none
    auto *form = Started<lease::TLeaseOtherFeeForm>(QStringLiteral("材料租赁其他费用"));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->LineGrid()->count(), 1);
    ASSERT_TRUE(feePage(form));
    ASSERT_TRUE(addFee(form, QStringLiteral("运输费"), QStringLiteral("120"), in));
    ASSERT_TRUE(addFee(form, QStringLiteral("装卸费"), QStringLiteral("30"), QString()));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_EQ(p.Messages().Texts(),
              QStringList({QStringLiteral("保存成功！"), lease::TLeaseGroupMan::FeesOfNoLeaseText.arg(1)}));
    ASSERT_EQ(form->EditStatus(), shell::esNone);
    const QString first = form->DocNo();
    EXPECT_EQ(stored("tbLeaseFeeDetail", first), 2);
    EXPECT_EQ(stored("tbLeaseOtherFeeDetail", first), 0);
    // the lease-in's settlement of today counts the fee naming it, not the other
    const QDate today = QDate::currentDate();
    double otherFee = 0;
    for (const lease::TSettlementRow &r : lease::TLeaseSettlement::Compute(p.Db(), {today, today}))
        otherFee += r.otherFee;
    EXPECT_DOUBLE_EQ(otherFee, 120);

    // the line removed with 删除行 before the fee is entered: saved, nothing to tell
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_EQ(form->LineGrid()->count(), 1);
    ASSERT_TRUE(p.Click(form, QStringLiteral("delline")));
    ASSERT_EQ(form->LineGrid()->count(), 0);
    ASSERT_TRUE(feePage(form));
    ASSERT_TRUE(addFee(form, QStringLiteral("过路费"), QStringLiteral("15"), in));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_EQ(p.Messages().Texts(), QStringList(QStringLiteral("保存成功！")));
    EXPECT_EQ(stored("tbLeaseFeeDetail", form->DocNo()), 1);

    // neither a material nor a fee: nothing to save
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_EQ(p.Messages().Texts(), QStringList(QStringLiteral("单据明细中没有材料，不予以保存！")));
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
}

// Each group document's tab: the header panel and the document list under the module's own titles, the browser's
// receipt kind (none where the document takes no batch from it), and the module's nine rights, its print right
// among them also where the form has no paper.
TEST_P(LeaseGroupProgram, EachTabsTitlesBrowserAndRights)
{
    TestProgram &p = app();
    struct Case {
        const char *tab, *header, *list, *rights;
        materials::TReceiptKind kind;
        bool browserShown; // the docked browser below the lines
    };
    using K = materials::TReceiptKind;
    const Case cases[] = {{"材料租赁报停", "租赁报停单", "租赁报停单据列表", "ZLBT", K::None, true},
                          {"材料租赁其他费用", "租赁其他费用单据", "租赁其他费用单据列表", "ZLFY", K::None, false},
                          {"材料折旧单", "折旧单据信息", "折旧单据列表", "ZJ", K::Issue, true},
                          {"工具借用单", "材料借用单", "材料借用单据列表", "JY", K::Issue, true},
                          {"工具归还单", "材料归还单", "材料归还单据列表", "JYGH", K::None, false}};
    for (const Case &c : cases) {
        auto *form = p.OpenTab<lease::TLeaseGroupForm>(QString::fromUtf8(c.tab));
        ASSERT_NE(form, nullptr) << c.tab;
        auto *box = qobject_cast<QGroupBox *>(form->HeaderPanel());
        ASSERT_NE(box, nullptr) << c.tab;
        EXPECT_EQ(box->title(), QString::fromUtf8(c.header)) << c.tab;
        QStringList labels;
        for (const QLabel *l : form->findChildren<QLabel *>())
            labels << l->text();
        EXPECT_TRUE(labels.contains(QString::fromUtf8(c.list))) << c.tab << ": " << labels.join('|').toStdString();
        // a tab that shows the browser has one, of its receipt kind
        materials::TResInfoForm *browser = p.Browser(form);
        if (c.browserShown) {
            ASSERT_NE(browser, nullptr) << c.tab;
        }
        if (browser) {
            EXPECT_EQ(browser->ReceiptKind(), c.kind) << c.tab;
        }
        EXPECT_EQ(form->PickerPanel()->isVisible(), c.browserShown) << c.tab;
        ASSERT_NE(form->Rights(), nullptr) << c.tab;
        const QString codes = form->Rights()->AllCodes();
        for (int n = 1; n <= 9; ++n)
            EXPECT_TRUE(codes.contains(QString::fromUtf8(c.rights) + QString::number(n) + QLatin1Char(';')))
                << c.tab << " " << n << ": " << codes.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaseGroupProgram, testenv::AllBackends(), testenv::BackendName);

} // namespace
