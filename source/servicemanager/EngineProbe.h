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

// True when the server accepts the login; otherwise error says what the server or the network answered.
bool ProbeEngine(const TEngineLogin &login, QString *error);
// Makes the application database when the server does not have it yet. True when it exists afterwards.
bool EnsureDatabase(const TEngineLogin &login, const QString &database, QString *error);

} // namespace senvara::servicemanager
