#pragma once
// The program entry of the service manager `vantrel`.
//
// The first argument (trimmed, any case) decides, by where it first occurs in "/S,/T,/D": none or "/S" starts
// the manager (or wakes the one that runs), "/T" stops the server, "/D" shuts server and manager down; anything
// else ends at once. "--set-password" stores the SA password read from standard input in "vantrel.ini".
// Without "vantrel.ini" beside it the program ends at once whatever it is asked: it is not set up here.
#include "servicemanager/ControlProtocol.h"
#include "servicemanager/VantrelSettings.h"

namespace senvara::servicemanager {

// Returns the program's exit code.
int RunServiceManager(int argc, char **argv);
// Sends one command to the manager of this machine (127.0.0.1 at the socket port, reply port 20088, no reply
// awaited). False when the ini's password cannot be used, so there is nothing to send.
bool SendControlCommand(const TVantrelSettings &settings, TControlCommand command);

} // namespace senvara::servicemanager
