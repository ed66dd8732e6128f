// The machinery register's long lists, on SQLite and on PostgreSQL (SENVARA_TEST_PG_HOST, _PORT, _USER), beside the
// yardstick a plain reader would write. The register holds 20,000 machines; 5,000 of them served 100 projects with
// 40,000 stays, and they carry 40,000 repairs and 20,000 each of depreciation, other fees and fuel.
//   BM_MachineList:   ours: the machine table object read afresh (ORDER BY SEQ, REGDATE, NUM) and every machine put
//                     into the ledger's list grid (its columns and cells as the window fills them, headless);
//                     raw:  the same statement read forward-only and the same cells set straight.
//   BM_UsageSummary:  ours: the usage summary without a filter (ReadUsageSummary) into the summary's grid;
//                     raw:  the same joins written by hand, read forward-only, the same cells set straight.
// After the first run the row counts are compared.
//   TZ=:/etc/localtime build/bench/machinery/bench_machinery --benchmark_counters_tabular=true
// Target: ratio <= 2. Without TZ glibc reads the zone file again for every local date-time the drivers and the
// record layer make; ours makes more of them than the yardstick (every date column of the machine is read into its
// record), so the machine list on PostgreSQL then measured 2.8 where it measures 1.2-1.4 with TZ set.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "lease/machinery/JXGrid.h"
#include "lease/machinery/JXStore.h"
#include "lease/machinery/JXTables.h"
#include "platform/core/AppDir.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

using namespace senvara;
using namespace senvara::machinery;

namespace {

// (the short run of the test suite: a small register)
const int kMachines = benchsupport::Sized(20000, 200);
// Has to stay at or below kMachines: stays and costs draw their machine numbers below this bound,
// and a number without a machine would drop out of the summary's inner join.
const int kUsedMachines = benchsupport::Sized(5000, 50);
const int kProjects = benchsupport::Sized(100, 10);
// Also the row count BM_UsageSummary expects, since the summary has one row for each stay.
const int kStays = benchsupport::Sized(40000, 400);
const int kRepairs = benchsupport::Sized(40000, 400);
const int kEachOther = benchsupport::Sized(20000, 200);

// One filled database with two connections to it: op for the record layer and raw for the
// yardstick. An empty error means it can be used; Start and Fill both report through that field,
// and the benchmarks check it before they measure.
struct BenchDb {
    QTemporaryDir dir;
    benchsupport::TPgScratchDatabase pgDatabase;
    db::TInstAdoOp op;
    QSqlDatabase raw;
    QString error;

    ~BenchDb()
    {
        // Qt wants no QSqlDatabase copy left when a connection is removed, so the name is taken
        // first and raw is then replaced by an empty handle. The name is empty when Start gave up
        // before the clone was made.
        const QString name = raw.connectionName();
        raw = QSqlDatabase();
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }

    // The order matters: the tables must exist before Fill, and the raw connection is opened only
    // after the rows are committed. Returns false with the reason in error.
    bool Start(bool postgres)
    {
        platform::SetAppDir(dir.path());
        QString conn = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("bench.db"));
        if (postgres) {
            if (!pgDatabase.Create(QStringLiteral("senvara_benchjx_"), &error))
                return false;
            conn = pgDatabase.ConnectionString();
        }
        if (!op.ConnectTo(conn, &error))
            return false;
        db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->EnsureSchema();
        EnsureMachineryTables(op);
        // Fill returns nothing. A failed insert leaves its text in error, which the last line of
        // Start turns into false.
        Fill();
        // Gives PostgreSQL's planner statistics on the tables just filled; without them the joins
        // of both sides would be planned on default guesses until autovacuum came round.
        if (postgres)
            op.ExecSQL(QStringLiteral("ANALYZE"), true);
        // the yardstick reads on a connection of its own
        raw = QSqlDatabase::cloneDatabase(op.Database(),
                                          postgres ? QStringLiteral("jx_raw_pg") : QStringLiteral("jx_raw_lite"));
        // cloneDatabase copies the connection settings but not the open state, so the clone needs
        // an open of its own.
        if (!raw.open())
            error = QStringLiteral("the raw connection did not open");
        return error.isEmpty();
    }

    void Fill()
    {
        // The fixed seed makes each Fill draw the same sequence, so SQLite and PostgreSQL hold the
        // same register and runs can be compared. Adding or moving a draw changes all data after
        // it.
        std::mt19937 rng(17);
        // A day from 2025-01-01 up to 699 days later, 2026-12-01, in the form the dialect binds as
        // a parameter.
        const auto day = [&rng] {
            return platform::TSqlDialect::DateTimeParam(QDate(2025, 1, 1).addDays(int(rng() % 700)).startOfDay());
        };
        QSqlDatabase db = op.Database();
        QList<QVariantList> rows;
        // All tables share the one rows buffer. The call with all set to true closes a table and
        // has to come before rows of the next one are added, because these have other columns. The
        // general text is set only if a failed insert left error empty, which Start would take for
        // success.
        const auto flush = [&](const char *table, const QStringList &columns, bool all) {
            if (!benchsupport::InsertRows(db, QString::fromLatin1(table), columns, rows, all, &error) &&
                error.isEmpty())
                error = QStringLiteral("insert failed");
        };
        // The inserts go through op's own connection, so this one transaction covers them all
        // instead of a commit for each statement.
        op.BeginTrans();
        const QStringList projectColumns = {"ID", "PRONO", "NAME", "DISABLE"};
        for (int p = 0; p < kProjects; ++p) {
            rows << QVariantList{QStringLiteral("P%1").arg(p), QStringLiteral("XM-%1").arg(p),
                                 QStringLiteral("工程%1").arg(p), 0};
            flush("tbProjectInfo", projectColumns, false);
        }
        flush("tbProjectInfo", projectColumns, true);
        const QStringList machineColumns = {"ID",          "SEQ",     "NUM",      "NAME",   "SPEC",     "UNT",
                                            "PARTS",       "BUYDATE", "BUYER",    "TOTAL",  "SUPPLIER", "FACTORY",
                                            "FACTORYDATE", "SOURCE",  "USESTATE", "REMARK", "REGDATE"};
        for (int m = 0; m < kMachines; ++m) {
            // NUM, not ID, is what the other tables refer to: m = 42 gives JX-000042. SEQ is
            // unique, so it alone settles the order of the machine list. TOTAL runs from 5000 to
            // 254999.5 in halves, which a double holds exactly.
            rows << QVariantList{QStringLiteral("M%1").arg(m),
                                 m + 1,
                                 QStringLiteral("JX-%1").arg(m, 6, 10, QLatin1Char('0')),
                                 QStringLiteral("设备%1").arg(m % 300),
                                 QStringLiteral("型号%1").arg(m % 40),
                                 QStringLiteral("台"),
                                 QString(),
                                 day(),
                                 QStringLiteral("采购员%1").arg(m % 20),
                                 double(10000 + rng() % 500000) / 2,
                                 QStringLiteral("供应商%1").arg(m % 50),
                                 QStringLiteral("厂家%1").arg(m % 30),
                                 day(),
                                 m % 3 == 0 ? QStringLiteral("借入") : QStringLiteral("公司采购"),
                                 QString(),
                                 QString(),
                                 day()};
            flush("tbJXInfo", machineColumns, false);
        }
        flush("tbJXInfo", machineColumns, true);
        // Must build the number just as the machine rows do, with the same six-digit padding, or
        // the joins find nothing. Machines from kUsedMachines upwards are never drawn and so do
        // not appear in the summary.
        const auto machine = [&rng] {
            return QStringLiteral("JX-%1").arg(int(rng() % kUsedMachines), 6, 10, QLatin1Char('0'));
        };
        const auto project = [&rng] { return QStringLiteral("XM-%1").arg(int(rng() % kProjects)); };
        // Runs on through the stays and the four cost tables, so no ID repeats among them.
        int id = 0;
        const QStringList useColumns = {"ID", "JXNO", "SEQ", "PRONO", "BEGINDATE", "ENDDATE", "XMFZR", "AUDITSTATUS"};
        for (int i = 0; i < kStays; ++i) {
            rows << QVariantList{QString::number(++id),  machine(), i, project(), day(), day(),
                                 QStringLiteral("张三"), 0};
            flush("tbJXUse", useColumns, false);
        }
        flush("tbJXUse", useColumns, true);
        // Adds count cost rows to one table; figure names its amount column, which is QTY for fuel
        // and TOTAL for the others. Machine and project are drawn independently of the stays: in
        // the full run 40,000 stays cover at most 8% of the 500,000 possible pairs, so most costs
        // meet no stay and most sums in the summary are null.
        const auto amounts = [&](const char *table, int count, const char *figure) {
            const QStringList columns = {"ID", "JXNO", "SEQ", "PRONO", QString::fromLatin1(figure)};
            for (int i = 0; i < count; ++i) {
                rows << QVariantList{QString::number(++id), machine(), i, project(), double(rng() % 10000) / 4};
                flush(table, columns, false);
            }
            flush(table, columns, true);
        };
        amounts("tbJXRepair", kRepairs, "TOTAL");
        amounts("tbJXZJ", kEachOther, "TOTAL");
        amounts("tbJXQTF", kEachOther, "TOTAL");
        amounts("tbJXFuel", kEachOther, "QTY");
        // Until this commit the yardstick's separate connection would see none of the rows.
        op.CommitTrans();
    }
};

// Builds each database on first request and keeps it for the rest of the process, so both
// benchmarks share one fill. The benchmarks call it before Measure, which keeps the fill out of
// the times. A failed start is kept too and not tried again; callers find the reason in error.
BenchDb &Database(bool postgres)
{
    static BenchDb *dbs[2] = {nullptr, nullptr};
    // A reference to the array slot, so the assignment below is remembered for the next call.
    BenchDb *&b = dbs[postgres ? 1 : 0];
    if (!b) {
        b = new BenchDb;
        if (!b->Start(postgres))
            qWarning("bench_machinery: %s", qPrintable(b->error));
    }
    return *b;
}

// The yardstick's cells: every value as it comes, dates and numbers as the grid takes them.
void RawCells(platform::TdxTreeListNode *node, const QSqlQuery &q, const QList<int> &dates, int columns)
{
    for (int c = 0; c < columns; ++c) {
        const QVariant v = q.value(c);
        // Date columns go through the dialect's conversion on either database, and the cell gets
        // the day without the time.
        node->setValue(c, dates.contains(c) ? QVariant(platform::TSqlDialect::DateTimeFromValue(v).date()) : v);
    }
}

// Ours and the yardstick once per iteration; on the server the ratio is of wall time (the server does the work).
template <class Ours, class Raw>
void Measure(benchmark::State &state, Ours &&ours, Raw &&raw)
{
    benchsupport::TSideBySide s;
    for (auto _ : state)
        s.Run(ours, raw);
    // The argument is 0 for SQLite, which works inside this process and so shows in its CPU time,
    // and 1 for PostgreSQL.
    s.Report(state, state.range(0) == 1 ? benchsupport::TRatioBy::Wall : benchsupport::TRatioBy::Cpu);
}

void BM_MachineList(benchmark::State &state)
{
    BenchDb &b = Database(state.range(0) == 1);
    if (!b.error.isEmpty()) {
        state.SkipWithError(qPrintable(b.error));
        return;
    }
    TJXInfoTable table(&b.op);
    const QList<TJXColumn> &columns = JXKindRow(TJXKind::Machine).columns;
    int ours = 0, raw = 0;
    const auto oursRun = [&] {
        platform::TdxTreeList grid;
        DefineJXColumns(grid, columns, "金额");
        // Closed and emptied before each opening, so that every iteration reads the rows from the
        // database as the yardstick must, not only the first.
        table.Close();
        table.ClearCache();
        table.Open(QStringLiteral("ORDER BY SEQ, REGDATE, NUM"));
        // Starts empty in each run and is then handed on from record to record.
        TJXNameCache names;
        grid.beginUpdate();
        for (table.First(); !table.Eof(); table.Next()) {
            db::TIoObject *record = table.CurrentRecord();
            platform::TdxTreeListNode *node = grid.add();
            FillJXRow(node, columns, RecordValues(record, names));
            // The node refers to a record of table. The grid is local to the run and so is gone
            // before the next run clears the table's cache.
            node->setRecord(record);
        }
        grid.endUpdate();
        ours = grid.count();
    };
    const auto rawRun = [&] {
        platform::TdxTreeList grid;
        // The 16 must agree with the select list below and with the last argument of RawCells.
        for (int c = 0; c < 16; ++c)
            grid.addColumn(QString::number(c));
        grid.beginUpdate();
        raw = benchsupport::RawRows(
            b.raw,
            QStringLiteral("SELECT ID, SEQ, NUM, NAME, SPEC, UNT, PARTS, REMARK, BUYDATE, BUYER, TOTAL, SUPPLIER, "
                           "FACTORY, FACTORYDATE, SOURCE, USESTATE FROM tbJXInfo ORDER BY SEQ, REGDATE, NUM"),
            {}, [&](QSqlQuery &q) {
                // Counted from 0 in the select list, 8 is BUYDATE and 13 is FACTORYDATE; a change
                // to the list has to be followed here.
                RawCells(grid.add(), q, {8, 13}, 16);
            });
        grid.endUpdate();
    };
    Measure(state, oursRun, rawRun);
    // Both counts come from the last iteration. The comparison with kMachines also catches two
    // lists that are equally short.
    if (ours != raw || ours != kMachines)
        state.SkipWithError("the lists differ");
    state.counters["rows"] = ours;
}
BENCHMARK(BM_MachineList)->Arg(0)->Arg(1)->ArgNames({"pg"})->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(
    benchsupport::OnceWhenShort);

void BM_UsageSummary(benchmark::State &state)
{
    BenchDb &b = Database(state.range(0) == 1);
    if (!b.error.isEmpty()) {
        state.SkipWithError(qPrintable(b.error));
        return;
    }
    const QList<TJXColumn> &columns = JXUsageColumns();
    int ours = 0, raw = 0;
    const auto oursRun = [&] {
        platform::TdxTreeList grid;
        DefineJXColumns(grid, columns, nullptr);
        std::unique_ptr<platform::TDataSet> ds = ReadUsageSummary(b.op, {});
        TJXNameCache fields;
        // Made once for all rows: value reads from ds, so it follows as the loop moves the data
        // set on. ds has to outlive it.
        const TJXValueOf value = DataSetValues(ds.get(), fields);
        grid.beginUpdate();
        for (ds->First(); !ds->Eof(); ds->Next())
            FillJXRow(grid.add(), columns, value);
        // Runs when all rows are in, whereas the yardstick writes each number as it adds the row.
        NumberJXRows(grid, columns);
        grid.endUpdate();
        ours = grid.count();
    };
    const auto rawRun = [&] {
        platform::TdxTreeList grid;
        // The 20 selected columns and the running number in front of them.
        for (int c = 0; c < 21; ++c)
            grid.addColumn(QString::number(c));
        grid.beginUpdate();
        // Each cost table is summed by machine and project before it is joined, so it adds at most
        // one row to a stay. Joined directly, a stay with 2 repairs and 3 fuel entries would
        // become 6 rows with inflated sums. Two stays of one machine on the same project each show
        // the full sums.
        raw = benchsupport::RawRows(
            b.raw,
            QStringLiteral(
                "SELECT A.NUM, A.NAME, A.SPEC, A.UNT, A.PARTS, A.BUYDATE, A.BUYER, A.TOTAL, A.SUPPLIER, C.NAME, "
                "A.FACTORY, A.FACTORYDATE, A.SOURCE, A.USESTATE, R.T, Z.T, Q.T, F.T, B.BEGINDATE, B.ENDDATE "
                "FROM tbJXInfo A JOIN tbJXUse B ON A.NUM=B.JXNO JOIN tbProjectInfo C ON B.PRONO=C.PRONO "
                "LEFT JOIN (SELECT JXNO, PRONO, SUM(TOTAL) AS T FROM tbJXRepair GROUP BY JXNO, PRONO) R "
                "ON R.JXNO=A.NUM AND R.PRONO=B.PRONO "
                "LEFT JOIN (SELECT JXNO, PRONO, SUM(TOTAL) AS T FROM tbJXZJ GROUP BY JXNO, PRONO) Z "
                "ON Z.JXNO=A.NUM AND Z.PRONO=B.PRONO "
                "LEFT JOIN (SELECT JXNO, PRONO, SUM(TOTAL) AS T FROM tbJXQTF GROUP BY JXNO, PRONO) Q "
                "ON Q.JXNO=A.NUM AND Q.PRONO=B.PRONO "
                "LEFT JOIN (SELECT JXNO, PRONO, SUM(QTY) AS T FROM tbJXFuel GROUP BY JXNO, PRONO) F "
                "ON F.JXNO=A.NUM AND F.PRONO=B.PRONO ORDER BY A.SEQ, A.NUM, B.SEQ, B.BEGINDATE, B.ID"),
            {}, [&](QSqlQuery &q) {
                platform::TdxTreeListNode *node = grid.add();
                // The new node is already counted, so the first row gets 1.
                node->setText(0, QString::number(grid.count()));
                for (int c = 0; c < 20; ++c) {
                    const QVariant v = q.value(c);
                    // Positions in the select list: BUYDATE, FACTORYDATE, BEGINDATE and ENDDATE.
                    // The cell lies one further right because cell 0 holds the number.
                    const bool date = c == 5 || c == 11 || c == 18 || c == 19;
                    node->setValue(c + 1, date ? QVariant(platform::TSqlDialect::DateTimeFromValue(v).date()) : v);
                }
            });
        grid.endUpdate();
    };
    Measure(state, oursRun, rawRun);
    // Every stay refers to one existing machine and one existing project, so the inner joins
    // neither lose nor double a row and the count must equal kStays.
    if (ours != raw || ours != kStays)
        state.SkipWithError("the summaries differ");
    state.counters["rows"] = ours;
}
BENCHMARK(BM_UsageSummary)->Arg(0)->Arg(1)->ArgNames({"pg"})->Unit(benchmark::kMillisecond)->Iterations(3)->Apply(
    benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // Qt's SQL drivers are plugins and need an application object, so it is made before any
    // benchmark opens a database.
    QCoreApplication app(argc, argv);
    return benchsupport::RunBenchmarks(&argc, argv);
}
