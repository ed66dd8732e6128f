#pragma once
// Starting programs and finding running processes (read from /proc).
//
// Executable names are compared trimmed and without regard to case; a name given with a ".exe" ending also
// matches the same name without it, so configured Windows-style names keep working.
#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::platform {

struct TProcessEntry {
    qint64 pid = 0; // 0 when nothing was found
    qint64 parentPid = 0;
    int threads = 0;
    int priority = 0;
    QString exeName; // file name of the executable
    QString exePath; // full path when readable (own user's processes), else empty
    bool found() const { return pid > 0; }
};

// Every running process that can be seen.
QList<TProcessEntry> ListProcesses();
// The first running process with that executable name; an empty entry (pid 0, empty name) when the name is
// blank or nothing matches.
TProcessEntry FindProcess(const QString &exeName);
// How many running processes have that executable name; 0 for a blank name.
int CountProcesses(const QString &exeName);
// Full path of the first running process with that executable name that has a readable path; empty otherwise.
QString FindProcessPath(const QString &exeName);
// True when exeName (trimmed, any case, optional ".exe") names the executable file name actual.
bool SameExeName(const QString &exeName, const QString &actual);

// Starts a program without a window of its own and without waiting. False when it cannot be started.
bool StartDetached(const QString &program, const QStringList &arguments = {}, const QString &workDir = {},
                   qint64 *pid = nullptr);
// Starts a program without a window and waits for it (timeoutMs < 0: no limit; the program is killed when
// the time runs out). Returns its exit code, or -1 when it could not start, crashed or timed out. Standard
// output and error, merged, go to output when given.
int RunHidden(const QString &program, const QStringList &arguments, int timeoutMs = -1, QString *output = nullptr,
              const QString &workDir = {});
// Asks a process to end (SIGTERM) and, when it is still there after graceMs, kills it. True when it is gone.
bool TerminateProcess(qint64 pid, int graceMs = 3000);

} // namespace senvara::platform
