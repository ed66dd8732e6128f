// The count and registration forms drive their managers: a count entered through the form's header and stock
// grid is saved and posted; a count being edited is not swapped for another without the question.
#include "CountFixture.h"
#include "platform/grid/TreeList.h"
#include "stock/count/CountLines.h"
#include "stock/count/CountMan.h"
#include "stock/count/MatRegisterForm.h"
#include "stock/count/MatRegisterMan.h"
#include "stock/count/ProResWarningForm.h"
#include "stock/count/ProResWarningMan.h"
#include "stock/count/StockCountForm.h"
#include "support/LedgerCheck.h"

#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::count;
using namespace counttest;
using testenv::Backend;

namespace {

// Googletest builds a new fixture for each test and backend, so the tests share no stock,
// documents or queued answers. SetUp leaves project P1 open with depot L1 and one material, M,
// that has no stock yet.
class CountForms : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        // A fatal failure here keeps the test body from running, which matters because the
        // environment's tables are null when the start failed.
        ASSERT_TRUE(env.ready());
        env.Project(QStringLiteral("P1"), QStringLiteral("一号楼"), QStringLiteral("L1"));
        ASSERT_TRUE(env.Open(QStringLiteral("P1")));
        M = env.Material(QStringLiteral("M1"), QStringLiteral("钢筋"));
    }
    CountEnv env{GetParam()};
    QString M;
};

// Follows one material through its quantities: 12 registered, 10 after the first count, then 9 in
// the second count. The later steps depend on the earlier ones, as the stock grid offers what the
// previous document posted.
TEST_P(CountForms, ACountEnteredFromTheStockIsSavedPostedAndGuardedWhileEdited)
{
    // Stock of P1/L1 from a registration made through its form.
    ASSERT_TRUE(env.ws().OpenFormTab(shell::TFormId::MatRegisterForm));
    auto *reg = qobject_cast<TMatRegisterForm *>(env.ws().Form(shell::TFormId::MatRegisterForm));
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(reg->Run(QStringLiteral("new")));
    EXPECT_TRUE(reg->DocNo().startsWith(QStringLiteral("CLCQDJ")));
    // a registration names its own project and depot: both start empty and the clerk gives them
    EXPECT_EQ(reg->edtProNo->text(), QString());
    EXPECT_EQ(reg->edtLibNo->text(), QString());
    reg->edtProNo->setText(QStringLiteral("P1"));
    reg->edtLibNo->setText(QStringLiteral("L1"));
    // The form starts a new registration with one line already present, which is filled here
    // instead of adding another.
    platform::TdxTreeListNode *line = reg->LineGrid()->item(0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(rcLibNo), QString()) << "the line takes no depot before one is picked";
    line->setValue(rcLibNo, QStringLiteral("L1"));
    line->setValue(rcResID, M);
    line->setValue(rcResCode, QStringLiteral("M1"));
    line->setValue(rcName, QStringLiteral("钢筋"));
    line->setValue(rcQty, 12.0);
    line->setValue(rcPrice, 2.0);
    // Cleared so that the success text found below can come just from this save.
    env.messages->Clear();
    ASSERT_TRUE(reg->Run(QStringLiteral("save")));
    EXPECT_TRUE(env.messages->HasText(QStringLiteral("保存成功！"))) << env.messages->Texts().join('|').toStdString();
    EXPECT_LEDGER_CONSISTENT(env.op());

    ASSERT_TRUE(env.ws().OpenFormTab(shell::TFormId::StockCountForm));
    auto *form = qobject_cast<TStockCountForm *>(env.ws().Form(shell::TFormId::StockCountForm));
    ASSERT_NE(form, nullptr);
    env.ws().ReloadModuleByTitle(QStringLiteral("材料盘点单"));
    EXPECT_TRUE(env.op().TableExists(QStringLiteral("tbCheck")));
    ASSERT_TRUE(form->Run(QStringLiteral("new")));
    const QString no = form->DocNo();
    EXPECT_TRUE(no.startsWith(QStringLiteral("PD")));
    form->edtCheckUser->setText(QStringLiteral("张三"));
    form->edtLibNo->setText(QStringLiteral("L1"));
    form->edtItemNo->setText(QStringLiteral("P1"));
    { // Enter on a typed material number takes that material into the line.
        platform::TdxTreeListNode *typed = form->LineGrid()->item(0);
        ASSERT_NE(typed, nullptr);
        typed->setValue(ccResNo, QStringLiteral("M1"));
        form->LineGrid()->setFocusedNode(typed);
        form->LineGrid()->setFocusedColumn(ccResNo);
        int key = Qt::Key_Return;
        form->LineGrid()->OnKeyDown(form->LineGrid(), key, {});
        EXPECT_EQ(typed->text(ccResID), M);
        EXPECT_EQ(typed->text(ccName), QStringLiteral("钢筋"));
        // Drops the typed line, so that the one found for M further down is the line taken from
        // the stock grid with its book quantity.
        form->LineGrid()->clearNodes();
    }
    form->LoadStockGrid();
    ASSERT_EQ(form->StockGrid()->count(), 1);
    // The double-click handler is called by hand and is given no row, so the focused row is what
    // tells it which stock to take.
    form->StockGrid()->setFocusedNode(form->StockGrid()->item(0));
    form->StockGrid()->OnDblClick(form->StockGrid());
    platform::TdxTreeListNode *counted = Row(*form->LineGrid(), M, ccResID);
    ASSERT_NE(counted, nullptr);
    // The book quantity is the 12 registered above.
    EXPECT_DOUBLE_EQ(counted->number(ccStockNum), 12);
    counted->setValue(ccInventory, 10.0);
    RecalcCountRow(counted);
    env.messages->Clear();
    env.messages->QueueButton(platform::mrNo); // no need to fill the book quantities again
    ASSERT_TRUE(form->Run(QStringLiteral("save"))) << env.messages->Texts().join('|').toStdString();
    EXPECT_TRUE(env.messages->HasText(QStringLiteral("保存成功！"))) << env.messages->Texts().join('|').toStdString();
    // 12 in the book and 10 counted is a shortage of 2, and saving alone brings the stock to 10,
    // with no separate posting step.
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbStock"), QStringLiteral("RESID=?"), {M}), 10);
    EXPECT_LEDGER_CONSISTENT(env.op());

    // A second count; while it is being altered, focusing the first one asks first, and Yes saves the edit and
    // keeps it on screen instead of swapping the counts.
    ASSERT_TRUE(form->Run(QStringLiteral("new")));
    const QString second = form->DocNo();
    form->edtCheckUser->setText(QStringLiteral("李四"));
    form->edtLibNo->setText(QStringLiteral("L1"));
    form->edtItemNo->setText(QStringLiteral("P1"));
    form->LoadStockGrid();
    form->StockGrid()->setFocusedNode(form->StockGrid()->item(0));
    form->StockGrid()->OnDblClick(form->StockGrid());
    // Declines the same offer to fill the book quantities as at the first save.
    env.messages->QueueButton(platform::mrNo);
    ASSERT_TRUE(form->Run(QStringLiteral("save")));
    ASSERT_TRUE(form->Run(QStringLiteral("alter")));
    // The 9 exists just in the grid at this point, so finding it in the table later proves that
    // the Yes really saved the edit.
    Row(*form->LineGrid(), M, ccResID)->setValue(ccInventory, 9.0);
    env.messages->Clear();
    // Answers are used in the order they are queued: Yes starts the save, and that save then
    // raises the second question. Both have to be waiting before the focus moves, because moving
    // it sets off the questions at once.
    env.messages->QueueButton(platform::mrYes); // "数据正在编辑中，是否保存？"
    env.messages->QueueButton(platform::mrNo);  // "是否执行 “填写当前库存数量”功能！"
    form->DocumentGrid()->setFocusedNode(Row(*form->DocumentGrid(), no, 1));
    EXPECT_TRUE(env.messages->HasText(QStringLiteral("数据正在编辑中，是否保存？")))
        << env.messages->Texts().join('|').toStdString();
    EXPECT_TRUE(env.messages->HasText(QStringLiteral("保存成功！"))) << env.messages->Texts().join('|').toStdString();
    // The first count had been focused, yet the second stays on screen and is no longer being
    // edited.
    EXPECT_EQ(form->DocNo(), second);
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    EXPECT_DOUBLE_EQ(env.op()
                         .QueryValue(QStringLiteral("SELECT INVENTORYNUM FROM tbCheckDetail WHERE CHECKNO=?"), {second})
                         .toDouble(),
                     9);
    // The first count keeps its 10, so the edit was not written to the count that received the
    // focus.
    EXPECT_DOUBLE_EQ(
        env.op().QueryValue(QStringLiteral("SELECT INVENTORYNUM FROM tbCheckDetail WHERE CHECKNO=?"), {no}).toDouble(),
        10);
    EXPECT_LEDGER_CONSISTENT(env.op());
}

// "添加全部到明细" starts every line from a counted quantity of 0: a save of such a count asks before it writes
// the whole stock off. After a save the stock below the lines shows what the count left. The prints say why they
// do not print while editing or without lines, and log what they printed.
TEST_P(CountForms, TheWholeStockAddedAsksBeforeItIsWrittenOffAndPrintsSpeakOfCounts)
{
    const QString N = env.Material(QStringLiteral("M2"), QStringLiteral("水泥"));
    RegDriver reg(env);
    reg.New(QStringLiteral("P1"), QStringLiteral("L1"), QDate(2024, 3, 1));
    reg.Line(M, QStringLiteral("L1"), 12, 2);
    reg.Line(N, QStringLiteral("L1"), 5, 1);
    ASSERT_TRUE(reg.Save());
    ASSERT_TRUE(env.ws().OpenFormTab(shell::TFormId::StockCountForm));
    auto *form = qobject_cast<TStockCountForm *>(env.ws().Form(shell::TFormId::StockCountForm));
    ASSERT_NE(form, nullptr);
    env.ws().ReloadModuleByTitle(QStringLiteral("材料盘点单"));
    env.messages->Clear();
    ASSERT_TRUE(form->Run(QStringLiteral("print4")));
    // Compares the whole list, so a further message would fail the test as well. Run returns true
    // although nothing is printed, which is why the message is checked.
    EXPECT_EQ(env.messages->Texts(), QStringList{QStringLiteral("没有单据明细不允许打印！")});

    ASSERT_TRUE(form->Run(QStringLiteral("new")));
    form->edtCheckUser->setText(QStringLiteral("张三"));
    form->edtLibNo->setText(QStringLiteral("L1"));
    form->edtItemNo->setText(QStringLiteral("P1"));
    // A new count can start with a line of its own; without clearing it, the check for exactly two
    // lines after "addall" would not hold.
    form->LineGrid()->clearNodes();
    form->LoadStockGrid();
    ASSERT_EQ(form->StockGrid()->count(), 2);
    ASSERT_TRUE(form->Run(QStringLiteral("addall")));
    ASSERT_EQ(form->LineGrid()->count(), 2);
    env.messages->Clear();
    ASSERT_TRUE(form->Run(QStringLiteral("print3")));
    EXPECT_EQ(env.messages->Texts(), QStringList{QStringLiteral("编辑状态不允许打印！")});

    const QString writeOff =
        QStringLiteral("单据明细中所有材料的实际数量都为0，保存后这些材料的库存将全部盘亏，是否继续保存？");
    env.messages->Clear();
    env.messages->QueueButton(platform::mrNo); // "是否执行 “填写当前库存数量”功能！"
    // The first No just declines filling the book quantities and lets the save go on; this second
    // one is what stops it.
    env.messages->QueueButton(platform::mrNo); // the write-off
    // Run also returns true for a save that was declined, so the outcome is read from the edit
    // status, the empty tbCheck and the stock still at 12.
    ASSERT_TRUE(form->Run(QStringLiteral("save")));
    EXPECT_TRUE(env.messages->HasText(writeOff)) << env.messages->Texts().join('|').toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    EXPECT_EQ(env.Count(QStringLiteral("tbCheck")), 0);
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbStock"), QStringLiteral("RESID=?"), {M}), 12);

    // One material found after all: the save no longer writes everything off.
    Row(*form->LineGrid(), N, ccResID)->setValue(ccInventory, 5.0);
    env.messages->Clear();
    env.messages->QueueButton(platform::mrNo);  // "是否执行 “填写当前库存数量”功能！"
    // M is still counted as 0 while N now has 5, so the milder question about single lines takes
    // the place of the write-off warning.
    env.messages->QueueButton(platform::mrYes); // "单据明细中实际数量小于等于0，是否继续保存？"
    ASSERT_TRUE(form->Run(QStringLiteral("save")));
    EXPECT_FALSE(env.messages->HasText(writeOff));
    EXPECT_TRUE(env.messages->HasText(QStringLiteral("保存成功！"))) << env.messages->Texts().join('|').toStdString();
    // M goes from 12 to 0, the shortage that was confirmed with Yes.
    EXPECT_DOUBLE_EQ(env.Qty(QStringLiteral("tbStock"), QStringLiteral("RESID=?"), {M}), 0);
    // The test does not reload the stock grid itself, so the 0 shows that the form refreshed it on
    // saving. The row of M stays listed even with nothing left.
    platform::TdxTreeListNode *shown = Row(*form->StockGrid(), M, scResID);
    ASSERT_NE(shown, nullptr);
    EXPECT_DOUBLE_EQ(shown->number(scQty), 0); // the stock below follows the save
    EXPECT_LEDGER_CONSISTENT(env.op());

    const QString no = form->DocNo();
    // The log texts are not ASCII and need fromUtf8, while the command names are plain Latin.
    // Expecting exactly 1 also fails if a print is logged twice under this number.
    for (const auto &[command, log] : {std::pair{"print4", "打印盘点单"}, std::pair{"print3", "打印三联盘点单"}}) {
        ASSERT_TRUE(form->Run(QString::fromLatin1(command)));
        EXPECT_EQ(env.Count(QStringLiteral("TBSYSLOG"), QStringLiteral("DOCNO=? AND OPCONTENT=?"),
                            {no, QString::fromUtf8(log)}),
                  1)
            << command;
    }
}

// The stock of 3 comes from a registration saved before the form is opened and reloaded, so that
// it is there to be listed.
TEST_P(CountForms, TheWarningFormListsTheProjectStockAndSavesItsLevels)
{
    RegDriver reg(env);
    reg.New(QStringLiteral("P1"), QStringLiteral("L1"));
    reg.Line(M, QStringLiteral("L1"), 3, 2);
    ASSERT_TRUE(reg.Save());
    ASSERT_TRUE(env.ws().OpenFormTab(shell::TFormId::ProResWarningForm));
    auto *form = qobject_cast<TProResWarningForm *>(env.ws().Form(shell::TFormId::ProResWarningForm));
    ASSERT_NE(form, nullptr);
    form->ReloadModule();
    ASSERT_EQ(form->tlProResList->count(), 1);
    platform::TdxTreeListNode *row = form->tlProResList->item(0);
    EXPECT_EQ(row->text(wcName), QStringLiteral("钢筋"));
    row->setValue(wcWarnQty, 5.0);
    // The handler is called by hand to stand for the end of a cell edit; it works out the quantity
    // to add and marks the form as modified.
    form->tlProResList->OnEdited(form->tlProResList, row, wcWarnQty);
    // A level of 5 with 3 in stock leaves 2 to add, shown with three decimals.
    EXPECT_EQ(row->text(wcAddQty), QStringLiteral("2.000"));
    EXPECT_TRUE(form->Modified());
    env.messages->Clear();
    form->btnSaveClick();
    EXPECT_EQ(env.messages->Texts(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_FALSE(form->Modified());
    // Read back from the table, because the grid would show 5 even if nothing had been stored.
    EXPECT_DOUBLE_EQ(
        env.op().QueryValue(QStringLiteral("SELECT WARNQTY FROM tbProStockWarning WHERE RESID=?"), {M}).toDouble(), 5);
}

// Runs each test of the suite once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, CountForms, testenv::AllBackends(), testenv::BackendName);

} // namespace
