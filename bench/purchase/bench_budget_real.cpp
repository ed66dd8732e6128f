// The budget against actual query (the plan list with its totals, one plan's materials, all plans' materials) and
// the requisition comparison
// against raw SQL, counter ratio = our time / raw time in the same run, on SQLite. The project P1 has a sub-project
// P1-1 and the other project P2 lies beside them; over the three, 100,000 document lines of 2,000 materials:
// budgets 20,000 (10 plans of 2,000 lines), requisitions 15,000, purchase plans 15,000, stock-in and returns
// 30,000, transfers in and out 20,000. Ours: the window's read (the shared per-material reader, the materials'
// texts) and the whole fill of the grid (rows, then the standard set-up). Raw: one hand-written statement giving
// the same rows (the project tree by the same recursive query, every kind a grouped subquery joined to the
// materials) read forward-only, filling the same grid with the same values and the same set-up.
//   build/bench/purchase/bench_budget_real --benchmark_counters_tabular=true
// Target: ratio <= 2.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "platform/grid/TreeList.h"
#include "purchase/BudgetPlanTables.h"
#include "purchase/BudgetReal.h"
#include "purchase/PurRequisitionCompareForm.h"
#include "purchase/PurchasePlanTables.h"
#include "purchase/PurchaseRequisitionTables.h"
#include "stock/in/InLibTable.h"
#include "stock/transfer/AllocationTable.h"
#include "support/BenchRun.h"
#include "support/SideBySide.h"
#include "toolkit/GridSetup.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace senvara;
using namespace senvara::purchase;
using platform::TdxTreeList;
using platform::TdxTreeListNode;

namespace {

// Seeds one SQLite file, then for each of four queries fills two grids of the same set-up, one
// through the program's readers and one from a single SQL statement. TBench builds the data once
// and the benchmarks share it through Run, which takes a TQuery to choose the set-up, the two
// fills and the expected row count. The raw side opens its own connection to the same file, so the
// seeding must be committed first. Each iteration compares row counts, and the list's footer texts
// are compared at the end, so a ratio is not reported for unequal work unnoticed.
const int kMaterials = benchsupport::Sized(2000, 50);
// The order matters: indexes 0 and 1 lie in the scope of P1, index 2 outside it. Documents dealt
// out by d % 3 therefore leave about a third that both sides have to filter away.
const QStringList kProjects = {QStringLiteral("P1"), QStringLiteral("P1-1"), QStringLiteral("P2")};

// The same text serves as ID and RESNO. Padding to five digits (7 gives R00007) makes text order
// equal number order, which ORDER BY R.RESNO relies on for rows in numeric sequence.
QString Material(int i)
{
    return QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
}

// The temporary directory is declared before op, so op is destroyed first and the directory that
// holds its database file goes after it.
struct TBench {
    QTemporaryDir dir;
    db::TInstAdoOp op;
    QString file;
    // Stays false if the connection fails; afterwards it holds the result of opening the tables,
    // and at the end that of the commit.
    bool ok = false;
    // Detail rows issued by Document, headers not counted; Run compares it with the expected
    // total.
    int lines = 0;
    int id = 0;

    // One counter numbers headers and details of all kinds, so an ID is not used twice among the
    // documents.
    QString Next() { return QString::number(++id); }
    // A header of the kind with 2,000 lines (every material once, or every other one twice).
    void Document(const char *header, const char *detail, const char *key, const QString &no, const QString &proNo,
                  const QString &extraColumns, const QVariantList &extra, int count, bool priced)
    {
        // The values must stand in the order of the column list below: ID, PRONO, the document
        // number, then the extra columns.
        QVariantList params{Next(), proNo, no};
        params += extra;
        // Table and column names are put into the text, values are bound. extraColumns brings its
        // own leading comma, and each extra value adds one ",?": with ",KIND" and one value the
        // text ends in (ID,PRONO,INLIBNO,KIND) VALUES (?,?,?,?).
        op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,PRONO,%2%3) VALUES (?,?,?%4)")
                       .arg(QLatin1String(header), QLatin1String(key), extraColumns,
                            QString(QStringLiteral(",?")).repeated(int(extra.size()))),
                   params);
        // Quantities run from 1 to 7 and prices from 10 to 22, both fixed by the material number:
        // R00002 has quantity 3 at price 12 in every document that prices it. Expected sums can
        // thus be worked out by counting documents.
        for (int i = 0; i < count; ++i) {
            op.ExecSQL(QStringLiteral("INSERT INTO %1 (ID,%2,RESID,QUANTITY%3) VALUES (?,?,?,?%4)")
                           .arg(QLatin1String(detail), QLatin1String(key),
                                priced ? QStringLiteral(",PRICE") : QString(),
                                priced ? QStringLiteral(",?") : QString()),
                       priced ? QVariantList{Next(), no, Material(i % kMaterials), 1 + i % 7, 10 + i % 13}
                              : QVariantList{Next(), no, Material(i % kMaterials), 1 + i % 7});
            ++lines;
        }
    }

    TBench()
    {
        file = dir.filePath(QStringLiteral("b.db"));
        if (!op.ConnectTo(QStringLiteral("Provider=SQLite;Data Source=") + file))
            return;
        // The file is new and the inserts below need these twelve tables in place. The filter 1=0
        // matches no row, so nothing is read, and the && chain stops at the first table that
        // fails.
        ok = db::TIoTable::Create<materials::TResourceTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<organisation::TProjectInfoTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TBudgetPlanTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TBudgetPlanDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchaseRequisitionTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchaseRequisitionDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurChasePlanTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<TPurchasePlanDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<stockin::TInLibTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<stockin::TInLibDetailTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<transfer::TAllocationTable>(&op)->Open(QStringLiteral("1=0")) &&
             db::TIoTable::Create<transfer::TAllocationDetailTable>(&op)->Open(QStringLiteral("1=0"));
        if (!ok)
            return;
        // One transaction holds all the inserts. Without it SQLite would commit each of more than
        // 100,000 statements separately, and the seeding would take far longer.
        op.BeginTrans();
        for (int i = 0; i < kMaterials; ++i)
            op.ExecSQL(QStringLiteral("INSERT INTO tbResource (ID,RESNO,NAME,SPEC,UNT,RESTYPE) VALUES (?,?,?,?,?,?)"),
                       {Material(i), Material(i), QStringLiteral("材料%1").arg(i), QStringLiteral("规格"),
                        QStringLiteral("吨"), i % 2 ? QStringLiteral("钢材") : QStringLiteral("水泥")});
        // PARENTID refers to a project's ID, not to its PRONO; -1 matches no ID here and so marks
        // a root.
        op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID) VALUES (?,?,?,?)"),
                   {QStringLiteral("1"), QStringLiteral("P1"), QStringLiteral("一号"), QStringLiteral("-1")});
        // Parent 1 is the ID of P1. This link is what the recursive query follows to bring P1-1
        // into the scope of P1.
        op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID) VALUES (?,?,?,?)"),
                   {QStringLiteral("2"), QStringLiteral("P1-1"), QStringLiteral("一号下"), QStringLiteral("1")});
        // A second root: its documents must not show up in any figure for P1.
        op.ExecSQL(QStringLiteral("INSERT INTO tbProjectInfo (ID,PRONO,NAME,PARENTID) VALUES (?,?,?,?)"),
                   {QStringLiteral("3"), QStringLiteral("P2"), QStringLiteral("二号"), QStringLiteral("-1")});
        // Document IDs start at 11, since Next adds one before it returns.
        id = 10;
        // budgets: 10 plans (P1: 6, P1-1: 2, P2: 2), the last of P1 supplementary
        for (int d = 0; d < 10; ++d)
            Document("tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", QStringLiteral("YS-%1").arg(d),
                     kProjects[d < 6   ? 0
                               : d < 8 ? 1
                                       : 2],
                     QStringLiteral(",ADDFLAG"), {d == 5 ? 1 : 0}, kMaterials, true);
        // requisitions and purchase plans: 15,000 each (7 + 1 short)
        for (int d = 0; d < 8; ++d) {
            // Seven full documents and a half one: 7 × 2,000 + 1,000 = 15,000. The half one holds
            // only the first 1,000 materials, so the later ones have one requisition and one
            // purchase plan fewer.
            const int count = d < 7 ? kMaterials : kMaterials / 2;
            // Requisition lines carry no price, which is why their amount is a plain 0 in
            // RawCompareFill.
            Document("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", QStringLiteral("SQ-%1").arg(d),
                     kProjects[d % 3], {}, {}, count, false);
            Document("tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", QStringLiteral("CG-%1").arg(d),
                     kProjects[d % 3], {}, {}, count, true);
        }
        // stock-in 30,000: 12 receipts and 3 returns
        for (int d = 0; d < 15; ++d)
            Document("tbInLib", "tbInLibDetail", "INLIBNO", QStringLiteral("RK-%1").arg(d), kProjects[d % 3],
                     QStringLiteral(",KIND"), {d % 5 == 4 ? 2 : 1}, kMaterials, true);
        // transfers 20,000: in and out, most confirmed
        for (int d = 0; d < 10; ++d)
            Document("tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", QStringLiteral("DB-%1").arg(d),
                     kProjects[d % 3], QStringLiteral(",RECKIND,RECEIVECONFIRM"), {d % 2 ? 1 : 2, d % 4 == 3 ? 0 : 1},
                     kMaterials, true);
        // Run reads the file through a second connection, which sees the rows only once they are
        // committed.
        ok = op.CommitTrans();
    }
};

// ---- the raw yardsticks ----

const char *kScope = "WITH RECURSIVE S(PRONO) AS (SELECT ? UNION SELECT C.PRONO FROM tbProjectInfo C JOIN "
                     "tbProjectInfo P ON C.PARENTID=P.ID JOIN S ON P.PRONO=S.PRONO) ";

// Builds a subquery with one row for each material: quantity sum Q and amount sum A. The
// expressions passed in must name the header as A and the detail as B, and where must begin with "
// AND" or be empty. The text uses S, so kScope has to open the whole statement.
QString Grouped(const char *header, const char *detail, const char *key, const char *qty, const char *amount,
                const char *where)
{
    // Summing before the joins keeps the figures right. R00002 has 6 purchase plan lines and 10
    // stock-in lines in P1's scope; joined ungrouped they would give 60 rows and multiply both
    // sums.
    return QStringLiteral("(SELECT B.RESID,SUM(%4) AS Q,SUM(%5) AS A FROM %1 A JOIN %2 B ON A.%3=B.%3 WHERE A.PRONO IN "
                          "(SELECT PRONO FROM S)%6 GROUP BY B.RESID)")
        .arg(QLatin1String(header), QLatin1String(detail), QLatin1String(key), QLatin1String(qty),
             QLatin1String(amount), QLatin1String(where));
}

// Callers admit only kinds 1 and 2, so the minus falls on returns. P1's scope holds 8 receipts and
// 2 returns, so R00002 with 3 on each line comes to 24 - 6 = 18.
const char *kInQty = "CASE WHEN A.KIND=1 THEN B.QUANTITY ELSE -B.QUANTITY END";
// A missing discount counts as 1; otherwise the product would be null and SUM would leave the line
// out. A return of 3 at 12 without discount gives -36.
const char *kInAmount = "CASE WHEN A.KIND=1 THEN 1 ELSE -1 END*B.QUANTITY*B.PRICE*COALESCE(B.DISCOUNT,1)";

// The project figures of the budget grids: transfers in (D) and out (E), purchase plans (F), stock-in (G).
QString ProjectJoins()
{
    // Every join refers to M.RESID, so the statement must name its leading subquery M. Left joins
    // keep a material that has no movement. Unconfirmed transfers are left out: in P1's scope 3
    // documents in and 2 out remain, so R00002 shows 9 in and 6 out.
    return QStringLiteral(" LEFT JOIN ") +
           Grouped("tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "B.QUANTITY", "B.QUANTITY*B.PRICE",
                   " AND A.RECKIND=2 AND A.RECEIVECONFIRM=1") +
           QStringLiteral(" D ON D.RESID=M.RESID LEFT JOIN ") +
           Grouped("tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "B.QUANTITY", "B.QUANTITY*B.PRICE",
                   " AND A.RECKIND=1 AND A.RECEIVECONFIRM=1") +
           QStringLiteral(" E ON E.RESID=M.RESID LEFT JOIN ") +
           Grouped("tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", "B.QUANTITY", "B.QUANTITY*B.PRICE", "") +
           QStringLiteral(" F ON F.RESID=M.RESID LEFT JOIN ") +
           Grouped("tbInLib", "tbInLibDetail", "INLIBNO", kInQty, kInAmount, " AND A.KIND IN (1,2)") +
           QStringLiteral(" G ON G.RESID=M.RESID");
}

// Columns: 0-4 texts, 5 budget qty, 6 budget amount, 7 tender qty, 8 added qty, 9 in, 10 out, 11 planned,
// 12 received qty, 13 received amount.
void RawBudgetFill(QSqlDatabase &db, TdxTreeList *grid, const QString &planNo)
{
    // An empty plan number means all plans in the project's scope.
    const bool all = planNo.isEmpty();
    // AD sums only the lines of supplementary plans. Over all plans R00002 has 8 × 3 = 24 in Q and
    // 3 in AD, from the single plan YS-5. A given plan number narrows the set but the project
    // scope still applies.
    const QString budget =
        QStringLiteral("(SELECT B.RESID,SUM(B.QUANTITY) AS Q,SUM(B.QUANTITY*B.PRICE) AS A,SUM(B.TENDERQTY) AS T,"
                       "SUM(CASE WHEN COALESCE(A.ADDFLAG,0)=1 THEN B.QUANTITY ELSE 0 END) AS AD FROM tbBudgetPlan A "
                       "JOIN tbBudgetPlanDetail B ON A.PLANNO=B.PLANNO WHERE A.PRONO IN (SELECT PRONO FROM S)%1 GROUP "
                       "BY B.RESID)")
            .arg(all ? QString() : QStringLiteral(" AND A.PLANNO=?"));
    QSqlQuery q(db);
    // The rows are read once in order, so the driver need not keep those already passed.
    q.setForwardOnly(true);
    q.prepare(
        QLatin1String(kScope) +
        QStringLiteral("SELECT R.RESNO,R.NAME,R.SPEC,R.UNT,R.RESTYPE,M.Q,M.A,M.T,M.AD,D.Q,E.Q,F.Q,G.Q,G.A FROM ") +
        budget + QStringLiteral(" M JOIN tbResource R ON R.ID=M.RESID AND R.RESNO<>''") + ProjectJoins() +
        QStringLiteral(" ORDER BY R.RESNO"));
    // Placeholders are bound by position: the first one stands in kScope, the plan number's comes
    // later in the budget subquery. Swapping the two calls would look for a project named after
    // the plan.
    q.addBindValue(QStringLiteral("P1"));
    if (!all)
        q.addBindValue(planNo);
    q.exec();
    grid->beginUpdate();
    // The same grid is filled again in every iteration; without clearing, the second pass would
    // hold twice the rows and fail the count check in Run.
    grid->clearNodes();
    while (q.next()) {
        TdxTreeListNode *node = grid->add();
        const auto n = [&](int i) { return q.value(i).toDouble(); };
        node->setValue(brSeq, QString::number(grid->count()));
        // Needs the five text columns from brResNo on to be numbered consecutively in the order of
        // the SELECT: number, name, spec, unit, type.
        for (int c = 0; c < 5; ++c)
            node->setValue(brResNo + c, q.value(c).toString().trimmed());
        if (all) {
            node->setValue(brTenderQty, n(7));
            node->setValue(brAddedQty, n(8));
        }
        node->setValue(brPlanQty, n(5));
        node->setValue(brTransferQty, n(9) - n(10));
        node->setValue(brToBuyQty, n(5) - (n(9) - n(10)));
        node->setValue(brPurchaseQty, n(11));
        node->setValue(brReceivedQty, n(12));
        node->setValue(brNotReceivedQty, n(11) - n(12));
        // The price is the amount divided by the quantity, an average weighted by quantity: 36 / 3
        // = 12 for R00002. With a zero quantity the cell stays unset.
        if (n(5) != 0)
            node->setValue(brPlanPrice, n(6) / n(5));
        if (n(12) != 0)
            node->setValue(brReceivedPrice, n(13) / n(12));
        node->setValue(brPlanAmount, n(6));
        node->setValue(brReceivedAmount, n(13));
    }
    grid->endUpdate();
    toolkit::PrepareTreeList(grid);
}

// Requisitions lead the joins, so a material never requisitioned gives no row. Result positions:
// 0-4 texts, 5 requisitioned, 6 tender, 7-8 budget quantity and amount, 9-10 transfers in, 11-12
// purchase plans, 13-14 stock-in. Transfers out take no part here.
void RawCompareFill(QSqlDatabase &db, TdxTreeList *grid)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QLatin1String(kScope) +
              QStringLiteral("SELECT R.RESNO,R.NAME,R.SPEC,R.UNT,R.RESTYPE,Q.Q,T.Q,BU.Q,BU.A,D.Q,D.A,F.Q,F.A,G.Q,G.A "
                             "FROM ") +
              Grouped("tbPurchaseRequisition", "tbPurchaseRequisitionDetail", "RECNO", "B.QUANTITY", "0", "") +
              QStringLiteral(" Q JOIN tbResource R ON R.ID=Q.RESID AND R.RESNO<>'' LEFT JOIN ") +
              Grouped("tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "B.TENDERQTY", "B.TENDERQTY*B.TENDERPRICE", "") +
              QStringLiteral(" T ON T.RESID=Q.RESID LEFT JOIN ") +
              Grouped("tbBudgetPlan", "tbBudgetPlanDetail", "PLANNO", "B.QUANTITY", "B.QUANTITY*B.PRICE", "") +
              QStringLiteral(" BU ON BU.RESID=Q.RESID LEFT JOIN ") +
              Grouped("tbAllocation", "tbAllocationDetail", "ALLOCATIONNO", "B.QUANTITY", "B.QUANTITY*B.PRICE",
                      " AND A.RECKIND=2 AND A.RECEIVECONFIRM=1") +
              QStringLiteral(" D ON D.RESID=Q.RESID LEFT JOIN ") +
              Grouped("tbPurChasePlan", "tbPurchasePlanDetail", "PLANNO", "B.QUANTITY", "B.QUANTITY*B.PRICE", "") +
              QStringLiteral(" F ON F.RESID=Q.RESID LEFT JOIN ") +
              Grouped("tbInLib", "tbInLibDetail", "INLIBNO", kInQty, kInAmount, " AND A.KIND IN (1,2)") +
              QStringLiteral(" G ON G.RESID=Q.RESID ORDER BY R.RESNO"));
    q.addBindValue(QStringLiteral("P1"));
    q.exec();
    grid->beginUpdate();
    grid->clearNodes();
    while (q.next()) {
        TdxTreeListNode *node = grid->add();
        const auto n = [&](int i) { return q.value(i).toDouble(); };
        // Leaves the cell unset where the join found nothing, unlike the budget grid, which shows
        // 0 there.
        const auto set = [&](int column, int i) {
            if (!q.value(i).isNull())
                node->setValue(column, n(i));
        };
        node->setValue(rcSeq, QString::number(grid->count()));
        for (int c = 0; c < 5; ++c)
            node->setValue(rcResNo + c, q.value(c).toString().trimmed());
        set(rcTenderQty, 6);
        set(rcBudgetQty, 7);
        set(rcBudgetTotal, 8);
        set(rcReqQty, 5);
        set(rcTransferTotal, 10);
        set(rcPurchaseQty, 11);
        set(rcTransferQty, 9);
        set(rcPurchaseTotal, 12);
        set(rcReceivedQty, 13);
        set(rcReceivedTotal, 14);
        // The differences are written on every row, with a missing side taken as 0. R00002: budget
        // 24 less requisitioned 18 is 6; requisitioned 18 less planned 18 is 0.
        node->setValue(rcTenderLessReq, n(6) - n(5));
        node->setValue(rcBudgetLessReq, n(7) - n(5));
        node->setValue(rcReqLessPurchase, n(5) - n(11));
        node->setValue(rcReqLessReceived, n(5) - n(13));
        node->setValue(rcPurchaseLessReceived, n(11) - n(13));
    }
    grid->endUpdate();
    toolkit::PrepareTreeList(grid);
}

// The budget list: each plan of P1's scope with its budget total and its share of the stock-in of its materials
// (split among the plans holding a material by their budget quantities), then both footers.
void RawListFill(QSqlDatabase &db, TdxTreeList *grid)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The comma continues the WITH list of kScope. PB sums each plan's materials, H gives a
    // material's total HQ and its number of plans HN. A plan's share is G.A × PB.Q / HQ: R00002
    // received 216, so each of its 8 plans gets 216 × 3 / 24 = 27. When HQ is practically zero the
    // amount is split evenly by HN, which avoids the division.
    q.prepare(QLatin1String(kScope).trimmed() +
              QStringLiteral(", PB AS (SELECT A.PLANNO, B.RESID, SUM(B.QUANTITY) AS Q, SUM(B.QUANTITY*B.PRICE) AS AM "
                             "FROM tbBudgetPlan A JOIN tbBudgetPlanDetail B ON A.PLANNO=B.PLANNO WHERE A.PRONO IN "
                             "(SELECT PRONO FROM S) GROUP BY A.PLANNO, B.RESID), H AS (SELECT RESID, SUM(Q) AS HQ, "
                             "COUNT(*) AS HN FROM PB GROUP BY RESID), G AS ") +
              Grouped("tbInLib", "tbInLibDetail", "INLIBNO", kInQty, kInAmount, " AND A.KIND IN (1,2)") +
              QStringLiteral(" SELECT P.PLANNO, P.PLANNAME, P.OPERATORDATE, P.HANDLED, P.REMARK, SUM(PB.AM), "
                             "COUNT(PB.RESID), SUM(CASE WHEN ABS(H.HQ)<1e-9 THEN G.A/H.HN ELSE G.A*PB.Q/H.HQ END), "
                             "COUNT(G.RESID) FROM tbBudgetPlan P LEFT JOIN PB ON PB.PLANNO=P.PLANNO LEFT JOIN H ON "
                             "H.RESID=PB.RESID LEFT JOIN G ON G.RESID=PB.RESID WHERE P.PRONO IN (SELECT PRONO FROM S) "
                             "GROUP BY P.ID, P.PLANNO, P.PLANNAME, P.OPERATORDATE, P.HANDLED, P.REMARK, P.LASTDATE "
                             "ORDER BY P.LASTDATE DESC, P.PLANNO"));
    q.addBindValue(QStringLiteral("P1"));
    q.exec();
    grid->beginUpdate();
    grid->clearNodes();
    while (q.next()) {
        TdxTreeListNode *node = grid->add();
        node->setValue(blrSeq, QString::number(grid->count()));
        node->setValue(blrPlanNo, q.value(0).toString().trimmed());
        node->setValue(blrPlanName, q.value(1).toString().trimmed());
        // The count tells a plan without lines, whose cell stays empty, from one whose total is
        // really 0.
        if (q.value(6).toInt() > 0)
            node->setValue(blrBudgetTotal, q.value(5).toDouble());
        // Likewise empty when none of the plan's materials has any stock-in row.
        if (q.value(8).toInt() > 0)
            node->setValue(blrActualTotal, q.value(7).toDouble());
        const QDateTime date = q.value(2).toDateTime();
        // A plan without a valid date gets an empty text.
        node->setValue(blrDate, date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString());
        node->setValue(blrHandled, q.value(3).toString().trimmed());
        node->setValue(blrRemark, q.value(4).toString().trimmed());
    }
    grid->endUpdate();
    toolkit::PrepareTreeList(grid);
}

// Both footers of the budget list, as the window shows them.
QString ListFooters(TdxTreeList *grid)
{
    // The footer callback is called by hand, since no window draws these grids. It belongs to the
    // grid, so both sides use the one that their common set-up gave them.
    QString budget, actual;
    grid->OnGetFooterCellText(grid, blrBudgetTotal, budget);
    grid->OnGetFooterCellText(grid, blrActualTotal, actual);
    return budget + QLatin1Char('/') + actual;
}

enum class TQuery { OnePlan, AllPlans, Compare, List };

void Run(benchmark::State &state, TQuery which)
{
    // Made on the first call, before that benchmark's timed loop, and kept for the others. If the
    // seeding fails, each benchmark is skipped with the same message.
    static TBench bench;
    // In units of kMaterials: budgets 10, requisitions 7.5, purchase plans 7.5, stock-in 15,
    // transfers 10, together 50.
    if (!bench.ok || bench.lines != 50 * kMaterials) { // 100,000 in a full run
        state.SkipWithError("setup failed");
        return;
    }
    const QString connection = QStringLiteral("bench_budget_real_raw");
    {
        // An earlier call that returned because the open failed leaves the name registered, so it
        // is taken up again instead of added twice.
        QSqlDatabase raw = QSqlDatabase::contains(connection)
                               ? QSqlDatabase::database(connection)
                               : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        raw.setDatabaseName(bench.file);
        if (!raw.open()) {
            state.SkipWithError("raw connection failed");
            return;
        }
        // Two grids, so that each side keeps its own rows for the comparison.
        TdxTreeList ours, yardstick;
        if (which == TQuery::Compare) {
            SetUpRequisitionCompareGrid(&ours);
            SetUpRequisitionCompareGrid(&yardstick);
        } else if (which == TQuery::List) {
            SetUpBudgetListGrid(&ours);
            SetUpBudgetListGrid(&yardstick);
        } else {
            // The flag has to agree with the one given to FillBudgetRealGrid, and with the raw
            // fill, which writes the tender and added columns only for all plans.
            SetUpBudgetRealGrid(&ours, which == TQuery::AllPlans);
            SetUpBudgetRealGrid(&yardstick, which == TQuery::AllPlans);
        }
        benchsupport::TSideBySide side;
        QString oursFooters, rawFooters;
        for (auto _ : state) {
            side.Run(
                [&] {
                    switch (which) {
                    case TQuery::OnePlan:
                        FillBudgetRealGrid(
                            &ours, ReadPlanBudgetReal(&bench.op, QStringLiteral("P1"), QStringLiteral("YS-0")), false);
                        break;
                    case TQuery::AllPlans:
                        FillBudgetRealGrid(&ours, ReadAllBudgetReal(&bench.op, QStringLiteral("P1")), true);
                        break;
                    case TQuery::Compare:
                        FillRequisitionCompareGrid(&ours, ReadRequisitionCompare(&bench.op, QStringLiteral("P1")));
                        break;
                    case TQuery::List:
                        FillBudgetListGrid(&ours, ReadBudgetList(&bench.op, QStringLiteral("P1")));
                        break;
                    }
                    // The raw fills end with this same call, so both sides bear its cost.
                    toolkit::PrepareTreeList(&ours);
                    // Asked for inside the measured work on both sides.
                    if (which == TQuery::List)
                        oursFooters = ListFooters(&ours);
                },
                [&] {
                    if (which == TQuery::Compare)
                        RawCompareFill(raw, &yardstick);
                    else if (which == TQuery::List) {
                        RawListFill(raw, &yardstick);
                        rawFooters = ListFooters(&yardstick);
                    } else
                        RawBudgetFill(raw, &yardstick, which == TQuery::OnePlan ? QStringLiteral("YS-0") : QString());
                });
            // both fills show the same rows (the list: P1's 6 plans and P1-1's 2)
            if (ours.count() != yardstick.count() || ours.count() != (which == TQuery::List ? 8 : kMaterials)) {
                // P1's scope has every material in YS-0 and in at least five requisitions, so the
                // queries by material must give kMaterials rows.
                state.SkipWithError("ours and raw differ");
                break;
            }
        }
        side.Report(state);
        state.counters["rows"] = ours.count();
        // Compares the texts of the last iteration, which checks the plans' totals as well as
        // their number.
        if (which == TQuery::List && oursFooters != rawFooters)
            state.SkipWithError("the footers differ");
        raw.close();
    }
    // Qt wants no QSqlDatabase object to hold the connection when it is removed; the block above
    // ends the life of raw first.
    QSqlDatabase::removeDatabase(connection);
}

void BM_PlanBudgetReal(benchmark::State &state)
{
    Run(state, TQuery::OnePlan);
}
void BM_AllBudgetReal(benchmark::State &state)
{
    Run(state, TQuery::AllPlans);
}
void BM_RequisitionCompare(benchmark::State &state)
{
    Run(state, TQuery::Compare);
}
void BM_BudgetList(benchmark::State &state)
{
    Run(state, TQuery::List);
}
// A fixed count of ten iterations replaces the library's own choice of how often to repeat.
BENCHMARK(BM_BudgetList)->Unit(benchmark::kMillisecond)->Iterations(10)->Apply(benchsupport::OnceWhenShort);
BENCHMARK(BM_PlanBudgetReal)->Unit(benchmark::kMillisecond)->Iterations(10)->Apply(benchsupport::OnceWhenShort);
BENCHMARK(BM_AllBudgetReal)->Unit(benchmark::kMillisecond)->Iterations(10)->Apply(benchsupport::OnceWhenShort);
BENCHMARK(BM_RequisitionCompare)->Unit(benchmark::kMillisecond)->Iterations(10)->Apply(benchsupport::OnceWhenShort);

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, which picks the platform plugin; the grids
    // then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int status = benchsupport::RunBenchmarks(&argc, argv);
    return status;
}
