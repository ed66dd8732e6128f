#pragma once
// The pair of a direct in-out document: a stock-in "<number>_IN" (tbInLib KIND 1) and an issue "<number>_OUT"
// (tbOutLib KIND 1), both naming the document in DIRECTINOUTNO, built from its stored header and lines. One
// builder serves the save and the maintenance tools.
//
// The pair moves no stock: each line enters and leaves its depot and batch at once. Its journal rows ("入库"
// under the stock-in number, "领料" under the issue number, dated with the documents' dates) are posted as two
// movement kinds of the ledger, so the full recalculation derives them from the pair as it stands: a save
// takes the old pair's rows back and posts the new pair's, a deletion takes them back, an approval adds none.
// Pairs are found only by their DIRECTINOUTNO link, never by their names.
#include <QString>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::direct {

// The movement kinds of the pair's journal rows (idempotent).
void RegisterPairKinds();
void UnregisterPairKinds();

// Rewrites the pair of the stored document inOutNo on db, inside the caller's transaction: the old pair's
// journal effect taken back and its rows deleted, the new pair written with the batch and its rows posted.
// Raises on any failure.
void WritePair(db::TIntfDbOp &db, const QString &inOutNo, const QString &batchNo, const QString &opUser);

// Takes the pair's journal effect back and deletes its rows (inside the caller's transaction).
void RemovePair(db::TIntfDbOp &db, const QString &inOutNo, const QString &opUser);

// Sets the approval state of both pair headers (inside the caller's transaction); false when a statement failed.
bool SetPairAuditStatus(db::TIntfDbOp &db, const QString &inOutNo, int status);

// Which pair headers exist for the document: the stock-in and the issue. A query that cannot run raises.
struct TPairPresence {
    bool stockIn = false;
    bool issue = false;
};
TPairPresence FindPair(db::TIntfDbOp &db, const QString &inOutNo);

} // namespace senvara::direct
