#pragma once
// The reports module's registration with the shell: the builder creates the report data form as its
// component ReportData, and the workspace's print forwards reach it through the printing interface; the
// command "PrintMaterialLedger" prints the material ledger of the open project.
namespace senvara::reports {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::reports
