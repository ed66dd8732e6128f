#pragma once
// Row locks for reads inside a transaction that a later statement of the same transaction relies on. On
// PostgreSQL a read row may be deleted by another client until it is locked; SQLite's single writer lock keeps
// every other writer out of a transaction that writes, so no clause is needed there.
//
// The clause goes at the end of a SELECT of one table (no aggregate, no DISTINCT):
//  - KeyShare: the row may be changed but neither deleted nor given another key until the transaction ends (a
//    save that writes lines naming the row). Ordinary updates of the row by others go on unhindered.
//  - Exclusive: the row is held against every other lock, KeyShare included (a deletion that first checks that
//    nothing uses the row: it waits for the saves that hold it, and its check sees what they wrote).
#include "DB/Engine/IntfDbOp.h"

#include <QString>

namespace senvara::db {

enum class TRowLock { KeyShare, Exclusive };

inline QString RowLockClause(const TIntfDbOp &db, TRowLock lock)
{
    if (!db.InTransaction() || !db.Dialect().IsPostgreSQL())
        return {};
    return lock == TRowLock::KeyShare ? QStringLiteral(" FOR KEY SHARE") : QStringLiteral(" FOR UPDATE");
}

// Serialises, until the transaction ends, the clients that take the same lock for the same key (a project: a check
// that sums what the project's documents took, then writes a document that takes more). A second client waits
// here until the first one's transaction ends; a statement it runs after that reads what the first one committed.
// On PostgreSQL a transaction-scoped advisory lock on the kind and a hash of the key; SQLite's write lock, taken
// when the transaction begins, already keeps every other writer out. Outside a transaction (a read that writes
// nothing after it) nothing is locked. Raises EDatabaseError when the lock cannot be taken.
enum class TTransactionLock : int {
    UpstreamQuantities = 0x55505354,
    RentBills = 0x52454e54,
    ReturnedQuantities = 0x52455452
};
void LockForTransaction(TIntfDbOp &db, TTransactionLock kind, const QString &key);

} // namespace senvara::db
