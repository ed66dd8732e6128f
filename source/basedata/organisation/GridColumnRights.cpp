/*
 * Adapts one grid column to the rights list, so that a right can show or hide it. The column is
 * looked up by its index at each use through a pointer that becomes null with the grid, so an
 * adapter that outlives its grid gives an empty caption and hides nothing.
 */
#include "basedata/organisation/GridColumnRights.h"

#include "platform/grid/TreeList.h"

using namespace senvara::platform;

namespace senvara::organisation {

TGridColumnRights::TGridColumnRights(TdxTreeList *grid, int column) : m_grid(grid), m_column(column) {}

TdxTreeListColumn *TGridColumnRights::Column() const
{
    return m_grid ? m_grid->column(m_column) : nullptr;
}

QString TGridColumnRights::Caption() const
{
    TdxTreeListColumn *c = Column();
    return c ? c->caption() : QString();
}

void TGridColumnRights::SetVisible(bool visible)
{
    // What the rights hide is withheld everywhere (screen, layouts, column dialog, prints, exports).
    if (TdxTreeListColumn *c = Column()) {
        c->setWithheld(!visible);
        c->setVisible(visible);
    }
}

std::shared_ptr<IRightsColumn> ColumnRights(TdxTreeList *grid, int column)
{
    if (!grid || !grid->column(column))
        return nullptr;
    return std::make_shared<TGridColumnRights>(grid, column);
}

std::shared_ptr<IRightsColumn> ColumnRights(TdxTreeList *grid, const QString &columnName)
{
    // The name is resolved once; the adapter keeps the index found here.
    TdxTreeListColumn *c = grid ? grid->columnByName(columnName) : nullptr;
    return c ? ColumnRights(grid, c->index()) : nullptr;
}

} // namespace senvara::organisation
