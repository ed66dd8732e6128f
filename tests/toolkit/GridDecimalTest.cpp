// The one rounding rule, display formats and decimal places applied to grids.
#include "toolkit/GridDecimal.h"

#include "platform/grid/TreeList.h"

#include <gtest/gtest.h>

using namespace senvara::platform;
using namespace senvara::toolkit;

TEST(RoundValue, HalvesGoUpAndBinaryNoiseDoesNotDecide)
{
    struct Case {
        int digits;
        double value;
        double expected;
    } cases[] = {
        {2, 1.005, 1.01}, // stored as 1.00499999999999989...
        {2, -1.005, -1},  // halves go toward +infinity, also for negatives
        {2, 2.675, 2.68},
        {0, 2.5, 3},
        {0, -2.5, -2},
        {0, 0.5, 1},
        {0, -0.5, 0},
        {0, 0, 0},
        {2, 1.015, 1.02},
        {2, -2.675, -2.67},
        {1, 0.05, 0.1},
        {3, 1.0004999, 1},
        {2, 0.1 + 0.2, 0.3}, // results are the doubles nearest the decimal values
        {2, 1234567.125, 1234567.13},
        {4, 3.14159265, 3.1416},
        {10, 0.12345678905, 0.1234567891},
        {10, -12345.6789012345, -12345.6789012345},
        {10, 0.1234567891, 0.1234567891}, // a value already at ten decimals stays put
        {2, 1e17, 1e17},                  // too large to scale: a whole number
        {0, 9.5e18, 9.5e18},              // too large for any scaling: unchanged
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundValue(c.digits, c.value), c.expected) << c.digits << " " << c.value;
    // outside 0..10 digits (a column without places rounds with -1): twelve decimals and no nudge left in the
    // value, so a reference price of 3980 shows and exports as 3980
    const Case others[] = {
        {-1, 3980, 3980},
        {11, 1.5, 1.5},
        {-1, 2.0000000000004, 2},
        {-1, 2.0000000000005, 2.000000000001}, // halves up at the twelfth decimal
        {11, 0.1 + 0.2, 0.3},
        {-3, 107534.25, 107534.25},
        {11, 0, 0},
    };
    for (const Case &c : others) {
        EXPECT_EQ(RoundValue(c.digits, c.value), c.expected) << c.digits << " " << c.value;
        EXPECT_EQ(RoundValueToStr(c.digits, c.value), QString::number(c.expected, 'g', 15));
    }
    EXPECT_EQ(RoundValueToStr(2, 1.005), "1.01");
    EXPECT_EQ(RoundValueToStr(3, -0.0004), "0");
}

TEST(RoundValue, Formats)
{
    EXPECT_EQ(GridDecimalFormat(0), "0.000");
    EXPECT_EQ(GridDecimalFormat(-2), "0.000");
    EXPECT_EQ(GridDecimalFormat(31), "0.000");
    EXPECT_EQ(GridDecimalFormat(2), "0.00");
    EXPECT_EQ(DecimalDisplayFormat(0), "0.000");
    EXPECT_EQ(DecimalDisplayFormat(4), "0.0000");
    EXPECT_EQ(DecimalDisplayFormat(31).size(), 33);
}

namespace {

// A line grid: 数量, 单价, [折扣], 金额, 优惠金额 (currency columns), stored places 3 (two decimals).
struct Lines {
    TdxTreeList grid;
    int qty, price, discount = -1, amount, rebate;
    explicit Lines(bool withDiscount)
    {
        grid.addColumn("材料名称");
        qty = grid.addColumn("数量", TdxColumnKind::Currency)->index();
        price = grid.addColumn("单价", TdxColumnKind::Currency)->index();
        if (withDiscount)
            discount = grid.addColumn("折扣", TdxColumnKind::Currency)->index();
        amount = grid.addColumn("金额", TdxColumnKind::Currency)->index();
        rebate = grid.addColumn("优惠金额", TdxColumnKind::Currency)->index();
        for (int i = 0; i < grid.columnCount(); ++i)
            grid.column(i)->setDecimalPlaces(3);
    }
    TdxTreeListNode *line(double q, double p, double d = 1)
    {
        TdxTreeListNode *n = grid.add();
        n->setValue(qty, q);
        n->setValue(price, p);
        if (discount >= 0)
            n->setValue(discount, d);
        n->setValue(rebate, 1.234);
        return n;
    }
};

} // namespace

TEST(RowAmounts, QuantityTimesPriceTimesDiscount)
{
    Lines plain(false);
    TdxTreeListNode *a = plain.line(3, 2.5);
    RecalcRowAmount(a);
    EXPECT_EQ(a->value(plain.amount).toDouble(), 7.5);
    EXPECT_EQ(a->number(plain.rebate), 1.234); // never the amount column, never touched here

    Lines disc(true);
    TdxTreeListNode *b = disc.line(3, 2.5, 0.9);
    RecalcRowAmount(b);
    EXPECT_EQ(b->value(disc.amount).toDouble(), 6.75);
    TdxTreeListNode *c = disc.line(1.005, 3.333, 1); // inputs rounded to two decimals first: 1.01 x 3.33
    RecalcRowAmount(c);
    EXPECT_EQ(c->number(disc.qty), 1.01);
    EXPECT_EQ(c->number(disc.amount), 3.36); // 3.3633 -> 3.36

    // a hidden price column: no amount
    Lines hidden(false);
    hidden.grid.column(hidden.price)->setVisible(false);
    TdxTreeListNode *d = hidden.line(3, 2.5);
    RecalcAllRowAmounts(&hidden.grid);
    EXPECT_FALSE(d->value(hidden.amount).isValid());

    EXPECT_EQ(GetRoundedCellValue(c, disc.rebate), 1.23);
    EXPECT_EQ(GetRoundedCellValue(c, 0), 0); // not a currency column
    EXPECT_EQ(GetRoundedCellValue(nullptr, 1), 0);
    EXPECT_EQ(GetRoundedCellValue(c, 99), 0);
}

TEST(RowAmounts, ApplyingPlaces)
{
    TDecimalRec rec;
    rec.Name = "W";
    rec.Qty = 2;
    rec.Price = 4;
    rec.Amount = 1;
    Lines lines(false);
    auto *balance = lines.grid.addColumn("余额", TdxColumnKind::Currency);
    auto *other = lines.grid.addColumn("备注值", TdxColumnKind::Currency);
    other->setDecimalPlaces(5);
    TdxTreeListNode *n = lines.line(1.23456, 2.345678);
    n->setValue(lines.amount, 9.87654);
    ApplyGridDecimalSettings(&lines.grid, &rec);
    EXPECT_EQ(lines.grid.column(lines.qty)->decimalPlaces(), 3);
    EXPECT_EQ(lines.grid.column(lines.qty)->displayFormat(), "0.00");
    EXPECT_EQ(lines.grid.column(lines.price)->decimalPlaces(), 5);
    EXPECT_EQ(balance->decimalPlaces(), 2);
    EXPECT_EQ(balance->displayFormat(), "0.0");
    EXPECT_EQ(n->number(lines.qty), 1.23);
    EXPECT_EQ(n->number(lines.price), 2.3457);
    EXPECT_EQ(n->number(lines.amount), 9.9); // rounded, not recomputed
    EXPECT_EQ(other->decimalPlaces(), 6);
    ApplyGridDecimalSettings(&lines.grid, &rec);
    EXPECT_EQ(other->decimalPlaces(), 7); // unmatched columns rise by one per application

    // the document managers' way: empty display formats, amounts recomputed
    ApplyDecimalPlaces(&lines.grid, &rec);
    EXPECT_EQ(lines.grid.column(lines.qty)->displayFormat(), "");
    EXPECT_EQ(n->number(lines.amount), 2.9); // 1.23 x 2.3457 = 2.885... -> one decimal
    // out-of-range places become 3
    rec.Qty = 30;
    ApplyDecimalPlaces(&lines.grid, &rec);
    EXPECT_EQ(lines.grid.column(lines.qty)->decimalPlaces(), 3);
    ApplyDecimalPlaces(nullptr, &rec);
    ApplyGridDecimalSettings(&lines.grid, nullptr);
}

TEST(RowAmounts, ProviderOrDefaults)
{
    TDecimalRec rec;
    ASSERT_FALSE(HasDecimalProvider());
    EXPECT_TRUE(LookupDecimalRec("TX", false, rec));
    EXPECT_EQ(rec.Name, "TX");
    EXPECT_EQ(rec.Qty, 3);
    EXPECT_EQ(rec.AmountTotal1, 3);
    SetDecimalProvider([](const QString &name, bool dialog, TDecimalRec &r) {
        r.Name = name;
        r.Qty = dialog ? 1 : 2;
        return !dialog;
    });
    EXPECT_TRUE(LookupDecimalRec("TX", false, rec));
    EXPECT_EQ(rec.Qty, 2);
    EXPECT_FALSE(LookupDecimalRec("TX", true, rec));
    SetDecimalProvider(nullptr);
}
