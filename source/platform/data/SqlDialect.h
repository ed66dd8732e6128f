#pragma once
// What differs between the two database engines we run on (SQLite embedded, PostgreSQL server): current
// date-time, date-to-text, the "quantity is zero" test, case-insensitive LIKE, column types, introspection,
// upsert, backup and restore. Every other statement is written once for both engines.
//
// Date-times are bound as ISO text "yyyy-MM-dd HH:mm:ss.zzz" on both engines (DateTimeParam): SQLite keeps it as
// text, so text order is time order; PostgreSQL reads it into its TIMESTAMP column without any time-zone shift.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QSqlDatabase;

namespace senvara::platform {

enum class TSqlBackend { SQLite, PostgreSQL };

// Where a database lives, as read from an open connection: what a backup or a restore works on.
struct TDatabaseLocation {
    TSqlBackend backend{};
    QString file; // SQLite: the database file (absolute path)
    QString host; // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    QString password;    // handed to the client programs through the environment only
    int serverMajor = 0; // PostgreSQL: major version of the server (0 when unknown)

    // The location of an open connection (read on the connection's own thread).
    static TDatabaseLocation Of(const QSqlDatabase &db);
};

// The PostgreSQL client program (pg_dump, pg_restore) of the server's major version when installed
// (/usr/lib/postgresql/<major>/bin), else the one on PATH; empty when there is none.
QString PgClientProgram(const QString &name, int serverMajor);

// Column kinds of the table catalogues (codes kept from the original catalogue format).
enum TColumnKind : int {
    ckInteger = 1,  // INTEGER
    ckFloat = 2,    // DOUBLE PRECISION / REAL
    ckString = 5,   // VARCHAR(size)
    ckMemo = 6,     // TEXT
    ckDateTime = 7, // TIMESTAMP (ISO text in SQLite)
    ckBlob = 8,     // BYTEA / BLOB
    ckDate = 9,     // date, stored like a date-time at midnight
};

class TSqlDialect {
public:
    virtual ~TSqlDialect() = default;

    // The dialect of a backend (one shared, immutable instance each).
    static const TSqlDialect &For(TSqlBackend backend);
    // The dialect of an open connection (by its Qt driver: QSQLITE or QPSQL).
    static const TSqlDialect &For(const QSqlDatabase &db);

    virtual TSqlBackend Backend() const = 0;
    bool IsSQLite() const { return Backend() == TSqlBackend::SQLite; }
    bool IsPostgreSQL() const { return Backend() == TSqlBackend::PostgreSQL; }

    // ---- expressions (SQL fragments; arguments are SQL expressions of our own code, never user text) ----
    // The current local date-time in the stored form of a date-time column.
    virtual QString NowExpr() const = 0;
    // The current date as text "yyyy-mm-dd".
    virtual QString CurrentDateTextExpr() const = 0;
    // The date part of a date-time expression as text "yyyy-mm-dd".
    virtual QString DateToTextExpr(const QString &expr) const = 0;
    // A date-time expression as text "yyyy-mm-dd hh:mm:ss".
    virtual QString DateTimeToTextExpr(const QString &expr) const = 0;
    // True when the quantity expression rounds to zero at 5 decimal places.
    virtual QString IsZeroQtyExpr(const QString &expr) const = 0;
    // expr ROUND'ed to places (works on doubles in both engines).
    virtual QString RoundExpr(const QString &expr, int places) const = 0;
    // Where a row of the table aliased alias stands in it, for ordering rows a statement's order leaves equal: the
    // same for every statement of one snapshot, and the order rows were written in until the table is rewritten.
    virtual QString RowPositionExpr(const QString &alias) const = 0;
    // Case-insensitive LIKE of expr against a bound pattern (the placeholder "?" is part of the result);
    // the pattern escapes with "\" (see LikePattern).
    virtual QString ILikeExpr(const QString &expr) const = 0;
    // A LIKE pattern from user text: "%", "_" and "\" are escaped; with contains the text may stand anywhere,
    // otherwise it is a prefix.
    static QString LikePattern(const QString &text, bool contains = true);
    // A list of texts bound as one value (TextListParam), read back as a table of one column "value":
    // "x IN (" + TextListTable() + ")" takes the list with one placeholder, whatever its length. A statement with a
    // placeholder per text costs the engine's parser time that grows with the square of the list (a second for
    // thousands), and a text of its own for every length.
    QString TextListTable() const;
    static QVariant TextListParam(const QStringList &texts);

    // ---- values ----
    // The bound value of a date-time: ISO text "yyyy-MM-dd HH:mm:ss.zzz"; Null for an invalid date-time.
    static QVariant DateTimeParam(const QDateTime &value);
    static QVariant DateParam(const QDate &value);
    // Reads a date-time as either engine returns it (QDateTime, QDate, or ISO text); invalid when Null/unreadable.
    static QDateTime DateTimeFromValue(const QVariant &value);

    // ---- schema ----
    // The column type for a catalogue column kind (TColumnKind) and size.
    virtual QString ColumnType(int kind, int size) const = 0;
    // Introspection on an open connection; names compare without regard to case. Column and index names are
    // returned upper-cased.
    bool TableExists(const QSqlDatabase &db, const QString &table) const;
    QStringList ColumnNames(const QSqlDatabase &db, const QString &table) const;
    QStringList IndexNames(const QSqlDatabase &db, const QString &table) const;
    // The statements behind them, one bound value (the table's name), one column of names: a connection of
    // another kind (a node server's) runs them itself.
    virtual QString TableExistsSql() const = 0;
    virtual QString ColumnNamesSql() const = 0;
    virtual QString IndexNamesSql() const = 0;
    // "ALTER TABLE t ADD COLUMN c type".
    QString AddColumnSql(const QString &table, const QString &column, const QString &type) const;
    // "CREATE [UNIQUE] INDEX IF NOT EXISTS name ON table (columns)".
    QString CreateIndexSql(const QString &name, const QString &table, const QStringList &columns, bool unique) const;

    // INSERT ... ON CONFLICT (keyColumns) DO UPDATE: one "?" per column in columns order. Columns listed in
    // addColumns are added to the stored value (c = table.c + excluded.c); every other non-key column is
    // replaced. With no column left to update the statement is "... DO NOTHING". Needs a unique index on the
    // key columns.
    QString UpsertSql(const QString &table, const QStringList &columns, const QStringList &keyColumns,
                      const QStringList &addColumns = {}) const;
    // INSERT ... ON CONFLICT (keyColumns) DO NOTHING: one "?" per column.
    QString InsertIgnoreSql(const QString &table, const QStringList &columns, const QStringList &keyColumns) const;

    // ---- backup and restore ----
    // A backup is a file other tools open: SQLite a database file (written with "VACUUM INTO"), PostgreSQL a
    // pg_dump archive in the custom format. Both run on a connection or process of their own, so a caller may
    // run them on a worker thread; the target file must not exist yet (write to a temporary name and rename).
    // Backup of the database at db.
    bool Backup(const TDatabaseLocation &db, const QString &file, QString *error) const;
    // True when file is a backup of this engine that Restore can read (SQLite: a database file that passes its
    // quick check; PostgreSQL: an archive pg_restore can list).
    bool CheckBackupFile(const TDatabaseLocation &db, const QString &file, QString *error) const;
    // Puts the contents of the backup in place of the database's. SQLite: the database file is replaced by a
    // copy of the backup (copied beside it, then renamed over it); the caller closes its own connections to the
    // file first. PostgreSQL: pg_restore with --clean --if-exists in a single transaction, so the database
    // holds exactly the backup's rows afterwards, or is left unchanged when the restore fails.
    bool Restore(const TDatabaseLocation &db, const QString &file, QString *error) const;

    // Tests and special installations may replace the engine's own routines (nullptr restores them).
    using TBackupHandler = std::function<bool(const TDatabaseLocation &db, const QString &file, QString *error)>;
    static void SetBackupHandler(TSqlBackend backend, TBackupHandler backup, TBackupHandler restore);
};

} // namespace senvara::platform
