#pragma once
// The cloud catalogue's registration: the cloud door as the builder's component, and the two commands of the
// main window's cloud pop-up menu ("材料库", "供应商").
namespace senvara::cloud {

void RegisterModule();
// Takes the registration back (tests).
void UnregisterModule();

} // namespace senvara::cloud
