#pragma once
// The summary reports' registration with the shell: the workspace creates the catalogue window and the report
// classes it runs through the factories registered here.
namespace senvara::rptsum {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::rptsum
