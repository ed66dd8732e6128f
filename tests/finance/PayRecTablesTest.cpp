// The payment tables on both backends: the program creates them with every column of the catalogue, gives an older
// table its missing columns, and the records keep their values through a save and a fresh read.
#include "finance/PayRecTables.h"

#include "DB/Engine/InstAdoOp.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::finance;

namespace {

// Each case runs once per backend, with a fresh fixture object and therefore its own database and
// connection.
class PayRecTablesTest : public ::testing::TestWithParam<testenv::Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(database);
        QString error;
        ASSERT_TRUE(op.ConnectTo(database.connectionString(), &error)) << error.toStdString();
    }
    // Declared before op because members are destroyed in reverse order: the connection goes
    // first, then the database it points to.
    testenv::TestDatabase database{GetParam()};
    db::TInstAdoOp op;
};

TEST_P(PayRecTablesTest, AnOlderTableGetsTheMissingColumnsAndRecordsRoundTrip)
{
    // an older header table without the discount total, cheque number, attachments and invoice kind
    ASSERT_TRUE(op.ExecSQL(QStringLiteral("CREATE TABLE tbPayRec (ID VARCHAR(16) NOT NULL PRIMARY KEY, PAYRECNO "
                                          "VARCHAR(50), KIND INTEGER, TOTALAMOUNT FLOAT, RECTYPE VARCHAR(20))")));
    // One call has two jobs here: tbPayRec exists with five columns and has to be widened in
    // place, while tbPayRecDetail does not exist and has to be created whole.
    EnsurePayRecTables(op);
    const QStringList headerColumns = op.TableColumns(QStringLiteral("tbPayRec"));
    // Names are compared without regard to case, since PostgreSQL folds unquoted column names to
    // lower case.
    for (const char *c : {"DISCOUNTTOTAL", "CHEQUENO", "FILELIST", "INVOICEKIND", "DZFLAG", "AUDIT", "PAYAMOUNT"})
        EXPECT_TRUE(headerColumns.contains(QString::fromLatin1(c), Qt::CaseInsensitive)) << c;
    const QStringList lineColumns = op.TableColumns(QStringLiteral("tbPayRecDetail"));
    for (const char *c :
         {"PAYRECNO", "RELATIONNO", "PAIDRECV", "PAYUNPAID", "PAYTOTAL", "RELATIONRECKIND", "LABORCOSTSID", "DISCOUNT"})
        EXPECT_TRUE(lineColumns.contains(QString::fromLatin1(c), Qt::CaseInsensitive)) << c;

    TPayRecTable headers(&op);
    headers.Open();
    auto *h = headers.NewRecordAs<TPayRec>();
    ASSERT_NE(h, nullptr);
    h->PayRecNo = QStringLiteral("ZF20261215001");
    h->Kind = prkPayment;
    h->TotalAmount = 100.5;
    h->RecType = QStringLiteral("材料付款");
    h->FileList = QString(300, QLatin1Char('f')); // longer than any older width
    ASSERT_TRUE(h->Save());
    // A second table object with its own query, so the values checked below come from the database
    // and not from the record still held by headers.
    TPayRecTable again(&op, QStringLiteral("PAYRECNO=?"), {QStringLiteral("ZF20261215001")});
    again.Open();
    // The cast gives null for a missing record as well as for one of another class, so the
    // assertion below covers both before read is used.
    auto *read = qobject_cast<TPayRec *>(again.FirstRecord());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Kind, prkPayment);
    EXPECT_DOUBLE_EQ(read->TotalAmount, 100.5);
    EXPECT_EQ(read->FileList.size(), 300);
    EXPECT_EQ(read->RecType, QStringLiteral("材料付款"));
    // a second check changes nothing
    EnsurePayRecTables(op);
    EXPECT_EQ(op.TableColumns(QStringLiteral("tbPayRec")).size(), headerColumns.size());
}

TEST(PayRecKinds, KindTextsSortIntoTheirGroups)
{
    // The padded advance text shows that surrounding spaces are ignored, and its longer spelling
    // lands in the same group. The voucher text with an X appended must find no group, so a
    // matching beginning is not enough.
    const struct {
        const char *text;
        std::optional<TPaidGroup> group;
        bool negative;
    } cases[] = {{"入库单", TPaidGroup::StockIn, false},
                 {"退货单", TPaidGroup::Return, true},
                 {" 预付款 ", TPaidGroup::Advance, true},
                 {"其他费", TPaidGroup::OtherFee, false},
                 {"期初账", TPaidGroup::Opening, false},
                 {"人工费", TPaidGroup::Labour, false},
                 {"凭证", TPaidGroup::Voucher, false},
                 {"预付款单", TPaidGroup::Advance, true},
                 // texts that name no kind of paid document name no target at all
                 {"随便什么", std::nullopt, false},
                 {"", std::nullopt, false},
                 {"  ", std::nullopt, false},
                 {"凭证X", std::nullopt, false}};
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(PaidGroupOfKind(text), c.group) << c.text;
        EXPECT_EQ(IsNegativeKind(text), c.negative) << c.text;
    }
}

TEST(PayRecKinds, ALineOfNoKindTouchesNoTarget)
{
    shell::TPaidTargets targets;
    // Both calls carry a document number, so it is the empty or unknown kind alone that keeps them
    // out.
    targets.Add(QString(), QStringLiteral("PZ001"));
    targets.Add(QStringLiteral("随便什么"), QStringLiteral("PZ002"));
    EXPECT_TRUE(targets.IsEmpty());
    targets.Add(QStringLiteral("凭证"), QStringLiteral("PZ003"));
    // The exact list also proves that PZ001 and PZ002 did not slip into the voucher group.
    EXPECT_EQ(targets.Keys(TPaidGroup::Voucher), QStringList{QStringLiteral("PZ003")});
}

} // namespace

// Without this line the TEST_P case above would have no parameters to run with.
INSTANTIATE_TEST_SUITE_P(Backends, PayRecTablesTest, testenv::AllBackends(), testenv::BackendName);
