#pragma once
// The material cache and its file "$APPDIR\CacheData\Res.Data" (a material stream of the whole tbResource).
//
// A start costs one count query and one file read: the file is rewritten from the material table when it is
// missing, when its count differs from the table's, when its header is foreign, and when it cannot be read to
// its end (a damaged or truncated file never leaves a partial cache; the rows come from the rewritten file).
// The background load reads and parses the file on a worker thread and hands the rows to the cache on the
// main thread; every statement runs on the main thread, on the program's one connection.
#include "basedata/materials/ResMemTable.h"

#include <QByteArray>
#include <QObject>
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
    // The same without holding the window: the table is read again here (every statement stays on this thread's
    // connection), the file is written and read into the cache on a worker thread, which reports its progress
    // (Progress); Loaded tells the end, on this thread. False when there is no table (nothing started).
    bool StartRebuild();
    // The one background load of the run: the first call starts it and returns true; later calls do nothing.
    bool EnsureCacheLoaded();
    bool LoadRequested() const { return m_loadRequested; }
    bool Loading() const { return m_loading; }
    // Waits (processing events) until a running background load has finished; false on timeout.
    bool WaitForLoad(int msec);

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
    // The stream of the material table; false without a table.
    bool TableStream(QByteArray &bytes, bool refresh);
    bool WriteCacheBytes(QByteArray &bytes, bool refresh);
    void StartParse(QByteArray bytes, int expectedCount, bool firstAttempt);
    void ParseFinished(int generation, bool firstAttempt, std::shared_ptr<TWork> work);

    db::TIntfDbOp *m_dbOp = nullptr;
    TResTableProvider m_provider;
    std::unique_ptr<TResourceTable> m_ownTable;
    TResMemTable m_mem;
    bool m_loadRequested = false;
    bool m_loading = false;
    int m_generation = 0;
};

} // namespace senvara::materials
