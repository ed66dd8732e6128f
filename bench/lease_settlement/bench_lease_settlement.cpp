// The lease settlement of a month over 100,000 lease-in lines (1,000 lease-ins of 100 lines, 20 projects, 10
// lessors, leased over 2024 for 10 to 200 days each, first and last day counted), on SQLite and on PostgreSQL
// (SENVARA_TEST_PG_HOST, _PORT, _USER), beside the yardstick a plain reader would write:
//   ours: TLeaseSettlement::Compute for June 2024 (the lease-ins of the period read with their lines, their returns
//         and stops looked for, each line's days in the month counted, rows per project and lessor);
//   raw:  one hand-written statement summing quantity × daily rent × the days of the lease inside June per project
//         and lessor, read forward-only.
// After each run the rows and their rents are compared.
//   TZ=:/etc/localtime build/bench/lease_settlement/bench_lease_settlement --benchmark_counters_tabular=true
// Target: ratio <= 2.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "lease/LeaseSettlement.h"
#include "lease/LeaseTables.h"
#include "platform/core/AppDir.h"
#include "platform/data/SqlDialect.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <random>

using namespace senvara;
using namespace senvara::lease;

namespace {

// With 100 lines each, the full size gives 1000 x 100 = 100,000 lines.
const int kLeases = benchsupport::Sized(1000, 20);
const int kLinesEach = 100;
const int kProjects = 20;
const int kLessors = 10;
// Both days belong to the period; the raw statement gets its exclusive upper bound by adding a
// day.
const TSettlementPeriod kJune{QDate(2024, 6, 1), QDate(2024, 6, 30)};

// One filled database with two connections to it: op for the settlement under test and raw for the
// hand-written statement. An empty error means it is ready for use.
struct BenchDb {
    QTemporaryDir dir;
    benchsupport::TPgScratchDatabase pgDatabase;
    db::TInstAdoOp op;
    QSqlDatabase raw;
    QString error;
    bool postgres = false;

    ~BenchDb()
    {
        // Qt wants no QSqlDatabase handle left on a connection when it is removed. The name is
        // therefore copied first, then the member is replaced by an empty handle, and only then is
        // the connection removed. The name is empty if Start never got as far as the clone.
        const QString name = raw.connectionName();
        raw = QSqlDatabase();
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }

    bool Start(bool pg)
    {
        postgres = pg;
        platform::SetAppDir(dir.path());
        QString conn = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("bench.db"));
        if (pg) {
            if (!pgDatabase.Create(QStringLiteral("senvara_benchls_"), &error))
                return false;
            conn = pgDatabase.ConnectionString();
        }
        if (!op.ConnectTo(conn, &error))
            return false;
        // The tables must exist before Fill writes to them.
        db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->EnsureSchema();
        EnsureLeaseTables(op);
        Fill();
        // Gives the server's planner current statistics after the bulk load, for both statements
        // alike.
        if (pg)
            op.ExecSQL(QStringLiteral("ANALYZE"), true);
        // A clone copies the connection settings but is not open yet. It comes after Fill has
        // committed, so the second connection sees the rows. Each engine has its own connection
        // name, because Qt would replace an earlier connection of the same name.
        raw = QSqlDatabase::cloneDatabase(op.Database(),
                                          pg ? QStringLiteral("ls_raw_pg") : QStringLiteral("ls_raw_lite"));
        if (!raw.open())
            error = QStringLiteral("the raw connection did not open");
        // Fill returns nothing and reports through error, so this test covers its failures as well
        // as the open above.
        return error.isEmpty();
    }

    void Fill()
    {
        // A fixed seed and a fixed order of draws give both engines the same leases; an added or
        // moved draw changes all the data after it.
        std::mt19937 rng(23);
        QSqlDatabase db = op.Database();
        QList<QVariantList> rows;
        // Start judges success by the error text alone, so a failed insert that left no text gets
        // a general one here.
        const auto flush = [&](const char *table, const QStringList &columns, bool all) {
            if (!benchsupport::InsertRows(db, QString::fromLatin1(table), columns, rows, all, &error) &&
                error.isEmpty())
                error = QStringLiteral("insert failed");
        };
        // A single transaction spares a commit for each insert statement.
        op.BeginTrans();
        const QStringList projectColumns = {"ID", "PRONO", "NAME", "DISABLE"};
        for (int p = 0; p < kProjects; ++p)
            rows << QVariantList{QStringLiteral("P%1").arg(p), QStringLiteral("XM-%1").arg(p),
                                 QStringLiteral("工程%1").arg(p), 0};
        // The lease headers are collected in the same list next, with other columns, so no project
        // row may be left in it after this call.
        flush("tbProjectInfo", projectColumns, true);
        const QStringList headerColumns = {"ID",        "RECNO",    "RECKIND", "PRONO", "SUPPLIERSID", "SUPPLIERSNAME",
                                           "LEASEDATE", "BACKDATE", "CALCKIND"};
        const QStringList lineColumns = {"ID", "SEQ", "RECNO", "RESID", "QUANTITY", "DAILYRENT", "MONTHLYRENT"};
        QList<QVariantList> lines;
        for (int l = 0; l < kLeases; ++l) {
            // Start dates run from 1 January to 25 November 2024, so some leases end before June
            // and some begin after it, and both sides have to leave those out.
            const QDate lease = QDate(2024, 1, 1).addDays(int(rng() % 330));
            const QString no = QStringLiteral("ZR%1").arg(l, 6, 10, QLatin1Char('0'));
            // Drawn once per lease, so that the lessor's number and name belong together; the raw
            // statement groups by the name.
            const int lessor = int(rng() % kLessors);
            // The values stand in the order of headerColumns. The return date is 10 to 199 days
            // after the start, which makes 11 to 200 days with both ends counted.
            rows << QVariantList{
                QStringLiteral("H%1").arg(l),
                no,
                int(lkLeaseIn),
                QStringLiteral("XM-%1").arg(int(rng() % kProjects)),
                QStringLiteral("S%1").arg(lessor),
                QStringLiteral("租赁公司%1").arg(lessor),
                platform::TSqlDialect::DateTimeParam(lease.startOfDay()),
                platform::TSqlDialect::DateTimeParam(lease.addDays(10 + int(rng() % 190)).startOfDay()),
                0};
            flush("tbLease", headerColumns, false);
            for (int i = 0; i < kLinesEach; ++i) {
                // Quantities are whole numbers from 1 to 50 and daily rents go from 0.5 to 10 in
                // halves. A double holds such products and their sums exactly, so rounding does
                // not blur the comparison.
                lines << QVariantList{QStringLiteral("L%1-%2").arg(l).arg(i),
                                      i + 1,
                                      no,
                                      QStringLiteral("R%1").arg(int(rng() % 500)),
                                      double(1 + rng() % 50),
                                      double(1 + rng() % 20) / 2,
                                      0.0};
                if (!benchsupport::InsertRows(db, QStringLiteral("tbLeaseDetail"), lineColumns, lines, false, &error) &&
                    error.isEmpty())
                    error = QStringLiteral("insert failed");
            }
        }
        // Sends what the calls inside the loop left waiting, headers first and then lines, before
        // the commit.
        flush("tbLease", headerColumns, true);
        benchsupport::InsertRows(db, QStringLiteral("tbLeaseDetail"), lineColumns, lines, true, &error);
        op.CommitTrans();
    }

    // The hand-written settlement: every line's days inside the month, summed per project and lessor.
    QString RawSql() const
    {
        // Cuts the lease to the month and counts both ends. A lease from 10 June to 20 July gives
        // 30 - 10 + 1 = 21 days. In SQLite, MIN and MAX with two arguments pick the smaller or
        // larger value of one row, and substr keeps only the date part of the text.
        const QString days = postgres
                                 ? QStringLiteral("((LEAST(H.BACKDATE, ?)::date - GREATEST(H.LEASEDATE, ?)::date) + 1)")
                                 : QStringLiteral("(CAST(julianday(substr(MIN(H.BACKDATE, ?),1,10)) - "
                                                  "julianday(substr(MAX(H.LEASEDATE, ?),1,10)) AS INTEGER) + 1)");
        // The placeholders come in the order last day, first day, day after the last, first day.
        // The WHERE part keeps only leases that touch the month, so the day count is at least 1: a
        // lease returned on 1 June still counts one day.
        return QStringLiteral("SELECT H.PRONO, H.SUPPLIERSNAME, SUM(D.QUANTITY*D.DAILYRENT*") + days +
               QStringLiteral(") FROM tbLease H JOIN tbLeaseDetail D ON D.RECNO=H.RECNO WHERE H.RECKIND=1 AND "
                              "H.LEASEDATE<? AND H.BACKDATE>=? GROUP BY H.PRONO, H.SUPPLIERSNAME "
                              "ORDER BY H.PRONO, H.SUPPLIERSNAME");
    }
};

BenchDb &Database(bool postgres)
{
    static BenchDb *dbs[2] = {nullptr, nullptr};
    // A reference to the slot, so that the new pointer is stored in the array and later calls find
    // it.
    BenchDb *&b = dbs[postgres ? 1 : 0];
    if (!b) {
        b = new BenchDb;
        // A database that failed to start stays in its slot with its error. Later calls do not try
        // again, and the benchmark skips itself with that text.
        if (!b->Start(postgres))
            qWarning("bench_lease_settlement: %s", qPrintable(b->error));
    }
    return *b;
}

void BM_Settlement(benchmark::State &state)
{
    const bool pg = state.range(0) == 1;
    BenchDb &b = Database(pg);
    if (!b.error.isEmpty()) {
        state.SkipWithError(qPrintable(b.error));
        return;
    }
    std::map<std::pair<QString, QString>, double> ours, raw;
    const auto oursRun = [&] {
        // Emptied in each pass, so the comparison after the loop sees the last pass only.
        ours.clear();
        // Assigns instead of adding: a second row for the same project and lessor would overwrite
        // the first and show up as a difference.
        for (const TSettlementRow &r : TLeaseSettlement::Compute(b.op, kJune))
            ours[{r.proNo, r.lessorName}] = r.Charged();
    };
    const QVariant end = platform::TSqlDialect::DateTimeParam(kJune.to.startOfDay());
    const QVariant from = platform::TSqlDialect::DateTimeParam(kJune.from.startOfDay());
    const QVariant after = platform::TSqlDialect::DateTimeParam(kJune.to.addDays(1).startOfDay());
    const auto rawRun = [&] {
        raw.clear();
        // The values are bound by position and must follow the placeholders of RawSql; from is
        // needed twice.
        benchsupport::RawRows(b.raw, b.RawSql(), {end, from, after, from}, [&](QSqlQuery &q) {
            raw[{q.value(0).toString(), q.value(1).toString()}] = q.value(2).toDouble();
        });
    };
    benchsupport::TSideBySide s;
    for (auto _ : state)
        s.Run(oursRun, rawRun);
    // The PostgreSQL server works in its own process, which this process's CPU time does not
    // include, so wall time is compared there. SQLite runs inside this process.
    s.Report(state, pg ? benchsupport::TRatioBy::Wall : benchsupport::TRatioBy::Cpu);
    // Two empty results would agree with each other, so an empty settlement counts as a failure.
    bool same = ours.size() == raw.size() && !ours.empty();
    // Equal sizes and every raw key found in ours mean the same set of keys. The count test must
    // stand before ours[key], which would otherwise insert a missing key with 0.
    for (const auto &[key, rent] : raw)
        same = same && ours.count(key) && std::abs(ours[key] - rent) < 0.01;
    if (!same)
        state.SkipWithError("the settlements differ");
    state.counters["rows"] = double(ours.size());
    // All lines stored, including those of leases outside June.
    state.counters["lines"] = double(kLeases * kLinesEach);
}
BENCHMARK(BM_Settlement)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // Qt loads its SQL drivers as plugins and needs the application object for that, so it is
    // created before any benchmark opens a database.
    QCoreApplication app(argc, argv);
    return benchsupport::RunBenchmarks(&argc, argv);
}
