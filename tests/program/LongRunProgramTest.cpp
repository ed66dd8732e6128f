// The long runs of the running program, watched from the user's side (support/LongRunProbe.h): each is started with
// enough rows to take a while, and at every step the user tries what a user would (another sheet, another tab, the
// sheet's popup, 修改单据, 生成业务单据, a save elsewhere) as the window system hands clicks over. The run's window is
// modal to the whole program: nothing the user tries reaches another window, nothing runs beside the run, no event is
// handled inside a transaction, and the run ends whole.
#include "exchange/QuickDataEntryForm.h"
#include "exchange/QuickRows.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "support/LongRunProbe.h"
#include "support/ProgramFixtureExtras.h"

#include <QAbstractItemView>
#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace programtest {
namespace {

using namespace senvara;
using namespace senvara::exchange;
using testenv::LongRunProbe;
using testenv::TestProgram;
using Seed = TestProgram::Seed;

class LongRunProgramTest : public testenv::ProgramFixture {
protected:
    TQuickDataEntryForm *Open()
    {
        auto *form = app().OpenTab<TQuickDataEntryForm>(QStringLiteral("快速录入数据"));
        if (form)
            TestProgram::ProcessEvents();
        return form;
    }
    // A new sheet of the seeded project imported from a spreadsheet of these rows (日期, 原始单号, 材料编号, 数量,
    // 生成入库, 生成出库), its suppliers matched, saved.
    void ImportSheet(TQuickDataEntryForm *form, const QString &name, const QList<QVariantList> &data)
    {
        TestProgram &p = app();
        form->NxPageControl1->setCurrentIndex(0);
        ASSERT_TRUE(p.Click(form, QStringLiteral("新增单据")));
        testenv::AnswerProjectPicker(p, Seed::ProName);
        form->btnProName->click();
        TestProgram::TypeInto(form->edtRecName, name);
        ASSERT_TRUE(p.Click(form, QStringLiteral("删除行")));
        QList<QVariantList> sheet = {{"日期", "原始单号", "材料编号", "供应商", "经办人", "领料人", "仓库编号", "数量",
                                      "单价", "生成入库", "生成出库"}};
        for (const QVariantList &r : data)
            sheet << QVariantList{r.value(0),  r.value(1), r.value(2), Seed::Supplier, Seed::Employee, Seed::Employee,
                                  Seed::Depot, r.value(3), 4000.0,     r.value(4),     r.value(5)};
        const QString file = QDir(p.AppDir()).filePath(name + QStringLiteral(".xlsx"));
        testenv::WriteSheet(file, sheet);
        testenv::AnswerExcelImport(p, file);
        ASSERT_TRUE(p.Click(form, QStringLiteral("导入Excel")));
        ASSERT_EQ(form->tlData->count(), data.size());
        ASSERT_TRUE(p.Click(form, QStringLiteral("对应供应商")));
        const int said = int(p.MessageTexts().size());
        ASSERT_TRUE(p.Click(form, QStringLiteral("保存单据")));
        ASSERT_EQ(p.MessageTexts().mid(said).join('|'), QStringLiteral("保存成功！"));
    }
    // Stock-in rows, one group each.
    static QList<QVariantList> StockIns(int count, int firstNo = 1)
    {
        QList<QVariantList> rows;
        for (int i = 0; i < count; ++i)
            rows << QVariantList{"2024-03-05",
                                 QStringLiteral("P%1").arg(firstNo + i, 3, 10, QLatin1Char('0')),
                                 i % 2 ? Seed::Rebar : Seed::Cement,
                                 double(5 + i),
                                 "True",
                                 "False"};
        return rows;
    }
    QTabBar *TabBar() const { return app().Builder().TabHost()->PageControl()->tabBar(); }
    // The point of a row of a grid's view (in its viewport).
    static QPoint RowPoint(platform::TdxTreeListView *view, int row)
    {
        QAbstractItemView *v = view->findChild<QAbstractItemView *>();
        return v ? v->visualRect(v->model()->index(row, 0)).center() : QPoint();
    }
    static QWidget *Viewport(platform::TdxTreeListView *view)
    {
        QAbstractItemView *v = view->findChild<QAbstractItemView *>();
        return v ? v->viewport() : nullptr;
    }
    int Count(const QString &sql) { return app().Value(sql).toInt(); }
    QString Said(int from) { return app().MessageTexts().mid(from).join(QLatin1Char('|')); }
};

// 生成业务单据 and 删除对应业务单据 on a sheet of 40 groups: another sheet's row, another tab, the sheet list's popup
// (删除单据), 修改单据 and 新增单据 tried at every step go nowhere; the run ends whole, on the sheet and tab it began
// on.
TEST_P(LongRunProgramTest, AQuickEntryRunCannotBeEntered)
{
    TestProgram &p = app();
    ASSERT_NE(p.OpenTab<QWidget>(QStringLiteral("材料入库")), nullptr); // another tab to go to
    TQuickDataEntryForm *form = Open();
    ASSERT_NE(form, nullptr);
    ImportSheet(form, QStringLiteral("其他单据"), StockIns(1, 900));
    ImportSheet(form, QStringLiteral("三月入库"), StockIns(40));
    ASSERT_EQ(form->tlRecList->count(), 2);
    ASSERT_EQ(form->tlRecList->focusedNode()->text(0), QStringLiteral("三月入库"));
    const int quickTab = TabBar()->currentIndex();
    const int otherTab = quickTab == 0 ? 1 : 0;

    for (const char *command : {"生成业务单据", "删除对应业务单据"}) {
        SCOPED_TRACE(command);
        LongRunProbe probe({
            {Viewport(form->tlRecListView), RowPoint(form->tlRecListView, 1)},
            {Viewport(form->tlRecListView), RowPoint(form->tlRecListView, 0), Qt::RightButton},
            {TabBar(), TabBar()->tabRect(otherTab).center()},
            {form->btnAlter},
            {form->btnNew},
        });
        const int said = int(p.MessageTexts().size());
        ASSERT_TRUE(p.Click(form, QString::fromUtf8(command)));
        EXPECT_GT(probe.Tries(), 20) << "the run did not let the user try";
        EXPECT_EQ(probe.Taken(), 0) << probe.TakenBy().join(',').toStdString();
        EXPECT_EQ(probe.EventsInTransactions(), 0);
        EXPECT_EQ(probe.RunTitle(), QString::fromUtf8(command));
        // the run ended whole where it began
        EXPECT_EQ(Said(said), QString::fromUtf8(command) == QStringLiteral("生成业务单据")
                                  ? QStringLiteral("生成成功！")
                                  : QStringLiteral("删除完成！"));
        EXPECT_EQ(TabBar()->currentIndex(), quickTab);
        EXPECT_EQ(form->tlRecList->focusedNode()->text(0), QStringLiteral("三月入库"));
        EXPECT_EQ(form->EditStatus(), shell::esNone);
        EXPECT_EQ(form->tlData->count(), 40);
        EXPECT_EQ(form->Progress(), nullptr);
        EXPECT_TRUE(p.LedgerConsistent());
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickData")), 2);
    // and the program is the user's again
    ASSERT_TRUE(p.ClickRow(form->tlRecListView, QStringLiteral("其他单据")));
    EXPECT_EQ(form->tlRecList->focusedNode()->text(0), QStringLiteral("其他单据"));
}

// "查询错误" → 删除 runs in one transaction: no event is handled in it, so a save the user tries meanwhile
// (生成业务单据 of the sheet shown, another tab) is never nested in it and never reported as saved; the documents
// listed go, counted as listed.
TEST_P(LongRunProgramTest, NoSaveNestsInTheDeletionOfTheErrorsList)
{
    TestProgram &p = app();
    ASSERT_NE(p.OpenTab<QWidget>(QStringLiteral("材料入库")), nullptr);
    TQuickDataEntryForm *form = Open();
    ASSERT_NE(form, nullptr);
    // 30 stock-ins whose sheet is deleted: left behind
    ImportSheet(form, QStringLiteral("遗留单据"), StockIns(30));
    int said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    ASSERT_EQ(Said(said), QStringLiteral("生成成功！"));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(testenv::ChooseMenuItem(testenv::OpenRowPopup(p, form->tlRecList, 0), QStringLiteral("删除单据")));
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 30);
    // a sheet not generated yet, shown: its 生成业务单据 would save documents
    ImportSheet(form, QStringLiteral("新单据"), StockIns(3, 500));

    form->NxPageControl1->setCurrentIndex(2);
    testenv::AnswerProjectPicker(p, Seed::ProName);
    form->SpeedButton1->click();
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_EQ(form->DBGrid1->count(), 30);

    const int quickTab = TabBar()->currentIndex();
    LongRunProbe probe({
        {form->btnSCDJ},
        {TabBar(), TabBar()->tabRect(quickTab == 0 ? 1 : 0).center()},
        {form->NxPageControl1->tabBar(), form->NxPageControl1->tabBar()->tabRect(0).center()},
    });
    p.Messages().QueueButton(platform::mrYes);
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("Button2")));
    EXPECT_EQ(Said(said), QStringLiteral("确定删除查询出的单据？|完成！删除单据30张。"));
    EXPECT_GT(probe.TriesInTransactions(), 0) << "the user never tried while the deletion's transaction was open";
    EXPECT_EQ(probe.Taken(), 0) << probe.TakenBy().join(',').toStdString();
    EXPECT_EQ(probe.EventsInTransactions(), 0);
    // nothing of the sheet shown was generated, nothing said it was
    EXPECT_FALSE(Said(said).contains(QStringLiteral("成功")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbQuickDataDetail WHERE SCDJ=1")), 0);
    EXPECT_EQ(TabBar()->currentIndex(), quickTab);
    EXPECT_EQ(form->NxPageControl1->currentIndex(), 2);
    EXPECT_EQ(form->DBGrid1->count(), 0);
    EXPECT_TRUE(p.LedgerConsistent());

    // the list answers to the project it was made for: another project chosen, 删除 deletes nothing it did not show
    ImportSheet(form, QStringLiteral("再遗留"), StockIns(2, 700));
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("生成业务单据")));
    ASSERT_EQ(Said(said), QStringLiteral("生成成功！"));
    p.Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(testenv::ChooseMenuItem(testenv::OpenRowPopup(p, form->tlRecList, 0), QStringLiteral("删除单据")));
    form->NxPageControl1->setCurrentIndex(2);
    ASSERT_TRUE(p.Click(form, QStringLiteral("查询")));
    ASSERT_EQ(form->DBGrid1->count(), 2);
    testenv::AnswerProjectPicker(p, Seed::OtherProName);
    form->SpeedButton1->click();
    EXPECT_EQ(form->DBGrid1->count(), 0);
    said = int(p.MessageTexts().size());
    ASSERT_TRUE(p.Click(form, QStringLiteral("Button2")));
    EXPECT_EQ(Said(said), QStringLiteral("没有查询出的单据，请先查询！"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM tbInLib")), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, LongRunProgramTest, testenv::AllBackends(), testenv::BackendName);

} // namespace
} // namespace programtest
