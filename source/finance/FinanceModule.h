#pragma once
// Finance in the program: the finance hub, its managers and windows.
namespace senvara::finance {

// Registers the hub, managers and forms with the shell (before the builder starts).
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::finance
