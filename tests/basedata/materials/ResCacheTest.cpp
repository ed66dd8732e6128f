// The material cache and its file.
#include "basedata/materials/ResCache.h"

#include "basedata/materials/MaterialsFixture.h"
#include "basedata/materials/ResMemTable.h"
#include "basedata/materials/ResourceTable.h"
#include "util/StreamCodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace senvara::materials;
using namespace senvara::db;
using namespace mattest;
using testenv::Backend;

namespace {

// Exercises a cache that holds the material table in memory and in a file: when the file is taken
// as it stands, when it is written anew, how single materials are found and how loading runs in
// the background. The tests store numbered materials, put chosen bytes in place of the cache file,
// load, and compare the rows in memory and the bytes on disk. A background load has to be waited
// for before its rows, signals or file are read.
QList<Mat> Numbered(int from, int to)
{
    QList<Mat> mats;
    // Both ends are included. For i = 7 the number is "M007", the name "材料7" and the price 7.
    for (int i = from; i <= to; ++i)
        mats << Mat{QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("材料%1").arg(i),
                    QStringLiteral("规格%1").arg(i), QStringLiteral("个"), double(i)};
    return mats;
}

// A missing file and an empty one both give an empty array.
QByteArray FileBytes()
{
    QFile f(TResCache::CacheFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder must exist already, since QFile creates the file but not its folder. The assertion
// needs a void function and, when it fails, ends only this helper, not the calling test. The file
// is closed on return, so a load that follows sees all the bytes.
void WriteFile(const QByteArray &bytes)
{
    QFile f(TResCache::CacheFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives the identifiers in row order and leaves the cursor behind the last row. An empty cache
// returns before the data set is touched.
QStringList CachedIds(TResMemTable &mem)
{
    QStringList ids;
    if (!mem.HasRows())
        return ids;
    auto *ds = mem.DataSet();
    for (ds->First(); !ds->Eof(); ds->Next())
        ids << ds->FieldByName(QStringLiteral("ID")).AsString();
    return ids;
}

class ResCacheTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<MatEnv>(GetParam());
        if (env->ready())
            cache.SetDbOp(&env->op);
    }
    std::unique_ptr<MatEnv> env;
    // Declared after env and so destroyed before it, while the connection it was given still
    // exists.
    TResCache cache;
};

TEST_P(ResCacheTest, FirstLoadMakesFolderAndFileAndKeepsIdOrder)
{
    MAT_REQUIRE(*env);
    QStringList ids = StoreMaterials(env->op, Numbered(1, 12));
    ASSERT_FALSE(QDir(env->app.file(QStringLiteral("CacheData"))).exists());
    EXPECT_TRUE(cache.LoadCache()); // no file yet: written first, then read
    EXPECT_TRUE(QFileInfo::exists(env->app.file(QStringLiteral("CacheData/Res.Data"))));
    EXPECT_EQ(TResMemTable::ReadCount(FileBytes()), 12);
    // The cache keeps its rows by identifier, which need not be the order of storing.
    ids.sort();
    EXPECT_EQ(CachedIds(cache.MemTable()), ids);
    // The next load takes the file as it is: read, not written.
    const QDateTime old(QDate(2020, 1, 1), QTime(8, 0));
    {
        // Opened without truncating, so only the time changes. Writing the file again would stamp
        // it with the present, so finding the 2020 time afterwards shows that it was only read.
        // The block closes the file before the load.
        QFile f(TResCache::CacheFilePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(cache.LoadCache());
    EXPECT_EQ(cache.MemTable().Count(), 12);
    EXPECT_EQ(QFileInfo(TResCache::CacheFilePath()).lastModified(), old);
}

TEST_P(ResCacheTest, StaleForeignDamagedAndTruncatedFilesAreRewritten)
{
    MAT_REQUIRE(*env);
    StoreMaterials(env->op, Numbered(1, 10));
    cache.LoadCache();
    // Taken before the eleventh material is stored, so this file is intact but one row behind the
    // table.
    const QByteArray ten = FileBytes();
    StoreMaterials(env->op, Numbered(11, 11));

    struct Case {
        const char *what;
        QByteArray file;
    };
    QByteArray foreign;
    {
        QBuffer b(&foreign);
        b.open(QIODevice::WriteOnly);
        senvara::util::StreamWriteString(b, QStringLiteral("别的文件"));
        senvara::util::StreamWriteInt32(b, 0);
        // Equal to the number of materials in the table, so a matching count does not save a file
        // with a foreign text in front.
        senvara::util::StreamWriteInt32(b, 11);
    }
    cache.LoadCache(); // now a current file of 11
    const QByteArray eleven = FileBytes();
    QByteArray damaged = eleven;
    damaged.truncate(eleven.size() - 7); // same count in the header, last record cut
    QByteArray badLength = eleven;
    badLength[badLength.size() - 4] = char(0x7f); // the last text claims more bytes than there are
    const Case cases[] = {
        {"count 10, table 11", ten},        {"foreign header", foreign},  {"truncated", damaged},
        {"length past the end", badLength}, {"empty file", QByteArray()},
    };
    for (const Case &c : cases) {
        WriteFile(c.file);
        // Without this the 11 rows of the previous case could pass for a successful load.
        cache.MemTable().Clear();
        cache.LoadCache();
        EXPECT_EQ(cache.MemTable().Count(), 11) << c.what;
        // Byte for byte the same, so the file depends on the rows alone and not on when it was
        // written.
        EXPECT_EQ(FileBytes(), eleven) << c.what;
    }
}

TEST_P(ResCacheTest, ForeignHeaderWithEmptyTableFailsOnceThenLoadsTheNewFile)
{
    MAT_REQUIRE(*env);
    // Creates the material table without rows; the other tests get it by storing materials.
    TResourceTable(&env->op).EnsureSchema();
    QDir().mkpath(env->app.file(QStringLiteral("CacheData")));
    // The length is given because the zero bytes would otherwise end the text after the first
    // byte. The literal is split because a, b, c and d are hex digits and would be read as part of
    // the last escape.
    WriteFile(QByteArray("\x04\x00\x00\x00"
                         "abcd",
                         8));
    QSignalSpy loaded(&cache, &TResCache::Loaded);
    EXPECT_FALSE(cache.LoadCache());
    EXPECT_EQ(TResMemTable::ReadCount(FileBytes()), 0);
    ASSERT_TRUE(cache.MemTable().DataSet());
    EXPECT_EQ(cache.MemTable().Count(), 0);
    // The failed load reports itself as well, and once only, though the file was replaced on the
    // way.
    EXPECT_EQ(loaded.count(), 1);
}

TEST_P(ResCacheTest, LookupsByIdAndTheTableFallback)
{
    MAT_REQUIRE(*env);
    const QStringList ids = StoreMaterials(env->op, Numbered(1, 3));
    cache.LoadCache();
    TResource *a = cache.FindResource(ids[1]);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, cache.FindResource(ids[1])); // the same object every time
    EXPECT_EQ(a->Name, QStringLiteral("材料2"));
    EXPECT_EQ(a->Mark, 0); // the cache carries no mark
    EXPECT_EQ(a->BSKKind, 0);
    EXPECT_FALSE(cache.FindResource(QStringLiteral("NOSUCHID")));
    // A material added during the run is not in the cache but is found in the table by FindMaterial.
    const QString late = StoreMaterials(env->op, Numbered(4, 4)).first();
    EXPECT_FALSE(cache.FindResource(late));
    cache.Table(true);
    TResource *found = cache.FindMaterial(late);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ResNo, QStringLiteral("M004"));
    // Takes the rows from the table again, so the material missed a moment ago is now found by
    // FindResource.
    cache.RebuildCache();
    EXPECT_TRUE(cache.FindResource(late));
}

TEST_P(ResCacheTest, RebuildOffTheWindowRewritesTheFileAndReportsProgress)
{
    MAT_REQUIRE(*env);
    StoreMaterials(env->op, Numbered(1, 3));
    cache.LoadCache();
    StoreMaterials(env->op, Numbered(4, 5)); // added since the cache was loaded
    // Both spies are attached before the start, since a spy records only what is emitted after it
    // exists.
    QSignalSpy progress(&cache, &TResCache::Progress);
    QSignalSpy loaded(&cache, &TResCache::Loaded);
    ASSERT_TRUE(cache.StartRebuild());
    EXPECT_TRUE(cache.Loading());
    ASSERT_TRUE(cache.WaitForLoad(10000));
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_TRUE(loaded.first().first().toBool());
    ASSERT_FALSE(progress.isEmpty());
    // Three materials from the first load and two added later: the last report has the count equal
    // to the total.
    EXPECT_EQ(progress.last(), (QList<QVariant>{5, 5}));
    EXPECT_EQ(cache.MemTable().Count(), 5);
    // The file now holds the five: a fresh cache takes it as it stands.
    TResCache fresh;
    fresh.SetDbOp(&env->op);
    QSignalSpy freshLoaded(&fresh, &TResCache::Loaded);
    EXPECT_TRUE(fresh.LoadCache());
    EXPECT_EQ(fresh.MemTable().Count(), 5);
    // Without a table nothing starts.
    TResCache unconnected;
    EXPECT_FALSE(unconnected.StartRebuild());
    EXPECT_FALSE(unconnected.Loading());
}

TEST_P(ResCacheTest, BackgroundLoadRunsOnceAndHandsTheRowsBack)
{
    MAT_REQUIRE(*env);
    StoreMaterials(env->op, Numbered(1, 20));
    cache.LoadCache();
    const QByteArray good = FileBytes();
    QByteArray cut = good;
    // The header still counts 20 while the last record is cut short.
    cut.chop(3);
    struct Case {
        const char *what;
        QByteArray file;
        bool ok;
    };
    // The flag tells how the load went with the file it found, not whether there are rows. The
    // truncated file reports false, yet ends with all 20 rows and a restored file; a missing file
    // is simply written and reports true.
    const Case cases[] = {{"current file", good, true}, {"truncated file", cut, false}, {"no file", {}, true}};
    for (const Case &c : cases) {
        // EnsureCacheLoaded starts a load once per object, so each case needs a cache of its own.
        TResCache fresh;
        fresh.SetDbOp(&env->op);
        // Empty bytes stand for no file at all here, not for a file of length zero.
        if (c.file.isEmpty())
            QFile::remove(TResCache::CacheFilePath());
        else
            WriteFile(c.file);
        QSignalSpy loaded(&fresh, &TResCache::Loaded);
        EXPECT_TRUE(fresh.EnsureCacheLoaded());
        EXPECT_FALSE(fresh.EnsureCacheLoaded()) << c.what; // once per run
        ASSERT_TRUE(fresh.WaitForLoad(10000)) << c.what;
        ASSERT_EQ(loaded.count(), 1) << c.what;
        EXPECT_EQ(loaded.first().first().toBool(), c.ok) << c.what;
        EXPECT_EQ(fresh.MemTable().Count(), 20) << c.what;
        EXPECT_EQ(FileBytes(), good) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ResCacheTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
