#pragma once
// Server plug-ins: named modules of a node server that take a parcel and give one back (task 53), loaded and
// unloaded on demand (tasks 109, 110). TDllPlugin is the general caller; the file transfer, the remote ini
// file and the remote files call their plug-ins through the lean exchange (PluginCall) that reports nothing
// but its outcome.
//
// A module's input parcel starts with the code-paged texts "ModuleType" "Public" and "ModuleName", then the
// Integer "FunctionId" and the function's arguments.
#include "middleware/Parcel.h"
#include "middleware/TaskClient.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace senvara::platform {
class TDataSet;
}

namespace senvara::middleware {

class TUserConnection;

// The lean plug-in call: no database, no error codes; when outParcel is null an answer that carries
// "OutParcelStream" is a failure.
bool PluginCall(TUserConnection *connection, const QString &targetNodeId, int timeoutSeconds, const QString &pluginId,
                const QString &password, const TParcel &inParcel, TParcel *outParcel);
// The input parcel of a public module: "ModuleType" "Public", "ModuleName", "FunctionId".
void PutModuleHeader(TParcel &in, const QString &moduleName, int functionId);

class TDllPlugin : public TTaskClient {
    Q_OBJECT
public:
    explicit TDllPlugin(QObject *parent = nullptr);
    ~TDllPlugin() override;

    const QString &TargetDatabaseId() const { return m_targetDatabaseId; }
    void SetTargetDatabaseId(const QString &value);

    std::function<void()> OnBinaryRPCSuccess, OnBinaryRPCFail;
    // Nothing fires these; they are kept for the component's users.
    std::function<void()> OnFetchPluginListSuccess, OnFetchPluginListFail, OnAddPluginSuccess, OnAddPluginFail,
        OnUpdatePluginSuccess, OnUpdatePluginFail, OnRemovePluginSuccess, OnRemovePluginFail;

    // Task 53. OutParcel is replaced by the module's answer when there is one, else left as it is.
    bool CallPlugin(const QString &pluginId, const QString &pluginPassword, const TParcel &inParcel,
                    TParcel &outParcel);
    bool LoadPlugin(const QString &pluginId, const QString &pluginPassword);
    bool UnloadPlugin(const QString &pluginId, const QString &pluginPassword);
    // The last error, cleared afterwards.
    void GetLastError(QString &code, QString &text);
    // What is kept of the last reply (KeptReplyText of TaskCalls.h).
    const QString &LastReplyText() const { return m_lastReply; }

private:
    bool Fail(const QString &code, const QString &text, bool event);
    bool LoadOrUnload(int taskId, const QString &pluginId, const QString &pluginPassword, const char *codes[3]);

    QString m_targetDatabaseId;
    QString m_lastErrorCode, m_lastErrorText, m_lastReply;
};

// A section of an ini file on the node (module "RemoteIniFile").
class TRemoteIniFile : public TTaskClient {
    Q_OBJECT
public:
    explicit TRemoteIniFile(QObject *parent = nullptr) : TTaskClient(parent) {}

    const QString &DllPassword() const { return m_password; }
    void SetDllPassword(const QString &value);
    QString IniFilename;

    // The section's "key=value" lines; values is untouched on failure.
    bool ReadSection(const QString &section, QStringList &values);

private:
    QString m_password;
};

// The node's disks, folders and files (module "remotefiles").
class TRemoteFiles : public TTaskClient {
    Q_OBJECT
public:
    explicit TRemoteFiles(QObject *parent = nullptr) : TTaskClient(parent) {}

    const QString &DllPassword() const { return m_password; }
    void SetDllPassword(const QString &value);

    bool GetDiskList(QString &disks);
    // fileList receives the entries: FileName, FileAttr (bit 16: a folder), FileSize, FileDateTime
    // ("yyyyMMddHHmmss"). A list too large to hold fails, and tooLarge says why.
    bool ListFiles(const QString &path, int attributes, const QString &mask, platform::TDataSet &fileList,
                   QString *tooLarge = nullptr);
    bool MakeDir(const QString &dirName);
    bool RemoveDir(const QString &dirName);
    bool DeleteFile(const QString &fileName);
    bool FileExists(const QString &fileName);
    bool DirectoryExists(const QString &dirName);

private:
    bool Call(int functionId, const std::function<void(TParcel &)> &arguments, TParcel *out);

    QString m_password;
};

} // namespace senvara::middleware
