#pragma once
// The lease group documents among the document modules: lease stop, other lease fees, depreciation, tool borrow and
// tool return. Their rows stand at the end of DocumentModules() (DocModules.cpp); they are numbered after the last
// module of TDocModule, in this order.
#include "document/DocModules.h"

namespace senvara::document {

inline constexpr TDocModule kLeaseStop = TDocModule(int(TDocModule::LeaseOutReturn) + 1); // 材料租赁报停单
inline constexpr TDocModule kLeaseOtherFee = TDocModule(int(kLeaseStop) + 1);             // 材料租赁其他费用
inline constexpr TDocModule kDepreciation = TDocModule(int(kLeaseStop) + 2);              // 材料折旧单
inline constexpr TDocModule kToolBorrow = TDocModule(int(kLeaseStop) + 3);                // 工具借用单
inline constexpr TDocModule kToolReturn = TDocModule(int(kLeaseStop) + 4);                // 工具归还单

} // namespace senvara::document
