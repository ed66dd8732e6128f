// Row routines of document grids, undo of deleted rows and the collapsible splitter.
#include "toolkit/GridRows.h"

#include "platform/core/MessagePresenter.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "toolkit/NodeUndo.h"
#include "util/AsSplitter.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace senvara::platform;
using namespace senvara::util;
using namespace senvara::toolkit;

namespace {

// 序号, 材料编号, 规格, 数量, 金额, 单价
struct Doc {
    TdxTreeList grid;
    Doc()
    {
        // The order of these calls fixes the indices 0 to 5 that the tests pass as bare numbers,
        // so a column inserted here shifts their arguments.
        grid.addColumn("序号");
        grid.addColumn("材料编号");
        grid.addColumn("规格");
        grid.addColumn("数量", TdxColumnKind::Currency);
        grid.addColumn("金额", TdxColumnKind::Currency);
        grid.addColumn("单价", TdxColumnKind::Currency);
    }
    // Columns 0 and 5 stay unset, so a row number or unit price found later was written by the
    // routine under test or by the test itself.
    TdxTreeListNode *line(const QString &code, const QString &spec = {}, double qty = 0, double amount = 0)
    {
        TdxTreeListNode *n = grid.add();
        n->setValue(1, code);
        n->setValue(2, spec);
        n->setValue(3, qty);
        n->setValue(4, amount);
        return n;
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int i = 0; i < grid.count(); ++i)
            out << grid.item(i)->text(c);
        return out;
    }
};

} // namespace

TEST(GridRows, NumbersAndFills)
{
    Doc d;
    // The next number is the row count plus one, padded to three digits; an empty grid gives "001"
    // and a null grid an empty text.
    EXPECT_EQ(NextRowNumber(&d.grid), "001");
    EXPECT_EQ(NextRowNumber(nullptr), "");
    for (int i = 0; i < 99; ++i)
        d.line("X");
    EXPECT_EQ(NextRowNumber(&d.grid), "100");
    for (int i = 0; i < 900; ++i)
        d.line("X");
    // 99 + 900 rows make 999, so the next number needs a fourth digit: the padding is a minimum
    // width, not a limit.
    EXPECT_EQ(NextRowNumber(&d.grid), "1000");
    NumberRows(0, &d.grid);
    EXPECT_EQ(d.grid.item(998)->text(0), "999");
    FillColumn(&d.grid, 2, "Φ12");
    EXPECT_TRUE(ColumnContainsValue(&d.grid, 2, "Φ12"));
    EXPECT_FALSE(ColumnContainsValue(&d.grid, 2, "Φ14"));
    FillColumn(&d.grid, 6, "x"); // beyond the last column: nothing
    // A column index of -1 must be tolerated just like one past the end.
    NumberRows(-1, &d.grid);
    EXPECT_FALSE(ColumnContainsValue(&d.grid, 9, "x"));
}

TEST(GridRows, SumsAddTheDisplayedValues)
{
    Doc d;
    d.grid.column(3)->setDisplayFormat("0.0");
    d.line("A", "", 1.04);
    d.line("B", "", 1.04);
    // Each 1.04 is shown as "1.0", so the sum is 2.0 and not 2.08.
    EXPECT_DOUBLE_EQ(SumColumn(&d.grid, 3), 2.0);
    d.grid.column(3)->setDisplayFormat("#,##0.00"); // thousands separators do not break the sum
    d.line("C", "", 1234.5);
    EXPECT_DOUBLE_EQ(SumColumn(&d.grid, 3), 1236.58);
    EXPECT_EQ(SumColumnText(&d.grid, 3), "1,236.58");
    d.grid.item(0)->setValue(1, "12.3456"); // a text column sums with "0.000"
    // Rows B and C still hold letters in this column and add nothing; 12.3456 alone is rounded to
    // 12.346.
    EXPECT_DOUBLE_EQ(SumColumn(&d.grid, 1), 12.346);
    EXPECT_EQ(SumColumn(nullptr, 1), 0);
}

TEST(GridRows, ShownNumbersRoundAsTheirTextShowsThem)
{
    // Plain formats are rounded without their text: every value must come out as the text read back would,
    // also at halves, near halves, beyond a billion and below zero.
    const QStringList formats{"0.000", "0.00", "#,##0.00", "0", "0.0", "#,###.##", "0.000元"};
    const double values[] = {0,          1.0005,       1.0004999,        2.675,        -2.675,         1.005,
                             -0.0004,    0.0005,       12345.6785,       99999.9995,   123456789.1235, 4.35,
                             1e11 + 0.5, 1e13 + 0.125, 987654.32105,     -1234.5,      0.1 + 0.2,      1e-9,
                             7.0625,     -7.0625,      3980.00000000005, 1234567.8905, 0.045,          1.015};
    for (const QString &format : formats) {
        const TShownNumber number(format);
        for (double v : values) {
            QString text = TdxTreeList::formatFloat(format, v);
            text.remove(QLatin1Char(','));
            bool textOk = false;
            const double fromText = text.trimmed().toDouble(&textOk);
            double shown = 0;
            // Value must report failure exactly where the displayed text cannot be read as a
            // number; the result is compared only when it can.
            EXPECT_EQ(number.Value(v, shown), textOk) << format.toStdString() << " " << v;
            if (textOk) {
                // The comparison is exact on purpose, because a tolerance would hide a rounding
                // that differs in the last bit. Zero and negative zero still count as equal.
                EXPECT_EQ(shown, fromText) << format.toStdString() << " " << v;
            }
        }
    }
}

TEST(GridRows, KeptSumsFollowEveryChangeOfTheRows)
{
    Doc d;
    d.grid.column(3)->setDisplayFormat("0.00");
    TdxTreeListNode *a = d.line("A", "", 1.5);
    d.line("B", "", 2.25);
    EXPECT_DOUBLE_EQ(SumColumn(&d.grid, 3), 3.75);
    // The sum was already asked for once, so a kept result of 3.75 would be stale now; 10 + 2.25
    // must give 12.25.
    a->setValue(3, 10.0);
    EXPECT_DOUBLE_EQ(SumColumn(&d.grid, 3), 12.25);
    TdxTreeListNode *c = d.line("C", "", 1);
    EXPECT_DOUBLE_EQ(SumColumn(&d.grid, 3), 13.25);
    c->moveTo(a, TdxNodeAttachMode::AddChild); // a child row is no longer summed
    EXPECT_DOUBLE_EQ(SumColumn(&d.grid, 3), 12.25);
    // Deleting A takes its child C along. C was no longer counted, so only A's 10 leaves the sum:
    // 12.25 - 10 = 2.25.
    d.grid.deleteNode(a);
    EXPECT_DOUBLE_EQ(SumColumn(&d.grid, 3), 2.25);
    d.grid.clearNodes();
    EXPECT_DOUBLE_EQ(SumColumn(&d.grid, 3), 0);
    // A new grid in the place of a gone one does not inherit its sum.
    auto first = std::make_unique<Doc>();
    first->line("X", "", 5);
    EXPECT_DOUBLE_EQ(SumColumn(&first->grid, 3), 5);
    // The first grid has to be destroyed before the second is created, since only then can the
    // second land at the same address, where a sum kept by address would wrongly give 5.
    first.reset();
    auto second = std::make_unique<Doc>();
    second->line("Y", "", 7);
    EXPECT_DOUBLE_EQ(SumColumn(&second->grid, 3), 7);
}

TEST(GridRows, FocusedRowTextAndChecks)
{
    Doc d;
    // The hidden column must be missing from the row text below, although row A has a value in it.
    d.grid.column(2)->setVisible(false);
    TdxTreeListNode *a = d.line("1001000001", "Φ12", 2, 9);
    TdxTreeListNode *b = d.line("  ", "", 1, 1);
    EXPECT_EQ(GetFocusedRowText(&d.grid), "");
    d.grid.setFocusedNode(a);
    // Visible columns are written as caption=value and joined by a single backslash; empty cells
    // keep their caption.
    EXPECT_EQ(GetFocusedRowText(&d.grid), "序号=\\材料编号=1001000001\\数量=2\\金额=9\\单价=");
    // Two spaces in row B count as empty. The check also selects the failing row, which the next
    // line relies on.
    EXPECT_FALSE(CheckColumnFilled(&d.grid, 1));
    EXPECT_EQ(d.grid.selectedNodes(), QList<TdxTreeListNode *>{b});

    TScriptedPresenterScope boxes;
    b->setValue(1, "100100001"); // nine characters: not a library material
    bool aborted = false;
    try {
        CheckMaterialCodes(&d.grid, 1);
    } catch (const EAbort &) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(boxes->HasText("单据明细中被选中的材料不在于材料库，请添加"));
    EXPECT_EQ(d.grid.selectedNodes(), QList<TdxTreeListNode *>{b});
    EXPECT_TRUE(d.grid.showSelectionAlways());
    // Ten characters pass, so the same row that aborted above is now accepted.
    b->setValue(1, "1001000012");
    EXPECT_NO_THROW(CheckMaterialCodes(&d.grid, 1));
    EXPECT_TRUE(CheckColumnFilled(&d.grid, 1));

    // The check judges by the action's caption alone: the merge caption means nothing is pending,
    // the restore caption means a merge must be undone first.
    QAction merge(MergeSameMaterialsCaption());
    EXPECT_NO_THROW(CheckUndoPending(&merge));
    merge.setText(RestoreMergedCaption());
    EXPECT_THROW(CheckUndoPending(&merge), EAbort);
    EXPECT_TRUE(boxes->HasText("请先点单据明细工具条上 \"还原\" 按钮!"));
}

TEST(GridRows, GroupingAndMergingLinesOfTheSameMaterial)
{
    Doc d;
    d.line("A", "Φ12");
    d.line("B", "Φ12");
    d.line("A", "Φ14"); // same number, other specification: not a duplicate with the extra column
    d.line("A", "Φ12");
    // Arguments after the grid are the number column, the key column and the extra key column. The
    // fourth row moves up behind the first, B and A/Φ14 slide down, and column 0 is renumbered
    // from 1.
    EXPECT_TRUE(GroupDuplicateRows(&d.grid, 0, 1, 2));
    EXPECT_EQ(d.column(1), (QStringList{"A", "A", "B", "A"}));
    EXPECT_EQ(d.column(2), (QStringList{"Φ12", "Φ12", "Φ12", "Φ14"}));
    EXPECT_EQ(d.column(0), (QStringList{"1", "2", "3", "4"}));
    // The duplicates are still there, so the false result comes from the invalid key column.
    EXPECT_FALSE(GroupDuplicateRows(&d.grid, 0, -1, 2));

    Doc m;
    TdxTreeListNode *first = m.line("A", "", 2, 10);
    m.line("B", "", 1, 1);
    m.line("A", "", 3, 20);
    m.line(" ", "", 5, 5);
    m.line(" ", "", 5, 5); // blank keys are never merged
    // The later A is folded into the first one: quantity 2 + 3 = 5, amount 10 + 20 = 30, and the
    // price is recomputed as 30 / 5 = "6.000". Five rows become four.
    EXPECT_TRUE(MergeDuplicateRows(&m.grid, 1, 3, 4, 5));
    EXPECT_EQ(m.grid.count(), 4);
    EXPECT_EQ(first->number(3), 5);
    EXPECT_EQ(first->number(4), 30);
    EXPECT_EQ(first->value(5).toString(), "6.000");
    EXPECT_FALSE(MergeDuplicateRows(&m.grid, 1, 3, 4, 5));

    Doc z;
    TdxTreeListNode *p = z.line("A", "", 2, 10);
    p->setValue(5, "5.000");
    // 2 + (-2) leaves a quantity of 0, by which no price can be divided; the amounts are still
    // added, 10 + 3 = 13.
    z.line("A", "", -2, 3);
    EXPECT_TRUE(MergeDuplicateRows(&z.grid, 1, 3, 4, 5));
    EXPECT_EQ(p->value(5).toString(), "5.000"); // quantities adding to 0 leave the price
    EXPECT_EQ(p->number(4), 13);
}

TEST(GridRows, AncestorTest)
{
    TdxTreeList g;
    TdxTreeListNode *a = g.add(), *b = a->addChild(), *c = b->addChild();
    // c is a grandchild of a, so the test has to climb more than one level; a node is not its own
    // ancestor.
    EXPECT_TRUE(IsAncestorNode(a, c));
    EXPECT_FALSE(IsAncestorNode(c, a));
    EXPECT_FALSE(IsAncestorNode(a, a));
    EXPECT_FALSE(IsAncestorNode(nullptr, a));
}

TEST(NodeUndo, DeletedRowsComeBackAtTheirPlace)
{
    Doc d;
    for (const char *code : {"A", "B", "C", "D", "E"})
        d.line(code, "s", 1.5, 3);
    NumberRows(0, &d.grid);
    QMenu submenu;
    submenu.addAction("leftover");
    TNodeUndo undo;
    // The 0 names the column left out of the saved values. Binding also empties the menu,
    // including entries it did not create.
    undo.Bind(&d.grid, 0, &submenu);
    EXPECT_TRUE(submenu.actions().isEmpty());
    auto del = [&](int row) {
        // Saving must come before removal, because the texts and the position are read from the
        // live node.
        undo.SaveNode(d.grid.item(row));
        d.grid.item(row)->remove();
    };
    // Each index refers to the list as already shortened: ABCDE loses B, ACDE loses D, ACE loses
    // A, leaving C and E.
    del(1); // B
    del(2); // D
    del(0); // A
    auto captions = [&] {
        QStringList out;
        for (QAction *a : submenu.actions())
            out << a->text();
        return out;
    };
    EXPECT_EQ(captions(), (QStringList{"上第1步", "上第2步", "上第3步"}));
    EXPECT_EQ(d.column(1), (QStringList{"C", "E"}));
    submenu.actions().at(0)->trigger(); // the most recent: A back at position 0
    EXPECT_EQ(d.column(1), (QStringList{"A", "C", "E"}));
    EXPECT_EQ(d.grid.focusedNode(), d.grid.item(0));
    EXPECT_EQ(d.grid.item(0)->text(0), "");    // the excluded column comes back empty
    EXPECT_EQ(d.grid.item(0)->number(3), 1.5); // values come back as texts that read as numbers
    // The remaining steps keep their old captions after one is used; they are counted afresh only
    // when another row is saved, as seen further down.
    EXPECT_EQ(captions(), (QStringList{"上第2步", "上第3步"}));
    // Index 1 is now the oldest step, so steps can be undone out of order; D's step stays pending.
    submenu.actions().at(1)->trigger(); // B, position 1
    EXPECT_EQ(d.column(1), (QStringList{"A", "B", "C", "E"}));
    undo.SaveNode(d.grid.item(3));
    d.grid.item(3)->remove(); // E at position 3
    // These two removals are not saved, so they add no steps and only shorten the grid to make E's
    // stored position 3 unreachable.
    d.grid.item(0)->remove();
    d.grid.item(0)->remove(); // only C is left: E's place lies beyond the end
    EXPECT_EQ(captions(), (QStringList{"上第1步", "上第2步"}));
    // With one row left, position 3 cannot be honoured and E is appended at the end. The step that
    // remains is D's.
    submenu.actions().at(0)->trigger();
    EXPECT_EQ(d.column(1), (QStringList{"C", "E"}));
    EXPECT_EQ(undo.StepCount(), 1);
    undo.Bind(&d.grid, 0, &submenu); // a new document
    EXPECT_TRUE(submenu.actions().isEmpty());
    EXPECT_EQ(undo.StepCount(), 0);
}

TEST(AsSplitter, CollapsesAndRestoresItsNeighbour)
{
    QWidget parent;
    parent.resize(600, 400);
    QWidget tree(&parent), list(&parent);
    tree.setGeometry(0, 0, 200, 400);
    TAsSplitter bar(&parent);
    bar.setGeometry(200, 0, 8, 400);
    list.setGeometry(208, 0, 392, 400);
    parent.show();
    QCoreApplication::processEvents();
    int moved = 0;
    bar.OnMoved = [&](TAsSplitter *) { ++moved; };
    // With the default left alignment the bar controls the widget whose right edge touches it,
    // here at x = 200.
    EXPECT_EQ(bar.Target(), &tree);
    EXPECT_TRUE(bar.Opened());
    // a click on the handle of a bar never dragged collapses; a second click restores
    const QPoint handle = bar.HandleRect().center();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, handle);
    EXPECT_EQ(tree.width(), 0);
    EXPECT_FALSE(bar.Opened());
    EXPECT_EQ(bar.ArrowDirection(), TAsSplitter::arRight);
    EXPECT_EQ(bar.x(), 0);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, handle);
    EXPECT_EQ(tree.width(), 200);
    EXPECT_EQ(bar.x(), 200);
    EXPECT_EQ(bar.ArrowDirection(), TAsSplitter::arLeft);
    EXPECT_EQ(moved, 2);

    // dragging to MinSize or less with AutoSnap collapses; the handle then restores the size before the drag
    const QPoint off(4, 10); // away from the handle
    QTest::mousePress(&bar, Qt::LeftButton, {}, off);
    // The event is built by hand so that it reports the left button as held during the move. A
    // shift of 180 would leave 200 - 180 = 20 pixels, which is small enough to collapse.
    QMouseEvent move(QEvent::MouseMove, off - QPoint(180, 0), bar.mapToGlobal(off - QPoint(180, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, off - QPoint(180, 0));
    EXPECT_EQ(tree.width(), 0);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.HandleRect().center());
    // The restored width is the 200 from before the drag, not the 20 it passed through.
    EXPECT_EQ(tree.width(), 200);

    // an ordinary drag resizes within the limits
    QTest::mousePress(&bar, Qt::LeftButton, {}, off);
    QMouseEvent move2(QEvent::MouseMove, off + QPoint(50, 0), bar.mapToGlobal(off + QPoint(50, 0)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move2);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, off + QPoint(50, 0));
    EXPECT_EQ(tree.width(), 250);

    bar.SetThickness(5);
    EXPECT_EQ(bar.width(), 8);
    TScriptedPresenterScope boxes;
    // The refusal is reported through a message box, so the scope above has to exist before this
    // call; the alignment stays as it was.
    bar.SetAlign(TAsSplitter::alClient);
    EXPECT_EQ(bar.Align(), TAsSplitter::alLeft);
    EXPECT_TRUE(boxes->HasText("Value not allowed for TAsSplitter component."));
}

TEST(AsSplitter, BottomBarMovesThePanelTopDown)
{
    QWidget parent;
    parent.resize(400, 400);
    QWidget top(&parent), panel(&parent);
    // The heights fill the parent exactly, 292 + 8 + 100 = 400, so the panel starts where the bar
    // ends and becomes its target.
    top.setGeometry(0, 0, 400, 292);
    TAsSplitter bar(&parent);
    bar.SetAlign(TAsSplitter::alBottom);
    bar.setGeometry(0, 292, 400, 8);
    panel.setGeometry(0, 300, 400, 100);
    parent.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.Target(), &panel);
    bar.Toggle();
    EXPECT_EQ(panel.height(), 0);
    // Collapsing keeps the panel's lower edge at 400 and moves its top down to meet it; restoring
    // must therefore bring back both y and height.
    EXPECT_EQ(panel.y(), 400);
    bar.Toggle();
    EXPECT_EQ(panel.geometry(), QRect(0, 300, 400, 100));
    EXPECT_EQ(bar.y(), 292);
}
