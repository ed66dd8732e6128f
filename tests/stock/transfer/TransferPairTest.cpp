// Transfer pairs on both backends: what the out-document takes from the sender, what the receiver's answer
// books or gives back, and what approval, un-audit and deletion may do; the ledger equals the recalculation
// after every operation.
#include "TransferFixture.h"
#include "support/LedgerCheck.h"

#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::transfer;
using namespace transfertest;
using testenv::Backend;

namespace transferpairtest {

const QString P1 = QStringLiteral("P1"), P2 = QStringLiteral("P2");
const QString L1 = QStringLiteral("L1"), L2 = QStringLiteral("L2"), L3 = QStringLiteral("L3");
const QString M1 = QStringLiteral("M000000001"), M2 = QStringLiteral("M000000002");
const QString B1 = QStringLiteral("20261201001"), B2 = QStringLiteral("20261202001");

class TransferPair : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        env = std::make_unique<TransferEnv>(GetParam());
        SENVARA_REQUIRE_DB(env->Database());
        ASSERT_TRUE(env->ready()) << env->error().toStdString();
        env->Opening(P1, L1, M1, B1, 15, 4);
        env->Opening(P1, L1, M1, B2, 6, 5);
        env->Opening(P1, L2, M1, B1, 20, 4);
        env->Opening(P1, L1, M2, B1, 9, 7);
    }
    int Receipt(const QString &no)
    {
        return env->Value(QStringLiteral("SELECT RECEIVECONFIRM FROM tbAllocation WHERE ALLOCATIONNO=?"), {no}).toInt();
    }
    std::unique_ptr<TransferEnv> env;
};

// The out-document takes its lines from the sender at save, and the in-document of the receiving project is
// generated in the same transaction; changes post only their difference and regenerate the in-document under
// its number; moving a line to another depot gives the old depot its quantity back.
TEST_P(TransferPair, SavingTakesFromTheSenderAndGeneratesThePair)
{
    const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 10, 4}});
    ASSERT_FALSE(out.isEmpty());
    EXPECT_TRUE(out.startsWith(QStringLiteral("A1DBOUT")));
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 5);
    EXPECT_DOUBLE_EQ(env->DepotQty(L1, M1), 11);
    const QString in = env->InOf(out);
    EXPECT_TRUE(in.startsWith(QStringLiteral("B1DBIN"))) << in.toStdString();
    EXPECT_EQ(env->Value(QStringLiteral("SELECT RELATIONNO FROM tbAllocation WHERE ALLOCATIONNO=?"), {out}).toString(),
              in);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT PRONO FROM tbAllocation WHERE ALLOCATIONNO=?"), {in}).toString(), P2);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT LIBNO || '/' || COALESCE(BATCHNO,'') FROM tbAllocationDetail WHERE "
                                        "ALLOCATIONNO=?"),
                         {in})
                  .toString(),
              QStringLiteral("L3/"));
    EXPECT_EQ(Receipt(in), 0);
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 0); // nothing booked before the receiver answers
    EXPECT_LEDGER_CONSISTENT(env->Db());

    ASSERT_TRUE(env->Alter(env->Out(), out, {{M1, L1, B1, 12, 4}}));
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 3);
    EXPECT_EQ(env->InOf(out), in);
    EXPECT_DOUBLE_EQ(
        env->Value(QStringLiteral("SELECT QUANTITY FROM tbAllocationDetail WHERE ALLOCATIONNO=?"), {in}).toDouble(),
        12);
    EXPECT_LEDGER_CONSISTENT(env->Db());

    ASSERT_TRUE(env->Alter(env->Out(), out, {{M1, L2, B1, 12, 4}}));
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 15);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L2, M1, B1), 8);
    EXPECT_LEDGER_CONSISTENT(env->Db());

    // unchanged: nothing posted
    const int rows = env->Value(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount")).toInt();
    ASSERT_TRUE(env->Alter(env->Out(), out, {{M1, L2, B1, 12, 4}}));
    EXPECT_EQ(env->Value(QStringLiteral("SELECT COUNT(*) FROM tbStockRunAccount")).toInt(), rows);
}

// "是" books the in-lines at the receiver under a new batch; the pair is then closed to changes of the sender.
TEST_P(TransferPair, AcceptingBooksTheReceiverOnce)
{
    const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 10, 4}, {M2, L1, B1, 3, 7}});
    const QString in = env->InOf(out);
    env->Open(P2);
    ASSERT_TRUE(env->Answer(in, TReceiveAnswer::Accept));
    EXPECT_EQ(Receipt(in), 1);
    EXPECT_EQ(Receipt(out), 1);
    const QString batch =
        env->Value(QStringLiteral("SELECT BATCHNO FROM tbAllocation WHERE ALLOCATIONNO=?"), {in}).toString();
    EXPECT_EQ(batch.size(), 11);
    EXPECT_DOUBLE_EQ(env->BatchQty(P2, L3, M1, batch), 10);
    EXPECT_DOUBLE_EQ(env->BatchQty(P2, L3, M2, batch), 3);
    EXPECT_LEDGER_CONSISTENT(env->Db());

    // a second answer is no answer
    EXPECT_FALSE(env->Answer(in, TReceiveAnswer::Refuse));
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 10);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 5);

    env->Open(P1);
    env->Messages().Clear();
    EXPECT_FALSE(env->Alter(env->Out(), out, {{M1, L1, B1, 11, 4}, {M2, L1, B1, 3, 7}}));
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("对应的调入单已接收，如需修改本单据，请先删除调入单！")));
    EXPECT_FALSE(env->Delete(env->Out(), out));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("调入单已确认，单据不允许删除！")));
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 5);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// "拒绝接收" gives every out-line's quantity back where it was taken (one material on two batches, each to its
// own) and closes the pair: no second answer, no change of the sender, the pair deleted as one.
TEST_P(TransferPair, RefusingGivesBackWhereTakenAndClosesThePair)
{
    const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 12, 4}, {M1, L1, B2, 4, 5}, {M2, L1, B1, 2, 7}});
    const QString in = env->InOf(out);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 3);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B2), 2);
    env->Open(P2);
    ASSERT_TRUE(env->Answer(in, TReceiveAnswer::Refuse));
    EXPECT_EQ(Receipt(in), 2);
    EXPECT_EQ(Receipt(out), 2);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 15);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B2), 6);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M2, B1), 9);
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());

    env->Messages().Clear();
    EXPECT_FALSE(env->Answer(in, TReceiveAnswer::Accept));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("调入单已拒绝接收，不能再确认！")));
    EXPECT_FALSE(env->Delete(env->In(), in));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("已拒绝接收的调入单随调出单一起删除！")));

    env->Open(P1);
    EXPECT_FALSE(env->Alter(env->Out(), out, {{M1, L1, B1, 1, 4}}));
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 15);
    ASSERT_TRUE(env->Delete(env->Out(), out));
    EXPECT_FALSE(env->Value(QStringLiteral("SELECT 1 FROM tbAllocation WHERE ALLOCATIONNO=?"), {in}).isValid());
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 15);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B2), 6);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// Clearing a receipt takes the booking back in the same transaction; an approved in-document keeps it.
// Deleting a received in-document takes the booking back and unlinks the out-document, whose next save
// generates a new in-document; the out-quantities stay out until then.
TEST_P(TransferPair, ClearingAndDeletingTheInDocument)
{
    const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 10, 4}});
    const QString in = env->InOf(out);
    env->Open(P2);
    ASSERT_TRUE(env->Answer(in, TReceiveAnswer::Accept));
    ASSERT_TRUE(env->Focus(env->In(), in));
    ASSERT_TRUE(env->In().ClearConfirmation());
    EXPECT_EQ(Receipt(in), 0);
    EXPECT_EQ(Receipt(out), 0);
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());

    ASSERT_TRUE(env->Answer(in, TReceiveAnswer::Accept));
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 10);
    ASSERT_TRUE(env->Delete(env->In(), in));
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 0);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 5);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT RELATIONNO FROM tbAllocation WHERE ALLOCATIONNO=?"), {out}).toString(),
              QString());
    EXPECT_LEDGER_CONSISTENT(env->Db());

    env->Open(P1);
    ASSERT_TRUE(env->Alter(env->Out(), out, {{M1, L1, B1, 10, 4}}));
    const QString again = env->InOf(out); // a new document (the deleted one's number was freed)
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(Receipt(again), 0);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 5);
    EXPECT_LEDGER_CONSISTENT(env->Db());

    // deleting the out-document gives the sender its quantity back; the pending in-document goes with it
    ASSERT_TRUE(env->Delete(env->Out(), out, {platform::mrYes}));
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 15);
    EXPECT_FALSE(env->Value(QStringLiteral("SELECT 1 FROM tbAllocation WHERE ALLOCATIONNO=?"), {again}).isValid());
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// A received in-document that no out-document names any more is not altered as it stands: the alteration is
// refused with the question whether to take the receipt back; taking it back takes its booking with it, and then
// the document is altered.
TEST_P(TransferPair, AReceivedInDocumentIsAlteredOnlyOnceItsReceiptIsTakenBack)
{
    const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 10, 4}});
    const QString in = env->InOf(out);
    env->Open(P2);
    ASSERT_TRUE(env->Answer(in, TReceiveAnswer::Accept));
    // named by its out-document, it is altered there only
    ASSERT_TRUE(env->Focus(env->In(), in));
    EXPECT_EQ(env->In().AlterGuard().text, QStringLiteral("不允许单独修改调入单，请回调出单修改！"));
    ASSERT_TRUE(env->Db().ExecSQL(QStringLiteral("UPDATE tbAllocation SET RELATIONNO='' WHERE ALLOCATIONNO=?"), {out}));
    env->In().LoadDocuments();
    ASSERT_TRUE(env->Focus(env->In(), in));
    const document::TDocResult guard = env->In().AlterGuard();
    EXPECT_EQ(guard.id, TAllocationMatMan::kReceivedAlter);
    EXPECT_EQ(guard.text, QStringLiteral("已经确认接收，不允许修改，是否取消“确认接收”"));
    EXPECT_FALSE(env->Alter(env->In(), in, {{M1, L3, QString(), 8, 4}}));
    EXPECT_TRUE(env->LastMessageIs(guard.text));
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 10);

    ASSERT_TRUE(env->Focus(env->In(), in));
    ASSERT_TRUE(env->In().ClearConfirmation());
    EXPECT_EQ(Receipt(in), 0);
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 0);
    EXPECT_LEDGER_CONSISTENT(env->Db());
    ASSERT_TRUE(env->Focus(env->In(), in));
    EXPECT_TRUE(env->In().AlterGuard().IsDone());
    EXPECT_TRUE(env->Alter(env->In(), in, {{M1, L3, QString(), 8, 4}})) << env->In().LastSaveError().toStdString();
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// A received in-document whose batch was used since (a loss took from it): clearing its receipt and deleting it
// ask first with the module's question; No changes nothing, and Yes is refused all the same while the batch would
// fall below 0 under the loss that still shows what it took, naming the batch and the loss; a transfer-in entered
// on its own and lowered the same way is refused.
TEST_P(TransferPair, ClearingOrDeletingAReceiptWhoseBatchWasUsedAsksFirstAndNeverLeavesItBelowZero)
{
    struct Case {
        const char *name;
        bool deletes; // deleting the in-document, else clearing its receipt
        int answer;
        const char *refusal; // how the refusal after Yes begins
    };
    const Case cases[] = {
        {"cleared, No", false, platform::mrNo, nullptr},
        {"cleared, Yes", false, platform::mrYes,
         "取消确认后以下批次的库存将小于0，其材料已被其他单据取用，不允许取消确认"},
        {"deleted, No", true, platform::mrNo, nullptr},
        {"deleted, Yes", true, platform::mrYes, "删除后以下批次的库存将小于0，其材料已被其他单据取用，不允许删除"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        env->Open(P1);
        const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 3, 4}});
        const QString in = env->InOf(out);
        env->Open(P2);
        ASSERT_TRUE(env->Answer(in, TReceiveAnswer::Accept));
        const QString batch =
            env->Value(QStringLiteral("SELECT BATCHNO FROM tbAllocationDetail WHERE ALLOCATIONNO=?"), {in}).toString();
        ASSERT_FALSE(batch.isEmpty());
        const QString loss = env->NewLoss({{M1, L3, batch, 2, 4}});
        ASSERT_FALSE(loss.isEmpty());
        ASSERT_DOUBLE_EQ(env->BatchQty(P2, L3, M1, batch), 1);

        env->Messages().Clear();
        bool done = false;
        if (c.deletes) {
            done = env->Delete(env->In(), in, {c.answer});
        } else {
            ASSERT_TRUE(env->Focus(env->In(), in));
            env->Messages().QueueButton(c.answer);
            done = env->In().ClearConfirmation();
        }
        EXPECT_TRUE(env->Messages().HasText(c.deletes ? QStringLiteral("调入单中的材料已在使用中,是否删除？")
                                                      : QStringLiteral("调入单中的材料已在使用中,是否取消确认？")));
        EXPECT_FALSE(done);
        if (c.refusal) {
            const QStringList texts = env->Messages().Texts();
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_TRUE(texts.last().startsWith(QString::fromUtf8(c.refusal))) << texts.last().toStdString();
            EXPECT_TRUE(texts.last().contains(batch)) << texts.last().toStdString();
            EXPECT_TRUE(texts.last().contains(loss)) << texts.last().toStdString();
        }
        EXPECT_DOUBLE_EQ(env->BatchQty(P2, L3, M1, batch), 1);
        EXPECT_TRUE(env->Value(QStringLiteral("SELECT 1 FROM tbAllocation WHERE ALLOCATIONNO=?"), {in}).isValid());
        EXPECT_EQ(Receipt(in), 1);
        EXPECT_LEDGER_CONSISTENT(env->Db());
    }

    // a transfer-in entered on its own stands booked: lowered below what a loss took from its batch, its save is
    // refused in the same words, naming the loss, and the batch keeps what it holds
    env->Open(P2);
    const QString own = env->NewStandaloneIn({{M1, L3, QString(), 4, 4}});
    ASSERT_FALSE(own.isEmpty());
    const QString batch =
        env->Value(QStringLiteral("SELECT BATCHNO FROM tbAllocation WHERE ALLOCATIONNO=?"), {own}).toString();
    const QString loss = env->NewLoss({{M1, L3, batch, 3, 4}});
    ASSERT_FALSE(loss.isEmpty());
    ASSERT_DOUBLE_EQ(env->BatchQty(P2, L3, M1, batch), 1);
    env->Messages().Clear();
    env->Messages().QueueButton(platform::mrYes);
    EXPECT_FALSE(env->Alter(env->In(), own, {{M1, L3, QString(), 2, 4}}));
    const QStringList texts = env->Messages().Texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(
        texts.last().startsWith(QStringLiteral("保存后以下批次的库存将小于0，其材料已被其他单据取用，不允许保存")))
        << texts.last().toStdString();
    EXPECT_TRUE(texts.last().contains(loss)) << texts.last().toStdString();
    EXPECT_DOUBLE_EQ(env->BatchQty(P2, L3, M1, batch), 1);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// A transfer-out of a line without batch and a line naming the older batch, more than that batch holds: Yes to
// the split saves it with every batch on one stored line, and each batch holds what is left of it (the line naming
// the batch empties it first, the rest comes from the other batch).
TEST_P(TransferPair, ASplitOfALineWithoutBatchBesideALineNamingOneIsSaved)
{
    const double b1 = 1, b2 = 10, unbatched = 0.5, named = 2;
    env->Opening(P1, L2, M2, B1, b1, 4);
    env->Opening(P1, L2, M2, B2, b2, 5);
    env->Messages().Clear();
    env->Messages().QueueButton(platform::mrYes);
    const QString out = env->NewTransfer(P2, L3, {{M2, L2, QString(), unbatched, 4}, {M2, L2, B1, named, 4}});
    ASSERT_FALSE(out.isEmpty()) << env->Messages().Texts().join('|').toStdString();
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("自动分解批次")));
    const auto lines = [&](const QString &batch) {
        return env
            ->Value(QStringLiteral("SELECT COUNT(*) FROM tbAllocationDetail WHERE ALLOCATIONNO=? AND BATCHNO=?"),
                    {out, batch})
            .toInt();
    };
    EXPECT_EQ(lines(B1), 1);
    EXPECT_EQ(lines(B2), 1);
    EXPECT_EQ(env->Value(QStringLiteral("SELECT COUNT(*) FROM tbAllocationDetail WHERE ALLOCATIONNO=?"), {out}).toInt(),
              2);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L2, M2, B1), 0);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L2, M2, B2), b2 - (unbatched + named - b1));
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// The pair's rules of approval: the in-document after its out-document and after the receipt; the
// out-document taken back only after its in-document; approved documents are not deleted; no stock moves.
TEST_P(TransferPair, ApprovalFollowsThePairAndMovesNoStock)
{
    const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 10, 4}});
    const QString in = env->InOf(out);
    EXPECT_FALSE(env->Unaudit(env->Out(), out));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("原始单据，不需要反审核")));
    env->Open(P2);
    env->Messages().Clear();
    EXPECT_FALSE(env->Audit(env->In(), in));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("请先审核通过对应的调出单！")));
    env->Open(P1);
    ASSERT_TRUE(env->Audit(env->Out(), out));
    env->Open(P2);
    EXPECT_FALSE(env->Audit(env->In(), in));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("没有确认接收，不能审核！")));
    ASSERT_TRUE(env->Answer(in, TReceiveAnswer::Accept));
    ASSERT_TRUE(env->Audit(env->In(), in));
    const QString journal = QStringLiteral("SELECT COUNT(*) FROM tbProStockRunAccount");
    const int rows = env->Value(journal).toInt();
    EXPECT_FALSE(env->Delete(env->In(), in));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("单据参与审核不能删除！")));

    env->Open(P1);
    EXPECT_FALSE(env->Unaudit(env->Out(), out));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("请先反审核对应的调入单！")));
    env->Open(P2);
    ASSERT_TRUE(env->Unaudit(env->In(), in));
    env->Open(P1);
    ASSERT_TRUE(env->Unaudit(env->Out(), out));
    EXPECT_EQ(env->Value(journal).toInt(), rows);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 5);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// The receipt is guarded by no right of its own (the tab's rights suffice); an in-document that no out-document
// names cannot be answered, and one entered on its own posts at save like a stock-in.
TEST_P(TransferPair, ReceiptNeedsNoRightOfItsOwnAndStandaloneInDocuments)
{
    const QString out = env->NewTransfer(P2, L3, {{M1, L1, B1, 10, 4}});
    const QString in = env->InOf(out);
    env->Open(P2);
    env->SetRights(QStringLiteral("300;301;302;303;304;"));
    EXPECT_TRUE(env->Answer(in, TReceiveAnswer::Accept));
    EXPECT_EQ(Receipt(in), 1);

    const QString own = env->NewStandaloneIn({{M1, L3, QString(), 4, 4}});
    ASSERT_FALSE(own.isEmpty());
    const QString batch =
        env->Value(QStringLiteral("SELECT BATCHNO FROM tbAllocation WHERE ALLOCATIONNO=?"), {own}).toString();
    EXPECT_FALSE(batch.isEmpty());
    EXPECT_DOUBLE_EQ(env->BatchQty(P2, L3, M1, batch), 4);
    EXPECT_FALSE(env->Answer(own, TReceiveAnswer::Accept));
    EXPECT_TRUE(env->LastMessageIs(QStringLiteral("调入单不存在，无法确认！")));
    ASSERT_TRUE(env->Alter(env->In(), own, {{M1, L3, QString(), 7, 4}}));
    EXPECT_DOUBLE_EQ(env->BatchQty(P2, L3, M1, batch), 7);
    EXPECT_LEDGER_CONSISTENT(env->Db());
    ASSERT_TRUE(env->Delete(env->In(), own));
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 10); // what the accepted receipt booked
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// The maintenance rebuild (with the maintenance marker, for the holders of its right): a pending in-document whose
// out-document is gone is removed, an out-document whose in-document is missing gets it again (unconfirmed), booked
// documents are left alone, and no stock moves; a generated in-document is never altered on its own.
TEST_P(TransferPair, RebuildingInDocumentsKeepsTheLedger)
{
    const QString kept = env->NewTransfer(P2, L3, {{M1, L1, B1, 2, 4}});
    const QString orphaned = env->NewTransfer(P2, L3, {{M1, L1, B1, 3, 4}});
    const QString lost = env->NewTransfer(P2, L3, {{M1, L1, B1, 4, 4}});
    const QString orphan = env->InOf(orphaned);
    ASSERT_TRUE(env->Delete(env->Out(), orphaned, {platform::mrNo})); // the in-document stays behind
    const QString lostIn = env->InOf(lost);
    env->Db().ExecSQL(QStringLiteral("DELETE FROM tbAllocationDetail WHERE ALLOCATIONNO=?"), {lostIn});
    env->Db().ExecSQL(QStringLiteral("DELETE FROM tbAllocation WHERE ALLOCATIONNO=?"), {lostIn});
    env->Open(P2);
    ASSERT_TRUE(env->Answer(env->InOf(kept), TReceiveAnswer::Accept));
    EXPECT_FALSE(env->Alter(env->In(), env->InOf(kept), {{M1, L3, QString(), 1, 4}}));
    EXPECT_TRUE(env->Messages().HasText(QStringLiteral("不允许单独修改调入单，请回调出单修改！")));
    env->Open(P1);
    // it rewrites documents of every project: refused without the maintenance marker, and with it to a user
    // without its right, nothing touched
    const struct {
        bool marker;
        const char *rights;
    } refusals[] = {{false, "290;290-1;"}, {true, "290;291;"}};
    for (const auto &refusal : refusals) {
        if (refusal.marker) {
            QFile marker(env->AppDir() + QStringLiteral("/_DeBug.Log"));
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        }
        env->SetRights(QString::fromLatin1(refusal.rights));
        env->Messages().Clear();
        EXPECT_FALSE(env->Out().RebuildInDocuments()) << refusal.rights;
        EXPECT_TRUE(env->Messages().HasText(QStringLiteral("没有同步生成调入单的权限！"))) << refusal.rights;
        EXPECT_TRUE(env->Value(QStringLiteral("SELECT 1 FROM tbAllocation WHERE ALLOCATIONNO=?"), {orphan}).isValid());
        EXPECT_TRUE(env->InOf(lost).isEmpty());
    }
    env->SetRights(QStringLiteral("290;290-1;"));
    ASSERT_TRUE(env->Out().RebuildInDocuments());
    EXPECT_FALSE(env->Value(QStringLiteral("SELECT 1 FROM tbAllocation WHERE ALLOCATIONNO=?"), {orphan}).isValid());
    EXPECT_FALSE(env->InOf(lost).isEmpty());
    EXPECT_EQ(Receipt(env->InOf(kept)), 1);
    EXPECT_DOUBLE_EQ(env->DepotQty(L3, M1), 2);
    EXPECT_DOUBLE_EQ(env->BatchQty(P1, L1, M1, B1), 9);
    EXPECT_LEDGER_CONSISTENT(env->Db());
}

// The out-documents' list names each one's in-document: the number the out-document keeps, or, where it keeps
// none, the in-document that names it (the first by number); nothing where no in-document names it. After the
// list is filled a single row shown again finds its in-document the same way.
TEST_P(TransferPair, TheListNamesTheInDocumentOfEachOutDocument)
{
    const QString kept = env->NewTransfer(P2, L3, {{M1, L1, B1, 2, 4}});
    const QString unkept = env->NewTransfer(P2, L3, {{M1, L1, B1, 3, 4}});
    const QString alone = env->NewTransfer(P2, L3, {{M1, L1, B1, 1, 4}});
    ASSERT_FALSE(kept.isEmpty() || unkept.isEmpty() || alone.isEmpty());
    const QString keptIn = env->InOf(kept), unkeptIn = env->InOf(unkept), aloneIn = env->InOf(alone);
    ASSERT_FALSE(keptIn.isEmpty() || unkeptIn.isEmpty() || aloneIn.isEmpty());
    ASSERT_TRUE(env->Db().ExecSQL(QStringLiteral("UPDATE tbAllocation SET RELATIONNO=NULL WHERE ALLOCATIONNO IN (?,?)"),
                                  {unkept, alone}));
    ASSERT_TRUE(
        env->Db().ExecSQL(QStringLiteral("UPDATE tbAllocation SET RELATIONNO='' WHERE ALLOCATIONNO=?"), {aloneIn}));
    senvara::platform::TdxTreeList list;
    for (int c = 0; c <= allOrgNo; ++c)
        list.addColumn(QString::number(c));
    TAllocationMatMan &out = env->Out();
    out.BindDocumentGrid(&list);
    ASSERT_TRUE(out.OpenDocumentTable());
    out.LoadDocuments();
    const auto pairs = [&list] {
        QHash<QString, QString> shown;
        for (int i = 0; i < list.count(); ++i)
            shown.insert(list.item(i)->text(allNo), list.item(i)->text(allPairNo));
        return shown;
    };
    QHash<QString, QString> shown = pairs();
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.value(kept), keptIn);
    EXPECT_EQ(shown.value(unkept), unkeptIn);
    EXPECT_TRUE(shown.contains(alone));
    EXPECT_EQ(shown.value(alone), QString());
    // a row filled on its own after the list
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text(allNo) == unkept) {
            list.item(i)->setValue(allPairNo, QString());
            out.FillListRow(list.item(i), qobject_cast<senvara::db::TIoObject *>(list.item(i)->record()));
        }
    EXPECT_EQ(pairs().value(unkept), unkeptIn);
    env->Bind(out);
}

INSTANTIATE_TEST_SUITE_P(Backends, TransferPair, testenv::AllBackends(), testenv::BackendName);

} // namespace transferpairtest
