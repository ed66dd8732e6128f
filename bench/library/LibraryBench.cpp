// The material library window's work over a library of 100,000 materials in 50 categories: opening the
// library (the material table read and its records made), listing one category (2,000 materials sorted by
// Seq into the grid), a category with its sub-categories, and a search over the whole library.
//   build/bench/library/bench_library --benchmark_counters_tabular=true
// The category lists stand beside their yardstick: the same materials read by one hand-written statement (ORDER BY
// SEQ) through a raw forward-only QSqlQuery and put straight into a grid of the same cells.
// Targets: listing a category or searching well under a second once the library is open; the category lists
// within 2x of the yardstick (counter ratio).
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/MatMan.h"
#include "platform/core/AppDir.h"
#include "platform/grid/TreeList.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace senvara;
using namespace senvara::materials;

namespace {

const int kMaterials = benchsupport::Sized(100000, 500);
constexpr int kCategories = 50;

struct LibraryDb {
    QTemporaryDir dir;
    db::TInstAdoOp op;
    QStringList categories;

    LibraryDb()
    {
        platform::SetAppDir(dir.path());
        const QString file = dir.filePath(QStringLiteral("library.db"));
        QString error;
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file, &error))
            qFatal("cannot open the benchmark database: %s", qPrintable(error));
        TResourceTable(&op).EnsureSchema();
        TResIndexTable(&op).EnsureSchema();
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        raw.setDatabaseName(file);
        raw.open();
        raw.transaction();
        QSqlQuery c(raw);
        c.prepare(QStringLiteral("INSERT INTO tbResIndex (ID, PARENTID, SEQ, NODEID, NODENAME) VALUES (?,?,?,?,?)"));
        for (int i = 0; i < kCategories; ++i) {
            categories << QStringLiteral("C%1").arg(i, 15, 10, QLatin1Char('0'));
            c.addBindValue(categories.last());
            c.addBindValue(i % 10 == 0 ? QStringLiteral("-1") : categories[i - i % 10]); // 5 trees of 10
            c.addBindValue(i);
            c.addBindValue(QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0')));
            c.addBindValue(QStringLiteral("类别%1").arg(i));
            c.exec();
        }
        QSqlQuery q(raw);
        q.prepare(QStringLiteral("INSERT INTO tbResource (ID, PID, RESINDEXID, NAME, UNT, SPEC, RESNO, SEQ, PRICE, "
                                 "RESTYPE, DISABLE, MARK, BSKKIND) VALUES (?,?,?,?,?,?,?,?,?,?,0,1,0)"));
        for (int i = 0; i < kMaterials; ++i) {
            q.addBindValue(QStringLiteral("M%1").arg(i, 15, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("-1"));
            q.addBindValue(categories[i % kCategories]);
            q.addBindValue(QStringLiteral("螺纹钢%1").arg(i % 997));
            q.addBindValue(QStringLiteral("吨"));
            q.addBindValue(QStringLiteral("Φ%1 HRB400").arg(6 + i % 30));
            q.addBindValue(QStringLiteral("N%1").arg(i, 7, 10, QLatin1Char('0')));
            q.addBindValue(kMaterials - i);
            q.addBindValue(100.0 + i % 1000 * 0.25);
            q.addBindValue(QStringLiteral("钢材"));
            if (!q.exec())
                qFatal("insert failed: %s", qPrintable(q.lastError().text()));
        }
        raw.commit();
        raw.close();
    }
};

LibraryDb &Db()
{
    static LibraryDb db;
    return db;
}

void BM_OpenLibrary(benchmark::State &state)
{
    for (auto _ : state) {
        TMatMan man;
        man.SetDbOp(&Db().op);
        platform::TdxTreeList grid;
        man.SetMaterialGrid(&grid);
        man.LoadIndexMaterials(Db().categories[0]); // the first listing makes the records
        benchmark::DoNotOptimize(grid.count());
    }
}
BENCHMARK(BM_OpenLibrary)->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(benchsupport::OnceWhenShort);

struct OpenLibrary {
    TMatMan man;
    platform::TdxTreeList tree, grid;
    OpenLibrary()
    {
        man.SetDbOp(&Db().op);
        man.SetIndexTree(&tree);
        man.SetMaterialGrid(&grid);
        man.LoadIndexTree();
        man.LoadIndexMaterials(Db().categories[0]);
    }
};

// The yardstick's connection and grid.
struct RawLibrary {
    QSqlDatabase db;
    platform::TdxTreeList grid;
    RawLibrary()
    {
        static int made = 0;
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw%1").arg(++made));
        db.setDatabaseName(Db().dir.filePath(QStringLiteral("library.db")));
        db.open();
        for (int c = 0; c < 8; ++c)
            grid.addColumn(QString::number(c));
    }
    // The materials of the categories in one statement, category by category (their identifiers sort in the
    // order the library lists them), each by SEQ.
    void Fill(const QStringList &categories)
    {
        QStringList marks;
        QVariantList params;
        for (const QString &category : categories) {
            marks << QStringLiteral("?");
            params << category;
        }
        grid.beginUpdate();
        grid.clearNodes();
        benchsupport::RawRows(db,
                              QStringLiteral("SELECT RESNO,RESTYPE,NAME,SPEC,UNT,PRICE,REMARK,BSKKIND FROM tbResource "
                                             "WHERE RESINDEXID IN (") +
                                  marks.join(QLatin1Char(',')) +
                                  QStringLiteral(") AND PID='-1' ORDER BY RESINDEXID,SEQ"),
                              params, [&](const QSqlQuery &q) {
                                  platform::TdxTreeListNode *n = grid.add();
                                  for (int c = 0; c < 8; ++c)
                                      n->setValue(c, q.value(c));
                              });
        grid.endUpdate();
    }
};

// One category: 2,000 materials.
void BM_ListCategory(benchmark::State &state)
{
    OpenLibrary lib;
    RawLibrary raw;
    const QString category = Db().categories[7];
    benchsupport::RunSideBySide(
        state, [&] { lib.man.LoadIndexMaterials(category); }, [&] { raw.Fill({category}); });
    if (raw.grid.count() != lib.grid.count())
        state.SkipWithError("the yardstick listed other rows");
    state.counters["rows"] = lib.grid.count();
}
BENCHMARK(BM_ListCategory)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// A category with its nine sub-categories: 20,000 materials.
void BM_ListCategoryTree(benchmark::State &state)
{
    OpenLibrary lib;
    RawLibrary raw;
    const QStringList tree = Db().categories.mid(0, 10);
    benchsupport::RunSideBySide(
        state, [&] { lib.man.LoadIndexTreeMaterials(tree.first()); }, [&] { raw.Fill(tree); });
    if (raw.grid.count() != lib.grid.count())
        state.SkipWithError("the yardstick listed other rows");
    state.counters["rows"] = lib.grid.count();
}
BENCHMARK(BM_ListCategoryTree)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

void BM_SearchLibrary(benchmark::State &state)
{
    OpenLibrary lib;
    for (auto _ : state) {
        lib.man.SearchMaterials(QStringLiteral("纹钢 99"));
        benchmark::DoNotOptimize(lib.grid.count());
    }
    state.counters["rows"] = lib.grid.count();
}
BENCHMARK(BM_SearchLibrary)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

void BM_NewResNo(benchmark::State &state)
{
    OpenLibrary lib;
    for (auto _ : state)
        benchmark::DoNotOptimize(lib.man.NewResNo(Db().categories[3]));
}
BENCHMARK(BM_NewResNo)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
