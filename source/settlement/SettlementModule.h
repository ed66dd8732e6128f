#pragma once
// Stock settlement and the analyses of a period in the program: their managers and forms.
namespace senvara::settlement {

// Registers the managers and forms with the shell (before the builder starts).
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::settlement
