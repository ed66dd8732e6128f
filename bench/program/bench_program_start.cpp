// The start of a whole-program test: the program fixture's set-up (tests/support/ProgramFixture.h) from its
// beginning to the main window shown with the seeded project open, on SQLite and on PostgreSQL (the test server,
// SENVARA_TEST_PG_HOST, _PORT, _USER). The seeded database made once for each build of a test program is there
// before the measured starts (the counter first_ms is the first start of the run, which makes it when this build
// has none yet); each start then takes a copy of it.
//   bench_program_start --benchmark_counters_tabular=true
// Targets: a start within 0.5 s on SQLite and within 1 s on PostgreSQL.
#include "support/BenchRun.h"
#include "support/ProgramFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void BM_ProgramStart(benchmark::State &state)
{
    const testenv::Backend backend = state.range(0) == 1 ? testenv::Backend::PostgreSQL : testenv::Backend::SQLite;
    if (backend == testenv::Backend::PostgreSQL && !testenv::TestPgServer()) {
        state.SkipWithError(benchsupport::kNoPgServer);
        return;
    }
    // the first start of the test program makes its seeded database
    QElapsedTimer first;
    first.start();
    {
        testenv::TestProgram program(backend);
        if (!program.ready()) {
            state.SkipWithError(program.error().toStdString().c_str());
            return;
        }
    }
    state.counters["first_ms"] = double(first.elapsed());
    for (auto _ : state) {
        auto program = std::make_unique<testenv::TestProgram>(backend);
        state.PauseTiming();
        if (!program->ready()) {
            state.SkipWithError(program->error().toStdString().c_str());
            break;
        }
        program.reset(); // the end of the program is the test's tear-down, not its start
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProgramStart)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::RunBenchmarks(&argc, argv);
}
