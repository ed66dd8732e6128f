/*
 * Carries out database work through a middleware node instead of a direct database connection.
 * DoConnect reads the node settings, logs in and builds the accessors and helpers, which all use
 * the one m_connection and must be destroyed before it. Writes and transactions run on m_main,
 * while reads outside a transaction borrow a pooled accessor through TBorrowed. m_transLevel
 * counts nested transactions and only the outermost level reaches the node. Failures are logged
 * and mostly thrown as EDatabaseError, with m_connectionProblem keeping the reason for a later
 * commit or rollback message.
 */
#include "middleware/MiddlewareDbOp.h"

#include "DB/Engine/InstAdoOp.h"
#include "middleware/DataSetImage.h"
#include "middleware/Plugins.h"
#include "middleware/Reconnector.h"
#include "middleware/SystemHelpers.h"
#include "middleware/TaskCalls.h"
#include "middleware/UserConnection.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/DataSet.h"
#include "toolkit/LongRun.h"
#include "util/DesHex.h"
#include "util/PathUtils.h"
#include "util/SqlErrorLog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace senvara::middleware {

using namespace senvara::platform;
using db::EDatabaseError;

namespace {

const QString kSection = QStringLiteral("NodeInfo");
// A password enciphered under the transfer key is stored with this mark in front.
const QString kEnciphered = QStringLiteral("DES:");

const QString kLostText = QStringLiteral("服务器连接断开,请检查网络,确定之后等待重新连接！");
// For a commit whose answer never came: the node may or may not have carried it out, so the text
// claims neither and asks the user to refresh and compare.
const QString kCommitUnknownText =
    QStringLiteral("提交时中间件服务器没有回答，无法确认本次修改是否已保存。请在连接恢复后刷新，核对后再保存。");

// A stored password: enciphered under the installation's transfer key ("DES:" + hex), or plain (then rewritten
// enciphered; kept as it is while no key is set, since a node cannot be reached without one anyway).
QString ReadPassword(TIniFile &ini, const QString &key)
{
    const QString stored = ini.ReadString(kSection, key);
    if (stored.isEmpty())
        return {};
    // a key the connection refuses enciphers nothing either
    QString transferKey = db::ConfiguredTransferKey();
    if (!TUserConnection::UsableTransferKey(transferKey))
        transferKey.clear();
    if (stored.startsWith(kEnciphered)) {
        // Without a usable key, or when deciphering fails, the password reads as empty; the stored
        // hex text is never passed on as if it were the password.
        if (transferKey.isEmpty())
            return {};
        try {
            return util::DesDecryptFromHex(stored.mid(kEnciphered.size()), transferKey);
        } catch (const std::exception &) {
            return {};
        }
    }
    if (transferKey.isEmpty())
        return stored;
    try {
        // The mark written in front is what sends the next read into the branch above; without it
        // the stored hex would be taken for plain text and enciphered a second time.
        ini.WriteString(kSection, key, kEnciphered + util::DesEncryptToHex(stored, transferKey));
    } catch (const std::exception &) {
        // A file that cannot be written keeps its plain text; the password is used all the same.
    }
    return stored;
}

// True when the node's answer is missing or unusable, so that the outcome of the request is open.
// Reads may then be offered again, and a commit is reported as unknown, not as failed.
bool CommunicationFailure(TTaskFailure kind)
{
    return kind == TTaskFailure::NoReply || kind == TTaskFailure::Invalid;
}

// The dataset with the hinted types of its columns (a node's dataset types what the driver tells).
void ApplyTypeHints(std::unique_ptr<TDataSet> &ds, const db::TFieldTypeHints &hints)
{
    if (hints.isEmpty() || !ds)
        return;
    // The types are worked out first, and rows are copied only if at least one hint really changes
    // a type. Names match without regard to case, and a hint for a column that the result lacks
    // has no effect.
    bool differs = false;
    std::vector<TFieldType> types;
    for (const TFieldDef &f : ds->FieldDefs()) {
        TFieldType t = f.DataType;
        for (auto it = hints.constBegin(); it != hints.constEnd(); ++it)
            if (it.key().compare(f.Name, Qt::CaseInsensitive) == 0)
                t = it.value();
        differs = differs || t != f.DataType;
        types.push_back(t);
    }
    if (!differs)
        return;
    auto typed = std::make_unique<TDataSet>();
    // Only a column that ends up as String takes over the size of its source column; the other
    // types get 0.
    for (size_t i = 0; i < types.size(); ++i)
        typed->AddField(ds->FieldDefs()[i].Name, types[i],
                        types[i] == TFieldType::String ? ds->FieldDefs()[i].Size : 0);
    typed->CreateDataSet();
    // The copy starts at the cursor, so it must stand on the first row or the rows before it would
    // be lost. The callback fills one row per call and ends the copy by returning false.
    ds->First();
    typed->AppendRows(
        [&](TDataSet::TRowWriter &row) {
            if (ds->Eof())
                return false;
            for (int c = 0; c < int(types.size()); ++c)
                row.SetValue(c, ds->Value(c));
            ds->Next();
            return true;
        },
        ds->RecordCount());
    ds = std::move(typed);
}

// Values as they are bound on the node: date-times in the stored text form, Booleans as integers.
QVariant BoundValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return TSqlDialect::DateTimeParam(v.toDateTime());
    case QMetaType::QDate: return TSqlDialect::DateParam(v.toDate());
    // A null Boolean has to be caught before toBool, which would turn it into false and so bind 0
    // in place of null.
    case QMetaType::Bool: return v.isNull() ? QVariant() : QVariant(v.toBool() ? 1 : 0);
    default: return v;
    }
}

} // namespace

// False means only that the settings file does not exist. A file with blank entries still gives
// true, so a caller that needs a reachable node must check the values, as NodeConfigured does.
bool ReadNodeInfo(db::TNodeInfo &info, TNodePorts &ports)
{
    if (!QFileInfo::exists(db::NodeInfoFile()))
        return false;
    TIniFile ini = db::NodeInfoIni(); // the password is written back enciphered: the file stays its owner's
    info.RootNodeAddress = ini.ReadString(kSection, QStringLiteral("RootNodeAddress"));
    info.RootNodeID = ini.ReadString(kSection, QStringLiteral("RootNodeID"));
    info.UserId = ini.ReadString(kSection, QStringLiteral("UserId"));
    info.UserNodeId = ini.ReadString(kSection, QStringLiteral("UserNodeId"));
    info.UserPassword = ReadPassword(ini, QStringLiteral("UserPassword"));
    info.Name = ini.ReadString(kSection, QStringLiteral("Name"));
    info.PassWord = QString(); // an old key of the file; never used, never kept in memory
    info.DataSource = ini.ReadString(kSection, QStringLiteral("DataSource"));
    // The three ports have defaults, so a file without port entries still gives a complete set.
    ports.RootNodeAddressing = ini.ReadInteger(kSection, QStringLiteral("RootNodeAddressingPort"), 5880);
    ports.UserNodeMsg = ini.ReadInteger(kSection, QStringLiteral("UserNodeMsgPort"), 5882);
    ports.UserNodeTask = ini.ReadInteger(kSection, QStringLiteral("UserNodeTaskPort"), 5881);
    return true;
}

// Asking has a side effect: ReadNodeInfo goes through ReadPassword, which may write a plain
// password back enciphered.
bool NodeConfigured()
{
    db::TNodeInfo info;
    TNodePorts ports;
    return ReadNodeInfo(info, ports) && !info.RootNodeAddress.trimmed().isEmpty() &&
           !info.RootNodeID.trimmed().isEmpty();
}

// Numbers each ? outside quotes, from 1, and returns how many there were in count. For example "a
// = ? AND b = '?' AND c = ?" becomes "a = :p1 AND b = '?' AND c = :p2" with count 2. The names
// must agree with the columns that ParameterImage creates.
QString NamedPlaceholders(const QString &sql, int &count)
{
    QString out;
    out.reserve(sql.size() + 16);
    count = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            out += c;
            // A doubled quote inside a literal needs no case of its own: the first one closes the
            // literal and the second opens it again, with nothing between them.
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QStringLiteral(":p") + QString::number(++count);
        } else {
            out += c;
        }
    }
    return out;
}

// Packs the values as a dataset of one row, with columns p1, p2 and so on in the order of the
// placeholders. For example {7, "x", true} gives p1 Integer 7, p2 Memo "x" and p3 Integer 1, since
// BoundValue has already turned the Boolean into a number.
QByteArray ParameterImage(const QVariantList &params)
{
    TDataSet values;
    QVariantList bound;
    for (qsizetype i = 0; i < params.size(); ++i) {
        const QVariant v = BoundValue(params.at(i));
        TFieldType type = TFieldType::String;
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort: type = TFieldType::Integer; break;
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong: type = TFieldType::LargeInt; break;
        case QMetaType::Double:
        case QMetaType::Float: type = TFieldType::Float; break;
        case QMetaType::QByteArray: type = TFieldType::Blob; break;
        // Text, dates in their text form and untyped nulls all go as Memo, which is added without
        // a size, so no length has to be worked out from the value.
        default: type = TFieldType::Memo; break;
        }
        values.AddField(QStringLiteral("p") + QString::number(i + 1), type);
        // A typed null is replaced by an empty variant, while its column keeps the type chosen
        // above.
        bound << (v.isValid() && !v.isNull() ? v : QVariant());
    }
    values.CreateDataSet();
    values.AppendRecord(bound);
    return DataSetToDataPacket(values);
}

// ---------------------------------------------------------------------------------------------------------------

class TInstMiddlewareOp::TBorrowed {
public:
    // Picks the accessor for one read and holds it for the life of this object. Inside a
    // transaction it must be m_main, on which the transaction was begun; another accessor would
    // read outside it. m_main also steps in when the pool has nothing to lend.
    explicit TBorrowed(TInstMiddlewareOp &op) : m_op(op)
    {
        if (op.m_transLevel == 0)
            m_lent = op.m_pool->Acquire();
        if (!m_lent) {
            m_accessor = op.m_main.get();
            return;
        }
        // The settings are copied at each loan, so a change made on m_main, such as another
        // time-out, reaches a pooled accessor the next time it is used.
        const TDBAccessor &main = *op.m_main;
        m_lent->SetUserConnection(main.UserConnection());
        m_lent->SetTargetNodeId(main.TargetNodeId());
        m_lent->SetTargetDatabaseId(main.TargetDatabaseId());
        m_lent->EnableBCD = main.EnableBCD;
        m_lent->SetTaskTimeout(main.TaskTimeout());
        m_accessor = m_lent;
    }
    // Runs on exceptions too, so a failed query still gives its accessor back. m_main does not
    // belong to the pool and is never released to it.
    ~TBorrowed()
    {
        if (m_lent)
            m_op.m_pool->Release(m_lent);
    }
    TDBAccessor &Accessor() const { return *m_accessor; }

private:
    TInstMiddlewareOp &m_op;
    // Null while m_main is in use; the destructor then has nothing to return.
    TDBAccessor *m_lent = nullptr;
    TDBAccessor *m_accessor = nullptr;
};

TInstMiddlewareOp::TInstMiddlewareOp(QObject *owner, TMiddlewareOpTimings timings)
    : db::TIntfDbOp(owner), m_timings(std::move(timings))
{
    AskRetry = true;
}

// The order matters. Destroying silences the disconnect handler, and the reconnector stops before
// the logout so that it does not take the end of the session for a loss. An open transaction is
// rolled back while the node can still be reached. The accessors and helpers then go before the
// connection they point to.
TInstMiddlewareOp::~TInstMiddlewareOp()
{
    Destroying = true;
    if (m_reconnector)
        m_reconnector->Stop();
    if (m_connection && m_connection->Connected()) {
        if (m_main && m_main->InTransaction())
            m_main->RollbackTransaction();
        m_connection->Logout();
    }
    m_main.reset();
    m_pool.reset();
    m_userManage.reset();
    m_plugin.reset();
    m_dbConfig.reset();
    m_reconnector.reset();
    if (m_connection) {
        // Disconnect could otherwise call back into an object that is already partly taken apart.
        m_connection->OnDisconnect = nullptr;
        m_connection->Disconnect();
    }
    m_connection.reset();
}

void TInstMiddlewareOp::Status(const QString &text)
{
    if (OnStateNotify)
        OnStateNotify(text, false);
}

void TInstMiddlewareOp::WireConnectionEvents()
{
    TUserConnection &c = *m_connection;
    // The handler only notes the loss and shows it. The exception comes from the next operation,
    // which finds Online false and calls RaiseLost.
    c.OnDisconnect = [this] {
        if (Destroying)
            return;
        m_connectionProblem = kLostText;
        Status(QStringLiteral("服务器连接断开"));
    };
    c.OnConnectSuccess = [this] { Status(QStringLiteral("连接成功")); };
    c.OnUserSupplant = [] { ErrorBox(QStringLiteral("用户被登录，连接断开！")); };
}

void TInstMiddlewareOp::WireReconnector()
{
    TReconnector &r = *m_reconnector;
    r.OnNeedReconnect = [this](bool &reconnect, bool &relogin) {
        TReconnector &rc = *m_reconnector;
        // Tag holds the user's earlier answer: 1 reconnects and -1 declines, both without a
        // question, and any other value asks. A yes given below leaves Tag alone, so the next loss
        // asks again.
        if (rc.Tag == -1 || rc.Tag == 1) {
            reconnect = relogin = rc.Tag == 1;
            return;
        }
        if (AskBox(QStringLiteral("服务器连接断开，是否重连？")) != mrYes) {
            reconnect = relogin = false;
            rc.Tag = -1;
            rc.Stop();
            return;
        }
        reconnect = relogin = true;
    };
    r.OnReconnectFail = [this] {
        TReconnector &rc = *m_reconnector;
        if (AskBox(QStringLiteral("重连服务器失败,请检查网络环境，是否继续连接？")) == mrYes) {
            // Tag is set before Start, so the restarted attempts find the answer already given and
            // OnNeedReconnect does not ask once more.
            rc.Tag = 1;
            rc.Start();
        } else {
            rc.Tag = -1;
            rc.Stop();
        }
        Status(QStringLiteral("重连失败，请检查网线！"));
    };
    r.OnReconnectSuccess = [this] {
        HintBox(QStringLiteral("重连成功!"));
        Status(QStringLiteral("重连成功"));
    };
    r.OnReloginFail = [this] { Status(QStringLiteral("重新登录失败")); };
    r.OnReloginSuccess = [this] { Status(QStringLiteral("重新登录成功")); };
}

bool TInstMiddlewareOp::DoConnect()
{
    m_connectError.clear();
    if (!ReadNodeInfo(m_nodeInfo, m_ports)) {
        m_connectError = QStringLiteral("没有中间件服务器的设置（Conf/NodeInfo.ini）。");
        return false;
    }
    m_connection = std::make_unique<TUserConnection>();
    TUserConnection &c = *m_connection;
    if (!m_nodeInfo.RootNodeAddress.trimmed().isEmpty())
        c.SetRootNodeAddress(m_nodeInfo.RootNodeAddress.trimmed());
    if (!m_nodeInfo.RootNodeID.trimmed().isEmpty())
        c.SetRootNodeId(m_nodeInfo.RootNodeID.trimmed());
    // Without a user node of its own, the installation logs in at the root node: an empty
    // UserNodeId with RootNodeID "A" gives "A". If both are empty, the connection's own setting is
    // left untouched.
    const QString userNode =
        m_nodeInfo.UserNodeId.trimmed().isEmpty() ? m_nodeInfo.RootNodeID.trimmed() : m_nodeInfo.UserNodeId.trimmed();
    if (!userNode.isEmpty())
        c.SetUserNodeId(userNode);
    c.SetUserId(m_nodeInfo.UserId);
    c.SetUserPassword(m_nodeInfo.UserPassword);
    c.SetRootNodeAddressingPort(m_ports.RootNodeAddressing);
    c.SetUserNodeMsgPort(m_ports.UserNodeMsg);
    c.SetUserNodeTaskPort(m_ports.UserNodeTask);
    c.SetUserHeartbeatInterval(60);
    WireConnectionEvents();
    // Called after the file's values are set and before connecting, so what the handler changes on
    // the connection wins over the file.
    if (OnConfigure)
        OnConfigure(&c, m_nodeInfo);
    if (!c.Connect() || !c.Login()) {
        // The error is read before Disconnect can replace it, and the handler is taken off so that
        // a failed login is not also announced as a lost connection.
        m_connectError = c.LastErrorCode() + QLatin1Char(':') + c.LastErrorText();
        c.OnDisconnect = nullptr;
        c.Disconnect();
        return false;
    }
    // Created only after a successful login, so a first connection that fails goes back to the
    // caller and starts no retries.
    m_reconnector = std::make_unique<TReconnector>();
    m_reconnector->SetUserConn(&c);
    m_reconnector->SetRetryInterval(m_timings.reconnectIntervalMs);
    WireReconnector();
    m_reconnector->Start();

    m_main = std::make_unique<TDBAccessor>(nullptr, m_timings.accessor);
    m_main->SetUserConnection(&c);
    m_main->SetTargetNodeId(c.RootNodeId());
    m_main->SetTargetDatabaseId(m_nodeInfo.DataSource);
    m_main->SetTaskTimeout(300);
    m_pool = std::make_unique<TDBAPool>();
    // With the limit reached, TBorrowed falls back to m_main when it gets no accessor, so a read
    // does not fail for want of one.
    m_pool->SetMaxObjects(30);
    m_pool->SetMinObjects(1);

    m_userManage = std::make_unique<TUserManage>();
    m_userManage->SetUserConnection(&c);
    m_userManage->SetTargetNodeId(c.RootNodeId());
    m_userManage->SetTaskTimeout(40);
    m_plugin = std::make_unique<TDllPlugin>();
    m_plugin->SetTargetDatabaseId(m_nodeInfo.DataSource);
    m_plugin->SetTargetNodeId(c.RootNodeId());
    m_plugin->SetTaskTimeout(40);
    m_plugin->SetUserConnection(&c);
    m_dbConfig = std::make_unique<TDbConfig>();
    m_dbConfig->SetTargetNodeId(c.RootNodeId());
    m_dbConfig->SetTaskTimeout(40);
    m_dbConfig->SetUserConnection(&c);

    // Kept as copies because SessionOwner and SessionOwnerAlive build and compare owner marks with
    // the root node's id.
    m_rootNodeId = c.RootNodeId();
    m_userNodeId = c.UserNodeId();
    m_connected = true;
    m_connectionProblem.clear();
    DetectDialect();
    return true;
}

void TInstMiddlewareOp::DetectDialect()
{
    // The node's database answers what it is: an SQLite file knows sqlite_version(), a server does not.
    TDataSet probe;
    // Any failure of the probe, whether a refusal or no answer, counts as not SQLite and selects
    // PostgreSQL. The error is expected from a server, so it is fetched but neither logged nor
    // shown.
    bool sqlite = false;
    try {
        sqlite = m_main->CreateDataSet(QStringLiteral("SELECT sqlite_version()"), probe);
    } catch (const std::exception &) {
        sqlite = false;
    }
    QString code, text;
    m_main->GetLastError(code, text);
    m_backend = sqlite ? TSqlBackend::SQLite : TSqlBackend::PostgreSQL;
}

const TSqlDialect &TInstMiddlewareOp::Dialect() const
{
    return TSqlDialect::For(m_backend);
}

bool TInstMiddlewareOp::DoIsConnected() const
{
    return m_connection && Online();
}

// The reconnector is stopped first, or it could answer the intended disconnect by connecting
// again. The link is closed even if the logout fails; the result only tells whether the logout
// succeeded.
bool TInstMiddlewareOp::DoDisconnect()
{
    if (!m_connection)
        return false;
    if (m_reconnector)
        m_reconnector->Stop();
    const bool loggedOut = m_connection->Logout();
    m_connection->Disconnect();
    return loggedOut;
}

// A connection whose login was lost (the node ended the session, a re-login failed) is as lost as a dropped one.
bool TInstMiddlewareOp::Online() const
{
    return m_connection->Connected() && m_connection->LoggedIn();
}

// Tells that DoConnect once succeeded, not that the link is up now, which is Online's question.
// Operations keep the two apart: not ready returns false or nothing, while ready but offline
// throws through RaiseLost.
bool TInstMiddlewareOp::Ready() const
{
    return m_connected && m_connection;
}

// Never returns. The reason is stored and the transaction marked before the throw, so an enclosing
// commit cannot pass over the failure.
void TInstMiddlewareOp::RaiseLost()
{
    m_connectionProblem = kLostText;
    MarkTransactionFailed();
    throw EDatabaseError(kLostText);
}

void TInstMiddlewareOp::RaiseFailure(TDBAccessor &accessor, const QString &operation, const QString &subject)
{
    QString code, text;
    accessor.GetLastError(code, text);
    RaiseFailure(accessor.LastFailure(), code, text, operation, subject);
}

// Never returns, which is why the query loops can end with this call and no return value. The
// other overload takes the error from the accessor; this one also serves errors found here, such
// as a page reply with a negative count.
void TInstMiddlewareOp::RaiseFailure(TTaskFailure kind, const QString &code, const QString &text,
                                     const QString &operation, const QString &subject)
{
    // An accessor that was not ready because the link is gone is reported as a lost connection,
    // not as a database error.
    if (kind == TTaskFailure::NotReady && !Online())
        RaiseLost();
    const QString detail = code + QLatin1Char(':') + text;
    util::LogSqlError(operation, detail, subject);
    if (MaintenanceMarkerExists())
        HintBox(operation + QStringLiteral("提示：") + detail + QLatin1Char(',') + text);
    MarkTransactionFailed();
    if (CommunicationFailure(kind)) {
        // Kept beyond this exception, so that a later commit or rollback can name the missing
        // answer as its cause.
        m_connectionProblem =
            QStringLiteral("中间件服务器没有回答（") + text + QStringLiteral("），本次操作没有完成。");
        throw EDatabaseError(QStringLiteral("数据库操作失败：") + m_connectionProblem, subject, detail);
    }
    throw EDatabaseError(QStringLiteral("数据库操作失败：") + text, subject, detail);
}

// The mild counterpart of RaiseFailure: it logs, shows a box only while the maintenance marker
// exists, and returns. It does not mark the transaction as failed, so the caller has to act on the
// false that WriteRecords gives it.
void TInstMiddlewareOp::Report(TDBAccessor &accessor, const QString &logName, const QString &subject,
                               const QString &boxPrefix)
{
    QString code, text;
    accessor.GetLastError(code, text);
    const QString detail = code + QLatin1Char(':') + text;
    util::LogSqlError(logName, detail, subject);
    if (MaintenanceMarkerExists())
        HintBox(boxPrefix + detail + QLatin1Char(',') + text);
}

// ---- statements ----------------------------------------------------------------------------------------------

bool TInstMiddlewareOp::DoExecSQL(const QString &sql, const QVariantList &params, bool isBatch, int *rowsAffected)
{
    // Set before any check, so -1 tells the caller that no count is known, whichever way the call
    // ends early.
    if (rowsAffected)
        *rowsAffected = -1;
    if (sql.trimmed().isEmpty() || !Ready())
        return false;
    if (!Online())
        RaiseLost();
    TDBAccessor &a = *m_main;
    int count = 0;
    // A statement without parameters is passed on unchanged, so a ? in it stays a ?.
    const QString named = params.isEmpty() ? sql : NamedPlaceholders(sql, count);
    // The parcel belongs to the shared m_main, so values left by an earlier statement would
    // otherwise be sent with this one.
    a.Params().Clear();
    if (count > 0)
        a.Params().PutBinary("ParamValues", ParameterImage(params));
    QString returned;
    bool ok = false;
    try {
        ok = a.ExecuteSql(named, false, returned);
    } catch (const EAccessorError &) {
        ok = false;
    }
    if (!ok)
        RaiseFailure(a, QStringLiteral("ExecSQL"), sql);
    Succeeded();
    // The count comes back as text. Text that is no number, or a negative number, becomes 0: "3"
    // gives 3 and "" gives 0.
    if (rowsAffected)
        *rowsAffected = qMax(0, returned.trimmed().toInt());
    return true;
}

// Runs the statements as one unit. Without an open transaction it begins and commits its own;
// inside one it joins in and leaves commit and rollback to the caller. Blank statements are
// skipped.
bool TInstMiddlewareOp::DoExecBatchSQL(const QList<db::TSqlStatement> &statements)
{
    if (!Ready())
        return false;
    if (!Online())
        RaiseLost();
    const bool own = m_transLevel == 0;
    if (own)
        DoBeginTrans();
    try {
        for (const db::TSqlStatement &st : statements) {
            if (st.Sql.trimmed().isEmpty())
                continue;
            DoExecSQL(st.Sql, st.Params, false, nullptr);
        }
    } catch (...) {
        // The rollback is done here and not through DoRollbackTrans, which would show a message
        // box on top of the exception being passed on. The level must return to 0, or the next
        // DoBeginTrans would only count and not begin.
        if (own) {
            if (m_main->InTransaction() && !m_main->RollbackTransaction())
                m_main->AbandonTransaction();
            m_transLevel = 0;
            m_transFailed = false;
        }
        throw;
    }
    // Outside the try block, because DoCommitTrans rolls back and resets the level itself when it
    // fails.
    if (own)
        return DoCommitTrans();
    return true;
}

// ---- queries -------------------------------------------------------------------------------------------------

std::unique_ptr<TDataSet> TInstMiddlewareOp::Query(TDBAccessor &accessor, const QString &sql,
                                                   const QVariantList &params)
{
    int count = 0;
    const QString named = params.isEmpty() ? sql : NamedPlaceholders(sql, count);
    const auto fillParams = [&] {
        accessor.Params().Clear();
        if (count > 0)
            accessor.Params().PutBinary("ParamValues", ParameterImage(params));
    };
    fillParams();
    auto ds = std::make_unique<TDataSet>();
    bool ok = false;
    try {
        ok = accessor.CreateDataSet(named, *ds);
    } catch (const EAccessorError &) {
        ok = false;
    }
    if (ok)
        return ds;
    // Only this one error leads to fetching by pages. For any other failure null is returned with
    // the error still in the accessor, where the caller must read it before using the accessor
    // again.
    if (accessor.LastErrorCode() != QLatin1String("0206104") ||
        !accessor.LastErrorText().contains(QLatin1String("dataset too large")))
        return nullptr;
    // Too large for one piece: page by page, as a long run (toolkit/LongRun.h) whose 取消 stops the fetch.
    fillParams();
    std::unique_ptr<toolkit::TLongRun> run;
    // The progress display is created with the first report, because only then is the number of
    // pages known.
    accessor.OnDatasetFetchProgress = [&](int allPages, int currentPage) {
        if (!run) {
            run = std::make_unique<toolkit::TLongRun>(QStringLiteral("读取数据进度"), QStringLiteral("正在读取数据……"),
                                                      allPages);
            run->OnCancel = [&accessor] { accessor.CancelFetch(); };
        }
        run->SetMaximum(allPages);
        run->Step(currentPage);
    };
    // The callback refers to local variables, while the accessor outlives this call. The guard is
    // declared after run, so it takes the callback off before run is destroyed.
    const auto detach = qScopeGuard([&accessor] { accessor.OnDatasetFetchProgress = nullptr; });
    try {
        ok = accessor.CreateDataSetByPages(named, m_timings.fetchPageSize, *ds);
    } catch (const EAccessorError &) {
        ok = false;
    }
    return ok ? std::move(ds) : nullptr;
}

std::unique_ptr<TDataSet> TInstMiddlewareOp::DoOpenQuery(const QString &sql, const QVariantList &params,
                                                         const db::TFieldTypeHints &typeHints)
{
    if (sql.trimmed().isEmpty() || !Ready())
        return nullptr;
    for (;;) {
        if (!Online())
            RaiseLost();
        // Borrowed anew in each round: continue gives the accessor back first, and a repeated read
        // may get another one.
        TBorrowed borrowed(*this);
        TDBAccessor &a = borrowed.Accessor();
        std::unique_ptr<TDataSet> ds = Query(a, sql, params);
        if (ds) {
            AskRetry = true;
            Succeeded();
            ApplyTypeHints(ds, typeHints);
            // Set here because the typed copy may have replaced the dataset and the caller expects
            // the cursor on the first row.
            ds->First();
            return ds;
        }
        const TTaskFailure kind = a.LastFailure();
        // Reading again is offered only when the answer was missing or unusable and the link still
        // stands. Inside a transaction it is not offered; the failure then has to fail the whole
        // transaction. An SQL error would only come back, so it is raised directly.
        if (CommunicationFailure(kind) && AskRetry && m_transLevel == 0 && Online()) {
            const QString code = a.LastErrorCode(), text = a.LastErrorText();
            util::LogSqlError(QStringLiteral("OpenQuery"), code + QLatin1Char(':') + text, sql);
            const QString shown = MaintenanceMarkerExists() ? text : QString();
            if (AskBox(QStringLiteral("数据读取失败") + shown + QStringLiteral(",是否重新读取？")) == mrYes)
                continue;
        }
        // Clearing AskRetry suppresses the question for one query; it is set again here and after
        // a success.
        AskRetry = true;
        RaiseFailure(a, QStringLiteral("OpenQuery"), sql);
    }
}

bool TInstMiddlewareOp::DoPagedQuery(const QString &sql, int page, std::unique_ptr<TDataSet> &dataSet, int &pageCount,
                                     int pageSize, const QVariantList &params)
{
    // Cleared before any check, so each failure leaves the caller with no dataset and a page count
    // of 0.
    dataSet.reset();
    pageCount = 0;
    if (pageSize <= 0 || page < 1 || sql.trimmed().isEmpty() || !Ready())
        return false;
    int count = 0;
    const QString named = params.isEmpty() ? sql : NamedPlaceholders(sql, count);
    for (;;) {
        if (!Online())
            RaiseLost();
        TBorrowed borrowed(*this);
        TDBAccessor &a = borrowed.Accessor();
        // Built anew for each attempt, since ExecuteProc takes the parcel by pointer and the
        // record count is read back from it.
        TParcel procParams;
        procParams.PutString("@sqlstr", named);
        procParams.PutInteger("@currentpage", page);
        procParams.PutInteger("@pagesize", pageSize);
        procParams.PutInteger("@AllRecords", 0, 3);
        if (count > 0)
            procParams.PutBinary("ParamValues", ParameterImage(params));
        int sets = 0;
        bool ok = false;
        try {
            ok = a.ExecuteProc(QStringLiteral("PagingQuery"), &procParams, sets);
        } catch (const EAccessorError &) {
            ok = false;
        }
        if (ok) {
            // a reply that cannot be a page of anything (no count of records, or a page that cannot be read) is
            // refused with its reason, never passed over as no page
            const int all = procParams.GetInteger("@allrecords");
            if (all < 0)
                RaiseFailure(TTaskFailure::Local, QStringLiteral("0206207"),
                             QStringLiteral("%1 (@AllRecords = %2)").arg(kTaskInvalidReplyText).arg(all),
                             QStringLiteral("FetchDataPage"), sql);
            auto ds = std::make_unique<TDataSet>();
            if (!a.LoadResultDataSet(1, *ds))
                RaiseFailure(a, QStringLiteral("FetchDataPage"), sql);
            Succeeded();
            ds->First();
            // Rounds up: 101 records at 20 per page give 5 + 1 = 6 pages, 100 give 5, and 0
            // records give 0 pages.
            pageCount = all / pageSize + (all % pageSize ? 1 : 0);
            dataSet = std::move(ds);
            return true;
        }
        pageCount = 0;
        const TTaskFailure kind = a.LastFailure();
        // The same conditions as in DoOpenQuery, except that AskRetry is not consulted here.
        if (CommunicationFailure(kind) && m_transLevel == 0 && Online()) {
            const QString code = a.LastErrorCode(), text = a.LastErrorText();
            util::LogSqlError(QStringLiteral("FetchDataPage"), code + QLatin1Char(':') + text, sql);
            const QString shown = MaintenanceMarkerExists() ? text : QString();
            if (AskBox(QStringLiteral("数据读取失败") + shown + QStringLiteral(",是否重新读取？")) == mrYes)
                continue;
        }
        RaiseFailure(a, QStringLiteral("FetchDataPage"), sql);
    }
}

// ---- record writes -------------------------------------------------------------------------------------------

bool TInstMiddlewareOp::WriteRecords(const QString &tableName, const QString &logName, const QString &subject,
                                     const QString &boxPrefix, const std::function<bool(TDBAccessor &)> &call)
{
    // The common frame of the three record writes. They run on m_main and so take part in an open
    // transaction. A failure has two forms: an exception from the accessor becomes an
    // EDatabaseError, while a plain false is logged and returned.
    if (tableName.trimmed().isEmpty() || !Ready())
        return false;
    if (!Online())
        RaiseLost();
    bool ok = false;
    try {
        ok = call(*m_main);
    } catch (const EAccessorError &) {
        RaiseFailure(*m_main, logName, subject); // inside a transaction: the caller's transaction fails
    }
    if (!ok)
        Report(*m_main, logName, subject, boxPrefix);
    else
        Succeeded();
    return ok;
}

bool TInstMiddlewareOp::DoWriteData(const QString &tableName, TDataSet &dataSet)
{
    return WriteRecords(tableName, QStringLiteral("ZvWriteData"), tableName, QStringLiteral("ZvWriteData提示："),
                        [&](TDBAccessor &a) { return a.WriteData(dataSet, tableName, QString()); });
}

bool TInstMiddlewareOp::DoUpdateRecord(const QString &tableName, const QString &where, TDataSet &dataSet)
{
    return WriteRecords(tableName, QStringLiteral("ZvUpdateRecord"), tableName + QLatin1Char('-') + where,
                        QStringLiteral("UpdateRecord提示："),
                        [&](TDBAccessor &a) { return a.UpdateRecord(tableName, where, dataSet); });
}

bool TInstMiddlewareOp::DoAppendRecord(const QString &tableName, TDataSet &dataSet)
{
    return WriteRecords(tableName, QStringLiteral("CommitCdsDelta"), tableName, QStringLiteral("CommitCdsDelta提示："),
                        [&](TDBAccessor &a) { return a.CommitDelta(tableName, QStringLiteral("ID"), dataSet, false); });
}

// ---- transactions --------------------------------------------------------------------------------------------

int TInstMiddlewareOp::DoBeginTrans()
{
    if (!Ready())
        return 0;
    // Only the first level begins a transaction on the node; deeper calls just count, so nested
    // begins return 1, 2, 3. If the begin fails, the exception comes before the count is raised
    // and the level stays 0.
    if (m_transLevel == 0) {
        if (!Online())
            RaiseLost();
        if (!m_main->BeginTransaction()) {
            const TTaskFailure kind = m_main->LastFailure();
            QString code, text;
            m_main->GetLastError(code, text);
            if (kind == TTaskFailure::NotReady && !Online())
                RaiseLost();
            util::LogSqlError(QStringLiteral("BeginTrans"), code + QLatin1Char(':') + text, QStringLiteral("BEGIN"));
            if (CommunicationFailure(kind))
                m_connectionProblem =
                    QStringLiteral("中间件服务器没有回答（") + text + QStringLiteral("），本次操作没有完成。");
            throw EDatabaseError(QStringLiteral("开始事务失败：") + text, QStringLiteral("BEGIN"),
                                 code + QLatin1Char(':') + text);
        }
        // A new transaction must not inherit the failure of an earlier one, or its commit would
        // roll back.
        m_transFailed = false;
        NoteTransactionThread();
        Succeeded();
    }
    return ++m_transLevel;
}

bool TInstMiddlewareOp::DoCommitTrans()
{
    if (m_transLevel <= 0)
        return false;
    // An inner commit sends nothing and only reports whether all has gone well so far. After two
    // begins and a failure it returns false and leaves level 1; the outer commit then rolls back
    // and throws.
    if (m_transLevel > 1) {
        --m_transLevel;
        return !m_transFailed;
    }
    // Lowered before anything can throw, so no way out of the outermost commit leaves the count
    // standing.
    m_transLevel = 0;
    const auto rollBack = [this] {
        // A rollback that fails still has to end the transaction on this side, or m_main would go
        // on as if it were inside one.
        if (m_main->InTransaction() && !m_main->RollbackTransaction())
            m_main->AbandonTransaction();
    };
    if (m_transFailed) {
        rollBack();
        m_transFailed = false;
        if (!m_connectionProblem.isEmpty())
            throw EDatabaseError(QStringLiteral("保存数据失败！") + m_connectionProblem);
        throw EDatabaseError(QStringLiteral("保存数据失败！有语句执行失败，本次修改已全部撤销。"));
    }
    bool ok = false;
    try {
        ok = m_main->CommitTransaction();
    } catch (const EAccessorError &) {
        ok = false;
    }
    if (ok) {
        Succeeded();
        return true;
    }
    // The error is taken before rollBack, whose own call to the node could replace it.
    const TTaskFailure kind = m_main->LastFailure();
    QString code, text;
    m_main->GetLastError(code, text);
    util::LogSqlError(QStringLiteral("CommitTrans"), code + QLatin1Char(':') + text, QStringLiteral("COMMIT"));
    if (MaintenanceMarkerExists())
        HintBox(QStringLiteral("CommitTrans提示：") + code + QLatin1Char(':') + text + QLatin1Char(',') + text);
    rollBack();
    if (kind == TTaskFailure::NotReady && !Online()) {
        m_connectionProblem = kLostText;
        throw EDatabaseError(QStringLiteral("保存数据失败！") + kLostText);
    }
    // No usable answer to the commit means that the changes may have been saved. This is neither
    // success nor a plain failure, so the message asks the user to check before saving again.
    if (CommunicationFailure(kind)) {
        m_connectionProblem = kCommitUnknownText;
        throw EDatabaseError(kCommitUnknownText + QStringLiteral("（") + text + QStringLiteral("）"),
                             QStringLiteral("COMMIT"), code + QLatin1Char(':') + text);
    }
    throw EDatabaseError(QStringLiteral("保存数据失败！提交事务时出错：") + text, QStringLiteral("COMMIT"),
                         code + QLatin1Char(':') + text);
}

void TInstMiddlewareOp::DoRollbackTrans()
{
    // The node knows one transaction only, so an inner rollback cannot undo just its own part. It
    // marks the whole as failed, and the outermost commit then rolls everything back.
    if (m_transLevel > 1) {
        --m_transLevel;
        m_transFailed = true;
    } else if (m_transLevel == 1) {
        m_transLevel = 0;
        m_transFailed = false;
        if (m_main->InTransaction() && !m_main->RollbackTransaction())
            m_main->AbandonTransaction();
    }
    // Shown on each call, at inner levels too; a known connection problem is added as the reason.
    HintBox(m_connectionProblem.isEmpty() ? QStringLiteral("保存数据失败！")
                                          : QStringLiteral("保存数据失败！") + m_connectionProblem);
}

// The same work on the same node: this operation keeps no second target.
bool TInstMiddlewareOp::DoMirrorExecSQL(const QString &sql, bool isBatch)
{
    return DoExecSQL(sql, {}, isBatch, nullptr);
}
std::unique_ptr<TDataSet> TInstMiddlewareOp::DoMirrorOpenQuery(const QString &sql)
{
    return DoOpenQuery(sql, {}, {});
}
bool TInstMiddlewareOp::DoMirrorWriteData(const QString &tableName, TDataSet &dataSet)
{
    return DoWriteData(tableName, dataSet);
}
bool TInstMiddlewareOp::DoMirrorUpdateRecord(const QString &tableName, const QString &where, TDataSet &dataSet)
{
    return DoUpdateRecord(tableName, where, dataSet);
}
bool TInstMiddlewareOp::DoMirrorAppendRecord(const QString &tableName, TDataSet &dataSet)
{
    return DoAppendRecord(tableName, dataSet);
}
// Shares m_transLevel with DoBeginTrans: begun inside an open transaction it only raises the
// level, for instance from 1 to 2, and needs its own commit or rollback.
int TInstMiddlewareOp::DoMirrorBeginTrans()
{
    return DoBeginTrans();
}
bool TInstMiddlewareOp::DoMirrorCommitTrans()
{
    return DoCommitTrans();
}
void TInstMiddlewareOp::DoMirrorRollbackTrans()
{
    DoRollbackTrans();
}

// ---- schema and sessions -------------------------------------------------------------------------------------

namespace {
// Takes the first column of each row in upper case, so callers must compare with upper-case names.
// No dataset gives an empty list.
QStringList UpperNames(std::unique_ptr<TDataSet> ds)
{
    QStringList names;
    if (!ds)
        return names;
    for (ds->First(); !ds->Eof(); ds->Next())
        names << ds->Value(0).toString().toUpper();
    return names;
}
} // namespace

// Any row in the answer counts as existing; a null dataset therefore also reads as no such table.
bool TInstMiddlewareOp::TableExists(const QString &table)
{
    return !UpperNames(OpenQuery(Dialect().TableExistsSql(), {table})).isEmpty();
}

QStringList TInstMiddlewareOp::TableColumns(const QString &table)
{
    return UpperNames(OpenQuery(Dialect().ColumnNamesSql(), {table}));
}

QStringList TInstMiddlewareOp::TableIndexes(const QString &table)
{
    return UpperNames(OpenQuery(Dialect().IndexNamesSql(), {table}));
}

// The mark has the form "node:R|17", root node id and connection id, and SessionOwnerAlive takes
// it apart again; a change of the form has to be made in both.
QString TInstMiddlewareOp::SessionOwner() const
{
    if (!m_connection)
        return {};
    return QStringLiteral("node:%1|%2").arg(m_rootNodeId).arg(m_connection->ConnectionId());
}

// Answers false only when the node's user list shows that the session is gone; each doubt counts
// as alive. For "node:R|17" the text after the first 5 characters is split into "R" and "17", and
// 17 is then looked up in the list.
bool TInstMiddlewareOp::SessionOwnerAlive(const QString &owner)
{
    if (owner.isEmpty() || owner == SessionOwner() || !owner.startsWith(QLatin1String("node:")))
        return true;
    const QStringList parts = owner.mid(5).split(QLatin1Char('|'));
    if (parts.size() != 2 || parts[0].compare(m_rootNodeId, Qt::CaseInsensitive) != 0 || !m_userManage)
        return true; // another node's session: alive as far as this one can tell
    TDataSet users;
    if (!m_userManage->FetchUserList(users) || users.FindField(QStringLiteral("ConnectionId")) < 0)
        return true; // a list that does not tell connections apart gives nothing away
    const qint64 id = parts[1].toLongLong();
    // If the list has an Online column, the row must also be marked online; without that column,
    // being listed is enough.
    const bool online = users.FindField(QStringLiteral("Online")) >= 0;
    for (users.First(); !users.Eof(); users.Next())
        if (users.Value(QStringLiteral("ConnectionId")).toLongLong() == id &&
            (!online || users.Value(QStringLiteral("Online")).toBool()))
            return true;
    return false;
}

// The argument is not used: the connection gets the account that DoConnect read from the node
// settings.
bool TInstMiddlewareOp::SetNetUser(const db::TNetUser &)
{
    if (!m_connection)
        return false;
    m_connection->SetUserId(m_nodeInfo.UserId);
    m_connection->SetUserPassword(m_nodeInfo.UserPassword);
    return true;
}

// ---- modules of the node -------------------------------------------------------------------------------------

bool TInstMiddlewareOp::CallRemoteModule(const QString &moduleName, TParcel *inParcel, QString &errorText,
                                         TParcel *outParcel)
{
    // Emptied first, so false with an empty text means that the call was turned down before it
    // reached a module.
    errorText.clear();
    if (moduleName.trimmed().isEmpty() || !inParcel || !outParcel || !Ready())
        return false;
    if (moduleName == QLatin1String("StockReCalc"))
        return RunStockRecalc(moduleName, *inParcel, *outParcel, errorText);
    // The caller's own parcel is extended, so it holds DbName after the call.
    inParcel->PutString("DbName", m_plugin->TargetDatabaseId());
    if (m_plugin->CallPlugin(moduleName, QString(), *inParcel, *outParcel)) {
        Succeeded();
        return true;
    }
    QString code, text;
    m_plugin->GetLastError(code, text);
    errorText = QStringLiteral("远调用") + moduleName + QStringLiteral("模块失败！Error=") + code + text;
    return false;
}

// Runs a module that works on after its call returns: load it, start it with FunId 0, ask for its
// state with FunId 1 until it reports OK, then unload it. The same two parcels serve every call.
bool TInstMiddlewareOp::RunStockRecalc(const QString &moduleName, TParcel &in, TParcel &out, QString &errorText)
{
    if (!m_plugin->LoadPlugin(moduleName, QString()))
        return false;
    in.PutInteger("FunId", 0);
    in.PutString("DbName", m_plugin->TargetDatabaseId());
    const auto failed = [&] {
        QString code, text;
        m_plugin->GetLastError(code, text);
        errorText = QStringLiteral("远调用") + moduleName + QStringLiteral("模块失败！Error=") + code + text;
    };
    const bool started = m_plugin->CallPlugin(moduleName, QString(), in, out);
    if (!started)
        failed();
    bool result = false;
    // Entered only after a successful start and limited by modulePollLimit: with a limit of 3 the
    // state is asked at looks 0, 1 and 2, and look 3 gives up with result still false.
    for (int look = 0; started; ++look) {
        if (look >= m_timings.modulePollLimit) {
            errorText = moduleName + QStringLiteral("模块长时间没有完成，已停止等待。");
            break;
        }
        WaitWithMessages(m_timings.modulePollMs);
        in.PutInteger("FunId", 1);
        if (!m_plugin->CallPlugin(moduleName, QString(), in, out)) {
            failed(); // the module's state is unknown: no success
            break;
        }
        if (OnModuleState)
            OnModuleState(out.GetString("StateName"));
        // OK only means that the module has finished; whether it succeeded is decided by the error
        // text being empty.
        if (out.GetBoolean("OK")) {
            const QString error = NodeText(out.GetString("Error"));
            result = error.isEmpty();
            if (!result)
                errorText = error; // finished with an error: a failure, not a success
            break;
        }
    }
    // The state handler serves one run; left in place, it would also receive the states of the
    // next.
    OnModuleState = nullptr;
    // Reached after success, error and time-out alike, so a loaded module is always asked to
    // unload. A failed unload is shown but does not change the result.
    if (!m_plugin->UnloadPlugin(moduleName, QString()))
        HintBox(moduleName + QStringLiteral("卸载失败!"));
    return result;
}

} // namespace senvara::middleware
