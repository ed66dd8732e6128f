// The number registry: reservation by a unique insert, freeing, the serial search and two clients at once.
#include "DB/Engine/RecNo.h"

#include "DB/Engine/EngineTestSupport.h"

#include <QThread>
#include <latch>
#include <thread>

using namespace senvara::db;

using testenv::Backend;
using RecNoTest = EngineTest;

TEST_P(RecNoTest, ReserveOnceFreeRemovesEveryRow)
{
    EXPECT_TRUE(ReserveRecNo(*op, QStringLiteral("P1RK20240506001")));
    EXPECT_FALSE(ReserveRecNo(*op, QStringLiteral("P1RK20240506001")));
    EXPECT_EQ(
        RawValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO=?"), {QStringLiteral("P1RK20240506001")})
            .toInt(),
        1);
    EXPECT_TRUE(IsRecNoReserved(*op, QStringLiteral("P1RK20240506001")));
    EXPECT_TRUE(FreeRecNo(*op, QStringLiteral("P1RK20240506001")));
    EXPECT_FALSE(IsRecNoReserved(*op, QStringLiteral("P1RK20240506001")));
    EXPECT_TRUE(FreeRecNo(*op, QStringLiteral("never-reserved")));
    EXPECT_TRUE(ReserveRecNo(*op, QStringLiteral("P1RK20240506001")));
}

TEST_P(RecNoTest, RecordFormSavesStateZeroAndDuplicateIsRefused)
{
    TRecNoTable t(op.get(), QStringLiteral("RECNO=?"), {QStringLiteral("CG001")});
    ASSERT_TRUE(t.Open());
    EXPECT_EQ(t.RecordCount(), 0);
    auto *r = t.NewRecordAs<TRecNo>();
    r->RecNo = QStringLiteral("CG001");
    ASSERT_TRUE(r->Save());
    EXPECT_EQ(RawValue(QStringLiteral("SELECT STATE FROM TBRECNO WHERE RECNO='CG001'")).toInt(), 0);
    EXPECT_FALSE(ReserveRecNo(*op, QStringLiteral("CG001")));
    // The registry keeps a number once, whichever way it was written.
    auto *again = t.NewRecordAs<TRecNo>();
    again->RecNo = QStringLiteral("CG001");
    EXPECT_FALSE(again->Save());
    auto cds = r->ToClientDataSet();
    ASSERT_TRUE(cds);
    EXPECT_EQ(cds->FieldByName(QStringLiteral("RECNO")).AsString(), QStringLiteral("CG001"));
}

TEST_P(RecNoTest, TakenNumberKeepsTheCallersTransactionUsable)
{
    ReserveRecNo(*op, QStringLiteral("T-001"));
    op->BeginTrans();
    EXPECT_FALSE(ReserveRecNo(*op, QStringLiteral("T-001")));
    EXPECT_TRUE(ReserveRecNo(*op, QStringLiteral("T-002")));
    EXPECT_FALSE(op->TransactionFailed());
    EXPECT_TRUE(op->CommitTrans());
    EXPECT_TRUE(RawValue(QStringLiteral("SELECT ID FROM TBRECNO WHERE RECNO='T-002'")).isValid());
}

TEST_P(RecNoTest, NextSerialIsTheLowestFreeAndTheBoundIsClear)
{
    const QString stem = QStringLiteral("P1RK20240506");
    EXPECT_EQ(ReserveNextRecNo(*op, stem), stem + QStringLiteral("001"));
    EXPECT_EQ(ReserveNextRecNo(*op, stem), stem + QStringLiteral("002"));
    EXPECT_EQ(ReserveNextRecNo(*op, stem), stem + QStringLiteral("003"));
    FreeRecNo(*op, stem + QStringLiteral("001"));
    EXPECT_EQ(ReserveNextRecNo(*op, stem), stem + QStringLiteral("001"));
    // "%" and "_" in a stem are not wildcards.
    EXPECT_EQ(ReserveNextRecNo(*op, QStringLiteral("P1RK2024050_")), QStringLiteral("P1RK2024050_001"));
    try {
        ReserveNextRecNo(*op, stem, 3, 3);
        FAIL() << "no error past the last serial";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("编号已用完"))) << e.what();
    }
    op->BeginTrans();
    for (int i = 1; i <= kMaxRecNoSerial; ++i)
        ReserveRecNo(*op, QStringLiteral("Q%1").arg(i, 3, 10, QLatin1Char('0')));
    op->CommitTrans();
    EXPECT_THROW(ReserveNextRecNo(*op, QStringLiteral("Q")), EDatabaseError);
}

// Two clients, each with its own connection, reserve the same numbers at the same moment: every number is
// won by exactly one of them.
TEST_P(RecNoTest, TwoConnectionsReservingTogetherNeverShareANumber)
{
    EnsureRecNoTable(*op);
    constexpr int kRounds = 40;
    constexpr int kSerials = 30;
    struct Client {
        std::vector<int> won = std::vector<int>(kRounds, 0);
        std::vector<QString> serials;
        QString error;
    };
    Client clients[2];
    std::latch start(2);
    const QString conn = db->connectionString();
    auto run = [&](Client &c) {
        TInstAdoOp mine; // a connection of this thread's own
        const bool connected = mine.ConnectTo(conn, &c.error);
        start.arrive_and_wait();
        if (!connected)
            return;
        try {
            for (int i = 0; i < kRounds; ++i)
                c.won[size_t(i)] = ReserveRecNo(mine, QStringLiteral("SAME%1").arg(i)) ? 1 : 0;
            for (int i = 0; i < kSerials; ++i)
                c.serials.push_back(ReserveNextRecNo(mine, QStringLiteral("RK")));
        } catch (const std::exception &e) {
            c.error = QString::fromUtf8(e.what());
        }
    };
    std::thread a(run, std::ref(clients[0])), b(run, std::ref(clients[1]));
    a.join();
    b.join();
    ASSERT_TRUE(clients[0].error.isEmpty()) << clients[0].error.toStdString();
    ASSERT_TRUE(clients[1].error.isEmpty()) << clients[1].error.toStdString();
    for (int i = 0; i < kRounds; ++i)
        EXPECT_EQ(clients[0].won[size_t(i)] + clients[1].won[size_t(i)], 1) << "SAME" << i;
    QSet<QString> first(clients[0].serials.begin(), clients[0].serials.end());
    for (const QString &s : clients[1].serials)
        EXPECT_FALSE(first.contains(s)) << s.toStdString();
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO LIKE 'RK%'")).toInt(), 2 * kSerials);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecNoTest, testenv::AllBackends(), testenv::BackendName);
