// What the document core does for the modules that ask for it: a material added to a stored document being altered
// is logged ("修改增加材料").
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"

using namespace senvara;
using namespace programtest;

namespace {

class AddedMaterialLog : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// A stored document altered and a second material picked into it: one "修改增加材料" row of the module's log
// type for the document; a pick while adding a new document writes none.
TEST_P(AddedMaterialLog, IsWrittenWhenAStoredDocumentGetsAMaterial)
{
    TestProgram &p = app();
    const TDocModule module = std::get<1>(GetParam());
    const WalkModule &m = Walk(module);
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("2"));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    const auto logged = [&] {
        return p
            .Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=? AND OPTYPE=?"),
                   {number, QStringLiteral("修改增加材料"), document::DocModuleRow(module).LogType()})
            .toInt();
    };
    EXPECT_EQ(logged(), 0);
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    EXPECT_EQ(logged(), 1);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Modules, AddedMaterialLog,
                         ::testing::Combine(testenv::AllBackends(),
                                            ::testing::Values(TDocModule::OpeningRegistration, TDocModule::BudgetPlan,
                                                              TDocModule::PurchaseRequisition, TDocModule::PurchasePlan,
                                                              TDocModule::PurchaseContract)),
                         [](const auto &info) {
                             return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param));
                         });

} // namespace
