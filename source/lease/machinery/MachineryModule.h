#pragma once
// The machinery register in the program: its manager and its window "机械设备管理".
namespace senvara::machinery {

// Registers the manager and the form with the shell (before the builder starts).
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::machinery
