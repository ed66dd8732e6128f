/*
 * Holds the engine-independent part of a database operation, while the statements themselves go to
 * the virtual functions of the implementation. Commits first drain a queue of pending work, and
 * the schema lock is given back only when neither a schema change nor a transaction is open. Both
 * decisions rest on m_transLevel, which is read here but not changed. A process-wide map under a
 * mutex links operations to the threads that opened their transactions.
 */
#include "DB/Engine/IntfDbOp.h"

#include <QThread>
#include <mutex>
#include <unordered_map>

using namespace senvara::platform;

namespace senvara::db {

// The base class gets the message as UTF-8 for what(), while message() returns the QString
// unchanged.
EDatabaseError::EDatabaseError(const QString &message, const QString &sql, const QString &driverText)
    : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_driverText(driverText)
{}

namespace {

// Every operation that opened a transaction, with the thread that opened it; an entry goes when its operation goes
// (a transaction that ended leaves an entry whose level is 0).
std::mutex g_transactingLock;
std::unordered_map<const TIntfDbOp *, QThread *> g_transacting;

} // namespace

TIntfDbOp::TIntfDbOp(QObject *owner) {}

TIntfDbOp::~TIntfDbOp()
{
    // An entry left behind would be a dangling pointer that TransactionOpenHere could dereference.
    const std::lock_guard lock(g_transactingLock);
    g_transacting.erase(this);
}

void TIntfDbOp::NoteTransactionThread()
{
    const std::lock_guard lock(g_transactingLock);
    // Overwrites an earlier entry, so the thread of the latest transaction counts. BeginTrans
    // calls this while the level is still 0, so a begin that fails leaves an entry that reads as
    // not open.
    g_transacting[this] = QThread::currentThread();
}

bool TIntfDbOp::TransactionOpenHere()
{
    QThread *here = QThread::currentThread();
    const std::lock_guard lock(g_transactingLock);
    // only this thread's operations are read: their levels change on this thread alone
    for (const auto &[op, thread] : g_transacting)
        if (thread == here && op->m_transLevel > 0)
            return true;
    return false;
}

int TIntfDbOp::ExecSQLRows(const QString &sql, const QVariantList &params)
{
    int rows = -1;
    if (!DoExecSQL(sql, params, false, &rows))
        return -1;
    return rows;
}

QVariant TIntfDbOp::QueryValue(const QString &sql, const QVariantList &params)
{
    std::unique_ptr<TDataSet> ds = OpenQuery(sql, params);
    // No dataset, no row and no column all give the same invalid QVariant, so the caller cannot
    // tell them apart.
    if (!ds || ds->IsEmpty() || ds->FieldCount() == 0)
        return {};
    ds->First();
    return ds->Value(0);
}

void TIntfDbOp::BeforeCommit(std::function<void()> work)
{
    if (!work)
        return;
    if (m_transLevel == 0) {
        work();
        return;
    }
    m_beforeCommit.append(std::move(work));
}

void TIntfDbOp::RunBeforeCommit()
{
    // The level has not been lowered yet, so 1 means the outermost commit. A work that nests its
    // own BeginTrans and CommitTrans arrives here at level 2 and does not re-enter the queue.
    if (m_transLevel != 1 || m_transFailed)
        return; // an inner level, or a transaction that rolls back anyway
    try {
        // Each work is taken off before it runs, so one that queues another through BeforeCommit
        // has it run in this same loop.
        while (!m_beforeCommit.isEmpty()) {
            const std::function<void()> work = m_beforeCommit.takeFirst();
            work();
        }
    } catch (...) {
        m_beforeCommit.clear();
        m_transFailed = true;
        // An error raised by the rollback is swallowed so that the rethrow below passes on the
        // work's own error.
        try {
            DoCommitTrans(); // rolls the failed transaction back
        } catch (...) {}
        throw;
    }
}

QList<TSqlStatement> TIntfDbOp::ToStatements(const QStringList &lines)
{
    QList<TSqlStatement> out;
    out.reserve(lines.size());
    for (const QString &l : lines)
        out.append(TSqlStatement{l, {}});
    return out;
}

void TIntfDbOp::GetServerDateText(QString &s)
{
    const QString today = LocalDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (m_cachedDay == today && !m_cachedServerDate.isEmpty()) {
        s = m_cachedServerDate;
        return;
    }
    QString result;
    try {
        std::unique_ptr<TDataSet> ds =
            OpenQuery(QStringLiteral("SELECT ") + Dialect().CurrentDateTextExpr() + QStringLiteral(" AS SERVERDATE"));
        if (ds && !ds->IsEmpty() && ds->FieldCount() > 0) {
            ds->First();
            const QDateTime dt = TSqlDialect::DateTimeFromValue(ds->Value(0));
            if (dt.isValid())
                result = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        }
    } catch (...) {
        result.clear();
    }
    if (result.isEmpty())
        result = LocalDate().toString(QStringLiteral("yyyy-MM-dd"));
    m_cachedDay = LocalDate().toString(QStringLiteral("yyyy-MM-dd"));
    m_cachedServerDate = result;
    s = result;
}

QString TIntfDbOp::GetServerDateText()
{
    QString s;
    GetServerDateText(s);
    return s;
}

bool TIntfDbOp::SchemaChecked(const QString &tableName) const
{
    return m_schemaChecked.contains(tableName.toUpper());
}

void TIntfDbOp::SetSchemaChecked(const QString &tableName, bool checked)
{
    if (checked)
        m_schemaChecked.insert(tableName.toUpper());
    else
        m_schemaChecked.remove(tableName.toUpper());
}

void TIntfDbOp::BeginSchemaChange()
{
    // The lock may still be held from an earlier change waiting for its transaction to end; it is
    // then kept, not taken twice. If DoLockSchema raises, neither the flag nor the count has
    // changed.
    if (m_schemaChanges == 0 && !m_schemaLockHeld) {
        DoLockSchema();
        m_schemaLockHeld = true;
    }
    ++m_schemaChanges;
}

void TIntfDbOp::EndSchemaChange()
{
    if (m_schemaChanges > 0 && --m_schemaChanges == 0)
        ReleaseSchemaLockAfterTransaction();
}

void TIntfDbOp::ReleaseSchemaLockAfterTransaction()
{
    // Reached from the last EndSchemaChange and from the end of CommitTrans or RollbackTrans;
    // whichever comes last unlocks.
    if (!m_schemaLockHeld || m_schemaChanges > 0 || m_transLevel > 0)
        return;
    m_schemaLockHeld = false;
    // Destructors call this, so an exception escaping here would terminate the program.
    try {
        DoUnlockSchema();
    } catch (...) {
        // A lost connection gives its session locks back by itself.
    }
}

bool TableHasColumns(TIntfDbOp &db, const QString &table, const QStringList &columns)
{
    if (!db.CanDescribeSchema())
        return true;
    if (!db.TableExists(table))
        return false;
    const QStringList present = db.TableColumns(table);
    for (const QString &c : columns)
        if (!present.contains(c, Qt::CaseInsensitive))
            return false;
    return true;
}

// Zero gives an empty string, and PostgreSQL rejects "IN ()", so callers must handle an empty list
// themselves.
QString BindMarks(int n)
{
    QStringList marks;
    marks.reserve(n);
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

} // namespace senvara::db
