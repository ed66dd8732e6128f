// The quantity monitor and the tender import against raw SQL, ours beside raw in the same run (ratio = ours / raw),
// on SQLite:
//   BM_MonitorLoad: a project whose budgets, requisitions, purchase plans, stock-ins (every fifth a return) and issues
//     (every fifth a return to the store) hold 100,000 lines (5 kinds x 40 documents x 500 materials), another project
//     as much again, 500 watched materials. Ours: TResQtyMonitorMan::LoadRows filling the monitor's grid (the rows
//     read, the shared reader's sums over the project and its sub-projects, budget and ratios). Raw: one hand-written
//     statement (the monitor rows joined with five grouped sums of the project) filling the same grid the same way.
//   BM_TenderMatch: a 5,000-row tender sheet against a substitution library of 5,000 entries. Ours: MatchTenderRows
//     and FillTenderRows into the dialog's grid. Raw: the library read by one statement into a hash, the same rows
//     matched and filled into the same grid.
//   build/bench/purchase/bench_monitor --benchmark_counters_tabular=true
// Target: ours within 2x raw.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/materials/THResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/grid/TreeList.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/ImportFBZResForm.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "purchase/ResMonitorTable.h"
#include "purchase/ResQtyMonitorMan.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace senvara;
using namespace senvara::purchase;
using senvara::platform::TdxTreeList;
using senvara::platform::TdxTreeListNode;

namespace {

// BM_MonitorLoad looks at the grid row with index 7, so this must stay at eight or more.
const int kMaterials = benchsupport::Sized(500, 20);
// In the tables with a KIND every fifth document is a return, so 40 documents give 32 ordinary
// ones and 8 returns. Fewer than five documents give no returns at all.
const int kDocuments = benchsupport::Sized(40, 2); // per kind and project: 40 x 500 = 20,000 lines
// One number sizes both the sheet and the substitution library. Their names run over the same
// indexes, so each sheet row finds its entry.
const int kSheetRows = benchsupport::Sized(5000, 50);

// The fixed width keeps text order equal to numeric order up to 99999: 7 becomes R00007 and sorts
// before R00010. The same text serves as the material's ID, its RESNO and the RESID of the lines.
QString Material(int i)
{
    return QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Describes one document kind so that a single loop can seed all five. The number column exists in
// both the header and the line table and joins them; priced adds a PRICE to the lines, kinded a
// KIND to the header.
struct TKindTables {
    const char *header, *lines, *number;
    bool priced, kinded;
};
const TKindTables kKinds[] = {{"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", true, false},
                              {"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", false, false},
                              {"tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", true, false},
                              {"tbInLib", "tbInLibDetail", "INLIBNO", true, true},
                              {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", true, true}};

// A newly seeded SQLite file in a temporary directory. Members are destroyed in reverse order, so
// op goes before dir and the directory is removed last. ok stays false unless the final commit
// succeeds, and a benchmark has to test it before using the database.
struct TBench {
    QTemporaryDir dir;
    db::TInstAdoOp op;
    QString file;
    bool ok = false;

    TBench()
    {
        file = dir.filePath(QStringLiteral("m.db"));
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file))
            return;
        db::TIntfDbOp *d = &op;
        db::TIoTable::Create<materials::TResourceTable>(d)->EnsureSchema();
        db::TIoTable::Create<materials::TTHResourceTable>(d, QStringLiteral("1=0"))->EnsureSchema();
        db::TIoTable::Create<organisation::TProjectInfoTable>(d)->EnsureSchema();
        db::TIoTable::Create<TBudgetPlanTable>(d)->EnsureSchema();
        db::TIoTable::Create<TBudgetPlanDetailTable>(d)->EnsureSchema();
        db::TIoTable::Create<TPurchaseRequisitionTable>(d)->EnsureSchema();
        db::TIoTable::Create<TPurchaseRequisitionDetailTable>(d)->EnsureSchema();
        db::TIoTable::Create<TPurChasePlanTable>(d)->EnsureSchema();
        db::TIoTable::Create<TPurchasePlanDetailTable>(d)->EnsureSchema();
        db::TIoTable::Create<stockin::TInLibTable>(d)->EnsureSchema();
        db::TIoTable::Create<stockin::TInLibDetailTable>(d)->EnsureSchema();
        db::TIoTable::Create<out::TOutLibTable>(d)->EnsureSchema();
        db::TIoTable::Create<out::TOutLibDetailTable>(d)->EnsureSchema();
        db::TIoTable::Create<TResMonitorTable>(d)->EnsureSchema();
        // One transaction spans all inserts. Without it SQLite would commit each statement
        // separately, and the document lines alone are 5 x 2 x 40 x 500 = 200,000 statements.
        op.BeginTrans();
        // Headers and lines of all kinds and both projects draw from this counter, so no ID
        // repeats between them.
        int id = 0;
        for (int i = 0; i < kMaterials; ++i)
            op.ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT) VALUES (?,?,?,?,?)"),
                       {Material(i), Material(i), QStringLiteral("材料%1").arg(i), QStringLiteral("规格"),
                        QStringLiteral("吨")});
        for (const QString &proNo : {QStringLiteral("P1"), QStringLiteral("P2")}) {
            // Neither project is the other's parent, so a sum over P1 and its sub-projects covers
            // the same documents as the raw statement's plain PRONO=?.
            op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID) VALUES (?,?,?,'-1')"),
                       {QString(QStringLiteral("ID-") + proNo), proNo, proNo});
            for (const TKindTables &t : kKinds)
                for (int n = 0; n < kDocuments; ++n) {
                    // The project is part of the number because the lines are written without a
                    // PRONO and are joined by number alone. With equal numbers in both projects,
                    // P1's headers would also pick up P2's lines and the sums would double.
                    const QString no = QStringLiteral("%1-%2-%3").arg(proNo, QString::fromLatin1(t.number)).arg(n);
                    // The extra column, its placeholder and the fourth bound value must appear
                    // together. For tbInLib the text becomes INSERT INTO tbInLib
                    // (ID,PRONO,INLIBNO,KIND) VALUES (?,?,?,?); for tbBudgetPlan it has three
                    // columns. KIND is 2 for n = 4, 9, 14 and so on.
                    op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,PRONO,%2%3) VALUES (?,?,?%4)")
                                   .arg(QString::fromLatin1(t.header), QString::fromLatin1(t.number),
                                        t.kinded ? QStringLiteral(",KIND") : QString(),
                                        t.kinded ? QStringLiteral(",?") : QString()),
                               t.kinded ? QVariantList{QString::number(++id), proNo, no, n % 5 == 4 ? 2 : 1}
                                        : QVariantList{QString::number(++id), proNo, no});
                    // Each document holds every material once with quantity 10. For one material
                    // of P1 that makes 40 x 10 = 400 budgeted, and 32 x 10 - 8 x 10 = 240 net for
                    // stock-in and likewise for issues.
                    for (int i = 0; i < kMaterials; ++i)
                        op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,%2,RESID,QUANTITY%3) VALUES (?,?,?,10%4)")
                                       .arg(QString::fromLatin1(t.lines), QString::fromLatin1(t.number),
                                            t.priced ? QStringLiteral(",PRICE") : QString(),
                                            t.priced ? QStringLiteral(",20") : QString()),
                                   {QString::number(++id), no, Material(i)});
                }
        }
        // Only P1 is watched. P2's documents make the tables larger and must stay out of the sums.
        for (int i = 0; i < kMaterials; ++i)
            op.ExecSQL(QStringLiteral("INSERT INTO tbResMonitor (ID,PRONO,RESID,REQQTY,PURQTY,INLIBQTY,OUTLIBQTY,"
                                      "SITUATION,REMARK) VALUES (?,'P1',?,0.8,0.9,1,1,'','')"),
                       {QStringLiteral("M%1").arg(i), Material(i)});
        // the substitution library: ten tender names per standard material
        for (int i = 0; i < kSheetRows; ++i)
            op.ExecSQL(QStringLiteral("INSERT INTO tbTHResource (ID,RESINDEXID,NAME,SPEC,UNT,COEFF,BZRESID) VALUES "
                                      "(?,'TH',?,'标书规格','t',1000,?)"),
                       {QStringLiteral("T%1").arg(i), QStringLiteral("标书材料%1").arg(i), Material(i % kMaterials)});
        ok = op.CommitTrans();
    }
};

// ---- the monitor's load ----------------------------------------------------------------------------------------

// The hand-written load: one statement, the same grid filled the same way.
int RawMonitorLoad(QSqlDatabase &db, TdxTreeList &grid)
{
    // Builds one grouped subquery with a single ? for the project. Its aliases A and B are local
    // to it, so they do not clash with the A and B of the outer statement.
    const auto sum = [](const char *header, const char *lines, const char *key, const char *qty) {
        return QStringLiteral("SELECT B.RESID, SUM(%4) AS Q FROM %1 A JOIN %2 B ON A.%3=B.%3 WHERE A.PRONO=? GROUP BY "
                              "B.RESID")
            .arg(QLatin1String(header), QLatin1String(lines), QLatin1String(key), QLatin1String(qty));
    };
    // Signs the quantity by the header's KIND: 1 adds, 2 subtracts, and anything else, NULL
    // included, counts as 0.
    const QString netted =
        QStringLiteral("CASE WHEN A.KIND=1 THEN B.QUANTITY WHEN A.KIND=2 THEN -B.QUANTITY ELSE 0 END");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Each sum is grouped before the join, so it brings at most one row per material. Joining the
    // lines directly would pair 40 budget lines with 40 requisition lines into 1,600 rows and
    // inflate the sums. LEFT JOIN keeps a monitor row whose material has no lines. SQLite ignores
    // case in table names, so tbPurchasePlan finds the table seeded as tbPurChasePlan.
    q.prepare(
        QStringLiteral("SELECT A.ID, A.RESID, A.REQQTY, A.PURQTY, A.INLIBQTY, A.OUTLIBQTY, A.SITUATION, A.REMARK, "
                       "G.RESNO, G.NAME, G.SPEC, G.UNT, B.Q, C.Q, D.Q, E.Q, F.Q FROM tbResMonitor A LEFT JOIN "
                       "tbResource G ON G.ID=A.RESID LEFT JOIN (%1) B ON B.RESID=A.RESID LEFT JOIN (%2) C ON "
                       "C.RESID=A.RESID LEFT JOIN (%3) D ON D.RESID=A.RESID LEFT JOIN (%4) E ON E.RESID=A.RESID "
                       "LEFT JOIN (%5) F ON F.RESID=A.RESID WHERE A.PRONO=? ORDER BY G.RESNO, A.ID")
            .arg(sum("tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "B.QUANTITY"),
                 sum("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "B.QUANTITY"),
                 sum("tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO", "B.QUANTITY"),
                 sum("tbInLib", "tbInLibDetail", "INLIBNO", netted.toLatin1().constData()),
                 sum("tbOutLib", "tbOutLibDetail", "OUTLIBNO", netted.toLatin1().constData())));
    // Six placeholders: one in each of the five subqueries and one in the outer WHERE. All take
    // the same project, so only their number matters.
    for (int i = 0; i < 6; ++i)
        q.addBindValue(QStringLiteral("P1"));
    q.exec();
    grid.beginUpdate();
    // Every iteration refills the same grid. Without clearing, the second pass would end with
    // 1,000 rows and fail the count check.
    grid.clearNodes();
    while (q.next()) {
        TdxTreeListNode *node = grid.add();
        node->setValue(rmDetailID, q.value(0).toString().trimmed());
        node->setValue(rmResID, q.value(1).toString().trimmed());
        node->setValue(rmSeq, QString::number(grid.count()));
        // Relies on the four columns from rmWarnReq on being consecutive and in the statement's
        // order: REQQTY, PURQTY, INLIBQTY, OUTLIBQTY.
        for (int i = 0; i < 4; ++i)
            node->setValue(rmWarnReq + i, q.value(2 + i).toDouble());
        node->setValue(rmSituation, q.value(6).toString().trimmed());
        node->setValue(rmRemark, q.value(7).toString().trimmed());
        node->setValue(rmResNo, q.value(8).toString().trimmed());
        node->setValue(rmName, q.value(9).toString().trimmed());
        node->setValue(rmSpec, q.value(10).toString().trimmed());
        node->setValue(rmUnt, q.value(11).toString().trimmed());
        // A material without budget lines yields NULL, which reads as 0. Its ratio cells then get
        // an empty text and nothing is divided by zero.
        const double budget = q.value(12).toDouble();
        node->setValue(rmBudget, budget);
        // Result columns 13 to 16 are the requisition, purchase plan, stock-in and issue sums.
        // With the full data the first two give 400 / 400 = "1.00" and the last two 240 / 400 =
        // "0.60".
        for (int i = 0; i < 4; ++i)
            node->setValue(rmRatioReq + i,
                           budget != 0 ? QString::number(q.value(13 + i).toDouble() / budget, 'f', 2) : QString());
    }
    grid.endUpdate();
    return grid.count();
}

void BM_MonitorLoad(benchmark::State &state)
{
    TBench bench;
    // A separate connection to the same file, able to see the data because the constructor has
    // committed it. The name must match the one that main removes.
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_monitor_raw"));
    raw.setDatabaseName(bench.file);
    if (!bench.ok || !raw.open()) {
        state.SkipWithError("setup failed");
        return;
    }
    TdxTreeList ours, theirs;
    BuildMonitorColumns(&ours);
    BuildMonitorColumns(&theirs);
    TResQtyMonitorMan man(&bench.op);
    // LoadRows receives only the project number, so the grid to fill has to be set beforehand.
    man.SetGrid(&ours);
    benchsupport::TSideBySide side;
    for (auto _ : state) {
        int rows = 0;
        side.Run([&] { man.LoadRows(QStringLiteral("P1")); }, [&] { rows = RawMonitorLoad(raw, theirs); });
        // The counts are tested first, so row 7 is read only when both grids are full. The ratio
        // must also be non-empty, since two empty texts would compare as equal.
        if (ours.count() != kMaterials || rows != kMaterials ||
            ours.item(7)->text(rmRatioIn) != theirs.item(7)->text(rmRatioIn) ||
            ours.item(7)->text(rmRatioIn).isEmpty()) {
            state.SkipWithError("ours and raw differ");
            break;
        }
    }
    side.Report(state);
    // Lets go of the file before bench goes out of scope and its temporary directory is deleted.
    raw.close();
}
BENCHMARK(BM_MonitorLoad)->Unit(benchmark::kMillisecond)->Iterations(10)->Apply(benchsupport::OnceWhenShort);

// ---- the tender matching -----------------------------------------------------------------------------------------

QList<TTenderSheetRow> Sheet()
{
    // Name, spec and unit repeat the library entry of the same index exactly, as the match needs.
    // The initialiser is positional, so its order must follow the fields of TTenderSheetRow;
    // quantity 2 and price 4000 are texts that are converted during the matching.
    QList<TTenderSheetRow> rows;
    for (int i = 0; i < kSheetRows; ++i)
        rows << TTenderSheetRow{QStringLiteral("B%1").arg(i),
                                QStringLiteral("标书材料%1").arg(i),
                                QStringLiteral("标书规格"),
                                QStringLiteral("t"),
                                QString(),
                                QString(),
                                QStringLiteral("2"),
                                QStringLiteral("4000"),
                                QString()};
    return rows;
}

// The hand-written matching: the library by one statement into a hash, the rows matched and filled.
int RawTenderMatch(QSqlDatabase &db, const QList<TTenderSheetRow> &rows, TdxTreeList &grid)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The inner join leaves out a library entry whose BZRESID has no material, so a sheet row that
    // needs it would count as unmatched.
    q.exec(QStringLiteral("SELECT T.NAME, T.SPEC, T.UNT, T.COEFF, R.ID, R.RESNO, R.NAME, R.SPEC, R.UNT FROM "
                          "tbTHResource T JOIN tbResource R ON R.ID=T.BZRESID"));
    QHash<QString, QVariantList> library;
    // The key is name|spec|unit. A repeated key replaces the earlier entry, so the last row read
    // wins. The value holds, in this order, the coefficient and the standard material's ID,
    // number, name, spec and unit, which the fill below picks by index.
    while (q.next())
        library.insert(q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') +
                           q.value(2).toString(),
                       {q.value(3), q.value(4), q.value(5), q.value(6), q.value(7), q.value(8)});
    grid.beginUpdate();
    grid.clearNodes();
    int matched = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const TTenderSheetRow &r = rows[i];
        TdxTreeListNode *node = grid.add();
        const double qty = r.Qty.toDouble(), price = r.Price.toDouble();
        node->setValue(tcSeq, QString::number(i + 1));
        node->setValue(tcResNo, r.ResNo);
        node->setValue(tcName, r.Name);
        node->setValue(tcSpec, r.Spec);
        node->setValue(tcUnt, r.Unt);
        node->setValue(tcBrand, r.Brand);
        node->setValue(tcQty, qty);
        node->setValue(tcPrice, price);
        node->setValue(tcAmount, qty * price);
        node->setValue(tcRemark, r.Remark);
        // Must be put together exactly as the library key. The comparison is literal, without
        // trimming or case folding.
        const auto it = library.constFind(r.Name + QLatin1Char('|') + r.Spec + QLatin1Char('|') + r.Unt);
        // An unmatched row keeps its tender columns and its place in the grid; only the standard
        // columns stay unset.
        if (it == library.constEnd())
            continue;
        ++matched;
        // A coefficient of 0 or NULL is taken as 1, so the row keeps its quantity and the price
        // below is not divided by a zero coefficient.
        const double coeff = it->at(0).toDouble() == 0 ? 1 : it->at(0).toDouble();
        node->setValue(tcCoeff, coeff);
        node->setValue(tcStdResID, it->at(1));
        node->setValue(tcStdResNo, it->at(2));
        node->setValue(tcStdName, it->at(3));
        node->setValue(tcStdSpec, it->at(4));
        node->setValue(tcStdUnt, it->at(5));
        node->setValue(tcStdBrand, r.Brand);
        node->setValue(tcStdRemark, r.Remark);
        // The amount stays the same while the quantity changes unit, so the price follows from
        // both. Quantity 2, price 4000 and coefficient 1000 give 2000 standard units, amount 8000
        // and a price of 8000 / 2000 = 4.
        node->setValue(tcStdQty, coeff * qty);
        node->setValue(tcStdAmount, qty * price);
        node->setValue(tcStdPrice, qty * price / (coeff * qty));
    }
    grid.endUpdate();
    return matched;
}

void BM_TenderMatch(benchmark::State &state)
{
    TBench bench;
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_tender_raw"));
    raw.setDatabaseName(bench.file);
    if (!bench.ok || !raw.open()) {
        state.SkipWithError("setup failed");
        return;
    }
    const QList<TTenderSheetRow> rows = Sheet();
    TdxTreeList ours, theirs;
    BuildTenderColumns(&ours);
    BuildTenderColumns(&theirs);
    benchsupport::TSideBySide side;
    for (auto _ : state) {
        int matched = 0;
        // Matching and filling are both inside the timed call, just as the raw side reads its
        // library anew in each pass.
        side.Run([&] { FillTenderRows(&ours, rows, MatchTenderRows(&bench.op, rows)); },
                 [&] { matched = RawTenderMatch(raw, rows, theirs); });
        // Every row has to match and row 9 must show 1000 x 2 = 2000. Exact comparison of doubles
        // works here because the figures are small whole numbers.
        if (matched != kSheetRows || ours.count() != kSheetRows ||
            ours.item(9)->number(tcStdPrice) != theirs.item(9)->number(tcStdPrice) ||
            ours.item(9)->number(tcStdQty) != 2000) {
            state.SkipWithError("ours and raw differ");
            break;
        }
    }
    side.Report(state);
    raw.close();
}
BENCHMARK(BM_TenderMatch)->Unit(benchmark::kMillisecond)->Iterations(10)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    // The offscreen plugin lets the grids exist without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    // A connection may only be removed once no QSqlDatabase handle to it is left. The handles are
    // locals of the benchmark functions, which have returned by now. A name that a filtered run
    // never added is ignored.
    QSqlDatabase::removeDatabase(QStringLiteral("bench_monitor_raw"));
    QSqlDatabase::removeDatabase(QStringLiteral("bench_tender_raw"));
    return status;
}
