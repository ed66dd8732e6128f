#pragma once
// Other project fees, labour costs and the schedule chart in the program: their managers and windows.
namespace senvara::projectcost {

// Registers the managers and forms with the shell (before the builder starts).
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::projectcost
