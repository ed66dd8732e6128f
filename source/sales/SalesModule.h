#pragma once
// The sales modules' registration with the shell: the sale and sales-return rows of the document core and what
// the workspace opens for them.
namespace senvara::sales {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::sales
