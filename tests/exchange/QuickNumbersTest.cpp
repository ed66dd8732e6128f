// The numbers of the generated documents and batches: serials as they are written, the document numbers of a
// project by kind and date, and the batch numbers after the highest batch of a date (the registry and the batch
// stock both taken into account, the search bounded).
#include "exchange/QuickNumbers.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/RecNo.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara::db;
using namespace senvara::exchange;
using testenv::Backend;

namespace {

TEST(QuickSerials, SerialsAndTheSerialAfterTheHighestBatch)
{
    for (const auto &[serial, text] :
         QList<QPair<int, QString>>{{1, "001"}, {12, "012"}, {999, "999"}, {1000, "001000"}, {12345, "0012345"}})
        EXPECT_EQ(FormatSerial(serial), text) << serial;
    const QString stem = QStringLiteral("20240305");
    for (const auto &[highest, next] : QList<QPair<QString, int>>{{"20240305007", 8},
                                                                  {"20240305999", 1000},
                                                                  {"20240305000", 2},
                                                                  {"20240305001000", 1001},
                                                                  {"20240305ABC", 2},
                                                                  {"", 2}})
        EXPECT_EQ(NextBatchSerial(stem, highest), next) << highest.toStdString();
}

class QuickNumbers : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(db);
        ASSERT_TRUE(op.ConnectTo(db.connectionString()));
        EnsureRecNoTable(op);
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE TBBATCHSTOCK (ID CHAR(16) NOT NULL PRIMARY KEY, PRONO "
                                              "VARCHAR(50), RESID CHAR(16), LIBNO VARCHAR(50), BATCHNO VARCHAR(50), "
                                              "QUANTITY FLOAT, PRICE FLOAT)")));
    }
    void Batch(const QString &batchNo)
    {
        ASSERT_TRUE(op.ExecSQL(QStringLiteral("INSERT INTO TBBATCHSTOCK (ID, PRONO, RESID, LIBNO, BATCHNO, QUANTITY) "
                                              "VALUES (?, 'XM-01', 'R1', '0001', ?, 1)"),
                               {NewObjectID(), batchNo}));
    }
    testenv::TestDatabase db{GetParam()};
    TInstAdoOp op;
};

TEST_P(QuickNumbers, DocumentNumbersRunPerProjectKindAndDate)
{
    const QDate day(2024, 3, 5);
    EXPECT_EQ(ReserveDocumentNumber(op, QStringLiteral("YH"), TQuickDocKind::StockIn, day), "YHRK20240305001");
    EXPECT_EQ(ReserveDocumentNumber(op, QStringLiteral("YH"), TQuickDocKind::StockIn, day), "YHRK20240305002");
    // a return that day starts again under its own code; a project without a prefix begins with the code
    EXPECT_EQ(ReserveDocumentNumber(op, QStringLiteral("YH"), TQuickDocKind::ReturnToSupplier, day), "YHTH20240305001");
    EXPECT_EQ(ReserveDocumentNumber(op, QString(), TQuickDocKind::ReturnToStore, day), "FK20240305001");
    EXPECT_EQ(ReserveDocumentNumber(op, QStringLiteral("YH"), TQuickDocKind::DirectInOut, day.addDays(1)),
              "YHZJZC20240306001");
    // a number another client holds is passed over
    ASSERT_TRUE(ReserveRecNo(op, QStringLiteral("YHCK20240305001")));
    EXPECT_EQ(ReserveDocumentNumber(op, QStringLiteral("YH"), TQuickDocKind::Issue, day), "YHCK20240305002");
}

// The thousandth document of a kind, project and day goes on with two zeros in front of four digits.
TEST_P(QuickNumbers, TheThousandthDocumentNumberOfADayIsGiven)
{
    op.BeginTrans();
    for (int serial = 1; serial <= 999; ++serial)
        ASSERT_TRUE(ReserveRecNo(op, QStringLiteral("YHRK20240309%1").arg(serial, 3, 10, QLatin1Char('0'))));
    ASSERT_TRUE(op.CommitTrans());
    const QDate day(2024, 3, 9);
    EXPECT_EQ(ReserveDocumentNumber(op, QStringLiteral("YH"), TQuickDocKind::StockIn, day), "YHRK20240309001000");
    EXPECT_EQ(ReserveDocumentNumber(op, QStringLiteral("YH"), TQuickDocKind::StockIn, day), "YHRK20240309001001");
    // a serial freed below is given first again
    ASSERT_TRUE(FreeRecNo(op, QStringLiteral("YHRK20240309500")));
    EXPECT_EQ(ReserveDocumentNumber(op, QStringLiteral("YH"), TQuickDocKind::StockIn, day), "YHRK20240309500");
}

TEST_P(QuickNumbers, BatchNumbersFollowTheHighestBatchOfTheDate)
{
    const QDate day(2024, 3, 5);
    // none of that date yet
    EXPECT_EQ(ReserveBatchNumber(op, day), "20240305001");
    // after the highest of the date, past what the registry holds
    Batch(QStringLiteral("20240305007"));
    ASSERT_TRUE(ReserveRecNo(op, QStringLiteral("20240305008")));
    EXPECT_EQ(ReserveBatchNumber(op, day), "20240305009");
    // after 999 the serial goes on with two zeros in front
    Batch(QStringLiteral("20240305999"));
    EXPECT_EQ(ReserveBatchNumber(op, day), "20240305001000");
    // a highest batch of zeros after the stem gives 2
    EXPECT_EQ(ReserveBatchNumber(op, QDate(2024, 3, 6)), "20240306001");
    Batch(QStringLiteral("20240307000"));
    EXPECT_EQ(ReserveBatchNumber(op, QDate(2024, 3, 7)), "20240307002");
}

TEST_P(QuickNumbers, TheBatchSearchEndsWhereItsBoundIs)
{
    const QDate day(2024, 3, 8);
    // every candidate the search may try is taken
    for (int serial = 1; serial <= kBatchSearchBound; ++serial)
        ASSERT_TRUE(ReserveRecNo(op, QStringLiteral("20240308") + FormatSerial(serial)));
    try {
        ReserveBatchNumber(op, day);
        ADD_FAILURE() << "a batch number was given";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("批次编号已用完：20240308"))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, QuickNumbers, testenv::AllBackends(), testenv::BackendName);

} // namespace
