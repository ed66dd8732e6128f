#pragma once
// The manager slots of the lease group documents (one manager each), numbered after the last slot of TManagerId
// (ShellNumbers.h), in the order of the workspace's manager table.
#include "shell/ShellNumbers.h"

namespace senvara::shell {

inline constexpr TManagerId kLeaseStopManager = TManagerId(int(TManagerId::JX) + 1);
inline constexpr TManagerId kLeaseOtherFeeManager = TManagerId(int(TManagerId::JX) + 2);
inline constexpr TManagerId kDepreciationManager = TManagerId(int(TManagerId::JX) + 3);
inline constexpr TManagerId kToolBorrowManager = TManagerId(int(TManagerId::JX) + 4);
inline constexpr TManagerId kToolReturnManager = TManagerId(int(TManagerId::JX) + 5);

} // namespace senvara::shell
