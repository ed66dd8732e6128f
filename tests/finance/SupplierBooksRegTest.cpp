// Supplier opening balances through their manager, on both backends: numbers, saving and deleting with what the
// payments settled of an entry, the refusals (one table of cases, nothing written by any of them), payment
// requests of other modules, and the list's reading of entries without dates.
#include "finance/SupplierBooksReg.h"

#include "DB/Engine/RecNo.h"
#include "PaymentProof.h"
#include "finance/FinanceMan.h"
#include "support/DatabaseDay.h"
#include "toolkit/DocRoutines.h"

#include <functional>

using namespace senvara;
using namespace senvara::finance;
using namespace financetest;
using testenv::Backend;

namespace {

// Checks supplier opening entries where two managers meet: the entry manager and the payment
// manager write to one database, so a payment made through one changes what the other may save or
// delete. Each test runs once per backend with its own proof, which supplies the database, the
// payment manager and the presenter that collects messages. The usual path is to store an entry,
// register it with the proof as a payment target, pay it, then alter, list or delete it. Results
// are read back by SQL as well as from the objects, so a correct object cannot hide a wrong row.
class SupplierBooksRegTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        proof = std::make_unique<PaymentProof>(GetParam());
        // The database is asked before the proof itself: a backend that cannot be reached skips
        // the test, while a proof that fails on a working database fails it.
        if (!proof->database().ok())
            GTEST_SKIP() << proof->database().error().toStdString();
        ASSERT_TRUE(proof->ok()) << proof->error().toStdString();
        man = std::make_unique<TSupplierBooksRegMan>(nullptr, proof->db());
    }
    void TearDown() override
    {
        // The manager was built on the proof's database, so it goes first. After a skipped SetUp
        // it is still null, and reset() does nothing then.
        man.reset();
        proof.reset();
    }
    // A new entry as the dialog fills it, saved; its record.
    std::unique_ptr<TSupplierBooksReg> Stored(double total, const QString &proNo = QStringLiteral("P1"))
    {
        auto e = std::make_unique<TSupplierBooksReg>();
        // Taking the number already reserves it, before any row exists; a caller that never saves
        // has to give it back with FreeNumber.
        e->RecNo = man->NewNumber();
        e->SupplierID = QStringLiteral("S1");
        e->SupplierName = QStringLiteral("供应商甲");
        e->ProNo = proNo;
        e->Handled = QStringLiteral("王五");
        e->Total = total;
        e->InvoiceKind = QStringLiteral("普票");
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns one. After a failed save the caller still gets the
        // entry.
        EXPECT_TRUE(man->Save(*e, true)) << man->LastError().toStdString();
        return e;
    }
    // The entry becomes a target of the proof's payments.
    void Payable(const TSupplierBooksReg &e) { proof->Track(Target{TargetKind::Opening, e.RecNo, e.Total}); }
    QVariant Value(const QString &sql, const QVariantList &params = {}) { return proof->Value(sql, params); }

    // Declared before man, so that the implicit destruction, which runs in reverse order, also
    // ends the manager before its database.
    std::unique_ptr<PaymentProof> proof;
    std::unique_ptr<TSupplierBooksRegMan> man;
};

TEST_P(SupplierBooksRegTest, NumbersAreTheStemOfTheServerDayWithTheFirstFreeSerial)
{
    // The day is the database's, not the test machine's; with the local date the expected stem
    // would differ whenever the two clocks stand on different days.
    const QString stem = QStringLiteral("GYSQCZ-") + testenv::DatabaseDayStamp(&proof->db());
    auto first = Stored(100);
    EXPECT_EQ(first->RecNo, stem + QStringLiteral("001"));
    const QString second = man->NewNumber();
    EXPECT_EQ(second, stem + QStringLiteral("002"));
    // a number given back (the dialog cancelled) is free again; a stored entry's number is not
    EXPECT_TRUE(man->FreeNumber(second));
    EXPECT_FALSE(db::IsRecNoReserved(proof->db(), second));
    // FreeNumber answers true here too although the reservation stays, so its result does not tell
    // whether a number was released.
    EXPECT_TRUE(man->FreeNumber(first->RecNo));
    EXPECT_TRUE(db::IsRecNoReserved(proof->db(), first->RecNo));
    // Serial 001 is held by the stored entry and 002 was released, so the gap is filled again and
    // 003 is not reached.
    EXPECT_EQ(man->NewNumber(), second);
}

TEST_P(SupplierBooksRegTest, PaymentsSettleAnEntryAndItsSaveKeepsWhatTheyPaid)
{
    // The third decimal is there to show the rounding: 300.456 is stored as 300.46.
    auto e = Stored(300.456);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT TOTAL FROM tbSupplierBooksReg WHERE ID=?"), {e->ID}).toDouble(),
                     300.46);
    Payable(*e);
    // Both amounts of the line settle the entry: 120 + 5 = 125.
    const QString pay = proof->NewPayment({Pay{e->RecNo, 120, 5}});
    ASSERT_FALSE(pay.isEmpty()) << proof->man().LastError().toStdString();
    EXPECT_DOUBLE_EQ(proof->Paid(e->RecNo), 125);
    // The entry manager must arrive at the same figure as the proof, since its own refusals depend
    // on it.
    EXPECT_DOUBLE_EQ(man->PaidByPayments(e->RecNo), 125);
    // an alteration of the stored copy (whose PAYABLE is still 0) leaves what the payments settled
    e->Remark = QStringLiteral("改过");
    e->Total = 125; // exactly what was paid: allowed
    ASSERT_TRUE(man->Save(*e, false)) << man->LastError().toStdString();
    // The save also brings the object up to date: it was never reloaded after the payment, yet now
    // shows the 125.
    EXPECT_DOUBLE_EQ(e->Payable, 125);
    EXPECT_DOUBLE_EQ(proof->Paid(e->RecNo), 125);
    // the listed entry: what it owes and what was paid of it
    const std::vector<TListedOpening> listed = man->List({});
    ASSERT_EQ(listed.size(), 1u);
    // The entry carries only the project number P1; the list adds the name.
    EXPECT_EQ(listed[0].ProName, QStringLiteral("一号楼"));
    EXPECT_DOUBLE_EQ(listed[0].Entry->Payable, 125);
    // Total 125 less 125 paid leaves 0, which is why the filter for outstanding entries below
    // finds nothing.
    EXPECT_DOUBLE_EQ(listed[0].Entry->Unpaid(), 0);
    TSupplierBooksRegFilter outstanding;
    outstanding.OutstandingOnly = true;
    EXPECT_TRUE(man->List(outstanding).empty());
    // with the payment gone the entry can go too, and its number with it
    ASSERT_TRUE(proof->Delete(pay));
    EXPECT_DOUBLE_EQ(proof->Paid(e->RecNo), 0);
    // Delete takes record IDs, not entry numbers. It works only now that the payment is gone; a
    // paid entry is refused, as the table of refusals shows.
    ASSERT_TRUE(man->Delete({e->ID})) << man->LastError().toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbSupplierBooksReg")).toInt(), 0);
    EXPECT_FALSE(db::IsRecNoReserved(proof->db(), e->RecNo));
}

// Every refusal of the manager: the message, and nothing written (the stored entries as they were).
TEST_P(SupplierBooksRegTest, RefusalsWriteNothing)
{
    // One entry with 200 of 500 paid and one without payments: the cases need both to tell a
    // refusal caused by payments from one caused by a duplicate number.
    auto paid = Stored(500);
    auto other = Stored(80);
    Payable(*paid);
    ASSERT_FALSE(proof->NewPayment({Pay{paid->RecNo, 200}}).isEmpty()) << proof->man().LastError().toStdString();

    struct Case {
        const char *name;
        std::function<bool()> run;
        QString message;
    };
    // Changes a clone, so the paid entry keeps its stored values for the cases that follow.
    // Lowering the total to 199.99 misses the 200.00 paid by one cent; a total equal to the paid
    // sum is accepted in the test above.
    const auto altered = [&](const std::function<void(TSupplierBooksReg &)> &change) {
        std::unique_ptr<TSupplierBooksReg> copy = paid->CloneAs<TSupplierBooksReg>();
        change(*copy);
        return man->Save(*copy, false);
    };
    // Fills in what the manager demands of a new entry, so that the one change made by a case is
    // the only reason for its refusal.
    const auto fresh = [&](const std::function<void(TSupplierBooksReg &)> &change) {
        TSupplierBooksReg e;
        e.RecNo = QStringLiteral("GYSQCZ-NEU");
        e.SupplierID = QStringLiteral("S1");
        e.SupplierName = QStringLiteral("供应商甲");
        e.Handled = QStringLiteral("王五");
        e.Total = 10;
        change(e);
        return man->Save(e, true);
    };
    const QList<Case> cases = {
        {"blank number", [&] { return fresh([](TSupplierBooksReg &e) { e.RecNo = QStringLiteral("  "); }); },
         opening_text::NoNumber},
        {"no supplier", [&] { return fresh([](TSupplierBooksReg &e) { e.SupplierID.clear(); }); },
         opening_text::NoSupplier},
        {"no handler", [&] { return fresh([](TSupplierBooksReg &e) { e.Handled.clear(); }); }, opening_text::NoHandler},
        {"a number another entry holds", [&] { return fresh([&](TSupplierBooksReg &e) { e.RecNo = other->RecNo; }); },
         opening_text::Duplicate},
        {"renumbered onto another entry",
         [&] {
             // The clone is of the unpaid entry: a paid one may not be renumbered at all, and that
             // message would hide the duplicate.
             std::unique_ptr<TSupplierBooksReg> copy = other->CloneAs<TSupplierBooksReg>();
             copy->RecNo = paid->RecNo;
             return man->Save(*copy, false);
         },
         opening_text::Duplicate},
        {"lowered below what was paid", [&] { return altered([](TSupplierBooksReg &e) { e.Total = 199.99; }); },
         opening_text::BelowPaid + QStringLiteral("200.00）！")},
        {"a paid entry renumbered",
         [&] { return altered([](TSupplierBooksReg &e) { e.RecNo = QStringLiteral("GYSQCZ-X"); }); },
         opening_text::Renumbered},
        {"a paid entry deleted",
         [&] {
             // The deletable entry comes first on purpose. The snapshot must still hold both rows
             // afterwards, so one refused entry has to stop the whole deletion.
             return man->Delete({other->ID, paid->ID});
         },
         paid->RecNo + opening_text::InUse},
        {"an entry deleted meanwhile",
         [&] {
             // Complete except for an ID that no row has, so the checks of required fields pass
             // and the missing row is what refuses it. Saving it as an alteration must not insert
             // it.
             TSupplierBooksReg ghost;
             ghost.ID = QStringLiteral("NOSUCHID");
             ghost.RecNo = QStringLiteral("GYSQCZ-G");
             ghost.SupplierID = QStringLiteral("S1");
             ghost.SupplierName = QStringLiteral("供应商甲");
             ghost.Handled = QStringLiteral("王五");
             return man->Save(ghost, false);
         },
         opening_text::Gone},
    };
    // Ordered by ID so that two readings compare row by row; PAYABLE is included to catch a
    // refusal that disturbs only the settled amount.
    const auto snapshot = [&] {
        QStringList rows;
        auto ds =
            proof->db().OpenQuery(QStringLiteral("SELECT ID,RECNO,TOTAL,PAYABLE FROM tbSupplierBooksReg ORDER BY ID"));
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(ds->Value(0).toString(), ds->Value(1).toString())
                        .arg(ds->Value(2).toDouble())
                        .arg(ds->Value(3).toDouble());
        return rows;
    };
    const QStringList before = snapshot();
    // Without this an empty reading would equal every later empty reading and prove nothing.
    ASSERT_EQ(before.size(), 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The presenter keeps the messages of earlier cases, so only those after this position
        // belong to the current one.
        const int said = int(proof->presenter().Texts().size());
        EXPECT_FALSE(c.run());
        EXPECT_EQ(man->LastError(), c.message);
        EXPECT_EQ(proof->presenter().Texts().mid(said).size(), 1) << "the refusal is shown once";
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_P(SupplierBooksRegTest, EntriesWithoutDatesAreListedWithoutThem)
{
    // The row below is inserted by plain SQL, so the table has to exist before it.
    man->EnsureTable();
    ASSERT_TRUE(proof->db().ExecSQL(QStringLiteral("INSERT INTO tbSupplierBooksReg (ID,RECNO,SUPPLIERID,SUPPLIERNAME,"
                                                   "TOTAL,PAYABLE) VALUES ('OLD1','QC-OLD','S1','供应商甲',50,0)")));
    const std::vector<TListedOpening> listed = man->List({});
    ASSERT_EQ(listed.size(), 1u);
    // A NULL date column must come back as an invalid date, not as some default day.
    EXPECT_FALSE(listed[0].Entry->EditDate.isValid());
    EXPECT_FALSE(listed[0].Entry->LastDate.isValid());
    EXPECT_TRUE(listed[0].ProName.isEmpty());
    // saved again: dated, never a zero date
    std::unique_ptr<TSupplierBooksReg> e = std::move(const_cast<TListedOpening &>(listed[0]).Entry);
    // The inserted row has no handler, and Save refuses an entry without one.
    e->Handled = QStringLiteral("王五");
    ASSERT_TRUE(man->Save(*e, false)) << man->LastError().toStdString();
    EXPECT_FALSE(Value(QStringLiteral("SELECT EDITDATE FROM tbSupplierBooksReg WHERE ID='OLD1'")).isNull());
}

// A payment request of another module: a payment (or receipt) of one line on the related document, saved with the
// payment manager's checks and write-back; dropped without its project, supplier or related number, refused for a
// project that is not there.
TEST_P(SupplierBooksRegTest, PaymentRequestsAreSavedLikeAnyPayment)
{
    proof->Add(TargetKind::StockIn, QStringLiteral("RK1"), 1000);
    TPayInfoRec request;
    request.ProNo = QStringLiteral("P1");
    request.SupplierID = QStringLiteral("S1");
    request.OpUser = QStringLiteral("张三");
    request.Kind = QStringLiteral("付款");
    request.RelationNo = QStringLiteral("RK1");
    // Of RK1's 1000 this pays 400 and leaves 600, the limit the last refused case exceeds with
    // 601.
    request.Paid = 400;
    request.Unpaid = 600;
    ASSERT_TRUE(proof->man().AddPaymentRequest(request)) << proof->man().LastError().toStdString();
    EXPECT_DOUBLE_EQ(proof->Paid(QStringLiteral("RK1")), 400);
    // The request gives only the document's number; the manager has to find out by itself that it
    // is a stock-in.
    EXPECT_EQ(Value(QStringLiteral("SELECT RELATIONRECKIND FROM tbPayRecDetail WHERE RELATIONNO='RK1'")).toString(),
              kind_text::StockIn);
    EXPECT_EQ(Value(QStringLiteral("SELECT OPUSER FROM tbPayRec WHERE KIND=1")).toString(), QStringLiteral("张三"));

    struct Case {
        const char *name;
        std::function<void(TPayInfoRec &)> change;
        QString error; // empty: dropped silently
    };
    const QList<Case> refused = {
        {"no project", [](TPayInfoRec &r) { r.ProNo.clear(); }, {}},
        {"a project not stored", [](TPayInfoRec &r) { r.ProNo = QStringLiteral("P404"); }, pay_text::NoProject},
        {"no supplier", [](TPayInfoRec &r) { r.SupplierID = QStringLiteral(" "); }, {}},
        {"no related document", [](TPayInfoRec &r) { r.RelationNo.clear(); }, {}},
        {"a document not stored", [](TPayInfoRec &r) { r.RelationNo = QStringLiteral("RK9"); },
         pay_text::NoRelatedDocument + QStringLiteral("：RK9")},
        {"more than is left", [](TPayInfoRec &r) { r.Paid = 601; }, pay_text::OverPaid + QStringLiteral("：RK1")},
    };
    const int headers = Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec")).toInt();
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own copy, so the valid request stays intact for the advance at the
        // end.
        TPayInfoRec r = request;
        c.change(r);
        EXPECT_FALSE(proof->man().AddPaymentRequest(r));
        // A silently dropped request must also clear the error of the one before: "no supplier"
        // runs right after a case that left a message, and still expects an empty text.
        EXPECT_EQ(proof->man().LastError(), c.error);
        // Neither a new header nor a change of the 400 settled may remain, whether the request was
        // dropped or refused.
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRec")).toInt(), headers);
        EXPECT_DOUBLE_EQ(proof->Paid(QStringLiteral("RK1")), 400);
    }
    // any other kind text: an advance of paid + unpaid, nothing of it used
    request.Kind = QStringLiteral("预付");
    ASSERT_TRUE(proof->man().AddPaymentRequest(request)) << proof->man().LastError().toStdString();
    // 400 + 600 = 1000. PAYAMOUNT of an advance is the part still left, so the full sum shows that
    // none of it was used.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE KIND=3")).toDouble(), 1000);
    EXPECT_EQ(Value(QStringLiteral("SELECT ORGPAYRECNO FROM tbPayRec WHERE KIND=3")).toString(), QStringLiteral("RK1"));
}

// TEST_P bodies run only through this instantiation, once for each backend, with the backend's
// name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, SupplierBooksRegTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
