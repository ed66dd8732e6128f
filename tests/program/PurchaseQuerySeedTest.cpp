// The seeded purchasing project read through the shared per-material reader equals the sums of its stored lines,
// kind by kind and material by material, on both backends: the seed's sub-project counts, the other project does
// not, and the reader's narrowing (one budget plan, one supplier) matches the independent sums.
#include "PurchaseQuerySeed.h"

#include "purchase/MaterialSums.h"

using namespace senvara::purchase;

namespace testenv {
namespace {

class PurchaseQuerySeedTest : public ProgramFixture {};

TEST_P(PurchaseQuerySeedTest, TheSharedReaderEqualsTheStoredLinesOnTheSeededProject)
{
    ASSERT_TRUE(SeedPurchaseQueries(app()));
    const QStringList materials{app().MaterialId(TestProgram::Seed::Rebar),
                                app().MaterialId(TestProgram::Seed::RoundBar),
                                app().MaterialId(TestProgram::Seed::Cement), PurchaseQuerySeed::RemovedResId};
    TMaterialSumsQuery all{.ProNo = TestProgram::Seed::ProNo};
    for (int k = 0; k < kSumKindCount; ++k)
        all.Kinds << TSumKind(k);
    const struct {
        const char *name;
        QString plan, supplier;
    } narrowings[] = {{"whole project", {}, {}},
                      {"one budget plan", QStringLiteral("YS-01"), {}},
                      {"one supplier", {}, TestProgram::Seed::Supplier}};
    for (const auto &n : narrowings) {
        TMaterialSumsQuery q = all;
        q.BudgetPlanNo = n.plan;
        q.SupplierName = n.supplier;
        const TMaterialSums sums = ReadMaterialSums(&app().Db(), q);
        for (const QString &resId : materials)
            for (int k = 0; k < kSumKindCount; ++k) {
                SCOPED_TRACE(std::string(n.name) + " " + resId.toStdString() + " kind " + std::to_string(k));
                const TSum expected = IndependentSum(app(), TSumKind(k), resId, {{}, n.plan, n.supplier});
                const TSum got = sums.Get(resId, TSumKind(k));
                EXPECT_EQ(got.Any, expected.Any);
                EXPECT_NEAR(got.Qty, expected.Qty, 1e-6);
                EXPECT_NEAR(got.Amount, expected.Amount, 1e-6);
            }
    }
    // figures the windows' tests lean on
    const QString rebar = app().MaterialId(TestProgram::Seed::Rebar);
    const TMaterialSums sums = ReadMaterialSums(&app().Db(), all);
    EXPECT_NEAR(sums.Qty(rebar, TSumKind::Received), 10, 1e-9);
    EXPECT_NEAR(sums.Qty(rebar, TSumKind::TransferIn) - sums.Qty(rebar, TSumKind::TransferOut), 20, 1e-9);
    EXPECT_NEAR(sums.Qty(rebar, TSumKind::Budget), 120, 1e-9);
    EXPECT_NEAR(sums.Qty(rebar, TSumKind::PurchasePlan), 15, 1e-9) << "XM-02's plan never counts";
}

INSTANTIATE_TEST_SUITE_P(Backends, PurchaseQuerySeedTest, AllBackends(), BackendName);

} // namespace
} // namespace testenv
