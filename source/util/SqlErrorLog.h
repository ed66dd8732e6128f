#pragma once
// Failed SQL statements are appended to "$APPDIR\Conf\sqlerror.txt":
//   <yyyy:MM:dd HH:mm:ss>==================>>>>>>>>
//   <operation>
//   <error>
//   <statement>
//   <<<<<<<<==================
// Nothing is written for an error text that is blank. Safe to call from any thread; a log that cannot be written
// is skipped silently.
#include <QString>

namespace senvara::util {

void LogSqlError(const QString &operation, const QString &error, const QString &sql);
// The file written to (expanded path).
QString SqlErrorLogFile();

} // namespace senvara::util
