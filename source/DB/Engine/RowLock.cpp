#include "DB/Engine/RowLock.h"

#include "platform/data/DataSet.h"

namespace senvara::db {

namespace {

// A hash of the key that every client computes alike (FNV-1a over its UTF-8 bytes): two keys that meet on one hash
// only wait for each other, which costs time and nothing else.
int KeyHash(const QString &key)
{
    quint32 hash = 2166136261u;
    for (const char byte : key.trimmed().toUtf8()) {
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return int(hash);
}

} // namespace

void LockForTransaction(TIntfDbOp &db, TTransactionLock kind, const QString &key)
{
    if (!db.InTransaction() || !db.Dialect().IsPostgreSQL())
        return;
    const QString sql = QStringLiteral("SELECT 1 FROM (SELECT pg_advisory_xact_lock(?, ?)) L");
    if (!db.OpenQuery(sql, {int(kind), KeyHash(key)}))
        throw EDatabaseError(QStringLiteral("锁定数据失败！"), sql);
}

} // namespace senvara::db
