#include "toolkit/GridDecimal.h"

#include "platform/grid/RowStore.h"
#include "platform/grid/TreeList.h"
#include "util/Variants.h"

#include <algorithm>
#include <cmath>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::toolkit {

namespace {

TDecimalProvider &provider()
{
    static TDecimalProvider p;
    return p;
}

// Set on a grid whose rows the grid tools round: the rows its store is filled with later are rounded too.
constexpr char kRoundsStoreRows[] = "roundsStoreRows";

// Stored places raised by one; out of range (above 30 or negative) they become 3.
int raisedPlaces(int places)
{
    const int p = places + 1;
    return (p > 30 || p < 0) ? 3 : p;
}

double cellNumber(TdxTreeListNode *node, int column)
{
    return VarToFloatDef(node->value(column));
}

} // namespace

void SetDecimalProvider(TDecimalProvider p)
{
    provider() = std::move(p);
}
bool HasDecimalProvider()
{
    return bool(provider());
}

bool LookupDecimalRec(const QString &name, bool showDialog, TDecimalRec &rec)
{
    if (provider())
        return provider()(name, showDialog, rec);
    rec = TDecimalRec{};
    rec.Name = name;
    return true;
}

double RoundValue(int digits, double value)
{
    if (std::isnan(value) || std::isinf(value))
        return value;
    const double original = value;
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    if (digits >= 0 && digits <= 10) {
        // The nudge stays far below half a unit of the last kept digit (at ten digits 5e-11 would be exactly
        // half a unit and would move every value with an odd last digit).
        if (value != 0)
            value += digits <= 9 ? 5e-11 : 5e-12;
        const double scale = powers[digits];
        const double scaled = value * scale;
        constexpr double int64Limit = 9.2e18;
        if (std::fabs(scaled) < int64Limit) {
            // Halves go up. After the nudge an exact half is left only where the nudge was below the value's
            // precision (large values); those go up as well, so the rule is the same at every magnitude.
            const double whole = std::floor(scaled);
            return (scaled - whole >= 0.5 ? whole + 1 : whole) / scale;
        }
        const double whole = std::nearbyint(value);
        return std::fabs(whole) < int64Limit ? whole : original;
    }
    // Other digit counts (a column without places gives -1): twelve decimals through text. The nudge is not
    // used here: at twelve decimals it is fifty units of the last digit and would stay in the value (3980 became
    // 3980.00000000005). The text rounds halves up on the value's shortest decimal form, which the nudge is
    // for elsewhere.
    return TdxTreeList::formatFloat(QStringLiteral("0.000000000000"), original).toDouble();
}

QString RoundValueToStr(int digits, double value)
{
    return QString::number(RoundValue(digits, value), 'g', 15);
}

QString GridDecimalFormat(int places)
{
    if (places <= 0 || places > 30)
        return QStringLiteral("0.000");
    return QStringLiteral("0.") + QString(places, QLatin1Char('0'));
}

QString DecimalDisplayFormat(int places)
{
    if (places <= 0)
        return QStringLiteral("0.000");
    return QStringLiteral("0.") + QString(places, QLatin1Char('0'));
}

double GetRoundedCellValue(TdxTreeListNode *node, int column)
{
    if (!node)
        return 0;
    TdxTreeListColumn *col = node->grid()->column(column);
    if (!col || !col->isCurrency())
        return 0;
    return RoundValue(col->decimalPlaces() - 1, cellNumber(node, column));
}

void RecalcRowAmount(TdxTreeListNode *node)
{
    if (!node)
        return;
    TdxTreeList *grid = node->grid();
    bool haveQty = false, havePrice = false;
    double qty = 0, price = 0, discount = 1;
    TdxTreeListColumn *amountCol = nullptr;
    auto roundCell = [node](TdxTreeListColumn *c) {
        const double v = RoundValue(c->decimalPlaces() - 1, cellNumber(node, c->index()));
        node->setValue(c->index(), v);
        return v;
    };
    for (int i = 0; i < grid->columnCount(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        if (!c->isCurrency() || !c->isVisible())
            continue;
        const QString cap = c->caption();
        if (cap.contains(QStringLiteral("数量"))) {
            qty = roundCell(c);
            haveQty = true;
        } else if (cap.contains(QStringLiteral("单价"))) {
            price = roundCell(c);
            havePrice = true;
        } else if (cap.contains(QStringLiteral("折扣"))) {
            discount = roundCell(c);
        } else if (cap.contains(QStringLiteral("金额")) && cap != QStringLiteral("优惠金额")) {
            amountCol = c;
        }
    }
    if (amountCol && haveQty && havePrice)
        node->setValue(amountCol->index(), RoundValue(amountCol->decimalPlaces() - 1, qty * price * discount));
}

void RecalcAllRowAmounts(TdxTreeList *grid)
{
    if (!grid)
        return;
    for (int i = 0; i < grid->count(); ++i)
        RecalcRowAmount(grid->item(i));
}

void RoundRowValues(TdxTreeListNode *node)
{
    if (!node)
        return;
    TdxTreeList *grid = node->grid();
    for (int i = 0; i < grid->columnCount(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        // a blank cell (a sum with nothing behind it) stays blank
        if (!c->isCurrency() || node->text(i).trimmed().isEmpty())
            continue;
        node->setValue(i, RoundValue(c->decimalPlaces() - 1, cellNumber(node, i)));
    }
}

namespace {

// Sets the places of every currency column whose caption names a quantity, a price or an amount (the grid
// tools also know average prices and balances), with its display format, then keeps one place more stored.
void SetCurrencyPlaces(TdxTreeList *grid, const TDecimalRec &rec, bool gridTools)
{
    for (int i = 0; i < grid->columnCount(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        if (!c->isCurrency())
            continue;
        const QString cap = c->caption();
        int places = 0;
        if (cap.contains(QStringLiteral("数量")))
            places = rec.Qty;
        else if (cap.contains(QStringLiteral("单价")) || (gridTools && cap.contains(QStringLiteral("平均价"))))
            places = rec.Price;
        else if (cap.contains(QStringLiteral("金额")) || (gridTools && cap.contains(QStringLiteral("余额"))))
            places = rec.Amount;
        else
            continue;
        c->setDecimalPlaces(places);
        c->setDisplayFormat(gridTools ? GridDecimalFormat(places) : QString());
    }
    for (int i = 0; i < grid->columnCount(); ++i) {
        TdxTreeListColumn *c = grid->column(i);
        if (c->isCurrency())
            c->setDecimalPlaces(raisedPlaces(c->decimalPlaces()));
    }
}

} // namespace

void ApplyDecimalPlaces(TdxTreeList *grid, const TDecimalRec *rec)
{
    if (!grid || !rec)
        return;
    SetCurrencyPlaces(grid, *rec, false);
    RecalcAllRowAmounts(grid);
}

void RoundStoreRows(TdxTreeList *grid, qsizetype record, qsizetype count)
{
    TdxRowStore *store = grid ? grid->rowStore() : nullptr;
    if (!store)
        return;
    const qsizetype end = std::min(record + count, store->rowCount());
    for (int i = 0; i < std::min(grid->columnCount(), store->columnCount()); ++i) {
        const TdxTreeListColumn *c = grid->column(i);
        if (!c->isCurrency())
            continue;
        const int places = c->decimalPlaces() - 1;
        for (qsizetype r = record; r < end; ++r) {
            QStringView text;
            if (!store->hasValue(r, i) || (store->textView(r, i, text) && text.trimmed().isEmpty()))
                continue; // a blank cell stays blank
            double value = 0;
            if (!store->number(r, i, value))
                value = 0; // a text that is no number, as a node's cell reads it
            store->setNumber(r, i, RoundValue(places, value));
        }
    }
}

void RoundFilledStoreRows(TdxTreeList *grid, qsizetype record, qsizetype count)
{
    if (grid && grid->property(kRoundsStoreRows).toBool())
        RoundStoreRows(grid, record, count);
}

void ApplyGridDecimalSettings(TdxTreeList *grid, const TDecimalRec *rec)
{
    if (!grid || !rec)
        return;
    SetCurrencyPlaces(grid, *rec, true);
    // the rows of a long list still coming are rounded as they come (RoundFilledStoreRows), the first screen's as
    // they are
    grid->setProperty(kRoundsStoreRows, true);
    if (TdxRowStore *store = grid->rowStore()) {
        // where they are kept: no node per row
        RoundStoreRows(grid, 0, store->rowCount());
        grid->rowsRewritten();
        return;
    }
    for (int i = 0; i < grid->count(); ++i)
        RoundRowValues(grid->item(i));
}

} // namespace senvara::toolkit
