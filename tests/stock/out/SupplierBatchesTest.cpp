// The supplier check of a return to supplier: batches of the header's supplier with enough stock pass, other
// suppliers' batches are marked grey, lines beyond the batch red; lines of one batch share its stock.
#include "stock/out/SupplierBatches.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IoObject.h"
#include "platform/core/AppDir.h"
#include "ledger/LedgerTables.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::out;
using testenv::Backend;

namespace {

class SupplierBatches : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        platform::SetAppDir(app.path());
        if (db.ok())
            connected = op.ConnectTo(db.connectionString(), &error);
        if (!connected)
            return;
        ledger::EnsureLedgerSchema(op);
        op.ExecSQL(QStringLiteral("CREATE TABLE tbInLib (ID VARCHAR(16), INLIBNO VARCHAR(50), BATCHNO VARCHAR(50), "
                                  "SUPPLIERSID VARCHAR(16))"),
                   true);
    }
    void TearDown() override { platform::SetAppDir(QString()); }
    void StockIn(const QString &batch, const QString &supplier)
    {
        op.ExecSQL(QStringLiteral("INSERT INTO tbInLib (ID, INLIBNO, BATCHNO, SUPPLIERSID) VALUES (?,?,?,?)"),
                   {db::NewObjectID(), QString(QStringLiteral("RK") + batch), batch, supplier});
    }
    void Batch(const QString &res, const QString &lib, const QString &batch, double qty)
    {
        op.ExecSQL(QStringLiteral("INSERT INTO tbBatchStock (ID, RESID, PRONO, BATCHNO, QUANTITY, LIBNO) VALUES "
                                  "(?,?,'P1',?,?,?)"),
                   {db::NewObjectID(), res, batch, qty, lib});
    }
    static TSplitLine Line(const QString &res, const QString &lib, const QString &batch, double qty, double kept = 0)
    {
        TSplitLine l;
        l.ResID = res;
        l.LibNo = lib;
        l.BatchNo = batch;
        l.Quantity = qty;
        l.Kept = kept;
        return l;
    }

    testenv::TestDatabase db{GetParam()};
    testenv::TempAppDir app;
    db::TInstAdoOp op;
    bool connected = false;
    QString error;
};

TEST_P(SupplierBatches, MarksLinesByTheirBatchAndItsSupplier)
{
    SENVARA_REQUIRE_DB(db);
    ASSERT_TRUE(connected) << error.toStdString();
    StockIn("B1", "S1");
    StockIn("B2", "S2");
    Batch("M", "01", "B1", 5);
    Batch("M", "01", "B2", 5);
    QVector<TSplitLine> lines = {
        Line("M", "01", "B1", 3),    // this supplier's batch, enough
        Line("M", "01", "B1", 3),    // the same batch: only 2 left
        Line("M", "01", "B2", 1),    // another supplier's batch
        Line("M", "02", "B1", 1),    // this supplier's batch, but none in that depot
        Line("M", "01", "B1", 4, 5), // a stored line lowered: not examined
    };
    lines[4].Flag = QStringLiteral("x");
    const TSupplierBatchCheck r = CheckReturnSupplierBatches(op, "P1", "S1", lines);
    QStringList flags;
    for (const TSplitLine &l : lines)
        flags << l.Flag;
    EXPECT_EQ(flags, (QStringList{"0", "1", "2", "2", "x"}));
    EXPECT_TRUE(r.OverStock);
    EXPECT_TRUE(r.OtherSupplier);
}

INSTANTIATE_TEST_SUITE_P(Backends, SupplierBatches, testenv::AllBackends(), testenv::BackendName);

} // namespace
