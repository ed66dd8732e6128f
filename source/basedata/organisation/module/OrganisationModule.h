#pragma once
// The registers of departments and employees, suppliers and buyers as parts of the program: their managers
// and windows in the master-data hub and the hub's numbered services that reach their pickers
// (2 suppliers, 5 the suppliers table, 7 employees, 8 departments, 22 buyers, 71 employee by fingerprint).
namespace senvara::organisation {

// Registers every part with the shell; program::RegisterAllModules() calls it before the builder starts.
void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::organisation
