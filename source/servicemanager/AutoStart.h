#pragma once
// The manager's entry in the system's start-up list, named after the instance ("Vantrel（<instance>）"):
// a systemd unit "vantrel-<instance>.service", enabled for the multi-user target, when the manager runs as root;
// an autostart entry "vantrel-<instance>.desktop" of the user's desktop session otherwise. Written on every start
// while "AutoRun" is "1", removed while it is "0".
#include <QString>

namespace senvara::servicemanager {

class TAutoStart {
public:
    // folder blank: the system's folder ("/etc/systemd/system" for a unit, "$XDG_CONFIG_HOME/autostart" for an
    // entry of the session).
    explicit TAutoStart(bool systemUnit, const QString &folder = {});
    // A unit when the manager runs as root, in the system's folder.
    static TAutoStart ForThisAccount();

    QString EntryPath(const QString &instance) const;
    // Writes or removes the entry that starts exePath. False (and why) when the folder cannot be written.
    bool Apply(bool on, const QString &instance, const QString &exePath, QString *error) const;
    // The entry's text.
    QString EntryText(const QString &instance, const QString &exePath) const;

private:
    QString WantsLink(const QString &instance) const;

    bool m_systemUnit;
    QString m_folder;
};

} // namespace senvara::servicemanager
