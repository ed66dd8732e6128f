/*
 * Builds connection strings from separate parts, quoting the values that would otherwise break the
 * "key=value;" form.
 */
#include "util/ConnectionText.h"

#include <QStringList>

namespace senvara::util {

QString QuoteConnectionValue(const QString &value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && value.trimmed() == value)
        return value;
    // Inner quotes are doubled before the outer pair is added: a;b"c becomes "a;b""c".
    return QLatin1Char('"') + QString(value).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString PostgreSqlConnectionText(const QString &host, int port, const QString &database, const QString &user,
                                 const QString &password)
{
    // The port is joined to the host before quoting, so both form one value: port 5433 on host db
    // gives db:5433, port 5432 just db.
    const QString dataSource = port == 5432 ? host : host + QLatin1Char(':') + QString::number(port);
    return QStringList{QStringLiteral("Provider=PostgreSQL"),
                       QStringLiteral("Data Source=") + QuoteConnectionValue(dataSource),
                       QStringLiteral("Initial Catalog=") + QuoteConnectionValue(database),
                       QStringLiteral("User ID=") + QuoteConnectionValue(user),
                       QStringLiteral("Password=") + QuoteConnectionValue(password)}
        .join(QLatin1Char(';'));
}

} // namespace senvara::util
