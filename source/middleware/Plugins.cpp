/*
 * Sends a parcel to a named module on a server node and brings the module's answer back as another
 * parcel. ExchangePlugin does the round trip: it compresses the caller's parcel, wraps it in a
 * task request, commits that, reads the reply and unpacks the inner answer. TDllPlugin turns each
 * outcome into a stored error and an optional callback, while PluginCall reduces it to a bool for
 * the ini file and remote file clients. Those clients fill the input parcel with PutModuleHeader
 * followed by their arguments, then read named fields from the answer. Loading and unloading a
 * module use a smaller request of their own, with no inner parcel.
 */
#include "middleware/Plugins.h"

#include "middleware/Compression.h"
#include "middleware/DataSetImage.h"
#include "middleware/SystemHelpers.h"
#include "middleware/TaskCalls.h"
#include "middleware/UserConnection.h"
#include "platform/data/DataSet.h"

namespace senvara::middleware {

namespace {

// One value for each stage at which ExchangePlugin can stop, so that CallPlugin can give each its
// own error. A new value needs a case in CallPlugin; otherwise it returns false there with no
// error stored.
enum class TPluginOutcome { NotReady, ZipFailed, BuildFailed, NoReply, Invalid, Refused, UnzipFailed, Ok };

// What a caller may still need after a failed exchange: the raw reply, and the code and text that
// ReadTaskReply gives. All three stay empty when the exchange ends before the request is
// committed.
struct TPluginExchange {
    QString code, text;
    QByteArray reply;
};

// One plug-in call (task 53); databaseId is sent when not blank.
TPluginOutcome ExchangePlugin(TUserConnection *connection, const QString &targetNodeId, int timeoutSeconds,
                              const QString &pluginId, const QString &password, const QString &databaseId,
                              const TParcel &in, TParcel *out, TPluginExchange &x)
{
    if (targetNodeId.trimmed().isEmpty() || !connection || !connection->Connected())
        return TPluginOutcome::NotReady;
    QByteArray zipped;
    try {
        // An empty result counts as a failure because even a parcel without fields has a byte
        // form, its two leading counts.
        if (!CompressByMode(connection->CompressMode(), in.SaveToBytes(), zipped) || zipped.isEmpty())
            return TPluginOutcome::ZipFailed;
    } catch (const std::exception &) {
        return TPluginOutcome::ZipFailed;
    }
    TParcel request;
    try {
        // Must precede the encrypted puts: a new parcel has no key, those puts throw without one,
        // and nothing else here sets it. The same key is later handed to ReadTaskReply.
        PutTaskHeader(*connection, targetNodeId, request, 53);
        request.PutEncryptedString("PluginId", pluginId);
        request.PutEncryptedString("PluginPassword", password);
        if (!databaseId.trimmed().isEmpty())
            request.PutEncryptedString("DatabaseId", databaseId);
        request.PutBinary("InParcelStream", zipped);
    } catch (const std::exception &) {
        return TPluginOutcome::BuildFailed;
    }
    if (!CommitTask(*connection, targetNodeId, request, x.reply, timeoutSeconds))
        return TPluginOutcome::NoReply;
    TParcel reply;
    switch (ReadTaskReply(x.reply, request.Key(), reply, x.code, x.text)) {
    case TTaskReply::Invalid: return TPluginOutcome::Invalid;
    case TTaskReply::Refused: return TPluginOutcome::Refused;
    case TTaskReply::Ok: break;
    }
    // A module may succeed without an answer parcel. out then keeps whatever it held before the
    // call, so a caller that reuses a parcel can't tell old fields from new ones.
    if (!reply.FieldExists("OutParcelStream"))
        return TPluginOutcome::Ok;
    if (!out)
        return TPluginOutcome::UnzipFailed; // no answer was expected
    QByteArray bytes;
    // Uses the connection's mode, as the request did. A failure here leaves out untouched, whereas
    // a failed load further down leaves it empty.
    if (!DecompressByMode(connection->CompressMode(), reply.GetBinary("OutParcelStream"), bytes))
        return TPluginOutcome::UnzipFailed;
    // Copied before Clear and set again before the load, so out ends up with the key its caller
    // gave it and can still decipher fields.
    const QByteArray key = out->Key();
    out->Clear();
    out->SetKey(key);
    return out->LoadFromText(bytes) ? TPluginOutcome::Ok : TPluginOutcome::UnzipFailed;
}

// Ignores case, so a value that differs only in case counts as unchanged in SetTargetDatabaseId:
// with "Db1" held, setting "DB1" keeps "Db1".
bool SameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Passes an empty database id, so the request carries no "DatabaseId" field. The reply and any
// code or text from the server are dropped with x.
bool PluginCall(TUserConnection *connection, const QString &targetNodeId, int timeoutSeconds, const QString &pluginId,
                const QString &password, const TParcel &inParcel, TParcel *outParcel)
{
    TPluginExchange x;
    return ExchangePlugin(connection, targetNodeId, timeoutSeconds, pluginId, password, QString(), inParcel, outParcel,
                          x) == TPluginOutcome::Ok;
}

void PutModuleHeader(TParcel &in, const QString &moduleName, int functionId)
{
    in.PutString("ModuleType", QStringLiteral("Public"));
    in.PutString("ModuleName", moduleName);
    in.PutInteger("FunctionId", functionId);
}

// ---- TDllPlugin ----------------------------------------------------------------------------------------------

TDllPlugin::TDllPlugin(QObject *parent) : TTaskClient(parent) {}

// The callbacks share one type, so a single pointer list covers them; a new one has to be added
// here too. The body runs before any member is destroyed, so whatever the handlers captured is
// released while the object's fields still exist.
TDllPlugin::~TDllPlugin()
{
    for (auto *event :
         {&OnBinaryRPCSuccess, &OnBinaryRPCFail, &OnFetchPluginListSuccess, &OnFetchPluginListFail, &OnAddPluginSuccess,
          &OnAddPluginFail, &OnUpdatePluginSuccess, &OnUpdatePluginFail, &OnRemovePluginSuccess, &OnRemovePluginFail})
        *event = nullptr;
}

void TDllPlugin::SetTargetDatabaseId(const QString &value)
{
    if (!SameText(value, m_targetDatabaseId))
        m_targetDatabaseId = value;
}

// Reading empties both texts, so a second call gives empty ones. A successful call doesn't clear
// them: an error stays until it is read here or replaced by the next one.
void TDllPlugin::GetLastError(QString &code, QString &text)
{
    code = m_lastErrorCode;
    text = m_lastErrorText;
    m_lastErrorCode.clear();
    m_lastErrorText.clear();
}

// Stores the error before firing the callback, so a handler can already fetch it with
// GetLastError. The result is always false, which lets callers return it directly.
bool TDllPlugin::Fail(const QString &code, const QString &text, bool event)
{
    m_lastErrorCode = code;
    m_lastErrorText = text;
    if (event && OnBinaryRPCFail)
        OnBinaryRPCFail();
    return false;
}

bool TDllPlugin::CallPlugin(const QString &pluginId, const QString &pluginPassword, const TParcel &inParcel,
                            TParcel &outParcel)
{
    TPluginExchange x;
    const TPluginOutcome outcome = ExchangePlugin(m_connection.data(), m_targetNodeId, m_taskTimeout, pluginId,
                                                  pluginPassword, m_targetDatabaseId, inParcel, &outParcel, x);
    // Set before any callback fires, so handlers see this call's reply, and set on failures too.
    // LoadOrUnload differs: it keeps the previous text when no reply arrives.
    m_lastReply = KeptReplyText(x.reply);
    switch (outcome) {
    case TPluginOutcome::Ok:
        if (OnBinaryRPCSuccess)
            OnBinaryRPCSuccess();
        return true;
    case TPluginOutcome::NotReady: return Fail(QStringLiteral("0205305"), kTaskNotReadyText, true);
    case TPluginOutcome::ZipFailed:
        return Fail(QStringLiteral("0205308"), QStringLiteral("Local zip InParcel failed."), true);
    // The one outcome that stores no error and fires no callback; the caller sees only the false
    // result.
    case TPluginOutcome::BuildFailed: return false;
    case TPluginOutcome::NoReply: return Fail(QStringLiteral("0205307"), kTaskNoReplyText, true);
    case TPluginOutcome::Invalid: return Fail(QStringLiteral("0205306"), kTaskInvalidReplyText, true);
    case TPluginOutcome::Refused: return Fail(x.code, x.text, true);
    case TPluginOutcome::UnzipFailed:
        return Fail(QStringLiteral("0205309"), QStringLiteral("Local unzip OutParcel failed."), true);
    }
    return false;
}

// codes holds the local error codes in a fixed order: [0] not ready, [1] invalid reply, [2] no
// reply. For example, a load (task 109) that gets no reply stores "0210906". A refusal stores the
// code and text from the reply instead. No callback fires on this path, whether it succeeds or
// fails.
bool TDllPlugin::LoadOrUnload(int taskId, const QString &pluginId, const QString &pluginPassword, const char *codes[3])
{
    TUserConnection *connection = m_connection.data();
    if (m_targetNodeId.trimmed().isEmpty() || !connection || !connection->Connected())
        return Fail(QString::fromLatin1(codes[0]), kTaskNotReadyText, false);
    TParcel request;
    try {
        PutTaskHeader(*connection, m_targetNodeId, request, taskId);
        request.PutEncryptedString("PluginId", pluginId);
        request.PutEncryptedString("PluginPassword", pluginPassword);
    } catch (const std::exception &) {
        return false;
    }
    QByteArray response;
    if (!CommitTask(*connection, m_targetNodeId, request, response, m_taskTimeout))
        return Fail(QString::fromLatin1(codes[2]), kTaskNoReplyText, false);
    m_lastReply = KeptReplyText(response);
    TParcel reply;
    QString code, text;
    switch (ReadTaskReply(response, request.Key(), reply, code, text)) {
    case TTaskReply::Ok: return true;
    case TTaskReply::Invalid: return Fail(QString::fromLatin1(codes[1]), kTaskInvalidReplyText, false);
    case TTaskReply::Refused: return Fail(code, text, false);
    }
    return false;
}

bool TDllPlugin::LoadPlugin(const QString &pluginId, const QString &pluginPassword)
{
    static const char *codes[3] = {"0210904", "0210905", "0210906"};
    return LoadOrUnload(109, pluginId, pluginPassword, codes);
}

bool TDllPlugin::UnloadPlugin(const QString &pluginId, const QString &pluginPassword)
{
    static const char *codes[3] = {"0211004", "0211005", "0211006"};
    return LoadOrUnload(110, pluginId, pluginPassword, codes);
}

// ---- the remote ini file -------------------------------------------------------------------------------------

void TRemoteIniFile::SetDllPassword(const QString &value)
{
    // Compared without surrounding blanks, but stored and sent as given: with "abc" held, setting
    // " abc " changes nothing.
    if (value.trimmed() != m_password.trimmed())
        m_password = value;
}

bool TRemoteIniFile::ReadSection(const QString &section, QStringList &values)
{
    TUserConnection *connection = m_connection.data();
    if (!connection || !connection->Connected())
        return false;
    TParcel in, out;
    in.SetKey(connection->TransferKey());
    out.SetKey(connection->TransferKey());
    PutModuleHeader(in, QStringLiteral("RemoteIniFile"), 4);
    in.PutString("IniFileName", IniFilename);
    in.PutString("SectionName", section);
    // Two things must hold: the exchange worked and the module reported success. A missing
    // "ProcessResult" reads as false, so a reply without an answer parcel fails here too.
    if (!PluginCall(connection, m_targetNodeId, m_taskTimeout, QStringLiteral("RemoteIniFile"), m_password, in, &out) ||
        !out.GetBoolean("ProcessResult"))
        return false;
    QString text = out.GetString("ValueList");
    // Brings both line endings to one before splitting, and blank lines are dropped:
    // "a=1\r\n\r\nb=2" gives "a=1" and "b=2".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    values = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return true;
}

// ---- the remote files ----------------------------------------------------------------------------------------

void TRemoteFiles::SetDllPassword(const QString &value)
{
    if (value.trimmed() != m_password.trimmed())
        m_password = value;
}

// Shared path of the remote file functions. Only a null connection is tested here, because
// TransferKey is read from it; ExchangePlugin checks that it is connected and that a node is set.
// arguments may be empty, as for the disk list, and runs after the module header so its fields
// follow it.
bool TRemoteFiles::Call(int functionId, const std::function<void(TParcel &)> &arguments, TParcel *out)
{
    TUserConnection *connection = m_connection.data();
    if (!connection)
        return false;
    TParcel in;
    in.SetKey(connection->TransferKey());
    PutModuleHeader(in, QStringLiteral("RemoteFiles"), functionId);
    if (arguments)
        arguments(in);
    if (out)
        out->SetKey(connection->TransferKey());
    return PluginCall(connection, m_targetNodeId, m_taskTimeout, QStringLiteral("remotefiles"), m_password, in, out);
}

bool TRemoteFiles::GetDiskList(QString &disks)
{
    TParcel out;
    // Cleared first, so a failed call leaves an empty text and not the previous list.
    disks.clear();
    if (!Call(1, {}, &out))
        return false;
    disks = out.GetString("DiskList");
    return true;
}

bool TRemoteFiles::ListFiles(const QString &path, int attributes, const QString &mask, platform::TDataSet &fileList,
                             QString *tooLarge)
{
    TParcel out;
    const bool ok = Call(
        3,
        [&](TParcel &in) {
            in.PutString("Path", path);
            in.PutInteger("FileAttributes", attributes);
            in.PutString("FileMask", mask);
        },
        &out);
    // Done whether or not the call worked, so entries of an earlier listing don't remain after a
    // failure. The index is reset before the image is read, so an old one isn't applied to the new
    // content.
    fileList.Close();
    if (!fileList.IndexFieldNames().isEmpty())
        fileList.SetIndexFieldNames(QString());
    QString refused;
    // Only a refusal for size turns a completed call into a failure. Without a "FileList" value
    // the dataset stays closed and the result is still true.
    if (ok)
        out.GetDataSet("FileList", fileList, &refused);
    // Written on every path, so a text left from an earlier call is replaced by an empty one.
    if (tooLarge)
        *tooLarge = refused;
    return ok && refused.isEmpty();
}

bool TRemoteFiles::MakeDir(const QString &dirName)
{
    // With no output parcel, true means that the server accepted the task and sent no answer
    // parcel; one that carries "OutParcelStream" makes the call fail. RemoveDir and DeleteFile
    // work the same way.
    return Call(
        4, [&](TParcel &in) { in.PutString("DirName", dirName); }, nullptr);
}

bool TRemoteFiles::RemoveDir(const QString &dirName)
{
    return Call(
        5, [&](TParcel &in) { in.PutString("DirName", dirName); }, nullptr);
}

bool TRemoteFiles::DeleteFile(const QString &fileName)
{
    return Call(
        10, [&](TParcel &in) { in.PutString("FileName", fileName); }, nullptr);
}

// False means either that the file is absent or that the call failed; the two can't be told apart
// here. DirectoryExists behaves alike.
bool TRemoteFiles::FileExists(const QString &fileName)
{
    TParcel out;
    return Call(
               19, [&](TParcel &in) { in.PutString("FileName", fileName); }, &out) &&
           out.GetBoolean("FileExists");
}

bool TRemoteFiles::DirectoryExists(const QString &dirName)
{
    TParcel out;
    // The argument is named "DirectoryName" here, but "DirName" in MakeDir and RemoveDir.
    return Call(
               20, [&](TParcel &in) { in.PutString("DirectoryName", dirName); }, &out) &&
           out.GetBoolean("DirectoryExists");
}

} // namespace senvara::middleware
