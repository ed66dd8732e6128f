#include "toolkit/GridRows.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "util/Variants.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QWidget>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::toolkit {

void AddBatchPrintColumn(TdxTreeList *) {}
void EmptyFormHook(QWidget *) {}

void NumberRows(int column, TdxTreeList *grid)
{
    if (!grid || column == -1)
        return;
    NumberRowsByIndex(grid, column);
    grid->refresh();
}

void NumberRowsByIndex(TdxTreeList *grid, int column)
{
    if (!grid || !grid->column(column))
        return;
    for (int i = 0; i < grid->count(); ++i)
        grid->item(i)->setValue(column, i + 1);
}

QString NextRowNumber(TdxTreeList *grid)
{
    if (!grid)
        return {};
    return QStringLiteral("%1").arg(grid->count() + 1, 3, 10, QLatin1Char('0'));
}

void FillColumn(TdxTreeList *grid, int column, const QString &text)
{
    if (!grid || !grid->column(column))
        return;
    for (int i = 0; i < grid->count(); ++i)
        grid->item(i)->setValue(column, text);
}

bool ColumnContainsValue(TdxTreeList *grid, int column, const QString &value)
{
    if (!grid || !grid->column(column))
        return false;
    for (int i = 0; i < grid->count(); ++i)
        if (grid->item(i)->text(column).trimmed() == value)
            return true;
    return false;
}

double SumColumn(TdxTreeList *grid, int column)
{
    if (!grid || !grid->column(column))
        return 0;
    TdxTreeListColumn *c = grid->column(column);
    const QString format = c->isCurrency() ? c->displayFormat() : QStringLiteral("0.000");
    double sum = 0;
    for (int i = 0; i < grid->count(); ++i) {
        const double v = VarToFloatDef(grid->item(i)->value(column));
        // the value as displayed; thousands separators of the format are not part of the number
        QString shown = TdxTreeList::formatFloat(format, v);
        shown.remove(QLatin1Char(','));
        bool ok = false;
        const double back = shown.trimmed().toDouble(&ok);
        if (ok)
            sum += back;
    }
    return sum;
}

QString SumColumnText(TdxTreeList *grid, int column)
{
    return TdxTreeList::formatFloat(QStringLiteral("#,###.##"), SumColumn(grid, column));
}

QString GetFocusedRowText(TdxTreeList *grid)
{
    if (!grid || !grid->focusedNode())
        return {};
    TdxTreeListNode *node = grid->focusedNode();
    QStringList parts;
    for (int i = 0; i < grid->columnCount(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        if (!c->isVisible() || c->caption().trimmed().isEmpty())
            continue;
        parts << c->caption().trimmed() + QLatin1Char('=') + node->text(i);
    }
    return parts.join(QLatin1Char('\\'));
}

bool CheckColumnFilled(TdxTreeList *grid, int column)
{
    if (!grid)
        return true;
    grid->clearSelection();
    bool any = false;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *n = grid->item(i);
        if (n->text(column).trimmed().isEmpty()) {
            n->setSelected(true);
            any = true;
        }
    }
    return !any;
}

void CheckMaterialCodes(TdxTreeList *grid, int column)
{
    if (!grid)
        return;
    grid->setShowSelectionAlways(true);
    grid->clearSelection();
    bool any = false;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *n = grid->item(i);
        if (n->text(column).trimmed().size() < 10) {
            grid->makeNodeVisible(n);
            n->setSelected(true);
            any = true;
        }
    }
    if (any) {
        HintBox(QStringLiteral("单据明细中被选中的材料不在于材料库，请添加"));
        Abort();
    }
}

bool GroupDuplicateRows(TdxTreeList *grid, int numberColumn, int keyColumn, int extraColumn)
{
    if (!grid || keyColumn == -1)
        return false;
    QList<TdxTreeListNode *> rows;
    for (int i = 0; i < grid->count(); ++i)
        rows << grid->item(i);
    QHash<QString, TdxTreeListNode *> first;
    bool moved = false;
    for (TdxTreeListNode *n : rows) {
        QString key = n->text(keyColumn).trimmed();
        if (extraColumn != -1)
            key += QChar(0x1F) + n->text(extraColumn).trimmed();
        auto it = first.find(key);
        if (it == first.end()) {
            first.insert(key, n);
            continue;
        }
        n->moveTo(*it, TdxNodeAttachMode::Insert);
        (*it)->setSelected(true);
        moved = true;
    }
    NumberRows(numberColumn, grid);
    return moved;
}

bool MergeDuplicateRows(TdxTreeList *grid, int keyColumn, int quantityColumn, int amountColumn, int priceColumn)
{
    if (!grid)
        return false;
    QHash<QString, TdxTreeListNode *> first;
    QList<TdxTreeListNode *> merged;
    for (int i = 0; i < grid->count(); ++i) {
        TdxTreeListNode *n = grid->item(i);
        const QString key = n->text(keyColumn).trimmed();
        if (key.isEmpty())
            continue;
        auto it = first.find(key);
        if (it == first.end()) {
            first.insert(key, n);
            continue;
        }
        TdxTreeListNode *f = *it;
        const double qty = VarToFloatDef(f->value(quantityColumn)) + VarToFloatDef(n->value(quantityColumn));
        const double amount = VarToFloatDef(f->value(amountColumn)) + VarToFloatDef(n->value(amountColumn));
        f->setValue(quantityColumn, qty);
        f->setValue(amountColumn, amount);
        if (qty > 0)
            f->setValue(priceColumn, TdxTreeList::formatFloat(QStringLiteral("0.000"), amount / qty));
        merged << n;
    }
    grid->deleteNodes(merged);
    grid->refresh();
    return !merged.isEmpty();
}

void CheckUndoPending(QAction *item)
{
    if (item && item->text().remove(QLatin1Char('&')) == RestoreMergedCaption()) {
        HintBox(QStringLiteral("请先点单据明细工具条上 \"还原\" 按钮!"));
        Abort();
    }
}

bool IsMouseOverClass(const QMetaObject &controlClass)
{
    for (QWidget *w = QApplication::widgetAt(QCursor::pos()); w; w = w->parentWidget())
        if (w->metaObject()->inherits(&controlClass))
            return true;
    return false;
}

bool IsAncestorNode(TdxTreeListNode *ancestor, TdxTreeListNode *node)
{
    return ancestor && node && node->hasAsParent(ancestor);
}

} // namespace senvara::toolkit
