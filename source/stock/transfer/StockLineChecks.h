#pragma once
// The line checks that the stock-out forms of this library run before a save, in their order; each failing
// check selects its lines, shows its "提示" and answers false.
#include "document/DocModuleMan.h"

namespace senvara::platform {
class TdxTreeList;
}

namespace senvara::transfer {

// No line; a material not in the library (identifier shorter than 10 characters, aborts); a blank number or
// name; a quantity of 0 or below (a stock-out line takes stock, it never gives it); a blank depot.
bool CheckStockLines(platform::TdxTreeList *grid, const document::TDocLineColumns &columns);

// Lines without a batch: "单据明细中批次编号不能为空！".
bool CheckBatchesFilled(platform::TdxTreeList *grid, const document::TDocLineColumns &columns);

} // namespace senvara::transfer
