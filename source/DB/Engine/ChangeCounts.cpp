/*
 * Counts changes to master data in the database, so that clients holding such rows can tell when
 * to read them again. On the writing side a statement's text gives its kind through
 * MasterDataWrittenBy, and NoteMasterDataChange adds one to that kind's row, at once or queued
 * until just before the commit. On the reading side a TMasterDataWatch remembers the counts with
 * Mark and compares them in Moved. Mark has to come before the rows are read: a change committed
 * in between then shows as a difference at the next Moved.
 */
#include "DB/Engine/ChangeCounts.h"

#include <QHash>
#include <QRegularExpression>
#include <map>
#include <memory>
#include <mutex>

using namespace senvara::platform;

namespace senvara::db {

namespace {

// These strings are the IDs stored in TBCHANGECOUNT and shared by the clients of a database. With
// one of them altered, a client would count in a row of its own and miss the others' changes.
QString KindKey(TMasterData kind)
{
    switch (kind) {
    case TMasterData::Materials: return QStringLiteral("MATERIALS");
    case TMasterData::Units: return QStringLiteral("UNITS");
    case TMasterData::Suppliers: return QStringLiteral("SUPPLIERS");
    case TMasterData::Buyers: return QStringLiteral("BUYERS");
    case TMasterData::Employees: return QStringLiteral("EMPLOYEES");
    }
    return {};
}

constexpr TMasterData kKinds[] = {TMasterData::Materials, TMasterData::Units, TMasterData::Suppliers,
                                  TMasterData::Buyers, TMasterData::Employees};

// Keys are upper case because the look-up upper-cases the name it finds. A list and its category
// tree share a kind, so a write to either moves the same counter.
const QHash<QString, TMasterData> &KindOfTable()
{
    static const QHash<QString, TMasterData> tables = {
        {QStringLiteral("TBRESOURCE"), TMasterData::Materials},
        {QStringLiteral("TBRESINDEX"), TMasterData::Materials},
        {QStringLiteral("TBRESCONVERTUNITS"), TMasterData::Units},
        {QStringLiteral("TBSUPPLIERS"), TMasterData::Suppliers},
        {QStringLiteral("TBSUPPLIERSINDEX"), TMasterData::Suppliers},
        {QStringLiteral("TBBUYER"), TMasterData::Buyers},
        {QStringLiteral("TBBUYERINDEX"), TMasterData::Buyers},
        {QStringLiteral("TBSTAFFINDEX"), TMasterData::Employees},
        {QStringLiteral("TBDEPARTINDEX"), TMasterData::Employees},
    };
    return tables;
}

void EnsureChangeCountTable(TIntfDbOp &db)
{
    TChangeCountTable(&db).EnsureSchema();
}

// A row of the kind with count n unless one is there; whether it was inserted.
bool InsertCount(TIntfDbOp &db, TMasterData kind, int n)
{
    return db.ExecSQLRows(db.Dialect().InsertIgnoreSql(QStringLiteral("TBCHANGECOUNT"),
                                                       {QStringLiteral("ID"), QStringLiteral("N")}, {QStringLiteral("ID")}),
                          {KindKey(kind), n}) > 0;
}

void Bump(TIntfDbOp &db, TMasterData kind)
{
    EnsureChangeCountTable(db);
    // A count of 0 rows means the kind has no row yet, so one is inserted with 1, this change
    // included. If another client inserts it first, the insert is ignored and the update runs
    // again. TBCHANGECOUNT is not in KindOfTable, so a bump does not set off another bump.
    const QString bump = QStringLiteral("UPDATE TBCHANGECOUNT SET N=N+1 WHERE ID=?");
    // a row lost with a transaction that made it is made again
    if (db.ExecSQLRows(bump, {KindKey(kind)}) == 0 && !InsertCount(db, kind, 1))
        db.ExecSQL(bump, QVariantList{KindKey(kind)});
}

} // namespace

// A row that is already there keeps its count, so running this again resets nothing.
void TChangeCountTable::UpgradeSchema()
{
    if (TIntfDbOp *db = GetDbOp())
        for (TMasterData kind : kKinds)
            InsertCount(*db, kind, 0);
}

std::optional<TMasterData> MasterDataWrittenBy(const QString &sql)
{
    // Most statements are reads: their first letter tells.
    int i = 0;
    while (i < sql.size() && sql.at(i).isSpace())
        ++i;
    const QChar first = i < sql.size() ? sql.at(i).toUpper() : QChar();
    if (first != QLatin1Char('I') && first != QLatin1Char('U') && first != QLatin1Char('D'))
        return std::nullopt;
    // For example, 'update "tbSuppliers" set ...' captures tbSuppliers, which is looked up as
    // TBSUPPLIERS and gives Suppliers. DROP passes the letter test above but fails here.
    static const QRegularExpression written(
        QStringLiteral("^\\s*(?:INSERT\\s+INTO|UPDATE|DELETE\\s+FROM)\\s+\"?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = written.match(sql);
    if (!m.hasMatch())
        return std::nullopt;
    const auto it = KindOfTable().constFind(m.captured(1).toUpper());
    if (it == KindOfTable().constEnd())
        return std::nullopt;
    return it.value();
}

void NoteMasterDataChange(TIntfDbOp &db, TMasterData kind)
{
    if (!db.InTransaction()) {
        Bump(db, kind);
        return;
    }
    // Once per transaction, as its last statements: the work queued before the commit holds a token; the token
    // lives while the work waits, and goes with it when the transaction ends (committed, rolled back or failed).
    static std::mutex lock;
    // Shared by the operations of the whole process, hence the mutex. An entry stays after its
    // transaction, but its expired pointer lets the next transaction queue again.
    static std::map<std::pair<const TIntfDbOp *, TMasterData>, std::weak_ptr<int>> queued;
    auto token = std::make_shared<int>(0);
    {
        const std::lock_guard<std::mutex> held(lock);
        std::weak_ptr<int> &waiting = queued[{&db, kind}];
        if (!waiting.expired())
            return;
        waiting = token;
    }
    // The lambda's copy of the token is what keeps it alive after this function returns. With
    // three updates of TBBUYER in one transaction, the first queues the bump, the other two return
    // above, and N rises by 1.
    db.BeforeCommit([&db, kind, token] { Bump(db, kind); });
}

qint64 MasterDataCount(TIntfDbOp &db, TMasterData kind)
{
    if (!db.IsConnected())
        return -1;
    EnsureChangeCountTable(db);
    const QVariant n = db.QueryValue(QStringLiteral("SELECT N FROM TBCHANGECOUNT WHERE ID=?"), {KindKey(kind)});
    return n.isValid() ? n.toLongLong() : 0;
}

// The counts come in the order of m_kinds, so two lists compare place by place. One unreadable
// counter empties the whole result, so a partial list is not compared.
QList<qint64> TMasterDataWatch::Counts(TIntfDbOp &db) const
{
    QList<qint64> counts;
    for (TMasterData kind : m_kinds) {
        const qint64 n = MasterDataCount(db, kind);
        if (n < 0)
            return {};
        counts << n;
    }
    return counts;
}

void TMasterDataWatch::Mark(TIntfDbOp *db)
{
    try {
        m_seen = db ? Counts(*db) : QList<qint64>();
    } catch (const EDatabaseError &) {
        // An empty list differs from any counts read later, so the next Moved that can read them
        // returns true.
        m_seen.clear(); // read again at the next showing
    }
}

bool TMasterDataWatch::Moved(TIntfDbOp *db)
{
    if (!db)
        return false;
    QList<qint64> now;
    try {
        now = Counts(*db);
    } catch (const EDatabaseError &) {
        return false; // the rows' own read says what keeps the database from answering
    }
    if (now.isEmpty())
        return false;
    const bool moved = now != m_seen;
    // A move is reported once: with {3, 7} seen and {3, 8} now, this call returns true and the
    // next one false. The caller must therefore reload its rows on true. The early returns above
    // leave m_seen alone, so a change missed while the database was away is still found later.
    m_seen = now;
    return moved;
}

} // namespace senvara::db
