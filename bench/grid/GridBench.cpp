// Grid performance: filling 100,000 rows x 15 columns and showing them, sorting by a numeric column, and the
// cost of one cell edit with footer sums (it must not depend on the row count). The same fill into a plain
// QStandardItemModel shown in a QTreeView is the yardstick.
//
//   QT_QPA_PLATFORM=offscreen build/bench/grid/bench_grid --benchmark_counters_tabular=true
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "support/BenchRun.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <random>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace {

// The test c % 3 == 1 in addColumns and cell picks columns 1, 4, 7, 10 and 13 as the numeric ones.
// The sort and edit runs address column 4 by number, so a change to the count or the test must
// keep that column numeric.
constexpr int kColumns = 15;

void addColumns(TdxTreeList *g)
{
    for (int c = 0; c < kColumns; ++c) {
        if (c % 3 == 1) {
            auto *col = g->addColumn(QStringLiteral("数量%1").arg(c), TdxColumnKind::Currency);
            col->setDisplayFormat(QStringLiteral("0.00"));
            // Gives the edit run its five footer sums; the text columns have none.
            col->setSummary(true);
        } else {
            g->addColumn(QStringLiteral("名称%1").arg(c));
        }
    }
}

// Values of row r, column c: texts and numbers as a document list holds them.
QVariant cell(int r, int c)
{
    // Scatters amounts from 0.00 to 999.99 without a random generator, so each fill holds the same
    // data. Row 1, column 4 gives (7919 + 418916) % 100000 = 26835, that is 268.35. The product
    // stays inside int up to about 271,000 rows.
    if (c % 3 == 1)
        return double((r * 7919 + c * 104729) % 100000) / 100.0;
    return QStringLiteral("材料%1-%2").arg(r).arg(c);
}

void fillGrid(TdxTreeList *g, int rows)
{
    // One update bracket spans the whole fill; endUpdate must follow the last setValue, also when
    // rows is 0.
    g->beginUpdate();
    for (int r = 0; r < rows; ++r) {
        TdxTreeListNode *n = g->add();
        for (int c = 0; c < kColumns; ++c)
            n->setValue(c, cell(r, c));
    }
    g->endUpdate();
}

// Keeps painting inside the measured time: repaint paints within the call, while update would only
// queue it. The event passes before and after handle what is pending, such as the events a show or
// a fill has posted.
void showAndPaint(QWidget *w)
{
    QCoreApplication::processEvents();
    w->repaint();
    QCoreApplication::processEvents();
}

void BM_FillModelHeadless(benchmark::State &state)
{
    const int rows = benchsupport::Sized(int(state.range(0)), 100);
    for (auto _ : state) {
        TdxTreeList g;
        // The grid is new in each pass, so creating its columns is timed together with the fill.
        addColumns(&g);
        fillGrid(&g, rows);
        benchmark::DoNotOptimize(g.count());
        // The grid's destructor runs at the end of the pass, after timing has resumed. Emptying it
        // here leaves the destructor no nodes to free on the clock.
        state.PauseTiming();
        g.clearNodes(); // freeing is not part of the fill
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FillModelHeadless)->Arg(100000)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

void BM_FillAndShowGrid(benchmark::State &state)
{
    const int rows = benchsupport::Sized(int(state.range(0)), 100);
    TdxTreeListView view;
    addColumns(view.grid());
    view.resize(1200, 800);
    view.show();
    // The first show and layout happen before the loop, so the passes time only the fill and the
    // painting that follows it.
    showAndPaint(&view);
    for (auto _ : state) {
        fillGrid(view.grid(), rows);
        showAndPaint(&view);
        state.PauseTiming();
        // Each pass must start from an empty grid, since fillGrid appends. The emptied view is
        // also painted while the clock stands, so that this work does not fall into the next pass.
        view.grid()->clearNodes();
        showAndPaint(&view);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FillAndShowGrid)->Arg(100000)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

void BM_FillAndShowStandardItemModel(benchmark::State &state)
{
    const int rows = benchsupport::Sized(int(state.range(0)), 100);
    QTreeView view;
    // Lets the tree view take one row's height for all rows instead of measuring them one by one.
    view.setUniformRowHeights(true);
    view.resize(1200, 800);
    view.show();
    showAndPaint(&view);
    for (auto _ : state) {
        auto *model = new QStandardItemModel(0, kColumns);
        // The model is filled before the view knows it, so no row insertion reaches the view; the
        // view meets all rows at once in setModel.
        for (int r = 0; r < rows; ++r) {
            QList<QStandardItem *> items;
            items.reserve(kColumns);
            for (int c = 0; c < kColumns; ++c) {
                auto *it = new QStandardItem();
                it->setData(cell(r, c), Qt::DisplayRole);
                items << it;
            }
            // The model takes ownership of the items here, so deleting the model frees them.
            model->appendRow(items);
        }
        view.setModel(model);
        showAndPaint(&view);
        state.PauseTiming();
        // A view does not own its model. It is detached first and the model then deleted by hand,
        // both off the clock.
        view.setModel(nullptr);
        delete model;
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FillAndShowStandardItemModel)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(benchsupport::OnceWhenShort);

// Sorting a shown grid by a numeric column: the grid's own comparison and the program's shared one.
void sortBench(benchmark::State &state, bool shared)
{
    const int rows = benchsupport::Sized(int(state.range(0)), 100);
    TdxTreeListView view;
    TdxTreeList *g = view.grid();
    addColumns(g);
    fillGrid(g, rows);
    // Without the shared function OnCompare is left as the grid has it, which is the only
    // difference between the two sort benchmarks.
    if (shared)
        g->OnCompare = CompareTreeListNodes;
    view.resize(1200, 800);
    view.show();
    showAndPaint(&view);
    // Flipping the direction makes every pass after the first reorder rows that stand in the
    // opposite order, instead of sorting an already sorted grid.
    bool up = true;
    for (auto _ : state) {
        g->sortByColumn(4, up ? TdxSortState::csUp : TdxSortState::csDown);
        showAndPaint(&view);
        up = !up;
    }
    state.counters["rows"] = rows;
}
void BM_SortNumericOwnCompare(benchmark::State &state)
{
    sortBench(state, false);
}
void BM_SortNumericSharedCompare(benchmark::State &state)
{
    sortBench(state, true);
}
BENCHMARK(BM_SortNumericOwnCompare)->Arg(100000)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);
BENCHMARK(BM_SortNumericSharedCompare)->Arg(100000)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// One cell edit in a shown grid with five footer sums: the time must stay flat from 1,000 to 100,000 rows.
void BM_SingleCellEditWithFooter(benchmark::State &state)
{
    const int rows = benchsupport::Sized(int(state.range(0)), 100);
    TdxTreeListView view;
    TdxTreeList *g = view.grid();
    addColumns(g);
    g->setShowFooter(true);
    fillGrid(g, rows);
    view.resize(1200, 800);
    view.show();
    showAndPaint(&view);
    // The fixed seed gives the same sequence of edited rows in every run.
    std::mt19937 rng(1);
    double v = 0;
    for (auto _ : state) {
        // The unsigned remainder lies between 0 and rows - 1, so it is a valid index as long as
        // rows is above 0.
        TdxTreeListNode *n = g->item(int(rng() % unsigned(rows)));
        // The value grows by 0.25 with each edit, so no edit repeats the value of the one before.
        g->commitEdit(n, 4, v += 0.25);
        // Reading the footer of the edited column puts fetching its sum into the measured time.
        benchmark::DoNotOptimize(g->footerText(4));
    }
    state.counters["rows"] = rows;
}
// The two row counts are there to be compared: similar times show that an edit does not walk all
// rows.
BENCHMARK(BM_SingleCellEditWithFooter)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // Must run before QApplication is constructed, because the platform plugin is chosen there. A
    // value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
