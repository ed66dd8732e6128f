#pragma once
// The category cost analysis ("材料大类成本分析"): money amounts per node of the material category tree
// (tbResIndex), every material counting towards its own node and every node above it.
//
// The amounts come from the two per-material readers, one statement each: the purchase chain (budget, purchase
// plan, contract) from ReadMaterialSums, the stock movements and the batch stock from ReadTermSums. Every stock-in
// kind is valued alike, at its line price: a return to the supplier at QUANTITY*PRICE like the stock-in it undoes;
// what its discount gave up (QUANTITY*PRICE*(1-DISCOUNT)) is shown beside it and does not enter the reconciliation.
// The count difference is overage less shortage, valued at the count line's average price; the stock is the batch
// stock of the projects as it stands (never bounded by the period).
//
// Periods are whole days, half-open: a document counts when its date lies from the begin day's 00:00 up to (not
// including) the day after the end day; without a period every document counts.
//
// The listing: with a level 1..5, the nodes at that depth (top nodes are depth 1); without one, the nodes with no
// node below them that received an amount, and, for a node that has such nodes below it and materials of its own,
// a row "（本级）" with the amounts of those materials alone, so no amount drops out of the list. A category tree that
// loops still ends: a node is met once per walk, and the nodes of a loop that no top node reaches are not listed.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::settlement {

// The amounts of a node, in the order of the grid's columns 预算金额 .. 库存金额.
enum TCategoryAmount : int {
    caBudget,         // 预算金额: budget plan lines
    caPlan,           // 采购计划金额
    caContract,       // 采购合同金额
    caRegistration,   // 期初登记金额: registrations and opening entries
    caStockIn,        // 入库金额: stock-in (KIND 1)
    caIssue,          // 出库金额: issue (KIND 1)
    caReturn,         // 退货金额: returns to the supplier, at their line price
    caReturnDiscount, // 退货折扣金额: what the returns' discounts gave up
    caReturnToStore,  // 返料金额
    caLoss,           // 损耗金额
    caTransferIn,     // 调入金额: transfers in as the ledger books them
    caTransferOut,    // 调出金额
    caCount,          // 盘点盈/亏: overage less shortage
    caStock,          // 库存金额: the batch stock as it stands
    caAmountCount
};
using TCategoryAmounts = std::array<double, caAmountCount>;

// 实际使用金额: issued - returned to the store + lost - count difference.
double ActualUse(const TCategoryAmounts &a);
// 对账值: registration + stock-in - issue - returns + returned to the store - loss + transfers in - transfers out +
// count difference - stock; 0 when every movement is in the stock.
double Reconciliation(const TCategoryAmounts &a);

// A node of the category tree.
struct TCategoryNode {
    QString ID, ParentID, Name;
};

// One listed row.
struct TCategoryRow {
    QString NodeID, ParentID;
    QString Name;     // the node's name (NODENAME)
    bool Own = false; // the node's own materials only (the "（本级）" row of a node with nodes listed below it)
    int Depth = 0;    // 1 for a top node
    TCategoryAmounts Amounts{};
    // The text of the row's 材料类别 cell: the name, with "（本级）" after it on an own row.
    QString Caption() const;
};

struct TCategoryQuery {
    QStringList ProNos; // the projects covered (numbers); none: nothing is read
    QDate Begin, End;   // both valid: the period; otherwise every document
    QString NodeName;   // not blank: only the materials whose own node has exactly this name
    int Level = -1;     // 1..5: the nodes at that depth; otherwise the leaves with the own rows
};

// The category tree (tbResIndex), in its order (SEQ, number). Throws db::EDatabaseError.
QList<TCategoryNode> ReadCategoryTree(db::TIntfDbOp *db);

// The amounts of each material over the query's projects and period, keyed by the material (trimmed, upper-cased):
// one read of each reader. Throws db::EDatabaseError.
QHash<QString, TCategoryAmounts> ReadCategoryMaterialAmounts(db::TIntfDbOp *db, const TCategoryQuery &query);

// Rolls the amounts of each node's own materials (ownAmounts, by node ID) up to every node above it, and lists the
// nodes as the header says for the level (1..5, otherwise leaves with own rows), in the tree's order, each parent
// before its children. Nodes the tree does not hold are left out; a node whose parent the tree does not hold is a
// top node.
QList<TCategoryRow> RollUpCategories(const QList<TCategoryNode> &tree,
                                     const QHash<QString, TCategoryAmounts> &ownAmounts, int level);

// The whole analysis: the tree, the amounts, each material's node (materials the library no longer holds, or
// without a node, are left out), the roll-up. Throws db::EDatabaseError.
QList<TCategoryRow> ReadCategoryRows(db::TIntfDbOp *db, const TCategoryQuery &query);

// ---- the category grid ----

// Its 18 columns: 序号, 材料类别, the amounts in the order of TCategoryAmount, 实际使用金额, 对账值.
enum TCategoryColumn : int {
    ccSeq = 0,
    ccName,
    ccFirstAmount,
    ccActualUse = ccFirstAmount + caAmountCount,
    ccReconciliation,
    ccColumnCount
};

// The column of an amount.
constexpr int AmountColumn(TCategoryAmount amount)
{
    return int(ccFirstAmount) + int(amount);
}

// Adds the columns (read-only, figures "0.000").
void SetUpCategoryGrid(platform::TdxTreeList *grid);
// Clears the grid and shows the rows inside one update, 序号 numbered from 1; each row carries its node
// (CategoryOfRow).
void FillCategoryGrid(platform::TdxTreeList *grid, const QList<TCategoryRow> &rows);
// The node a row of the grid shows: its ID and name, and whether it is an own row (nullopt-like: an empty ID
// for no row).
TCategoryRow CategoryOfRow(const platform::TdxTreeListNode *node);

} // namespace senvara::settlement
