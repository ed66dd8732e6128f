// The department × category table of "领料汇总" over 500,000 issue lines, on SQLite and on PostgreSQL
// (SENVARA_TEST_PG_HOST, _PORT, _USER), beside the yardstick a plain reader would write. A project with a
// sub-project holds 25,000 issues and returns to store of 20 lines, bought and owner-supplied, over 5,000 materials
// in 12 categories and 30 departments; another project holds a tenth as much, never in the scope.
//   ours: the project's enabled subtree checked and the table read (ReadCategoryPivot: one grouped statement, the
//         departments and categories sorted, the cells placed)
//   raw:  the project tree walked in the client, one hand-written grouped statement, its rows into a hash
// After the first run both tables are compared cell by cell.
//   build/bench/queries/bench_issue_pivot --benchmark_counters_tabular=true
// Target: ours <= 2 s, ratio <= 2.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/AppDir.h"
#include "platform/data/SqlDialect.h"
#include "reports/queries/SumQueryHelpers.h"
#include "stock/out/OutLibTable.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>

using namespace senvara;
using namespace senvara::queries;

namespace {

// Counts only the documents of the project and its sub-project. Fill adds a tenth for the other
// one: 25,000 + 2,500 documents of 20 lines make 550,000 lines in the table.
const int kDocuments = benchsupport::Sized(25000, 200);
constexpr int kLinesPerDocument = 20;
const int kMaterials = benchsupport::Sized(5000, 100);
constexpr int kDepartments = 30;
const QString kProject = QStringLiteral("P");
const QString kSub = QStringLiteral("PS");
const QString kOther = QStringLiteral("O");

// Members are destroyed in reverse order, so op goes before the scratch database and before the
// directory holding the SQLite file. The fixed seed gives both databases the same rows.
struct BenchDb {
    QTemporaryDir dir;
    benchsupport::TPgScratchDatabase pgDatabase; // dropped after the connection closed
    db::TInstAdoOp op;
    QString error;
    std::mt19937 rng{128};

    bool Start(bool postgres)
    {
        platform::SetAppDir(dir.path());
        QString conn = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("bench.db"));
        if (postgres) {
            if (!pgDatabase.Create(QStringLiteral("senvara_benchpivot_"), &error))
                return false;
            conn = pgDatabase.ConnectionString();
        }
        if (!op.ConnectTo(conn, &error))
            return false;
        // The tables must exist before Fill, which inserts by table and column name.
        db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->EnsureSchema();
        db::TIoTable::Create<materials::TResourceTable>(&op)->EnsureSchema();
        db::TIoTable::Create<out::TOutLibTable>(&op)->EnsureSchema();
        db::TIoTable::Create<out::TOutLibDetailTable>(&op)->EnsureSchema();
        Fill();
        // PostgreSQL plans from collected statistics; without this, plans right after a bulk load
        // would depend on whether autovacuum had already come by.
        if (postgres)
            op.ExecSQL(QStringLiteral("ANALYZE"), true);
        // Insert hands error to its helper, so a message left there while filling makes Start fail
        // too.
        return error.isEmpty();
    }

    // Rows of one statement, written 100 at a time.
    void Insert(const QString &table, const QStringList &columns, QList<QVariantList> &rows, bool all = false)
    {
        // Callers append to rows and call this after every row; all=true writes the remainder.
        // Fill reuses its lists, so it relies on written rows being taken out of them.
        QSqlDatabase db = op.Database();
        benchsupport::InsertRows(db, table, columns, rows, all, &error);
    }

    void Fill()
    {
        // One transaction around the whole load; otherwise SQLite would commit every insert
        // statement by itself.
        op.BeginTrans();
        // PARENTID refers to the parent's ID, not its PRONO: PS hangs under P through I0, while P
        // and O are roots with -1.
        QList<QVariantList> rows = {
            {"I0", kProject, kProject, "-1", 0}, {"I1", kSub, kSub, "I0", 0}, {"I2", kOther, kOther, "-1", 0}};
        Insert(QStringLiteral("tbProjectInfo"), {"ID", "PRONO", "NAME", "PARENTID", "DISABLE"}, rows, true);
        const QStringList materialColumns{"ID", "RESNO", "NAME", "UNT", "RESTYPE"};
        for (int m = 0; m < kMaterials; ++m) {
            rows.append({QStringLiteral("R%1").arg(m), QStringLiteral("C-%1").arg(m), QStringLiteral("材料%1").arg(m),
                         QStringLiteral("吨"), QStringLiteral("类别%1").arg(m % 12)});
            Insert(QStringLiteral("tbResource"), materialColumns, rows);
        }
        Insert(QStringLiteral("tbResource"), materialColumns, rows, true);
        const QStringList headerColumns{"ID", "PRONO", "OUTLIBNO", "OUTLIBDATE", "KIND", "PARTYAMAT", "DEPARTMENT"};
        const QStringList lineColumns{"ID", "OUTLIBNO", "RESID", "QUANTITY", "PRICE"};
        QList<QVariantList> headers, lines;
        int id = 0;
        // The last tenth, documents 25,000 to 27,499 at full size, goes to the other project; of
        // the rest about 70% fall to P and 30% to PS.
        for (int d = 0; d < kDocuments + kDocuments / 10; ++d) {
            const QString proNo = d >= kDocuments ? kOther : (rng() % 10 < 7 ? kProject : kSub);
            const QString no = QStringLiteral("D%1").arg(d);
            headers.append(
                {QString::number(++id), proNo, no,
                 platform::TSqlDialect::DateTimeParam(QDateTime(QDate(2025, 1, 1).addDays(d % 365), QTime(8, 0))),
                 rng() % 5 == 0 ? 2 : 1, rng() % 4 == 0 ? 1 : 0, QStringLiteral("班组%1").arg(rng() % kDepartments)});
            Insert(QStringLiteral("tbOutLib"), headerColumns, headers);
            for (int i = 0; i < kLinesPerDocument; ++i) {
                // Prices are quarters from 0.25 to 50, exact in binary, so sums of doubles do not
                // depend on the order in which a database adds the rows.
                lines.append({QString::number(++id), no, QStringLiteral("R%1").arg(rng() % kMaterials),
                              double(1 + rng() % 50), double(1 + rng() % 200) / 4});
                // A hundred lines are full after five documents, a hundred headers only after a
                // hundred, so lines reach their table before their headers do.
                Insert(QStringLiteral("tbOutLibDetail"), lineColumns, lines);
            }
        }
        // Writes what is left of the last batch before the commit: with 220 documents, 20 headers
        // remain after two batches of 100.
        Insert(QStringLiteral("tbOutLib"), headerColumns, headers, true);
        Insert(QStringLiteral("tbOutLibDetail"), lineColumns, lines, true);
        op.CommitTrans();
    }
};

using TCells = QHash<QString, std::pair<double, double>>; // department + "|" + category

// Flattens the pivot into the map Raw builds. A failed scope check returns an empty map, which
// Same rejects. Only cells marked Any are copied, since a grouped statement has no row for a pair
// without lines.
TCells Ours(db::TInstAdoOp &op)
{
    purchase::TProjectScope scope;
    if (!ProjectSubtree(&op, kProject, scope))
        return {};
    const TCategoryPivot pivot = ReadCategoryPivot(&op, scope, {}, {});
    TCells cells;
    for (int d = 0; d < pivot.Departments.size(); ++d)
        for (int c = 0; c < pivot.Categories.size(); ++c)
            if (pivot.Cells[d][c].Any)
                cells.insert(pivot.Departments[d] + '|' + pivot.Categories[c],
                             {pivot.Cells[d][c].Qty, pivot.Cells[d][c].Total});
    return cells;
}

TCells Raw(db::TInstAdoOp &op)
{
    QSqlDatabase db = op.Database();
    const QStringList scope = benchsupport::RawProjectTree(db, kProject);
    QVariantList params;
    // One parameter per placeholder: a scope of P and PS gives IN (?,?).
    for (const QString &p : scope)
        params << p;
    TCells cells;
    // Kind 1 adds and any other kind subtracts: 10 issued and 4 returned at 2.5 give quantity 6
    // and amount 15.
    benchsupport::RawRows(
        db,
        QStringLiteral("SELECT A.DEPARTMENT,C.RESTYPE,SUM(CASE WHEN A.KIND=1 THEN B.QUANTITY ELSE -B.QUANTITY END),"
                       "SUM(CASE WHEN A.KIND=1 THEN B.QUANTITY*B.PRICE ELSE -B.QUANTITY*B.PRICE END) FROM tbOutLib A "
                       "JOIN tbOutLibDetail B ON A.OUTLIBNO=B.OUTLIBNO JOIN tbResource C ON B.RESID=C.ID WHERE "
                       "A.PRONO IN (%1) GROUP BY A.DEPARTMENT,C.RESTYPE")
            .arg(QStringList(scope.size(), QStringLiteral("?")).join(',')),
        params, [&](QSqlQuery &q) {
            // GROUP BY yields each pair once, so no insert overwrites another. The key must be
            // built exactly as in Ours.
            cells.insert(q.value(0).toString() + '|' + q.value(1).toString(),
                         {q.value(2).toDouble(), q.value(3).toDouble()});
        });
    return cells;
}

bool Same(const TCells &a, const TCells &b)
{
    // Two empty results count as different, so a failure on both sides cannot pass. With equal
    // sizes, finding every key of a in b proves the key sets equal.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    for (auto i = a.cbegin(); i != a.cend(); ++i) {
        const auto j = b.constFind(i.key());
        if (j == b.cend() || std::abs(j->first - i->first) > 1e-6 || std::abs(j->second - i->second) > 1e-6)
            return false;
    }
    return true;
}

void BM_IssuePivot(benchmark::State &state)
{
    BenchDb b;
    if (!b.Start(state.range(0) == 1)) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    benchsupport::TSideBySide times;
    bool compared = false;
    int cells = 0;
    for (auto _ : state) {
        TCells o, r;
        times.Run([&] { o = Ours(b.op); }, [&] { r = Raw(b.op); });
        // Compared once, outside the two callables handed to Run.
        if (!compared) {
            if (!Same(o, r)) {
                state.SkipWithError(QStringLiteral("the yardstick differs: %1 cells against %2")
                                        .arg(o.size())
                                        .arg(r.size())
                                        .toStdString()
                                        .c_str());
                // Google Benchmark requires leaving the loop after SkipWithError.
                break;
            }
            cells = int(o.size());
            compared = true;
        }
    }
    times.Report(state, benchsupport::TRatioBy::Wall); // the database's work counts
    state.counters["cells"] = cells;
    state.counters["lines"] = double(kDocuments + kDocuments / 10) * kLinesPerDocument;
}
// Each call of the function builds its database anew; a fixed iteration count avoids the repeated
// calls by which the library would otherwise search for one.
BENCHMARK(BM_IssuePivot)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // Must outlive every database connection; the benchmarks' are local to their functions and
    // gone before app is.
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
