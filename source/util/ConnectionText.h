#pragma once
// The connection strings of this system's programs: "key=value" pairs separated by ";", a value in double
// quotes ("" standing for one quote) when it holds a ";" or a quote or begins or ends with a blank.
#include <QString>

namespace senvara::util {

// The value as it stands in a connection string.
QString QuoteConnectionValue(const QString &value);
// "Provider=PostgreSQL;Data Source=host[:port];Initial Catalog=…;User ID=…;Password=…" (the port is left out
// when it is PostgreSQL's own 5432).
QString PostgreSqlConnectionText(const QString &host, int port, const QString &database, const QString &user,
                                 const QString &password);

} // namespace senvara::util
