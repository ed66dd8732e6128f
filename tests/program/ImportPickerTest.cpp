// The import-lines picker as clerks and buyers use it in the running program: each import command of the
// document forms (stock-in, owner-supplied stock-in, return to supplier, issue, owner-supplied issue, return to
// store, direct in-out, requisition, purchase plan, contract) opens the picker on its kind, kept on top without
// waiting; a double-click on a stored document of the open project copies its lines into the document being
// edited, exactly as picks of the docked browser (material, quantity, price, brand, remark; a stock line's
// batch, depot and price where the line leaves that batch). Then what the picker lists and hides, what a cancel
// leaves, and a return to supplier imported from a stock-in saved onto that stock-in's batch.
#include "StockWalk.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "purchase/ImportPlanResFrm.h"
#include "shell/DocumentMan.h"
#include "stock/in/MatStorageFrm.h"
#include "support/ProgramFixtureExtras.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cctype>

using namespace senvara;
using namespace programtest;
using purchase::TImportPage;
using purchase::TImportPlanResForm;

namespace {

TImportPlanResForm *ShownPicker()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *picker = qobject_cast<TImportPlanResForm *>(w); picker && picker->isVisible())
            return picker;
    return nullptr;
}

int RowOf(platform::TdxTreeList *lines, const QString &resNo)
{
    return TestProgram::LineOfMaterial(lines, resNo);
}

int RowsOf(platform::TdxTreeList *lines, const QString &resNo)
{
    int rows = 0;
    for (int i = 0; i < lines->count(); ++i)
        rows += TestProgram::Cell(lines, i, QStringLiteral("材料编号")) == resNo ? 1 : 0;
    return rows;
}

QStringList ListedNumbers(TImportPlanResForm *picker, TImportPage page)
{
    QStringList numbers;
    platform::TdxTreeList *list = picker->ListGrid(page);
    for (int i = 0; i < list->count(); ++i)
        numbers << list->item(i)->text(purchase::idcNo);
    return numbers;
}

// A saved document of the module with one line of rebar (its stock entered first).
QString SavedRebar(TestProgram &p, TDocModule module, const QString &quantity, const QString &price = {})
{
    const WalkModule &m = Walk(module);
    m.before(p);
    return EnterDocument(p, m, Seed::Rebar, quantity, price);
}

// ---- every import command -----------------------------------------------------------------------------------

struct ImportCase {
    TDocModule target;   // the document being entered
    const char *command; // its import command
    TDocModule source;   // the stored document whose lines it copies
    const char *title;   // the picker's caption for the kind
    TImportPage page;
    const char *price; // the target's price column ("" where the grid has none)
    bool priceCopied;  // false: a requisition line, copied at price 0
};

const ImportCase kImports[] = {
    {TDocModule::StockIn, "导入采购计划材料", TDocModule::PurchasePlan, "导入计划材料", TImportPage::Plan, "单价",
     true},
    {TDocModule::StockIn, "导入采购合同材料", TDocModule::PurchaseContract, "导入采购合同材料", TImportPage::Contract,
     "单价", true},
    {TDocModule::StockIn, "导入申请采购单", TDocModule::PurchaseRequisition, "导入申请采购材料",
     TImportPage::Requisition, "单价", false},
    {TDocModule::StockIn, "导入入库单", TDocModule::StockIn, "导入入库材料", TImportPage::InLib, "单价", true},
    {TDocModule::PartyAStockIn, "导入采购计划材料", TDocModule::PurchasePlan, "导入计划材料", TImportPage::Plan, "单价",
     true},
    {TDocModule::ReturnToSupplier, "导入入库单", TDocModule::StockIn, "导入入库材料", TImportPage::InLib, "单价", true},
    {TDocModule::Issue, "导入入库单", TDocModule::StockIn, "导入入库材料", TImportPage::InLib, "单价", true},
    {TDocModule::Issue, "导入出库单", TDocModule::Issue, "导入出库材料", TImportPage::OutLib, "单价", true},
    {TDocModule::PartyAIssue, "导入入库单", TDocModule::PartyAStockIn, "导入入库材料", TImportPage::InLib, "单价",
     true},
    {TDocModule::PartyAIssue, "导入出库单", TDocModule::PartyAIssue, "导入出库材料", TImportPage::OutLib, "单价", true},
    {TDocModule::ReturnToStore, "导入领料单", TDocModule::Issue, "导入出库材料", TImportPage::OutLib, "单价", true},
    {TDocModule::DirectInOut, "导入采购计划", TDocModule::PurchasePlan, "导入计划材料", TImportPage::Plan, "单价",
     true},
    {TDocModule::PurchaseRequisition, "导入预算计划材料", TDocModule::BudgetPlan, "导入计划材料", TImportPage::Plan, "",
     true},
    {TDocModule::PurchasePlan, "导入预算计划材料", TDocModule::BudgetPlan, "导入计划材料", TImportPage::Plan,
     "计划单价", true},
    {TDocModule::PurchasePlan, "导入申请采购单", TDocModule::PurchaseRequisition, "导入申请采购材料",
     TImportPage::Requisition, "计划单价", false},
    {TDocModule::PurchaseContract, "导入预算计划材料", TDocModule::BudgetPlan, "导入计划材料", TImportPage::Plan,
     "单价", true},
    {TDocModule::PurchaseContract, "导入采购计划", TDocModule::PurchasePlan, "导入计划材料", TImportPage::Plan, "单价",
     true},
    {TDocModule::PurchaseContract, "导入申请采购单", TDocModule::PurchaseRequisition, "导入申请采购材料",
     TImportPage::Requisition, "单价", false},
};

std::string CaseLabel(const ImportCase &c)
{
    std::string name =
        std::string(document::DocModuleRow(c.target).key) + "_from_" + document::DocModuleRow(c.source).key;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

std::string ImportCaseName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, ImportCase>> &info)
{
    return testenv::BackendName(::testing::TestParamInfo<testenv::Backend>(std::get<0>(info.param), 0)) + "_" +
           CaseLabel(std::get<1>(info.param));
}

class ImportCommand : public testenv::ProgramTest<std::tuple<testenv::Backend, ImportCase>> {};

// The command opens the picker on its kind without waiting; a double-click on the stored document copies its line
// into the document being edited with the source line's quantity and price (0 from a requisition).
TEST_P(ImportCommand, OpensThePickerOnItsKindAndCopiesTheDocumentsLines)
{
    TestProgram &p = app();
    const ImportCase &c = std::get<1>(GetParam());
    const QString number = SavedRebar(p, c.source, QStringLiteral("1"));
    ASSERT_FALSE(number.isEmpty());
    document::TDocModuleForm *form = StartedDocument(p, Walk(c.target));
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *lines = form->LineGrid();
    const int rebarBefore = RowsOf(lines, Seed::Rebar);

    const int dialogs = int(p.DialogsSeen().size());
    ASSERT_TRUE(p.Click(form, QString::fromUtf8(c.command)));
    TImportPlanResForm *picker = ShownPicker();
    ASSERT_NE(picker, nullptr);
    // kept on top, not modal: the click came back with the window open and no dialog run
    EXPECT_TRUE(picker->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(picker->isModal());
    EXPECT_EQ(p.DialogsSeen().size(), dialogs);
    EXPECT_EQ(picker->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(picker->pgcMain->currentWidget(), picker->Page(c.page));
    ASSERT_TRUE(ListedNumbers(picker, c.page).contains(number))
        << ListedNumbers(picker, c.page).join(' ').toStdString();

    ASSERT_TRUE(TestProgram::ClickRow(picker->ListView(c.page), number));
    platform::TdxTreeList *shown = picker->LinesGrid(c.page);
    ASSERT_EQ(shown->count(), 1);
    const double sourcePrice = c.page == TImportPage::Requisition ? 0.0 : shown->item(0)->number(purchase::ilcPrice);
    ASSERT_TRUE(TestProgram::DoubleClickRow(picker->ListView(c.page), number));

    EXPECT_EQ(RowsOf(lines, Seed::Rebar), rebarBefore + 1);
    const int row = [&] {
        int last = -1;
        for (int i = 0; i < lines->count(); ++i)
            if (TestProgram::Cell(lines, i, QStringLiteral("材料编号")) == Seed::Rebar)
                last = i;
        return last;
    }();
    ASSERT_GE(row, 0);
    EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("材料名称")), QStringLiteral("螺纹钢"));
    EXPECT_DOUBLE_EQ(
        lines->item(row)->number(TestProgram::Column(lines, QString::fromUtf8(Walk(c.target).quantityColumn))), 1.0);
    if (*c.price) {
        const double price = lines->item(row)->number(TestProgram::Column(lines, QString::fromUtf8(c.price)));
        EXPECT_DOUBLE_EQ(price, c.priceCopied ? sourcePrice : 0.0);
    }
    // the picker stays open for more
    EXPECT_TRUE(picker->isVisible());
    picker->close();
    p.Messages().AnswerWhenText(QStringLiteral("是否保存"), platform::mrNo);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Imports, ImportCommand,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kImports)), ImportCaseName);

// ---- the picker itself ----------------------------------------------------------------------------------------

class ImportPicker : public testenv::ProgramFixture {
protected:
    document::TDocModuleForm *NewStockIn() { return StartedDocument(app(), Walk(TDocModule::StockIn)); }
};

// What the stock-in pages list: only the open project's stock-ins of the kind (never a return to supplier, never
// the other ownership), the newest first; a cancelled picker adds nothing; prices hidden by the module's rights
// are hidden in the picker too; the plan page inserts only the lines selected.
TEST_P(ImportPicker, ListsTheKindOfTheProjectAndHidesWhatTheRightsHide)
{
    TestProgram &p = app();
    const QString bought = SavedRebar(p, TDocModule::StockIn, QStringLiteral("4"));
    const QString newer = SavedRebar(p, TDocModule::StockIn, QStringLiteral("2"));
    const QString partyA = SavedRebar(p, TDocModule::PartyAStockIn, QStringLiteral("3"));
    const QString returned = EnterDocument(p, Walk(TDocModule::ReturnToSupplier), Seed::Rebar, QStringLiteral("1"));
    ASSERT_FALSE(bought.isEmpty() || newer.isEmpty() || partyA.isEmpty() || returned.isEmpty());
    // a stock-in of the other project
    ASSERT_TRUE(p.OpenProject(Seed::OtherProName));
    const QString other = SavedRebar(p, TDocModule::StockIn, QStringLiteral("5"));
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(p.OpenProject(Seed::ProName));

    document::TDocModuleForm *form = NewStockIn();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入入库单")));
    TImportPlanResForm *picker = ShownPicker();
    ASSERT_NE(picker, nullptr);
    const QStringList listed = ListedNumbers(picker, TImportPage::InLib);
    EXPECT_TRUE(listed.contains(bought) && listed.contains(newer));
    EXPECT_LT(listed.indexOf(newer), listed.indexOf(bought)); // the newest first
    EXPECT_FALSE(listed.contains(partyA));
    EXPECT_FALSE(listed.contains(returned));
    EXPECT_FALSE(listed.contains(other));
    // the prices shown: the stock-in's 单价 is
    EXPECT_TRUE(picker->LinesGrid(TImportPage::InLib)->column(purchase::ilcPrice)->isVisible());
    // closed without an insert: nothing added
    const int rows = form->LineGrid()->count();
    const int rebar = RowsOf(form->LineGrid(), Seed::Rebar);
    picker->close();
    EXPECT_EQ(form->LineGrid()->count(), rows);
    EXPECT_EQ(RowsOf(form->LineGrid(), Seed::Rebar), rebar);
    p.Messages().AnswerWhenText(QStringLiteral("是否保存"), platform::mrNo);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));

    // the owner-supplied issue lists the owner-supplied stock-ins only
    document::TDocModuleForm *issue = StartedDocument(p, Walk(TDocModule::PartyAIssue));
    ASSERT_NE(issue, nullptr);
    ASSERT_TRUE(p.Click(issue, QStringLiteral("导入入库单")));
    picker = ShownPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(ListedNumbers(picker, TImportPage::InLib).contains(partyA));
    EXPECT_FALSE(ListedNumbers(picker, TImportPage::InLib).contains(bought));
    picker->close();
    ASSERT_TRUE(p.Click(issue, QStringLiteral("取消单据")));

    // 材料明细-隐藏单价: the stock-in's prices hidden, and the picker's with them
    p.SetRights(p.EveryRight() + QStringLiteral("259;2591;"));
    form = NewStockIn();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入入库单")));
    picker = ShownPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(picker->LinesGrid(TImportPage::InLib)->column(purchase::ilcPrice)->isVisible());
    EXPECT_FALSE(picker->LinesGrid(TImportPage::InLib)->column(purchase::ilcAmount)->isVisible());
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));

    // another project opened while the picker is open: nothing of the first one stays offered or goes anywhere
    EXPECT_GT(picker->ListGrid(TImportPage::InLib)->count(), 0);
    ASSERT_TRUE(p.OpenProject(Seed::OtherProName));
    EXPECT_EQ(picker->ListGrid(TImportPage::InLib)->count(), 0);
    EXPECT_EQ(picker->LinesGrid(TImportPage::InLib)->count(), 0);
    EXPECT_FALSE(picker->PickerManager()->HasOnInsert());
    picker->close();
}

// A list the database cannot read (here a column gone from the stock-in table) is said to the clerk in the
// database's words, not shown as a project without stock-ins.
TEST_P(ImportPicker, AListThatCannotBeReadIsSaidNotShownEmpty)
{
    TestProgram &p = app();
    ASSERT_FALSE(SavedRebar(p, TDocModule::StockIn, QStringLiteral("4")).isEmpty());
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("ALTER TABLE tbInLib RENAME COLUMN INLIBNAME TO INLIBNAME_GONE"), {}));
    document::TDocModuleForm *form = NewStockIn();
    ASSERT_NE(form, nullptr);
    const int before = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入入库单")));
    const QStringList said = p.MessageTexts().mid(before);
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const QString &t) {
        return t.startsWith(QStringLiteral("读取单据失败："));
    })) << said.join('|').toStdString();
    if (TImportPlanResForm *picker = ShownPicker())
        picker->close();
}

// The plan page's 插入 copies the selected lines only, each with its own quantity; a double-click on the list
// copies the whole document. Two plans of two lines each.
TEST_P(ImportPicker, ThePlanPageInsertsTheSelectedLines)
{
    TestProgram &p = app();
    const QString plan = SavedRebar(p, TDocModule::PurchasePlan, QStringLiteral("7"));
    ASSERT_FALSE(plan.isEmpty());
    // a second line on the plan: cement
    auto *planForm = qobject_cast<document::TDocModuleForm *>(p.TabForm(QStringLiteral("材料采购计划")));
    ASSERT_NE(planForm, nullptr);
    ASSERT_TRUE(ShowDocument(p, planForm, plan));
    ASSERT_TRUE(p.Click(planForm, QStringLiteral("修改单据")));
    ASSERT_TRUE(p.Pick(planForm, Seed::Cement));
    const int cementRow = RowOf(planForm->LineGrid(), Seed::Cement);
    ASSERT_GE(cementRow, 0);
    ASSERT_TRUE(p.TypeCell(planForm->LineGrid(), cementRow, QStringLiteral("计划数量"), QStringLiteral("9")));
    ASSERT_TRUE(
        p.TypeCell(planForm->LineGrid(), cementRow, QStringLiteral("计划单价"), QStringLiteral("430"), Qt::Key_Tab));
    ASSERT_TRUE(p.Click(planForm, QStringLiteral("保存单据")));

    document::TDocModuleForm *form = StartedDocument(p, Walk(TDocModule::StockIn));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入采购计划材料")));
    TImportPlanResForm *picker = ShownPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(TestProgram::ClickRow(picker->ListView(TImportPage::Plan), plan));
    platform::TdxTreeList *shown = picker->LinesGrid(TImportPage::Plan);
    ASSERT_EQ(shown->count(), 2);
    // the amount under 金额: 7 × the rebar's price + 9 × 430
    const double amount = shown->item(0)->number(purchase::ilcAmount) + shown->item(1)->number(purchase::ilcAmount);
    EXPECT_EQ(shown->footerText(purchase::ilcAmount),
              platform::TdxTreeList::formatFloat(QStringLiteral("0.000"), amount));
    const int cement = RowOf(shown, Seed::Cement);
    ASSERT_GE(cement, 0);
    shown->clearSelection();
    shown->item(cement)->setSelected(true);
    TestProgram::Press(picker->InsertButton(TImportPage::Plan));
    EXPECT_EQ(RowsOf(form->LineGrid(), Seed::Cement), 1);
    EXPECT_EQ(RowsOf(form->LineGrid(), Seed::Rebar), 0);
    const int row = RowOf(form->LineGrid(), Seed::Cement);
    EXPECT_DOUBLE_EQ(form->LineGrid()->item(row)->number(TestProgram::Column(form->LineGrid(), QStringLiteral("数量"))),
                     9.0);
    EXPECT_DOUBLE_EQ(form->LineGrid()->item(row)->number(TestProgram::Column(form->LineGrid(), QStringLiteral("单价"))),
                     430.0);
    picker->close();
    p.Messages().AnswerWhenText(QStringLiteral("是否保存"), platform::mrNo);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
}

// 插入 alike on every page: with no document shown it says "请选择要导入的明细" and adds nothing; with a document
// shown and no line chosen it copies the document's lines (the plan page added nothing, the stock-in page all).
TEST_P(ImportPicker, InsertWithNothingChosenCopiesTheShownDocumentOrSaysSo)
{
    TestProgram &p = app();
    const struct {
        const char *command;
        TImportPage page;
        TDocModule source;
    } pages[] = {
        {"导入采购计划材料", TImportPage::Plan, TDocModule::PurchasePlan},
        {"导入入库单", TImportPage::InLib, TDocModule::StockIn},
    };
    for (const auto &c : pages) {
        SCOPED_TRACE(c.command);
        document::TDocModuleForm *form = NewStockIn();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Click(form, QString::fromUtf8(c.command)));
        TImportPlanResForm *picker = ShownPicker();
        ASSERT_NE(picker, nullptr);
        ASSERT_EQ(picker->LinesGrid(c.page)->count(), 0);
        const int rows = form->LineGrid()->count();
        const int before = int(p.MessageTexts().size());
        TestProgram::Press(picker->InsertButton(c.page));
        EXPECT_TRUE(p.MessageTexts().mid(before).contains(QStringLiteral("请选择要导入的明细")))
            << p.MessageTexts().join('|').toStdString();
        EXPECT_EQ(form->LineGrid()->count(), rows);
        picker->close();
        p.Messages().AnswerWhenText(QStringLiteral("是否保存"), platform::mrNo);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
    for (const auto &c : pages) {
        SCOPED_TRACE(c.command);
        const QString source = SavedRebar(p, c.source, QStringLiteral("6"));
        ASSERT_FALSE(source.isEmpty());
        document::TDocModuleForm *form = NewStockIn();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(p.Click(form, QString::fromUtf8(c.command)));
        TImportPlanResForm *picker = ShownPicker();
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(TestProgram::ClickRow(picker->ListView(c.page), source));
        platform::TdxTreeList *shown = picker->LinesGrid(c.page);
        ASSERT_EQ(shown->count(), 1);
        shown->clearSelection();
        shown->setFocusedNode(nullptr);
        TestProgram::Press(picker->InsertButton(c.page));
        EXPECT_EQ(RowsOf(form->LineGrid(), Seed::Rebar), 1);
        picker->close();
        p.Messages().AnswerWhenText(QStringLiteral("是否保存"), platform::mrNo);
        ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    }
}

// A return to supplier imported from a stock-in takes that line's batch, depot and price; saved with a smaller
// quantity it takes the stock back from that batch and the ledger agrees with the documents.
TEST_P(ImportPicker, AReturnImportedFromAStockInGoesBackOnItsBatch)
{
    TestProgram &p = app();
    const QString stockIn = SavedRebar(p, TDocModule::StockIn, QStringLiteral("5"), QStringLiteral("12.5"));
    ASSERT_FALSE(stockIn.isEmpty());
    const QVariantList line =
        p.Rows(QStringLiteral("SELECT BATCHNO, LIBNO, PRICE FROM tbInLibDetail WHERE INLIBNO=?"), {stockIn}).value(0);
    ASSERT_EQ(line.size(), 3);
    const QString batch = line.at(0).toString().trimmed();
    ASSERT_FALSE(batch.isEmpty());
    const double before = BatchStock(p, Seed::ProNo, Seed::Rebar);

    const WalkModule &ret = Walk(TDocModule::ReturnToSupplier);
    ASSERT_TRUE(p.OpenTabWidget(QString::fromUtf8(ret.tab)));
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(ret.tab)));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    ret.header(p, form);
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入入库单")));
    TImportPlanResForm *picker = ShownPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(TestProgram::DoubleClickRow(picker->ListView(TImportPage::InLib), stockIn));
    picker->close();
    platform::TdxTreeList *lines = form->LineGrid();
    const int row = RowOf(lines, Seed::Rebar);
    ASSERT_GE(row, 0);
    EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("批次编号")), batch);
    EXPECT_EQ(TestProgram::Cell(lines, row, QStringLiteral("仓库号")), line.at(1).toString().trimmed());
    EXPECT_DOUBLE_EQ(lines->item(row)->number(TestProgram::Column(lines, QStringLiteral("单价"))), 12.5);
    EXPECT_DOUBLE_EQ(lines->item(row)->number(TestProgram::Column(lines, QStringLiteral("数量"))), 5.0);
    ASSERT_TRUE(p.TypeCell(lines, row, QStringLiteral("数量"), QStringLiteral("2")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_EQ(form->EditStatus(), shell::esNone) << p.MessageTexts().join('|').toStdString();

    const QList<QVariantList> stored =
        p.Rows(QStringLiteral(
                   "SELECT D.BATCHNO, D.PRICE, D.QUANTITY FROM tbInLibDetail D JOIN tbInLib H ON H.INLIBNO=D.INLIBNO "
                   "WHERE H.KIND=2 AND H.PRONO=?"),
               {Seed::ProNo});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).at(0).toString().trimmed(), batch);
    EXPECT_DOUBLE_EQ(stored.at(0).at(1).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(stored.at(0).at(2).toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), before - 2.0);
    EXPECT_TRUE(p.LedgerConsistent());
}

// The stock-in's 采购计划 number: the picker's modal use on the plan page; a plan without lines is not taken, a
// cancel leaves the field as it was; the picker that stays on top is closed by it and its receiver dropped.
TEST_P(ImportPicker, TheModalPlanPickTakesAPlanWithLines)
{
    TestProgram &p = app();
    const QString plan = SavedRebar(p, TDocModule::PurchasePlan, QStringLiteral("1"));
    ASSERT_FALSE(plan.isEmpty());
    // a plan whose lines are gone (written so: a plan is saved with lines)
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("INSERT INTO tbPurChasePlan (ID, PRONO, PLANNO, PLANNAME, LASTDATE) "
                                              "VALUES (?, ?, ?, ?, ?)"),
                               {QStringLiteral("EMPTY-PLAN-1"), Seed::ProNo, QStringLiteral("YHCG-EMPTY"),
                                QStringLiteral("空计划"), QDateTime::currentDateTime().addDays(1)}));
    auto *stockIn = qobject_cast<stockin::TMatStorageForm *>(StartedDocument(p, Walk(TDocModule::StockIn)));
    ASSERT_NE(stockIn, nullptr);
    // the picker open for imports first
    ASSERT_TRUE(p.Click(stockIn, QStringLiteral("导入采购计划材料")));
    ASSERT_NE(ShownPicker(), nullptr);

    QStringList listed;
    p.AnswerNext<QDialog>([&](QDialog &dlg) {
        auto *picker = dlg.findChild<TImportPlanResForm *>();
        ASSERT_NE(picker, nullptr);
        listed = ListedNumbers(picker, TImportPage::Plan);
        // the plan without lines: a double-click does nothing, the dialog stays
        EXPECT_TRUE(TestProgram::DoubleClickRow(picker->ListView(TImportPage::Plan), QStringLiteral("YHCG-EMPTY")));
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_TRUE(TestProgram::DoubleClickRow(picker->ListView(TImportPage::Plan), plan));
    });
    const int rebar = RowsOf(stockIn->LineGrid(), Seed::Rebar);
    TestProgram::Press(stockIn->btnPlanNo);
    EXPECT_EQ(listed.value(0), QStringLiteral("YHCG-EMPTY")); // the newest first
    EXPECT_TRUE(listed.contains(plan));
    EXPECT_EQ(stockIn->edtPlanNo->text(), plan);
    // the window kept on top was closed by the pick, and the double-clicks added no line
    EXPECT_EQ(ShownPicker(), nullptr);
    EXPECT_EQ(RowsOf(stockIn->LineGrid(), Seed::Rebar), rebar);
    // cancelled: the field keeps its number
    p.AnswerNext<QDialog>(
        [](QDialog &dlg) { TestProgram::Press(dlg.findChild<QPushButton *>(QStringLiteral("btnCancel"))); });
    TestProgram::Press(stockIn->btnPlanNo);
    EXPECT_EQ(stockIn->edtPlanNo->text(), plan);
    ASSERT_TRUE(p.Click(stockIn, QStringLiteral("取消单据")));
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportPicker, testenv::AllBackends(), testenv::BackendName);

} // namespace
