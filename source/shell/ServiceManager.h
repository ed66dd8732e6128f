#pragma once
// Start and stop of the database service manager that runs beside the program.
#include <QString>

namespace senvara::shell {

// The service manager of this installation: "$APPDIR/vantrel" (where the build puts it) when it is there, else
// "$APPDIR/Data/RXMWKTsql.exe", or the same without ".exe" when only that one exists.
QString ServiceManagerPath();
// The full path of the first running process of this user whose program image has that file name (as the
// system shows the image, never as the process's command line says); empty when none runs.
QString FindRunningProcessPath(const QString &fileName);
// Starts the service manager unless this installation's copy already runs; a copy running from another folder
// is first told to shut down. A missing service manager is not an error: nothing is started.
void StartServiceManager();
// Runs the service manager at path (this installation's when blank) with "/d"; no wait, outcome ignored.
void StopServiceManager(const QString &path = {});

} // namespace senvara::shell
