// What the document core does for the modules that ask for it: a material added to a stored document being altered
// is logged ("修改增加材料"), and a list ordered by the documents' dates stays so whatever was saved last.
#include "StockWalk.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/out/OutLibForm.h"

#include <QDateEdit>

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
    const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("2"), QStringLiteral("100"));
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
                                                              TDocModule::PurchaseRequisition,
                                                              TDocModule::PurchasePlan,
                                                              TDocModule::PurchaseContract)),
                         [](const auto &info) {
                             return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param));
                         });

class IssueListOrder : public testenv::ProgramFixture {};

// Two issues, the one dated earlier saved last: the list shows the later-dated one first once it is read again,
// and altering the earlier one leaves it where the list has it.
TEST_P(IssueListOrder, FollowsTheIssueDates)
{
    TestProgram &p = app();
    const WalkModule &issue = Walk(TDocModule::Issue);
    issue.before(p);
    ASSERT_TRUE(p.OpenTabWidget(QString::fromUtf8(issue.tab)));
    auto *form = qobject_cast<out::TOutLibForm *>(p.TabForm(QString::fromUtf8(issue.tab)));
    ASSERT_NE(form, nullptr);
    // an issue of 1 t dated days from today; its number
    const auto enter = [&](int days) {
        if (!p.Click(form, QStringLiteral("新增单据")))
            return QString();
        issue.header(p, form);
        form->dtpDate->setDate(QDate::currentDate().addDays(days));
        if (!p.Pick(form, Seed::Rebar) ||
            !p.TypeCell(form->LineGrid(), 0, QStringLiteral("领出数量"), QStringLiteral("1")))
            return QString();
        p.Messages().Clear();
        p.Messages().AnswerWhenText(QStringLiteral("是 自动分解批次"), platform::mrYes);
        p.Click(form, QStringLiteral("保存单据"));
        return p.Messages().HasText(QStringLiteral("保存成功！")) ? form->DocNo() : QString();
    };
    const QString later = enter(3);
    ASSERT_FALSE(later.isEmpty()) << p.MessageTexts().join('|').toStdString();
    const QString earlier = enter(0);
    ASSERT_FALSE(earlier.isEmpty()) << p.MessageTexts().join('|').toStdString();

    const auto listed = [&] {
        QStringList numbers;
        for (int i = 0; i < form->DocumentGrid()->count(); ++i)
            numbers << TestProgram::Cell(form->DocumentGrid(), i, QStringLiteral("出库单号"));
        return numbers;
    };
    ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));
    EXPECT_EQ(listed(), (QStringList{later, earlier}));
    ASSERT_TRUE(ShowDocument(p, form, earlier));
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(listed(), (QStringList{later, earlier}));
    EXPECT_EQ(form->DocNo(), earlier);
}

INSTANTIATE_TEST_SUITE_P(Backends, IssueListOrder, testenv::AllBackends(), testenv::BackendName);

} // namespace
