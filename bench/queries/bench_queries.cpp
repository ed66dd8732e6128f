// The document line search of "单据明细查询" over 1,000,000 document lines, on SQLite and on PostgreSQL
// (SENVARA_TEST_PG_HOST, _PORT, _USER), beside the yardstick a plain reader would write. A project with a
// sub-project holds 50,000 documents of 20 lines over 5,000 materials and the days of 2025, spread over every kind
// whose tables the program has (budget plans, requisitions, purchase plans, contracts, stock-in and returns bought
// and owner-supplied, issues and returns to store bought and owner-supplied, transfers out and in, direct in-out
// documents, losses, counts, registrations); another project holds a tenth as much, never in the scope.
//   ours: SearchKinds over every kind for the project and its sub-projects with June 2025 as the date range, every
//         column of every row read, as the window reads them into its grid
//   raw:  the project tree walked in the client, then one hand-written statement per kind over the same columns,
//         joins and date range, read forward-only
// After the first run the rows of both are compared kind by kind (number, material and quantity).
// BM_DetailResult: the same search as the window puts it into its grid (the rows kept in the grid's store, streamed
// from a worker's read as the journals are: a shown grid), beside the bare read of the same statements (the raw
// reader above: no grid at all); first_ms is the time until the search returns with the first screen shown, ours
// until every row is in.
//   QT_QPA_PLATFORM=offscreen build/bench/queries/bench_queries --benchmark_counters_tabular=true
// Target: ratio <= 1.5. Instruction counts, which do not depend on the machine's load (each side in a dump of its own):
//   SENVARA_BENCH_QUERY_DOCUMENTS=5000 valgrind --tool=callgrind --instr-atstart=no build/bench/queries/bench_queries
//       --benchmark_filter='BM_DetailResult/pg:0'   (then callgrind_annotate each callgrind.out.<pid>.<n>)
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/core/AppDir.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "reports/queries/RecDetailQueryForm.h"
#include "reports/queries/RecDetailSearch.h"
#include "reports/queries/StreamedRows.h"
#include "stock/count/CountTables.h"
#include "stock/count/MatRegTables.h"
#include "stock/direct/DirectInOutTable.h"
#include "stock/in/InLibTable.h"
#include "stock/out/OutLibTable.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"
#include "support/BenchDatabase.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

using namespace senvara;
using namespace senvara::queries;

namespace {

// SENVARA_BENCH_QUERY_DOCUMENTS=<n>: n documents instead (a run under an instruction counter, which makes the
// data too slowly for the full size).
const int kDocuments = qEnvironmentVariableIntValue("SENVARA_BENCH_QUERY_DOCUMENTS") > 0
                           ? qEnvironmentVariableIntValue("SENVARA_BENCH_QUERY_DOCUMENTS")
                           : benchsupport::Sized(50000, 200);
constexpr int kLinesPerDocument = 20;
const int kMaterials = benchsupport::Sized(5000, 100);
const QString kProject = QStringLiteral("P");
const QString kSub = QStringLiteral("PS");
const QString kOther = QStringLiteral("O");
const QDate kBegin(2025, 6, 1);
const QDate kEnd(2025, 6, 30);

// The documents' kinds as stored: header, lines, number column, date column, the header's own columns and values.
struct TStored {
    const char *header, *lines, *key, *date;
    QList<std::pair<const char *, QVariant>> columns;
    bool priced = true;
};

const QList<TStored> &StoredKinds()
{
    static const QList<TStored> kinds = {
        {"tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "OPERATORDATE", {}},
        {"tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "EDITDATE", {}, false},
        {"tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", "OPERATORDATE", {}},
        {"tbPurchaseContract", "tbPurchaseContractDetail", "CONTRACTNO", "EDITDATE", {{"SUPPLIERID", "S1"}}},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", {{"KIND", 1}, {"PARTYAMAT", 0}}},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", {{"KIND", 1}, {"PARTYAMAT", 0}}},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", {{"KIND", 2}, {"PARTYAMAT", 0}}},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", {{"KIND", 1}, {"PARTYAMAT", 1}}},
        {"tbInLib", "tbInLibDetail", "INLIBNO", "INLIBDATE", {{"KIND", 2}, {"PARTYAMAT", 1}}},
        {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", {{"KIND", 1}, {"PARTYAMAT", 0}}},
        {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", {{"KIND", 1}, {"PARTYAMAT", 0}}},
        {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", {{"KIND", 2}, {"PARTYAMAT", 0}}},
        {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", {{"KIND", 1}, {"PARTYAMAT", 1}}},
        {"tbOutLib", "tbOutLibDetail", "OUTLIBNO", "OUTLIBDATE", {{"KIND", 2}, {"PARTYAMAT", 1}}},
        {"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE", {{"RECKIND", 1}}},
        {"tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "ALLOCATIONDATE", {{"RECKIND", 2}}},
        {"tbDirectInOut", "tbDirectInOutDetail", "INOUTNO", "INLIBDATE", {{"SUPPLIERID", "S1"}}},
        {"tbLoss", "tbLossDetail", "RECNO", "LOSSDATE", {}},
        {"tbCheck", "tbCheckDetail", "CHECKNO", "BEGINDATE", {{"LIBNO", "L1"}}, false},
        {"tbMatReg", "tbMatRegDetail", "RECNO", "REGDATE", {}},
    };
    return kinds;
}

struct BenchDb {
    QTemporaryDir dir;
    benchsupport::TPgScratchDatabase pgDatabase; // dropped after the connection closed
    db::TInstAdoOp op;
    QString error;
    std::mt19937 rng{49};
    int id = 0;

    template <class T>
    void Make()
    {
        db::TIoTable::Create<T>(&op)->EnsureSchema();
    }

    bool Start(bool postgres)
    {
        platform::SetAppDir(dir.path());
        QString conn = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("bench.db"));
        if (postgres) {
            if (!pgDatabase.Create(QStringLiteral("senvara_benchqueries_"), &error))
                return false;
            conn = pgDatabase.ConnectionString();
        }
        if (!op.ConnectTo(conn, &error))
            return false;
        Make<organisation::TProjectInfoTable>();
        Make<materials::TResourceTable>();
        Make<purchase::TBudgetPlanTable>();
        Make<purchase::TBudgetPlanDetailTable>();
        Make<purchase::TPurchaseRequisitionTable>();
        Make<purchase::TPurchaseRequisitionDetailTable>();
        Make<purchase::TPurChasePlanTable>();
        Make<purchase::TPurchasePlanDetailTable>();
        Make<purchase::TPurchaseContractTable>();
        Make<purchase::TPurchaseContractDetailTable>();
        Make<stockin::TInLibTable>();
        Make<stockin::TInLibDetailTable>();
        Make<out::TOutLibTable>();
        Make<out::TOutLibDetailTable>();
        Make<transfer::TAllocationTable>();
        Make<transfer::TAllocationDetailTable>();
        Make<transfer::TLossTable>();
        Make<transfer::TLossDetailTable>();
        Make<direct::TDirectInOutTable>();
        Make<direct::TDirectInOutDetailTable>();
        Make<count::TCheckTable>();
        Make<count::TCheckDetailTable>();
        Make<count::TMatRegTable>();
        Make<count::TMatRegDetailTable>();
        Fill();
        if (postgres)
            op.ExecSQL(QStringLiteral("ANALYZE"), true);
        return error.isEmpty();
    }

    // Rows of one statement, written 100 at a time.
    void Insert(const QString &table, const QStringList &columns, QList<QVariantList> &rows, bool all = false)
    {
        QSqlDatabase db = op.Database();
        benchsupport::InsertRows(db, table, columns, rows, all, &error);
    }

    // The documents of a year; filling is not what is measured.
    void Fill()
    {
        op.BeginTrans();
        QList<QVariantList> rows;
        const QStringList projectColumns{"ID", "PRONO", "NAME", "PARENTID", "DISABLE"};
        rows = {{"I0", kProject, kProject, "-1", 0}, {"I1", kSub, kSub, "I0", 0}, {"I2", kOther, kOther, "-1", 0}};
        Insert(QStringLiteral("tbProjectInfo"), projectColumns, rows, true);
        for (int m = 0; m < kMaterials; ++m) {
            rows.append({QStringLiteral("R%1").arg(m), QStringLiteral("C-%1").arg(m), QStringLiteral("材料%1").arg(m),
                         QStringLiteral("规格%1").arg(m % 40), QStringLiteral("吨"),
                         QStringLiteral("类别%1").arg(m % 12)});
            Insert(QStringLiteral("tbResource"), {"ID", "RESNO", "NAME", "SPEC", "UNT", "RESTYPE"}, rows);
        }
        Insert(QStringLiteral("tbResource"), {"ID", "RESNO", "NAME", "SPEC", "UNT", "RESTYPE"}, rows, true);

        const QList<TStored> &kinds = StoredKinds();
        QHash<QString, QList<QVariantList>> headers, lines;
        QHash<QString, QStringList> headerColumns, lineColumns;
        const int documents = kDocuments + kDocuments / 10;
        for (int d = 0; d < documents; ++d) {
            const TStored &k = kinds[d % kinds.size()];
            const QString proNo = d >= kDocuments ? kOther : (rng() % 10 < 7 ? kProject : kSub);
            const QString no = QStringLiteral("D%1").arg(d);
            const QDateTime date(QDate(2025, 1, 1).addDays((d % kDocuments) * 365 / kDocuments), QTime(8 + d % 10, 0));
            const QString header = QLatin1String(k.header), line = QLatin1String(k.lines);
            QStringList hc{"ID", "PRONO", QLatin1String(k.key), QLatin1String(k.date)};
            QVariantList hv{QString::number(++id), proNo, no, platform::TSqlDialect::DateTimeParam(date)};
            for (const auto &[name, value] : k.columns) {
                hc << QLatin1String(name);
                hv << value;
            }
            headerColumns[header + hc.join(',')] = hc;
            headers[header + hc.join(',')].append(hv);
            const bool count = header == QLatin1String("tbCheck");
            QStringList lc{"ID", QLatin1String(k.key), "RESID", "QUANTITY"};
            if (k.priced)
                lc << "PRICE";
            // a count line holds its book quantity; budget and requisition lines have no depot
            const bool depot =
                line != QLatin1String("tbBudgetPlanDetail") && line != QLatin1String("tbPurchaseRequisitionDetail");
            if (count)
                lc << QStringLiteral("STOCKNUM");
            else if (depot)
                lc << QStringLiteral("LIBNO");
            lineColumns[line] = lc;
            for (int i = 0; i < kLinesPerDocument; ++i) {
                QVariantList lv{QString::number(++id), no, QStringLiteral("R%1").arg(rng() % kMaterials),
                                double(1 + rng() % 50)};
                if (k.priced)
                    lv << double(1 + rng() % 200) / 4;
                if (count)
                    lv << double(1 + rng() % 50);
                else if (depot)
                    lv << QStringLiteral("L%1").arg(rng() % 3);
                lines[line + lc.join(',')].append(lv);
                if (lines[line + lc.join(',')].size() >= 100)
                    Insert(line, lc, lines[line + lc.join(',')]);
            }
            if (headers[header + hc.join(',')].size() >= 100)
                Insert(header, hc, headers[header + hc.join(',')]);
        }
        for (auto h = headers.begin(); h != headers.end(); ++h)
            Insert(h.key().left(h.key().indexOf(QStringLiteral("ID,"))), headerColumns[h.key()], h.value(), true);
        for (auto l = lines.begin(); l != lines.end(); ++l)
            Insert(l.key().left(l.key().indexOf(QStringLiteral("ID,"))),
                   lineColumns[l.key().left(l.key().indexOf(QStringLiteral("ID,")))], l.value(), true);
        op.CommitTrans();
    }
};

// What is read of a row: every column, as the window's grid takes it.
struct TRead {
    int rows = 0;
    double qty = 0;
    QStringList keys; // kind + number + material + quantity of every row, for the comparison
};

TSearchInfo Conditions()
{
    TSearchInfo info;
    info.ProNo = {kProject};
    info.SubProjects = true;
    info.DateChecked = true;
    info.BeginDate = kBegin;
    info.EndDate = kEnd;
    return info;
}

TRead Ours(db::TInstAdoOp &op, bool keys)
{
    TRead read;
    TSearchOptions options;
    options.Fuzzy = false;
    SearchKinds(&op, Conditions(), options, [&](const TDetailKind &kind, platform::TDataSet &rows) {
        for (rows.First(); !rows.Eof(); rows.Next()) {
            for (int c = 0; c < dcColumnCount; ++c)
                benchmark::DoNotOptimize(rows.Fields(c).AsVariant());
            ++read.rows;
            read.qty += rows.Fields(dcQuantity).AsFloat();
            if (keys)
                read.keys << QStringLiteral("%1|%2|%3|%4")
                                 .arg(QString::fromUtf8(kind.recType), rows.Fields(dcRecNo).AsString(),
                                      rows.Fields(dcResNo).AsString())
                                 .arg(rows.Fields(dcQuantity).AsFloat());
        }
        return true;
    });
    return read;
}

// The yardstick: the tree in the client, then per kind its statement written out by hand.
TRead Raw(db::TInstAdoOp &op, bool keys)
{
    QSqlDatabase db = op.Database();
    // the project and its enabled sub-projects
    const QStringList scope = benchsupport::RawProjectTree(db, kProject);
    const QString marks = QStringList(scope.size(), QStringLiteral("?")).join(',');

    struct TRawKind {
        const char *recType, *from, *where, *no, *date, *columns;
    };
    // clang-format off
    static const TRawKind kinds[] = {
        {"预算计划", "tbBudgetPlan A JOIN tbBudgetPlanDetail B ON B.PLANNO=A.PLANNO", "1=1", "A.PLANNO", "A.OPERATORDATE",
         "A.ORGRECNO,A.PLANNAME,A.OPUSER,A.HANDLED,NULL,NULL,NULL,B.QUANTITY,B.PRICE,NULL,B.BRAND,NULL,B.REMARK,A.REMARK,NULL,NULL,NULL"},
        {"采购申请", "tbPurchaseRequisition A JOIN tbPurchaseRequisitionDetail B ON B.RECNO=A.RECNO", "1=1", "A.RECNO",
         "A.EDITDATE", "A.ORGRECNO,A.RECNAME,A.OPUSER,A.HANDLED,NULL,NULL,NULL,B.QUANTITY,0.0,NULL,NULL,NULL,B.REMARK,A.REMARK,NULL,NULL,NULL"},
        {"采购计划", "tbPurChasePlan A JOIN tbPurchasePlanDetail B ON B.PLANNO=A.PLANNO", "1=1", "A.PLANNO",
         "A.OPERATORDATE", "A.ORIGINALNO,A.PLANNAME,A.OPUSER,A.HANDLED,B.SUPPLIER,NULL,NULL,B.QUANTITY,B.PRICE,NULL,B.BRAND,NULL,B.REMARK,A.REMARK,NULL,NULL,NULL"},
        {"采购合同", "tbPurchaseContract A JOIN tbPurchaseContractDetail B ON B.CONTRACTNO=A.CONTRACTNO", "1=1",
         "A.CONTRACTNO", "A.EDITDATE", "A.CONTRACTORGNO,A.CONTRACTNAME,A.OPUSER,A.HANDLED,A.SUPPLIERNAME,NULL,NULL,B.QUANTITY,B.PRICE,NULL,B.BRAND,NULL,B.REMARK,A.REMARK,NULL,NULL,NULL"},
        {"材料入库", "tbInLib A JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO", "A.KIND=1 AND COALESCE(A.PARTYAMAT,0)<>1",
         "A.INLIBNO", "A.INLIBDATE", "A.ORIGINALNO,A.INLIBNAME,A.OPUSER,A.HANDLED,A.SUPPLIERSNAME,NULL,NULL,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,NULL,NULL,B.BATCHNO"},
        {"材料退货", "tbInLib A JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO", "A.KIND=2 AND COALESCE(A.PARTYAMAT,0)<>1",
         "A.INLIBNO", "A.INLIBDATE", "A.ORIGINALNO,A.INLIBNAME,A.OPUSER,A.HANDLED,A.SUPPLIERSNAME,NULL,NULL,B.QUANTITY,B.PRICE,COALESCE(B.DISCOUNT,1.0),B.BRAND,B.LIBNO,B.REMARK,A.REMARK,NULL,NULL,B.BATCHNO"},
        {"领料出库", "tbOutLib A JOIN tbOutLibDetail B ON B.OUTLIBNO=A.OUTLIBNO", "A.KIND=1 AND COALESCE(A.PARTYAMAT,0)<>1",
         "A.OUTLIBNO", "A.OUTLIBDATE", "A.ORGOUTLIBNO,A.RECNAME,A.OPUSER,A.HANDLED,NULL,A.MATSTAFF,A.DEPARTMENT,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,A.SITE,B.LOCATION,B.BATCHNO"},
        {"返料归库", "tbOutLib A JOIN tbOutLibDetail B ON B.OUTLIBNO=A.OUTLIBNO", "A.KIND=2 AND COALESCE(A.PARTYAMAT,0)<>1",
         "A.OUTLIBNO", "A.OUTLIBDATE", "A.ORGOUTLIBNO,A.RECNAME,A.OPUSER,A.HANDLED,NULL,A.MATSTAFF,A.DEPARTMENT,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,A.SITE,NULL,B.BATCHNO"},
        {"材料调出", "tbAllocation A JOIN tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO", "A.RECKIND=1",
         "A.ALLOCATIONNO", "A.ALLOCATIONDATE", "A.ORGRECNO,A.RECNAME,A.OPUSER,A.HANDLED,NULL,NULL,NULL,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,NULL,NULL,B.BATCHNO"},
        {"材料调入", "tbAllocation A JOIN tbAllocationDetail B ON B.ALLOCATIONNO=A.ALLOCATIONNO", "A.RECKIND=2",
         "A.ALLOCATIONNO", "A.ALLOCATIONDATE", "A.ORGRECNO,A.RECNAME,A.OPUSER,A.HANDLED,NULL,NULL,NULL,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,NULL,NULL,B.BATCHNO"},
        {"直进直出", "tbDirectInOut A JOIN tbDirectInOutDetail B ON B.INOUTNO=A.INOUTNO", "1=1", "A.INOUTNO",
         "A.INLIBDATE", "A.ORGRECNO,A.RECNAME,A.OPUSER,A.HANDLED,A.SUPPLIERNAME,A.MATSTAFF,A.DEPARTMENT,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,A.SITE,NULL,NULL"},
        {"损耗单", "tbLoss A JOIN tbLossDetail B ON B.RECNO=A.RECNO", "1=1", "A.RECNO", "A.LOSSDATE",
         "A.ORGRECNO,A.RECNAME,A.OPUSER,A.HANDLED,NULL,NULL,NULL,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,NULL,NULL,B.BATCHNO"},
        {"甲供材入库", "tbInLib A JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO", "A.KIND=1 AND COALESCE(A.PARTYAMAT,0)=1",
         "A.INLIBNO", "A.INLIBDATE", "A.ORIGINALNO,A.INLIBNAME,A.OPUSER,A.HANDLED,A.SUPPLIERSNAME,NULL,NULL,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,NULL,NULL,B.BATCHNO"},
        {"甲供材退货", "tbInLib A JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO", "A.KIND=2 AND COALESCE(A.PARTYAMAT,0)=1",
         "A.INLIBNO", "A.INLIBDATE", "A.ORIGINALNO,A.INLIBNAME,A.OPUSER,A.HANDLED,A.SUPPLIERSNAME,NULL,NULL,B.QUANTITY,B.PRICE,COALESCE(B.DISCOUNT,1.0),B.BRAND,B.LIBNO,B.REMARK,A.REMARK,NULL,NULL,B.BATCHNO"},
        {"甲供材出库", "tbOutLib A JOIN tbOutLibDetail B ON B.OUTLIBNO=A.OUTLIBNO", "A.KIND=1 AND COALESCE(A.PARTYAMAT,0)=1",
         "A.OUTLIBNO", "A.OUTLIBDATE", "A.ORGOUTLIBNO,A.RECNAME,A.OPUSER,A.HANDLED,NULL,A.MATSTAFF,A.DEPARTMENT,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,A.SITE,NULL,B.BATCHNO"},
        {"甲供材返料", "tbOutLib A JOIN tbOutLibDetail B ON B.OUTLIBNO=A.OUTLIBNO", "A.KIND=2 AND COALESCE(A.PARTYAMAT,0)=1",
         "A.OUTLIBNO", "A.OUTLIBDATE", "A.ORGOUTLIBNO,A.RECNAME,A.OPUSER,A.HANDLED,NULL,A.MATSTAFF,A.DEPARTMENT,B.QUANTITY,B.PRICE,NULL,B.BRAND,B.LIBNO,B.REMARK,A.REMARK,A.SITE,NULL,B.BATCHNO"},
        {"盘点单", "tbCheck A JOIN tbCheckDetail B ON B.CHECKNO=A.CHECKNO", "1=1", "A.CHECKNO", "A.BEGINDATE",
         "NULL,NULL,NULL,A.WORKERS,NULL,NULL,NULL,B.STOCKNUM,B.AVGPRICE,NULL,NULL,A.LIBNO,A.REMARK,A.REMARK,NULL,NULL,B.BATCHNO"},
        {"材料期初登记", "tbMatReg A JOIN tbMatRegDetail B ON B.RECNO=A.RECNO", "1=1", "A.RECNO", "A.REGDATE",
         "NULL,NULL,A.OPUSER,A.HANDLED,NULL,NULL,NULL,B.QUANTITY,B.PRICE,NULL,NULL,B.LIBNO,B.REMARK,A.REMARK,NULL,NULL,B.BATCHNO"},
    };
    // clang-format on
    TRead read;
    for (const TRawKind &k : kinds) {
        const QString sql =
            QStringLiteral("SELECT A.PRONO,D.NAME,A.ID,%1,%2,%3,C.RESNO,C.NAME,C.SPEC,C.UNT,C.RESTYPE FROM %4 "
                           "LEFT JOIN tbResource C ON C.ID=B.RESID LEFT JOIN tbProjectInfo D ON D.PRONO=A.PRONO "
                           "WHERE %5 AND A.PRONO IN (%6) AND %2>=? AND %2<?")
                .arg(QLatin1String(k.no), QLatin1String(k.date), QLatin1String(k.columns), QLatin1String(k.from),
                     QLatin1String(k.where), marks);
        QVariantList params;
        for (const QString &p : scope)
            params << p;
        params << platform::TSqlDialect::DateTimeParam(QDateTime(kBegin, QTime(0, 0)))
               << platform::TSqlDialect::DateTimeParam(QDateTime(kEnd.addDays(1), QTime(0, 0)));
        benchsupport::RawRows(db, sql, params, [&](QSqlQuery &q) {
            for (int c = 0; c < 27; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++read.rows;
            read.qty += q.value(12).toDouble();
            if (keys)
                read.keys << QStringLiteral("%1|%2|%3|%4")
                                 .arg(QString::fromUtf8(k.recType), q.value(3).toString(), q.value(22).toString())
                                 .arg(q.value(12).toDouble());
        });
    }
    return read;
}

void BM_DetailSearch(benchmark::State &state)
{
    BenchDb b;
    if (!b.Start(state.range(0) == 1)) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    benchsupport::TSideBySide times;
    bool compared = false;
    int rows = 0;
    for (auto _ : state) {
        TRead o, r;
        times.Run([&] { o = Ours(b.op, !compared); }, [&] { r = Raw(b.op, !compared); });
        if (!compared) {
            state.PauseTiming();
            o.keys.sort();
            r.keys.sort();
            rows = o.rows;
            state.ResumeTiming();
            if (o.keys != r.keys || o.rows == 0) {
                state.SkipWithError(QStringLiteral("the yardstick differs: %1 rows against %2")
                                        .arg(o.rows)
                                        .arg(r.rows)
                                        .toStdString()
                                        .c_str());
                break;
            }
            compared = true;
        }
    }
    times.Report(state, benchsupport::TRatioBy::Wall); // the database's work counts
    state.counters["rows"] = rows;
    state.counters["lines"] = double(kDocuments + kDocuments / 10) * kLinesPerDocument;
}
BENCHMARK(BM_DetailSearch)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);

// The window's grid filled by its search: every row in the grid's store, beside the bare read of the same statements.
void BM_DetailResult(benchmark::State &state)
{
    BenchDb b;
    if (!b.Start(state.range(0) == 1)) {
        state.SkipWithError(b.error.toStdString().c_str());
        return;
    }
    // the grid as its window shows it: the first screen comes before the search returns, the rest streams in
    platform::TdxTreeListView view;
    platform::TdxTreeList &grid = *view.grid();
    AddDetailColumns(&grid);
    view.resize(1200, 700);
    view.show();
    QCoreApplication::processEvents();
    TStreamedRows rows(&grid, nullptr);
    double firstMs = 0;
    TSearchOptions options;
    options.Fuzzy = false;
    benchsupport::TSideBySide times;
    int raw = 0;
    for (auto _ : state) {
        // under callgrind each side's instructions (every thread) go into a dump of its own
        const benchsupport::TTimes ours = benchsupport::TimesOf(
            [&] {
                QElapsedTimer clock;
                clock.start();
                SearchDetailLines(rows, nullptr, &b.op, Conditions(), options);
                firstMs += double(clock.nsecsElapsed()) / 1e6;
                platform::WaitForRows(&grid);
            },
            "ours");
        times.Add(ours, benchsupport::TimesOf([&] { raw = Raw(b.op, false).rows; }, "raw"));
    }
    times.Report(state, benchsupport::TRatioBy::Wall);
    const double runs = std::max<double>(1, double(state.iterations()));
    state.counters["first_ms"] = firstMs / runs;
    state.counters["rows"] = grid.count();
    state.counters["raw_rows"] = raw;
    state.counters["store_mb"] = double(grid.rowsMemoryBytes()) / (1024.0 * 1024.0);
    if (grid.count() != raw)
        state.SkipWithError("the grid and the bare read differ in rows");
}
BENCHMARK(BM_DetailResult)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"pg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // the window's grid set-up and its progress need widgets (QT_QPA_PLATFORM=offscreen where no screen is)
    QApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
