#pragma once
// The cloud's node for tests: the test peer with its node on a database of its own (the cloud's shared material
// library and supplier catalogue), an account and a transfer key of the cloud's (not the site's), and the
// installation's cloud settings written for it ("$APPDIR\Conf\NodeInfo.ini" [Cloud]).
//
// The cloud service stands in front of the node's database tasks: a task that names another database than the
// cloud's is refused (and counted), as a node that serves several databases refuses a name it does not serve.
//
// Rows are set up directly on the cloud's database (seed(): a connection of its own, through the record layer).
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoTable.h"
#include "support/MiddlewarePeer.h"
#include "support/PeerNode.h"
#include "support/TestEnv.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>

namespace testpeer {

class CloudPeer {
public:
    // The cloud's database on that backend (SQLite file or PostgreSQL database).
    explicit CloudPeer(testenv::Backend backend = testenv::Backend::SQLite);
    ~CloudPeer();
    CloudPeer(const CloudPeer &) = delete;
    CloudPeer &operator=(const CloudPeer &) = delete;

    // The database made, the peer listening, the settings written; false with error() when not.
    bool start();
    QString error() const { return m_error; }
    testenv::TestDatabase &database() { return m_db; }
    MiddlewarePeer &peer() { return *m_peer; }
    PeerNode &node() { return *m_node; }
    // A connection of its own to the cloud's database (setting up and reading back rows).
    senvara::db::TInstAdoOp &seed() { return m_seed; }

    // The cloud's settings of this installation (the password in plain text: the program enciphers it).
    void writeSettings() const;
    // What the settings say.
    static QString dataSource();
    static QByteArray transferKey();
    static QString account();
    static QString password();
    static QString rootNodeId();

    // ---- rows of the cloud ----
    QString addMaterialCategory(const QString &number, const QString &name,
                                const QString &parentId = QStringLiteral("-1"));
    QString addMaterial(const QString &categoryId, const QString &resNo, const QString &name, const QString &spec,
                        const QString &unit, double price = 0);
    QString addSupplierCategory(const QString &number, const QString &name,
                                const QString &parentId = QStringLiteral("-1"));
    QString addSupplier(const QString &categoryId, const QString &name, const QString &contact, const QString &tel);
    // A stock-in document of the cloud's database naming the supplier.
    void addStockInNaming(const QString &supplierId);
    QVariant value(const QString &sql, const QVariantList &params = {});
    // Rows set up in one transaction (many rows at once).
    void inTransaction(const std::function<void()> &work);

    // ---- what reached the node ----
    // Tasks refused because they named another database.
    int foreignDatabaseTasks() const { return m_foreign; }
    // Connections on any of the node's channels so far.
    int contacts() const;

private:
    testenv::TestDatabase m_db;
    std::unique_ptr<MiddlewarePeer> m_peer;
    std::unique_ptr<PeerNode> m_node;
    senvara::db::TInstAdoOp m_seed;
    std::unique_ptr<senvara::db::TIoDataTable> m_tables[4]; // the tables rows are set up through
    std::atomic<int> m_foreign{0};
    QString m_error;
    int m_seq = 0;
};

} // namespace testpeer
