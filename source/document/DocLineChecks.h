#pragma once
// The checks a document's lines pass before a save, on the manager's line grid, in their order. Each check
// selects the rows it finds and answers with the system's message; the manager's save runs them
// (TDocModuleMan::Save), so every way a document is saved meets them: the form, an Excel import, a test.
//
// One rounding rule holds for the lines' quantities: the decimal places of the grid's quantity column (the
// document kind's decimal settings). Checks, the batch split and the stored values all see a quantity rounded
// to those places.
#include "document/DocResult.h"

#include <QString>
#include <functional>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform
namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::document {

struct TDocLineColumns;

// Which checks a module's lines pass.
struct TDocLineRules {
    bool cells = true;          // a line at all; a material; a quantity above 0; a depot
    bool batchRequired = false; // every line names a batch
    bool materials = true;      // the material is in the material library (TBRESOURCE)
    bool depots = true;         // a named depot is a depot (TBLIBINFO)
    bool batches = false;       // a named batch is a batch of the line's material (TBBATCHSTOCK)
    // the words refusing a line without depot (the direct in-out's: "单据明细中仓库号不允许为空！")
    QString blankDepot = QStringLiteral("单据明细中仓库编号不能为空！");
    // the words refusing a line whose 材料编号 or 材料名称 is blank though it names a material (the direct in-out's:
    // "单据明细中材料编号、材料名称不能为空！"); empty: such a line is not refused for it
    QString blankMaterial;
};

// Selects the rows the test finds (the first one made visible); the refusal with the message when any was found.
TDocResult SelectLineRows(platform::TdxTreeList *grid, const std::function<bool(platform::TdxTreeListNode *)> &found,
                          const QString &message);

// A quantity as the document stores it: rounded to places.
double RoundQuantity(double quantity, int places);

// The cells of every row: "单据明细中没有材料，不予以保存！", "单据明细中被选中的材料不在于材料库，请添加" (a row
// without material), the blank number or name's (TDocLineRules, where a module names it),
// "单据明细中不允许存在数量为0的材料！", "单据明细中不允许存在数量为负数的材料！", the blank depot's (TDocLineRules),
// "单据明细中批次编号不能为空！", in this order; the first that finds rows refuses with its message.
TDocResult CheckLineCells(platform::TdxTreeList *grid, const TDocLineColumns &columns, int quantityPlaces,
                          const TDocLineRules &rules);

// The lines at the end of the grid the clerk never filled (the one Enter adds after the last line): nothing typed
// in them (no stored line, no material, number, name, specification, unit, brand, remark or place, no quantity or
// price). A save passes over them: they are no lines of the document.
QList<platform::TdxTreeListNode *> TrailingUnfilledLines(platform::TdxTreeList *grid, const TDocLineColumns &columns);

// The lines against the master data: a material that is blank or not in the material library ("选中的材料，
// 材料库不存在，请删除重新选择！"), a depot that is no depot ("选中的材料，仓库编号不存在，请重新选择仓库！"), a
// batch (other than the default batch) that the line's material does not have ("选中的材料，批次编号不存在，请重新
// 选择批次！"). Empty rows are left to CheckLineCells. missingMaterials (when given) runs when a material is not in
// the library, after its rows were selected (the docked browser reads the library again). A query that cannot run
// raises. Inside a transaction the rows found are locked on PostgreSQL until it ends (key share: a deletion of
// one waits, ordinary changes do not), so what the check saw still holds when the lines are written.
TDocResult CheckLineMasterData(db::TIntfDbOp &db, platform::TdxTreeList *grid, const TDocLineColumns &columns,
                               const TDocLineRules &rules, const std::function<void()> &missingMaterials = {});

} // namespace senvara::document
