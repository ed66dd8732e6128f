// Every stock document walked as a clerk walks it through the running program: the tab opened from the main
// window, 新增单据, the material double-clicked in the docked browser (its history pane beside it), the quantity
// typed into its cell, 保存单据, 审核, 打印A4 into a PDF whose text shows the document; the ledger agrees with the
// stored documents after every step, and the project's stock is what the clerk expects.
#include "StockWalk.h"

#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/ResInfoForm.h"
#include "document/DocModuleForm.h"
#include "platform/core/ClassName.h"
#include "platform/core/MessagePresenter.h"

#include <QRegularExpression>

using namespace senvara;
using namespace programtest;

namespace {

struct WalkCase {
    TDocModule module;
    const char *quantity;  // typed on the line
    double stockAfterSave; // the project's rebar in its batches after the save (hand-computed)
};

// Before each walk: none, or 10 t received (and 6 t issued for the returns to store). The quantities have a
// fraction no date, number or price of the walk prints, so the print shows the typed quantity or fails.
const WalkCase kWalks[] = {
    {TDocModule::StockIn, "4.25", 4.25},       {TDocModule::ReturnToSupplier, "4.25", 5.75},
    {TDocModule::PartyAStockIn, "4.25", 4.25}, {TDocModule::PartyAReturn, "4.25", 5.75},
    {TDocModule::Issue, "4.25", 5.75},         {TDocModule::ReturnToStore, "2.25", 6.25},
    {TDocModule::PartyAIssue, "4.25", 5.75},   {TDocModule::PartyAReturnToStore, "2.25", 6.25},
    {TDocModule::TransferOut, "4.25", 5.75},   {TDocModule::TransferIn, "4.25", 4.25},
    {TDocModule::Loss, "4.25", 5.75},          {TDocModule::DirectInOut, "4.25", 0},
    {TDocModule::StockCount, "7.25", 7.25},    {TDocModule::OpeningRegistration, "4.25", 4.25},
    {TDocModule::BudgetPlan, "4.25", 0},       {TDocModule::PurchaseRequisition, "4.25", 0},
    {TDocModule::PurchasePlan, "4.25", 0},     {TDocModule::PurchaseContract, "4.25", 0},
};

// Whether a line of the printed text names the rebar and shows the quantity as a number of its own (trailing
// zeros of the quantity's decimal places allowed).
bool PrintsQuantityOnMaterialLine(const QString &text, const QString &quantity)
{
    const QRegularExpression number(QStringLiteral("(^|[^0-9.])") + QRegularExpression::escape(quantity) +
                                    QStringLiteral("0*([^0-9.]|$)"));
    for (const QString &line : text.split(QLatin1Char('\n')))
        if ((line.contains(QStringLiteral("螺纹钢")) || line.contains(QStringLiteral("HRB400 Φ12"))) &&
            line.contains(number))
            return true;
    return false;
}

class StockWalk : public testenv::ProgramTest<std::tuple<testenv::Backend, WalkCase>> {};

TEST_P(StockWalk, FromTabToPrint)
{
    TestProgram &p = app();
    const WalkCase &c = std::get<1>(GetParam());
    const WalkModule &m = Walk(c.module);
    p.SetRights(ClerkRights(p));
    m.before(p);
    ASSERT_TRUE(p.LedgerConsistent());
    const QString number = EnterDocument(p, m, Seed::Rebar, QString::fromUtf8(c.quantity));
    ASSERT_FALSE(number.isEmpty());
    QWidget *form = p.TabForm(QString::fromUtf8(m.tab));
    EXPECT_EQ(platform::ClassNameOf(form), QString::fromLatin1(m.formClass));
    if (m.pane >= 0) {
        // the browser docked below the lines, with the ledger's history panes and the module's pane in front
        materials::TResInfoForm *browser = p.Browser(form);
        ASSERT_NE(browser, nullptr);
        for (auto kind : {materials::TResPaneKind::InLibPrice, materials::TResPaneKind::OutLibPrice,
                          materials::TResPaneKind::BatchStock})
            EXPECT_NE(browser->Pane(kind), nullptr);
        EXPECT_TRUE(browser->PaneDocked(materials::TResPaneKind(m.pane)));
    }
    EXPECT_TRUE(p.LedgerConsistent());
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), c.stockAfterSave);

    const int said = p.Messages().Messages().size();
    if (!m.approvable) {
        EXPECT_EQ(p.FormCommand(form, QStringLiteral("审核")), testenv::CommandState::Missing);
    } else if (const bool approved = Approve(p, form); *m.approvalRefusal) {
        EXPECT_FALSE(approved);
        EXPECT_TRUE(p.MessageTexts().mid(said).contains(QString::fromUtf8(m.approvalRefusal)))
            << p.MessageTexts().mid(said).join('|').toStdString();
    } else {
        EXPECT_TRUE(approved) << p.MessageTexts().mid(said).join('|').toStdString();
    }
    EXPECT_TRUE(p.LedgerConsistent());
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), c.stockAfterSave);

    const testenv::PrintedPages printed = p.Print(form, QStringLiteral("打印A4"));
    ASSERT_TRUE(printed.printed) << p.MessageTexts().mid(said).join('|').toStdString();
    EXPECT_TRUE(printed.text.contains(number)) << printed.text.toStdString();
    EXPECT_TRUE(PrintsQuantityOnMaterialLine(printed.text, QString::fromUtf8(c.quantity)))
        << printed.text.toStdString();
    EXPECT_TRUE(p.LedgerConsistent());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, WalkCase>> &info)
{
    QString key = QString::fromLatin1(document::DocModuleRow(std::get<1>(info.param).module).key);
    key.remove(QLatin1Char('-'));
    return key.toStdString() + (std::get<0>(info.param) == testenv::Backend::SQLite ? "_SQLite" : "_PostgreSQL");
}

INSTANTIATE_TEST_SUITE_P(Modules, StockWalk, ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kWalks)),
                         CaseName);

} // namespace
