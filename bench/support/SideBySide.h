#pragma once
// Ours beside the raw yardstick: each iteration runs our code, then the hand-written raw version of the same work,
// and the benchmark reports both mean times and their ratio. Wall time (ours_ms, raw_ms) is what a user waits
// for on a quiet machine; on a machine shared with other work the processor time of the measuring thread
// (ours_cpu_ms, raw_cpu_ms) is the steadier figure, and the ratio is taken from it unless the work runs
// elsewhere (a database server, the disk). Run with
// --benchmark_repetitions=N to get the medians of N runs.
//
// Instructions, whatever the load: under callgrind (bench/count_instructions.sh) each side a benchmark names goes
// into a dump of its own, counted over every thread; outside callgrind the marks cost nothing.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace benchsupport {

struct TTimes {
    double wall = 0, cpu = 0; // seconds
};

inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Under callgrind: the instructions from here on are counted (a run started with --instr-atstart=no does not
// count the data's making before the first side).
inline void StartCounting()
{
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
}
// Under callgrind: the instructions counted since StartCounting go into a dump named after the side ("ours",
// "raw", ...), and counting starts again.
inline void DumpCount(const char *side)
{
    CALLGRIND_DUMP_STATS_AT(side);
}

// The times of one side; with a side's name, its instructions in a dump of that name under callgrind.
template <class Work>
TTimes TimesOf(Work &&work, const char *side = nullptr)
{
    if (side)
        StartCounting();
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ThreadCpuSeconds();
    work();
    const TTimes t{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                   ThreadCpuSeconds() - cpu};
    if (side)
        DumpCount(side);
    return t;
}

// Which times the ratio compares: processor time of this thread (work done here), or wall time (work done by a
// database server or waiting for the disk counts too).
enum class TRatioBy { Cpu, Wall };

// Adds one iteration's times; Report sets the counters.
class TSideBySide {
public:
    template <class Ours, class Raw>
    void Run(Ours &&ours, Raw &&raw)
    {
        const TTimes o = TimesOf(ours, "ours");
        Add(o, TimesOf(raw, "raw"));
    }
    // Times taken by the caller (when something unmeasured runs between the two).
    void Add(const TTimes &ours, const TTimes &raw)
    {
        m_ours.wall += ours.wall;
        m_ours.cpu += ours.cpu;
        m_raw.wall += raw.wall;
        m_raw.cpu += raw.cpu;
        ++m_runs;
    }
    void Report(benchmark::State &state, TRatioBy by = TRatioBy::Cpu) const
    {
        const int runs = std::max(m_runs, 1);
        state.counters["ours_ms"] = benchmark::Counter(1000 * m_ours.wall / runs);
        state.counters["raw_ms"] = benchmark::Counter(1000 * m_raw.wall / runs);
        state.counters["ours_cpu_ms"] = benchmark::Counter(1000 * m_ours.cpu / runs);
        state.counters["raw_cpu_ms"] = benchmark::Counter(1000 * m_raw.cpu / runs);
        const double ours = by == TRatioBy::Cpu ? m_ours.cpu : m_ours.wall;
        const double raw = by == TRatioBy::Cpu ? m_raw.cpu : m_raw.wall;
        state.counters["ratio"] = benchmark::Counter(raw > 0 ? ours / raw : 0);
    }

private:
    TTimes m_ours, m_raw;
    int m_runs = 0;
};

// The whole benchmark: ours and raw once per iteration.
template <class Ours, class Raw>
void RunSideBySide(benchmark::State &state, Ours &&ours, Raw &&raw, TRatioBy by = TRatioBy::Cpu)
{
    TSideBySide s;
    for (auto _ : state)
        s.Run(ours, raw);
    s.Report(state, by);
}

} // namespace benchsupport
