// Two clients on one database changing the state of one transfer pair: every state change of the document
// core is a conditional write inside its transaction against the stored state, so the client that acts on
// what it showed before the other one changed it is told and changes nothing. Client B works on a second
// connection of its own.
#include "DB/Engine/InstAdoOp.h"
#include "TransferFixture.h"
#include "stock/transfer/TransferPair.h"
#include "support/LedgerCheck.h"
#include "support/LockWait.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::transfer;
using namespace transfertest;
using senvara::document::TDocAnswers;
using senvara::document::TDocResult;
using testenv::Backend;

namespace stateracetest {

const QString P1 = QStringLiteral("P1"), P2 = QStringLiteral("P2");
const QString L1 = QStringLiteral("L1"), L3 = QStringLiteral("L3");
const QString M1 = QStringLiteral("M000000001");
const QString B1 = QStringLiteral("20261201001");

class TransferStateRace : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TransferEnv>(GetParam());
        SENVARA_REQUIRE_DB(env->Database());
        ASSERT_TRUE(env->ready()) << env->error().toStdString();
        ASSERT_TRUE(other.ConnectTo(env->Database().connectionString()));
        env->Opening(P1, L1, M1, B1, 10, 4);
    }
    QString InId(const QString &inNo)
    {
        return env->Value(QStringLiteral("SELECT ID FROM tbAllocation WHERE ALLOCATIONNO=?"), {inNo}).toString();
    }
    // client B accepts the pair on its own connection
    void OtherAccepts(const QString &inNo)
    {
        QString error;
        ASSERT_EQ(AnswerReceipt(other, InId(inNo), true, QStringLiteral("乙"), &error), TAnswerResult::Done)
            << error.toStdString();
    }
    // a transfer of 4 to P2 whose out-document is approved and whose in-document P2 received and shows
    void ApprovedAndReceived(QString &out, QString &in)
    {
        out = env->NewTransfer(P2, L3, {{M1, L1, B1, 4, 4}});
        in = env->InOf(out);
        ASSERT_TRUE(env->Audit(env->Out(), out));
        env->Open(P2);
        ASSERT_TRUE(env->Answer(in, TReceiveAnswer::Accept));
        ASSERT_TRUE(env->Focus(env->In(), in));
    }
    int Receipt(const QString &no)
    {
        return env->Value(QStringLiteral("SELECT RECEIVECONFIRM FROM tbAllocation WHERE ALLOCATIONNO=?"), {no}).toInt();
    }
    std::unique_ptr<TransferEnv> env;
    db::TInstAdoOp other;
};

// Client A asks whether the pending in-document goes with the out-document; meanwhile client B accepts the
// pair. A's deletion then finds the in-document received: refused, and both documents, the receiver's stock
// and the sender's stay as B left them.
TEST_P(TransferStateRace, DeletingAnOutDocumentWhileTheReceiverAccepts)
{
    const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 4, 4}});
    ASSERT_FALSE(out.isEmpty());
    const QString in = env->InOf(out);
    ASSERT_TRUE(env->Focus(env->Out(), out));
    const TDocResult asked = env->Out().Delete();
    ASSERT_EQ(asked.kind, TDocResult::Kind::Question);
    EXPECT_EQ(asked.text, QStringLiteral("调入单没有确认，是否删除?"));

    OtherAccepts(in);
    TDocAnswers yes;
    yes.Set(asked.id, true);
    const TDocResult r = env->Out().Delete(yes);
    EXPECT_EQ(r.kind, TDocResult::Kind::Refused);
    EXPECT_EQ(r.text, QStringLiteral("调入单已确认，单据不允许删除！"));
    EXPECT_TRUE(env->Value(QStringLiteral("SELECT 1 FROM tbAllocation WHERE ALLOCATIONNO=?"), {out}).isValid());
    EXPECT_EQ(Receipt(in), 1);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 6);
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 4);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// Client A shows the pending in-document; client B accepts it. A's deletion is decided on the stored
// document, not on what A's list shows: the receipt changed since it was shown, so A is told and nothing is
// deleted (no booking is left without its document).
TEST_P(TransferStateRace, DeletingAnInDocumentDecidesOnTheStoredReceipt)
{
    const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 4, 4}});
    const QString in = env->InOf(out);
    env->Open(P2);
    ASSERT_TRUE(env->Focus(env->In(), in));
    OtherAccepts(in);
    const TDocResult r = env->In().Delete();
    EXPECT_EQ(r.kind, TDocResult::Kind::Refused);
    EXPECT_EQ(r.text, QStringLiteral("单据已被他人修改，请刷新后查看！"));
    EXPECT_TRUE(env->Value(QStringLiteral("SELECT 1 FROM tbAllocation WHERE ALLOCATIONNO=?"), {in}).isValid());
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 4);
    EXPECT_LEDGER_CONSISTENT(env->Db());
    // shown again, the received document is deleted with its booking
    ASSERT_TRUE(env->Delete(env->In(), in));
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// Client A shows the received in-document; client B takes the receipt back. A's approval writes the state
// column alone and only while the stored document is received: refused, and B's cleared receipt stays.
TEST_P(TransferStateRace, ApprovalNeedsTheStoredReceiptAndWritesTheStateAlone)
{
    QString out, in;
    ASSERT_NO_FATAL_FAILURE(ApprovedAndReceived(out, in));
    ASSERT_EQ(Receipt(in), 1);
    ASSERT_TRUE(other.ExecSQL(QStringLiteral("UPDATE tbAllocation SET RECEIVECONFIRM=0 WHERE ALLOCATIONNO=?"), {in}));
    env->Messages().Clear();
    EXPECT_FALSE(env->In().AuditDocument()); // on what A's list shows
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("单据已被他人修改，请刷新后查看！")))
        << env->Messages().Texts().join('|').toStdString();
    EXPECT_EQ(Receipt(in), 0);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT AUDITSTATUS FROM tbAllocation WHERE ALLOCATIONNO=?"), {in}).toInt(), 0);
}

// Client A approves the received in-document while client B takes back the approval of its out-document (B's
// transaction still open when A's approval begins). A's approval waits for B and then finds the out-document no
// longer approved: refused, the in-document stays unapproved.
TEST_P(TransferStateRace, ApprovingTheInDocumentWhileTheOutDocumentIsTakenBack)
{
    if (GetParam() == Backend::SQLite)
        GTEST_SKIP() << "one writer at a time: the two clients meet on the server only";
    QString out, in;
    ASSERT_NO_FATAL_FAILURE(ApprovedAndReceived(out, in));
    testenv::OtherClerk clerkB;
    ASSERT_TRUE(clerkB.Start(env->Database().connectionString(), [&](db::TIntfDbOp &b) {
        return b.ExecSQLRows(QStringLiteral("UPDATE tbAllocation SET AUDITSTATUS=0 WHERE ALLOCATIONNO=?"), {out}) == 1;
    }));
    env->Messages().Clear();
    EXPECT_FALSE(env->In().AuditDocument());
    clerkB.Join();
    EXPECT_TRUE(clerkB.Waited()) << "A's approval never waited for B";
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("单据已被他人修改，请刷新后查看！")))
        << env->Messages().Texts().join('|').toStdString();
    const QString state = QStringLiteral("SELECT AUDITSTATUS FROM tbAllocation WHERE ALLOCATIONNO=?");
    EXPECT_EQ(env->Value(state, {in}).toInt(), 0);
    EXPECT_EQ(env->Value(state, {out}).toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, TransferStateRace, testenv::AllBackends(), testenv::BackendName);

} // namespace stateracetest
