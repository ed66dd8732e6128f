// The paid amounts that payments write into the documents they pay, case by case on both backends: two payments
// on one stock-in, taking approval back, returns (stored positive, lines negative), advances used and given back,
// removed lines of every kind, deletion beside a later payment, discounts counted as paid, the repair, the header
// sums and the list's "累计已付/收金额". After each case every document's own paid amount equals what the stored
// lines pay on it.
#include "PaymentProof.h"
#include "finance/PayLineSources.h"
#include "finance/PayRecList.h"
#include "platform/grid/TreeList.h"

#include <functional>

using namespace senvara;
using namespace senvara::finance;
using namespace financetest;
using testenv::Backend;

namespace {

// A case returns nothing because googletest's ASSERT macros contain a plain return. A failed
// ASSERT therefore ends only the case, not the test that called it.
struct PaidCase {
    const char *name;
    std::function<void(PaymentProof &)> run;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// PaidCase. Without it a failing test would print the parameter as raw bytes.
void PrintTo(const PaidCase &c, std::ostream *os)
{
    *os << c.name;
}

// The stored line of a payment that pays the document.
TPayLine LineOf(PaymentProof &p, const QString &payRecNo, const QString &relationNo)
{
    // Gives the first match, which is enough as the cases pay a document at most once per payment.
    // ASSERT cannot be used in a function that returns a value, so a missing line is recorded as a
    // failure and an empty line goes back to the caller.
    for (const TPayLine &line : p.Lines(payRecNo))
        if (line.RelationNo == relationNo)
            return line;
    ADD_FAILURE() << payRecNo.toStdString() << " has no line for " << relationNo.toStdString();
    return {};
}

// The list's figures of a payment, as its row shows them.
double ListCell(PaymentProof &p, const QString &payRecNo, TPayRecListColumn column)
{
    // Goes the whole way of the list, from reading the rows through the columns to the filled
    // cell, so a wrong query and a wrongly placed figure both show.
    TPayRecFilter one;
    one.RecNo = payRecNo;
    const QList<TPayRecListRow> rows = ReadPayRecList(p.man(), one);
    if (rows.size() != 1) {
        ADD_FAILURE() << "the list shows " << rows.size() << " rows of " << payRecNo.toStdString();
        // A value that no case expects, so the caller's comparison fails too and cannot match by
        // chance.
        return -1e9;
    }
    platform::TdxTreeList grid;
    // The columns are set up before the row is filled, and the enum value is used as the cell's
    // index, so its order has to agree with the columns.
    AddPayListColumns(&grid);
    platform::TdxTreeListNode *row = grid.add();
    FillPayRecListRow(row, rows.first());
    return row->number(column);
}

// A payment line is written as document number, amount and, where there is one, discount. A
// negative amount is a return or a used advance set against the rest. NewPayment gives the new
// payment's number, or an empty text when it was refused. The last argument of Add is the
// document's total.
const PaidCase kCases[] = {
    {"TwoPaymentsOnOneStockIn",
     [](PaymentProof &p) {
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 100);
         ASSERT_FALSE(p.NewPayment({{QStringLiteral("RK1"), 60}}).isEmpty()) << p.man().LastError().toStdString();
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 60);
         ASSERT_FALSE(p.NewPayment({{QStringLiteral("RK1"), 30}}).isEmpty()) << p.man().LastError().toStdString();
         // The second payment must add to the first: 60 + 30 = 90. Writing only the amount of the
         // latest payment would leave 30.
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 90);
     }},
    {"UnauditOfTheSecondPayment",
     [](PaymentProof &p) {
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 100);
         ASSERT_FALSE(p.NewPayment({{QStringLiteral("RK1"), 60}}).isEmpty());
         const QString b = p.NewPayment({{QStringLiteral("RK1"), 30}});
         ASSERT_FALSE(b.isEmpty());
         ASSERT_TRUE(p.Approve(b)) << p.man().LastError().toStdString();
         // Approval leaves the paid amount alone, since saving the payment had already counted its
         // 30.
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 90);
         ASSERT_TRUE(p.Unaudit(b)) << p.man().LastError().toStdString();
         // Only the second payment's 30 is taken back: 90 - 30 = 60, what the first payment still
         // pays.
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 60);
         const TPayLine line = LineOf(p, b, QStringLiteral("RK1"));
         // The line stays stored but pays nothing now, and its unpaid amount is 100 - 60 = 40.
         EXPECT_DOUBLE_EQ(line.PaidRecv, 0);
         EXPECT_DOUBLE_EQ(line.PayUnpaid, 40);
         EXPECT_EQ(p.Value(QStringLiteral("SELECT AUDIT FROM tbPayRec WHERE PAYRECNO=?"), {b}).toInt(), 0);
     }},
    {"ReturnFullyOffsetIsStoredPositive",
     [](PaymentProof &p) {
         p.Add(TargetKind::Return, QStringLiteral("TH1"), 50);
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 80);
         // The return covers 50 of the 80, so 30 is left to pay. The return's own paid amount is
         // the line's -50 with the sign turned.
         ASSERT_FALSE(p.NewPayment({{QStringLiteral("TH1"), -50}, {QStringLiteral("RK1"), 80}}).isEmpty())
             << p.man().LastError().toStdString();
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("TH1")), 50);
     }},
    {"ReturnLineSigns",
     [](PaymentProof &p) {
         p.Add(TargetKind::Return, QStringLiteral("TH1"), 100);
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 300);
         const QString no = p.NewPayment({{QStringLiteral("TH1"), -100}, {QStringLiteral("RK1"), 300}});
         ASSERT_FALSE(no.isEmpty()) << p.man().LastError().toStdString();
         const TPayLine line = LineOf(p, no, QStringLiteral("TH1"));
         // On the line all figures keep the minus sign, so the usual sum still holds: -100 -
         // (-100) = 0 unpaid.
         EXPECT_DOUBLE_EQ(line.PayTotal, -100);
         EXPECT_DOUBLE_EQ(line.PaidRecv, -100);
         EXPECT_DOUBLE_EQ(line.PayUnpaid, 0);
     }},
    {"AdvanceUsedThenThePaymentDeleted",
     [](PaymentProof &p) {
         // The advance is itself a payment record, so it goes by the number that Add returns and
         // not by the text passed in.
         const QString advance = p.Add(TargetKind::Advance, QStringLiteral("YFK"), 1000).no;
         ASSERT_FALSE(advance.isEmpty());
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 500);
         // The advance covers the stock-in completely: 300 - 300 = 0 remains to be paid.
         const QString no = p.NewPayment({{QStringLiteral("RK1"), 300}, {advance, -300}});
         ASSERT_FALSE(no.isEmpty()) << p.man().LastError().toStdString();
         // On an advance PAYAMOUNT is what is left of it: 1000 - 300 = 700. The list rebuilds the
         // original total as 700 + 300.
         EXPECT_DOUBLE_EQ(
             p.Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {advance}).toDouble(), 700);
         EXPECT_DOUBLE_EQ(ListCell(p, advance, plcLeft), 700);
         EXPECT_DOUBLE_EQ(ListCell(p, advance, plcOffset), 300);
         EXPECT_DOUBLE_EQ(ListCell(p, advance, plcAdvanceTotal), 1000);
         // Deleting the payment has to undo both of its lines: the advance gets its 300 back and
         // the stock-in is unpaid again.
         ASSERT_TRUE(p.Delete(no)) << p.man().LastError().toStdString();
         EXPECT_DOUBLE_EQ(
             p.Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), {advance}).toDouble(), 1000);
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 0);
     }},
    {"RemovedStockInLine",
     [](PaymentProof &p) {
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 100);
         p.Add(TargetKind::StockIn, QStringLiteral("RK2"), 200);
         const QString a = p.NewPayment({{QStringLiteral("RK1"), 60}, {QStringLiteral("RK2"), 50}});
         ASSERT_FALSE(a.isEmpty());
         ASSERT_FALSE(p.NewPayment({{QStringLiteral("RK1"), 30}}).isEmpty());
         // The lines passed replace the stored ones, so leaving RK1 out removes its line. RK1 then
         // keeps only the other payment's share: 90 - 60 = 30.
         ASSERT_TRUE(p.SavePayment(a, {{QStringLiteral("RK2"), 50}})) << p.man().LastError().toStdString();
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 30);
         // The removed line must be gone from the table, not merely set to zero.
         EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE PAYRECNO=? AND RELATIONNO=?"),
                           {a, QStringLiteral("RK1")})
                       .toInt(),
                   0);
     }},
    // an earlier deletion wrote back the balance of the deleted line's save (100 - 40 - 60 = 0)
    {"DeletionBesideALaterPayment",
     [](PaymentProof &p) {
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 100);
         const QString a = p.NewPayment({{QStringLiteral("RK1"), 60}});
         ASSERT_FALSE(a.isEmpty());
         ASSERT_FALSE(p.NewPayment({{QStringLiteral("RK1"), 30}}).isEmpty());
         // The later payment has to survive the deletion: 60 + 30 - 60 = 30.
         ASSERT_TRUE(p.Delete(a)) << p.man().LastError().toStdString();
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 30);
     }},
    // removed lines of every kind are written back, not only stock-ins, returns, fees and advances
    {"RemovedVoucherLine",
     [](PaymentProof &p) {
         p.Add(TargetKind::Voucher, QStringLiteral("FYPZ1"), 500);
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 100);
         // The stock-in line is kept through both saves, so the second one removes a single line
         // and not the whole content of the payment.
         const QString x = p.NewPayment({{QStringLiteral("FYPZ1"), 200}, {QStringLiteral("RK1"), 10}});
         ASSERT_FALSE(x.isEmpty()) << p.man().LastError().toStdString();
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("FYPZ1")), 200);
         ASSERT_TRUE(p.SavePayment(x, {{QStringLiteral("RK1"), 10}}));
         // No other payment touches the voucher, so its paid amount must fall from 200 back to 0.
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("FYPZ1")), 0);
     }},
    {"RemovedOpeningBalanceLine",
     [](PaymentProof &p) {
         p.Add(TargetKind::Opening, QStringLiteral("GYSQCZ-1"), 300);
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 100);
         // The same removal for an opening balance: 120 is paid at first and nothing is left once
         // the line is gone.
         const QString x = p.NewPayment({{QStringLiteral("GYSQCZ-1"), 120}, {QStringLiteral("RK1"), 10}});
         ASSERT_FALSE(x.isEmpty()) << p.man().LastError().toStdString();
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("GYSQCZ-1")), 120);
         ASSERT_TRUE(p.SavePayment(x, {{QStringLiteral("RK1"), 10}}));
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("GYSQCZ-1")), 0);
     }},
    // an earlier deletion never gave an other fee its payment back
    {"DeletedPaymentOfAnOtherFee",
     [](PaymentProof &p) {
         p.Add(TargetKind::OtherFee, QStringLiteral("QTF-1"), 400);
         const QString x = p.NewPayment({{QStringLiteral("QTF-1"), 150}});
         ASSERT_FALSE(x.isEmpty()) << p.man().LastError().toStdString();
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("QTF-1")), 150);
         // Here the whole payment goes and not just one line, so the 150 is returned by the
         // deletion and not by a save.
         ASSERT_TRUE(p.Delete(x));
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("QTF-1")), 0);
     }},
    // a discount settles as much as a payment: the document is paid, offered no more and cannot be paid again
    {"DiscountCountsAsPaid",
     [](PaymentProof &p) {
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 1000);
         // This document stays unpaid so that the offered list has something in it; an empty list
         // would otherwise pass for a correct one.
         p.Add(TargetKind::StockIn, QStringLiteral("RK2"), 10);
         ASSERT_FALSE(p.NewPayment({{QStringLiteral("RK1"), 900, 100}}).isEmpty()) << p.man().LastError().toStdString();
         // 900 paid + 100 discount = 1000, the full total.
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 1000);
         // Nothing is left to pay, so even 1 more is refused and no number comes back.
         EXPECT_EQ(p.NewPayment({{QStringLiteral("RK1"), 1}}), QString());
         EXPECT_DOUBLE_EQ(TPayLineSources::PaidOnDocument(p.db(), QStringLiteral("RK1")), 1000);
         const TPayLines offered = TPayLineSources::LoadBusinessDocuments(
             p.db(), QStringLiteral("P1"), QStringLiteral("S1"), TEditorKind::Payment, QStringLiteral("1695;"));
         QStringList numbers;
         for (const TPayLineValues &line : offered)
             numbers << line.RelationNo;
         EXPECT_EQ(numbers, QStringList{QStringLiteral("RK2")});
     }},
    // under reconciliation ("CW-03") only reconciled stock documents are paid
    {"ReconciliationLock",
     [](PaymentProof &p) {
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 100);
         p.Add(TargetKind::StockIn, QStringLiteral("RK2"), 100);
         // Only RK2 is marked as not reconciled; RK1 stays as Add stored it and is accepted below.
         ASSERT_TRUE(p.db().ExecSQL(QStringLiteral("UPDATE tbInLib SET DZFLAG=0 WHERE INLIBNO='RK2'")));
         // The lock comes with the user's rights text. The last payment of this case uses the same
         // text without "CW-03;" and passes.
         p.man().SetUser(QStringLiteral("财务"), QStringLiteral("1695;CW-03;"));
         // One document that is not reconciled stops the whole payment. The comparison after the
         // case also shows that RK1 was not paid by the refused attempt.
         EXPECT_EQ(p.NewPayment({{QStringLiteral("RK1"), 10}, {QStringLiteral("RK2"), 10}}), QString());
         EXPECT_EQ(p.man().LastError(), pay_text::NotReconciled);
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK2")), 0);
         EXPECT_FALSE(p.NewPayment({{QStringLiteral("RK1"), 10}}).isEmpty()) << p.man().LastError().toStdString();
         p.man().SetUser(QStringLiteral("财务"), QStringLiteral("1695;"));
         EXPECT_FALSE(p.NewPayment({{QStringLiteral("RK2"), 10}}).isEmpty()) << p.man().LastError().toStdString();
     }},
    // the repair: unpaid amounts in entry order (the running sum of amounts and discounts), paid amounts from the
    // lines, a number for a fee without one, all in one transaction
    {"Recalculate",
     [](PaymentProof &p) {
         p.Add(TargetKind::Return, QStringLiteral("TH1"), 100);
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 1000);
         // The amounts differ, so the running unpaid amounts show in which order the lines were
         // summed.
         const double amounts[] = {-20, -30, -10};
         QStringList numbers;
         for (int i = 0; i < 3; ++i) {
             numbers << p.NewPayment({{QStringLiteral("TH1"), amounts[i]}, {QStringLiteral("RK1"), 100}});
             ASSERT_FALSE(numbers.last().isEmpty()) << p.man().LastError().toStdString();
             // Saves in quick succession could carry nearly the same time. Setting three different
             // days fixes the entry order that the repair has to follow.
             ASSERT_TRUE(p.db().ExecSQL(
                 QStringLiteral("UPDATE tbPayRecDetail SET OPERATDATE=? WHERE PAYRECNO=?"),
                 {db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 12, 1 + i), QTime(9, 0))), numbers.last()}));
         }
         // damage: the paid amounts and the unpaid amounts no longer say what the lines pay
         ASSERT_TRUE(p.db().ExecSQL(QStringLiteral("UPDATE tbInLib SET PAIDMONEY=999")));
         // There is no WHERE, so the figures of both documents are lost on all lines and the right
         // ones can come only from recalculating.
         ASSERT_TRUE(p.db().ExecSQL(QStringLiteral("UPDATE tbPayRecDetail SET PAYUNPAID=0")));
         ASSERT_TRUE(p.man().Recalculate(false)) << p.man().LastError().toStdString();
         // The return's -100 shrinks with each line: -100 + 20 = -80, -80 + 30 = -50, -50 + 10 =
         // -40.
         const double unpaid[] = {-80, -50, -40};
         for (int i = 0; i < 3; ++i)
             EXPECT_DOUBLE_EQ(LineOf(p, numbers[i], QStringLiteral("TH1")).PayUnpaid, unpaid[i]) << i;
         // Three lines of 100 on the stock-in leave 1000 - 300 = 700 at the last one.
         EXPECT_DOUBLE_EQ(LineOf(p, numbers[2], QStringLiteral("RK1")).PayUnpaid, 700);
         // 20 + 30 + 10 = 60, again without the minus sign of the lines.
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("TH1")), 60);
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 300);
     }},
    // a fee stored without a number gets "QTF-" + its project's prefix + its day + the first free serial; one with a
    // number keeps it
    {"RecalculateNumbersAFeeWithoutANumber",
     [](PaymentProof &p) {
         p.Add(TargetKind::OtherFee, QStringLiteral("QTF-A120261205001"), 80);
         // Both fees get the same day, so they compete for the same run of serials.
         const QVariant day = db::TIntfDbOp::DateTimeParam(QDateTime(QDate(2026, 12, 5), QTime(0, 0)));
         // Serial 001 is also entered as taken in TBRECNO, so the fee without a number has to move
         // on to 002.
         ASSERT_TRUE(p.db().ExecSQL(QStringLiteral("INSERT INTO TBRECNO (ID,RECNO) VALUES ('R-TAKEN',?)"),
                                    {QStringLiteral("QTF-A120261205001")}));
         ASSERT_TRUE(p.db().ExecSQL(QStringLiteral("UPDATE tbOtherFee SET EDITDATE=?"), {day}));
         // The fee gets a fixed ID because it has no number to be found by, and the number is what
         // the repair changes.
         ASSERT_TRUE(p.db().ExecSQL(QStringLiteral("INSERT INTO tbOtherFee (ID,RECNO,PRONO,TOTAL,PAYABLE,EDITDATE) "
                                                   "VALUES ('FEE-NO-NUMBER','',?,50,0,?)"),
                                    {QStringLiteral("P1"), day}));
         ASSERT_TRUE(p.man().Recalculate(false)) << p.man().LastError().toStdString();
         EXPECT_EQ(p.Value(QStringLiteral("SELECT RECNO FROM tbOtherFee WHERE ID='FEE-NO-NUMBER'")).toString(),
                   QStringLiteral("QTF-A120261205002"));
         // The fee that had a number still holds it, and the new number did not repeat it.
         EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbOtherFee WHERE RECNO=?"),
                           {QStringLiteral("QTF-A120261205001")})
                       .toInt(),
                   1);
     }},
    {"HeaderSumsAfterTwoSaves",
     [](PaymentProof &p) {
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 1000);
         p.Add(TargetKind::Return, QStringLiteral("TH1"), 200);
         const QString no = p.NewPayment({{QStringLiteral("RK1"), 500, 20}, {QStringLiteral("TH1"), -150}});
         ASSERT_FALSE(no.isEmpty()) << p.man().LastError().toStdString();
         // The same lines are saved twice, so a sum that added to the stored header instead of
         // starting afresh would show.
         for (int save = 0; save < 2; ++save)
             ASSERT_TRUE(p.SavePayment(no, {{QStringLiteral("RK1"), 600, 30}, {QStringLiteral("TH1"), -150}}))
                 << p.man().LastError().toStdString();
         const QVariantList key{no};
         // The discount is 30 from the current lines, not 20 + 30 or 20 + 30 + 30 from all saves.
         EXPECT_DOUBLE_EQ(
             p.Value(QStringLiteral("SELECT DISCOUNTTOTAL FROM tbPayRec WHERE PAYRECNO=?"), key).toDouble(), 30);
         // The total adds up the documents, with the return negative: 1000 - 200 = 800.
         EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT TOTALAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), key).toDouble(),
                          800);
         // On an ordinary payment PAYAMOUNT is the net of the line amounts, without the discount:
         // 600 - 150 = 450.
         EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PAYAMOUNT FROM tbPayRec WHERE PAYRECNO=?"), key).toDouble(),
                          450);
         // Saving again must not pile up lines: two documents, two lines.
         EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbPayRecDetail WHERE PAYRECNO=?"), key).toInt(), 2);
         // 600 + 30 discount = 630 on the stock-in, while the payment's own amount leaves the
         // discount out.
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("RK1")), 630);
         EXPECT_DOUBLE_EQ(p.Paid(QStringLiteral("TH1")), 150);
     }},
    // total 1,000, this payment 300 with 50 discount, 500 left after it: 150 was paid before
    {"ListColumnPaidBefore",
     [](PaymentProof &p) {
         p.Add(TargetKind::StockIn, QStringLiteral("RK1"), 1000);
         ASSERT_FALSE(p.NewPayment({{QStringLiteral("RK1"), 150}}).isEmpty());
         const QString no = p.NewPayment({{QStringLiteral("RK1"), 300, 50}});
         ASSERT_FALSE(no.isEmpty()) << p.man().LastError().toStdString();
         // Worked back from the payment's own line: 1000 - 300 - 50 - 500 = 150.
         EXPECT_DOUBLE_EQ(ListCell(p, no, plcPaidBefore), 150);
         EXPECT_DOUBLE_EQ(ListCell(p, no, plcUnpaid), 500);
         EXPECT_DOUBLE_EQ(ListCell(p, no, plcThis), 300);
         EXPECT_DOUBLE_EQ(ListCell(p, no, plcDiscount), 50);
         // Saving the payment again unchanged must not count its own 350 as paid before.
         ASSERT_TRUE(p.SavePayment(no, {{QStringLiteral("RK1"), 300, 50}}));
         EXPECT_DOUBLE_EQ(ListCell(p, no, plcPaidBefore), 150);
     }},
};

// The class holds no state; the test makes its own PaymentProof from the backend in the parameter.
class PaidAmountCase : public ::testing::TestWithParam<std::tuple<Backend, PaidCase>> {};

TEST_P(PaidAmountCase, PaidAmountsFollowTheStoredLines)
{
    PaymentProof p(std::get<0>(GetParam()));
    SENVARA_REQUIRE_DB(p.database());
    // Checked before the case runs, so a failed preparation is reported with its own error.
    ASSERT_TRUE(p.ok()) << p.error().toStdString();
    // If an ASSERT in the case fails, control still returns here and the comparison below runs on
    // whatever was stored.
    std::get<1>(GetParam()).run(p);
    // Compares the amount stored on the document with the one worked out from the stored lines, so
    // a case also fails on a document it did not check itself. The tolerance of half a hundredth
    // absorbs floating-point sums.
    for (const Target &t : p.Targets())
        EXPECT_NEAR(p.Paid(t.no), p.PaidByLines(t.no), 0.005)
            << TargetKindName(t.kind) << " " << t.no.toStdString() << ": its paid amount is not what its lines pay";
}

// googletest accepts only letters, digits and underscores in a test name and needs the names to be
// unique, so a new case must be named accordingly. The prefix keeps the same case apart on the two
// backends.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Backend, PaidCase>> &info)
{
    return std::string(std::get<0>(info.param) == Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::get<1>(info.param).name;
}

// Combine pairs each backend with each case, so a case added to kCases runs on both without
// further changes.
INSTANTIATE_TEST_SUITE_P(Cases, PaidAmountCase, ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kCases)),
                         CaseName);

} // namespace
