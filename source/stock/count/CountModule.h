#pragma once
// The stock count module in the program: the count and count list forms, opening stock (registration and
// entry) and the warning levels. RegisterModule registers their factories with the workspace.

namespace senvara::count {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::count
