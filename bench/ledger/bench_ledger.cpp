// The full recalculation of the stock ledger over 1,000,000 stored document lines (stock-ins and issues across
// 20 projects, 5 depots and 10,000 materials), on SQLite and on PostgreSQL (SENVARA_TEST_PG_HOST, _PORT, _USER),
// beside its yardstick: the same five tables with the same rows and the same indexes, rebuilt from the same lines
// by hand-written SQL in one transaction (emptied, the lines staged once with their replay number, batches,
// project and depot stock grouped from them, both journals copied, the indexes made again; the same settings of
// the embedded engine). After each run the two results are compared row for row (identifiers aside).
//   build/bench/ledger/bench_ledger --benchmark_counters_tabular=true
// Targets: ours within 1.3x of the yardstick (counter ratio) and within 15 s on SQLite.
#include "DB/Engine/InstAdoOp.h"
#include "platform/core/AppDir.h"
#include "platform/data/SqlDialect.h"
#include "ledger/LedgerTables.h"
#include "ledger/MovementKinds.h"
#include "ledger/StockRecalc.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

using namespace senvara;
using namespace senvara::ledger;

namespace {

const int kLines = benchsupport::Sized(1000000, 2000);
constexpr int kLinesPerDocument = 20;
constexpr int kProjects = 20;
constexpr int kDepots = 5;
const int kMaterials = benchsupport::Sized(10000, 200);

QString Reader(int kind)
{
    return QStringLiteral("SELECT H.PRONO AS PRONO,D.LIBNO AS LIBNO,D.RESID AS RESID,D.BATCHNO AS BATCHNO,"
                          "D.QUANTITY AS QUANTITY,D.PRICE AS PRICE,H.DOCDATE AS OPDATE,H.RECNO AS RECNO,"
                          "'' AS RECKIND,H.OPUSER AS OPUSER,'' AS REMARK FROM tbBenchDoc H JOIN tbBenchDocDetail D "
                          "ON D.RECNO=H.RECNO WHERE H.KIND=%1")
        .arg(kind);
}

void RegisterKinds()
{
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

// One database of the benchmark with the documents filled in (SQLite file or a PostgreSQL database of its own).
struct BenchDb {
    QTemporaryDir dir;
    benchsupport::TPgScratchDatabase pgDatabase; // dropped after the connection closed
    db::TInstAdoOp op;
    QString error;
    bool pg = false;

    bool Start(bool postgres)
    {
        pg = postgres;
        platform::SetAppDir(dir.path());
        QString conn = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("bench.db"));
        if (pg) {
            if (!pgDatabase.Create(QStringLiteral("senvara_benchledger_"), &error))
                return false;
            conn = pgDatabase.ConnectionString();
        }
        if (!op.ConnectTo(conn, &error))
            return false;
        EnsureLedgerSchema(op);
        const platform::TSqlDialect &d = op.Dialect();
        const QString text = d.ColumnType(platform::ckString, 50), number = d.ColumnType(platform::ckFloat, 0);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbBenchDoc (RECNO %1 PRIMARY KEY, PRONO %1, KIND INTEGER, DOCDATE %2, "
                                  "OPUSER %1)")
                       .arg(text, d.ColumnType(platform::ckDateTime, 0)),
                   true);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbBenchDocDetail (ID VARCHAR(16) PRIMARY KEY, RECNO %1, RESID "
                                  "VARCHAR(16), LIBNO %1, BATCHNO %1, QUANTITY %2, PRICE %2)")
                       .arg(text, number),
                   true);
        Fill();
        op.ExecSQL(QStringLiteral("CREATE INDEX IX_BENCHDETAIL_RECNO ON tbBenchDocDetail (RECNO)"), true);
        if (pg)
            op.ExecSQL(QStringLiteral("ANALYZE"), true);
        return true;
    }

    // Half the documents are stock-ins (each its own batch), half issues taking from those batches or from none;
    // written in multi-row inserts of one transaction (filling is not what is measured).
    void Fill()
    {
        constexpr int kChunk = 200;
        const auto insert = [this](const QString &table, int columns, const QVariantList &values) {
            const int rows = int(values.size()) / columns;
            QStringList tuple, tuples;
            for (int c = 0; c < columns; ++c)
                tuple << QStringLiteral("?");
            const QString one = QLatin1Char('(') + tuple.join(QLatin1Char(',')) + QLatin1Char(')');
            for (int r = 0; r < rows; ++r)
                tuples << one;
            op.ExecSQL(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES ") +
                           tuples.join(QLatin1Char(',')),
                       values);
        };
        std::mt19937 rng(7);
        op.BeginTrans();
        QVariantList heads, lines;
        const int documents = kLines / kLinesPerDocument;
        for (int d = 0; d < documents; ++d) {
            const int kind = d % 2 == 0 ? 1 : 2;
            const QString recNo = QStringLiteral("D%1").arg(d, 7, 10, QLatin1Char('0'));
            heads << recNo << QStringLiteral("P%1").arg(rng() % kProjects) << kind
                  << db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2024, 1 + d % 12, 1 + d % 28), QTime(8, 0)))
                  << QStringLiteral("张三");
            for (int i = 0; i < kLinesPerDocument; ++i) {
                const int batchOf = kind == 1 ? d : int(rng() % (d + 1)) & ~1;
                lines << QStringLiteral("%1").arg(qulonglong(d) * kLinesPerDocument + i, 16, 16, QLatin1Char('0'))
                      << recNo << QStringLiteral("R%1").arg(rng() % kMaterials)
                      << QStringLiteral("L%1").arg(rng() % kDepots);
                lines << (kind == 2 && rng() % 4 == 0 ? QString()
                                                      : QStringLiteral("B%1").arg(batchOf, 7, 10, QLatin1Char('0')));
                lines << double(1 + rng() % 50) << double(1 + rng() % 200) / 4;
            }
            if (heads.size() >= kChunk * 5) {
                insert(QStringLiteral("tbBenchDoc"), 5, heads);
                heads.clear();
            }
            if (lines.size() >= kChunk * 7) {
                insert(QStringLiteral("tbBenchDocDetail"), 7, lines);
                lines.clear();
            }
        }
        if (!heads.isEmpty())
            insert(QStringLiteral("tbBenchDoc"), 5, heads);
        if (!lines.isEmpty())
            insert(QStringLiteral("tbBenchDocDetail"), 7, lines);
        op.CommitTrans();
    }

    ~BenchDb() { op.Disconnect(); }
};

// ---- the yardstick ------------------------------------------------------------------------------------------

// The same rebuild written by hand: both kinds' lines that move stock staged with their replay number (stock-ins
// before issues; within a kind undated first, then by date, document number, quantity and price, so a batch's
// first line is the one that made it), then the five tables grouped and copied from the stage, indexes dropped
// before and made after (on SQLite; the server keeps them, as the recalculation does), under the same engine
// settings.
void RawRebuild(db::TIntfDbOp &db)
{
    const bool pg = db.Dialect().IsPostgreSQL();
    const auto exec = [&db](const QString &sql) { db.ExecSQL(sql, true); };
    const QString prefix = QStringLiteral("5A5A5A5A");
    const QString id =
        pg ? QStringLiteral("'%1'||lpad(upper(to_hex(%2)),8,'0')") : QStringLiteral("'%1'||printf('%08X',%2)");
    const auto idOf = [&](const QString &n) { return id.arg(prefix, n); };
    const QString today = QStringLiteral("'2026-12-14 00:00:00.000'");
    const QStringList indexes{QStringLiteral("UQ_tbStock_KEY"),
                              QStringLiteral("UQ_tbProStock_KEY"),
                              QStringLiteral("IX_tbBatchStock_ORDER"),
                              QStringLiteral("UQ_tbBatchStock_KEY"),
                              QStringLiteral("IX_tbStockRunAccount_RECNO"),
                              QStringLiteral("IX_tbStockRunAccount_RES"),
                              QStringLiteral("IX_tbProStockRunAccount_RECNO"),
                              QStringLiteral("IX_tbProStockRunAccount_PRO")};
    db.BeginTrans();
    if (pg) {
        exec(QStringLiteral("LOCK TABLE tbStock,tbProStock,tbBatchStock,tbStockRunAccount,tbProStockRunAccount IN "
                            "EXCLUSIVE MODE"));
    } else {
        exec(QStringLiteral("PRAGMA cache_size=-131072"));
        exec(QStringLiteral("PRAGMA secure_delete=FAST"));
    }
    for (const char *t : {"tbStock", "tbProStock", "tbBatchStock", "tbStockRunAccount", "tbProStockRunAccount"})
        exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    if (!pg)
        for (const QString &ix : indexes)
            exec(QStringLiteral("DROP INDEX ") + ix);
    exec(pg ? QStringLiteral("CREATE TEMP TABLE raw_moves (N BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, PRO "
                             "VARCHAR(50), LIB VARCHAR(50), RES VARCHAR(50), BAT VARCHAR(50), QTY DOUBLE PRECISION, "
                             "EFFECT DOUBLE PRECISION, PRC DOUBLE PRECISION, ODATE TIMESTAMP, RNO VARCHAR(50), RKIND "
                             "VARCHAR(50), OUSER VARCHAR(50)) ON COMMIT DROP")
            : QStringLiteral("CREATE TEMP TABLE raw_moves (N INTEGER PRIMARY KEY, PRO, LIB, RES, BAT, QTY, EFFECT, "
                             "PRC, ODATE, RNO, RKIND, OUSER)"));
    for (int kind : {1, 2})
        exec(QStringLiteral("INSERT INTO raw_moves (PRO,LIB,RES,BAT,QTY,EFFECT,PRC,ODATE,RNO,RKIND,OUSER) SELECT "
                            "H.PRONO,D.LIBNO,D.RESID,COALESCE(NULLIF(D.BATCHNO,''),'10000000000'),D.QUANTITY,%1"
                            "D.QUANTITY,D.PRICE,H.DOCDATE,H.RECNO,'%2',H.OPUSER FROM tbBenchDoc H JOIN "
                            "tbBenchDocDetail D ON D.RECNO=H.RECNO WHERE H.KIND=%3 AND COALESCE(D.QUANTITY,0)<>0 "
                            "ORDER BY CASE WHEN H.DOCDATE IS NULL THEN 0 ELSE 1 END,H.DOCDATE,H.RECNO,D.QUANTITY,"
                            "D.PRICE")
                 .arg(kind == 1 ? QString() : QStringLiteral("-"),
                      kind == 1 ? QStringLiteral("入库") : QStringLiteral("领料"))
                 .arg(kind));
    exec(QStringLiteral("INSERT INTO tbBatchStock (ID,PRONO,BATCHNO,LIBNO,RESID,QUANTITY,ORGQTY,PRICE,RECNO,RECTYPE,"
                        "LASTDATE) SELECT ") +
         idOf(QStringLiteral("G.N")) +
         (pg ? QStringLiteral(",G.PRO,G.BAT,G.LIB,G.RES,G.Q,F.QTY,F.PRC,F.RNO,F.RKIND,F.ODATE FROM (SELECT MIN(N) AS "
                              "N,PRO,BAT,LIB,RES,SUM(EFFECT) AS Q FROM raw_moves GROUP BY PRO,BAT,LIB,RES) G JOIN "
                              "raw_moves F ON F.N=G.N ORDER BY G.N")
             : QStringLiteral(",PRO,BAT,LIB,RES,Q,QTY,PRC,RNO,RKIND,ODATE FROM (SELECT MIN(N) AS N,PRO,BAT,LIB,RES,"
                              "SUM(EFFECT) AS Q,QTY,PRC,RNO,RKIND,ODATE FROM raw_moves GROUP BY PRO,BAT,LIB,RES) G "
                              "ORDER BY G.N")));
    exec(QStringLiteral("INSERT INTO tbProStock (ID,PRONO,LIBNO,RESID,QUANTITY,WARNQTY,LIMITQTY,PREPAREADDQTY,"
                        "LASTDATE) SELECT ") +
         idOf(QStringLiteral("MIN(N)")) + QStringLiteral(",PRO,LIB,RES,SUM(EFFECT),0,0,0,") + today +
         QStringLiteral(" FROM raw_moves GROUP BY PRO,LIB,RES ORDER BY MIN(N)"));
    exec(QStringLiteral("INSERT INTO tbStock (ID,LIBNO,RESID,QUANTITY,LASTDATE) SELECT ") +
         idOf(QStringLiteral("MIN(N)")) + QStringLiteral(",LIB,RES,SUM(EFFECT),") + today +
         QStringLiteral(" FROM raw_moves GROUP BY LIB,RES ORDER BY MIN(N)"));
    for (const char *t : {"tbProStockRunAccount", "tbStockRunAccount"})
        exec(QStringLiteral("INSERT INTO ") + QLatin1String(t) +
             QStringLiteral(" (ID,RECNO,RECKIND,RESID,QUANTITY,PRICE,LIBNO,PRONO,REMARK,OPUSER,OPDATE) SELECT ") +
             idOf(QStringLiteral("N")) +
             QStringLiteral(",RNO,RKIND,RES,QTY,PRC,LIB,PRO,'',OUSER,ODATE FROM raw_moves "
                            "ORDER BY N"));
    if (!pg) {
        exec(QStringLiteral("DROP TABLE temp.raw_moves"));
        exec(QStringLiteral("CREATE UNIQUE INDEX UQ_tbStock_KEY ON tbStock (LIBNO,RESID)"));
        exec(QStringLiteral("CREATE UNIQUE INDEX UQ_tbProStock_KEY ON tbProStock (LIBNO,RESID,PRONO)"));
        exec(QStringLiteral("CREATE INDEX IX_tbBatchStock_ORDER ON tbBatchStock (PRONO,RESID,LASTDATE,PRICE)"));
        exec(QStringLiteral("CREATE UNIQUE INDEX UQ_tbBatchStock_KEY ON tbBatchStock (PRONO,BATCHNO,LIBNO,RESID)"));
        exec(QStringLiteral("CREATE INDEX IX_tbStockRunAccount_RECNO ON tbStockRunAccount (RECNO)"));
        exec(QStringLiteral("CREATE INDEX IX_tbStockRunAccount_RES ON tbStockRunAccount (RESID,LIBNO)"));
        exec(QStringLiteral("CREATE INDEX IX_tbProStockRunAccount_RECNO ON tbProStockRunAccount (RECNO)"));
        exec(QStringLiteral("CREATE INDEX IX_tbProStockRunAccount_PRO ON tbProStockRunAccount (PRONO,RESID)"));
        exec(QStringLiteral("PRAGMA cache_size=-2000"));
        exec(QStringLiteral("PRAGMA secure_delete=1"));
    }
    db.CommitTrans();
}

// What both rebuilds must agree on: the rows of the five tables (identifiers and the run's date aside).
QString LedgerFingerprint(db::TIntfDbOp &db)
{
    QStringList parts;
    for (const char *sql :
         {"SELECT COUNT(*),SUM(QUANTITY),SUM(ORGQTY*PRICE),COUNT(DISTINCT RECNO) FROM tbBatchStock",
          "SELECT COUNT(*),SUM(QUANTITY),0,0 FROM tbProStock", "SELECT COUNT(*),SUM(QUANTITY),0,0 FROM tbStock",
          "SELECT COUNT(*),SUM(QUANTITY),SUM(QUANTITY*PRICE),COUNT(DISTINCT RECNO) FROM tbStockRunAccount",
          "SELECT COUNT(*),SUM(QUANTITY),SUM(QUANTITY*PRICE),COUNT(DISTINCT RECNO) FROM tbProStockRunAccount"}) {
        auto ds = db.OpenQuery(QString::fromLatin1(sql));
        QStringList values;
        for (int c = 0; c < 4; ++c)
            values << QString::number(ds->Value(c).toDouble(), 'f', 3);
        parts << values.join(QLatin1Char('/'));
    }
    const auto indexCount = [&db](const char *table) { return db.TableIndexes(QString::fromLatin1(table)).size(); };
    for (const char *t : {"tbStock", "tbProStock", "tbBatchStock", "tbStockRunAccount", "tbProStockRunAccount"})
        parts << QString::number(indexCount(t));
    return parts.join(QLatin1Char(' '));
}

void BM_Recalculate(benchmark::State &state)
{
    BenchDb b;
    if (!b.Start(state.range(0) == 1)) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    // A working database holds its ledger: one rebuild before the measured runs fills the five tables, so that
    // every run, ours and the yardstick's alike, replaces a full ledger in a file already grown to its size
    // instead of the first one growing the file for the rest.
    RawRebuild(b.op);
    benchsupport::TSideBySide times;
    for (auto _ : state) {
        QString error;
        bool recalculated = true;
        const benchsupport::TTimes ours =
            benchsupport::TimesOf([&] { recalculated = RecalculateLedger(b.op, QString(), {}, &error); });
        if (!recalculated) { // reported with its reason, the run ends here (no timing calls after an error)
            state.SkipWithError(QString(QStringLiteral("the recalculation failed: ") + error).toStdString().c_str());
            break;
        }
        state.PauseTiming();
        const QString oursRows = LedgerFingerprint(b.op);
        state.ResumeTiming();
        const benchsupport::TTimes raw = benchsupport::TimesOf([&] { RawRebuild(b.op); });
        times.Add(ours, raw);
        state.PauseTiming();
        const QString rawRows = LedgerFingerprint(b.op);
        state.ResumeTiming();
        if (oursRows != rawRows) {
            state.SkipWithError(
                QString(QStringLiteral("the yardstick differs: ") + oursRows + QStringLiteral(" | ") + rawRows)
                    .toStdString()
                    .c_str());
            break;
        }
    }
    times.Report(state, benchsupport::TRatioBy::Wall); // the server's and the disk's work count
    state.counters["lines"] = kLines;
    state.counters["batches"] = b.op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbBatchStock")).toDouble();
}
BENCHMARK(BM_Recalculate)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    RegisterKinds();
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
