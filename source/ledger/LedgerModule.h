#pragma once
// The stock ledger in the program: the stock manager of the workspace (slot StockCount) and the history panes
// of the material browser (stock-in prices, issue prices, batch stock). RegisterModule registers their factories
// with the shell and the browser's pane seam.
namespace senvara::ledger {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::ledger
