#pragma once
// The database operation over a middleware node: every table, manager and form that is handed a TIntfDbOp runs
// its statements, queries, record writes and transactions through it unchanged, on the database the node holds.
// It also calls the node's modules (CallRemoteModule) and fetches one page of a query through the node's
// procedure "PagingQuery".
//
// Settings: "$APPDIR\Conf\NodeInfo.ini" section "NodeInfo": RootNodeAddress, RootNodeID, UserNodeId, DataSource
// (the database on the node), UserId and UserPassword (the site's middleware account; a password written there
// in plain text is enciphered under the transfer key on first read), and the ports RootNodeAddressingPort
// (5880), UserNodeMsgPort (5882), UserNodeTaskPort (5881). The transfer key is the installation's (see
// db::TransferKey). Nothing secret is built in and nothing secret is logged.
//
// It keeps the data layer's contract: a statement the node refuses raises EDatabaseError after it was written
// to the SQL error log (as "ExecSQL" or "OpenQuery", the code and text of the node's answer, the statement); a
// failed statement fails the open transaction; values travel bound ("?" becomes ":pN", the values a typed
// dataset image in "ParamValues"). While the connection to the node is lost every operation raises
// "服务器连接断开,请检查网络,确定之后等待重新连接！" and ConnectionProblem() says so; the reconnector brings the
// connection back (asking first) and the next operation works again. Inside a transaction every call goes
// through the main accessor, which carries the transaction's session, so reads see the transaction's writes.
#include "DB/Engine/IntfDbOp.h"
#include "middleware/DbAccessor.h"

#include <QString>
#include <functional>
#include <memory>

namespace senvara::middleware {

class TUserConnection;
class TDBAPool;
class TReconnector;
class TUserManage;
class TDllPlugin;
class TDbConfig;
class TParcel;

// The ports of a site's node settings.
struct TNodePorts {
    int RootNodeAddressing = 5880;
    int UserNodeMsg = 5882;
    int UserNodeTask = 5881;
};

// The node settings of "$APPDIR\Conf\NodeInfo.ini" [NodeInfo]; false when the file is not there. A plain
// password found there is rewritten enciphered.
bool ReadNodeInfo(db::TNodeInfo &info, TNodePorts &ports);
// A node is configured: the file names a root node's address and id.
bool NodeConfigured();

// What tests and special sites adjust.
struct TMiddlewareOpTimings {
    TAccessorTimings accessor;
    int reconnectIntervalMs = 5000;
    int modulePollMs = 15000;  // "StockReCalc": between two looks at the module's state
    int modulePollLimit = 480; // looks before the module counts as hanging (two hours at 15 s)
    int fetchPageSize = 4000;  // a query too large for one piece comes in pages of this many rows
};

class TInstMiddlewareOp : public db::TIntfDbOp {
public:
    explicit TInstMiddlewareOp(QObject *owner = nullptr, TMiddlewareOpTimings timings = {});
    ~TInstMiddlewareOp() override;

    // ---- what the data layer asks besides its statements ----
    const platform::TSqlDialect &Dialect() const override;
    bool CanDescribeSchema() const override { return true; }
    bool TableExists(const QString &table) override;
    QStringList TableColumns(const QString &table) override;
    QStringList TableIndexes(const QString &table) override;
    // "node:<root node>|<connection id>"; alive while the node lists that connection online.
    QString SessionOwner() const override;
    bool SessionOwnerAlive(const QString &owner) override;
    int ReservedQuery(const QString &text) override { return 0; }
    // The configured account again; the record is not used.
    bool SetNetUser(const db::TNetUser &user) override;
    bool CallRemoteModule(const QString &moduleName, TParcel *inParcel, QString &errorText,
                          TParcel *outParcel) override;

    // ---- the parts, for the windows that work on the node and for tests ----
    TUserConnection *Connection() const { return m_connection.get(); }
    TDBAccessor *MainAccessor() const { return m_main.get(); }
    TDBAPool *AccessorPool() const { return m_pool.get(); }
    TReconnector *Reconnector() const { return m_reconnector.get(); }
    TUserManage *UserManage() const { return m_userManage.get(); }
    TDllPlugin *Plugin() const { return m_plugin.get(); }
    TDbConfig *DbConfig() const { return m_dbConfig.get(); }
    const db::TNodeInfo &NodeInfo() const { return m_nodeInfo; }
    const QString &RootNodeId() const { return m_rootNodeId; }
    const QString &UserNodeId() const { return m_userNodeId; }
    // Set while the operation is being taken down (no "服务器连接断开" then).
    bool Destroying = false;
    // The state texts of a long module run ("StockReCalc").
    std::function<void(const QString &stateName)> OnModuleState;
    // The reason of the last failed Connect.
    const QString &LastConnectError() const { return m_connectError; }

protected:
    bool DoConnect() override;
    bool DoIsConnected() const override;
    // Connected and logged in.
    bool Online() const;
    bool DoDisconnect() override;
    bool DoExecSQL(const QString &sql, const QVariantList &params, bool isBatch, int *rowsAffected) override;
    bool DoExecBatchSQL(const QList<db::TSqlStatement> &statements) override;
    std::unique_ptr<platform::TDataSet> DoOpenQuery(const QString &sql, const QVariantList &params,
                                                    const db::TFieldTypeHints &typeHints) override;
    bool DoWriteData(const QString &tableName, platform::TDataSet &dataSet) override;
    bool DoUpdateRecord(const QString &tableName, const QString &where, platform::TDataSet &dataSet) override;
    bool DoAppendRecord(const QString &tableName, platform::TDataSet &dataSet) override;
    int DoBeginTrans() override;
    bool DoCommitTrans() override;
    void DoRollbackTrans() override;
    bool DoMirrorExecSQL(const QString &sql, bool isBatch) override;
    std::unique_ptr<platform::TDataSet> DoMirrorOpenQuery(const QString &sql) override;
    bool DoMirrorWriteData(const QString &tableName, platform::TDataSet &dataSet) override;
    bool DoMirrorUpdateRecord(const QString &tableName, const QString &where, platform::TDataSet &dataSet) override;
    bool DoMirrorAppendRecord(const QString &tableName, platform::TDataSet &dataSet) override;
    int DoMirrorBeginTrans() override;
    bool DoMirrorCommitTrans() override;
    void DoMirrorRollbackTrans() override;
    bool DoPagedQuery(const QString &sql, int page, std::unique_ptr<platform::TDataSet> &dataSet, int &pageCount,
                      int pageSize, const QVariantList &params) override;

private:
    // An accessor for one call: the main one inside a transaction, else one from the pool (the main one when
    // the pool is exhausted); given back at the end of the scope.
    class TBorrowed;
    bool Ready() const;
    [[noreturn]] void RaiseLost();
    // A failed call: logged, the transaction failed, EDatabaseError raised.
    [[noreturn]] void RaiseFailure(TDBAccessor &accessor, const QString &operation, const QString &subject);
    [[noreturn]] void RaiseFailure(TTaskFailure kind, const QString &code, const QString &text,
                                   const QString &operation, const QString &subject);
    void Report(TDBAccessor &accessor, const QString &logName, const QString &subject, const QString &boxPrefix);
    void Succeeded() { m_connectionProblem.clear(); }
    // A record write on the main accessor: logged and false when refused; raised inside a transaction.
    bool WriteRecords(const QString &tableName, const QString &logName, const QString &subject,
                      const QString &boxPrefix, const std::function<bool(TDBAccessor &)> &call);
    std::unique_ptr<platform::TDataSet> Query(TDBAccessor &accessor, const QString &sql, const QVariantList &params);
    bool FetchByPages(TDBAccessor &accessor, const QString &sql, const QVariantList &params, platform::TDataSet &ds);
    bool RunStockRecalc(const QString &moduleName, TParcel &in, TParcel &out, QString &errorText);
    void DetectDialect();
    void WireConnectionEvents();
    void WireReconnector();
    void Status(const QString &text);

    TMiddlewareOpTimings m_timings;
    db::TNodeInfo m_nodeInfo;
    TNodePorts m_ports;
    std::unique_ptr<TUserConnection> m_connection;
    std::unique_ptr<TDBAccessor> m_main;
    std::unique_ptr<TDBAPool> m_pool;
    std::unique_ptr<TReconnector> m_reconnector;
    std::unique_ptr<TUserManage> m_userManage;
    std::unique_ptr<TDllPlugin> m_plugin;
    std::unique_ptr<TDbConfig> m_dbConfig;
    QString m_rootNodeId, m_userNodeId;
    bool m_connected = false;
    platform::TSqlBackend m_backend = platform::TSqlBackend::SQLite;
    QString m_connectError;
};

// "?" placeholders outside quoted text become ":p1", ":p2" ...; count receives how many.
QString NamedPlaceholders(const QString &sql, int &count);
// The bound values as the one-record dataset image of "ParamValues" (fields p1 ... pN).
QByteArray ParameterImage(const QVariantList &params);

} // namespace senvara::middleware
