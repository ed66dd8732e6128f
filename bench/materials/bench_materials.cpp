// The material cache with 200,000 materials: loading it from its file (what every start does) and from the
// database (what a missing or outdated file costs), against a raw QSqlQuery loop that reads every column of
// the same rows; and a lookup by ID (constant time).
//   build/bench/materials/bench_materials --benchmark_counters_tabular=true
// The file load is meant to stay within 1 s and within 3x of the raw loop.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResCache.h"
#include "basedata/materials/ResMemTable.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/AppDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

using namespace senvara;
using namespace senvara::materials;

namespace {

constexpr int kMaterials = 200000;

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
BENCHMARK(BM_CacheFromFile)->Unit(benchmark::kMillisecond)->MinTime(3);

// What a missing or outdated file costs: the table read, the file written, the file parsed.
void BM_CacheFromDatabase(benchmark::State &state)
{
    BenchDb &b = Db();
    TResCache cache;
    cache.SetDbOp(&b.op);
    for (auto _ : state) {
        QFile::remove(TResCache::CacheFilePath());
        cache.LoadCache();
        if (cache.MemTable().Count() != kMaterials)
            state.SkipWithError("the cache was not filled");
    }
    state.SetItemsProcessed(state.iterations() * kMaterials);
}
BENCHMARK(BM_CacheFromDatabase)->Unit(benchmark::kMillisecond)->MinTime(3);

// The yardstick: a raw query over the same rows reading every column the cache holds.
void BM_RawQueryLoop(benchmark::State &state)
{
    BenchDb &b = Db();
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    raw.setDatabaseName(b.dir.filePath(QStringLiteral("bench.db")));
    raw.open();
    for (auto _ : state) {
        QSqlQuery q(raw);
        q.setForwardOnly(true);
        q.exec(
            QStringLiteral("SELECT PID, ID, RESINDEXID, SEQ, RESNO, NAME, SPEC, UNT, PRICE, KIND, RESTYPE, RESUSAGE, "
                           "SUPPLIERSTREAM, DISABLE, MARK, REMARK, PICTURE FROM tbResource"));
        qint64 n = 0;
        while (q.next())
            for (int c = 0; c < 17; ++c)
                n += q.value(c).isNull() ? 0 : 1;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * kMaterials);
}
BENCHMARK(BM_RawQueryLoop)->Unit(benchmark::kMillisecond)->MinTime(3);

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
BENCHMARK(BM_FindResourceById);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
