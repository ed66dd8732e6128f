#include "stock/transfer/StockLineChecks.h"

#include "platform/core/MessageBoxes.h"
#include "platform/grid/TreeList.h"
#include "toolkit/GridRows.h"

#include <functional>

using namespace senvara::platform;
using namespace senvara::toolkit;

namespace senvara::transfer {

namespace {

// Selects the rows the test marks; shows the message and answers false when any was marked.
bool RejectRows(TdxTreeList *grid, const std::function<bool(TdxTreeListNode *)> &bad, const QString &message)
{
    grid->clearSelection();
    bool any = false;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *n = grid->item(i);
        if (bad(n)) {
            n->setSelected(true);
            any = true;
        }
    }
    if (any)
        HintBox(message);
    return !any;
}

double Quantity(TdxTreeListNode *n, int column)
{
    bool ok = false;
    const double q = n->text(column).trimmed().toDouble(&ok);
    return ok ? q : 0;
}

} // namespace

bool CheckStockLines(TdxTreeList *grid, const document::TDocLineColumns &c)
{
    if (!grid || grid->count() == 0) {
        HintBox(QStringLiteral("单据明细中没有材料，不予以保存！"));
        return false;
    }
    CheckMaterialCodes(grid, c.ResID);
    if (!RejectRows(
            grid,
            [&](TdxTreeListNode *n) {
                return n->text(c.ResNo).trimmed().isEmpty() || n->text(c.Name).trimmed().isEmpty();
            },
            QStringLiteral("单据明细中材料编号、材料名称不能为空！")))
        return false;
    if (!RejectRows(
            grid, [&](TdxTreeListNode *n) { return qAbs(Quantity(n, c.Qty)) < 0.000005; },
            QStringLiteral("单据明细中不允许存在数量为0的材料！")))
        return false;
    if (!RejectRows(
            grid, [&](TdxTreeListNode *n) { return Quantity(n, c.Qty) < 0; },
            QStringLiteral("单据明细中不允许存在数量为负数的材料！")))
        return false;
    if (!CheckColumnFilled(grid, c.LibNo)) {
        HintBox(QStringLiteral("单据明细中仓库编号不能为空！"));
        return false;
    }
    return true;
}

bool CheckBatchesFilled(TdxTreeList *grid, const document::TDocLineColumns &c)
{
    if (c.BatchNo >= 0 && !CheckColumnFilled(grid, c.BatchNo)) {
        HintBox(QStringLiteral("单据明细中批次编号不能为空！"));
        return false;
    }
    return true;
}

} // namespace senvara::transfer
