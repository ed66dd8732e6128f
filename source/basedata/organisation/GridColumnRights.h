#pragma once
// Plugs a tree-list grid column into a rights list:
//     rights.AddRight("111-1", "材料明细-隐藏单价", ColumnRights(grid, "tlcPrice"), "0");
// The rights tag of a column is kept beside it (the column's own tag chooses its sort comparison).
#include "basedata/organisation/RightsControl.h"
#include "platform/grid/TreeList.h"

#include <QPointer>
#include <memory>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListColumn;
} // namespace senvara::platform

namespace senvara::organisation {

class TGridColumnRights : public IRightsColumn {
public:
    TGridColumnRights(platform::TdxTreeList *grid, int column);
    QString Caption() const override;
    void SetVisible(bool visible) override;
    void SetRightsTag(int tag) override { m_tag = tag; }
    int RightsTag() const override { return m_tag; }

private:
    platform::TdxTreeListColumn *Column() const;
    QPointer<platform::TdxTreeList> m_grid;
    int m_column;
    int m_tag = 0;
};

// The adapter of a column given by position or by name (nullptr when the grid has no such column).
std::shared_ptr<IRightsColumn> ColumnRights(platform::TdxTreeList *grid, int column);
std::shared_ptr<IRightsColumn> ColumnRights(platform::TdxTreeList *grid, const QString &columnName);

} // namespace senvara::organisation
