#pragma once
// Where a batch comes from. A batch row (tbBatchStock) carries the starting quantity, price, document, kind and
// date of the line that created it, and the batch order (oldest date, then lowest price first) reads them. Which
// line that is follows from the stored documents alone, for the postings as for the full recalculation: the first
// line of the batch's project, batch, depot and material in replay order that moves stock (MovingLine), that is
//   - the movement kinds in their replay order (what adds to batches before what takes from them),
//   - within a kind, an undated line first, then the older document date, then the lower document number, then
//     (lines of one document) the smaller quantity and price, so that lines alike in all of it give the same.
// Saves happen in any order (a document dated last month is entered today, a receipt arrives after the issue that
// named its batch, the line that made a batch is deleted or moved), so a posting cannot tell once and for all: the
// batches a transaction touched are settled when it commits, from the documents as they then stand, and a full
// recalculation derives the same values.
#include <QHash>
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::ledger {

// The key of a batch row: project, batch, depot, material (as stored: trimmed, the empty text for none).
struct TBatchKey {
    QString ProNo;
    QString BatchNo;
    QString LibNo;
    QString ResID;
    bool operator==(const TBatchKey &other) const = default;
};
size_t qHash(const TBatchKey &key, size_t seed = 0);

// The lines that move stock, over a reader's columns under the alias M (a condition): a line of quantity 0 posts
// nothing, so it neither creates a batch nor adds a journal row.
QString MovingLine();
// The order of a kind's lines in a replay, over a reader's columns under the alias M (an ORDER BY list).
QString ReplayLineOrder();

// The batch will be settled when the open transaction of db commits (at once outside a transaction).
void SettleBatchAtCommit(db::TIntfDbOp &db, const TBatchKey &key);
// Every batch the document created and every batch its lines name now will be settled when the open
// transaction commits: a document whose date or prices changed without a quantity moving, and one that became
// (or ceased to be) the first of a batch.
void SettleDocumentBatchesAtCommit(db::TIntfDbOp &db, const QString &recNo);
// Gives each batch the starting quantity, price, document, kind and date of its first line (see above); a batch
// that no stored line names keeps what it has. Raises db::EDatabaseError when a statement fails.
void SettleBatchOrigins(db::TIntfDbOp &db, const QList<TBatchKey> &keys);

} // namespace senvara::ledger
