// The number registry: reservation by a unique insert, freeing, the serial search and two clients at once.
#include "DB/Engine/RecNo.h"

#include "DB/Engine/EngineTestSupport.h"

#include <QThread>
#include <functional>
#include <latch>
#include <thread>

using namespace senvara::db;

using testenv::Backend;
using RecNoTest = EngineTest;

namespace {

// Runs work for two clients at the same moment, each on a connection of its own in a thread of its own; the
// errors they met (empty when none).
QString RunTwoClients(const std::function<std::unique_ptr<TIntfDbOp>(QString *)> &newClient,
                      const std::function<void(TIntfDbOp &, int client)> &work)
{
    QString errors[2];
    std::latch start(2);
    auto run = [&](int client) {
        std::unique_ptr<TIntfDbOp> mine = newClient(&errors[client]);
        start.arrive_and_wait();
        if (!mine)
            return;
        try {
            work(*mine, client);
        } catch (const std::exception &e) {
            errors[client] = QString::fromUtf8(e.what());
        }
    };
    // Threads with an event loop of their own: a client over the middleware waits for its node in one.
    std::unique_ptr<QThread> a(QThread::create(run, 0)), b(QThread::create(run, 1));
    a->start();
    b->start();
    a->wait();
    b->wait();
    return QString(errors[0] + QLatin1Char(' ') + errors[1]).trimmed();
}

} // namespace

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
    };
    Client clients[2];
    const QString errors = RunTwoClients([this](QString *e) { return NewClient(e); },
                                         [&](TIntfDbOp &mine, int client) {
                                             Client &c = clients[client];
                                             for (int i = 0; i < kRounds; ++i)
                                                 c.won[size_t(i)] =
                                                     ReserveRecNo(mine, QStringLiteral("SAME%1").arg(i)) ? 1 : 0;
                                             for (int i = 0; i < kSerials; ++i)
                                                 c.serials.push_back(ReserveNextRecNo(mine, QStringLiteral("RK")));
                                         });
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
    for (int i = 0; i < kRounds; ++i)
        EXPECT_EQ(clients[0].won[size_t(i)] + clients[1].won[size_t(i)], 1) << "SAME" << i;
    QSet<QString> first(clients[0].serials.begin(), clients[0].serials.end());
    for (const QString &s : clients[1].serials)
        EXPECT_FALSE(first.contains(s)) << s.toStdString();
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO LIKE 'RK%'")).toInt(), 2 * kSerials);
}

// A new document's number is pending while the client that took it runs: other clients skip it. When that client
// ends without saving (a crash: its connection is simply gone), the number is given again; a number whose save
// confirmed it never is. A client whose pending number was given away meanwhile cannot confirm it.
TEST_P(RecNoTest, PendingNumbersOfAnEndedClientAreGivenAgainConfirmedOnesNever)
{
    const QString stem = QStringLiteral("YHRK20240506");
    auto client = [&] {
        auto c = NewClient();
        EXPECT_TRUE(c);
        return c;
    };
    auto crashed = client();
    EXPECT_EQ(ReservePendingRecNo(*crashed, stem), stem + QStringLiteral("001"));
    auto saved = client();
    EXPECT_EQ(ReservePendingRecNo(*saved, stem), stem + QStringLiteral("002"));
    saved->BeginTrans();
    EXPECT_TRUE(ConfirmRecNo(*saved, stem + QStringLiteral("002")));
    EXPECT_TRUE(saved->CommitTrans());
    // alive: the other client skips both
    EXPECT_TRUE(IsRecNoHeldElsewhere(*op, stem + QStringLiteral("001")));
    EXPECT_FALSE(IsRecNoHeldElsewhere(*op, stem + QStringLiteral("002")));
    EXPECT_EQ(ReservePendingRecNo(*op, stem), stem + QStringLiteral("003"));

    crashed.reset(); // the run ends without saving or freeing its number
    saved.reset();
    EXPECT_FALSE(IsRecNoHeldElsewhere(*op, stem + QStringLiteral("001")));
    EXPECT_EQ(ReserveNextRecNo(*op, stem), stem + QStringLiteral("001"));    // given again, here for good
    EXPECT_EQ(ReservePendingRecNo(*op, stem), stem + QStringLiteral("004")); // 002 stays the saved document's
    EXPECT_EQ(
        RawValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO LIKE ?"), {QString(stem + QLatin1Char('%'))})
            .toInt(),
        4);

    // A pending number given away while its client was gone: that client cannot save under it any more.
    auto lost = client();
    const QString number = ReservePendingRecNo(*lost, QStringLiteral("LOST"));
    ASSERT_TRUE(op->ExecSQL(QStringLiteral("UPDATE TBRECNO SET OWNER=? WHERE RECNO=?"), {op->SessionOwner(), number}));
    EXPECT_TRUE(IsRecNoHeldElsewhere(*lost, number));
    lost->BeginTrans();
    EXPECT_FALSE(ConfirmRecNo(*lost, number));
    lost->CommitTrans();
    // a number typed by hand that nobody reserved is reserved for good by its save
    op->BeginTrans();
    EXPECT_TRUE(ConfirmRecNo(*op, QStringLiteral("HAND001")));
    EXPECT_TRUE(op->CommitTrans());
    EXPECT_TRUE(IsRecNoReserved(*op, QStringLiteral("HAND001")));
}

// Two clients take over the numbers of ended runs at the same moment: each number goes to exactly one of them.
TEST_P(RecNoTest, TwoClientsNeverShareANumberOfAnEndedRun)
{
    constexpr int kNumbers = 20;
    const QString stem = QStringLiteral("CRASH");
    {
        std::unique_ptr<TIntfDbOp> ended = NewClient();
        ASSERT_TRUE(ended);
        for (int i = 0; i < kNumbers; ++i)
            ReservePendingRecNo(*ended, stem);
    }
    std::vector<QString> numbers[2];
    const QString errors =
        RunTwoClients([this](QString *e) { return NewClient(e); },
                      [&](TIntfDbOp &mine, int client) {
                          for (int i = 0; i < kNumbers; ++i)
                              numbers[client].push_back(ReservePendingRecNo(mine, stem));
                          for (const QString &n : numbers[client]) { // both keep theirs: nothing is held twice
                              mine.BeginTrans();
                              if (!ConfirmRecNo(mine, n))
                                  throw std::runtime_error("lost " + n.toStdString());
                              mine.CommitTrans();
                          }
                      });
    ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
    QSet<QString> all;
    for (const auto &own : numbers)
        for (const QString &n : own) {
            EXPECT_FALSE(all.contains(n)) << n.toStdString();
            all.insert(n);
        }
    EXPECT_EQ(all.size(), 2 * kNumbers);
    EXPECT_TRUE(all.contains(stem + QStringLiteral("001")));
    EXPECT_EQ(RawValue(QStringLiteral("SELECT COUNT(*) FROM TBRECNO WHERE RECNO LIKE 'CRASH%'")).toInt(), 2 * kNumbers);
}

INSTANTIATE_TEST_SUITE_P(Backends, RecNoTest, testenv::RecordLayerBackends(), testenv::BackendName);
