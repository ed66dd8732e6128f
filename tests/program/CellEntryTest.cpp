// A cell of a document's lines entered again, as a clerk does it: a click into a cell that holds a value, or Enter
// on it, opens its editor with the value selected, so what is typed replaces the value instead of extending it.
// The fixture types as a user does (no select-all of its own): the editor's own behaviour is what is tested.
#include "StockWalk.h"
#include "basedata/materials/ResInfoForm.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

using namespace senvara;
using namespace programtest;
using document::TDocModuleForm;

namespace {

class CellEntry : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

std::string CaseName(const ::testing::TestParamInfo<CellEntry::ParamType> &info)
{
    return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param));
}

// The module's stock entered, 新增单据 with the header filled and the rebar picked.
TDocModuleForm *StartWithRebar(TestProgram &p, const WalkModule &m)
{
    TDocModuleForm *form = StartedDocument(p, m);
    if (form && !p.Pick(form, Seed::Rebar)) {
        ADD_FAILURE() << "the rebar was not picked";
        return nullptr;
    }
    return form;
}

// The quantity typed over a value: what is typed replaces it whether the cell is re-entered by a click (Tab left
// the row's focus elsewhere) or by Enter; letters are refused as they are typed, the cell says "请输入数字" and
// keeps its value.
TEST_P(CellEntry, TypingReplacesTheValueOfACellEnteredAgain)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    TDocModuleForm *form = StartWithRebar(p, m);
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    const QString quantityColumn = QString::fromUtf8(m.quantityColumn);
    const auto quantity = [&] { return TestProgram::Cell(lines, 0, quantityColumn).toDouble(); };

    ASSERT_TRUE(p.TypeCell(lines, 0, quantityColumn, QStringLiteral("0"), Qt::Key_Tab));
    ASSERT_EQ(quantity(), 0);
    const struct {
        const char *typed;
        int commitKey;
        double shown;
    } cases[] = {
        {"26", Qt::Key_Tab, 26}, {"3", Qt::Key_Return, 3}, {"7.5", Qt::Key_Tab, 7.5}, {"8", Qt::Key_Return, 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(p.TypeCell(lines, 0, quantityColumn, QString::fromLatin1(c.typed), c.commitKey));
        EXPECT_DOUBLE_EQ(quantity(), c.shown);
    }

    // letters: refused key by key while the cell is typed, which says why; the value stays
    QToolTip::hideText();
    platform::TdxTreeListView *view = p.ViewOf(lines);
    ASSERT_TRUE(view->editCell(lines->item(0), TestProgram::Column(lines, quantityColumn)));
    auto *editor = qobject_cast<QLineEdit *>(view->activeEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selectedText(), QStringLiteral("8")) << "the value is selected as the cell is entered";
    TestProgram::TypeText(editor, QStringLiteral("abc"));
    EXPECT_EQ(editor->text(), QStringLiteral("8"));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("请输入数字"));
    QTest::keyClick(editor, Qt::Key_Tab);
    TestProgram::ProcessEvents();
    EXPECT_DOUBLE_EQ(quantity(), 8);
}

// A material number typed over the number a line holds replaces it: the line becomes the typed material.
TEST_P(CellEntry, ANumberTypedOverTheLinesNumberReplacesIt)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    TDocModuleForm *form = StartWithRebar(p, m);
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料编号")), Seed::Rebar);
    p.Messages().Clear();
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("材料编号"), Seed::Cement));
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料编号")), Seed::Cement)
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料名称")), QStringLiteral("水泥"));
    EXPECT_EQ(lines->item(0)->text(form->DocManager()->LineColumns().ResID), p.MaterialId(Seed::Cement));
    // typed again over the cement's number: the round bar, whose number shares the rebar's prefix
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("材料编号"), Seed::RoundBar));
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("材料编号")), Seed::RoundBar)
        << p.MessageTexts().join('|').toStdString();
}

// Tab and Enter leave a typed cell for the next one, whose editor is open: typing 20, Tab, 3900 (Enter) gives a
// quantity of 20 and a price of 3900, in the grid of every document that takes a price.
class LineCellWalk : public CellEntry {};

TEST_P(LineCellWalk, TabAndEnterMoveOnToTheNextCell)
{
    TestProgram &p = app();
    const WalkModule &walk = Walk(std::get<1>(GetParam()));
    const QString quantityColumn = QString::fromUtf8(walk.quantityColumn);
    const QString priceColumn =
        walk.module == TDocModule::PurchasePlan ? QStringLiteral("计划单价") : QStringLiteral("单价");
    TDocModuleForm *form = StartWithRebar(p, walk);
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *lines = form->LineGrid();
    const struct {
        int key;
        const char *quantity, *price;
    } cases[] = {{Qt::Key_Tab, "20", "3900"}, {Qt::Key_Return, "30", "3950"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key == Qt::Key_Tab ? "Tab" : "Enter");
        ASSERT_TRUE(p.TypeCell(lines, 0, quantityColumn, QString::fromLatin1(c.quantity), c.key));
        // the keys go on to the cell the key moved to: its editor when it opened one, else the grid
        platform::TdxTreeListView *view = p.ViewOf(lines);
        EXPECT_EQ(view->treeView()->currentIndex().column(), TestProgram::Column(lines, priceColumn));
        const auto keys = [view]() -> QWidget * {
            return view->activeEditor() ? view->activeEditor() : static_cast<QWidget *>(view->treeView());
        };
        for (const QChar ch : QString::fromLatin1(c.price))
            TestProgram::TypeText(keys(), QString(ch));
        QTest::keyClick(keys(), Qt::Key(c.key));
        TestProgram::ProcessEvents();
        EXPECT_EQ(TestProgram::Cell(lines, 0, quantityColumn).toDouble(), QString::fromLatin1(c.quantity).toDouble());
        EXPECT_EQ(TestProgram::Cell(lines, 0, priceColumn).toDouble(), QString::fromLatin1(c.price).toDouble());
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, LineCellWalk,
                         ::testing::Combine(testenv::AllBackends(),
                                            ::testing::Values(TDocModule::StockIn, TDocModule::PurchasePlan,
                                                              TDocModule::ReturnToSupplier)),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(Modules, CellEntry,
                         ::testing::Combine(testenv::AllBackends(),
                                            ::testing::Values(TDocModule::StockIn, TDocModule::Issue)),
                         CaseName);

} // namespace
