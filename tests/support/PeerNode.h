#pragma once
// What the test node server does behind its task channel: the database tasks on a real database (an SQLite
// file or a PostgreSQL database, one connection for work outside transactions and one per transaction), the
// page queries, the procedure "PagingQuery", the online users, an in-memory file store with its block tasks,
// and the plug-ins "RemoteIniFile", "remotefiles", "DataExchange" and "StockReCalc". It answers in the peer's own
// codec (gzip of its own, parcels of its own); datasets travel as the platform's dataset image.
//
// Faults on demand: a query larger than a row limit is refused with "dataset too large"; a transaction is
// refused at its start; blocks fail from a given block on; transactions without a heartbeat for a while are
// rolled back; a plug-in answers with an output it should not have.
#include "support/MiddlewarePeer.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace senvara::platform {
class TDataSet;
}

namespace testpeer {

QByteArray PeerGzip(const QByteArray &data);
std::optional<QByteArray> PeerGunzip(const QByteArray &data);

class PeerNode {
public:
    // connectionString: "Provider=SQLite;Data Source=<file>" or "Provider=PostgreSQL;Data Source=host:port;
    // Initial Catalog=<db>;User ID=<user>;Password=<pw>"; empty: no database (the database tasks refuse).
    PeerNode(MiddlewarePeer &peer, const QString &connectionString);
    ~PeerNode();
    PeerNode(const PeerNode &) = delete;
    PeerNode &operator=(const PeerNode &) = delete;

    // ---- the database ----
    // Queries of more rows are refused with "0206104" "... dataset too large ..." (0: no limit).
    void setLargeRowLimit(int rows) { m_largeRows = rows; }
    void setRefuseTransactions(bool refuse) { m_refuseTransactions = refuse; }
    // A transaction not heard from (no task, no heartbeat) this long is rolled back (0: never).
    void setTransactionIdleLimitMs(int ms) { m_idleLimitMs = ms; }
    int heartbeats() const { return m_heartbeats; }
    int openTransactions() const;
    int rolledBackIdle() const { return m_rolledBackIdle; }
    // The batch mark the data exchange last handed out with the table's rows (0: none yet).
    int exchangeMark(const QString &table) const;

    // ---- the files ----
    void putFile(const QString &path, const QByteArray &bytes);
    std::optional<QByteArray> file(const QString &path) const;
    void putFolder(const QString &path);
    bool folderExists(const QString &path) const;
    void putIni(const QString &path, const QString &text);
    // Every block at or after this index fails until cleared (-1).
    void failBlocksFrom(int index, int blockSize = 8192);
    int blocksServed() const { return m_blocksServed; }
    // The block of this index is answered only after ms milliseconds (-1: none).
    void delayBlock(int index, int ms);

    // ---- the plug-ins ----
    // Every plug-in answer carries an output parcel, also where none is expected.
    void setAlwaysAnswerOutput(bool on) { m_alwaysOutput = on; }
    // "StockReCalc": the state names its polls report, then "OK" (with error text when not empty).
    void scriptRecalc(const QStringList &states, const QString &error = {});
    QStringList loadedPlugins() const;
    // Accounts listed online besides the connections that logged in (account, name, address).
    void addListedUser(const QString &userId, const QString &ip);
    // A plug-in of a test: answers out (return false to refuse with error).
    using Plugin = std::function<bool(const PeerParcel &in, PeerParcel &out, QString &error)>;
    void addPlugin(const QString &pluginId, Plugin plugin);

private:
    struct Worker;
    struct Session;
    struct PageQuery;
    PeerParcel Refuse(const QString &code, const QString &text) const;
    PeerParcel Ok() const;
    void Install();
    Worker *SessionWorker(const PeerParcel &request, PeerParcel &refusal);
    void ExpireIdle();
    PeerParcel ExecuteSql(const PeerParcel &request);
    PeerParcel ExecuteBatch(const PeerParcel &request);
    PeerParcel ExecuteProc(const PeerParcel &request);
    PeerParcel CreateDataSet(const PeerParcel &request);
    PeerParcel WriteRows(const PeerParcel &request, int taskId);
    PeerParcel OpenPageQuery(const PeerParcel &request);
    PeerParcel FetchPage(const PeerParcel &request);
    PeerParcel Transaction(const PeerParcel &request, int taskId);
    PeerParcel UserList(const PeerParcel &request);
    PeerParcel RemoveUser(const PeerParcel &request);
    PeerParcel FileTask(const PeerParcel &request, int taskId);
    PeerParcel PluginTask(const PeerParcel &request, int taskId);
    bool RemoteFiles(const PeerParcel &in, PeerParcel &out, QString &error, bool &output);
    bool RemoteIni(const PeerParcel &in, PeerParcel &out, QString &error);
    bool DataExchange(const PeerParcel &in, PeerParcel &out, QString &error);
    bool Recalc(const PeerParcel &in, PeerParcel &out, QString &error);

    MiddlewarePeer &m_peer;
    QString m_connectionString;
    QByteArray m_key;
    std::unique_ptr<Worker> m_autocommit;
    mutable std::mutex m_lock;
    QMap<qint64, std::shared_ptr<Session>> m_sessions;
    QMap<int, std::shared_ptr<PageQuery>> m_pageQueries;
    qint64 m_nextSession = 7001;
    int m_nextQuery = 1;
    std::atomic<int> m_largeRows{0};
    std::atomic<bool> m_refuseTransactions{false};
    std::atomic<int> m_idleLimitMs{0};
    std::atomic<int> m_heartbeats{0};
    std::atomic<int> m_rolledBackIdle{0};

    QMap<QString, QByteArray> m_files;  // lower-case path -> bytes
    QMap<QString, QString> m_fileNames; // lower-case path -> path as written
    // The folders in name order (disks and listings come in a fixed order); under m_lock.
    QStringList SortedFolders() const;
    // path (ending a backslash) and the folders above it; under m_lock.
    void MakeFolders(const QString &path);
    QSet<QString> m_folders;              // lower-case, ending "\"
    QMap<QString, QString> m_folderNames; // lower-case -> as written
    QMap<QString, QString> m_inis;        // lower-case path -> text
    int m_failFrom = -1, m_failBlockSize = 8192;
    int m_delayBlock = -1, m_delayMs = 0;
    std::atomic<int> m_blocksServed{0};

    std::atomic<bool> m_alwaysOutput{false};
    QStringList m_recalcStates;
    QString m_recalcError;
    int m_recalcPolls = 0;
    QSet<QString> m_loaded;
    QList<QPair<QString, QString>> m_listedUsers;
    QMap<QString, Plugin> m_plugins;
    int m_batchMark = 100;
    QMap<QString, int> m_exchangeMarks; // upper-case table -> the last mark handed out; under m_lock
};

} // namespace testpeer
