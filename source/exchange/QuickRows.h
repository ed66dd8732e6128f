#pragma once
// The rows grid of the quick-entry worksheet: its columns (in the bands 单据头信息, 入库单, 出库单, 材料信息), how a
// row is filled from its record and read back, and how its cells read (checks, dates, numbers).
#include <QDate>
#include <QString>
#include <QVariant>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::exchange {

class TQuickDataDetail;

// The columns, in their order.
enum TQuickColumn : int {
    qcSeq,         // 序号
    qcSCDJ,        // 已生成单据
    qcZJZCD,       // 生成直进直出
    qcInOutRecNo,  // 单号
    qcRKD,         // 生成入库
    qcTHD,         // 生成退货 (hidden; not stored)
    qcInLibNo,     // 入库单号
    qcCKD,         // 生成出库
    qcFLD,         // 生成返料 (hidden; not stored)
    qcOutLibNo,    // 出库单号
    qcDate,        // 日期
    qcOrgRecNo,    // 原始单号
    qcRecName,     // 单据名称
    qcHandled,     // 经办人
    qcInLibRemark, // 备注
    qcEditUser,    // 编制人
    qcSupplier,    // 供应商
    qcLLR,         // 领料人
    qcDepart,      // 所属部门
    qcLibNo,       // 仓库编号
    qcSite,        // 使用部位
    qcResNo,       // 材料编号
    qcResName,     // 名称
    qcSpec,        // 规格
    qcUnt,         // 单位
    qcBrand,       // 品牌
    qcQty,         // 数量
    qcPrice,       // 单价
    qcTotal,       // 金额
    qcBatchNo,     // 批次编号 (hidden)
    qcID,          // ID (hidden)
    qcResID,       // ResID (hidden)
    qcSupplierID,  // SupplierID (hidden)
    qcResRemark,   // 明细备注
    qcState,       // 状态 (hidden): -1 paints the row red
    qcColumnCount
};

// The captions of the columns, in their order.
QString QuickColumnCaption(int column);
// The columns of an empty grid (bands, kinds, hidden and read-only columns, footers of 数量, 单价 and 金额).
void DefineQuickRowColumns(platform::TdxTreeList *grid);

// A cell read as the rows need it: trimmed text; a check (True for a ticked box, or an imported "True", "1",
// "是", "√"); a date (invalid when empty or unreadable); a number (ok false when the cell holds text that is no
// number; an empty cell is 0).
QString RowText(platform::TdxTreeListNode *node, int column);
bool RowCheck(platform::TdxTreeListNode *node, int column);
QDate RowDate(platform::TdxTreeListNode *node, int column);
double RowNumber(platform::TdxTreeListNode *node, int column, bool *ok = nullptr);

// The row's cells from the record (序号 from the row's position; 金额 = 单价 × 数量); the material texts and the
// return flags are left as they are. Row and record are linked.
void FillQuickRow(platform::TdxTreeListNode *node, TQuickDataDetail *record);
// 金额 := 数量 × 单价, each read as a number and rounded to five places ("0.00000").
void RecalcQuickAmount(platform::TdxTreeListNode *node);

// A row the user left as it came: none of the cells a user fills (dates, numbers, names, the material, the supplier,
// the depot, quantities and prices other than 0) holds anything; its kind boxes, 序号 and marks do not count. Such a
// row is not saved and no check looks at it; any other row is checked, and refused while it has no material.
bool QuickRowBlank(platform::TdxTreeListNode *node);

// A row is red while its 状态 is -1.
bool RowMarked(platform::TdxTreeListNode *node);
void MarkRow(platform::TdxTreeListNode *node, bool marked);

} // namespace senvara::exchange
