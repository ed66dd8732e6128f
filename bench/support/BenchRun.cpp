/*
 * Runs the registered benchmarks and turns their outcome into an exit code. RunBenchmarks puts a
 * reporter between the library and its display reporter: results pass through unchanged, errors
 * are also kept as text, and that list decides the code at the end. Data sizes and iteration
 * counts follow one short-run flag, so they shrink together.
 */
#include "support/BenchRun.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace benchsupport {

namespace {

// Only the exact text "1" counts as set; "true" or an empty value does not.
bool EnvironmentFlag(const char *name)
{
    const char *value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

// The display reporter of the command line (console, JSON or CSV, with its options), and a note of every run that
// stopped with an error.
class TErrorNotingReporter : public benchmark::BenchmarkReporter {
public:
    explicit TErrorNotingReporter(benchmark::BenchmarkReporter *shown) : m_shown(shown) {}

    bool ReportContext(const Context &context) override { return m_shown->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // An excused run is left out of the failures but still shown.
        for (const Run &run : runs)
            if (run.error_occurred && !(run.error_message == kNoPgServer && EnvironmentFlag("SENVARA_TEST_NO_PG")))
                m_failed.push_back(run.benchmark_name() + ": " + run.error_message);
        m_shown->ReportRuns(runs);
    }
    void Finalize() override { m_shown->Finalize(); }

    const std::vector<std::string> &Failed() const { return m_failed; }

private:
    benchmark::BenchmarkReporter *m_shown;
    std::vector<std::string> m_failed;
};

} // namespace

bool ShortRun()
{
    static const bool shortRun = EnvironmentFlag("SENVARA_BENCH_SHORT");
    return shortRun;
}

int Sized(int full, int shortSize)
{
    if (ShortRun())
        return std::min(full, shortSize);
    // Unset, zero, negative or non-numeric text gives 1, so the division below never meets zero.
    static const int divide = [] {
        const char *value = std::getenv("SENVARA_BENCH_DIVIDE");
        return value ? std::max(1, std::atoi(value)) : 1;
    }();
    // 1000 divided by 50 gives 20; 30 by 50 gives 0, raised to 1.
    return std::max(1, full / divide);
}

void OnceWhenShort(benchmark::internal::Benchmark *benchmark)
{
    if (ShortRun())
        benchmark->Iterations(1);
}

int RunBenchmarks(int *argc, char **argv)
{
    benchmark::Initialize(argc, argv);
    // 2 keeps a mistyped option apart from a failed run's 1.
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return 2;
    TErrorNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string &failed : reporter.Failed())
        std::cerr << "benchmark stopped: " << failed << '\n';
    return reporter.Failed().empty() ? 0 : 1;
}

} // namespace benchsupport
