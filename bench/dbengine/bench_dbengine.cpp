// Table objects against raw QSqlQuery doing the same work, on SQLite and on PostgreSQL (SENVARA_TEST_PG_HOST,
// _PORT, _USER). Counters (support/SideBySide.h): ratio = our time / raw time in the same run (processor time on
// SQLite, wall time on the server).
//   bench_dbengine --benchmark_counters_tabular=true
// BM_OpenAndVisit: a table of 100,000 rows opened and every row's record visited, beside a forward-only QSqlQuery
// whose rows are kept as plain structs. BM_SaveInOneTransaction: 10,000 new records saved in one transaction,
// beside the same rows written by one prepared INSERT. Goal for both: ratio <= 1.5.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <random>

using namespace senvara::platform;
using namespace senvara::db;

// Q_INVOKABLE lets the constructor be called through the meta object, which is what
// TBenchTable::RecordClass hands out. Q_OBJECT in a .cpp file also needs the .moc include at the
// end of this file. FilledTable and the raw INSERT name these columns in their SQL text, so a
// renamed column has to be changed there too.
class TBenchRec : public TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, Name, ckString, 50)
    SENVARA_COLUMN(double, Qty, ckFloat)
    SENVARA_COLUMN(int, Cnt, ckInteger)
    SENVARA_COLUMN(QDateTime, OpDate, ckDateTime)
public:
    Q_INVOKABLE explicit TBenchRec(TIoTable *owner = nullptr) : TIoObject(owner) {}
};

// The table name is an argument, so one class serves both the filled tables and the one for
// saving. The base constructor runs before m_table is set and so cannot get the name through
// GetTableName.
class TBenchTable : public TAdoDataTable {
public:
    TBenchTable(TIntfDbOp *db, const QString &table, const QString &where = {})
        : TAdoDataTable(db, where), m_table(table)
    {}
    QString GetTableName() const override { return m_table; }
    const QMetaObject *RecordClass() const override { return &TBenchRec::staticMetaObject; }

private:
    QString m_table;
};

namespace {

// One database per backend for the whole run, with a table of `rows` rows per size asked for.
struct TBenchDb {
    // True once the connection stands. While op is null and error is empty, the database has not
    // been tried yet; a filled error with ok false makes the benchmarks skip themselves with that
    // text.
    bool ok = false;
    QString pgName, pgHost, pgUser;
    int pgPort = 5432;
    QString error;
    QString connStr;
    std::unique_ptr<TInstAdoOp> op;
    // FilledTable hands out references to these strings. They stay valid while other sizes are
    // added, because a std::map does not move its elements.
    std::map<int, QString> tables;  // rows -> table name
    std::map<int, QStringList> ids; // rows -> identifiers
};

QTemporaryDir &TempDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Index 0 is SQLite and index 1 PostgreSQL, like the "pg" argument of the benchmarks.
TBenchDb g_dbs[2];

// To be called once the benchmarks are done. The table objects' own connection is closed first,
// since a database in use cannot simply be dropped. An empty pgName means that no server database
// was created; the SQLite file goes with its temporary folder.
void DropBenchDatabases()
{
    for (TBenchDb &d : g_dbs) {
        d.op.reset();
        if (d.pgName.isEmpty())
            continue;
        {
            // A database cannot be dropped from a connection to itself, so this one goes to
            // "postgres". FORCE ends sessions that are still open on the dropped one.
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_drop"));
            admin.setHostName(d.pgHost);
            admin.setPort(d.pgPort);
            admin.setUserName(d.pgUser);
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (admin.open())
                QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + d.pgName +
                                      QStringLiteral(" WITH (FORCE)"));
            admin.close();
        }
        // The inner block has ended by now, so no QSqlDatabase handle still refers to the
        // connection; Qt warns when one does.
        QSqlDatabase::removeDatabase(QStringLiteral("bench_drop"));
    }
}

// Connects on the first call for each backend and returns the same entry afterwards. A failure is
// remembered as well, so a server that did not answer is not tried again by the next benchmark.
TBenchDb &Db(bool pg)
{
    TBenchDb &d = g_dbs[pg ? 1 : 0];
    if (d.op || !d.error.isEmpty())
        return d;
    if (!pg) {
        d.connStr = QStringLiteral("Provider=SQLite;Data Source=") + TempDir().filePath(QStringLiteral("bench.db"));
    } else {
        const QString host = qEnvironmentVariable("SENVARA_TEST_PG_HOST");
        if (host.isEmpty()) {
            d.error = QString::fromLatin1(benchsupport::kNoPgServer);
            return d;
        }
        // The value is 0 when the variable is unset or not a number, and ?: then takes 5432.
        const int port = qEnvironmentVariableIntValue("SENVARA_TEST_PG_PORT") ?: 5432;
        const QString user = qEnvironmentVariable("SENVARA_TEST_PG_USER", QStringLiteral("postgres"));
        // Eight random hex digits keep runs on the same server apart. The name holds lower-case
        // letters, digits and underscores, so it can stand unquoted in the SQL.
        const QString name = QStringLiteral("senvara_bench_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_admin"));
            admin.setHostName(host);
            admin.setPort(port);
            admin.setUserName(user);
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (!admin.open() || !QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE ") + name)) {
                d.error = admin.lastError().text();
                return d;
            }
            admin.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
        // Set after CREATE DATABASE has succeeded, so the final drop touches just what this run
        // made, and before ConnectTo, so the database is dropped even if connecting to it fails.
        d.pgName = name;
        d.pgHost = host;
        d.pgPort = port;
        d.pgUser = user;
        d.connStr = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=")
                        .arg(host)
                        .arg(port)
                        .arg(name, user);
    }
    d.op = std::make_unique<TInstAdoOp>();
    // On failure op is emptied again and error stays, which is how later calls recognise the
    // failed attempt.
    if (!d.op->ConnectTo(d.connStr, &d.error)) {
        d.op.reset();
        return d;
    }
    d.ok = true;
    return d;
}

// A table of `rows` rows, filled once per run by one INSERT ... SELECT on the server.
const QString &FilledTable(TBenchDb &d, bool pg, int rows)
{
    // Benchmarks asking for the same size share one table, so its filling is paid once and outside
    // their timed loops.
    auto it = d.tables.find(rows);
    if (it != d.tables.end())
        return it->second;
    const QString table = QStringLiteral("TBBENCH%1").arg(rows);
    // This object is there just to create the table; the rows are written by plain SQL.
    TBenchTable t(d.op.get(), table);
    t.EnsureSchema();
    d.op->ExecSQL(QStringLiteral("DELETE FROM ") + table);
    // Both statements produce the same names, quantities, counts and times: row 90 gets 'name90',
    // 135, 90 and 01:30 on 2024-01-01. The IDs are 16 hex digits in both, derived from the row
    // number on PostgreSQL and random on SQLite.
    if (pg)
        d.op->ExecSQL(QStringLiteral("INSERT INTO ") + table +
                      QStringLiteral(" (ID,NAME,QTY,CNT,OPDATE) SELECT upper(substr(md5(g::text),1,16)), 'name'||g, "
                                     "g*1.5, g, TIMESTAMP '2024-01-01' + g * INTERVAL '1 minute' "
                                     "FROM generate_series(1,") +
                      QString::number(rows) + QStringLiteral(") g"));
    else
        d.op->ExecSQL(QStringLiteral("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<") +
                      QString::number(rows) + QStringLiteral(") INSERT INTO ") + table +
                      QStringLiteral(" (ID,NAME,QTY,CNT,OPDATE) SELECT upper(hex(randomblob(8))), 'name'||g, g*1.5, g, "
                                     "strftime('%Y-%m-%d %H:%M:%f','2024-01-01','+'||g||' minutes') FROM s"));
    // The IDs are read back because those of SQLite are random; BM_FindByID draws from this list.
    QStringList ids;
    auto ds = d.op->OpenQuery(QStringLiteral("SELECT ID FROM ") + table);
    for (ds->First(); !ds->Eof(); ds->Next())
        ids << ds->Value(0).toString();
    d.ids[rows] = ids;
    // The name is entered last, after rows and IDs are in place, since its presence is what marks
    // the table as filled.
    return d.tables[rows] = table;
}

struct TRawRow {
    QString id, name;
    double qty = 0;
    int cnt = 0;
    QDateTime opDate;
};

// Opens the same table through the record layer and through a raw query. Both sides add up QTY,
// and the sums can be compared exactly: they are multiples of 1.5, which a double holds without
// rounding. For 100,000 rows each sum is 1.5 * 5,000,050,000 = 7,500,075,000.
void BM_OpenAndVisit(benchmark::State &state)
{
    const bool pg = state.range(0) == 1;
    TBenchDb &d = Db(pg);
    if (!d.ok) {
        state.SkipWithError(d.error.toStdString().c_str());
        return;
    }
    const int rows = benchsupport::Sized(100000, 200);
    const QString &table = FilledTable(d, pg, rows);
    double oursSum = 0, rawSum = 0;
    const auto ours = [&] {
        TBenchTable t(d.op.get(), table);
        t.Open();
        double sum = 0;
        // The cast holds because RecordClass names TBenchRec as the table's record type.
        for (t.First(); !t.Eof(); t.Next())
            sum += static_cast<TBenchRec *>(t.CurrentRecord())->Qty;
        oursSum = sum;
    };
    const auto raw = [&] {
        QSqlQuery q(d.op->Database());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM ") + table);
        std::vector<TRawRow> out;
        out.reserve(rows);
        double sum = 0;
        while (q.next()) {
            TRawRow r;
            // Reading by position relies on the table's columns coming in the order ID, NAME, QTY,
            // CNT, OPDATE.
            r.id = q.value(0).toString();
            r.name = q.value(1).toString();
            r.qty = q.value(2).toDouble();
            r.cnt = q.value(3).toInt();
            r.opDate = TSqlDialect::DateTimeFromValue(q.value(4));
            sum += r.qty;
            out.push_back(std::move(r));
        }
        benchmark::DoNotOptimize(out.data());
        rawSum = sum;
    };
    benchsupport::TSideBySide s;
    for (auto _ : state)
        s.Run(ours, raw);
    // A server works in a process of its own, whose processor time would not show up in ours, so
    // wall time is compared there.
    s.Report(state, pg ? benchsupport::TRatioBy::Wall : benchsupport::TRatioBy::Cpu);
    state.counters["goal"] = 1.5;
    if (oursSum != rawSum)
        state.SkipWithError("the record layer and the raw read differ");
}

// Each iteration empties the table, saves n records, checks them, empties it again and lets the
// raw INSERT write the same number. Deleting and checking stay outside the timed parts.
void BM_SaveInOneTransaction(benchmark::State &state)
{
    const bool pg = state.range(0) == 1;
    TBenchDb &d = Db(pg);
    if (!d.ok) {
        state.SkipWithError(d.error.toStdString().c_str());
        return;
    }
    const int n = benchsupport::Sized(10000, 50);
    const QString table = QStringLiteral("TBBENCHSAVE");
    {
        TBenchTable t(d.op.get(), table);
        t.EnsureSchema();
    }
    const QDateTime when(QDate(2024, 5, 6), QTime(9, 0));
    // Packs the number of rows and the sum of CNT into one number. For 10,000 rows that is 10,000
    // * 1,000,000,000 + 49,995,000 = 10,000,049,995,000. The two parts stay apart while the sum is
    // below 1,000,000,000, which holds up to n = 44,721. A failed query gives -1, which cannot
    // equal the expected value.
    const auto count = [&] {
        auto ds = d.op->OpenQuery(QStringLiteral("SELECT COUNT(*), SUM(CNT) FROM ") + table);
        return ds ? ds->Value(0).toLongLong() * 1000000000LL + ds->Value(1).toLongLong() : -1;
    };
    const qint64 expected = qint64(n) * 1000000000LL + qint64(n) * (n - 1) / 2;
    bool same = true;
    benchsupport::TSideBySide s;
    for (auto _ : state) {
        d.op->ExecSQL(QStringLiteral("DELETE FROM ") + table);
        const benchsupport::TTimes ours = benchsupport::TimesOf(
            [&] {
                TBenchTable t(d.op.get(), table);
                // The table has just been emptied, so opening it loads no rows.
                t.Open();
                d.op->BeginTrans();
                // The flag is switched on and off inside the transaction, so whatever switching it
                // off does still belongs to the same commit.
                t.SetBatchFlag(true);
                for (int i = 0; i < n; ++i) {
                    auto *r = static_cast<TBenchRec *>(t.NewRecord());
                    r->Name = QStringLiteral("name%1").arg(i);
                    r->Qty = i * 1.5;
                    r->Cnt = i;
                    r->OpDate = when;
                    r->Save();
                }
                t.SetBatchFlag(false);
                d.op->CommitTrans();
            },
            "ours");
        same = same && count() == expected;
        d.op->ExecSQL(QStringLiteral("DELETE FROM ") + table);
        const benchsupport::TTimes raw = benchsupport::TimesOf(
            [&] {
                // A QSqlDatabase is a handle, so the copy works on the same connection that the
                // table objects use.
                QSqlDatabase db = d.op->Database();
                db.transaction();
                QSqlQuery q(db);
                // DZFLAG is not among the columns TBenchRec declares, yet it is written here, so
                // the table made by EnsureSchema has to have it.
                q.prepare(QStringLiteral("INSERT INTO ") + table +
                          QStringLiteral(" (ID,NAME,QTY,CNT,OPDATE,DZFLAG) VALUES (?,?,?,?,?,?)"));
                for (int i = 0; i < n; ++i) {
                    // A new ID is made per row within the timed part, so the yardstick bears that
                    // cost as well.
                    q.bindValue(0, NewObjectID());
                    q.bindValue(1, QStringLiteral("name%1").arg(i));
                    q.bindValue(2, i * 1.5);
                    q.bindValue(3, i);
                    q.bindValue(4, TSqlDialect::DateTimeParam(when));
                    q.bindValue(5, 0);
                    q.exec();
                }
                db.commit();
            },
            "raw");
        // Results of the single exec calls are not looked at; a row that was not written shows up
        // in this count.
        same = same && count() == expected;
        s.Add(ours, raw);
    }
    s.Report(state, pg ? benchsupport::TRatioBy::Wall : benchsupport::TRatioBy::Cpu);
    state.counters["goal"] = 1.5;
    if (!same)
        state.SkipWithError("the rows saved differ");
}

void BM_FindByID(benchmark::State &state)
{
    const bool pg = state.range(0) == 1;
    // In the short run the three sizes shrink to the same 100 rows and so share one table.
    const int rows = benchsupport::Sized(int(state.range(1)), 100);
    TBenchDb &d = Db(pg);
    if (!d.ok) {
        state.SkipWithError(d.error.toStdString().c_str());
        return;
    }
    const QString &table = FilledTable(d, pg, rows);
    const QStringList &ids = d.ids[rows];
    TBenchTable t(d.op.get(), table);
    t.Open();
    t.FindByID(ids.first()); // the first search indexes the rows once
    // The same seed is used for each size, and the range covers the whole list of IDs, so the
    // searches spread over the table.
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, int(ids.size()) - 1);
    for (auto _ : state) {
        TIoObject *r = t.FindByID(ids.at(pick(rng)));
        benchmark::DoNotOptimize(r);
        t.Uncache(r); // next time the row is searched again, not served from the cache
    }
    // Gives the fit requested by Complexity below its N; the timings of the three sizes are then
    // held against constant time.
    state.SetComplexityN(rows);
}

} // namespace

BENCHMARK(BM_OpenAndVisit)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);
BENCHMARK(BM_SaveInOneTransaction)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);
// SQLite and PostgreSQL are registered separately because the complexity is fitted per
// registration; together, the two backends' timings would be mixed in one fit.
BENCHMARK(BM_FindByID)
    ->ArgNames({"pg", "rows"})
    ->ArgsProduct({{0}, {1000, 10000, 100000}})
    ->Complexity(benchmark::o1)
    ->Apply(benchsupport::OnceWhenShort);
BENCHMARK(BM_FindByID)
    ->ArgNames({"pg", "rows"})
    ->ArgsProduct({{1}, {1000, 10000, 100000}})
    ->Complexity(benchmark::o1)
    ->Apply(benchsupport::OnceWhenShort);

int main(int argc, char **argv)
{
    // Qt's SQL drivers need the application object, so it has to outlive the connections that Db()
    // opens.
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    // Runs while app still exists and after the last benchmark; the status was kept beforehand so
    // that it stays the exit code.
    DropBenchDatabases();
    return status;
}

#include "bench_dbengine.moc"
