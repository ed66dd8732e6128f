// The row store of long read-only lists: values come back as they were stored, and a grid over a store answers
// every question (rows, cells, footers, sorting, selection, deletion, a child row) as the same grid over nodes
// answers it, without making a node per row; rows stream in while the first ones are shown, and can be stopped.
#include "platform/grid/RowStore.h"

#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDate>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <random>

using namespace senvara::platform;

namespace {

TEST(RowStore, GivesBackWhatWasStored)
{
    TdxRowStore store(3);
    const QList<QVariant> values = {QStringLiteral("入库"),
                                    2.5,
                                    7,
                                    qlonglong(1) << 40,
                                    QDate(2026, 3, 1),
                                    true,
                                    QStringLiteral(""),
                                    QVariant(),
                                    uint(9),
                                    -0.0};
    for (const QVariant &v : values) {
        const qsizetype r = store.appendRow();
        store.setValue(r, 0, v); // a column that sees every kind of value
        store.setValue(r, 1, v.typeId() == QMetaType::Double ? v : QVariant(1.0)); // numbers only
    }
    for (qsizetype r = 0; r < store.rowCount(); ++r) {
        SCOPED_TRACE(r);
        const QVariant v = store.value(r, 0);
        EXPECT_EQ(v.isValid(), values[r].isValid());
        EXPECT_EQ(v.typeId(), values[r].typeId());
        EXPECT_EQ(v, values[r]);
        EXPECT_FALSE(store.value(r, 2).isValid()); // never set
    }
    // numbers read as a node reads them: numbers, Booleans, numeric texts
    TdxRowStore texts(1);
    const std::pair<QString, bool> cases[] = {{" 12.5 ", true}, {"abc", false}, {"", false}, {"-3", true}};
    for (const auto &[text, number] : cases) {
        const qsizetype r = texts.appendRow();
        texts.setText(r, 0, text);
        double d = 99;
        EXPECT_EQ(texts.number(r, 0, d), number) << text.toStdString();
    }
    double d = 0;
    EXPECT_TRUE(store.number(5, 0, d)); // true
    EXPECT_EQ(d, 1);
}

TEST(RowStore, RepeatedTextsAreKeptOnceAndManyDistinctOnesInAPool)
{
    TdxRowStore store(2);
    constexpr int kRows = 50000;
    for (int r = 0; r < kRows; ++r) {
        const qsizetype row = store.appendRow();
        store.setText(row, 0, r % 3 == 0 ? QStringLiteral("入库") : QStringLiteral("领料"));
        store.setText(row, 1, QStringLiteral("RK%1").arg(r));
    }
    EXPECT_TRUE(store.isCodedText(0));
    EXPECT_EQ(store.codedTexts(0).size(), 2u);
    EXPECT_FALSE(store.isCodedText(1)); // moved to the pool once its texts stopped repeating
    for (int r : {0, 1, 1023, 1024, 1025, 40000, kRows - 1}) {
        EXPECT_EQ(store.value(r, 1).toString(), QStringLiteral("RK%1").arg(r));
        EXPECT_EQ(store.value(r, 0).toString(), r % 3 == 0 ? QStringLiteral("入库") : QStringLiteral("领料"));
    }
    // what the rows own: the characters of their texts; the store stays within twice that
    store.squeeze();
    size_t own = 0;
    for (int r = 0; r < kRows; ++r)
        own += size_t(store.value(r, 0).toString().size() + store.value(r, 1).toString().size()) * 2;
    EXPECT_LE(store.memoryBytes(), 2 * own);
}

// A column filled from rows as read holds what its cells set one at a time hold: texts as they are, other values by
// their text, an empty value as an empty text; repeated texts, texts that stop repeating, rows written over.
TEST(RowStore, AColumnFilledFromReadRowsHoldsWhatItsCellsSetOneByOneHold)
{
    QList<QVariant> cells = {QStringLiteral("入库"),
                             QStringLiteral("入库"),
                             QString(),
                             QVariant(),
                             QStringLiteral("领料"),
                             12,
                             2.5,
                             QStringLiteral("入库"),
                             QStringLiteral(""),
                             QStringLiteral("领料"),
                             QStringLiteral("入库")};
    for (int i = 0; i < 3000; ++i) // enough distinct texts to move the column to its pool on the way
        cells << QVariant(QStringLiteral("RK%1").arg(i / 2)) << QVariant(i % 5 == 0 ? QVariant() : QVariant(i % 3));
    // the cells as a read batch holds them: two values a row, this column the second one
    std::vector<QVariant> rows;
    for (const QVariant &v : std::as_const(cells))
        rows.insert(rows.end(), {QVariant(1), v});
    const qsizetype n = cells.size();
    TdxRowStore byColumn(1), byCell(1);
    byColumn.appendRows(n);
    byColumn.setTexts(0, 0, rows.data() + 1, n, 2);
    for (const QVariant &v : std::as_const(cells))
        byCell.setText(byCell.appendRow(), 0, v.toString());
    // the first rows written over again, as a list's first screen is by its whole statement
    byColumn.setTexts(0, 0, rows.data() + 2 * 4 + 1, 8, 2);
    for (qsizetype r = 0; r < 8; ++r)
        byCell.setText(r, 0, cells[r + 4].toString());
    ASSERT_EQ(byColumn.rowCount(), n);
    for (qsizetype r = 0; r < n; ++r) {
        SCOPED_TRACE(r);
        ASSERT_TRUE(byColumn.hasValue(r, 0));
        ASSERT_EQ(byColumn.value(r, 0), byCell.value(r, 0));
        ASSERT_EQ(byColumn.value(r, 0).typeId(), QMetaType::QString);
    }
    EXPECT_EQ(byColumn.value(2, 0), QStringLiteral("2.5")); // a number by its text, over what was there
    EXPECT_EQ(byColumn.value(12, 0), QStringLiteral(""));   // an empty value as an empty text, in the pool
    EXPECT_EQ(byColumn.value(n - 1, 0), cells.last().toString());
}

// Two grids of the same columns, one over nodes and one over a store, filled with the same rows.
struct Twins {
    TdxTreeList nodes, rows;
    static constexpr int kColumns = 4; // 名称, 数量 (summed), 日期 text, 备注 (mixed)
    explicit Twins(int count, unsigned seed = 3)
    {
        for (TdxTreeList *g : {&nodes, &rows}) {
            g->addColumn(QStringLiteral("名称"));
            g->addColumn(QStringLiteral("数量"), TdxColumnKind::Currency)->setSummary(true);
            g->column(1)->setDisplayFormat(QStringLiteral("0.000"));
            g->addColumn(QStringLiteral("日期"));
            g->addColumn(QStringLiteral("备注"));
        }
        TdxRowStore *store = rows.beginRows();
        std::mt19937 rng(seed);
        for (int i = 0; i < count; ++i) {
            const QVariant cells[kColumns] = {
                QStringLiteral("材料%1").arg(rng() % 50), double(int(rng() % 2000) - 1000) / 8,
                QStringLiteral("2026-%1-01").arg(1 + rng() % 12, 2, 10, QLatin1Char('0')),
                rng() % 4 == 0 ? QVariant() : QVariant(QStringLiteral("b%1").arg(rng() % 7))};
            TdxTreeListNode *n = nodes.add();
            const qsizetype r = store->appendRow();
            for (int c = 0; c < kColumns; ++c) {
                if (cells[c].isValid())
                    n->setValue(c, cells[c]);
                store->setValue(r, c, cells[c]);
            }
        }
        rows.rowsAppended();
    }
    static QStringList Texts(TdxTreeList &g, int column)
    {
        QStringList out;
        for (int i = 0; i < g.count(); ++i)
            out << g.rowText(i, column);
        return out;
    }
};

TEST(RowStoreGrid, AnswersAsTheGridOfNodes)
{
    Twins t(300);
    ASSERT_EQ(t.rows.count(), t.nodes.count());
    for (int c = 0; c < Twins::kColumns; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Twins::Texts(t.rows, c), Twins::Texts(t.nodes, c));
        for (int i : {0, 7, 299}) {
            EXPECT_EQ(t.rows.item(i)->value(c), t.nodes.item(i)->value(c));
            EXPECT_EQ(t.rows.item(i)->text(c), t.nodes.item(i)->text(c));
            EXPECT_EQ(t.rows.item(i)->number(c, -1), t.nodes.item(i)->number(c, -1));
        }
    }
    EXPECT_EQ(t.rows.column(1)->summaryValue(), t.nodes.column(1)->summaryValue());
    EXPECT_EQ(t.rows.footerText(1), t.nodes.footerText(1));
    // a node asked for is the same node each time, and its neighbours are the rows beside it
    TdxTreeListNode *n = t.rows.item(10);
    EXPECT_EQ(t.rows.item(10), n);
    EXPECT_EQ(n->index(), 10);
    EXPECT_EQ(n->nextSibling(), t.rows.item(11));
    EXPECT_EQ(n->prevSibling(), t.rows.item(9));
    EXPECT_EQ(t.rows.item(299)->getNext(), nullptr);
    EXPECT_FALSE(t.rows.hasChildRows());
    // a change through the node is a change of the row: its cell, the footer
    n->setValue(1, 1000.0);
    t.nodes.item(10)->setValue(1, 1000.0);
    EXPECT_EQ(t.rows.rowText(10, 1), QStringLiteral("1000.000"));
    EXPECT_DOUBLE_EQ(t.rows.column(1)->summaryValue(), t.nodes.column(1)->summaryValue());
}

TEST(RowStoreGrid, SortsAsTheGridOfNodes)
{
    // the grid's own comparison, and a comparison installed with its keys (numbers by value, texts reversed)
    for (const bool hooks : {false, true}) {
        SCOPED_TRACE(hooks);
        Twins t(500, 11);
        if (hooks) {
            for (TdxTreeList *g : {&t.nodes, &t.rows}) {
                g->OnCompare = [](TdxTreeList *grid, TdxTreeListNode *a, TdxTreeListNode *b, int &compare) {
                    const int c = grid->sortedColumn();
                    if (grid->column(c)->sortState() == TdxSortState::csDown)
                        std::swap(a, b);
                    compare = c == 1 ? (a->number(c) < b->number(c) ? -1 : a->number(c) > b->number(c))
                                     : -QString::compare(a->text(c), b->text(c));
                };
                g->OnSortKey = [](TdxTreeList *grid, int column, const QVariant &value, TdxSortKey &key) {
                    if (column == 1) {
                        key.isNumber = true;
                        key.number = value.toDouble();
                        return;
                    }
                    for (const QChar ch : grid->column(column)->displayText(value)) {
                        key.bytes.append(char(0xff - (ch.unicode() >> 8)));
                        key.bytes.append(char(0xff - (ch.unicode() & 0xff)));
                    }
                    key.bytes.append(QByteArray(3, char(0xff))); // a text comes after the longer ones it starts
                };
            }
        }
        for (int c = 0; c < Twins::kColumns; ++c)
            for (const TdxSortState state : {TdxSortState::csUp, TdxSortState::csDown}) {
                SCOPED_TRACE(c * 10 + int(state));
                t.nodes.sortByColumn(c, state);
                t.rows.sortByColumn(c, state);
                for (int k = 0; k < Twins::kColumns; ++k)
                    ASSERT_EQ(Twins::Texts(t.rows, k), Twins::Texts(t.nodes, k));
            }
    }
}

TEST(RowStoreGrid, NodesStayValidThroughSortingAndBecomeNodesOfTheirOwnForATree)
{
    Twins t(100);
    TdxTreeListNode *a = t.rows.item(5);
    const QString name = a->text(0);
    const double qty = a->number(1);
    t.rows.setFocusedNode(a);
    t.rows.sortByColumn(1, TdxSortState::csDown);
    EXPECT_EQ(t.rows.item(a->index()), a);
    EXPECT_EQ(a->text(0), name);
    EXPECT_EQ(t.rows.focusedNode(), a);
    EXPECT_TRUE(a->isSelected());
    EXPECT_EQ(t.rows.selectedNodes(), QList<TdxTreeListNode *>{a});
    // a child row needs a tree: the rows become nodes, the same node among them, nothing lost
    const QStringList before = Twins::Texts(t.rows, 0);
    TdxTreeListNode *child = a->addChild();
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(t.rows.hasRowStore());
    EXPECT_EQ(child->parent(), a);
    EXPECT_EQ(a->text(0), name);
    EXPECT_EQ(a->number(1), qty);
    EXPECT_EQ(Twins::Texts(t.rows, 0), before);
    EXPECT_EQ(t.rows.focusedNode(), a);
    EXPECT_DOUBLE_EQ(t.rows.column(1)->summaryValue(), t.nodes.column(1)->summaryValue());
}

TEST(RowStoreGrid, DeletesInsertsAndNumbersRowsAsTheGridOfNodes)
{
    Twins t(50);
    for (TdxTreeList *g : {&t.nodes, &t.rows}) {
        g->deleteNode(g->item(3));
        g->deleteNodes({g->item(0), g->item(10), g->item(11)});
        TdxTreeListNode *n = g->insert(2);
        n->setValue(0, QStringLiteral("新"));
        n->setValue(1, 4.0);
        g->add()->setValue(0, QStringLiteral("末"));
    }
    EXPECT_EQ(Twins::Texts(t.rows, 0), Twins::Texts(t.nodes, 0));
    EXPECT_EQ(t.rows.footerText(1), t.nodes.footerText(1));
    // the row number column shows positions wherever sorting puts the rows
    t.rows.addColumn(QStringLiteral("序号"));
    t.rows.setRowNumberColumn(4);
    t.rows.sortByColumn(0, TdxSortState::csUp);
    for (int i = 0; i < t.rows.count(); ++i)
        ASSERT_EQ(t.rows.rowValue(i, 4), QVariant(i + 1));
}

TEST(RowStoreGrid, AFilterHidesRowsFromEverythingTheGridShows)
{
    Twins t(200);
    TdxTreeListNode *hidden = nullptr;
    for (int i = 0; i < t.rows.count() && !hidden; ++i)
        if (t.rows.rowText(i, 3) == QStringLiteral("b1"))
            hidden = t.rows.item(i);
    ASSERT_NE(hidden, nullptr);
    t.rows.setFocusedNode(hidden);
    const int column = 3;
    t.rows.setRowFilter([column](const TdxRowStore &store, qsizetype record) {
        return store.value(record, column).toString() != QStringLiteral("b1");
    });
    double sum = 0;
    int shown = 0;
    for (int i = 0; i < t.nodes.count(); ++i)
        if (t.nodes.rowText(i, 3) != QStringLiteral("b1")) {
            sum += t.nodes.item(i)->number(1);
            ++shown;
        }
    EXPECT_EQ(t.rows.count(), shown);
    EXPECT_DOUBLE_EQ(t.rows.column(1)->summaryValue(), sum);
    EXPECT_EQ(t.rows.focusedNode(), nullptr);
    EXPECT_EQ(t.rows.selectedCount(), 0);
    EXPECT_FALSE(Twins::Texts(t.rows, 3).contains(QStringLiteral("b1")));
    t.rows.sortByColumn(1, TdxSortState::csUp);
    EXPECT_EQ(t.rows.count(), shown);
    EXPECT_FALSE(Twins::Texts(t.rows, 3).contains(QStringLiteral("b1")));
    t.rows.setRowFilter(nullptr);
    EXPECT_EQ(t.rows.count(), t.nodes.count());
}

// Rows coming a batch at a time from a timer, as a read on another thread hands them over; with fails, the feed ends
// the list short after its last batch, as a read the database breaks off does.
class TimedFeed : public TdxTreeList::TRowFeed {
public:
    TimedFeed(TdxTreeList &grid, int batches, int rowsPerBatch, bool fails = false)
        : m_grid(grid), m_left(batches), m_fails(fails)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, rowsPerBatch] {
            TdxRowStore *store = m_grid.rowStore();
            for (int i = 0; i < rowsPerBatch; ++i) {
                const qsizetype r = store->appendRow();
                store->setText(r, 0, QStringLiteral("行%1").arg(r));
                store->setNumber(r, 1, 1);
            }
            m_grid.rowsAppended();
            if (--m_left == 0) {
                m_timer.stop();
                m_grid.endRows(m_fails);
            }
        });
        m_timer.start(1);
    }
    void stop() override
    {
        QTimer::singleShot(0, &m_timer, [this] { finish(true); });
    }

private:
    void finish(bool stopped)
    {
        m_timer.stop();
        m_grid.endRows(stopped);
    }
    TdxTreeList &m_grid;
    int m_left;
    bool m_fails;
    QTimer m_timer;
};

TEST(RowStoreGrid, StreamedRowsShowAsTheyComeAndStopOnTheUsersWord)
{
    TdxTreeListView view;
    TdxTreeList &grid = *view.grid();
    grid.addColumn(QStringLiteral("名称"));
    grid.addColumn(QStringLiteral("数量"), TdxColumnKind::Currency)->setSummary(true);
    QAbstractItemModelTester tester(grid.itemModel(), QAbstractItemModelTester::FailureReportingMode::Warning);
    view.resize(400, 300);
    view.show();
    grid.beginRows();
    grid.streamRows(std::make_unique<TimedFeed>(grid, 40, 50));
    grid.sortByColumn(0, TdxSortState::csDown); // asked for while the rows come: done once they are in
    // the first rows are shown while the rest still comes, with the count and the stop button
    while (grid.count() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(grid.isStreaming());
    EXPECT_TRUE(view.streamBar()->isVisible());
    EXPECT_TRUE(view.streamText().contains(QStringLiteral("已读取")));
    EXPECT_EQ(view.treeView()->model()->rowCount(), grid.count());
    ASSERT_TRUE(WaitForRows(&grid));
    EXPECT_FALSE(view.streamBar()->isVisible());
    EXPECT_FALSE(grid.rowsStopped());
    EXPECT_EQ(grid.count(), 2000);
    EXPECT_EQ(grid.column(1)->summaryValue(), 2000);
    EXPECT_EQ(grid.rowText(0, 0), QStringLiteral("行999")); // sorted once every row was in
    EXPECT_EQ(view.treeView()->model()->rowCount(), 2000);

    // "停止": what was read stays, nothing more comes
    grid.beginRows();
    grid.streamRows(std::make_unique<TimedFeed>(grid, 1000, 10));
    while (grid.count() < 30)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    view.stopButton()->click();
    ASSERT_TRUE(WaitForRows(&grid));
    EXPECT_TRUE(grid.rowsStopped());
    const int kept = grid.count();
    EXPECT_LT(kept, 10000);
    EXPECT_EQ(grid.column(1)->summaryValue(), kept);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid.count(), kept);

    // a new list while one streams stops the old one; clearing the grid drops the rows and the stream
    grid.beginRows();
    grid.streamRows(std::make_unique<TimedFeed>(grid, 1000, 10));
    grid.clearNodes();
    EXPECT_FALSE(grid.isStreaming());
    EXPECT_FALSE(grid.hasRowStore());
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid.count(), 0);
}

// A list that ended before its last row (the user's "停止", a read that failed) says so for as long as it is shown:
// the bar stays with what it shows and its totals are marked. A list read whole, or emptied, says nothing of the kind.
TEST(RowStoreGrid, AListThatEndedBeforeItsLastRowSaysSo)
{
    TdxTreeListView view;
    TdxTreeList &grid = *view.grid();
    grid.addColumn(QStringLiteral("名称"));
    grid.addColumn(QStringLiteral("数量"), TdxColumnKind::Currency)->setSummary(true);
    view.resize(400, 300);
    view.show();
    for (const bool byTheUser : {true, false}) {
        SCOPED_TRACE(byTheUser);
        grid.beginRows();
        grid.streamRows(std::make_unique<TimedFeed>(grid, byTheUser ? 1000 : 3, 10, !byTheUser));
        while (grid.count() < 30)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (byTheUser)
            view.stopButton()->click();
        ASSERT_TRUE(WaitForRows(&grid));
        ASSERT_TRUE(grid.rowsStopped());
        const int kept = grid.count();
        EXPECT_TRUE(view.streamBar()->isVisible());
        EXPECT_FALSE(view.stopButton()->isVisible());
        EXPECT_EQ(view.streamText(), QStringLiteral("已停止：显示 %1 行（未读完）").arg(kept));
        EXPECT_EQ(grid.footerText(1), QStringLiteral("%1.00（未读完）").arg(kept));
    }
    // emptied: nothing is missing any more
    grid.clearNodes();
    EXPECT_FALSE(grid.rowsStopped());
    EXPECT_FALSE(view.streamBar()->isVisible());
    // a list read whole: no mark
    grid.beginRows();
    grid.streamRows(std::make_unique<TimedFeed>(grid, 3, 10));
    ASSERT_TRUE(WaitForRows(&grid));
    EXPECT_FALSE(grid.rowsStopped());
    EXPECT_FALSE(view.streamBar()->isVisible());
    EXPECT_EQ(grid.footerText(1), QStringLiteral("30.00"));
}

// Waiting for a list's rows (a test's, a bench's) is a wait of its own as a long run's step is: the rows come, but
// what comes due meanwhile through a guarded entry point (a command's timer) does not start under the wait.
TEST(RowStoreGrid, WaitingForTheRowsStartsNoGuardedEntryPoint)
{
    TdxTreeListView view;
    TdxTreeList &grid = *view.grid();
    grid.addColumn(QStringLiteral("名称"));
    view.show();
    grid.beginRows();
    grid.streamRows(std::make_unique<TimedFeed>(grid, 20, 10));
    bool started = false;
    QTimer::singleShot(0, &view, senvara::platform::Guarded([&started] { started = true; }));
    ASSERT_TRUE(WaitForRows(&grid));
    EXPECT_EQ(grid.count(), 200);
    EXPECT_FALSE(started);
}

} // namespace
