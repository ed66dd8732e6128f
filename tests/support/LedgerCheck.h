#pragma once
// The ledger check of the stock tests: depot, project and batch stock and both journals, as they stand, are
// compared with what the full recalculation derives from the stored documents (written to temporary tables of
// the session inside a transaction that is then rolled back, so the database is left as it was, and compared
// there by set-based queries). Every stock document test calls it after each
// operation.
#include <QString>
#include <gtest/gtest.h>

namespace senvara::db {
class TIntfDbOp;
}

namespace testenv {

// The differences, one readable line each ("tbBatchStock [P1 | 10000000000 | L1 | R1]: stored 5, recalculated
// 3"); empty when the ledger matches. Compared are:
//   - every stock table by key and quantity (rows of 0 count as missing);
//   - the batches both sides hold by what the movement that created them gave them: price, date (LASTDATE to
//     the second; with the price it gives the batch order) and starting quantity (ORGQTY);
//   - both journals by the sum of their quantities per project, depot, material, document and kind, and, where
//     that sum is not 0, by the first and the last day their rows are dated (a document that is gone leaves a
//     posting and its reversal that add up to nothing, whatever their days).
// The database must not be inside a transaction.
QString LedgerDifferences(senvara::db::TIntfDbOp &db);

::testing::AssertionResult LedgerMatchesDocuments(senvara::db::TIntfDbOp &db);

} // namespace testenv

#define EXPECT_LEDGER_CONSISTENT(db) EXPECT_TRUE(::testenv::LedgerMatchesDocuments(db))
#define ASSERT_LEDGER_CONSISTENT(db) ASSERT_TRUE(::testenv::LedgerMatchesDocuments(db))
