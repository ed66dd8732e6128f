#pragma once
// The batch stock a command leaves behind, checked inside the command's own transaction: the project's batch
// rows below 0 are read before the postings and again after them, and the rows that the command took below 0
// (or further below) are the command's shortages. Postings add to the stored quantity in one statement, so
// on the server a second client that posts the same batch waits for the first one's commit and then reads
// what the first one left: of two clients taking the last units of a batch at once, the second one finds its
// shortage and rolls back.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::document {

// One batch row of the project: depot, material and batch (the ledger's default batch for a blank one).
struct TBatchShortage {
    QString LibNo;
    QString ResID;
    QString BatchNo;
    double Quantity = 0; // what the batch holds after the command
};

// The project's batch rows below 0 (rounded to places), read on db inside the caller's transaction; keyed by
// depot, material and batch. A query that cannot run raises.
class TBatchStockSnapshot {
public:
    static TBatchStockSnapshot Read(db::TIntfDbOp &db, const QString &proNo, int places);
    // The same over several projects (a document moved from one project to another).
    static TBatchStockSnapshot Read(db::TIntfDbOp &db, const QStringList &proNos, int places);
    // The rows that are below 0 in after and were not below 0 in this snapshot, or were less below.
    QList<TBatchShortage> TakenBelowZero(const TBatchStockSnapshot &after) const;

private:
    QHash<QString, TBatchShortage> m_rows;
    int m_places = 3;
};

// A document that took stock from a batch: its kind (the module's caption) and number.
struct TBatchTaker {
    QString Caption;
    QString DocNo;
};
// The stored documents of the projects that take stock out of the batch (every module whose saves take stock out
// of batches, through the lines the ledger replays), in the modules' order and by number. A query that cannot
// run raises.
QList<TBatchTaker> DocumentsTakingBatch(db::TIntfDbOp &db, const QStringList &proNos, const TBatchShortage &batch);

// The key of a line's batch as the ledger stores it (a blank batch is the default batch).
QString BatchKey(const QString &libNo, const QString &resId, const QString &batchNo);

} // namespace senvara::document
