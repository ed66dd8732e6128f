/*
 * Builds read-only grids from a list of column descriptions and fills their rows from either a
 * stored object or a data set. DefineJXColumns creates the grid columns in list order, and the
 * other functions address cells by the same index, so one grid needs the same list in the same
 * order throughout. RecordValues and DataSetValues wrap the two sources as a name-to-value
 * function, which lets FillJXRow work without knowing the source. Filling leaves position cells
 * untouched; NumberJXRows writes them once the rows are in place, and again after each column
 * sort.
 */
#include "lease/machinery/JXGrid.h"

#include "DB/Engine/IoTable.h"
#include "platform/data/SqlDialect.h"
#include "platform/grid/TreeList.h"
#include "purchase/PurchaseQuery.h"
#include "settlement/SettlementQuery.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/GridSetup.h"

using namespace senvara::platform;

namespace senvara::machinery {

namespace {

using C = TJXCell;

TdxColumnKind KindOf(TJXCell cell)
{
    switch (cell) {
    case C::Date: return TdxColumnKind::Date;
    case C::Number: return TdxColumnKind::Spin;
    case C::Money:
    case C::FuelAmount: return TdxColumnKind::Currency;
    default: return TdxColumnKind::Text;
    }
}

// A number cell: the value, or nothing for a missing one (a summary's total without records).
QVariant Number(const QVariant &v)
{
    return !v.isValid() || v.isNull() ? QVariant() : QVariant(v.toDouble());
}

} // namespace

void DefineJXColumns(TdxTreeList &grid, const QList<TJXColumn> &columns, const char *footer)
{
    int footerColumn = -1;
    for (const TJXColumn &c : columns) {
        // named after the grid and the column shown, as the saved layouts and the column rights know them
        TdxTreeListColumn *column =
            grid.addColumn(QString::fromUtf8(c.caption), KindOf(c.cell), grid.objectName() + QLatin1String(c.column));
        column->setReadOnly(true);
        column->setVisible(c.cell != C::Hidden);
        if (c.cell == C::Money || c.cell == C::FuelAmount || c.cell == C::Number)
            column->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (c.cell == C::FuelAmount)
            column->setDisplayFormat(QStringLiteral("0.00"));
        // The footer is matched by caption, not column name; if captions repeat, the last match
        // gets the sum.
        if (footer && qstrcmp(c.caption, footer) == 0)
            footerColumn = column->index();
    }
    grid.setOption(aoEditing, false);
    grid.setOption(aoMultiSelect, false);
    grid.setOption(aoRowSelect, true);
    if (footerColumn >= 0) {
        purchase::SetSumFooters(&grid, {footerColumn}, QStringLiteral("0.000"));
    } else {
        grid.setShowFooter(false);
        // Clearing both handlers keeps a grid defined again without a footer from answering with
        // its former sums.
        grid.OnIsExistFooterCell = nullptr;
        grid.OnGetFooterCellText = nullptr;
    }
    // a sort keeps the positions the rows' places
    grid.OnColumnSorted = [columns](TdxTreeList *g) { NumberJXRows(*g, columns); };
    settlement::PaintOddRows(&grid);
}

// The returned function holds the record's pointer and a reference to the cache, so both must
// outlive it. The cache keeps property indexes, not values: it can serve many records of one
// class, but not a mix of classes.
TJXValueOf RecordValues(const db::TIoObject *record, TJXNameCache &cache)
{
    return [record, &cache](const char *name) {
        auto it = cache.constFind(name);
        if (it == cache.constEnd())
            it = cache.insert(name, record->PropIndex(QLatin1String(name)));
        // A negative index is cached too, so an unknown name is searched for once and then reads
        // as empty.
        return *it < 0 ? QVariant() : record->Prop(*it).read(record);
    };
}

// Reads the data set's current row at each call, so one function can serve a whole loop over the
// rows. The cached field indexes hold only for this field layout.
TJXValueOf DataSetValues(const TDataSet *rows, TJXNameCache &cache)
{
    return [rows, &cache](const char *name) {
        auto it = cache.constFind(name);
        if (it == cache.constEnd())
            it = cache.insert(name, rows->FindField(QLatin1String(name)));
        return *it < 0 ? QVariant() : rows->Value(*it);
    };
}

void FillJXRow(TdxTreeListNode *node, const QList<TJXColumn> &columns, const TJXValueOf &value,
               const QHash<QString, QString> &projectNames)
{
    for (int i = 0; i < columns.size(); ++i) {
        const TJXColumn &c = columns[i];
        const char *name = c.column;
        switch (c.cell) {
        case C::Position: break;
        case C::Date: {
            const QDateTime at = TSqlDialect::DateTimeFromValue(value(name));
            node->setValue(i, at.isValid() ? QVariant(at.date()) : QVariant());
            break;
        }
        case C::Number:
        case C::Money: node->setValue(i, Number(value(name))); break;
        // Only 1 shows as "是"; a missing value converts to 0 and shows as "否".
        case C::Check: node->setText(i, value(name).toInt() == 1 ? QStringLiteral("是") : QStringLiteral("否")); break;
        case C::Project: node->setText(i, projectNames.value(value(name).toString())); break;
        case C::Audit: node->setText(i, toolkit::AuditStatusName(value(name).toInt())); break;
        // Computed from the row's quantity and price, not from the column's own name: 2.5 × 8
        // gives 20. If either is missing the result is 0, where a money cell would stay blank.
        case C::FuelAmount: node->setValue(i, value("Qty").toDouble() * value("Price").toDouble()); break;
        default: node->setText(i, value(name).toString()); break;
        }
    }
}

// The columns must already exist, since they are reached by list index.
void PrepareJXGrid(TdxTreeList &grid, const QList<TJXColumn> &columns)
{
    toolkit::PrepareTreeList(&grid);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].cell == C::FuelAmount) {
            grid.column(i)->setDecimalPlaces(2);
            grid.column(i)->setDisplayFormat(QStringLiteral("0.00"));
        }
}

void NumberJXRows(TdxTreeList &grid, const QList<TJXColumn> &columns)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].cell == C::Position)
            for (int r = 0; r < grid.count(); ++r)
                grid.item(r)->setText(i, QString::number(r + 1));
}

} // namespace senvara::machinery
