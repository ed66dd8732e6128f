// The stock information queries over a large ledger on SQLite: 10,000 materials in 5 depots and 20 projects,
// 40,000 project stock rows, 80,000 batches and 400,000 journal rows. Each query fills its grid headless (the
// forms show the same grids).
//   build/bench/stockinfo/bench_stockinfo --benchmark_counters_tabular=true
// A stock list or the journal of a depot is meant to come within a second, the whole journal of 400,000 rows
// within ten seconds.
#include "DB/Engine/InstAdoOp.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/AppDir.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "stock/info/StockMatInfoMan.h"
#include "stock/ledger/LedgerTables.h"

#include <QApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

using namespace senvara;
using namespace senvara::stockinfo;

namespace {

constexpr int kMaterials = 10000;
constexpr int kDepots = 5;
constexpr int kProjects = 20;
constexpr int kRowsPerProject = 2000; // project stock rows, two batches and ten journal rows each

struct BenchSite {
    QTemporaryDir dir;
    db::TInstAdoOp op;
    shell::TAppBuilder builder;
    std::unique_ptr<shell::TDocumentMan> ws;
    std::unique_ptr<TStockMatInfoMan> man;
    platform::TdxTreeList depots, tree, stock, journal;

    BenchSite()
    {
        platform::SetAppDir(dir.path());
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        QString error;
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file, &error))
            qFatal("cannot open the benchmark database: %s", qPrintable(error));
        ledger::EnsureLedgerSchema(op);
        db::TIoTable::Create<materials::TResourceTable>(&op)->EnsureSchema();
        db::TIoTable::Create<organisation::TLibInfoTable>(&op)->EnsureSchema();
        db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->EnsureSchema();
        Fill(file);
        ws = std::make_unique<shell::TDocumentMan>(builder, &op);
        man = std::make_unique<TStockMatInfoMan>(*ws);
        SetupDepotListGrid(depots);
        SetupProjectTreeGrid(tree);
        SetupStockGrid(stock, true);
        SetupJournalGrid(journal);
        man->SetDepotListGrid(&depots);
        man->SetProjectTree(&tree);
        man->SetMaterialGrid(&stock);
        man->SetJournalGrid(&journal);
    }
    ~BenchSite()
    {
        man.reset();
        ws.reset();
    }

    // Raw prepared inserts in one transaction (filling is not what is measured).
    void Fill(const QString &file)
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        raw.setDatabaseName(file);
        raw.open();
        raw.transaction();
        QSqlQuery q(raw);
        q.prepare(QStringLiteral("INSERT INTO tbResource (ID,PID,RESINDEXID,NAME,UNT,SPEC,RESNO,RESTYPE,DISABLE,MARK) "
                                 "VALUES (?,'-1',?,?,'吨','Φ12',?,?,0,1)"));
        for (int m = 0; m < kMaterials; ++m) {
            q.addBindValue(QStringLiteral("R%1").arg(m));
            q.addBindValue(QStringLiteral("C%1").arg(m % 20));
            q.addBindValue(QStringLiteral("材料%1").arg(m));
            q.addBindValue(QStringLiteral("CL-%1").arg(m, 5, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("类别%1").arg(m % 20));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO tbLibInfo (ID,LIBNO,NAME,RIGHTS) VALUES (?,?,?,'')"));
        for (int d = 0; d < kDepots; ++d) {
            q.addBindValue(QStringLiteral("L%1").arg(d));
            q.addBindValue(QStringLiteral("000%1").arg(d));
            q.addBindValue(QStringLiteral("仓库%1").arg(d));
            q.exec();
        }
        q.prepare(QStringLiteral("INSERT INTO tbProjectInfo (ID,NAME,PARENTID,PRONO,DISABLE,SEQ,RIGHTS) VALUES "
                                 "(?,?,'-1',?,0,?,'')"));
        for (int p = 0; p < kProjects; ++p) {
            q.addBindValue(QStringLiteral("J%1").arg(p));
            q.addBindValue(QStringLiteral("工程%1").arg(p));
            q.addBindValue(QStringLiteral("P%1").arg(p));
            q.addBindValue(p);
            q.exec();
        }
        std::mt19937 rng(7);
        QHash<QString, double> depotStock;
        QSqlQuery pro(raw), batch(raw), journal(raw);
        pro.prepare(QStringLiteral("INSERT INTO tbProStock (ID,RESID,QUANTITY,LIBNO,PRONO,WARNQTY,LIMITQTY,"
                                   "PREPAREADDQTY,LASTDATE) VALUES (?,?,?,?,?,0,0,0,'2026-03-01 00:00:00.000')"));
        batch.prepare(QStringLiteral("INSERT INTO tbBatchStock (ID,RESID,PRONO,BATCHNO,QUANTITY,ORGQTY,PRICE,LIBNO,"
                                     "LASTDATE,RECNO,RECTYPE) VALUES (?,?,?,?,?,?,?,?,'2026-03-01 00:00:00.000',"
                                     "'RK','入库')"));
        journal.prepare(QStringLiteral("INSERT INTO tbStockRunAccount (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,"
                                       "PRONO,REMARK,OPUSER,OPDATE) VALUES (?,?,?,?,?,?,?,?,'','张三',?)"));
        int id = 0;
        for (int p = 0; p < kProjects; ++p) {
            QSet<QString> taken;
            for (int r = 0; r < kRowsPerProject; ++r) {
                QString resId, libNo;
                do {
                    resId = QStringLiteral("R%1").arg(rng() % kMaterials);
                    libNo = QStringLiteral("000%1").arg(rng() % kDepots);
                } while (taken.contains(resId + libNo));
                taken.insert(resId + libNo);
                const QString proNo = QStringLiteral("P%1").arg(p);
                double total = 0;
                for (int b = 0; b < 2; ++b) {
                    const double qty = 1 + rng() % 100;
                    total += qty;
                    batch.addBindValue(QString::number(++id));
                    batch.addBindValue(resId);
                    batch.addBindValue(proNo);
                    batch.addBindValue(QStringLiteral("2026030%1%2").arg(b).arg(r, 3, 10, QLatin1Char('0')));
                    batch.addBindValue(qty);
                    batch.addBindValue(qty);
                    batch.addBindValue(double(1 + rng() % 400) / 4);
                    batch.addBindValue(libNo);
                    batch.exec();
                }
                pro.addBindValue(QString::number(++id));
                pro.addBindValue(resId);
                pro.addBindValue(total);
                pro.addBindValue(libNo);
                pro.addBindValue(proNo);
                pro.exec();
                depotStock[libNo + QLatin1Char('|') + resId] += total;
                for (int j = 0; j < 10; ++j) {
                    journal.addBindValue(QString::number(++id));
                    journal.addBindValue(QStringLiteral("RK%1").arg(id));
                    journal.addBindValue(j % 2 == 0 ? QStringLiteral("入库") : QStringLiteral("领料"));
                    journal.addBindValue(resId);
                    journal.addBindValue(double(j % 2 == 0 ? 5 : -5));
                    journal.addBindValue(2.5);
                    journal.addBindValue(libNo);
                    journal.addBindValue(proNo);
                    journal.addBindValue(QStringLiteral("2026-%1-%2 08:00:00.000")
                                             .arg(1 + j, 2, 10, QLatin1Char('0'))
                                             .arg(1 + r % 28, 2, 10, QLatin1Char('0')));
                    journal.exec();
                }
            }
        }
        q.prepare(QStringLiteral("INSERT INTO tbStock (ID,RESID,QUANTITY,LIBNO,LASTDATE) VALUES "
                                 "(?,?,?,?,'2026-03-01 00:00:00.000')"));
        for (auto it = depotStock.cbegin(); it != depotStock.cend(); ++it) {
            const QStringList key = it.key().split(QLatin1Char('|'));
            q.addBindValue(QString::number(++id));
            q.addBindValue(key[1]);
            q.addBindValue(it.value());
            q.addBindValue(key[0]);
            q.exec();
        }
        if (!raw.commit())
            qFatal("cannot fill: %s", qPrintable(raw.lastError().text()));
        raw.close();
    }
};

BenchSite &Site()
{
    static BenchSite site;
    return site;
}

void BM_AllDepotStock(benchmark::State &state)
{
    BenchSite &s = Site();
    for (auto _ : state)
        s.man->QueryAllDepotStock();
    state.counters["rows"] = s.stock.count();
}
BENCHMARK(BM_AllDepotStock)->Unit(benchmark::kMillisecond);

void BM_OneDepotStock(benchmark::State &state)
{
    BenchSite &s = Site();
    for (auto _ : state)
        s.man->QueryDepotStock(QStringLiteral("0002"));
    state.counters["rows"] = s.stock.count();
}
BENCHMARK(BM_OneDepotStock)->Unit(benchmark::kMillisecond);

void BM_CheckedDepotStock(benchmark::State &state)
{
    BenchSite &s = Site();
    s.man->FillDepotList();
    for (int i = 0; i < s.depots.count(); ++i)
        s.depots.item(i)->setValue(lcCheck, i % 2 == 0);
    for (auto _ : state)
        s.man->QueryCheckedDepotStock({QString(), QStringLiteral("材料1"), {}});
    state.counters["rows"] = s.stock.count();
}
BENCHMARK(BM_CheckedDepotStock)->Unit(benchmark::kMillisecond);

void BM_ProjectTreeAndStock(benchmark::State &state)
{
    BenchSite &s = Site();
    for (auto _ : state) {
        s.man->FillProjectTree();
        s.tree.setFocusedNode(s.tree.item(1)); // the first project: its stock is listed
    }
    state.counters["rows"] = s.stock.count();
}
BENCHMARK(BM_ProjectTreeAndStock)->Unit(benchmark::kMillisecond);

void BM_DepotJournal(benchmark::State &state)
{
    BenchSite &s = Site();
    TJournalFilter f;
    f.Begin = QDate(2026, 3, 1);
    f.End = QDate(2026, 4, 30);
    for (auto _ : state)
        s.man->QueryDepotJournal(QStringLiteral("0002"), f);
    state.counters["rows"] = s.journal.count();
}
BENCHMARK(BM_DepotJournal)->Unit(benchmark::kMillisecond);

void BM_AllDepotJournal(benchmark::State &state)
{
    BenchSite &s = Site();
    for (auto _ : state)
        s.man->QueryAllDepotJournal();
    state.counters["rows"] = s.journal.count();
}
BENCHMARK(BM_AllDepotJournal)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
