/*
 * Builds the SQL fragments that differ between SQLite and PostgreSQL, converts values to and from
 * stored text, and runs backup, check and restore for both engines. For picks one of two shared
 * dialect objects, whose overrides supply the fragments; the base class methods assemble
 * statements both engines accept. Date-times are bound as fixed-layout local text and read back by
 * DateTimeFromValue, so writer and reader must agree on that layout. Backup and Restore first look
 * for a registered handler under a mutex, then fall back to the built-in routines: SQLite works
 * through its own connection and file copies, PostgreSQL through external client programs. A
 * TDatabaseLocation carries all they need to know about the database.
 */
#include "platform/data/SqlDialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QProcess>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>

namespace senvara::platform {

namespace {

// Runs a catalogue query with the table name as its one bound value and returns the first column
// in upper case, so callers can compare names without regard to how each engine reports them. A
// failed prepare or execute gives an empty list, the same as no match.
QStringList QueryNames(const QSqlDatabase &db, const QString &sql, const QString &table)
{
    QStringList out;
    QSqlDatabase conn = db;
    QSqlQuery q(conn);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return out;
    q.addBindValue(table);
    if (!q.exec())
        return out;
    while (q.next())
        out << q.value(0).toString().toUpper();
    return out;
}

} // namespace

// A failed catalogue query also reads as false, because QueryNames reports no errors.
bool TSqlDialect::TableExists(const QSqlDatabase &db, const QString &table) const
{
    return !QueryNames(db, TableExistsSql(), table).isEmpty();
}

// Names come back in upper case and in the order the table declares them, as both dialects sort by
// column position.
QStringList TSqlDialect::ColumnNames(const QSqlDatabase &db, const QString &table) const
{
    return QueryNames(db, ColumnNamesSql(), table);
}

QStringList TSqlDialect::IndexNames(const QSqlDatabase &db, const QString &table) const
{
    return QueryNames(db, IndexNamesSql(), table);
}

namespace {

// Dates are stored as text here, so the expressions go through strftime, and the catalogue queries
// compare names with lower() on both sides.
class TSQLiteDialect final : public TSqlDialect {
public:
    TSqlBackend Backend() const override { return TSqlBackend::SQLite; }
    // %f yields seconds with three decimals, so the result has the same 23-character layout that
    // DateTimeParam writes and compares correctly with it as text. 'localtime' is needed because
    // 'now' is UTC.
    QString NowExpr() const override { return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f','now','localtime')"); }
    QString CurrentDateTextExpr() const override { return QStringLiteral("date('now','localtime')"); }
    QString DateToTextExpr(const QString &expr) const override
    {
        return QStringLiteral("strftime('%Y-%m-%d',") + expr + QLatin1Char(')');
    }
    QString DateTimeToTextExpr(const QString &expr) const override
    {
        // %S gives whole seconds, so a stored fraction is dropped from the text.
        return QStringLiteral("strftime('%Y-%m-%d %H:%M:%S',") + expr + QLatin1Char(')');
    }
    QString RoundExpr(const QString &expr, int places) const override
    {
        return QStringLiteral("ROUND(") + expr + QLatin1Char(',') + QString::number(places) + QLatin1Char(')');
    }
    QString RowPositionExpr(const QString &alias) const override { return alias + QStringLiteral(".ROWID"); }
    // NULL counts as zero, and so does anything that vanishes at five decimals: 0.000004 is zero,
    // 0.00001 is not. The rounding absorbs the residue of floating-point sums.
    QString IsZeroQtyExpr(const QString &expr) const override
    {
        return QStringLiteral("(ROUND(COALESCE(") + expr + QStringLiteral(",0),5)=0)");
    }
    QString ILikeExpr(const QString &expr) const override
    {
        // SQLite's LIKE ignores the case of ASCII letters already.
        return expr + QStringLiteral(" LIKE ? ESCAPE '\\'");
    }
    // A string without a positive size becomes TEXT, as does an unknown kind. Dates share the
    // date-time type because DateParam stores them as a date-time at midnight.
    QString ColumnType(int kind, int size) const override
    {
        switch (kind) {
        case ckInteger: return QStringLiteral("INTEGER");
        case ckFloat: return QStringLiteral("REAL");
        case ckString: return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("TEXT");
        case ckMemo: return QStringLiteral("TEXT");
        case ckDateTime:
        case ckDate: return QStringLiteral("TIMESTAMP");
        case ckBlob: return QStringLiteral("BLOB");
        default: return QStringLiteral("TEXT");
        }
    }
    QString TableExistsSql() const override
    {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND lower(name)=lower(?)");
    }
    QString ColumnNamesSql() const override
    {
        return QStringLiteral("SELECT p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                              "WHERE m.type='table' AND lower(m.name)=lower(?) ORDER BY p.cid");
    }
    QString IndexNamesSql() const override
    {
        return QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND lower(tbl_name)=lower(?)");
    }
};

// Catalogue lookups lower only the bound name, because PostgreSQL folds unquoted identifiers to
// lower case, and they look only in the current schema.
class TPgDialect final : public TSqlDialect {
public:
    TSqlBackend Backend() const override { return TSqlBackend::PostgreSQL; }
    QString NowExpr() const override { return QStringLiteral("LOCALTIMESTAMP"); }
    QString CurrentDateTextExpr() const override { return QStringLiteral("to_char(CURRENT_DATE,'YYYY-MM-DD')"); }
    QString DateToTextExpr(const QString &expr) const override
    {
        return QStringLiteral("to_char(") + expr + QStringLiteral(",'YYYY-MM-DD')");
    }
    QString DateTimeToTextExpr(const QString &expr) const override
    {
        return QStringLiteral("to_char(") + expr + QStringLiteral(",'YYYY-MM-DD HH24:MI:SS')");
    }
    // PostgreSQL has a ROUND with a number of places only for NUMERIC, hence the inner cast; the
    // outer one returns the result to the type used for ckFloat columns.
    QString RoundExpr(const QString &expr, int places) const override
    {
        return QStringLiteral("CAST(ROUND(CAST(") + expr + QStringLiteral(" AS NUMERIC),") + QString::number(places) +
               QStringLiteral(") AS DOUBLE PRECISION)");
    }
    // ctid is the row's physical place and changes when the row is updated, so it cannot serve as
    // a lasting key.
    QString RowPositionExpr(const QString &alias) const override { return alias + QStringLiteral(".ctid"); }
    QString IsZeroQtyExpr(const QString &expr) const override
    {
        // Same rule as in the SQLite dialect, with the cast that the two-argument ROUND requires
        // here.
        return QStringLiteral("(ROUND(CAST(COALESCE(") + expr + QStringLiteral(",0) AS NUMERIC),5)=0)");
    }
    // LIKE is case-sensitive in PostgreSQL, so ILIKE is used; the escape character is the one
    // LikePattern inserts.
    QString ILikeExpr(const QString &expr) const override { return expr + QStringLiteral(" ILIKE ? ESCAPE '\\'"); }
    QString ColumnType(int kind, int size) const override
    {
        switch (kind) {
        case ckInteger: return QStringLiteral("INTEGER");
        case ckFloat: return QStringLiteral("DOUBLE PRECISION");
        case ckString: return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("TEXT");
        case ckMemo: return QStringLiteral("TEXT");
        case ckDateTime:
        case ckDate: return QStringLiteral("TIMESTAMP");
        case ckBlob: return QStringLiteral("BYTEA");
        default: return QStringLiteral("TEXT");
        }
    }
    QString TableExistsSql() const override
    {
        return QStringLiteral("SELECT table_name FROM information_schema.tables "
                              "WHERE table_schema=current_schema() AND table_name=lower(?)");
    }
    QString ColumnNamesSql() const override
    {
        return QStringLiteral("SELECT column_name FROM information_schema.columns "
                              "WHERE table_schema=current_schema() AND table_name=lower(?) ORDER BY ordinal_position");
    }
    QString IndexNamesSql() const override
    {
        return QStringLiteral(
            "SELECT indexname FROM pg_indexes WHERE schemaname=current_schema() AND tablename=lower(?)");
    }
};

// Replacement backup and restore routines, indexed by Slot. The mutex guards both arrays and must
// be held for every read or write of them.
struct THandlers {
    QMutex mutex;
    TSqlDialect::TBackupHandler backup[2];
    TSqlDialect::TBackupHandler restore[2];
};
THandlers &Handlers()
{
    static THandlers h;
    return h;
}
// Index into the THandlers arrays: 0 for SQLite, 1 for any other backend. A further backend would
// need larger arrays as well as a new case here.
int Slot(TSqlBackend b)
{
    return b == TSqlBackend::SQLite ? 0 : 1;
}

// ---- backup and restore on the engines ----

QString TempConnectionName()
{
    // A fresh UUID keeps the name unique in Qt's connection registry, where adding a second
    // connection under the same name would replace the first.
    return QStringLiteral("senvara_backup_") + QUuid::createUuid().toString(QUuid::Id128);
}

// Runs fn on a connection of its own to an SQLite file (made and removed on the calling thread).
bool WithSQLite(const QString &file, const QString &options, const std::function<bool(QSqlDatabase &)> &fn,
                QString *error)
{
    const QString name = TempConnectionName();
    // The inner block makes the handle go out of scope before removeDatabase, which requires that
    // no QSqlDatabase or query still uses the connection. For the same reason fn must not keep the
    // handle it is given.
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(options);
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            ok = fn(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Returns false in every case so that a failing caller can report and leave in one statement;
// error may be null.
bool SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Writes a new backup file and never replaces one. The check for an existing file has to come
// before the work, since the cleanup after a failure removes whatever stands at that path.
bool SQLiteBackup(const TDatabaseLocation &loc, const QString &file, QString *error)
{
    if (!QFileInfo::exists(loc.file))
        return SetError(error, QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(loc.file));
    if (QFileInfo::exists(file))
        return SetError(error, QStringLiteral("备份文件已存在：") + QDir::toNativeSeparators(file));
    // Opened read-only, and waits up to 10000 ms for a lock held by another connection before
    // giving up.
    const bool ok = WithSQLite(
        loc.file, QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY"),
        [&](QSqlDatabase &db) {
            // A consistent copy of the committed state, written by the engine itself; the file name is bound.
            QSqlQuery q(db);
            if (q.prepare(QStringLiteral("VACUUM INTO ?"))) {
                q.addBindValue(file);
                if (q.exec())
                    return true;
            }
            // Reached when either prepare or exec fails; q still holds the error of the step that
            // did.
            return SetError(error, q.lastError().text());
        },
        error);
    if (!ok)
        QFile::remove(file); // a partial file is no backup
    return ok;
}

// Checks the header first, then lets SQLite examine the content. The header test is needed on its
// own because SQLite accepts a zero-length file as an empty database, which would pass the second
// check.
bool SQLiteCheckBackup(const QString &file, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return SetError(error, QStringLiteral("无法读取备份文件：") + QDir::toNativeSeparators(file));
    // The length is given explicitly because the 16-byte signature ends in a zero byte, which a
    // plain C string conversion would cut off.
    if (f.read(16) != QByteArray("SQLite format 3\0", 16))
        return SetError(error, QStringLiteral("不是有效的数据库备份文件：") + QDir::toNativeSeparators(file));
    f.close();
    return WithSQLite(
        file, QStringLiteral("QSQLITE_OPEN_READONLY"),
        [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            // quick_check returns a single row "ok" for a sound file and otherwise rows describing
            // the problems, so only that exact text counts as success.
            if (q.exec(QStringLiteral("PRAGMA quick_check")) && q.next() &&
                q.value(0).toString() == QLatin1String("ok"))
                return true;
            return SetError(error, QStringLiteral("备份文件已损坏：") + QDir::toNativeSeparators(file));
        },
        error);
}

// Validates the backup before the current database is touched, then copies it into a temporary
// file that takes the database's place on commit. On the early returns before the journals are
// removed, the current database is left as it was.
bool SQLiteRestore(const TDatabaseLocation &loc, const QString &file, QString *error)
{
    if (!SQLiteCheckBackup(file, error))
        return false;
    const QFileInfo target(loc.file);
    // Canonical paths resolve symbolic links, so the same file reached by two names is recognised.
    // The path of a missing file is empty, hence the exists() test first.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(file).canonicalFilePath())
        return SetError(error, QStringLiteral("备份文件就是当前的数据库文件。"));
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return SetError(error, QStringLiteral("无法读取备份文件：") + QDir::toNativeSeparators(file));
    // The copy is written beside the database and renamed over it only when complete and on disk.
    QSaveFile copy(loc.file);
    // Without this, QSaveFile could write straight into the database when it cannot create its
    // temporary file, and an interrupted copy would leave it half overwritten.
    copy.setDirectWriteFallback(false);
    if (!copy.open(QIODevice::WriteOnly))
        return SetError(error, copy.errorString());
    QByteArray chunk;
    // Copies in pieces of 1 MiB (1 << 20 bytes), so memory use does not grow with the database.
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (copy.write(chunk) != chunk.size()) {
            copy.cancelWriting();
            return SetError(error, copy.errorString());
        }
    }
    // read() returns an empty array both at the end and on an error; without this test a truncated
    // copy would be committed as complete.
    if (source.error() != QFileDevice::NoError) {
        copy.cancelWriting();
        return SetError(error, source.errorString());
    }
    // Journals of the replaced file must not be applied to the new one.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(loc.file + QLatin1String(suffix));
    if (!copy.commit())
        return SetError(error, copy.errorString());
    return true;
}

// A libpq connection string from the location; values quoted, the password left out (it travels in the
// environment).
QString PgConnInfo(const TDatabaseLocation &loc)
{
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // for a quote would itself be doubled. For example a'b\c becomes 'a\'b\\c'.
    auto quoted = [](QString v) -> QString {
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    QStringList parts;
    // Parts that are not set are left out, so libpq applies its own defaults for them; dbname is
    // written in all cases. The timeout is in seconds.
    if (!loc.host.isEmpty())
        parts << QStringLiteral("host=") + quoted(loc.host);
    if (loc.port > 0)
        parts << QStringLiteral("port=") + quoted(QString::number(loc.port));
    if (!loc.user.isEmpty())
        parts << QStringLiteral("user=") + quoted(loc.user);
    parts << QStringLiteral("dbname=") + quoted(loc.database);
    parts << QStringLiteral("connect_timeout='15'");
    return parts.join(QLatin1Char(' '));
}

// Runs a PostgreSQL client program and waits for it; the password goes through PGPASSWORD only.
bool RunPgClient(const QString &name, const TDatabaseLocation &loc, const QStringList &arguments, QString *error)
{
    // The program is chosen to suit the server's major version. Success means a normal exit with
    // code 0; on failure the error receives the program's own output, cut to 2000 characters, or
    // the process error if it printed nothing.
    const QString program = PgClientProgram(name, loc.serverMajor);
    if (program.isEmpty())
        return SetError(error, QStringLiteral("找不到 PostgreSQL 客户端程序 ") + name + QStringLiteral("。"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Drops a password inherited from this process, so that a location without one does not
    // silently use it.
    env.remove(QStringLiteral("PGPASSWORD"));
    if (!loc.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), loc.password);
    QProcess p;
    p.setProcessEnvironment(env);
    // Merging stderr into stdout lets one readAll collect the messages; the null input below gives
    // the program nothing to wait for at a prompt.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments);
    if (!p.waitForStarted())
        return SetError(error, name + QStringLiteral(": ") + p.errorString());
    // -1 waits without a time limit, so the calling thread is blocked for as long as the dump or
    // restore takes.
    p.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return SetError(error, output.isEmpty() ? name + QStringLiteral(": ") + p.errorString() : output.left(2000));
    return true;
}

// Like the SQLite backup, refuses an existing file first, so the removal after a failed dump can
// only hit what this run wrote. The custom format is what pg_restore reads in the two functions
// below.
bool PgBackup(const TDatabaseLocation &loc, const QString &file, QString *error)
{
    if (QFileInfo::exists(file))
        return SetError(error, QStringLiteral("备份文件已存在：") + QDir::toNativeSeparators(file));
    const bool ok = RunPgClient(QStringLiteral("pg_dump"), loc,
                                {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                                 QStringLiteral("--file=") + file, QStringLiteral("--dbname=") + PgConnInfo(loc)},
                                error);
    if (!ok)
        QFile::remove(file);
    return ok;
}

// Has pg_restore list the archive's contents, which needs no database connection, and discards the
// list. This proves that the table of contents is readable, not that every data block is.
bool PgCheckBackup(const TDatabaseLocation &loc, const QString &file, QString *error)
{
    if (!QFileInfo(file).isFile())
        return SetError(error, QStringLiteral("无法读取备份文件：") + QDir::toNativeSeparators(file));
    // Absolute, so the archive's name can never be taken for an option.
    return RunPgClient(
        QStringLiteral("pg_restore"), loc,
        {QStringLiteral("--list"), QStringLiteral("--file=/dev/null"), QFileInfo(file).absoluteFilePath()}, error);
}

bool PgRestore(const TDatabaseLocation &loc, const QString &file, QString *error)
{
    if (!PgCheckBackup(loc, file, error))
        return false;
    // --clean drops existing objects before recreating them, and --if-exists keeps a missing one
    // from being an error. --single-transaction makes it all or nothing: a failure rolls back the
    // drops too.
    return RunPgClient(QStringLiteral("pg_restore"), loc,
                       {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                        QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                        QStringLiteral("--no-password"), QStringLiteral("--dbname=") + PgConnInfo(loc),
                        QFileInfo(file).absoluteFilePath()},
                       error);
}

} // namespace

// The dialects have no state, so one shared object of each serves all callers; the reference stays
// valid until the program ends. Any backend other than PostgreSQL gets the SQLite dialect.
const TSqlDialect &TSqlDialect::For(TSqlBackend backend)
{
    static const TSQLiteDialect sqlite;
    static const TPgDialect pg;
    if (backend == TSqlBackend::PostgreSQL)
        return pg;
    return sqlite;
}

const TSqlDialect &TSqlDialect::For(const QSqlDatabase &db)
{
    // Decided by the Qt driver name alone, so it works on a connection that is not open; every
    // driver but QPSQL is treated as SQLite.
    return For(db.driverName() == QLatin1String("QPSQL") ? TSqlBackend::PostgreSQL : TSqlBackend::SQLite);
}

// Escapes the LIKE wildcards and the escape character itself, so user text matches literally;
// meant for the ESCAPE '\' of ILikeExpr. "5%_a" becomes "%5\%\_a%" with contains, and "5\%\_a%" as
// a prefix match without it.
QString TSqlDialect::LikePattern(const QString &text, bool contains)
{
    QString esc;
    esc.reserve(text.size() + 2);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            esc += QLatin1Char('\\');
        esc += c;
    }
    return contains ? QString(QLatin1Char('%') + esc + QLatin1Char('%')) : QString(esc + QLatin1Char('%'));
}

// Turns one bound parameter into a row per text, in a column named value, so a list of any length
// needs a single placeholder and the statement text stays the same. The parameter must come from
// TextListParam.
QString TSqlDialect::TextListTable() const
{
    return IsPostgreSQL() ? QStringLiteral("SELECT json_array_elements_text(CAST(? AS json)) AS value")
                          : QStringLiteral("SELECT value FROM json_each(?)");
}

QVariant TSqlDialect::TextListParam(const QStringList &texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// Gives "yyyy-MM-dd HH:mm:ss.zzz" in the value's own wall-clock time, without a zone; an invalid
// value becomes a NULL of string type. The fixed width makes text order equal time order.
QVariant TSqlDialect::DateTimeParam(const QDateTime &value)
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    // The stored text written digit by digit: every saved row binds its date-times, and the general formatter
    // takes some ten thousand instructions for each. Years outside four digits are left to it.
    const QDate date = value.date();
    const QTime time = value.time();
    int y = 0, mo = 0, d = 0;
    date.getDate(&y, &mo, &d);
    if (y < 1 || y > 9999)
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    char16_t text[23];
    // Writes number right-aligned with leading zeros by filling from the last digit back: put(20,
    // 7, 3) sets positions 20 to 22 to "007".
    const auto put = [&text](int at, int number, int digits) {
        for (int i = digits - 1; i >= 0; --i, number /= 10)
            text[at + i] = char16_t(u'0' + number % 10);
    };
    put(0, y, 4);
    text[4] = u'-';
    put(5, mo, 2);
    text[7] = u'-';
    put(8, d, 2);
    text[10] = u' ';
    put(11, time.hour(), 2);
    text[13] = u':';
    put(14, time.minute(), 2);
    text[16] = u':';
    put(17, time.second(), 2);
    text[19] = u'.';
    put(20, time.msec(), 3);
    // The array has no terminating zero, so the length is passed explicitly; QChar has the same
    // layout as char16_t.
    return QString(reinterpret_cast<const QChar *>(text), 23);
}

QVariant TSqlDialect::DateParam(const QDate &value)
{
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    // Midnight is appended so that dates have the same 23-character layout as DateTimeParam and
    // compare with date-times as text.
    return QString(value.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000"));
}

namespace {

// The text of a stored date-time in the layouts the database file keeps ("yyyy-MM-dd", "yyyy-MM-dd HH:mm",
// "yyyy-MM-dd HH:mm:ss" and "yyyy-MM-dd HH:mm:ss.zzz", with a space or a "T"), read by its digits: a long list reads
// one per row, and the general parser takes some tens of thousands of instructions each. An invalid QDateTime for
// any other text (the general parser then decides).
QDateTime IsoDateTimeText(QStringView s)
{
    // Reads digits into out and returns false at the first other character, signs and spaces
    // included. It does no bounds check; the length test below must run before any call.
    const auto number = [&s](qsizetype at, qsizetype digits, int &out) {
        out = 0;
        for (qsizetype i = at; i < at + digits; ++i) {
            const char16_t u = s[i].unicode();
            if (u < u'0' || u > u'9')
                return false;
            out = out * 10 + (u - u'0');
        }
        return true;
    };
    const qsizetype n = s.size();
    // Each length stands for one layout, so the later tests on n decide which parts must be
    // present: 16 adds hours and minutes, 19 seconds, 23 milliseconds. Parts that are absent stay
    // 0.
    if (n != 10 && n != 16 && n != 19 && n != 23)
        return {};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    if (!number(0, 4, y) || s[4] != u'-' || !number(5, 2, mo) || s[7] != u'-' || !number(8, 2, d))
        return {};
    if (n > 10 && ((s[10] != u' ' && s[10] != u'T') || !number(11, 2, h) || s[13] != u':' || !number(14, 2, mi)))
        return {};
    if (n > 16 && (s[16] != u':' || !number(17, 2, sec)))
        return {};
    if (n > 19 && (s[19] != u'.' || !number(20, 3, ms)))
        return {};
    // "yyyy-MM-ddTHH:mm" is none of the layouts the general parser takes
    if (n == 16 && s[10] == u'T')
        return {};
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    const QDateTime dt(date, time);
    // a local time that does not exist (a gap of daylight saving) is left to the general parser
    return dt.isValid() && dt.date() == date && dt.time() == time ? dt : QDateTime();
}

} // namespace

// Accepts a date-time, a date or text and tries the cheapest reading first: the digit reader, the
// fixed formats, an odd-length fraction, then Qt's ISO parser. NULL, blank or unreadable input
// gives an invalid QDateTime.
QDateTime TSqlDialect::DateTimeFromValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime();
    // startOfDay gives the first moment that exists, which is later than 00:00 where a daylight
    // saving change skips midnight.
    case QMetaType::QDate: return value.toDate().startOfDay();
    default: break;
    }
    const QString s = value.toString().trimmed();
    if (s.isEmpty())
        return {};
    if (QDateTime dt = IsoDateTimeText(s); dt.isValid())
        return dt;
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",
                                          "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"};
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    // Fractions with other than three digits ("...:07.5", "...:07.123456").
    const int dot = s.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        QDateTime dt = QDateTime::fromString(s.left(dot), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid()) {
            // Padding then cutting to three digits turns the fraction into milliseconds: "5"
            // becomes "5000" and then 500, "123456" becomes 123. Further digits are cut off, not
            // rounded.
            const QString frac = QString(s.mid(dot + 1) + QStringLiteral("000")).left(3);
            return dt.addMSecs(frac.toInt());
        }
    }
    // Last resort for ISO forms not covered above, such as a text with a zone suffix.
    return QDateTime::fromString(s, Qt::ISODateWithMs);
}

QString TSqlDialect::AddColumnSql(const QString &table, const QString &column, const QString &type) const
{
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + QLatin1Char(' ') + type;
}

// Columns appear in the given order, which matters for what the index can serve. An index that
// already has this name is left as it is, even if its columns differ.
QString TSqlDialect::CreateIndexSql(const QString &name, const QString &table, const QStringList &columns,
                                    bool unique) const
{
    return QStringLiteral("CREATE ") + (unique ? QStringLiteral("UNIQUE ") : QString()) +
           QStringLiteral("INDEX IF NOT EXISTS ") + name + QStringLiteral(" ON ") + table + QStringLiteral(" (") +
           columns.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Inserts a row or, when keyColumns already match one, updates it. Values are bound once each, in
// the order of columns. ON CONFLICT needs a unique index or primary key on exactly keyColumns.
// Columns in addColumns are summed and the others overwritten: with 5 stored and 3 bound, an added
// column ends at 8.
QString TSqlDialect::UpsertSql(const QString &table, const QStringList &columns, const QStringList &keyColumns,
                               const QStringList &addColumns) const
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QStringList sets;
    for (const QString &c : columns) {
        if (keyColumns.contains(c, Qt::CaseInsensitive))
            continue;
        // The table prefix separates the stored value from excluded, the row being inserted; a
        // bare column name would be ambiguous in PostgreSQL. COALESCE keeps a NULL on either side
        // from making the sum NULL.
        if (addColumns.contains(c, Qt::CaseInsensitive))
            sets << c + QStringLiteral("=COALESCE(") + table + QLatin1Char('.') + c +
                        QStringLiteral(",0)+COALESCE(excluded.") + c + QStringLiteral(",0)");
        else
            sets << c + QStringLiteral("=excluded.") + c;
    }
    QString sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
                  QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ON CONFLICT (") +
                  keyColumns.join(QLatin1Char(',')) + QStringLiteral(") ");
    // With nothing but key columns there is nothing to set, and DO UPDATE with an empty list would
    // be a syntax error.
    if (sets.isEmpty())
        return sql + QStringLiteral("DO NOTHING");
    return sql + QStringLiteral("DO UPDATE SET ") + sets.join(QLatin1Char(','));
}

// Leaves an existing row with the same key untouched. Only a conflict on keyColumns is ignored;
// breaking another constraint still fails the statement.
QString TSqlDialect::InsertIgnoreSql(const QString &table, const QStringList &columns,
                                     const QStringList &keyColumns) const
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QLatin1Char(',')) +
           QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ON CONFLICT (") +
           keyColumns.join(QLatin1Char(',')) + QStringLiteral(") DO NOTHING");
}

// Copies out what backup and restore need, so they can work without the connection itself.
TDatabaseLocation TDatabaseLocation::Of(const QSqlDatabase &db)
{
    TDatabaseLocation loc;
    loc.backend = TSqlDialect::For(db).Backend();
    if (loc.backend == TSqlBackend::SQLite) {
        const QString name = db.databaseName();
        // A database in memory has no file to copy, so its path stays empty. Others are made
        // absolute, so a later change of working directory does not matter.
        loc.file = name.isEmpty() || name == QLatin1String(":memory:") ? QString() : QFileInfo(name).absoluteFilePath();
        return loc;
    }
    loc.host = db.hostName();
    // Qt reports -1 when no port was set; 5432 is PostgreSQL's standard port.
    loc.port = db.port() > 0 ? db.port() : 5432;
    loc.database = db.databaseName();
    loc.user = db.userName();
    loc.password = db.password();
    if (db.isOpen()) {
        QSqlDatabase conn = db;
        QSqlQuery q(conn);
        // server_version_num packs the version into one number: 160004 / 10000 = 16. If the
        // connection is closed or the query fails, serverMajor keeps its initial value.
        if (q.exec(QStringLiteral("SELECT current_setting('server_version_num')")) && q.next())
            loc.serverMajor = q.value(0).toInt() / 10000;
    }
    return loc;
}

QString PgClientProgram(const QString &name, int serverMajor)
{
    // The client of the server's own version first, then any newer one (a newer pg_dump reads older servers),
    // then the one on PATH. With the server's version unknown, the newest installed.
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QList<int> versions;
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Entries that are not plain numbers fail the conversion and are skipped. With 14, 16 and
        // 17 installed, a server of version 15 leaves 16 and 17, tried in that order; a
        // serverMajor of 0 keeps all three, tried from 17 down.
        const int v = entry.toInt(&ok);
        if (ok && v >= serverMajor)
            versions << v;
    }
    std::sort(versions.begin(), versions.end());
    if (serverMajor <= 0)
        std::reverse(versions.begin(), versions.end());
    for (int v : std::as_const(versions)) {
        const QFileInfo fi(root.filePath(QString::number(v) + QStringLiteral("/bin/") + name));
        if (fi.isFile() && fi.isExecutable())
            return fi.filePath();
    }
    // Empty when the program is not on PATH either; RunPgClient reports that as an error.
    return QStandardPaths::findExecutable(name);
}

// Replaces both routines of one backend together, under one lock. An empty handler brings back the
// built-in routine.
void TSqlDialect::SetBackupHandler(TSqlBackend backend, TBackupHandler backup, TBackupHandler restore)
{
    THandlers &h = Handlers();
    QMutexLocker lock(&h.mutex);
    h.backup[Slot(backend)] = std::move(backup);
    h.restore[Slot(backend)] = std::move(restore);
}

bool TSqlDialect::Backup(const TDatabaseLocation &db, const QString &file, QString *error) const
{
    // The handler is copied under the lock and called after it is released, so a long backup does
    // not hold up other threads, and the handler may itself call SetBackupHandler without
    // deadlock.
    TBackupHandler fn;
    {
        THandlers &h = Handlers();
        QMutexLocker lock(&h.mutex);
        fn = h.backup[Slot(Backend())];
    }
    if (fn)
        return fn(db, file, error);
    return IsSQLite() ? SQLiteBackup(db, file, error) : PgBackup(db, file, error);
}

// Uses the built-in check directly; handlers set through SetBackupHandler play no part. For SQLite
// the location is not needed, for PostgreSQL it selects the client version.
bool TSqlDialect::CheckBackupFile(const TDatabaseLocation &db, const QString &file, QString *error) const
{
    return IsSQLite() ? SQLiteCheckBackup(file, error) : PgCheckBackup(db, file, error);
}

// The built-in routines check the backup file themselves before replacing anything; a registered
// handler is called without that check.
bool TSqlDialect::Restore(const TDatabaseLocation &db, const QString &file, QString *error) const
{
    TBackupHandler fn;
    {
        THandlers &h = Handlers();
        QMutexLocker lock(&h.mutex);
        fn = h.restore[Slot(Backend())];
    }
    if (fn)
        return fn(db, file, error);
    return IsSQLite() ? SQLiteRestore(db, file, error) : PgRestore(db, file, error);
}

} // namespace senvara::platform
