// An approved purchase document (budget plan, requisition, purchase plan, purchase contract) is frozen for every
// user, a holder of "1696" (who may alter a document in approval) too: entered and approved in the running program,
// 修改单据 is not offered, an alteration and a deletion reaching the manager are refused with the manager's words,
// and the document and its line stay as stored. One table row per kind of document; every case runs for each.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "document/DocModuleMan.h"
#include "platform/core/MessagePresenter.h"

using namespace senvara;
using namespace programtest;

namespace purchasedocfrozentest {

struct FrozenKind {
    TDocModule module;
    const char *table, *numberColumn, *lineTable;
    const char *price; // the unit price typed on the line ("" where the line has no 单价 of its own)
};

const FrozenKind kKinds[] = {
    {TDocModule::BudgetPlan, "tbBudgetPlan", "PLANNO", "tbBudgetPlanDetail", "3900"},
    {TDocModule::PurchaseRequisition, "tbPurchaseRequisition", "RECNO", "tbPurchaseRequisitionDetail", ""},
    {TDocModule::PurchasePlan, "tbPurChasePlan", "PLANNO", "tbPurChasePlanDetail", ""},
    {TDocModule::PurchaseContract, "tbPurchaseContract", "CONTRACTNO", "tbPurchaseContractDetail", "3900"},
};

class PurchaseDocFrozen : public testenv::ProgramTest<std::tuple<testenv::Backend, int>> {
protected:
    const FrozenKind &Kind() const { return kKinds[std::get<1>(GetParam())]; }
    QString Sql(const char *text) const
    {
        return QString::fromUtf8(text)
            .replace(QStringLiteral("$T"), QString::fromLatin1(Kind().table))
            .replace(QStringLiteral("$L"), QString::fromLatin1(Kind().lineTable))
            .replace(QStringLiteral("$N"), QString::fromLatin1(Kind().numberColumn));
    }
};

TEST_P(PurchaseDocFrozen, AnApprovedDocumentStaysAsApprovedForAHolderOf1696)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(Kind().module);
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("4"), QString::fromLatin1(Kind().price));
    ASSERT_FALSE(number.isEmpty());
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ShowDocument(p, form, number));
    ASSERT_TRUE(Approve(p, form)) << p.MessageTexts().join('|').toStdString();
    ASSERT_EQ(p.Value(Sql("SELECT AUDITSTATUS FROM $T WHERE $N=?"), {number}).toInt(), 2);
    // the administrator holds every right, "1696" among them
    ASSERT_TRUE(p.EveryRight().split(QLatin1Char(';')).contains(QStringLiteral("1696")));
    p.SetRights(p.EveryRight());
    ASSERT_TRUE(p.Click(form, QStringLiteral("refresh")));
    ASSERT_TRUE(ShowDocument(p, form, number));
    EXPECT_NE(p.FormCommand(form, QStringLiteral("修改单据")), testenv::CommandState::Enabled);

    // an alteration and a deletion that reach the manager all the same are refused there
    document::TDocModuleMan *man = form->DocManager();
    ASSERT_NE(man, nullptr);
    man->SetEditStatus(shell::esAlter);
    EXPECT_EQ(man->Save(shell::esAlter).text, QStringLiteral("单据参与审核不能修改！"));
    man->SetEditStatus(shell::esNone);
    p.Messages().Clear();
    man->DeleteDocument();
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据参与审核不能删除！")))
        << p.MessageTexts().join('|').toStdString();

    // as stored: approved, its one line of 4
    EXPECT_EQ(p.Value(Sql("SELECT COUNT(*) FROM $T WHERE $N=? AND AUDITSTATUS=2"), {number}).toInt(), 1);
    const QList<QVariantList> lines = p.Rows(Sql("SELECT QUANTITY FROM $L WHERE $N=?"), {number});
    ASSERT_EQ(lines.size(), 1);
    EXPECT_DOUBLE_EQ(lines[0][0].toDouble(), 4);
}

std::string CaseName(const ::testing::TestParamInfo<PurchaseDocFrozen::ParamType> &info)
{
    return BackendAndModule(std::get<0>(info.param), kKinds[std::get<1>(info.param)].module);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PurchaseDocFrozen,
                         ::testing::Combine(testenv::AllBackends(), ::testing::Range(0, int(std::size(kKinds)))),
                         CaseName);

} // namespace
