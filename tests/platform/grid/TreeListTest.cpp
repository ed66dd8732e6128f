// The grid's node model without any view: structure, sums, sorting, editing hooks, drops, formats.
#include "platform/grid/TreeList.h"

#include <QDate>
#include <gtest/gtest.h>
#include <random>

using namespace senvara::platform;

namespace {

// A flat grid with a text column "名称" and a numeric column "数量" (footer sum on).
struct Fixture {
    TdxTreeList grid;
    Fixture()
    {
        grid.addColumn(QStringLiteral("名称"));
        grid.addColumn(QStringLiteral("数量"), TdxColumnKind::Currency)->setSummary(true);
    }
    TdxTreeListNode *row(const QString &name, double qty)
    {
        TdxTreeListNode *n = grid.add();
        n->setValue(0, name);
        n->setValue(1, qty);
        return n;
    }
    QStringList names() const
    {
        QStringList out;
        grid.forEachNode([&](TdxTreeListNode *n) { out << n->text(0); });
        return out;
    }
};

} // namespace

TEST(TreeList, NodesKeepPositionsThroughInsertMoveAndDelete)
{
    Fixture f;
    TdxTreeListNode *a = f.row("A", 1), *c = f.row("C", 3);
    TdxTreeListNode *b = f.grid.insertBefore(c);
    b->setValue(0, "B");
    TdxTreeListNode *a1 = a->addChild();
    a1->setValue(0, "A1");
    TdxTreeListNode *a0 = a->addChildFirst();
    a0->setValue(0, "A0");
    EXPECT_EQ(f.names(), (QStringList{"A", "A0", "A1", "B", "C"}));
    EXPECT_EQ(b->index(), 1);
    EXPECT_EQ(c->index(), 2);
    EXPECT_EQ(a1->index(), 1);
    EXPECT_EQ(a1->level(), 1);
    EXPECT_EQ(a1->getNext(), b); // depth first: after the last child comes the parent's next sibling

    // a node cannot go into its own subtree; elsewhere every mode lands where it says
    EXPECT_FALSE(a->moveTo(a1, TdxNodeAttachMode::AddChild));
    EXPECT_FALSE(a->moveTo(a, TdxNodeAttachMode::Insert));
    EXPECT_TRUE(c->moveTo(a, TdxNodeAttachMode::AddChild));
    EXPECT_EQ(f.names(), (QStringList{"A", "A0", "A1", "C", "B"}));
    EXPECT_TRUE(b->moveTo(a0, TdxNodeAttachMode::Insert));
    EXPECT_EQ(f.names(), (QStringList{"A", "B", "A0", "A1", "C"}));
    EXPECT_EQ(f.grid.count(), 1);
    EXPECT_TRUE(a1->moveTo(nullptr, TdxNodeAttachMode::Add));
    EXPECT_EQ(f.grid.item(1), a1);
    EXPECT_EQ(a1->parent(), nullptr);
    EXPECT_TRUE(a1->hasAsParent(nullptr) == false && c->hasAsParent(a));
    for (int i = 0; i < a->count(); ++i)
        EXPECT_EQ(a->item(i)->index(), i);

    // deleting the focused node moves the focus to its neighbour and tells the form
    f.grid.setFocusedNode(b);
    TdxTreeListNode *seen = nullptr;
    f.grid.OnChangeNode = [&](TdxTreeList *, TdxTreeListNode *, TdxTreeListNode *n) { seen = n; };
    b->remove();
    EXPECT_EQ(f.grid.focusedNode(), a0);
    EXPECT_EQ(seen, a0);
    EXPECT_EQ(a0->index(), 0);
    f.grid.deleteNodes({a, a0, c}); // nested ones go with their parent
    EXPECT_EQ(f.names(), QStringList{"A1"});
    EXPECT_EQ(f.grid.focusedNode(), a1);
}

TEST(TreeList, FooterSumFollowsEveryChangeWithoutRescan)
{
    // random edits, inserts, deletes and moves; the running sum must equal a fresh sum of the top-level rows
    Fixture f;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> op(0, 4), val(-500, 500);
    for (int step = 0; step < 2000; ++step) {
        const int n = f.grid.count();
        TdxTreeListNode *any = n ? f.grid.item(rng() % n) : nullptr;
        switch (n ? op(rng) : 0) {
        case 0: f.row("x", val(rng) / 8.0); break;
        case 1: any->setValue(1, val(rng) / 4.0); break;
        case 2: any->setValue(1, QStringLiteral(" %1 ").arg(val(rng))); break; // numeric text counts too
        case 3: any->remove(); break;
        case 4: {
            TdxTreeListNode *other = f.grid.item(rng() % n);
            if (other != any && any->count() == 0)
                any->moveTo(other, TdxNodeAttachMode::AddChild); // leaves top
            else if (TdxTreeListNode *child = other->firstChild())
                child->moveTo(nullptr, TdxNodeAttachMode::Add);
            break;
        }
        }
    }
    double expect = 0;
    for (int i = 0; i < f.grid.count(); ++i)
        expect += f.grid.item(i)->number(1);
    EXPECT_NEAR(f.grid.column(1)->summaryValue(), expect, 1e-6);
    EXPECT_EQ(f.grid.footerText(1), TdxTreeList::formatFloat("0.00", expect));
    f.grid.clearNodes();
    EXPECT_EQ(f.grid.column(1)->summaryValue(), 0);
    // the form's own footer text wins
    f.grid.OnGetFooterCellText = [](TdxTreeList *, int, QString &t) { t = "合计:" + t; };
    f.row("a", 2.5);
    EXPECT_EQ(f.grid.footerText(1), QStringLiteral("合计:2.50"));
    EXPECT_FALSE(f.grid.isFooterCellShown(0));
}

TEST(TreeList, HeaderClickSortsAscendingThenDescendingPerLevel)
{
    Fixture f;
    TdxTreeListNode *p = f.row("b", 10);
    f.row("A", 2);
    f.row("c", 1);
    for (const char *n : {"z", "y"})
        p->addChild()->setValue(0, n);
    int sorted = 0;
    f.grid.OnColumnSorted = [&](TdxTreeList *) { ++sorted; };
    f.grid.headerClicked(0);
    EXPECT_EQ(f.names(), (QStringList{"A", "b", "y", "z", "c"})); // text ignores case; children sorted too
    EXPECT_EQ(f.grid.column(0)->sortState(), TdxSortState::csUp);
    f.grid.headerClicked(0);
    EXPECT_EQ(f.names(), (QStringList{"c", "b", "z", "y", "A"}));
    f.grid.headerClicked(1); // numbers by value, not by text ("10" < "2" as text)
    EXPECT_EQ(f.names(), (QStringList{"c", "A", "b", "z", "y"}));
    EXPECT_EQ(f.grid.column(0)->sortState(), TdxSortState::csNone);
    EXPECT_EQ(sorted, 3);

    // a compare hook decides alone; 0 keeps the present order
    f.grid.OnCompare = [](TdxTreeList *, TdxTreeListNode *a, TdxTreeListNode *b, int &c) {
        c = (a->text(0) == "b") - (b->text(0) == "b"); // "b" last, the rest equal
    };
    f.grid.sortByColumn(0, TdxSortState::csUp);
    EXPECT_EQ(f.grid.item(2)->text(0), "b");
    EXPECT_EQ(f.grid.item(0)->text(0), "c");

    // without aoAutoSort the designed order stays
    f.grid.setOption(aoAutoSort, false);
    f.grid.OnCompare = nullptr;
    f.grid.headerClicked(1);
    EXPECT_EQ(f.grid.item(2)->text(0), "b");
}

TEST(TreeList, EditingHooksAndReadOnlyColumns)
{
    Fixture f;
    TdxTreeListNode *n = f.row("a", 1);
    QStringList log;
    f.grid.OnEditing = [&](TdxTreeList *, TdxTreeListNode *, int col, bool &allow) {
        log << QStringLiteral("editing %1").arg(col);
        allow = col == 1;
    };
    f.grid.OnEdited = [&](TdxTreeList *, TdxTreeListNode *node, int col) {
        log << QStringLiteral("edited %1 %2").arg(col).arg(node->number(col));
    };
    EXPECT_FALSE(f.grid.canEdit(n, 0));
    EXPECT_TRUE(f.grid.canEdit(n, 1));
    f.grid.commitEdit(n, 1, 4.5);
    EXPECT_EQ(log, (QStringList{"editing 0", "editing 1", "edited 1 4.5"}));
    EXPECT_EQ(f.grid.column(1)->summaryValue(), 4.5);
    f.grid.column(1)->setReadOnly(true);
    EXPECT_FALSE(f.grid.canEdit(n, 1)); // the hook is not even asked
    f.grid.setOption(aoEditing, false);
    f.grid.column(1)->setReadOnly(false);
    EXPECT_FALSE(f.grid.canEdit(n, 1));
    EXPECT_EQ(log.size(), 3);
}

TEST(TreeList, SelectionAndFocus)
{
    Fixture f;
    TdxTreeListNode *a = f.row("a", 1), *b = f.row("b", 2);
    f.grid.setFocusedNode(a);
    f.grid.setFocusedNode(b); // single selection: the focused row is the one selected
    EXPECT_EQ(f.grid.selectedNodes(), QList<TdxTreeListNode *>{b});
    f.grid.setOption(aoMultiSelect, true);
    a->setSelected(true);
    f.grid.setFocusedNode(a);
    EXPECT_EQ(f.grid.selectedCount(), 2);
    b->remove();
    EXPECT_EQ(f.grid.selectedNodes(), QList<TdxTreeListNode *>{a});
    f.grid.clearSelection();
    EXPECT_EQ(f.grid.selectedCount(), 0);
}

TEST(TreeList, DroppingRowsOntoNodes)
{
    Fixture f;
    TdxTreeListNode *a = f.row("a", 1), *b = f.row("b", 2);
    TdxTreeListNode *a1 = a->addChild();
    // default: own rows become the last children of the target; never into their own subtree
    EXPECT_FALSE(f.grid.dropNodes(&f.grid, {a}, a1));
    EXPECT_TRUE(f.grid.dropNodes(&f.grid, {b}, a1));
    EXPECT_EQ(b->parent(), a1);
    EXPECT_TRUE(a1->isExpanded());
    EXPECT_TRUE(f.grid.dropNodes(&f.grid, {b}, nullptr)); // empty space: top level
    EXPECT_EQ(b->parent(), nullptr);
    // rows of another grid only when the form takes them
    Fixture other;
    TdxTreeListNode *o = other.row("o", 1);
    EXPECT_FALSE(f.grid.dropNodes(&other.grid, {o}, a));
    TdxTreeList *from = nullptr;
    f.grid.OnDragDrop = [&](TdxTreeList *, TdxTreeList *source, TdxTreeListNode *target) {
        from = source;
        EXPECT_EQ(target, a);
    };
    EXPECT_TRUE(f.grid.dropNodes(&other.grid, {o}, a));
    EXPECT_EQ(from, &other.grid);
}

TEST(TreeList, FormatFloat)
{
    struct Case {
        const char *format;
        double value;
        const char *text;
    } cases[] = {
        {"0.000", 1.0005, "1.001"},
        {"0.00", 1.005, "1.01"},
        {"0.00", -1.005, "-1.01"},
        {"0.0", 1.04, "1.0"},
        {"0.00", 0.004, "0.00"},
        {"0.00", -0.004, "0.00"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,###.##", 1234.5, "1,234.5"},
        {"#,###.##", 0, "0"},
        {"0", 2.5, "3"},
        {"0.000", 99.9996, "100.000"},
        {"0.00;(0.00)", -3.456, "(3.46)"},
        {"0.00;;零", 0, "零"},
        {"0.00元", 12, "12.00元"},
        {"", 0.1 + 0.2, "0.3"},
        {"000", 7, "007"},
        {"0.000000000000", 1.50000000005, "1.500000000050"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TdxTreeList::formatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
}

TEST(TreeList, ColumnsBandsAndDisplayText)
{
    TdxTreeList grid;
    TdxTreeListBand *b0 = grid.addBand("材料");
    TdxTreeListBand *b1 = grid.addBand("金额");
    EXPECT_EQ(grid.bandCount(), 2);
    EXPECT_EQ(b0->index(), 0);
    auto *name = grid.addColumn("名称", TdxColumnKind::Text, "tlColName");
    auto *price = grid.addColumn("单价", TdxColumnKind::Currency);
    price->setBandIndex(1);
    price->setDisplayFormat("0.00");
    grid.addColumn("日期", TdxColumnKind::Date);
    grid.addColumn("选", TdxColumnKind::Check);
    EXPECT_EQ(grid.columnByName("TLCOLNAME"), name);
    EXPECT_EQ(grid.columnByCaption(" 单价 "), price);
    EXPECT_EQ(price->band(), b1);
    EXPECT_EQ(name->band(), b0);
    EXPECT_TRUE(price->alignment() & Qt::AlignRight);
    TdxTreeListNode *n = grid.add();
    n->setValue(1, "12.345");
    n->setValue(2, QDate(2024, 3, 5));
    n->setValue(3, true);
    EXPECT_EQ(n->text(1), "12.35"); // numeric text in a currency column is shown formatted
    EXPECT_EQ(n->text(2), "2024-03-05");
    EXPECT_EQ(n->text(3), "");
    EXPECT_EQ(n->text(9), "");
    n->setValue(1, "abc");
    EXPECT_EQ(n->text(1), "abc");
    EXPECT_EQ(n->number(1, -1), -1);
    n->setValue(7, 1); // no such column: ignored
    EXPECT_FALSE(n->value(7).isValid());
    QObject record;
    n->setRecord(&record);
    EXPECT_EQ(n->record(), &record);
    int word = 5;
    n->setUserData(1, &word);
    EXPECT_EQ(n->userData(1), &word);
    EXPECT_EQ(n->userData(2), nullptr);
}
