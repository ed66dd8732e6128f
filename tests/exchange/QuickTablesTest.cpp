// The quick-entry tables: an older detail table gains the two return flags, a row keeps every property through a
// save and a read, the flags read True only from 1, and the return flags of a stored row stay as they were.
#include "DB/Engine/InstAdoOp.h"
#include "exchange/QuickDataTable.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::exchange;
using testenv::Backend;

namespace {

// Runs each test once per backend against the test's own database, which SetUp connects through op
// before the body starts. One test builds an old detail table with plain SQL and lets
// EnsureQuickTables upgrade it over new connections. The other sends a row through the table
// objects, alters columns behind their back with SQL, then saves and reads through further table
// objects, so what is compared has passed through the database.
class QuickTables : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
    }
    // Ignores case, so a backend that reports fld still matches FLD.
    bool HasColumn(TIntfDbOp &o, const QString &table, const QString &column)
    {
        for (const QString &c : o.TableColumns(table))
            if (c.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // Declared before op, so it is destroyed after it: the connection object goes before the
    // database it uses.
    testenv::TestDatabase db{GetParam()};
    TInstAdoOp op;
};

TEST_P(QuickTables, AnOlderDetailTableGainsTheReturnFlagsOnce)
{
    // Lacks the five columns checked below and holds one row, so the upgrade has to alter a table
    // with data in it.
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE tbQuickDataDetail (ID CHAR(16) NOT NULL PRIMARY KEY, "
                                          "SEQ INT, MASTERID VARCHAR(50), RKD INT, QUANTITY FLOAT)")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbQuickDataDetail (ID, SEQ, MASTERID, RKD, QUANTITY) "
                                          "VALUES ('Q000000000000001', 1, 'M1', 1, 2.5)")));
    // The second pass meets a table already upgraded and must leave it working.
    for (int open = 0; open < 2; ++open) {
        TInstAdoOp fresh; // the schema is brought up to date once per database operation
        ASSERT_TRUE(fresh.ConnectTo(db.connectionString()));
        EnsureQuickTables(fresh);
        for (const char *column : {"FLD", "THD", "INOUTRECNO", "EDITUSER", "ZJZCD"})
            EXPECT_TRUE(HasColumn(fresh, QStringLiteral("tbQuickDataDetail"), QString::fromLatin1(column))) << column;
        EXPECT_TRUE(fresh.TableExists(QStringLiteral("tbQuickData")));
        // Still 2.5 after both passes: the stored row outlives the added columns.
        EXPECT_EQ(fresh.QueryValue(QStringLiteral("SELECT QUANTITY FROM tbQuickDataDetail")).toDouble(), 2.5);
    }
}

TEST_P(QuickTables, ARowKeepsEveryPropertyAndLeavesTheReturnFlagsAlone)
{
    auto rows = TIoTable::Create<TQuickDataDetailTable>(&op);
    // A condition no row meets: the table opens empty, ready for a new record.
    ASSERT_TRUE(rows->Open(QStringLiteral("1<>1")));
    auto *r = rows->NewRecordAs<TQuickDataDetail>();
    const QString id = r->ID;
    r->Seq = 7;
    r->MasterID = QStringLiteral("M1");
    r->ProNo = QStringLiteral("XM-01");
    r->SetRKD(true);
    r->SetZJZCD(true);
    r->InDate = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    // The quote would end a text literal early if the value were spliced into the SQL.
    r->OrgRecNo = QStringLiteral("P'001");
    r->Supplier = QStringLiteral("华东建材有限公司");
    r->Price = 12.345678;
    r->Quantity = -3.5;
    r->EditUser = QStringLiteral("王五");
    r->InOutRecNo = QStringLiteral("YHZJZC20240305001");
    ASSERT_TRUE(r->Save());
    // the return flags are the grid's: what a row stores there stays whatever the row's saves write
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbQuickDataDetail SET FLD=1, THD=1, CKD=2 WHERE ID=?"), {id}));
    auto stored = TIoTable::Create<TQuickDataDetailTable>(&op);
    ASSERT_TRUE(stored->Open(QStringLiteral("ID=?"), {id}));
    auto *changed = qobject_cast<TQuickDataDetail *>(stored->FirstRecord());
    ASSERT_NE(changed, nullptr);
    changed->RecName = QStringLiteral("三月");
    // Mirrored into r, which is not saved again but serves as the expected values in the final
    // comparison.
    r->RecName = changed->RecName;
    changed->SetObjState(osModified);
    ASSERT_TRUE(changed->Save());

    auto again = TIoTable::Create<TQuickDataDetailTable>(&op);
    ASSERT_TRUE(again->Open(QStringLiteral("ID=?"), {id}));
    auto *read = qobject_cast<TQuickDataDetail *>(again->FirstRecord());
    ASSERT_NE(read, nullptr);
    for (const char *name : {"SEQ", "MASTERID", "PRONO", "RKD", "ZJZCD", "INDATE", "ORGRECNO", "SUPPLIER", "PRICE",
                             "QUANTITY", "EDITUSER", "INOUTRECNO", "RECNAME"})
        EXPECT_EQ(read->Value(QString::fromLatin1(name)).toString(), r->Value(QString::fromLatin1(name)).toString())
            << name;
    // a 2 (or NULL) reads False
    EXPECT_FALSE(read->IsCKD());
    EXPECT_FALSE(read->IsSCDJ());
    // Both flags must still be 1: one reset to 0 gives 1, and a NULL makes the sum NULL, read as
    // 0.
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT FLD + THD FROM tbQuickDataDetail WHERE ID=?"), {id}).toInt(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickTables, testenv::AllBackends(), testenv::BackendName);

} // namespace
