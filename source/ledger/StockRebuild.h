#pragma once
// The rebuilds of depot and project stock from the batches, and the conversion of stock-in lines that carry no
// batch of their own into batches.
//
// Each rebuild runs in one transaction of its own under the maintenance lock (no document posts meanwhile, on
// this client or another): the summary rows in scope are deleted and one row per group of batches is inserted,
// so depot stock = the sum of the depot's batches and project stock = the sum of the project's batches. Nothing
// changes when anything fails. They show no message themselves.
#include "ledger/StockRecalc.h"

#include <QString>

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::shell {
class TDocumentMan;
}

namespace senvara::ledger {

// Depot stock of every depot. True when committed; false with the reason in error otherwise.
bool RebuildDepotStock(db::TIntfDbOp &db, const TProgressCallback &progress, QString *error = nullptr);
// Project stock of every project (the project number is not used: every project is rebuilt).
bool RebuildProjectStock(db::TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress,
                         QString *error = nullptr);
// Depot stock of one depot, from the batches of every project in it (depot stock spans projects, so a depot
// is never rebuilt from one project's batches alone); the project number names the caller's project.
bool RebuildDepotStockForProject(db::TIntfDbOp &db, const QString &libNo, const QString &proNo,
                                 const TProgressCallback &progress, QString *error = nullptr);
// Project stock of one project.
bool RebuildProjectStockForProject(db::TIntfDbOp &db, const QString &proNo, const TProgressCallback &progress,
                                   QString *error = nullptr);

// The right that allows the conversion below ("重算库存").
inline QString ConvertInLibRight()
{
    return QStringLiteral("CS-01");
}

// "入库转化到批次库存": every stock-in document whose lines carry no batch of their own (blank, or the default
// batch) gets one new batch number (server date + serial, reserved), written into those lines; then the whole
// ledger is derived again from the documents, so the stock moves from the default batch into the new batches
// while every other batch (opening stock, transfers, counts, stock-ins that had a batch) stays. Only for a user
// holding the right, after a confirmation, in one transaction under the maintenance lock, with a log row; the
// user sees the outcome. True when committed.
bool ConvertInLibToBatchStock(shell::TDocumentMan &workspace, const TProgressCallback &progress);

// The part of the conversion that changes data, inside one transaction of its own: the number of documents
// converted (0: nothing to convert, nothing changed), -1 with the reason in error when it failed.
int ConvertUnbatchedStockIns(db::TIntfDbOp &db, const TProgressCallback &progress, QString *error = nullptr);

} // namespace senvara::ledger
