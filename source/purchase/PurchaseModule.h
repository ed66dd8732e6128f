#pragma once
// The purchasing documents in the program: the budget plan manager and its form.
namespace senvara::purchase {

// Registers the managers and forms with the shell (before the builder starts).
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::purchase
