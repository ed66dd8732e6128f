// The stock reports of "报表汇总" over one project of 1,000,000 document lines and 10,000 materials, on SQLite and
// on PostgreSQL (SENVARA_TEST_PG_HOST, _PORT, _USER), beside the grouped statement a plain reader would write for the
// same rows. The project holds 50,000 documents of 20 lines over the days of 2025: stock-in and returns to the
// supplier (bought and owner-supplied), issues and returns to the store, losses and registrations; the library
// holds the 10,000 materials in 20 categories, and every material has a batch-stock row.
//   收发存表  ours: TRptSFCReceipt::FillData for June 2025 (the stock terms before and within the period in one
//                  statement, the library and the category tree, the grouped lines written to the report table)
//             raw:  one hand-written statement over the same lines: per material the quantity and amount of each
//                  kind before and within the period as conditional sums, joined to the library, read forward-only,
//                  every value of every row taken
//   保管账    ours: TRptBGZReceipt::FillData over every date (the batch stock, every line in date order, the cards
//                  with their running balances, month and cumulative lines written to the report tables)
//             raw:  one hand-written statement giving every line of the project with its date, number, document
//                  name and supplier, direction, quantity and price, ordered by material, date and direction (a
//                  day's receipts first), read forward-only, every value of every row taken
// Neither report filters the movements per material: each reads its lines once.
//   build/bench/reports/bench_stock_flow --benchmark_counters_tabular=true
// Target: ratio <= 2. Our reports read on a worker thread of their own (the report's cancellable, streamed read), so
// the processor times here are the whole process's (every thread), not the measuring thread's alone.
// SENVARA_BENCH_FLOW_DOCUMENTS=<n> makes the project of n documents of 20 lines instead of 50,000.
// SENVARA_BENCH_FLOW_PG_DB=<name> runs the PostgreSQL cases in that database, kept between runs (it is filled on the
// first run, when it holds no lines yet; make it with CREATE DATABASE first), for reading the plans by hand.
// SENVARA_BENCH_FLOW_ITERATIONS=<n> runs each case n times instead of 3 (one run under an instruction counter).
// SENVARA_BENCH_FLOW_FILE=<path> runs the SQLite cases on that database file, kept between runs the same way (a
// profile of the full project then does not spend its time making the project).
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "DB/Engine/RowStream.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "ledger/LedgerTables.h"
#include "platform/core/AppDir.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "reports/summary/RptCustody.h"
#include "reports/summary/RptStockFlow.h"
#include "settlement/StockTerms.h"
#include "stock/count/CountTables.h"
#include "stock/count/MatRegTables.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <random>

using namespace senvara;

namespace {

// SENVARA_BENCH_FLOW_DOCUMENTS=<n>: a project of n documents instead (a run under an instruction counter, which makes
// the full project too slowly).
int Documents()
{
    const int documents = qEnvironmentVariableIntValue("SENVARA_BENCH_FLOW_DOCUMENTS");
    return documents > 0 ? documents : benchsupport::Sized(50000, 200);
}
const int kDocuments = Documents();
int Iterations()
{
    const int iterations = qEnvironmentVariableIntValue("SENVARA_BENCH_FLOW_ITERATIONS");
    return iterations > 0 ? iterations : 3;
}
constexpr int kLinesPerDocument = 20;
const int kMaterials = benchsupport::Sized(10000, 100);
constexpr int kCategories = 20;
const QString kProject = QStringLiteral("P");
const QDate kBegin(2025, 6, 1);
const QDate kEnd(2025, 6, 30);

QVariant DateOf(int d)
{
    return platform::TSqlDialect::DateTimeParam(
        QDateTime(QDate(2025, 1, 1).addDays(d * 365 / kDocuments), QTime(8 + d % 10, 0)));
}

struct BenchDb {
    QTemporaryDir dir;
    benchsupport::TPgScratchDatabase pgDatabase;
    db::TInstAdoOp op;
    QString error;
    std::mt19937 rng{48};
    int id = 0;

    bool Start(bool postgres)
    {
        platform::SetAppDir(dir.path());
        const QString file = qEnvironmentVariable("SENVARA_BENCH_FLOW_FILE");
        QString conn = QStringLiteral("Provider=SQLite;Data Source=") +
                       (file.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : file);
        const QString kept = qEnvironmentVariable("SENVARA_BENCH_FLOW_PG_DB");
        if (postgres && !kept.isEmpty()) {
            conn = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=")
                       .arg(qEnvironmentVariable("SENVARA_TEST_PG_HOST"))
                       .arg(qEnvironmentVariableIntValue("SENVARA_TEST_PG_PORT"))
                       .arg(kept, qEnvironmentVariable("SENVARA_TEST_PG_USER", QStringLiteral("postgres")));
        } else if (postgres) {
            if (!pgDatabase.Create(QStringLiteral("senvara_benchflow_"), &error))
                return false;
            conn = pgDatabase.ConnectionString();
        }
        if (!op.ConnectTo(conn, &error))
            return false;
        db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->EnsureSchema();
        db::TIoTable::Create<materials::TResourceTable>(&op)->EnsureSchema();
        db::TIoTable::Create<materials::TResIndexTable>(&op)->EnsureSchema();
        db::TIoTable::Create<stockin::TInLibTable>(&op)->EnsureSchema();
        db::TIoTable::Create<stockin::TInLibDetailTable>(&op)->EnsureSchema();
        db::TIoTable::Create<out::TOutLibTable>(&op)->EnsureSchema();
        db::TIoTable::Create<out::TOutLibDetailTable>(&op)->EnsureSchema();
        db::TIoTable::Create<transfer::TLossTable>(&op)->EnsureSchema();
        db::TIoTable::Create<transfer::TLossDetailTable>(&op)->EnsureSchema();
        db::TIoTable::Create<count::TMatRegTable>(&op)->EnsureSchema();
        db::TIoTable::Create<count::TMatRegDetailTable>(&op)->EnsureSchema();
        db::TIoTable::Create<ledger::TBatchStockTable>(&op)->EnsureSchema();
        // a kept database is filled once
        const QVariant lines = op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbInLibDetail"));
        if (lines.toLongLong() > 0)
            return true;
        Fill();
        if (postgres)
            op.ExecSQL(QStringLiteral("ANALYZE"), true);
        return error.isEmpty();
    }

    void Fill()
    {
        QSqlDatabase db = op.Database();
        QHash<QString, QList<QVariantList>> waiting;
        const QHash<QString, QStringList> columns = {
            {QStringLiteral("tbProjectInfo"), {"ID", "PRONO", "NAME", "PARENTID", "DISABLE"}},
            {QStringLiteral("tbResIndex"), {"ID", "PARENTID", "NODENAME", "SEQ"}},
            {QStringLiteral("tbResource"), {"ID", "RESNO", "NAME", "SPEC", "UNT", "RESINDEXID"}},
            {QStringLiteral("tbInLib"), {"ID", "INLIBNO", "PRONO", "KIND", "PARTYAMAT", "INLIBDATE", "SUPPLIERSNAME"}},
            {QStringLiteral("tbInLibDetail"), {"ID", "INLIBNO", "RESID", "LIBNO", "QUANTITY", "PRICE", "DISCOUNT"}},
            {QStringLiteral("tbOutLib"), {"ID", "OUTLIBNO", "PRONO", "KIND", "PARTYAMAT", "OUTLIBDATE"}},
            {QStringLiteral("tbOutLibDetail"), {"ID", "OUTLIBNO", "RESID", "LIBNO", "QUANTITY", "PRICE"}},
            {QStringLiteral("tbLoss"), {"ID", "RECNO", "PRONO", "LOSSDATE"}},
            {QStringLiteral("tbLossDetail"), {"ID", "RECNO", "RESID", "LIBNO", "QUANTITY", "PRICE"}},
            {QStringLiteral("tbMatReg"), {"ID", "RECNO", "PRONO", "REGDATE"}},
            {QStringLiteral("tbMatRegDetail"), {"ID", "RECNO", "RESID", "LIBNO", "QUANTITY", "PRICE"}},
            {QStringLiteral("tbBatchStock"), {"ID", "PRONO", "LIBNO", "RESID", "BATCHNO", "QUANTITY", "PRICE"}},
        };
        const auto row = [&](const char *table, const QVariantList &values) {
            const QString t = QString::fromLatin1(table);
            waiting[t] << values;
            if (!benchsupport::InsertRows(db, t, columns.value(t), waiting[t], false, &error))
                qFatal("%s", qPrintable(error));
        };
        op.BeginTrans();
        row("tbProjectInfo", {QStringLiteral("I0"), kProject, kProject, QStringLiteral("-1"), 0});
        for (int c = 0; c < kCategories; ++c)
            row("tbResIndex", {QStringLiteral("C%1").arg(c), QStringLiteral("-1"), QStringLiteral("类别%1").arg(c), c});
        for (int m = 0; m < kMaterials; ++m) {
            const QString resId = QStringLiteral("R%1").arg(m, 5, 10, QLatin1Char('0'));
            row("tbResource", {resId, QStringLiteral("M-%1").arg(m, 5, 10, QLatin1Char('0')),
                               QStringLiteral("材料%1").arg(m), QStringLiteral("规格%1").arg(m % 40),
                               QStringLiteral("吨"), QStringLiteral("C%1").arg(m % kCategories)});
            row("tbBatchStock", {QStringLiteral("B%1").arg(m), kProject, QStringLiteral("L0"), resId,
                                 QStringLiteral("P%1").arg(m), double(m % 7), 10.0});
        }
        const auto next = [this] { return QString::number(++id); };
        const auto material = [this] { return QStringLiteral("R%1").arg(rng() % kMaterials, 5, 10, QLatin1Char('0')); };
        const auto qty = [this] { return double(1 + rng() % 50); };
        const auto price = [this] { return double(1 + rng() % 200) / 4; };
        for (int d = 0; d < kDocuments; ++d) {
            const QString no = QStringLiteral("D%1").arg(d);
            const QVariant date = DateOf(d);
            const int slot = d % 10;
            const int owner = d % 3 == 0 ? 1 : 0;
            if (slot <= 3) {
                row("tbInLib", {next(), no, kProject, slot == 3 ? 2 : 1, owner, date, QStringLiteral("供应商")});
                for (int i = 0; i < kLinesPerDocument; ++i)
                    row("tbInLibDetail", {next(), no, material(), QStringLiteral("L0"), qty(), price(), 0.9});
            } else if (slot <= 7) {
                row("tbOutLib", {next(), no, kProject, slot == 7 ? 2 : 1, owner, date});
                for (int i = 0; i < kLinesPerDocument; ++i)
                    row("tbOutLibDetail", {next(), no, material(), QStringLiteral("L0"), qty(), price()});
            } else if (slot == 8) {
                row("tbLoss", {next(), no, kProject, date});
                for (int i = 0; i < kLinesPerDocument; ++i)
                    row("tbLossDetail", {next(), no, material(), QStringLiteral("L0"), qty(), price()});
            } else {
                row("tbMatReg", {next(), no, kProject, date});
                for (int i = 0; i < kLinesPerDocument; ++i)
                    row("tbMatRegDetail", {next(), no, material(), QStringLiteral("L0"), qty(), price()});
            }
        }
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (!benchsupport::InsertRows(db, it.key(), columns.value(it.key()), it.value(), true, &error))
                qFatal("%s", qPrintable(error));
        op.CommitTrans();
    }
};

// The process's processor time (every thread: our reports read on a worker).
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <class Work>
benchsupport::TTimes ProcessTimesOf(Work &&work)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ProcessCpuSeconds();
    work();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), ProcessCpuSeconds() - cpu};
}

template <class Ours, class Raw>
void RunBoth(benchsupport::TSideBySide &s, Ours &&ours, Raw &&raw)
{
    const benchsupport::TTimes o = ProcessTimesOf(ours);
    s.Add(o, ProcessTimesOf(raw));
}

rptsum::TRptSearchInfo Conditions(bool dated)
{
    rptsum::TRptSearchInfo info;
    info.ProID = QStringLiteral("I0");
    info.ProNo = kProject;
    info.ProName = kProject;
    info.SetDates(kBegin, kEnd);
    info.DateChecked = dated;
    return info;
}

// The line selects of the yardstick: per kind its header, lines, join column, kind filter, date column, the
// document's name and supplier, direction.
struct TRawKind {
    const char *header, *lines, *join, *where, *date, *name, *supplier;
    int direction; // 1 in, -1 out
};
const TRawKind kRawKinds[] = {
    {"tbInLib", "tbInLibDetail", "INLIBNO", "A.KIND=1", "A.INLIBDATE", "A.INLIBNAME", "A.SUPPLIERSNAME", 1},
    {"tbInLib", "tbInLibDetail", "INLIBNO", "A.KIND=2", "A.INLIBDATE", "A.INLIBNAME", "A.SUPPLIERSNAME", -1},
    {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "A.KIND=1", "A.OUTLIBDATE", "A.RECNAME", "''", -1},
    {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "A.KIND=2", "A.OUTLIBDATE", "A.RECNAME", "''", 1},
    {"tbLoss", "tbLossDetail", "RECNO", "1=1", "A.LOSSDATE", "A.RECNAME", "''", -1},
    {"tbMatReg", "tbMatRegDetail", "RECNO", "1=1", "A.REGDATE", "''", "''", 1},
};

// A plain reader takes every value of every row it asked for.
double TakeRow(QSqlQuery &q, int columns)
{
    double sum = 0;
    for (int c = 0; c < columns; ++c) {
        const QVariant v = q.value(c);
        sum += v.typeId() == QMetaType::Double ? v.toDouble() : double(v.isValid());
    }
    return sum;
}

// 收发存表's yardstick: per material and kind, the sums before and within the period.
int RawFlow(QSqlDatabase &db)
{
    QStringList members;
    QVariantList params;
    const QVariant begin = platform::TSqlDialect::DateTimeParam(kBegin.startOfDay());
    const QVariant after = platform::TSqlDialect::DateTimeParam(kEnd.addDays(1).startOfDay());
    int k = 0;
    for (const TRawKind &kind : kRawKinds) {
        for (const bool owner : {false, true}) {
            const bool split = QLatin1String(kind.header) != QLatin1String("tbLoss") &&
                               QLatin1String(kind.header) != QLatin1String("tbMatReg");
            if (owner && !split)
                continue;
            members << QStringLiteral("SELECT B.RESID,SUM(CASE WHEN %1<? THEN B.QUANTITY ELSE 0 END) AS ZQ,SUM(CASE "
                                      "WHEN %1<? THEN B.QUANTITY*B.PRICE ELSE 0 END) AS ZA,SUM(CASE WHEN %1>=? THEN "
                                      "B.QUANTITY ELSE 0 END) AS BQ,SUM(CASE WHEN %1>=? THEN B.QUANTITY*B.PRICE ELSE 0 "
                                      "END) AS BA,%2 AS K FROM %3 A JOIN %4 B ON B.%5=A.%5 WHERE A.PRONO=? AND %6%7 "
                                      "AND %1<? GROUP BY B.RESID")
                           .arg(QLatin1String(kind.date))
                           .arg(k++)
                           .arg(QLatin1String(kind.header), QLatin1String(kind.lines), QLatin1String(kind.join),
                                QLatin1String(kind.where),
                                split ? (owner ? QStringLiteral(" AND COALESCE(A.PARTYAMAT,0)=1")
                                               : QStringLiteral(" AND COALESCE(A.PARTYAMAT,0)<>1"))
                                      : QString());
            params << begin << begin << begin << begin << kProject << after;
        }
    }
    int rows = 0;
    double sink = 0;
    rows =
        benchsupport::RawRows(db,
                              QStringLiteral("SELECT R.RESNO,R.NAME,R.SPEC,R.UNT,R.RESINDEXID,X.* FROM (") +
                                  members.join(QStringLiteral(" UNION ALL ")) +
                                  QStringLiteral(") X JOIN tbResource R ON R.ID=X.RESID ORDER BY R.RESINDEXID,R.NAME"),
                              params, [&](QSqlQuery &q) { sink += TakeRow(q, 11); });
    benchmark::DoNotOptimize(sink);
    return rows;
}

// 保管账's yardstick: every line of the project in material and date order.
[[gnu::noinline]] int RawCards(QSqlDatabase &db)
{
    QStringList members;
    QVariantList params;
    for (const TRawKind &kind : kRawKinds) {
        // the day's receipts before its issues, as a balance needs them
        members << QStringLiteral("SELECT B.RESID AS RESID,%1 AS D,A.%2 AS R,%3 AS DIR,B.QUANTITY AS Q,B.PRICE AS P,%7 "
                                  "AS NM,%8 AS S FROM %4 A JOIN %5 B ON B.%2=A.%2 WHERE A.PRONO=? AND %6")
                       .arg(QLatin1String(kind.date), QLatin1String(kind.join))
                       .arg(kind.direction > 0 ? 0 : 1)
                       .arg(QLatin1String(kind.header), QLatin1String(kind.lines), QLatin1String(kind.where),
                            QLatin1String(kind.name), QLatin1String(kind.supplier));
        params << kProject;
    }
    double sink = 0;
    const int rows = benchsupport::RawRows(db,
                                           // the dates as the text the server sends, as ours reads them (the driver's
                                           // own conversion costs a time-zone look-up per value)
                                           QStringLiteral("SELECT RESID,CAST(D AS VARCHAR),R,DIR,Q,P,NM,S FROM (") +
                                               members.join(QStringLiteral(" UNION ALL ")) +
                                               QStringLiteral(") L ORDER BY RESID,L.D,DIR,R"),
                                           params, [&](QSqlQuery &q) { sink += TakeRow(q, 8); });
    benchmark::DoNotOptimize(sink);
    return rows;
}

void BM_StockFlow(benchmark::State &state)
{
    BenchDb b;
    if (!b.Start(state.range(0) == 1)) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    QSqlDatabase db = b.op.Database();
    platform::TDataSet table;
    const rptsum::TRptSearchInfo info = Conditions(true);
    int ours = 0, raw = 0;
    benchsupport::TSideBySide s;
    for (auto _ : state) {
        rptsum::TRptSFCReceipt report({&table});
        report.DbOp = &b.op;
        report.CheckConditions(info);
        RunBoth(
            s,
            [&] {
                report.FillData();
                ours = table.RecordCount();
            },
            [&] { raw = RawFlow(db); });
    }
    s.Report(state, state.range(0) == 1 ? benchsupport::TRatioBy::Wall : benchsupport::TRatioBy::Cpu);
    state.counters["lines"] = double(kDocuments) * kLinesPerDocument;
    state.counters["report_rows"] = ours;
    state.counters["raw_rows"] = raw;
}
BENCHMARK(BM_StockFlow)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Iterations())
    ->Apply(benchsupport::OnceWhenShort);

// The report's own statement of its lines, as its line query builds it over every date (the query mirrored here:
// the project, every term, a material's lines together).
std::pair<QString, QVariantList> CustodyLineStatement(db::TIntfDbOp &op)
{
    std::pair<QString, QVariantList> statement;
    settlement::TTermQuery q;
    q.ProNos = {kProject};
    q.AllDates = true;
    q.Begin = kBegin;
    q.End = kEnd;
    q.ByMaterial = true;
    for (int t = 0; t < settlement::kStockTermCount; ++t)
        q.Terms << settlement::TStockTerm(t);
    q.Stream = [&statement](const QString &sql, const QVariantList &params) {
        statement = {sql, params};
        return db::RowStreamOf(nullptr);
    };
    settlement::TTermLineReader capture(&op, q);
    return statement;
}

// The bare read of a statement: forward-only, every value of every row taken (a function of its own, so that an
// instruction profile shows it apart).
[[gnu::noinline]] int BareRows(QSqlDatabase &db, const QString &sql, const QVariantList &params, int columns)
{
    double sink = 0;
    const int rows = benchsupport::RawRows(db, sql, params, [&](QSqlQuery &q) { sink += TakeRow(q, columns); });
    benchmark::DoNotOptimize(sink);
    return rows;
}

// 保管账 beside two yardsticks: the hand-written statement of the lines (raw_ms, ratio) and the bare forward-only read
// of the report's own statement of its lines (bare_ms, bare_ratio: wall time; every value of every row taken).
void BM_CustodyLedger(benchmark::State &state)
{
    BenchDb b;
    if (!b.Start(state.range(0) == 1)) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    QSqlDatabase db = b.op.Database();
    platform::TDataSet materials, cards;
    const rptsum::TRptSearchInfo info = Conditions(false);
    const auto [lineSql, lineParams] = CustodyLineStatement(b.op);
    int ours = 0, raw = 0, bare = 0;
    benchsupport::TSideBySide s;
    benchsupport::TTimes bareTimes;
    double oursWall = 0;
    for (auto _ : state) {
        rptsum::TRptBGZReceipt report({&materials, &cards});
        report.DbOp = &b.op;
        report.CheckConditions(info);
        const benchsupport::TTimes o = ProcessTimesOf([&] {
            report.FillData();
            ours = cards.RecordCount();
        });
        s.Add(o, ProcessTimesOf([&] { raw = RawCards(db); }));
        oursWall += o.wall;
        const benchsupport::TTimes t =
            ProcessTimesOf([&, &sql = lineSql, &params = lineParams] { bare = BareRows(db, sql, params, 9); });
        bareTimes.wall += t.wall;
        bareTimes.cpu += t.cpu;
    }
    s.Report(state, state.range(0) == 1 ? benchsupport::TRatioBy::Wall : benchsupport::TRatioBy::Cpu);
    const double runs = std::max<double>(1, double(state.iterations()));
    state.counters["bare_ms"] = 1000 * bareTimes.wall / runs;
    state.counters["bare_cpu_ms"] = 1000 * bareTimes.cpu / runs;
    state.counters["bare_ratio"] = bareTimes.wall > 0 ? oursWall / bareTimes.wall : 0;
    state.counters["lines"] = double(kDocuments) * kLinesPerDocument;
    state.counters["card_rows"] = ours;
    state.counters["raw_rows"] = raw;
    state.counters["bare_rows"] = bare;
}
BENCHMARK(BM_CustodyLedger)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Iterations())
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
