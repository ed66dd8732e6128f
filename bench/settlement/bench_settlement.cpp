// The settlement of one project over 1,000,000 document lines, on SQLite and on PostgreSQL (SENVARA_TEST_PG_HOST,
// _PORT, _USER), beside the yardstick a plain reader would write. The project (with a sub-project) holds 50,000
// documents of 20 lines over 5,000 materials, 3 depots and the days of 2025, spread over every term: stock-in and
// returns to the supplier, issues and returns to the store, transfers out and in (received, waiting, refused,
// without a pair), losses, registrations and opening entries, counts (short, over and even); another project holds
// the other halves of the transfers and stock-in that must not count, and 20,000 batch-stock rows lie in the tree
// (some of quantity 0). The library holds the 5,000 materials.
//   ours: the project settlement of June 2025 as the 工程结算 window computes its rows (ReadSettlement: the terms
//         and the batch stock in one statement, the library texts of its materials, the rows' figures in material
//         number order)
//   raw:  the project tree walked in the client, then one hand-written grouped statement per term (grouped by
//         material, the three windows before, in and after the period as conditional sums) and one for the batch
//         stock, each read forward-only
// After the first run every row's figures are compared with the ones the yardstick's sums give.
//   build/bench/settlement/bench_settlement --benchmark_counters_tabular=true
// Target: ratio <= 2. A second case puts the per-material cost analysis of the same tree beside its yardstick (see
// there).
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/AppDir.h"
#include "platform/data/SqlDialect.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "settlement/CostAnalysisMan.h"
#include "settlement/MonthlyMan.h"
#include "settlement/StockTerms.h"
#include "stock/count/CountTables.h"
#include "stock/count/MatRegTables.h"
#include "stock/in/InLibTable.h"
#include "ledger/LedgerTables.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <functional>
#include <random>

using namespace senvara;
using namespace senvara::settlement;

namespace {

const int kDocuments = benchsupport::Sized(50000, 200);
constexpr int kLinesPerDocument = 20;
const int kMaterials = benchsupport::Sized(5000, 100);
constexpr int kDepots = 3;
const int kBatchRows = benchsupport::Sized(20000, 100);
const QString kProject = QStringLiteral("P");
const QString kSub = QStringLiteral("PS");
const QString kOther = QStringLiteral("O");
const QDate kBegin(2025, 6, 1);
const QDate kEnd(2025, 6, 30);

QVariant DateOf(int d)
{
    return platform::TSqlDialect::DateTimeParam(
        QDateTime(QDate(2025, 1, 1).addDays(d * 365 / kDocuments), QTime(8 + d % 10, 0)));
}

struct BenchDb {
    QTemporaryDir dir;
    benchsupport::TPgScratchDatabase pgDatabase; // dropped after the connection closed
    db::TInstAdoOp op;
    QString error;
    std::mt19937 rng{41};
    int id = 0;

    bool Start(bool postgres)
    {
        platform::SetAppDir(dir.path());
        QString conn = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("bench.db"));
        if (postgres) {
            if (!pgDatabase.Create(QStringLiteral("senvara_benchsettle_"), &error))
                return false;
            conn = pgDatabase.ConnectionString();
        }
        if (!op.ConnectTo(conn, &error))
            return false;
        const auto make = [this](auto table) {
            table->EnsureSchema();
            return true;
        };
        make(db::TIoTable::Create<organisation::TProjectInfoTable>(&op));
        make(db::TIoTable::Create<materials::TResourceTable>(&op));
        make(db::TIoTable::Create<stockin::TInLibTable>(&op));
        make(db::TIoTable::Create<stockin::TInLibDetailTable>(&op));
        make(db::TIoTable::Create<out::TOutLibTable>(&op));
        make(db::TIoTable::Create<out::TOutLibDetailTable>(&op));
        make(db::TIoTable::Create<transfer::TAllocationTable>(&op));
        make(db::TIoTable::Create<transfer::TAllocationDetailTable>(&op));
        make(db::TIoTable::Create<transfer::TLossTable>(&op));
        make(db::TIoTable::Create<transfer::TLossDetailTable>(&op));
        make(db::TIoTable::Create<count::TMatRegTable>(&op));
        make(db::TIoTable::Create<count::TMatRegDetailTable>(&op));
        make(db::TIoTable::Create<count::TInitStockTable>(&op));
        make(db::TIoTable::Create<count::TInitStockDetailTable>(&op));
        make(db::TIoTable::Create<count::TCheckTable>(&op));
        make(db::TIoTable::Create<count::TCheckDetailTable>(&op));
        make(db::TIoTable::Create<ledger::TBatchStockTable>(&op));
        Fill();
        if (postgres)
            op.ExecSQL(QStringLiteral("ANALYZE"), true);
        return error.isEmpty();
    }

    // Multi-row inserts of one table, flushed every 100 rows.
    struct TInsert {
        BenchDb *b;
        QString table;
        int columns;
        QVariantList values;
        void Row(const QVariantList &row)
        {
            values += row;
            if (values.size() >= columns * 100)
                Flush();
        }
        void Flush()
        {
            if (values.isEmpty())
                return;
            QStringList marks, tuples;
            for (int c = 0; c < columns; ++c)
                marks << QStringLiteral("?");
            const QString one = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            for (int r = 0; r < values.size() / columns; ++r)
                tuples << one;
            if (!b->op.ExecSQL(table + QStringLiteral(" VALUES ") + tuples.join(QLatin1Char(',')), values))
                b->error = QStringLiteral("insert failed: ") + table;
            values.clear();
        }
    };

    // The documents of a year; filling is not what is measured.
    void Fill()
    {
        const auto ins = [this](const char *sql, int columns) {
            return TInsert{this, QStringLiteral("INSERT INTO ") + QLatin1String(sql), columns, {}};
        };
        TInsert projects = ins("tbProjectInfo (ID,PRONO,NAME,PARENTID,DISABLE)", 5);
        TInsert inLib = ins("tbInLib (ID,INLIBNO,PRONO,KIND,INLIBDATE)", 5);
        TInsert inLines = ins("tbInLibDetail (ID,INLIBNO,RESID,LIBNO,QUANTITY,PRICE)", 6);
        TInsert outLib = ins("tbOutLib (ID,OUTLIBNO,PRONO,KIND,OUTLIBDATE)", 5);
        TInsert outLines = ins("tbOutLibDetail (ID,OUTLIBNO,RESID,LIBNO,QUANTITY,PRICE)", 6);
        TInsert alloc = ins("tbAllocation (ID,ALLOCATIONNO,PRONO,RECKIND,RECEIVECONFIRM,RELATIONNO,ALLOCATIONDATE)", 7);
        TInsert allocLines = ins("tbAllocationDetail (ID,ALLOCATIONNO,RESID,LIBNO,QUANTITY,PRICE)", 6);
        TInsert loss = ins("tbLoss (ID,RECNO,PRONO,LOSSDATE)", 4);
        TInsert lossLines = ins("tbLossDetail (ID,RECNO,RESID,LIBNO,QUANTITY,PRICE)", 6);
        TInsert reg = ins("tbMatReg (ID,RECNO,PRONO,REGDATE)", 4);
        TInsert regLines = ins("tbMatRegDetail (ID,RECNO,RESID,LIBNO,QUANTITY,PRICE)", 6);
        TInsert init = ins("tbInitStock (ID,RECNO,PRONO,REGDATE)", 4);
        TInsert initLines = ins("tbInitStockDetail (ID,RECNO,RESID,LIBNO,QUANTITY,PRICE)", 6);
        TInsert check = ins("tbCheck (ID,CHECKNO,PRONO,LIBNO,BEGINDATE)", 5);
        TInsert checkLines = ins("tbCheckDetail (ID,CHECKNO,RESID,STOCKNUM,INVENTORYNUM,AVGPRICE)", 6);
        TInsert batches = ins("tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE)", 7);
        TInsert library = ins("tbResource (ID,RESNO,NAME,SPEC,UNT,RESTYPE)", 6);

        op.BeginTrans();
        projects.Row({QStringLiteral("I0"), kProject, kProject, QStringLiteral("-1"), 0});
        projects.Row({QStringLiteral("I1"), kSub, kSub, QStringLiteral("I0"), QVariant()});
        projects.Row({QStringLiteral("I2"), kOther, kOther, QStringLiteral("-1"), 0});
        projects.Flush();
        for (int m = 0; m < kMaterials; ++m) // numbered against the identifiers' order
            library.Row({QStringLiteral("R%1").arg(m, 5, 10, QLatin1Char('0')),
                         QStringLiteral("C-%1").arg(kMaterials - m, 5, 10, QLatin1Char('0')),
                         QStringLiteral("材料%1").arg(m), QStringLiteral("规格%1").arg(m % 40), QStringLiteral("吨"),
                         QStringLiteral("类别%1").arg(m % 12)});
        const auto next = [this] { return QString::number(++id); };
        const auto material = [this] { return QStringLiteral("R%1").arg(rng() % kMaterials, 5, 10, QLatin1Char('0')); };
        const auto depot = [this] { return QStringLiteral("L%1").arg(rng() % kDepots); };
        const auto qty = [this] { return double(1 + rng() % 50); };
        const auto price = [this] { return double(1 + rng() % 200) / 4; };
        const auto lines = [&](TInsert &to, const QString &no) {
            for (int i = 0; i < kLinesPerDocument; ++i)
                to.Row({next(), no, material(), depot(), qty(), price()});
        };
        for (int d = 0; d < kDocuments; ++d) {
            const QString proNo = rng() % 10 < 7 ? kProject : kSub;
            const QString no = QStringLiteral("D%1").arg(d);
            const QVariant date = DateOf(d);
            const int slot = d % 20;
            if (slot <= 5) { // stock-in, every sixth a return to the supplier
                inLib.Row({next(), no, proNo, slot == 5 ? 2 : 1, date});
                lines(inLines, no);
            } else if (slot <= 10) { // issues, every fifth a return to the store
                outLib.Row({next(), no, proNo, slot == 10 ? 2 : 1, date});
                lines(outLines, no);
            } else if (slot == 11) { // out of the tree; the other project received, waits or refused
                const QString pair = no + QStringLiteral("IN");
                const int state = d % 3;
                alloc.Row({next(), no, proNo, 1, state, pair, date});
                alloc.Row({next(), pair, kOther, 2, state, no, date});
                lines(allocLines, no);
                lines(allocLines, pair);
            } else if (slot == 12) { // into the tree: received, waiting, or entered without a pair
                const bool paired = d % 7 != 0;
                const QString pair = paired ? no + QStringLiteral("OUT") : QString();
                const int state = d % 3 == 0 ? 0 : 1;
                alloc.Row({next(), no, proNo, 2, state, pair, date});
                lines(allocLines, no);
                if (paired) {
                    alloc.Row({next(), pair, kOther, 1, state, no, date});
                    lines(allocLines, pair);
                }
            } else if (slot == 13) {
                loss.Row({next(), no, proNo, date});
                lines(lossLines, no);
            } else if (slot == 14) {
                reg.Row({next(), no, proNo, date});
                lines(regLines, no);
            } else if (slot == 15) {
                init.Row({next(), no, proNo, date});
                lines(initLines, no);
            } else { // counts: short, over or even
                check.Row({next(), no, proNo, depot(), date});
                for (int i = 0; i < kLinesPerDocument; ++i) {
                    const double book = qty();
                    checkLines.Row({next(), no, material(), book, book + double(int(rng() % 5) - 2), price()});
                }
            }
            // stock-in of the other project, never counted
            if (d % 20 == 0) {
                const QString otherNo = no + QStringLiteral("X");
                inLib.Row({next(), otherNo, kOther, 1, date});
                lines(inLines, otherNo);
            }
        }
        for (int i = 0; i < kBatchRows; ++i)
            batches.Row({next(), i % 3 ? kProject : kSub, depot(), material(), QStringLiteral("B%1").arg(i),
                         i % 10 == 0 ? 0.0 : qty(), price()});
        for (TInsert *t : {&library, &inLib, &inLines, &outLib, &outLines, &alloc, &allocLines, &loss, &lossLines, &reg,
                           &regLines, &init, &initLines, &check, &checkLines, &batches})
            t->Flush();
        if (!op.CommitTrans())
            error = QStringLiteral("commit failed");
    }
};

// ---- the yardstick ----

// One term as a plain reader writes it: a grouped select per source of its lines (the header's condition, date,
// depot and project columns), for the projects and the window given.
struct TRawSource {
    TStockTerm term;
    const char *from;  // FROM ... with the header A and the lines B
    const char *where; // the term's condition
    const char *date;  // its date column
    const char *project;
    const char *qty, *amount;
};

const TRawSource kRawSources[] = {
    {TStockTerm::StockIn, "tbInLib A JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO", "A.KIND=1", "A.INLIBDATE", "A.PRONO",
     "B.QUANTITY", "B.QUANTITY*B.PRICE"},
    {TStockTerm::ReturnToSupplier, "tbInLib A JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO", "A.KIND=2", "A.INLIBDATE",
     "A.PRONO", "B.QUANTITY", "B.QUANTITY*B.PRICE"},
    {TStockTerm::Issue, "tbOutLib A JOIN tbOutLibDetail B ON B.OUTLIBNO=A.OUTLIBNO", "A.KIND=1", "A.OUTLIBDATE",
     "A.PRONO", "B.QUANTITY", "B.QUANTITY*B.PRICE"},
    {TStockTerm::ReturnToStore, "tbOutLib A JOIN tbOutLibDetail B ON B.OUTLIBNO=A.OUTLIBNO", "A.KIND=2", "A.OUTLIBDATE",
     "A.PRONO", "B.QUANTITY", "B.QUANTITY*B.PRICE"},
    {TStockTerm::TransferIn, "tbAllocation A JOIN tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO",
     "A.RECKIND=2 AND (A.RECEIVECONFIRM=1 OR A.RELATIONNO IS NULL OR A.RELATIONNO='')", "A.ALLOCATIONDATE", "A.PRONO",
     "B.QUANTITY", "B.QUANTITY*B.PRICE"},
    {TStockTerm::TransferIn,
     "tbAllocation A JOIN tbAllocation O ON O.ALLOCATIONNO=A.RELATIONNO AND O.RECKIND=1 JOIN tbAllocationDetail B "
     "ON B.ALLOCATIONNO=O.ALLOCATIONNO",
     "A.RECKIND=2 AND A.RECEIVECONFIRM=2", "A.ALLOCATIONDATE", "O.PRONO", "B.QUANTITY", "B.QUANTITY*B.PRICE"},
    {TStockTerm::TransferOut, "tbAllocation A JOIN tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO",
     "A.RECKIND=1", "A.ALLOCATIONDATE", "A.PRONO", "B.QUANTITY", "B.QUANTITY*B.PRICE"},
    {TStockTerm::Loss, "tbLoss A JOIN tbLossDetail B ON B.RECNO=A.RECNO", "1=1", "A.LOSSDATE", "A.PRONO", "B.QUANTITY",
     "B.QUANTITY*B.PRICE"},
    {TStockTerm::Registration, "tbMatReg A JOIN tbMatRegDetail B ON B.RECNO=A.RECNO", "1=1", "A.REGDATE", "A.PRONO",
     "B.QUANTITY", "B.QUANTITY*B.PRICE"},
    {TStockTerm::Registration, "tbInitStock A JOIN tbInitStockDetail B ON B.RECNO=A.RECNO", "1=1", "A.REGDATE",
     "A.PRONO", "B.QUANTITY", "B.QUANTITY*B.PRICE"},
    {TStockTerm::Shortage, "tbCheck A JOIN tbCheckDetail B ON B.CHECKNO=A.CHECKNO", "1=1", "A.BEGINDATE", "A.PRONO",
     "CASE WHEN B.STOCKNUM>B.INVENTORYNUM THEN B.STOCKNUM-B.INVENTORYNUM ELSE 0 END",
     "CASE WHEN B.STOCKNUM>B.INVENTORYNUM THEN B.STOCKNUM-B.INVENTORYNUM ELSE 0 END*B.AVGPRICE"},
    {TStockTerm::Overage, "tbCheck A JOIN tbCheckDetail B ON B.CHECKNO=A.CHECKNO", "1=1", "A.BEGINDATE", "A.PRONO",
     "CASE WHEN B.INVENTORYNUM>B.STOCKNUM THEN B.INVENTORYNUM-B.STOCKNUM ELSE 0 END",
     "CASE WHEN B.INVENTORYNUM>B.STOCKNUM THEN B.INVENTORYNUM-B.STOCKNUM ELSE 0 END*B.AVGPRICE"},
};

// The tree, walked in the client: the project numbered kProject and every enabled project below it, each met once.
QStringList RawTree(QSqlDatabase &db)
{
    QHash<QString, QStringList> children;
    QHash<QString, QString> numberOf;
    QString root;
    benchsupport::RawRows(db, QStringLiteral("SELECT ID,PRONO,PARENTID,DISABLE FROM tbProjectInfo"), {},
                          [&](QSqlQuery &q) {
                              const QString id = q.value(0).toString(), no = q.value(1).toString();
                              numberOf.insert(id, no);
                              if (no == kProject)
                                  root = id;
                              if (q.value(3).toInt() != 1)
                                  children[q.value(2).toString()] << id;
                          });
    QStringList projects{kProject};
    QSet<QString> seen{root};
    QStringList walk{root};
    while (!walk.isEmpty())
        for (const QString &child : children.value(walk.takeFirst()))
            if (!seen.contains(child)) {
                seen.insert(child);
                walk << child;
                projects << numberOf.value(child);
            }
    return projects;
}

TTermSums RawSums(db::TInstAdoOp &op)
{
    QSqlDatabase db = op.Database();
    const QStringList projects = RawTree(db);
    QStringList marks;
    for (int i = 0; i < projects.size(); ++i)
        marks << QStringLiteral("?");
    const QVariant begin = platform::TSqlDialect::DateTimeParam(kBegin.startOfDay());
    const QVariant afterEnd = platform::TSqlDialect::DateTimeParam(kEnd.addDays(1).startOfDay());

    TTermSums sums;
    // one statement per term: its sources' lines (UNION ALL where it has two), grouped by material, the three
    // windows as conditional sums with their line counts (a window without lines has no sum)
    for (int t = 0; t < kStockTermCount; ++t) {
        const TStockTerm term = TStockTerm(t);
        QStringList parts;
        // the windows' bounds come first in the statement, then each source's projects
        QVariantList params{begin,    begin, begin,    begin,    afterEnd, begin,
                            afterEnd, begin, afterEnd, afterEnd, afterEnd, afterEnd};
        for (const TRawSource &s : kRawSources) {
            if (s.term != term)
                continue;
            parts << QStringLiteral("SELECT B.RESID AS RESID,%1 AS Q,%2 AS A,%3 AS D FROM %4 WHERE %5 AND %6 IN (%7)")
                         .arg(QLatin1String(s.qty), QLatin1String(s.amount), QLatin1String(s.date),
                              QLatin1String(s.from), QLatin1String(s.where), QLatin1String(s.project),
                              marks.join(QLatin1Char(',')));
            for (const QString &p : projects)
                params << p;
        }
        if (parts.isEmpty())
            continue;
        const QString sql =
            QStringLiteral(
                "SELECT RESID,"
                "SUM(CASE WHEN D<? THEN Q ELSE 0 END),SUM(CASE WHEN D<? THEN A ELSE 0 END),"
                "COUNT(CASE WHEN D<? THEN 1 END),"
                "SUM(CASE WHEN D>=? AND D<? THEN Q ELSE 0 END),SUM(CASE WHEN D>=? AND D<? THEN A ELSE 0 END),"
                "COUNT(CASE WHEN D>=? AND D<? THEN 1 END),"
                "SUM(CASE WHEN D>=? THEN Q ELSE 0 END),SUM(CASE WHEN D>=? THEN A ELSE 0 END),"
                "COUNT(CASE WHEN D>=? THEN 1 END) "
                "FROM (%1) L GROUP BY RESID")
                .arg(parts.join(QStringLiteral(" UNION ALL ")));
        benchsupport::RawRows(db, sql, params, [&](QSqlQuery &q) {
            for (int w = 0; w < kTermWindowCount; ++w)
                if (q.value(3 + 3 * w).toLongLong() > 0)
                    sums.Add(q.value(0).toString(), term, TTermWindow(w), q.value(1 + 3 * w).toDouble(),
                             q.value(2 + 3 * w).toDouble());
        });
    }
    QVariantList params;
    for (const QString &p : projects)
        params << p;
    benchsupport::RawRows(
        db,
        QStringLiteral("SELECT RESID,SUM(CASE WHEN QUANTITY<>0 THEN QUANTITY ELSE 0 END),SUM(CASE WHEN "
                       "QUANTITY<>0 THEN QUANTITY*PRICE ELSE 0 END) FROM tbBatchStock WHERE PRONO IN "
                       "(%1) GROUP BY RESID")
            .arg(marks.join(QLatin1Char(','))),
        params,
        [&](QSqlQuery &q) { sums.AddStock(q.value(0).toString(), q.value(1).toDouble(), q.value(2).toDouble()); });
    return sums;
}

QList<TSettlementRow> OurSettlement(db::TInstAdoOp &op)
{
    TMonthlySearchRec criteria;
    criteria.ProNo = kProject;
    criteria.BeginDate = kBegin;
    criteria.EndDate = kEnd;
    return ReadSettlement(&op, skProject, criteria);
}

bool Near(double a, double b)
{
    return std::abs(a - b) <= 1e-6 * std::max(1.0, std::abs(a) + std::abs(b));
}

bool Same(const TTermSum &x, const TTermSum &y)
{
    return x.Any == y.Any && Near(x.Qty, y.Qty) && Near(x.Amount, y.Amount);
}

// The first difference between the rows and the yardstick's sums, empty when they agree: the same materials (a
// movement before or in the period, or a batch-stock row), each with its library texts, in material number order,
// with the figures the sums give.
QString Difference(const QList<TSettlementRow> &rows, const TTermSums &raw)
{
    QStringList expected, shown;
    for (const QString &m : raw.Materials())
        if (raw.Moved(m, TTermWindow::Before) || raw.Moved(m, TTermWindow::In) || raw.Stock(m).Any)
            expected << m;
    QString previous;
    for (const TSettlementRow &r : rows) {
        shown << TermKey(r.ResID);
        if (r.ResNo.isEmpty() || r.Name.isEmpty())
            return r.ResID + QStringLiteral(" without its texts");
        if (r.ResNo < previous)
            return r.ResNo + QStringLiteral(" out of order");
        previous = r.ResNo;
    }
    expected.sort();
    shown.sort();
    if (expected != shown)
        return QStringLiteral("materials %1 against %2").arg(shown.size()).arg(expected.size());
    for (const TSettlementRow &r : rows) {
        const TSettlementFigures ours = r.Figures;
        const TSettlementFigures theirs = SettleMaterial(raw, r.ResID);
        if (!Same(ours.Opening, theirs.Opening) || !Same(ours.Net, theirs.Net) || !Same(ours.Closing, theirs.Closing))
            return r.ResID + QStringLiteral(" balances");
        if (!Same(ours.Stock, theirs.Stock))
            return r.ResID + QStringLiteral(" stock");
        for (int t = 0; t < kStockTermCount; ++t)
            if (!Same(ours.Period[size_t(t)], theirs.Period[size_t(t)]))
                return QStringLiteral("%1 term %2").arg(r.ResID).arg(t);
    }
    return {};
}

// Runs ours beside the yardstick on the filled database; the first results are compared (difference: empty when
// both hold the same), then the times and the number of materials (count) reported.
template <class Result, class Raw, class Ours, class Yardstick, class Difference, class Count>
void SideBySideOnTree(benchmark::State &state, BenchDb &b, Ours ours, Yardstick yardstick, Difference difference,
                      Count count)
{
    benchsupport::TSideBySide times;
    bool compared = false;
    int materials = 0;
    for (auto _ : state) {
        Result o;
        Raw r;
        times.Run([&] { o = ours(b.op); }, [&] { r = yardstick(b.op); });
        if (!compared) {
            state.PauseTiming();
            const QString different = difference(o, r);
            materials = count(o);
            state.ResumeTiming();
            if (!different.isEmpty()) {
                state.SkipWithError(
                    QString(QStringLiteral("the yardstick differs: ") + different).toStdString().c_str());
                break;
            }
            compared = true;
        }
    }
    times.Report(state, benchsupport::TRatioBy::Wall); // the database's work counts
    state.counters["materials"] = materials;
}

void BM_ProjectSettlement(benchmark::State &state)
{
    BenchDb b;
    if (!b.Start(state.range(0) == 1)) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    SideBySideOnTree<QList<TSettlementRow>, TTermSums>(state, b, OurSettlement, RawSums, Difference,
                                                       [](const QList<TSettlementRow> &rows) { return rows.size(); });
    state.counters["lines"] = double(kDocuments) * kLinesPerDocument;
}
BENCHMARK(BM_ProjectSettlement)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);

// ---- the per-material cost analysis over the same tree ----
// The project's stock documents above plus its purchase chain: 2,000 budget plans, requisitions, purchase plans
// and contracts of 20 lines each in the tree (100 of each kind in the other project, never counted); the library's
// 5,000 materials are the settlement's.
//   ours: ReadCostMaterials of the tree without a period: the projects covered, one read of the chain's sums, one
//         of the stock terms (every term, the batch stock and the returns' discounts), the library texts, the rows
//   raw:  the tree walked in the client, one hand-written grouped statement per chain kind and per stock term,
//         one for the returns' discounts, one for the batch stock and one for the library texts
// After the first run every figure is compared material by material.

const int kChainDocuments = benchsupport::Sized(2000, 40);

struct TRawChain {
    const char *header, *lines, *key, *qty, *amount;
    TCostMaterialColumn q, a;
};
const TRawChain kRawChain[] = {
    {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "B.QUANTITY", "B.QUANTITY*B.PRICE", cmBudgetQty, cmBudgetTotal},
    {"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "B.QUANTITY", "0", cmReqQty, cmColumnCount},
    {"tbPurchasePlan", "tbPurchasePlanDetail", "PLANNO", "B.QUANTITY", "B.QUANTITY*B.PRICE", cmPurQty, cmPurTotal},
    {"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "B.QUANTITY", "B.QUANTITY*B.PRICE", cmContractQty,
     cmContractTotal},
};
// Where a stock term goes (Shortage and Overage both into the count, with their signs).
struct TRawTermColumn {
    TStockTerm term;
    TCostMaterialColumn q, a;
    double sign;
};
const TRawTermColumn kRawTermColumns[] = {
    {TStockTerm::StockIn, cmInLibQty, cmInLibTotal, 1},   {TStockTerm::ReturnToSupplier, cmReturnQty, cmReturnTotal, 1},
    {TStockTerm::Issue, cmOutLibQty, cmOutLibTotal, 1},   {TStockTerm::ReturnToStore, cmBackQty, cmBackTotal, 1},
    {TStockTerm::TransferIn, cmInQty, cmInTotal, 1},      {TStockTerm::TransferOut, cmOutQty, cmOutTotal, 1},
    {TStockTerm::Loss, cmLossQty, cmLossTotal, 1},        {TStockTerm::Registration, cmMatRegQty, cmMatRegTotal, 1},
    {TStockTerm::Shortage, cmCheckQty, cmCheckTotal, -1}, {TStockTerm::Overage, cmCheckQty, cmCheckTotal, 1},
};

bool FillCostTables(BenchDb &b, bool postgres)
{
    const QList<std::function<std::unique_ptr<db::TIoDataTable>()>> tables = {
        [&b] { return db::TIoTable::Create<purchase::TBudgetPlanTable>(&b.op); },
        [&b] { return db::TIoTable::Create<purchase::TBudgetPlanDetailTable>(&b.op); },
        [&b] { return db::TIoTable::Create<purchase::TPurchaseRequisitionTable>(&b.op); },
        [&b] { return db::TIoTable::Create<purchase::TPurchaseRequisitionDetailTable>(&b.op); },
        [&b] { return db::TIoTable::Create<purchase::TPurChasePlanTable>(&b.op); },
        [&b] { return db::TIoTable::Create<purchase::TPurchasePlanDetailTable>(&b.op); },
        [&b] { return db::TIoTable::Create<purchase::TPurchaseContractTable>(&b.op); },
        [&b] { return db::TIoTable::Create<purchase::TPurchaseContractDetailTable>(&b.op); },
    };
    for (const auto &make : tables)
        make()->EnsureSchema();
    const auto ins = [&b](const QString &sql, int columns) {
        return BenchDb::TInsert{&b, QStringLiteral("INSERT INTO ") + sql, columns, {}};
    };
    b.op.BeginTrans();
    for (const TRawChain &k : kRawChain) {
        const bool requisition = QLatin1String(k.amount) == QLatin1String("0");
        BenchDb::TInsert headers =
            ins(QStringLiteral("%1 (ID,%2,PRONO)").arg(QLatin1String(k.header), QLatin1String(k.key)), 3);
        // a requisition line carries no price: its fifth value is the line's place
        BenchDb::TInsert lines = ins(QStringLiteral("%1 (ID,%2,RESID,QUANTITY,%3)")
                                         .arg(QLatin1String(k.lines), QLatin1String(k.key),
                                              requisition ? QStringLiteral("SEQ") : QStringLiteral("PRICE")),
                                     5);
        for (int d = 0; d < kChainDocuments + kChainDocuments / 20; ++d) {
            const QString no = QStringLiteral("%1-%2").arg(QLatin1String(k.key)).arg(d);
            const QString proNo = d >= kChainDocuments ? kOther : (d % 10 < 7 ? kProject : kSub);
            headers.Row({QString::number(++b.id), no, proNo});
            for (int i = 0; i < kLinesPerDocument; ++i)
                lines.Row({QString::number(++b.id), no,
                           QStringLiteral("R%1").arg(b.rng() % kMaterials, 5, 10, QLatin1Char('0')),
                           double(1 + b.rng() % 50),
                           requisition ? QVariant(i) : QVariant(double(1 + b.rng() % 200) / 4)});
        }
        headers.Flush();
        lines.Flush();
    }
    if (!b.op.CommitTrans())
        b.error = QStringLiteral("commit failed");
    if (postgres)
        b.op.ExecSQL(QStringLiteral("ANALYZE"), true);
    return b.error.isEmpty();
}

TSearchRec CostSearch()
{
    TSearchRec search;
    search.ProjectID = QStringLiteral("I0");
    search.ProjectNo = kProject;
    return search;
}

QList<TCostMaterialRow> OurCosts(db::TInstAdoOp &op)
{
    // a viewer who sees every project
    const TProjectViewer viewer{QStringLiteral("admin"), QStringLiteral("1695;")};
    return ReadCostMaterials(&op, CostProjectNumbers(CostProjects(&op, CostSearch(), viewer)), CostSearch());
}

using TRawCosts = QHash<QString, std::array<double, cmColumnCount>>;

TRawCosts RawCosts(db::TInstAdoOp &op)
{
    QSqlDatabase db = op.Database();
    const QStringList projects = RawTree(db);
    QStringList marks;
    QVariantList params;
    for (const QString &p : projects) {
        marks << QStringLiteral("?");
        params << p;
    }
    const QString in = marks.join(QLatin1Char(','));
    TRawCosts costs;
    const auto add = [&costs](const QString &resId, TCostMaterialColumn c, double v) {
        if (c != cmColumnCount)
            costs[resId][c] += v;
    };
    for (const TRawChain &k : kRawChain)
        benchsupport::RawRows(db,
                              QStringLiteral("SELECT B.RESID,SUM(%1),SUM(%2) FROM %3 A JOIN %4 B ON B.%5=A.%5 WHERE "
                                             "A.PRONO IN (%6) GROUP BY B.RESID")
                                  .arg(QLatin1String(k.qty), QLatin1String(k.amount), QLatin1String(k.header),
                                       QLatin1String(k.lines), QLatin1String(k.key), in),
                              params, [&](QSqlQuery &q) {
                                  add(q.value(0).toString(), k.q, q.value(1).toDouble());
                                  add(q.value(0).toString(), k.a, q.value(2).toDouble());
                              });
    for (const TRawSource &s : kRawSources) {
        double sign = 1;
        TCostMaterialColumn qc = cmColumnCount, ac = cmColumnCount;
        for (const TRawTermColumn &c : kRawTermColumns)
            if (c.term == s.term)
                qc = c.q, ac = c.a, sign = c.sign;
        benchsupport::RawRows(db,
                              QStringLiteral("SELECT B.RESID,SUM(%1),SUM(%2) FROM %3 WHERE %4 AND %5 IN (%6) GROUP BY "
                                             "B.RESID")
                                  .arg(QLatin1String(s.qty), QLatin1String(s.amount), QLatin1String(s.from),
                                       QLatin1String(s.where), QLatin1String(s.project), in),
                              params, [&](QSqlQuery &q) {
                                  add(q.value(0).toString(), qc, sign * q.value(1).toDouble());
                                  add(q.value(0).toString(), ac, sign * q.value(2).toDouble());
                              });
    }
    benchsupport::RawRows(db,
                          QStringLiteral("SELECT B.RESID,SUM(B.QUANTITY*B.PRICE*(1-COALESCE(B.DISCOUNT,1))) FROM "
                                         "tbInLib A JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO WHERE A.KIND=2 AND "
                                         "A.PRONO IN (%1) GROUP BY B.RESID")
                              .arg(in),
                          params,
                          [&](QSqlQuery &q) { add(q.value(0).toString(), cmReturnZkTotal, q.value(1).toDouble()); });
    benchsupport::RawRows(db,
                          QStringLiteral("SELECT RESID,SUM(QUANTITY),SUM(QUANTITY*PRICE) FROM tbBatchStock WHERE "
                                         "QUANTITY<>0 AND PRONO IN (%1) GROUP BY RESID")
                              .arg(in),
                          params, [&](QSqlQuery &q) {
                              add(q.value(0).toString(), cmStockQty, q.value(1).toDouble());
                              add(q.value(0).toString(), cmStockTotal, q.value(2).toDouble());
                          });
    // the library texts, as a plain reader takes them
    int texts = 0;
    benchsupport::RawRows(db, QStringLiteral("SELECT ID,RESNO,NAME,SPEC,UNT,RESTYPE FROM tbResource"), {},
                          [&texts](QSqlQuery &) { ++texts; });
    return costs;
}

QString CostDifference(const QList<TCostMaterialRow> &ours, const TRawCosts &raw)
{
    if (ours.isEmpty())
        return QStringLiteral("no rows");
    for (const TCostMaterialRow &row : ours) {
        const auto it = raw.constFind(row.ResID);
        if (it == raw.cend())
            return row.ResID + QStringLiteral(" not in the yardstick");
        for (int c = cmBudgetQty; c <= cmStockTotal; ++c)
            if (!Near(row.Values[c], (*it)[size_t(c)]))
                return QStringLiteral("%1 column %2: %3 against %4")
                    .arg(row.ResID)
                    .arg(c)
                    .arg(row.Values[c])
                    .arg((*it)[size_t(c)]);
    }
    return {};
}

void BM_CostMaterials(benchmark::State &state)
{
    BenchDb b;
    if (!b.Start(state.range(0) == 1) || !FillCostTables(b, state.range(0) == 1)) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    SideBySideOnTree<QList<TCostMaterialRow>, TRawCosts>(
        state, b, OurCosts, RawCosts, CostDifference, [](const QList<TCostMaterialRow> &rows) { return rows.size(); });
    state.counters["lines"] = double(kDocuments) * kLinesPerDocument + 4.0 * kChainDocuments * kLinesPerDocument;
}
BENCHMARK(BM_CostMaterials)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
