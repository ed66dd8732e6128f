// The amount rules of a payment's and a receipt's lines, without a window: typed amounts and discounts, the fills
// and the checks before a save.
#include "finance/PayAmounts.h"

#include <gtest/gtest.h>

using namespace senvara::finance;

namespace {

// Builds payment and receipt lines in memory and runs the TPayAmounts functions on them. Line()
// sets the starting state: Unpaid and OrgUnpaid both hold the total minus what was paid, and
// amount and discount stay unset. The rules for one cell, for the check before a save and for one
// received amount are tables in which a row becomes a named test. The fills over several lines are
// single tests, and some of them call a function again on the same lines, so the order of their
// calls matters. Numbers, Amounts and Balances turn the lines into lists, so that a whole column
// is compared together with its order.
TPayLineValues Line(const QString &no, const QString &kind, double total, double paid = 0)
{
    TPayLineValues line;
    line.RelationNo = no;
    line.RecKind = kind;
    line.PayTotal = total;
    line.Payable = paid;
    line.Unpaid = total - paid;
    line.OrgUnpaid = total - paid;
    return line;
}

// Shows the order of the lines after a call. The fills move lines, so a test checks this list
// before it reads a line by its index.
QStringList Numbers(const TPayLines &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << l.RelationNo;
    return out;
}

// The receipt tests compare this list with exact equality, which works because their figures are
// whole numbers that a double stores exactly.
QList<double> Amounts(const TPayLines &lines)
{
    QList<double> out;
    for (const auto &l : lines)
        out << l.T();
    return out;
}

QList<double> Balances(const TPayLines &lines)
{
    QList<double> out;
    for (const auto &l : lines)
        out << l.Unpaid;
    return out;
}

} // namespace

// One entry into one cell of a line whose balance is remaining. The expected t, d and u count for
// a refused entry too: the typed cell is then 0 and the balance takes off the preset column alone,
// as in 600 - 100 = 500 for StockInOverPaidWithDiscount.
struct TCellCase {
    const char *name;
    QString kind;
    double remaining;
    bool discount; // the typed value goes to "优惠金额" (else "本次付款金额")
    double preset; // the other column's value before the entry
    double typed;
    QString message; // empty: accepted
    double t, d, u;  // the line afterwards
};

class CellEntry : public ::testing::TestWithParam<TCellCase> {};

// The preset is written straight into its field, so Unpaid does not count it yet when the entry
// runs. The expected balance therefore also shows that the entry works out Unpaid from both
// columns: 50 preset and 200 typed on 600 leave 350.
TEST_P(CellEntry, TypedValueIsCheckedAndTheBalanceFollows)
{
    const auto &c = GetParam();
    auto line = Line(QStringLiteral("D1"), c.kind, c.remaining);
    if (c.discount)
        line.The = c.preset;
    else
        line.Discount = c.preset;
    const auto r = c.discount ? TPayAmounts::EnterDiscount(line, c.typed) : TPayAmounts::EnterAmount(line, c.typed);
    // Ok and Message must agree: an accepted entry carries no message, and that includes a
    // discount on an advance, which is accepted but has no effect.
    EXPECT_EQ(r.Ok, c.message.isEmpty());
    EXPECT_EQ(r.Message, c.message);
    // Compared with a margin because a result such as 600 - 600.005 has no exact double.
    EXPECT_NEAR(line.T(), c.t, 1e-9);
    EXPECT_NEAR(line.D(), c.d, 1e-9);
    EXPECT_NEAR(line.Unpaid, c.u, 1e-9);
}

// The cases lie on both sides of each limit. A stock-in may be overpaid by a rounding difference:
// 600.005 on 600 passes, 600.02 does not. A return must be typed negative and within its balance,
// or it is refused. An advance is never refused here: 300 typed on -500 becomes -300, and 800 is
// cut to -500. A discount on an advance changes nothing, so Unpaid stays at -500 although an
// amount of -300 is preset.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellEntry,
    ::testing::Values(
        TCellCase{"StockInWithinTolerance", kind_text::StockIn, 600, false, 0, 600.005, {}, 600.005, 0, -0.005},
        TCellCase{"StockInOverPaid", kind_text::StockIn, 600, false, 0, 600.02, TPayAmounts::AmountTooHigh(), 0, 0,
                  600},
        TCellCase{"StockInOverPaidWithDiscount", kind_text::StockIn, 600, false, 100, 550, TPayAmounts::AmountTooHigh(),
                  0, 100, 500},
        TCellCase{"StockInPartly", kind_text::StockIn, 600, false, 50, 200, {}, 200, 50, 350},
        TCellCase{"ReturnPartly", kind_text::Return, -200, false, 0, -150, {}, -150, 0, -50},
        TCellCase{"ReturnPositive", kind_text::Return, -200, false, 0, 10, TPayAmounts::AmountWrong(), 0, 0, -200},
        TCellCase{"ReturnBeyond", kind_text::Return, -200, false, 0, -250, TPayAmounts::AmountWrong(), 0, 0, -200},
        TCellCase{"AdvancePartly", kind_text::Advance, -500, false, 0, 300, {}, -300, 0, -200},
        TCellCase{"AdvanceBeyond", kind_text::Advance, -500, false, 0, 800, {}, -500, 0, 0},
        TCellCase{"DiscountSettles", kind_text::StockIn, 600, true, 500, 100, {}, 500, 100, 0},
        TCellCase{"DiscountTooHigh", kind_text::StockIn, 600, true, 500, 100.02, TPayAmounts::DiscountTooHigh(), 500, 0,
                  100},
        TCellCase{"DiscountOnReturnPositive", kind_text::Return, -200, true, -150, 5, TPayAmounts::DiscountWrong(),
                  -150, 0, -50},
        TCellCase{"DiscountOnAdvanceIgnored", kind_text::Advance, -500, true, -300, 50, {}, -300, 0, -500}),
    [](const auto &info) { return std::string(info.param.name); });

// The return is taken in full and adds its 200 to the typed 1000, so 1200 is there for the
// stock-ins: S1 takes its 600, S2 the other 600 of its 900, and 300 stay open.
TEST(PayAmounts, DistributingATotalFeedsPositiveLinesFromTheReturnsFirst)
{
    TPayLines lines{Line("S1", kind_text::StockIn, 600), Line("R1", kind_text::Return, -200),
                    Line("S2", kind_text::StockIn, 900)};
    TPayAmounts::DistributeTotal(lines, 1000);
    EXPECT_EQ(Numbers(lines), (QStringList{"R1", "S1", "S2"}));
    EXPECT_DOUBLE_EQ(lines[0].T(), -200);
    EXPECT_DOUBLE_EQ(lines[1].T(), 600);
    EXPECT_DOUBLE_EQ(lines[2].T(), 600);
    EXPECT_DOUBLE_EQ(lines[2].Unpaid, 300);
    // The sum is net of the return, -200 + 600 + 600, and so gives back the typed total.
    EXPECT_DOUBLE_EQ(TPayAmounts::SumThe(lines), 1000);
}

// The lines moved to the top end up in reverse: R1 stands before A1 at first and below it
// afterwards. The stock-ins keep their order. FillAll and ReceiveAll leave their lines in this
// same order.
TEST(PayAmounts, ReorderPutsNonPositiveLinesOnTopAndKeepsThePositiveOrder)
{
    TPayLines lines{Line("S1", kind_text::StockIn, 100), Line("R1", kind_text::Return, -50),
                    Line("S2", kind_text::StockIn, 200), Line("A1", kind_text::Advance, -30),
                    Line("S3", kind_text::StockIn, 300)};
    TPayAmounts::Reorder(lines);
    EXPECT_EQ(Numbers(lines), (QStringList{"A1", "R1", "S1", "S2", "S3"}));
}

// A discount can only be spread once the lines have amounts, because each line takes no more than
// its amount leaves open.
TEST(PayAmounts, DistributingADiscountNeedsAmountsAndSettlesTheRest)
{
    TPayLines lines{Line("S1", kind_text::StockIn, 600), Line("S2", kind_text::StockIn, 400)};
    lines[0].The = 550;
    auto r = TPayAmounts::DistributeDiscount(lines, 80);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, TPayAmounts::AmountFirst());
    // Row is an index from 0, so 1 points at S2, the line without an amount.
    EXPECT_EQ(r.Row, 1);

    lines[1].The = 370;
    // The amounts leave 50 open on S1 and 30 on S2. The 70 are used from the top: 50 settle S1 and
    // the other 20 go to S2, where 10 remain.
    r = TPayAmounts::DistributeDiscount(lines, 70);
    ASSERT_TRUE(r.Ok);
    EXPECT_DOUBLE_EQ(lines[0].D(), 50);
    EXPECT_DOUBLE_EQ(lines[0].Unpaid, 0);
    EXPECT_DOUBLE_EQ(lines[1].D(), 20);
    EXPECT_DOUBLE_EQ(lines[1].Unpaid, 10);
    // The rate is taken on the 1000 owed, not on the 920 paid: 70 / 1000 gives 7.0 with one
    // decimal.
    EXPECT_EQ(TPayAmounts::DiscountRateText(lines), QStringLiteral("7.0"));
}

// The fill runs from the top and does not undo anything when it is refused, so a caller has to
// expect a partly filled list after a failure.
TEST(PayAmounts, PercentageFillStopsAtAReturnAndKeepsWhatItFilled)
{
    TPayLines lines{Line("S1", kind_text::StockIn, 600), Line("R1", kind_text::Return, -200),
                    Line("S2", kind_text::StockIn, 900)};
    const auto r = TPayAmounts::FillByPercentage(lines, 50);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, TPayAmounts::BeyondUnpaid());
    EXPECT_EQ(r.Row, 1);
    EXPECT_DOUBLE_EQ(lines[0].T(), 300);
    EXPECT_DOUBLE_EQ(lines[0].Unpaid, 300);
    // S2 comes after the refused line and was not reached; its amount is still unset, not 0.
    EXPECT_FALSE(lines[2].The.has_value());

    TPayLines stockIns{Line("S1", kind_text::StockIn, 600), Line("S2", kind_text::StockIn, 900)};
    // 40 percent is taken line by line, 240 of 600 and 360 of 900, which together make 600 of
    // 1500.
    ASSERT_TRUE(TPayAmounts::FillByPercentage(stockIns, 40).Ok);
    EXPECT_DOUBLE_EQ(TPayAmounts::SumThe(stockIns), 600);
    EXPECT_EQ(TPayAmounts::PercentageText(stockIns, false), QStringLiteral("40.00"));
    // In browse state the stored balances are the ones after this payment: the amounts are added back.
    for (auto &l : stockIns)
        l.OrgUnpaid = l.Unpaid;
    // The stored balances are now 360 and 540. Adding the amounts of 600 back gives 1500 again and
    // so the same 40.00; without that step it would be 600 of 900.
    EXPECT_EQ(TPayAmounts::PercentageText(stockIns, true), QStringLiteral("40.00"));
    // With no lines there is no balance to divide by, and the text falls back to 100.00.
    EXPECT_EQ(TPayAmounts::PercentageText({}, false), QStringLiteral("100.00"));
}

// The percentage is taken on the balance of 1000, not on the amount of 950: 5 percent is 50, which
// with the amount settles the line exactly.
TEST(PayAmounts, DiscountPercentageRefusesBeyondTheBalance)
{
    TPayLines lines{Line("S1", kind_text::StockIn, 1000)};
    lines[0].The = 950;
    auto r = TPayAmounts::DiscountByPercentage(lines, 5);
    ASSERT_TRUE(r.Ok);
    EXPECT_DOUBLE_EQ(lines[0].D(), 50);
    EXPECT_NEAR(lines[0].Unpaid, 0, 1e-9);
    // 6 percent would be 60, and 950 + 60 goes beyond the 1000 due. The discount of 50 from the
    // call before does not count here.
    r = TPayAmounts::DiscountByPercentage(lines, 6);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message, TPayAmounts::BeyondUnpaid());
}

// Each line gets what is left of it after earlier payments and its discount. For S1 this is 600 -
// 100 - 20 = 480, and the returned total is the net sum -300 - 200 + 480 = -20.
TEST(PayAmounts, FillAllPaysEveryLineAndNumbersTheRows)
{
    TPayLines lines{Line("S1", kind_text::StockIn, 600, 100), Line("R1", kind_text::Return, -200),
                    Line("A1", kind_text::Advance, -300)};
    lines[0].Discount = 20;
    const double total = TPayAmounts::FillAll(lines);
    EXPECT_EQ(Numbers(lines), (QStringList{"A1", "R1", "S1"}));
    EXPECT_DOUBLE_EQ(lines[0].T(), -300);
    EXPECT_DOUBLE_EQ(lines[1].T(), -200);
    EXPECT_DOUBLE_EQ(lines[2].T(), 480);
    EXPECT_DOUBLE_EQ(total, -20);
    for (int i = 0; i < lines.size(); ++i) {
        // Seq follows the new order and counts from 1, so it must be set after the lines have been
        // moved.
        EXPECT_EQ(lines[i].Seq, i + 1);
        EXPECT_DOUBLE_EQ(lines[i].Unpaid, 0);
    }
}

// An empty refusal means the save may go on. zeroRows holds indexes from 0 and is separate from
// the refusal: a row can be listed there without blocking the save.
struct TCheckCase {
    const char *name;
    TPayLines lines;
    QString refusal;
    QList<int> zeroRows;
};

class SaveCheck : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(SaveCheck, LinesAreCheckedBeforeASave)
{
    const auto check = TPayAmounts::CheckLines(GetParam().lines);
    EXPECT_EQ(check.Refusal(), GetParam().refusal);
    EXPECT_EQ(check.ZeroRows, GetParam().zeroRows);
}

namespace {
// The amount goes in before the discount, because the discount is checked against what the amount
// leaves open. The results are dropped, so only pass values that are accepted; a refused one would
// leave its cell at 0.
TPayLineValues Typed(TPayLineValues line, double t, double d = 0)
{
    TPayAmounts::EnterAmount(line, t);
    if (d != 0)
        TPayAmounts::EnterDiscount(line, d);
    return line;
}
TPayLineValues StoredLine(double total, double storedPaid, double t)
{
    // Stored: paid 300 by this very line before, balance after it 700; now changed to t.
    auto line = Line("S9", kind_text::StockIn, total, 0);
    line.Stored = true;
    line.StoredPaid = storedPaid;
    // The stored balance already has this line's own payment taken off, so the check must add
    // StoredPaid back: 700 + 300 allows up to 1000. Against 700 alone, raising the line to 1000
    // would be refused.
    line.OrgUnpaid = total - storedPaid;
    line.The = t;
    line.Unpaid = total - t;
    return line;
}
} // namespace

// With no amount on any line the save is refused, while one line without an amount beside a paid
// one is just reported. A discount is accepted only if it settles its line: 900 + 50 of 1000
// leaves 50 and is refused, 900 + 100 passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveCheck,
    ::testing::Values(
        TCheckCase{"NoLines", {}, TPayAmounts::ZeroAmounts(), {}},
        TCheckCase{"AllZero", {Line("S1", kind_text::StockIn, 100)}, TPayAmounts::ZeroAmounts(), {0}},
        TCheckCase{"ZeroRowAmongOthers",
                   {Typed(Line("S1", kind_text::StockIn, 100), 100), Line("S2", kind_text::StockIn, 50)},
                   {},
                   {1}},
        TCheckCase{"DiscountLeavesBalance",
                   {Typed(Line("S1", kind_text::StockIn, 1000), 900, 50)},
                   TPayAmounts::DiscountNeedsSettled(),
                   {}},
        TCheckCase{"DiscountSettles", {Typed(Line("S1", kind_text::StockIn, 1000), 900, 100)}, {}, {}},
        TCheckCase{"StoredLineRaisedWithinTotal", {StoredLine(1000, 300, 1000)}, {}, {}},
        TCheckCase{"StoredLineRaisedBeyondTotal", {StoredLine(1000, 300, 1000.5)}, TPayAmounts::BeyondUnpaid(), {}},
        TCheckCase{"ReturnBeyondItsBalance",
                   {[] {
                       // Written straight into the fields, since EnterAmount refuses -250 on a
                       // return of -200. Unpaid is 0 here and gives no hint, so the amount itself
                       // has to be compared with the balance.
                       auto l = Line("R1", kind_text::Return, -200);
                       l.The = -250;
                       l.Unpaid = 0;
                       return l;
                   }()},
                   TPayAmounts::BeyondUnpaid(),
                   {}},
        // an empty row (增加行, nothing picked) is not stored: it neither blocks the save nor counts as a zero row
        TCheckCase{"EmptyRowBesideAPaidOne",
                   {Line(QString(), QString(), 0), Typed(Line("S1", kind_text::StockIn, 100), 60)},
                   {},
                   {}},
        TCheckCase{"OnlyAnEmptyRow", {Line(QString(), QString(), 0)}, TPayAmounts::ZeroAmounts(), {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Blanks around a number are ignored, but the rest must be a number as a whole: "12a" is not read
// as 12. Empty text gives no value, which a caller can tell from a typed 0.
TEST(PayAmounts, NumbersAreReadFromText)
{
    EXPECT_EQ(TPayAmounts::ReadNumber(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_FALSE(TPayAmounts::ReadNumber(QStringLiteral("12a")).has_value());
    EXPECT_FALSE(TPayAmounts::ReadNumber(QString()).has_value());
    EXPECT_EQ(TPayAmounts::FullText(1000.25), QStringLiteral("1000.25"));
}

// ---- receipts: a typed amount on one line, a typed total spread over the lines, and "自动收款". Balances
// before the receipt: a return and an advance negative, an opening balance positive.

struct TReceiveCase {
    const char *name;
    QString kind;
    double before; // the balance before this receipt
    double typed;
    double amount, after;
};

class ReceiveAmount : public ::testing::TestWithParam<TReceiveCase> {};

// Unlike EnterAmount, this entry has no refusal: the typed sign is dropped, the amount takes the
// sign of the balance, and its size is cut to the balance. So 10 typed on a return of -200 gives
// -10 and leaves -190.
TEST_P(ReceiveAmount, TakesTheBalancesSignAndAtMostTheBalance)
{
    const auto &c = GetParam();
    TPayLineValues line = Line(QStringLiteral("D1"), c.kind, c.before);
    TPayAmounts::ReceiveAmount(line, c.typed);
    EXPECT_DOUBLE_EQ(line.T(), c.amount);
    EXPECT_DOUBLE_EQ(line.Unpaid, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiveAmount,
    ::testing::Values(TReceiveCase{"OpeningPart", kind_text::Opening, 200, 150, 150, 50},
                      // more than the balance before: the whole balance, nothing left
                      TReceiveCase{"OpeningBeyondItsBalance", kind_text::Opening, 200, 250, 200, 0},
                      TReceiveCase{"ReturnPart", kind_text::Return, -200, -150, -150, -50},
                      // a return typed the other way round is still received as what it is
                      TReceiveCase{"ReturnTypedPositive", kind_text::Return, -200, 10, -10, -190},
                      TReceiveCase{"ReturnBeyondItsBalance", kind_text::Return, -200, -250, -200, 0},
                      TReceiveCase{"AdvancePart", kind_text::Advance, -500, 300, -300, -200},
                      TReceiveCase{"AdvanceBeyondItsBalance", kind_text::Advance, -500, 800, -500, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// 500 over a return of -300 followed by opening balances of 200 and 400: the return is taken whole (the total
// grows to 800), then 200 and 400 come out of it. Spreading again, as pressing Enter and leaving the field do,
// starts from the balances before this receipt and gives the same amounts.
TEST(ReceiptSpread, TheTotalIsSpreadFromTheBalancesBeforeThisReceipt)
{
    TPayLines lines = {Line(QStringLiteral("TH1"), kind_text::Return, -300),
                       Line(QStringLiteral("QC1"), kind_text::Opening, 200),
                       Line(QStringLiteral("QC2"), kind_text::Opening, 400)};
    TPayAmounts::SpreadReceipt(lines, 500);
    EXPECT_EQ(Amounts(lines), (QList<double>{-300, 200, 400}));
    EXPECT_EQ(Balances(lines), (QList<double>{0, 0, 0}));
    // After the first call each Unpaid is 0, so a spread that started from Unpaid would find
    // nothing to fill; OrgUnpaid has to stay as it was.
    TPayAmounts::SpreadReceipt(lines, 500);
    EXPECT_EQ(Amounts(lines), (QList<double>{-300, 200, 400}));

    // a smaller total leaves the last opening balance partly open; a total of 0 still takes the return
    TPayAmounts::SpreadReceipt(lines, 250);
    // 250 + 300 from the return make 550: 200 for QC1 and 350 of the 400 for QC2.
    EXPECT_EQ(Amounts(lines), (QList<double>{-300, 200, 350}));
    EXPECT_EQ(Balances(lines), (QList<double>{0, 0, 50}));
    TPayAmounts::SpreadReceipt(lines, 0);
    // The 300 from the return are all there is: 200 settle QC1 and the last 100 go to QC2.
    EXPECT_EQ(Amounts(lines), (QList<double>{-300, 200, 100}));
}

// "自动收款" on 200, -300, 400: the return goes first, every line is received in full, the total is 300.
TEST(ReceiveAll, ReceivesEveryLineInFullWithTheOwedLinesFirst)
{
    TPayLines lines = {Line(QStringLiteral("QC1"), kind_text::Opening, 200),
                       Line(QStringLiteral("TH1"), kind_text::Return, -300),
                       Line(QStringLiteral("QC2"), kind_text::Opening, 400)};
    // amounts typed before do not count
    TPayAmounts::ReceiveAmount(lines[0], 50);
    // The result is the net sum, -300 + 200 + 400. The 50 typed before is replaced by the full
    // 200.
    EXPECT_DOUBLE_EQ(TPayAmounts::ReceiveAll(lines), 300);
    EXPECT_EQ(Numbers(lines), (QStringList{QStringLiteral("TH1"), QStringLiteral("QC1"), QStringLiteral("QC2")}));
    EXPECT_EQ(Amounts(lines), (QList<double>{-300, 200, 400}));
    EXPECT_EQ(Balances(lines), (QList<double>{0, 0, 0}));
    EXPECT_EQ(lines[0].Seq, 1);
    EXPECT_EQ(lines[2].Seq, 3);

    // two lines owed and two owed back: the owed ones come first (the later one in front), the others keep order
    TPayLines mixed = {
        Line(QStringLiteral("A"), kind_text::Return, -10), Line(QStringLiteral("B"), kind_text::Opening, 5),
        Line(QStringLiteral("C"), kind_text::Advance, -20), Line(QStringLiteral("D"), kind_text::Opening, 7)};
    // Net sum again: -20 - 10 + 5 + 7 = -18, so the result is negative when more is owed back than
    // is due.
    EXPECT_DOUBLE_EQ(TPayAmounts::ReceiveAll(mixed), -18);
    EXPECT_EQ(Numbers(mixed),
              (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));
}
