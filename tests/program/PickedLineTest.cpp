// A material picked onto a line that has no material yet (the docked browser, 材料指引) fills the line's identity,
// and its brand and remark only in the modules whose lines take the picked record's brand or remark: elsewhere
// what the clerk typed there first stays.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"

using namespace senvara;
using namespace programtest;
using document::TDocModuleForm;

namespace {

class PickedLine : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

std::string CaseName(const ::testing::TestParamInfo<PickedLine::ParamType> &info)
{
    return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param));
}

struct Expected {
    TDocModule module;
    bool brandFromPick;  // the line takes the picked record's brand
    bool remarkFromPick; // the line takes the picked record's remark
};

const Expected kExpected[] = {
    {TDocModule::OpeningRegistration, false, false},
    {TDocModule::TransferOut, false, false},
    {TDocModule::Loss, true, false},
    {TDocModule::Sale, false, true},
    {TDocModule::StockIn, true, true},
};

TEST_P(PickedLine, TypedBrandAndRemarkStayWhereTheModuleDoesNotTakeThePickedOnes)
{
    TestProgram &p = app();
    const TDocModule module = std::get<1>(GetParam());
    const Expected *expected = nullptr;
    for (const Expected &e : kExpected)
        if (e.module == module)
            expected = &e;
    ASSERT_NE(expected, nullptr);
    // the brand typed on one line is kept to that line
    p.Messages().AnswerWhenText(QStringLiteral("是否将品牌填写到全部？"), platform::mrNo);
    TDocModuleForm *form = StartedDocument(p, Walk(module));
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *lines = form->LineGrid();
    const QList<MaterialPick> &picks = BrowserAndGuidePicks();
    const QString brand = QStringLiteral("沙钢"), remark = QStringLiteral("三层楼面");
    for (int row = 0; row < picks.size(); ++row) {
        const MaterialPick &c = picks[row];
        SCOPED_TRACE(c.how);
        if (lines->count() <= row) {
            ASSERT_TRUE(p.Click(form, QStringLiteral("增加行")));
        }
        ASSERT_EQ(lines->count(), row + 1);
        ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("品牌"), brand, Qt::Key_Tab));
        ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("备注"), remark, Qt::Key_Tab));
        ASSERT_TRUE(TestProgram::Choose(lines, lines->item(row)));
        ASSERT_TRUE(c.pick(p, form));
        ASSERT_EQ(lines->count(), row + 1) << "the pick filled the typed line";
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("材料编号")), c.resNo);
        // a picked library material carries no brand, and these materials no remark of their own
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("品牌")), expected->brandFromPick ? QString() : brand);
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("备注")), expected->remarkFromPick ? QString() : remark);
    }
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Modules, PickedLine,
                         ::testing::Combine(testenv::AllBackends(),
                                            ::testing::Values(TDocModule::OpeningRegistration, TDocModule::TransferOut,
                                                              TDocModule::Loss, TDocModule::Sale, TDocModule::StockIn)),
                         CaseName);

} // namespace
