// Bringing 50,000 cloud materials (50 categories of 1,000) into the local material library: the import (categories
// found or made by number, duplicates and taken numbers looked for, a transaction per batch (argument: its rows;
// 10,000 is the import's own, 1,000 shows what many commits cost an engine of one file), progress every 1,000)
// beside the raw yardstick: the rows the import added (categories and materials) written again into the empty
// library by one prepared INSERT per table in one transaction (ratio, raw_ms). Beside it too, the same materials
// inserted through the local library's manager directly (a new record of the library's table each, filled and
// saved, in one transaction: direct_ms, ratio_direct). Each iteration starts from an empty local library
// (unmeasured). The local library is an SQLite file; with SENVARA_TEST_PG_HOST set the same runs on a PostgreSQL
// database too.
//   build/bench/cloud/bench_cloud --benchmark_counters_tabular=true
// Goal: ratio within 1.25; ratio_direct within 2.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/Transaction.h"
#include "basedata/materials/MatMan.h"
#include "cloud/CloudImport.h"
#include "platform/core/AppDir.h"
#include "support/AddedRows.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace senvara;
using namespace senvara::materials;

namespace {

constexpr int kCategories = 50;
// a thousand materials a category; twenty in the test suite's short run
const int kPerCategory = benchsupport::Sized(1000, 20);

const char *const kNames[] = {"螺纹钢", "圆钢", "钢管", "水泥", "砂", "碎石", "木方", "胶合板", "电缆", "PVC管"};
const char *const kUnits[] = {"吨", "米", "根", "袋", "立方米", "张", "个"};

// The cloud's library: a library of its own (an SQLite file) with the materials, read once.
struct CloudLibrary {
    QTemporaryDir dir;
    db::TInstAdoOp op;
    TMatMan man;
    QList<TResource *> materials;

    CloudLibrary()
    {
        QString error;
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("cloud.db")),
                          &error))
            qFatal("cannot open the cloud's database: %s", qPrintable(error));
        man.SetDbOp(&op);
        TResIndexTable *categories = man.GetResIndexTable();
        db::RunInTransaction(op, [&] {
            for (int c = 0; c < kCategories; ++c) {
                auto *index = categories->NewRecordAs<TResIndex>(db::NewObjectID());
                index->SetObjState(db::osNew);
                index->NodeID = QStringLiteral("%1").arg(c + 1, 4, 10, QLatin1Char('0'));
                index->NodeName = QStringLiteral("类别%1").arg(c + 1);
                index->Seq = c + 1;
                index->Save();
                for (int i = 0; i < kPerCategory; ++i) {
                    TResource *m = man.NewMaterial();
                    const int n = c * kPerCategory + i;
                    m->ResIndexID = index->ID;
                    m->ResType = index->NodeName;
                    m->ResNo = index->NodeID + QStringLiteral("-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
                    m->Name = QString::fromUtf8(kNames[n % 10]);
                    m->Spec = QStringLiteral("规格%1").arg(n);
                    m->Unt = QString::fromUtf8(kUnits[n % 7]);
                    m->Price = 10 + n % 1000;
                    m->Seq = i + 1;
                    m->Save();
                }
            }
            return true;
        });
        man.ReloadResourceTable();
        man.OpenResIndexTable();
        for (db::TIoObject *o = man.GetResourceTable()->FirstRecord(true); o;
             o = man.GetResourceTable()->NextRecord(true))
            materials << qobject_cast<TResource *>(o);
    }
};

CloudLibrary &Cloud()
{
    static CloudLibrary cloud;
    return cloud;
}

// The local library, emptied before each run.
struct LocalLibrary {
    db::TInstAdoOp op;
    TMatMan man;

    explicit LocalLibrary(const QString &connection)
    {
        QString error;
        if (!op.ConnectTo(connection, &error))
            qFatal("cannot open the local database: %s", qPrintable(error));
        man.SetDbOp(&op);
        man.GetResourceTable();
        man.GetResIndexTable();
    }
    void Empty()
    {
        op.ExecSQL(QStringLiteral("DELETE FROM TBRESOURCE"));
        op.ExecSQL(QStringLiteral("DELETE FROM TBRESINDEX"));
        man.ReloadResourceTable();
        man.OpenResIndexTable();
    }
    // The cloud's categories made in the library beforehand (the direct insertion needs them; unmeasured).
    QHash<QString, TResIndex *> CopyCategories()
    {
        QHash<QString, TResIndex *> local;
        TResIndexTable *categories = man.GetResIndexTable();
        db::TIoTable *cloud = Cloud().man.GetResIndexTable();
        db::RunInTransaction(op, [&] {
            for (db::TIoObject *o = cloud->FirstRecord(true); o; o = cloud->NextRecord(true)) {
                auto *c = qobject_cast<TResIndex *>(o);
                auto *index = categories->NewRecordAs<TResIndex>(db::NewObjectID());
                index->SetObjState(db::osNew);
                index->NodeID = c->NodeID;
                index->NodeName = c->NodeName;
                index->Seq = c->Seq;
                index->Save();
                local.insert(c->ID, index);
            }
            return true;
        });
        return local;
    }
};

void ImportBesideDirect(benchmark::State &state, const QString &connection)
{
    LocalLibrary local(connection);
    CloudLibrary &cloud = Cloud();
    // the yardstick's connection to the local library
    const QString rawName = QStringLiteral("cloud_raw_%1").arg(state.range(0));
    QSqlDatabase raw = QSqlDatabase::cloneDatabase(local.op.Database(), rawName);
    if (!raw.open()) {
        state.SkipWithError("the yardstick's connection did not open");
        return;
    }
    benchsupport::TSideBySide s, besideDirect;
    int imported = 0;
    qsizetype written = 0;
    bool rawWrote = true;
    for (auto _ : state) {
        local.Empty();
        const benchsupport::TRowIds before = benchsupport::RowIds(raw);
        const benchsupport::TTimes ours = benchsupport::TimesOf(
            [&] {
                cloud::TCloudLibraryImport importer(cloud.man, local.man);
                importer.BatchSize = int(state.range(0));
                importer.Progress = [](int, int) { return true; };
                imported = importer.Run(cloud.materials).Imported;
            },
            "ours");
        const benchsupport::TAddedRows added = benchsupport::AddedRows(raw, before);
        written = benchsupport::RowCount(added);
        local.Empty();
        const benchsupport::TTimes rawTimes =
            benchsupport::TimesOf([&] { rawWrote = benchsupport::WriteRows(raw, added) && rawWrote; }, "raw");
        local.Empty();
        const QHash<QString, TResIndex *> categories = local.CopyCategories();
        const benchsupport::TTimes direct = benchsupport::TimesOf([&] {
            local.man.RunChange([&] {
                for (const TResource *source : cloud.materials) {
                    TResource *m = local.man.NewMaterial();
                    const TResIndex *c = categories.value(source->ResIndexID);
                    m->ResIndexID = c->ID;
                    m->ResType = c->NodeName;
                    m->ResNo = source->ResNo;
                    m->Name = source->Name;
                    m->Spec = source->Spec;
                    m->Unt = source->Unt;
                    m->Price = source->Price;
                    m->Seq = source->Seq;
                    if (!m->Save())
                        return false;
                }
                return true;
            });
        });
        s.Add(ours, rawTimes);
        besideDirect.Add(ours, direct);
    }
    raw.close();
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase(rawName);
    if (imported != kCategories * kPerCategory)
        state.SkipWithError("the import did not bring every material");
    if (!rawWrote || written < imported)
        state.SkipWithError("the yardstick did not write the import's rows");
    // SQLite works in this thread; a server does part of the work elsewhere.
    const benchsupport::TRatioBy by =
        connection.contains(QStringLiteral("PostgreSQL")) ? benchsupport::TRatioBy::Wall : benchsupport::TRatioBy::Cpu;
    besideDirect.Report(state, by); // its counters read, then those of the yardstick set over them
    const double directMs = state.counters["raw_ms"].value, directCpuMs = state.counters["raw_cpu_ms"].value,
                 ratioDirect = state.counters["ratio"].value;
    s.Report(state, by);
    state.counters["direct_ms"] = directMs;
    state.counters["direct_cpu_ms"] = directCpuMs;
    state.counters["ratio_direct"] = ratioDirect;
    state.counters["materials"] = imported;
    state.counters["rows_written"] = double(written);
}

void BM_ImportIntoSQLite(benchmark::State &state)
{
    QTemporaryDir dir;
    ImportBesideDirect(state,
                       QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("local.db")));
}
BENCHMARK(BM_ImportIntoSQLite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(10000)
    ->Arg(1000)
    ->Apply(benchsupport::OnceWhenShort);

void BM_ImportIntoPostgreSQL(benchmark::State &state)
{
    benchsupport::TPgScratchDatabase pg;
    QString error;
    if (!pg.Create(QStringLiteral("bench_cloud_"), &error)) {
        state.SkipWithError(error.toStdString().c_str());
        for (auto _ : state) {}
        return;
    }
    ImportBesideDirect(state, pg.ConnectionString());
}
BENCHMARK(BM_ImportIntoPostgreSQL)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Arg(10000)
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir appDir;
    platform::SetAppDir(appDir.path());
    return benchsupport::RunBenchmarks(&argc, argv);
}
