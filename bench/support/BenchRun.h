#pragma once
// How every benchmark program runs: in full, by hand, over the data sizes its targets name; or in the short run of
// the test suite (SENVARA_BENCH_SHORT=1): small data, one iteration of each benchmark, no time looked at. The short
// run shows that each benchmark still starts, fills its data and gets through its work, its yardstick's
// comparisons included.
#include <benchmark/benchmark.h>

namespace benchsupport {

// True in the test suite's short run.
bool ShortRun();

// The size of a data set: full in a full run; in the short run the short size (full when that is smaller). With
// SENVARA_BENCH_DIVIDE=n a full run takes the full size divided by n (a run under an instruction counter, which
// is some fifty times slower).
int Sized(int full, int shortSize);

// Applied last in every registration (->Apply(benchsupport::OnceWhenShort)): one iteration in the short run.
void OnceWhenShort(benchmark::internal::Benchmark *benchmark);

// Initialises Google Benchmark with the command line and runs the benchmarks it names. 0 when every run went
// through; 1 when a run stopped with an error (its data could not be made, the program did not start, the
// yardstick disagreed), so that the short run fails the test suite. A run that needs the PostgreSQL test server
// counts as through when none is configured and SENVARA_TEST_NO_PG=1 says the developer works without one.
int RunBenchmarks(int *argc, char **argv);

// The text a run stops with when it needs the PostgreSQL test server and none is configured.
inline constexpr const char *kNoPgServer = "SENVARA_TEST_PG_HOST not set";

} // namespace benchsupport
