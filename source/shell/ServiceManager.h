#pragma once
// Start and stop of the database service manager that runs beside the program in "$APPDIR/Data".
#include <QString>

namespace senvara::shell {

// The service manager of this installation: "$APPDIR/Data/RXMWKTsql.exe", or the same without ".exe" when
// only that one exists (the Linux build of the service manager has no extension).
QString ServiceManagerPath();
// The full path of the first running process whose program file has that file name; empty when none runs.
QString FindRunningProcessPath(const QString &fileName);
// Starts the service manager unless this installation's copy already runs; a copy running from another folder
// is first told to shut down. A missing service manager is not an error: nothing is started.
void StartServiceManager();
// Runs the service manager at path (this installation's when blank) with "/d"; no wait, outcome ignored.
void StopServiceManager(const QString &path = {});

} // namespace senvara::shell
