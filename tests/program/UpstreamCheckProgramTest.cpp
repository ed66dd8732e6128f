// The upstream check as the store keeper and the buyer meet it in the running program. A purchase plan of 10 of
// rebar is stored; a stock-in typed with 12 of rebar and 1 of cement (which no plan carries) is saved under the
// plan's quantity check: with 强制控制 it is refused with the plan's text, the rebar line marked "1" (blue) and the
// cement line "2" (red), the typed lines kept and nothing stored; without it the same text asks, No keeps the edit
// and Yes stores the document. A purchase plan over its budget likewise.
#include "StockWalk.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/ImportPlanResFrm.h"
#include "shell/AppBuilder.h"
#include "shell/WorkspaceModule.h"
#include "support/ProgramFixtureExtras.h"

#include <QApplication>

#include <ostream>
#include <tuple>

using namespace senvara;
using namespace programtest;

namespace upstreamcheckprogramtest {

struct UpstreamCase {
    const char *name;
    const char *rights; // beside the clerk's
    int answer;         // the answer to the question (-1: refused, no question)
    bool stored;        // the document stored at the end
};

void PrintTo(const UpstreamCase &c, std::ostream *os)
{
    *os << c.name;
}

const UpstreamCase kCases[] = {
    {"Refused", "%1;%2;", -1, false},
    {"AskedNo", "%1;", platform::mrNo, false},
    {"AskedYes", "%1;", platform::mrYes, true},
};

class UpstreamInProgram : public testenv::ProgramTest<std::tuple<testenv::Backend, UpstreamCase>> {
protected:
    const UpstreamCase &Case() const { return std::get<1>(GetParam()); }

    // The case's rights: the module's quantity right, and its refuse right where the case holds it.
    QString CaseRights(const QString &quantityRight, const QString &refuseRight) const
    {
        return QString::fromLatin1(Case().rights)
            .replace(QStringLiteral("%1"), quantityRight)
            .replace(QStringLiteral("%2"), refuseRight);
    }
    // A new document of the module with the lines (material, quantity, price) typed.
    document::TDocModuleForm *Typed(TDocModule module, const QList<std::tuple<QString, QString, QString>> &typed)
    {
        TestProgram &p = app();
        document::TDocModuleForm *form = StartedDocument(p, Walk(module));
        if (!form)
            return nullptr;
        platform::TdxTreeList *lines = form->LineGrid();
        const QString priceColumn =
            module == TDocModule::PurchasePlan ? QStringLiteral("计划单价") : QStringLiteral("单价");
        for (const auto &[resNo, quantity, price] : typed) {
            EXPECT_TRUE(p.Pick(form, resNo));
            const int row = Row(lines, resNo);
            EXPECT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(Walk(module).quantityColumn), quantity));
            EXPECT_TRUE(p.TypeCell(lines, row, priceColumn, price, Qt::Key_Tab));
        }
        return form;
    }
    // 保存单据; the messages it gave.
    QStringList Save(document::TDocModuleForm *form) { return app().ClickMessages(form, QStringLiteral("保存单据")); }
    // The document typed over its upstream (12 of rebar, 1 of cement) and saved under the case's rights (the
    // module's quantity right, and its refuse right where the case holds it), the case's answer queued.
    QStringList SaveOver(TDocModule module, const QString &quantityRight, const QString &refuseRight,
                         document::TDocModuleForm *&form)
    {
        TestProgram &p = app();
        p.SetRights(ClerkRights(p) + CaseRights(quantityRight, refuseRight));
        form = Typed(module, {{Seed::Rebar, QStringLiteral("12"), QStringLiteral("3980")},
                              {Seed::Cement, QStringLiteral("1"), QStringLiteral("450")}});
        if (!form)
            return {};
        if (Case().answer >= 0)
            p.Messages().QueueButton(Case().answer);
        return Save(form);
    }
    static int Row(platform::TdxTreeList *lines, const QString &resNo)
    {
        return TestProgram::LineOfMaterial(lines, resNo);
    }
    // What a refused or declined save leaves, and what an accepted one stores.
    void ExpectOutcome(document::TDocModuleForm *form, const QStringList &said, const QString &text,
                       const QString &markColumn, const QString &quantityColumn, const QString &table)
    {
        TestProgram &p = app();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(said.contains(text)) << said.join('|').toStdString();
        const int stored =
            p.Value(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE PRONO=?"), {Seed::ProNo})
                .toInt();
        platform::TdxTreeList *lines = form->LineGrid();
        if (Case().stored) {
            EXPECT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
            EXPECT_EQ(form->EditStatus(), shell::esNone);
            EXPECT_EQ(stored, 1);
            return;
        }
        EXPECT_FALSE(said.contains(QStringLiteral("保存成功！")));
        EXPECT_NE(form->EditStatus(), shell::esNone);
        EXPECT_EQ(stored, 0);
        // the lines as typed, the over-quantity line blue and the one without upstream red
        ASSERT_EQ(lines->count(), 2);
        EXPECT_EQ(TestProgram::Cell(lines, Row(lines, Seed::Rebar), quantityColumn).toDouble(), 12);
        EXPECT_EQ(TestProgram::Cell(lines, Row(lines, Seed::Rebar), markColumn), QStringLiteral("1"));
        EXPECT_EQ(TestProgram::Cell(lines, Row(lines, Seed::Cement), markColumn), QStringLiteral("2"));
    }
};

TEST_P(UpstreamInProgram, StockInOverItsPurchasePlan)
{
    // the buyer's plan: 10 of rebar
    document::TDocModuleForm *plan =
        Typed(TDocModule::PurchasePlan, {{Seed::Rebar, QStringLiteral("10"), QStringLiteral("3980")}});
    ASSERT_NE(plan, nullptr);
    ASSERT_TRUE(Save(plan).contains(QStringLiteral("保存成功！")));
    document::TDocModuleForm *form = nullptr;
    const QStringList said = SaveOver(TDocModule::StockIn, QStringLiteral("258-4"), QStringLiteral("258-6"), form);
    const QString text = Case().answer < 0
                             ? QStringLiteral("红色的材料没做采购计划,蓝色的材料数量超出采购计划，不允许保存！")
                             : QStringLiteral("红色的材料没做采购计划,蓝色的材料数量超出采购计划，是否继续保存?");
    ExpectOutcome(form, said, text, QStringLiteral("State"), QStringLiteral("数量"), QStringLiteral("tbInLib"));
}

// The store keeper takes the plan's lines through 导入采购计划材料 (the import-lines picker), raises the rebar to 12
// and saves: the plan's check holds the imported line like a typed one.
TEST_P(UpstreamInProgram, StockInImportedFromItsPurchasePlanThenRaised)
{
    TestProgram &p = app();
    document::TDocModuleForm *plan =
        Typed(TDocModule::PurchasePlan, {{Seed::Rebar, QStringLiteral("10"), QStringLiteral("3980")}});
    ASSERT_NE(plan, nullptr);
    ASSERT_TRUE(Save(plan).contains(QStringLiteral("保存成功！")));
    const QString planNo =
        p.Value(QStringLiteral("SELECT PLANNO FROM tbPurChasePlan WHERE PRONO=?"), {Seed::ProNo}).toString();
    ASSERT_FALSE(planNo.isEmpty());

    p.SetRights(ClerkRights(p) + CaseRights(QStringLiteral("258-4"), QStringLiteral("258-6")));
    document::TDocModuleForm *form = StartedDocument(p, Walk(TDocModule::StockIn));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入采购计划材料")));
    purchase::TImportPlanResForm *picker = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *shown = qobject_cast<purchase::TImportPlanResForm *>(w); shown && shown->isVisible())
            picker = shown;
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(TestProgram::DoubleClickRow(picker->ListView(purchase::TImportPage::Plan), planNo));
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = Row(lines, Seed::Rebar);
    ASSERT_GE(row, 0);
    EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("数量")).toDouble(), 10);
    ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("数量"), QStringLiteral("12")));
    ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("单价"), QStringLiteral("3980"), Qt::Key_Tab));
    if (Case().answer >= 0)
        p.Messages().QueueButton(Case().answer);
    const QStringList said = Save(form);
    const QString text = Case().answer < 0
                             ? QStringLiteral("红色的材料没做采购计划,蓝色的材料数量超出采购计划，不允许保存！")
                             : QStringLiteral("红色的材料没做采购计划,蓝色的材料数量超出采购计划，是否继续保存?");
    EXPECT_TRUE(said.contains(text)) << said.join('|').toStdString();
    const int stored =
        p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE PRONO=?"), {Seed::ProNo}).toInt();
    EXPECT_EQ(stored, Case().stored ? 1 : 0);
    if (!Case().stored) {
        EXPECT_NE(form->EditStatus(), shell::esNone);
        EXPECT_EQ(TestProgram::Cell(lines, Row(lines, Seed::Rebar), QStringLiteral("数量")).toDouble(), 12);
        EXPECT_EQ(TestProgram::Cell(lines, Row(lines, Seed::Rebar), QStringLiteral("State")), QStringLiteral("1"));
    }
}

TEST_P(UpstreamInProgram, PurchasePlanOverItsBudget)
{
    TestProgram &p = app();
    ASSERT_FALSE(
        EnterDocument(p, Walk(TDocModule::BudgetPlan), Seed::Rebar, QStringLiteral("10"), QStringLiteral("3980"))
            .isEmpty());
    document::TDocModuleForm *form = nullptr;
    const QStringList said = SaveOver(TDocModule::PurchasePlan, QStringLiteral("237-1"), QStringLiteral("237-4"), form);
    const QString text = Case().answer < 0 ? QStringLiteral("红色的材料没做预算,蓝色的材料数量超出预算，不允许保存！")
                                           : QStringLiteral("红色的材料没做预算,蓝色的材料数量超出预算，是否继续保存?");
    ExpectOutcome(form, said, text, QStringLiteral("Flag"), QStringLiteral("计划数量"),
                  QStringLiteral("tbPurChasePlan"));
}

// A new site: the administrator set at the first start holds the checks that only ask, and none that lock out
// (refusing, approved documents only, the fingerprint reader, hidden prices). A check is put only against the
// kinds of document the project keeps: before the project has a purchase plan a stock-in is saved without a
// question; once it has one, a stock-in past it asks about the plan alone (the project keeps no budget,
// requisition or contract), No keeps the edit and Yes stores it.
class UpstreamOnANewSite : public testenv::ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.firstStart = true;
        return options;
    }
};

TEST_P(UpstreamOnANewSite, OnlyTheKindsTheProjectKeepsAreAskedAbout)
{
    TestProgram &p = app();
    ASSERT_NE(p.Builder().User(), nullptr);
    const QString held = p.Builder().User()->Permission;
    const struct {
        const char *code;
        bool held;
    } rights[] = {{"258-1", true},  {"258-2", true},  {"258-3", true}, {"258-4", true},
                  {"258-5", true},  {"258-7", true},  {"258-8", true}, {"258-6", false},
                  {"258-9", false}, {"279-1", false}, {"259", false},  {"2591", false}};
    for (const auto &r : rights)
        EXPECT_EQ(organisation::IsRightHeld(held, QString::fromLatin1(r.code)), r.held) << r.code;

    const auto stockIn = [&p](const QString &quantity) {
        document::TDocModuleForm *in = StartedDocument(p, Walk(TDocModule::StockIn));
        if (in && p.Pick(in, Seed::Rebar)) {
            EXPECT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("数量"), quantity));
            EXPECT_TRUE(p.TypeCell(in->LineGrid(), 0, QStringLiteral("单价"), QStringLiteral("3980"), Qt::Key_Tab));
        }
        return in;
    };
    const auto save = [&p](QWidget *form) { return p.ClickMessages(form, QStringLiteral("保存单据")); };
    const auto stored = [&p] {
        return p.Value(QStringLiteral("SELECT COUNT(*) FROM tbInLib WHERE PRONO=?"), {Seed::ProNo}).toInt();
    };

    // no upstream document yet: nothing to exceed, nothing asked
    document::TDocModuleForm *first = stockIn(QStringLiteral("12"));
    ASSERT_NE(first, nullptr);
    QStringList said = save(first);
    EXPECT_EQ(said, QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(stored(), 1);

    document::TDocModuleForm *plan = StartedDocument(p, Walk(TDocModule::PurchasePlan));
    ASSERT_NE(plan, nullptr);
    ASSERT_TRUE(p.Pick(plan, Seed::Rebar));
    ASSERT_TRUE(p.TypeCell(plan->LineGrid(), 0, QStringLiteral("计划数量"), QStringLiteral("10")));
    ASSERT_TRUE(p.TypeCell(plan->LineGrid(), 0, QStringLiteral("计划单价"), QStringLiteral("3980"), Qt::Key_Tab));
    ASSERT_TRUE(save(plan).contains(QStringLiteral("保存成功！")));

    // 12 stored and 1 more is past the plan's 10: the plan's question and no other
    document::TDocModuleForm *second = stockIn(QStringLiteral("1"));
    ASSERT_NE(second, nullptr);
    const QString overPlan = QStringLiteral("红色的材料没做采购计划,蓝色的材料数量超出采购计划，是否继续保存?");
    p.Messages().QueueButton(platform::mrNo);
    said = save(second);
    EXPECT_EQ(said, QStringList{overPlan});
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(TestProgram::Cell(second->LineGrid(), 0, QStringLiteral("State")), QStringLiteral("1"));

    p.Messages().QueueButton(platform::mrYes);
    said = save(second);
    EXPECT_EQ(said, (QStringList{overPlan, QStringLiteral("保存成功！")}));
    EXPECT_EQ(stored(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, UpstreamOnANewSite, testenv::AllBackends(), testenv::BackendName);

std::string CaseName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, UpstreamCase>> &info)
{
    return std::string(std::get<0>(info.param) == testenv::Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Cases, UpstreamInProgram,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kCases)), CaseName);

} // namespace
