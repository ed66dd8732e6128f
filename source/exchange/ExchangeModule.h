#pragma once
// The bulk-entry module's registration: the quick-entry worksheet's form (the workspace's tab "快速录入数据",
// bound to the workspace itself).
namespace senvara::exchange {

void RegisterModule();
// Takes the registration back (tests).
void UnregisterModule();

} // namespace senvara::exchange
