// Behaviours the modules build that a user reaches only through the program's wiring: the ledger's history panes
// in the docked browser (a picked material takes the pane's batch, depot and price; a quantity typed on a line that
// leaves a batch spreads over the batches they list; the maintenance command "同步批次时间"), a transfer-in entered in
// its own form, the transfer-out module under its own name (the shortcut keys of its page, the decimal places of the
// settings dialog's transfer type), the shortcut keys of the return to supplier, which are the stock-in module's,
// and the print keys of the purchase documents' pages.
#include "StockWalk.h"
#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/ResInfoForm.h"
#include "document/DocModuleForm.h"
#include "ledger/PriceInfoForms.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DecimalPlaces.h"
#include "shell/ShortCuts.h"
#include "stock/transfer/AllocationMatForm.h"

#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <vector>

using namespace senvara;
using namespace programtest;

namespace {

class Wiring : public testenv::ProgramFixture {
protected:
    void SetUp() override
    {
        testenv::ProgramFixture::SetUp();
        if (!HasFatalFailure() && !IsSkipped())
            app().SetRights(ClerkRights(app()));
    }
    document::TDocModuleForm *Form(const char *tab)
    {
        return qobject_cast<document::TDocModuleForm *>(app().TabForm(QString::fromUtf8(tab)));
    }
};

// A quantity typed on a line that leaves a batch spreads over the batches of the batch pane, in every module
// whose lines do; more than the batches hold is refused with the module's message and the line stays as typed.
struct SplitCase {
    TDocModule module;   // the document the quantity is typed into
    TDocModule received; // the stock-in that made the two batches
    const char *shortage;
    const char *batchColumn;
};

const SplitCase kSplitCases[] = {
    {TDocModule::Issue, TDocModule::StockIn, "此批次材料库存数量不足！", "批次编号"},
    {TDocModule::PartyAIssue, TDocModule::PartyAStockIn, "此批次材料库存数量不足！", "批次编号"},
    {TDocModule::ReturnToSupplier, TDocModule::StockIn, "此批次材料库存数量不足！", "批次编号"},
    {TDocModule::PartyAReturn, TDocModule::PartyAStockIn, "此批次材料库存数量不足！", "批次编号"},
    {TDocModule::TransferOut, TDocModule::StockIn, "材料库存总数量不足！", "批次号"},
};

class QuantitySplit : public testenv::ProgramTest<std::tuple<testenv::Backend, SplitCase>> {};

TEST_P(QuantitySplit, ATypedQuantitySpreadsOverTheBatchesOfTheBatchPane)
{
    TestProgram &p = app();
    p.SetRights(ClerkRights(p));
    const SplitCase &c = std::get<1>(GetParam());
    const WalkModule &m = Walk(c.module);
    // two receipts: two batches of 6 t and 7 t
    const WalkModule &in = Walk(c.received);
    for (const char *qty : {"6", "7"}) {
        ASSERT_FALSE(EnterDocument(p, in, Seed::Rebar, QString::fromLatin1(qty)).isEmpty());
        ASSERT_TRUE(Approve(p, p.TabForm(QString::fromUtf8(in.tab))));
    }
    const QString tab = QString::fromUtf8(m.tab);
    ASSERT_TRUE(p.OpenTabWidget(tab));
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(tab));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    m.header(p, form);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    ASSERT_NE(p.Browser(form)->Pane(materials::TResPaneKind::BatchStock), nullptr);
    const QString quantity = QString::fromUtf8(m.quantityColumn);
    platform::TdxTreeList *lines = form->LineGrid();

    // more than both batches hold: the module's message, one line as typed
    int said = p.Messages().Messages().size();
    // the quantity left with Tab: Enter on an issue's quantity goes on to a new line, which is not what this is about
    ASSERT_TRUE(p.TypeCell(lines, 0, quantity, QStringLiteral("20"), Qt::Key_Tab));
    EXPECT_TRUE(p.MessageTexts().mid(said).contains(QString::fromUtf8(c.shortage)))
        << p.MessageTexts().mid(said).join('|').toStdString();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, 0, quantity).toDouble(), 20);

    // 10 t: one batch whole, the rest from the other one, each line with its own batch
    said = p.Messages().Messages().size();
    ASSERT_TRUE(p.TypeCell(lines, 0, quantity, QStringLiteral("10"), Qt::Key_Tab));
    EXPECT_FALSE(p.MessageTexts().mid(said).contains(QString::fromUtf8(c.shortage)));
    ASSERT_EQ(lines->count(), 2);
    const double first = TestProgram::Cell(lines, 0, quantity).toDouble();
    const double second = TestProgram::Cell(lines, 1, quantity).toDouble();
    EXPECT_DOUBLE_EQ(first + second, 10);
    EXPECT_TRUE((first == 6 && second == 4) || (first == 7 && second == 3)) << first << '+' << second;
    const QString batch = QString::fromUtf8(c.batchColumn);
    EXPECT_FALSE(TestProgram::Cell(lines, 0, batch).isEmpty());
    EXPECT_NE(TestProgram::Cell(lines, 0, batch), TestProgram::Cell(lines, 1, batch));
    EXPECT_EQ(TestProgram::Cell(lines, 1, QStringLiteral("材料编号")), Seed::Rebar);
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_TRUE(p.MessageTexts().mid(said).contains(QStringLiteral("保存成功！")))
        << p.MessageTexts().mid(said).join('|').toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 3);
    EXPECT_TRUE(p.LedgerConsistent());
}

std::string SplitCaseName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, SplitCase>> &info)
{
    QString key = QString::fromLatin1(document::DocModuleRow(std::get<1>(info.param).module).key);
    key.remove(QLatin1Char('-'));
    return key.toStdString() + (std::get<0>(info.param) == testenv::Backend::SQLite ? "_SQLite" : "_PostgreSQL");
}

INSTANTIATE_TEST_SUITE_P(Modules, QuantitySplit,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kSplitCases)), SplitCaseName);

// A material double-clicked in the docked browser takes its reference from the module's history pane: an issue
// the oldest batch of the project (its batch, depot and price).
struct ReferenceCase {
    const char *name;
    TDocModule module; // the document the material is picked into
    struct Before {
        TDocModule module;
        const char *quantity;
        const char *price; // typed on the line ("": the one the pick gives)
    };
    std::vector<Before> before; // entered and approved first, in order
    int source;                 // the entry whose line the picked line must copy
};

const ReferenceCase kReferenceCases[] = {
    {"IssueTakesTheOldestBatch",
     TDocModule::Issue,
     {{TDocModule::StockIn, "6", "3800"}, {TDocModule::StockIn, "7", "4100"}},
     0},
};

class PickedReference : public testenv::ProgramTest<std::tuple<testenv::Backend, ReferenceCase>> {};

TEST_P(PickedReference, ThePickedLineCopiesThePanesReference)
{
    TestProgram &p = app();
    const ReferenceCase &c = std::get<1>(GetParam());
    // the clerk sees the price column of the stock-in lines ("259" hides it)
    QStringList codes = ClerkRights(p).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("259"));
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    QStringList numbers;
    for (const ReferenceCase::Before &b : c.before) {
        const WalkModule &m = Walk(b.module);
        numbers << EnterDocument(p, m, Seed::Rebar, QString::fromLatin1(b.quantity), QString::fromLatin1(b.price));
        ASSERT_FALSE(numbers.last().isEmpty());
        ASSERT_TRUE(Approve(p, p.TabForm(QString::fromUtf8(m.tab))));
    }
    // the line of the source document as stored
    const document::TDocModuleRow &source = document::DocModuleRow(c.before[c.source].module);
    const auto stored = p.Rows(QStringLiteral("SELECT BATCHNO,PRICE,LIBNO FROM ") + source.LineTable() +
                                   QStringLiteral(" WHERE ") + source.DocNoColumn() + QStringLiteral("=?"),
                               {numbers[c.source]});
    ASSERT_EQ(stored.size(), 1);
    ASSERT_FALSE(stored[0][0].toString().isEmpty());

    const WalkModule &m = Walk(c.module);
    ASSERT_TRUE(p.OpenTabWidget(QString::fromUtf8(m.tab)));
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(m.tab)));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    m.header(p, form);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 1);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("批次编号")), stored[0][0].toString());
    EXPECT_DOUBLE_EQ(TestProgram::Cell(lines, 0, QStringLiteral("单价")).toDouble(), stored[0][1].toDouble());
    EXPECT_DOUBLE_EQ(stored[0][1].toDouble(), 3800); // not the catalogue's 4000
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("仓库号")), stored[0][2].toString());
    EXPECT_EQ(stored[0][2].toString(), Seed::Depot);
}

INSTANTIATE_TEST_SUITE_P(Modules, PickedReference,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kReferenceCases)),
                         [](const ::testing::TestParamInfo<std::tuple<testenv::Backend, ReferenceCase>> &info) {
                             return std::string(std::get<1>(info.param).name) +
                                    (std::get<0>(info.param) == testenv::Backend::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

// "同步批次时间" in the batch pane: a maintenance command, there only with the marker and for a holder of "CS-01";
// it gives every batch of a stock-in line that stock-in's date.
class BatchDateSync : public testenv::ProgramFixture {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.maintenanceMarker = true;
        return options;
    }
    // The sync button of the batch pane beside an issue being entered, the rebar focused.
    QPushButton *SyncButton()
    {
        TestProgram &p = app();
        p.OpenTabWidget(QStringLiteral("领料出库"));
        auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QStringLiteral("领料出库")));
        if (!form)
            return nullptr;
        if (form->EditStatus() != shell::esNone)
            p.Click(form, QStringLiteral("取消单据"));
        p.Click(form, QStringLiteral("新增单据"));
        Walk(TDocModule::Issue).header(p, form);
        p.Pick(form, Seed::Rebar);
        auto *pane = dynamic_cast<ledger::TBatchStockPriceInfoForm *>(
            p.Browser(form)->Pane(materials::TResPaneKind::BatchStock));
        return pane ? pane->btnSyncDate : nullptr;
    }
};

TEST_P(BatchDateSync, GivesTheBatchesTheirStockInsDate)
{
    TestProgram &p = app();
    const QString every = ClerkRights(p);
    p.SetRights(every);
    const QString number = EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QStringLiteral("5"));
    ASSERT_FALSE(number.isEmpty());
    ASSERT_TRUE(Approve(p, p.TabForm(QStringLiteral("材料入库"))));
    // the batch's date went astray (a repair the command exists for)
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbBatchStock SET LASTDATE=? WHERE PRONO=?"),
                               {QDateTime(QDate(2001, 2, 3), QTime(4, 5)), Seed::ProNo}));

    // without "CS-01" the pane offers no sync
    QStringList codes = every.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(QStringLiteral("CS-01"));
    p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
    QPushButton *sync = SyncButton();
    ASSERT_NE(sync, nullptr);
    EXPECT_FALSE(sync->isVisible());

    p.SetRights(every);
    sync = SyncButton();
    ASSERT_NE(sync, nullptr);
    ASSERT_TRUE(sync->isVisible());
    // asked first: "no" changes nothing
    const QVariant astray = p.Value(QStringLiteral("SELECT LASTDATE FROM tbBatchStock WHERE PRONO=?"), {Seed::ProNo});
    p.Messages().QueueButton(platform::mrNo);
    TestProgram::Press(sync);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT LASTDATE FROM tbBatchStock WHERE PRONO=?"), {Seed::ProNo}), astray);
    p.Messages().QueueButton(platform::mrYes);
    TestProgram::Press(sync);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("完成！")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT LASTDATE FROM tbBatchStock WHERE PRONO=?"), {Seed::ProNo}).toDateTime(),
              p.Value(QStringLiteral("SELECT INLIBDATE FROM tbInLib WHERE INLIBNO=?"), {number}).toDateTime());
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, BatchDateSync, testenv::AllBackends(), testenv::BackendName);

TEST_P(Wiring, ATransferInEnteredInItsOwnFormIsSavedWithTheSendingProject)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("材料调拨入库")));
    auto *form = qobject_cast<transfer::TAllocationMatForm *>(p.TabForm(QStringLiteral("材料调拨入库")));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    // the receiving side is the open project; the sending project is picked
    EXPECT_EQ(form->edtInProject->text(), Seed::ProName);
    EXPECT_FALSE(form->btnInProject->isEnabled());
    ASSERT_TRUE(form->btnOutProject->isEnabled());
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    const QString number = EnterDocument(p, Walk(TDocModule::TransferIn), Seed::Rebar, QStringLiteral("5"));
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT OUTPROJECTNO FROM tbAllocation WHERE ALLOCATIONNO=?"), {number}).toString(),
        Seed::OtherProNo);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 5);
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::OtherProNo, Seed::Rebar), 0);
    EXPECT_TRUE(p.LedgerConsistent());
}

// Keys set on a page of "快捷键设置" reach the forms that use that page: the transfer-out form its own page
// "材料调出", the return to supplier the stock-in page "材料入库"; on the pages of the purchase documents the keys of
// "打印A4：" and "打印三联：" print the shown document on the layout the command of that caption prints (the same on
// every page, the purchase plan's included).
struct ShortcutCase {
    const char *name;
    const char *page;
    const char *tab;
    const char *field;  // the caption of the key's field on the page
    const char *layout; // the template the key prints on; nullptr: the key is 新增单据's
};

class ShortcutKeys : public testenv::ProgramTest<std::tuple<testenv::Backend, ShortcutCase>> {};

TEST_P(ShortcutKeys, KeysOfTheFormsPageRunItsCommand)
{
    TestProgram &p = app();
    const ShortcutCase &c = std::get<1>(GetParam());
    const QString tab = QString::fromUtf8(c.tab);
    QString number;
    if (c.layout) {
        // a document to print, by a clerk who prints what is not approved and saves prices of 0
        QStringList codes = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const char *code : {"217-3", "227-3", "237-6", "247-6"})
            codes.removeAll(QString::fromLatin1(code));
        p.SetRights(codes.join(QLatin1Char(';')) + QLatin1Char(';'));
        for (const WalkModule &m : WalkModules())
            if (QString::fromUtf8(m.tab) == tab)
                number = EnterDocument(p, m, Seed::Rebar, QStringLiteral("3"));
        ASSERT_FALSE(number.isEmpty());
    }
    p.AnswerNext<shell::TShortCutsForm>([&](shell::TShortCutsForm &dlg) {
        int page = -1;
        for (int i = 0; i < dlg.pgcKeys->count(); ++i)
            if (dlg.pgcKeys->tabText(i) == QString::fromUtf8(c.page))
                page = i;
        ASSERT_GE(page, 0);
        TestProgram::Choose(dlg.pgcKeys, page);
        QLineEdit *field = nullptr;
        for (QLabel *label : dlg.pgcKeys->widget(page)->findChildren<QLabel *>())
            if (label->text() == QString::fromUtf8(c.field))
                field = qobject_cast<QLineEdit *>(label->buddy());
        ASSERT_NE(field, nullptr);
        QTest::keyClick(field, Qt::Key_F7);
        EXPECT_EQ(field->text(), QStringLiteral("F7"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("快捷键设置")));
    ASSERT_TRUE(p.OpenTabWidget(tab));
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(tab));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->EditStatus(), shell::esNone);
    // the key pressed with the focus in the form's document list
    const auto press = [&] {
        QTest::keyClick(p.ViewOf(form->DocumentGrid())->treeView(), Qt::Key_F7);
        TestProgram::ProcessEvents();
    };
    if (!c.layout) {
        press();
        EXPECT_EQ(form->EditStatus(), shell::esAdd);
        return;
    }
    ASSERT_TRUE(ShowDocument(p, form, number));
    const testenv::PrintedPages printed = p.PrintBy(press);
    ASSERT_TRUE(printed.printed) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(QFileInfo(printed.templateFile).fileName(), QString::fromUtf8(c.layout));
    EXPECT_TRUE(printed.text.contains(number)) << printed.text.toStdString();
    EXPECT_EQ(form->EditStatus(), shell::esNone);
}

const ShortcutCase kShortcutCases[] = {
    {"TransferOut", "材料调出", "材料调拨出库", "新增单据：", nullptr},
    {"Return", "材料入库", "材料退货", "新增单据：", nullptr},
    {"BudgetA4", "预算计划", "材料预算计划", "打印A4：", "预算表.xml"},
    {"BudgetThreePart", "预算计划", "材料预算计划", "打印三联：", "预算表-三联.xml"},
    {"RequisitionA4", "申请采购单", "申请采购", "打印A4：", "申请采购单.xml"},
    {"RequisitionThreePart", "申请采购单", "申请采购", "打印三联：", "申请采购单-三联.xml"},
    {"PlanA4", "采购计划", "材料采购计划", "打印A4：", "采购计划表.xml"},
    {"PlanThreePart", "采购计划", "材料采购计划", "打印三联：", "采购计划表-三联.xml"},
    {"ContractA4", "采购合同", "材料采购合同", "打印A4：", "采购合同表.xml"},
    {"ContractThreePart", "采购合同", "材料采购合同", "打印三联：", "采购合同表-三联.xml"},
};

INSTANTIATE_TEST_SUITE_P(Pages, ShortcutKeys,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kShortcutCases)),
                         [](const ::testing::TestParamInfo<std::tuple<testenv::Backend, ShortcutCase>> &info) {
                             return std::string(std::get<1>(info.param).name) +
                                    (std::get<0>(info.param) == testenv::Backend::SQLite ? "_SQLite" : "_PostgreSQL");
                         });

TEST_P(Wiring, TheSettingsDialogsTransferTypeGivesTheTransferOutItsDecimalPlaces)
{
    TestProgram &p = app();
    ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("材料调拨出库")));
    platform::TdxTreeList *lines = Form("材料调拨出库")->LineGrid();
    const int qty = TestProgram::Column(lines, QStringLiteral("数量"));
    const int before = lines->column(qty)->decimalPlaces();
    // one place for the quantities of the type "材料调拨单" (computed and shown)
    p.AnswerNext<shell::TDecimalPlacesForm>([](shell::TDecimalPlacesForm &dlg) {
        TestProgram::Press(dlg.rbRecType);
        TestProgram::Choose(dlg.cbbRecType, QStringLiteral("材料调拨单"));
        for (const char *name : {"edtQty", "edtQty1"}) {
            auto *edit = dlg.findChild<QLineEdit *>(QString::fromLatin1(name));
            ASSERT_NE(edit, nullptr);
            TestProgram::TypeInto(edit, QStringLiteral("1"));
        }
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("小数点设置")));
    // the tab shown again reads the places of its kind; one place is kept more than shown
    ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("材料调拨入库")));
    ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("材料调拨出库")));
    EXPECT_EQ(lines->column(qty)->decimalPlaces(), 2);
    EXPECT_NE(before, 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, Wiring, testenv::AllBackends(), testenv::BackendName);

} // namespace
