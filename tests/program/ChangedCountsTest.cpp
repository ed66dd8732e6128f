// Counts and opening registrations altered in the running program after the stock they booked was issued: the
// save finds the batches it takes below 0 inside its own transaction and asks ("保存后以下批次的库存将小于0");
// No keeps the stored document and the stock as they were, Yes saves and the ledger follows.
#include "CountSteps.h"
#include "StockWalk.h"
#include "basedata/organisation/LibManForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "stock/count/MatRegisterForm.h"
#include "stock/count/StockCountForm.h"

using namespace senvara;
using namespace programtest;

namespace {

struct ChangeCase {
    const char *name;
    const char *tab;
    // The document entered (its stock then issued), shown for 修改单据 and changed as the case says; the form.
    document::TDocModuleForm *(*enter)(TestProgram &p);
    void (*change)(TestProgram &p, document::TDocModuleForm *form);
    double rebarAfterYes; // the project's rebar in its batches once the user said Yes
};

const QString kBelowZero = QStringLiteral("保存后以下批次的库存将小于0");
const QString kFillBook = QStringLiteral("填写当前库存数量");

double Rebar(TestProgram &p)
{
    return BatchStock(p, Seed::ProNo, Seed::Rebar);
}

void Issue(TestProgram &p, const QString &quantity)
{
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::Issue), Seed::Rebar, quantity).isEmpty());
}

int Row(platform::TdxTreeList *grid, const QString &resNo)
{
    for (int i = 0; i < grid->count(); ++i)
        if (TestProgram::Cell(grid, i, QStringLiteral("材料编号")) == resNo)
            return i;
    return -1;
}

bool Save(TestProgram &p, QWidget *form, int belowZeroAnswer)
{
    p.Messages().Clear();
    p.Messages().AnswerWhenText(kFillBook, platform::mrNo);
    p.Messages().AnswerWhenText(kBelowZero, belowZeroAnswer);
    p.Click(form, QStringLiteral("保存单据"));
    return p.Messages().HasText(QStringLiteral("保存成功！"));
}

// 10 t rebar and 10 t cement registered at 10; 8 t rebar issued (2 t left in the registration's batch).
document::TDocModuleForm *Registration(TestProgram &p)
{
    auto *form = p.OpenTab<count::TMatRegisterForm>(QStringLiteral("材料期初登记"));
    if (!form || !testenv::StartRegistration(p, form))
        return nullptr;
    platform::TdxTreeList *grid = form->LineGrid();
    int row = 0;
    for (const QString &resNo : {Seed::Rebar, Seed::Cement}) {
        if (!p.Pick(form, resNo) || !p.TypeCell(grid, row, QStringLiteral("数量"), QStringLiteral("10"), Qt::Key_Tab) ||
            !p.TypeCell(grid, row, QStringLiteral("单价"), QStringLiteral("10"), Qt::Key_Tab))
            return nullptr;
        ++row;
    }
    if (!Save(p, form, platform::mrNo))
        return nullptr;
    const QString number = form->DocNo();
    Issue(p, QStringLiteral("8"));
    form = p.OpenTab<count::TMatRegisterForm>(QStringLiteral("材料期初登记"));
    if (!form || !ShowDocument(p, form, number) || !p.Click(form, QStringLiteral("修改单据")))
        return nullptr;
    return form;
}

// The registration above, then a count of the depot: rebar counted 5 against its book 2 (the 3 t found go back
// into the registration's batch), cement as booked; the 5 t issued (the batch at 0).
document::TDocModuleForm *Count(TestProgram &p)
{
    if (!Registration(p))
        return nullptr;
    p.Click(p.TabForm(QStringLiteral("材料期初登记")), QStringLiteral("取消单据"));
    auto *form = p.OpenTab<count::TStockCountForm>(QStringLiteral("材料盘点单"));
    if (!testenv::StartCount(p, form) || !p.Click(form, QStringLiteral("addall")))
        return nullptr;
    platform::TdxTreeList *grid = form->LineGrid();
    if (TestProgram::Cell(grid, Row(grid, Seed::Rebar), QStringLiteral("库存数量")).toDouble() != 2 ||
        !p.TypeCell(grid, Row(grid, Seed::Rebar), QStringLiteral("实际数量"), QStringLiteral("5"), Qt::Key_Tab) ||
        !p.TypeCell(grid, Row(grid, Seed::Cement), QStringLiteral("实际数量"), QStringLiteral("10"), Qt::Key_Tab) ||
        !Save(p, form, platform::mrNo))
        return nullptr;
    const QString number = form->DocNo();
    if (Rebar(p) != 5)
        return nullptr;
    Issue(p, QStringLiteral("5"));
    form = p.OpenTab<count::TStockCountForm>(QStringLiteral("材料盘点单"));
    if (!form || !ShowDocument(p, form, number) || !p.Click(form, QStringLiteral("修改单据")))
        return nullptr;
    return form;
}

const ChangeCase kChanges[] = {
    {"registration line lowered from 10 to 5", "材料期初登记", Registration,
     [](TestProgram &p, document::TDocModuleForm *form) {
         platform::TdxTreeList *grid = form->LineGrid();
         ASSERT_TRUE(
             p.TypeCell(grid, Row(grid, Seed::Rebar), QStringLiteral("数量"), QStringLiteral("5"), Qt::Key_Tab));
     },
     -3},
    {"count line removed", "材料盘点单", Count,
     [](TestProgram &p, document::TDocModuleForm *form) {
         platform::TdxTreeList *grid = form->LineGrid();
         ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(grid), Seed::Rebar));
         ASSERT_TRUE(p.Click(form, QStringLiteral("删除行")));
         ASSERT_EQ(Row(grid, Seed::Rebar), -1);
     },
     -3},
    {"count moved to the other depot", "材料盘点单", Count,
     [](TestProgram &p, document::TDocModuleForm *form) {
         auto *count = qobject_cast<count::TStockCountForm *>(form);
         p.AnswerNext<organisation::TLibManForm>([](organisation::TLibManForm &depots) {
             depots.tlLibMan->forEachNode([&](platform::TdxTreeListNode *node) {
                 for (int c = 0; c < depots.tlLibMan->columnCount(); ++c)
                     if (node->text(c) == Seed::OtherDepot)
                         TestProgram::Choose(depots.tlLibMan, node);
             });
             TestProgram::Press(depots.btnOk);
         });
         TestProgram::Press(count->btnLibNo);
         ASSERT_EQ(count->edtLibNo->text(), Seed::OtherDepot);
     },
     // the depot's batch at -3, the 3 t found booked in the other depot
     0},
};

class ChangedCounts : public testenv::ProgramTest<std::tuple<testenv::Backend, ChangeCase>> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // the clerk of the walks, who also sees and types the registration's prices
        QStringList rights = ClerkRights(app()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        rights.removeIf([](const QString &code) {
            return code == QLatin1String("MatReg256") || code == QLatin1String("MatReg257");
        });
        app().SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
    }
};

TEST_P(ChangedCounts, TakingBackIssuedStockAsksBeforeTheSave)
{
    TestProgram &p = app();
    const ChangeCase &c = std::get<1>(GetParam());
    document::TDocModuleForm *form = c.enter(p);
    ASSERT_NE(form, nullptr) << p.MessageTexts().join('|').toStdString();
    ASSERT_TRUE(p.LedgerConsistent());
    const double rebar = Rebar(p);
    const QString depotBatches = QStringLiteral("SELECT MIN(QUANTITY) FROM tbBatchStock WHERE PRONO=? AND LIBNO=?");
    ASSERT_GE(p.Value(depotBatches, {Seed::ProNo, Seed::Depot}).toDouble(), 0);
    const QList<QVariantList> stored =
        p.Rows(QStringLiteral("SELECT * FROM ") + form->DocManager()->Module().LineTable());
    c.change(p, form);

    // No: nothing is written, the edit stays open
    EXPECT_FALSE(Save(p, form, platform::mrNo));
    EXPECT_TRUE(p.Messages().HasText(kBelowZero)) << p.MessageTexts().join('|').toStdString();
    EXPECT_NE(form->EditStatus(), shell::esNone);
    EXPECT_DOUBLE_EQ(Rebar(p), rebar);
    EXPECT_EQ(p.Rows(QStringLiteral("SELECT * FROM ") + form->DocManager()->Module().LineTable()), stored);
    EXPECT_TRUE(p.LedgerConsistent());

    // Yes: saved, the batch below 0 as the user was told
    EXPECT_TRUE(Save(p, form, platform::mrYes)) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    EXPECT_DOUBLE_EQ(Rebar(p), c.rebarAfterYes);
    EXPECT_LT(p.Value(depotBatches, {Seed::ProNo, Seed::Depot}).toDouble(), 0);
    EXPECT_TRUE(p.LedgerConsistent());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, ChangeCase>> &info)
{
    static const char *const kNames[] = {"RegistrationLowered", "CountLineRemoved", "CountMoved"};
    return std::string(std::get<0>(info.param) == testenv::Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
           kNames[info.index % 3];
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedCounts,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kChanges)), CaseName);

} // namespace
