/*
 * Plays the node's side of a parcel protocol for tests, backed by a SQLite or PostgreSQL database
 * and by files, folders, ini texts and plug-ins kept in memory. PeerNode registers one handler per
 * task number on a MiddlewarePeer; a handler reads the request parcel, does the work and answers
 * with Ok() plus fields or with Refuse(). SQL runs on Worker threads that own one connection each:
 * a shared one for requests outside a transaction, and one per open transaction, found by
 * TransSessionId. Datasets travel as gzipped images made by ImageOf and PeerGzip. The maps and
 * lists of the node are shared between handlers and test code under m_lock, which is released
 * before waiting for a worker.
 */
#include "support/PeerNode.h"

#include "platform/data/DataSet.h"

#include <QBuffer>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimeZone>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>
#include <zlib.h>

using senvara::platform::TDataSet;
using senvara::platform::TFieldType;

namespace testpeer {

// ---- the peer's own gzip -------------------------------------------------------------------------------------

QByteArray PeerGzip(const QByteArray &data)
{
    // Window bits of 15 plus 16 make zlib write a gzip header and trailer instead of its own
    // format; PeerGunzip asks for the same.
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The single Z_FINISH call below needs room for the whole result, so the size comes from
    // deflateBound, which has to follow deflateInit2 because the bound depends on the chosen
    // settings. The array is cut to total_out afterwards.
    QByteArray out(int(deflateBound(&z, uLong(data.size())) + 32), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// Returns nothing unless the gzip stream was read to its proper end. Empty or cut-off input makes
// inflate stop with Z_BUF_ERROR once it can make no progress, which ends the loop and fails the
// final check. Bytes behind the end of the stream are ignored.
std::optional<QByteArray> PeerGunzip(const QByteArray &data)
{
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return std::nullopt;
    QByteArray out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    int rc = Z_OK;
    // The output size is not known beforehand, so it is collected in pieces of 64 KB: 150000 bytes
    // take three rounds that append 65536, 65536 and 18928. Whatever a round produced is appended
    // before rc is judged, since the last piece arrives together with Z_STREAM_END.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

namespace {

// The dataset in its stream form, uncompressed; LoadImage is the way back. Callers decide about
// gzip: fields of a reply are compressed one by one, fields inside a plug-in's output parcel are
// not, because PluginTask compresses that parcel as a whole.
QByteArray ImageOf(const TDataSet &ds)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ds.SaveToStream(buffer);
    return bytes;
}

// False for empty bytes and for an image whose loading throws, so handlers can refuse a bad
// request instead of letting the exception out. After false the dataset may be half filled and
// must not be used.
bool LoadImage(const QByteArray &bytes, TDataSet &ds)
{
    if (bytes.isEmpty())
        return false;
    // QBuffer wants a pointer to a non-const array, hence the copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    try {
        ds.LoadFromStream(buffer);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Adds a field of type 0x29, the type whose bytes FieldValue hands on untouched.
void AddBinary(PeerParcel &p, const QByteArray &name, const QByteArray &value, quint8 attr = 1)
{
    p.fields.append({name, 0x29, attr, value});
}

// For an integer whose attribute must differ from the one addI32 gives. It changes the field just
// appended, so nothing may be added between the two statements.
void AddI32(PeerParcel &p, const QByteArray &name, qint32 value, quint8 attr)
{
    p.addI32(name, value);
    p.fields.last().attr = attr;
}

// A table or column name the node accepts: letters, digits and "_".
bool Identifier(const QString &name)
{
    // Names are joined into the statement text because a placeholder can't stand for a table or
    // column, so callers test them here first. "STOCK_1" passes; "STOCK-1" fails on the hyphen,
    // and "Größe" fails because its letters are not all below 128.
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    return true;
}

// A parcel field's value as the node binds it.
QVariant FieldValue(const PeerParcel &p, const PeerField &f)
{
    // The type decides which reader of the parcel is used. Flags are bound as the integers 1 and
    // 0, and a type without a case of its own is taken as UTF-8 text.
    switch (f.type) {
    case 6: return p.i32(f.name);
    case 7: return p.i64(f.name);
    case 11: return p.flag(f.name) ? 1 : 0;
    case 0x22: return p.text(f.name);
    case 0x29: return f.value;
    default: return QString::fromUtf8(f.value);
    }
}

// Named values of a parameter parcel: its fields, and the fields of its "ParamValues" image.
QHash<QString, QVariant> NamedValues(const PeerParcel &p)
{
    // Keys are lower case because Positional looks names up that way. From a "ParamValues" image
    // just the first row counts; an unreadable or empty image adds nothing. When a name occurs
    // twice, the later value replaces the earlier one.
    QHash<QString, QVariant> values;
    for (const PeerField &f : p.fields) {
        if (f.name.compare("ParamValues", Qt::CaseInsensitive) == 0) {
            TDataSet ds;
            if (LoadImage(f.value, ds) && !ds.IsEmpty()) {
                ds.First();
                for (int i = 0; i < ds.FieldCount(); ++i) {
                    // An invalid QVariant is what the driver binds as NULL.
                    QVariant v = ds.Fields(i).IsNull() ? QVariant() : ds.Value(i);
                    // an empty text is bound as one, not as NULL (the dataset reads it back as a null string)
                    if (v.typeId() == QMetaType::QString && v.toString().isNull())
                        v = QStringLiteral("");
                    values.insert(ds.FieldDefs()[size_t(i)].Name.toLower(), v);
                }
            }
        } else {
            values.insert(QString::fromLatin1(f.name).toLower(), FieldValue(p, f));
        }
    }
    return values;
}

// Unpacks the gzipped parcel in the "Parameters" field. If the field is missing or can't be read
// the result is an empty map, and the statement then runs with its ":name" parts as written.
QHash<QString, QVariant> RequestParameters(const PeerParcel &request)
{
    const QByteArray raw = request.raw("Parameters");
    if (raw.isEmpty())
        return {};
    const auto bytes = PeerGunzip(raw);
    if (!bytes)
        return {};
    const auto p = PeerParcel::parse(*bytes);
    return p ? NamedValues(*p) : QHash<QString, QVariant>();
}

// ":name" outside quotes becomes "?" with its value in order (a name without a value stays as it is).
QString Positional(const QString &sql, const QHash<QString, QVariant> &values, QVariantList &ordered)
{
    // Example with id=7: "SELECT ':a', x::int FROM t WHERE k=:Id OR m=:id" becomes "SELECT ':a',
    // x::int FROM t WHERE k=? OR m=?" and ordered holds 7, 7. A name used twice is appended twice,
    // since positional binding needs one value per question mark.
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Inside quotes text is copied until the same quote character returns. A doubled quote as
        // in 'it''s' closes and reopens at once, so the rest of the literal still counts as
        // quoted.
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
            continue;
        }
        // A colon starts a name if a letter or "_" follows and no colon stands before it. That
        // leaves PostgreSQL casts alone: in "x::int" the first colon is followed by a colon and
        // the second is preceded by one. A time such as 12:30 fails on the digit.
        const bool start = c == QLatin1Char(':') && (i == 0 || sql[i - 1] != QLatin1Char(':')) && i + 1 < sql.size() &&
                           (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'));
        if (!start) {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_')))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1).toLower();
        // Just the colon is copied here; the letters of the unknown name follow as ordinary
        // characters in the next rounds.
        if (!values.contains(name)) {
            out += c;
            continue;
        }
        out += QLatin1Char('?');
        ordered << values.value(name);
        // The loop's own ++i then lands on the first character after the name.
        i = end - 1;
    }
    return out;
}

// Outcome of one statement. Look at ok first: data can be set although loading failed halfway. A
// statement that returns rows fills data and leaves rows at 0; another one fills rows and leaves
// data null.
struct SqlResult {
    bool ok = false;
    QString error;
    int rows = 0;
    std::unique_ptr<TDataSet> data;
};

// Runs on a worker's thread, as it uses that worker's connection. Failures of prepare, exec or
// loading are returned as text in error, not thrown.
SqlResult Exec(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    SqlResult r;
    QSqlQuery q(db);
    // The result is read once from start to end into a TDataSet, so the driver need not keep it
    // for moving backwards. The setting has to come before the query is executed.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        r.error = q.lastError().text();
        return r;
    }
    // Positions count from 0, in the order in which Positional collected the values.
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values.at(i));
    if (!q.exec()) {
        r.error = q.lastError().text();
        return r;
    }
    if (q.isSelect()) {
        r.data = std::make_unique<TDataSet>();
        try {
            r.data->LoadFromQuery(q);
        } catch (const std::exception &e) {
            r.error = QString::fromUtf8(e.what());
            return r;
        }
    } else {
        // Qt reports -1 when the number is unknown; it becomes 0, which WriteRows and DataExchange
        // read as "no row was updated".
        r.rows = qMax(0, q.numRowsAffected());
    }
    r.ok = true;
    return r;
}

// Finds the value of a "key=value;key=value" string without regard to the key's case. The first
// "=" separates, so "Password=a=b" gives "a=b"; a value can't contain ";". The first matching key
// wins, and a missing key gives an empty string.
QString ParseKey(const QString &connectionString, const QString &key)
{
    for (const QString &part : connectionString.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return {};
}

// Qt registers connections by name for the whole process, so the number in a worker's name has to
// be unique across nodes, not just within one.
std::atomic<int> g_workers{0};

// Key form for files and ini texts: paths differing only in case mean the same entry, as on
// Windows.
QString Lower(const QString &path)
{
    return path.toLower();
}

// The closing backslash makes prefix tests exact: "c:\ab\" is a prefix of "c:\ab\x.txt" but not of
// "c:\abc\x.txt".
QString FolderAsWritten(QString path)
{
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

// Key form of a folder in m_folders: lower case, with the closing backslash. Lookups that skip
// this step would miss entries.
QString Folder(const QString &path)
{
    return FolderAsWritten(path).toLower();
}

} // namespace

// ---- a database connection on a thread of its own ------------------------------------------------------------

struct PeerNode::Worker {
    // One database connection together with the thread that opens, uses and closes it, because a
    // Qt SQL connection may be used only on the thread that made it. Other threads hand in work
    // through Run, Sql or Verb and wait, so the jobs of a worker run one after another.
    explicit Worker(const QString &connectionString) : m_name(QStringLiteral("peernode_%1").arg(++g_workers))
    {
        std::promise<void> opened;
        auto ready = opened.get_future();
        // Started in the constructor's body, when the lock, queue and flag declared after m_thread
        // are already built. The local promise hides the member "opened" in this scope; it is the
        // member that Open sets. Waiting for the promise means that a caller sees the outcome of
        // Open as soon as construction ends.
        m_thread = std::thread([this, connectionString, &opened] {
            Open(connectionString);
            opened.set_value();
            Loop();
            // The handle must be let go before removeDatabase, or Qt finds the connection still in
            // use. Both happen here on the thread that opened it.
            m_db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
        });
        ready.wait();
    }
    ~Worker()
    {
        {
            // The flag changes under the lock so that Loop can't test it, miss the notification
            // and then sleep for good. Jobs still queued are finished before the thread ends, and
            // join waits for them.
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    // Runs work on the worker's thread with its database and waits for it.
    void Run(const std::function<void(QSqlDatabase &)> &work)
    {
        // The queued job refers to work and done on the caller's stack, which holds because this
        // call does not return before the job has run. Don't call it from inside a job: the worker
        // would wait for itself. The work must not throw, since nothing on the worker's thread
        // catches it.
        std::promise<void> done;
        auto finished = done.get_future();
        {
            std::lock_guard lock(m_lock);
            m_jobs.push_back([&] {
                work(m_db);
                done.set_value();
            });
        }
        m_wake.notify_all();
        finished.wait();
    }
    SqlResult Sql(const QString &sql, const QVariantList &values = {})
    {
        // Written on the worker's thread and read here after Run returned; the future in Run
        // orders the two.
        SqlResult r;
        Run([&](QSqlDatabase &db) { r = Exec(db, sql, values); });
        return r;
    }
    // Accepts "BEGIN", "COMMIT" and "ROLLBACK". For PostgreSQL whatever is neither of the first
    // two rolls back.
    bool Verb(const char *verb)
    {
        bool ok = false;
        Run([&](QSqlDatabase &db) {
            const QString v = QString::fromLatin1(verb);
            if (sqlite) {
                QSqlQuery q(db);
                // IMMEDIATE takes SQLite's write lock at the start. A second writer then waits or
                // fails at BEGIN, not in the middle of its statements.
                ok = q.exec(v == QLatin1String("BEGIN") ? QStringLiteral("BEGIN IMMEDIATE") : v);
            } else {
                ok = v == QLatin1String("BEGIN") ? db.transaction()
                                                 : (v == QLatin1String("COMMIT") ? db.commit() : db.rollback());
            }
        });
        return ok;
    }

    // These three are set by Open before the constructor returns and stay unchanged afterwards, so
    // they are read without m_lock.
    bool opened = false;
    bool sqlite = true;
    QString error;

private:
    void Open(const QString &connectionString)
    {
        const QString provider = ParseKey(connectionString, QStringLiteral("Provider")).toLower();
        // SQLite is the default: a missing or unknown provider also ends up there.
        sqlite = provider != QLatin1String("postgresql");
        if (sqlite) {
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            m_db.setDatabaseName(ParseKey(connectionString, QStringLiteral("Data Source")));
            // A transaction session and the autocommit worker are separate connections to the same
            // file, so one may find it locked by the other. It retries for up to ten seconds
            // before reporting an error.
            m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        } else {
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
            const QString source = ParseKey(connectionString, QStringLiteral("Data Source"));
            // "dbhost:5433" gives host "dbhost" and port 5433; without a colon the whole text is
            // the host and PostgreSQL's usual port 5432 applies.
            const qsizetype colon = source.lastIndexOf(QLatin1Char(':'));
            m_db.setHostName(colon > 0 ? source.left(colon) : source);
            m_db.setPort(colon > 0 ? source.mid(colon + 1).toInt() : 5432);
            m_db.setDatabaseName(ParseKey(connectionString, QStringLiteral("Initial Catalog")));
            m_db.setUserName(ParseKey(connectionString, QStringLiteral("User ID")));
            m_db.setPassword(ParseKey(connectionString, QStringLiteral("Password")));
        }
        opened = m_db.open();
        if (!opened) {
            error = m_db.lastError().text();
            return;
        }
        // PostgreSQL shows times with a zone in the session's zone, so it is set to the machine's.
        // SET takes no placeholder, set_config does; its last argument false keeps the setting for
        // the session and not just for one transaction.
        if (!sqlite) {
            QSqlQuery tz(m_db);
            tz.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
            tz.addBindValue(QString::fromLatin1(QTimeZone::systemTimeZoneId()));
            tz.exec();
        }
    }
    void Loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_lock);
                // The condition is tested again after each wake-up, so a spurious one does no
                // harm. Stopping ends the loop only once the queue is empty.
                m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs after the lock was released, so other threads can queue work meanwhile.
            job();
        }
    }

    // m_lock guards m_jobs and m_stopping. m_db is left to the worker's thread.
    QString m_name;
    QSqlDatabase m_db;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
};

// One open transaction with a connection of its own. lastSeen is in milliseconds since the epoch;
// the node's m_lock guards it once the session is in m_sessions, and ExpireIdle compares it with
// the idle limit.
struct PeerNode::Session {
    std::unique_ptr<Worker> worker;
    qint64 lastSeen = 0;
};

// A complete result held in memory for paging. The session number is a second key next to the
// query id: FetchPage treats a query as not found when it differs.
struct PeerNode::PageQuery {
    std::unique_ptr<TDataSet> rows;
    int session = 0;
};

// ---------------------------------------------------------------------------------------------------------------

PeerNode::PeerNode(MiddlewarePeer &peer, const QString &connectionString)
    : m_peer(peer), m_connectionString(connectionString), m_key(peer.options().transferKey)
{
    // Without a connection string there is no worker, and the database tasks are refused with
    // 0209900 while files, users and most plug-ins still work.
    if (!connectionString.isEmpty())
        m_autocommit = std::make_unique<Worker>(connectionString);
    // The two drives exist from the start. They are written in the key form that Folder produces,
    // and their length of three characters is how RemoteFiles recognises a drive.
    m_folders.insert(QStringLiteral("c:\\"));
    m_folders.insert(QStringLiteral("d:\\"));
    Install();
}

PeerNode::~PeerNode()
{
    // The handlers hold a pointer to this node, so they are taken off the peer before the members
    // go. The list has to name the same tasks as Install; a task added there belongs here too.
    for (int task : {1, 4, 33, 34, 35, 36, 53, 54, 55, 56, 61, 62, 64, 68, 70, 71, 73, 74, 75, 76, 103, 104, 109, 110})
        m_peer.onTask(task, nullptr);
    std::lock_guard lock(m_lock);
    // Dropping a session closes its connection, and the database then discards a transaction that
    // was still open.
    m_sessions.clear();
}

// The common form of a failure. Code and text go through addEnc with the transfer key, while
// ProcessResult stays a plain flag.
PeerParcel PeerNode::Refuse(const QString &code, const QString &text) const
{
    PeerParcel r;
    r.addBool("ProcessResult", false).addEnc("ErrorCode", code, m_key).addEnc("ErrorText", text, m_key);
    return r;
}

// Start of a successful reply; handlers append their own fields to it.
PeerParcel PeerNode::Ok() const
{
    PeerParcel r;
    r.addBool("ProcessResult", true);
    return r;
}

// Where one handler serves several tasks, the closure passes the number on. FetchPage is the
// exception: it reads the number from the request's TaskId field.
void PeerNode::Install()
{
    m_peer.onTask(1, [this](const PeerParcel &r) { return UserList(r); });
    m_peer.onTask(4, [this](const PeerParcel &r) { return RemoveUser(r); });
    for (int task : {33, 34, 35, 36})
        m_peer.onTask(task, [this, task](const PeerParcel &r) { return FileTask(r, task); });
    for (int task : {53, 109, 110})
        m_peer.onTask(task, [this, task](const PeerParcel &r) { return PluginTask(r, task); });
    m_peer.onTask(54, [this](const PeerParcel &r) { return ExecuteSql(r); });
    m_peer.onTask(55, [this](const PeerParcel &r) { return ExecuteBatch(r); });
    m_peer.onTask(56, [this](const PeerParcel &r) { return ExecuteProc(r); });
    m_peer.onTask(61, [this](const PeerParcel &r) { return CreateDataSet(r); });
    for (int task : {62, 64, 68})
        m_peer.onTask(task, [this, task](const PeerParcel &r) { return WriteRows(r, task); });
    m_peer.onTask(70, [this](const PeerParcel &r) { return OpenPageQuery(r); });
    for (int task : {71, 73, 104})
        m_peer.onTask(task, [this](const PeerParcel &r) { return FetchPage(r); });
    for (int task : {74, 75, 76, 103})
        m_peer.onTask(task, [this, task](const PeerParcel &r) { return Transaction(r, task); });
}

// The batch mark last handed out for a table by DataExchange, or 0 if there was none. Table names
// are kept in upper case.
int PeerNode::exchangeMark(const QString &table) const
{
    std::lock_guard lock(m_lock);
    return m_exchangeMarks.value(table.toUpper());
}

// Counts sessions not yet committed, rolled back or expired. An idle one is still counted until a
// later database request runs ExpireIdle.
int PeerNode::openTransactions() const
{
    std::lock_guard lock(m_lock);
    return int(m_sessions.size());
}

// There is no timer: overdue transactions are rolled back when the next database or transaction
// request arrives. A limit of 0 or less switches this off. With a limit of 500, a session idle for
// exactly 500 ms stays and one idle for 501 ms goes.
void PeerNode::ExpireIdle()
{
    const int limit = m_idleLimitMs;
    if (limit <= 0)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Sessions are taken out of the map under the lock but rolled back after it, because Verb
    // waits for the worker and would hold up the other handlers. The shared pointers keep them
    // alive until then.
    QList<std::shared_ptr<Session>> expired;
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_sessions.begin(); it != m_sessions.end();) {
            if (now - it.value()->lastSeen > limit) {
                expired << it.value();
                it = m_sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto &s : expired) {
        s->worker->Verb("ROLLBACK");
        ++m_rolledBackIdle;
    }
}

// Picks the connection for a request: the transaction's own when TransSessionId is present, the
// autocommit worker otherwise. On null, refusal holds the finished answer, which the caller
// returns as it is. The pointer is borrowed; the node or the session stays the owner.
PeerNode::Worker *PeerNode::SessionWorker(const PeerParcel &request, PeerParcel &refusal)
{
    ExpireIdle();
    if (!m_autocommit || !m_autocommit->opened) {
        refusal = Refuse(QStringLiteral("0209900"), QStringLiteral("The node has no database."));
        return nullptr;
    }
    if (!request.has("TransSessionId"))
        return m_autocommit.get();
    std::lock_guard lock(m_lock);
    const auto it = m_sessions.constFind(request.i64("TransSessionId"));
    if (it == m_sessions.constEnd()) {
        refusal = Refuse(QStringLiteral("0209902"), QStringLiteral("Transaction session not found."));
        return nullptr;
    }
    // Each request in a transaction restarts its idle time.
    it.value()->lastSeen = QDateTime::currentMSecsSinceEpoch();
    return it.value()->worker.get();
}

// ---- database tasks ------------------------------------------------------------------------------------------

PeerParcel PeerNode::ExecuteSql(const PeerParcel &request)
{
    PeerParcel refusal;
    Worker *w = SessionWorker(request, refusal);
    if (!w)
        return refusal;
    QVariantList values;
    const QString sql = Positional(request.text("SQLCommand"), RequestParameters(request), values);
    const SqlResult r = w->Sql(sql, values);
    if (!r.ok)
        return Refuse(QStringLiteral("0209901"), r.error);
    PeerParcel reply = Ok();
    // An UPDATE that hits three rows answers "3". With HasResult the answer is the first column of
    // the first row instead, and an empty text when there is no row.
    QString returned = QString::number(r.rows);
    if (request.flag("HasResult")) {
        returned.clear();
        if (r.data && !r.data->IsEmpty() && r.data->FieldCount() > 0) {
            r.data->First();
            returned = r.data->Value(0).toString();
        }
    }
    return reply.addText("ReturnValue", returned);
}

// Runs one statement per line. Without a transaction of the client the batch gets its own, so a
// failing line undoes the lines before it. Inside a client's transaction nothing is rolled back
// here; that decision stays with the client.
PeerParcel PeerNode::ExecuteBatch(const PeerParcel &request)
{
    PeerParcel refusal;
    Worker *w = SessionWorker(request, refusal);
    if (!w)
        return refusal;
    const bool own = !request.has("TransSessionId");
    if (own && !w->Verb("BEGIN"))
        return Refuse(QStringLiteral("0209901"), QStringLiteral("Cannot begin the batch."));
    // Lines are split at CR LF, so a statement can't run over two lines. They are executed as they
    // stand, without parameters.
    for (const QString &line : request.text("BatchSQLCommand").split(QStringLiteral("\r\n"))) {
        if (line.trimmed().isEmpty())
            continue;
        const SqlResult r = w->Sql(line);
        if (!r.ok) {
            if (own)
                w->Verb("ROLLBACK");
            return Refuse(QStringLiteral("0209901"), r.error);
        }
    }
    if (own && !w->Verb("COMMIT"))
        return Refuse(QStringLiteral("0209901"), QStringLiteral("Cannot commit the batch."));
    return Ok();
}

// Answers one procedure, "PagingQuery", by building the count and the page from the query text in
// "@sqlstr". The reply carries the parameters again, now with the total, and two datasets: 0 with
// the count and 1 with the rows.
PeerParcel PeerNode::ExecuteProc(const PeerParcel &request)
{
    PeerParcel refusal;
    Worker *w = SessionWorker(request, refusal);
    if (!w)
        return refusal;
    if (request.text("StoredProcName").compare(QLatin1String("PagingQuery"), Qt::CaseInsensitive) != 0)
        return Refuse(QStringLiteral("0209903"), QStringLiteral("Stored procedure not found."));
    const auto bytes = PeerGunzip(request.raw("Parameters"));
    const auto params = bytes ? PeerParcel::parse(*bytes) : std::nullopt;
    if (!params)
        return Refuse(QStringLiteral("0209904"), QStringLiteral("No parameters."));
    const QHash<QString, QVariant> values = NamedValues(*params);
    QVariantList ordered;
    QString body = Positional(params->text("@sqlstr"), values, ordered).trimmed();
    // A closing semicolon would end the statement too early in both uses below, inside the
    // brackets of the count and before LIMIT.
    while (body.endsWith(QLatin1Char(';')))
        body.chop(1);
    const int page = params->i32("@currentpage"), size = params->i32("@pagesize");
    if (size <= 0 || page < 1)
        return Refuse(QStringLiteral("0209905"), QStringLiteral("Invalid page."));
    const SqlResult count = w->Sql(QStringLiteral("SELECT COUNT(*) FROM (") + body + QStringLiteral(") PQ"), ordered);
    QVariantList pageValues = ordered;
    // Pages count from 1 here, unlike in FetchPage: page 3 of size 20 gives LIMIT 20 OFFSET 40.
    // The factor is widened to 64 bits first, so large page numbers don't overflow. The two values
    // come last, as their question marks follow those of the query.
    pageValues << size << qint64(page - 1) * size;
    const SqlResult rows = w->Sql(body + QStringLiteral(" LIMIT ? OFFSET ?"), pageValues);
    if (!count.ok || !rows.ok || !count.data || !rows.data)
        return Refuse(QStringLiteral("0209901"), count.ok ? rows.error : count.error);
    count.data->First();
    const int all = count.data->Value(0).toInt();
    PeerParcel out;
    out.addText("@sqlstr", params->text("@sqlstr")).addI32("@currentpage", page).addI32("@pagesize", size);
    // The total goes back as a parameter beside the three received ones, with attribute 3 in place
    // of the one addI32 gives.
    AddI32(out, "@AllRecords", all, 3);
    PeerParcel reply = Ok();
    AddBinary(reply, "Parameters", PeerGzip(out.bytes()));
    reply.addI32("DatasetCount", 2);
    AddBinary(reply, "ResultDataset_0", PeerGzip(ImageOf(*count.data)));
    AddBinary(reply, "ResultDataset_1", PeerGzip(ImageOf(*rows.data)));
    return reply;
}

// Runs a query and sends its whole result in one reply. A statement that succeeds but returns no
// rows set is refused as well.
PeerParcel PeerNode::CreateDataSet(const PeerParcel &request)
{
    PeerParcel refusal;
    Worker *w = SessionWorker(request, refusal);
    if (!w)
        return refusal;
    QVariantList values;
    const QString sql = Positional(request.text("SqlCommand"), RequestParameters(request), values);
    const SqlResult r = w->Sql(sql, values);
    if (!r.ok || !r.data)
        return Refuse(QStringLiteral("0209901"), r.ok ? QStringLiteral("The statement returns no rows.") : r.error);
    // Lets a test force the "too large" answer. With a limit of 100, a result of 100 rows is still
    // sent and one of 101 is refused; 0 switches the limit off.
    if (m_largeRows > 0 && r.data->RecordCount() > m_largeRows)
        return Refuse(QStringLiteral("0206104"),
                      QStringLiteral("The result is a dataset too large to send at once; fetch it page by page."));
    PeerParcel reply = Ok();
    AddBinary(reply, "Dataset", PeerGzip(ImageOf(*r.data)));
    return reply;
}

// Tasks 62 (a dataset into a table, after the rows of the condition went), 64 (one record over the rows of the
// condition) and 68 (records inserted or updated by their key fields).
PeerParcel PeerNode::WriteRows(const PeerParcel &request, int taskId)
{
    PeerParcel refusal;
    Worker *w = SessionWorker(request, refusal);
    if (!w)
        return refusal;
    const QString table = request.text("TableName");
    // The tasks differ in the field that holds the gzipped dataset; from here on it is called
    // rows.
    const char *field = taskId == 62 ? "Dataset" : (taskId == 64 ? "RecordData" : "DeltaData");
    TDataSet rows;
    const auto bytes = PeerGunzip(request.raw(field));
    if (!Identifier(table) || !bytes || !LoadImage(*bytes, rows))
        return Refuse(QStringLiteral("0209906"), QStringLiteral("Invalid table or data."));
    QStringList columns;
    // Columns whose names Identifier turns down are left out of the statements.
    for (const auto &f : rows.FieldDefs())
        if (Identifier(f.Name))
            columns << f.Name;
    // A request without TransSessionId gets a transaction of its own, so its rows are written
    // together or not at all. Within a client's transaction the client ends it.
    const bool own = !request.has("TransSessionId");
    if (own && !w->Verb("BEGIN"))
        return Refuse(QStringLiteral("0209901"), QStringLiteral("Cannot begin."));
    QString error;
    // Runs one statement and keeps its error text for the refusal at the end. The optional counter
    // receives the number of rows hit.
    const auto run = [&](const QString &sql, const QVariantList &values, int *changed = nullptr) {
        const SqlResult r = w->Sql(sql, values);
        if (!r.ok)
            error = r.error;
        if (changed)
            *changed = r.rows;
        return r.ok;
    };
    // Takes values from the current record of rows, in the order of the names, so the order must
    // match the question marks of the statement.
    const auto rowValues = [&](const QStringList &names) {
        QVariantList v;
        for (const QString &c : names)
            v << rows.Value(c);
        return v;
    };
    // For columns A and B in table T this gives "INSERT INTO T (A,B) VALUES (?,?)".
    const QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                           columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                           QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    bool ok = true;
    if (taskId == 62) {
        const QString condition = request.text("Condition");
        // An empty condition deletes nothing, so the task then just adds the rows.
        if (!condition.trimmed().isEmpty())
            ok = run(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + condition, {});
        for (rows.First(); ok && !rows.Eof(); rows.Next())
            ok = run(insert, rowValues(columns));
    } else if (taskId == 64) {
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral("=?");
        // Task 64 uses the first record only. An update that hits no row counts as a failure, so
        // the client learns that its record is gone.
        int changed = 0;
        rows.First();
        ok = run(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                     QStringLiteral(" WHERE ") + request.text("FilterCondition"),
                 rowValues(columns), &changed);
        if (ok && changed == 0) {
            ok = false;
            error = QStringLiteral("No record matches the condition.");
        }
    } else {
        // Key names may be separated by ";" or ",".
        const QStringList keys =
            request.text("KeyFieldList").split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
        QStringList sets, where;
        for (const QString &c : columns)
            if (!keys.contains(c, Qt::CaseInsensitive))
                sets << c + QStringLiteral("=?");
        for (const QString &k : keys)
            where << k.trimmed() + QStringLiteral("=?");
        // The non-key columns in the same order as in sets, so that their values meet the right
        // question marks.
        QStringList others;
        for (const QString &c : columns)
            if (!keys.contains(c, Qt::CaseInsensitive))
                others << c;
        QStringList trimmedKeys;
        for (const QString &k : keys)
            trimmedKeys << k.trimmed();
        // Update first, insert if no row was hit. With key ID and columns ID, NAME, QTY it runs
        // "UPDATE T SET NAME=?,QTY=? WHERE ID=?" with NAME, QTY, ID, and on zero rows inserts all
        // three. If every column is a key there is nothing to set, changed stays 0 and the insert
        // is tried directly.
        for (rows.First(); ok && !rows.Eof(); rows.Next()) {
            int changed = 0;
            if (!sets.isEmpty())
                ok = run(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                             QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                         rowValues(others) + rowValues(trimmedKeys), &changed);
            if (ok && changed == 0)
                ok = run(insert, rowValues(columns));
        }
    }
    if (own)
        w->Verb(ok ? "COMMIT" : "ROLLBACK");
    return ok ? Ok() : Refuse(QStringLiteral("0209901"), error);
}

// Runs the query once and keeps its result, so later pages come from the same state of the data
// even if the tables change. The reply names the query id, its session number and the total for
// the client's page count.
PeerParcel PeerNode::OpenPageQuery(const PeerParcel &request)
{
    PeerParcel refusal;
    Worker *w = SessionWorker(request, refusal);
    if (!w)
        return refusal;
    QVariantList values;
    const QString sql = Positional(request.text("SQLCommand"), RequestParameters(request), values);
    SqlResult r = w->Sql(sql, values);
    if (!r.ok || !r.data)
        return Refuse(QStringLiteral("0209901"), r.error);
    auto query = std::make_shared<PageQuery>();
    // Read before the dataset is moved away in the next statement.
    const int all = r.data->RecordCount();
    query->rows = std::move(r.data);
    // Between 1 and 100000, so it is never 0.
    query->session = int(QDateTime::currentMSecsSinceEpoch() % 100000) + 1;
    int id = 0;
    {
        std::lock_guard lock(m_lock);
        id = m_nextQuery++;
        m_pageQueries.insert(id, query);
    }
    PeerParcel reply = Ok();
    return reply.addI32("QueryId", id).addI32("QuerySessionId", query->session).addI32("AllRecords", all);
}

// Serves the follow-up tasks of a page query: 73 closes it, 104 is a heartbeat, and 71 falls
// through to fetching a page.
PeerParcel PeerNode::FetchPage(const PeerParcel &request)
{
    const int task = request.i32("TaskId");
    std::shared_ptr<PageQuery> query;
    {
        std::lock_guard lock(m_lock);
        query = m_pageQueries.value(request.i32("QueryId"));
        // A wrong session number looks like an unknown query and does not close it either, because
        // this test comes before the removal.
        if (query && query->session != request.i32("QuerySessionId"))
            query.reset();
        if (query && task == 73)
            m_pageQueries.remove(request.i32("QueryId"));
    }
    if (!query)
        return Refuse(QStringLiteral("0209907"), QStringLiteral("Page query not found."));
    if (task == 73)
        return Ok();
    if (task == 104) {
        ++m_heartbeats;
        return Ok();
    }
    const int size = request.i32("PageSize"), number = request.i32("PageNumber");
    if (size <= 0 || number < 0)
        return Refuse(QStringLiteral("0209905"), QStringLiteral("Invalid page."));
    TDataSet page;
    // The page needs the field definitions of the full result before CreateDataSet can open it.
    page.CopyStructure(*query->rows);
    page.CreateDataSet();
    TDataSet &all = *query->rows;
    const int total = all.RecordCount();
    // Pages count from 0. With 120 rows, size 50 and page 2, i runs from 100 to 119 and the page
    // has 20 rows; page 3 is empty, not an error. Record numbers start at 1, hence i + 1 below.
    for (qint64 i = qint64(number) * size; i < std::min<qint64>(total, qint64(number + 1) * size); ++i) {
        all.SetRecNo(int(i) + 1);
        QVariantList values;
        for (int c = 0; c < all.FieldCount(); ++c)
            values << all.Value(c);
        page.AppendRecord(values);
    }
    PeerParcel reply = Ok();
    AddBinary(reply, "PageData", PeerGzip(ImageOf(page)));
    return reply;
}

// 74 begins a transaction, 75 commits, 103 is a heartbeat that keeps it from expiring, and the
// remaining task, 76, rolls back.
PeerParcel PeerNode::Transaction(const PeerParcel &request, int taskId)
{
    ExpireIdle();
    if (taskId == 74) {
        if (m_refuseTransactions)
            return Refuse(QStringLiteral("0209908"), QStringLiteral("Transactions are not accepted now."));
        if (m_connectionString.isEmpty())
            return Refuse(QStringLiteral("0209900"), QStringLiteral("The node has no database."));
        auto session = std::make_shared<Session>();
        // A transaction belongs to its connection, so each gets a new worker. It enters the map
        // only after BEGIN succeeded; on failure the session is destroyed here and the connection
        // closed with it.
        session->worker = std::make_unique<Worker>(m_connectionString);
        if (!session->worker->opened || !session->worker->Verb("BEGIN"))
            return Refuse(QStringLiteral("0209901"), session->worker->error);
        session->lastSeen = QDateTime::currentMSecsSinceEpoch();
        qint64 id = 0;
        {
            std::lock_guard lock(m_lock);
            id = m_nextSession++;
            m_sessions.insert(id, session);
        }
        PeerParcel reply = Ok();
        return reply.addI64("TransSessionId", id);
    }
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(m_lock);
        session = m_sessions.value(request.i64("TransSessionId"));
        // A commit or rollback takes the session out under the lock before finishing it. A
        // repeated request then finds nothing, and ExpireIdle can't roll it back meanwhile. The
        // local pointer keeps it alive; its connection closes when this handler returns.
        if (session && taskId != 103)
            m_sessions.remove(request.i64("TransSessionId"));
        if (session)
            session->lastSeen = QDateTime::currentMSecsSinceEpoch();
    }
    if (!session)
        return Refuse(QStringLiteral("0209902"), QStringLiteral("Transaction session not found."));
    if (taskId == 103) {
        ++m_heartbeats;
        return Ok();
    }
    if (!session->worker->Verb(taskId == 75 ? "COMMIT" : "ROLLBACK")) {
        // A failed commit may leave the transaction open on the connection, so it is ended
        // explicitly before the refusal.
        session->worker->Verb("ROLLBACK");
        return Refuse(QStringLiteral("0209901"), QStringLiteral("The transaction could not be committed."));
    }
    PeerParcel reply = Ok();
    if (taskId == 75)
        reply.addI32("AutoIncFieldValue", 0);
    return reply;
}

// ---- users ---------------------------------------------------------------------------------------------------

PeerParcel PeerNode::UserList(const PeerParcel &)
{
    // The list joins the users really connected to the peer with those a test added through
    // addListedUser. The user id is also given as the name.
    TDataSet users;
    users.AddField(QStringLiteral("UserId"), TFieldType::String, 50);
    users.AddField(QStringLiteral("UserName"), TFieldType::String, 50);
    users.AddField(QStringLiteral("IpAddress"), TFieldType::String, 20);
    users.AddField(QStringLiteral("Online"), TFieldType::Boolean);
    users.AddField(QStringLiteral("ConnectionId"), TFieldType::LargeInt);
    users.CreateDataSet();
    for (const MiddlewarePeer::Online &u : m_peer.onlineUsers())
        users.AppendRecord({u.userId, u.userId, u.ip, true, u.connectionId});
    {
        std::lock_guard lock(m_lock);
        // Added users have no connection, so they get invented ids that count down: -1, -2 and so
        // on.
        qint64 id = -1;
        for (const auto &u : m_listedUsers)
            users.AppendRecord({u.first, u.first, u.second, true, id--});
    }
    PeerParcel reply = Ok();
    AddBinary(reply, "UserList", PeerGzip(ImageOf(users)));
    return reply;
}

// Looks for the user both among the peer's connections and in the added list, and succeeds if
// either had it.
PeerParcel PeerNode::RemoveUser(const PeerParcel &request)
{
    const QString user = request.enc("UserId", m_key).value_or(QString());
    bool removed = m_peer.dropUser(user);
    {
        std::lock_guard lock(m_lock);
        // Goes backwards because removeAt shifts the entries behind it. Repeated entries of the
        // same user are removed too.
        for (qsizetype i = m_listedUsers.size() - 1; i >= 0; --i)
            if (m_listedUsers[i].first == user) {
                m_listedUsers.removeAt(i);
                removed = true;
            }
    }
    return removed ? Ok() : Refuse(QStringLiteral("0200409"), QStringLiteral("The user is not online."));
}

void PeerNode::addListedUser(const QString &userId, const QString &ip)
{
    std::lock_guard lock(m_lock);
    m_listedUsers.append({userId, ip});
}

// ---- files ---------------------------------------------------------------------------------------------------

void PeerNode::putFile(const QString &path, const QByteArray &bytes)
{
    // Contents and the name as written are kept in two maps under the same lower-case key;
    // listings show the written name. The folder is not created along with the file, so it needs
    // putFolder before it can be listed.
    std::lock_guard lock(m_lock);
    m_files.insert(Lower(path), bytes);
    m_fileNames.insert(Lower(path), path);
}

// Nothing for an unknown path, which differs from an empty array for a file of no bytes.
std::optional<QByteArray> PeerNode::file(const QString &path) const
{
    std::lock_guard lock(m_lock);
    const auto it = m_files.constFind(Lower(path));
    if (it == m_files.constEnd())
        return std::nullopt;
    return it.value();
}

// Does not take m_lock, because RemoteFiles calls it while holding the lock. The same goes for
// MakeFolders.
QStringList PeerNode::SortedFolders() const
{
    QStringList folders(m_folders.begin(), m_folders.end());
    folders.sort();
    return folders;
}

void PeerNode::MakeFolders(const QString &path)
{
    // The folder and the ones above it.
    for (qsizetype at = path.indexOf(QLatin1Char('\\')); at >= 0; at = path.indexOf(QLatin1Char('\\'), at + 1)) {
        // "C:\Data\In\" adds the keys "c:\", "c:\data\" and "c:\data\in\" unless present. The path
        // must end in a backslash, or its last part is not created. The spelling of the first
        // creation is the one kept for display.
        const QString key = path.left(at + 1).toLower();
        if (!m_folders.contains(key)) {
            m_folders.insert(key);
            m_folderNames.insert(key, path.left(at + 1));
        }
    }
}

void PeerNode::putFolder(const QString &path)
{
    std::lock_guard lock(m_lock);
    MakeFolders(FolderAsWritten(path));
}

bool PeerNode::folderExists(const QString &path) const
{
    std::lock_guard lock(m_lock);
    return m_folders.contains(Folder(path));
}

// Ini texts live apart from the files: RemoteIni reads them, but the file tasks and listings don't
// show them.
void PeerNode::putIni(const QString &path, const QString &text)
{
    std::lock_guard lock(m_lock);
    m_inis.insert(Lower(path), text);
}

// Makes block requests fail from a given block on. With index 3 and size 1000, offsets from 3000
// are refused and lower ones served; a negative index switches it off. The block size also serves
// delayBlock for its counting.
void PeerNode::failBlocksFrom(int index, int blockSize)
{
    std::lock_guard lock(m_lock);
    m_failFrom = index;
    m_failBlockSize = blockSize;
}

// File transfer in four tasks: 33 asks for the size, 34 creates a file, 35 reads a block and 36
// writes one. A block is named by offset and length, so no state is kept between calls.
PeerParcel PeerNode::FileTask(const PeerParcel &request, int taskId)
{
    const QString name = request.text("FileName");
    const QString key = Lower(name);
    if (taskId == 33 || taskId == 34) {
        std::lock_guard lock(m_lock);
        if (taskId == 33) {
            const auto it = m_files.constFind(key);
            if (it == m_files.constEnd())
                return Refuse(QStringLiteral("0203309"), QStringLiteral("File not found."));
            PeerParcel reply = Ok();
            return reply.addI32("FileSize", qint32(it.value().size()));
        }
        const int size = request.i32("FileSize");
        if (size < 0)
            return Refuse(QStringLiteral("0203409"), QStringLiteral("Invalid size."));
        // The file gets its announced length at once, filled with zero bytes, so the blocks may
        // arrive in any order. An existing file of that name is replaced.
        m_files.insert(key, QByteArray(size, '\0'));
        m_fileNames.insert(key, name);
        return Ok();
    }
    const int length = request.i32("BlockSize"), offset = request.i32("BlockOffset");
    // Counts read and write requests alike, including those refused further down.
    ++m_blocksServed;
    int delay = 0;
    {
        std::lock_guard lock(m_lock);
        if (m_failFrom >= 0 && offset / m_failBlockSize >= m_failFrom)
            return Refuse(QStringLiteral("0203609"), QStringLiteral("The disk of the node is full."));
        if (m_delayBlock >= 0 && offset / m_failBlockSize == m_delayBlock)
            delay = m_delayMs;
    }
    // The wait happens without the lock, so other blocks can overtake the delayed one. The file is
    // looked up only afterwards, since it may have changed or gone meanwhile.
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    std::lock_guard lock(m_lock);
    auto it = m_files.find(key);
    if (it == m_files.end() || length < 0 || offset < 0)
        return Refuse(QStringLiteral("0203509"), QStringLiteral("File not found."));
    if (taskId == 35) {
        // The sum is formed in 64 bits so that a large offset can't wrap around and pass the test.
        if (qint64(offset) + length > it.value().size())
            return Refuse(QStringLiteral("0203510"), QStringLiteral("Block beyond the end of the file."));
        PeerParcel reply = Ok();
        AddBinary(reply, "BlockData", it.value().mid(offset, length));
        return reply;
    }
    const QByteArray data = request.raw("BlockData");
    if (data.size() != length)
        return Refuse(QStringLiteral("0203610"), QStringLiteral("The block is not as long as announced."));
    // A block may reach past the announced end; the file then grows to hold it.
    if (it.value().size() < offset + length)
        it.value().resize(offset + length);
    std::copy(data.begin(), data.end(), it.value().begin() + offset);
    return Ok();
}

// Slows down one block by the given time; its index counts in blocks of the size set by
// failBlocksFrom.
void PeerNode::delayBlock(int index, int ms)
{
    std::lock_guard lock(m_lock);
    m_delayBlock = index;
    m_delayMs = ms;
}

// ---- plug-ins ------------------------------------------------------------------------------------------------

void PeerNode::scriptRecalc(const QStringList &states, const QString &error)
{
    // Sets the states that Recalc reports, one per poll, and the error text that goes with the
    // last. Polling starts over.
    std::lock_guard lock(m_lock);
    m_recalcStates = states;
    m_recalcError = error;
    m_recalcPolls = 0;
}

QStringList PeerNode::loadedPlugins() const
{
    std::lock_guard lock(m_lock);
    return QStringList(m_loaded.begin(), m_loaded.end());
}

// Keys are lower case, as PluginTask looks them up. The four built-in names are tested first
// there, so a plug-in added under one of them is not reached.
void PeerNode::addPlugin(const QString &pluginId, Plugin plugin)
{
    std::lock_guard lock(m_lock);
    m_plugins.insert(pluginId.toLower(), std::move(plugin));
}

PeerParcel PeerNode::PluginTask(const PeerParcel &request, int taskId)
{
    const QString id = request.enc("PluginId", m_key).value_or(QString());
    const QString lower = id.toLower();
    // The lambda takes the lock only when the name is none of the built-in ones.
    const bool known = lower == QLatin1String("remoteinifile") || lower == QLatin1String("remotefiles") ||
                       lower == QLatin1String("dataexchange") || lower == QLatin1String("stockrecalc") || [&] {
                           std::lock_guard lock(m_lock);
                           return m_plugins.contains(lower);
                       }();
    if (!known)
        return Refuse(QStringLiteral("0205390"), QStringLiteral("Plug-in not found: ") + id);
    // Loading and unloading just record the id, spelled as the client sent it; Recalc later looks
    // for "StockReCalc" in exactly that spelling.
    if (taskId == 109 || taskId == 110) {
        std::lock_guard lock(m_lock);
        if (taskId == 109)
            m_loaded.insert(id);
        else
            m_loaded.remove(id);
        return Ok();
    }
    const auto bytes = PeerGunzip(request.raw("InParcelStream"));
    const auto in = bytes ? PeerParcel::parse(*bytes) : std::nullopt;
    if (!in)
        return Refuse(QStringLiteral("0205391"), QStringLiteral("The input parcel cannot be read."));
    PeerParcel out;
    QString error;
    // A function without a result sets output to false, and the reply then has no output parcel.
    bool output = true, ok = false;
    if (lower == QLatin1String("remotefiles")) {
        ok = RemoteFiles(*in, out, error, output);
    } else if (lower == QLatin1String("remoteinifile")) {
        ok = RemoteIni(*in, out, error);
    } else if (lower == QLatin1String("dataexchange")) {
        ok = DataExchange(*in, out, error);
    } else if (lower == QLatin1String("stockrecalc")) {
        ok = Recalc(*in, out, error);
    } else {
        // The function is copied and the lock released before the call, so a plug-in may itself
        // use methods of the node that lock.
        Plugin plugin;
        {
            std::lock_guard lock(m_lock);
            plugin = m_plugins.value(lower);
        }
        ok = plugin(*in, out, error);
    }
    // False from a plug-in refuses the whole task. A plug-in can also return true and report a
    // failure inside its own parcel, as RemoteIni does for a missing file.
    if (!ok)
        return Refuse(QStringLiteral("0205392"), error);
    PeerParcel reply = Ok();
    if ((output && !out.fields.isEmpty()) || m_alwaysOutput)
        AddBinary(reply, "OutParcelStream", PeerGzip(out.bytes()));
    return reply;
}

bool PeerNode::RemoteIni(const PeerParcel &in, PeerParcel &out, QString &error)
{
    if (in.i32("FunctionId") != 4) {
        error = QStringLiteral("Unknown function.");
        return false;
    }
    QString text;
    {
        std::lock_guard lock(m_lock);
        const auto it = m_inis.constFind(Lower(in.text("IniFileName")));
        if (it == m_inis.constEnd()) {
            // A missing ini file is not an error of the call: the task succeeds and the inner
            // ProcessResult says no.
            out.addBool("ProcessResult", false);
            return true;
        }
        text = it.value();
    }
    const QString wanted = in.text("SectionName");
    // Looking for "db" in "[DB]", "Host=x", "[UI]", "A=1" gives "Host=x" with CR LF and found
    // true. Lines without "=" are skipped, a section that occurs twice is joined, and one without
    // entries is found with an empty list.
    QString section, values;
    bool found = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            found = found || section.compare(wanted, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (section.compare(wanted, Qt::CaseInsensitive) == 0 && line.contains(QLatin1Char('=')))
            values += line + QStringLiteral("\r\n");
    }
    out.addBool("ProcessResult", found).addText("ValueList", values);
    return true;
}

bool PeerNode::RemoteFiles(const PeerParcel &in, PeerParcel &out, QString &error, bool &output)
{
    // Held for the whole function, which is why the helpers called below don't lock.
    std::lock_guard lock(m_lock);
    switch (in.i32("FunctionId")) {
    case 1: {
        QString disks;
        for (const QString &f : SortedFolders())
            if (f.size() == 3)
                disks += f.left(2).toUpper() + QStringLiteral("\\  [NTFS]  fixed disk\r\n");
        out.addText("DiskList", disks);
        return true;
    }
    case 3: {
        const QString folder = Folder(in.text("Path"));
        if (!m_folders.contains(folder)) {
            error = QStringLiteral("The folder does not exist.");
            return false;
        }
        TDataSet list;
        list.AddField(QStringLiteral("FileName"), TFieldType::String, 255);
        list.AddField(QStringLiteral("FileAttr"), TFieldType::Integer);
        list.AddField(QStringLiteral("FileSize"), TFieldType::LargeInt);
        list.AddField(QStringLiteral("FileDateTime"), TFieldType::String, 14);
        list.CreateDataSet();
        const QString stamp = QStringLiteral("20240506093015");
        // Folders below a drive also list "." and "..". In FileAttr folders carry 16 and files 32.
        if (folder.size() > 3) {
            list.AppendRecord({QStringLiteral("."), 16, 0, stamp});
            list.AppendRecord({QStringLiteral(".."), 16, 0, stamp});
        }
        // Files first, then folders: the window sorts them itself.
        for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
            // Keeps files directly in the folder: once the folder's part is cut off, no backslash
            // may remain.
            if (!it.key().startsWith(folder) || it.key().mid(folder.size()).contains(QLatin1Char('\\')))
                continue;
            const QString name = m_fileNames.value(it.key(), it.key()).mid(folder.size());
            list.AppendRecord({name, 32, qint64(it.value().size()), stamp});
        }
        for (const QString &f : SortedFolders()) {
            if (!f.startsWith(folder) || f == folder)
                continue;
            const QString rest = m_folderNames.value(f, f).mid(folder.size());
            // A direct subfolder has its only backslash at the end: "in\" is listed, while
            // "in\old\" has one earlier and is left to the listing of "in".
            if (rest.indexOf(QLatin1Char('\\')) == rest.size() - 1)
                list.AppendRecord({rest.left(rest.size() - 1), 16, 0, stamp});
        }
        // Not compressed here, because PluginTask compresses the whole output parcel.
        out.fields.append({"FileList", 0x29, 1, ImageOf(list)});
        return true;
    }
    case 4: {
        output = false;
        MakeFolders(FolderAsWritten(in.text("DirName")));
        return true;
    }
    case 5: {
        output = false;
        const QString path = Folder(in.text("DirName"));
        if (!m_folders.contains(path)) {
            error = QStringLiteral("The folder does not exist.");
            return false;
        }
        // Removes the folder itself and what lies below it, as their keys start with the same
        // path. Its closing backslash keeps "c:\abc\" when "c:\ab\" goes.
        for (auto it = m_folders.begin(); it != m_folders.end();)
            it = it->startsWith(path) ? m_folders.erase(it) : std::next(it);
        for (auto it = m_files.begin(); it != m_files.end();)
            it = it.key().startsWith(path) ? m_files.erase(it) : std::next(it);
        return true;
    }
    case 10: {
        output = false;
        if (m_files.remove(Lower(in.text("FileName"))) == 0) {
            error = QStringLiteral("The file does not exist.");
            return false;
        }
        return true;
    }
    case 19: out.addBool("FileExists", m_files.contains(Lower(in.text("FileName")))); return true;
    case 20: out.addBool("DirectoryExists", m_folders.contains(Folder(in.text("DirectoryName")))); return true;
    default: error = QStringLiteral("Unknown function."); return false;
    }
}

bool PeerNode::Recalc(const PeerParcel &in, PeerParcel &out, QString &error)
{
    std::lock_guard lock(m_lock);
    if (!m_loaded.contains(QStringLiteral("StockReCalc"))) {
        error = QStringLiteral("The module is not loaded.");
        return false;
    }
    // FunId 0 starts a calculation and rewinds the script; other values ask for its progress.
    if (in.i32("FunId") == 0) {
        m_recalcPolls = 0;
        return true;
    }
    const int poll = m_recalcPolls++;
    // Without a script the calculation stays in progress and does not finish.
    if (m_recalcStates.isEmpty()) {
        out.addText("StateName", QStringLiteral("计算中")).addBool("OK", false).addText("Error", QString());
        return true;
    }
    // With states A, B, C the polls 0, 1 and 2 report A, B and C. OK becomes true at poll 2, later
    // polls repeat C, and the error text comes along from that point on.
    const int last = int(m_recalcStates.size()) - 1;
    out.addText("StateName", m_recalcStates.at(std::min(poll, last)));
    out.addBool("OK", poll >= last).addText("Error", poll >= last ? m_recalcError : QString());
    return true;
}

// The replication module: downloads hand out a new batch mark, uploads merge rows by their identifier.
bool PeerNode::DataExchange(const PeerParcel &in, PeerParcel &out, QString &error)
{
    if (!m_autocommit || !m_autocommit->opened) {
        error = QStringLiteral("The node has no database.");
        return false;
    }
    // Works on the autocommit connection, outside the clients' transactions; uploads open one of
    // their own on it.
    Worker &w = *m_autocommit;
    const auto columnsOf = [&](const QString &table) {
        QStringList names;
        // The impossible condition brings back the column names without rows. If the query fails
        // the list stays empty.
        const SqlResult r = w.Sql(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0"));
        if (r.ok && r.data)
            for (const auto &f : r.data->FieldDefs())
                names << f.Name.toUpper();
        return names;
    };
    // Reads a whole table, or the rows whose MARK is above the client's last mark. Rows without a
    // mark have not been through an exchange and are included.
    const auto download = [&](const QString &table, bool all, int mark, TDataSet &rows, int &batch) {
        if (!Identifier(table))
            return false;
        SqlResult r =
            all ? w.Sql(QStringLiteral("SELECT * FROM ") + table)
                : w.Sql(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE MARK > ? OR MARK IS NULL"),
                        {mark});
        if (!r.ok || !r.data) {
            error = r.error;
            return false;
        }
        rows.CopyFrom(*r.data);
        std::lock_guard lock(m_lock);
        // One counter serves all tables: if it stands at 7, a download of one table gets 8 and the
        // next upload of another gets 9. The lock is taken after the query, so it isn't held while
        // waiting for the worker.
        batch = ++m_batchMark;
        m_exchangeMarks[table.toUpper()] = batch;
        return true;
    };
    const auto upload = [&](const QString &table, const QByteArray &image) {
        TDataSet rows;
        if (!Identifier(table) || !LoadImage(image, rows))
            return false;
        const QStringList present = columnsOf(table);
        // Keeps the columns that the table has too, so extra ones sent by the client don't break
        // the statements. MARK is left out because the node sets it to the batch number itself.
        QStringList columns;
        for (const auto &f : rows.FieldDefs())
            if (present.contains(f.Name.toUpper()) && f.Name.compare(QLatin1String("MARK"), Qt::CaseInsensitive) != 0)
                columns << f.Name;
        int batch = 0;
        {
            std::lock_guard lock(m_lock);
            // Taken before the transaction begins, so an upload that fails still uses up its
            // number.
            batch = ++m_batchMark;
            m_exchangeMarks[table.toUpper()] = batch;
        }
        if (!w.Verb("BEGIN"))
            return false;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QVariantList values;
            QStringList sets;
            for (const QString &c : columns) {
                values << rows.Value(c);
                sets << c + QStringLiteral("=?");
            }
            QVariantList update = values;
            // With columns ID and NAME the statement is "UPDATE T SET ID=?,NAME=?,MARK=? WHERE
            // ID=?", so the values are ID, NAME, the batch and ID again.
            update << batch << rows.Value(QStringLiteral("ID"));
            const SqlResult r = w.Sql(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                                          sets.join(QLatin1Char(',')) + QStringLiteral(",MARK=? WHERE ID=?"),
                                      update);
            bool ok = r.ok;
            // No row with this ID yet: it is inserted with the same columns plus MARK, which is
            // why there is one question mark more than columns.
            if (ok && r.rows == 0) {
                values << batch;
                ok = w.Sql(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                               columns.join(QLatin1Char(',')) + QStringLiteral(",MARK) VALUES (") +
                               QStringList(columns.size() + 1, QStringLiteral("?")).join(QLatin1Char(',')) +
                               QLatin1Char(')'),
                           values)
                         .ok;
            }
            if (!ok) {
                // One failing row takes back the whole upload of this table.
                w.Verb("ROLLBACK");
                return false;
            }
        }
        return w.Verb("COMMIT");
    };
    const int action = in.i32("ActionType");
    // Actions 1 to 3 handle a single table: 1 sends all rows, 2 those after the given MARK, 3
    // takes an upload.
    if (action >= 1 && action <= 3) {
        const QString table = in.text("TableName");
        if (action == 3) {
            // An upload's outcome is told in ErrorList, as the Chinese word for success or
            // failure, while the call itself succeeds. A failed download refuses the call instead.
            out.addText("ErrorList",
                        upload(table, in.raw("UploadDataSet")) ? QStringLiteral("成功") : QStringLiteral("失败"));
            return true;
        }
        TDataSet rows;
        int batch = 0;
        if (!download(table, action == 1, in.i32("MARK"), rows, batch))
            return false;
        out.fields.append({"DataSet", 0x29, 1, ImageOf(rows)});
        out.addI32("Mark", batch);
        return true;
    }
    const int items = in.i32("ItemCount");
    out.addI32("ItemCount", items);
    // Other actions handle a list whose fields are numbered from 1: Table1, Mark1, DataSet1 and so
    // on. 30 uploads, 10 downloads whole tables and the rest download by mark. A failed upload
    // doesn't stop the next table, but a failed download ends the call and its earlier results are
    // not sent.
    for (int n = 1; n <= items; ++n) {
        const QByteArray suffix = QByteArray::number(n);
        const QString table = in.text(QByteArray("Table" + suffix));
        out.addText("Table" + suffix, table);
        if (action == 30) {
            out.addText("ErrorList" + suffix, upload(table, in.raw(QByteArray("DataSet" + suffix)))
                                                  ? QStringLiteral("成功")
                                                  : QStringLiteral("失败"));
            continue;
        }
        TDataSet rows;
        int batch = 0;
        if (!download(table, action == 10, in.i32(QByteArray("Mark" + suffix)), rows, batch))
            return false;
        out.addI32("Mark" + suffix, batch);
        out.fields.append({"DataSet" + suffix, 0x29, 1, ImageOf(rows)});
    }
    return true;
}

} // namespace testpeer
