#pragma once
// The stock information forms as parts of the program: the shared query manager in the workspace's slot
// StockMatInfo and its two forms, "仓库库存信息" (TStockMatInfoForm) and "工程库存信息" (TProStockMatInfoForm).
namespace senvara::stockinfo {

// Registers the manager and the forms with the workspace; program::RegisterAllModules() calls it before the builder
// starts.
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::stockinfo
