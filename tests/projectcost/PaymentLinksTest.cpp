// What finance's payment lines hold of a fee or a labour item: nothing while finance's table does not exist,
// the paid amounts plus discounts of the lines of the item's kind and key, lines of other kinds or keys left
// out. On both backends.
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
    AddPayLine(op, "3", QStringLiteral("入库单"), fee, {}, 99.0, 0.0);        // another kind
    AddPayLine(op, "4", QStringLiteral("其他费"), QStringLiteral("QTF-A20260101002"), {}, 7.0, 0.0);
    AddPayLine(op, "5", QStringLiteral("人工费"), QStringLiteral("钢筋工"), QStringLiteral("L1"), 20.0, 1.0);

    struct Case {
        TPaidItemKind kind;
        const char *key;
        bool referenced;
        double paid;
    } cases[] = {
        {TPaidItemKind::OtherFee, "QTF-A20260101001", true, 45},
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

INSTANTIATE_TEST_SUITE_P(Backends, PaymentLinksTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
