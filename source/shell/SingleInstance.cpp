/*
 * Builds one name from the user id and the installation folder and uses it for both a lock file
 * and a local socket. CheckSingleInstance takes the lock and, on success, parks the owning object
 * in a function-local static; MarkRunningMainWindow opens the socket through that object, so it
 * acts only after a successful check. A copy that cannot get the lock keeps nothing and merely
 * probes the socket.
 */
#include "shell/SingleInstance.h"

#include "platform/core/MessageBoxes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <unistd.h>

using namespace senvara::platform;

namespace senvara::shell {

namespace {

QString InstanceKey(const QString &appDir)
{
    // Symbolic links are resolved, so two routes to one folder give the same key; the result is
    // empty when the folder does not exist, hence the fallback.
    QString dir = QFileInfo(appDir).canonicalFilePath();
    if (dir.isEmpty())
        dir = QDir::cleanPath(QFileInfo(appDir).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(dir.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("senvara-%1-%2").arg(uint(getuid())).arg(QString::fromLatin1(hash));
}

std::unique_ptr<TSingleInstance> &ProgramInstance()
{
    static std::unique_ptr<TSingleInstance> instance;
    return instance;
}

} // namespace

TSingleInstance::TSingleInstance(const QString &appDir)
{
    const QString key = InstanceKey(appDir);
    m_lockPath = QDir(QDir::tempPath()).filePath(key + QStringLiteral(".lock"));
    m_serverName = key;
}

// The socket goes before the lock, because m_server is closed here and m_lock is destroyed later.
// In the other order a new copy could already be listening under the same name when this close
// removes the socket file.
TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close();
}

bool TSingleInstance::TryAcquire()
{
    if (m_owner)
        return true;
    auto lock = std::make_unique<QLockFile>(m_lockPath);
    lock->setStaleLockTime(0); // a lock whose process is gone is taken over, however old it is
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    m_owner = true;
    return true;
}

bool TSingleInstance::MarkMainWindow()
{
    if (!m_owner)
        return false;
    if (m_server && m_server->isListening())
        return true;
    // Also reached after a failed listen: the old server object is not listening, so it is
    // replaced and the call can be repeated.
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left by a crashed copy is ours to remove.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName))
        return false;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [server = m_server.get()] {
        while (QLocalSocket *s = server->nextPendingConnection()) {
            s->write("9527\n");
            s->flush();
            s->disconnectFromServer();
            s->deleteLater();
        }
    });
    return true;
}

bool TSingleInstance::IsMarked() const
{
    return m_server && m_server->isListening();
}

bool TSingleInstance::RunningCopyHasWindow() const
{
    // Being connected is the whole answer; the text the server sends is not read. The wait blocks
    // for at most one second.
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    const bool found = socket.waitForConnected(1000);
    socket.abort();
    return found;
}

bool CheckSingleInstance(const QString &appDir)
{
    auto instance = std::make_unique<TSingleInstance>(appDir);
    if (instance->TryAcquire()) {
        ProgramInstance() = std::move(instance);
        return true;
    }
    if (instance->RunningCopyHasWindow())
        HintBox(QStringLiteral("软件已在运行中!"));
    return false;
}

void MarkRunningMainWindow()
{
    if (ProgramInstance())
        ProgramInstance()->MarkMainWindow();
}

void ReleaseSingleInstance()
{
    ProgramInstance().reset();
}

} // namespace senvara::shell
