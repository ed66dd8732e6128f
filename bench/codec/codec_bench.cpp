// Writing and reading the byte lists of blob columns and the material cache file.
#include "support/BenchRun.h"
#include "util/StreamCodec.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

using namespace senvara::util;

namespace {

// Each record is an int32, a string, a double and a date-time, one after another, with no count in
// front. A reader therefore has to know n and take the fields in this same order, as
// BM_ReadRecords does.
void WriteRecords(QIODevice &out, int n)
{
    const QDateTime when(QDate(2024, 5, 17), QTime(9, 30));
    for (int i = 0; i < n; ++i) {
        StreamWriteInt32(out, i);
        StreamWriteString(out, QStringLiteral("螺纹钢 HRB400 Φ%1").arg(i % 40));
        StreamWriteDouble(out, i * 0.5);
        StreamWriteDateTime(out, when);
    }
}

void BM_WriteRecords(benchmark::State &state)
{
    const int n = benchsupport::Sized(int(state.range(0)), 100);
    for (auto _ : state) {
        // The byte array starts empty in each iteration, so the time includes its growth and not
        // the encoding alone.
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        WriteRecords(out, n);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_WriteRecords)->Arg(1000)->Arg(100000)->Apply(benchsupport::OnceWhenShort);

void BM_ReadRecords(benchmark::State &state)
{
    const int n = benchsupport::Sized(int(state.range(0)), 100);
    QByteArray bytes;
    {
        // The bytes are written once, ahead of the timed loop, so that decoding alone is measured.
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        WriteRecords(out, n);
    }
    for (auto _ : state) {
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            // The numbers go into a sum and the other values straight to DoNotOptimize; otherwise
            // the compiler could drop reads whose results are unused.
            sum += StreamReadInt32(in);
            benchmark::DoNotOptimize(StreamReadString(in));
            sum += StreamReadDouble(in);
            benchmark::DoNotOptimize(StreamReadDateTime(in));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadRecords)->Arg(1000)->Arg(100000)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    return benchsupport::RunBenchmarks(&argc, argv);
}
