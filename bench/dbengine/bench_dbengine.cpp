// Table objects against raw QSqlQuery doing the same work, on SQLite and on PostgreSQL (SENVARA_TEST_PG_HOST,
// _PORT, _USER). Counters: ratio = our time / raw time in the same run.
//   bench_dbengine --benchmark_counters_tabular=true
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "support/BenchRun.h"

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

class TBenchRec : public TIoObject {
    Q_OBJECT
    SENVARA_COLUMN(QString, Name, ckString, 50)
    SENVARA_COLUMN(double, Qty, ckFloat)
    SENVARA_COLUMN(int, Cnt, ckInteger)
    SENVARA_COLUMN(QDateTime, OpDate, ckDateTime)
public:
    Q_INVOKABLE explicit TBenchRec(TIoTable *owner = nullptr) : TIoObject(owner) {}
};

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

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// One database per backend for the whole run, with a table of `rows` rows per size asked for.
struct TBenchDb {
    bool ok = false;
    QString pgName, pgHost, pgUser;
    int pgPort = 5432;
    QString error;
    QString connStr;
    std::unique_ptr<TInstAdoOp> op;
    std::map<int, QString> tables;  // rows -> table name
    std::map<int, QStringList> ids; // rows -> identifiers
};

QTemporaryDir &TempDir()
{
    static QTemporaryDir dir;
    return dir;
}

TBenchDb g_dbs[2];

void DropBenchDatabases()
{
    for (TBenchDb &d : g_dbs) {
        d.op.reset();
        if (d.pgName.isEmpty())
            continue;
        {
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
        QSqlDatabase::removeDatabase(QStringLiteral("bench_drop"));
    }
}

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
        const int port = qEnvironmentVariableIntValue("SENVARA_TEST_PG_PORT") ?: 5432;
        const QString user = qEnvironmentVariable("SENVARA_TEST_PG_USER", QStringLiteral("postgres"));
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
    auto it = d.tables.find(rows);
    if (it != d.tables.end())
        return it->second;
    const QString table = QStringLiteral("TBBENCH%1").arg(rows);
    TBenchTable t(d.op.get(), table);
    t.EnsureSchema();
    d.op->ExecSQL(QStringLiteral("DELETE FROM ") + table);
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
    QStringList ids;
    auto ds = d.op->OpenQuery(QStringLiteral("SELECT ID FROM ") + table);
    for (ds->First(); !ds->Eof(); ds->Next())
        ids << ds->Value(0).toString();
    d.ids[rows] = ids;
    return d.tables[rows] = table;
}

struct TRawRow {
    QString id, name;
    double qty = 0;
    int cnt = 0;
    QDateTime opDate;
};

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
    double ours = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            QSqlQuery q(d.op->Database());
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT * FROM ") + table);
            std::vector<TRawRow> out;
            out.reserve(rows);
            while (q.next()) {
                TRawRow r;
                r.id = q.value(0).toString();
                r.name = q.value(1).toString();
                r.qty = q.value(2).toDouble();
                r.cnt = q.value(3).toInt();
                r.opDate = TSqlDialect::DateTimeFromValue(q.value(4));
                out.push_back(std::move(r));
            }
            benchmark::DoNotOptimize(out.data());
        }
        auto t1 = Clock::now();
        {
            TBenchTable t(d.op.get(), table);
            t.Open();
            double sum = 0;
            for (t.First(); !t.Eof(); t.Next())
                sum += static_cast<TBenchRec *>(t.CurrentRecord())->Qty;
            benchmark::DoNotOptimize(sum);
        }
        auto t2 = Clock::now();
        raw += Seconds(t0, t1);
        ours += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000 / double(state.iterations()));
    state.counters["ratio"] = ours / raw;
    state.counters["goal"] = 3;
}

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
    double ours = 0, raw = 0;
    for (auto _ : state) {
        d.op->ExecSQL(QStringLiteral("DELETE FROM ") + table);
        auto t0 = Clock::now();
        {
            QSqlDatabase db = d.op->Database();
            db.transaction();
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO ") + table +
                      QStringLiteral(" (ID,NAME,QTY,CNT,OPDATE) VALUES (?,?,?,?,?)"));
            for (int i = 0; i < n; ++i) {
                q.bindValue(0, NewObjectID());
                q.bindValue(1, QStringLiteral("name%1").arg(i));
                q.bindValue(2, i * 1.5);
                q.bindValue(3, i);
                q.bindValue(4, when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
                q.exec();
            }
            db.commit();
        }
        auto t1 = Clock::now();
        d.op->ExecSQL(QStringLiteral("DELETE FROM ") + table);
        auto t2 = Clock::now();
        {
            TBenchTable t(d.op.get(), table);
            t.Open();
            d.op->BeginTrans();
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
        }
        auto t3 = Clock::now();
        raw += Seconds(t0, t1);
        ours += Seconds(t2, t3);
        state.SetIterationTime(Seconds(t2, t3));
    }
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000 / double(state.iterations()));
    state.counters["ratio"] = ours / raw;
    state.counters["goal"] = 2;
}

void BM_FindByID(benchmark::State &state)
{
    const bool pg = state.range(0) == 1;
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
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> pick(0, int(ids.size()) - 1);
    for (auto _ : state) {
        TIoObject *r = t.FindByID(ids.at(pick(rng)));
        benchmark::DoNotOptimize(r);
        t.Uncache(r); // next time the row is searched again, not served from the cache
    }
    state.SetComplexityN(rows);
}

} // namespace

BENCHMARK(BM_OpenAndVisit)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);
BENCHMARK(BM_SaveInOneTransaction)
    ->ArgName("pg")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);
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
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    DropBenchDatabases();
    return status;
}

#include "bench_dbengine.moc"
