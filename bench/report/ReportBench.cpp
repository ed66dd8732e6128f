// Rendering speed of the report engine: 1,000 pages of a grid print (the generic layout of a 37,000-line
// table) laid out and written to a PDF file, and the layout alone.
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportRender.h"
#include "support/BenchRun.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace senvara::platform;

namespace {

// Derives each value from the row index alone, so repeated builds give the same text and the same
// layout work. For i = 8 the code is GJ-0008, the quantity 2.5, the price 4208 and the amount
// 10520.
std::vector<TReportTable> Lines(int count)
{
    TReportTable t;
    t.name = QStringLiteral("入库明细表");
    t.fields = {QStringLiteral("ID"),   QStringLiteral("序号"), QStringLiteral("编号"),
                QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("单位"),
                QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")};
    t.types = {TFieldType::Integer, TFieldType::String, TFieldType::String, TFieldType::String, TFieldType::String,
               TFieldType::String,  TFieldType::Float,  TFieldType::Float,  TFieldType::Float};
    t.rows.reserve(size_t(count));
    // The nine values must keep the order of the fields and types above, since they are matched by
    // position.
    for (int i = 0; i < count; ++i)
        t.rows.push_back({i + 1, QString::number(i + 1), QStringLiteral("GJ-%1").arg(i % 977, 4, 10, QLatin1Char('0')),
                          QStringLiteral("螺纹钢筋%1").arg(i % 13), QStringLiteral("HRB400 Φ%1").arg(10 + i % 20),
                          QStringLiteral("吨"), 1.5 + i % 7, 4200.0 + i % 50, (1.5 + i % 7) * (4200.0 + i % 50)});
    return {t};
}

const std::vector<TReportTable> &Data()
{
    // Built once on the first call and kept until exit, so both benchmarks lay out the same rows
    // and the returned reference stays valid.
    static const std::vector<TReportTable> tables = Lines(benchsupport::Sized(37000, 100));
    return tables;
}

void BM_ReportPdf1000Pages(benchmark::State &state)
{
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        // Layout stays inside the timed loop, so this case measures layout plus writing.
        const TReportDocument doc = LayoutReport(GenericReportTemplate(Data(), QStringLiteral("入库明细")), Data());
        QString error;
        if (!WriteReportPdf(doc, dir.filePath(QStringLiteral("bench.pdf")), QStringLiteral("bench"), &error))
            state.SkipWithError(error.toStdString().c_str());
        pages = doc.PageCount();
    }
    state.counters["pages"] = pages;
    // The rate counter divides by measured time, so it needs the pages of all iterations: 1,000
    // pages once in 2 s gives 500.
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReportPdf1000Pages)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(benchsupport::OnceWhenShort);

void BM_ReportLayout1000Pages(benchmark::State &state)
{
    for (auto _ : state) {
        const TReportDocument doc = LayoutReport(GenericReportTemplate(Data(), QStringLiteral("入库明细")), Data());
        // Keeps the compiler from discarding the otherwise unused result.
        benchmark::DoNotOptimize(doc.PageCount());
    }
}
BENCHMARK(BM_ReportLayout1000Pages)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication constructor, which loads the platform plugin. A value already
    // set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes Qt's own options out of argv before the benchmark runner reads the rest.
    QApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
