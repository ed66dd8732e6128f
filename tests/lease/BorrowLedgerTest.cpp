// The tool borrow ledger values each line at the price of its own batch: the batch of its number in its document's
// project and depot, on both backends. One batch number (the default batch's above all) is a batch of its own in
// every project and depot, each at its own price.
#include "lease/BorrowLedger.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "ledger/LedgerTables.h"
#include "support/ProgramFixture.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::lease;
using Seed = testenv::TestProgram::Seed;

namespace borrowledgertest {

class BorrowLedger : public testenv::ProgramFixture {
protected:
    void Exec(const QString &sql, const QVariantList &params)
    {
        ASSERT_TRUE(app().Db().ExecSQL(sql, params)) << sql.toStdString();
    }
    void Batch(const QString &proNo, const QString &libNo, const QString &batchNo, double price)
    {
        Exec(QStringLiteral(
                 "INSERT INTO tbBatchStock (ID,PRONO,LIBNO,RESID,BATCHNO,QUANTITY,PRICE) VALUES (?,?,?,?,?,?,?)"),
             {db::NewObjectID(), proNo, libNo, app().MaterialId(Seed::Rebar), batchNo, 100.0, price});
    }
    // A tool borrow (kind 1) or return (kind 2) of one line of the batch.
    void Tools(int kind, const QString &proNo, const QString &libNo, const QString &batchNo, double qty)
    {
        const QString recNo = QStringLiteral("JY-%1").arg(++m_docs);
        Exec(QStringLiteral("INSERT INTO tbMatBorrow (ID,RECNO,PRONO,KIND,OPERATDATE,HANDLED) VALUES (?,?,?,?,?,?)"),
             {db::NewObjectID(), recNo, proNo, kind, QDate(2024, 3, 1).startOfDay(), Seed::Employee});
        Exec(QStringLiteral("INSERT INTO tbMatBorrowDetail (ID,SEQ,RECNO,RESID,LIBNO,QUANTITY,BATCHNO,EDITDATE) VALUES "
                            "(?,1,?,?,?,?,?,?)"),
             {db::NewObjectID(), recNo, app().MaterialId(Seed::Rebar), libNo, qty, batchNo,
              QDate(2024, 3, 1).startOfDay()});
    }

private:
    int m_docs = 0;
};

TEST_P(BorrowLedger, EachLineIsValuedAtItsOwnProjectsAndDepotsBatch)
{
    const QString defaultBatch = ledger::DefaultBatchNo(), other = QStringLiteral("0002");
    Batch(Seed::ProNo, Seed::Depot, defaultBatch, 4);       // the project's own
    Batch(Seed::OtherProNo, Seed::Depot, defaultBatch, 12); // the dearer one of another project
    Batch(Seed::ProNo, other, defaultBatch, 7);             // the same number in another depot of the project
    Tools(1, Seed::ProNo, Seed::Depot, defaultBatch, 10);
    Tools(2, Seed::ProNo, Seed::Depot, defaultBatch, 2.5);
    Tools(1, Seed::OtherProNo, Seed::Depot, defaultBatch, 3);
    struct Case {
        const char *what;
        QString proNo;
        double qty, total, backQty, backTotal;
    };
    const Case cases[] = {
        {"the project's depot at 4", Seed::ProNo, 10, 10 * 4.0, 2.5, 2.5 * 4.0},
        {"the other project's at 12", Seed::OtherProNo, 3, 3 * 12.0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBorrowLedgerFilter filter;
        filter.proNo = c.proNo;
        const auto rows = ReadBorrowLedger(app().Db(), filter);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(rows[0].qty, c.qty);
        EXPECT_DOUBLE_EQ(rows[0].total, c.total);
        EXPECT_DOUBLE_EQ(rows[0].backQty, c.backQty);
        EXPECT_DOUBLE_EQ(rows[0].backTotal, c.backTotal);
        // the lines add up to the row, each at its batch's price
        double lines = 0;
        for (const TBorrowLedgerLine &l : ReadBorrowLedgerLines(app().Db(), filter, rows[0].resId))
            lines += l.Total();
        EXPECT_DOUBLE_EQ(lines, c.total + c.backTotal);
    }
    // a line of the project's other depot at that depot's price
    Tools(1, Seed::ProNo, other, defaultBatch, 1);
    TBorrowLedgerFilter filter;
    filter.proNo = Seed::ProNo;
    const auto rows = ReadBorrowLedger(app().Db(), filter);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].total, 10 * 4.0 + 1 * 7.0);
}

INSTANTIATE_TEST_SUITE_P(Backends, BorrowLedger, testenv::AllBackends(), testenv::BackendName);

} // namespace borrowledgertest
