#pragma once
// The one database operation through which every manager, form and table reaches its database.
//
// Failure reporting: the operations answer False / 0 / nullptr when they cannot run at all (not connected,
// empty text). A statement the database rejects raises EDatabaseError (after it was written to the SQL error
// log); inside a transaction it also marks the transaction failed, so the outermost CommitTrans rolls back and
// raises instead of committing half a save. Every value travels as a bound parameter ("?" placeholders).
#include "platform/data/DataSet.h"
#include "platform/data/SqlDialect.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

namespace senvara::middleware {
class TParcel;
}

namespace senvara::db {

// Column name (any case) -> field type, for result columns whose type the driver does not tell.
using TFieldTypeHints = QHash<QString, platform::TFieldType>;

// A statement the database rejected (or a connection/transaction failure). message() is for the user.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message, const QString &sql = {}, const QString &driverText = {});
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    QString driverText() const { return m_driverText; }

private:
    QString m_message;
    QString m_sql;
    QString m_driverText;
};

// The middleware keys of "$APPDIR\Conf\NodeInfo.ini" section "NodeInfo", in this order.
struct TNodeInfo {
    QString RootNodeAddress;
    QString RootNodeID;
    QString UserId;
    QString UserNodeId;
    QString UserPassword;
    QString Name;
    QString PassWord;
    QString DataSource;
};

// Argument of SetNetUser; no implementation reads it.
struct TNetUser {
    QString UserId;
    QString UserName;
    QString PassWord;
    QString NodeId;
    int Flags = 0;
};

// One statement with its bound values, for ExecBatchSQL.
struct TSqlStatement {
    QString Sql;
    QVariantList Params;
};

class TIntfDbOp {
public:
    explicit TIntfDbOp(QObject *owner = nullptr);
    virtual ~TIntfDbOp();
    TIntfDbOp(const TIntfDbOp &) = delete;
    TIntfDbOp &operator=(const TIntfDbOp &) = delete;

    // ---- entry points (each forwards to its virtual operation) ----
    bool Connect() { return DoConnect(); }
    bool IsConnected() const { return DoIsConnected(); }
    bool Disconnect()
    {
        // The session's locks end with it.
        m_schemaLockHeld = false;
        return DoDisconnect();
    }

    // One statement that returns no rows; True on success. isBatch only marks schema scripts.
    bool ExecSQL(const QString &sql, bool isBatch = false) { return DoExecSQL(sql, {}, isBatch, nullptr); }
    bool ExecSQL(const QString &sql, const QVariantList &params) { return DoExecSQL(sql, params, false, nullptr); }
    // Rows changed by the statement, -1 when it could not run (not connected, empty text).
    int ExecSQLRows(const QString &sql, const QVariantList &params = {});
    // Statements run one by one, in order, inside the caller's transaction (inside one of their own when the
    // caller has none, so a batch is all or nothing). Empty entries are skipped. True when every one ran.
    bool ExecBatchSQL(const QStringList &statements) { return DoExecBatchSQL(ToStatements(statements)); }
    bool ExecBatchSQL(const QList<TSqlStatement> &statements) { return DoExecBatchSQL(statements); }

    // A new dataset holding the result, positioned on the first row, owned by the caller; nullptr when not
    // connected or the text is empty.
    std::unique_ptr<platform::TDataSet> OpenQuery(const QString &sql, const QVariantList &params = {},
                                                  const TFieldTypeHints &typeHints = {})
    {
        return DoOpenQuery(sql, params, typeHints);
    }
    // The first column of the first row (invalid QVariant when there is no row).
    QVariant QueryValue(const QString &sql, const QVariantList &params = {});

    bool WriteData(const QString &tableName, platform::TDataSet &dataSet) { return DoWriteData(tableName, dataSet); }
    bool UpdateRecord(const QString &tableName, const QString &where, platform::TDataSet &dataSet)
    {
        return DoUpdateRecord(tableName, where, dataSet);
    }
    bool AppendRecord(const QString &tableName, platform::TDataSet &dataSet)
    {
        return DoAppendRecord(tableName, dataSet);
    }

    // Transactions nest: BeginTrans gives the new nesting level; only the outermost CommitTrans commits.
    // RollbackTrans (from the caller's error handler) rolls the whole transaction back and tells the user.
    int BeginTrans()
    {
        if (m_transLevel == 0) {
            m_beforeCommit.clear();
            NoteTransactionThread();
        }
        return DoBeginTrans();
    }
    bool CommitTrans()
    {
        TSchemaLockRelease release{*this};
        TBeforeCommitRelease forget{*this};
        RunBeforeCommit();
        return DoCommitTrans();
    }
    void RollbackTrans()
    {
        TSchemaLockRelease release{*this};
        TBeforeCommitRelease forget{*this};
        DoRollbackTrans();
    }
    // Work that settles what the open transaction wrote as a whole, run inside it just before its outermost
    // CommitTrans commits, once, in the order given. A work raises EDatabaseError to fail the commit: the
    // transaction is then rolled back whole and the error passed on. A transaction that ends otherwise (rolled
    // back, failed) forgets its works; outside a transaction the work runs at once.
    void BeforeCommit(std::function<void()> work);
    int TransLevel() const { return m_transLevel; }
    bool InTransaction() const { return m_transLevel > 0; }
    // Whether any operation holds a transaction that this thread opened and has not ended: the window's thread
    // handles no event then (a long run's progress only repaints its window; toolkit/LongRun.h).
    static bool TransactionOpenHere();
    // True when a statement failed inside the open transaction (it can no longer commit).
    bool TransactionFailed() const { return m_transFailed; }
    // A write of the caller failed: the open transaction (if any) can no longer commit.
    void MarkTransactionFailed()
    {
        if (m_transLevel > 0)
            m_transFailed = true;
    }

    bool MirrorExecSQL(const QString &sql, bool isBatch = false) { return DoMirrorExecSQL(sql, isBatch); }
    bool MirrorUpdateRecord(const QString &tableName, const QString &where, platform::TDataSet &dataSet)
    {
        return DoMirrorUpdateRecord(tableName, where, dataSet);
    }
    bool MirrorAppendRecord(const QString &tableName, platform::TDataSet &dataSet)
    {
        return DoMirrorAppendRecord(tableName, dataSet);
    }

    // Page `page` (from 1) of `pageSize` rows of sql: dataSet is replaced by the page (nullptr on failure),
    // pageCount = total rows / pageSize rounded up. True on success.
    bool PagedQuery(const QString &sql, int page, std::unique_ptr<platform::TDataSet> &dataSet, int &pageCount,
                    int pageSize, const QVariantList &params = {})
    {
        return DoPagedQuery(sql, page, dataSet, pageCount, pageSize, params);
    }

    virtual int ReservedQuery(const QString &text) { return 0; }
    virtual bool SetNetUser(const TNetUser &user) { return false; }
    // A module of the server the operation works on (only an operation over a middleware node has one).
    virtual bool CallRemoteModule(const QString &moduleName, middleware::TParcel *inParcel, QString &errorText,
                                  middleware::TParcel *outParcel)
    {
        return false;
    }

    // The session of this operation, as pending number reservations name it (see RecNo.h), and whether the
    // session a reservation names still lives. Without sessions (the default) reservations are for good.
    virtual QString SessionOwner() const { return {}; }
    virtual bool SessionOwnerAlive(const QString &owner) { return true; }

    // Schema introspection (names upper-cased); implementations without it answer false from
    // CanDescribeSchema, and the table layer then leaves the schema alone.
    virtual bool CanDescribeSchema() const { return false; }
    virtual bool TableExists(const QString &table) { return false; }
    virtual QStringList TableColumns(const QString &table) { return {}; }
    virtual QStringList TableIndexes(const QString &table) { return {}; }

    // The dialect of the connection (SQLite unless an implementation says otherwise).
    virtual const platform::TSqlDialect &Dialect() const
    {
        return platform::TSqlDialect::For(platform::TSqlBackend::SQLite);
    }
    // Bound values of date-times in the stored form (see TSqlDialect::DateTimeParam).
    static QVariant DateTimeParam(const QDateTime &v) { return platform::TSqlDialect::DateTimeParam(v); }

    // ---- notifications ----
    std::function<void(const QString &text, bool flag)> OnStateNotify;
    std::function<void(platform::TDataSet &dataSet)> OnDataSetFetched;
    std::function<void(QObject *connection, TNodeInfo &info)> OnConfigure;
    void NotifyDataSetFetched(platform::TDataSet &dataSet)
    {
        if (OnDataSetFetched)
            OnDataSetFetched(dataSet);
    }
    int Tag = 0;
    bool AskRetry = true;

    // Why the database could not be reached at the last operation that failed for it (the connection broke, or
    // the server could not be reached again); empty once an operation reached it again. A save that failed
    // tells the user this.
    QString ConnectionProblem() const { return m_connectionProblem; }

    // ---- server date ----
    // The server's current date "yyyy-mm-dd", cached for the current local day; the local date when the query
    // fails (cached as well).
    void GetServerDateText(QString &s);
    QString GetServerDateText();
    // The local clock used for the day of the cache (tests replace it; nullptr restores the system clock).
    void SetLocalDateSource(std::function<QDate()> source) { m_today = std::move(source); }
    QDate LocalDate() const { return m_today ? m_today() : QDate::currentDate(); }

    // Tables whose schema was checked on this operation during this run (the table layer keeps it).
    bool SchemaChecked(const QString &tableName) const;
    void SetSchemaChecked(const QString &tableName, bool checked = true);

    // Schema changes (tables, columns and indexes made on first use) of every client of one database run one
    // at a time: BeginSchemaChange takes a lock held across sessions (a server engine; an engine of one file
    // serialises its writers itself), EndSchemaChange gives it back, at once outside a transaction, else when
    // the transaction ends, so the next client finds the committed schema. Calls nest. TSchemaChange is the
    // scoped form.
    void BeginSchemaChange();
    void EndSchemaChange();
    class TSchemaChange {
    public:
        explicit TSchemaChange(TIntfDbOp &db) : m_db(db) { m_db.BeginSchemaChange(); }
        ~TSchemaChange() { m_db.EndSchemaChange(); }
        TSchemaChange(const TSchemaChange &) = delete;
        TSchemaChange &operator=(const TSchemaChange &) = delete;

    private:
        TIntfDbOp &m_db;
    };

protected:
    virtual bool DoConnect() { return false; }
    virtual bool DoIsConnected() const { return false; }
    virtual bool DoDisconnect() { return false; }
    // rowsAffected (when given) receives the rows changed; -1 when the statement did not run.
    virtual bool DoExecSQL(const QString &sql, const QVariantList &params, bool isBatch, int *rowsAffected)
    {
        if (rowsAffected)
            *rowsAffected = -1;
        return false;
    }
    virtual bool DoExecBatchSQL(const QList<TSqlStatement> &statements) { return false; }
    virtual std::unique_ptr<platform::TDataSet> DoOpenQuery(const QString &sql, const QVariantList &params,
                                                            const TFieldTypeHints &typeHints)
    {
        return nullptr;
    }
    virtual bool DoWriteData(const QString &tableName, platform::TDataSet &dataSet) { return false; }
    virtual bool DoUpdateRecord(const QString &tableName, const QString &where, platform::TDataSet &dataSet)
    {
        return false;
    }
    virtual bool DoAppendRecord(const QString &tableName, platform::TDataSet &dataSet) { return false; }
    virtual int DoBeginTrans() { return 0; }
    virtual bool DoCommitTrans() { return false; }
    virtual void DoRollbackTrans() {}
    virtual bool DoMirrorExecSQL(const QString &sql, bool isBatch) { return false; }
    virtual std::unique_ptr<platform::TDataSet> DoMirrorOpenQuery(const QString &sql) { return nullptr; }
    virtual bool DoMirrorWriteData(const QString &tableName, platform::TDataSet &dataSet) { return false; }
    virtual bool DoMirrorUpdateRecord(const QString &tableName, const QString &where, platform::TDataSet &dataSet)
    {
        return false;
    }
    virtual bool DoMirrorAppendRecord(const QString &tableName, platform::TDataSet &dataSet) { return false; }
    virtual int DoMirrorBeginTrans() { return 0; }
    virtual bool DoMirrorCommitTrans() { return false; }
    virtual void DoMirrorRollbackTrans() {}
    virtual bool DoPagedQuery(const QString &sql, int page, std::unique_ptr<platform::TDataSet> &dataSet,
                              int &pageCount, int pageSize, const QVariantList &params)
    {
        return false;
    }

    static QList<TSqlStatement> ToStatements(const QStringList &lines);

    // The cross-session lock of schema changes (nothing where the engine needs none).
    virtual void DoLockSchema() {}
    virtual void DoUnlockSchema() {}
    // A schema lock that waited for the end of the transaction is given back once no transaction is open.
    void ReleaseSchemaLockAfterTransaction();

    // Transaction book-keeping for implementations. A transaction begun other than through BeginTrans notes the
    // thread that opens it (for TransactionOpenHere).
    void NoteTransactionThread();
    int m_transLevel = 0;
    bool m_transFailed = false;
    // The session ended under the operation (a broken connection): its locks are gone with it.
    void SessionLost() { m_schemaLockHeld = false; }
    QString m_connectionProblem;

private:
    void RunBeforeCommit();
    QList<std::function<void()>> m_beforeCommit;
    // Forgets the works once no transaction is open any more.
    struct TBeforeCommitRelease {
        TIntfDbOp &db;
        ~TBeforeCommitRelease()
        {
            if (db.m_transLevel == 0)
                db.m_beforeCommit.clear();
        }
    };
    struct TSchemaLockRelease {
        TIntfDbOp &db;
        ~TSchemaLockRelease() { db.ReleaseSchemaLockAfterTransaction(); }
    };

    int m_schemaChanges = 0;       // nesting of BeginSchemaChange
    bool m_schemaLockHeld = false; // the cross-session lock is held
    QString m_cachedDay;
    QString m_cachedServerDate;
    std::function<QDate()> m_today;
    QSet<QString> m_schemaChecked; // upper-cased table names
};

// Whether the table exists with every one of the columns (any case); true when the database operation cannot
// describe its schema (the statements then find out for themselves).
bool TableHasColumns(TIntfDbOp &db, const QString &table, const QStringList &columns = {});
// n bound-value marks for an IN list: "?,?,?".
QString BindMarks(int n);

} // namespace senvara::db
