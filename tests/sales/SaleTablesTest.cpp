/*
 * Checks, on a test database of each backend, that EnsureSaleTables brings the sale tables up to
 * date without losing rows, and that sale records start and save as expected. The fixture gives
 * each test its own database and a connected operation object. The schema has to be ensured before
 * a table object is opened on it. Rows written by plain SQL are read back through the table
 * classes and the other way round, so neither path only confirms itself.
 */
#include "sales/SaleTables.h"

#include "DB/Engine/InstAdoOp.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::sales;
using testenv::Backend;

namespace {

class SaleTables : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // unconnected op.
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
    }
    // Compares without regard to case because PostgreSQL folds unquoted names to lower case, while
    // the tests ask in upper case.
    bool HasColumn(const QString &table, const QString &column)
    {
        for (const QString &c : op.TableColumns(table))
            if (c.compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // Reads the declared width from the server's own catalog, lower-casing both sides for the same
    // folding. A null or invalid value becomes 0 in toInt, which matches none of the expected
    // widths.
    int ServerLength(const QString &table, const QString &column)
    {
        return op
            .QueryValue(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns WHERE "
                                       "lower(table_name)=lower(?) AND lower(column_name)=lower(?)"),
                        {table, column})
            .toInt();
    }
    // Declared before op, so op is destroyed first, while the database object still exists.
    testenv::TestDatabase db{GetParam()};
    TInstAdoOp op;
};

// An older database's tbSale (no linked stock-in, no real supplier, a narrow remark) and lines table are brought
// up to date at the open: the three columns are added, the narrow text columns widened, the stored rows kept; a
// second open changes nothing.
TEST_P(SaleTables, OlderTablesAreWidenedAndKeepTheirRows)
{
    ASSERT_TRUE(op.ExecSQL(QStringLiteral(
        "CREATE TABLE tbSale (ID CHAR(16) NOT NULL PRIMARY KEY, PRONO VARCHAR(50), RECNO VARCHAR(50), "
        "RECNAME VARCHAR(255), ORGRECNO VARCHAR(50), SALEDATE TIMESTAMP, OPERATDATE TIMESTAMP, BUYERID VARCHAR(16), "
        "BUYERNAME VARCHAR(100), TOTALMONEY FLOAT, PAIDMONEY FLOAT, OPUSER VARCHAR(20), LASTDATE TIMESTAMP, "
        "LIBNO VARCHAR(20), KIND INT, REMARK VARCHAR(500), HANDLED VARCHAR(50), AUDITSTATUS INT, "
        "BATCHNO VARCHAR(50), FILELIST VARCHAR(5000), SALER VARCHAR(50))")));
    // The narrow widths matter here: REMARK 100, LIBNO 20 and BATCHNO 20 must come out as 500, 50
    // and 50.
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE tbSaleDetail (ID CHAR(16) NOT NULL PRIMARY KEY, "
                                          "RECNO VARCHAR(50), RESID CHAR(16) NOT NULL, QUANTITY FLOAT, PRICE FLOAT, "
                                          "DISCOUNT FLOAT, ORGPRICE FLOAT, RATIO FLOAT, REMARK VARCHAR(100), "
                                          "BRAND VARCHAR(20), SEQ INT, LIBNO VARCHAR(20), BATCHNO VARCHAR(20))")));
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO tbSale (ID, PRONO, RECNO, KIND, TOTALMONEY) "
                                          "VALUES ('S000000000000001', 'P1', 'P1XS20261201001', 2, 12.5)")));

    // The checks below run after both passes, so they see the state the second one left.
    for (int open = 0; open < 2; ++open) {
        TInstAdoOp fresh; // the schema is brought up to date once per database operation
        ASSERT_TRUE(fresh.ConnectTo(db.connectionString()));
        EnsureSaleTables(fresh);
    }
    for (const char *column : {"GLINLIBNO", "REALSUPPID", "REALSUPPNAME", "DZFLAG"})
        EXPECT_TRUE(HasColumn(QStringLiteral("tbSale"), QString::fromLatin1(column))) << column;
    // The test never creates tbSaleFee, so this column exists only if EnsureSaleTables made the
    // whole table.
    EXPECT_TRUE(HasColumn(QStringLiteral("tbSaleFee"), QStringLiteral("MARK")));
    // Other backends skip the width checks but still go through the column and row checks.
    if (GetParam() == Backend::PostgreSQL) {
        EXPECT_EQ(ServerLength(QStringLiteral("tbSale"), QStringLiteral("REMARK")), 1000);
        EXPECT_EQ(ServerLength(QStringLiteral("tbSaleDetail"), QStringLiteral("REMARK")), 500);
        EXPECT_EQ(ServerLength(QStringLiteral("tbSaleDetail"), QStringLiteral("BATCHNO")), 50);
        EXPECT_EQ(ServerLength(QStringLiteral("tbSaleDetail"), QStringLiteral("LIBNO")), 50);
    }

    auto headers =
        TIoTable::Create<TSaleTable>(&op, QStringLiteral("RECNO=?"), QVariantList{QStringLiteral("P1XS20261201001")});
    ASSERT_TRUE(headers->Open());
    auto *sale = qobject_cast<TSale *>(headers->FirstRecord());
    // The cast gives null for a missing record or one of another type, so this must stop the test
    // before the fields are read.
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->Kind, 2);
    EXPECT_DOUBLE_EQ(sale->TotalMoney, 12.5);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT COUNT(*) FROM tbSale")).toInt(), 1);
}

// A new line holds the discount 1 and no base price or ratio; a return header keeps its kind, and a save of a
// stored header never changes what finance received on it.
TEST_P(SaleTables, NewRecordsAndFinanceColumnsRoundTrip)
{
    EnsureSaleTables(op);
    // The condition matches no row: the table is opened only to make new records from it.
    auto lines = TIoTable::Create<TSaleDetailTable>(&op, QStringLiteral("1=0"));
    ASSERT_TRUE(lines->Open());
    auto *line = lines->NewRecordAs<TSaleDetail>();
    EXPECT_DOUBLE_EQ(line->Discount, 1.0);
    EXPECT_DOUBLE_EQ(line->OrgPrice, 0.0);
    EXPECT_DOUBLE_EQ(line->Ratio, 0.0);

    auto headers = TIoTable::Create<TSaleTable>(&op, QStringLiteral("1=0"));
    ASSERT_TRUE(headers->Open());
    auto *sale = headers->NewRecordAs<TSale>();
    sale->RecNo = QStringLiteral("P1XSTH20261201001");
    sale->Kind = skReturn;
    sale->RealSuppName = QStringLiteral("实际供应商甲");
    ASSERT_TRUE(sale->Save());
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT KIND FROM tbSale WHERE RECNO=?"), {sale->RecNo}).toInt(), 2);

    // Writes past the record object, as finance would, so sale does not know of the 40.
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("UPDATE tbSale SET PAIDMONEY=40 WHERE ID=?"), {sale->ID}));
    // Gives the object a value that differs from the stored 40. If Save wrote this column, the
    // check below would read 0.
    sale->PaidMoney = 0;
    sale->Remark = QStringLiteral("改备注");
    ASSERT_TRUE(sale->Save());
    EXPECT_DOUBLE_EQ(op.QueryValue(QStringLiteral("SELECT PAIDMONEY FROM tbSale WHERE ID=?"), {sale->ID}).toDouble(),
                     40.0);
    EXPECT_EQ(op.QueryValue(QStringLiteral("SELECT REALSUPPNAME FROM tbSale WHERE ID=?"), {sale->ID}).toString(),
              QStringLiteral("实际供应商甲"));
}

// Runs every TEST_P above once for each backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, SaleTables, testenv::AllBackends(), testenv::BackendName);

} // namespace
