#pragma once
// "材料警戒设置": the lower and upper stock levels of the open project's materials, shown beside the project's
// remaining stock (summed over its depots) with the quantity to replenish and the warning colours.
#include "shell/WorkspaceModule.h"

#include <QString>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::count {

// Columns of the level list, in grid order.
enum TWarnColumn {
    wcSeq,      // 序号
    wcResCode,  // 材料编号
    wcName,     // 材料名称
    wcSpec,     // 规格
    wcUnt,      // 单位
    wcResQty,   // 剩余数量
    wcWarnQty,  // 下限数量
    wcLimitQty, // 上限数量
    wcAddQty,   // 应补数量
    wcResID,    // RESID
    wcWarnID,   // WarnID
    wcCount
};

// The number, name, specification and unit of a material (empty texts when it is unknown).
struct TMaterialTexts {
    QString ResNo, Name, Spec, Unt;
};
using TMaterialLookup = std::function<TMaterialTexts(const QString &resId)>;

// Columns, editing rule and colours of a level list grid.
void SetupWarningGrid(platform::TdxTreeList &grid);

// The level list of a project: one row per material the project stocks (all depots summed), with its stored
// levels; onlyWithLevels lists only materials whose lower limit is not 0. False when the query cannot run.
bool LoadWarningList(db::TIntfDbOp &db, const QString &proNo, bool onlyWithLevels, platform::TdxTreeList &grid,
                     const TMaterialLookup &lookup);
// Stores every listed row's levels for the project in one transaction (a material's stored row is updated,
// never doubled); the new rows' IDs go into "WarnID". False (nothing stored) on any failure.
bool SaveWarningLevels(db::TIntfDbOp &db, const QString &proNo, platform::TdxTreeList &grid);
// The next row at or after `from` whose 序号, 材料编号, 材料名称, 规格 or 单位 contains text; -1 when none.
int FindWarningRow(const platform::TdxTreeList &grid, const QString &text, int from, int *column = nullptr);

class TProResWarningMan : public shell::TWorkspaceManager {
    Q_OBJECT
public:
    explicit TProResWarningMan(shell::TDocumentMan &workspace, QObject *parent = nullptr);

    void SetListGrid(platform::TdxTreeList *grid);
    platform::TdxTreeList *ListGrid() const { return m_grid; }
    bool LoadList(bool onlyWithLevels);
    // Stores the levels; "保存成功！" only after the commit.
    bool SaveLevels();
    void SearchNext(const QString &text);
    QString ProjectNo() const;

private:
    platform::TdxTreeList *m_grid = nullptr;
    int m_lastFound = -1;
};

} // namespace senvara::count
