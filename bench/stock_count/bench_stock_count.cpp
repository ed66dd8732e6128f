// Saving a stock count on SQLite: the postings of a count of 500 lines, each difference spread over the batches
// of its material (5000 materials with 4 batches each in the count's project and depot), the shares stored, and
// the journal dated; then the deletion that takes every share back. One transaction each, as the save runs.
//   build/bench/stock_count/bench_stock_count --benchmark_counters_tabular=true
// A save of such a count is meant to stay well under a second.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "platform/core/AppDir.h"
#include "stock/count/CountPosting.h"
#include "stock/count/CountTables.h"
#include "ledger/LedgerTables.h"
#include "support/BenchRun.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

using namespace senvara;
using namespace senvara::count;

namespace {

// Measures a stock count being saved and then deleted again on a temporary SQLite file. BenchDb
// creates the schema and fills the batch stock once; the benchmark function then builds a header
// and its lines in every iteration, posts them in one transaction and posts their deletion in a
// second. Fixed random seeds keep quantities and prices the same from run to run.
const int kMaterials = benchsupport::Sized(5000, 100);
constexpr int kBatches = 4;
const int kLines = benchsupport::Sized(500, 20);

struct BenchDb {
    // Members are destroyed in reverse order: the tables, which were given a pointer to op, go
    // before op, and the directory with the database file goes last.
    QTemporaryDir dir;
    db::TInstAdoOp op;
    std::unique_ptr<TCheckTable> counts;
    std::unique_ptr<TCheckDetailTable> details;

    BenchDb()
    {
        platform::SetAppDir(dir.path());
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file))
            qFatal("cannot open the benchmark database");
        // The batch table must exist before the INSERT below is prepared, as SQLite rejects a
        // statement on an unknown table.
        ledger::EnsureLedgerSchema(op);
        RegisterCountKinds();
        // The condition 1=0 matches no row, so the table opens empty and serves only to make new
        // records.
        counts = db::TIoTable::Create<TCheckTable>(&op, QStringLiteral("1=0"));
        counts->Open();
        details = db::TIoTable::Create<TCheckDetailTable>(&op, QStringLiteral("1=0"));
        details->Open();
        db::TIoTable::Create<TCheckShareTable>(&op)->EnsureSchema();
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        raw.setDatabaseName(file);
        raw.open();
        // One transaction for the whole fill; otherwise SQLite would commit each INSERT
        // separately.
        raw.transaction();
        QSqlQuery q(raw);
        q.prepare(
            QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,RESID,LIBNO,QUANTITY,ORGQTY,PRICE,LASTDATE,"
                           "RECNO,RECTYPE) VALUES (?,'P1',?,?,'L1',?,?,?,?,'X','入库')"));
        std::mt19937 rng(11);
        for (int m = 0; m < kMaterials; ++m) {
            for (int b = 0; b < kBatches; ++b) {
                q.addBindValue(db::NewObjectID());
                // Material 5 in its second batch (b = 1) gets 20240102005; material 1005 gets the
                // same number, so a batch number alone does not identify a row.
                q.addBindValue(QStringLiteral("2024010%1%2").arg(b + 1).arg(m % 1000, 3, 10, QLatin1Char('0')));
                q.addBindValue(QStringLiteral("R%1").arg(m, 6, 10, QLatin1Char('0')));
                // From 0 to 19, so some batches start empty; ORGQTY below is never smaller than
                // this.
                const double qty = double(rng() % 20);
                q.addBindValue(qty);
                q.addBindValue(qty + double(rng() % 5));
                q.addBindValue(double(1 + rng() % 100) / 4);
                q.addBindValue(QStringLiteral("2024-01-0%1 00:00:00.000").arg(b + 1));
                q.exec();
            }
        }
        raw.commit();
    }
};

void BM_CountSaveAndDelete(benchmark::State &state)
{
    // Static and outside the loop, so the fill runs once and is not timed.
    static BenchDb bench;
    std::mt19937 rng(3);
    int round = 0;
    for (auto _ : state) {
        auto *header = bench.counts->NewRecordAs<TCheck>();
        header->CheckNo = QStringLiteral("PD20240315%1").arg(++round, 3, 10, QLatin1Char('0'));
        header->ProNo = QStringLiteral("P1");
        header->LibNo = QStringLiteral("L1");
        QList<TCheckDetail *> lines;
        for (int i = 0; i < kLines; ++i) {
            auto *d = bench.details->NewRecordAs<TCheckDetail>();
            d->CheckNo = header->CheckNo;
            // 7 shares no factor with 5000 or 100, so no material repeats within a count: round 1
            // takes R000001, R000008, R000015.
            d->ResID = QStringLiteral("R%1").arg((i * 7 + round) % kMaterials, 6, 10, QLatin1Char('0'));
            d->StockNum = 20;
            // 0 to 39 against a stock of 20: differences run from -20 to 19, zero included.
            d->InventoryNum = double(rng() % 40);
            d->AvgPrice = 3;
            lines << d;
        }
        bench.op.BeginTrans();
        PostCountSave(bench.op, *header, lines, QStringLiteral("张三"));
        bench.op.CommitTrans();
        bench.op.BeginTrans();
        // Gets only the count's number, not the lines, and runs after the save is committed.
        PostCountDeletion(bench.op, header->CheckNo, QStringLiteral("张三"));
        bench.op.CommitTrans();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_CountSaveAndDelete)->Unit(benchmark::kMillisecond)->Iterations(5)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // Qt needs an application object before it loads its SQL driver plugins.
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
