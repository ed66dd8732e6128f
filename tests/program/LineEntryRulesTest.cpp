// Line-entry rules in which the document modules differ, module by module through the running program: a sheet
// imported twice and its unknown materials, a 0 typed into 数量 or 单价, the brand question, the transfer-in's
// batch pane and the price of a number looked up on Enter.
#include "StockWalk.h"
#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/ResInfoForm.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "support/GridPaint.h"
#include "support/ProgramFixtureExtras.h"

#include <QTemporaryDir>
#include <cctype>

using namespace senvara;
using namespace programtest;
using document::TDocModuleForm;

namespace lineentryrulestest {

const QString kBrandQuestion = QStringLiteral("是否将品牌填写到全部？");

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, Case>> &info)
{
    std::string name = testenv::BackendName(::testing::TestParamInfo<testenv::Backend>(std::get<0>(info.param), 0)) +
                       "_" + document::DocModuleRow(std::get<1>(info.param).module).key;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

// The module's tab opened and a new document started with its header, after the stock it needs.
TDocModuleForm *NewDocument(TestProgram &p, const WalkModule &m)
{
    m.before(p);
    auto *form = p.OpenTab<TDocModuleForm>(QString::fromUtf8(m.tab));
    if (!form || !p.Click(form, QStringLiteral("新增单据"))) {
        ADD_FAILURE() << "no new document in " << m.tab;
        return nullptr;
    }
    m.header(p, form);
    return form;
}

int LineOf(platform::TdxTreeList *lines, const QString &resNo)
{
    return TestProgram::LineOfMaterial(lines, resNo);
}

double Number(platform::TdxTreeList *lines, int row, const QString &caption)
{
    return TestProgram::Cell(lines, row, caption).toDouble();
}

// ---- the Excel import ------------------------------------------------------------------------------------------

struct ImportCase {
    TDocModule module;
    double rebarQty; // the rebar line's quantity after the sheet (2 吨) was imported twice
};

class ImportTwice : public testenv::ProgramTest<std::tuple<testenv::Backend, ImportCase>> {};

// A sheet of the seeded rebar and a material the library does not know, imported twice: the modules that skip a
// repeated key keep one line of 2 (importing the sheet again must not double the opening stock), the stock-in adds
// the second row to its line; the unknown material's line has a red background, not only red text.
TEST_P(ImportTwice, RepeatsAndUnknownMaterials)
{
    TestProgram &p = app();
    const ImportCase &c = std::get<1>(GetParam());
    const WalkModule &m = Walk(c.module);
    TDocModuleForm *form = NewDocument(p, m);
    ASSERT_NE(form, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("明细.xlsx"));
    // the registration reads a sheet of its own eight columns, the other modules the lines' sheet
    const QString file =
        c.module == TDocModule::OpeningRegistration
            ? testenv::WriteSheet(path,
                                  {{QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("材料规格"),
                                    QStringLiteral("材料单位"), QStringLiteral("仓库编号"), QStringLiteral("品牌"),
                                    QStringLiteral("数量"), QStringLiteral("单价")},
                                   {Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"),
                                    QStringLiteral("吨"), Seed::Depot, QString(), 2.0, 4000.0},
                                   {QStringLiteral("XX-404"), QStringLiteral("无此材料"), QStringLiteral("-"),
                                    QStringLiteral("件"), Seed::Depot, QString(), 1.0, 10.0}})
            : testenv::WriteLineSheet(
                  path, {{Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"), QStringLiteral("吨"),
                          QStringLiteral("钢材"), QString(), Seed::Depot, 2.0, 4000.0, QString()},
                         {QStringLiteral("XX-404"), QStringLiteral("无此材料"), QStringLiteral("-"),
                          QStringLiteral("件"), QString(), QString(), Seed::Depot, 1.0, 10.0, QString()}});
    for (int round = 0; round < 2; ++round) {
        testenv::AnswerExcelImport(p, file);
        ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    }
    platform::TdxTreeList *lines = form->LineGrid();
    const QString quantity = QString::fromUtf8(m.quantityColumn);
    int rebarLines = 0, unknownLines = 0;
    for (int i = 0; i < lines->count(); ++i) {
        rebarLines += TestProgram::Cell(lines, i, QStringLiteral("材料编号")) == Seed::Rebar;
        unknownLines += TestProgram::Cell(lines, i, QStringLiteral("材料编号")) == QLatin1String("XX-404");
    }
    EXPECT_EQ(rebarLines, 1);
    EXPECT_EQ(unknownLines, 1);
    const int rebar = LineOf(lines, Seed::Rebar);
    ASSERT_GE(rebar, 0);
    EXPECT_DOUBLE_EQ(Number(lines, rebar, quantity), c.rebarQty);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("表格中红色行的材料，系统材料库中不存在")));

    // drawn: the unknown line's background red, the rebar line's not (neither of them current)
    const int unknown = LineOf(lines, QStringLiteral("XX-404"));
    ASSERT_GE(unknown, 0);
    ASSERT_TRUE(p.Click(form, QStringLiteral("增加行")));
    platform::TdxTreeListView *view = p.ViewOf(lines);
    const int column = TestProgram::Column(lines, QStringLiteral("材料名称"));
    EXPECT_TRUE(testenv::IsRed(testenv::CellFill(*view, lines->item(unknown), column)));
    EXPECT_FALSE(testenv::IsRed(testenv::CellFill(*view, lines->item(rebar), column)));
}

const ImportCase kImports[] = {
    {TDocModule::OpeningRegistration, 2}, {TDocModule::TransferOut, 2}, {TDocModule::Loss, 2},
    {TDocModule::DirectInOut, 2},         {TDocModule::StockIn, 4},
};

INSTANTIATE_TEST_SUITE_P(Modules, ImportTwice,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kImports)),
                         CaseName<ImportCase>);

// ---- a 0 typed into 数量 or 单价 ---------------------------------------------------------------------------------

struct ZeroCase {
    TDocModule module;
    bool amountTyped; // the module takes a typed amount: an amount kept on the line gives the value back
};

class ZeroTyped : public testenv::ProgramTest<std::tuple<testenv::Backend, ZeroCase>> {};

// On a line of 1 at 10 (金额 10), 0 typed into 单价 and then into 数量 stays 0 and the amount becomes 0, except in the
// modules that take a typed amount, where the amount on the line gives the cleared value back.
TEST_P(ZeroTyped, AZeroTypedStaysUnlessTheModuleTakesTypedAmounts)
{
    TestProgram &p = app();
    const ZeroCase &c = std::get<1>(GetParam());
    const WalkModule &m = Walk(c.module);
    TDocModuleForm *form = NewDocument(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = LineOf(lines, Seed::Rebar);
    ASSERT_GE(row, 0);
    const QString quantity = QString::fromUtf8(m.quantityColumn);
    const QString price = QStringLiteral("单价"), amount = QStringLiteral("金额");
    for (const QString &column : {price, quantity}) {
        SCOPED_TRACE(column.toStdString());
        ASSERT_TRUE(p.TypeCell(lines, row, quantity, QStringLiteral("1"), Qt::Key_Tab));
        ASSERT_TRUE(p.TypeCell(lines, row, price, QStringLiteral("10"), Qt::Key_Tab));
        ASSERT_DOUBLE_EQ(Number(lines, row, amount), 10);
        ASSERT_TRUE(p.TypeCell(lines, row, column, QStringLiteral("0"), Qt::Key_Tab));
        EXPECT_DOUBLE_EQ(Number(lines, row, column), c.amountTyped ? (column == price ? 10 : 1) : 0);
        EXPECT_DOUBLE_EQ(Number(lines, row, amount), c.amountTyped ? 10 : 0);
    }
}

const ZeroCase kZeros[] = {
    {TDocModule::Issue, false},  {TDocModule::ReturnToStore, false},       {TDocModule::TransferOut, false},
    {TDocModule::Loss, false},   {TDocModule::OpeningRegistration, false}, {TDocModule::ReturnToSupplier, false},
    {TDocModule::StockIn, true}, {TDocModule::DirectInOut, true},
};

INSTANTIATE_TEST_SUITE_P(Modules, ZeroTyped, ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kZeros)),
                         CaseName<ZeroCase>);

// ---- the brand question --------------------------------------------------------------------------------------

struct BrandCase {
    TDocModule module;
    bool asks; // a typed brand asks "是否将品牌填写到全部？"
};

class BrandToEveryLine : public testenv::ProgramTest<std::tuple<testenv::Backend, BrandCase>> {};

// Picks write their brand without a question; a brand the clerk types asks once, and Yes writes it into every line,
// where the module asks; elsewhere the other line keeps its own.
TEST_P(BrandToEveryLine, AskedOnceWhenTheBrandIsTyped)
{
    TestProgram &p = app();
    const BrandCase &c = std::get<1>(GetParam());
    TDocModuleForm *form = NewDocument(p, Walk(c.module));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 2);
    EXPECT_FALSE(p.Messages().HasText(kBrandQuestion)) << "a pick asks nothing";
    p.Messages().Clear();
    p.Messages().AnswerWhenText(kBrandQuestion, platform::mrYes);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("品牌"), QStringLiteral("Baosteel"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("1"), Qt::Key_Tab));
    EXPECT_EQ(p.MessageTexts().count(kBrandQuestion), c.asks ? 1 : 0) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(TestProgram::Cell(lines, 1, QStringLiteral("品牌")), c.asks ? QStringLiteral("Baosteel") : QString());
}

const BrandCase kBrands[] = {
    {TDocModule::StockIn, true},           {TDocModule::PartyAStockIn, true}, {TDocModule::DirectInOut, true},
    {TDocModule::ReturnToSupplier, false}, {TDocModule::TransferOut, false},
};

INSTANTIATE_TEST_SUITE_P(Modules, BrandToEveryLine,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kBrands)), CaseName<BrandCase>);

// ---- the transfer-in's batch pane, the price of a looked-up number ---------------------------------------------

class LineEntryRules : public testenv::ProgramFixture {};

// A batch chosen in the transfer-in's batch pane gives the line its depot and price; the incoming line keeps no
// batch number of it. A batch of another material is refused.
TEST_P(LineEntryRules, TheTransferInTakesThePickedBatchsDepotAndPrice)
{
    TestProgram &p = app();
    ASSERT_FALSE(testenv::EnterStockIn(p, Seed::Rebar, QStringLiteral("5")).isEmpty());
    const WalkModule &m = Walk(TDocModule::TransferIn);
    TDocModuleForm *form = NewDocument(p, m);
    ASSERT_NE(form, nullptr);
    const QString batch =
        p.Value(QStringLiteral("SELECT MIN(BATCHNO) FROM tbBatchStock WHERE PRONO=? AND RESID=? AND QUANTITY>0"),
                {Seed::ProNo, p.MaterialId(Seed::Rebar)})
            .toString();
    ASSERT_FALSE(batch.isEmpty());
    const double batchPrice = p.Value(QStringLiteral("SELECT PRICE FROM tbBatchStock WHERE PRONO=? AND RESID=? AND "
                                                     "BATCHNO=? AND LIBNO=?"),
                                      {Seed::ProNo, p.MaterialId(Seed::Rebar), batch, Seed::Depot})
                                  .toDouble();
    ASSERT_GT(batchPrice, 0);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = LineOf(lines, Seed::Rebar);
    ASSERT_GE(row, 0);
    const document::TDocLineColumns &c = form->DocManager()->LineColumns();
    ASSERT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(m.quantityColumn), QStringLiteral("2"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("单价"), QStringLiteral("1"), Qt::Key_Tab));
    lines->item(row)->setValue(c.LibNo, Seed::OtherDepot);
    p.Messages().Clear();
    ASSERT_TRUE(p.PickInPane(form, materials::TResPaneKind::BatchStock, batch));
    EXPECT_TRUE(p.MessageTexts().isEmpty()) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(lines->item(row)->text(c.LibNo), Seed::Depot);
    EXPECT_DOUBLE_EQ(Number(lines, row, QStringLiteral("单价")), batchPrice);
    EXPECT_DOUBLE_EQ(Number(lines, row, QStringLiteral("金额")), 2 * batchPrice);
    if (c.BatchNo >= 0) {
        EXPECT_EQ(lines->item(row)->text(c.BatchNo).trimmed(), QString());
    }

    // the rebar's batch while the cement line is the current one
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    const int cement = LineOf(lines, Seed::Cement);
    ASSERT_EQ(lines->focusedNode(), lines->item(cement));
    const QString cementPrice = TestProgram::Cell(lines, cement, QStringLiteral("单价"));
    ASSERT_TRUE(TestProgram::ClickRow(p.Browser(form)->tlResInfoView, Seed::Rebar));
    p.Messages().Clear();
    ASSERT_TRUE(p.PickInPane(form, materials::TResPaneKind::BatchStock, batch));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("材料对应错误！")});
    EXPECT_EQ(TestProgram::Cell(lines, cement, QStringLiteral("单价")), cementPrice);
}

// A material number typed and looked up on Enter: the direct in-out's line takes the material's price with it (the
// amount following the quantity typed first); a transfer line takes the material alone.
TEST_P(LineEntryRules, ANumberLookedUpOnEnterGivesThePriceWhereTheModuleSays)
{
    TestProgram &p = app();
    const double libraryPrice =
        p.Value(QStringLiteral("SELECT PRICE FROM tbResource WHERE RESNO=?"), {Seed::RoundBar}).toDouble();
    ASSERT_GT(libraryPrice, 0);
    for (const auto &[module, givesPrice] :
         {std::pair{TDocModule::DirectInOut, true}, std::pair{TDocModule::TransferOut, false}}) {
        SCOPED_TRACE(document::DocModuleRow(module).key);
        const WalkModule &m = Walk(module);
        TDocModuleForm *form = NewDocument(p, m);
        ASSERT_NE(form, nullptr);
        platform::TdxTreeList *lines = form->LineGrid();
        if (lines->count() == 0) {
            ASSERT_TRUE(p.Click(form, QStringLiteral("增加行")));
        }
        const int row = lines->count() - 1;
        ASSERT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(m.quantityColumn), QStringLiteral("3"), Qt::Key_Tab));
        ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("材料编号"), Seed::RoundBar));
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("材料名称")), QStringLiteral("圆钢"));
        EXPECT_DOUBLE_EQ(Number(lines, row, QStringLiteral("单价")), givesPrice ? libraryPrice : 0);
        EXPECT_DOUBLE_EQ(Number(lines, row, QStringLiteral("金额")), givesPrice ? 3 * libraryPrice : 0);
    }
}

// A number the library does not know, typed and looked up on Enter: a holder of 新增材料 (406) is asked whether to
// add it; a clerk without that right is not (the line stays unknown), while a known number still fills the line.
TEST_P(LineEntryRules, OnlyAHolderOfNewMaterialIsOfferedToAddATypedNumber)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(TDocModule::Issue);
    const QString unknown = QStringLiteral("ZZ-404");
    const QString offer = QStringLiteral("材料编码为:") + unknown + QStringLiteral("的，材料不存在，是否补充？");
    QStringList withoutNew = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    withoutNew.removeAll(QStringLiteral("406"));
    for (const bool holds : {true, false}) {
        SCOPED_TRACE(holds ? "holds 406" : "without 406");
        p.SetRights(holds ? p.EveryRight() : withoutNew.join(QLatin1Char(';')) + QLatin1Char(';'));
        TDocModuleForm *form = NewDocument(p, m);
        ASSERT_NE(form, nullptr);
        platform::TdxTreeList *lines = form->LineGrid();
        if (lines->count() == 0) {
            ASSERT_TRUE(p.Click(form, QStringLiteral("增加行")));
        }
        const int row = lines->count() - 1;
        p.Messages().Clear();
        p.Messages().AnswerWhenText(offer, platform::mrNo);
        p.TypeCell(lines, row, QStringLiteral("材料编号"), unknown);
        EXPECT_EQ(p.Messages().HasText(offer), holds) << p.MessageTexts().join('|').toStdString();
        EXPECT_TRUE(TestProgram::Cell(lines, row, QStringLiteral("材料名称")).isEmpty());
        ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("材料编号"), Seed::RoundBar));
        EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("材料名称")), QStringLiteral("圆钢"));
        EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbResource WHERE RESNO=?"), {unknown}).toInt(), 0);
        p.Click(form, QStringLiteral("cancel"));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LineEntryRules, testenv::AllBackends(), testenv::BackendName);

} // namespace lineentryrulestest
