#pragma once
// The reports module's registration with the shell: the builder creates the report data form as its
// component ReportData, and the workspace's print forwards reach it through the printing interface.
namespace senvara::reports {

void RegisterModule();

} // namespace senvara::reports
