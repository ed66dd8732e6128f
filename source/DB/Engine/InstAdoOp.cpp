#include "DB/Engine/InstAdoOp.h"

#include "DB/Engine/ChangeCounts.h"
#include "platform/core/IniFile.h"
#include "platform/core/MessageBoxes.h"
#include "platform/data/SqliteStatement.h"
#include "util/ConnectionText.h"
#include "util/DesHex.h"
#include "util/PathUtils.h"
#include "util/SqlErrorLog.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTimeZone>
#include <cerrno>
#include <cmath>
#include <csignal>

using namespace senvara::platform;
using namespace senvara::util;

namespace senvara::db {

QVariant BindValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return TSqlDialect::DateTimeParam(v.toDateTime());
    case QMetaType::QDate: return TSqlDialect::DateParam(v.toDate());
    case QMetaType::Bool: return v.isNull() ? QVariant(QMetaType::fromType<int>()) : QVariant(v.toBool() ? 1 : 0);
    default: return v;
    }
}

namespace {

constexpr int kStatementCacheSize = 64;

const QString kSection = QStringLiteral("NodeInfo");
const QString kKey = QStringLiteral("ConnectionStr");

bool IsSchemaStatement(const QString &sql)
{
    // most statements are reads and writes of rows: their first letter tells
    qsizetype i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    if (i < sql.size()) {
        const char16_t first = sql.at(i).toUpper().unicode();
        if (first != u'C' && first != u'A' && first != u'D')
            return false;
    }
    const QString t = sql.trimmed().left(8).toUpper();
    return t.startsWith(QLatin1String("CREATE")) || t.startsWith(QLatin1String("ALTER")) ||
           t.startsWith(QLatin1String("DROP"));
}

// Splits "a=b;c=d" honouring double-quoted values.
bool SplitPairs(const QString &text, QList<QPair<QString, QString>> &out)
{
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && (text[i] == QLatin1Char(';') || text[i].isSpace()))
            ++i;
        if (i >= n)
            break;
        const int eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            return false;
        const QString key = text.mid(i, eq - i).trimmed();
        if (key.isEmpty() || key.contains(QLatin1Char(';')))
            return false;
        i = eq + 1;
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                return false;
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
        } else {
            const int semi = text.indexOf(QLatin1Char(';'), i);
            const int end = semi < 0 ? n : semi;
            value = text.mid(i, end - i).trimmed();
            i = end;
        }
        out.append({key, value});
    }
    return true;
}

QAtomicInt g_connectionCounter;

// What the user reads when the server could not be reached.
const QString kBrokenText =
    QStringLiteral("数据库连接已中断（数据库服务器重启或网络断开），无法连接数据库，本次操作没有完成。");
const QString kUnreachableText =
    QStringLiteral("无法连接数据库服务器（服务器没有运行或网络不通），本次操作没有完成。数据库恢复后请再试一次。");
// The sessions of this program's operations, by key (pending reservations of a database file name them).
QSet<quint32> &LiveSessionKeys()
{
    static QSet<quint32> keys;
    return keys;
}
QMutex g_sessionKeysMutex;

// The class of the server locks that show sessions alive (the object is the session's key).
constexpr int kSessionLockClass = 0x53564E52;

bool ProcessAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// Runs a statement of the operation. Outside a transaction, a statement that found the connection broken (broken()
// after it failed) runs once more after reconnect(); inside one it fails: the rest of the transaction cannot run on
// a new connection, and half a save is never replayed.
template <class Run>
auto OnLiveConnection(bool inTransaction, const std::function<bool()> &broken, const std::function<void()> &reconnect,
                      Run run) -> decltype(run())
{
    if (inTransaction)
        return run();
    try {
        return run();
    } catch (const EDatabaseError &) {
        if (!broken())
            throw;
    }
    reconnect();
    return run();
}

// The names (upper-cased) a schema statement of the dialect gives for the table.
QStringList SchemaNames(TIntfDbOp &db, const QString &sql, const QString &table)
{
    QStringList names;
    if (std::unique_ptr<TDataSet> ds = db.OpenQuery(sql, {table}))
        for (ds->First(); !ds->Eof(); ds->Next())
            names << ds->Value(0).toString().toUpper();
    return names;
}

const QString kCommitBrokenText =
    QStringLiteral("提交时数据库连接中断，无法确认本次修改是否已保存。请在数据库恢复后刷新，核对后再保存。");

// The server answered that the database of the settings does not exist (in English or in Chinese).
bool IsMissingDatabase(const QString &serverText, const QString &database)
{
    const QString quoted = QLatin1Char('"') + database + QLatin1Char('"');
    return serverText.contains(quoted) &&
           (serverText.contains(QLatin1String("does not exist")) || serverText.contains(QStringLiteral("不存在")));
}

// What a site does when its server has no database of that name yet (README: "在数据库服务器上建库"): the
// README's command for this server, owned by the login of the settings.
QString MissingDatabaseText(const TConnectionParams &p)
{
    const QString owner = p.userName.isEmpty() ? QString() : QStringLiteral("-O ") + p.userName + QLatin1Char(' ');
    return QStringLiteral("数据库服务器 %1:%2 上还没有数据库“%3”。请数据库管理员先在服务器上建库，例如："
                          "createdb -h %1 -p %2 -U postgres %4-E UTF8 -T template0 --locale=C.UTF-8 %3"
                          "（步骤见 README 的“在数据库服务器上建库”），或在连接设置中填写已有的数据库名称。"
                          "服务器的回答：")
        .arg(p.host)
        .arg(p.port)
        .arg(p.database, owner);
}

} // namespace

QString MissingDataFileText(const QString &connectionString)
{
    const auto params = ParseConnectionString(connectionString);
    if (!params || params->provider != TConnectionParams::Provider::SQLite || !params->isValid())
        return {};
    const QString file = params->sqliteFile();
    if (QFileInfo::exists(file))
        return {};
    return QStringLiteral("数据库文件不存在：%1。请在连接设置中选择已有的数据文件，或先把备份恢复到这个位置。")
        .arg(QDir::toNativeSeparators(file));
}

// ---------------------------------------------------------------------------------------------------------------

QString NodeInfoFile()
{
    return ExpandPath(QStringLiteral("$APPDIR\\Conf\\NodeInfo.ini"));
}

TIniFile NodeInfoIni()
{
    return TIniFile(NodeInfoFile(), TIniAccess::OwnerOnly);
}

QString ConfiguredTransferKey()
{
    const QString env = qEnvironmentVariable("SENVARA_TRANSFER_KEY");
    if (!env.isEmpty())
        return env;
    const QString stored =
        TIniFile(NodeInfoFile()).ReadString(QStringLiteral("Security"), QStringLiteral("TransferKey"));
    return stored.trimmed().isEmpty() ? QString() : stored; // "TransferKey=" left blank: none
}

QString TransferKey()
{
    const QString configured = ConfiguredTransferKey();
    return configured.isEmpty() ? QString::fromLatin1(kDefaultTransferKey) : configured;
}

QString DefaultConnectionString()
{
    return QStringLiteral("Provider=SQLite;Data Source=$APPDIR\\Data\\ResourceDB.db");
}

bool TConnectionParams::isValid() const
{
    switch (provider) {
    case Provider::SQLite: return !dataSource.trimmed().isEmpty();
    case Provider::PostgreSQL: return !host.trimmed().isEmpty() && !database.trimmed().isEmpty();
    default: return false;
    }
}

QString TConnectionParams::sqliteFile() const
{
    const QString f = dataSource.trimmed();
    if (f.startsWith(QLatin1Char('$')) || f.startsWith(QLatin1String(".\\")) || f.startsWith(QLatin1String("./")))
        return ExpandPath(f);
    if (QFileInfo(f).isRelative())
        return ExpandPath(QStringLiteral("$APPDIR\\") + f);
    return QDir::cleanPath(f);
}

std::optional<TConnectionParams> ParseConnectionString(const QString &text, QString *error)
{
    auto fail = [&](const QString &msg) -> std::optional<TConnectionParams> {
        if (error)
            *error = msg;
        return std::nullopt;
    };
    QList<QPair<QString, QString>> pairs;
    if (!SplitPairs(text, pairs) || pairs.isEmpty())
        return fail(QStringLiteral("数据库连接字符串格式不正确。"));
    TConnectionParams p;
    for (const auto &kv : pairs) {
        const QString key = kv.first.toLower();
        const QString &value = kv.second;
        if (key == QLatin1String("provider")) {
            const QString v = value.toLower();
            if (v == QLatin1String("sqlite") || v == QLatin1String("qsqlite"))
                p.provider = TConnectionParams::Provider::SQLite;
            else if (v == QLatin1String("postgresql") || v == QLatin1String("postgres") ||
                     v == QLatin1String("qpsql") || v == QLatin1String("pgsql"))
                p.provider = TConnectionParams::Provider::PostgreSQL;
            else
                return fail(QStringLiteral("不支持的数据库类型：") + value);
        } else if (key == QLatin1String("data source")) {
            p.dataSource = value;
        } else if (key == QLatin1String("initial catalog")) {
            p.database = value;
        } else if (key == QLatin1String("user id")) {
            p.userName = value;
        } else if (key == QLatin1String("password")) {
            p.password = value;
        } else {
            p.otherKeys << kv.first + QLatin1Char('=') + value;
        }
    }
    if (p.provider == TConnectionParams::Provider::Unknown)
        return fail(QStringLiteral("数据库连接字符串没有指定数据库类型（Provider）。"));
    if (p.provider == TConnectionParams::Provider::PostgreSQL) {
        QString ds = p.dataSource.trimmed();
        const int colon = ds.lastIndexOf(QLatin1Char(':'));
        if (colon > 0 && !ds.contains(QLatin1Char(']'), Qt::CaseSensitive)) {
            bool ok = false;
            const int port = ds.mid(colon + 1).toInt(&ok);
            if (!ok || port <= 0 || port > 65535)
                return fail(QStringLiteral("数据库服务器端口不正确：") + ds.mid(colon + 1));
            p.port = port;
            ds = ds.left(colon);
        }
        p.host = ds;
    }
    return p;
}

QString BuildConnectionString(const TConnectionParams &p)
{
    if (p.provider == TConnectionParams::Provider::PostgreSQL)
        return PostgreSqlConnectionText(p.host, p.port, p.database, p.userName, p.password);
    return QStringLiteral("Provider=SQLite;Data Source=") + QuoteConnectionValue(p.dataSource);
}

// ---------------------------------------------------------------------------------------------------------------

// Every statement runs through DoExecSQL, DoOpenQuery or DoBeginTrans, and each goes through Usable() first: a
// connection the server's driver closed by itself counts as broken there, and a broken connection is opened again
// (or the operation says the server cannot be reached, and the SQL error log has it). A statement outside a
// transaction that finds the connection broken runs once more on a new connection (OnLiveConnection); inside a
// transaction it fails, and the transaction with it.
TInstAdoOp::TInstAdoOp(QObject *owner) : TIntfDbOp(owner)
{
    m_connectionName = QStringLiteral("senvara_db_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    QMutexLocker lock(&g_sessionKeysMutex);
    do
        m_sessionKey = QRandomGenerator::system()->bounded(1u, 0x7fffffffu);
    while (LiveSessionKeys().contains(m_sessionKey));
    LiveSessionKeys().insert(m_sessionKey);
}

TInstAdoOp::~TInstAdoOp()
{
    CloseConnection();
    QMutexLocker lock(&g_sessionKeysMutex);
    LiveSessionKeys().remove(m_sessionKey);
}

QString TInstAdoOp::SessionOwner() const
{
    if (m_backend == TSqlBackend::PostgreSQL)
        return QStringLiteral("pg:%1").arg(m_sessionKey);
    return QStringLiteral("file:%1|%2|%3")
        .arg(QSysInfo::machineHostName())
        .arg(QCoreApplication::applicationPid())
        .arg(m_sessionKey);
}

bool TInstAdoOp::SessionOwnerAlive(const QString &owner)
{
    if (owner.isEmpty() || owner == SessionOwner())
        return true;
    if (owner.startsWith(QLatin1String("pg:"))) {
        bool ok = false;
        const uint key = owner.mid(3).toUInt(&ok);
        if (!ok || m_backend != TSqlBackend::PostgreSQL)
            return true;
        // The session holds its lock shared while it lives: an exclusive try succeeds only once it has ended
        // (taken for this statement's moment, or this transaction's).
        return !QueryValue(QStringLiteral("SELECT pg_try_advisory_xact_lock(?, ?)"), {kSessionLockClass, int(key)})
                    .toBool();
    }
    if (owner.startsWith(QLatin1String("file:"))) {
        const QStringList parts = owner.mid(5).split(QLatin1Char('|'));
        if (parts.size() != 3 || parts[0] != QSysInfo::machineHostName())
            return true; // another machine's program: alive as far as this one can tell
        const qint64 pid = parts[1].toLongLong();
        if (pid != QCoreApplication::applicationPid())
            return ProcessAlive(pid);
        QMutexLocker lock(&g_sessionKeysMutex);
        return LiveSessionKeys().contains(parts[2].toUInt());
    }
    return true;
}

void TInstAdoOp::HoldSessionLock()
{
    QSqlQuery q(Database());
    q.prepare(QStringLiteral("SELECT pg_advisory_lock_shared(?, ?)"));
    q.addBindValue(kSessionLockClass);
    q.addBindValue(int(m_sessionKey));
    q.exec();
}

void TInstAdoOp::RemoveConnection()
{
    // the prepared statements go before the connection they were prepared on
    m_statementIndex.clear();
    m_statements.clear();
    m_retired.clear();
    if (QSqlDatabase::contains(m_connectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void TInstAdoOp::CloseConnection()
{
    RemoveConnection();
    m_transLevel = 0;
    m_transFailed = false;
    m_broken = false;
}

bool TInstAdoOp::QtOpen() const
{
    if (!QSqlDatabase::contains(m_connectionName))
        return false;
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool TInstAdoOp::SessionAnswers()
{
    if (m_backend != TSqlBackend::PostgreSQL)
        return true;
    if (!QtOpen())
        return false;
    QSqlQuery probe(Database());
    if (probe.exec(QStringLiteral("SELECT 1")))
        return true;
    // A statement failed inside a transaction: the session answers that the transaction is aborted.
    return probe.lastError().nativeErrorCode() == QLatin1String("25P02");
}

void TInstAdoOp::DropBrokenConnection()
{
    RemoveConnection();
    m_broken = true;
    if (m_transLevel > 0)
        m_transFailed = true; // the transaction is gone with its session
    m_connectionProblem = kBrokenText;
    SessionLost();
}

void TInstAdoOp::EnsureLive()
{
    if (!m_broken)
        return;
    if (m_transLevel > 0)
        throw EDatabaseError(m_connectionProblem.isEmpty() ? kBrokenText : m_connectionProblem);
    QString err;
    if (m_openedWith.isEmpty() || !OpenWith(m_openedWith, &err)) {
        m_broken = true;
        m_connectionProblem = kUnreachableText;
        LogSqlError(QStringLiteral("Connect"), kUnreachableText + err, QString());
        throw EDatabaseError(kUnreachableText + QStringLiteral("（") + err + QStringLiteral("）"), QString(), err);
    }
    m_connectionProblem.clear();
}

bool TInstAdoOp::Usable()
{
    // The server's driver closes its connection by itself once a statement found the session ended (whoever ran
    // it: a raw read of the table layer on the Qt connection): the connection is then broken as after a statement
    // of ours, and the operation connects again. A connection this operation closed is gone from Qt's list.
    if (!m_broken && !m_openedWith.isEmpty() && QSqlDatabase::contains(m_connectionName) && !QtOpen()) {
        const QString driverText = Database().lastError().text();
        LogSqlError(QStringLiteral("Connection"), driverText.trimmed().isEmpty() ? kBrokenText : driverText, QString());
        DropBrokenConnection();
    }
    EnsureLive();
    return QtOpen();
}

void TInstAdoOp::ClearStatementCache()
{
    m_statementIndex.clear();
    if (m_transLevel > 0 || m_transFailed) {
        for (auto &entry : m_statements)
            m_retired.push_back(std::move(entry.query));
    } else {
        m_retired.clear();
    }
    m_statements.clear();
}

QSqlDatabase TInstAdoOp::Database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

const TSqlDialect &TInstAdoOp::Dialect() const
{
    return TSqlDialect::For(m_backend);
}

// The schema look-ups run as every statement does: a broken connection is noticed (and connected again), a failure
// logged and raised.
bool TInstAdoOp::TableExists(const QString &table)
{
    return !SchemaNames(*this, Dialect().TableExistsSql(), table).isEmpty();
}

QStringList TInstAdoOp::TableColumns(const QString &table)
{
    return SchemaNames(*this, Dialect().ColumnNamesSql(), table);
}

QStringList TInstAdoOp::TableIndexes(const QString &table)
{
    return SchemaNames(*this, Dialect().IndexNamesSql(), table);
}

void TInstAdoOp::LoadConnectionString(QString &s)
{
    s.clear();
    const QString file = NodeInfoFile();
    if (!QFileInfo::exists(file))
        return;
    TIniFile ini = NodeInfoIni();
    const QString stored = ini.ReadString(kSection, kKey);
    if (stored.contains(QLatin1String("Provider="), Qt::CaseInsensitive)) {
        // A plain string written by hand: keep it, store it enciphered.
        m_connStr = stored;
        ini.WriteString(kSection, kKey, DesEncryptToHex(stored, TransferKey()));
    } else if (stored.isEmpty()) {
        m_connStr.clear();
    } else {
        m_connStr = DesDecryptFromHex(stored.trimmed(), TransferKey());
    }
    s = m_connStr;
}

QString TInstAdoOp::LoadConnectionString()
{
    QString s;
    LoadConnectionString(s);
    return s;
}

void TInstAdoOp::SaveConnectionString(const QString &s)
{
    if (s == m_connStr && QFileInfo::exists(NodeInfoFile()))
        return;
    m_connStr = s;
    NodeInfoIni().WriteString(kSection, kKey, DesEncryptToHex(s, TransferKey()));
}

bool TInstAdoOp::OpenWith(const QString &connectionString, QString *error)
{
    CloseConnection();
    QString parseError;
    const auto params = ParseConnectionString(connectionString, &parseError);
    if (!params || !params->isValid()) {
        if (error)
            *error = params ? QStringLiteral("数据库连接字符串不完整。") : parseError;
        return false;
    }
    bool ok = false;
    QString err;
    {
        QSqlDatabase db;
        if (params->provider == TConnectionParams::Provider::SQLite) {
            m_backend = TSqlBackend::SQLite;
            const QString file = params->sqliteFile();
            QDir().mkpath(QFileInfo(file).absolutePath());
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            db.setDatabaseName(file);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        } else {
            m_backend = TSqlBackend::PostgreSQL;
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
            db.setHostName(params->host);
            db.setPort(params->port);
            db.setDatabaseName(params->database);
            db.setUserName(params->userName);
            db.setPassword(params->password);
            // A server that went away silently is noticed within about a minute, not after the system's hours.
            db.setConnectOptions(
                QStringLiteral("connect_timeout=15;keepalives=1;keepalives_idle=30;keepalives_interval=10;"
                               "keepalives_count=3"));
        }
        ok = db.open();
        if (!ok) {
            err = db.lastError().text();
            // The server's own words (often English) follow a sentence the clerk can read.
            if (m_backend == TSqlBackend::PostgreSQL)
                err = (IsMissingDatabase(err, params->database)
                           ? MissingDatabaseText(*params)
                           : QStringLiteral("无法连接数据库服务器 %1:%2 上的数据库“%3”：")
                                 .arg(params->host)
                                 .arg(params->port)
                                 .arg(params->database)) +
                      err;
        } else {
            QSqlQuery q(db);
            if (m_backend == TSqlBackend::SQLite) {
                // A file that is not a database opens lazily: read its catalogue to find out now.
                ok = q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
                if (!ok)
                    err = q.lastError().text();
            } else {
                // Timestamps of the server in the client's zone (LOCALTIMESTAMP, CURRENT_DATE).
                const QByteArray zone = QTimeZone::systemTimeZoneId();
                if (!zone.isEmpty()) {
                    QSqlQuery tz(db);
                    tz.prepare(QStringLiteral("SELECT set_config('TimeZone', ?, false)"));
                    tz.addBindValue(QString::fromLatin1(zone));
                    tz.exec();
                }
            }
            if (!ok)
                db.close();
        }
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(m_connectionName);
        if (error)
            *error = err;
        m_lastConnectError = err;
        return false;
    }
    m_openedWith = connectionString;
    if (m_backend == TSqlBackend::PostgreSQL)
        HoldSessionLock();
    return true;
}

bool TInstAdoOp::ConnectTo(const QString &connectionString, QString *error)
{
    QString err;
    const bool ok = OpenWith(connectionString, &err);
    if (!ok) {
        m_lastConnectError = err;
        if (error)
            *error = err;
    }
    return ok;
}

bool TInstAdoOp::DoConnect()
{
    // The stored connection; a first start (nothing stored) builds one in the dialog from the default.
    QString stored;
    QString failure;
    try {
        LoadConnectionString(stored);
    } catch (const std::exception &e) {
        failure = QStringLiteral("保存的数据库连接字符串无法识别（") + QString::fromUtf8(e.what()) +
                  QStringLiteral("），请重新设置数据库连接。");
        ErrorBox(failure);
        stored.clear();
        m_connStr.clear();
    }
    const bool haveStored = !stored.trimmed().isEmpty();
    QString s = stored;
    if (!haveStored && failure.isEmpty())
        s = EditConnectionString(DefaultConnectionString());
    // A stored value that cannot be read is set anew in the dialog (it has no connection to keep).
    bool tryFirst = haveStored || failure.isEmpty();
    bool edited = false;
    for (int attempt = 0;; ++attempt) {
        QString err;
        // The stored data file (or the same one confirmed again) is opened only where it is; a file the user
        // named anew in the dialog, as at the first start, is a new database.
        const QString missing = haveStored && (!edited || s == stored) ? MissingDataFileText(s) : QString();
        if (tryFirst && !missing.isEmpty())
            err = missing;
        else if (tryFirst && OpenWith(s, &err))
            break;
        if (tryFirst) {
            m_lastConnectError = err;
            failure = QStringLiteral("连接数据库失败：") + err;
        }
        // The dialog once more, with the settings that failed and what failed; a cancel keeps the stored
        // connection (and connecting fails), it never falls back to another database.
        const QString shown = s.trimmed().isEmpty() ? DefaultConnectionString() : s;
        if (attempt > 0 || !EditConnectionAfterFailure(shown, failure, s))
            return false;
        edited = true;
        tryFirst = true;
    }
    // Another connection than the stored one is kept for later starts only when the user says so.
    if (haveStored && edited && s != stored &&
        AskBox(QStringLiteral("数据库连接设置已更改，是否保存为今后使用的数据库连接？")) != mrYes) {
        m_connStr = s; // this run's connection; the stored one stays for the next start
        return true;
    }
    SaveConnectionString(s);
    return true;
}

bool TInstAdoOp::DoIsConnected() const
{
    // A broken connection counts: the next operation connects again or says that it cannot.
    return m_broken || QtOpen();
}

bool TInstAdoOp::DoDisconnect()
{
    if (!DoIsConnected())
        return false;
    CloseConnection();
    return true;
}

TInstAdoOp::TPrepared &TInstAdoOp::Prepared(const QString &sql, const QString &operation)
{
    auto it = m_statementIndex.find(sql);
    if (it != m_statementIndex.end()) {
        auto listIt = it.value();
        if (listIt != m_statements.begin())
            m_statements.splice(m_statements.begin(), m_statements, listIt);
        return m_statements.front();
    }
    auto q = std::make_unique<QSqlQuery>(Database());
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        Fail(operation, sql, q->lastError().text());
    m_statements.push_front(TPrepared{sql, std::move(q)});
    m_statementIndex.insert(sql, m_statements.begin());
    while (int(m_statements.size()) > kStatementCacheSize) {
        m_statementIndex.remove(m_statements.back().sql);
        m_statements.pop_back();
    }
    return m_statements.front();
}

void TInstAdoOp::Fail(const QString &operation, const QString &sql, const QString &driverText)
{
    LogSqlError(operation, driverText, sql);
    if (!SessionAnswers()) {
        DropBrokenConnection();
        throw EDatabaseError(kBrokenText + QStringLiteral("服务器的回答：") + driverText, sql, driverText);
    }
    if (m_transLevel > 0)
        m_transFailed = true;
    // A statement that failed to prepare or run is dropped from the cache (it may be stale after DDL).
    auto it = m_statementIndex.find(sql);
    if (it != m_statementIndex.end()) {
        m_retired.push_back(std::move(it.value()->query));
        m_statements.erase(it.value());
        m_statementIndex.erase(it);
        if (m_transLevel == 0)
            m_retired.clear();
    }
    throw EDatabaseError(QStringLiteral("数据库操作失败：") + driverText, sql, driverText);
}

bool TInstAdoOp::DoExecSQL(const QString &sql, const QVariantList &params, bool isBatch, int *rowsAffected)
{
    if (rowsAffected)
        *rowsAffected = -1;
    if (sql.trimmed().isEmpty() || !Usable())
        return false;
    const bool schema = isBatch || IsSchemaStatement(sql);
    int written = TPrepared::kNotLooked;
    // the statement on the connection as it stands; the rows it changed
    const auto run = [&]() -> int {
        if (schema)
            ClearStatementCache(); // prepared SELECT * plans must not outlive a change of the table
        if (schema && params.isEmpty()) {
            QString err;
            int rows = 0;
            {
                QSqlQuery q(Database());
                if (q.exec(sql))
                    rows = qMax(0, q.numRowsAffected());
                else
                    err = q.lastError().text();
            }
            if (!err.isEmpty())
                Fail(QStringLiteral("ExecSQL"), sql, err);
            return rows;
        }
        TPrepared &statement = Prepared(sql, QStringLiteral("ExecSQL"));
        QSqlQuery &q = *statement.query;
        int rows = -1;
        if (m_backend == TSqlBackend::SQLite) {
            // a write on a database file runs on the engine itself (SqliteStatement.h), values bound alike
            QVariantList bound;
            bound.reserve(params.size());
            for (const QVariant &p : params)
                bound << BindValue(p);
            QString err;
            switch (RunSqliteWrite(q, bound, rows, err)) {
            case TDirectRun::Done: break;
            case TDirectRun::Failed: Fail(QStringLiteral("ExecSQL"), sql, err);
            case TDirectRun::NotTaken: rows = -1; break;
            }
        }
        if (rows < 0) {
            for (int i = 0; i < params.size(); ++i)
                q.bindValue(i, BindValue(params.at(i)));
            if (!q.exec())
                Fail(QStringLiteral("ExecSQL"), sql, q.lastError().text());
            rows = q.numRowsAffected();
            q.finish();
        }
        // the master data a statement writes, looked for once per prepared statement
        if (rows > 0 && statement.writes == TPrepared::kNotLooked) {
            const std::optional<TMasterData> kind = MasterDataWrittenBy(sql);
            statement.writes = kind ? int(*kind) : TPrepared::kNoMasterData;
        }
        written = rows > 0 ? statement.writes : TPrepared::kNoMasterData;
        return qMax(0, rows);
    };
    const int rows = OnLiveConnection(
        InTransaction(), [this] { return m_broken; }, [this] { EnsureLive(); }, run);
    if (rowsAffected)
        *rowsAffected = rows;
    // master data written: its change counter moves, for the other clients that hold its rows
    if (rows > 0) {
        if (written == TPrepared::kNotLooked) // a schema statement, not prepared
            if (const std::optional<TMasterData> kind = MasterDataWrittenBy(sql))
                written = int(*kind);
        if (written >= 0)
            NoteMasterDataChange(*this, TMasterData(written));
    }
    return true;
}

bool TInstAdoOp::DoExecBatchSQL(const QList<TSqlStatement> &statements)
{
    if (!Usable())
        return false;
    const bool own = m_transLevel == 0;
    if (own)
        BeginTrans(); // its own transaction settles like any other (the works before its commit run)
    try {
        for (const TSqlStatement &st : statements) {
            if (st.Sql.trimmed().isEmpty())
                continue;
            DoExecSQL(st.Sql, st.Params, false, nullptr);
        }
    } catch (...) {
        if (own) {
            RollbackSilently();
            m_transLevel = 0;
            m_transFailed = false;
        }
        throw;
    }
    if (own)
        return CommitTrans();
    return true;
}

std::unique_ptr<TDataSet> TInstAdoOp::DoOpenQuery(const QString &sql, const QVariantList &params,
                                                  const TFieldTypeHints &typeHints)
{
    if (sql.trimmed().isEmpty() || !Usable())
        return nullptr;
    return OnLiveConnection(
        InTransaction(), [this] { return m_broken; }, [this] { EnsureLive(); },
        [&] { return RunQuery(sql, params, typeHints); });
}

std::unique_ptr<TDataSet> TInstAdoOp::RunQuery(const QString &sql, const QVariantList &params,
                                               const TFieldTypeHints &typeHints)
{
    QSqlQuery &q = *Prepared(sql, QStringLiteral("OpenQuery")).query;
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, BindValue(params.at(i)));
    if (!q.exec())
        Fail(QStringLiteral("OpenQuery"), sql, q.lastError().text());
    auto ds = std::make_unique<TDataSet>();
    try {
        ds->LoadFromQuery(q, typeHints);
    } catch (const std::exception &e) {
        q.finish();
        Fail(QStringLiteral("OpenQuery"), sql, QString::fromUtf8(e.what()));
    }
    q.finish();
    return ds;
}

int TInstAdoOp::DoBeginTrans()
{
    if (!Usable())
        return 0;
    if (m_transLevel == 0) {
        // Nothing ran yet: a transaction whose connection had broken starts on a new one.
        OnLiveConnection(
            false, [this] { return m_broken; }, [this] { EnsureLive(); }, [this] { return BeginOuterTransaction(); });
        m_transFailed = false;
    }
    return ++m_transLevel;
}

bool TInstAdoOp::TransactionVerb(TTransactionVerb verb, QString &err)
{
    bool ok;
    QSqlDatabase db = Database();
    if (m_backend == TSqlBackend::SQLite) {
        // BEGIN takes the write lock at once: two connections that read first and write later would otherwise
        // deadlock on the upgrade of their locks.
        static const QString texts[] = {QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("COMMIT"),
                                        QStringLiteral("ROLLBACK")};
        QSqlQuery q(db);
        ok = q.exec(texts[int(verb)]);
        if (!ok)
            err = q.lastError().text();
        return ok;
    }
    ok = verb == TTransactionVerb::Begin ? db.transaction()
                                         : (verb == TTransactionVerb::Commit ? db.commit() : db.rollback());
    if (!ok)
        err = db.lastError().text();
    return ok;
}

int TInstAdoOp::BeginOuterTransaction()
{
    QString err;
    if (!TransactionVerb(TTransactionVerb::Begin, err)) {
        LogSqlError(QStringLiteral("BeginTrans"), err, QStringLiteral("BEGIN"));
        if (!SessionAnswers()) {
            DropBrokenConnection();
            throw EDatabaseError(kBrokenText + QStringLiteral("服务器的回答：") + err, QStringLiteral("BEGIN"), err);
        }
        throw EDatabaseError(QStringLiteral("开始事务失败：") + err, QStringLiteral("BEGIN"), err);
    }
    return 1;
}

namespace {
// The key of the program's schema lock among the server's advisory locks.
constexpr qint64 kSchemaLockKey = 0x53454E5641524131LL;
} // namespace

void TInstAdoOp::DoLockSchema()
{
    // Creating tables, columns and indexes is not safe between sessions on the server (two clients creating
    // the same table at once: one fails); each client waits for the other's lock instead.
    if (m_backend == TSqlBackend::PostgreSQL && DoIsConnected())
        DoOpenQuery(QStringLiteral("SELECT pg_advisory_lock(?)"), {kSchemaLockKey}, {});
}

void TInstAdoOp::DoUnlockSchema()
{
    if (m_backend == TSqlBackend::PostgreSQL && DoIsConnected())
        DoOpenQuery(QStringLiteral("SELECT pg_advisory_unlock(?)"), {kSchemaLockKey}, {});
}

bool TInstAdoOp::RollbackSilently()
{
    if (!QtOpen()) {
        m_retired.clear();
        return false;
    }
    QString err;
    const bool ok = TransactionVerb(TTransactionVerb::Rollback, err);
    m_retired.clear();
    return ok;
}

bool TInstAdoOp::DoCommitTrans()
{
    if (m_transLevel <= 0)
        return false;
    if (m_transLevel > 1) {
        --m_transLevel;
        return !m_transFailed;
    }
    m_transLevel = 0;
    if (m_transFailed) {
        RollbackSilently();
        m_transFailed = false;
        if (m_broken)
            throw EDatabaseError(QStringLiteral("保存数据失败！") + m_connectionProblem);
        throw EDatabaseError(QStringLiteral("保存数据失败！有语句执行失败，本次修改已全部撤销。"));
    }
    QString err;
    const bool ok = TransactionVerb(TTransactionVerb::Commit, err);
    m_retired.clear();
    if (!ok) {
        LogSqlError(QStringLiteral("CommitTrans"), err, QStringLiteral("COMMIT"));
        if (!SessionAnswers()) {
            DropBrokenConnection();
            m_connectionProblem = kCommitBrokenText;
            throw EDatabaseError(kCommitBrokenText + QStringLiteral("服务器的回答：") + err, QStringLiteral("COMMIT"),
                                 err);
        }
        RollbackSilently();
        throw EDatabaseError(QStringLiteral("保存数据失败！提交事务时出错：") + err, QStringLiteral("COMMIT"), err);
    }
    return true;
}

void TInstAdoOp::DoRollbackTrans()
{
    if (m_transLevel > 1) {
        // An inner level gives up: the whole transaction can no longer commit.
        --m_transLevel;
        m_transFailed = true;
    } else if (m_transLevel == 1) {
        m_transLevel = 0;
        m_transFailed = false;
        RollbackSilently();
    }
    // A transaction that lost its connection says so: the database was unreachable.
    HintBox(m_broken ? QStringLiteral("保存数据失败！") + m_connectionProblem : QStringLiteral("保存数据失败！"));
}

bool TInstAdoOp::DoPagedQuery(const QString &sql, int page, std::unique_ptr<TDataSet> &dataSet, int &pageCount,
                              int pageSize, const QVariantList &params)
{
    dataSet.reset();
    pageCount = 0;
    if (pageSize <= 0 || page < 1 || sql.trimmed().isEmpty() || !Usable())
        return false;
    QString body = sql.trimmed();
    while (body.endsWith(QLatin1Char(';')))
        body.chop(1);
    const qint64 total =
        QueryValue(QStringLiteral("SELECT COUNT(*) FROM (") + body + QStringLiteral(") PQ"), params).toLongLong();
    pageCount = int((total + pageSize - 1) / pageSize);
    QVariantList all = params;
    all << pageSize << qint64(page - 1) * pageSize;
    dataSet = DoOpenQuery(body + QStringLiteral(" LIMIT ? OFFSET ?"), all, {});
    return dataSet != nullptr;
}

} // namespace senvara::db
