// The procurement summary's and the contract comparison's grid fills against raw SQL, counter ratio = our time /
// raw time in the same run, on SQLite. The project holds 100,000 lines of each kind that the windows read: 200
// purchase plans, 200 contracts and 200 stock-ins of 500 lines each over 1,000 materials (every tenth stock-in a
// return to the supplier, two suppliers); another project holds stock-in that must not count.
//   ours: the whole fill of the grid as the window does it (lines read, arrived or stock-in figures read once
//         through the per-material sums, a row per line with the material's texts, the grid set-up)
//   raw:  one hand-written statement that joins the lines with the grouped stock-in sums and the material
//         library, its rows put into the same grid columns
// and 采购合同查询's contract list with its sums per contract and the total's footer, ours (the window's fill)
// beside one grouped statement filling the same columns.
//   build/bench/purchase/bench_procurement --benchmark_counters_tabular=true
// Target: ratio <= 2.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/grid/TreeList.h"
#include "purchase/ProcurementSummaryMan.h"
#include "purchase/PurContractCompareMan.h"
#include "purchase/PurchaseContractTables.h"
#include "purchase/PurchasePlanTables.h"
#include "stock/in/InLibTable.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace senvara;
using namespace senvara::purchase;
using senvara::platform::TdxTreeList;
using senvara::platform::TdxTreeListNode;

namespace {

// Should not be smaller than kLines: a document takes consecutive materials modulo this number,
// and with more lines than materials one would occur twice in the same document.
const int kMaterials = benchsupport::Sized(1000, 50);
// Must be at least 8, because CG-7 and HT-7 are the documents measured.
const int kDocuments = benchsupport::Sized(200, 10); // the plan and contract measured are the eighth
const int kLines = benchsupport::Sized(500, 10);
const QString kProject = QStringLiteral("P1");
// All contracts name this supplier, but only the stock-ins with an odd index do, so the comparison
// by supplier has other stock-in to leave out.
const QString kSupplier = QStringLiteral("甲供应商");

QString Material(int i)
{
    return QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Holds the seeded database and an in-memory copy of the material library. ok turns false when a
// table cannot be opened or the commit fails, and stays false when the connection fails.
struct TBench {
    QTemporaryDir dir;
    db::TInstAdoOp op;
    QString file;
    bool ok = false;
    // Owns the materials. library points to the same objects, which keep their addresses when the
    // vector grows because each is allocated separately.
    std::vector<std::unique_ptr<materials::TResource>> materials;
    QHash<QString, const materials::TResource *> library;

    TBench()
    {
        file = dir.filePath(QStringLiteral("p.db"));
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file))
            return;
        // The condition 1=0 selects no rows; the calls are there to have the tables ready for the
        // inserts. The chain stops at the first one that fails.
        ok = db::TIoTable::Create<materials::TResourceTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurChasePlanTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchasePlanDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchaseContractTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchaseContractDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<stockin::TInLibTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<stockin::TInLibDetailTable>(&op)->Open(QStringLiteral("1=0"));
        if (!ok)
            return;
        db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->EnsureSchema();
        // Keeps some 400,000 line inserts in one commit: 200 documents, each with 500 plan lines,
        // 500 contract lines and 500 stock-in lines for each of two projects.
        op.BeginTrans();
        for (const QString &proNo : {kProject, QStringLiteral("P2")})
            op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME) VALUES (?,?,?)"),
                       {proNo, proNo, proNo});
        for (int i = 0; i < kMaterials; ++i) {
            op.ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT,RESTYPE) VALUES (?,?,?,?,?,?)"),
                       {Material(i), Material(i), QStringLiteral("材料%1").arg(i), QStringLiteral("规格"),
                        QStringLiteral("吨"), QStringLiteral("钢材")});
            // Mirrors the row just inserted. Our fill gets the texts through Finder while the raw
            // statement joins tbResource, so the two copies must carry the same values.
            auto m = std::make_unique<materials::TResource>();
            m->ID = Material(i);
            m->ResNo = Material(i);
            m->Name = QStringLiteral("材料%1").arg(i);
            m->Spec = QStringLiteral("规格");
            m->Unt = QStringLiteral("吨");
            m->ResType = QStringLiteral("钢材");
            // The pointer is taken before the move in the next statement, after which m is null.
            library.insert(Material(i), m.get());
            materials.push_back(std::move(m));
        }
        int id = 0;
        // Writes the lines of document d, starting at material d x 7 and wrapping at kMaterials.
        // Document 7 covers materials 49 to 548 at price 20 + 7 % 5 = 22, with quantities cycling
        // from 10 to 16. Only stock-in lines get the discount of 0.95.
        const auto lines = [&](const QString &table, const char *key, const QString &no, int d, bool discount) {
            for (int i = 0; i < kLines; ++i)
                op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,%2,RESID,QUANTITY,PRICE,SEQ%3) VALUES (?,?,?,?,?,?%4)")
                               .arg(table, QLatin1String(key), discount ? QStringLiteral(",DISCOUNT") : QString(),
                                    discount ? QStringLiteral(",0.95") : QString()),
                           {QString::number(++id), no, Material((d * 7 + i) % kMaterials), 10 + i % 7, 20 + d % 5, i});
        };
        for (int d = 0; d < kDocuments; ++d) {
            const QString plan = QStringLiteral("CG-%1").arg(d);
            // All plans have the same date, so the raw statement's order falls to PLANNO
            // descending. That is text order: CG-99 comes before CG-199.
            op.ExecSQL(QStringLiteral("INSERT INTO tbPurChasePlan (ID,PRONO,PLANNO,OPERATORDATE) VALUES (?,?,?,?)"),
                       {QString::number(++id), kProject, plan, QStringLiteral("2026-01-01 00:00:00")});
            lines(QStringLiteral("tbPurchasePlanDetail"), "PLANNO", plan, d, false);
            const QString contract = QStringLiteral("HT-%1").arg(d);
            op.ExecSQL(QStringLiteral("INSERT INTO tbPurchaseContract (ID,PRONO,CONTRACTNO,SUPPLIERNAME) VALUES "
                                      "(?,?,?,?)"),
                       {QString::number(++id), kProject, contract, kSupplier});
            lines(QStringLiteral("tbPurchaseContractDetail"), "CONTRACTNO", contract, d, false);
            for (const QString &proNo : {kProject, QStringLiteral("P2")}) {
                // The prefix keeps the numbers of the two projects apart. Lines are joined to
                // headers by number only, so a shared number would let P2's quantities into P1's
                // sums.
                const QString in = proNo + QStringLiteral("-RK-%1").arg(d);
                // Returns are d = 9, 19, 29 and so on, all odd, so they all belong to kSupplier.
                // Of its 100 stock-ins per project 80 add and 20 subtract.
                op.ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID,PRONO,INLIBNO,KIND,SUPPLIERSNAME) VALUES "
                                          "(?,?,?,?,?)"),
                           {QString::number(++id), proNo, in, d % 10 == 9 ? 2 : 1,
                            d % 2 ? kSupplier : QStringLiteral("乙供应商")});
                lines(QStringLiteral("tbInLibDetail"), "INLIBNO", in, d, true);
            }
        }
        ok = op.CommitTrans();
    }
    // The function returned refers to this object and hands out pointers into it, so it must not
    // outlive the bench. The id is trimmed and upper-cased to fit the keys, which are upper case
    // already; an unknown id gives nullptr.
    TFindMaterial Finder() const
    {
        return [this](const QString &id) { return library.value(id.trimmed().toUpper(), nullptr); };
    }
};

// Seeds on the first call and is shared by all benchmarks here, which only read from it. Being
// static, it is destroyed after main has returned, when the raw connection is already removed.
TBench &Bench()
{
    static TBench bench;
    return bench;
}

// The raw yardstick: the statement's rows (material texts, line figures, the stock-in sums or NULL) put into the
// grid's columns by their positions.
struct TRawColumns {
    // resNo is the first of five consecutive text columns: number, name, spec, unit and type. A
    // negative priceDiff means that the grid has no price and amount differences, and amountDiff
    // is then not looked at.
    int seq, resNo, qty, price, amount, inQty, inPrice, inAmount, qtyDiff, priceDiff, amountDiff;
};
// Expects the statement to deliver the five material texts, then quantity, price, stock-in
// quantity and stock-in amount. The parameters are bound by position, so their order must follow
// the question marks in the text.
int RawFill(QSqlDatabase &db, const QString &sql, const QVariantList &params, TdxTreeList &grid, const TRawColumns &c)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant &v : params)
        q.addBindValue(v);
    q.exec();
    grid.beginUpdate();
    grid.clearNodes();
    while (q.next()) {
        TdxTreeListNode *node = grid.add();
        node->setValue(c.seq, QString::number(grid.count()));
        for (int k = 0; k < 5; ++k)
            node->setValue(c.resNo + k, q.value(k).toString().trimmed());
        const double qty = q.value(5).toDouble(), price = q.value(6).toDouble();
        node->setValue(c.qty, qty);
        node->setValue(c.price, price);
        node->setValue(c.amount, qty * price);
        // NULL means that no stock-in line exists for the material, and its three cells stay
        // unset. A sum of 0, where receipts and returns cancel out, is still shown.
        const bool any = !q.value(7).isNull();
        const double inQty = q.value(7).toDouble(), inAmount = q.value(8).toDouble();
        // The average price is the amount over the net quantity; a net quantity of 0 gives price 0
        // and avoids the division.
        const double inPrice = inQty == 0 ? 0 : inAmount / inQty;
        if (any) {
            node->setValue(c.inQty, inQty);
            node->setValue(c.inPrice, inPrice);
            node->setValue(c.inAmount, inAmount);
        }
        // Written even when nothing has come in. NULL reads as 0, so 10 ordered and none received
        // leaves a difference of 10.
        node->setValue(c.qtyDiff, qty - inQty);
        if (c.priceDiff >= 0) {
            node->setValue(c.priceDiff, price - inPrice);
            node->setValue(c.amountDiff, qty * price - inAmount);
        }
    }
    grid.endUpdate();
    return grid.count();
}

// Net stock-in per material: KIND 1 counts positive, KIND 2 negative, others 0. A line of 10 at
// price 22 with discount 0.95 adds 209 to the amount, or takes 209 off in a return; a missing
// discount counts as 1. The first ? is the project, and %1 takes further conditions whose
// parameters follow it.
const QString kRawReceived = QStringLiteral(
    "(SELECT B.RESID, SUM(CASE WHEN A.KIND=1 THEN 1 WHEN A.KIND=2 THEN -1 ELSE 0 END*B.QUANTITY) AS QTY, "
    "SUM(CASE WHEN A.KIND=1 THEN 1 WHEN A.KIND=2 THEN -1 ELSE 0 END*B.QUANTITY*B.PRICE*"
    "COALESCE(B.DISCOUNT,1)) AS AMOUNT FROM tbInLib A JOIN tbInLibDetail B ON A.INLIBNO=B.INLIBNO "
    "WHERE A.PRONO=?%1 GROUP BY B.RESID)");

// The two -1 entries switch off the price and amount differences in RawFill.
const TRawColumns kPlanColumns{psSeq,          psResNo,         psQty,        psPrice, psAmount, psArrivedQty,
                               psArrivedPrice, psArrivedAmount, psMissingQty, -1,      -1};

// Runs both fills on the shared data. ours gets the bench and raw the plain connection, and each
// returns the number of rows in its grid, which must agree and must not be 0.
template <class Ours, class Raw>
void SideBySide(benchmark::State &state, Ours &&ours, Raw &&raw)
{
    TBench &bench = Bench();
    if (!bench.ok) {
        state.SkipWithError("setup failed");
        return;
    }
    // Returns an invalid handle until the first benchmark has registered the name; later
    // benchmarks reuse that connection.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("bench_procurement_raw"));
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_procurement_raw"));
        db.setDatabaseName(bench.file);
    }
    if (!db.isOpen() && !db.open()) {
        state.SkipWithError("raw connection failed");
        return;
    }
    benchsupport::TSideBySide side;
    // Declared outside the loop because the last count is reported as a counter afterwards.
    int oursRows = 0, rawRows = 0;
    for (auto _ : state) {
        side.Run([&] { oursRows = ours(bench); }, [&] { rawRows = raw(db); });
        // Two empty grids would agree as well, so 0 rows is refused separately.
        if (oursRows != rawRows || oursRows == 0) {
            state.SkipWithError("ours and raw filled different rows");
            break;
        }
    }
    side.Report(state);
    state.counters["rows"] = oursRows;
}

// "全部采购明细": every line of the project's plans (100,000) with the project's arrived figures.
void BM_AllPlanLines(benchmark::State &state)
{
    TdxTreeList ours, raw;
    SetUpPlanLineGrid(&ours);
    SetUpPlanLineGrid(&raw);
    SideBySide(
        state,
        [&](TBench &b) {
            // The lines are read inside the timed call, as the raw statement also reads them on
            // each pass.
            FillPlanLineRows(&b.op, kProject, &ours, ReadAllPlanLines(&b.op, kProject, {}, {}), b.Finder(), false);
            return ours.count();
        },
        [&](QSqlDatabase &db) {
            // The subquery stands before the outer WHERE, so the first project goes to the
            // stock-in sums and the second to the plans. LEFT JOIN keeps plan lines whose material
            // has not arrived.
            return RawFill(db,
                           QStringLiteral("SELECT M.RESNO, M.NAME, M.SPEC, M.UNT, M.RESTYPE, B.QUANTITY, B.PRICE, "
                                          "R.QTY, R.AMOUNT FROM tbPurChasePlan A JOIN tbPurchasePlanDetail B ON "
                                          "A.PLANNO=B.PLANNO JOIN tbResource M ON M.ID=B.RESID LEFT JOIN ") +
                               kRawReceived.arg(QString()) +
                               QStringLiteral(" R ON R.RESID=B.RESID WHERE A.PRONO=? ORDER BY A.OPERATORDATE DESC, "
                                              "A.PLANNO DESC, B.SEQ, B.ID"),
                           {kProject, kProject}, raw, kPlanColumns);
        });
}
BENCHMARK(BM_AllPlanLines)->Unit(benchmark::kMillisecond)->Iterations(5)->Apply(benchsupport::OnceWhenShort);

// One plan's lines (500) with the arrived figures of their materials over the project's 100,000 stock-in lines.
void BM_PlanLines(benchmark::State &state)
{
    TdxTreeList ours, raw;
    SetUpPlanLineGrid(&ours);
    SetUpPlanLineGrid(&raw);
    const QString plan = QStringLiteral("CG-7");
    SideBySide(
        state,
        [&](TBench &b) {
            FillPlanLineRows(&b.op, kProject, &ours, ReadPlanLines(&b.op, plan), b.Finder(), true);
            return ours.count();
        },
        [&](QSqlDatabase &db) {
            // Parameters in text order: the project and the plan inside the subquery, then the
            // plan again for the outer WHERE. The IN condition limits the sums to the plan's 500
            // materials, so the other materials are not grouped for nothing.
            return RawFill(db,
                           QStringLiteral("SELECT M.RESNO, M.NAME, M.SPEC, M.UNT, M.RESTYPE, B.QUANTITY, B.PRICE, "
                                          "R.QTY, R.AMOUNT FROM tbPurchasePlanDetail B JOIN tbResource M ON "
                                          "M.ID=B.RESID LEFT JOIN ") +
                               kRawReceived.arg(QStringLiteral(
                                   " AND B.RESID IN (SELECT RESID FROM tbPurchasePlanDetail WHERE PLANNO=?)")) +
                               QStringLiteral(" R ON R.RESID=B.RESID WHERE B.PLANNO=? ORDER BY B.SEQ, B.ID"),
                           {kProject, plan, plan}, raw, kPlanColumns);
        });
}
BENCHMARK(BM_PlanLines)->Unit(benchmark::kMillisecond)->Iterations(20)->Apply(benchsupport::OnceWhenShort);

// A contract's lines (500) beside the stock-in of its supplier over the project's 100,000 stock-in lines.
void BM_ContractComparison(benchmark::State &state)
{
    TdxTreeList ours, raw;
    SetUpContractLineGrid(&ours, TContractQueryMode::Compare);
    SetUpContractLineGrid(&raw, TContractQueryMode::Compare);
    const QString contract = QStringLiteral("HT-7");
    // All eleven positions are set, so RawFill also writes the price and amount differences.
    const TRawColumns columns{ccSeq,     ccResNo,    ccQty,     ccPrice,     ccAmount,    ccInQty,
                              ccInPrice, ccInAmount, ccQtyDiff, ccPriceDiff, ccAmountDiff};
    SideBySide(
        state,
        [&](TBench &b) {
            FillContractLineRows(&b.op, kProject, TContractQueryMode::Compare, contract, kSupplier, &ours, b.Finder());
            return ours.count();
        },
        [&](QSqlDatabase &db) {
            // The order is project, supplier, contract, contract. The supplier condition belongs
            // inside the subquery: a material that this supplier never delivered then gives NULL
            // sums, and its contract line still appears.
            return RawFill(
                db,
                QStringLiteral("SELECT M.RESNO, M.NAME, M.SPEC, M.UNT, M.RESTYPE, B.QUANTITY, B.PRICE, "
                               "R.QTY, R.AMOUNT FROM tbPurchaseContractDetail B JOIN tbResource M ON "
                               "M.ID=B.RESID LEFT JOIN ") +
                    kRawReceived.arg(QStringLiteral(" AND A.SUPPLIERSNAME=? AND B.RESID IN (SELECT RESID FROM "
                                                    "tbPurchaseContractDetail WHERE CONTRACTNO=?)")) +
                    QStringLiteral(" R ON R.RESID=B.RESID WHERE B.CONTRACTNO=? ORDER BY B.SEQ, B.ID"),
                {kProject, kSupplier, contract, contract}, raw, columns);
        });
}
BENCHMARK(BM_ContractComparison)->Unit(benchmark::kMillisecond)->Iterations(20)->Apply(benchsupport::OnceWhenShort);

// "采购合同查询"'s contract list: the project's 200 contracts, each with its quantity and total summed from its
// lines (100,000), and the total's footer.
void BM_ContractSearchList(benchmark::State &state)
{
    TdxTreeList ours, raw;
    SetUpContractListGrid(&ours, TContractQueryMode::Search);
    SetUpContractListGrid(&raw, TContractQueryMode::Search);
    // Filled anew in each pass and compared once after the loop, so they hold the texts of the
    // last iteration.
    QString oursFooter, rawFooter;
    SideBySide(
        state,
        [&](TBench &b) {
            FillContractListRows(&b.op, kProject, TContractQueryMode::Search, {}, &ours);
            // Asks the grid's footer handler directly, since nothing is painted here. It is part
            // of the timed call on both sides.
            ours.OnGetFooterCellText(&ours, clTotal, oursFooter);
            return ours.count();
        },
        [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            // Lines are summed per contract before the join, so each contract stays one row, also
            // when it has no lines. For HT-7 the 500 quantities add up to 5,000 + 1,494 = 6,494,
            // and at price 22 the total is 142,868.
            q.prepare(QStringLiteral("SELECT A.ID, A.CONTRACTNO, A.CONTRACTNAME, A.SUPPLIERNAME, A.CONTRACTDATE, S.Q, "
                                     "S.T FROM tbPurchaseContract A LEFT JOIN (SELECT CONTRACTNO, SUM(QUANTITY) AS Q, "
                                     "SUM(QUANTITY*PRICE) AS T FROM tbPurchaseContractDetail GROUP BY CONTRACTNO) S ON "
                                     "S.CONTRACTNO=A.CONTRACTNO WHERE A.PRONO=? ORDER BY A.LASTDATE DESC, "
                                     "A.CONTRACTNO DESC"));
            q.addBindValue(kProject);
            q.exec();
            raw.beginUpdate();
            raw.clearNodes();
            while (q.next()) {
                TdxTreeListNode *node = raw.add();
                node->setValue(clID, q.value(0).toString().trimmed());
                node->setValue(clSeq, QString::number(raw.count()));
                node->setValue(clNo, q.value(1).toString().trimmed());
                node->setValue(clName, q.value(2).toString().trimmed());
                node->setValue(clSupplier, q.value(3).toString().trimmed());
                // Despite its name this column receives the summed quantity here, and clDate2
                // receives the contract date. A date that is missing becomes an empty text.
                node->setValue(clDate1, q.value(5).toDouble());
                node->setValue(clTotal, q.value(6).toDouble());
                node->setValue(clDate2, q.value(4).toDate().toString(QStringLiteral("yyyy-MM-dd")));
            }
            raw.endUpdate();
            // Runs once the rows are in and before the footer is asked for, so that this set-up
            // counts in the raw time too.
            toolkit::PrepareTreeList(&raw);
            raw.OnGetFooterCellText(&raw, clTotal, rawFooter);
            return raw.count();
        });
    // Two empty footers would be equal, so an empty text also counts as a failure.
    if (oursFooter != rawFooter || oursFooter.isEmpty())
        state.SkipWithError("the footers differ");
}
BENCHMARK(BM_ContractSearchList)->Unit(benchmark::kMillisecond)->Iterations(20)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is constructed, which is when Qt chooses the platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    // Safe to remove only now, because the handles were locals of SideBySide and none is left once
    // the benchmarks have returned.
    QSqlDatabase::removeDatabase(QStringLiteral("bench_procurement_raw"));
    return status;
}
