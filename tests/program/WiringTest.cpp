// Behaviours the modules build that a user reaches only through the program's wiring: the ledger's history panes
// in the docked browser (a picked material takes the pane's batch, depot and price; an issue quantity spreads over
// the batches they list; the maintenance command "同步批次时间"), a transfer-in entered in its own form, the
// transfer-out module under its own name (the shortcut keys of its page, the decimal places of the settings
// dialog's transfer type) and the shortcut keys of the return to supplier, which are the stock-in module's.
#include "StockWalk.h"
#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/ResInfoForm.h"
#include "document/DocModuleForm.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/DecimalPlaces.h"
#include "shell/ShortCuts.h"
#include "stock/ledger/PriceInfoForms.h"
#include "stock/transfer/AllocationMatForm.h"

#include <QComboBox>
#include <QDateTime>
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

TEST_P(Wiring, AnIssueQuantitySpreadsOverTheBatchesOfTheBatchPane)
{
    TestProgram &p = app();
    // two receipts: two batches of 6 t and 7 t
    for (const char *qty : {"6", "7"}) {
        ASSERT_FALSE(EnterDocument(p, Walk(TDocModule::StockIn), Seed::Rebar, QString::fromLatin1(qty)).isEmpty());
        ASSERT_TRUE(Approve(p, p.TabForm(QStringLiteral("材料入库"))));
    }
    ASSERT_TRUE(p.OpenTabWidget(QStringLiteral("领料出库")));
    document::TDocModuleForm *form = Form("领料出库");
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    Walk(TDocModule::Issue).header(p, form);
    ASSERT_TRUE(p.Pick(form, Seed::Rebar));
    ASSERT_NE(p.Browser(form)->Pane(materials::TResPaneKind::BatchStock), nullptr);
    const int said = p.Messages().Messages().size();
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), 0, QStringLiteral("领出数量"), QStringLiteral("10")));
    EXPECT_FALSE(p.MessageTexts().mid(said).contains(QStringLiteral("此批次材料库存数量不足！")));
    // the oldest batch first, the rest from the other one
    platform::TdxTreeList *lines = form->LineGrid();
    ASSERT_EQ(lines->count(), 2);
    EXPECT_EQ(TestProgram::Cell(lines, 0, QStringLiteral("领出数量")).toDouble() +
                  TestProgram::Cell(lines, 1, QStringLiteral("领出数量")).toDouble(),
              10);
    EXPECT_NE(TestProgram::Cell(lines, 0, QStringLiteral("批次编号")),
              TestProgram::Cell(lines, 1, QStringLiteral("批次编号")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
    EXPECT_TRUE(p.MessageTexts().mid(said).contains(QStringLiteral("保存成功！")))
        << p.MessageTexts().mid(said).join('|').toStdString();
    EXPECT_DOUBLE_EQ(BatchStock(p, Seed::ProNo, Seed::Rebar), 3);
    EXPECT_TRUE(p.LedgerConsistent());
}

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
    sync->click();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT LASTDATE FROM tbBatchStock WHERE PRONO=?"), {Seed::ProNo}), astray);
    p.Messages().QueueButton(platform::mrYes);
    sync->click();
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
// "材料调出", the return to supplier the stock-in page "材料入库".
struct ShortcutCase {
    const char *page;
    const char *tab;
};

class ShortcutKeys : public testenv::ProgramTest<std::tuple<testenv::Backend, ShortcutCase>> {};

TEST_P(ShortcutKeys, KeysOfTheFormsPageRunItsCommand)
{
    TestProgram &p = app();
    const ShortcutCase &c = std::get<1>(GetParam());
    p.AnswerNext<shell::TShortCutsForm>([&](shell::TShortCutsForm &dlg) {
        int page = -1;
        for (int i = 0; i < dlg.pgcKeys->count(); ++i)
            if (dlg.pgcKeys->tabText(i) == QString::fromUtf8(c.page))
                page = i;
        ASSERT_GE(page, 0);
        dlg.pgcKeys->setCurrentIndex(page);
        QLineEdit *field = nullptr;
        for (QLabel *label : dlg.pgcKeys->widget(page)->findChildren<QLabel *>())
            if (label->text() == QStringLiteral("新增单据："))
                field = qobject_cast<QLineEdit *>(label->buddy());
        ASSERT_NE(field, nullptr);
        QTest::keyClick(field, Qt::Key_F7);
        EXPECT_EQ(field->text(), QStringLiteral("F7"));
        dlg.btnOK->click();
    });
    ASSERT_TRUE(p.RunMain(QStringLiteral("快捷键设置")));
    ASSERT_TRUE(p.OpenTabWidget(QString::fromUtf8(c.tab)));
    auto *form = qobject_cast<document::TDocModuleForm *>(p.TabForm(QString::fromUtf8(c.tab)));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->EditStatus(), shell::esNone);
    // the key pressed with the focus in the form's document list
    QTest::keyClick(p.ViewOf(form->DocumentGrid())->treeView(), Qt::Key_F7);
    TestProgram::ProcessEvents();
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
}

const ShortcutCase kShortcutCases[] = {{"材料调出", "材料调拨出库"}, {"材料入库", "材料退货"}};

INSTANTIATE_TEST_SUITE_P(Pages, ShortcutKeys,
                         ::testing::Combine(testenv::AllBackends(), ::testing::ValuesIn(kShortcutCases)),
                         [](const ::testing::TestParamInfo<std::tuple<testenv::Backend, ShortcutCase>> &info) {
                             return std::string(std::get<1>(info.param).tab == std::string("材料退货")
                                                    ? "Return"
                                                    : "TransferOut") +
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
        dlg.rbRecType->click();
        dlg.cbbRecType->setCurrentText(QStringLiteral("材料调拨单"));
        for (const char *name : {"edtQty", "edtQty1"}) {
            auto *edit = dlg.findChild<QLineEdit *>(QString::fromLatin1(name));
            ASSERT_NE(edit, nullptr);
            TestProgram::TypeInto(edit, QStringLiteral("1"));
        }
        dlg.btnOK->click();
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
