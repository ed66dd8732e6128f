/*
 * Works on a tree-list grid row by row: numbers, fills and sums columns, checks cells before
 * saving, and groups or merges rows that share a key. Most routines walk the grid from item 0 to
 * count and read or write cells through the nodes. Summing goes another way: TShownNumber turns a
 * cell into the number its format displays, and SumColumn adds these up and keeps the result until
 * the grid's content generation changes. The two duplicate routines both use a hash from key to
 * the first row seen with it. Checks that must stop the user show a message and then call Abort.
 */
#include "toolkit/GridRows.h"

#include "platform/core/MessageBoxes.h"
#include "platform/core/UiGuard.h"
#include "platform/grid/TreeList.h"
#include "util/Variants.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QRegularExpression>
#include <QWidget>
#include <cmath>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::toolkit {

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
    // With a row store no number is written into the cells, so code reading the column's stored
    // values must not count on finding them.
    if (grid->hasRowStore()) {
        grid->setRowNumberColumn(column); // the grid shows the positions, wherever sorting puts the rows
        return;
    }
    for (int i = 0; i < grid->count(); ++i)
        grid->item(i)->setValue(column, i + 1);
}

QString NextRowNumber(TdxTreeList *grid)
{
    if (!grid)
        return {};
    // Padding is a minimum width, not a limit: 7 rows give "008", 999 rows give "1000".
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
    // Only the cell is trimmed, so a value passed with outer spaces never matches.
    for (int i = 0; i < grid->count(); ++i)
        if (grid->rowText(i, column).trimmed() == value)
            return true;
    return false;
}

namespace {

// The fixed number of decimals of a plain number format ("0.000", "#,##0.00"), or -1 for any other format.
int FixedDecimals(const QString &format)
{
    // Group 2 holds the zeros after the point: "#,##0.00" gives 2 and "0" gives 0. "#,###.##" does
    // not match, because its decimals are optional. The pattern also matches an empty string,
    // hence the separate test below.
    static const QRegularExpression plain(QStringLiteral("^[#,]*0*(\\.(0*))?$"));
    const QRegularExpressionMatch m = plain.match(format);
    return m.hasMatch() && !format.isEmpty() ? int(m.capturedLength(2)) : -1;
}

// Column sums kept until the grid's rows change (a footer paints its totals over and over).
struct TSumKey {
    const TdxTreeList *grid;
    int column;
    QString format;
    bool operator==(const TSumKey &o) const { return grid == o.grid && column == o.column && format == o.format; }
};
size_t qHash(const TSumKey &k, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(k.grid), k.column, k.format);
}
struct TKeptSum {
    quint64 generation;
    double sum;
};

} // namespace

TShownNumber::TShownNumber(const QString &format) : m_format(format), m_decimals(FixedDecimals(format))
{
    // Otherwise the scale stays 0, which sends Value through the text for every cell.
    if (m_decimals >= 0 && m_decimals <= 9)
        m_scale = std::pow(10.0, m_decimals);
}

bool TShownNumber::Value(const QVariant &value, double &shown) const
{
    const double v = VarToFloatDef(value);
    if (m_scale > 0) {
        // Rounded as the format rounds. The format decides on the value's first 15 digits, which below 1e12
        // (scaled) hold at least three decimals more than are kept: away from a half by more than that, both
        // round alike; nearer to a half, the text decides.
        const double scaled = v * m_scale;
        // With "0.00", 2.344 scales to 234.4 and is rounded here to 2.34, while 2.345 scales to
        // about 234.5 and is left to the text.
        const double frac = std::fabs(scaled - std::trunc(scaled));
        if (std::fabs(scaled) < 1e12 && std::fabs(frac - 0.5) > 1e-3) {
            shown = std::round(scaled) / m_scale;
            return true;
        }
    }
    // the value as displayed; thousands separators of the format are not part of the number
    QString text = TdxTreeList::formatFloat(m_format, v);
    text.remove(QLatin1Char(','));
    bool ok = false;
    shown = text.trimmed().toDouble(&ok);
    return ok;
}

double SumColumn(TdxTreeList *grid, int column)
{
    if (!grid || !grid->column(column))
        return 0;
    TdxTreeListColumn *c = grid->column(column);
    const QString format = c->isCurrency() ? c->displayFormat() : QStringLiteral("0.000");
    // One cache per thread, so no lock is needed. The format is part of the key, so a changed
    // display format gets its own sum.
    static thread_local QHash<TSumKey, TKeptSum> kept;
    const TSumKey key{grid, column, format};
    if (const auto it = kept.constFind(key); it != kept.cend() && it->generation == grid->contentGeneration())
        return it->sum;
    const TShownNumber number(format);
    double sum = 0;
    for (int i = 0; i < grid->count(); ++i) {
        double shown = 0;
        // A cell whose shown text is no number adds nothing and does not stop the sum.
        if (number.Value(grid->rowValue(i, column), shown))
            sum += shown;
    }
    if (kept.size() > 256) // grids come and go: keep the recent ones
        kept.clear();
    kept.insert(key, {grid->contentGeneration(), sum});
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
    // The selection is the result the user sees: the old one is dropped, and afterwards exactly
    // the blank rows are marked.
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
    // Tested after the loop, so every short code, blank ones included, is already selected when
    // the message appears.
    if (any) {
        HintBox(QStringLiteral("单据明细中被选中的材料不在于材料库，请添加"));
        Abort();
    }
}

bool GroupDuplicateRows(TdxTreeList *grid, int numberColumn, int keyColumn, int extraColumn)
{
    if (!grid || keyColumn == -1)
        return false;
    // The rows are listed before any is moved, since moving changes what item(i) returns.
    QList<TdxTreeListNode *> rows;
    for (int i = 0; i < grid->count(); ++i)
        rows << grid->item(i);
    QHash<QString, TdxTreeListNode *> first;
    bool moved = false;
    for (TdxTreeListNode *n : rows) {
        QString key = n->text(keyColumn).trimmed();
        // The separator keeps pairs apart that would join to the same text, such as "AB" + "C" and
        // "A" + "BC".
        if (extraColumn != -1)
            key += QChar(0x1F) + n->text(extraColumn).trimmed();
        auto it = first.find(key);
        if (it == first.end()) {
            first.insert(key, n);
            continue;
        }
        // The hash entry is not replaced, so later duplicates are all attached relative to the row
        // first seen. Blank keys count as equal here, unlike in MergeDuplicateRows.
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
        // Rows without a key are never merged with each other.
        if (key.isEmpty())
            continue;
        auto it = first.find(key);
        if (it == first.end()) {
            first.insert(key, n);
            continue;
        }
        TdxTreeListNode *f = *it;
        // Sums build up in the first row, so a third duplicate adds to the total of two.
        // Quantities 2 and 3 with amounts 10 and 20 give 5, 30 and the price "6.000".
        const double qty = VarToFloatDef(f->value(quantityColumn)) + VarToFloatDef(n->value(quantityColumn));
        const double amount = VarToFloatDef(f->value(amountColumn)) + VarToFloatDef(n->value(amountColumn));
        f->setValue(quantityColumn, qty);
        f->setValue(amountColumn, amount);
        // A total of zero or less keeps the first row's price, which also avoids dividing by zero.
        if (qty > 0)
            f->setValue(priceColumn, TdxTreeList::formatFloat(QStringLiteral("0.000"), amount / qty));
        merged << n;
    }
    // Deleted only after the loop, so the indexes stay valid while it runs.
    grid->deleteNodes(merged);
    grid->refresh();
    return !merged.isEmpty();
}

void CheckUndoPending(QAction *item)
{
    // The mnemonic mark is removed from a copy of the text; the action itself is unchanged.
    if (item && item->text().remove(QLatin1Char('&')) == RestoreMergedCaption()) {
        HintBox(QStringLiteral("请先点单据明细工具条上 \"还原\" 按钮!"));
        Abort();
    }
}

bool IsMouseOverClass(const QMetaObject &controlClass)
{
    // widgetAt gives null when the mouse is over no widget of this application, and the answer is
    // then false.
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
