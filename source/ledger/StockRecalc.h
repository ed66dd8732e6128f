#pragma once
// The full recalculation of the stock ledger: batch stock, project stock, depot stock and both journals of one
// project (or of all projects) are thrown away and derived again from the stored documents, by replaying every
// registered movement kind whose tables exist, in replay order, with the kind's own posting rule. Each kind is
// replayed by a few set-based statements (its lines grouped per stock row, its journal rows copied line by
// line), never line by line from the client.
//
// What the recalculation does not do: it decides no batches. Every line is booked on the batch it names, a line
// without a batch on the default batch, exactly as its save posted it, and nothing is written into the documents.
// Batches are decided where the user sees it, when a document is saved (the oldest-first split of its lines); a
// line that was saved without a batch therefore stays on the default batch after a recalculation too. Deciding
// batches here and writing the last one back into the line would change stored documents in a repair, could not
// record a line taken from several batches, and would leave the ledger booked otherwise than the documents' own
// posting rule, so the next change of such a line would take back from a batch it never took from. Within a kind
// the lines replay oldest document first (BatchOrigin.h), so postings and the recalculation agree on the line
// that created a batch and gave it its price, date and starting quantity.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::ledger {

using TProgressCallback = std::function<void(const QString &text, bool visible)>;

// The replay itself, on db inside the caller's open transaction; raises db::EDatabaseError on any failure (the
// caller rolls back). A blank project number covers all projects. Depot stock spans projects, so it is derived
// again for every depot in either case. progress (may be empty) receives the step texts.
void ReplayLedger(db::TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress);

// The five tables a replay writes into: the ledger's own, or tables of the same columns that only take a
// recalculation to compare it with the ledger.
struct TLedgerTargets {
    QString Stock = QStringLiteral("tbStock");
    QString ProStock = QStringLiteral("tbProStock");
    QString BatchStock = QStringLiteral("tbBatchStock");
    QString StockRunAccount = QStringLiteral("tbStockRunAccount");
    QString ProStockRunAccount = QStringLiteral("tbProStockRunAccount");
};

// Temporary tables of this session with the ledger's columns (no indexes), made when missing; outside any
// transaction, so that they outlive the rolled-back replays written into them.
TLedgerTargets EnsureScratchLedger(db::TIntfDbOp &db);

// The replay into the scratch tables of EnsureScratchLedger, emptied first, inside the caller's open
// transaction: the same statements as ReplayLedger, but the ledger itself is neither emptied nor locked nor
// reindexed, so a check stays cheap on a small database.
void ReplayLedgerInto(db::TIntfDbOp &db, const TLedgerTargets &targets, const QString &proNo);

// Runs work in one transaction of its own under the maintenance lock: postings on this operation are refused
// and, on a server, the ledger tables are locked against every other client until the end of the transaction.
// True when committed; false with failText + the reason in error (nothing changed then). work raises
// db::EDatabaseError on a failure.
bool RunInMaintenance(db::TIntfDbOp &db, const QString &failText, QString *error, const std::function<void()> &work);

// The recalculation as the user starts it: in one transaction of its own, under the maintenance lock (no
// document posts meanwhile, on this client or on another), progress shown after each step. True when it was
// committed; false with the reason in error when anything failed, in which case nothing changed. Shows no
// message itself.
bool RecalculateLedger(db::TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress,
                       QString *error = nullptr);

// Which of these tables exist (lower-case names), in one query instead of one per table and kind: the same
// question TableExists asks, with the same matching of names. Raises db::EDatabaseError when it cannot ask.
QSet<QString> ExistingTables(db::TIntfDbOp &db, const QStringList &tables);
// Whether every one of tables is among the existing ones ExistingTables gave.
bool TablesExist(const QSet<QString> &existing, const QStringList &tables);

// Ends the open transaction of db without a word to the user, keeping nothing of it.
void RollbackQuietly(db::TIntfDbOp &db);

} // namespace senvara::ledger
