#pragma once
// The service manager's settings: "vantrel.ini" in the program folder, section [System].
//
// The keys of the engine and the control port ("AutoRun", "Instance Name", "Socket Port", "SA Password",
// "App Database") keep their meaning; the server is the site's PostgreSQL server, so a few keys say where it is
// and who runs it:
//   "Scramble Key"   the key of the scrambled password and of the control datagrams (16 printable characters);
//                    written with the password by `vantrel --set-password`, never built into the program
//   "SA Login"       the server's login that the password belongs to (default "sa")
//   "App Database"   the application database the program works in (default "senvara"): made on the server's
//                    first answer when it lacks it, owned by the SA login, and named by HELLO
//   "Data Folder"    the server's data folder (default "Data/pgdata" below the program folder); a folder that
//                    does not exist yet, or is empty, is made into a new cluster
//   "Server Folder"  the folder of the server programs (default: the installed version that suits the cluster)
//   "Service User"   the system account the server runs as when the manager runs as root (default "postgres")
//   "Server Options" further arguments of the server, separated by blanks (double quotes group)
// The password is read whenever it is needed, never kept in the clear anywhere else, never logged or echoed.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace senvara::servicemanager {

// Where a password comes from, and whether it could be read.
enum class TPasswordState {
    Ok,
    NoFile,     // "vantrel.ini" missing or not readable by this account
    NoKey,      // "Scramble Key" missing or blank
    Missing,    // "SA Password" missing or blank
    Unreadable, // "SA Password" is not scrambled text
};

struct TVantrelSettings {
    QString programFolder; // absolute, without a trailing separator
    bool autoRun = false;
    QString instanceName;
    int socketPort = 0; // 0 when the ini holds a value outside 1..65535
    QString appDatabase;
    QByteArray scrambleKey;
    QString saLogin;
    QString saPassword; // clear text, only when passwordState is Ok
    TPasswordState passwordState = TPasswordState::Missing;
    QString dataFolder;   // absolute
    QString serverFolder; // as configured (blank: found from the installed versions)
    QString serviceUser;
    QStringList serverOptions;
};

QString VantrelIniPath(const QString &programFolder);
TVantrelSettings ReadVantrelSettings(const QString &programFolder);
// Reads "Scramble Key" and "SA Password" again (a changed ini takes effect at once). Leaves password and key
// alone unless the state is Ok.
TPasswordState ReadSaPassword(const QString &programFolder, QString *password, QByteArray *key = nullptr);
// Why a password cannot be used, in the manager's words (empty for Ok).
QString PasswordStateText(TPasswordState state);
// Why a password cannot be stored (empty when it can): it is empty, holds control characters, or does not come
// back whole from its scrambled form.
QString PasswordProblem(const QString &password);
// Stores the password scrambled under the ini's key, making a key first when the ini has none; the ini is
// readable by its owner only. Throws platform::EIniFileError when the file cannot be written, and
// std::invalid_argument (with PasswordProblem's text) when the password cannot be stored.
void WriteSaPassword(const QString &programFolder, const QString &password);

} // namespace senvara::servicemanager
