// "人工成本管理" as a site's cost clerk uses it: the tab opened from the main window (其他管理) on the open project,
// items entered through the item dialog (施工条目明细) with their totals stored at once, work records typed into
// the lower grid and the item's progress shown (completed quantity, work days, elapsed days 0 before the start,
// both ratios); the records always listed and saved for the item shown; items deleted with their records or refused
// while payment lines name them, and never lowered below what those lines paid; every save and delete all or
// nothing; finance's picker "人工费列表" handing items to a payment; 进度计划 opening the schedule chart.
#include "DB/Engine/RowLock.h"
#include "QueryFixture.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "projectcost/ConstructionScheduleForm.h"
#include "projectcost/LaborCostsDlgForm.h"
#include "projectcost/LaborCostsForm.h"
#include "projectcost/LaborCostsListForm.h"
#include "projectcost/LaborCostsMan.h"
#include "projectcost/PayLines.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/MainForm.h"
#include "shell/PaidAmounts.h"
#include "support/FailingWrites.h"
#include "support/ProgramFixtureExtras.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>

using namespace senvara;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;
using namespace senvara::projectcost;

namespace {

const QString kTab = QStringLiteral("人工成本管理");

// What the item dialog is given.
struct ItemInput {
    QString name, qty, unit;
    QDate begin, end;
    QString billPrice, billTotal, planPrice, actualPrice;
};

class LaborCosts : public testenv::ProgramFixture {
protected:
    TLaborCostsForm *Open()
    {
        if (!app().RunMain(kTab))
            return nullptr;
        return qobject_cast<TLaborCostsForm *>(app().TabForm(kTab));
    }

    // The dialog typed as the user types it and stored with 保存.
    void AnswerDialog(const ItemInput &in)
    {
        app().AnswerNext<TLaborCostsDlgForm>([in](TLaborCostsDlgForm &dlg) {
            const auto type = [](QLineEdit *edit, const QString &text) {
                if (!text.isNull())
                    TestProgram::TypeInto(edit, text);
            };
            type(dlg.edtItemName, in.name);
            type(dlg.edtQty, in.qty);
            type(dlg.edtUnt, in.unit);
            if (in.begin.isValid())
                TestProgram::PickDate(dlg.dtpBeginDate, in.begin);
            if (in.end.isValid())
                TestProgram::PickDate(dlg.dtpEndDate, in.end);
            type(dlg.edtBillPrice, in.billPrice);
            type(dlg.edtBillTotal, in.billTotal);
            type(dlg.edtPlanPrice, in.planPrice);
            type(dlg.edtRatioPrice, in.actualPrice);
            TestProgram::Press(dlg.btnOK);
        });
    }

    // 新增 with the dialog answered; the item's ID (empty when none was stored).
    QString Add(TLaborCostsForm *form, const ItemInput &in)
    {
        AnswerDialog(in);
        if (!app().Click(form, QStringLiteral("btnAddLabor")))
            return {};
        return app().Value(QStringLiteral("SELECT ID FROM tbLaborCosts WHERE ITEMNAME=?"), {in.name}).toString();
    }

    // A plain item of the open project, from today for ten days.
    QString AddPlain(TLaborCostsForm *form, const QString &name, const QString &qty = QStringLiteral("100"),
                     const QString &actual = QStringLiteral("10"))
    {
        const QDate today = QDate::currentDate();
        return Add(form,
                   {name, qty, QStringLiteral("m3"), today, today.addDays(9), {}, {}, QStringLiteral("8"), actual});
    }

    int Row(TLaborCostsForm *form, const QString &name)
    {
        return testenv::RowWithText(form->tlLaborList, QStringLiteral("条目名称"), name);
    }
    QString Cell(TLaborCostsForm *form, const QString &name, int column)
    {
        platform::TdxTreeList *g = form->tlLaborList;
        const int row = Row(form, name);
        return row < 0 ? QStringLiteral("<no row>") : g->column(column)->displayText(g->item(row)->value(column));
    }
    bool Focus(TLaborCostsForm *form, const QString &name)
    {
        return testenv::ClickRow(app(), form->tlLaborList, Row(form, name));
    }
    // 新增 in the records' toolbar and the row typed.
    bool TypeRecord(TLaborCostsForm *form, const QString &qty, const QString &team)
    {
        if (!app().Click(form, QStringLiteral("btnAddLaborDetail")))
            return false;
        platform::TdxTreeList *d = form->tlLaborDetail;
        const int row = d->count() - 1;
        return app().TypeCell(d, row, QStringLiteral("完成工程量"), qty) &&
               app().TypeCell(d, row, QStringLiteral("施工班组"), team);
    }
    // The item 砌筑 added and focused with a work record of 5 by 一班 typed, not saved; its ID (empty when not).
    QString ItemWithRecordTyped(TLaborCostsForm *form)
    {
        const QString id = AddPlain(form, QStringLiteral("砌筑"));
        if (id.isEmpty() || !Focus(form, QStringLiteral("砌筑")) ||
            !TypeRecord(form, QStringLiteral("5"), QStringLiteral("一班")))
            return {};
        return id;
    }
    int Records(const QString &itemId)
    {
        return app()
            .Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCostsDetail WHERE MASTERID=?"), {itemId})
            .toInt();
    }
    double Stored(const QString &itemId, const char *column)
    {
        return app()
            .Value(QStringLiteral("SELECT %1 FROM tbLaborCosts WHERE ID=?").arg(QLatin1String(column)), {itemId})
            .toDouble();
    }
    // a labour line of a stored payment document, as finance stores it
    void PayLine(const QString &itemId, double paid)
    {
        static int n = 0;
        projectcosttest::AddPayLine(app().Db(), QStringLiteral("PL%1").arg(++n).toUtf8().constData(),
                                    QStringLiteral("人工费"), QStringLiteral("条目"), itemId, paid, 0.0,
                                    QStringLiteral("ZF20260601001"));
    }
    // The messages since the last Clear, as the user saw them.
    QStringList Told() { return app().MessageTexts(); }
};

// The dialog refuses a quantity of 0 and keeps nothing; a stored item keeps its project, its place at the end of
// the list and the totals of its quantity and prices (a price of −9 is a price). Work records of 50, 30 and 0
// give 已施工量 80, 40.00% and two work days; on the fifth of ten days 实际消耗天数 5 and 50.00%; an item that starts
// tomorrow has used no day yet. 修改 stores the new actual total at once.
TEST_P(LaborCosts, ItemsThroughTheDialogAndTheirProgress)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->tlLaborList->count(), 0);
    const QDate today = QDate::currentDate();

    p.Messages().Clear();
    EXPECT_TRUE(Add(form, {QStringLiteral("钢筋绑扎"), QStringLiteral("0"), {}, {}, {}, {}, {}, {}, {}}).isEmpty());
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("请输入工程量！"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCosts")).toInt(), 0);

    p.Messages().Clear();
    const QString rebar = Add(form, {QStringLiteral("钢筋绑扎"), QStringLiteral("200"), QStringLiteral("吨"),
                                     today.addDays(-4), today.addDays(5), QStringLiteral("12"), QStringLiteral("2500"),
                                     QStringLiteral("-9"), QStringLiteral("11")});
    ASSERT_FALSE(rebar.isEmpty());
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！")));
    const auto stored = p.Rows(QStringLiteral("SELECT PRONO, SEQ, QUANTITY, UNT, BILLPRICE, BILLTOTAL, PLANPRICE, "
                                              "PLANTOTAL, ACTUALPRICE, ACTUALTOTAL, PAYTOTAL FROM tbLaborCosts"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), Seed::ProNo);
    EXPECT_EQ(stored[0][1].toInt(), 1);
    EXPECT_DOUBLE_EQ(stored[0][2].toDouble(), 200);
    EXPECT_EQ(stored[0][3].toString(), QStringLiteral("吨"));
    EXPECT_DOUBLE_EQ(stored[0][4].toDouble(), 12);
    EXPECT_DOUBLE_EQ(stored[0][5].toDouble(), 2500) << "the bill's total is typed, not computed";
    EXPECT_DOUBLE_EQ(stored[0][6].toDouble(), -9);
    EXPECT_DOUBLE_EQ(stored[0][7].toDouble(), -1800) << "the plan total is stored with the item";
    EXPECT_DOUBLE_EQ(stored[0][9].toDouble(), 2200) << "the actual total is stored with the item";
    EXPECT_DOUBLE_EQ(stored[0][10].toDouble(), 0);
    ASSERT_EQ(form->tlLaborList->count(), 1);
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcExpectedDays), QStringLiteral("10.0"));
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcPriceDiff), QStringLiteral("20.000"));
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcTotalDiff), QStringLiteral("4000.000"));
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcUnpaid), QStringLiteral("2200.000"));

    // the work records of the item shown
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("50"), QStringLiteral("一班")));
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("30"), QStringLiteral("二班")));
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("0"), QStringLiteral("二班")));
    EXPECT_TRUE(form->Man()->DetailsEdited());
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功!"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(Records(rebar), 3);
    EXPECT_FALSE(form->Man()->DetailsEdited());
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcCompletedQty), QStringLiteral("80.000"));
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcCompletionRate), QStringLiteral("40.00%"));
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcWorkDays), QStringLiteral("2"));
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcElapsedDays), QStringLiteral("5"));
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcTimeRate), QStringLiteral("50.00%"));
    EXPECT_EQ(form->tlLaborDetail->footerText(ldQuantity), QStringLiteral("80.000"));

    // an item that starts tomorrow
    const QString formwork = Add(form, {QStringLiteral("模板支设"),
                                        QStringLiteral("50"),
                                        QStringLiteral("m2"),
                                        today.addDays(1),
                                        today.addDays(2),
                                        {},
                                        {},
                                        {},
                                        QStringLiteral("4")});
    ASSERT_FALSE(formwork.isEmpty());
    EXPECT_EQ(Stored(formwork, "SEQ"), 2) << "a new item goes to the end of the list";
    EXPECT_EQ(Cell(form, QStringLiteral("模板支设"), lcElapsedDays), QStringLiteral("0"));
    EXPECT_EQ(Cell(form, QStringLiteral("模板支设"), lcTimeRate), QStringLiteral("0.00%"));
    EXPECT_EQ(form->tlLaborList->footerText(lcActualTotal), QStringLiteral("2400.000"));

    // 修改: the new price and its total stored at once
    ASSERT_TRUE(Focus(form, QStringLiteral("钢筋绑扎")));
    AnswerDialog({{}, {}, {}, {}, {}, {}, {}, {}, QStringLiteral("12.5")});
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnAlterLabor")));
    EXPECT_DOUBLE_EQ(Stored(rebar, "ACTUALPRICE"), 12.5);
    EXPECT_DOUBLE_EQ(Stored(rebar, "ACTUALTOTAL"), 2500);
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcActualTotal), QStringLiteral("2500.000"));

    // read again from the main window: the same
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(form->tlLaborList->count(), 2);
    EXPECT_EQ(form->tlLaborList->item(0)->text(lcItemName), QStringLiteral("钢筋绑扎"));
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋绑扎"), lcCompletedQty), QStringLiteral("80.000"));
    EXPECT_EQ(form->tlLaborDetail->count(), 3) << "the first item's records are shown";
}

// The item grid as the user reads it: the bands left to right, 条目信息 fixed at the left, and under each band its
// columns in their order (the paid and unpaid amounts in 实际 after its price and total); scrolled to the far right,
// the last band's columns still read left to right beside the fixed band. On a 1024x600 screen 条目信息 is wider
// than the room at the left edge: the edge keeps whole columns, and every other column (预计天数 among them) can be
// scrolled into sight in full beside it.
TEST_P(LaborCosts, TheItemGridRunsItsBandsAndColumnsLeftToRight)
{
    const QSize screen(1024, 600 - 19); // less the window manager's title bar
    app().Window().setMaximumSize(screen);
    app().Window().resize(screen);
    TestProgram::ProcessEvents();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QDate today = QDate::currentDate();
    ASSERT_FALSE(Add(form, {QStringLiteral("钢筋绑扎"), QStringLiteral("200"), QStringLiteral("吨"), today.addDays(-4),
                            today.addDays(5), QStringLiteral("12"), QStringLiteral("2500"), QStringLiteral("10"),
                            QStringLiteral("11")})
                     .isEmpty());
    QHeaderView *header = form->tlLaborListView->header();
    platform::TdxTreeList *grid = form->tlLaborList;
    QStringList shown;
    for (int v = 0; v < header->count(); ++v) {
        const int column = header->logicalIndex(v);
        if (!header->isSectionHidden(column))
            shown << grid->column(column)->band()->caption() + QLatin1Char('/') + grid->column(column)->caption();
    }
    const QStringList expected{"条目信息/序号",
                               "条目信息/条目名称",
                               "条目信息/工程量",
                               "条目信息/单位",
                               "条目信息/开始时间",
                               "条目信息/预计结束时间",
                               "条目信息/预计天数",
                               "清单/单价",
                               "清单/合价",
                               "计划/单价",
                               "计划/合价",
                               "实际/单价",
                               "实际/合价",
                               "实际/已付金额",
                               "实际/未付金额",
                               "计划、实际价差/单价",
                               "计划、实际价差/合价",
                               "汇总对比/已施工量",
                               "汇总对比/工程量完成比",
                               "汇总对比/实际施工天数",
                               "汇总对比/实际消耗天数",
                               "汇总对比/时间消耗比"};
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(grid->band(0)->isFixed());

    // scrolled to the far right: the last columns stand left to right, the fixed band before them
    QTreeView *rows = form->tlLaborListView->treeView();
    rows->horizontalScrollBar()->setValue(rows->horizontalScrollBar()->maximum());
    TestProgram::ProcessEvents();
    if (const QString folder = qEnvironmentVariable("SENVARA_GRID_SHOTS"); !folder.isEmpty())
        form->grab().save(folder + QStringLiteral("/labour-items-right.png"));
    QList<int> onScreen;
    for (int v = 0; v < header->count(); ++v) {
        const int column = header->logicalIndex(v);
        if (!header->isSectionHidden(column) && header->sectionViewportPosition(column) >= 0 &&
            grid->column(column)->bandIndex() == 5)
            onScreen << header->sectionViewportPosition(column);
    }
    ASSERT_FALSE(onScreen.isEmpty());
    QList<int> sorted = onScreen;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(onScreen, sorted) << "the columns of 汇总对比 stand in their order from left to right";

    // the fixed band at the edge holds whole columns of 条目信息, as wide as they are together
    auto *edge = rows->findChild<QTreeView *>(QStringLiteral("tvFixedColumns"));
    ASSERT_NE(edge, nullptr);
    QList<int> pinned;
    int pinnedWidth = 0;
    for (int v = 0; edge->isVisible() && v < edge->header()->count(); ++v) {
        const int column = edge->header()->logicalIndex(v);
        if (edge->header()->isSectionHidden(column))
            continue;
        EXPECT_EQ(grid->column(column)->bandIndex(), 0) << grid->column(column)->caption().toStdString();
        pinned << column;
        pinnedWidth += header->sectionSize(column);
    }
    EXPECT_FALSE(pinned.isEmpty());
    EXPECT_EQ(edge->isVisible() ? edge->width() : 0, pinnedWidth);
    EXPECT_FALSE(pinned.contains(lcExpectedDays)) << "条目信息 is wider than half the grid at 1024";
    // every other column in full beside it at some place of the scroll bar
    QScrollBar *sideways = rows->horizontalScrollBar();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column) || pinned.contains(column))
            continue;
        bool seen = false;
        for (int at = 0; at <= sideways->maximum() && !seen; ++at) {
            sideways->setValue(at);
            const int x = header->sectionViewportPosition(column);
            seen = x >= pinnedWidth && x + header->sectionSize(column) <= rows->viewport()->width();
        }
        EXPECT_TRUE(seen) << grid->column(column)->caption().toStdString() << " is never shown in full";
    }
}

// The records shown are those of the focused item, and 保存 files them under it: moving to another item with
// records typed asks "是否保存？" (Yes saves them under the item they were typed for, No drops them); a move of the
// focus without a click lists the new item's records too.
TEST_P(LaborCosts, RecordsAreListedAndSavedForTheItemShown)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("砌筑"));
    const QString b = AddPlain(form, QStringLiteral("抹灰"));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());

    ASSERT_TRUE(Focus(form, QStringLiteral("砌筑")));
    EXPECT_EQ(form->Man()->ShownItemID(), a);
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("5"), QStringLiteral("一班")));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(Focus(form, QStringLiteral("抹灰")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是否保存？")));
    EXPECT_EQ(Records(a), 1) << "saved under the item it was typed for";
    EXPECT_EQ(Records(b), 0);
    EXPECT_EQ(form->Man()->ShownItemID(), b);
    EXPECT_EQ(form->tlLaborDetail->count(), 0);

    // No: dropped, nothing saved
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("7"), QStringLiteral("二班")));
    p.Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(Focus(form, QStringLiteral("砌筑")));
    EXPECT_EQ(Records(b), 0);
    EXPECT_EQ(form->tlLaborDetail->count(), 1);
    EXPECT_FALSE(form->Man()->DetailsEdited());

    // the keyboard's move (the focus set without a click) lists the other item's records as well
    TestProgram::Choose(form->tlLaborList, form->tlLaborList->item(Row(form, QStringLiteral("抹灰"))));
    EXPECT_EQ(form->Man()->ShownItemID(), b);
    EXPECT_EQ(form->tlLaborDetail->count(), 0);
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("3"), QStringLiteral("三班")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    EXPECT_EQ(Records(b), 1);
    EXPECT_EQ(Records(a), 1);
    EXPECT_EQ(Cell(form, QStringLiteral("抹灰"), lcCompletedQty), QStringLiteral("3.000"));

    // closing the tab with records typed asks as well
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("4"), QStringLiteral("三班")));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    EXPECT_TRUE(p.Workspace().CanCloseModuleByTitle(kTab));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("是否保存？")));
    EXPECT_EQ(Records(b), 2);
}

// An item goes with its work records, in one transaction; an item that payment lines name is refused, and nothing
// else chosen with it is deleted; its actual total cannot fall below what the lines paid, and the list shows what
// they paid. 删除 of work records is one transaction too and shows the new progress.
TEST_P(LaborCosts, DeletingItemsAndThePaidAmount)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("土方开挖"));
    const QString b = AddPlain(form, QStringLiteral("混凝土浇筑"), QStringLiteral("100"), QStringLiteral("10"));
    ASSERT_TRUE(Focus(form, QStringLiteral("土方开挖")));
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("20"), QStringLiteral("一班")));
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("15"), QStringLiteral("一班")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    ASSERT_EQ(Records(a), 2);
    PayLine(b, 300);

    // both chosen: the paid one refuses, nothing goes
    form->tlLaborList->selectAll();
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLabor")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("施工条目“混凝土浇筑”已有付款记录，不能删除！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCosts")).toInt(), 2);
    EXPECT_EQ(Records(a), 2);
    EXPECT_EQ(form->tlLaborList->count(), 2);

    // the paid item's actual total: not below 300
    ASSERT_TRUE(Focus(form, QStringLiteral("混凝土浇筑")));
    p.Messages().Clear();
    AnswerDialog({{}, {}, {}, {}, {}, {}, {}, {}, QStringLiteral("2.5")});
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnAlterLabor")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("施工条目“混凝土浇筑”的实际合价250.00不能小于已付金额300.00！")))
        << p.MessageTexts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(Stored(b, "ACTUALPRICE"), 10);
    EXPECT_EQ(Cell(form, QStringLiteral("混凝土浇筑"), lcActualTotal), QStringLiteral("1000.000"));
    AnswerDialog({{}, {}, {}, {}, {}, {}, {}, {}, QStringLiteral("3")});
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnAlterLabor")));
    EXPECT_DOUBLE_EQ(Stored(b, "ACTUALTOTAL"), 300);
    EXPECT_DOUBLE_EQ(Stored(b, "PAYTOTAL"), 0) << "the paid column is the payments' write-back's, not the save's";
    EXPECT_EQ(Cell(form, QStringLiteral("混凝土浇筑"), lcUnpaid), QStringLiteral("0.000"));

    // a work record deleted: one transaction, the progress shown anew
    ASSERT_TRUE(Focus(form, QStringLiteral("土方开挖")));
    ASSERT_EQ(form->tlLaborDetail->count(), 2);
    form->tlLaborDetail->clearSelection();
    for (int i = 0; i < form->tlLaborDetail->count(); ++i)
        form->tlLaborDetail->item(i)->setSelected(form->tlLaborDetail->item(i)->number(ldQuantity) == 20);
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLaborDetail")));
    EXPECT_EQ(Records(a), 1);
    EXPECT_EQ(Cell(form, QStringLiteral("土方开挖"), lcCompletedQty), QStringLiteral("15.000"));

    // the unpaid item alone: gone with its records
    form->tlLaborList->clearSelection();
    ASSERT_TRUE(Focus(form, QStringLiteral("土方开挖")));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLabor")));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCosts WHERE ID=?"), {a}).toInt(), 0);
    EXPECT_EQ(Records(a), 0) << "its work records go with it";
    EXPECT_EQ(Row(form, QStringLiteral("土方开挖")), -1);
    EXPECT_EQ(form->Man()->ShownItemID(), b) << "the records shown follow the focus";
}

// The other clerk deletes the item with its work records while this clerk saves the records typed for it: the
// save waits for the deletion, sees the item gone ("施工条目已不存在！") and leaves no record without its item.
// The other clerk adds an item while this clerk adds one: each gets a place of its own at the end of the list.
TEST_P(LaborCosts, WhatAnotherClerkDoesMeanwhileIsSeenByTheSave)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = ItemWithRecordTyped(form);
    ASSERT_FALSE(a.isEmpty());
    p.Messages().Clear();
    testenv::WhileAnotherClientHolds(
        p,
        [&a](db::TIntfDbOp &op) {
            return op.ExecSQL(QStringLiteral("DELETE FROM tbLaborCostsDetail WHERE MASTERID=?"), {a}) &&
                   op.ExecSQL(QStringLiteral("DELETE FROM tbLaborCosts WHERE ID=?"), {a});
        },
        [&] { p.Click(form, QStringLiteral("btnSaveLaborDetail")); });
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("施工条目已不存在！"))) << Told().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCostsDetail D WHERE NOT EXISTS (SELECT 1 FROM "
                                     "tbLaborCosts L WHERE L.ID=D.MASTERID)"))
                  .toInt(),
              0);

    const QString b = AddPlain(form, QStringLiteral("抹灰"));
    ASSERT_FALSE(b.isEmpty());
    QString c;
    testenv::WhileAnotherClientHolds(
        p,
        [](db::TIntfDbOp &op) {
            // as the program adds one: the project held, the place after the last
            return op.OpenQuery(QStringLiteral("SELECT PRONO FROM TBPROJECTINFO WHERE PRONO=?") +
                                    db::RowLockClause(op, db::TRowLock::Exclusive),
                                {Seed::ProNo}) != nullptr &&
                   op.ExecSQL(QStringLiteral("INSERT INTO tbLaborCosts (ID, PRONO, SEQ, ITEMNAME, QUANTITY, PAYTOTAL) "
                                             "SELECT 'OTHERCLERK000001', ?, COALESCE(MAX(SEQ),0)+1, '外墙', 1, 0 FROM "
                                             "tbLaborCosts WHERE PRONO=?"),
                              {Seed::ProNo, Seed::ProNo});
        },
        [&] { c = AddPlain(form, QStringLiteral("吊顶")); });
    ASSERT_FALSE(c.isEmpty());
    const QList<QVariantList> seqs =
        p.Rows(QStringLiteral("SELECT SEQ, ID, ITEMNAME FROM tbLaborCosts WHERE PRONO=? ORDER BY SEQ"), {Seed::ProNo});
    // each item in a place of its own, in the order they were stored: this clerk's first, the other clerk's, then
    // the one this clerk added while the other held the project
    QStringList order;
    for (const QVariantList &r : seqs)
        order << QString::number(r[0].toInt()) + QLatin1Char(':') + r[1].toString().trimmed() + QLatin1Char(':') +
                     r[2].toString().trimmed();
    EXPECT_EQ(order, (QStringList{QStringLiteral("1:") + b + QStringLiteral(":抹灰"),
                                  QStringLiteral("2:OTHERCLERK000001:外墙"),
                                  QStringLiteral("3:") + c + QStringLiteral(":吊顶")}));
    EXPECT_EQ(Stored(c, "SEQ"), 3);
}

// The list sorted by a header: the focused item's records are shown and 删除 takes that item, not the one that
// stood in its row before the sort.
TEST_P(LaborCosts, ASortedListActsOnTheFocusedItem)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString brick = AddPlain(form, QStringLiteral("砌筑"));
    const QString plaster = AddPlain(form, QStringLiteral("抹灰"));
    const QString ceiling = AddPlain(form, QStringLiteral("吊顶"));
    ASSERT_FALSE(brick.isEmpty() || plaster.isEmpty() || ceiling.isEmpty());
    platform::TdxTreeList *grid = form->tlLaborList;
    const int name = TestProgram::Column(grid, QStringLiteral("条目名称"));
    const auto names = [&] { return testenv::ColumnTexts(grid, name); };
    ASSERT_EQ(names(), (QStringList{"砌筑", "抹灰", "吊顶"}));
    for (int click = 0; click < 2 && names().first() != QStringLiteral("吊顶"); ++click)
        ASSERT_TRUE(testenv::ClickHeader(form->tlLaborListView, name));
    ASSERT_EQ(names(), (QStringList{"吊顶", "抹灰", "砌筑"}));

    ASSERT_TRUE(Focus(form, QStringLiteral("抹灰")));
    EXPECT_EQ(form->Man()->ShownItemID(), plaster);
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLabor")));
    EXPECT_EQ(names(), (QStringList{"吊顶", "砌筑"}));
    QStringList stored;
    for (const QVariantList &r : p.Rows(QStringLiteral("SELECT ID FROM tbLaborCosts WHERE PRONO=?"), {Seed::ProNo}))
        stored << r[0].toString().trimmed();
    stored.sort();
    QStringList kept{brick, ceiling};
    kept.sort();
    EXPECT_EQ(stored, kept);
}

// Another clerk saves an item after this clerk's list was read: this clerk's change of the copy shown is refused
// ("施工条目“砌筑”已被他人修改，请刷新后查看！") and the dialog keeps what was typed, and 保存 of the list writes none
// of its copies; the other clerk's values stand. What the payments write back (PAYTOTAL) and the order of the
// list (SEQ, which 保存 stores) are no change of the item (nor are the totals a save computes: the test below).
TEST_P(LaborCosts, AnOldCopyIsNotSavedOverAnotherClerksSave)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("砌筑"));
    const QString b = AddPlain(form, QStringLiteral("抹灰"));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbLaborCosts SET PAYTOTAL=5, SEQ=9 WHERE ID=?"), {b}));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbLaborCosts SET UNT='立方' WHERE ID=?"), {a}));

    // the paid amount and the order another clerk stored are no change of 抹灰
    p.AnswerNext<TLaborCostsDlgForm>([](TLaborCostsDlgForm &dlg) {
        TestProgram::TypeInto(dlg.edtRatioPrice, QStringLiteral("11"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(Focus(form, QStringLiteral("抹灰")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnAlterLabor")));
    EXPECT_DOUBLE_EQ(Stored(b, "ACTUALPRICE"), 11);

    bool stayed = false;
    p.Messages().Clear();
    p.AnswerNext<TLaborCostsDlgForm>([&](TLaborCostsDlgForm &dlg) {
        TestProgram::TypeInto(dlg.edtRatioPrice, QStringLiteral("12"));
        TestProgram::Press(dlg.btnOK);
        stayed = dlg.isVisible() && dlg.edtRatioPrice->text() == QStringLiteral("12");
        TestProgram::Press(dlg.btnCancel);
    });
    ASSERT_TRUE(Focus(form, QStringLiteral("砌筑")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnAlterLabor")));
    EXPECT_TRUE(stayed) << "a refused save keeps the dialog";
    EXPECT_EQ(Told(), QStringList{QStringLiteral("施工条目“砌筑”已被他人修改，请刷新后查看！")});
    EXPECT_DOUBLE_EQ(Stored(a, "ACTUALPRICE"), 10);

    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLabor")));
    EXPECT_EQ(Told(), QStringList{QStringLiteral("施工条目“砌筑”已被他人修改，请刷新后查看！")});
    EXPECT_EQ(p.Value(QStringLiteral("SELECT UNT FROM tbLaborCosts WHERE ID=?"), {a}).toString(),
              QStringLiteral("立方"));
    EXPECT_DOUBLE_EQ(Stored(b, "ACTUALPRICE"), 11) << "nothing of the list was written";
}

// Another clerk changes or deletes what this clerk's lists show: deleting an item changed since, deleting a work
// record changed since, and 保存 of the records over one changed or deleted since are refused with the words of
// the item's save, nothing is written and the other clerk's values stand (a deleted record is not brought back).
TEST_P(LaborCosts, DeletionsAndWorkRecordsAreRefusedOverAnotherClerksChange)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = ItemWithRecordTyped(form);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("7"), QStringLiteral("二班")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    ASSERT_EQ(Records(a), 2);
    const auto team = [&](const QString &name) {
        return p
            .Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCostsDetail WHERE MASTERID=? AND "
                                  "CONSTRUCTIONTEAM=?"),
                   {a, name})
            .toInt();
    };

    // the item changed by another clerk: not deleted
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbLaborCosts SET UNT='立方' WHERE ID=?"), {a}));
    form->tlLaborList->clearSelection();
    ASSERT_TRUE(Focus(form, QStringLiteral("砌筑")));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLabor")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("施工条目“砌筑”已被他人修改，请刷新后查看！")))
        << Told().join('|').toStdString();
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCosts WHERE ID=?"), {a}).toInt(), 1);
    EXPECT_EQ(Records(a), 2);

    // a record another clerk changed: neither deleted nor written over by 保存
    platform::TdxTreeList *d = form->tlLaborDetail;
    const int second = testenv::RowWithText(d, QStringLiteral("施工班组"), QStringLiteral("二班"));
    const int first = testenv::RowWithText(d, QStringLiteral("施工班组"), QStringLiteral("一班"));
    ASSERT_GE(second, 0);
    ASSERT_GE(first, 0);
    ASSERT_TRUE(p.Db().ExecSQL(
        QStringLiteral("UPDATE tbLaborCostsDetail SET QUANTITY=8 WHERE MASTERID=? AND CONSTRUCTIONTEAM='二班'"), {a}));
    const QString changed = QStringLiteral("第%1行的施工记录已被他人修改，请刷新后查看！").arg(second + 1);
    d->clearSelection();
    d->item(second)->setSelected(true);
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLaborDetail")));
    EXPECT_TRUE(p.Messages().HasText(changed)) << Told().join('|').toStdString();
    EXPECT_EQ(Records(a), 2);

    ASSERT_TRUE(p.TypeCell(d, first, QStringLiteral("施工班组"), QStringLiteral("三班")));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    EXPECT_EQ(Told(), QStringList{changed});
    EXPECT_EQ(team(QStringLiteral("一班")), 1) << "nothing of the list was written";
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT QUANTITY FROM tbLaborCostsDetail WHERE MASTERID=? AND "
                                            "CONSTRUCTIONTEAM='二班'"),
                             {a})
                         .toDouble(),
                     8);

    // a record another clerk deleted: 保存 does not bring it back
    ASSERT_TRUE(p.Db().ExecSQL(
        QStringLiteral("DELETE FROM tbLaborCostsDetail WHERE MASTERID=? AND CONSTRUCTIONTEAM='二班'"), {a}));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    EXPECT_EQ(Told(), QStringList{QStringLiteral("第%1行的施工记录已被他人删除，请刷新后查看！").arg(second + 1)});
    EXPECT_EQ(Records(a), 1);
    EXPECT_EQ(team(QStringLiteral("一班")), 1);
    EXPECT_EQ(team(QStringLiteral("二班")), 0);
}

// A record the database refuses rolls the whole save back and says so once (the data layer's message, no second
// one of the manager's): the list's order, the work records and their deletion are all or nothing, and what was
// typed stays on screen to be saved again.
TEST_P(LaborCosts, ARefusedRecordRollsTheWholeSaveBack)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("防水"));
    const QString b = AddPlain(form, QStringLiteral("保温"));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbLaborCosts SET SEQ=7 WHERE ID=?"), {a}));
    testenv::RefuseWrites(p.Db(), QStringLiteral("tbLaborCosts"), QStringLiteral("ITEMNAME"), QStringLiteral("保温"),
                          testenv::RefusedWrite::Update);
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLabor")));
    EXPECT_EQ(Told(), QStringList{QStringLiteral("保存数据失败！")}) << "a failed save is told once";
    EXPECT_EQ(Stored(a, "SEQ"), 7) << "the first item's order was rolled back with the second's refusal";

    // work records: the second refused, none stored, both still typed
    ASSERT_TRUE(Focus(form, QStringLiteral("防水")));
    testenv::RefuseWrites(p.Db(), QStringLiteral("tbLaborCostsDetail"), QStringLiteral("CONSTRUCTIONTEAM"),
                          QStringLiteral("拒收"));
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("5"), QStringLiteral("一班")));
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("6"), QStringLiteral("拒收")));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    EXPECT_EQ(Told(), QStringList{QStringLiteral("保存数据失败！")});
    EXPECT_EQ(Records(a), 0);
    EXPECT_EQ(form->tlLaborDetail->count(), 2);
    EXPECT_TRUE(form->Man()->DetailsEdited());
    ASSERT_TRUE(p.TypeCell(form->tlLaborDetail, 1, QStringLiteral("施工班组"), QStringLiteral("二班")));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("保存成功!"))) << p.MessageTexts().join('|').toStdString();
    EXPECT_EQ(Records(a), 2);

    // their deletion: one refused, none deleted
    const int second = testenv::RowWithText(form->tlLaborDetail, QStringLiteral("施工班组"), QStringLiteral("二班"));
    ASSERT_GE(second, 0);
    testenv::RefuseWrites(p.Db(), QStringLiteral("tbLaborCostsDetail"), QStringLiteral("ID"),
                          form->tlLaborDetail->item(second)->text(ldID), testenv::RefusedWrite::Delete);
    form->tlLaborDetail->selectAll();
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLaborDetail")));
    EXPECT_EQ(Told(), (QStringList{QStringLiteral("确定删除？"), QStringLiteral("保存数据失败！")}));
    EXPECT_EQ(Records(a), 2);
    EXPECT_EQ(form->tlLaborDetail->count(), 2);

    // an item whose records cannot be deleted stays with them
    form->tlLaborList->clearSelection();
    ASSERT_TRUE(Focus(form, QStringLiteral("防水")));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLabor")));
    EXPECT_EQ(Told(), (QStringList{QStringLiteral("确定删除？"), QStringLiteral("保存数据失败！")}));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCosts WHERE ID=?"), {a}).toInt(), 1);
    EXPECT_EQ(Records(a), 2);
    EXPECT_FALSE(b.isEmpty());
}

// Finance's picker lists the items of every project with what is paid and left; a double-click hands the item to
// the payment's callback and the list stays open; an item paid in full is not handed. 进度计划 opens the chart.
TEST_P(LaborCosts, PaymentPickerAndScheduleChart)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("脚手架"), QStringLiteral("10"), QStringLiteral("20"));
    const QString b = AddPlain(form, QStringLiteral("吊装"), QStringLiteral("10"), QStringLiteral("5"));
    ASSERT_TRUE(
        p.Db().ExecSQL(QStringLiteral("INSERT INTO tbLaborCosts (ID, PRONO, SEQ, ITEMNAME, QUANTITY, "
                                      "ACTUALPRICE, ACTUALTOTAL, BEGINDATE, ENDDATE) VALUES (?,?,?,?,?,?,?,?,?)"),
                       {QStringLiteral("OTHERPROJITEM001"), Seed::OtherProNo, 1, QStringLiteral("二号楼砌筑"), 4.0,
                        25.0, 100.0, QDate::currentDate().startOfDay(), QDate::currentDate().startOfDay()}));
    PayLine(a, 50);
    PayLine(b, 50);

    QStringList picked;
    int rows = 0;
    QString paidShown, unpaidShown;
    p.AnswerNext<TLaborCostsListForm>([&](TLaborCostsListForm &picker) {
        platform::TdxTreeList *g = picker.tlLaborList;
        rows = g->count();
        const int row = testenv::RowWithText(g, QStringLiteral("条目名称"), QStringLiteral("脚手架"));
        if (row < 0)
            return;
        paidShown =
            g->column(TLaborCostsListForm::cPayTotal)->displayText(g->item(row)->value(TLaborCostsListForm::cPayTotal));
        unpaidShown =
            g->column(TLaborCostsListForm::cUnpaid)->displayText(g->item(row)->value(TLaborCostsListForm::cUnpaid));
        testenv::ClickRow(p, g, row, true);
        testenv::ClickRow(p, g, testenv::RowWithText(g, QStringLiteral("条目名称"), QStringLiteral("二号楼砌筑")),
                          true);
        testenv::ClickRow(p, g, testenv::RowWithText(g, QStringLiteral("条目名称"), QStringLiteral("吊装")), true);
        EXPECT_TRUE(picker.isVisible()) << "the list stays open for the next item";
        TestProgram::Press(picker.btnClose);
    });
    QObject payManager;
    p.Messages().Clear();
    p.Builder().ShowLaborCostsList(
        [&](QObject *item, QObject *manager) {
            auto *labor = qobject_cast<TLaborCosts *>(item);
            ASSERT_NE(labor, nullptr);
            EXPECT_EQ(manager, &payManager);
            picked << QStringLiteral("%1 %2 %3").arg(labor->ItemName).arg(labor->ActualTotal).arg(labor->PayTotal);
        },
        &payManager);
    EXPECT_EQ(rows, 3) << "every project's items";
    EXPECT_EQ(paidShown, QStringLiteral("50.000"));
    EXPECT_EQ(unpaidShown, QStringLiteral("150.000"));
    EXPECT_EQ(picked, (QStringList{QStringLiteral("脚手架 200 50"), QStringLiteral("二号楼砌筑 100 0")}));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("该条目已全部付款！"))) << p.MessageTexts().join('|').toStdString();

    // 进度计划: the chart of the open project's items
    bool charted = false;
    p.AnswerNext<TConstructionScheduleForm>([&](TConstructionScheduleForm &chart) { charted = chart.isVisible(); });
    ASSERT_TRUE(p.Click(form, QStringLiteral("进度计划")));
    EXPECT_TRUE(charted);
}

// A refusal is told alone, a failure once: a paid item's deletion is asked and then refused with nothing else said;
// a lowering below what was paid is refused in the item dialog, which stays open with what was typed, and the same
// dialog then stores a total that covers the payment.
TEST_P(LaborCosts, ARefusalIsToldAloneAndKeepsTheDialog)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("钢筋")); // 100 × 10
    ASSERT_FALSE(a.isEmpty());
    PayLine(a, 300);

    form->tlLaborList->clearSelection();
    ASSERT_TRUE(Focus(form, QStringLiteral("钢筋")));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLabor")));
    EXPECT_EQ(Told(),
              (QStringList{QStringLiteral("确定删除？"), QStringLiteral("施工条目“钢筋”已有付款记录，不能删除！")}));
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCosts WHERE ID=?"), {a}).toInt(), 1);

    bool stayed = false;
    QString kept;
    p.Messages().Clear();
    p.AnswerNext<TLaborCostsDlgForm>([&](TLaborCostsDlgForm &dlg) {
        TestProgram::TypeInto(dlg.edtUnt, QStringLiteral("吨"));
        TestProgram::TypeInto(dlg.edtRatioPrice, QStringLiteral("2.5"));
        TestProgram::Press(dlg.btnOK);
        stayed = dlg.isVisible() && dlg.result() != QDialog::Accepted;
        kept = dlg.edtUnt->text() + QLatin1Char(' ') + dlg.edtRatioPrice->text();
        TestProgram::TypeInto(dlg.edtRatioPrice, QStringLiteral("3"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnAlterLabor")));
    EXPECT_TRUE(stayed) << "a refused save keeps the dialog";
    EXPECT_EQ(kept, QStringLiteral("吨 2.5")) << "and what was typed";
    EXPECT_EQ(Told(), QStringList{QStringLiteral("施工条目“钢筋”的实际合价250.00不能小于已付金额300.00！")});
    EXPECT_DOUBLE_EQ(Stored(a, "ACTUALTOTAL"), 300);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT UNT FROM tbLaborCosts WHERE ID=?"), {a}).toString(), QStringLiteral("吨"));
    EXPECT_EQ(Cell(form, QStringLiteral("钢筋"), lcActualTotal), QStringLiteral("300.000"));
}

// A stored payment line (kind 人工费, naming the item by LABORCOSTSID) holds the item: it is neither deleted nor
// lowered below the lines' sum; the payments' write-back stores that sum in PAYTOTAL, and a save of the list never
// writes PAYTOTAL itself (what the write-back stored meanwhile stays and is shown). 保存 of the list stores the
// rows' order as SEQ and the totals of quantity and prices, and says "保存成功！".
TEST_P(LaborCosts, PaymentLinesHoldTheItemAndTheWriteBackOwnsThePaidAmount)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("吊顶"));                                            // 1000
    const QString b = AddPlain(form, QStringLiteral("涂料"), QStringLiteral("10"), QStringLiteral("7")); // 70
    projectcosttest::AddPayLine(p.Db(), "L1", QStringLiteral("人工费"), QStringLiteral("吊顶"), a, 400.0, 20.0,
                                QStringLiteral("ZF20260601001"));
    projectcosttest::AddPayLine(p.Db(), "L2", QStringLiteral("人工费"), QStringLiteral("吊顶"), a, 100.0, 0.0,
                                QStringLiteral("ZF20260601002"));

    ASSERT_TRUE(Focus(form, QStringLiteral("吊顶")));
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLabor")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("已有付款记录，不能删除！"))) << Told().join('|').toStdString();
    p.Messages().Clear();
    p.AnswerNext<TLaborCostsDlgForm>([](TLaborCostsDlgForm &dlg) {
        TestProgram::TypeInto(dlg.edtRatioPrice, QStringLiteral("5"));
        TestProgram::Press(dlg.btnOK);
        TestProgram::Press(dlg.btnCancel);
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnAlterLabor")));
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("不能小于已付金额520.00！"))) << Told().join('|').toStdString();
    EXPECT_DOUBLE_EQ(Stored(a, "ACTUALTOTAL"), 1000);
    EXPECT_DOUBLE_EQ(Stored(a, "PAYTOTAL"), 0) << "the item's save left the paid amount alone";

    shell::TPaidTargets targets;
    targets.Add(shell::TPaidGroup::Labour, a);
    EXPECT_EQ(shell::WriteBackPaidAmounts(p.Db(), targets), 1);
    EXPECT_DOUBLE_EQ(Stored(a, "PAYTOTAL"), 520) << "the write-back stores the lines' sum";

    // the rows put in another order, the stored totals spoilt and a paid amount written meanwhile
    platform::TdxTreeList *g = form->tlLaborList;
    ASSERT_TRUE(g->item(Row(form, QStringLiteral("涂料")))
                    ->moveTo(g->item(Row(form, QStringLiteral("吊顶"))), platform::TdxNodeAttachMode::Insert));
    ASSERT_EQ(g->item(0)->text(lcItemName), QStringLiteral("涂料"));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbLaborCosts SET PLANTOTAL=0, ACTUALTOTAL=0")));
    ASSERT_TRUE(p.Db().ExecSQL(QStringLiteral("UPDATE tbLaborCosts SET PAYTOTAL=600 WHERE ID=?"), {a}));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLabor")));
    EXPECT_EQ(Told(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(Stored(b, "SEQ"), 1);
    EXPECT_EQ(Stored(a, "SEQ"), 2);
    EXPECT_DOUBLE_EQ(Stored(a, "ACTUALTOTAL"), 1000);
    EXPECT_DOUBLE_EQ(Stored(a, "PLANTOTAL"), 800);
    EXPECT_DOUBLE_EQ(Stored(b, "ACTUALTOTAL"), 70);
    EXPECT_DOUBLE_EQ(Stored(a, "PAYTOTAL"), 600) << "PAYTOTAL is the write-back's";
    EXPECT_EQ(Cell(form, QStringLiteral("吊顶"), lcPayTotal), QStringLiteral("600.000"));
    EXPECT_EQ(Cell(form, QStringLiteral("吊顶"), lcUnpaid), QStringLiteral("400.000"));
}

// Every change needs the right "1401": without it 新增 opens no dialog, 删除 asks nothing, and the work records are
// not saved; each says "没有此功能的权限！" and nothing changes.
TEST_P(LaborCosts, ChangesNeedTheLabourRight)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("找平"));
    QStringList rights = p.EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    rights.removeAll(QStringLiteral("1401"));
    p.SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
    ASSERT_TRUE(Focus(form, QStringLiteral("找平")));
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("5"), QStringLiteral("一班")));
    const int dialogs = p.DialogsSeen().size();
    for (const char *button : {"btnAddLabor", "btnDelLabor", "btnSaveLabor", "btnSaveLaborDetail"}) {
        SCOPED_TRACE(button);
        p.Messages().Clear();
        p.Messages().QueueButton(platform::mrYes);
        ASSERT_TRUE(p.Click(form, QString::fromLatin1(button)));
        EXPECT_EQ(Told(), QStringList{QStringLiteral("没有此功能的权限！")});
    }
    EXPECT_EQ(p.DialogsSeen().size(), dialogs);
    EXPECT_EQ(p.Value(QStringLiteral("SELECT COUNT(*) FROM tbLaborCosts")).toInt(), 1);
    EXPECT_EQ(Records(a), 0);
}

// The list's 保存 stores what its rows carry, whoever put it there: an item without a name or with a quantity of 0
// is refused in the dialog's words and nothing of the list is written.
TEST_P(LaborCosts, TheListRefusesAnItemWithoutNameOrQuantity)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("砌筑"));
    const QString b = AddPlain(form, QStringLiteral("抹灰"));
    ASSERT_FALSE(b.isEmpty());
    TLaborCosts *item = form->Man()->ItemOfRow(form->tlLaborList->item(Row(form, QStringLiteral("抹灰"))));
    ASSERT_NE(item, nullptr);
    TLaborCosts kept;
    kept.CopyFrom(*item);
    struct Case {
        const char *what;
        QString name;
        double qty;
        QString told;
    };
    const Case cases[] = {
        {"no name", QString(), 100, QStringLiteral("请输入施工名称！")},
        {"a blank name", QStringLiteral("  "), 100, QStringLiteral("请输入施工名称！")},
        {"a quantity of 0", QStringLiteral("抹灰"), 0, QStringLiteral("请输入工程量！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        item->ItemName = c.name;
        item->Quantity = c.qty;
        p.Messages().Clear();
        ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLabor")));
        EXPECT_EQ(Told(), QStringList{c.told});
        EXPECT_EQ(p.Value(QStringLiteral("SELECT ITEMNAME FROM tbLaborCosts WHERE ID=?"), {b}).toString(),
                  QStringLiteral("抹灰"));
        EXPECT_DOUBLE_EQ(Stored(b, "QUANTITY"), 100);
        EXPECT_EQ(p.Value(QStringLiteral("SELECT SEQ FROM tbLaborCosts WHERE ID=?"), {a}).toInt(), 1);
        item->CopyFrom(kept);
    }
    // the same list with its name and quantity back is stored
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLabor")));
    EXPECT_EQ(Told(), QStringList{QStringLiteral("保存成功！")});
}

// A work record whose day or quantity cannot be read is pointed at and nothing is saved; the records' rows still
// carry records of their own IDs after the table was read again (saved, deleted, saved again).
TEST_P(LaborCosts, UnreadableWorkRecordsAreRefusedByRow)
{
    TestProgram &p = app();
    TLaborCostsForm *form = Open();
    ASSERT_NE(form, nullptr);
    const QString a = AddPlain(form, QStringLiteral("砌砖"));
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("5"), QStringLiteral("一班")));
    ASSERT_TRUE(TypeRecord(form, QStringLiteral("6"), QStringLiteral("二班")));
    platform::TdxTreeList *d = form->tlLaborDetail;
    struct Case {
        const char *what;
        int column;
        QVariant value;
    } cases[] = {
        {"no number", ldQuantity, QStringLiteral("五吨")},
        {"no day", ldCompleteDate, QStringLiteral("明天")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariant before = d->item(1)->value(c.column);
        d->item(1)->setValue(c.column, c.value);
        p.Messages().Clear();
        ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
        EXPECT_EQ(Told(), QStringList{QStringLiteral("第2行的施工时间或完成工程量无效！")});
        EXPECT_EQ(d->focusedNode(), d->item(1));
        EXPECT_EQ(Records(a), 0);
        d->item(1)->setValue(c.column, before);
    }
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    ASSERT_EQ(Records(a), 2);
    d->clearSelection();
    d->item(0)->setSelected(true);
    p.Messages().Clear();
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnDelLaborDetail")));
    ASSERT_EQ(d->count(), 1);
    ASSERT_TRUE(d->item(0)->record());
    EXPECT_EQ(qobject_cast<TLaborCostsDetail *>(d->item(0)->record())->ID, d->item(0)->text(ldID))
        << "the row carries the record read again";
    ASSERT_TRUE(p.TypeCell(d, 0, QStringLiteral("施工班组"), QStringLiteral("三班")));
    ASSERT_TRUE(p.Click(form, QStringLiteral("btnSaveLaborDetail")));
    EXPECT_EQ(
        p.Value(QStringLiteral("SELECT CONSTRUCTIONTEAM FROM tbLaborCostsDetail WHERE MASTERID=?"), {a}).toString(),
        QStringLiteral("三班"));
}

INSTANTIATE_TEST_SUITE_P(Backends, LaborCosts, testenv::AllBackends(), testenv::BackendName);

} // namespace
