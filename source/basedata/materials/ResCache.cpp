#include "basedata/materials/ResCache.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "basedata/materials/ResourceStream.h"
#include "basedata/materials/ResourceTable.h"
#include "platform/core/UiGuard.h"
#include "util/PathUtils.h"
#include "util/StreamCodec.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <optional>

using namespace senvara::db;

namespace senvara::materials {

namespace {

// The whole file, or nothing when it cannot be read.
std::optional<QByteArray> ReadFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// Writes a temporary file and renames it: a run that stops half-way never leaves half a file.
void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        qWarning("material cache file %s not written: %s", qPrintable(path), qPrintable(f.errorString()));
}

// The material stream of the rows of ds written to the file at path a block at a time as it is serialised (no
// copy of the whole file in memory), through a temporary file renamed at the end like WriteFileBytes.
void WriteRowsFile(const QString &path, platform::TDataSet &ds, const TResMemTable::TParseProgress &progress)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    try {
        if (f.open(QIODevice::WriteOnly)) {
            WriteResStreamRows(f, ds, 0, {}, progress);
            if (f.commit())
                return;
        }
    } catch (const util::EStreamError &) {
        f.cancelWriting();
    }
    qWarning("material cache file %s not written: %s", qPrintable(path), qPrintable(f.errorString()));
}

// Every material in one statement straight into cache rows, and the material stream written from them to the
// file at path; false when the statement fails. progress hears (records written, records read) while the stream
// is written.
bool ReadMaterialRows(const QSqlDatabase &db, std::unique_ptr<TResCacheContent> &content, const QString &path,
                      const TResMemTable::TParseProgress &progress = {})
{
    content.reset();
    auto read = std::make_unique<TResCacheContent>();
    read->DataSet = std::make_unique<platform::TDataSet>();
    platform::TDataSet &ds = *read->DataSet;
    TResMemTable::DefineFields(ds);
    ds.CreateDataSet();
    // The values a row of the file gives back: texts and numbers never NULL; no mark (the cache keeps none).
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral(
            "SELECT COALESCE(ID,'') AS ID, COALESCE(PID,'') AS PID, COALESCE(RESINDEXID,'') AS RESINDEXID, "
            "COALESCE(SEQ,0) AS SEQ, COALESCE(RESNO,'') AS RESNO, COALESCE(NAME,'') AS NAME, COALESCE(SPEC,'') AS "
            "SPEC, COALESCE(UNT,'') AS UNT, COALESCE(PRICE,0) AS PRICE, COALESCE(KIND,0) AS KIND, "
            "COALESCE(RESTYPE,'') AS RESTYPE, RESUSAGE, SUPPLIERSTREAM, COALESCE(DISABLE,0) AS DISABLE, "
            "COALESCE(REMARK,'') AS REMARK, COALESCE(PICTURE,'') AS PICTURE FROM tbResource ORDER BY ID")) ||
        !q.exec())
        return false;
    try {
        ds.AppendFromQuery(q);
    } catch (const platform::EDataSetError &) {
        return false;
    }
    WriteRowsFile(path, ds, progress);
    // The database's order of identifiers may not be the cache's (a collation of the server's).
    const int cId = ds.FindField(QStringLiteral("ID"));
    QString previous;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString id = ds.Fields(cId).AsString();
        if (QStringView(id).compare(previous) < 0) {
            ds.SetIndexFieldNames(QStringLiteral("ID"));
            break;
        }
        previous = id;
    }
    ds.First();
    read->HeaderCount = ds.RecordCount();
    content = std::move(read);
    return true;
}

} // namespace

// One parse on the worker: the file (or bytes given), checked against the expected count first.
struct TResCache::TWork {
    enum TStatus { Ok, Unreadable, CountDiffers, Damaged };
    QString path;                // read this file when set
    QByteArray bytes;            // or parse these
    QString writeTo;             // and write them to this file first when set
    QString readFrom;            // or read the rows on a connection of its own like this one, then write them
    std::optional<int> expected; // the count the file must announce (none: not checked)
    TStatus status = Damaged;
    std::unique_ptr<TResCacheContent> content;
    TResMemTable::TParseProgress progress;
    std::atomic<int> done{0}, total{0}; // what progress heard last

    void Run()
    {
        if (!readFrom.isEmpty()) {
            ReadOwnConnection();
            return;
        }
        if (!writeTo.isEmpty())
            WriteFileBytes(writeTo, bytes);
        if (!path.isEmpty()) {
            std::optional<QByteArray> read = ReadFileBytes(path);
            if (!read) {
                status = Unreadable;
                return;
            }
            bytes = *read;
        }
        if (expected && TResMemTable::ReadCount(bytes) != *expected) {
            status = CountDiffers;
            return;
        }
        status = TResMemTable::Parse(bytes, content, nullptr, progress) == TResMemTable::TParse::Ok ? Ok : Damaged;
    }

    // The rows read on a second connection with the settings of readFrom (the same file or server), so that the
    // window's connection is never held; Unreadable when that connection cannot read them.
    void ReadOwnConnection()
    {
        const QString name = QStringLiteral("senvara_material_cache_%1").arg(quintptr(this));
        bool read = false;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(readFrom, name);
            read = db.open() && ReadMaterialRows(db, content, writeTo, progress);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (!read) {
            status = Unreadable;
            return;
        }
        status = Ok;
    }
};

TResCache::TResCache(QObject *parent) : QObject(parent) {}

TResCache::~TResCache()
{
    // A parse still running finishes on its own data; its result is dropped with the watcher.
    ++m_generation;
}

void TResCache::SetDbOp(TIntfDbOp *dbOp)
{
    m_dbOp = dbOp;
    m_mem.SetDbOp(dbOp);
    m_ownTable.reset();
}

TResourceTable *TResCache::Table(bool refresh)
{
    if (m_provider)
        return m_provider(refresh);
    if (!m_dbOp || !m_dbOp->IsConnected())
        return nullptr;
    if (!m_ownTable || refresh) {
        // In identifier order: the cache file is then written in the order the cache keeps.
        auto table = TIoTable::Create<TResourceTable>(m_dbOp, QStringLiteral("1=1 ORDER BY ID"));
        try {
            table->Open();
        } catch (const EDatabaseError &) {
            return nullptr;
        }
        m_ownTable = std::move(table);
    }
    return m_ownTable.get();
}

QString TResCache::CacheFilePath()
{
    return util::ExpandPath(QStringLiteral("$APPDIR\\CacheData\\Res.Data"));
}

bool TResCache::CacheCountMatches(int count)
{
    if (!m_dbOp || !m_dbOp->IsConnected())
        return false;
    try {
        // A missing table is asked about first: no statement is sent that is known to fail.
        if (m_dbOp->CanDescribeSchema() && !m_dbOp->TableExists(QStringLiteral("tbResource")))
            return false;
        const QVariant n = m_dbOp->QueryValue(QStringLiteral("SELECT COUNT(1) FROM TBRESOURCE"));
        return n.isValid() && n.toLongLong() == count;
    } catch (const EDatabaseError &) {
        return false;
    }
}

bool TResCache::TableStream(QByteArray &bytes, bool refresh)
{
    bytes.clear();
    TResourceTable *table = Table(refresh);
    if (!table || !table->Active())
        return false;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    return table->SaveToStream(buf) && !bytes.isEmpty();
}

bool TResCache::ReadRows(std::unique_ptr<TResCacheContent> &content)
{
    content.reset();
    auto *connection = dynamic_cast<TInstAdoOp *>(m_dbOp);
    return connection && connection->IsConnected() &&
           ReadMaterialRows(connection->Database(), content, CacheFilePath());
}

bool TResCache::WriteCacheBytes(QByteArray &bytes, bool refresh, std::unique_ptr<TResCacheContent> *content)
{
    // Without a material table of the program's the rows come straight from the database into the cache, and
    // the file is written from them (bytes stay empty: content holds the rows); the program's table is read
    // again when it is asked to be.
    bytes.clear();
    if (refresh && content && !m_provider && ReadRows(*content)) {
        m_ownTable.reset(); // read again when a material is asked for that the cache lacks
        return true;
    }
    if (!TableStream(bytes, refresh))
        return false;
    WriteFileBytes(CacheFilePath(), bytes);
    return true;
}

bool TResCache::WriteCacheFile()
{
    QByteArray bytes;
    return WriteCacheBytes(bytes, false);
}

bool TResCache::LoadCache()
{
    ++m_generation; // a background load still running is overtaken
    m_loading = false;
    const QString path = CacheFilePath();
    // Whenever the file is rewritten the table is read again first: the file must hold what the database
    // holds now, also materials other clients added since the table was opened.
    // Rows read from the database for a rewritten file are taken as they are, not parsed back from the file.
    QByteArray bytes;
    std::unique_ptr<TResCacheContent> content;
    if (!QFileInfo::exists(path))
        WriteCacheBytes(bytes, true, &content);
    else if (std::optional<QByteArray> read = ReadFileBytes(path))
        bytes = *read;
    if (!content && !CacheCountMatches(TResMemTable::ReadCount(bytes))) {
        QByteArray fresh;
        if (WriteCacheBytes(fresh, true, &content))
            bytes = fresh;
    }
    bool first = true;
    if (!content)
        first = TResMemTable::Parse(bytes, content) == TResMemTable::TParse::Ok;
    if (!first) {
        // A foreign header, a damaged or a truncated file: rewritten, and the rows come from the new file.
        QByteArray fresh;
        if (WriteCacheBytes(fresh, true, &content) && !content)
            TResMemTable::Parse(fresh, content);
    }
    if (content)
        m_mem.Adopt(std::move(content));
    Q_EMIT Loaded(first);
    return first;
}

void TResCache::RebuildCache()
{
    m_changes.Mark(m_dbOp);
    Table(true);
    WriteCacheFile();
    LoadCache();
}

void TResCache::TableChanged()
{
    if (WriteCacheFile())
        LoadCache();
}

QString TResCache::WorkerConnectionSource() const
{
    // Only a committed state can be read elsewhere, and a database in memory is this connection's alone; a
    // program's material table is read again where its list is.
    auto *connection = dynamic_cast<TInstAdoOp *>(m_dbOp);
    if (m_provider || !connection || !connection->IsConnected() || connection->InTransaction())
        return {};
    const QSqlDatabase db = connection->Database();
    const QString file = db.databaseName();
    if (db.driverName() == QLatin1String("QSQLITE") &&
        (file.isEmpty() || file == QLatin1String(":memory:") || file.contains(QLatin1String("mode=memory")) ||
         file.startsWith(QLatin1String("file::memory:"))))
        return {};
    return db.connectionName();
}

bool TResCache::StartRebuild()
{
    m_changes.Mark(m_dbOp); // before the rows are read: a change committed meanwhile shows at the next check
    const QString source = WorkerConnectionSource();
    QByteArray bytes;
    if (source.isEmpty() && !TableStream(bytes, true))
        return false;
    if (!source.isEmpty())
        m_ownTable.reset(); // read again when a material is asked for that the cache lacks
    ++m_generation;         // a load still running is overtaken
    m_loading = true;
    auto work = std::make_shared<TWork>();
    work->bytes = std::move(bytes);
    work->readFrom = source;
    work->writeTo = CacheFilePath();
    // The worker counts what it has read; this thread shows it a few times a second.
    work->progress = [work = work.get()](int done, int total) {
        work->done = done;
        work->total = total;
    };
    const int generation = m_generation;
    auto *ticker = new QTimer(this);
    connect(ticker, &QTimer::timeout, this, [this, generation, work] {
        if (generation == m_generation && m_loading && work->total > 0)
            Q_EMIT Progress(work->done, work->total);
    });
    ticker->start(100);
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, ticker, generation, work] {
        watcher->deleteLater();
        ticker->stop(); // no tick after the last figure
        ticker->deleteLater();
        WhenNoRunHandles([this, generation, work] { LoadFinished(generation, work); });
    });
    m_future = QtConcurrent::run([work] { work->Run(); });
    m_watcher = watcher;
    watcher->setFuture(m_future);
    return true;
}

void TResCache::LoadFinished(int generation, std::shared_ptr<TWork> work)
{
    if (generation != m_generation)
        return;
    m_loading = false;
    if (!work->readFrom.isEmpty() && work->status != TWork::Ok) {
        // The second connection could not read: the rows are read on this one.
        RebuildCache();
        Q_EMIT Progress(m_mem.Count(), m_mem.Count());
        return;
    }
    const bool ok = work->status == TWork::Ok;
    if (ok) {
        const int count = work->content->HeaderCount;
        m_mem.Adopt(std::move(work->content));
        Q_EMIT Progress(count, count);
    }
    Q_EMIT Loaded(ok);
}

bool TResCache::EnsureCacheLoaded()
{
    if (m_loadRequested)
        return false;
    m_loadRequested = true;
    m_changes.Mark(m_dbOp);
    m_loading = true;
    ++m_generation;
    const QString path = CacheFilePath();
    if (!QFileInfo::exists(path)) {
        QByteArray bytes;
        if (WriteCacheBytes(bytes, true)) {
            StartParse(bytes, -1, true);
        } else {
            m_loading = false;
            Q_EMIT Loaded(false);
        }
        return true;
    }
    // The count is asked here, on the connection's thread; the worker only reads and parses.
    int count = -1;
    if (m_dbOp && m_dbOp->IsConnected()) {
        try {
            if (!m_dbOp->CanDescribeSchema() || m_dbOp->TableExists(QStringLiteral("tbResource"))) {
                const QVariant n = m_dbOp->QueryValue(QStringLiteral("SELECT COUNT(1) FROM TBRESOURCE"));
                if (n.isValid())
                    count = n.toInt();
            }
        } catch (const EDatabaseError &) {
            count = -1;
        }
    }
    auto work = std::make_shared<TWork>();
    work->path = path;
    work->expected = count; // a count that cannot be read (-1) differs from every file
    const int generation = m_generation;
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, generation, work] {
        watcher->deleteLater();
        WhenNoRunHandles([this, generation, work] { ParseFinished(generation, true, work); });
    });
    m_future = QtConcurrent::run([work] { work->Run(); });
    m_watcher = watcher;
    watcher->setFuture(m_future);
    return true;
}

void TResCache::StartParse(QByteArray bytes, int expectedCount, bool firstAttempt)
{
    auto work = std::make_shared<TWork>();
    work->bytes = std::move(bytes);
    if (expectedCount >= 0)
        work->expected = expectedCount;
    const int generation = m_generation;
    auto *watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher, generation, firstAttempt, work] {
        watcher->deleteLater();
        WhenNoRunHandles([this, generation, firstAttempt, work] { ParseFinished(generation, firstAttempt, work); });
    });
    m_future = QtConcurrent::run([work] { work->Run(); });
    m_watcher = watcher;
    watcher->setFuture(m_future);
}

void TResCache::WhenNoRunHandles(const std::function<void()> &fn)
{
    // the end of a load reached from a long run's events (or a box shown during one) waits for the run: the
    // materials the run's step holds are neither swapped nor read again under it
    if (platform::TRunEventsScope::Active()) {
        QTimer::singleShot(kRunRepostMs, this, [this, fn] { WhenNoRunHandles(fn); });
        return;
    }
    fn();
}

void TResCache::ParseFinished(int generation, bool firstAttempt, std::shared_ptr<TWork> work)
{
    if (generation != m_generation)
        return; // overtaken by a load of its own
    if (work->status == TWork::Ok) {
        m_mem.Adopt(std::move(work->content));
        m_loading = false;
        Q_EMIT Loaded(firstAttempt);
        return;
    }
    if (firstAttempt) {
        // A missing, unreadable or out-of-date file is rewritten before the first parse (which then still
        // counts as the first); a file that could not be parsed is rewritten and parsed once more.
        const bool beforeParse = work->status != TWork::Damaged;
        QByteArray fresh;
        if (WriteCacheBytes(fresh, true)) {
            StartParse(fresh, -1, beforeParse);
            return;
        }
        // No table to rewrite from (no connection): a file that is only out of date still serves.
        if (work->status == TWork::CountDiffers) {
            StartParse(work->bytes, -1, true);
            return;
        }
    }
    m_loading = false;
    Q_EMIT Loaded(false);
}

bool TResCache::WaitForLoad(int msec)
{
    QDeadlineTimer deadline(msec);
    while (m_loading) {
        QFuture<void> future = m_future;
        QFutureWatcher<void> *watcher = m_watcher;
        while (!future.isFinished()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(2);
        }
        // the end is posted to the watcher once the work has finished; delivered here, it may start the next parse
        future.waitForFinished();
        if (watcher)
            QCoreApplication::sendPostedEvents(watcher);
        if (m_loading && watcher == m_watcher.data()) {
            // no watcher took the end (none is left): nothing more is coming
            if (!watcher || deadline.hasExpired())
                return !m_loading;
            QThread::msleep(1);
        }
    }
    return true;
}

TResource *TResCache::FindMaterial(const QString &id)
{
    if (TResource *m = m_mem.FindResource(id))
        return m;
    TResourceTable *table = Table(false);
    return table ? qobject_cast<TResource *>(table->FetchByID(id)) : nullptr;
}

} // namespace senvara::materials
