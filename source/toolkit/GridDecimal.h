#pragma once
// Decimal places in grids, the one rounding rule of quantities, prices and amounts, and line amounts.
//
// Currency columns keep "stored places" = configured places + 1 (the grid's editor accepts one decimal less
// than stored); every rounding here uses stored places - 1. Roles of currency columns come from their captions:
// "数量" quantity, "单价" unit price, "平均价" average price, "折扣" discount, "金额" amount, "余额" balance;
// "优惠金额" is never the amount of a line.
#include <QString>
#include <functional>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::toolkit {

// Decimal places of one document kind or window: name and twelve counts. The first six are the places used in
// computation, the last six the same six for display.
struct TDecimalRec {
    QString Name;
    int Qty = 3, QtyTotal = 3, Price = 3, PriceTotal = 3, Amount = 3, AmountTotal = 3;
    int Qty1 = 3, QtyTotal1 = 3, Price1 = 3, PriceTotal1 = 3, Amount1 = 3, AmountTotal1 = 3;
};

// Where the grid tools get the places of a name. The decimal-places settings plug in here: showDialog asks the
// provider to show its settings dialog first. Returns false when the user cancelled. Without a provider, every
// name gets 3 places for every count and no dialog is shown.
using TDecimalProvider = std::function<bool(const QString &name, bool showDialog, TDecimalRec &rec)>;
void SetDecimalProvider(TDecimalProvider provider);
bool HasDecimalProvider();
// Fills rec for name through the provider (or the defaults); false when cancelled.
bool LookupDecimalRec(const QString &name, bool showDialog, TDecimalRec &rec);

// The shared rounding: halves go up (toward +infinity): 2.675 -> 2.68, 2.5 -> 3, -2.5 -> -2, -1.005 -> -1.
// A nudge (5e-11; 5e-12 at ten digits) before rounding absorbs binary representation error: 1.005 is stored
// as 1.00499999... and still rounds to 1.01. Digits 0..10: scale, round, scale back by division, so the result
// is the double nearest the decimal result (RoundValue(2, 0.1 + 0.2) == 0.3). Other digits (negative ones
// come from columns without places): twelve decimals, halves up on the value's shortest decimal form, and no
// nudge left in the result (RoundValue(-1, 3980) == 3980).
// Never fails: values too large to scale round to a whole number, or come back unchanged.
double RoundValue(int digits, double value);
// The rounded value as text (up to 15 significant digits).
QString RoundValueToStr(int digits, double value);

// "0." + places zeros; above 30 places 3 zeros; "0.000" for places <= 0.
QString GridDecimalFormat(int places);
// The same without the cap.
QString DecimalDisplayFormat(int places);

// A currency cell rounded to its column's places; 0 for a missing node, a column outside the grid or a column
// that is not a currency column.
double GetRoundedCellValue(platform::TdxTreeListNode *node, int column);
// Rounds the row's quantity, price and discount (visible currency columns) and recomputes its amount
// (quantity x price x discount, discount 1 without a discount column). No amount without quantity and price.
void RecalcRowAmount(platform::TdxTreeListNode *node);
void RecalcAllRowAmounts(platform::TdxTreeList *grid);
// Rounds every currency cell of the row (visible or not) to its column's places; an empty cell stays empty.
void RoundRowValues(platform::TdxTreeListNode *node);
// The document managers' way: places of their document kind, then every row's amount recomputed.
void ApplyDecimalPlaces(platform::TdxTreeList *grid, const TDecimalRec *rec);
// The same for count rows of a grid's row store from record on, where they are kept (no node per row).
void RoundStoreRows(platform::TdxTreeList *grid, qsizetype record, qsizetype count);
// Rows just filled into a grid's store (appended, or written over): rounded as above when the grid tools round the
// grid's rows (ApplyGridDecimalSettings), so the rows of a long list read later are rounded as its first screen was.
void RoundFilledStoreRows(platform::TdxTreeList *grid, qsizetype record, qsizetype count);
// The grid tools' way: places of a window with display formats, then every row rounded; the rows of a long list
// are rounded in its store, and those still coming as they come.
void ApplyGridDecimalSettings(platform::TdxTreeList *grid, const TDecimalRec *rec);

} // namespace senvara::toolkit
