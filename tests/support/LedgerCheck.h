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
// 3"); empty when the ledger matches. Stock rows are compared by key and quantity (rows of 0 count as missing);
// journals by the sum of their quantities per project, depot, material, document and kind. The database must
// not be inside a transaction.
QString LedgerDifferences(senvara::db::TIntfDbOp &db);

::testing::AssertionResult LedgerMatchesDocuments(senvara::db::TIntfDbOp &db);

} // namespace testenv

#define EXPECT_LEDGER_CONSISTENT(db) EXPECT_TRUE(::testenv::LedgerMatchesDocuments(db))
#define ASSERT_LEDGER_CONSISTENT(db) ASSERT_TRUE(::testenv::LedgerMatchesDocuments(db))
