// The in-memory dataset against raw QSqlQuery: opening 100,000 rows x 15 columns from SQLite and visiting
// every value, and Locate by ID in 100,000 rows (constant time after the first call builds the index).
//   build/bench/dataset/bench_dataset --benchmark_counters_tabular=true
#include "platform/data/DataSet.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

using namespace senvara::platform;

namespace {

// The rows carry the IDs 1 to kRows and the random searches below draw from that same range, so a
// change of numbering in Db() has to reach them too.
const int kRows = benchsupport::Sized(100000, 200);
// BM_RawQueryVisit reads 15 values a row by position, so its loop bound has to follow this list
// when a column is added or removed.
const char *kSelect =
    "SELECT ID, RESNO, NAME, SPEC, UNIT, QTY, PRICE, AMOUNT, INDATE, DEPOTID, PROJECTID, STATE, REMARK, BILLNO, "
    "FLAG FROM TBSTOCK";

// Built on the first call and shared by the benchmarks here, each of which calls it ahead of its
// timed loop, so the filling is not measured. dir is declared before db because the lambda takes
// the file's path from it.
QSqlDatabase &Db()
{
    static QTemporaryDir dir;
    static QSqlDatabase db = [] {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        d.setDatabaseName(dir.filePath(QStringLiteral("bench.db")));
        if (!d.open())
            qFatal("cannot open the benchmark database");
        QSqlQuery q(d);
        q.exec(QStringLiteral(
            "CREATE TABLE TBSTOCK (ID INTEGER, RESNO VARCHAR(20), NAME VARCHAR(60), SPEC VARCHAR(40), UNIT "
            "VARCHAR(10), "
            "QTY DOUBLE PRECISION, PRICE DOUBLE PRECISION, AMOUNT DOUBLE PRECISION, INDATE TIMESTAMP, DEPOTID INTEGER, "
            "PROJECTID INTEGER, STATE INTEGER, REMARK TEXT, BILLNO VARCHAR(30), FLAG INTEGER)"));
        // One transaction around all the inserts; without it SQLite would commit each row by
        // itself, which makes the filling far slower.
        d.transaction();
        q.prepare(QStringLiteral("INSERT INTO TBSTOCK VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
        for (int i = 1; i <= kRows; ++i) {
            // Values are bound by position, so these calls have to keep the column order of CREATE
            // TABLE.
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("M%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("螺纹钢 HRB400 %1").arg(i % 97));
            q.addBindValue(QStringLiteral("Φ%1").arg(6 + i % 20));
            q.addBindValue(QStringLiteral("吨"));
            q.addBindValue(i * 0.5);
            q.addBindValue(3800.25 + i % 13);
            q.addBindValue(i * 0.5 * 3800.25);
            // SQLite has no date type of its own, so the time is stored as text. Row 100 lies
            // 3,700 seconds after 08:00 and becomes "2024-01-01 09:01:40.000".
            q.addBindValue(base.addSecs(i * 37).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            q.addBindValue(i % 7);
            q.addBindValue(i % 31);
            q.addBindValue(i % 3);
            // Every fifth row gets a NULL remark, so the visiting loops meet nulls: with 100,000
            // rows they count 1,500,000 - 20,000 = 1,480,000 values.
            q.addBindValue(i % 5 == 0 ? QVariant() : QVariant(QStringLiteral("备注 %1").arg(i)));
            // The integer division lets ten neighbouring rows share a bill number: rows 10 to 19
            // all get RK-2024-1.
            q.addBindValue(QStringLiteral("RK-2024-%1").arg(i / 10));
            q.addBindValue(i & 1);
            if (!q.exec())
                qFatal("insert failed: %s", qPrintable(q.lastError().text()));
        }
        d.commit();
        return d;
    }();
    return db;
}

// Raw QSqlQuery: step every row and read every value.
void BM_RawQueryVisit(benchmark::State &state)
{
    QSqlDatabase &db = Db();
    for (auto _ : state) {
        QSqlQuery q(db);
        // Forward only spares the driver from keeping rows it has already passed.
        q.setForwardOnly(true);
        q.exec(QString::fromLatin1(kSelect));
        qint64 sum = 0;
        while (q.next())
            for (int c = 0; c < 15; ++c) {
                const QVariant v = q.value(c);
                sum += v.isNull() ? 0 : 1;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_RawQueryVisit)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// Dataset: open from the same query, then walk the cursor reading every value by field.
void BM_DataSetOpenVisit(benchmark::State &state)
{
    QSqlDatabase &db = Db();
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QString::fromLatin1(kSelect));
        TDataSet ds;
        // Loading is inside the timed loop, so the figure covers the query, the filling of the
        // dataset and the walk, and can be set beside BM_RawQueryVisit.
        ds.LoadFromQuery(q);
        qint64 sum = 0;
        // The field handles are fetched once per opening, which keeps column lookup out of the
        // loop over the rows.
        std::vector<TField> fields;
        for (int c = 0; c < ds.FieldCount(); ++c)
            fields.push_back(ds.Fields(c));
        for (ds.First(); !ds.Eof(); ds.Next())
            for (const TField &f : fields)
                sum += f.IsNull() ? 0 : 1;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DataSetOpenVisit)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// The usual reading style of business code: FieldByName with typed getters.
void BM_DataSetVisitByName(benchmark::State &state)
{
    // The dataset is loaded before the timed loop, so this measures reading alone, unlike
    // BM_DataSetOpenVisit.
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    q.exec(QString::fromLatin1(kSelect));
    TDataSet ds;
    ds.LoadFromQuery(q);
    for (auto _ : state) {
        double sum = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // Five lookups by name are made for each row, so 100,000 rows cost 500,000 of them per
            // iteration.
            sum += ds.FieldByName("QTY").AsFloat() * ds.FieldByName("PRICE").AsFloat();
            sum += ds.FieldByName("ID").AsInteger();
            sum += ds.FieldByName("RESNO").AsString().size();
            sum += ds.FieldByName("INDATE").AsDateTime().date().day();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DataSetVisitByName)->Unit(benchmark::kMillisecond)->Apply(benchsupport::OnceWhenShort);

// Locate by ID among 100,000 records.
void BM_LocateById(benchmark::State &state)
{
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    q.exec(QString::fromLatin1(kSelect));
    TDataSet ds;
    ds.LoadFromQuery(q);
    ds.Locate("ID", 1); // builds the index
    // The fixed seed gives the same sequence of IDs in each run, which keeps runs comparable.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(1, kRows);
    for (auto _ : state) {
        const bool found = ds.Locate("ID", pick(rng));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LocateById)->Apply(benchsupport::OnceWhenShort);

// Locate + Edit + Post in a loop: the index is kept up to date, not rebuilt.
void BM_LocateEditPost(benchmark::State &state)
{
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    q.exec(QString::fromLatin1(kSelect));
    TDataSet ds;
    ds.LoadFromQuery(q);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(1, kRows);
    for (auto _ : state) {
        // QTY is changed while the search goes by ID, so the edit leaves the searched key of the
        // record as it was.
        if (ds.Locate("ID", pick(rng))) {
            ds.Edit();
            ds.FieldByName("QTY").SetAsFloat(ds.FieldByName("QTY").AsFloat() + 1);
            ds.Post();
        }
    }
}
BENCHMARK(BM_LocateEditPost)->Apply(benchsupport::OnceWhenShort);

// Columns without a declared type (expressions, a union whose first row holds whole numbers): the rows decide each
// column's type as they come. Ours (open into the dataset and visit every value) beside the raw query stepping every
// row and reading every value, both forward only.
void BM_ExpressionColumnsOpenVisit(benchmark::State &state)
{
    QSqlDatabase &db = Db();
    // The first row is made of literals, so PRICE and AMOUNT begin with a whole 0 and the next row
    // brings fractions: for ID 1 the price is 3801.25 and the amount 0.5 * 3801.25 = 1900.625.
    // REMARK begins with NULL and goes on as text. A column type fixed by the first row alone
    // would not fit the rest.
    const QString sql = QStringLiteral(
        "SELECT 0 AS ID, '' AS RESNO, 0 AS QTY, 0 AS PRICE, 0 AS AMOUNT, 0 AS STATE, NULL AS REMARK UNION ALL "
        "SELECT ID+0, RESNO||'', QTY*1, PRICE+0, QTY*PRICE, STATE+0, COALESCE(REMARK,'') FROM TBSTOCK");
    benchsupport::TSideBySide side;
    for (auto _ : state) {
        // Both counters start at zero in each iteration, because the two lambdas add to them by
        // reference.
        qint64 ours = 0, raw = 0;
        side.Run(
            [&] {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                q.exec(sql);
                TDataSet ds;
                ds.LoadFromQuery(q);
                std::vector<TField> fields;
                for (int c = 0; c < ds.FieldCount(); ++c)
                    fields.push_back(ds.Fields(c));
                for (ds.First(); !ds.Eof(); ds.Next())
                    for (const TField &f : fields)
                        ours += f.IsNull() ? 0 : 1;
            },
            [&] {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                q.exec(sql);
                while (q.next())
                    for (int c = 0; c < 7; ++c)
                        raw += q.value(c).isNull() ? 0 : 1;
            });
        // Each side counts its values that are not null, so a value that turned null while the
        // dataset was loaded shows up here.
        if (ours != raw) {
            state.SkipWithError("the dataset holds other values than the query");
            break;
        }
    }
    side.Report(state);
    // The row of literals comes on top of the kRows rows of the table.
    state.SetItemsProcessed(state.iterations() * (kRows + 1));
}
BENCHMARK(BM_ExpressionColumnsOpenVisit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt's SQL module needs an application object, so it has to exist before a benchmark first
    // calls Db().
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
