#pragma once
// The transfer and loss modules in the program: the transfer managers of both directions with the one transfer
// form, the loss manager and its form, and the movement kinds "调拨出库", "调拨入库" and "损耗" with which the
// full recalculation replays the stored documents.
namespace senvara::transfer {

// Registers the managers, forms and movement kinds with the shell and the ledger (before the builder starts).
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::transfer
