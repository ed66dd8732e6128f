#pragma once
// Whole files between the local disk and a node, in blocks that several worker threads carry at once, and a
// whole local folder tree up to the node. A transfer resumes from a given block: the blocks before it count as
// done, the announcement (upload) or the new local file (download) is skipped.
//
// Blocks: count = size div BlockSize, plus one for a remainder (none for an empty file); block i starts at
// i x BlockSize. Tasks: 33 remote size, 34 announce an upload, 35 download a block, 36 upload a block. Sizes and
// offsets are 32-bit on the wire: a file of 2 GiB or more is refused.
//
// The calling thread starts the workers and keeps processing events until the blocks are done (the window
// stays responsive and can cancel); it waits for its workers before it returns, so nothing outlives a call.
#include "middleware/TaskCalls.h"
#include "middleware/TaskClient.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace senvara::middleware {

class TUserConnection;

// One entry of a folder upload: its path below the folder ("" for the folder itself; "/" ends a folder's).
struct TFolderObject {
    QString Path;
    bool IsFile = false;
    int Level = 0;
};

class TFileTransfer : public TTaskClient {
    Q_OBJECT
public:
    explicit TFileTransfer(QObject *parent = nullptr);
    ~TFileTransfer() override;

    int ThreadCount() const { return m_threadCount; }
    // 1..16 ("Invalid value! (1-16 threads allowed)").
    bool SetThreadCount(int value);
    const QString &AssociatedPluginPassword() const { return m_pluginPassword; }
    void SetAssociatedPluginPassword(const QString &value);
    int BlockSize = 8192;
    // How a block's exchange retries (tests shorten the waits).
    TBlockTaskOptions BlockOptions;

    std::function<void()> OnUploadSuccess, OnUploadFail, OnDownloadSuccess, OnDownloadFail;
    // On the worker thread that finished the block: the block count and the unbroken run of finished blocks.
    std::function<void(int maxBlocks, int okBlocks)> OnFileTransferProgress;
    std::function<void(int allObjects, int okObjects)> OnFolderTransferProgress;

    bool UploadFile(const QString &localFile, const QString &remoteFile, int firstBlock = 0);
    // The blocks go into PartialDownloadFile(localFile); localFile is replaced by it once every block is in. A
    // resumed download (firstBlock above 0) continues the partial file.
    bool DownloadFile(const QString &remoteFile, const QString &localFile, int firstBlock = 0);
    static QString PartialDownloadFile(const QString &localFile);
    bool CancelTransfer();
    bool UploadFolder(const QString &localDir, const QString &remoteDir, int firstObject = 0);

    bool Busy() const { return m_busy; }
    // The unbroken run of finished blocks of the last transfer: where it resumes.
    int CompletedBlocks() const;
    QString LastErrorCode() const;
    QString LastErrorText() const;

    // The objects of a folder upload, breadth first, the folder itself first.
    static QList<TFolderObject> ListFolder(const QString &localDir);
    static int BlockCount(qint64 size, int blockSize);

private:
    bool Fail(const QString &code, const QString &text, bool upload);
    bool Run(int direction, const QString &remote, int firstBlock);
    void Worker();
    bool NextBlock(int &index, int &length);
    void BlockDone(int index);
    void BlockFailed(const QString &text);
    bool AnnounceOrSize(int taskId, const QString &remote, qint64 size, qint64 &remoteSize);
    void JoinWorkers();

    int m_threadCount = 4;
    QString m_pluginPassword;

    // the transfer under way
    bool m_busy = false;
    bool m_folderBusy = false;
    std::atomic<bool> m_folderAbort{false};
    int m_direction = 0;
    QFile m_file;
    qint64 m_size = 0;
    int m_blocks = 0;
    int m_nextBlock = 0;
    int m_lastRun = -1;
    std::vector<char> m_done;
    QString m_remote;
    QString m_address;
    int m_port = 0;
    TTaskIdentity m_identity;
    int m_workerTimeout = 120;
    std::atomic<bool> m_abort{false};
    std::vector<std::thread> m_workers;
    mutable std::mutex m_handOut, m_fileLock, m_completion, m_errorLock;
    QString m_lastErrorCode, m_lastErrorText;
};

} // namespace senvara::middleware
