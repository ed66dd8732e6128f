#pragma once
// The direct in-out module in the program: its manager and form, and the movement kinds of its pairs' journal
// rows.
namespace senvara::direct {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::direct
