// What the document core does for the modules that ask for it: a material added to a stored document being altered
// is logged ("修改增加材料"); a list shows the newest document date first where the module lists by date.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"

#include <QDateTime>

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

class ListOrder : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// Two documents, the first entered dated later than the second: a module listed by its document date shows the
// first on top after 刷新 though the second was saved last, keeps an altered one in its place and takes a new one
// at the place of its date; the stock-in keeps the last saved on top.
TEST_P(ListOrder, FollowsTheModulesOrderColumn)
{
    TestProgram &p = app();
    const TDocModule module = std::get<1>(GetParam());
    const WalkModule &m = Walk(module);
    const document::TDocModuleRow &row = document::DocModuleRow(module);
    if (m.before)
        m.before(p);
    const QString earlierSaved = EnterDocument(p, m, Seed::Rebar, QStringLiteral("2"));
    const QString laterSaved = EnterDocument(p, m, Seed::Rebar, QStringLiteral("3"));
    ASSERT_FALSE(earlierSaved.isEmpty());
    ASSERT_FALSE(laterSaved.isEmpty());
    const QString update = QStringLiteral("UPDATE %1 SET %2=?, LASTDATE=? WHERE %3=?")
                               .arg(row.HeaderTable(), row.DateColumn(), row.DocNoColumn());
    const QDate day(2026, 3, 1);
    const QDateTime early(day, QTime(9, 0)), late(day.addDays(9), QTime(9, 0));
    ASSERT_TRUE(p.Db().ExecSQL(update, {late, early, earlierSaved}));
    ASSERT_TRUE(p.Db().ExecSQL(update, {early, late, laterSaved}));
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));
    const auto listed = [&] {
        platform::TdxTreeList *list = form->DocumentGrid();
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            if (auto *h = list->item(i)->recordAs<db::TIoObject>())
                shown << h->Value(row.DocNoColumn()).toString();
        return shown;
    };
    const QStringList expected =
        row.listedByDate ? QStringList{earlierSaved, laterSaved} : QStringList{laterSaved, earlierSaved};
    ASSERT_EQ(listed(), expected);

    // the lower document altered and saved: where the list goes by date it stays below, where it goes by the last
    // save it comes first
    const QString lower = expected.last();
    ASSERT_TRUE(ShowDocument(p, form, lower));
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    p.Messages().Clear();
    p.Messages().AnswerWhenText(QStringLiteral("是否继续"), platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const QStringList after = row.listedByDate ? expected : QStringList{lower, expected.first()};
    EXPECT_EQ(listed(), after);
    EXPECT_EQ(form->DocManager()->FocusedDocNo(), lower);

    // both listed documents dated after today: a new document of today is listed below them where the list goes
    // by date, first where it goes by the last save
    ASSERT_TRUE(p.Db().ExecSQL(update, {QDate::currentDate().addDays(40).startOfDay(), early, earlierSaved}));
    ASSERT_TRUE(p.Db().ExecSQL(update, {QDate::currentDate().addDays(30).startOfDay(), late, laterSaved}));
    ASSERT_TRUE(p.Click(form, QStringLiteral("刷新")));
    const QString today = EnterDocument(p, m, Seed::Rebar, QStringLiteral("4"));
    ASSERT_FALSE(today.isEmpty());
    const QStringList byDate{earlierSaved, laterSaved, today}, bySave{today, laterSaved, earlierSaved};
    EXPECT_EQ(listed(), row.listedByDate ? byDate : bySave);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ListOrder,
    ::testing::Combine(testenv::AllBackends(),
                       ::testing::Values(TDocModule::Issue, TDocModule::StockCount, TDocModule::OpeningRegistration,
                                         TDocModule::BudgetPlan, TDocModule::StockIn)),
    [](const auto &info) { return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param)); });

} // namespace
