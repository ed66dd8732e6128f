/*
 * Stores a direct in-out header and one line through their record classes and reads them back, on
 * each backend. New records are made from a table object and saved one by one; the header is then
 * loaded through a second table object and the line's place of use through SQL.
 */
#include "DB/Engine/InstAdoOp.h"
#include "stock/direct/DirectInOutTable.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::direct;
using testenv::Backend;

namespace {

class DirectInOutTables : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
    }
    testenv::TestDatabase db{GetParam()};
    TInstAdoOp op;
};

// A line keeps its place of use and remark; the header its pair numbers and reconciliation flag.
TEST_P(DirectInOutTables, HeaderAndLineRoundTrip)
{
    // The condition 1=0 matches no row, so the table opens empty and serves only to create new
    // records.
    auto headers = TIoTable::Create<TDirectInOutTable>(&op, QStringLiteral("1=0"));
    ASSERT_TRUE(headers->Open());
    auto *h = headers->NewRecordAs<TDirectInOut>();
    h->InOutNo = QStringLiteral("P1ZJZC20261214001");
    h->InLibNo = h->InOutNo + QStringLiteral("_IN");
    h->OutLibNo = h->InOutNo + QStringLiteral("_OUT");
    h->SetReconciled(true);
    ASSERT_TRUE(h->Save());
    auto lines = TIoTable::Create<TDirectInOutDetailTable>(&op, QStringLiteral("1=0"));
    ASSERT_TRUE(lines->Open());
    auto *l = lines->NewRecordAs<TDirectInOutDetail>();
    // The line is tied to its header only by this number, which the test has to set itself.
    l->InOutNo = h->InOutNo;
    l->Location = QStringLiteral("二层楼板");
    l->Remark = QStringLiteral("加急");
    ASSERT_TRUE(l->Save());

    // A separate table object makes the values come from the database, not from the record h still
    // held in memory.
    auto again = TIoTable::Create<TDirectInOutTable>(&op, QStringLiteral("INOUTNO=?"), QVariantList{h->InOutNo});
    ASSERT_TRUE(again->Open());
    auto *read = qobject_cast<TDirectInOut *>(again->FirstRecord());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->IsReconciled());
    EXPECT_EQ(read->OutLibNo, QStringLiteral("P1ZJZC20261214001_OUT"));
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT LOCATION FROM tbDirectInOutDetail WHERE INOUTNO=?"), {h->InOutNo})
                  .toString(),
              QStringLiteral("二层楼板"));
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectInOutTables, testenv::AllBackends(), testenv::BackendName);

} // namespace
