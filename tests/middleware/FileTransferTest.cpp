// Block file transfer against the test node: how a file is cut into blocks, empty files, resumption from a
// block (after a transfer broke off in the middle: the file ends byte-identical), progress over the unbroken run
// of finished blocks, cancelling, and a whole folder uploaded breadth first.
#include "middleware/FileTransfer.h"

#include "NodeSite.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <mutex>
#include <optional>

using namespace senvara::middleware;
using namespace middlewaretest;

namespace {

class FileTransferTest : public NodeTest {
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        transfer.SetUserConnection(&connection);
        transfer.SetTargetNodeId(peer().options().rootNodeId);
        transfer.BlockOptions.maxAttempts = 1;
        transfer.OnFileTransferProgress = [this](int all, int ok) {
            std::lock_guard lock(progressLock);
            progress << qMakePair(all, ok);
        };
        transfer.OnUploadFail = [this] { ++uploadFails; };
        transfer.OnDownloadFail = [this] { ++downloadFails; };
    }
    QString LocalFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = appDir.file(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Random bytes, of a generator seeded once a test (the seed printed, SENVARA_TEST_SEED repeats it).
    QByteArray Random(int n)
    {
        if (!m_random)
            m_random.emplace(testenv::RandomSeed());
        QByteArray b(n, Qt::Uninitialized);
        for (char &c : b)
            c = char(m_random->bounded(256));
        return b;
    }
    std::optional<QRandomGenerator> m_random;
    QList<QPair<int, int>> Progress()
    {
        std::lock_guard lock(progressLock);
        return progress;
    }
    // (offset, length) of the block tasks the node read, by offset.
    QList<QPair<int, int>> Blocks(int taskId) const
    {
        QList<QPair<int, int>> blocks;
        for (const PeerParcel &p : Tasks(taskId))
            blocks << qMakePair(p.i32("BlockOffset"), p.i32("BlockSize"));
        std::sort(blocks.begin(), blocks.end());
        return blocks;
    }

    TFileTransfer transfer;
    std::mutex progressLock;
    QList<QPair<int, int>> progress;
    int uploadFails = 0, downloadFails = 0;
};

} // namespace

// 20000 bytes in blocks of 8192: three blocks at 0, 8192 and 16384, the last 3616 long; the announcement
// first, the task time-out at 120 seconds afterwards, the node's copy byte-identical and back again.
TEST_F(FileTransferTest, AFileTravelsInBlocksBothWays)
{
    EXPECT_EQ(TFileTransfer::BlockCount(20000, 8192), 3);
    const QByteArray bytes = Random(20000);
    ASSERT_TRUE(transfer.UploadFile(LocalFile(QStringLiteral("up.bin"), bytes), QStringLiteral("C:\\Up\\钢材.bin")))
        << transfer.LastErrorText().toStdString();
    EXPECT_EQ(Blocks(36), (QList<QPair<int, int>>{{0, 8192}, {8192, 8192}, {16384, 3616}}));
    ASSERT_EQ(Tasks(34).size(), 1);
    EXPECT_EQ(Tasks(34).front().i32("FileSize"), 20000);
    EXPECT_EQ(transfer.TaskTimeout(), 120);
    EXPECT_EQ(node().file(QStringLiteral("C:\\Up\\钢材.bin")), bytes);
    EXPECT_EQ(Progress().back(), qMakePair(3, 3));

    const QString back = appDir.file(QStringLiteral("down.bin"));
    ASSERT_TRUE(transfer.DownloadFile(QStringLiteral("C:\\Up\\钢材.bin"), back));
    EXPECT_EQ(Read(back), bytes);
    EXPECT_EQ(Blocks(35), Blocks(36));
}

// An empty file needs its announcement only; an empty remote file arrives as an empty local file.
TEST_F(FileTransferTest, EmptyFilesNeedNoBlocks)
{
    ASSERT_TRUE(transfer.UploadFile(LocalFile(QStringLiteral("empty"), {}), QStringLiteral("C:\\empty")));
    EXPECT_EQ(Tasks(34).size(), 1);
    EXPECT_TRUE(Tasks(36).isEmpty());
    EXPECT_EQ(node().file(QStringLiteral("C:\\empty")), QByteArray());
    const QString local = LocalFile(QStringLiteral("was-full"), "old content");
    ASSERT_TRUE(transfer.DownloadFile(QStringLiteral("C:\\empty"), local));
    EXPECT_TRUE(Tasks(35).isEmpty());
    EXPECT_EQ(Read(local), QByteArray());
}

// Starting at a block: no announcement, only the blocks from there on, progress counting the ones before as
// done; a first block beyond the file is refused with its code.
TEST_F(FileTransferTest, AResumedTransferSendsOnlyTheRemainingBlocks)
{
    const QByteArray bytes = Random(20000);
    node().putFile(QStringLiteral("C:\\r.bin"), bytes.left(16384) + QByteArray(3616, '\0'));
    ASSERT_TRUE(transfer.UploadFile(LocalFile(QStringLiteral("r.bin"), bytes), QStringLiteral("C:\\r.bin"), 2));
    EXPECT_TRUE(Tasks(34).isEmpty());
    EXPECT_EQ(Blocks(36), (QList<QPair<int, int>>{{16384, 3616}}));
    EXPECT_EQ(Progress(), (QList<QPair<int, int>>{{3, 3}}));
    EXPECT_EQ(node().file(QStringLiteral("C:\\r.bin")), bytes);

    struct Case {
        bool upload;
        const char *code;
    };
    for (const Case c : {Case{true, "0250105"}, Case{false, "0250204"}}) {
        const bool ok = c.upload
                            ? transfer.UploadFile(appDir.file(QStringLiteral("r.bin")), QStringLiteral("C:\\r.bin"), 4)
                            : transfer.DownloadFile(QStringLiteral("C:\\r.bin"), appDir.file(QStringLiteral("x")), 4);
        EXPECT_FALSE(ok);
        EXPECT_EQ(transfer.LastErrorCode(), QString::fromLatin1(c.code));
        EXPECT_EQ(transfer.LastErrorText(), QStringLiteral("Invalid first block Id."));
    }
    EXPECT_EQ(uploadFails, 1);
    EXPECT_EQ(downloadFails, 1);
}

// The node stops taking blocks in the middle of a file: the transfer fails with the block's error, and once the
// node is back it resumes where the unbroken run of finished blocks ends; both ways the file ends byte-identical.
TEST_F(FileTransferTest, ATransferInterruptedMidFileResumesToAByteIdenticalFile)
{
    const QByteArray bytes = Random(40 * 8192 + 77);
    const QString local = LocalFile(QStringLiteral("big.bin"), bytes);
    node().failBlocksFrom(17);
    EXPECT_FALSE(transfer.UploadFile(local, QStringLiteral("D:\\big.bin")));
    EXPECT_EQ(transfer.LastErrorCode(), QStringLiteral("0250106"));
    EXPECT_EQ(transfer.LastErrorText(), QStringLiteral("Remote Error is [The disk of the node is full.]"));
    const int done = transfer.CompletedBlocks();
    EXPECT_LE(done, 17);
    EXPECT_NE(node().file(QStringLiteral("D:\\big.bin")), bytes);
    node().failBlocksFrom(-1);
    ASSERT_TRUE(transfer.UploadFile(local, QStringLiteral("D:\\big.bin"), done))
        << transfer.LastErrorText().toStdString();
    EXPECT_EQ(node().file(QStringLiteral("D:\\big.bin")), bytes);

    const QString copy = appDir.file(QStringLiteral("copy.bin"));
    node().failBlocksFrom(23);
    EXPECT_FALSE(transfer.DownloadFile(QStringLiteral("D:\\big.bin"), copy));
    EXPECT_EQ(transfer.LastErrorCode(), QStringLiteral("0250207"));
    node().failBlocksFrom(-1);
    ASSERT_TRUE(transfer.DownloadFile(QStringLiteral("D:\\big.bin"), copy, transfer.CompletedBlocks()));
    EXPECT_EQ(Read(copy), bytes);
}

// A download that fails or is cancelled leaves the file it would have replaced as it was; the one that succeeds
// replaces it whole and leaves no partial file behind.
TEST_F(FileTransferTest, AFailedDownloadLeavesTheFileItWouldReplace)
{
    const QByteArray bytes = Random(30 * 8192 + 5);
    ASSERT_TRUE(transfer.UploadFile(LocalFile(QStringLiteral("src.bin"), bytes), QStringLiteral("D:\new.bin")));
    const QByteArray old = "the file the user has";
    const QString target = LocalFile(QStringLiteral("old.bin"), old);
    node().failBlocksFrom(11);
    EXPECT_FALSE(transfer.DownloadFile(QStringLiteral("D:\new.bin"), target));
    EXPECT_EQ(Read(target), old);
    node().failBlocksFrom(-1);

    transfer.SetThreadCount(1);
    node().delayBlock(0, 300);
    QTimer::singleShot(100, [&] { transfer.CancelTransfer(); });
    EXPECT_FALSE(transfer.DownloadFile(QStringLiteral("D:\new.bin"), target));
    EXPECT_EQ(Read(target), old);

    ASSERT_TRUE(transfer.DownloadFile(QStringLiteral("D:\new.bin"), target)) << transfer.LastErrorText().toStdString();
    EXPECT_EQ(Read(target), bytes);
    EXPECT_FALSE(QFileInfo::exists(TFileTransfer::PartialDownloadFile(target)));
}

// Block 1 finishes after block 2: progress is reported for block 0, then for the whole run once block 1 is in.
TEST_F(FileTransferTest, ProgressFollowsTheUnbrokenRunFromTheFirstBlock)
{
    transfer.SetThreadCount(3);
    node().delayBlock(1, 400);
    ASSERT_TRUE(transfer.UploadFile(LocalFile(QStringLiteral("p.bin"), Random(20000)), QStringLiteral("C:\\p.bin")));
    EXPECT_EQ(Progress(), (QList<QPair<int, int>>{{3, 1}, {3, 3}}));
}

// Cancelling while blocks travel fails the transfer; the thread count and the time-out refuse bad values.
TEST_F(FileTransferTest, ACancelledTransferEndsAsAFailedOne)
{
    transfer.SetThreadCount(1);
    node().delayBlock(0, 300);
    transfer.OnFileTransferProgress = nullptr;
    QTimer::singleShot(100, [&] { transfer.CancelTransfer(); });
    EXPECT_FALSE(transfer.UploadFile(LocalFile(QStringLiteral("c.bin"), Random(50000)), QStringLiteral("C:\\c.bin")));
    EXPECT_EQ(transfer.LastErrorCode(), QStringLiteral("0250106"));
    EXPECT_EQ(transfer.LastErrorText(), QStringLiteral("The transfer was cancelled."));
    EXPECT_LT(Tasks(36).size(), 7);
    EXPECT_FALSE(transfer.Busy());

    EXPECT_FALSE(transfer.SetThreadCount(17));
    EXPECT_EQ(presenter->Last().text(), QStringLiteral("Invalid value! (1-16 threads allowed)"));
    EXPECT_EQ(transfer.ThreadCount(), 1);
    EXPECT_FALSE(transfer.UploadFile(appDir.file(QStringLiteral("none")), QStringLiteral("C:\\none")));
    EXPECT_EQ(transfer.LastErrorCode(), QStringLiteral("0250103"));
}

// A folder with a sub-folder goes up breadth first: the folder itself, its own entries, then the sub-folder's.
TEST_F(FileTransferTest, AFolderGoesUpBreadthFirst)
{
    LocalFile(QStringLiteral("tree/b.txt"), "bbb");
    LocalFile(QStringLiteral("tree/a.txt"), "aa");
    LocalFile(QStringLiteral("tree/sub/c.txt"), "c");
    const QString root = appDir.file(QStringLiteral("tree"));
    QStringList order;
    for (const TFolderObject &o : TFileTransfer::ListFolder(root))
        order << o.Path;
    EXPECT_EQ(order, (QStringList{QString(), QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("sub/"),
                                  QStringLiteral("sub/c.txt")}));
    QList<QPair<int, int>> folderProgress;
    transfer.OnFolderTransferProgress = [&](int all, int ok) { folderProgress << qMakePair(all, ok); };
    ASSERT_TRUE(transfer.UploadFolder(root, QStringLiteral("C:\\Backup\\tree")));
    EXPECT_TRUE(node().folderExists(QStringLiteral("C:\\Backup\\tree\\")));
    EXPECT_TRUE(node().folderExists(QStringLiteral("C:\\Backup\\tree\\sub\\")));
    EXPECT_EQ(node().file(QStringLiteral("C:\\Backup\\tree\\sub\\c.txt")), QByteArray("c"));
    EXPECT_EQ(node().file(QStringLiteral("C:\\Backup\\tree\\a.txt")), QByteArray("aa"));
    EXPECT_EQ(folderProgress.size(), 5);
    EXPECT_EQ(folderProgress.back(), qMakePair(5, 5));
    EXPECT_FALSE(transfer.UploadFolder(appDir.file(QStringLiteral("no-such-folder")), QStringLiteral("C:\\x")));
}
