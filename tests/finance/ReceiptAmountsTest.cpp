// The amounts of a receipt's lines, without a window: a typed amount on one line, a typed total spread over the
// lines, and "自动收款". Balances before the receipt: a return and an advance negative, an opening balance positive.
#include "finance/PayAmounts.h"

#include <gtest/gtest.h>

using namespace senvara::finance;

namespace {

TPayLineValues Line(const QString &no, const QString &kind, double balance)
{
    TPayLineValues line;
    line.RelationNo = no;
    line.RecKind = kind;
    line.PayTotal = balance;
    line.Unpaid = balance;
    line.OrgUnpaid = balance;
    return line;
}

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

QStringList Numbers(const TPayLines &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << l.RelationNo;
    return out;
}

} // namespace

struct TReceiveCase {
    const char *name;
    QString kind;
    double before; // the balance before this receipt
    double typed;
    double amount, after;
};

class ReceiveAmount : public ::testing::TestWithParam<TReceiveCase> {};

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
    TPayAmounts::SpreadReceipt(lines, 500);
    EXPECT_EQ(Amounts(lines), (QList<double>{-300, 200, 400}));

    // a smaller total leaves the last opening balance partly open; a total of 0 still takes the return
    TPayAmounts::SpreadReceipt(lines, 250);
    EXPECT_EQ(Amounts(lines), (QList<double>{-300, 200, 350}));
    EXPECT_EQ(Balances(lines), (QList<double>{0, 0, 50}));
    TPayAmounts::SpreadReceipt(lines, 0);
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
    EXPECT_DOUBLE_EQ(TPayAmounts::ReceiveAll(lines), 300);
    EXPECT_EQ(Numbers(lines), (QStringList{QStringLiteral("TH1"), QStringLiteral("QC1"), QStringLiteral("QC2")}));
    EXPECT_EQ(Amounts(lines), (QList<double>{-300, 200, 400}));
    EXPECT_EQ(Balances(lines), (QList<double>{0, 0, 0}));
    EXPECT_EQ(lines[0].Seq, 1);
    EXPECT_EQ(lines[2].Seq, 3);

    // two lines owed and two owed back: the owed ones come first (the later one in front), the others keep order
    TPayLines mixed = {Line(QStringLiteral("A"), kind_text::Return, -10), Line(QStringLiteral("B"), kind_text::Opening, 5),
                       Line(QStringLiteral("C"), kind_text::Advance, -20), Line(QStringLiteral("D"), kind_text::Opening, 7)};
    EXPECT_DOUBLE_EQ(TPayAmounts::ReceiveAll(mixed), -18);
    EXPECT_EQ(Numbers(mixed), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B"),
                                           QStringLiteral("D")}));
}
