#pragma once
// The stock ledger in the program: the stock manager of the workspace (slot StockCount) and the history panes
// of the material browser. RegisterModule registers their factories with the shell.
namespace senvara::ledger {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::ledger
