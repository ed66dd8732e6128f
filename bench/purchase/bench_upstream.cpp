// The upstream check of a stock-in save against raw SQL, counter ratio = our time / raw time in the same run, on
// SQLite: a 500-line stock-in (500 materials) of a project whose budgets, requisitions, purchase plans and
// contracts hold 20,000 lines each (40 documents of 500 lines), and whose 20 other stock-ins hold 10,000 lines;
// another project holds as much again. Ours: CheckUpstreamLines with every quantity and price right of the
// stock-in (the four runs, one statement each, every line within its upstream). Raw: the statements the check sends,
// written by hand (per kind the document's materials as one bound JSON array, joined to their exemption bits, the
// upstream sums and highest prices and the other stock-ins' sums), read forward-only into a hash.
//   build/bench/purchase/bench_upstream --benchmark_counters_tabular=true
// Target: ours within 50 ms (ours_ms) on SQLite.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "purchase/UpstreamCheck.h"
#include "stock/in/InLibTable.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace senvara;
using namespace senvara::purchase;

namespace {

const int kMaterials = benchsupport::Sized(500, 20);
const int kDocuments = benchsupport::Sized(40, 2); // per upstream kind and project: 40 x 500 = 20,000 lines
const int kStockIns = benchsupport::Sized(20, 2);

QString Material(int i)
{
    return QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
}

struct TKindTables {
    const char *header, *lines, *number;
    bool priced;
};
const TKindTables kUpstream[] = {{"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", true},
                                 {"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", false},
                                 {"tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", true},
                                 {"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", true}};

struct TBench {
    QTemporaryDir dir;
    db::TInstAdoOp op;
    QString file;
    bool ok = false;

    TBench()
    {
        file = dir.filePath(QStringLiteral("u.db"));
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file))
            return;
        ok = db::TIoTable::Create<materials::TResourceTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TBudgetPlanTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TBudgetPlanDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchaseRequisitionTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchaseRequisitionDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurChasePlanTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchasePlanDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchaseContractTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchaseContractDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<stockin::TInLibTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<stockin::TInLibDetailTable>(&op)->Open(QStringLiteral("1=0"));
        if (!ok)
            return;
        op.BeginTrans();
        for (int i = 0; i < kMaterials; ++i)
            op.ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME,BSKKIND) VALUES (?,?,?,0)"),
                       {Material(i), Material(i), QStringLiteral("材料")});
        int id = 0;
        for (const QString &proNo : {QStringLiteral("P1"), QStringLiteral("P2")}) {
            for (const TKindTables &t : kUpstream)
                for (int d = 0; d < kDocuments; ++d) {
                    const QString no = QStringLiteral("%1-%2-%3").arg(proNo, QString::fromLatin1(t.number)).arg(d);
                    op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,PRONO,%2,AUDITSTATUS) VALUES (?,?,?,2)")
                                   .arg(QString::fromLatin1(t.header), QString::fromLatin1(t.number)),
                               {QString::number(++id), proNo, no});
                    for (int i = 0; i < kMaterials; ++i)
                        op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,%2,RESID,QUANTITY%3) VALUES (?,?,?,10%4)")
                                       .arg(QString::fromLatin1(t.lines), QString::fromLatin1(t.number),
                                            t.priced ? QStringLiteral(",PRICE") : QString(),
                                            t.priced ? QStringLiteral(",20") : QString()),
                                   {QString::number(++id), no, Material(i)});
                }
            for (int d = 0; d < kStockIns; ++d) {
                const QString no = QStringLiteral("%1-IN-%2").arg(proNo).arg(d);
                op.ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,KIND,AUDITSTATUS) VALUES (?,?,?,1,0)"),
                           {QString::number(++id), proNo, no});
                for (int i = 0; i < kMaterials; ++i)
                    op.ExecSQL(QStringLiteral("INSERT INTO tbInLibDetail (ID,INLIBNO,RESID,QUANTITY,PRICE) VALUES "
                                              "(?,?,?,5,20)"),
                               {QString::number(++id), no, Material(i)});
            }
        }
        ok = op.CommitTrans();
    }
};

TUpstreamDocument Document()
{
    TUpstreamDocument doc{QStringLiteral("P1"), QStringLiteral("P1-IN-NEW"), {}};
    for (int i = 0; i < kMaterials; ++i)
        doc.lines << TUpstreamLine{Material(i), 1.5, 19.5};
    return doc;
}

// The hand-written statements: per upstream kind the statement the check sends (the document's materials as one
// bound JSON array read back as a table, joined to their exemption bits, the project's upstream sums and highest
// prices, and the other stock-ins' sums), read forward-only into a hash per kind.
int RawCheck(QSqlDatabase &db, const TUpstreamDocument &doc)
{
    QJsonArray list;
    for (const TUpstreamLine &l : doc.lines)
        list.append(l.resId);
    const QString materials = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    QHash<QString, int> bits;
    int found = 0;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    for (const TKindTables &t : kUpstream) {
        q.prepare(
            QStringLiteral("WITH M AS (SELECT value AS RESID FROM json_each(?)) SELECT M.RESID, R.BSKKIND, "
                           "A.QUANTITY, A.PRICE, B.QUANTITY, A.RESID FROM M LEFT JOIN TBRESOURCE R ON "
                           "R.ID=M.RESID LEFT JOIN (SELECT D.RESID, SUM(D.QUANTITY) AS QUANTITY, %4 AS PRICE FROM "
                           "%1 D JOIN %2 H ON H.%3=D.%3 WHERE H.PRONO=? GROUP BY D.RESID) A ON A.RESID=M.RESID "
                           "LEFT JOIN (SELECT D.RESID, SUM(D.QUANTITY) AS QUANTITY FROM tbInLibDetail D JOIN "
                           "tbInLib H ON H.INLIBNO=D.INLIBNO WHERE H.PRONO=? AND H.INLIBNO<>? AND H.KIND=1 GROUP "
                           "BY D.RESID) B ON B.RESID=M.RESID")
                .arg(QString::fromLatin1(t.lines), QString::fromLatin1(t.header), QString::fromLatin1(t.number),
                     t.priced ? QStringLiteral("MAX(D.PRICE)") : QStringLiteral("0")));
        q.addBindValue(materials);
        q.addBindValue(doc.proNo);
        q.addBindValue(doc.proNo);
        q.addBindValue(doc.ownNo);
        q.exec();
        QHash<QString, double> over;
        while (q.next()) {
            bits.insert(q.value(0).toString(), q.value(1).toInt());
            if (!q.value(5).isNull())
                over.insert(q.value(0).toString(), q.value(4).toDouble() - q.value(2).toDouble());
        }
        found += int(over.size());
    }
    return found + int(bits.size());
}

void BM_StockInCheck(benchmark::State &state)
{
    TBench bench;
    if (!bench.ok) {
        state.SkipWithError("setup failed");
        return;
    }
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_upstream_raw"));
    raw.setDatabaseName(bench.file);
    if (!raw.open()) {
        state.SkipWithError("raw connection failed");
        return;
    }
    const TUpstreamDocument doc = Document();
    const TUpstreamCaller &caller = StockInUpstreamCaller();
    const auto holds = [](const QString &code) {
        return code != QLatin1String("258-6") && code != QLatin1String("258-9");
    };
    benchsupport::TSideBySide side;
    for (auto _ : state) {
        QStringList marks;
        bool done = false;
        int rows = 0;
        side.Run([&] { done = CheckUpstreamLines(bench.op, caller, doc, holds, {}, marks).IsDone(); },
                 [&] { rows = RawCheck(raw, doc); });
        if (!done || rows != 5 * kMaterials || marks.size() != kMaterials || !marks.join(QString()).isEmpty()) {
            state.SkipWithError("the check found what it should not");
            break;
        }
    }
    side.Report(state);
    raw.close();
}
BENCHMARK(BM_StockInCheck)->Unit(benchmark::kMillisecond)->Iterations(20)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    QSqlDatabase::removeDatabase(QStringLiteral("bench_upstream_raw"));
    return status;
}
