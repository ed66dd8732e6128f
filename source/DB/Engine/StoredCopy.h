#pragma once
// Whether a record a clerk opened is still what its row holds, for tables that keep no last-change stamp: the
// stored row is read into a record of the same class and the two are compared column by column (their text form,
// TIoObject::PropText). A save, approval or deletion that runs on a copy another client changed since it was read
// is refused with it, inside the transaction that writes (the row locked first by the caller or here).
#include "DB/Engine/RowLock.h"

#include <QString>
#include <QStringList>

namespace senvara::db {

class TIoObject;
class TIoTable;

enum class TStoredCopy { Same, Changed, Gone };

// The stored row of copy's ID in table's table, locked as lock says, read into a new record of copy's class and
// compared with copy; the columns named in except (any case) are left out: those other writers keep (a paid amount
// written back by payments, the reconciliation flag, the approval state asked about separately). Gone when there is
// no row. Raises EDatabaseError when the row cannot be read.
TStoredCopy CompareWithStored(TIoTable &table, const TIoObject &copy, const QStringList &except = {},
                              TRowLock lock = TRowLock::Exclusive);

} // namespace senvara::db
