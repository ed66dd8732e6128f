// The eleven lease tables on both backends: made at the program's start (the four the other tables' documents
// need as well), with their columns and the data layer's reconciliation column, opened again without change, and a
// new record's dates today.
#include "lease/LeaseTables.h"

#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "support/ProgramFixture.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::lease;

namespace {

using LeaseTables = testenv::ProgramFixture;

TEST_P(LeaseTables, EveryTableIsMadeWithItsColumns)
{
    db::TIntfDbOp &db = app().Db();
    const QList<QPair<QString, QStringList>> tables = {
        {QStringLiteral("tbLease"),
         {"RECNO", "RECKIND", "SUPPLIERSID", "LEASEDATE", "BACKDATE", "PAIDMONEY", "CALCKIND", "BATCHNO", "AUDITSTATUS",
          "DZFLAG"}},
        {QStringLiteral("tbLeaseDetail"),
         {"RECNO", "RESID", "QUANTITY", "DAILYRENT", "MONTHLYRENT", "LEASEKIND", "DAYS", "REPAIR", "COMPENSATION",
          "REPAIRQTY", "COMPENSATIONQTY", "SOURCENO", "BATCHNO", "BEGINDATE", "ENDDATE"}},
        {QStringLiteral("tbLeaseFeeDetail"), {"SEQ", "RECNO", "FEENAME", "KIND", "TOTAL", "LEASENO"}},
        {QStringLiteral("tbLeaseStop"), {"RECNO", "ORGRECNO", "PRONO", "AUDITSTATUS", "HANDLED"}},
        {QStringLiteral("tbLeaseStopDetail"), {"RECNO", "RESID", "DAYS", "STOPSTATE", "LEASENO"}},
        {QStringLiteral("tbLeaseOtherFee"), {"RECNO", "SUPPLIERSNAME", "TOTALMONEY", "HANDLED"}},
        {QStringLiteral("tbLeaseOtherFeeDetail"), {"RECNO", "ORGRECNO", "RESID", "KIND", "LEASENO"}},
        {QStringLiteral("tbDepreciation"), {"RECNO", "PRONO", "AUDITSTATUS"}},
        {QStringLiteral("tbDepreciationDetail"), {"RECNO", "PRICE", "COEFF", "BATCHNO", "ORGBATCHNO"}},
        {QStringLiteral("tbMatBorrow"), {"RECNO", "PRONO", "AUDITSTATUS", "KIND"}},
        {QStringLiteral("tbMatBorrowDetail"), {"RECNO", "HANDLED", "EDITDATE", "BATCHNO"}},
    };
    // the program makes them at its start (a new site's reports and pickers read them before any lease document is
    // entered); making them once more changes nothing
    EnsureLeaseTables(db);
    for (const auto &[table, columns] : tables) {
        ASSERT_TRUE(db.TableExists(table)) << table.toStdString();
        const QStringList have = db.TableColumns(table);
        for (const QString &c : columns)
            EXPECT_TRUE(have.contains(c, Qt::CaseInsensitive)) << table.toStdString() << "." << c.toStdString();
    }
    // opening again changes nothing: a stored row stays
    auto leases = db::TIoTable::Create<TLeaseTable>(&db);
    ASSERT_TRUE(leases->Open(QStringLiteral("1=0")));
    auto *h = leases->NewRecordAs<TLease>();
    EXPECT_EQ(h->LeaseDate.date(), QDate::currentDate());
    EXPECT_EQ(h->BackDate.date(), QDate::currentDate());
    h->RecNo = QStringLiteral("YHZR20261201001");
    h->RecKind = lkLeaseIn;
    ASSERT_TRUE(h->Save());
    EnsureLeaseTables(db);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT RECKIND FROM tbLease WHERE RECNO='YHZR20261201001'")).toInt(), 1);
    auto borrows = db::TIoTable::Create<TMatBorrowDetailTable>(&db);
    ASSERT_TRUE(borrows->Open(QStringLiteral("1=0")));
    EXPECT_EQ(borrows->NewRecordAs<TMatBorrowDetail>()->EditDate.date(), QDate::currentDate());
}

INSTANTIATE_TEST_SUITE_P(Backends, LeaseTables, testenv::AllBackends(), testenv::BackendName);

} // namespace
