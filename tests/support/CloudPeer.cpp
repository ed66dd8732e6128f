/*
 * Sets up the cloud side of a test and fills its database. start() connects the seed connection,
 * creates the tables, starts the peer, puts the node on it, wraps the task replies with a check of
 * the database name, and writes the settings last because they carry the peer's ports. The add
 * methods then write rows over m_seed, share the table slots in m_tables and the counter m_seq,
 * and mostly return the new ID for use in the next call. Requests from the program reach the
 * wrapped replies, which pass them on or refuse them.
 */
#include "support/CloudPeer.h"

#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/CompanyTables.h"
#include "cloud/CloudSettings.h"
#include "cloud/YunMatMan.h"
#include "cloud/YunSuppliers.h"
#include "platform/core/IniFile.h"

#include <QDir>
#include <QFileInfo>

using namespace senvara;

namespace testpeer {

namespace {

// The peer's options and writeSettings() draw on the same static functions, so both sides agree on
// key, account and node. The user's node is the root node itself.
PeerOptions CloudOptions()
{
    PeerOptions o;
    o.transferKey = CloudPeer::transferKey();
    o.rootNodeId = CloudPeer::rootNodeId();
    o.userNodeId = CloudPeer::rootNodeId();
    o.userId = CloudPeer::account();
    o.password = CloudPeer::password();
    return o;
}

// The tasks that name the database they work on.
const int kDatabaseTasks[] = {53, 54, 55, 56, 61, 62, 64, 68, 70, 71, 73, 74, 75, 76, 103, 104, 109, 110};

// A new record of the table (made and opened over no row at its first use).
template <class Table, class Record>
Record *NewRow(db::TIntfDbOp &op, std::unique_ptr<db::TIoDataTable> &table)
{
    // A slot keeps the table type and the connection of its first use, so each slot must serve one
    // Table type only.
    if (!table) {
        table = db::TIoTable::Create<Table>(&op, QStringLiteral("1=0"));
        table->Open();
    }
    // The ID is given before the record is saved, so the add methods can return it right after
    // Save().
    auto *r = qobject_cast<Record *>(table->NewRecord(db::NewObjectID()));
    r->SetObjState(db::osNew);
    return r;
}

} // namespace

CloudPeer::CloudPeer(testenv::Backend backend) : m_db(backend), m_peer(std::make_unique<MiddlewarePeer>(CloudOptions()))
{}

// The order matters: the peer stops before the node it serves goes away, and the tables go before
// the connection they were created on is closed. Left to the member order, the tables and the seed
// connection would go first, with the peer and the node still there.
CloudPeer::~CloudPeer()
{
    m_peer->stop();
    m_node.reset();
    for (auto &table : m_tables)
        table.reset();
    m_seed.Disconnect();
}

QString CloudPeer::dataSource()
{
    return QStringLiteral("云数据");
}

QByteArray CloudPeer::transferKey()
{
    return QByteArrayLiteral("CloudNodeKey-0123456789");
}

QString CloudPeer::account()
{
    return QStringLiteral("cloudsite");
}

QString CloudPeer::password()
{
    return QStringLiteral("cloud#pass");
}

QString CloudPeer::rootNodeId()
{
    return QStringLiteral("china");
}

// Must succeed before node() is used, since m_node is null until then. Each failing step leaves
// its reason in m_error and skips the rest, so no settings are written for a peer that does not
// listen.
bool CloudPeer::start()
{
    if (!m_db.ok()) {
        m_error = m_db.error();
        return false;
    }
    if (!m_seed.ConnectTo(m_db.connectionString(), &m_error))
        return false;
    // The cloud's database has its tables (the program checks them over the node, it makes none there).
    db::TIoTable::Create<materials::TResIndexTable>(&m_seed)->EnsureSchema();
    db::TIoTable::Create<materials::TResourceTable>(&m_seed)->EnsureSchema();
    db::TIoTable::Create<cloud::TResLogTable>(&m_seed)->EnsureSchema();
    db::TIoTable::Create<organisation::TSuppliersIndexTable>(&m_seed)->EnsureSchema();
    db::TIoTable::Create<cloud::TYunSuppliersTable>(&m_seed)->EnsureSchema();
    if (!m_peer->start()) {
        m_error = QStringLiteral("the cloud's test peer cannot listen");
        return false;
    }
    // Made before the loop, because the loop wraps the reply that each task has at that moment and
    // passes over a task without one.
    m_node = std::make_unique<PeerNode>(*m_peer, m_db.connectionString());
    // The cloud's service in front of the node: only its own database is served.
    for (int task : kDatabaseTasks) {
        auto inner = m_peer->taskReply(task);
        if (!inner)
            continue;
        // The earlier reply is captured by value, so the wrapper can still call it after the
        // loop's local variable is gone.
        m_peer->onTask(task, [this, inner](const PeerParcel &request) {
            // A request without a DatabaseId passes through unchecked. One that names dataSource()
            // goes on to the node's reply, and one that names "other" is counted and answered with
            // a refusal, without reaching the node.
            if (request.has("DatabaseId") && request.enc("DatabaseId", transferKey()) != dataSource()) {
                ++m_foreign;
                PeerParcel refusal;
                refusal.addBool("ProcessResult", false)
                    .addEnc("ErrorCode", QStringLiteral("0209901"), transferKey())
                    .addEnc("ErrorText", QStringLiteral("The node serves no such database."), transferKey());
                return refusal;
            }
            return inner(request);
        });
    }
    writeSettings();
    return true;
}

// Reads the ports from the peer, so it belongs after the peer has started.
void CloudPeer::writeSettings() const
{
    const QString file = cloud::CloudSettingsFile();
    // The settings file may be the first in its folder; mkpath also succeeds when the folder is
    // already there.
    QDir().mkpath(QFileInfo(file).absolutePath());
    platform::TIniFile ini(file);
    const QString s = cloud::CloudSettingsSection();
    ini.WriteString(s, QStringLiteral("RootNodeAddress"), QStringLiteral("127.0.0.1"));
    ini.WriteString(s, QStringLiteral("RootNodeID"), rootNodeId());
    ini.WriteString(s, QStringLiteral("UserNodeId"), rootNodeId());
    ini.WriteString(s, QStringLiteral("UserId"), account());
    ini.WriteString(s, QStringLiteral("UserPassword"), password());
    ini.WriteString(s, QStringLiteral("TransferKey"), QString::fromLatin1(transferKey()));
    ini.WriteString(s, QStringLiteral("DataSource"), dataSource());
    ini.WriteInteger(s, QStringLiteral("RootNodeAddressingPort"), m_peer->port(MiddlewarePeer::Channel::Addressing));
    ini.WriteInteger(s, QStringLiteral("UserNodeMsgPort"), m_peer->port(MiddlewarePeer::Channel::Message));
    ini.WriteInteger(s, QStringLiteral("UserNodeTaskPort"), m_peer->port(MiddlewarePeer::Channel::Task));
}

namespace {

// A category of a category table (the cloud's material and supplier categories alike).
template <class Table, class Record>
QString AddCategory(db::TIntfDbOp &op, std::unique_ptr<db::TIoDataTable> &table, const QString &number,
                    const QString &name, const QString &parentId, int seq)
{
    auto *c = NewRow<Table, Record>(op, table);
    c->ParentID = parentId;
    c->NodeID = number;
    c->NodeName = name;
    c->Seq = seq;
    // ASSERT_TRUE cannot stand in a function that returns a value; EXPECT_TRUE records the failure
    // and the ID is still returned.
    EXPECT_TRUE(c->Save());
    return c->ID;
}

} // namespace

// Returns the record's ID, not its number: that is what a child category takes as parentId and
// addMaterial as categoryId. The counter runs across all tables: a first category gets Seq 1, and
// a material added next gets 2.
QString CloudPeer::addMaterialCategory(const QString &number, const QString &name, const QString &parentId)
{
    return AddCategory<materials::TResIndexTable, materials::TResIndex>(m_seed, m_tables[0], number, name, parentId,
                                                                        ++m_seq);
}

QString CloudPeer::addMaterial(const QString &categoryId, const QString &resNo, const QString &name,
                               const QString &spec, const QString &unit, double price)
{
    auto *m = NewRow<materials::TResourceTable, materials::TResource>(m_seed, m_tables[1]);
    m->ResIndexID = categoryId;
    m->ResNo = resNo;
    m->Name = name;
    m->Spec = spec;
    m->Unt = unit;
    m->Price = price;
    // The material carries its category's name as well as its ID, so the category must be saved
    // first. Under a category named "Steel", ResType becomes "Steel".
    m->ResType =
        m_seed.QueryValue(QStringLiteral("SELECT NODENAME FROM TBRESINDEX WHERE ID=?"), {categoryId}).toString();
    m->Seq = ++m_seq;
    EXPECT_TRUE(m->Save());
    return m->ID;
}

QString CloudPeer::addSupplierCategory(const QString &number, const QString &name, const QString &parentId)
{
    return AddCategory<organisation::TSuppliersIndexTable, organisation::TSuppliersIndex>(m_seed, m_tables[2], number,
                                                                                          name, parentId, ++m_seq);
}

QString CloudPeer::addSupplier(const QString &categoryId, const QString &name, const QString &contact,
                               const QString &tel)
{
    auto *s = NewRow<cloud::TYunSuppliersTable, cloud::TYunSuppliers>(m_seed, m_tables[3]);
    s->IndexID = categoryId;
    s->CompanyName = name;
    s->ConTact = contact;
    s->Tel = tel;
    EXPECT_TRUE(s->Save());
    return s->ID;
}

void CloudPeer::addStockInNaming(const QString &supplierId)
{
    // Only the three columns needed here are created, and a table that already exists is left as
    // it is, so the method can be called repeatedly.
    m_seed.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS TBINLIB (ID VARCHAR(16) PRIMARY KEY, "
                                  "INLIBNO VARCHAR(50), SUPPLIERSID VARCHAR(16))"));
    // The shared counter keeps the numbers apart within one peer: after four earlier rows the
    // document is "RK-5".
    m_seed.ExecSQL(
        QStringLiteral("INSERT INTO TBINLIB (ID, INLIBNO, SUPPLIERSID) VALUES (?, ?, ?)"),
        QVariantList{db::NewObjectID(), QString(QStringLiteral("RK-") + QString::number(++m_seq)), supplierId});
}

// The transaction belongs to m_seed, so it covers the add methods and work done through seed(),
// but not rows written over another connection.
void CloudPeer::inTransaction(const std::function<void()> &work)
{
    m_seed.BeginTrans();
    work();
    m_seed.CommitTrans();
}

QVariant CloudPeer::value(const QString &sql, const QVariantList &params)
{
    return m_seed.QueryValue(sql, params);
}

int CloudPeer::contacts() const
{
    return int(m_peer->received().size());
}

} // namespace testpeer
