// What the four documents of the purchase chain (budget plan, requisition, purchase plan, contract) keep alike in
// the running program: a document without a line of the library's materials is not stored, neither a new one
// nor a stored one whose lines were all deleted in the edit.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"

using namespace senvara;
using namespace programtest;

namespace {

struct NoLinesCase {
    TDocModule module;
    const char *refusal;
};

const NoLinesCase kNoLines[] = {
    {TDocModule::BudgetPlan, "材料库不存在，请补充到材料库！"},
    {TDocModule::PurchaseRequisition, "单据明细中没有材料，不予以保存！"},
    {TDocModule::PurchasePlan, "材料库不存在，请补充到材料库！"},
    {TDocModule::PurchaseContract, "材料库不存在，请补充到材料库！"},
};

class PurchaseChain : public testenv::ProgramTest<std::tuple<testenv::Backend, NoLinesCase>> {};

// 新增单据 with its empty line deleted, and a stored document whose only line was deleted in 修改单据: 保存单据
// refuses with the module's words, the edit stays open, and the database keeps what it had.
TEST_P(PurchaseChain, ADocumentWithoutLinesIsNotStored)
{
    TestProgram &p = app();
    const NoLinesCase &c = std::get<1>(GetParam());
    const WalkModule &m = Walk(c.module);
    const document::TDocModuleRow &row = document::DocModuleRow(c.module);
    // a clerk who may save prices of 0 (the lines' prices are not what is tested)
    QStringList codes = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const char *code : {"217-3", "237-6", "247-6"})
        codes.removeAll(QString::fromLatin1(code));
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    const QString stored = EnterDocument(p, m, Seed::Rebar, QStringLiteral("3"));
    ASSERT_FALSE(stored.isEmpty());
    const QString headers = QStringLiteral("SELECT COUNT(*) FROM ") + row.HeaderTable() + QStringLiteral(" WHERE ") +
                            row.DocNoColumn() + QStringLiteral("=?");
    const QString lines = QStringLiteral("SELECT COUNT(*) FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                          row.DocNoColumn() + QStringLiteral("=?");
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);

    for (const bool altered : {false, true}) {
        SCOPED_TRACE(altered ? "altered" : "new");
        if (altered) {
            ASSERT_TRUE(ShowDocument(p, form, stored));
            ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
        } else {
            ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
            m.header(p, form);
        }
        ASSERT_EQ(form->LineGrid()->count(), 1);
        TestProgram::Choose(form->LineGrid(), form->LineGrid()->item(0));
        ASSERT_TRUE(p.Click(form, QStringLiteral("删除行")));
        ASSERT_EQ(form->LineGrid()->count(), 0);
        const QString number = form->DocNo();
        p.Messages().Clear();
        p.Click(form, QStringLiteral("保存单据"));
        EXPECT_TRUE(p.Messages().HasText(QString::fromUtf8(c.refusal))) << p.MessageTexts().join('|').toStdString();
        EXPECT_FALSE(p.Messages().HasText(QStringLiteral("保存成功！")));
        EXPECT_NE(form->EditStatus(), shell::esNone);
        EXPECT_EQ(p.Value(headers, {number}).toInt(), altered ? 1 : 0);
        EXPECT_EQ(p.Value(lines, {number}).toInt(), altered ? 1 : 0);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, PurchaseChain,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kNoLines)),
                         [](const ::testing::TestParamInfo<PurchaseChain::ParamType> &info) {
                             return BackendAndModule(std::get<0>(info.param), std::get<1>(info.param).module);
                         });

} // namespace
