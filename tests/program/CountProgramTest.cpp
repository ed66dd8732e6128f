// Stock counts through the program: opening stock registered in its form, then counts entered in the count form
// as a store keeper enters them (the stock below the lines, "添加全部到明细", the book quantities filled again),
// saved, printed and altered.
#include "CountSteps.h"
#include "DB/Engine/IntfDbOp.h"
#include "StockWalk.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "stock/count/CountLines.h"
#include "stock/count/MatRegisterForm.h"
#include "stock/count/StockCountForm.h"
#include "stock/count/StockRecListForm.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"
#include "toolkit/ImportExcelDlg.h"

#include <QAction>
#include <QTemporaryDir>

using namespace senvara;
using testenv::ProgramFixture;
using testenv::TestProgram;
using Seed = testenv::TestProgram::Seed;

namespace {

class CountProgram : public ProgramFixture {
protected:
    // Every right but those that hide the registration's prices: its prices are typed.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        QStringList rights = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        rights.removeIf([](const QString &code) {
            return code == QLatin1String("MatReg256") || code == QLatin1String("MatReg257");
        });
        app().SetRights(rights.join(QLatin1Char(';')) + QLatin1Char(';'));
    }
    // Opening stock of the open project in its depot, registered in its form: material number -> quantity.
    void Register(const QList<std::pair<QString, QString>> &lines)
    {
        auto *form = app().OpenTab<count::TMatRegisterForm>(QStringLiteral("材料期初登记"));
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(testenv::StartRegistration(app(), form));
        platform::TdxTreeList *grid = form->LineGrid();
        for (int i = 0; i < lines.size(); ++i) {
            ASSERT_TRUE(app().Pick(form, lines[i].first));
            ASSERT_TRUE(app().TypeCell(grid, i, QStringLiteral("数量"), lines[i].second, Qt::Key_Tab));
            ASSERT_TRUE(app().TypeCell(grid, i, QStringLiteral("单价"), QStringLiteral("10"), Qt::Key_Tab));
        }
        app().Messages().Clear();
        ASSERT_TRUE(app().Click(form, QStringLiteral("保存单据")));
        ASSERT_TRUE(app().Messages().HasText(QStringLiteral("保存成功！"))) << Texts();
        app().Messages().Clear();
    }
    // Clicks 保存单据 with these answers queued; true when the count was saved.
    bool Save(count::TStockCountForm *form, const QList<int> &answers)
    {
        app().Messages().Clear();
        for (int a : answers)
            app().Messages().QueueButton(a);
        app().Click(form, QStringLiteral("保存单据"));
        return app().Messages().HasText(QStringLiteral("保存成功！"));
    }
    int Row(platform::TdxTreeList *grid, const QString &resNo) const
    {
        for (int i = 0; i < grid->count(); ++i)
            if (TestProgram::Cell(grid, i, QStringLiteral("材料编号")) == resNo)
                return i;
        return -1;
    }
    double Stock(const QString &resNo) const
    {
        return app()
            .Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbBatchStock WHERE PRONO=? AND LIBNO=? AND RESID=?"),
                   {Seed::ProNo, Seed::Depot, app().MaterialId(resNo)})
            .toDouble();
    }
    int Logged(const QString &docNo, const QString &content) const
    {
        return app()
            .Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE DOCNO=? AND OPCONTENT=?"), {docNo, content})
            .toInt();
    }
    std::string Texts() const { return app().MessageTexts().join('|').toStdString(); }
};

// "添加全部到明细" takes every material of the place with a counted quantity of 0: saved so, the count would write
// the whole stock off, so the save asks first (No keeps the edit). The prints say why they do not print while
// editing or without lines, and each print is logged by its kind. The stock below the lines follows a save.
TEST_P(CountProgram, TheWholeStockTakenIsNotWrittenOffUnaskedAndPrintsSpeakOfCounts)
{
    Register({{Seed::Rebar, QStringLiteral("100")}, {Seed::Cement, QStringLiteral("200")}});
    auto *form = app().OpenTab<count::TStockCountForm>(QStringLiteral("材料盘点单"));
    ASSERT_NE(form, nullptr);
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("打印A4")));
    EXPECT_EQ(app().MessageTexts(), QStringList{QStringLiteral("没有单据明细不允许打印！")});

    ASSERT_TRUE(testenv::StartCount(app(), form));
    ASSERT_EQ(form->StockGrid()->count(), 2);
    ASSERT_TRUE(app().Click(form, QStringLiteral("addall")));
    platform::TdxTreeList *grid = form->LineGrid();
    ASSERT_EQ(grid->count(), 2);
    EXPECT_EQ(TestProgram::Cell(grid, 0, QStringLiteral("实际数量")).toDouble(), 0);
    app().Messages().Clear();
    ASSERT_TRUE(app().Click(form, QStringLiteral("打印三联")));
    EXPECT_EQ(app().MessageTexts(), QStringList{QStringLiteral("编辑状态不允许打印！")});

    const QString writeOff =
        QStringLiteral("单据明细中所有材料的实际数量都为0，保存后这些材料的库存将全部盘亏，是否继续保存？");
    // the book quantities filled ("完成！"), then no write-off
    EXPECT_FALSE(Save(form, {platform::mrYes, platform::mrOk, platform::mrNo}));
    EXPECT_TRUE(app().Messages().HasText(writeOff)) << Texts();
    EXPECT_EQ(form->EditStatus(), shell::esAdd);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbCheck")).toInt(), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 100);

    // The cement is found after all: the rebar alone is counted as nothing (asked as such), and saved.
    ASSERT_TRUE(
        app().TypeCell(grid, Row(grid, Seed::Cement), QStringLiteral("实际数量"), QStringLiteral("198"), Qt::Key_Tab));
    ASSERT_TRUE(Save(form, {platform::mrYes})) << Texts();
    EXPECT_FALSE(app().Messages().HasText(writeOff));
    EXPECT_TRUE(app().Messages().HasText(QStringLiteral("单据明细中实际数量小于等于0，是否继续保存？")));
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 0);
    EXPECT_DOUBLE_EQ(Stock(Seed::Cement), 198);
    platform::TdxTreeList *below = form->StockGrid();
    const int cement = Row(below, Seed::Cement);
    ASSERT_GE(cement, 0);
    EXPECT_EQ(TestProgram::Cell(below, cement, QStringLiteral("库存数量")).toDouble(), 198);
    EXPECT_TRUE(app().LedgerConsistent());

    const QString number = form->DocNo();
    EXPECT_TRUE(app().Print(form, QStringLiteral("打印A4")).printed);
    EXPECT_TRUE(app().Print(form, QStringLiteral("打印三联")).printed);
    EXPECT_EQ(Logged(number, QStringLiteral("打印盘点单")), 1);
    EXPECT_EQ(Logged(number, QStringLiteral("打印三联盘点单")), 1);
}

// A stored count altered and saved again as the form offers, its book quantities filled anew: they are the stock
// the count was counted against, not the stock its own difference left, so the unchanged count books nothing.
TEST_P(CountProgram, AnAlteredCountWithItsBookQuantitiesFilledAgainBooksNothingTwice)
{
    Register({{Seed::Rebar, QStringLiteral("10")}});
    auto *form = app().OpenTab<count::TStockCountForm>(QStringLiteral("材料盘点单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(testenv::StartCount(app(), form));
    TestProgram::Choose(form->StockGrid(), form->StockGrid()->item(0));
    form->StockGrid()->OnDblClick(form->StockGrid());
    platform::TdxTreeList *grid = form->LineGrid();
    ASSERT_EQ(Row(grid, Seed::Rebar), 0);
    ASSERT_TRUE(app().TypeCell(grid, 0, QStringLiteral("实际数量"), QStringLiteral("8"), Qt::Key_Tab));
    ASSERT_TRUE(Save(form, {platform::mrYes})) << Texts();
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 8);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(app().Click(form, QStringLiteral("修改单据")));
        app().Messages().Clear();
        ASSERT_TRUE(app().Click(form, QStringLiteral("填写库存数量")));
        EXPECT_EQ(TestProgram::Cell(grid, 0, QStringLiteral("库存数量")).toDouble(), 10);
        EXPECT_EQ(TestProgram::Cell(grid, 0, QStringLiteral("盈亏数量")).toDouble(), -2);
        ASSERT_TRUE(Save(form, {})) << Texts();
        EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 8);
        EXPECT_TRUE(app().LedgerConsistent());
    }
}

// Received stock counted short and saved as the stock list gave its book quantity (the save's offer to fill them
// declined), the count then altered with its book quantities filled again: by the save's question, then by the
// button. The book is the 10 the count was counted against, never the 8 its own difference left, so each save
// books the difference once.
TEST_P(CountProgram, AnAlteredCountOfReceivedStockBooksItsDifferenceOnce)
{
    ASSERT_FALSE(testenv::EnterStockIn(app(), Seed::Rebar, QStringLiteral("10")).isEmpty());
    auto *form = app().OpenTab<count::TStockCountForm>(QStringLiteral("材料盘点单"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(testenv::StartCount(app(), form));
    const int stocked = Row(form->StockGrid(), Seed::Rebar);
    ASSERT_GE(stocked, 0);
    TestProgram::Choose(form->StockGrid(), form->StockGrid()->item(stocked));
    form->StockGrid()->OnDblClick(form->StockGrid());
    ASSERT_EQ(Row(form->LineGrid(), Seed::Rebar), 0);
    EXPECT_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("库存数量")).toDouble(), 10);
    ASSERT_TRUE(app().TypeCell(form->LineGrid(), 0, QStringLiteral("实际数量"), QStringLiteral("8"), Qt::Key_Tab));
    ASSERT_TRUE(Save(form, {platform::mrNo})) << Texts();
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 8);

    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "填写库存数量" : "the save's question");
        ASSERT_TRUE(app().Click(form, QStringLiteral("修改单据")));
        app().Messages().Clear();
        if (button) {
            ASSERT_TRUE(app().Click(form, QStringLiteral("填写库存数量")));
        }
        ASSERT_TRUE(Save(form, {platform::mrYes})) << Texts();
        EXPECT_EQ(app().Messages().HasText(QStringLiteral("是否执行 “填写当前库存数量”功能！")), !button) << Texts();
        EXPECT_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("库存数量")).toDouble(), 10);
        EXPECT_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("盈亏数量")).toDouble(), -2);
        EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 8);
        EXPECT_TRUE(app().LedgerConsistent());
    }
}

// The list of counts ("盘点单查询") reaches the count form: "新增盘点单" starts a new count there, "修改盘点单" and a
// double-click alter the count chosen in the list, and "删除盘点单" deletes the count chosen in the list (not the
// one the count form happens to show), asking first; an approved count is not deleted from either list.
TEST_P(CountProgram, TheListOfCountsAddsAltersAndDeletesTheCountChosenThere)
{
    Register({{Seed::Rebar, QStringLiteral("10")}});
    TestProgram &p = app();
    const auto activeTitle = [&p] { return p.Builder().TabHost()->GetActiveTitle(); };
    const auto stored = [&p](const QString &number) {
        return p.Value(QStringLiteral("SELECT COUNT(*) FROM tbCheck WHERE CHECKNO=?"), {number}).toInt();
    };
    auto *list = p.OpenTab<count::TStockRecListForm>(QStringLiteral("材料盘点单列表"));
    ASSERT_NE(list, nullptr);
    auto *form = qobject_cast<count::TStockCountForm *>(p.TabForm(QStringLiteral("材料盘点单")));

    // 新增盘点单: the count form with a new count, counted there and saved
    const auto enterCount = [&](const QString &counted) -> QString {
        if (!p.OpenTab<count::TStockRecListForm>(QStringLiteral("材料盘点单列表")) ||
            !p.Click(list, QStringLiteral("新增盘点单")))
            return {};
        form = qobject_cast<count::TStockCountForm *>(p.TabForm(QStringLiteral("材料盘点单")));
        if (!form || activeTitle() != QStringLiteral("材料盘点单") || form->EditStatus() != shell::esAdd ||
            !testenv::FillCountHeader(p, form))
            return {};
        TestProgram::Choose(form->StockGrid(), form->StockGrid()->item(0));
        form->StockGrid()->OnDblClick(form->StockGrid());
        if (!p.TypeCell(form->LineGrid(), 0, QStringLiteral("实际数量"), counted, Qt::Key_Tab) ||
            !Save(form, {platform::mrYes}))
            return {};
        return form->DocNo();
    };
    const QString first = enterCount(QStringLiteral("8"));
    ASSERT_FALSE(first.isEmpty()) << Texts();
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 8);
    const QString second = enterCount(QStringLiteral("7"));
    ASSERT_FALSE(second.isEmpty()) << Texts();
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 7);

    // 修改盘点单 of the first count: the count form alters that count, whatever it showed
    ASSERT_NE(p.OpenTab<count::TStockRecListForm>(QStringLiteral("材料盘点单列表")), nullptr);
    EXPECT_EQ(list->tlStockRec->count(), 2);
    ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(list->tlStockRec), first));
    ASSERT_TRUE(p.Click(list, QStringLiteral("修改盘点单")));
    EXPECT_EQ(activeTitle(), QStringLiteral("材料盘点单"));
    EXPECT_EQ(form->EditStatus(), shell::esAlter);
    EXPECT_EQ(form->DocNo(), first);
    // its book quantity filled again is the stock without its own difference: 10 less the second count's 1
    ASSERT_TRUE(p.Click(form, QStringLiteral("填写库存数量")));
    EXPECT_EQ(TestProgram::Cell(form->LineGrid(), 0, QStringLiteral("库存数量")).toDouble(), 9);
    ASSERT_TRUE(p.TypeCell(form->LineGrid(), 0, QStringLiteral("实际数量"), QStringLiteral("6"), Qt::Key_Tab));
    ASSERT_TRUE(Save(form, {})) << Texts();
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 6); // 9, and the first count's difference now -3

    // a double-click on the second count alters it as well; left unchanged
    ASSERT_NE(p.OpenTab<count::TStockRecListForm>(QStringLiteral("材料盘点单列表")), nullptr);
    ASSERT_TRUE(TestProgram::DoubleClickRow(p.ViewOf(list->tlStockRec), second));
    EXPECT_EQ(form->EditStatus(), shell::esAlter);
    EXPECT_EQ(form->DocNo(), second);
    ASSERT_TRUE(p.Click(form, QStringLiteral("取消单据")));
    ASSERT_TRUE(programtest::Approve(p, form));

    // 删除盘点单 of the count chosen in the list, its question answered
    const auto deleteFromList = [&](const QString &number, int answer) {
        ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(list->tlStockRec), number));
        p.Messages().Clear();
        p.Messages().QueueButton(answer);
        ASSERT_TRUE(p.Click(list, QStringLiteral("删除盘点单")));
        EXPECT_TRUE(p.Messages().HasText(QStringLiteral("确定删除？"))) << Texts();
    };
    // the approved second count: 修改盘点单 is refused by the manager's rules, said on the list, which stays
    ASSERT_NE(p.OpenTab<count::TStockRecListForm>(QStringLiteral("材料盘点单列表")), nullptr);
    const auto countRow = [&p](const QString &number) {
        return p.Rows(QStringLiteral("SELECT H.AUDITSTATUS, H.LASTDATE, D.INVENTORYNUM FROM tbCheck H, tbCheckDetail D "
                                     "WHERE D.CHECKNO=H.CHECKNO AND H.CHECKNO=?"),
                      {number});
    };
    const auto approvedBefore = countRow(second);
    ASSERT_TRUE(TestProgram::ClickRow(p.ViewOf(list->tlStockRec), second));
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(list, QStringLiteral("修改盘点单")));
    EXPECT_EQ(p.MessageTexts(), QStringList{QStringLiteral("单据参与审核不能修改！")});
    EXPECT_EQ(activeTitle(), QStringLiteral("材料盘点单列表"));
    EXPECT_EQ(form->EditStatus(), shell::esNone);
    EXPECT_EQ(countRow(second), approvedBefore);
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 6);

    // the approved second count: refused by the deletion's rules
    deleteFromList(second, platform::mrYes);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("单据参与审核不能删除！"))) << Texts();
    EXPECT_EQ(stored(second), 1);
    EXPECT_EQ(activeTitle(), QStringLiteral("材料盘点单列表"));

    // the first count while the count form shows the second: kept on "no", gone on "yes"
    deleteFromList(first, platform::mrNo);
    EXPECT_EQ(stored(first), 1);
    deleteFromList(first, platform::mrYes);
    EXPECT_TRUE(p.Messages().HasText(QStringLiteral("删除成功"))) << Texts();
    EXPECT_EQ(stored(first), 0);
    EXPECT_EQ(stored(second), 1);
    EXPECT_EQ(Logged(first, QStringLiteral("删除盘点单")), 1);
    EXPECT_EQ(list->tlStockRec->count(), 1);
    EXPECT_EQ(activeTitle(), QStringLiteral("材料盘点单列表"));
    // the first count's -3 taken back
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 9);
    EXPECT_TRUE(p.LedgerConsistent());
}

// The stock below the lines follows a count line that is deleted and a count that is deleted (what they booked
// taken back); a material another clerk changed meanwhile comes into the lines as it is now, not as this program
// read it at the start.
TEST_P(CountProgram, TheStockBelowFollowsDeletionsAndAPickTakesTheMaterialAsItIsNow)
{
    Register({{Seed::Rebar, QStringLiteral("10")}, {Seed::Cement, QStringLiteral("20")}});
    auto *form = app().OpenTab<count::TStockCountForm>(QStringLiteral("材料盘点单"));
    ASSERT_NE(form, nullptr);
    platform::TdxTreeList *grid = form->LineGrid();
    platform::TdxTreeList *below = form->StockGrid();
    // a count of these materials (number, counted) taken from the stock below, saved
    const auto count = [&](const QList<std::pair<QString, QString>> &lines) {
        ASSERT_TRUE(testenv::StartCount(app(), form));
        for (const auto &[resNo, counted] : lines) {
            TestProgram::Choose(below, below->item(Row(below, resNo)));
            below->OnDblClick(below);
            const int row = Row(grid, resNo);
            ASSERT_GE(row, 0);
            ASSERT_TRUE(app().TypeCell(grid, row, QStringLiteral("实际数量"), counted, Qt::Key_Tab));
        }
        ASSERT_TRUE(Save(form, {platform::mrYes})) << Texts();
    };
    const auto shownBelow = [&](const QString &resNo) {
        const int row = Row(below, resNo);
        return row < 0 ? -1.0 : TestProgram::Cell(below, row, QStringLiteral("库存数量")).toDouble();
    };
    count({{Seed::Rebar, QStringLiteral("8")}, {Seed::Cement, QStringLiteral("18")}});
    const QString first = form->DocNo();
    EXPECT_EQ(shownBelow(Seed::Cement), 18);

    // the cement line deleted from the count and saved: its 2 吨 short come back
    ASSERT_TRUE(app().Click(form, QStringLiteral("修改单据")));
    TestProgram::Choose(grid, grid->item(Row(grid, Seed::Cement)));
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除行")));
    ASSERT_TRUE(Save(form, {platform::mrYes})) << Texts();
    EXPECT_DOUBLE_EQ(Stock(Seed::Cement), 20);
    EXPECT_EQ(shownBelow(Seed::Cement), 20);

    // a second count of the place; the first deleted: its 2 吨 of rebar short come back, below the lines too
    count({{Seed::Cement, QStringLiteral("20")}});
    EXPECT_EQ(shownBelow(Seed::Rebar), 8);
    ASSERT_TRUE(TestProgram::ClickRow(app().ViewOf(form->DocumentGrid()), first));
    ASSERT_EQ(form->DocNo(), first);
    app().Messages().Clear();
    app().Messages().QueueButton(platform::mrYes); // 确定删除？
    ASSERT_TRUE(app().Click(form, QStringLiteral("删除单据")));
    ASSERT_TRUE(app().Messages().HasText(QStringLiteral("删除成功"))) << Texts();
    EXPECT_DOUBLE_EQ(Stock(Seed::Rebar), 10);
    EXPECT_EQ(form->edtLibNo->text(), Seed::Depot); // the other count of the place is shown
    EXPECT_EQ(shownBelow(Seed::Rebar), 10);
    EXPECT_TRUE(app().LedgerConsistent());

    // another clerk renames the cement; the count picks it in the material guide as it is now
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbResource SET NAME=?, SPEC=? WHERE RESNO=?"),
                                   {QStringLiteral("复合水泥"), QStringLiteral("P.C 32.5"), Seed::Cement}));
    ASSERT_TRUE(testenv::StartCount(app(), form));
    ASSERT_TRUE(app().Click(form, QStringLiteral("材料指引")));
    ASSERT_TRUE(app().Pick(form, Seed::Cement));
    const int picked = Row(grid, Seed::Cement);
    ASSERT_GE(picked, 0);
    EXPECT_EQ(TestProgram::Cell(grid, picked, QStringLiteral("材料名称")).toStdString(), "复合水泥");
    EXPECT_EQ(TestProgram::Cell(grid, picked, QStringLiteral("规格")).toStdString(), "P.C 32.5");
}

// A registration names its own project and depot, whatever project is open: 新增单据 starts both empty (and its
// line without depot), the save asks for the project first, and the project and depot picked are the ones stored,
// for the header, its lines and the stock.
TEST_P(CountProgram, ANewRegistrationStartsWithoutProjectOrDepot)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<count::TMatRegisterForm>(QStringLiteral("材料期初登记"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
    EXPECT_EQ(form->edtProNo->text(), QString());
    EXPECT_EQ(form->edtLibNo->text(), QString());
    ASSERT_TRUE(p.Pick(form, Seed::Cement));
    platform::TdxTreeList *grid = form->LineGrid();
    EXPECT_EQ(TestProgram::Cell(grid, 0, QStringLiteral("仓库号")), QString());
    ASSERT_TRUE(p.TypeCell(grid, 0, QStringLiteral("数量"), QStringLiteral("4"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(grid, 0, QStringLiteral("单价"), QStringLiteral("450"), Qt::Key_Tab));
    EXPECT_EQ(p.ClickMessages(form, QStringLiteral("保存单据")), QStringList{QStringLiteral("请选择工程编号！")});

    // the other project and its depot, while 一号楼 stays open
    ASSERT_TRUE(testenv::FillRegistrationPlace(p, form, Seed::OtherProName, Seed::OtherDepot));
    EXPECT_EQ(form->edtProNo->text(), Seed::OtherProNo);
    EXPECT_EQ(TestProgram::Cell(grid, 0, QStringLiteral("仓库号")), Seed::OtherDepot);
    const QStringList said = p.ClickMessages(form, QStringLiteral("保存单据"));
    ASSERT_TRUE(said.contains(QStringLiteral("保存成功！"))) << said.join('|').toStdString();
    EXPECT_EQ(p.Rows(QStringLiteral("SELECT H.PRONO, H.LIBNO, D.LIBNO FROM tbMatReg H JOIN tbMatRegDetail D ON "
                                    "D.RECNO=H.RECNO WHERE H.RECNO=?"),
                     {form->DocNo()}),
              (QList<QVariantList>{{Seed::OtherProNo, Seed::OtherDepot, Seed::OtherDepot}}));
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbBatchStock WHERE PRONO=? AND LIBNO=? AND "
                                            "RESID=?"),
                             {Seed::OtherProNo, Seed::OtherDepot, p.MaterialId(Seed::Cement)})
                         .toDouble(),
                     4);
    EXPECT_TRUE(p.LedgerConsistent());
}

// A registration altered: cement added to a registration of rebar and the lines sorted by 材料编号 downward, so
// the new line comes first. The save keeps the registration's batch (the one its rebar was booked on) and gives it
// to the cement: no stock moves to a batch drawn for the new line.
TEST_P(CountProgram, AnAlteredRegistrationKeepsItsBatchWhicheverLineComesFirst)
{
    TestProgram &p = app();
    Register({{Seed::Rebar, QStringLiteral("100")}});
    auto *reg = p.OpenTab<count::TMatRegisterForm>(QStringLiteral("材料期初登记"));
    ASSERT_NE(reg, nullptr);
    const QString docNo = reg->DocNo();
    const QString batchOf = QStringLiteral("SELECT BATCHNO FROM tbMatRegDetail WHERE RECNO=? AND RESID=?");
    const QString batch = p.Value(batchOf, {docNo, p.MaterialId(Seed::Rebar)}).toString();
    ASSERT_FALSE(batch.isEmpty());

    ASSERT_TRUE(p.Click(reg, QStringLiteral("修改单据")));
    ASSERT_TRUE(p.Pick(reg, Seed::Cement));
    platform::TdxTreeList *grid = reg->LineGrid();
    const int cement = Row(grid, Seed::Cement);
    ASSERT_GE(cement, 0);
    ASSERT_TRUE(p.TypeCell(grid, cement, QStringLiteral("数量"), QStringLiteral("50"), Qt::Key_Tab));
    ASSERT_TRUE(p.TypeCell(grid, Row(grid, Seed::Cement), QStringLiteral("单价"), QStringLiteral("10"), Qt::Key_Tab));
    // a click on the header sorts upward, the next one downward
    const int number = TestProgram::Column(grid, QStringLiteral("材料编号"));
    grid->headerClicked(number);
    grid->headerClicked(number);
    ASSERT_EQ(Row(grid, Seed::Cement), 0);
    p.Messages().Clear();
    ASSERT_TRUE(p.Click(reg, QStringLiteral("保存单据")));
    ASSERT_TRUE(p.Messages().HasText(QStringLiteral("保存成功！"))) << Texts();
    EXPECT_EQ(p.Value(batchOf, {docNo, p.MaterialId(Seed::Rebar)}).toString(), batch);
    EXPECT_EQ(p.Value(batchOf, {docNo, p.MaterialId(Seed::Cement)}).toString(), batch);
    EXPECT_DOUBLE_EQ(p.Value(QStringLiteral("SELECT SUM(QUANTITY) FROM tbBatchStock WHERE PRONO=? AND BATCHNO=?"),
                             {Seed::ProNo, batch})
                         .toDouble(),
                     150);
    EXPECT_TRUE(p.LedgerConsistent());
}

// 导入Excel of a registration reads its own sheet: 材料编号, 材料名称, 材料规格, 材料单位, 仓库编号, 品牌, 数量, 单价.
// A sheet headed so maps by its headings, one without headings by 按默认列对应; each line takes the depot and brand
// of its row (not the header's depot). A row without a name and a repeat of a number, name, specification and unit
// are skipped without a word; a quantity that is no number is named with its row; a material the library lacks is
// a red line that stops the save until it is removed.
TEST_P(CountProgram, ARegistrationSheetIsReadInItsOwnColumns)
{
    TestProgram &p = app();
    auto *form = p.OpenTab<count::TMatRegisterForm>(QStringLiteral("材料期初登记"));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(testenv::StartRegistration(p, form)); // the header's depot: Seed::Depot
    platform::TdxTreeList *grid = form->LineGrid();
    QTemporaryDir dir;
    const QString headed = testenv::WriteSheet(
        dir.filePath(QStringLiteral("期初.xlsx")),
        {{QStringLiteral("材料编号"), QStringLiteral("材料名称"), QStringLiteral("材料规格"),
          QStringLiteral("材料单位"), QStringLiteral("仓库编号"), QStringLiteral("品牌"), QStringLiteral("数量"),
          QStringLiteral("单价")},
         {Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"), QStringLiteral("吨"), Seed::OtherDepot,
          QStringLiteral("沙钢"), 3.0, 4100.0},
         {Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"), QStringLiteral("吨"), Seed::Depot,
          QStringLiteral("宝钢"), 9.0, 1.0},
         {QStringLiteral("GJ-009"), QString(), QString(), QStringLiteral("吨"), Seed::Depot, QString(), 1.0, 1.0},
         {QStringLiteral("XX-999"), QStringLiteral("库里没有的材料"), QString(), QStringLiteral("个"), Seed::Depot,
          QString(), 1.0, 5.0},
         {Seed::Cement, QStringLiteral("水泥"), QStringLiteral("P.O 42.5"), QStringLiteral("吨"), Seed::Depot,
          QStringLiteral("海螺"), QStringLiteral("三"), 450.0}});
    p.Messages().Clear();
    testenv::AnswerExcelImport(p, headed);
    p.Messages().QueueButton(platform::mrYes); // keep the rows that could be read
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    const QString said = p.MessageTexts().join('|');
    EXPECT_TRUE(said.contains(QStringLiteral("第6行“数量”的“三”不是数字"))) << said.toStdString();
    EXPECT_TRUE(
        said.contains(QStringLiteral("表格中红色行的材料，系统材料库中不存在，请补充到系统库，否则不保存此材料")))
        << said.toStdString();
    ASSERT_EQ(grid->count(), 2);
    const auto line = [&](int row) {
        QStringList cells;
        for (const char *column :
             {"ResID", "材料编号", "材料名称", "单位", "仓库号", "品牌", "数量", "单价", "金额", "备注"})
            cells << TestProgram::Cell(grid, row, QString::fromUtf8(column));
        return cells;
    };
    EXPECT_EQ(line(0), (QStringList{p.MaterialId(Seed::Rebar), Seed::Rebar, QStringLiteral("螺纹钢"),
                                    QStringLiteral("吨"), Seed::OtherDepot, QStringLiteral("沙钢"), QStringLiteral("3"),
                                    QStringLiteral("4100"), QStringLiteral("12300"), QString()}));
    EXPECT_EQ(line(1), (QStringList{QStringLiteral("-1"), QStringLiteral("XX-999"), QStringLiteral("库里没有的材料"),
                                    QStringLiteral("个"), Seed::Depot, QString(), QStringLiteral("1"),
                                    QStringLiteral("5"), QStringLiteral("5"), QString()}));
    EXPECT_EQ(p.ClickMessages(form, QStringLiteral("保存单据")),
              QStringList{QStringLiteral("单据明细中被选中的材料不在于材料库，请添加")});
    TestProgram::Choose(grid, grid->item(1));
    ASSERT_TRUE(p.Click(form, QStringLiteral("删除行")));

    // a sheet without headings, its columns in the same order, taken by 按默认列对应
    const QString bare = testenv::WriteSheet(dir.filePath(QStringLiteral("无表头.xlsx")),
                                             {{Seed::Cement, QStringLiteral("水泥"), QStringLiteral("P.O 42.5"),
                                               QStringLiteral("吨"), Seed::Depot, QStringLiteral("海螺"), 2.0, 450.0}});
    p.AnswerNext<toolkit::TImportExcelForm>([bare](toolkit::TImportExcelForm &f) {
        ASSERT_TRUE(f.OpenFile(bare));
        f.findChild<QAction *>(QStringLiteral("acPreset"))->trigger();
        f.findChild<QAction *>(QStringLiteral("acGet"))->trigger();
    });
    ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
    ASSERT_EQ(grid->count(), 2);
    EXPECT_EQ(line(1), (QStringList{p.MaterialId(Seed::Cement), Seed::Cement, QStringLiteral("水泥"),
                                    QStringLiteral("吨"), Seed::Depot, QStringLiteral("海螺"), QStringLiteral("2"),
                                    QStringLiteral("450"), QStringLiteral("900"), QString()}));
    const QStringList saved = p.ClickMessages(form, QStringLiteral("保存单据"));
    ASSERT_TRUE(saved.contains(QStringLiteral("保存成功！"))) << saved.join('|').toStdString();
    EXPECT_EQ(p.Rows(QStringLiteral("SELECT RESID, LIBNO, BRAND, QUANTITY, PRICE FROM tbMatRegDetail WHERE RECNO=? "
                                    "ORDER BY SEQ"),
                     {form->DocNo()}),
              (QList<QVariantList>{{p.MaterialId(Seed::Rebar), Seed::OtherDepot, QStringLiteral("沙钢"), 3.0, 4100.0},
                                   {p.MaterialId(Seed::Cement), Seed::Depot, QStringLiteral("海螺"), 2.0, 450.0}}));
    EXPECT_TRUE(p.LedgerConsistent());
}

INSTANTIATE_TEST_SUITE_P(Backends, CountProgram, testenv::AllBackends(), testenv::BackendName);

} // namespace
