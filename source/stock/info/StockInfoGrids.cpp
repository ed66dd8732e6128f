// The stock information grids: the captions of the left lists' summary rows and every grid's columns.
#include "platform/grid/TreeList.h"
#include "stock/info/StockInfoParts.h"
#include "stock/info/StockMatInfoMan.h"

using namespace senvara::platform;
using namespace senvara::db;
using namespace senvara::organisation;
using namespace senvara::toolkit;

namespace senvara::stockinfo {

using detail::kStockFooterFormat;

// ---- captions and grids ----------------------------------------------------------------------------------------

QString AllDepotsCaption()
{
    return QStringLiteral("全部仓库库存");
}
QString CheckedDepotsCaption()
{
    return QStringLiteral("勾选仓库库存");
}
QString CheckedProjectsCaption()
{
    return QStringLiteral("勾选工程库存");
}

namespace {

// Adds one read-only column at the end of the grid. The fills write cells by column constants such
// as scQuantity or jcDate, not by these names, so a column added, removed or moved must keep step
// with its constant.
TdxTreeListColumn *Col(TdxTreeList &grid, const QString &caption, const QString &name,
                       TdxColumnKind kind = TdxColumnKind::Text)
{
    TdxTreeListColumn *c = grid.addColumn(caption, kind, name);
    c->setReadOnly(true);
    return c;
}

// A right-aligned figure with three decimals: 12.5 is shown as 12.500. Tag 1 marks it as a number,
// as it does for the serial number columns; date columns carry tag 2.
TdxTreeListColumn *NumberCol(TdxTreeList &grid, const QString &caption, const QString &name)
{
    TdxTreeListColumn *c = Col(grid, caption, name, TdxColumnKind::Currency);
    c->setDisplayFormat(QString::fromLatin1(kStockFooterFormat));
    c->setTag(1);
    c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return c;
}

// The common layout of both left lists: number, name and a check box. Clearing the columns first
// lets the setup run again on the same grid without doubling them.
void SetupLeftGrid(TdxTreeList &grid, const QString &noCaption, const QString &noName, const QString &nameCaption,
                   const QString &nameName, const QString &checkName)
{
    grid.clearColumns();
    Col(grid, noCaption, noName);
    Col(grid, nameCaption, nameName);
    // Added directly rather than through Col, which would make it read-only and the boxes
    // impossible to tick.
    TdxTreeListColumn *check = grid.addColumn(QStringLiteral("勾选"), TdxColumnKind::Check, checkName);
    check->setWidth(48);
    // Sorting is off so that the rows stay in the order they were filled, the summary rows
    // included.
    grid.setOption(aoAutoSort, false);
    // Editing has to be on for the check boxes; the number and name columns stay protected because
    // Col made them read-only.
    grid.setOption(aoEditing, true);
}

} // namespace

void SetupDepotListGrid(TdxTreeList &grid)
{
    SetupLeftGrid(grid, QStringLiteral("仓库编号"), QStringLiteral("tlLibInfoListColNo"), QStringLiteral("仓库名称"),
                  QStringLiteral("tlLibInfoListColName"), QStringLiteral("tlLibInfoListColCheck"));
}

// The same layout as the depot list; only the captions and the column names differ.
void SetupProjectTreeGrid(TdxTreeList &grid)
{
    SetupLeftGrid(grid, QStringLiteral("工程编号"), QStringLiteral("tlProInfoListColProNo"), QStringLiteral("工程名称"),
                  QStringLiteral("tlProInfoListColName"), QStringLiteral("tlProInfoListColCheck"));
}

void SetupStockGrid(TdxTreeList &grid, bool depotForm)
{
    grid.clearColumns();
    // The serial number is not read from the database: PrepareStockGrid numbers the rows by their
    // index after a fill.
    Col(grid, QStringLiteral("序号"), QStringLiteral("tlMatInfoColNo"))->setTag(1);
    Col(grid, QStringLiteral("编号"), QStringLiteral("tlMatInfoColResNo"));
    Col(grid, QStringLiteral("材料名称"), QStringLiteral("tlMatInfoColName"));
    Col(grid, QStringLiteral("规格"), QStringLiteral("tlMatInfoColSpec"));
    Col(grid, QStringLiteral("单位"), QStringLiteral("tlMatInfoColUnt"));
    Col(grid, QStringLiteral("材料类别"), QStringLiteral("tlMatInfoColResType"));
    // Quantity and amount are summed in the footer; the unit price between them is not, since a
    // sum of prices over different materials means nothing.
    NumberCol(grid, QStringLiteral("数量"), QStringLiteral("tlMatInfoColQuantity"))->setSummary(true);
    NumberCol(grid, QStringLiteral("单价"), QStringLiteral("tlMatInfoColPrice"));
    NumberCol(grid, QStringLiteral("金额"), QStringLiteral("tlMatInfoColTotal"))->setSummary(true);
    Col(grid, QStringLiteral("所属仓库"), QStringLiteral("tlMatInfoColLibName"));
    Col(grid, QStringLiteral("备注"), QStringLiteral("tlMatInfoColRemark"));
    // Hidden, but filled with each row's material ID, so a row can be traced back to its material
    // without showing the ID.
    Col(grid, QStringLiteral("材料ID"), QStringLiteral("tlMatInfoColResID"))->setVisible(false);
    // dates in both forms: sorted as dates and exported as dates (never summed)
    Col(grid, QStringLiteral("修改时间"), QStringLiteral("tlMatInfoColLastDate"))->setTag(2);
    Col(grid, QString(), QStringLiteral("tlMatInfoColSpare"))->setVisible(false);
    // The sums set on the quantity and amount columns appear in this footer.
    grid.setShowFooter(true);
    grid.setOption(aoEditing, false);
}

// One layout serves the depot and the project journals, since RunJournal fills the same columns
// from either table.
void SetupJournalGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    Col(grid, QStringLiteral("序号"), QStringLiteral("tlRunAccountColNo"))->setTag(1);
    // Filled with the day alone as "yyyy-MM-dd" text; tag 2 marks it as a date column.
    Col(grid, QStringLiteral("日期"), QStringLiteral("tlRunAccountColDate"))->setTag(2);
    Col(grid, QStringLiteral("操作类别"), QStringLiteral("tlRunAccountColKind"));
    Col(grid, QStringLiteral("所属单据"), QStringLiteral("tlRunAccountColRecNo"));
    Col(grid, QStringLiteral("编号"), QStringLiteral("tlRunAccountColResNo"));
    Col(grid, QStringLiteral("材料名称"), QStringLiteral("tlRunAccountColName"));
    Col(grid, QStringLiteral("规格"), QStringLiteral("tlRunAccountColSpec"));
    Col(grid, QStringLiteral("单位"), QStringLiteral("tlRunAccountColUnt"));
    // As in the stock list, quantity and amount are summed and the price is not.
    NumberCol(grid, QStringLiteral("数量"), QStringLiteral("tlRunAccountColQuantity"))->setSummary(true);
    NumberCol(grid, QStringLiteral("单价"), QStringLiteral("tlRunAccountColPrice"));
    NumberCol(grid, QStringLiteral("金额"), QStringLiteral("tlRunAccountColTotal"))->setSummary(true);
    Col(grid, QStringLiteral("操作员"), QStringLiteral("tlRunAccountColOpUser"));
    Col(grid, QStringLiteral("工程名称"), QStringLiteral("tlRunAccountColProName"));
    Col(grid, QStringLiteral("仓库编号"), QStringLiteral("tlRunAccountColLibNo"));
    Col(grid, QStringLiteral("备注"), QStringLiteral("tlRunAccountColRemark"));
    grid.setShowFooter(true);
    grid.setOption(aoEditing, false);
}

// Two columns under one band, for the material chosen elsewhere; there is no footer, so the
// quantities are not totalled.
void SetupDistributionGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    grid.addBand(QStringLiteral("材料存储分布"));
    Col(grid, QStringLiteral("仓库编号"), QStringLiteral("tlLibStockColLibNo"));
    NumberCol(grid, QStringLiteral("库存数量"), QStringLiteral("tlLibStockColQuantity"));
    grid.setOption(aoEditing, false);
}

// One row per batch and brand. The amount is worked out by the statement of FillBrandSplit, not by
// the grid.
void SetupBrandGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    grid.addBand(QStringLiteral("材料品牌"));
    Col(grid, QStringLiteral("仓库编号"), QStringLiteral("tlResBrandColLibNo"));
    Col(grid, QStringLiteral("品牌"), QStringLiteral("tlResBrandColBrand"));
    NumberCol(grid, QStringLiteral("库存数量"), QStringLiteral("tlResBrandColQuantity"));
    NumberCol(grid, QStringLiteral("单价"), QStringLiteral("tlResBrandColPrice"));
    NumberCol(grid, QStringLiteral("金额"), QStringLiteral("tlResBrandColTotal"));
    Col(grid, QStringLiteral("工程名称"), QStringLiteral("tlResBrandColProName"));
    grid.setOption(aoEditing, false);
}

// One row per batch of the material. Supplier and remark stay empty when the database has no
// stock-in tables to take them from.
void SetupSupplierGrid(TdxTreeList &grid)
{
    grid.clearColumns();
    grid.addBand(QStringLiteral("材料品牌"));
    Col(grid, QStringLiteral("仓库编号"), QStringLiteral("tlSupplierColLibNo"));
    NumberCol(grid, QStringLiteral("数量"), QStringLiteral("tlSupplierColQuantity"));
    NumberCol(grid, QStringLiteral("单价"), QStringLiteral("tlSupplierColPrice"));
    Col(grid, QStringLiteral("供应商"), QStringLiteral("tlSupplierColSupplier"));
    Col(grid, QStringLiteral("备注"), QStringLiteral("tlSupplierColRemark"));
    grid.setOption(aoEditing, false);
}

} // namespace senvara::stockinfo
