// The full recalculation of the stock ledger over 1,000,000 stored document lines (stock-ins and issues across
// 20 projects, 5 depots and 10,000 materials) on SQLite, against one raw INSERT ... SELECT ... GROUP BY over the
// same lines (the least any rebuild of the batch stock has to do).
//   build/bench/ledger/bench_ledger --benchmark_counters_tabular=true
// The recalculation is meant to stay within 10 s and within 3x of the raw statement.
#include "DB/Engine/InstAdoOp.h"
#include "platform/core/AppDir.h"
#include "platform/data/SqlDialect.h"
#include "stock/ledger/LedgerTables.h"
#include "stock/ledger/MovementKinds.h"
#include "stock/ledger/StockRecalc.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <random>

using namespace senvara;
using namespace senvara::ledger;

namespace {

constexpr int kLines = 1000000;
constexpr int kLinesPerDocument = 20;
constexpr int kProjects = 20;
constexpr int kDepots = 5;
constexpr int kMaterials = 10000;

QString Reader(int kind)
{
    return QStringLiteral("SELECT H.PRONO AS PRONO,D.LIBNO AS LIBNO,D.RESID AS RESID,D.BATCHNO AS BATCHNO,"
                          "D.QUANTITY AS QUANTITY,D.PRICE AS PRICE,H.DOCDATE AS OPDATE,H.RECNO AS RECNO,"
                          "'' AS RECKIND,H.OPUSER AS OPUSER,'' AS REMARK FROM tbBenchDoc H JOIN tbBenchDocDetail D "
                          "ON D.RECNO=H.RECNO WHERE H.KIND=%1")
        .arg(kind);
}

struct BenchDb {
    QTemporaryDir dir;
    db::TInstAdoOp op;

    BenchDb()
    {
        platform::SetAppDir(dir.path());
        const QString file = dir.filePath(QStringLiteral("bench.db"));
        QString error;
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file, &error))
            qFatal("cannot open the benchmark database: %s", qPrintable(error));
        EnsureLedgerSchema(op);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbBenchDoc (RECNO VARCHAR(50) PRIMARY KEY, PRONO VARCHAR(50), KIND "
                                  "INTEGER, DOCDATE TEXT, OPUSER VARCHAR(20))"),
                   true);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbBenchDocDetail (ID VARCHAR(16) PRIMARY KEY, RECNO VARCHAR(50), "
                                  "RESID VARCHAR(16), LIBNO VARCHAR(50), BATCHNO VARCHAR(50), QUANTITY DOUBLE "
                                  "PRECISION, PRICE DOUBLE PRECISION)"),
                   true);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbScratch (PRONO VARCHAR(50), LIBNO VARCHAR(50), RESID VARCHAR(16), "
                                  "BATCHNO VARCHAR(50), QUANTITY DOUBLE PRECISION)"),
                   true);
        Fill(file);
        op.ExecSQL(QStringLiteral("CREATE INDEX IX_BENCHDETAIL_RECNO ON tbBenchDocDetail (RECNO)"), true);
        for (int kind : {1, 2}) {
            TMovementKind k;
            k.Name = kind == 1 ? QStringLiteral("入库") : QStringLiteral("领料");
            k.Order = kind == 1 ? kind_order::StockIn : kind_order::Issue;
            k.Tables = {QStringLiteral("tbBenchDoc"), QStringLiteral("tbBenchDocDetail")};
            k.Direction = kind == 1 ? TStockDirection::Add : TStockDirection::Subtract;
            k.Reader = [kind](const platform::TSqlDialect &) { return Reader(kind); };
            RegisterMovementKind(k);
        }
    }

    // Half the documents are stock-ins (each its own batch), half issues taking from those batches or from
    // none; written with raw prepared inserts (filling is not what is measured).
    void Fill(const QString &file)
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        raw.setDatabaseName(file);
        raw.open();
        raw.transaction();
        QSqlQuery head(raw);
        head.prepare(QStringLiteral("INSERT INTO tbBenchDoc VALUES (?,?,?,?,?)"));
        QSqlQuery line(raw);
        line.prepare(QStringLiteral("INSERT INTO tbBenchDocDetail VALUES (?,?,?,?,?,?,?)"));
        std::mt19937 rng(7);
        const int documents = kLines / kLinesPerDocument;
        for (int d = 0; d < documents; ++d) {
            const int kind = d % 2 == 0 ? 1 : 2;
            const QString recNo = QStringLiteral("D%1").arg(d, 7, 10, QLatin1Char('0'));
            const int project = int(rng() % kProjects);
            head.addBindValue(recNo);
            head.addBindValue(QStringLiteral("P%1").arg(project));
            head.addBindValue(kind);
            head.addBindValue(QStringLiteral("2024-%1-%2 08:00:00.000")
                                  .arg(1 + d % 12, 2, 10, QLatin1Char('0'))
                                  .arg(1 + d % 28, 2, 10, QLatin1Char('0')));
            head.addBindValue(QStringLiteral("张三"));
            head.exec();
            for (int i = 0; i < kLinesPerDocument; ++i) {
                line.addBindValue(
                    QStringLiteral("%1").arg(qulonglong(d) * kLinesPerDocument + i, 16, 16, QLatin1Char('0')));
                line.addBindValue(recNo);
                line.addBindValue(QStringLiteral("R%1").arg(rng() % kMaterials));
                line.addBindValue(QStringLiteral("L%1").arg(rng() % kDepots));
                const int batchOf = kind == 1 ? d : int(rng() % (d + 1)) & ~1;
                line.addBindValue(kind == 2 && rng() % 4 == 0
                                      ? QString()
                                      : QStringLiteral("B%1").arg(batchOf, 7, 10, QLatin1Char('0')));
                line.addBindValue(double(1 + rng() % 50));
                line.addBindValue(double(1 + rng() % 200) / 4);
                line.exec();
            }
        }
        if (!raw.commit())
            qFatal("cannot fill: %s", qPrintable(raw.lastError().text()));
        raw.close();
    }
};

BenchDb &Db()
{
    static BenchDb db;
    return db;
}

void BM_Recalculate(benchmark::State &state)
{
    BenchDb &b = Db();
    QElapsedTimer timer;
    QMap<QString, double> steps; // seconds from one progress text to the next, per text
    QString last;
    for (auto _ : state) {
        QString error;
        timer.start();
        last = QStringLiteral("start");
        const auto progress = [&](const QString &text, bool) {
            steps[last] += timer.nsecsElapsed() / 1e9;
            timer.restart();
            last = text;
        };
        if (!RecalculateLedger(b.op, QString(), progress, &error))
            state.SkipWithError(qPrintable(error));
        progress(QStringLiteral("commit"), false);
    }
    for (auto it = steps.cbegin(); it != steps.cend(); ++it)
        fprintf(stderr, "  %s: %.2f s\n", qPrintable(it.key()), it.value() / state.iterations());
    state.counters["lines"] = kLines;
    state.counters["batches"] = b.op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbBatchStock")).toDouble();
}
BENCHMARK(BM_Recalculate)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_RawGroupBy(benchmark::State &state)
{
    BenchDb &b = Db();
    for (auto _ : state) {
        b.op.BeginTrans();
        b.op.ExecSQL(QStringLiteral("DELETE FROM tbScratch"));
        b.op.ExecSQL(QStringLiteral("INSERT INTO tbScratch SELECT H.PRONO,D.LIBNO,D.RESID,D.BATCHNO,SUM(D.QUANTITY) "
                                    "FROM tbBenchDoc H JOIN tbBenchDocDetail D ON D.RECNO=H.RECNO "
                                    "GROUP BY H.PRONO,D.BATCHNO,D.LIBNO,D.RESID"));
        b.op.CommitTrans();
    }
}
BENCHMARK(BM_RawGroupBy)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
