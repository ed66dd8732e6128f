// The keys a clerk types into a document's lines, sent as the keyboard sends them: each key to the widget that has
// the focus at that moment (the open cell editor, else the grid). A capital typed with Shift keeps what was typed
// before it; Enter walks the cells the module's lines are typed in, and never into a cell the clerk's rights hide.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QApplication>
#include <QTest>
#include <QTreeView>

using namespace senvara;
using namespace programtest;
using document::TDocModuleForm;

namespace {

class LineKeys : public testenv::ProgramFixture {
protected:
    // Where the keyboard's keys go now: the grid's open editor, else the grid.
    static QWidget *Keys(platform::TdxTreeListView *view)
    {
        QWidget *editor = view->activeEditor();
        if (!editor)
            return view->treeView();
        return editor->focusProxy() ? editor->focusProxy() : editor;
    }
    // Types text key by key as the keyboard sends it: a capital with Shift held down around it.
    static void TypeKeys(platform::TdxTreeListView *view, const QString &text)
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
                QTest::keyClicks(Keys(view), QString(ch));
            }
        }
    }
    static void Press(platform::TdxTreeListView *view, Qt::Key key)
    {
        QTest::keyClick(Keys(view), key);
        TestProgram::ProcessEvents();
    }
};

// 材料入库 → 新增单据 → 材料编号: "GJ-001" typed with Shift for its capitals is the number Enter looks up.
TEST_P(LineKeys, ACapitalTypedWithShiftKeepsWhatWasTypedBeforeIt)
{
    TestProgram &p = app();
    TDocModuleForm *form = StartedDocument(p, Walk(TDocModule::StockIn));
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *lines = form->LineGrid();
    platform::TdxTreeListView *view = p.ViewOf(lines);
    ASSERT_EQ(lines->count(), 1);
    ASSERT_TRUE(view->editCell(lines->item(0), TestProgram::Column(lines, QStringLiteral("材料编号"))));
    TypeKeys(view, Seed::Rebar);
    ASSERT_NE(view->activeEditor(), nullptr) << "the edit ended while the number was typed";
    Press(view, Qt::Key_Return);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料编号")), Seed::Rebar)
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料名称")), QStringLiteral("螺纹钢"));
}

// Enter on the quantity: an issue goes on to a new line (its price comes from the batch), as does a stock-in whose
// clerk's rights hide 单价; the digits typed next go to the new line, and the hidden price stays what it was.
TEST_P(LineKeys, EnterFromTheQuantityGoesToTheNextLineWhereThePriceIsNotTyped)
{
    TestProgram &p = app();
    const struct {
        TDocModule module;
        QString hidingRight; // the right that hides the lines' 单价 ("" none)
    } cases[] = {{TDocModule::Issue, QString()}, {TDocModule::StockIn, QStringLiteral("259")}};
    for (const auto &c : cases) {
        const WalkModule &m = Walk(c.module);
        SCOPED_TRACE(m.tab);
        if (!c.hidingRight.isEmpty())
            p.SetRights(p.EveryRight() + c.hidingRight + QLatin1Char(';'));
        TDocModuleForm *form = StartedDocument(p, m);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Pick(form, Seed::Rebar));
        platform::TdxTreeList *lines = form->LineGrid();
        platform::TdxTreeListView *view = p.ViewOf(lines);
        const int price = TestProgram::Column(lines, QStringLiteral("单价"));
        ASSERT_GE(price, 0);
        EXPECT_EQ(lines->column(price)->isVisible(), c.hidingRight.isEmpty());
        const QString priceBefore = lines->item(0)->text(price);

        ASSERT_TRUE(p.TypeCell(lines, 0, QString::fromUtf8(m.quantityColumn), QStringLiteral("5")));
        ASSERT_EQ(lines->count(), 2) << "Enter on the quantity appends the next line";
        EXPECT_EQ(lines->focusedNode(), lines->item(1));
        EXPECT_EQ(lines->focusedColumn(), TestProgram::Column(lines, QStringLiteral("材料编号")));
        TypeKeys(view, QStringLiteral("7"));
        EXPECT_EQ(lines->item(0)->text(price), priceBefore) << "a key reached the price";
        EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, 0, QString::fromUtf8(m.quantityColumn)).toDouble(), 5);
        Press(view, Qt::Key_Escape);
        EXPECT_EQ(lines->item(0)->text(price), priceBefore);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LineKeys, testenv::AllBackends(), testenv::BackendName);

} // namespace
