#pragma once
// The database operation of the main program: one Qt SQL connection, SQLite (embedded default) or PostgreSQL.
//
// The connection string keeps its key=value form (keys without regard to case; a value may be enclosed in
// double quotes, "" standing for one quote):
//   Provider=SQLite;Data Source=<file>          (the file may start with a path macro such as $APPDIR)
//   Provider=PostgreSQL;Data Source=host[:port];Initial Catalog=<db>;User ID=<user>;Password=<pw>
// It is stored enciphered (DES, lower-case hex) in "$APPDIR\Conf\NodeInfo.ini" [NodeInfo] "ConnectionStr"; a
// plain string written there by hand is accepted and rewritten enciphered on first read.
#include "DB/Engine/IntfDbOp.h"
#include "platform/core/IniFile.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <list>
#include <memory>
#include <optional>

class QWidget;
class QDialog;

namespace senvara::db {

// "$APPDIR\Conf\NodeInfo.ini": the stored connection string, the node's settings with the enciphered account
// passwords, and the transfer key. Every write through NodeInfoIni leaves it readable by its owner only.
QString NodeInfoFile();
platform::TIniFile NodeInfoIni();

// The built-in default of the DES key shared by the stored connection string and the middleware transfer key
// (22 printable characters; DES uses the first 8).
inline constexpr char kDefaultTransferKey[] = "Senvara#Transfer@Key22";
// The key set for this installation: environment SENVARA_TRANSFER_KEY, else "$APPDIR\Conf\NodeInfo.ini"
// [Security] "TransferKey"; empty when neither sets one (a "TransferKey=" left blank sets none). The middleware
// connection takes this one: it has no built-in key.
QString ConfiguredTransferKey();
// The key of the stored connection string: the configured key, else the built-in default.
QString TransferKey();

// The connection string of a new installation: the SQLite file "$APPDIR\Data\ResourceDB.db".
QString DefaultConnectionString();

// A parsed connection string.
struct TConnectionParams {
    enum class Provider { Unknown, SQLite, PostgreSQL };
    Provider provider = Provider::Unknown;
    QString dataSource;    // SQLite: the file as written; PostgreSQL: host[:port]
    QString host;          // PostgreSQL
    int port = 5432;       // PostgreSQL
    QString database;      // Initial Catalog
    QString userName;      // User ID
    QString password;      // Password
    QStringList otherKeys; // "key=value" entries we keep but do not use

    bool isValid() const;
    // The file path of an SQLite data source with its path macro expanded.
    QString sqliteFile() const;
};
// Parses a connection string; nullopt with *error for text that is not key=value pairs or names no known
// provider.
std::optional<TConnectionParams> ParseConnectionString(const QString &text, QString *error = nullptr);
QString BuildConnectionString(const TConnectionParams &params);

// A value as a statement binds it: date-times in the stored text form, Booleans as integers.
QVariant BindValue(const QVariant &v);

// A connection to a database server that breaks while the program runs (the server restarts, the network
// drops) is noticed at the statement that fails on it: the statement's error then says that the database was
// unreachable, and the next operation connects again with the settings the connection was opened with. A read
// that found the connection broken is read once more on the new connection; a transaction that lost its
// connection is gone and fails (its caller's save can run again); nothing else is repeated.
class TInstAdoOp : public TIntfDbOp {
public:
    explicit TInstAdoOp(QObject *owner = nullptr);
    ~TInstAdoOp() override;

    // The plain connection string stored in NodeInfo.ini (empty when none); a plain stored string is
    // rewritten enciphered. Throws EDesError "Error: not a Hex String" for a value that is neither.
    void LoadConnectionString(QString &s);
    QString LoadConnectionString();
    // Stores s enciphered when it differs from the string held.
    void SaveConnectionString(const QString &s);
    // The plain text of the last string read or saved.
    QString ConnectionString() const { return m_connStr; }

    // Opens the given string without any dialog and without storing it; true when connected. *error receives
    // the reason of a failure.
    bool ConnectTo(const QString &connectionString, QString *error = nullptr);
    // The reason of the last failed connection attempt.
    QString LastConnectError() const { return m_lastConnectError; }

    const platform::TSqlDialect &Dialect() const override;
    // The session lives as long as this operation: on a server it holds a lock of its own (taken again when it
    // connects again) that ends with its session; on a database file it is this program's operation object, and
    // a session of another program on this machine lives as long as that program.
    QString SessionOwner() const override;
    bool SessionOwnerAlive(const QString &owner) override;
    bool CanDescribeSchema() const override { return true; }
    bool TableExists(const QString &table) override;
    QStringList TableColumns(const QString &table) override;
    QStringList TableIndexes(const QString &table) override;
    // The Qt connection (valid while connected); for raw work of the table layer and tests.
    QSqlDatabase Database() const;
    QString ConnectionName() const { return m_connectionName; }

protected:
    bool DoConnect() override;
    bool DoIsConnected() const override;
    bool DoDisconnect() override;
    bool DoExecSQL(const QString &sql, const QVariantList &params, bool isBatch, int *rowsAffected) override;
    bool DoExecBatchSQL(const QList<TSqlStatement> &statements) override;
    std::unique_ptr<platform::TDataSet> DoOpenQuery(const QString &sql, const QVariantList &params,
                                                    const TFieldTypeHints &typeHints) override;
    bool DoWriteData(const QString &tableName, platform::TDataSet &dataSet) override { return true; }
    bool DoUpdateRecord(const QString &tableName, const QString &where, platform::TDataSet &dataSet) override
    {
        return true;
    }
    bool DoAppendRecord(const QString &tableName, platform::TDataSet &dataSet) override { return true; }
    int DoBeginTrans() override;
    bool DoCommitTrans() override;
    void DoRollbackTrans() override;
    bool DoPagedQuery(const QString &sql, int page, std::unique_ptr<platform::TDataSet> &dataSet, int &pageCount,
                      int pageSize, const QVariantList &params) override;

private:
    // The Qt connection is open.
    bool QtOpen() const;
    // Reconnects after a broken connection (nothing to do otherwise); raises when the server cannot be reached
    // or a transaction was lost with the connection. Then: is there an open connection to work on?
    bool Usable();
    void EnsureLive();
    // After a failed statement: does the session still answer? (Always for a database file.)
    bool SessionAnswers();
    // The connection broke: dropped, the next operation connects again.
    void DropBrokenConnection();
    std::unique_ptr<platform::TDataSet> RunQuery(const QString &sql, const QVariantList &params,
                                                 const TFieldTypeHints &typeHints);
    int BeginOuterTransaction();
    enum class TTransactionVerb { Begin, Commit, Rollback };
    // BEGIN / COMMIT / ROLLBACK on the connection; err receives the driver's text of a failure.
    bool TransactionVerb(TTransactionVerb verb, QString &err);
    // A statement prepared once and kept by its text (most recent first, bounded), with what is known of it.
    struct TPrepared {
        QString sql;
        std::unique_ptr<QSqlQuery> query;
        // the master data the statement writes: not looked at yet, none, or a TMasterData
        static constexpr int kNotLooked = -2, kNoMasterData = -1;
        int writes = kNotLooked;
    };
    TPrepared &Prepared(const QString &sql, const QString &operation);
    void ClearStatementCache();
    [[noreturn]] void Fail(const QString &operation, const QString &sql, const QString &driverText);
    bool OpenWith(const QString &connectionString, QString *error);
    void CloseConnection();
    // The Qt connection closed and removed, the statements prepared on it with it.
    void RemoveConnection();
    bool RollbackSilently();
    void DoLockSchema() override;
    // On a server: the lock that shows this session alive to other clients.
    void HoldSessionLock();
    void DoUnlockSchema() override;

    QString m_connectionName;
    QString m_openedWith;     // the settings of the open connection, for connecting again
    quint32 m_sessionKey = 0; // names this operation's session in pending reservations
    bool m_broken = false;    // the connection broke; the next operation connects again
    QString m_connStr;
    QString m_lastConnectError;
    platform::TSqlBackend m_backend = platform::TSqlBackend::SQLite;
    // Prepared statements by text, most recent first (bounded).
    std::list<TPrepared> m_statements;
    QHash<QString, std::list<TPrepared>::iterator> m_statementIndex;
    // Statements dropped while a transaction is open; released once it has ended (a PostgreSQL server refuses
    // to free them inside an aborted transaction).
    std::vector<std::unique_ptr<QSqlQuery>> m_retired;
};

// Why a SQLite connection cannot be opened without making a new, empty database: its data file is not there
// ("数据库文件不存在：<file>。..."); empty when the file is there or the connection is no SQLite file. The start
// and "测试连接" say it alike, and neither creates the file.
QString MissingDataFileText(const QString &connectionString);

// The connection dialog (in place of the data-link editor): provider, SQLite file or server, database, user,
// password, "测试连接". Runs through RunModal; returns the edited string, or startFrom when cancelled.
QString EditConnectionString(const QString &startFrom, QWidget *parent = nullptr);
// The same dialog after a failed connection: the settings that failed and what failed. True with the edited
// string when the user confirmed; false when cancelled.
bool EditConnectionAfterFailure(const QString &settings, const QString &failure, QString &edited,
                                QWidget *parent = nullptr);

} // namespace senvara::db
