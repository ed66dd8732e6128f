// A buyer deleted while another clerk saves a sale that names it (on PostgreSQL: two connections at once; SQLite
// lets one writer at a time). The deletion and the sale's save both lock the buyer's row before they read or write
// anything that depends on it: a deletion that comes second waits for the sale and is refused because the buyer is
// used; a sale that comes second waits for the deletion and is refused because its buyer is gone. Either way no
// stored sale names a buyer that is no longer there.
#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "SaleFixture.h"
#include "basedata/organisation/BuyerMan.h"
#include "platform/core/MessagePresenter.h"
#include "shell/AppBuilder.h"
#include "shell/BasicDataMan.h"
#include "shell/ShellNumbers.h"
#include "support/LockWait.h"

#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace senvara;
using namespace salestest;
using Seed = testenv::TestProgram::Seed;

namespace {

class BuyerRace : public SaleFixture {
protected:
    // Another clerk's work, held open on a connection of its own: its statements run in a transaction that
    // commits once act, running here meanwhile, waits on what it holds; the other clerk is done when act returns.
    void WhileAnotherClerkHolds(const QList<QPair<QString, QVariantList>> &statements, const std::function<void()> &act)
    {
        testenv::OtherClerk other;
        other.WatchWaitsOf(app().Db());
        ASSERT_TRUE(other.Start(app().Database().connectionString(), [&statements](db::TIntfDbOp &op) {
            bool ok = true;
            for (const auto &[sql, params] : statements)
                ok = ok && op.ExecSQL(sql, params);
            return ok;
        })) << "the other clerk's work did not start";
        act();
        other.Join();
        EXPECT_TRUE(other.Waited()) << "what ran here never waited for the other clerk";
    }
    int Stored(const QString &sql, const QVariantList &params) { return app().Value(sql, params).toInt(); }
};

TEST_P(BuyerRace, ADeletionWaitsForASaleBeingSavedAndIsRefused)
{
    if (GetParam() != testenv::Backend::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer at a time";
    auto *buyers = qobject_cast<organisation::TBuyerMan *>(
        app().Builder().BasicDataMan()->Manager(shell::TBasicManagerId::BuyerMan));
    ASSERT_NE(buyers, nullptr);
    ASSERT_TRUE(buyers->EnsureTables());
    organisation::TCompanyRecord *buyer = buyers->FindCompany(m_buyerId);
    ASSERT_NE(buyer, nullptr);
    app().Messages().Clear();
    // the other clerk's sale locks its buyer as the save does and is stored, not yet committed
    WhileAnotherClerkHolds({{QStringLiteral("UPDATE tbBuyer SET ID=ID WHERE ID=?"), {m_buyerId}},
                            {QStringLiteral("INSERT INTO tbSale (ID, RECNO, PRONO, KIND, BUYERID) VALUES (?,?,?,1,?)"),
                             {db::NewObjectID(), QStringLiteral("YHXS20261212901"), Seed::ProNo, m_buyerId}}},
                           [&] { EXPECT_FALSE(buyers->DeleteCompanies({buyer})); });
    EXPECT_EQ(app().Messages().Texts(), QStringList(QStringLiteral("要删除的买家中存在已使用的，不允许删除！")));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbBuyer WHERE ID=?"), {m_buyerId}), 1);
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbSale WHERE BUYERID=?"), {m_buyerId}), 1);
}

TEST_P(BuyerRace, ASaleWhoseBuyerIsDeletedMeanwhileIsRefusedAndKeepsItsLines)
{
    if (GetParam() != testenv::Backend::PostgreSQL)
        GTEST_SKIP() << "SQLite lets one writer at a time";
    Receive({Seed::Rebar, Seed::Depot, "B1", 10, 5});
    // a sale of the same buyer altered while the buyer is deleted is refused the same way as a new one
    const QString stored = New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, "B1", 2, 8}});
    ASSERT_FALSE(stored.isEmpty());
    struct Case {
        const char *what;
        bool alter;
    };
    for (const Case c : {Case{"new sale", false}, Case{"altered sale", true}}) {
        SCOPED_TRACE(c.what);
        // the other clerk deletes the buyer (the stored sale's use set aside here: the deletion is raw)
        TDocResult r;
        QString number;
        WhileAnotherClerkHolds({{QStringLiteral("DELETE FROM tbBuyer WHERE ID=?"), {m_buyerId}}}, [&] {
            if (c.alter) {
                r = Alter(TDocModule::Sale, stored,
                          [](platform::TdxTreeList &lines, const sales::TSaleLineColumns &col) {
                              lines.item(0)->setValue(col.Qty, 3);
                          });
            } else {
                number = New(TDocModule::Sale, {{Seed::Rebar, Seed::Depot, "B1", 4, 8}}, {}, &r);
            }
        });
        EXPECT_EQ(r.kind, TDocResult::Kind::Refused);
        EXPECT_EQ(r.text, QStringLiteral("买家已被删除，请重新选择！"));
        EXPECT_TRUE(number.isEmpty());
        // nothing of the refused save is stored; the lines stay for the clerk to choose another buyer
        EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM tbSale"), {}), 1);
        EXPECT_DOUBLE_EQ(
            app().Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbSaleDetail WHERE RECNO=?"), {stored}).toDouble(),
            2);
        EXPECT_EQ(Lines(TDocModule::Sale).count(), 1);
        EXPECT_DOUBLE_EQ(Batch(Seed::Depot, Seed::Rebar, QStringLiteral("B1")), 8);
        EXPECT_TRUE(app().LedgerConsistent());
        // the buyer back for the next case
        ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbBuyer (ID, INDEXID, COMPANYNAME, DISABLE) "
                                                      "VALUES (?,'',?,0)"),
                                       {m_buyerId, Seed::Buyer}));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BuyerRace, testenv::AllBackends(), testenv::BackendName);

} // namespace
