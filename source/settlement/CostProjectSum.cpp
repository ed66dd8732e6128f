/*
 * Sums what each project cost, rolls the sums up the project tree and shows the tree in a grid.
 * AnalyseProjects drives it: it lists the projects, ReadProjectCosts gathers their figures by
 * project number, BuildProjectTree nests the rows and adds the sub-projects' totals, and
 * FillProjectSumGrid writes them out. The figures come from three reads (stock terms, purchasing
 * sums, stock-in fees) that add into one shared hash. Grid columns and cost figures are addressed
 * by the same TProjectSumColumn values, so the order of that enumeration ties all the steps
 * together.
 */
#include "settlement/CostProjectSum.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseQuery.h"
#include "settlement/StockTerms.h"

#include <QDateTime>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace senvara::platform;

namespace senvara::settlement {

namespace {

using T = TStockTerm;

// Which stock term fills which column (amounts); the count column is overage less shortage.
struct TTermColumn {
    TStockTerm term;
    TProjectSumColumn column;
    // Lets two terms share a column: an overage of 50 and a shortage of 20 leave 30 in pcCount.
    int sign;
};
const TTermColumn kTermColumns[] = {
    {T::Registration, pcRegistration, 1},
    {T::StockIn, pcStockIn, 1},
    {T::Issue, pcIssue, 1},
    {T::ReturnToSupplier, pcReturn, 1},
    {T::ReturnToStore, pcReturnToStore, 1},
    {T::Loss, pcLoss, 1},
    {T::TransferIn, pcTransferIn, 1},
    {T::TransferOut, pcTransferOut, 1},
    {T::Overage, pcCount, 1},
    {T::Shortage, pcCount, -1},
};

// The purchasing sums behind the first three columns.
const std::pair<purchase::TSumKind, TProjectSumColumn> kPurchaseColumns[] = {
    {purchase::TSumKind::Budget, pcBudget},
    {purchase::TSumKind::PurchasePlan, pcPlan},
    {purchase::TSumKind::Contract, pcContract},
};

// A figure that shows as "0.000" at five places is nothing (the quantity tests of the stock and registrations).
bool IsZero(double value)
{
    // The limit is half a unit of the fifth decimal place: 0.000004 counts as nothing, 0.000006
    // does not.
    return std::abs(value) < 0.000005;
}

// The stock-in documents' other fees per project: a stock-in's total less the value of its lines at their discount
// rate (as the document totals them), each document's lines summed first, so a total counts once whatever its
// number of lines; a document without a total records no fees.
void ReadStockInFees(db::TIntfDbOp *db, const TProjectCostQuery &query, QHash<QString, TProjectCosts> &costs)
{
    // Without these tables there are no fees to add; the other figures are still returned.
    if (!db->TableExists(QStringLiteral("tbInLib")) || !db->TableExists(QStringLiteral("tbInLibDetail")))
        return;
    const purchase::TProjectScope scope = purchase::ProjectListScope(query.ProNos);
    QString where = QStringLiteral(" AND A.PRONO IN (SELECT PRONO FROM SCOPE)");
    // The scope's parameters come first because its text opens the statement; the date bounds have
    // to follow them.
    QVariantList params = scope.Params;
    if (query.Begin.isValid() && query.End.isValid())
        purchase::AddDayBounds(where, params, QStringLiteral("A.INLIBDATE"), query.Begin, query.End);
    const QString sql =
        scope.With + QStringLiteral("SELECT PRONO,SUM(TOTAL-V) FROM (SELECT A.PRONO AS PRONO,A.TOTALMONEY AS TOTAL,"
                                    "SUM(COALESCE(B.QUANTITY,0)*COALESCE(B.PRICE,0)*COALESCE(B.DISCOUNT,1)) AS V FROM "
                                    "tbInLib A LEFT JOIN tbInLibDetail B ON B.INLIBNO=A.INLIBNO WHERE A.KIND=1 AND "
                                    "A.TOTALMONEY IS NOT NULL%1 GROUP BY A.ID,A.PRONO,A.TOTALMONEY) X GROUP BY PRONO")
                         .arg(where);
    // A caller's own opener takes the place of the connection. Either may return no data set,
    // which is raised as an error so that it cannot pass for a project without fees.
    std::unique_ptr<TDataSet> ds = query.Open ? query.Open(sql, params) : db->OpenQuery(sql, params);
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    // A document totalling 110 whose lines come to 100 adds a fee of 10; one without lines adds
    // its whole total, as the left join keeps it with a line value of 0. The number is trimmed so
    // that the fee lands on the key BuildProjectTree looks up.
    for (ds->First(); !ds->Eof(); ds->Next())
        if (const double fee = ds->Value(1).toDouble(); fee != 0)
            costs[ds->Value(0).toString().trimmed()].At(pcStockInFee) += fee;
}

} // namespace

// The count is subtracted because a shortage is negative there and so raises the use: issue 100,
// returned 10, loss 5 and count -3 give 98.
double TProjectCosts::ActualUse() const
{
    return At(pcIssue) - At(pcReturnToStore) + At(pcLoss) - At(pcCount);
}

// Or-ing the flags lets a parent show a budget, plan or contract figure that only a sub-project
// has.
void TProjectCosts::Add(const TProjectCosts &other)
{
    for (int i = 0; i < kFigures; ++i)
        Figures[i] += other.Figures[i];
    for (int i = 0; i < 3; ++i)
        Any[i] = Any[i] || other.Any[i];
}

QHash<QString, TProjectCosts> ReadProjectCosts(db::TIntfDbOp *db, const TProjectCostQuery &query)
{
    QHash<QString, TProjectCosts> costs;
    // An empty project list is answered before the connection is looked at, so it succeeds even
    // without a database.
    if (query.ProNos.isEmpty())
        return costs;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    // One valid date alone counts as no period; the fees' read applies the same test, so all the
    // figures cover the same dates.
    const bool period = query.Begin.isValid() && query.End.isValid();

    // the period's lines, or without one every line, in the window In
    TTermQuery terms;
    terms.ProNos = query.ProNos;
    terms.Begin = query.Begin;
    terms.End = query.End;
    terms.AllDates = !period;
    for (const TTermColumn &t : kTermColumns)
        terms.Terms << t.term;
    terms.BatchStock = true;
    terms.ReturnDiscount = true;
    terms.Open = query.Open;
    const QHash<QString, TTermSums> perProject = ReadTermSumsPerProject(db, terms);
    for (auto p = perProject.cbegin(); p != perProject.cend(); ++p) {
        TProjectCosts &c = costs[p.key()];
        // These run over all of the project's materials, so the zero tests below judge the project
        // as a whole: quantities of 5 and -5 cancel out and their amounts are dropped.
        double registered = 0, stockQty = 0, stockAmount = 0;
        for (const QString &resId : p->Materials()) {
            for (const TTermColumn &t : kTermColumns) {
                const TTermSum sum = p->Get(resId, t.term, TTermWindow::In);
                c.At(t.column) += t.sign * sum.Amount;
                if (t.term == T::Registration)
                    registered += sum.Qty;
            }
            c.At(pcReturnDiscount) += p->ReturnDiscount(resId, TTermWindow::In).Amount;
            const TTermSum stock = p->Stock(resId);
            stockQty += stock.Qty;
            stockAmount += stock.Amount;
        }
        // the opening registrations and the stock count only where their quantities do not come to nothing
        if (IsZero(registered))
            c.At(pcRegistration) = 0;
        c.At(pcStock) = IsZero(stockQty) ? 0 : stockAmount;
    }

    purchase::TMaterialSumsQuery sums;
    sums.ProNos = query.ProNos;
    if (period) {
        sums.Begin = query.Begin;
        sums.End = query.End;
    }
    for (const auto &[kind, column] : kPurchaseColumns)
        sums.Kinds << kind;
    sums.Open = query.Open;
    const QHash<QString, purchase::TMaterialSums> purchased = purchase::ReadMaterialSumsPerProject(db, sums);
    for (auto p = purchased.cbegin(); p != purchased.cend(); ++p) {
        TProjectCosts &c = costs[p.key()];
        for (const QString &resId : p->Materials())
            for (const auto &[kind, column] : kPurchaseColumns) {
                const purchase::TSum sum = p->Get(resId, kind);
                c.At(column) += sum.Amount;
                // The index works only while pcBudget, pcPlan and pcContract stay consecutive. The
                // flag is kept apart from the amount so that documents worth 0 still show a 0
                // instead of an empty cell.
                c.Any[column - pcBudget] = c.Any[column - pcBudget] || sum.Any;
            }
    }

    ReadStockInFees(db, query, costs);
    return costs;
}

QList<TProjectSumRow> BuildProjectTree(const QList<TCostProject> &projects, const QHash<QString, TProjectCosts> &costs)
{
    // the list is depth first: a project hangs under the last project listed one level up
    QList<TProjectSumRow> roots;
    QList<TProjectSumRow *> path; // the rows of the current branch, root first
    for (const TCostProject &p : projects) {
        // A depth that skips levels is pulled back to the deepest open one: after a root at depth
        // 0, a project at depth 3 becomes its child at depth 1.
        const int depth = std::clamp(p.Depth, 0, int(path.size()));
        path.resize(depth);
        QList<TProjectSumRow> &level = depth == 0 ? roots : path.last()->Children;
        TProjectSumRow row;
        row.Project = p;
        // A project without any costs gets a default entry and so keeps its row.
        row.Own = costs.value(p.ProNo.trimmed());
        level << row;
        // The pointer stays good while it is in the path: only the list at the current depth
        // grows, and the resize above has already dropped the pointers into that list.
        path << &level.last();
    }
    // every row's total: its own figures and its sub-projects' totals
    std::function<void(TProjectSumRow &)> total = [&total](TProjectSumRow &row) {
        // Children are totalled before they are added: own figures of 100, 40 and 5 down a branch
        // give 5, then 45, then 145.
        row.Total = row.Own;
        for (TProjectSumRow &child : row.Children) {
            total(child);
            row.Total.Add(child.Total);
        }
    };
    for (TProjectSumRow &row : roots)
        total(row);
    return roots;
}

// The columns must stand in the order of TProjectSumColumn, since the filling addresses them by
// those values.
void SetUpProjectSumGrid(TdxTreeList *grid)
{
    purchase::AddQueryColumns(grid, {{"序号", "Seq", false},
                                     {"工程编号", "ProNo", false},
                                     {"工程名称", "ProName", false},
                                     {"预算总金额", "BudgetTotal", true},
                                     {"采购计划总金额", "PurTotal", true},
                                     {"采购合同总金额", "ContractTotal", true},
                                     {"期初登记金额", "RegTotal", true},
                                     {"入库总金额", "InLibTotal", true},
                                     {"入库其他费总额", "InLibFeeTotal", true},
                                     {"出库总金额", "OutLibTotal", true},
                                     {"退货总金额", "MatsReturnTotal", true},
                                     {"退货折扣差", "MatsReturnZKTotal", true},
                                     {"返料总金额", "BackTotal", true},
                                     {"损耗总金额", "LossTotal", true},
                                     {"调入总金额", "InTotal", true},
                                     {"调出总金额", "OutTotal", true},
                                     {"盘点(盈/亏)金额", "CheckTotal", true},
                                     {"本工程库存总金额", "ProTotal", true},
                                     {"实际使用总金额", "ActualTotal", true},
                                     {"ID", "ID", false, false},
                                     {"PID", "PID", false, false}});
}

void FillProjectSumGrid(TdxTreeList *grid, const QList<TProjectSumRow> &rows)
{
    grid->beginUpdate();
    // Ends the update even when filling throws, so the grid is not left locked.
    const auto end = qScopeGuard([grid] { grid->endUpdate(); });
    grid->clearNodes();
    std::function<void(const QList<TProjectSumRow> &, TdxTreeListNode *)> fill = [&](const QList<TProjectSumRow> &level,
                                                                                     TdxTreeListNode *parent) {
        // The numbering starts again at 1 under each parent.
        int seq = 0;
        for (const TProjectSumRow &r : level) {
            TdxTreeListNode *node = parent ? parent->addChild() : grid->add();
            node->setValue(pcSeq, QString::number(++seq));
            node->setValue(pcProNo, r.Project.ProNo);
            node->setValue(pcName, r.Project.Name);
            for (int c = pcBudget; c <= pcStock; ++c) {
                // budget, plan and contract stay empty where no such document stands behind them
                if (c <= pcContract && !r.Total.Any[c - pcBudget])
                    continue;
                node->setValue(c, r.Total.At(TProjectSumColumn(c)));
            }
            // Worked out from the totals, which equals the sum over the branch because the formula
            // only adds and subtracts.
            node->setValue(pcActualUse, r.Total.ActualUse());
            node->setValue(pcID, r.Project.ID);
            node->setValue(pcParentID, r.Project.ParentID);
            fill(r.Children, node);
        }
    };
    fill(rows, nullptr);
    grid->fullExpand();
}

void TCostAnalysisMan::AnalyseProjects(const TSearchRec &search)
{
    TdxTreeList *grid = ProjectSumGrid();
    if (!grid)
        return;
    // a failing read leaves the grid empty, never showing the rows of an earlier run as this one's
    grid->clearNodes();
    const QList<TCostProject> projects = ProjectList(search);
    if (projects.isEmpty())
        return;
    TProjectCostQuery query;
    query.ProNos = CostProjectNumbers(projects);
    if (search.HasPeriod()) {
        query.Begin = search.BeginDate;
        query.End = search.EndDate;
    }
    // All reading is finished before the grid is filled, so an error in a query leaves no
    // half-built tree.
    FillProjectSumGrid(grid, BuildProjectTree(projects, ReadProjectCosts(DbOp(), query)));
}

} // namespace senvara::settlement
