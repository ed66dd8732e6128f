// The material cache with 200,000 materials: loading it from its file (what every start does) and from the
// database (what a missing or outdated file costs) beside a raw QSqlQuery loop that reads every column of the
// same rows, with their ratio; the rebuild the window starts, which leaves the window free while a worker reads
// the rows on a connection of its own, writes the file and reports its progress; and a lookup by ID (constant
// time).
//   build/bench/materials/bench_materials --benchmark_counters_tabular=true
// Targets: the file load within 1 s; the cache from the database within 2x of the raw loop (counter ratio).
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResCache.h"
#include "basedata/materials/ResMemTable.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/AppDir.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <random>

using namespace senvara;
using namespace senvara::materials;

namespace {

const int kMaterials = benchsupport::Sized(200000, 500);

// Measured for at least three seconds in a full run (the short run takes one iteration).
void AtLeastThreeSeconds(benchmark::internal::Benchmark *benchmark)
{
    if (!benchsupport::ShortRun())
        benchmark->MinTime(3);
}

const char *const kNames[] = {"螺纹钢", "圆钢", "钢管", "水泥", "砂", "碎石", "木方", "胶合板", "电缆", "PVC管"};
const char *const kUnits[] = {"吨", "米", "根", "袋", "立方米", "张", "个"};

struct BenchDb {
    QTemporaryDir dir;
    db::TInstAdoOp op;
    QStringList ids;

    BenchDb()
    {
        platform::SetAppDir(dir.path());
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        QString error;
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file, &error))
            qFatal("cannot open the benchmark database: %s", qPrintable(error));
        TResourceTable(&op).EnsureSchema();
        // Filled with one raw prepared insert: the table layer is not what is measured here.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        raw.setDatabaseName(file);
        raw.open();
        raw.transaction();
        QSqlQuery q(raw);
        q.prepare(QStringLiteral("INSERT INTO tbResource (ID, PID, RESINDEXID, NAME, UNT, SPEC, RESNO, SEQ, PRICE, "
                                 "KIND, RESTYPE, DISABLE, MARK, REMARK, PICTURE, BSKKIND) "
                                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        std::mt19937 rng(11);
        for (int i = 0; i < kMaterials; ++i) {
            const QString id =
                QStringLiteral("%1").arg(quint64(rng()) << 24 | quint64(i), 16, 16, QLatin1Char('0')).toUpper();
            ids << id;
            q.addBindValue(id);
            q.addBindValue(QStringLiteral("-1"));
            q.addBindValue(QStringLiteral("IDX%1").arg(i % 50));
            q.addBindValue(QString(QString::fromUtf8(kNames[i % 10]) + QString::number(i % 97)));
            q.addBindValue(QString::fromUtf8(kUnits[i % 7]));
            q.addBindValue(QStringLiteral("Φ%1 HRB400").arg(6 + i % 30));
            q.addBindValue(QStringLiteral("M%1").arg(i, 7, 10, QLatin1Char('0')));
            q.addBindValue(i % 100);
            q.addBindValue(100.0 + i % 1000 * 0.25);
            q.addBindValue(i % 3);
            q.addBindValue(QStringLiteral("钢材"));
            q.addBindValue(i % 50 == 0 ? 1 : 0);
            q.addBindValue(1);
            q.addBindValue(i % 5 == 0 ? QStringLiteral("常用材料") : QString());
            q.addBindValue(QString());
            q.addBindValue(0);
            if (!q.exec())
                qFatal("insert failed: %s", qPrintable(q.lastError().text()));
        }
        raw.commit();
        raw.close();
    }
};

BenchDb &Db()
{
    static BenchDb db;
    return db;
}

// What a start does: one count query, the file read, every record parsed into the cache (sorted by ID).
void BM_CacheFromFile(benchmark::State &state)
{
    BenchDb &b = Db();
    TResCache cache;
    cache.SetDbOp(&b.op);
    cache.WriteCacheFile();
    for (auto _ : state) {
        const bool ok = cache.LoadCache();
        if (!ok || cache.MemTable().Count() != kMaterials)
            state.SkipWithError("the cache file was not taken");
    }
    state.SetItemsProcessed(state.iterations() * kMaterials);
}
BENCHMARK(BM_CacheFromFile)
    ->Unit(benchmark::kMillisecond)
    ->Apply(AtLeastThreeSeconds)
    ->Apply(benchsupport::OnceWhenShort);

// The yardstick: a raw query over the same rows reading every column the cache holds.
qint64 RawQueryLoop(QSqlDatabase &raw)
{
    qint64 n = 0;
    benchsupport::RawRows(
        raw,
        QStringLiteral("SELECT PID, ID, RESINDEXID, SEQ, RESNO, NAME, SPEC, UNT, PRICE, KIND, RESTYPE, "
                       "RESUSAGE, SUPPLIERSTREAM, DISABLE, MARK, REMARK, PICTURE FROM tbResource"),
        {}, [&](const QSqlQuery &q) {
            for (int c = 0; c < 17; ++c)
                n += q.value(c).isNull() ? 0 : 1;
        });
    return n;
}

QSqlDatabase &RawConnection()
{
    static QSqlDatabase raw = [] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(Db().dir.filePath(QStringLiteral("bench.db")));
        db.open();
        return db;
    }();
    return raw;
}

// What a missing or outdated file costs (the rows read into the cache, the file written from them) beside the
// raw loop.
void BM_CacheFromDatabase(benchmark::State &state)
{
    BenchDb &b = Db();
    TResCache cache;
    cache.SetDbOp(&b.op);
    benchsupport::TSideBySide times;
    for (auto _ : state) {
        QFile::remove(TResCache::CacheFilePath());
        const benchsupport::TTimes ours = benchsupport::TimesOf([&] { cache.LoadCache(); });
        if (cache.MemTable().Count() != kMaterials) {
            state.SkipWithError("the cache was not filled");
            return;
        }
        times.Add(ours, benchsupport::TimesOf([&] { benchmark::DoNotOptimize(RawQueryLoop(RawConnection())); }));
    }
    times.Report(state, benchsupport::TRatioBy::Wall); // the file written counts
    state.SetItemsProcessed(state.iterations() * kMaterials);
}
BENCHMARK(BM_CacheFromDatabase)
    ->Unit(benchmark::kMillisecond)
    ->Apply(AtLeastThreeSeconds)
    ->Apply(benchsupport::OnceWhenShort);

// The rebuild the library window starts: how long the window is held (starting the worker), how long until the
// cache is there again (the rows read on the worker's own connection and the file written there, this thread free
// meanwhile), and how many progress reports the window got on the way. Beside the raw loop over the same rows.
void BM_RebuildOffTheWindow(benchmark::State &state)
{
    BenchDb &b = Db();
    TResCache cache;
    cache.SetDbOp(&b.op);
    int reports = 0, lastDone = 0;
    QObject::connect(&cache, &TResCache::Progress, [&](int done, int) {
        ++reports;
        lastDone = done;
    });
    double held = 0, whole = 0;
    benchsupport::TSideBySide times;
    for (auto _ : state) {
        reports = 0;
        const auto start = std::chrono::steady_clock::now();
        benchsupport::TTimes ours = benchsupport::TimesOf([&] {
            if (!cache.StartRebuild())
                state.SkipWithError("no rebuild started");
        });
        held += ours.wall;
        if (!cache.WaitForLoad(60000) || cache.MemTable().Count() != kMaterials || lastDone != kMaterials) {
            state.SkipWithError("the rebuild did not end with every material");
            return;
        }
        ours.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        whole += ours.wall;
        times.Add(ours, benchsupport::TimesOf([&] { benchmark::DoNotOptimize(RawQueryLoop(RawConnection())); }));
    }
    times.Report(state, benchsupport::TRatioBy::Wall);
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["window_held_ms"] = benchmark::Counter(1000 * held / runs);
    state.counters["progress_reports"] = reports;
}
BENCHMARK(BM_RebuildOffTheWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->Apply(benchsupport::OnceWhenShort);

// A lookup by ID in the loaded cache: a hash lookup, the same cost at 200,000 materials as at 20 (the first
// lookup of an identifier also builds its material object once).
void BM_FindResourceById(benchmark::State &state)
{
    BenchDb &b = Db();
    TResCache cache;
    cache.SetDbOp(&b.op);
    cache.LoadCache();
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, kMaterials - 1);
    QStringList asked;
    for (int i = 0; i < 1000; ++i)
        asked << b.ids[pick(rng)];
    for (const QString &id : asked)
        cache.FindResource(id);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.FindResource(asked[i++ % 1000]));
}
BENCHMARK(BM_FindResourceById)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
