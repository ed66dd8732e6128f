#pragma once
// The material cache and its file "$APPDIR\CacheData\Res.Data" (a material stream of the whole tbResource).
//
// A start costs one count query and one file read: the file is rewritten from the material table when it is
// missing, when its count differs from the table's, when its header is foreign, and when it cannot be read to
// its end (a damaged or truncated file never leaves a partial cache; the rows come from the rewritten file).
// The background load reads and parses the file on a worker thread and hands the rows to the cache on the
// main thread; a rebuild reads the rows on a worker's connection of its own where it can.
#include "DB/Engine/ChangeCounts.h"
#include "basedata/materials/ResMemTable.h"

#include <QByteArray>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::materials {

class TResource;
class TResourceTable;

// Hands out the opened material table holding every material; refresh asks for a table read again now.
using TResTableProvider = std::function<TResourceTable *(bool refresh)>;

class TResCache : public QObject {
    Q_OBJECT
public:
    explicit TResCache(QObject *parent = nullptr);
    ~TResCache() override;

    void SetDbOp(db::TIntfDbOp *dbOp);
    db::TIntfDbOp *DbOp() const { return m_dbOp; }
    // Without a provider the cache opens a material table of its own over every row.
    void SetTableProvider(TResTableProvider provider) { m_provider = std::move(provider); }
    // The material table (from the provider, or the own one); nullptr without a connection.
    TResourceTable *Table(bool refresh = false);

    TResMemTable &MemTable() { return m_mem; }
    // "$APPDIR\CacheData\Res.Data", expanded.
    static QString CacheFilePath();

    // Whether tbResource holds count rows; false when the count cannot be read.
    bool CacheCountMatches(int count);
    // Rewrites the file from the material table (the folder is made when missing). False and the file left as
    // it was when there is no table.
    bool WriteCacheFile();
    // Loads the cache now (on the calling thread). A missing or out-of-date file is rewritten before it is
    // read; false when the file could not be read (foreign header, damaged, cut short): it is then rewritten
    // and the rows come from the new file.
    bool LoadCache();
    // A material table read again, the file rewritten and the cache loaded from it.
    void RebuildCache();
    // The program's material table changed (a material added, changed or deleted here): the file is rewritten
    // from the table as it stands and the cache loaded from it (Loaded tells the end).
    void TableChanged();
    // The same without holding the window: a worker reads the materials on a connection of its own (a second
    // connection to the same file or server), builds the cache's rows, writes the file and reports its progress
    // (Progress); Loaded tells the end, on this thread. Where the rows can only be read on this thread's connection
    // (see WorkerConnectionSource) the table is read here and the worker writes and parses the file. False when
    // there is no table (nothing started).
    bool StartRebuild();
    // The one background load of the run: the first call starts it and returns true; later calls do nothing.
    bool EnsureCacheLoaded();
    bool LoadRequested() const { return m_loadRequested; }
    bool Loading() const { return m_loading; }
    // Waits until a running background load has finished (and the parse it may start after it): only the load's
    // own end is delivered meanwhile, no other event is handled. False on timeout.
    bool WaitForLoad(int msec);

    // Whether another save (another clerk's, or this program's) changed the materials or their units since the
    // cache was last read from the database; the counters read are remembered.
    bool MasterDataMoved() { return m_changes.Moved(m_dbOp); }

    // From the cache only: nullptr when not there.
    TResource *FindResource(const QString &id) { return m_mem.FindResource(id); }
    // The cache first, then the material table.
    TResource *FindMaterial(const QString &id);

Q_SIGNALS:
    // A load ended (on the main thread); ok as LoadCache returns it.
    void Loaded(bool ok);
    // A running rebuild has put done of total materials into the cache (on the main thread).
    void Progress(int done, int total);

private:
    struct TWork;
    // The connection a rebuild's worker copies for a connection of its own; empty when the rows must be read on
    // this thread's connection (a database in memory, an open transaction, a material table of the program's).
    QString WorkerConnectionSource() const;
    // The stream of the material table; false without a table.
    bool TableStream(QByteArray &bytes, bool refresh);
    // Every material in one statement straight into cache rows, and the file written from them as they are
    // serialised; false without a connection or when the statement fails.
    bool ReadRows(std::unique_ptr<TResCacheContent> &content);
    // The file rewritten from the table's stream; with content asked and no table of the program's, from
    // ReadRows (content then holds the rows).
    bool WriteCacheBytes(QByteArray &bytes, bool refresh, std::unique_ptr<TResCacheContent> *content = nullptr);
    void StartParse(QByteArray bytes, int expectedCount, bool firstAttempt);
    void ParseFinished(int generation, bool firstAttempt, std::shared_ptr<TWork> work);
    void LoadFinished(int generation, std::shared_ptr<TWork> work);
    // fn now, or once no long run is handling events (posted again until then)
    void WhenNoRunHandles(const std::function<void()> &fn);
    static constexpr int kRunRepostMs = 50;

    db::TIntfDbOp *m_dbOp = nullptr;
    TResTableProvider m_provider;
    std::unique_ptr<TResourceTable> m_ownTable;
    TResMemTable m_mem;
    // the change counters as they were when the rows were last read from the database
    db::TMasterDataWatch m_changes{db::TMasterData::Materials, db::TMasterData::Units};
    bool m_loadRequested = false;
    bool m_loading = false;
    int m_generation = 0;
    // the work under way and the watcher that delivers its end
    QFuture<void> m_future;
    QPointer<QFutureWatcher<void>> m_watcher;
};

} // namespace senvara::materials
