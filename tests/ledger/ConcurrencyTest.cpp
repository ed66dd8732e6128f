// Clients posting the same stock rows at once on the server: every movement counts, and no key gets a second
// row.
#include "DB/Engine/InstAdoOp.h"
#include "ledger/LedgerTables.h"
#include "ledger/StockPosting.h"
#include "support/TestEnv.h"

#include <QThread>
#include <latch>
#include <memory>
#include <vector>

using namespace senvara;
using namespace senvara::ledger;

namespace {

// Eight connections hit the same depot, project and batch row with 200 transactions each, while
// every thread sums what it committed. The stored quantity must equal those sums together, so an
// update that overwrites another one shows up as a difference.
TEST(LedgerConcurrency, EightClientsPostingOneRowAddUp)
{
    testenv::TestDatabase database(testenv::Backend::PostgreSQL);
    SENVARA_REQUIRE_DB(database);
    {
        // The tables are made once, before the threads exist, so that the clients compete on the
        // postings and not on creating the schema.
        db::TInstAdoOp op;
        ASSERT_TRUE(op.ConnectTo(database.connectionString()));
        EnsureLedgerSchema(op);
    }
    constexpr int kClients = 8;
    constexpr int kPostings = 200;
    std::latch start(kClients);
    QString errors[kClients];
    double expected[kClients] = {};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int c = 0; c < kClients; ++c) {
        // c is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads through the waits below. Each thread writes just its
        // own slot of errors and expected, so these need no lock.
        threads.emplace_back(QThread::create([&, c] {
            db::TInstAdoOp op;
            if (!op.ConnectTo(database.connectionString(), &errors[c]))
                return;
            start.arrive_and_wait();
            try {
                for (int i = 0; i < kPostings; ++i) {
                    // every third movement takes out, the others bring in; quantities with fractions
                    const TStockDirection dir = i % 3 == 2 ? TStockDirection::Subtract : TStockDirection::Add;
                    // Multiples of 0.25 up to 1.75 are exact as doubles, so the order of commits
                    // cannot change the sum. With c = 2 and i = 5 the quantity is 0.25 * (7 % 7 +
                    // 1) = 0.25, taken out because 5 % 3 is 2.
                    const double qty = 0.25 * ((c + i) % 7 + 1);
                    TResRunAccountInfo info;
                    info.RecNo = QStringLiteral("C%1-%2").arg(c).arg(i);
                    info.RecKind = QStringLiteral("入库");
                    info.BatchNo = QStringLiteral("20240305001");
                    info.Quantity = qty;
                    info.Price = 5;
                    op.BeginTrans();
                    const bool ok = PostDepotStock(op, info, QStringLiteral("L1"), QStringLiteral("R1"), qty, dir) &&
                                    PostProjectStock(op, info, QStringLiteral("L1"), QStringLiteral("P1"),
                                                     QStringLiteral("R1"), qty, dir);
                    if (!ok || !op.CommitTrans()) {
                        errors[c] = QStringLiteral("posting %1 failed").arg(i);
                        return;
                    }
                    // Added after the commit, so the sum holds just what the database accepted.
                    expected[c] += SignedQuantity(qty, dir);
                }
            } catch (const std::exception &e) {
                errors[c] = QString::fromUtf8(e.what());
            }
        }));
        threads.back()->start();
    }
    for (auto &t : threads)
        t->wait();
    double total = 0;
    for (int c = 0; c < kClients; ++c) {
        EXPECT_TRUE(errors[c].isEmpty()) << c << ": " << errors[c].toStdString();
        total += expected[c];
    }
    for (const char *table : {"tbStock", "tbProStock", "tbBatchStock"}) {
        const QString t = QString::fromLatin1(table);
        // The quantity query below has no WHERE and relies on this single row.
        EXPECT_EQ(database.rawValue(QStringLiteral("SELECT COUNT(*) FROM ") + t).toInt(), 1) << table;
        EXPECT_NEAR(database.rawValue(QStringLiteral("SELECT QUANTITY FROM ") + t).toDouble(), total, 1e-9) << table;
    }
    for (const char *journal : {"tbStockRunAccount", "tbProStockRunAccount"})
        EXPECT_EQ(database.rawValue(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(journal)).toInt(),
                  kClients * kPostings)
            << journal;
}

} // namespace
