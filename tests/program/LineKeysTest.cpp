// The keys a clerk types into a document's lines, sent as the keyboard sends them: each key to the widget that has
// the focus at that moment (the open cell editor, else the grid). A capital typed with Shift, a modifier pressed
// alone and an input method's composition keep what was typed before them; Enter walks the cells the module's lines
// are typed in; a cell the clerk's rights hide is never the focus, typed or pasted into, in any grid.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "exchange/QuickDataEntryForm.h"
#include "exchange/QuickRows.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTreeView>

using namespace senvara;
using namespace programtest;
using document::TDocModuleForm;

namespace {

// Where the keyboard's keys go now: the grid's open editor, else the grid.
QWidget *Keys(platform::TdxTreeListView *view)
{
    QWidget *editor = view->activeEditor();
    if (!editor)
        return view->treeView();
    return editor->focusProxy() ? editor->focusProxy() : editor;
}

// A modifier pressed and let go with no key between.
void Alone(platform::TdxTreeListView *view, Qt::Key key, Qt::KeyboardModifier held)
{
    QTest::keyPress(Keys(view), key);
    QTest::keyRelease(Keys(view), key, held);
}

// Types text key by key as the keyboard sends it: a capital with Shift held down around it, and a bare Shift
// pressed and let go before every digit (a clerk's hand resting on it).
void TypeKeys(platform::TdxTreeListView *view, const QString &text)
{
    for (const QChar ch : text) {
        const char ascii = ch.toLatin1();
        if (ch.isUpper()) {
            const auto key = Qt::Key(Qt::Key_A + (ascii - 'A'));
            QTest::keyPress(Keys(view), Qt::Key_Shift);
            QTest::sendKeyEvent(QTest::Press, Keys(view), key, ascii, Qt::ShiftModifier);
            QTest::sendKeyEvent(QTest::Release, Keys(view), key, ascii, Qt::ShiftModifier);
            QTest::keyRelease(Keys(view), Qt::Key_Shift, Qt::ShiftModifier);
        } else {
            if (ch.isDigit())
                Alone(view, Qt::Key_Shift, Qt::ShiftModifier);
            QTest::keyClicks(Keys(view), QString(ch));
        }
    }
}

// An input method composes text (shown while composed) and commits it into the widget that has the focus.
void Compose(platform::TdxTreeListView *view, const QString &composing, const QString &committed)
{
    QInputMethodEvent preedit(composing, {});
    QCoreApplication::sendEvent(Keys(view), &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(committed);
    QCoreApplication::sendEvent(Keys(view), &commit);
}

void Press(platform::TdxTreeListView *view, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(Keys(view), key, modifiers);
    TestProgram::ProcessEvents();
}

// Digits typed and the clipboard pasted with Ctrl+V where the keys go now, then taken back (the editor emptied, so
// the docked browser lists every material again, and left with Escape).
void TypeAndPasteThenTakeBack(platform::TdxTreeListView *view)
{
    TypeKeys(view, QStringLiteral("7"));
    Press(view, Qt::Key_V, Qt::ControlModifier);
    if (view->activeEditor()) {
        Press(view, Qt::Key_A, Qt::ControlModifier);
        Press(view, Qt::Key_Backspace);
    }
    Press(view, Qt::Key_Escape);
}

class LineKeys : public testenv::ProgramFixture {};

// 材料入库 → 新增单据 → 材料编号: "GJ-001" typed with Shift for its capitals and Shift, Ctrl and Alt pressed alone
// between its keys is the number Enter looks up; 备注 takes what an input method composes between typed keys.
TEST_P(LineKeys, ACapitalTypedWithShiftKeepsWhatWasTypedBeforeIt)
{
    TestProgram &p = app();
    TDocModuleForm *form = StartedDocument(p, Walk(TDocModule::StockIn));
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *lines = form->LineGrid();
    platform::TdxTreeListView *view = p.ViewOf(lines);
    ASSERT_EQ(lines->count(), 1);
    ASSERT_TRUE(view->editCell(lines->item(0), TestProgram::Column(lines, QStringLiteral("材料编号"))));
    TypeKeys(view, QStringLiteral("GJ-0"));
    Alone(view, Qt::Key_Control, Qt::ControlModifier);
    Alone(view, Qt::Key_Alt, Qt::AltModifier);
    TypeKeys(view, QStringLiteral("01"));
    ASSERT_NE(view->activeEditor(), nullptr) << "the edit ended while the number was typed";
    Press(view, Qt::Key_Return);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料编号")), Seed::Rebar)
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料名称")), QStringLiteral("螺纹钢"));

    const int remark = TestProgram::Column(lines, QStringLiteral("备注"));
    ASSERT_GE(remark, 0);
    ASSERT_TRUE(view->editCell(lines->item(0), remark));
    TypeKeys(view, QStringLiteral("B"));
    Compose(view, QStringLiteral("dong"), QStringLiteral("栋"));
    Alone(view, Qt::Key_Shift, Qt::ShiftModifier);
    TypeKeys(view, QStringLiteral("3"));
    Compose(view, QStringLiteral("ceng"), QStringLiteral("层"));
    ASSERT_NE(view->activeEditor(), nullptr) << "the edit ended while the remark was typed";
    Press(view, Qt::Key_Return);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("备注")), QStringLiteral("B栋3层"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

// A date cell of the lines (申请采购's 使用时间): the day typed with Shift, Ctrl and Alt pressed alone between its
// keys, its last part composed by an input method, is the day the line keeps.
TEST_P(LineKeys, ADayTypedIntoALinesDateCellKeepsItsKeys)
{
    TestProgram &p = app();
    TDocModuleForm *form = StartedDocument(p, Walk(TDocModule::PurchaseRequisition));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    platform::TdxTreeListView *view = p.ViewOf(lines);
    const int useDate = TestProgram::Column(lines, QStringLiteral("使用时间"));
    ASSERT_GE(useDate, 0);
    ASSERT_TRUE(view->editCell(lines->item(0), useDate));
    QTest::keyClicks(Keys(view), QStringLiteral("20"));
    Alone(view, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClicks(Keys(view), QStringLiteral("30-0"));
    Alone(view, Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClicks(Keys(view), QStringLiteral("2-"));
    Alone(view, Qt::Key_Alt, Qt::AltModifier);
    Compose(view, QStringLiteral("1"), QStringLiteral("15"));
    ASSERT_NE(view->activeEditor(), nullptr) << "the edit ended while the day was typed";
    Press(view, Qt::Key_Return);
    EXPECT_EQ(lines->item(0)->value(useDate).toDate(), QDate(2030, 2, 15))
        << lines->item(0)->text(useDate).toStdString();
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Backends, LineKeys, testenv::AllBackends(), testenv::BackendName);

// ---- Enter on a line, module by module ----

// Where Enter on the quantity a clerk types on a line of each module goes.
enum class AfterQuantity {
    NewLine, // a new line (its 材料编号 focused) appended at the end, whichever line Enter was pressed on
    Price,   // the price, and Enter there to the next line's quantity (a new line after the last)
    Stays    // nowhere: Enter only looks a typed number up (counts)
};

struct EnterCase {
    TDocModule module;
    AfterQuantity after;
    const char *priceColumn;
};

const EnterCase kEnterCases[] = {
    {TDocModule::Issue, AfterQuantity::NewLine, "单价"},
    {TDocModule::ReturnToStore, AfterQuantity::NewLine, "单价"},
    {TDocModule::PartyAIssue, AfterQuantity::NewLine, "单价"},
    {TDocModule::PartyAReturnToStore, AfterQuantity::NewLine, "单价"},
    {TDocModule::PurchaseRequisition, AfterQuantity::NewLine, ""},
    {TDocModule::StockIn, AfterQuantity::Price, "单价"},
    {TDocModule::TransferOut, AfterQuantity::Price, "单价"},
    {TDocModule::Loss, AfterQuantity::Price, "单价"},
    {TDocModule::DirectInOut, AfterQuantity::Price, "单价"},
    {TDocModule::PurchasePlan, AfterQuantity::Price, "计划单价"},
    {TDocModule::PurchaseContract, AfterQuantity::Price, "单价"},
    {TDocModule::Sale, AfterQuantity::Price, "单价"},
    {TDocModule::StockCount, AfterQuantity::Stays, ""},
};

void PrintTo(const EnterCase &c, std::ostream *os)
{
    *os << document::DocModuleRow(c.module).key;
}

class EnterWalk : public testenv::ProgramTest<std::tuple<testenv::Backend, EnterCase>> {};

TEST_P(EnterWalk, EnterLeavesTheQuantityAsTheModuleWalksItsLines)
{
    TestProgram &p = app();
    const EnterCase &c = std::get<1>(GetParam());
    const WalkModule &m = Walk(c.module);
    TDocModuleForm *form = StartedDocument(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(m.bring ? m.bring(p, form) : p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    platform::TdxTreeListView *view = p.ViewOf(lines);
    ASSERT_EQ(lines->count(), 1);
    const QString quantity = QString::fromUtf8(m.quantityColumn);
    const int number = TestProgram::Column(lines, QStringLiteral("材料编号"));
    const int price = TestProgram::Column(lines, QString::fromUtf8(c.priceColumn));

    ASSERT_TRUE(p.TypeCell(lines, 0, quantity, QStringLiteral("2")));
    if (c.after == AfterQuantity::Stays) {
        EXPECT_EQ(lines->count(), 1);
        EXPECT_EQ(lines->focusedNode(), lines->item(0));
        EXPECT_EQ(lines->focusedColumn(), TestProgram::Column(lines, quantity));
    } else if (c.after == AfterQuantity::NewLine) {
        ASSERT_EQ(lines->count(), 2) << "Enter on the quantity appends a line";
        EXPECT_EQ(lines->focusedNode(), lines->item(1));
        EXPECT_EQ(lines->focusedColumn(), number);
        EXPECT_EQ(TestProgram::Cell(lines, 1, QStringLiteral("序号")), QStringLiteral("2"));
        // on the first of two lines as well: a third line, not the second line's quantity
        ASSERT_TRUE(p.TypeCell(lines, 0, quantity, QStringLiteral("3")));
        ASSERT_EQ(lines->count(), 3);
        EXPECT_EQ(lines->focusedNode(), lines->item(2));
        EXPECT_EQ(lines->focusedColumn(), number);
    } else {
        ASSERT_GE(price, 0);
        EXPECT_EQ(lines->count(), 1);
        EXPECT_EQ(lines->focusedNode(), lines->item(0));
        EXPECT_EQ(lines->focusedColumn(), price) << "Enter on the quantity goes on to the price";
        // Enter on the price of the last line: a new line, its 材料编号 focused
        ASSERT_TRUE(p.TypeCell(lines, 0, QString::fromUtf8(c.priceColumn), QStringLiteral("10")));
        ASSERT_EQ(lines->count(), 2);
        EXPECT_EQ(lines->focusedNode(), lines->item(1));
        EXPECT_EQ(lines->focusedColumn(), number);
        // Enter on the price of the first of two lines: the second line's quantity
        ASSERT_TRUE(p.TypeCell(lines, 0, QString::fromUtf8(c.priceColumn), QStringLiteral("11")));
        EXPECT_EQ(lines->count(), 2);
        EXPECT_EQ(lines->focusedNode(), lines->item(1));
        EXPECT_EQ(lines->focusedColumn(), TestProgram::Column(lines, quantity));
    }
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, 0, quantity).toDouble(), c.after == AfterQuantity::NewLine ? 3 : 2);
    Press(view, Qt::Key_Escape);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Modules, EnterWalk,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kEnterCases)),
                         [](const ::testing::TestParamInfo<EnterWalk::ParamType> &info) {
                             return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param).module);
                         });

// ---- cells the rights hide ----

// The rights that hide the price and the amount of the lines of stock-ins, sales and issues and of the bulk
// entry's kinds (the administrator ticks them in 用户角色).
QString WithHiddenPrices(const QString &every)
{
    QString rights = every;
    for (const char *code :
         {"259", "2591", "269", "2691", "278", "279", "288", "289", "319", "3191", "192-12", "192-13"})
        rights += QString::fromLatin1(code) + QLatin1Char(';');
    return rights;
}

// The program started under a clerk whose rights hide the prices.
class HiddenCells : public testenv::ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.rights = WithHiddenPrices;
        return options;
    }
};

// Enter and Tab from the quantity never stop in the hidden 单价 or 金额: the digits typed next, and the text pasted
// next, go to the cell the key moved to, and the hidden price stays what it was. Enter from the quantity of a line
// whose every later cell is hidden goes on to the next line.
TEST_P(HiddenCells, EnterAndTabFromTheQuantityPassTheHiddenPriceInEveryDocumentGrid)
{
    TestProgram &p = app();
    QApplication::clipboard()->setText(QStringLiteral("9"));
    for (const TDocModule module : {TDocModule::StockIn, TDocModule::Sale, TDocModule::Issue}) {
        const WalkModule &m = Walk(module);
        SCOPED_TRACE(m.tab);
        TDocModuleForm *form = StartedDocument(p, m);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Pick(form, Seed::Rebar));
        platform::TdxTreeList *lines = form->LineGrid();
        platform::TdxTreeListView *view = p.ViewOf(lines);
        const int price = TestProgram::Column(lines, QStringLiteral("单价"));
        const int amount = TestProgram::Column(lines, QStringLiteral("金额"));
        ASSERT_GE(price, 0);
        ASSERT_FALSE(lines->column(price)->isVisible());
        ASSERT_FALSE(lines->column(amount)->isVisible());
        const QString quantity = QString::fromUtf8(m.quantityColumn);
        const QString priceBefore = lines->item(0)->text(price);

        // Enter: the next line, whatever the module walks after the quantity
        ASSERT_TRUE(p.TypeCell(lines, 0, quantity, QStringLiteral("5")));
        ASSERT_EQ(lines->count(), 2);
        EXPECT_EQ(lines->focusedNode(), lines->item(1));
        EXPECT_NE(lines->focusedColumn(), price);
        TypeAndPasteThenTakeBack(view);
        // Tab: the next cell shown after the quantity
        ASSERT_TRUE(p.TypeCell(lines, 0, quantity, QStringLiteral("5"), Qt::Key_Tab));
        EXPECT_NE(view->treeView()->currentIndex().column(), price);
        EXPECT_NE(view->treeView()->currentIndex().column(), amount);
        EXPECT_NE(lines->focusedColumn(), price);
        TypeAndPasteThenTakeBack(view);
        // Ctrl+V on the grid, no editor open, with the quantity's cell focused: nothing reaches a hidden cell
        Press(view, Qt::Key_V, Qt::ControlModifier);

        EXPECT_EQ(lines->item(0)->text(price), priceBefore) << "a key reached the hidden price";
        EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, 0, quantity).toDouble(), 5);
        // the amount is the quantity at the price, worked by the line, not typed
        EXPECT_NEAR(lines->item(0)->number(amount), 5 * lines->item(0)->number(price), 0.005)
            << "a key reached the hidden amount";
        EXPECT_FALSE(lines->column(price)->isVisible());
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

// The bulk entry's rows (快速录入数据): Enter from 数量 passes the hidden 单价 and 金额 to 明细备注, and from the
// last cell shown goes to the next row's 日期; what is typed or pasted on the way never reaches the hidden price.
TEST_P(HiddenCells, TheBulkEntryWalksPastTheHiddenPrice)
{
    TestProgram &p = app();
    QApplication::clipboard()->setText(QStringLiteral("9"));
    auto *form = p.OpenTab<exchange::TQuickDataEntryForm>(QStringLiteral("快速录入数据"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    platform::TdxTreeList *g = form->tlData;
    platform::TdxTreeListView *view = p.ViewOf(g);
    ASSERT_FALSE(g->column(exchange::qcPrice)->isShown());
    ASSERT_FALSE(g->column(exchange::qcTotal)->isShown());
    const QString priceBefore = g->item(0)->text(exchange::qcPrice);
    ASSERT_TRUE(p.TypeCell(g, 0, QStringLiteral("数量"), QStringLiteral("5")));
    TestProgram::ProcessEvents();
    EXPECT_EQ(g->focusedNode(), g->item(0));
    EXPECT_EQ(g->focusedColumn(), TestProgram::Column(g, QStringLiteral("明细备注")));
    TypeKeys(view, QStringLiteral("7"));
    Press(view, Qt::Key_V, Qt::ControlModifier);
    Press(view, Qt::Key_Return);
    ASSERT_EQ(g->count(), 2);
    EXPECT_EQ(g->focusedNode(), g->item(1));
    EXPECT_EQ(g->focusedColumn(), exchange::qcDate);
    EXPECT_EQ(g->item(0)->text(exchange::qcPrice), priceBefore);
    EXPECT_EQ(TestProgram::Cell(g, 0, QStringLiteral("明细备注")), QStringLiteral("79"));
    Press(view, Qt::Key_Escape);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Backends, HiddenCells, testenv::AllBackends(), testenv::BackendName);

} // namespace
