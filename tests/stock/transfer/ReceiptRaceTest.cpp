// Two clients answering the same transfer at the same moment on the server: one answer is stored and booked,
// the other client is told and changes nothing.
#include "DB/Engine/InstAdoOp.h"
#include "TransferFixture.h"
#include "stock/transfer/TransferPair.h"
#include "support/LedgerCheck.h"

#include <QThread>
#include <gtest/gtest.h>
#include <latch>
#include <memory>
#include <vector>

using namespace senvara;
using namespace senvara::transfer;
using namespace transfertest;

namespace {

TEST(ReceiptRace, TwoClientsAnsweringOnePairAtOnce)
{
    // Fixed to PostgreSQL instead of running over both backends, since two writers can only
    // overlap on the server; SQLite admits one writer at a time.
    TransferEnv env(testenv::Backend::PostgreSQL);
    SENVARA_REQUIRE_DB(env.Database());
    ASSERT_TRUE(env.ready()) << env.error().toStdString();
    const QString M1 = QStringLiteral("M000000001"), B1 = QStringLiteral("20261201001");
    env.Opening(QStringLiteral("P1"), QStringLiteral("L1"), M1, B1, 15, 4);
    // Which client wins depends on thread timing, so the race is repeated, each round on a new
    // transfer of 1 out of the opening 15.
    for (int round = 0; round < 4; ++round) {
        const QString out =
            env.NewTransfer(QStringLiteral("P2"), QStringLiteral("L3"), {{M1, QStringLiteral("L1"), B1, 1, 4}});
        ASSERT_FALSE(out.isEmpty());
        const QString inId =
            env.Value(QStringLiteral("SELECT ID FROM tbAllocation WHERE RECKIND=2 AND RELATIONNO=?"), {out}).toString();
        // one client accepts, the other refuses: whichever comes first decides
        std::latch start(2);
        // Preset to Failed, so a client that returns before answering counts as neither done nor
        // told.
        TAnswerResult results[2] = {TAnswerResult::Failed, TAnswerResult::Failed};
        QString errors[2];
        std::vector<std::unique_ptr<QThread>> threads;
        for (int c = 0; c < 2; ++c) {
            // c is captured by value because the loop changes it while the thread runs; everything
            // else is shared by reference and must outlive the thread.
            threads.emplace_back(QThread::create([&, c] {
                db::TInstAdoOp op;
                if (!op.ConnectTo(env.Database().connectionString(), &errors[c]))
                    return;
                // Both clients are already connected here, so connection time does not separate
                // the two answers.
                start.arrive_and_wait();
                results[c] = AnswerReceipt(op, inId, c == 0, QStringLiteral("用户%1").arg(c), &errors[c]);
            }));
            threads.back()->start();
        }
        // Results and errors may be read only after both threads have ended.
        for (auto &t : threads)
            t->wait();
        const int done = int(results[0] == TAnswerResult::Done) + int(results[1] == TAnswerResult::Done);
        const int told =
            int(results[0] == TAnswerResult::AlreadyAnswered) + int(results[1] == TAnswerResult::AlreadyAnswered);
        EXPECT_EQ(done, 1) << errors[0].toStdString() << " / " << errors[1].toStdString();
        EXPECT_EQ(told, 1);
        const int state =
            env.Value(QStringLiteral("SELECT RECEIVECONFIRM FROM tbAllocation WHERE ID=?"), {inId}).toInt();
        // Client 0 accepts and client 1 refuses: if client 0 wins, the stored receipt is 1,
        // otherwise 2.
        EXPECT_EQ(state, results[0] == TAnswerResult::Done ? 1 : 2);
        EXPECT_LEDGER_CONSISTENT(env.Db());
    }
}

} // namespace
