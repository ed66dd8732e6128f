/*
 * Turns money per material into the rows of the category grid. AnalyseIndexNodes drives it: it
 * makes a query from the search criteria, ReadCategoryRows loads the tree and the amounts, puts
 * each material's amounts on its own node through the library, and RollUpCategories adds them up
 * the tree and chooses the rows. FillCategoryGrid then writes the rows and leaves in each grid
 * node the data that CategoryOfRow reads back. Amounts travel as one fixed array indexed by
 * TCategoryAmount, so the tables here, the sums and the grid columns all depend on the order of
 * that enum.
 */
#include "settlement/CostCategories.h"

#include "DB/Engine/IntfDbOp.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "purchase/MaterialSums.h"
#include "purchase/PurchaseQuery.h"
#include "settlement/CostAnalysisMan.h"
#include "settlement/StockTerms.h"

#include <QScopeGuard>
#include <QSet>
#include <functional>
#include <memory>

namespace senvara::settlement {

namespace {

using purchase::TSumKind;

// The purchase chain's kinds, their amounts and the tables they need.
struct TChainAmount {
    TSumKind kind;
    TCategoryAmount amount;
    const char *header;
    const char *lines;
};
// Used twice: the table names decide which kinds are asked for, and the amount says which slot a
// kind's sum goes to. A new kind needs only a row here, provided its slot exists in
// TCategoryAmount.
const TChainAmount kChain[] = {
    {TSumKind::Budget, caBudget, "tbBudgetPlan", "tbBudgetPlanDetail"},
    {TSumKind::PurchasePlan, caPlan, "tbPurchasePlan", "tbPurchasePlanDetail"},
    {TSumKind::Contract, caContract, "tbPurchaseContract", "tbPurchaseContractDetail"},
};

// The stock terms and the amount each adds to (with its sign): the count difference is overage less shortage.
struct TTermAmount {
    TStockTerm term;
    TCategoryAmount amount;
    double sign;
};
// Two terms may share a slot, because the sums are added with their sign: an overage of 30 and a
// shortage of 12 give caCount 30 - 12 = 18.
const TTermAmount kTermAmounts[] = {
    {TStockTerm::Registration, caRegistration, 1},
    {TStockTerm::StockIn, caStockIn, 1},
    {TStockTerm::Issue, caIssue, 1},
    {TStockTerm::ReturnToSupplier, caReturn, 1},
    {TStockTerm::ReturnToStore, caReturnToStore, 1},
    {TStockTerm::Loss, caLoss, 1},
    {TStockTerm::TransferIn, caTransferIn, 1},
    {TStockTerm::TransferOut, caTransferOut, 1},
    {TStockTerm::Overage, caCount, 1},
    {TStockTerm::Shortage, caCount, -1},
};

// A category that is not a node: the top of the tree.
bool IsTop(const QString &parentId, const QHash<QString, int> &index)
{
    // A blank parent and a parent ID that the tree does not hold are treated alike, so a branch
    // whose parent is gone is still listed from its highest remaining node.
    return !index.contains(parentId.trimmed());
}

// The amounts of an own row: any material of the node's own.
bool AnyAmount(const TCategoryAmounts &a)
{
    // The test is on the netted figures: a node whose only own movements are an overage of 5 and a
    // shortage of 5 has caCount 0 and gets no own row.
    for (double v : a)
        if (v != 0)
            return true;
    return false;
}

void AddTo(TCategoryAmounts &to, const TCategoryAmounts &from)
{
    for (int i = 0; i < caAmountCount; ++i)
        to[size_t(i)] += from[size_t(i)];
}

} // namespace

// The count difference is subtracted because a surplus found means less was used, and a shortage
// means more. With 100 issued, 10 returned to the store, 5 lost and a count difference of -3, the
// use is 100 - 10 + 5 + 3 = 98.
double ActualUse(const TCategoryAmounts &a)
{
    return a[caIssue] - a[caReturnToStore] + a[caLoss] - a[caCount];
}

// Registration 50, stock-in 100, issue 60, return 10, return to store 5, loss 2, count 3 and stock
// 86 give 50 + 100 - 60 - 10 + 5 - 2 + 3 - 86 = 0. With a period the movements are bounded but the
// stock is not, so a figure other than 0 is then to be expected.
double Reconciliation(const TCategoryAmounts &a)
{
    return a[caRegistration] + a[caStockIn] - a[caIssue] - a[caReturn] + a[caReturnToStore] - a[caLoss] +
           a[caTransferIn] - a[caTransferOut] + a[caCount] - a[caStock];
}

QString TCategoryRow::Caption() const
{
    return Own ? Name + QStringLiteral("（本级）") : Name;
}

// The three values are read by position, so they must follow the order of the select list. They
// are trimmed because IDs and parent IDs are later matched as exact hash keys, and padding would
// cut a child off from its parent.
QList<TCategoryNode> ReadCategoryTree(db::TIntfDbOp *db)
{
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    const QString sql = QStringLiteral("SELECT ID,PARENTID,NODENAME FROM tbResIndex ORDER BY SEQ,NODEID,ID");
    std::unique_ptr<platform::TDataSet> ds = db->OpenQuery(sql);
    if (!ds)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"), sql);
    QList<TCategoryNode> tree;
    for (ds->First(); !ds->Eof(); ds->Next())
        tree.append(
            {ds->Value(0).toString().trimmed(), ds->Value(1).toString().trimmed(), ds->Value(2).toString().trimmed()});
    return tree;
}

// Both readers add into one hash, so a material with a budget and a stock-in ends up with one
// array holding both. A material gets an entry only when some sum stands behind it, and that
// entry, even if its figures net to 0, is what later makes its node appear.
QHash<QString, TCategoryAmounts> ReadCategoryMaterialAmounts(db::TIntfDbOp *db, const TCategoryQuery &query)
{
    QHash<QString, TCategoryAmounts> amounts;
    QStringList proNos;
    for (const QString &proNo : query.ProNos)
        if (!proNo.trimmed().isEmpty())
            proNos << proNo.trimmed();
    // This comes before the database check, so a query without usable project numbers gives an
    // empty result even without a connection.
    if (proNos.isEmpty())
        return amounts;
    if (!db)
        throw db::EDatabaseError(QStringLiteral("数据库未连接"));
    // One valid date alone does not make a period; the query then covers every document.
    const bool period = query.Begin.isValid() && query.End.isValid();

    // the purchase chain, of the kinds whose tables the database has
    purchase::TMaterialSumsQuery chain;
    chain.ProNos = proNos;
    if (period) {
        chain.Begin = query.Begin;
        chain.End = query.End;
    }
    // A kind is asked for only when both its header and its line table exist. Otherwise its amount
    // stays 0 and the other kinds are still read.
    for (const TChainAmount &c : kChain)
        if (db->TableExists(QLatin1String(c.header)) && db->TableExists(QLatin1String(c.lines)))
            chain.Kinds << c.kind;
    const purchase::TMaterialSums sums = purchase::ReadMaterialSums(db, chain);
    for (const QString &key : sums.Materials())
        for (const TChainAmount &c : kChain)
            if (const purchase::TSum sum = sums.Get(key, c.kind); sum.Any)
                amounts[key][c.amount] += sum.Amount;

    // the stock: without a period every line counts (in one pass, as the period's window)
    TTermQuery terms;
    terms.ProNos = proNos;
    terms.AllDates = !period;
    if (period) {
        terms.Begin = query.Begin;
        terms.End = query.End;
    }
    // Each term is requested once, even if the table above comes to feed one term into two
    // amounts.
    for (const TTermAmount &t : kTermAmounts)
        if (!terms.Terms.contains(t.term))
            terms.Terms << t.term;
    // These two switches ask for the results fetched below through Stock and ReturnDiscount, which
    // are not part of kTermAmounts.
    terms.BatchStock = true;
    terms.ReturnDiscount = true;
    const TTermSums moved = ReadTermSums(db, terms);
    const TTermWindow w = TTermWindow::In;
    // a material counts where a line of the period (or a batch-stock row) stands behind it
    for (const QString &key : moved.Materials()) {
        // Any is tested before the hash is touched, because amounts[key] would create an entry of
        // zeros and bring the material's node into the listing.
        const auto add = [&](TCategoryAmount amount, const TTermSum &sum, double sign) {
            if (sum.Any)
                amounts[key][amount] += sign * sum.Amount;
        };
        for (const TTermAmount &t : kTermAmounts)
            add(t.amount, moved.Get(key, t.term, w), t.sign);
        add(caReturnDiscount, moved.ReturnDiscount(key, w), 1);
        add(caStock, moved.Stock(key), 1);
    }
    return amounts;
}

// Works in three passes: add each own amount to its node and all ancestors, link the nodes that
// received something, then walk from the tops. Take A with own amount 10 and children B with 5 and
// C with nothing. Without a level the rows are A's own row 10 and B 5; level 1 gives A 15; level 2
// gives B 5 alone, as A's own amount belongs to no node at that depth.
QList<TCategoryRow> RollUpCategories(const QList<TCategoryNode> &tree,
                                     const QHash<QString, TCategoryAmounts> &ownAmounts, int level)
{
    QHash<QString, int> index; // node ID -> position in the tree
    // When an ID occurs twice the first position wins; the linking pass below skips the later
    // ones.
    for (int i = 0; i < tree.size(); ++i)
        if (!index.contains(tree[i].ID))
            index.insert(tree[i].ID, i);

    // every node's totals: its own materials and those of every node below it
    QHash<QString, TCategoryAmounts> totals;
    // Climbs from the node to the top, adding the same amounts at each step. The visited set is
    // new for each entry, so it ends a loop of parents without keeping other entries from adding
    // to the same ancestors. A node unknown to the tree never enters the loop and its amounts are
    // left out.
    for (auto it = ownAmounts.cbegin(); it != ownAmounts.cend(); ++it) {
        QSet<QString> visited;
        QString node = it.key().trimmed();
        while (index.contains(node) && !visited.contains(node)) {
            visited.insert(node);
            AddTo(totals[node], *it);
            node = tree[index.value(node)].ParentID;
        }
    }

    // the nodes with totals below each node, in the tree's order
    QHash<QString, QList<int>> below;
    QList<int> tops;
    for (int i = 0; i < tree.size(); ++i) {
        const TCategoryNode &n = tree[i];
        // Nodes without totals are not linked, so a node whose children all received nothing
        // counts as a leaf and is shown with its full total.
        if (index.value(n.ID) != i || !totals.contains(n.ID))
            continue;
        if (IsTop(n.ParentID, index))
            tops << i;
        else
            below[n.ParentID] << i;
    }

    QList<TCategoryRow> rows;
    QSet<QString> walked;
    const auto row = [&](const TCategoryNode &n, int depth, bool own, const TCategoryAmounts &amounts) {
        TCategoryRow r;
        r.NodeID = n.ID;
        r.ParentID = n.ParentID;
        r.Name = n.Name;
        r.Own = own;
        r.Depth = depth;
        r.Amounts = amounts;
        rows << r;
    };
    // Any level outside 1..5, such as the default -1, selects the listing by leaves.
    const bool byLevel = level >= 1 && level <= 5;
    std::function<void(int, int)> walk = [&](int at, int depth) {
        const TCategoryNode &n = tree[at];
        if (walked.contains(n.ID))
            return;
        walked.insert(n.ID);
        const QList<int> children = below.value(n.ID);
        if (byLevel) {
            // The walk stops here because the total already includes everything below; going
            // deeper would list the same money twice. A branch that ends above this depth gives no
            // row.
            if (depth == level) {
                row(n, depth, false, totals.value(n.ID));
                return;
            }
        } else if (children.isEmpty()) {
            row(n, depth, false, totals.value(n.ID));
            // The own row takes ownAmounts and not the totals, since the children's amounts follow
            // in their own rows. It is added before the children are walked, which puts it above
            // them.
            return;
        } else if (const auto own = ownAmounts.constFind(n.ID); own != ownAmounts.cend() && AnyAmount(*own)) {
            row(n, depth, true, *own);
        }
        for (int child : children)
            walk(child, depth + 1);
    };
    for (int top : tops)
        walk(top, 1);
    return rows;
}

QList<TCategoryRow> ReadCategoryRows(db::TIntfDbOp *db, const TCategoryQuery &query)
{
    const QList<TCategoryNode> tree = ReadCategoryTree(db);
    const QHash<QString, TCategoryAmounts> amounts = ReadCategoryMaterialAmounts(db, query);
    // Nothing to show, so the library is not read.
    if (amounts.isEmpty())
        return {};
    // each material's own node, by the library
    const QHash<QString, purchase::TSumMaterial> library = purchase::ReadSumMaterials(db, amounts.keys());
    QHash<QString, QString> nodeNames;
    for (const TCategoryNode &n : tree)
        nodeNames.insert(n.ID, n.Name);
    const QString wanted = query.NodeName.trimmed();
    QHash<QString, TCategoryAmounts> own;
    for (auto it = amounts.cbegin(); it != amounts.cend(); ++it) {
        const auto material = library.constFind(it.key());
        if (material == library.cend())
            continue;
        const QString node = material->ResIndexID.trimmed();
        // The name is compared with the material's own node before the roll-up, so ancestors total
        // only the matching materials. With 钢材 below 金属, asking for 钢材 at level 1 lists 金属 with
        // the amounts of 钢材 alone; materials in nodes below 钢材 are not included.
        if (!nodeNames.contains(node) || (!wanted.isEmpty() && nodeNames.value(node) != wanted))
            continue;
        AddTo(own[node], *it);
    }
    return RollUpCategories(tree, own, query.Level);
}

void SetUpCategoryGrid(platform::TdxTreeList *grid)
{
    // The columns must stand in the order of TCategoryColumn, with the amounts in the order of
    // TCategoryAmount, because the fill addresses them by number.
    purchase::AddQueryColumns(grid, {{"序号", "Seq", false},
                                     {"材料类别", "IndexName", false},
                                     {"预算金额", "BudgetTotal", true},
                                     {"采购计划金额", "PlanTotal", true},
                                     {"采购合同金额", "ContractTotal", true},
                                     {"期初登记金额", "MatRegTotal", true},
                                     {"入库金额", "InLibTotal", true},
                                     {"出库金额", "OutLibTotal", true},
                                     {"退货金额", "InLibBackTotal", true},
                                     {"退货折扣金额", "InLibBackZkTotal", true},
                                     {"返料金额", "OutLibBackTotal", true},
                                     {"损耗金额", "LossTotal", true},
                                     {"调入金额", "DbInTotal", true},
                                     {"调出金额", "DbOutTotal", true},
                                     {"盘点盈/亏", "CheckTotal", true},
                                     {"库存金额", "BatchTotal", true},
                                     {"实际使用金额", "UseTotal", true},
                                     {"对账值", "Reconciliation", true}});
}

void FillCategoryGrid(platform::TdxTreeList *grid, const QList<TCategoryRow> &rows)
{
    if (!grid)
        return;
    grid->beginUpdate();
    // Ends the update on every way out, so an exception during the fill cannot leave the grid
    // locked.
    const auto done = qScopeGuard([grid] { grid->endUpdate(); });
    grid->clearNodes();
    int seq = 0;
    for (const TCategoryRow &r : rows) {
        platform::TdxTreeListNode *node = grid->add();
        node->setValue(ccSeq, QString::number(++seq));
        node->setValue(ccName, r.Caption());
        // The column follows from the enum value: caStockIn is 4, so 入库金额 goes to column 2 + 4 =
        // 6. The two derived figures follow the 14 amounts, at columns 16 and 17.
        for (int a = 0; a < caAmountCount; ++a)
            node->setValue(ccFirstAmount + a, r.Amounts[size_t(a)]);
        node->setValue(ccActualUse, ActualUse(r.Amounts));
        node->setValue(ccReconciliation, Reconciliation(r.Amounts));
        // CategoryOfRow reads these three strings by position, so both must change together. The
        // name is stored without the suffix of an own row, ready to be used as a search text.
        node->setData(QStringList{r.NodeID, r.Name, r.Own ? QStringLiteral("1") : QString()});
    }
}

// Only the ID, the name and the own flag come back; parent, depth and amounts keep their defaults.
TCategoryRow CategoryOfRow(const platform::TdxTreeListNode *node)
{
    TCategoryRow row;
    if (!node)
        return row;
    const QStringList data = node->data().toStringList();
    if (data.size() < 3)
        return row;
    row.NodeID = data[0];
    row.Name = data[1];
    row.Own = !data[2].isEmpty();
    return row;
}

// Everything is read before the grid is touched. An empty project list is no error: it gives no
// rows, and the fill then clears the grid.
void TCostAnalysisMan::AnalyseIndexNodes(const TSearchRec &search)
{
    platform::TdxTreeList *grid = CategoryGrid();
    if (!grid)
        return;
    TCategoryQuery query;
    // the projects the user may see of the chosen tree; a list that cannot be read stops here (its message)
    query.ProNos = CostProjectNumbers(ProjectList(search));
    if (search.HasPeriod()) {
        query.Begin = search.BeginDate;
        query.End = search.EndDate;
    }
    query.NodeName = search.MaterialType.trimmed();
    query.Level = search.Level;
    // a read that fails leaves the rows shown before
    const QList<TCategoryRow> rows = ReadCategoryRows(DbOp(), query);
    FillCategoryGrid(grid, rows);
}

} // namespace senvara::settlement
