// The line entry every document module shares, module by module, as a clerk meets it in the running program:
// the merged view that nothing alters or approves, the duplicate pick (asked or refused, as the module says),
// the Excel import of a sheet twice, the batch a picked line takes from the browser's batch pane, the material
// number typed and looked up on Enter, the browser searching while a material cell is typed, the browser's pane
// following the focused line and a supplier quote double-clicked in it, sorting and 序号, and the price columns of
// the browser for a user who may not see prices.
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/SupplyRelationForm.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/XlsxWriter.h"
#include "support/GridPaint.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/ImportExcelDlg.h"

#include <QAction>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <cctype>
#include <cmath>

using namespace senvara;
using namespace programtest;
using document::TDocModuleForm;

namespace {

const QString kRestoreFirst = QStringLiteral("请先点单据明细工具条上 \"还原\" 按钮!");
const QString kAlreadyThere = QStringLiteral("单据中已有此材料!");
const QString kAddAgain = QStringLiteral("单据中已有此材料，是否继续增加");

std::string ModuleName(TDocModule module)
{
    return document::DocModuleRow(module).key;
}

// The case's module and what tells it from another case of the module.
std::string CaseLabel(TDocModule module)
{
    return ModuleName(module);
}

template <class Case>
std::string CaseLabel(const Case &c)
{
    return CaseLabel(c.module) + c.Suffix();
}

template <class Param>
std::string CaseName(const ::testing::TestParamInfo<Param> &info)
{
    std::string name = testenv::BackendName(::testing::TestParamInfo<testenv::Backend>(std::get<0>(info.param), 0)) +
                       "_" + CaseLabel(std::get<1>(info.param));
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

TDocModuleForm *OpenForm(TestProgram &p, const WalkModule &m)
{
    return p.OpenTab<TDocModuleForm>(QString::fromUtf8(m.tab));
}

// The module's tab opened, 新增单据 and the rebar picked in the browser (nullptr, and a failure, when a step failed).
TDocModuleForm *NewDocumentWithRebar(TestProgram &p, TDocModule module)
{
    TDocModuleForm *form = OpenForm(p, Walk(module));
    if (!form || !p.Click(form, QStringLiteral("新增单据")) || !p.Pick(form, Seed::Rebar)) {
        ADD_FAILURE() << "no new document with the rebar";
        return nullptr;
    }
    return form;
}

// The stock the module needs entered, its tab opened and a new document started with its header (nullptr, and a
// failure, when it cannot be started).
TDocModuleForm *StartDocument(TestProgram &p, const WalkModule &m)
{
    m.before(p);
    TDocModuleForm *form = OpenForm(p, m);
    if (!form || !p.Click(form, QStringLiteral("新增单据"))) {
        ADD_FAILURE() << "no new document in " << m.tab;
        return nullptr;
    }
    m.header(p, form);
    return form;
}

int LineOf(platform::TdxTreeList *lines, const QString &resNo, int from = 0)
{
    return TestProgram::LineOfMaterial(lines, resNo, from);
}

QStringList Column(platform::TdxTreeList *lines, const QString &caption)
{
    QStringList values;
    for (int i = 0; i < lines->count(); ++i)
        values << TestProgram::Cell(lines, i, caption);
    return values;
}

int StoredLines(TestProgram &p, TDocModule module, const QString &docNo)
{
    const document::TDocModuleRow &row = document::DocModuleRow(module);
    return p
        .Value(QStringLiteral("SELECT COUNT(*) FROM ") + row.LineTable() + QStringLiteral(" WHERE ") +
                   row.DocNoColumn() + QStringLiteral("=?"),
               {docNo})
        .toInt();
}

// A saved document with two lines of rebar. An outgoing document takes 12 out of two batches of 10 (the stock it
// needs entered twice), so its lines are split over them; an incoming one is given the rebar picked and then typed
// on a line of its own (a module may refuse a second pick), each line taking its batch from the pane where the
// module's lines do.
QString TwoLinesOfRebar(TestProgram &p, const WalkModule &m)
{
    m.before(p);
    const bool outgoing = document::DocModuleRow(m.module).direction == shell::TStockDirection::Subtract;
    if (outgoing) {
        m.before(p);
        return EnterDocument(p, m, Seed::Rebar, QStringLiteral("12"));
    }
    TDocModuleForm *form = OpenForm(p, m);
    if (!form || !p.Click(form, QStringLiteral("新增单据")))
        return {};
    m.header(p, form);
    platform::TdxTreeList *lines = form->LineGrid();
    const QString quantity = QString::fromUtf8(m.quantityColumn);
    for (const QString &qty : {QStringLiteral("2"), QStringLiteral("3")}) {
        if (qty == QLatin1String("2")) {
            if (!p.Pick(form, Seed::Rebar))
                return {};
        } else if (!p.Click(form, QStringLiteral("增加行")) ||
                   !p.TypeCell(lines, lines->count() - 1, QStringLiteral("材料编号"), Seed::Rebar)) {
            return {};
        }
        const int row = lines->focusedNode() ? lines->focusedNode()->index() : -1;
        if (row < 0 || (m.batchPane >= 0 && !p.PickInPane(form, materials::TResPaneKind(m.batchPane))) ||
            !p.TypeCell(lines, row, quantity, qty, Qt::Key_Tab)) {
            ADD_FAILURE() << "line " << qty.toStdString() << " not entered";
            return {};
        }
        // a transfer keeps one line per material, depot and batch: the second line goes to the other depot
        if (m.module == TDocModule::TransferIn && row > 0 &&
            !p.TypeCell(lines, row, QStringLiteral("仓库号"), Seed::OtherDepot, Qt::Key_Tab)) {
            ADD_FAILURE() << "no depot typed";
            return {};
        }
    }
    p.Click(form, QStringLiteral("保存单据"));
    if (!p.Messages().HasText(QStringLiteral("保存成功！"))) {
        ADD_FAILURE() << p.MessageTexts().join('|').toStdString();
        return {};
    }
    return form->DocNo();
}

// ---- the merged view -----------------------------------------------------------------------------------------

class MergedView : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// Lines shown merged are not the stored lines: 修改单据 would save the merged line over the others, and 审核 would
// approve what the user does not see. Both are refused until 还原; after it the document is altered and saved
// with every stored line.
TEST_P(MergedView, NeitherAltersNorApprovesNorCopiesUntilRestored)
{
    TestProgram &p = app();
    const TDocModule module = std::get<1>(GetParam());
    const WalkModule &m = Walk(module);
    const QString docNo = TwoLinesOfRebar(p, m);
    ASSERT_FALSE(docNo.isEmpty());
    TDocModuleForm *form = OpenForm(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ShowDocument(p, form, docNo));
    platform::TdxTreeList *lines = form->LineGrid();
    const int stored = StoredLines(p, module, docNo);
    ASSERT_GE(stored, 2);
    ASSERT_EQ(lines->count(), stored);

    ASSERT_TRUE(p.Click(form, QStringLiteral("merge")));
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(form->Command(QStringLiteral("merge"))->text(), QStringLiteral("还原"));
    const document::TDocModuleRow &row = document::DocModuleRow(module);
    const QString state = QStringLiteral("SELECT AUDITSTATUS FROM ") + row.HeaderTable() + QStringLiteral(" WHERE ") +
                          row.DocNoColumn() + QStringLiteral("=?");
    // nor copied into a new document (its copy would take the merged lines, summed onto the first line's batch)
    QStringList refused{QStringLiteral("修改单据"), QStringLiteral("审核")};
    if (QAction *copy = form->Command(QStringLiteral("copynew")); copy && copy->isVisible())
        refused << copy->text();
    for (const QString &command : std::as_const(refused)) {
        p.Messages().Clear();
        p.Click(form, command);
        EXPECT_TRUE(p.Messages().HasText(kRestoreFirst))
            << command.toStdString() << ": " << p.MessageTexts().join('|').toStdString();
        EXPECT_EQ(form->EditStatus(), shell::esNone) << command.toStdString();
        EXPECT_EQ(p.Value(state, {docNo}).toInt(), 0) << command.toStdString();
    }

    ASSERT_TRUE(p.Click(form, QStringLiteral("merge")));
    EXPECT_EQ(lines->count(), stored);
    EXPECT_EQ(form->Command(QStringLiteral("merge"))->text(), QStringLiteral("合并相同材料"));
    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(StoredLines(p, module, docNo), stored);
    EXPECT_TRUE(p.LedgerConsistent());

    // an approved document shown merged is not un-audited either (a module whose own rule holds its approval back
    // is approved by the walks of its paired document, not here)
    if (!m.approvable || m.approvalRefusal[0])
        return;
    ASSERT_TRUE(Approve(p, form)) << p.MessageTexts().join('|').toStdString();
    const int approved = p.Value(state, {docNo}).toInt();
    ASSERT_NE(approved, 0);
    ASSERT_TRUE(p.Click(form, QStringLiteral("merge")));
    p.Messages().Clear();
    p.Messages().AnswerWhenText(QStringLiteral("确定反审核？"), platform::mrYes);
    p.Click(form, QStringLiteral("反审核"));
    EXPECT_TRUE(p.Messages().HasText(kRestoreFirst)) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(state, {docNo}).toInt(), approved);
    EXPECT_EQ(lines->count(), 1) << "still merged";
}

// The modules whose lines a clerk types: the stock-in and its twins (owner-supplied, the returns to supplier), the
// issue and its twins (owner-supplied, the returns to store), the transfers out and in, the loss, the direct in-out.
const TDocModule kLineModules[] = {TDocModule::StockIn,
                                   TDocModule::PartyAStockIn,
                                   TDocModule::ReturnToSupplier,
                                   TDocModule::PartyAReturn,
                                   TDocModule::Issue,
                                   TDocModule::PartyAIssue,
                                   TDocModule::ReturnToStore,
                                   TDocModule::PartyAReturnToStore,
                                   TDocModule::TransferOut,
                                   TDocModule::TransferIn,
                                   TDocModule::Loss,
                                   TDocModule::DirectInOut};

INSTANTIATE_TEST_SUITE_P(Modules, MergedView,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kLineModules)),
                         CaseName<MergedView::ParamType>);

class LineEntryCore : public testenv::ProgramFixture {};

// Another document shown after a merge is shown whole: the merge command reads "合并相同材料" and 修改单据 works.
TEST_P(LineEntryCore, AMergeEndsWhenAnotherDocumentIsShown)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(TDocModule::StockIn);
    const QString merged = TwoLinesOfRebar(p, m);
    ASSERT_FALSE(merged.isEmpty());
    const QString other = EnterDocument(p, m, Seed::Rebar, QStringLiteral("1"));
    ASSERT_FALSE(other.isEmpty());
    TDocModuleForm *form = OpenForm(p, m);
    ASSERT_TRUE(ShowDocument(p, form, merged));
    ASSERT_TRUE(p.Click(form, QStringLiteral("merge")));
    ASSERT_TRUE(ShowDocument(p, form, other));
    EXPECT_EQ(form->Command(QStringLiteral("merge"))->text(), QStringLiteral("合并相同材料"));
    p.Messages().Clear();
    EXPECT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    EXPECT_NE(form->EditStatus(), shell::esNone) << p.MessageTexts().join('|').toStdString();
}

// Keys typed into 数量 replace its value (its editor selects the value on entry): "26" over 0 is 26, not 260 or 026;
// letters are refused and the value stays; a decimal over a whole number replaces it.
TEST_P(LineEntryCore, WhatIsTypedIntoAQuantityReplacesItsValue)
{
    TestProgram &p = app();
    TDocModuleForm *form = NewDocumentWithRebar(p, TDocModule::StockIn);
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    const auto quantity = [&] { return TestProgram::Cell(lines, 0, QStringLiteral("数量")).toDouble(); };
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("0"), Qt::Key_Tab));
    ASSERT_EQ(quantity(), 0);
    const struct {
        const char *typed;
        double shown;
    } cases[] = {{"26", 26}, {"abc", 26}, {"7.5", 7.5}, {"260", 260}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QString::fromLatin1(c.typed), Qt::Key_Tab));
        EXPECT_DOUBLE_EQ(quantity(), c.shown);
    }
}

// Makes the first change of the table's rows inside a transaction delete one row of another table, as another
// clerk's delete committed between the save's checks and its transaction would appear to it. Test literals only.
void DeleteOnFirstChange(TestProgram &p, const QString &changed, const QString &table, const QString &column,
                         const QString &value)
{
    const QString where = QStringLiteral(" WHERE ") + column + QStringLiteral("='") + value + QStringLiteral("'");
    if (p.Db().Dialect().IsPostgreSQL()) {
        p.Db().ExecSQL(QStringLiteral("CREATE OR REPLACE FUNCTION gone_between() RETURNS trigger AS $$ BEGIN DELETE "
                                      "FROM ") +
                           table + where + QStringLiteral("; RETURN NEW; END $$ LANGUAGE plpgsql"),
                       true);
        p.Db().ExecSQL(QStringLiteral("CREATE TRIGGER gone_between AFTER UPDATE ON ") + changed +
                           QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION gone_between()"),
                       true);
    } else {
        p.Db().ExecSQL(QStringLiteral("CREATE TRIGGER gone_between AFTER UPDATE ON ") + changed +
                           QStringLiteral(" BEGIN DELETE FROM ") + table + where + QStringLiteral("; END"),
                       true);
    }
}

// A material, a depot or a batch of the lines removed after the save's checks and before its transaction wrote a
// line: the save asks the lines' master data again inside the transaction, says which is gone and stores nothing
// (the document keeps its stored lines, the removal is undone with the rest); the edit stays open.
TEST_P(LineEntryCore, TheSaveAsksTheLinesMasterDataAgainInsideItsTransaction)
{
    TestProgram &p = app();
    p.SetRights(ClerkRights(p));
    // the issue's batch comes from a stock-in
    ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("50")).isEmpty());
    const struct {
        const char *name;
        TDocModule module;
        QString table, column, value, message;
    } cases[] = {
        {"material", TDocModule::StockIn, QStringLiteral("TBRESOURCE"), QStringLiteral("ID"), p.MaterialId(Seed::Rebar),
         QStringLiteral("选中的材料，材料库不存在，请删除重新选择！")},
        {"depot", TDocModule::StockIn, QStringLiteral("TBLIBINFO"), QStringLiteral("LIBNO"), Seed::Depot,
         QStringLiteral("选中的材料，仓库编号不存在，请重新选择仓库！")},
        // every batch of the rebar, the one the issue's line names among them
        {"batch", TDocModule::Issue, QStringLiteral("TBBATCHSTOCK"), QStringLiteral("RESID"), p.MaterialId(Seed::Rebar),
         QStringLiteral("选中的材料，批次编号不存在，请重新选择批次！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const WalkModule &m = Walk(c.module);
        const document::TDocModuleRow &row = document::DocModuleRow(c.module);
        const QString number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("5"));
        ASSERT_FALSE(number.isEmpty());
        const QString removed = QStringLiteral("SELECT COUNT(*) FROM ") + c.table + QStringLiteral(" WHERE ") +
                                c.column + QStringLiteral("=?");
        const int rowsBefore = p.Value(removed, {c.value}).toInt();
        ASSERT_GT(rowsBefore, 0);
        TDocModuleForm *form = OpenForm(p, m);
        ASSERT_TRUE(ShowDocument(p, form, number));
        ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
        ASSERT_TRUE(
            p.TypeCell(form->LineGrid(), 0, QString::fromUtf8(m.quantityColumn), QStringLiteral("8"), Qt::Key_Tab));
        DeleteOnFirstChange(p, row.HeaderTable(), c.table, c.column, c.value);
        p.Messages().Clear();
        p.Click(form, QStringLiteral("保存单据"));
        p.Db().ExecSQL(QStringLiteral("DROP TRIGGER gone_between") +
                           (p.Db().Dialect().IsPostgreSQL() ? QStringLiteral(" ON ") + row.HeaderTable() : QString()),
                       true);
        EXPECT_TRUE(p.Messages().HasText(c.message)) << p.MessageTexts().join('|').toStdString();
        EXPECT_NE(form->EditStatus(), shell::esNone);
        EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM ") + row.LineTable() +
                                     QStringLiteral(" WHERE ") + row.DocNoColumn() + QStringLiteral("=?"),
                                 {number})
                             .toDouble(),
                         5);
        EXPECT_EQ(p.Value(removed, {c.value}).toInt(), rowsBefore) << "the removal went back with the save";
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, LineEntryCore, testenv::AllBackends(), testenv::BackendName);

// ---- a material picked twice, a sheet imported twice ----------------------------------------------------------

struct RepeatCase {
    TDocModule module;
    bool duplicateRight; // the clerk holds the module's duplicate right
    const char *message; // what the second pick says ("" nothing)
    int linesAfterPicks; // rebar lines after the second pick (a question is answered No)
    double importedQty;  // the rebar line's quantity after the sheet of 2 was imported twice
    std::string Suffix() const { return duplicateRight ? "_right" : ""; }
};

class Repeats : public testenv::ProgramTest<std::tuple<testenv::Backend, RepeatCase>> {
protected:
    // The clerk's rights: every right, without the module's duplicate right unless the case holds it.
    void UseRights(const RepeatCase &c)
    {
        const char *right = document::DocModuleRow(c.module).duplicateRight;
        if (c.duplicateRight || !right[0])
            return;
        QStringList codes = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        codes.removeAll(QString::fromLatin1(right));
        app().SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    }
};

// A material picked again on a document that has it: the transfers, losses and direct in-out refuse it with
// "单据中已有此材料!" (direct in-out lets a holder of its duplicate right add it), the stock-in and issue kinds and
// their returns ask.
TEST_P(Repeats, ASecondPickIsRefusedOrAskedAsTheModuleSays)
{
    TestProgram &p = app();
    const RepeatCase &c = std::get<1>(GetParam());
    UseRights(c);
    TDocModuleForm *form = OpenForm(p, Walk(c.module));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    p.Messages().Clear();
    p.Messages().AnswerWhenText(kAddAgain, platform::mrNo);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    int rebar = 0;
    for (int i = 0; i < lines->count(); ++i)
        rebar += TestProgram::Cell(lines, i, QStringLiteral("材料编号")) == Seed::Rebar;
    EXPECT_EQ(rebar, c.linesAfterPicks);
    if (c.message[0]) {
        EXPECT_EQ(p.MessageTexts(), QStringList{QString::fromUtf8(c.message)});
    } else
        EXPECT_TRUE(p.MessageTexts().isEmpty()) << p.MessageTexts().join('|').toStdString();
}

// The same sheet imported twice: the modules that skip a repeated key keep the quantity of the sheet, the stock-in
// and issue kinds and their returns add it ("加2" in the remark).
TEST_P(Repeats, ASheetImportedTwice)
{
    TestProgram &p = app();
    const RepeatCase &c = std::get<1>(GetParam());
    TDocModuleForm *form = OpenForm(p, Walk(c.module));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    QTemporaryDir dir;
    const QString file = testenv::WriteRebarLineSheet(dir.filePath(QStringLiteral("明细.xlsx")));
    for (int round = 0; round < 2; ++round) {
        testenv::AnswerExcelImport(p, file);
        ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    }
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = LineOf(lines, Seed::Rebar);
    ASSERT_GE(row, 0);
    EXPECT_EQ(LineOf(lines, Seed::Rebar, row + 1), -1) << "one line for the key";
    const QString quantity = QString::fromUtf8(Walk(c.module).quantityColumn);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, row, quantity).toDouble(), c.importedQty);
    EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("备注")).endsWith(QStringLiteral("加2")),
              c.importedQty == 4);
}

// what the second pick says: the question, or the refusal
constexpr const char *kAsks = "单据中已有此材料，是否继续增加";
constexpr const char *kRefuses = "单据中已有此材料!";

const RepeatCase kRepeats[] = {
    {TDocModule::StockIn, true, kAsks, 1, 4},
    {TDocModule::PartyAStockIn, true, kAsks, 1, 4},
    {TDocModule::ReturnToSupplier, true, kAsks, 1, 4},
    {TDocModule::PartyAReturn, true, kAsks, 1, 4},
    {TDocModule::Issue, true, kAsks, 1, 4},
    {TDocModule::PartyAIssue, true, kAsks, 1, 4},
    {TDocModule::ReturnToStore, true, kAsks, 1, 4},
    {TDocModule::PartyAReturnToStore, true, kAsks, 1, 4},
    {TDocModule::TransferIn, false, kRefuses, 1, 2},
    {TDocModule::TransferOut, false, kRefuses, 1, 2},
    {TDocModule::Loss, false, kRefuses, 1, 2},
    {TDocModule::DirectInOut, false, kRefuses, 1, 2},
    {TDocModule::DirectInOut, true, "", 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Modules, Repeats, ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kRepeats)),
                         CaseName<Repeats::ParamType>);

// ---- typing a material, the browser following the lines ----------------------------------------------------

class Typing : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// The list of a history pane of the browser (nullptr when the browser holds no such pane): the supply pane's
// records (its other lists are the hidden quotes), the one list of the other panes.
platform::TdxTreeList *PaneGrid(materials::TResInfoForm *browser, materials::TResPaneKind kind)
{
    materials::TResHistoryPane *pane = browser ? browser->Pane(kind) : nullptr;
    if (auto *supply = dynamic_cast<materials::TSupplyRelationForm *>(pane))
        return supply->tlSupplier;
    auto *view = pane ? pane->Widget()->findChild<platform::TdxTreeListView *>() : nullptr;
    return view ? view->grid() : nullptr;
}

int PaneRows(materials::TResInfoForm *browser, materials::TResPaneKind kind)
{
    platform::TdxTreeList *grid = PaneGrid(browser, kind);
    return grid ? grid->count() : -1;
}

// A number typed into 材料编号 makes the browser list the matching materials as it is typed, and Enter completes
// the line from the library. The browser's history pane then follows the focused line: the batches of the
// picked rebar, none of the typed round bar.
TEST_P(Typing, ANumberTypedIsSearchedLookedUpAndTheBrowserFollowsTheLines)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    m.before(p);
    TDocModuleForm *form = OpenForm(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    ASSERT_TRUE(p.Click(form, QStringLiteral("增加行")));
    platform::TdxTreeList *lines = form->LineGrid();
    const int typed = lines->count() - 1;
    ASSERT_TRUE(p.TypeCell(lines, typed, QStringLiteral("材料编号"), Seed::RoundBar));

    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    EXPECT_GE(testenv::RowWithText(browser->tlResInfo, QStringLiteral("编号"), Seed::RoundBar), 0);
    EXPECT_EQ(testenv::RowWithText(browser->tlResInfo, QStringLiteral("编号"), Seed::Cement), -1)
        << "the browser lists what matches the typed number";
    EXPECT_EQ(TestProgram::Cell(lines, typed, QStringLiteral("材料名称")), QStringLiteral("圆钢"));
    EXPECT_EQ(lines->item(typed)->text(form->DocManager()->LineColumns().ResID), p.MaterialId(Seed::RoundBar));

    // the batch pane of the modules whose lines leave a batch (the seed has no supply records to show)
    if (m.pane != int(materials::TResPaneKind::BatchStock) ||
        document::DocModuleRow(m.module).direction != shell::TStockDirection::Subtract)
        return;
    const auto pane = materials::TResPaneKind::BatchStock;
    ASSERT_TRUE(testenv::ClickRow(p, lines, LineOf(lines, Seed::Rebar)));
    EXPECT_GT(PaneRows(browser, pane), 0) << "the picked rebar's history";
    ASSERT_TRUE(testenv::ClickRow(p, lines, typed));
    EXPECT_EQ(PaneRows(browser, pane), 0) << "the round bar has none";
}

INSTANTIATE_TEST_SUITE_P(Modules, Typing, ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kLineModules)),
                         CaseName<Typing::ParamType>);
// the opening registration's lines are typed the same way
INSTANTIATE_TEST_SUITE_P(Registration, Typing,
                         ::testing::Combine(testenv::AllBackends(), ::testing::Values(TDocModule::OpeningRegistration)),
                         CaseName<Typing::ParamType>);

// ---- the browser following the focused line ------------------------------------------------------------------

// The row of the pane's list that shows the price in one of its cells (-1: none does).
int PaneRowWithPrice(materials::TResInfoForm *browser, materials::TResPaneKind kind, double price)
{
    platform::TdxTreeList *grid = PaneGrid(browser, kind);
    for (int i = 0; grid && i < grid->count(); ++i)
        for (int c = 0; c < grid->columnCount(); ++c) {
            bool ok = false;
            const double v = grid->item(i)->text(c).trimmed().toDouble(&ok);
            if (ok && qAbs(v - price) < 1e-6)
                return i;
        }
    return -1;
}

// The rebar bought earlier at this price (a supply record of the material, and a batch at that price).
const double kBoughtPrice = 4100.5;

class FocusedLine : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {
protected:
    // The rebar bought at kBoughtPrice, then a new document of the module with a line of rebar and one of cement
    // (nullptr, and a failure, when it cannot be made).
    TDocModuleForm *RebarAndCement(const WalkModule &m)
    {
        TestProgram &p = app();
        if (EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("5"), QString::number(kBoughtPrice))
                .isEmpty())
            return nullptr;
        TDocModuleForm *form = StartDocument(p, m);
        if (!form || !p.Pick(form, Seed::Rebar) || !p.Pick(form, Seed::Cement))
            return nullptr;
        return form;
    }
};

// Clicking a line shows its material's history in the pane the module's browser docks: the supply records of a
// purchase-like document (the earlier purchase among them, at its price), the batches a leaving line may come from
// (the purchased batch at its price), the issues a return to store takes back (the rebar's issue). The cement, never
// bought, shows none.
TEST_P(FocusedLine, ThePaneShowsTheHistoryOfTheClickedLinesMaterial)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    TDocModuleForm *form = RebarAndCement(m);
    ASSERT_NE(form, nullptr);
    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    const auto pane = materials::TResPaneKind(m.pane);
    ASSERT_TRUE(browser->PaneDocked(pane));
    platform::TdxTreeList *lines = form->LineGrid();
    // the rebar's history: its purchase at its price; for a return to store the issue of the rebar (whichever batch
    // the issue took)
    const auto rebarShown = [&] {
        return pane == materials::TResPaneKind::OutLibPrice ? PaneRows(browser, pane) > 0
                                                            : PaneRowWithPrice(browser, pane, kBoughtPrice) >= 0;
    };

    ASSERT_TRUE(testenv::ClickRow(p, lines, LineOf(lines, Seed::Rebar)));
    EXPECT_TRUE(rebarShown()) << "the rebar's purchase";
    ASSERT_TRUE(testenv::ClickRow(p, lines, LineOf(lines, Seed::Cement)));
    EXPECT_EQ(PaneRows(browser, pane), 0) << "the cement was never bought";
    ASSERT_TRUE(testenv::ClickRow(p, lines, LineOf(lines, Seed::Rebar)));
    EXPECT_TRUE(rebarShown()) << "back on the rebar";
}

const TDocModule kFollowingModules[] = {TDocModule::StockIn,
                                        TDocModule::PartyAStockIn,
                                        TDocModule::DirectInOut,
                                        TDocModule::ReturnToSupplier,
                                        TDocModule::PartyAReturn,
                                        TDocModule::Issue,
                                        TDocModule::PartyAIssue,
                                        TDocModule::ReturnToStore,
                                        TDocModule::PartyAReturnToStore,
                                        TDocModule::TransferOut,
                                        TDocModule::TransferIn,
                                        TDocModule::Loss,
                                        TDocModule::Sale};

INSTANTIATE_TEST_SUITE_P(Modules, FocusedLine,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kFollowingModules)),
                         CaseName<FocusedLine::ParamType>);

class SupplierQuote : public FocusedLine {};

// A supply record double-clicked in the supply pane gives the focused line its price, the amount follows the
// quantity typed, and the saved line keeps the price.
TEST_P(SupplierQuote, TheQuoteDoubleClickedPricesTheFocusedLine)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    TDocModuleForm *form = RebarAndCement(m);
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *lines = form->LineGrid();
    const int rebar = LineOf(lines, Seed::Rebar);
    const int cement = LineOf(lines, Seed::Cement);
    const QString quantity = QString::fromUtf8(m.quantityColumn);
    ASSERT_TRUE(p.TypeCell(lines, cement, quantity, QStringLiteral("1"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(lines, rebar, quantity, QStringLiteral("2"), Qt::Key_Tab));
    ASSERT_TRUE(testenv::ClickRow(p, lines, rebar));
    materials::TResInfoForm *browser = p.Browser(form);
    const int quote = PaneRowWithPrice(browser, materials::TResPaneKind::Supply, kBoughtPrice);
    ASSERT_GE(quote, 0);
    ASSERT_TRUE(testenv::ClickRow(p, PaneGrid(browser, materials::TResPaneKind::Supply), quote, true));
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, rebar, QStringLiteral("单价")).toDouble(), kBoughtPrice);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, rebar, QStringLiteral("金额")).toDouble(), 2 * kBoughtPrice);
    EXPECT_NE(TestProgram::Cell(lines, cement, QStringLiteral("单价")).toDouble(), kBoughtPrice)
        << "only the focused line";

    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const document::TDocModuleRow &r = document::DocModuleRow(m.module);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT PRICE FROM ") + r.LineTable() + QStringLiteral(" WHERE ") +
                                 r.DocNoColumn() + QStringLiteral("=? AND RESID=?"),
                             {form->DocNo(), p.MaterialId(Seed::Rebar)})
                         .toDouble(),
                     kBoughtPrice);
}

// the modules whose browser docks the supply pane
const TDocModule kQuoteModules[] = {TDocModule::StockIn, TDocModule::PartyAStockIn, TDocModule::DirectInOut};

INSTANTIATE_TEST_SUITE_P(Modules, SupplierQuote,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kQuoteModules)),
                         CaseName<SupplierQuote::ParamType>);

// ---- a line emptied --------------------------------------------------------------------------------------------

struct EmptiedCase {
    TDocModule module;
    bool namesTyped; // 材料名称 and 规格 take typed text (the issue's come from the material only)
    std::string Suffix() const { return {}; }
};

class EmptiedLine : public testenv::ProgramTest<std::tuple<testenv::Backend, EmptiedCase>> {};

// A line whose 材料编号, 材料名称 and 规格 the clerk clears through their editors goes once the edit has ended (a
// number typed and cleared on a new line; a stored line emptied cell by cell, which stays while a cell still names
// its material). The next save deletes the stored line, and the rebar picked again is saved on a line of its own.
TEST_P(EmptiedLine, ALineWhoseMaterialIsClearedIsRemoved)
{
    TestProgram &p = app();
    const EmptiedCase &c = std::get<1>(GetParam());
    const TDocModule module = c.module;
    const WalkModule &m = Walk(module);
    TDocModuleForm *form = StartDocument(p, m);
    ASSERT_NE(form, nullptr);
    // the rebar picked, with the batch the module's lines take from its pane
    const auto pickRebar = [&] {
        return p.Pick(form, Seed::Rebar) &&
               (m.batchPane < 0 || p.PickInPane(form, materials::TResPaneKind(m.batchPane)));
    };
    ASSERT_TRUE(pickRebar());
    platform::TdxTreeList *lines = form->LineGrid();
    const QString quantity = QString::fromUtf8(m.quantityColumn);
    ASSERT_TRUE(p.TypeCell(lines, LineOf(lines, Seed::Rebar), quantity, QStringLiteral("1"), Qt::Key_Tab));
    const int count = lines->count();

    // typed, then cleared: Enter both times, so the walk to the next cell runs while the edit is stored
    ASSERT_TRUE(p.Click(form, QStringLiteral("增加行")));
    ASSERT_EQ(lines->count(), count + 1);
    ASSERT_TRUE(p.TypeCell(lines, count, QStringLiteral("材料编号"), QStringLiteral("GJ"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(lines, count, QStringLiteral("材料编号"), QString()));
    p.ProcessEvents();
    EXPECT_EQ(lines->count(), count);
    EXPECT_EQ(Column(lines, QStringLiteral("序号")).last(), QString::number(count));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const QString docNo = form->DocNo();
    const int stored = StoredLines(p, module, docNo);
    ASSERT_EQ(stored, count);

    ASSERT_TRUE(p.Click(form, QStringLiteral("修改单据")));
    const int rebar = LineOf(lines, Seed::Rebar);
    ASSERT_GE(rebar, 0);
    const QStringList cells{QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("规格")};
    if (!c.namesTyped) {
        // the number cleared, the line still names its material
        ASSERT_TRUE(p.TypeCell(lines, rebar, cells[0], QString(), Qt::Key_Tab));
        p.ProcessEvents();
        EXPECT_EQ(lines->count(), count);
        EXPECT_FALSE(lines->canEdit(lines->item(rebar), TestProgram::Column(lines, cells[1])));
        return;
    }
    for (int i = 0; i < cells.size(); ++i) {
        ASSERT_TRUE(p.TypeCell(lines, rebar, cells[i], QString(), Qt::Key_Tab)) << cells[i].toStdString();
        p.ProcessEvents();
        EXPECT_EQ(lines->count(), i + 1 < cells.size() ? count : count - 1) << cells[i].toStdString();
    }
    ASSERT_EQ(LineOf(lines, Seed::Rebar), -1);
    ASSERT_TRUE(pickRebar());
    ASSERT_TRUE(p.TypeCell(lines, LineOf(lines, Seed::Rebar), quantity, QStringLiteral("2"), Qt::Key_Tab));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const document::TDocModuleRow &row = document::DocModuleRow(module);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM ") + row.LineTable() +
                                 QStringLiteral(" WHERE ") + row.DocNoColumn() + QStringLiteral("=?"),
                             {docNo})
                         .toDouble(),
                     2);
    EXPECT_TRUE(p.LedgerConsistent());
}

const EmptiedCase kEmptied[] = {
    {TDocModule::StockIn, true},
    {TDocModule::PartyAStockIn, true},
    {TDocModule::ReturnToSupplier, true},
    {TDocModule::PartyAReturn, true},
    {TDocModule::Issue, false},
    {TDocModule::PartyAIssue, false},
    {TDocModule::ReturnToStore, false},
    {TDocModule::PartyAReturnToStore, false},
    {TDocModule::TransferOut, true},
    {TDocModule::TransferIn, true},
    {TDocModule::Loss, true},
    {TDocModule::DirectInOut, true},
};

INSTANTIATE_TEST_SUITE_P(Modules, EmptiedLine,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kEmptied)),
                         CaseName<EmptiedLine::ParamType>);

// ---- a material deleted meanwhile ------------------------------------------------------------------------------

class DeletedMaterial : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// Another clerk deletes the cement a line holds: 保存单据 refuses with the library's message and saves nothing, and
// the docked browser reads the library again, so a number typed afterwards no longer offers the cement.
TEST_P(DeletedMaterial, TheSaveRefusesAndTheBrowserNoLongerOffersIt)
{
    TestProgram &p = app();
    const TDocModule module = std::get<1>(GetParam());
    const WalkModule &m = Walk(module);
    TDocModuleForm *form = OpenForm(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    m.header(p, form);
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = LineOf(lines, Seed::Cement);
    ASSERT_GE(row, 0);
    // typed on the line's column directly: an outgoing line is not spread over batches the cement does not have
    lines->item(row)->setValue(TestProgram::Column(lines, QString::fromUtf8(m.quantityColumn)), 1);
    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    const QString cement = p.MaterialId(Seed::Cement);
    ASSERT_NE(browser->FindResource(cement), nullptr);

    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("DELETE FROM TBRESOURCE WHERE ID=?"), {cement}));
    p.Messages().Clear();
    p.Click(form, QStringLiteral("保存单据"));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("选中的材料，材料库不存在，请删除重新选择！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_NE(form->EditStatus(), shell::esNone);
    const document::TDocModuleRow &r = document::DocModuleRow(module);
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT COUNT(*) FROM ") + r.LineTable() + QStringLiteral(" WHERE RESID=?"), {cement})
            .toInt(),
        0);

    EXPECT_EQ(browser->FindResource(cement), nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("增加行")));
    ASSERT_TRUE(p.TypeCell(lines, lines->count() - 1, QStringLiteral("材料编号"), QStringLiteral("SN"), Qt::Key_Tab));
    EXPECT_EQ(testenv::RowWithText(browser->tlResInfo, QStringLiteral("编号"), Seed::Cement), -1);
}

INSTANTIATE_TEST_SUITE_P(Modules, DeletedMaterial,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kLineModules)),
                         CaseName<DeletedMaterial::ParamType>);

// ---- prices hidden ---------------------------------------------------------------------------------------------

bool PanePriceShown(materials::TResInfoForm *browser, materials::TResPaneKind kind)
{
    materials::TResHistoryPane *pane = browser ? browser->Pane(kind) : nullptr;
    for (platform::TdxTreeListView *view :
         pane ? pane->Widget()->findChildren<platform::TdxTreeListView *>() : QList<platform::TdxTreeListView *>{}) {
        const int price = TestProgram::Column(view->grid(), QStringLiteral("单价"));
        if (price >= 0)
            return view->grid()->column(price)->isVisible();
    }
    ADD_FAILURE() << "the pane shows no 单价";
    return false;
}

// A clerk whose rights hide the loss lines' 单价 sees no price in the browser docked in the loss form either; in the
// stock-in form, whose prices the clerk may see, the browser shows them again.
TEST_P(LineEntryCore, PricesHiddenInTheLinesAreHiddenInTheBrowser)
{
    TestProgram &p = app();
    p.SetRights(p.EveryRight() + QStringLiteral("328;"));
    TDocModuleForm *loss = OpenForm(p, Walk(TDocModule::Loss));
    ASSERT_NE(loss, nullptr);
    EXPECT_FALSE(loss->LineGrid()->column(TestProgram::Column(loss->LineGrid(), QStringLiteral("单价")))->isVisible());
    EXPECT_FALSE(PanePriceShown(p.Browser(loss), materials::TResPaneKind::BatchStock));
    TDocModuleForm *stockIn = OpenForm(p, Walk(TDocModule::StockIn));
    ASSERT_NE(stockIn, nullptr);
    EXPECT_TRUE(PanePriceShown(p.Browser(stockIn), materials::TResPaneKind::BatchStock));
}

struct PriceRightCase {
    TDocModule module;
    const char *hidePrice; // the module's right that hides the lines' 单价
    TDocModule seeing;     // a module whose prices the same clerk sees
    std::string Suffix() const { return {}; }
};

class BrowserPrices : public testenv::ProgramTest<std::tuple<testenv::Backend, PriceRightCase>> {};

bool ListPriceShown(materials::TResInfoForm *browser)
{
    const int price = TestProgram::Column(browser->tlResInfo, QStringLiteral("参考价"));
    return price >= 0 && browser->tlResInfo->column(price)->isVisible();
}

// A clerk who holds the module's hide-price right sees no 参考价 in the docked browser's list and no 单价 in its
// batch pane; docked in a form whose prices the clerk sees, the browser shows both again.
TEST_P(BrowserPrices, TheListsReferencePriceFollowsTheHidePriceRight)
{
    TestProgram &p = app();
    const PriceRightCase &c = std::get<1>(GetParam());
    p.SetRights(p.EveryRight() + QString::fromLatin1(c.hidePrice) + QLatin1Char(';'));
    TDocModuleForm *form = OpenForm(p, Walk(c.module));
    ASSERT_NE(form, nullptr);
    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(ListPriceShown(browser));
    EXPECT_FALSE(PanePriceShown(browser, materials::TResPaneKind::BatchStock));
    // still hidden once the document is edited
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    EXPECT_FALSE(ListPriceShown(browser));
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));

    TDocModuleForm *seeing = OpenForm(p, Walk(c.seeing));
    ASSERT_NE(seeing, nullptr);
    EXPECT_TRUE(ListPriceShown(p.Browser(seeing)));
    EXPECT_TRUE(PanePriceShown(p.Browser(seeing), materials::TResPaneKind::BatchStock));
}

const PriceRightCase kPriceRights[] = {
    {TDocModule::StockIn, "259", TDocModule::Loss},
    {TDocModule::PartyAStockIn, "338-1", TDocModule::StockIn},
    {TDocModule::ReturnToSupplier, "269", TDocModule::StockIn},
    {TDocModule::PartyAReturn, "348", TDocModule::StockIn},
    {TDocModule::Issue, "278", TDocModule::StockIn},
    {TDocModule::PartyAIssue, "358", TDocModule::StockIn},
    {TDocModule::ReturnToStore, "288", TDocModule::StockIn},
    {TDocModule::PartyAReturnToStore, "368", TDocModule::StockIn},
    {TDocModule::TransferOut, "298", TDocModule::StockIn},
    {TDocModule::TransferIn, "308", TDocModule::StockIn},
    {TDocModule::Loss, "328", TDocModule::StockIn},
    {TDocModule::DirectInOut, "319", TDocModule::StockIn},
};

INSTANTIATE_TEST_SUITE_P(Modules, BrowserPrices,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kPriceRights)),
                         CaseName<BrowserPrices::ParamType>);

// ---- the amount cell, sorting ---------------------------------------------------------------------------------

struct AmountCase {
    TDocModule module;
    bool typed; // 金额 takes a typed amount (with 单价 shown)
    std::string Suffix() const { return {}; }
};

class AmountCell : public testenv::ProgramTest<std::tuple<testenv::Backend, AmountCase>> {};

// An amount of 30 typed on a line of 4 gives the price 7.5 where the module takes typed amounts; elsewhere the
// amount cell opens no editor. Sorting the lines by 材料编号 numbers them 1, 2 in their new order.
TEST_P(AmountCell, ATypedAmountGivesThePriceAndSortingRenumbers)
{
    TestProgram &p = app();
    const AmountCase &c = std::get<1>(GetParam());
    const WalkModule &m = Walk(c.module);
    TDocModuleForm *form = OpenForm(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = LineOf(lines, Seed::Rebar);
    ASSERT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(m.quantityColumn), QStringLiteral("4"), Qt::Key_Tab));
    EXPECT_EQ(p.TypeCell(lines, row, QStringLiteral("金额"), QStringLiteral("30"), Qt::Key_Tab), c.typed);
    if (c.typed) {
        EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, row, QStringLiteral("单价")).toDouble(), 7.5);
        EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, row, QStringLiteral("金额")).toDouble(), 30);
    }

    // a second material before the first, then sorted by its number
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    const int number = TestProgram::Column(lines, QStringLiteral("材料编号"));
    lines->sortByColumn(number, platform::TdxSortState::csDown);
    EXPECT_EQ(LineOf(lines, Seed::Cement), 0);
    EXPECT_EQ(Column(lines, QStringLiteral("序号")).mid(0, 2), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

const AmountCase kAmounts[] = {
    {TDocModule::StockIn, true},           {TDocModule::PartyAStockIn, true},  {TDocModule::DirectInOut, true},
    {TDocModule::ReturnToSupplier, false}, {TDocModule::PartyAReturn, false},  {TDocModule::Issue, false},
    {TDocModule::PartyAIssue, false},      {TDocModule::ReturnToStore, false}, {TDocModule::PartyAReturnToStore, false},
    {TDocModule::TransferOut, false},      {TDocModule::TransferIn, false},    {TDocModule::Loss, false},
};

INSTANTIATE_TEST_SUITE_P(Modules, AmountCell, ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kAmounts)),
                         CaseName<AmountCell::ParamType>);

// ---- short lines ----------------------------------------------------------------------------------------------

class ShortLines : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// More rebar than the project's batches hold: the save splits the line over them when the clerk says so, refuses
// with "标记为红色的材料库存不够", and the line left short is drawn red, also while it is the current line; the
// lines the batches cover are not.
TEST_P(ShortLines, TheLineLeftShortIsDrawnRed)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    TDocModuleForm *form = StartDocument(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_TRUE(p.TypeCell(lines, LineOf(lines, Seed::Rebar), QString::fromUtf8(m.quantityColumn),
                           QStringLiteral("1000"), Qt::Key_Tab));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是 自动分解批次"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("标记为红色的材料库存不够")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_NE(form->EditStatus(), shell::esNone);
    const int state = form->DocManager()->LineColumns().State;
    QList<int> shortLines;
    for (int i = 0; i < lines->count(); ++i)
        if (lines->item(i)->text(state).trimmed() == QLatin1String("1"))
            shortLines << i;
    ASSERT_EQ(shortLines.size(), 1) << lines->count() << " lines";
    platform::TdxTreeListView *view = p.ViewOf(lines);
    const int number = TestProgram::Column(lines, QStringLiteral("材料编号"));
    for (int row = 0; row < lines->count(); ++row) {
        ASSERT_TRUE(testenv::ClickRow(p, lines, row));
        EXPECT_EQ(testenv::IsRed(testenv::CellFill(*view, lines->item(row), number)), shortLines.contains(row)) << row;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ShortLines,
                         ::testing::Combine(testenv::AllBackends(),
                                            ::testing::Values(TDocModule::TransferOut, TDocModule::Loss)),
                         CaseName<ShortLines::ParamType>);

// Rebar received in two batches of 4 and 3; a line takes the newer batch from the batch pane and 6 is typed. The
// issue and the transfer out spread the line over both batches as it is typed; the loss leaves it to the save,
// which asks "是 自动分解批次", and 是 spreads it. Either way one 保存单据 saves the document: the lines stored cover
// 6, one per batch, and the ledger agrees with the batches.
class BatchSplitSave : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

TEST_P(BatchSplitSave, YesSpreadsTheLineAndTheSameClickSaves)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    const WalkModule &in = Walk(TDocModule::StockIn);
    for (const QString &qty : {QStringLiteral("4"), QStringLiteral("3")}) {
        ASSERT_FALSE(EnterDocument(p, in, Seed::Rebar, qty).isEmpty());
        ASSERT_TRUE(Approve(p, p.TabForm(QString::fromUtf8(in.tab))));
    }
    TDocModuleForm *form = OpenForm(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    m.header(p, form);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    ASSERT_TRUE(p.PickInPane(form, materials::TResPaneKind::BatchStock));
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = LineOf(lines, Seed::Rebar);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(m.quantityColumn), QStringLiteral("6"), Qt::Key_Tab));
    p.Messages().Clear();
    p.Messages().AnswerWhenText(QStringLiteral("是 自动分解批次"), platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_EQ(p.Messages().HasText(QStringLiteral("是 自动分解批次")), m.module == TDocModule::Loss)
        << p.MessageTexts().join('|').toStdString();
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    const document::TDocModuleRow &docRow = document::DocModuleRow(m.module);
    const QList<QVariantList> stored =
        p.Rows(QStringLiteral("SELECT QUANTITY FROM ") + docRow.LineTable() + QStringLiteral(" WHERE ") +
                   docRow.DocNoColumn() + QStringLiteral("=? ORDER BY QUANTITY DESC"),
               {form->DocNo()});
    ASSERT_EQ(stored.size(), 2) << "one line per batch";
    EXPECT_DOUBLE_EQ(stored[0][0].toDouble() + stored[1][0].toDouble(), 6.0);
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Modules, BatchSplitSave,
                         ::testing::Combine(testenv::AllBackends(),
                                            ::testing::Values(TDocModule::Issue, TDocModule::TransferOut,
                                                              TDocModule::Loss)),
                         CaseName<BatchSplitSave::ParamType>);

// ---- the direct in-out's own line rules ----------------------------------------------------------------------

// 品牌 typed on one line is written into every line when the user says so; 数量 shows its total below the lines.
TEST_P(LineEntryCore, TheDirectInOutLinesFillTheBrandAndTotalTheQuantity)
{
    TestProgram &p = app();
    TDocModuleForm *form = NewDocumentWithRebar(p, TDocModule::DirectInOut);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 2);
    ASSERT_TRUE(p.TypeCell(lines, 0, QStringLiteral("数量"), QStringLiteral("2"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(lines, 1, QStringLiteral("数量"), QStringLiteral("3.5"), Qt::Key_Tab));
    EXPECT_DOUBLE_EQ(lines->footerText(TestProgram::Column(lines, QStringLiteral("数量"))).toDouble(), 5.5);

    p.Messages().AnswerWhenText(QStringLiteral("是否将品牌填写到全部？"), platform::mrYes);
    ASSERT_TRUE(p.TypeCell(lines, 1, QStringLiteral("品牌"), QStringLiteral("Baosteel"), Qt::Key_Tab));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是否将品牌填写到全部？")));
    EXPECT_EQ(Column(lines, QStringLiteral("品牌")),
              (QStringList{QStringLiteral("Baosteel"), QStringLiteral("Baosteel")}));
}

// ---- the batch pane -------------------------------------------------------------------------------------------

class BatchPane : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {
protected:
    // The stock the module needs, then a new document with its header (nullptr, and a failure, when it cannot be
    // started); batch: the rebar's first batch that holds stock.
    TDocModuleForm *NewDocumentOverStock(const WalkModule &m, QString &batch)
    {
        TestProgram &p = app();
        TDocModuleForm *form = StartDocument(p, m);
        batch =
            p.Value(QStringLiteral("SELECT MIN(BATCHNO) FROM tbBatchStock WHERE PRONO=? AND RESID=? AND QUANTITY>0"),
                    {Seed::ProNo, p.MaterialId(Seed::Rebar)})
                .toString();
        if (batch.isEmpty())
            ADD_FAILURE() << "no rebar batch";
        return batch.isEmpty() ? nullptr : form;
    }
};

// A line that leaves a batch takes the batch and depot of the batch-pane row double-clicked, and the saved line keeps
// them (a loss line used to drop its batch).
TEST_P(BatchPane, ALineTakesThePickedBatchAndKeepsIt)
{
    TestProgram &p = app();
    const TDocModule module = std::get<1>(GetParam());
    const WalkModule &m = Walk(module);
    QString batch;
    TDocModuleForm *form = NewDocumentOverStock(m, batch);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = LineOf(lines, Seed::Rebar);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(p.PickInPane(form, materials::TResPaneKind::BatchStock, batch));
    const document::TDocLineColumns &c = form->DocManager()->LineColumns();
    EXPECT_EQ(lines->item(row)->text(c.BatchNo), batch);
    EXPECT_EQ(lines->item(row)->text(c.LibNo), Seed::Depot);
    ASSERT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(m.quantityColumn), QStringLiteral("1"), Qt::Key_Tab));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    const document::TDocModuleRow &r = document::DocModuleRow(module);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT BATCHNO FROM ") + r.LineTable() + QStringLiteral(" WHERE ") +
                          r.DocNoColumn() + QStringLiteral("=?"),
                      {form->DocNo()})
                  .toString(),
              batch);
    EXPECT_TRUE(p.LedgerConsistent());
}

// A batch of the rebar chosen while the focused line holds the cement is refused with "材料对应错误！" and leaves the
// cement line as it was.
TEST_P(BatchPane, ABatchOfAnotherMaterialIsRefused)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    QString batch;
    TDocModuleForm *form = NewDocumentOverStock(m, batch);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = LineOf(lines, Seed::Cement);
    ASSERT_GE(row, 0);
    ASSERT_EQ(lines->focusedNode(), lines->item(row));
    const document::TDocLineColumns &c = form->DocManager()->LineColumns();
    const QString depot = lines->item(row)->text(c.LibNo);
    // the browser shows the rebar's batches: its row focused in the browser's list
    ASSERT_TRUE(TestProgram::ClickRow(p.Browser(form)->tlResInfoView, Seed::Rebar));
    p.Messages().Clear();
    ASSERT_TRUE(p.PickInPane(form, materials::TResPaneKind::BatchStock, batch));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("材料对应错误！")});
    EXPECT_EQ(lines->item(row)->text(c.BatchNo), QString());
    EXPECT_EQ(lines->item(row)->text(c.LibNo), depot);
}

// the modules whose lines leave a batch
const TDocModule kBatchModules[] = {TDocModule::ReturnToSupplier, TDocModule::PartyAReturn, TDocModule::Issue,
                                    TDocModule::PartyAIssue,      TDocModule::TransferOut,  TDocModule::Loss};

INSTANTIATE_TEST_SUITE_P(Modules, BatchPane,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kBatchModules)),
                         CaseName<BatchPane::ParamType>);

// ---- the figures after a save -----------------------------------------------------------------------------------

class FiguresFollow : public testenv::ProgramTest<std::tuple<testenv::Backend, TDocModule>> {};

// The footer's total as the clerk reads it: its text, which the column must show whole (a total cut to its tail
// reads "0.0000"); NaN when the column is too narrow for it.
double Footer(TestProgram &p, platform::TdxTreeList *lines, int column)
{
    TestProgram::ProcessEvents();
    QString text = lines->footerText(column);
    const QFontMetrics footer(p.ViewOf(lines)->footer()->font());
    if (lines->column(column)->width() < footer.horizontalAdvance(text) + 8) {
        ADD_FAILURE() << "the footer " << text.toStdString() << " is cut to a column of "
                      << lines->column(column)->width();
        return std::nan("");
    }
    return text.remove(QLatin1Char(',')).toDouble();
}

double ColumnSum(platform::TdxTreeList *lines, int column)
{
    double sum = 0;
    for (int i = 0; i < lines->count(); ++i)
        sum += lines->item(i)->text(column).remove(QLatin1Char(',')).toDouble();
    return sum;
}

// The batch pane's total (its 数量 footer) and rows.
double PaneTotal(materials::TResInfoForm *browser)
{
    platform::TdxTreeList *grid = PaneGrid(browser, materials::TResPaneKind::BatchStock);
    if (!grid)
        return -1;
    const int quantity = TestProgram::Column(grid, QStringLiteral("数量"));
    return ColumnSum(grid, quantity);
}

// A quantity typed through the cell's editor and committed with Enter: the 金额 footer (and the 数量 footer where
// the module shows one) totals the lines at once and, after 保存单据, the saved lines, shown whole. Where the lines
// leave a batch, the batch pane beside them shows the rebar's batches as the save left them (the quantity taken
// off), and after another project is opened and the tab shown again, that project's batches (it holds none), not
// the first project's.
TEST_P(FiguresFollow, FootersAndTheBatchPaneFollowTheSaveAndTheProject)
{
    TestProgram &p = app();
    const WalkModule &m = Walk(std::get<1>(GetParam()));
    TDocModuleForm *form = StartDocument(p, m);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    if (m.batchPane >= 0) {
        ASSERT_TRUE(p.PickInPane(form, materials::TResPaneKind(m.batchPane)));
    }
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = LineOf(lines, Seed::Rebar);
    ASSERT_GE(row, 0);
    const document::TDocLineColumns &c = form->DocManager()->LineColumns();
    ASSERT_TRUE(p.TypeCell(lines, row, QString::fromUtf8(m.quantityColumn), QStringLiteral("4")));
    if (lines->item(row)->number(c.Amount) == 0) { // a line the pick gave no price: the clerk types one
        ASSERT_TRUE(p.TypeCell(lines, row, lines->column(c.Price)->caption(), QStringLiteral("41750.25")));
    }
    const double amount = lines->item(row)->text(c.Amount).remove(QLatin1Char(',')).toDouble();
    ASSERT_GT(amount, 0);
    EXPECT_DOUBLE_EQ(Footer(p, lines, c.Amount), amount) << "typed";
    if (lines->isFooterCellShown(c.Qty)) {
        EXPECT_DOUBLE_EQ(Footer(p, lines, c.Qty), 4);
    }

    materials::TResInfoForm *browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    const bool batches = m.pane == int(materials::TResPaneKind::BatchStock);
    const double before = BatchStock(p, Seed::ProNo, Seed::Rebar);
    if (batches) {
        ASSERT_DOUBLE_EQ(PaneTotal(browser), before);
    }
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(Footer(p, lines, c.Amount), ColumnSum(lines, c.Amount)) << "saved";
    EXPECT_DOUBLE_EQ(Footer(p, lines, c.Amount), amount) << "saved";
    if (lines->isFooterCellShown(c.Qty)) {
        EXPECT_DOUBLE_EQ(Footer(p, lines, c.Qty), 4);
    }
    if (!batches)
        return;
    ASSERT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), before - 4);
    EXPECT_DOUBLE_EQ(PaneTotal(browser), before - 4) << "the pane shows the stock the save left";

    p.Messages().AnswerWhenText(QStringLiteral("关闭当前工程打开此工程吗？"), platform::mrYes);
    ASSERT_TRUE(p.OpenProject(Seed::OtherProName));
    form = OpenForm(p, m);
    ASSERT_NE(form, nullptr);
    browser = p.Browser(form);
    ASSERT_NE(browser, nullptr);
    TestProgram::ProcessEvents();
    EXPECT_EQ(PaneRows(browser, materials::TResPaneKind::BatchStock), 0) << "the other project holds no rebar";
}

// modules whose lines leave a batch, shown in the batch pane, and a budget plan (its amounts in 4 places)
const TDocModule kFiguresModules[] = {TDocModule::Issue, TDocModule::TransferOut, TDocModule::Loss,
                                      TDocModule::BudgetPlan};

INSTANTIATE_TEST_SUITE_P(Modules, FiguresFollow,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kFiguresModules)),
                         CaseName<FiguresFollow::ParamType>);

} // namespace
