#include "CountFixture.h"
#include "stock/count/CountLines.h"
#include "stock/count/CountMan.h"
#include "stock/count/CountTables.h"
#include "toolkit/DocRoutines.h"

#include <gtest/gtest.h>

using namespace senvara;
using namespace senvara::count;
using namespace counttest;
using testenv::Backend;

namespace {

class CountDocument : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        SENVARA_REQUIRE_DB(env.db);
        ASSERT_TRUE(env.ready());
        env.Project(QStringLiteral("P1"), QStringLiteral("一号楼"), QStringLiteral("L1"));
        env.Project(QStringLiteral("P2"), QStringLiteral("二号楼"), QStringLiteral("L2"));
        ASSERT_TRUE(env.Open(QStringLiteral("P1")));
        stamp = toolkit::GetServerDateStamp(&env.op());
    }
    CountEnv env{GetParam()};
    QString stamp;
};

TEST_P(CountDocument, NumbersArePDAndTheServerDateWithoutTheProjectPrefixAndCancelFreesThem)
{
    CountDriver d(env);
    EXPECT_EQ(d.New(QStringLiteral("P1"), QStringLiteral("L1")), QStringLiteral("PD") + stamp + QStringLiteral("001"));
    CountDriver other(env);
    EXPECT_EQ(other.New(QStringLiteral("P1"), QStringLiteral("L1")),
              QStringLiteral("PD") + stamp + QStringLiteral("002"));
    // Abandoning the first one frees its number for the next count.
    EXPECT_TRUE(d.man->ReleaseNumber(d.checkNo));
    CountDriver third(env);
    EXPECT_EQ(third.New(QStringLiteral("P1"), QStringLiteral("L1")),
              QStringLiteral("PD") + stamp + QStringLiteral("001"));
}

INSTANTIATE_TEST_SUITE_P(Backends, CountDocument, testenv::AllBackends(), testenv::BackendName);

} // namespace
