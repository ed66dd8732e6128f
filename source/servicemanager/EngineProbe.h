#pragma once
// Real connections to the server on this machine (127.0.0.1 and the control port's number), as the SA login.
// Messages never hold the password.
#include <QString>

namespace senvara::servicemanager {

struct TEngineLogin {
    int port = 0;
    QString login;
    QString password;
};

// How long a check may wait for the server, from the connection to the answer to its statement: well below the
// manager's interval between checks.
inline constexpr int kProbeTimeoutMs = 3000;
// How long making the application database may wait, the same way: making one copies the template's files, which on
// a slow disk takes longer than a check.
inline constexpr int kDatabaseTimeoutMs = 30000;

// True when the server accepts the login and answers "SELECT 1" within timeoutMs; otherwise error says what the
// server or the network answered, or that no answer came in time. Never waits longer: a server that accepts the
// connection (or the login) and then stalls does not hold the manager's thread.
bool ProbeEngine(const TEngineLogin &login, QString *error, int timeoutMs = kProbeTimeoutMs);
// Makes the application database when the server does not have it yet. True when it exists afterwards; otherwise
// error says why, or that no answer came within timeoutMs (every wait, from the connection to the last statement's
// answer, is bounded as the check's are).
bool EnsureDatabase(const TEngineLogin &login, const QString &database, QString *error,
                    int timeoutMs = kDatabaseTimeoutMs);

} // namespace senvara::servicemanager
