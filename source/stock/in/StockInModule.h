#pragma once
// The stock-in module's registration: the managers of the stock-in, return-to-supplier and owner-supplied
// workspace slots (one class configured by each module's row) and the stock-in form.
namespace senvara::stockin {

void RegisterModule();
// Takes the registrations back (tests).
void UnregisterModule();

} // namespace senvara::stockin
