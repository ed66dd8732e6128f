#pragma once
// The shared parts of the stock-out documents of this library: the batch-stock check of their approval, the
// copying between their line records and grid rows, their search fields and their line grid.
#include "document/DocModuleMan.h"
#include "toolkit/SearchFilter.h"

#include <functional>
#include <initializer_list>
#include <utility>

namespace senvara::platform {
class TdxTreeList;
class TdxTreeListNode;
} // namespace senvara::platform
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
// the row colours are the document core's (odd rows in the band colour, marked rows red).
void BuildStockLineGrid(platform::TdxTreeList *grid, const document::TDocLineColumns &columns, int count,
                        const std::function<void()> &onMaterialButton, const std::function<void()> &onDepotButton);

} // namespace senvara::transfer
