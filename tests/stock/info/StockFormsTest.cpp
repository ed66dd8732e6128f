// The two stock information forms on a seeded site, offscreen: opened in their tabs, the rights applied, the
// lists filled, filtered, the pages switched, the list exported and the stock recalculated (the program goes on
// and the open tabs show the recalculated stock).
#include "StockInfoFixture.h"
#include "platform/grid/TreeList.h"
#include "stock/info/StockMatInfoForm.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace senvara::platform;
using namespace senvara::shell;
using namespace senvara::stockinfo;
using namespace stockinfotest;
using testenv::Backend;

namespace {

class StockFormsTest : public StockInfoFixture {
protected:
    void SetUp() override
    {
        StockInfoFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        window.SetBuilder(&builder);
        SeedSite();
    }
    // The form of the slot, opened in its tab and activated (the tab's activation reloads it).
    TStockMatInfoForm *Open(TFormId slot)
    {
        auto *form = qobject_cast<TStockMatInfoForm *>(ws->Form(slot));
        EXPECT_NE(form, nullptr);
        EXPECT_TRUE(ws->OpenFormTab(slot));
        ws->ReloadModuleByTitle(form ? form->windowTitle() : QString());
        return form;
    }
    int Count(const QString &sql, const QVariantList &params = {}) { return db.rawValue(sql, params).toInt(); }

    shelltest::TestModulesScope otherModules{{QStringLiteral("材料入库")}};
    TMainForm window{&builder};
};

TEST_P(StockFormsTest, DepotFormListsFiltersExportsAndRecalculates)
{
    builder.User()->Permission = QStringLiteral("3701;3702;3703;3707;CS-01;");
    TStockMatInfoForm *form = Open(TFormId::StockMatInfoForm);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->metaObject()->className(), std::string("senvara::stockinfo::TStockMatInfoForm"));

    // Rights: prices hidden where held, the repair of every project offered, the one of a project not; no report
    // engine in this build, so no print button.
    EXPECT_FALSE(form->tlMatInfo->columnByName(QStringLiteral("tlMatInfoColPrice"))->isVisible());
    EXPECT_TRUE(form->tlMatInfo->columnByName(QStringLiteral("tlMatInfoColTotal"))->isVisible());
    EXPECT_FALSE(form->tlRunAccount->columnByName(QStringLiteral("tlRunAccountColPrice"))->isVisible());
    EXPECT_FALSE(form->btnReCalcStock->isHidden());
    EXPECT_TRUE(form->btnSelectPro->isHidden());
    EXPECT_TRUE(form->btnExportExcel->isEnabled());
    EXPECT_TRUE(form->btnPrint->isHidden());

    // The first row, every depot: three materials; the name filter of the stock page.
    EXPECT_EQ(form->tlLeftList->focusedNode()->text(lcName), AllDepotsCaption());
    EXPECT_EQ(Column(*form->tlMatInfo, scResNo),
              (QStringList{QStringLiteral("SN-02"), QStringLiteral("GJ-01"), QStringLiteral("ZX-03")}));
    form->edtResName->setText(QStringLiteral("水泥"));
    form->btnSearchStockCount->click();
    EXPECT_EQ(Column(*form->tlMatInfo, scResNo), QStringList{QStringLiteral("SN-02")});
    EXPECT_TRUE(form->btnSearchStockCount->isEnabled());
    form->edtResName->clear();

    // A depot: its lines; a stock row shows where it lies and its batches with their suppliers.
    form->tlLeftList->setFocusedNode(FindRow(*form->tlLeftList, lcNumber, QStringLiteral("0001")));
    EXPECT_EQ(form->tlMatInfo->count(), 2);
    form->tlMatInfo->setFocusedNode(FindRow(*form->tlMatInfo, scResNo, QStringLiteral("GJ-01")));
    form->tlMatInfoClick();
    EXPECT_EQ(Column(*form->tlLibStock, dcLibNo), (QStringList{QStringLiteral("0001"), QStringLiteral("0003")}));
    EXPECT_EQ(form->tlSupplier->count(), 2);

    // Double-click: the journal of that material in that depot; a kind narrows it.
    form->tlMatInfoDblClick();
    EXPECT_EQ(form->pgcSearch->currentWidget(), form->tsSearchRunAccount);
    EXPECT_EQ(form->edtRunResNo->text(), QStringLiteral("GJ-01"));
    EXPECT_EQ(Column(*form->tlRunAccount, jcRecNo),
              (QStringList{QStringLiteral("RK001"), QStringLiteral("RK002"), QStringLiteral("LL001")}));
    EXPECT_EQ(form->tlRunAccount->footerText(jcQuantity), QStringLiteral("16.000"));
    form->rbKinds[2]->click(); // "查领料流水账"
    EXPECT_EQ(Column(*form->tlRunAccount, jcRecNo), QStringList{QStringLiteral("LL001")});
    form->rbKinds[0]->click();

    // Export: a real workbook and a log row.
    const QString file = dir.file(QStringLiteral("库存列表.xlsx"));
    anyMessage->QueueFile(file);
    form->btnExportExcel->click();
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPCONTENT=?"), {QStringLiteral("导出库存列表")}), 1);

    // "重算库存": the stock is derived again from the documents in one transaction; the program goes on, the
    // open tab is reloaded, the hint is hidden and the button usable again.
    ASSERT_TRUE(Db()->ExecSQL(QStringLiteral("UPDATE TBSTOCK SET QUANTITY=99")));
    form->pgcSearch->setCurrentWidget(form->tsSearchRunAccount);
    form->btnReCalcStock->click();
    EXPECT_TRUE(anyMessage->HasText(QStringLiteral("完成!")));
    EXPECT_LEDGER_CONSISTENT(*Db());
    EXPECT_EQ(form->pgcSearch->currentWidget(), form->tsSearchStockCount);
    EXPECT_TRUE(form->pnlCalcHint->isHidden());
    EXPECT_TRUE(form->btnReCalcStock->isEnabled());
    EXPECT_DOUBLE_EQ(FindRow(*form->tlMatInfo, scResNo, QStringLiteral("GJ-01"))->number(scQuantity), 18);
    EXPECT_TRUE(builder.HasTabHost());
}

TEST_P(StockFormsTest, RecalculationWaitsForEditingTabsAndRefusesSharedDepots)
{
    builder.User()->Permission = QStringLiteral("CS-01;CS-03;");
    TStockMatInfoForm *form = Open(TFormId::StockMatInfoForm);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->btnSelectPro->isHidden());
    EXPECT_FALSE(form->btnExportExcel->isEnabled());
    ASSERT_TRUE(Db()->ExecSQL(QStringLiteral("UPDATE TBSTOCK SET QUANTITY=99")));

    // A depot of P1 also holds P1-1's stock: the project alone is not recalculated.
    bool shared = false;
    EXPECT_EQ(man->ProjectDepots(QStringLiteral("P1"), shared),
              (QStringList{QStringLiteral("0001"), QStringLiteral("0003")}));
    EXPECT_TRUE(shared);
    EXPECT_FALSE(man->RecalculateProject(QStringLiteral("P1")));
    man->ProjectDepots(QStringLiteral("P2"), shared);
    EXPECT_FALSE(shared);

    // A tab that keeps its edit stops the recalculation before anything changed; once it lets go, every
    // project is recalculated and the program goes on.
    shelltest::TTestModuleForm *editing = otherModules.Form(QStringLiteral("材料入库"));
    ASSERT_NE(editing, nullptr);
    editing->editing = true;
    EXPECT_FALSE(man->RecalculateAll());
    EXPECT_GE(editing->questions, 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBSTOCK WHERE QUANTITY=99")), 6);
    editing->editing = false;
    ASSERT_TRUE(man->RecalculateAll());
    EXPECT_LEDGER_CONSISTENT(*Db());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM TBSTOCK WHERE QUANTITY=99")), 0);
    ASSERT_TRUE(man->RecalculateProject(QStringLiteral("P2")));
    EXPECT_LEDGER_CONSISTENT(*Db());
}

TEST_P(StockFormsTest, ProjectFormListsTheTreeAndTheCheckedProjects)
{
    builder.User()->Permission = QStringLiteral("37101;37104;");
    ASSERT_NE(Open(TFormId::StockMatInfoForm), nullptr); // the project form opens beside another tab
    TStockMatInfoForm *form = Open(TFormId::ProStockMatInfoForm);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->metaObject()->className(), std::string("senvara::stockinfo::TProStockMatInfoForm"));
    EXPECT_EQ(form->btnReCalcStock, nullptr);
    EXPECT_FALSE(form->tlMatInfo->columnByName(QStringLiteral("tlMatInfoColTotal"))->isVisible());
    EXPECT_FALSE(form->btnExportExcel->isEnabled());

    // The captioned row first: nothing checked, nothing listed; a project row lists its stock.
    EXPECT_EQ(form->tlLeftList->focusedNode()->text(lcName), CheckedProjectsCaption());
    EXPECT_EQ(form->tlMatInfo->count(), 0);
    form->btnRunSearchClick();
    EXPECT_EQ(form->tlRunAccount->count(), 0);
    TdxTreeListNode *p1Row = FindRow(*form->tlLeftList, lcNumber, QStringLiteral("P1"));
    ASSERT_NE(p1Row, nullptr);
    form->tlLeftList->setFocusedNode(p1Row);
    EXPECT_EQ(form->tlMatInfo->count(), 3);
    form->tlMatInfo->setFocusedNode(FindRow(*form->tlMatInfo, scResNo, QStringLiteral("GJ-01")));
    form->tlMatInfoClick();
    EXPECT_EQ(form->tlLibStock->count(), 2);

    // Checked projects on the captioned row: the journal of P1 with its sub-project, dated from a day on.
    p1Row->setValue(lcCheck, true);
    form->tlLeftList->setFocusedNode(form->tlLeftList->item(0));
    EXPECT_EQ(form->tlMatInfo->count(), 3);
    form->pgcSearch->setCurrentWidget(form->tsSearchRunAccount);
    form->cbBegin->setChecked(true);
    form->dtpBeginDate->setDate(QDate(2026, 3, 9));
    form->btnRunSearch->click();
    EXPECT_EQ(Column(*form->tlRunAccount, jcRecNo),
              (QStringList{QStringLiteral("RK005"), QStringLiteral("RK006"), QStringLiteral("LL001")}));
    EXPECT_EQ(form->tlRunAccount->item(0)->text(jcProName), QStringLiteral("一号楼"));
}

INSTANTIATE_TEST_SUITE_P(Backends, StockFormsTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
