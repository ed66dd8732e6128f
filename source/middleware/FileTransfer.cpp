/*
 * Moves files between the local disk and a node block by block, and sends folder trees by way of
 * single uploads. UploadFile and DownloadFile check the connection and the file, settle the size
 * with the node and hand over to Run, which starts the workers. Each worker takes a block from
 * NextBlock, exchanges it and reports to BlockDone or BlockFailed. The abort flag stops all of
 * them, and separate mutexes guard handing out blocks, the file position, the finished run and the
 * last error.
 */
#include "middleware/FileTransfer.h"

#include "middleware/Parcel.h"
#include "middleware/Plugins.h"
#include "middleware/SystemHelpers.h"
#include "middleware/UserConnection.h"

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <limits>

namespace senvara::middleware {

namespace {

constexpr int kUpload = 1, kDownload = 2;
// The largest size that still fits the signed 32-bit fields of a parcel, 2147483647 bytes.
constexpr qint64 kLargest = std::numeric_limits<qint32>::max();

QString WithTrailing(QString path, QChar separator)
{
    // Either kind of slash counts as an ending, so a path that has one is never given a second.
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += separator;
    return path;
}

} // namespace

TFileTransfer::TFileTransfer(QObject *parent) : TTaskClient(parent) {}

TFileTransfer::~TFileTransfer()
{
    OnUploadSuccess = OnUploadFail = OnDownloadSuccess = OnDownloadFail = nullptr;
    OnFileTransferProgress = nullptr;
    // The flag goes up before the join, so that a worker still in its loop leaves at its next
    // check instead of taking further blocks.
    m_abort = true;
    m_folderAbort = true;
    JoinWorkers();
}

bool TFileTransfer::SetThreadCount(int value)
{
    if (value < 1 || value > 16)
        return RefuseValue(QStringLiteral("Invalid value! (1-16 threads allowed)"));
    // Run reads this once when it starts its workers, so a change during a transfer counts from
    // the next one.
    m_threadCount = value;
    return true;
}

void TFileTransfer::SetAssociatedPluginPassword(const QString &value)
{
    // The comparison ignores outer blanks but the value is stored with them; a password that
    // differs only in such blanks does not replace the old one.
    if (value.trimmed() != m_pluginPassword.trimmed())
        m_pluginPassword = value;
}

int TFileTransfer::BlockCount(qint64 size, int blockSize)
{
    if (size <= 0 || blockSize <= 0)
        return 0;
    // With 8192-byte blocks, 20000 bytes make two full blocks and a remainder of 3616, so 3
    // blocks.
    return int(size / blockSize + (size % blockSize ? 1 : 0));
}

int TFileTransfer::CompletedBlocks() const
{
    std::lock_guard lock(m_completion);
    // m_lastRun is the index of the last block in the unbroken run, -1 for none, so one more is
    // both the count and the block to resume from.
    return m_lastRun + 1;
}

QString TFileTransfer::LastErrorCode() const
{
    std::lock_guard lock(m_errorLock);
    return m_lastErrorCode;
}

QString TFileTransfer::LastErrorText() const
{
    std::lock_guard lock(m_errorLock);
    return m_lastErrorText;
}

bool TFileTransfer::Fail(const QString &code, const QString &text, bool upload)
{
    {
        std::lock_guard lock(m_errorLock);
        m_lastErrorCode = code;
        // A null text, unlike an empty one, keeps the text recorded earlier. Run's callers rely on
        // this to add their own code to the reason a worker has left.
        if (!text.isNull())
            m_lastErrorText = text;
    }
    // The event runs after the lock is released, because a handler will want LastErrorCode or
    // LastErrorText, which take the same mutex. The false returned below lets callers end with
    // "return Fail(...)".
    const auto &event = upload ? OnUploadFail : OnDownloadFail;
    if (event)
        event();
    return false;
}

// Task 33 (the remote size) or 34 (the announcement of an upload) on the calling thread.
bool TFileTransfer::AnnounceOrSize(int taskId, const QString &remote, qint64 size, qint64 &remoteSize)
{
    // The task gives the first five digits and the kind of failure the last two: 03 not ready, 04
    // no reply, 05 invalid reply. A size request without an answer thus ends as "0203304".
    const QString base = taskId == 33 ? QStringLiteral("02033") : QStringLiteral("02034");
    TUserConnection *connection = m_connection.data();
    if (m_targetNodeId.trimmed().isEmpty() || !connection || !connection->Connected()) {
        std::lock_guard lock(m_errorLock);
        m_lastErrorCode = base + QStringLiteral("03");
        m_lastErrorText = kTaskNotReadyText;
        return false;
    }
    TParcel request;
    PutTaskHeader(*connection, m_targetNodeId, request, taskId);
    request.PutString("FileName", remote);
    // The cast loses nothing, since UploadFile has already refused a size above kLargest.
    if (taskId == 34)
        request.PutInteger("FileSize", qint32(size));
    QByteArray response;
    QString code, text;
    if (!CommitTask(*connection, m_targetNodeId, request, response, m_taskTimeout)) {
        code = base + QStringLiteral("04");
        text = kTaskNoReplyText;
    } else {
        TParcel reply;
        switch (ReadTaskReply(response, request.Key(), reply, code, text)) {
        case TTaskReply::Ok: remoteSize = reply.GetInteger("FileSize"); return true;
        case TTaskReply::Invalid:
            code = base + QStringLiteral("05");
            text = kTaskInvalidReplyText;
            break;
        // A refusal keeps the code and text that ReadTaskReply was given to fill.
        case TTaskReply::Refused: break;
        }
    }
    std::lock_guard lock(m_errorLock);
    m_lastErrorCode = code;
    m_lastErrorText = text;
    return false;
}

bool TFileTransfer::UploadFile(const QString &localFile, const QString &remoteFile, int firstBlock)
{
    if (m_busy)
        return Fail(QStringLiteral("0250101"), QStringLiteral("System busy."), true);
    TUserConnection *connection = m_connection.data();
    if (m_targetNodeId.trimmed().isEmpty() || !connection || !connection->Connected())
        return Fail(QStringLiteral("0250102"), QStringLiteral("System not ready to transfer."), true);
    if (!QFileInfo(localFile).isFile())
        return Fail(QStringLiteral("0250103"), QStringLiteral("Local file not found."), true);
    TNodeAddress node;
    if (!connection->ResolveTaskNode(m_targetNodeId, node))
        return Fail(QStringLiteral("0250107"), QStringLiteral("Locate target node failed."), true);
    m_file.setFileName(localFile);
    if (!m_file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("0250104"), QStringLiteral("Open local file failed."), true);
    m_size = m_file.size();
    // Checked before the blocks are counted and announced, because offsets and size travel as
    // 32-bit numbers.
    if (m_size > kLargest) {
        m_file.close();
        return Fail(QStringLiteral("0250104"), QStringLiteral("The file is too large (2 GiB or more)."), true);
    }
    m_blocks = BlockCount(m_size, BlockSize);
    // firstBlock may equal the block count: everything is then done already, and Run succeeds
    // without starting a worker.
    if (firstBlock < 0 || m_blocks < firstBlock) {
        m_file.close();
        return Fail(QStringLiteral("0250105"), QStringLiteral("Invalid first block Id."), true);
    }
    if (firstBlock == 0) {
        // The announcement gets its own, longer timeout; Run sets the one for the blocks.
        m_taskTimeout = 180;
        qint64 ignored = 0;
        if (!AnnounceOrSize(34, remoteFile, m_size, ignored)) {
            m_file.close();
            // Code and text are those AnnounceOrSize has just stored; the call is made for the
            // event and the false result.
            return Fail(LastErrorCode(), QString(), true);
        }
    }
    m_address = node.Address;
    m_port = node.TaskPort;
    const bool ok = Run(kUpload, remoteFile, firstBlock);
    // Run has joined its workers, so none of them can still be reading from the file.
    m_file.close();
    if (!ok)
        return Fail(QStringLiteral("0250106"), QString(), true);
    if (OnUploadSuccess)
        OnUploadSuccess();
    return true;
}

bool TFileTransfer::DownloadFile(const QString &remoteFile, const QString &localFile, int firstBlock)
{
    if (m_busy)
        return Fail(QStringLiteral("0250201"), QStringLiteral("System busy."), false);
    TUserConnection *connection = m_connection.data();
    if (m_targetNodeId.trimmed().isEmpty() || !connection || !connection->Connected())
        return Fail(QStringLiteral("0250202"), QStringLiteral("System not ready to transfer."), false);
    TNodeAddress node;
    if (!connection->ResolveTaskNode(m_targetNodeId, node))
        return Fail(QStringLiteral("0250207"), QStringLiteral("Locate target node failed."), false);
    m_taskTimeout = 45;
    qint64 size = 0;
    // A negative size in the reply counts as a failed request. Either way, the code AnnounceOrSize
    // stored gives way to this one.
    if (!AnnounceOrSize(33, remoteFile, 0, size) || size < 0)
        return Fail(QStringLiteral("0250203"), QStringLiteral("Get remote file size failed."), false);
    m_size = size;
    m_blocks = BlockCount(m_size, BlockSize);
    if (firstBlock < 0 || m_blocks < firstBlock)
        return Fail(QStringLiteral("0250204"), QStringLiteral("Invalid first block Id."), false);
    // The blocks go into a file beside the target; the target is replaced only once every block is in, so a
    // download that fails or is cancelled leaves the file it would replace as it was (and the partial file for
    // resuming from the blocks already in).
    const QString partFile = PartialDownloadFile(localFile);
    m_file.setFileName(partFile);
    if (firstBlock == 0) {
        bool created = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        if (!created) {
            // Second attempt: an old partial file may be write-protected or otherwise refuse to
            // open, so it is made writable, removed and created afresh.
            QFile::setPermissions(partFile, QFile::permissions(partFile) | QFileDevice::WriteOwner);
            if (QFileInfo::exists(partFile))
                QFile::remove(partFile);
            created = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
        // The file gets its full length at once, since the blocks arrive in any order and each is
        // written at its own offset.
        if (created && m_size > 0)
            created = m_file.resize(m_size);
        m_file.close();
        if (!created)
            return Fail(QStringLiteral("0250205"), QStringLiteral("Create local file failed."), false);
    }
    // A new and a resumed file both go through this open. ReadWrite keeps the content, whereas
    // WriteOnly alone would make QFile truncate it and lose the blocks already in.
    if (!m_file.open(QIODevice::ReadWrite))
        return Fail(QStringLiteral("0250206"),
                    firstBlock == 0 ? QStringLiteral("Create local file failed.")
                                    : QStringLiteral("Open local file failed."),
                    false);
    m_address = node.Address;
    m_port = node.TaskPort;
    const bool ok = Run(kDownload, remoteFile, firstBlock);
    // Closing flushes what QFile still buffers, so it has to come before the rename.
    m_file.close();
    if (!ok)
        return Fail(QStringLiteral("0250207"), QString(), false);
    // rename(2) replaces the target in one step: it is either the old file or the whole new one
    std::error_code replaced;
    // This overload reports a failure through the error code instead of throwing; the partial file
    // then stays where it is.
    std::filesystem::rename(std::filesystem::path(partFile.toStdString()),
                            std::filesystem::path(localFile.toStdString()), replaced);
    if (replaced)
        return Fail(QStringLiteral("0250205"), QStringLiteral("Create local file failed."), false);
    if (OnDownloadSuccess)
        OnDownloadSuccess();
    return true;
}

QString TFileTransfer::PartialDownloadFile(const QString &localFile)
{
    // The name is only extended, so both files share a folder and the final rename does not have
    // to cross file systems.
    return localFile + QStringLiteral(".part");
}

// Steps 5-7: the workers carry the blocks from firstBlock on while this thread keeps the window alive.
bool TFileTransfer::Run(int direction, const QString &remote, int firstBlock)
{
    m_taskTimeout = 120;
    // Events are handled while Run waits, so a handler could start another transfer; the flag
    // makes UploadFile and DownloadFile turn it away.
    m_busy = true;
    m_direction = direction;
    {
        std::lock_guard lock(m_completion);
        // Resuming at block 3 marks blocks 0 to 2 as done and sets m_lastRun to 2, so progress
        // goes on from 3.
        m_done.assign(size_t(m_blocks), 0);
        for (int i = 0; i < firstBlock; ++i)
            m_done[size_t(i)] = 1;
        m_lastRun = firstBlock - 1;
    }
    // The fields from here to m_workerTimeout are what the workers read; they have to be set
    // before the first thread starts.
    m_nextBlock = firstBlock;
    m_abort = false;
    m_remote = remote;
    m_identity = TTaskIdentity::Of(*m_connection);
    m_workerTimeout = m_taskTimeout;
    const auto finished = [this] {
        std::lock_guard lock(m_completion);
        // An empty file has no blocks and is finished from the outset, with m_lastRun at -1.
        return m_lastRun + 1 >= m_blocks;
    };
    if (m_blocks > 0 && !finished()) {
        // No more threads than blocks left: with 2 blocks to go and 4 threads allowed, 2 start.
        const int workers = std::min(m_blocks - firstBlock, m_threadCount);
        for (int i = 0; i < workers; ++i)
            m_workers.emplace_back(&TFileTransfer::Worker, this);
        while (!finished() && !m_abort)
            WaitWithMessages(10);
    }
    // The result is fixed before the last wait, so a cancel handled during that wait no longer
    // changes it.
    const bool ok = finished() && !m_abort;
    WaitWithMessages(10);
    m_abort = m_abort || !ok;
    // Joined before m_busy falls, so the next transfer cannot reset the shared fields under a
    // running worker.
    JoinWorkers();
    m_busy = false;
    return ok;
}

void TFileTransfer::JoinWorkers()
{
    for (std::thread &t : m_workers)
        if (t.joinable())
            t.join();
    // Destroying a thread that is still joinable would end the program, hence the joins before the
    // list is cleared.
    m_workers.clear();
}

bool TFileTransfer::NextBlock(int &index, int &length)
{
    std::lock_guard lock(m_handOut);
    if (m_abort || m_nextBlock >= m_blocks)
        return false;
    // Taken and advanced under the lock, so no two workers get the same block.
    index = m_nextBlock++;
    const qint64 start = qint64(index) * BlockSize;
    // The last block carries just the rest: for 20000 bytes, block 2 starts at 16384 and is 3616
    // long.
    length = int(std::min<qint64>(BlockSize, m_size - start));
    return true;
}

void TFileTransfer::BlockDone(int index)
{
    std::lock_guard lock(m_completion);
    m_done[size_t(index)] = 1;
    // Blocks finish in any order, but only the unbroken run counts. If 0 and 2 are done, the run
    // stays at 0; once 1 arrives it jumps to 2 and 3 blocks are reported.
    int run = m_lastRun;
    while (run + 1 < m_blocks && m_done[size_t(run + 1)])
        ++run;
    if (run > m_lastRun) {
        m_lastRun = run;
        if (OnFileTransferProgress) {
            // The handler runs with m_completion held, so it must not call CompletedBlocks, which
            // locks the same mutex. An exception is swallowed because one leaving a thread's
            // function would end the program.
            try {
                OnFileTransferProgress(m_blocks, m_lastRun + 1);
            } catch (...) {}
        }
    }
}

void TFileTransfer::BlockFailed(const QString &text)
{
    // The first failure tells why the transfer stopped; what the stop then interrupts says nothing new.
    std::lock_guard lock(m_errorLock);
    // The exchange returns the former value, so only the caller that raises the flag writes the
    // text. The error code follows later, from UploadFile or DownloadFile.
    if (!m_abort.exchange(true))
        m_lastErrorText = text;
}

void TFileTransfer::Worker()
{
    TUserConnection *connection = m_connection.data();
    TParcel parcel;
    const bool upload = m_direction == kUpload;
    int index = 0, length = 0;
    // A block taken here and then failed is not handed out again in this transfer; it stays
    // unmarked, so the finished run ends before it.
    while (!m_abort && connection && NextBlock(index, length)) {
        const qint64 offset = qint64(index) * BlockSize;
        try {
            // One parcel serves for the request and then for the reply, so the fields of the
            // previous round have to go first.
            parcel.Clear();
            PutTaskHeaderFields(m_identity, m_targetNodeId, parcel);
            parcel.PutString("FileName", m_remote);
            parcel.PutInteger("BlockSize", length);
            parcel.PutInteger("BlockOffset", qint32(offset));
            parcel.PutInteger("TaskId", upload ? 36 : 35);
            if (upload) {
                QByteArray block;
                try {
                    // All workers share one file position, so seek and read must happen under the
                    // same lock.
                    std::lock_guard lock(m_fileLock);
                    if (m_file.seek(offset))
                        block = m_file.read(length);
                } catch (const std::exception &) {
                    return BlockFailed(QStringLiteral("Error occured while reading local file."));
                }
                // Fewer bytes than planned, as when the file has shrunk since its size was taken,
                // stop the transfer.
                if (block.size() != length)
                    return BlockFailed(QStringLiteral("Read file block from local file failed."));
                if (!parcel.PutBinary("BlockData", block))
                    return BlockFailed(QStringLiteral("Put file block to parcel failed.") + SystemErrorText());
            }
        } catch (const std::exception &) {
            return BlockFailed(QStringLiteral("Generate request parcel error."));
        }
        QString error;
        QByteArray response;
        TBlockTaskOptions options = BlockOptions;
        options.timeoutSeconds = m_workerTimeout;
        // The lambda lets the exchange see the abort flag, so it need not depend on this loop to
        // notice a stop.
        if (!CommitBlockTask(
                *connection, [this] { return m_abort.load(); }, m_address, error, response, parcel, m_port, options))
            return BlockFailed(error);
        QString code, text;
        switch (ReadTaskReply(response, m_identity.transferKey, parcel, code, text)) {
        case TTaskReply::Invalid: return BlockFailed(kTaskInvalidReplyText);
        case TTaskReply::Refused: return BlockFailed(QStringLiteral("Remote Error is [") + text + QLatin1Char(']'));
        case TTaskReply::Ok: break;
        }
        if (!upload) {
            const QByteArray data = parcel.GetBinary("BlockData");
            // Stays -1 when the data is empty or the seek fails, which the check below then treats
            // as a failed write.
            qint64 written = -1;
            try {
                std::lock_guard lock(m_fileLock);
                if (!data.isEmpty() && m_file.seek(offset))
                    written = m_file.write(data);
            } catch (const std::exception &) {
                return BlockFailed(QStringLiteral("Error occured while writing to local file."));
            }
            if (data.size() != length || written != data.size())
                return BlockFailed(QStringLiteral("Retry to write block to local file failed."));
        }
        // Reported only after the exchange and, for a download, the write have succeeded, so the
        // run never counts a block that is still open.
        BlockDone(index);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool TFileTransfer::CancelTransfer()
{
    // This only raises flags and does not wait: the call under way notices, joins its workers and
    // returns false. Without a transfer running, only the folder flag is set.
    if (m_busy && !m_abort) {
        BlockFailed(QStringLiteral("The transfer was cancelled."));
    }
    m_folderAbort = true;
    return true;
}

QList<TFolderObject> TFileTransfer::ListFolder(const QString &localDir)
{
    QList<TFolderObject> objects;
    const QString root = WithTrailing(QDir::fromNativeSeparators(localDir), QLatin1Char('/'));
    objects.append({root, false, 0});
    // The list grows while it is walked: each folder appends its entries at the end, which gives
    // the breadth-first order without recursion.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        if (objects[i].IsFile)
            continue;
        // A copy, not a reference, because the appends below may move the list's storage.
        const TFolderObject folder = objects[i];
        const QFileInfoList entries =
            QDir(folder.Path)
                .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                               QDir::Name | QDir::DirsLast);
        for (const QFileInfo &e : entries) {
            if (e.isSymLink())
                continue; // a link could lead out of the folder, or round in a circle
            objects.append({folder.Path + e.fileName() + (e.isDir() ? QStringLiteral("/") : QString()), e.isFile(),
                            folder.Level + 1});
        }
    }
    for (TFolderObject &o : objects)
        o.Path = o.Path.mid(root.size());
    return objects;
}

bool TFileTransfer::UploadFolder(const QString &localDir, const QString &remoteDir, int firstObject)
{
    if (m_folderBusy || !QFileInfo(localDir).isDir())
        return false;
    m_folderBusy = true;
    // Clears the busy flag on every way out, early returns and exceptions included.
    struct TEnd {
        bool &busy;
        ~TEnd() { busy = false; }
    } end{m_folderBusy};
    const QString local = WithTrailing(QDir::fromNativeSeparators(localDir), QLatin1Char('/'));
    const QString remote = WithTrailing(remoteDir, QLatin1Char('\\'));
    const QList<TFolderObject> objects = ListFolder(local);
    m_folderAbort = false;
    if (firstObject >= objects.size())
        return true;
    // A negative start counts as 0. A folder stands before its contents in the list, so its own
    // call goes out before any of its files.
    for (qsizetype i = std::max(0, firstObject); i < objects.size(); ++i) {
        if (m_folderAbort)
            return false;
        const TFolderObject &o = objects[i];
        QString remotePath = o.Path;
        remotePath.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (o.IsFile) {
            // Each file starts at block 0, so resuming a folder repeats the file that failed from
            // its beginning.
            if (!UploadFile(local + o.Path, remote + remotePath, 0))
                return false;
        } else {
            TParcel in;
            in.SetKey(m_connection ? m_connection->TransferKey() : QString());
            PutModuleHeader(in, QStringLiteral("RemoteFiles"), 4);
            in.PutString("DirName", remote + remotePath);
            if (!PluginCall(m_connection.data(), m_targetNodeId, m_taskTimeout, QStringLiteral("remotefiles"),
                            m_pluginPassword, in, nullptr))
                return false;
        }
        if (OnFolderTransferProgress)
            OnFolderTransferProgress(int(objects.size()), int(i + 1));
        // Events are handled between objects too, so a cancel can arrive here and is seen at the
        // top of the loop.
        WaitWithMessages(30);
    }
    return true;
}

} // namespace senvara::middleware
