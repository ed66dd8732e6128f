#pragma once
// The line checks that the stock-out forms of this library run before a save, in their order; each failing
// check selects its lines, shows its "提示" and answers false.
#include "document/DocModuleMan.h"
#include "stock/ledger/BatchSplit.h"
#include "toolkit/SearchFilter.h"

#include <functional>
#include <initializer_list>
#include <utility>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform

namespace senvara::transfer {

// No line; a material not in the library (identifier shorter than 10 characters, aborts); a blank number or
// name; a quantity of 0 or below (a stock-out line takes stock, it never gives it); a blank depot.
bool CheckStockLines(platform::TdxTreeList *grid, const document::TDocLineColumns &columns);

// The batch check of the manager's line grid with the split of short lines on consent (out::CheckAndSplitBatches),
// then the line checks again over the lines as split, then lines without a batch: "单据明细中批次编号不能为空！".
bool CheckAndSplitStockLines(document::TDocModuleMan &man, ledger::TSplitSkip skip);

} // namespace senvara::transfer

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::transfer {

// The approval check of a stock-out document whose lines were taken out at save: the lines whose batch the
// document leaves short (the project's stock of the material and batch below -0.001), marked "1" in the state
// column and selected; "明细中,被选中的材料对应的批次库存数量不足,请修改!" and a silent abort when any is short.
// A query that cannot run stops the approval with an error.
void CheckBatchStockAfterPosting(db::TIntfDbOp &db, const document::TDocModuleRow &row, const QString &docNo,
                                 const QString &proNo, platform::TdxTreeList *grid,
                                 const document::TDocLineColumns &columns);

} // namespace senvara::transfer

namespace senvara::shell {
class TDocumentMan;
}
namespace senvara::db {
class TIoObject;
}

namespace senvara::transfer {

// A stored line of the stock-out documents of this library (columns RESID, QUANTITY, PRICE, BRAND, SEQ, LIBNO,
// BATCHNO, REMARK) shown in a grid row, with the material's number, name, specification, unit and category.
void FillStockLineRow(shell::TDocumentMan &workspace, platform::TdxTreeListNode *node, db::TIoObject *line,
                      const document::TDocLineColumns &columns);
// The grid row copied into its line record (the document number is the core's).
void WriteStockLineRecord(platform::TdxTreeListNode *node, db::TIoObject *line,
                          const document::TDocLineColumns &columns);

// Search fields of the "查询条件设置" dialog, each a caption and a header column searched as text.
QList<toolkit::TSearchField> TextSearchFields(std::initializer_list<std::pair<const char *, const char *>> fields);

// The columns of a stock-out line grid at the positions the columns name (count in all): the material number
// and depot with their buttons, quantity, price and amount as numbers, the identifiers and the state hidden;
// odd rows in the band colour, marked rows (state "1", unknown material "-1") red.
void BuildStockLineGrid(platform::TdxTreeList *grid, const document::TDocLineColumns &columns, int count,
                        const std::function<void()> &onMaterialButton, const std::function<void()> &onDepotButton);

} // namespace senvara::transfer
