// The return-to-store limit over a large document: the check pass and the split of every marked line against
// the project's issued batches (plain lines, no database).
#include "stock/out/ReturnLimit.h"
#include "support/BenchRun.h"

#include <benchmark/benchmark.h>

using namespace senvara::out;

namespace {

// materials × batches issued rows; one return line per row asking a little more than is left, so every line is
// marked and split.
void Data(int materials, int batches, QVector<TIssuedBatch> &issued, QVector<TSplitLine> &lines)
{
    issued.clear();
    lines.clear();
    for (int m = 0; m < materials; ++m)
        for (int b = 0; b < batches; ++b) {
            const QString res = QStringLiteral("RES%1").arg(m, 13, 10, QLatin1Char('0'));
            const QString batch = QStringLiteral("2026120%1").arg(b, 4, 10, QLatin1Char('0'));
            issued << TIssuedBatch{res, batch, 5, 10, 4};
            TSplitLine l;
            l.ResID = res;
            l.BatchNo = batch;
            l.Price = 5;
            l.Quantity = b % 2 ? 7 : 3;
            lines << l;
        }
    SetLineOrigins(lines);
}

void BM_ReturnCheckAndSplit(benchmark::State &state)
{
    QVector<TIssuedBatch> issued;
    QVector<TSplitLine> base;
    Data(int(state.range(0)), 10, issued, base);
    for (auto _ : state) {
        QVector<TSplitLine> lines = base;
        CheckReturnLines(lines, issued, true);
        benchmark::DoNotOptimize(SplitReturnLines(lines, issued, true));
    }
    state.counters["lines"] = double(base.size());
}
BENCHMARK(BM_ReturnCheckAndSplit)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunBenchmarks(&argc, argv);
}
