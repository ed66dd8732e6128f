#pragma once
// The stock settlement in the program: the settlement manager and its windows.
namespace senvara::settlement {

// Registers the managers and forms with the shell (before the builder starts).
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::settlement
