#pragma once
// The stock settlement and its queries in the program: the settlement manager, its forms and the query windows.
namespace senvara::settlement {

// Registers the managers and forms with the shell (before the builder starts).
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::settlement
