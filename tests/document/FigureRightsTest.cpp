// The figures of document kinds a window shows, withheld by the kinds' rights: a column of one kind's figure, a
// column of several kinds' (withheld while any of their rights is held), a column the grid gets after the binding,
// and a column that comes back when the rights no longer withhold it (and only one the binding had withheld).
#include "document/FigureRights.h"

#include "basedata/organisation/RightsControl.h"
#include "platform/grid/TreeList.h"

#include <gtest/gtest.h>

namespace {

using senvara::document::TDocModule;
using senvara::document::TFigure;
using senvara::document::TWithheldFigures;
using senvara::platform::TdxTreeList;

// A grid of four figure columns: the stock-in's price, the contract's amount, their difference, and a quantity the
// rights never touch.
struct FigureGrid {
    TdxTreeList grid;
    FigureGrid()
    {
        for (const char *caption : {"入库单价", "合同金额", "金额差价", "数量"})
            grid.addColumn(QString::fromUtf8(caption));
    }
    bool Shown(int column) const { return grid.column(column)->isVisible() && !grid.column(column)->isWithheld(); }
};

TEST(FigureRights, EachColumnIsWithheldWhileAnyOfItsKindsRightsIsHeld)
{
    const struct {
        const char *rights;
        bool price, amount, difference;
    } cases[] = {
        {"251;252;", true, true, true},    {"259;", false, true, true}, // the stock-in's price: neither amount
        {"2591;", true, true, false}, // the stock-in's amount: the difference made of it
        {"249;", true, false, false}, // the contract's amount, and the difference made of it
        {"259;249;", false, false, false}, {"1259;2590;", true, true, true}, // a right is held as a whole
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rights);
        FigureGrid g;
        TWithheldFigures figures;
        figures.AddColumn(&g.grid, 0, TFigure::Price, {TDocModule::StockIn});
        figures.AddColumn(&g.grid, 1, TFigure::Amount, {TDocModule::PurchaseContract});
        figures.AddColumn(&g.grid, 2, TFigure::Amount, {TDocModule::PurchaseContract, TDocModule::StockIn});
        figures.Apply(QString::fromLatin1(c.rights));
        EXPECT_EQ(g.Shown(0), c.price);
        EXPECT_EQ(g.Shown(1), c.amount);
        EXPECT_EQ(g.Shown(2), c.difference);
        EXPECT_TRUE(g.Shown(3));
        EXPECT_EQ(figures.Withheld(&g.grid, 0), !c.price);
    }
}

// The budget's tender quantity is shown by its right: withheld from whoever lacks it, the hiding rights aside.
TEST(FigureRights, TheTenderQuantityIsShownOnlyToTheHoldersOfItsRight)
{
    const struct {
        const char *rights;
        bool shown;
    } cases[] = {
        {"217-1;", true}, {"218;219;217-1;", true}, {"218;219;", false}, {"217-10;2217-1;", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rights);
        FigureGrid g;
        TWithheldFigures figures;
        figures.AddColumn(&g.grid, 3, TFigure::TenderQuantity, {TDocModule::BudgetPlan});
        figures.Apply(QString::fromLatin1(c.rights));
        EXPECT_EQ(g.Shown(3), c.shown);
    }
}

TEST(FigureRights, AColumnComesBackOnlyWhereTheBindingWithheldIt)
{
    FigureGrid g;
    g.grid.column(3)->setVisible(false); // hidden by the window itself
    TWithheldFigures figures;
    figures.AddColumn(&g.grid, 0, TFigure::Price, {TDocModule::StockIn});
    figures.AddColumn(&g.grid, 3, TFigure::Price, {TDocModule::Issue});
    figures.Apply(QStringLiteral("259;278;"));
    EXPECT_FALSE(g.Shown(0));
    EXPECT_TRUE(g.grid.column(0)->isWithheld());
    // a user without those rights: the price is back, the column the window hid stays hidden
    figures.Apply(QStringLiteral("251;"));
    EXPECT_TRUE(g.Shown(0));
    EXPECT_FALSE(g.grid.column(3)->isVisible());
    // bound again (a window that rebinds its grid for each search) and withheld again
    figures.Forget(&g.grid);
    figures.AddColumn(&g.grid, 0, TFigure::Price, {TDocModule::StockIn});
    figures.Apply(QStringLiteral("259;"));
    EXPECT_FALSE(g.Shown(0));
    figures.Forget(&g.grid);
    figures.AddColumn(&g.grid, 0, TFigure::Price, {TDocModule::Issue});
    figures.Apply(QStringLiteral("259;"));
    EXPECT_TRUE(g.Shown(0));
    // withheld, then the binding dropped and none made in its place (a window switched to a kind whose figures no
    // right hides): the column is back
    figures.Apply(QStringLiteral("278;"));
    EXPECT_FALSE(g.Shown(0));
    figures.Forget(&g.grid);
    figures.Apply(QStringLiteral("278;"));
    EXPECT_TRUE(g.Shown(0));
    EXPECT_FALSE(g.grid.column(3)->isVisible());
}

TEST(FigureRights, AColumnTheGridGetsAfterTheBindingIsWithheldOnceItIsThere)
{
    TdxTreeList grid;
    TWithheldFigures figures;
    figures.AddColumn(&grid, 1, TFigure::Amount, {TDocModule::BudgetPlan});
    figures.Apply(QStringLiteral("219;")); // no such column yet: nothing happens
    grid.addColumn(QStringLiteral("计划数量"));
    grid.addColumn(QStringLiteral("计划金额"));
    figures.Apply(QStringLiteral("219;"));
    EXPECT_TRUE(grid.column(1)->isWithheld());
    EXPECT_FALSE(grid.column(0)->isWithheld());
}

// Every kind whose form hides its lines' price and amount names two distinct rights; a kind that shows its figures to
// everyone names none.
TEST(FigureRights, TheKindsNameTheirRightsOnce)
{
    QStringList codes;
    for (const senvara::document::TDocModuleRow &row : senvara::document::DocumentModules()) {
        const QString price = senvara::document::FigureRight(row.module, TFigure::Price);
        const QString amount = senvara::document::FigureRight(row.module, TFigure::Amount);
        EXPECT_EQ(price.isEmpty(), amount.isEmpty()) << row.key;
        if (price.isEmpty())
            continue;
        EXPECT_FALSE(codes.contains(price)) << row.key;
        EXPECT_FALSE(codes.contains(amount)) << row.key;
        codes << price << amount;
        EXPECT_TRUE(senvara::document::FigureRightName(row.module, TFigure::Price).contains(QStringLiteral("单价")));
        EXPECT_TRUE(senvara::document::FigureRightName(row.module, TFigure::Amount).contains(QStringLiteral("金额")));
    }
    for (TDocModule shown : {TDocModule::StockCount, TDocModule::PurchaseRequisition, TDocModule::LeaseIn})
        EXPECT_TRUE(senvara::document::FigureRight(shown, TFigure::Price).isEmpty());
}

// A figure right is registered only on a column the column rule hides from its holder: on a column captioned
// otherwise ("原价") the rule would show the figure to the holder alone and withhold it from everyone else.
TEST(FigureRights, ARightIsRegisteredOnlyWhereTheRuleHidesTheColumnFromItsHolder)
{
    TdxTreeList grid;
    for (const char *caption : {"单价", "原单价", "计划金额", "原价", "数量"})
        grid.addColumn(QString::fromUtf8(caption));
    const struct {
        int column;
        bool registered;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(grid.column(c.column)->caption().toStdString());
        senvara::organisation::TRightsControlList rights;
        EXPECT_EQ(senvara::document::AddFigureRight(rights, TDocModule::SalesReturn, TFigure::Price, &grid, c.column),
                  c.registered);
        EXPECT_EQ(rights.Count(), c.registered ? 1 : 0);
        // the holder of the right never sees a column it was registered on; the others see every column
        rights.ApplyRights(QStringLiteral("193-12;"), true);
        EXPECT_EQ(grid.column(c.column)->isVisible(), !c.registered);
        rights.ApplyRights(QStringLiteral("1;"), true);
        EXPECT_TRUE(grid.column(c.column)->isVisible());
    }
    // the tender quantity's right shows its column to the holder alone: registered on 标书数量, refused on a price
    TdxTreeList tender;
    for (const char *caption : {"标书数量", "计划单价"})
        tender.addColumn(QString::fromUtf8(caption));
    senvara::organisation::TRightsControlList shown;
    EXPECT_TRUE(senvara::document::AddFigureRight(shown, TDocModule::BudgetPlan, TFigure::TenderQuantity, &tender, 0));
    EXPECT_FALSE(senvara::document::AddFigureRight(shown, TDocModule::BudgetPlan, TFigure::TenderQuantity, &tender, 1));
    EXPECT_EQ(shown.Count(), 1);
    shown.ApplyRights(QStringLiteral("217-1;"), true);
    EXPECT_TRUE(tender.column(0)->isVisible());
    shown.ApplyRights(QStringLiteral("1;"), true);
    EXPECT_FALSE(tender.column(0)->isVisible());
}

} // namespace
