// The grid widget driven offscreen: header clicks, in-place editing, dragging rows, paint hooks, context menu.
#include "platform/grid/TreeListView.h"

#include "support/GridPaint.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace senvara::platform;

namespace {

struct ViewFixture {
    TdxTreeListView view;
    TdxTreeList *grid = view.grid();
    ViewFixture()
    {
        grid->addColumn(QStringLiteral("名称"))->setWidth(120);
        auto *qty = grid->addColumn(QStringLiteral("数量"), TdxColumnKind::Currency);
        qty->setWidth(100);
        qty->setDecimalPlaces(3);
        qty->setSummary(true);
        grid->setShowFooter(true);
        const char *names[] = {"b", "a", "d", "c"};
        for (int i = 0; i < 4; ++i) {
            TdxTreeListNode *n = grid->add();
            n->setValue(0, QString::fromLatin1(names[i]));
            n->setValue(1, double(10 - i));
        }
        view.resize(400, 300);
        view.show();
        QCoreApplication::processEvents();
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < grid->count(); ++i)
            out << grid->item(i)->text(0);
        return out;
    }
    QWidget *viewport() const { return view.treeView()->viewport(); }
    QPoint centre(TdxTreeListNode *n, int col = 0) const { return view.cellRect(n, col).center(); }
};

} // namespace

TEST(TreeListView, ClickingAHeaderSorts)
{
    ViewFixture f;
    QWidget *hdr = f.view.header()->viewport();
    QTest::mouseClick(hdr, Qt::LeftButton, {}, f.view.headerRect(0).center());
    EXPECT_EQ(f.names(), (QStringList{"a", "b", "c", "d"}));
    // the view shows the model's new order
    EXPECT_EQ(f.view.treeView()->model()->index(0, 0).data().toString(), "a");
    QTest::mouseClick(hdr, Qt::LeftButton, {}, f.view.headerRect(0).center());
    EXPECT_EQ(f.names(), (QStringList{"d", "c", "b", "a"}));
    EXPECT_EQ(f.view.header()->sortIndicatorSection(), 0);
    EXPECT_EQ(f.view.header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST(TreeListView, EditingACellStoresTheValueAndUpdatesTheFooter)
{
    ViewFixture f;
    TdxTreeListNode *n = f.grid->item(1);
    QStringList log;
    f.grid->OnEditing = [&](TdxTreeList *, TdxTreeListNode *, int col, bool &allow) { allow = col == 1; };
    f.grid->OnEditChange = [&](TdxTreeList *, TdxTreeListNode *, int, const QString &t) { log << "change " + t; };
    f.grid->OnEdited = [&](TdxTreeList *, TdxTreeListNode *node, int col) { log << "edited " + node->text(col); };
    EXPECT_FALSE(f.view.editCell(n, 0)); // refused by the form
    ASSERT_TRUE(f.view.editCell(n, 1));
    auto *editor = qobject_cast<QLineEdit *>(f.view.activeEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "2.5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.activeEditor(), nullptr);
    EXPECT_EQ(n->value(1).toDouble(), 2.5);
    EXPECT_EQ(log.last(), "edited 2.5");
    EXPECT_TRUE(log.contains("change 2.5"));
    EXPECT_DOUBLE_EQ(f.grid->column(1)->summaryValue(), 10 + 2.5 + 8 + 7);
    // the editor accepts no more decimals than the column's places allow (stored places - 1)
    ASSERT_TRUE(f.view.editCell(n, 1));
    editor = qobject_cast<QLineEdit *>(f.view.activeEditor());
    editor->clear();
    QTest::keyClicks(editor, "1.2345");
    EXPECT_EQ(editor->text(), "1.23");
    f.view.postEditor();
    EXPECT_EQ(n->value(1).toDouble(), 1.23);
}

TEST(TreeListView, CheckColumnTogglesOnClick)
{
    TdxTreeListView view;
    TdxTreeList *g = view.grid();
    auto *chk = g->addColumn(QStringLiteral("选择"), TdxColumnKind::Check);
    chk->setWidth(80);
    TdxTreeListNode *n = g->add();
    n->setValue(0, false);
    int toggles = 0;
    chk->OnToggleClick = [&](TdxTreeList *, TdxTreeListNode *, int) { ++toggles; };
    view.resize(200, 100);
    view.show();
    QCoreApplication::processEvents();
    // the indicator sits at the left of the cell
    const QRect cell = view.cellRect(n, 0);
    QStyleOptionViewItem opt;
    opt.rect = cell;
    opt.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        view.treeView()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view.treeView());
    QTest::mouseClick(view.treeView()->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_TRUE(n->value(0).toBool());
    EXPECT_EQ(toggles, 1);
}

TEST(TreeListView, DraggingARowOntoAnotherMakesItAChild)
{
    ViewFixture f;
    f.grid->setDragMode(TdxDragMode::Automatic);
    TdxTreeListNode *src = f.grid->item(3), *dst = f.grid->item(0);
    QWidget *vp = f.viewport();
    const QPoint from = f.centre(src), to = f.centre(dst);
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) {
        QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 4, vp->mapToGlobal(from + (to - from) * i / 4),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    EXPECT_EQ(src->parent(), dst);
    EXPECT_EQ(f.grid->count(), 3);
    // the view follows: the target shows the row as its child
    EXPECT_EQ(f.view.treeView()->model()->rowCount(f.grid->indexOf(dst)), 1);
    EXPECT_TRUE(f.view.treeView()->isExpanded(f.grid->indexOf(dst)));
    EXPECT_DOUBLE_EQ(f.grid->column(1)->summaryValue(), 10 + 9 + 8); // the moved row no longer counts

    // a manual grid does not start drags from the mouse
    f.grid->setDragMode(TdxDragMode::Manual);
    TdxTreeListNode *other = f.grid->item(2);
    QTest::mousePress(vp, Qt::LeftButton, {}, f.centre(other));
    QMouseEvent move(QEvent::MouseMove, f.centre(f.grid->item(0)), vp->mapToGlobal(f.centre(f.grid->item(0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.centre(f.grid->item(0)));
    EXPECT_EQ(other->parent(), nullptr);
}

TEST(TreeListView, RowColoursAndPaintHook)
{
    ViewFixture f;
    f.grid->item(2)->setFlagged(true);
    QMap<int, TdxCellStyle> seen;
    f.grid->OnCustomDrawCell = [&](TdxTreeList *, TdxTreeListNode *n, int col, TdxCellStyle &st) {
        if (col == 0)
            seen[n->index()] = st;
        if (n->index() == 3 && col == 0)
            st.text = "hooked";
    };
    f.grid->setFocusedNode(nullptr);
    f.grid->clearSelection();
    f.view.grab();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_FALSE(seen[0].background.isValid());
    EXPECT_EQ(seen[1].background, QColor(213, 230, 250));
    EXPECT_EQ(seen[3].background, QColor(213, 230, 250));
    EXPECT_EQ(seen[2].textColor, QColor(Qt::red));
    EXPECT_EQ(seen[1].text, "a");
    // a selected odd row is not painted with the row colour
    f.grid->setFocusedNode(f.grid->item(1));
    seen.clear();
    f.view.grab();
    EXPECT_TRUE(seen[1].selected);
    EXPECT_FALSE(seen[1].background.isValid());
}

// A flagged row (red text) is drawn in the view's selection colour while it is selected; only a row whose paint
// hook gives it a highlight of its own keeps that colour as the current row.
TEST(TreeListView, SelectedRowsKeepTheSelectionColourUnlessTheHookGivesAHighlight)
{
    ViewFixture f;
    TdxTreeListNode *flagged = f.grid->item(2);
    TdxTreeListNode *marked = f.grid->item(3);
    flagged->setFlagged(true);
    f.grid->OnCustomDrawCell = [&](TdxTreeList *, TdxTreeListNode *n, int, TdxCellStyle &st) {
        if (n == marked)
            st.highlight = QColor(Qt::red);
    };
    f.grid->setFocusedNode(flagged);
    const QColor flaggedFill = testenv::CellFill(f.view, flagged, 0);
    EXPECT_TRUE(testenv::IsSelectionColour(f.view, flaggedFill)) << flaggedFill.name().toStdString();
    EXPECT_FALSE(testenv::IsRed(flaggedFill));
    EXPECT_FALSE(testenv::IsRed(testenv::CellFill(f.view, marked, 0))) << "the highlight is for the selected row only";

    f.grid->setFocusedNode(marked);
    EXPECT_TRUE(testenv::IsRed(testenv::CellFill(f.view, marked, 0)));
    EXPECT_TRUE(testenv::IsRed(testenv::CellFill(f.view, marked, 1)));
    EXPECT_FALSE(testenv::IsSelectionColour(f.view, testenv::CellFill(f.view, flagged, 0)));
}

TEST(TreeListView, ContextMenuAsksTheGridFirst)
{
    ViewFixture f;
    QMenu menu;
    menu.addAction("x");
    f.grid->setPopupMenu(&menu);
    int asked = 0;
    f.grid->OnContextPopup = [&](TdxTreeList *g, const QPoint &, bool &) {
        ++asked;
        EXPECT_EQ(g, f.grid);
        g->popupMenu()->addAction("added");
    };
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(10, 10), f.viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(f.viewport(), &ev);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.actions().size(), 2);
    menu.hide();
}

TEST(TreeListView, ViewFollowsTheModelThroughUpdatesAndFocus)
{
    ViewFixture f;
    f.grid->beginUpdate();
    for (int i = 0; i < 100; ++i)
        f.grid->add()->setValue(0, QString::number(i));
    TdxTreeListNode *child = f.grid->item(0)->addChild();
    child->setValue(0, "child");
    f.grid->item(0)->setExpanded(true);
    f.grid->endUpdate();
    QTreeView *tv = f.view.treeView();
    EXPECT_EQ(tv->model()->rowCount(), 104);
    EXPECT_TRUE(tv->isExpanded(f.grid->indexOf(f.grid->item(0))));
    f.grid->setFocusedNode(child);
    EXPECT_EQ(tv->currentIndex(), f.grid->indexOf(child));
    // a click in the view moves the grid's focus and fires the hook
    TdxTreeListNode *got = nullptr;
    f.grid->OnChangeNode = [&](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *n) { got = n; };
    TdxTreeListNode *target = f.grid->item(1);
    QTest::mouseClick(f.viewport(), Qt::LeftButton, {}, f.centre(target));
    EXPECT_EQ(got, target);
    EXPECT_EQ(f.grid->focusedNode(), target);
    EXPECT_EQ(f.grid->selectedNodes(), QList<TdxTreeListNode *>{target});
    // hiding a column hides its section; a hidden band hides its columns
    f.grid->column(1)->setVisible(false);
    EXPECT_TRUE(f.view.header()->isSectionHidden(1));
    f.grid->column(1)->setVisible(true);
    f.grid->band(0)->setVisible(false);
    EXPECT_TRUE(f.view.header()->isSectionHidden(0));
    // deleting the focused row through the model keeps the view consistent
    f.grid->band(0)->setVisible(true);
    target->remove();
    EXPECT_EQ(tv->model()->rowCount(), 103);
    EXPECT_EQ(tv->currentIndex().internalPointer(), f.grid->focusedNode());
}

// Footer totals are shown whole: a total wider than its column widens the column ("43,400.0000", not
// "0.0000"), whether the grid sums the column or a hook gives the text.
TEST(TreeListView, FooterTotalsWidenTheirColumns)
{
    ViewFixture f;
    TdxTreeListColumn *qty = f.grid->column(1);
    qty->setDisplayFormat(QStringLiteral("#,##0.0000"));
    qty->setWidth(50);
    auto *amount = f.grid->addColumn(QStringLiteral("金额"), TdxColumnKind::Currency);
    amount->setWidth(40);
    f.grid->OnIsExistFooterCell = [](TdxTreeList *, int column, bool &exist) { exist = column >= 1; };
    f.grid->OnGetFooterCellText = [](TdxTreeList *, int column, QString &text) {
        if (column == 2)
            text = QStringLiteral("107534.2500");
    };
    f.grid->item(0)->setValue(1, 43400.0 - 9 - 8 - 7);
    QCoreApplication::processEvents();
    const QFontMetrics fm(f.view.footer()->font());
    for (const auto &[column, text] :
         {std::pair{1, QStringLiteral("43,400.0000")}, {2, QStringLiteral("107534.2500")}}) {
        EXPECT_EQ(f.grid->footerText(column), text);
        EXPECT_GE(f.grid->column(column)->width(), fm.horizontalAdvance(text) + 8) << column;
        EXPECT_EQ(f.view.header()->sectionSize(column), f.grid->column(column)->width());
    }
    // a narrower total later leaves the width alone
    const int wide = qty->width();
    f.grid->item(0)->setValue(1, 1.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(qty->width(), wide);
}

// Rows added after the grid was set up are fitted again, once for a burst of rows, and a fit never narrows a
// column (a width the user chose or an earlier wider fit stays).
TEST(TreeListView, RowsAddedLaterAreFittedOnceAndColumnsOnlyGrow)
{
    ViewFixture f;
    int fits = 0;
    int fitted = 300;
    f.grid->OnFitColumns = [&](TdxTreeList *g) {
        ++fits;
        g->column(0)->setWidth(fitted);
        g->column(1)->setWidth(20);
    };
    for (int i = 0; i < 50; ++i)
        f.grid->add()->setValue(0, QStringLiteral("新增材料%1").arg(i));
    EXPECT_EQ(fits, 0); // not while the rows come in
    QCoreApplication::processEvents();
    EXPECT_EQ(fits, 1);
    EXPECT_EQ(f.grid->column(0)->width(), 300);
    EXPECT_EQ(f.grid->column(1)->width(), 100); // kept, not narrowed to 20
    fitted = 150;
    f.grid->beginUpdate();
    f.grid->add()->setValue(0, QStringLiteral("x"));
    f.grid->endUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(fits, 2);
    EXPECT_EQ(f.grid->column(0)->width(), 300);
    // values changing in place are no reason to fit
    f.grid->item(0)->setValue(0, QStringLiteral("改"));
    QCoreApplication::processEvents();
    EXPECT_EQ(fits, 2);
}

// A numeric cell takes numbers only: letters are refused as they are typed, what is left half-typed ("-")
// leaves the cell as it was, digit grouping is no separator; entering the cell (its editor just opened, the
// first click into it) selects the value, so 26 typed into a cell showing 0 gives 26.
TEST(TreeListView, NumericCellsTakeNumbersOnlyAndSelectTheirValueOnEntry)
{
    const struct {
        const char *typed;
        QString shown; // the editor's text after typing
        double stored; // the cell afterwards (it showed 7)
    } cases[] = {
        {"abc", "7", 7}, // refused: the value stays
        {"12abc", "12", 12}, {"-", "-", 7}, {"1,500", "1500", 1500}, {"-2.5", "-2.5", -2.5},
    };
    // the editor of a quantity cell that shows value
    auto open = [](ViewFixture &f, TdxTreeListNode *n, double value) {
        n->setValue(1, value);
        EXPECT_TRUE(f.view.editCell(n, 1));
        return qobject_cast<QLineEdit *>(f.view.activeEditor());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ViewFixture f;
        TdxTreeListNode *n = f.grid->item(0);
        QLineEdit *editor = open(f, n, 7);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->selectedText(), "7"); // entering selects the value
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        EXPECT_EQ(editor->text(), c.shown);
        f.view.postEditor();
        QCoreApplication::processEvents();
        EXPECT_EQ(n->number(1), c.stored);
    }
    // the first click into an editor just opened keeps the value selected; later clicks place the cursor
    ViewFixture f;
    TdxTreeListNode *n = f.grid->item(2);
    QLineEdit *editor = open(f, n, 0);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(2, editor->height() / 2));
    QTest::keyClicks(editor, "26");
    EXPECT_EQ(editor->text(), "26");
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(2, editor->height() / 2));
    QTest::keyClicks(editor, "1");
    EXPECT_EQ(editor->text(), "126");
    f.view.postEditor();
    EXPECT_EQ(n->number(1), 126);
}

// A fixed band's columns stay in sight while the grid scrolls sideways: the fixed columns' view over the main one
// shows them in their order with the main view's rows (scrolled down with it), a click there focuses that row and
// a click on a caption there sorts; the main view's own cells of those columns have gone out to the left. Without a
// fixed band nothing lies over the main view.
TEST(TreeListView, AFixedBandStaysInSightWhileTheGridScrollsSideways)
{
    TdxTreeListView view;
    TdxTreeList *grid = view.grid();
    grid->addBand(QStringLiteral("材料基本信息"));
    grid->addBand(QStringLiteral("数量"));
    grid->addColumn(QStringLiteral("编号"))->setWidth(80);
    grid->addColumn(QStringLiteral("名称"))->setWidth(90);
    for (int c = 0; c < 10; ++c) {
        TdxTreeListColumn *qty = grid->addColumn(QStringLiteral("数量%1").arg(c), TdxColumnKind::Currency);
        qty->setWidth(110);
        qty->setBandIndex(1);
    }
    grid->setShowBands(true);
    for (int r = 0; r < 60; ++r) {
        TdxTreeListNode *n = grid->add();
        n->setValue(0, QStringLiteral("M%1").arg(59 - r, 2, 10, QLatin1Char('0')));
        n->setValue(1, QStringLiteral("材料%1").arg(r));
        for (int c = 2; c < grid->columnCount(); ++c)
            n->setValue(c, double(r * c));
    }
    view.resize(520, 300);
    view.show();
    QCoreApplication::processEvents();
    QTreeView *main = view.treeView();
    // no band fixed: no view of fixed columns over the rows (it is made for the first fixed band)
    auto *fixed = main->findChild<QTreeView *>(QStringLiteral("tvFixedColumns"));
    EXPECT_TRUE(!fixed || !fixed->isVisible());

    grid->band(0)->setFixed(true);
    QCoreApplication::processEvents();
    fixed = main->findChild<QTreeView *>(QStringLiteral("tvFixedColumns"));
    ASSERT_NE(fixed, nullptr);
    ASSERT_TRUE(fixed->isVisible());
    QScrollBar *sideways = main->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    main->verticalScrollBar()->setValue(20);
    QCoreApplication::processEvents();
    if (const QString folder = qEnvironmentVariable("SENVARA_GRID_SHOTS"); !folder.isEmpty())
        view.grab().save(folder + QStringLiteral("/fixed-band.png"));

    const QAbstractItemModel *model = main->model();
    const QModelIndex top = main->indexAt(QPoint(main->viewport()->width() - 5, 2));
    ASSERT_TRUE(top.isValid());
    EXPECT_GT(top.row(), 0); // scrolled down
    int right = 0;
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const QModelIndex cell = model->index(top.row(), c);
        EXPECT_LT(main->visualRect(cell).right(), 0); // the main view's own cell went out to the left
        const QRect shown = fixed->visualRect(cell);
        ASSERT_TRUE(fixed->viewport()->rect().contains(shown.center()));
        const QPoint inMain = main->viewport()->mapFromGlobal(fixed->viewport()->mapToGlobal(shown.center()));
        EXPECT_TRUE(main->viewport()->rect().contains(inMain));
        EXPECT_GE(inMain.x(), right);
        right = inMain.x();
        EXPECT_FALSE(fixed->header()->isSectionHidden(c));
    }
    for (int c = 2; c < grid->columnCount(); ++c)
        EXPECT_TRUE(fixed->header()->isSectionHidden(c)) << c;
    EXPECT_EQ(fixed->header()->height(), main->header()->height());

    // a click on a fixed cell focuses its row; a click on a fixed caption sorts
    const QModelIndex second = model->index(top.row() + 1, 1);
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, fixed->visualRect(second).center());
    EXPECT_EQ(grid->focusedNode(), grid->item(top.row() + 1));
    QHeaderView *captions = fixed->header();
    const int x = captions->sectionViewportPosition(0) + captions->sectionSize(0) / 2;
    QTest::mouseClick(captions->viewport(), Qt::LeftButton, {}, QPoint(x, captions->height() - 4));
    EXPECT_EQ(grid->item(0)->text(0), QStringLiteral("M00"));
    EXPECT_EQ(grid->sortedColumn(), 0);

    grid->band(0)->setFixed(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fixed->isVisible());
}

namespace {

// The columns the fixed columns' view shows, in its order, and its width.
QList<int> PinnedGridColumns(QTreeView *fixed)
{
    QList<int> out;
    if (!fixed->isVisible())
        return out;
    QHeaderView *captions = fixed->header();
    for (int v = 0; v < captions->count(); ++v)
        if (!captions->isSectionHidden(captions->logicalIndex(v)))
            out << captions->logicalIndex(v);
    return out;
}

} // namespace

// A fixed band wider than the room at the left edge: the fixed columns' view takes whole columns only (so its band
// caption spans only what it shows), and every other column, the fixed band's rest included, can be scrolled into
// sight in full beside it somewhere in the sideways scroll range. A scrolling column too wide for the room left
// takes columns back from the edge; a first fixed column wider than half the rows pins nothing.
TEST(TreeListView, AFixedBandNeverHidesAColumnScrolledToTheRight)
{
    const struct {
        const char *name;
        QList<int> fixedWidths, otherWidths;
        int pinned; // fixed columns expected at the edge
    } cases[] = {
        {"fixed band wider than half the rows",
         {60, 140, 100, 90, 150, 110, 80},
         {100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
         4},
        {"fixed band in half the rows", {80, 90}, {110, 110, 110, 110, 110, 110, 110, 110, 110, 110}, 2},
        {"a wide scrolling column", {150, 150, 150}, {100, 700, 100, 100}, 2},
        {"a first fixed column wider than half", {600, 80}, {100, 100, 100, 100, 100, 100, 100, 100}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TdxTreeListView view;
        TdxTreeList *grid = view.grid();
        grid->setShowBands(true);
        grid->addBand(QStringLiteral("条目信息"));
        grid->addBand(QStringLiteral("实际"));
        grid->band(0)->setFixed(true);
        for (const int w : c.fixedWidths)
            grid->addColumn(QStringLiteral("固定%1").arg(grid->columnCount()))->setWidth(w);
        for (const int w : c.otherWidths) {
            TdxTreeListColumn *col = grid->addColumn(QStringLiteral("列%1").arg(grid->columnCount()));
            col->setBandIndex(1);
            col->setWidth(w);
        }
        for (int r = 0; r < 5; ++r)
            grid->add()->setValue(0, QString::number(r));
        view.resize(1024, 400);
        view.show();
        QCoreApplication::processEvents();
        QTreeView *main = view.treeView();
        auto *fixed = main->findChild<QTreeView *>(QStringLiteral("tvFixedColumns"));
        ASSERT_NE(fixed, nullptr);
        QHeaderView *header = main->header();
        const int rows = main->viewport()->width();

        const QList<int> pinned = PinnedGridColumns(fixed);
        QList<int> expected;
        for (int i = 0; i < c.pinned; ++i)
            expected << i;
        EXPECT_EQ(pinned, expected);
        int pinnedWidth = 0;
        for (const int column : pinned)
            pinnedWidth += header->sectionSize(column);
        EXPECT_EQ(fixed->isVisible() ? fixed->width() : 0, pinnedWidth) << "the edge holds whole columns";
        EXPECT_LE(pinnedWidth, rows / 2);

        // every other column in full beside the edge at some place of the scroll bar
        QScrollBar *sideways = main->horizontalScrollBar();
        ASSERT_GT(sideways->maximum(), 0);
        for (int column = 0; column < grid->columnCount(); ++column) {
            if (pinned.contains(column))
                continue;
            bool seen = false;
            for (int at = 0; at <= sideways->maximum() && !seen; ++at) {
                sideways->setValue(at);
                const int x = header->sectionViewportPosition(column);
                seen = x >= pinnedWidth && x + header->sectionSize(column) <= rows;
            }
            EXPECT_TRUE(seen) << grid->column(column)->caption().toStdString();
        }
    }
}

// The fixed band's columns come first and every band's columns keep the order they were added in, whether the band
// was fixed before the columns were added or after.
TEST(TreeListView, FixingABandKeepsTheOtherColumnsInOrderWhateverTheCallOrder)
{
    for (const bool fixFirst : {true, false}) {
        SCOPED_TRACE(fixFirst ? "fixed first" : "fixed last");
        TdxTreeListView view;
        TdxTreeList *grid = view.grid();
        grid->setShowBands(true);
        grid->addBand(QStringLiteral("条目信息"));
        grid->addBand(QStringLiteral("清单"));
        grid->addBand(QStringLiteral("实际"));
        if (fixFirst)
            grid->band(0)->setFixed(true);
        const struct {
            const char *caption;
            int band;
            bool visible;
        } columns[] = {{"a", 0, true}, {"b", 0, true}, {"c", 1, true},   {"d", 1, true}, {"e", 2, true},
                       {"f", 2, true}, {"g", 0, true}, {"id", 0, false}, {"h", 1, true}, {"i", 2, true}};
        for (const auto &c : columns) {
            TdxTreeListColumn *col = grid->addColumn(QString::fromLatin1(c.caption));
            col->setBandIndex(c.band);
            col->setVisible(c.visible);
        }
        if (!fixFirst)
            grid->band(0)->setFixed(true);
        view.resize(500, 300);
        view.show();
        QCoreApplication::processEvents();
        QHeaderView *header = view.header();
        QStringList shown;
        for (int v = 0; v < header->count(); ++v)
            if (!header->isSectionHidden(header->logicalIndex(v)))
                shown << grid->column(header->logicalIndex(v))->caption();
        EXPECT_EQ(shown, (QStringList{"a", "b", "g", "c", "d", "e", "f", "h", "i"}));
    }
}

// What a user types into an open cell editor reaches the cell whole: a capital typed with Shift, a modifier pressed
// alone (Ctrl before a shortcut that is never finished) and an input method's composition (the pre-edit text, then
// its commit) never end the edit, so nothing typed before them is lost. Each key goes to the widget that has the
// focus at that moment, as the user's keyboard sends it.
TEST(TreeListView, ModifiersAndCompositionTypedIntoACellNeverEndItsEdit)
{
    ViewFixture f;
    f.view.window()->activateWindow();
    TdxTreeListNode *n = f.grid->item(0);
    int edits = 0;
    f.grid->OnEdited = [&](TdxTreeList *, TdxTreeListNode *, int) { ++edits; };
    const auto focused = [&]() -> QWidget * {
        if (QWidget *editor = f.view.activeEditor())
            return editor->focusProxy() ? editor->focusProxy() : editor;
        return f.view.treeView();
    };
    // a capital: Shift down, the letter with Shift, Shift up
    const auto capital = [&](char letter) {
        QTest::keyPress(focused(), Qt::Key_Shift);
        QTest::sendKeyEvent(QTest::Press, focused(), Qt::Key(Qt::Key_A + (letter - 'A')), letter, Qt::ShiftModifier);
        QTest::sendKeyEvent(QTest::Release, focused(), Qt::Key(Qt::Key_A + (letter - 'A')), letter, Qt::ShiftModifier);
        QTest::keyRelease(focused(), Qt::Key_Shift, Qt::ShiftModifier);
    };
    ASSERT_TRUE(f.view.editCell(n, 0));
    capital('G');
    capital('J');
    QTest::keyClicks(focused(), "-0");
    // Ctrl pressed and let go without a key
    QTest::keyPress(focused(), Qt::Key_Control);
    QTest::keyRelease(focused(), Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClicks(focused(), "01");
    // an input method composes "钢" from the typed "gang", then commits it
    {
        QInputMethodEvent preedit(QStringLiteral("gang"), {});
        QCoreApplication::sendEvent(focused(), &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("钢"));
        QCoreApplication::sendEvent(focused(), &commit);
    }
    // the input method's own switch key arrives as a key without text
    QTest::sendKeyEvent(QTest::Press, focused(), Qt::Key_Henkan, char(0), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Release, focused(), Qt::Key_Henkan, char(0), Qt::NoModifier);
    capital('A');
    auto *editor = qobject_cast<QLineEdit *>(f.view.activeEditor());
    ASSERT_NE(editor, nullptr) << "the edit ended while it was typed";
    EXPECT_EQ(editor->text(), QStringLiteral("GJ-001钢A"));
    EXPECT_EQ(edits, 0);
    QTest::keyClick(focused(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.activeEditor(), nullptr);
    EXPECT_EQ(n->text(0), QStringLiteral("GJ-001钢A"));
    EXPECT_EQ(edits, 1);
}

// A cell the user does not see (its column hidden, as the rights hide a price) is never the focus and never opens
// an editor: the grid refuses to focus it, Tab passes it, a key typed while the view stands on it types nothing, and
// a focused column that is hidden hands the focus to the shown column before it.
TEST(TreeListView, AHiddenCellIsNeverFocusedOrTyped)
{
    ViewFixture f;
    f.grid->addColumn(QStringLiteral("备注"))->setWidth(80);
    f.view.window()->activateWindow();
    QCoreApplication::processEvents();
    TdxTreeListNode *n = f.grid->item(0);
    f.grid->setFocusedNode(n);
    f.grid->setFocusedColumn(1);
    ASSERT_EQ(f.grid->focusedColumn(), 1);
    f.grid->column(1)->setVisible(false);
    EXPECT_EQ(f.grid->focusedColumn(), 0) << "the hidden focused column handed the focus on";
    f.grid->setFocusedColumn(1);
    EXPECT_EQ(f.grid->focusedColumn(), 0);
    EXPECT_FALSE(f.grid->canEdit(n, 1));
    EXPECT_FALSE(f.view.editCell(n, 1));
    EXPECT_EQ(f.view.activeEditor(), nullptr);
    // Tab from 名称 goes on to 备注, past the hidden 数量
    ASSERT_TRUE(f.view.editCell(n, 0));
    QTest::keyClick(f.view.activeEditor(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.treeView()->currentIndex().column(), 2);
    f.view.cancelEditor();
    // the view set on the hidden cell by code goes back to the focused cell: a digit typed then never reaches 数量
    const double before = n->number(1);
    f.view.treeView()->setCurrentIndex(f.grid->indexOf(n, 1));
    EXPECT_NE(f.view.treeView()->currentIndex().column(), 1);
    QTest::keyClicks(f.view.treeView(), "7");
    f.view.postEditor();
    QCoreApplication::processEvents();
    EXPECT_EQ(n->number(1), before);
    EXPECT_NE(f.grid->focusedColumn(), 1);
}

// A day typed into a date cell is the day typed, whatever modifier the user pressed alone between its keys (Shift,
// Ctrl, Alt) and whatever part of it an input method composed and committed.
TEST(TreeListView, ADayTypedIntoADateCellKeepsItsKeysAcrossModifiersAndComposition)
{
    TdxTreeListView view;
    TdxTreeList *grid = view.grid();
    grid->addColumn(QStringLiteral("名称"))->setWidth(120);
    TdxTreeListColumn *day = grid->addColumn(QStringLiteral("使用时间"), TdxColumnKind::Date);
    day->setWidth(120);
    TdxTreeListNode *n = grid->add();
    n->setValue(1, QDate(2023, 12, 31));
    view.resize(400, 200);
    view.show();
    view.window()->activateWindow();
    QCoreApplication::processEvents();
    const auto focused = [&]() -> QWidget * {
        if (QWidget *editor = view.activeEditor())
            return editor->focusProxy() ? editor->focusProxy() : editor;
        return view.treeView();
    };
    const auto alone = [&](Qt::Key key, Qt::KeyboardModifier held) {
        QTest::keyPress(focused(), key);
        QTest::keyRelease(focused(), key, held);
    };
    ASSERT_TRUE(view.editCell(n, 1));
    QTest::keyClicks(focused(), "20");
    alone(Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClicks(focused(), "24");
    alone(Qt::Key_Control, Qt::ControlModifier);
    QTest::keyClicks(focused(), "-0");
    alone(Qt::Key_Alt, Qt::AltModifier);
    // an input method composes the rest and commits it
    {
        QInputMethodEvent preedit(QStringLiteral("3-0"), {});
        QCoreApplication::sendEvent(focused(), &preedit);
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("3-01"));
        QCoreApplication::sendEvent(focused(), &commit);
    }
    ASSERT_NE(view.activeEditor(), nullptr) << "the edit ended while the day was typed";
    QTest::keyClick(focused(), Qt::Key_Return);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(view.activeEditor(), nullptr);
    EXPECT_EQ(n->value(1).toDate(), QDate(2024, 3, 1));
}
