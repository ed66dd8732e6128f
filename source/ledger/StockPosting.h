#pragma once
// The posting services of the stock ledger. Every posting runs on the database operation it is given, inside
// the caller's transaction (a document posts at save, in the save's transaction), as atomic statements: one
// journal insert and one upsert on the stock row's unique key that adds to (or sets) the stored quantity. No
// stock row is read into the client and written back, so clients posting the same material at once add up.
//
// A posting that cannot be made (no material, no depot for a depot or project posting, a statement the
// database refuses, a recalculation running on this connection) raises db::EDatabaseError and marks the open
// transaction failed, so the caller's save rolls back as a whole.
#include "shell/ModuleInterfaces.h"
#include "shell/ShellNumbers.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::ledger {

using shell::TResRunAccountInfo;
using shell::TStockDirection;

// Journal only: the movement is written to the journal; no quantity changes (rows are still made and dated).
inline constexpr TStockDirection kJournalOnly = TStockDirection(4);

// One depot movement: a depot journal row and the depot stock row (LIBNO, RESID).
bool PostDepotStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &resId,
                    double quantity, TStockDirection dir);
// One project movement: a project journal row, the batch row (info.BatchNo; the default batch when it is
// empty) and the project stock row. An empty depot is the project's default depot.
bool PostProjectStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &proNo,
                      const QString &resId, double quantity, TStockDirection dir);
// The batch row alone.
bool PostBatchStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &proNo,
                    const QString &resId, double quantity, TStockDirection dir);
// Opening stock: the project side (the batch row alone when proNo is empty), then the depot side.
bool PostOpeningStock(db::TIntfDbOp &db, const TResRunAccountInfo &info, const QString &libNo, const QString &proNo,
                      const QString &resId, double quantity, TStockDirection dir);

// Dates every movement of a document, at the end of its save: the journal date of its rows (both journals, one
// bound statement each); the batches the document created or names are settled when the transaction commits
// (BatchOrigin.h), so its changed date or prices reach them.
bool SetRunAccountDate(db::TIntfDbOp &db, const QString &recNo, const QDate &date);

// Material -> project stock of the project, summed over its depots (rows of 0 left out).
QHash<QString, double> ProjectStockMap(db::TIntfDbOp &db, const QString &proNo);

// The project's default depot (an active project first); empty when none.
QString ProjectDefaultDepot(db::TIntfDbOp &db, const QString &proNo);

// The signed change a direction makes of a quantity (0 for set and journal-only).
double SignedQuantity(double quantity, TStockDirection dir);

// The date a movement is dated with: its own, or now (the server's date with the local time of day) when it
// has none.
QDateTime MovementDate(db::TIntfDbOp &db, const QDateTime &opDate);

// While a recalculation runs on a database operation, postings on it are refused (a document saved meanwhile
// from another tab of the same client would otherwise land inside the recalculation's transaction).
class TPostingBlock {
public:
    explicit TPostingBlock(db::TIntfDbOp &db);
    ~TPostingBlock();
    TPostingBlock(const TPostingBlock &) = delete;
    TPostingBlock &operator=(const TPostingBlock &) = delete;
    static bool Blocked(const db::TIntfDbOp &db);

private:
    db::TIntfDbOp &m_db;
};

} // namespace senvara::ledger
