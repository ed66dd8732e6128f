// What finance's payment lines hold of a fee or a labour item, by the rule of the paid-amount write-back: nothing
// while finance's tables do not exist, the paid amounts plus discounts of the lines of stored payment documents that
// name the item, lines of other keys or of no stored document left out; and the one paid rule of fees and labour
// items (the larger of the lines and the stored paid column). On both backends.
#include "projectcost/PaymentLinks.h"

#include "DB/Engine/InstAdoOp.h"
#include "projectcost/PayLines.h"
#include "support/TestEnv.h"

using namespace senvara;
using namespace senvara::projectcost;
using testenv::Backend;

using namespace projectcosttest;

namespace {

class PaymentLinksTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
    }
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
};

TEST_P(PaymentLinksTest, NoFinanceTableMeansNothingPaidAndTheLinesOfTheItemAddUp)
{
    // finance has never run here: nothing paid, and a transaction around the read still commits
    op.BeginTrans();
    const TPaymentLinks none = ReadPaymentLinks(op, TPaidItemKind::OtherFee, QStringLiteral("QTF-A20260101001"));
    EXPECT_FALSE(none.Referenced);
    EXPECT_DOUBLE_EQ(none.Paid, 0);
    EXPECT_TRUE(op.CommitTrans());

    MakePayRecDetail(op);
    const QString fee = QStringLiteral("QTF-A20260101001");
    AddPayLine(op, "1", QStringLiteral("其他费"), fee, {}, 30.0, 5.0);
    AddPayLine(op, "2", QStringLiteral("其他费"), fee, {}, 10.0, QVariant()); // NULL discount
    AddPayLine(op, "3", QStringLiteral("其他费"), fee, {}, 99.0, 0.0, QStringLiteral("FK20260101009"),
               false); // of a payment document that is not stored
    AddPayLine(op, "4", QStringLiteral("其他费"), QStringLiteral("QTF-A20260101002"), {}, 7.0, 0.0);
    AddPayLine(op, "5", QStringLiteral("人工费"), QStringLiteral("钢筋工"), QStringLiteral("L1"), 20.0, 1.0);

    struct Case {
        TPaidItemKind kind;
        const char *key;
        bool referenced;
        double paid;
    } cases[] = {
        {TPaidItemKind::OtherFee, "QTF-A20260101001", true, 45},  // the line of no stored document left out
        {TPaidItemKind::OtherFee, " QTF-A20260101002 ", true, 7}, // the key is trimmed
        {TPaidItemKind::OtherFee, "QTF-A20260101003", false, 0},
        {TPaidItemKind::OtherFee, "", false, 0},
        {TPaidItemKind::LaborCosts, "L1", true, 21}, // labour lines are found by the item's ID, not its name
        {TPaidItemKind::LaborCosts, "钢筋工", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const TPaymentLinks links = ReadPaymentLinks(op, c.kind, QString::fromUtf8(c.key));
        EXPECT_EQ(links.Referenced, c.referenced);
        EXPECT_NEAR(links.Paid, c.paid, 1e-9);
    }
}

// Referenced when lines name the item or its stored paid column holds an amount; paid is the larger of the two. The
// write-back of the shell then stores the lines' sum in PAYTOTAL, which the rule reads back the same.
TEST_P(PaymentLinksTest, OnePaidRuleForFeesAndLabourItems)
{
    AddPayLine(op, "1", QStringLiteral("人工费"), QStringLiteral("砌筑"), QStringLiteral("L1"), 30.0, 0.0);
    AddPayLine(op, "2", QStringLiteral("其他费"), QStringLiteral("QTF-A20260101001"), {}, 30.0, 0.0);
    struct Case {
        TPaidItemKind kind;
        const char *key;
        double stored;
        bool referenced;
        double paid;
    } cases[] = {
        {TPaidItemKind::LaborCosts, "L1", 0, true, 30},         // the lines
        {TPaidItemKind::LaborCosts, "L1", 50, true, 50},        // a stored amount above them
        {TPaidItemKind::LaborCosts, "L2", 20, true, 20},        // a stored amount without lines
        {TPaidItemKind::LaborCosts, "L2", 0.004, false, 0.004}, // rounding noise is no payment
        {TPaidItemKind::LaborCosts, "L2", -7, true, 0},         // a negative amount is an amount
        {TPaidItemKind::OtherFee, "QTF-A20260101001", 10, true, 30},
        {TPaidItemKind::OtherFee, "QTF-A20260101002", 0, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        const TPaymentLinks links = PaidOf(op, c.kind, QString::fromUtf8(c.key), c.stored);
        EXPECT_EQ(links.Referenced, c.referenced);
        EXPECT_NEAR(links.Paid, c.paid, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, PaymentLinksTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
