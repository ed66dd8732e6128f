/*
 * Saves allocation headers, allocation lines and loss lines through the record layer and reads
 * them back, once for each backend of the suite. The fixture holds a database and a connection to
 * it for each test. A test opens a table object, adds records with NewRecordAs, saves them, and
 * then checks the result through a second table object or with plain SQL. The counts rely on no
 * earlier rows with the same keys.
 */
#include "DB/Engine/InstAdoOp.h"
#include "stock/transfer/AllocationTable.h"
#include "stock/transfer/LossTable.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::transfer;
using testenv::Backend;

namespace {

class TransferTables : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // connection that was not made.
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
    }
    // Declared before op, so op is destroyed first and the connection object is gone before its
    // database object.
    testenv::TestDatabase db{GetParam()};
    TInstAdoOp op;
};

// The receipt state keeps a refusal apart from a pending pair; the forms' "confirmed" is true only for 1.
TEST_P(TransferTables, ReceiptStateIsStoredAndReadBack)
{
    auto headers = TIoTable::Create<TAllocationTable>(&op, QStringLiteral("PRONO=?"), QVariantList{"P1"});
    ASSERT_TRUE(headers->Open());
    const struct {
        const char *no;
        TReceiptState state;
        bool received;
        bool refused;
    } cases[] = {{"A1DBIN20261214001", TReceiptState::Pending, false, false},
                 {"A1DBIN20261214002", TReceiptState::Received, true, false},
                 {"A1DBIN20261214003", TReceiptState::Refused, false, true}};
    for (const auto &c : cases) {
        auto *h = headers->NewRecordAs<TAllocation>();
        h->ProNo = QStringLiteral("P1");
        h->AllocationNo = QString::fromLatin1(c.no);
        h->RecKind = int(TTransferDirection::In);
        h->SetReceiptState(c.state);
        ASSERT_TRUE(h->Save());
    }
    // A second table object runs a new query, apart from the records the first one holds. The
    // ORDER BY brings the numbers ending in 001, 002 and 003 in the order of cases, which lets i
    // pick the expected values.
    auto again =
        TIoTable::Create<TAllocationTable>(&op, QStringLiteral("PRONO=? ORDER BY ALLOCATIONNO"), QVariantList{"P1"});
    ASSERT_TRUE(again->Open());
    int i = 0;
    for (auto *r = again->FirstRecord(true); r; r = again->NextRecord(true), ++i) {
        auto *h = qobject_cast<TAllocation *>(r);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->Received(), cases[i].received) << cases[i].no;
        EXPECT_EQ(h->Refused(), cases[i].refused) << cases[i].no;
        EXPECT_TRUE(h->IsIn());
    }
    // If the query returned no row, the loop's checks would not run at all; this count catches
    // that.
    EXPECT_EQ(i, 3);
}

// One material may stand on two lines of one document (one per batch); a new header starts empty.
TEST_P(TransferTables, TwoLinesOfOneMaterialOnTwoBatches)
{
    TAllocation fresh;
    EXPECT_EQ(fresh.Kind, 0);
    EXPECT_EQ(fresh.RecKind, 0);
    EXPECT_EQ(fresh.ReceiveConfirm, 0);

    // The filter matches no row: the table is opened only to add records.
    auto lines = TIoTable::Create<TAllocationDetailTable>(&op, QStringLiteral("1=0"));
    ASSERT_TRUE(lines->Open());
    for (const char *batch : {"20261201001", "20261202001"}) {
        auto *l = lines->NewRecordAs<TAllocationDetail>();
        l->AllocationNo = QStringLiteral("A1DBOUT20261214001");
        l->ResID = QStringLiteral("M000000001");
        l->Quantity = 5;
        l->BatchNo = QString::fromLatin1(batch);
        ASSERT_TRUE(l->Save());
    }
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbAllocationDetail WHERE RESID=?"),
                            {QStringLiteral("M000000001")})
                  .toInt(),
              2);

    auto losses = TIoTable::Create<TLossDetailTable>(&op, QStringLiteral("1=0"));
    ASSERT_TRUE(losses->Open());
    auto *loss = losses->NewRecordAs<TLossDetail>();
    loss->RecNo = QStringLiteral("A1SH20261214001");
    // A fraction, so a column that kept whole numbers only would fail the check below.
    loss->Quantity = 2.5;
    ASSERT_TRUE(loss->Save());
    EXPECT_DOUBLE_EQ(
        op.QueryValue(QStringLiteral("SELECT QUANTITY FROM tbLossDetail WHERE RECNO=?"), {loss->RecNo}).toDouble(),
        2.5);
}

INSTANTIATE_TEST_SUITE_P(Backends, TransferTables, testenv::AllBackends(), testenv::BackendName);

} // namespace
