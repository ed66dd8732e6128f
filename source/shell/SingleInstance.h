#pragma once
// One running copy per user and installation folder. The first copy holds a lock file; once its main window
// exists it also listens on a local socket (the window mark). A second copy finds the lock taken, and when it
// can reach the first copy's socket it says "软件已在运行中!" before it ends.
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace senvara::shell {

class TSingleInstance {
public:
    explicit TSingleInstance(const QString &appDir);
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    // True when this is the only running copy; the lock is then held until this object ends.
    bool TryAcquire();
    bool IsOwner() const { return m_owner; }
    // The running copy's main window sets its mark: from now on a second copy can reach it.
    bool MarkMainWindow();
    bool IsMarked() const;
    // Seen from a second copy: does the running copy show its main window mark?
    bool RunningCopyHasWindow() const;

    QString LockFilePath() const { return m_lockPath; }
    QString ServerName() const { return m_serverName; }

private:
    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    bool m_owner = false;
};

// The program's single-instance check: keeps the instance for the whole run when it is the only copy;
// otherwise says "软件已在运行中!" when the running copy's window is marked, and returns false.
bool CheckSingleInstance(const QString &appDir);
// Called by the main window when it is created (no-op without CheckSingleInstance).
void MarkRunningMainWindow();
// Drops the program's instance (the lock is released); used at the very end and by tests.
void ReleaseSingleInstance();

} // namespace senvara::shell
