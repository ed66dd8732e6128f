#pragma once
// The issue family's registration: the managers and forms of the issue, return-to-store and their
// owner-supplied twins with the workspace, and their movement kinds with the stock ledger.
namespace senvara::out {

void RegisterIssueModules();
// Takes the registrations back (tests).
void UnregisterIssueModules();

} // namespace senvara::out
