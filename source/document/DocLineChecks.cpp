#include "document/DocLineChecks.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/RowLock.h"
#include "document/DocModuleMan.h"
#include "ledger/LedgerTables.h"
#include "platform/grid/TreeList.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridDecimal.h"

#include <QSet>
#include <functional>

using namespace senvara::platform;

namespace senvara::document {

namespace {

QString Cell(TdxTreeListNode *node, int column)
{
    return column >= 0 ? node->text(column).trimmed() : QString();
}

// Selects the rows the test finds; the refusal with the message when any was found.
TDocResult SelectRows(TdxTreeList *grid, const std::function<bool(TdxTreeListNode *)> &found, const QString &message)
{
    grid->clearSelection();
    TdxTreeListNode *first = nullptr;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        if (!found(node))
            continue;
        node->setSelected(true);
        if (!first)
            first = node;
    }
    if (!first)
        return TDocResult::Ok();
    grid->makeNodeVisible(first);
    return TDocResult::Refuse(message);
}

// A row the user left empty: no material, number or name (the save passes over it).
bool EmptyRow(TdxTreeListNode *node, const TDocLineColumns &c)
{
    return Cell(node, c.ResID).isEmpty() && Cell(node, c.ResNo).isEmpty() && Cell(node, c.Name).isEmpty();
}

// The distinct non-blank cells of a column over the rows with a material.
QStringList Values(TdxTreeList *grid, int column, const TDocLineColumns &c)
{
    QStringList values;
    QSet<QString> seen;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *node = grid->item(i);
        const QString v = Cell(node, column);
        if (v.isEmpty() || EmptyRow(node, c) || seen.contains(v))
            continue;
        seen.insert(v);
        values << v;
    }
    return values;
}

QSet<QString> Upper(const QStringList &values)
{
    QSet<QString> out;
    for (const QString &v : values)
        out.insert(v.trimmed().toUpper());
    return out;
}

} // namespace

TDocResult SelectLineRows(TdxTreeList *grid, const std::function<bool(TdxTreeListNode *)> &found,
                          const QString &message)
{
    return SelectRows(grid, found, message);
}

double RoundQuantity(double quantity, int places)
{
    return toolkit::RoundValue(places, quantity);
}

TDocResult CheckLineCells(TdxTreeList *grid, const TDocLineColumns &c, int places, const TDocLineRules &rules)
{
    if (!grid || !rules.cells)
        return TDocResult::Ok();
    if (grid->count() == 0)
        return TDocResult::Refuse(QStringLiteral("单据明细中没有材料，不予以保存！"));
    const auto quantity = [&](TdxTreeListNode *n) { return RoundQuantity(n->number(c.Qty), places); };
    const QList<QPair<std::function<bool(TdxTreeListNode *)>, QString>> checks = {
        // a row that names no material of the library (whether the one it names exists is the master data's)
        {[&](TdxTreeListNode *n) { return Cell(n, c.ResID).isEmpty(); },
         QStringLiteral("单据明细中被选中的材料不在于材料库，请添加")},
        // a row whose number or name was cleared names its material by the identifier alone
        {[&](TdxTreeListNode *n) {
             return !rules.blankMaterial.isEmpty() &&
                    ((c.ResNo >= 0 && Cell(n, c.ResNo).isEmpty()) || (c.Name >= 0 && Cell(n, c.Name).isEmpty()));
         },
         rules.blankMaterial},
        {[&](TdxTreeListNode *n) { return quantity(n) == 0; }, QStringLiteral("单据明细中不允许存在数量为0的材料！")},
        {[&](TdxTreeListNode *n) { return quantity(n) < 0; }, QStringLiteral("单据明细中不允许存在数量为负数的材料！")},
        {[&](TdxTreeListNode *n) { return c.LibNo >= 0 && Cell(n, c.LibNo).isEmpty(); }, rules.blankDepot},
        {[&](TdxTreeListNode *n) { return rules.batchRequired && c.BatchNo >= 0 && Cell(n, c.BatchNo).isEmpty(); },
         QStringLiteral("单据明细中批次编号不能为空！")},
    };
    for (const auto &[found, message] : checks) {
        const TDocResult r = SelectRows(grid, found, message);
        if (!r.IsDone())
            return r;
    }
    return TDocResult::Ok();
}

QList<TdxTreeListNode *> TrailingUnfilledLines(TdxTreeList *grid, const TDocLineColumns &c)
{
    QList<TdxTreeListNode *> unfilled;
    for (int i = grid ? grid->count() - 1 : -1; i >= 0; --i) {
        TdxTreeListNode *node = grid->item(i);
        // nothing typed: a line with only a price or a remark is one the clerk began, and the checks say what it
        // lacks
        bool empty = true;
        for (int column : {c.Qty, c.Price, c.TenderQty, c.TenderPrice})
            empty = empty && (column < 0 || node->number(column) == 0);
        for (int column : {c.LineID, c.ResID, c.ResNo, c.Name, c.Spec, c.Unit, c.Brand, c.Remark, c.Location})
            empty = empty && Cell(node, column).isEmpty();
        if (!empty)
            break;
        unfilled.prepend(node);
    }
    return unfilled;
}

TDocResult CheckLineMasterData(db::TIntfDbOp &db, TdxTreeList *grid, const TDocLineColumns &c,
                               const TDocLineRules &rules, const std::function<void()> &missingMaterials)
{
    if (!grid || grid->count() == 0)
        return TDocResult::Ok();
    // inside the save's transaction the rows found stay until it ends: another client's deletion waits for it
    const QString lock = db::RowLockClause(db, db::TRowLock::KeyShare);
    // the stored keys among the lines' values of a column (sorted: clients lock rows in one order)
    const auto found = [&](const QString &head, int column, const QString &field, const QString &order = {}) {
        QStringList values = Values(grid, column, c);
        values.sort();
        return Upper(toolkit::QueryIds(&db, head, values, QStringLiteral(")") + order + lock, {}, field));
    };
    if (rules.materials && c.ResID >= 0) {
        const QSet<QString> known =
            found(QStringLiteral("SELECT ID FROM TBRESOURCE WHERE ID IN ("), c.ResID, QStringLiteral("ID"));
        const TDocResult r = SelectRows(
            grid, [&](TdxTreeListNode *n) { return !EmptyRow(n, c) && !known.contains(Cell(n, c.ResID).toUpper()); },
            QStringLiteral("选中的材料，材料库不存在，请删除重新选择！"));
        if (!r.IsDone()) {
            if (missingMaterials)
                missingMaterials();
            return r;
        }
    }
    // a line that gives a value the master data does not know (key: what the known set holds for the line)
    const auto unknown = [&](TdxTreeListNode *n, int column, const QSet<QString> &known, const QString &key) {
        return !EmptyRow(n, c) && !Cell(n, column).isEmpty() && !known.contains(key.toUpper());
    };
    if (rules.depots && c.LibNo >= 0) {
        const QSet<QString> known =
            found(QStringLiteral("SELECT LIBNO FROM TBLIBINFO WHERE LIBNO IN ("), c.LibNo, QStringLiteral("LIBNO"));
        const TDocResult r = SelectRows(
            grid, [&](TdxTreeListNode *n) { return unknown(n, c.LibNo, known, Cell(n, c.LibNo)); },
            QStringLiteral("选中的材料，仓库编号不存在，请重新选择仓库！"));
        if (!r.IsDone())
            return r;
    }
    if (rules.batches && c.BatchNo >= 0 && c.ResID >= 0) {
        // a batch is the material's batch of that number (in any depot); the default batch takes what no batch
        // covers and is made by the posting when the depot has none yet
        const QSet<QString> known =
            found(QStringLiteral("SELECT BATCHNO || '|' || RESID AS BATCHKEY FROM "
                                 "TBBATCHSTOCK WHERE BATCHNO IN ("),
                  c.BatchNo, QStringLiteral("BATCHKEY"), QStringLiteral(" ORDER BY BATCHNO, RESID, LIBNO, PRONO"));
        const TDocResult r = SelectRows(
            grid,
            [&](TdxTreeListNode *n) {
                const QString batch = Cell(n, c.BatchNo);
                return batch != ledger::DefaultBatchNo() &&
                       unknown(n, c.BatchNo, known, batch + QLatin1Char('|') + Cell(n, c.ResID));
            },
            QStringLiteral("选中的材料，批次编号不存在，请重新选择批次！"));
        if (!r.IsDone())
            return r;
    }
    return TDocResult::Ok();
}

} // namespace senvara::document
