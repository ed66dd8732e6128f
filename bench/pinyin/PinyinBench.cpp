// Initial letters of a picker's worth of material names, and the picker's filter over them.
#include "support/BenchRun.h"
#include "toolkit/SmallDialogs.h"
#include "util/Pinyin.h"

#include <QStringList>
#include <benchmark/benchmark.h>

using namespace senvara::util;
using namespace senvara::toolkit;

namespace {

// Times two passes over a generated list of material names: taking each name's initials, and
// counting the names that a two-letter filter keeps. Names builds the list before the timed loop
// starts, so making the strings is not measured.
QStringList Names(int n)
{
    static const char *parts[] = {"钢筋",   "混凝土", "螺纹钢", "水泥", "模板",
                                  "脚手架", "镀锌管", "电缆",   "砂石", "防水卷材"};
    QStringList out;
    out.reserve(n);
    // Two parts and a number make a name: i = 12 gives 螺纹钢混凝土C12. The pairs repeat after 100 names
    // and the numbers after 97, so a whole name recurs only after 9,700.
    for (int i = 0; i < n; ++i)
        out << QString::fromUtf8(parts[i % 10]) + QString::fromUtf8(parts[(i / 10) % 10]) +
                   QStringLiteral("C%1").arg(i % 97);
    return out;
}

void BM_PinyinInitials(benchmark::State &state)
{
    const QStringList names = Names(benchsupport::Sized(int(state.range(0)), 100));
    for (auto _ : state)
        for (const QString &n : names)
            benchmark::DoNotOptimize(PinyinInitials(n));
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_PinyinInitials)->Arg(10000)->Arg(100000)->Apply(benchsupport::OnceWhenShort);

void BM_ChoiceFilter(benchmark::State &state)
{
    const QStringList names = Names(benchsupport::Sized(int(state.range(0)), 100));
    // The initials of 钢筋, which stands in 19 of every 100 part pairs.
    const QString filter = QStringLiteral("GJ");
    for (auto _ : state) {
        int kept = 0;
        for (const QString &n : names)
            kept += TChoiceForm::PassesFilter(n, filter);
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_ChoiceFilter)->Arg(100000)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunBenchmarks(&argc, argv);
}
