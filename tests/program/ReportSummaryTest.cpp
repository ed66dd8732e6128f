// "汇总报表" reached from the main window (成本分析汇总 → 汇总报表): the built-in catalogue, a user SQL report added
// through the definition editor, run with a condition into the tab " 报表" and printed (read back from the PDF), a
// condition that tries SQL finding nothing, the checks of a report's conditions, a report class not built yet, who
// may see an entry, a long run cancelled, the category drop-down, the catalogue read again after another login, and
// the SQL console for the holders of its right only.
#include "DB/Engine/IoTable.h"
#include "QueryFixture.h"
#include "basedata/organisation/OrganisationTables.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/ReportPreviewForm.h"
#include "reports/RptData.h"
#include "reports/summary/ReportSummaryForm.h"
#include "reports/summary/SqlForm.h"
#include "reports/summary/SumRptEditForm.h"
#include "reports/summary/SumRptTables.h"
#include "settlement/CostCriteria.h"
#include "shell/DocumentMan.h"
#include "support/LongRunProbe.h"
#include "toolkit/LongRun.h"
#include "toolkit/ProcessDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace testenv {
namespace reportsummarytest {

using namespace senvara;
using namespace senvara::rptsum;
using Seed = TestProgram::Seed;

const QString kTab = QStringLiteral("汇总报表");
const QString kMaterials = QStringLiteral("材料名称查询");

class ReportSummaryTest : public ProgramFixture {
protected:
    ProgramOptions Options() const override
    {
        ProgramOptions options;
        options.maintenanceMarker = true;
        return options;
    }

    // Focuses the entry without running it (the run follows only on a command).
    bool Focus(TReportSummaryForm *form, const QString &name)
    {
        QTreeWidgetItem *item = form->FindEntry(name);
        if (!item)
            return false;
        const QSignalBlocker quiet(form->tlRptList);
        TestProgram::Choose(form->tlRptList, item);
        return true;
    }

    // Adds a user SQL report under the focused heading through "增加子项" and the definition editor.
    void AddSqlReport(TReportSummaryForm *form, const QString &name, const QString &master)
    {
        app().AnswerNext<TSumRptEditForm>([&](TSumRptEditForm &dlg) {
            TestProgram::TypeInto(dlg.edtName, name);
            TestProgram::Tick(dlg.rbSQL, true);
            TestProgram::TypeInto(dlg.mmoMaster, master);
            TestProgram::Press(dlg.btnOK);
        });
        TestProgram::Choose(form->pmRptList->findChild<QAction *>(QStringLiteral("mnuAddChild")));
    }

    // The report in the tab " 报表" printed into a PDF; its text.
    QString PrintShownReport(TReportSummaryForm *form)
    {
        for (auto *preview : form->tsReport->findChildren<reports::TReportPreviewForm *>())
            if (!preview->isHidden())
                return app().PrintShown(preview).text;
        return QString();
    }
};

TEST_P(ReportSummaryTest, AUserReportRunsWithBoundConditionsIntoTheReportTabAndPrints)
{
    auto *form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    // the built-in catalogue: three headings under 系统报表, every entry shown to the administrator
    QTreeWidgetItem *top = form->tlRptList->topLevelItem(0);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text(0), QStringLiteral("系统报表"));
    ASSERT_EQ(top->childCount(), 3);
    EXPECT_EQ(top->child(1)->text(0), QStringLiteral("供应对账"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbSumRptInfo")).toInt(), 42);

    ASSERT_TRUE(Focus(form, QStringLiteral("其它")));
    AddSqlReport(form, kMaterials,
                 QStringLiteral("SELECT RESNO AS 材料编号, NAME AS 材料名称 FROM TBRESOURCE "
                                "WHERE NAME LIKE '%!RESNAME%' ORDER BY RESNO"));
    ASSERT_TRUE(form->FindEntry(kMaterials));
    EXPECT_EQ(form->FindEntry(kMaterials)->parent()->text(0), QStringLiteral("其它"));

    // focusing an entry does not run it at once; "查询" does
    TestProgram::TypeInto(form->edtResName, QStringLiteral("钢"));
    ASSERT_TRUE(Focus(form, kMaterials));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(form->pcMain->currentWidget(), form->tsReport);
    const QString printed = PrintShownReport(form);
    EXPECT_TRUE(printed.contains(Seed::Rebar)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("圆钢"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("水泥"))) << printed.toStdString();

    // a condition that tries SQL is a text to look for: nothing found, nothing changed
    const int materials = app().Value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE")).toInt();
    TestProgram::TypeInto(form->edtResName, QStringLiteral("x' OR '1'='1"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    const QString none = PrintShownReport(form);
    EXPECT_FALSE(none.contains(Seed::Rebar)) << none.toStdString();
    EXPECT_FALSE(none.contains(Seed::Cement)) << none.toStdString();
    TestProgram::TypeInto(form->edtResName, QStringLiteral("'; DELETE FROM TBRESOURCE; --"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE")).toInt(), materials);
}

// What the catalogue does acts on what is stored when it does it: a run reads the entry as another client left it
// since the list was read; a save meets a name another client stored meanwhile; deleting a heading takes the entries
// stored below it since.
TEST_P(ReportSummaryTest, TheCatalogueActsOnWhatIsStoredNow)
{
    auto *form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    ASSERT_TRUE(Focus(form, QStringLiteral("其它")));
    AddSqlReport(form, kMaterials,
                 QStringLiteral("SELECT RESNO AS 材料编号, NAME AS 材料名称 FROM TBRESOURCE ORDER BY RESNO"));
    ASSERT_TRUE(form->FindEntry(kMaterials));
    // another client narrows the statement to the cement
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbSumRptInfo SET MASTERSQL=? WHERE NAME=?"),
                                   {QStringLiteral("SELECT RESNO AS 材料编号, NAME AS 材料名称 FROM TBRESOURCE "
                                                   "WHERE RESNO='SN-001'"),
                                    kMaterials}));
    ASSERT_TRUE(Focus(form, kMaterials));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    const QString printed = PrintShownReport(form);
    EXPECT_TRUE(printed.contains(Seed::Cement)) << printed.toStdString();
    EXPECT_FALSE(printed.contains(Seed::Rebar)) << printed.toStdString();

    // the name is taken by another client after the editor checked it: the save refuses, nothing is written twice
    TSumRptCatalogue catalogue(&app().Db(), app().EveryRight());
    auto table = db::TIoTable::Create<TSumRptInfoTable>(&app().Db(), QStringLiteral("1=0"));
    auto *record = table->NewRecordAs<TSumRptInfo>();
    record->ParentID = QStringLiteral("002");
    record->Name = kMaterials;
    record->Kind = srkSql;
    QString error;
    EXPECT_FALSE(catalogue.SaveEntry(*table, record, &error));
    EXPECT_EQ(error, kMaterials + QStringLiteral(",名字已存在！"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbSumRptInfo WHERE NAME=?"), {kMaterials}).toInt(), 1);

    // an entry stored under 其它 by another client goes with the heading
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("INSERT INTO tbSumRptInfo (ID,PARENTID,SEQ,NAME,KIND,ISSYS) "
                                                  "VALUES ('late','002',9,'后加的报表',2,0)")));
    ASSERT_TRUE(Focus(form, QStringLiteral("其它")));
    app().Messages().QueueButton(platform::mrYes);
    TestProgram::Choose(form->pmRptList->findChild<QAction *>(QStringLiteral("mnuDel")));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbSumRptInfo WHERE PARENTID='002' OR ID='002'")).toInt(),
              0);
}

// Moving through the tree only restarts the wait; once the focus rests the entry runs. The built-in 材料库报表 (a
// stored statement) runs that way into " 报表" and prints every material.
TEST_P(ReportSummaryTest, AnEntryRunsOnceTheFocusRestsAndABuiltInStatementPrints)
{
    auto *form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    QWidget *before = form->pcMain->currentWidget();
    ASSERT_NE(before, form->tsReport);
    for (const char *name : {"收发存表", "月结报表", "供应商往来帐(一)", "材料库报表"}) {
        QTreeWidgetItem *item = form->FindEntry(QString::fromUtf8(name));
        ASSERT_TRUE(item) << name;
        TestProgram::Choose(form->tlRptList, item); // as the arrow keys move it
        EXPECT_TRUE(form->tmRun->isActive()) << name;
        QCoreApplication::processEvents();
        EXPECT_EQ(form->pcMain->currentWidget(), before) << name;
    }
    // the wait ends (driven here without waiting for it)
    form->tmRun->stop();
    form->tmRun->setInterval(0);
    form->tmRun->start();
    for (int i = 0; i < 50 && form->pcMain->currentWidget() != form->tsReport; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(form->pcMain->currentWidget(), form->tsReport);
    const QString printed = PrintShownReport(form);
    EXPECT_TRUE(printed.contains(Seed::Rebar)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(Seed::Cement)) << printed.toStdString();
}

TEST_P(ReportSummaryTest, ConditionsAreCheckedAndEntriesThatCannotRunSaySo)
{
    auto *form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    // the open project comes preset; without one the reports that need it ask for it
    EXPECT_EQ(form->edtProName->text(), Seed::ProName);
    TestProgram::TypeInto(form->edtProName, QString());
    const struct {
        const char *entry, *message;
    } cases[] = {
        {"历史购买记录报表", "请选择项目！"},
        {"收发存表", "请选择项目！"},
        {"收发存表", "尚未提供"}, // its class taken out of the program below
    };
    // the class of the last case is taken away while it runs, and given back after
    const TRptSumFactory sfc = SumReportClass(QStringLiteral("TRptSFCReceipt"));
    ASSERT_TRUE(sfc);
    const auto restore = qScopeGuard([&] { RegisterSumReportClass(QStringLiteral("TRptSFCReceipt"), sfc); });
    for (const auto &c : cases) {
        if (QString::fromUtf8(c.message) == QStringLiteral("尚未提供"))
            UnregisterSumReportClass(QStringLiteral("TRptSFCReceipt"));
        ASSERT_TRUE(Focus(form, QString::fromUtf8(c.entry)));
        const int before = int(app().MessageTexts().size());
        EXPECT_FALSE(form->RunFocused());
        const QStringList said = app().MessageTexts().mid(before);
        ASSERT_EQ(said.size(), 1) << c.entry;
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.message))) << said[0].toStdString();
    }
    // a statement that writes is refused in the editor and never stored
    ASSERT_TRUE(Focus(form, QStringLiteral("其它")));
    AddSqlReport(form, QStringLiteral("清空材料"), QStringLiteral("UPDATE TBRESOURCE SET REMARK=(SELECT 'x')"));
    EXPECT_FALSE(form->FindEntry(QStringLiteral("清空材料")));
    EXPECT_TRUE(app().MessageTexts().last().contains(QStringLiteral("SELECT")));
    // the same entry name twice is refused
    AddSqlReport(form, QStringLiteral("收发存表"), QStringLiteral("SELECT 1 AS N"));
    EXPECT_EQ(app().MessageTexts().last(), QStringLiteral("收发存表,名字已存在！"));
}

// A report whose statement runs long shows that it runs, and "取消" stops the statement in the database: nothing of
// it is shown, the window says so, and it runs the next report as before.
TEST_P(ReportSummaryTest, ALongRunIsCancelledAndTheWindowStaysUsable)
{
    auto *form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    const QString slow = QStringLiteral("长时间报表");
    ASSERT_TRUE(Focus(form, QStringLiteral("其它")));
    AddSqlReport(form, slow,
                 QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I+1 FROM N WHERE I<2000000000) "
                                "SELECT COUNT(*) AS 数量 FROM N"));
    ASSERT_TRUE(Focus(form, QStringLiteral("其它")));
    AddSqlReport(form, kMaterials,
                 QStringLiteral("SELECT RESNO AS 材料编号, NAME AS 材料名称 FROM TBRESOURCE ORDER BY RESNO"));
    ASSERT_TRUE(form->FindEntry(slow));

    // the run's window is modal: the user tries the report list and the main window's pages, and presses the run's
    // "取消" as soon as the run shows it
    bool offered = false;
    QList<testenv::LongRunProbe::Try> tries = testenv::LongRunProbe::MainWindowTries();
    tries << testenv::LongRunProbe::Try{form->tlRptList};
    testenv::LongRunProbe probe(tries, [&] {
        toolkit::TLongRun *run = toolkit::TLongRun::Current();
        if (offered || !run || !run->Window() || !run->Window()->btnCancel->isVisible())
            return;
        offered = form->pbRun->isVisible() && !form->tlRptList->isEnabled() && !form->btnRun->isEnabled();
        testenv::LongRunProbe::SystemClick(run->Window()->btnCancel);
    });
    ASSERT_TRUE(Focus(form, slow));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_GT(probe.Tries(), 0);
    EXPECT_EQ(probe.Taken(), 0) << probe.TakenBy().join(',').toStdString();
    EXPECT_EQ(probe.RunTitle(), slow);
    EXPECT_TRUE(offered);
    EXPECT_FALSE(form->Running());
    EXPECT_TRUE(form->lblBusy->text().contains(QStringLiteral("已取消"))) << form->lblBusy->text().toStdString();
    EXPECT_FALSE(form->tsReport->findChild<reports::TReportPreviewForm *>());
    EXPECT_NE(form->pcMain->currentWidget(), form->tsReport);
    EXPECT_FALSE(form->pbRun->isVisible());
    EXPECT_TRUE(form->tlRptList->isEnabled());

    ASSERT_TRUE(Focus(form, kMaterials));
    ASSERT_TRUE(app().Click(form, QStringLiteral("查询")));
    EXPECT_TRUE(form->lblBusy->text().isEmpty()) << form->lblBusy->text().toStdString();
    EXPECT_EQ(form->pcMain->currentWidget(), form->tsReport);
    const QString printed = PrintShownReport(form);
    EXPECT_TRUE(printed.contains(Seed::Rebar)) << printed.toStdString();
}

// "材料类别：" drops the category tree down; a click on a category puts its name into the box, and the run reads it.
TEST_P(ReportSummaryTest, TheCategoryComesFromTheDropDownTree)
{
    auto *form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    TestProgram::Press(form->btnResType);
    auto *popup = form->findChild<QFrame *>(QStringLiteral("pnlResIndex"));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    auto *tree = popup->findChild<platform::TdxTreeList *>(QStringLiteral("tlResIndex"));
    ASSERT_TRUE(tree);
    ASSERT_GT(tree->count(), 0);
    const QString category = QStringLiteral("钢材"); // a category of the seeded materials
    ASSERT_TRUE(
        TestProgram::ClickRow(form->findChild<platform::TdxTreeListView *>(QStringLiteral("tlResIndex")), category));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(form->edtResType->text(), category);
    EXPECT_EQ(form->ReadConditions().ResType, category);
}

// Another user logs in while the tab is open in the background: the tree shows that user's entries at once, not
// only when the tab becomes the active tab again.
TEST_P(ReportSummaryTest, AnotherLoginReadsTheCatalogueAgain)
{
    auto *form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbSumRptInfo SET RIGHTS=? WHERE NAME=?"),
                                   {QStringLiteral("王力;"), QStringLiteral("供应对账")}));
    form->ReloadModule();
    EXPECT_FALSE(form->FindEntry(QStringLiteral("供应对账"))); // restricted to 王力
    EXPECT_FALSE(form->tlRptList->isColumnHidden(1));          // the administrator maintains the catalogue

    app().AddUser(QStringLiteral("wang"), QStringLiteral("王力"), QStringLiteral("140;"));
    ASSERT_TRUE(app().LogInAs(QStringLiteral("wang")));
    EXPECT_TRUE(form->FindEntry(QStringLiteral("供应对账")));
    EXPECT_TRUE(form->FindEntry(QStringLiteral("供应商往来帐(一)")));
    EXPECT_TRUE(form->tlRptList->isColumnHidden(1));

    app().AddUser(QStringLiteral("li"), QStringLiteral("李"), QStringLiteral("140;"));
    ASSERT_TRUE(app().LogInAs(QStringLiteral("li")));
    EXPECT_FALSE(form->FindEntry(QStringLiteral("供应对账")));
    EXPECT_TRUE(form->FindEntry(QStringLiteral("收发存表")));
}

// Deleting a heading asks and takes what lies below it; "重取系统报表" brings the built-in entries back with who may
// see them; a user sees no entry restricted to others, nor what lies below it, and has no maintenance.
TEST_P(ReportSummaryTest, MaintenanceRestoreAndWhoSeesAnEntry)
{
    auto *form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbSumRptInfo SET RIGHTS=? WHERE NAME=?"),
                                   {QStringLiteral("wangli;"), QStringLiteral("供应对账")}));
    ASSERT_TRUE(Focus(form, QStringLiteral("其它")));
    app().Messages().QueueButton(platform::mrYes);
    TestProgram::Choose(form->pmRptList->findChild<QAction *>(QStringLiteral("mnuDel")));
    EXPECT_FALSE(form->FindEntry(QStringLiteral("预算汇总表")));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbSumRptInfo")).toInt(), 38);
    TestProgram::Choose(form->pmRptList->findChild<QAction *>(QStringLiteral("c1")));
    EXPECT_TRUE(form->FindEntry(QStringLiteral("预算汇总表")));
    EXPECT_EQ(app()
                  .Value(QStringLiteral("SELECT RIGHTS FROM tbSumRptInfo WHERE NAME=?"), {QStringLiteral("供应对账")})
                  .toString(),
              QStringLiteral("wangli;"));

    app().AddUser(QStringLiteral("li"), QStringLiteral("李"), QStringLiteral("140;"));
    ASSERT_TRUE(app().LogInAs(QStringLiteral("li")));
    form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    form->ReloadModule(); // as each time its tab becomes the active tab
    EXPECT_TRUE(form->FindEntry(QStringLiteral("收发存表")));
    EXPECT_FALSE(form->FindEntry(QStringLiteral("供应对账")));
    EXPECT_FALSE(form->FindEntry(QStringLiteral("供应商往来帐(一)")));
    EXPECT_TRUE(form->tlRptList->isColumnHidden(1));
    for (QAction *action : form->pmRptList->actions())
        EXPECT_FALSE(action->isVisible()) << action->text().toStdString();
}

// 修改 on a focused entry: the editor shows it, checks its statement through 查主数据 / 查从数据 (the query-only
// console), copies a template into the report folder under the very file name a run reads (a name with "/" or
// "../" stays inside the folder), and a renamed entry keeps its place; the name cannot outgrow its column.
TEST_P(ReportSummaryTest, AlteringAnEntryRenamesItAndCopiesItsTemplateIntoTheReportFolder)
{
    auto *form = app().OpenTab<TReportSummaryForm>(kTab);
    ASSERT_TRUE(form);
    ASSERT_TRUE(Focus(form, QStringLiteral("其它")));
    AddSqlReport(form, kMaterials, QStringLiteral("SELECT RESNO AS 材料编号 FROM TBRESOURCE ORDER BY RESNO"));
    ASSERT_TRUE(Focus(form, kMaterials));

    const QString source = app().AppDir() + QStringLiteral("/picked-template.xml");
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<report/>");
    }
    QStringList seen;
    const struct {
        const char *name, *copy;
    } names[] = {{"A/B", "A_B.xml"}, {"../../逃出", "_.._逃出.xml"}};
    for (const auto &n : names) {
        app().AnswerNext<TSumRptEditForm>([&](TSumRptEditForm &dlg) {
            EXPECT_EQ(dlg.edtName->text(), kMaterials);
            EXPECT_EQ(dlg.edtName->maxLength(), 100);
            app().AnswerNext<TSQLForm>([&](TSQLForm &console) {
                seen << console.mmoSQL->toPlainText();
                EXPECT_TRUE(console.rbDelete->isHidden());
                console.reject();
            });
            TestProgram::Press(dlg.btnMaster);
            TestProgram::TypeInto(dlg.edtName, QString::fromUtf8(n.name));
            app().Messages().QueueFile(source);
            TestProgram::Press(dlg.btnTemplate);
            dlg.reject();
        });
        TestProgram::Choose(form->pmRptList->findChild<QAction *>(QStringLiteral("mnuAlter")));
        EXPECT_TRUE(QFileInfo::exists(reports::ReportFolder() + QLatin1Char('/') + QString::fromUtf8(n.copy)))
            << n.name;
        EXPECT_EQ(TemplateFileName(QString::fromUtf8(n.name)), QString::fromUtf8(n.copy));
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(reports::ReportFolder()).filePath(QStringLiteral("../../逃出.xml"))));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0], QStringLiteral("SELECT RESNO AS 材料编号 FROM TBRESOURCE ORDER BY RESNO"));
    // the cancelled editor changed nothing
    EXPECT_TRUE(form->FindEntry(kMaterials));

    const QString renamed = QStringLiteral("材料编号查询");
    app().AnswerNext<TSumRptEditForm>([&](TSumRptEditForm &dlg) {
        TestProgram::TypeInto(dlg.edtName, renamed);
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(Focus(form, kMaterials));
    TestProgram::Choose(form->pmRptList->findChild<QAction *>(QStringLiteral("mnuAlter")));
    EXPECT_FALSE(form->FindEntry(kMaterials));
    ASSERT_TRUE(form->FindEntry(renamed));
    EXPECT_EQ(form->FindEntry(renamed)->parent()->text(0), QStringLiteral("其它"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbSumRptInfo WHERE NAME=?"), {renamed}).toInt(), 1);
}

// The SQL console: only for the holders of its right; it says how many rows a change touched, shows what a query
// returns, refuses a change in "查询", and writes every statement it ran to the operation log.
TEST_P(ReportSummaryTest, TheConsoleIsForTheHoldersOfItsRightAndTellsWhatHappened)
{
    QStringList outcomes;
    const auto run = [&](const QString &sql, bool change) {
        app().AnswerNext<TSQLForm>([&, sql, change](TSQLForm &dlg) {
            TestProgram::TypeInto(dlg.mmoSQL, sql);
            TestProgram::Tick((change ? dlg.rbDelete : dlg.rbQuery), true);
            outcomes << dlg.Execute();
            if (!change && dlg.grdResult->rowCount() > 0)
                outcomes << dlg.grdResult->item(0, 0)->text();
            dlg.reject();
        });
        return app().RunMain(QStringLiteral("SQL"));
    };
    ASSERT_TRUE(run(QStringLiteral("UPDATE TBRESOURCE SET REMARK='x' WHERE RESNO='GJ-001' OR RESNO='GJ-002'"), true));
    ASSERT_TRUE(run(QStringLiteral("SELECT RESNO FROM TBRESOURCE WHERE REMARK='x' ORDER BY RESNO"), false));
    ASSERT_TRUE(run(QStringLiteral("DELETE FROM TBRESOURCE"), false));
    // a statement that is no INSERT/UPDATE/DELETE has no count of its own: none is shown (not the UPDATE's)
    ASSERT_TRUE(run(QStringLiteral("CREATE TABLE TBCONSOLE_T (ID INTEGER)"), true));
    ASSERT_TRUE(run(QStringLiteral("  -- a note\n insert into TBCONSOLE_T (ID) VALUES (1)"), true));
    ASSERT_EQ(outcomes.size(), 6);
    EXPECT_EQ(outcomes[0], QStringLiteral("执行成功!2 行受影响"));
    EXPECT_EQ(outcomes[1], QStringLiteral("成功!共 2 行"));
    EXPECT_EQ(outcomes[2], Seed::Rebar);
    EXPECT_TRUE(outcomes[3].contains(QStringLiteral("删除"))) << outcomes[3].toStdString();
    EXPECT_EQ(outcomes[4], QStringLiteral("执行成功!"));
    EXPECT_EQ(outcomes[5], QStringLiteral("执行成功!1 行受影响"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE")).toInt(), 3);
    // the log holds each statement with its outcome
    const auto logged = [&](const char *pattern) {
        return app()
            .Value(QStringLiteral("SELECT COUNT(*) FROM TBSYSLOG WHERE OPTYPE=? AND OPCONTENT LIKE ?"),
                   {QStringLiteral("执行SQL"), QString::fromUtf8(pattern)})
            .toInt();
    };
    EXPECT_EQ(logged("UPDATE TBRESOURCE%执行成功!2 行受影响"), 1);
    EXPECT_EQ(logged("SELECT RESNO%成功!共 2 行"), 1);
    EXPECT_EQ(logged("CREATE TABLE TBCONSOLE_T%执行成功!"), 1);
    // a valid query that finds no row: "失败!" and an empty grid
    int emptyRows = -1;
    app().AnswerNext<TSQLForm>([&](TSQLForm &dlg) {
        TestProgram::TypeInto(dlg.mmoSQL, QStringLiteral("SELECT RESNO FROM TBRESOURCE WHERE RESNO='NO-SUCH'"));
        TestProgram::Tick(dlg.rbQuery, true);
        outcomes << dlg.Execute();
        emptyRows = dlg.grdResult->rowCount();
        dlg.reject();
    });
    ASSERT_TRUE(app().RunMain(QStringLiteral("SQL")));
    EXPECT_EQ(outcomes.last(), QStringLiteral("失败!"));
    EXPECT_EQ(emptyRows, 0);
    EXPECT_EQ(logged("SELECT RESNO FROM TBRESOURCE WHERE RESNO='NO-SUCH'%失败!"), 1);
    // a statement that fails is logged as failed
    QString failure;
    app().AnswerNext<TSQLForm>([&](TSQLForm &dlg) {
        TestProgram::TypeInto(dlg.mmoSQL, QStringLiteral("UPDATE NO_SUCH_TABLE SET X=1"));
        TestProgram::Tick(dlg.rbDelete, true);
        try {
            failure = dlg.Execute();
        } catch (const db::EDatabaseError &) {
            failure = QStringLiteral("raised");
        }
        dlg.reject();
    });
    ASSERT_TRUE(app().RunMain(QStringLiteral("SQL")));
    EXPECT_FALSE(failure.contains(QStringLiteral("成功"))) << failure.toStdString();
    EXPECT_EQ(logged("UPDATE NO_SUCH_TABLE%失败!"), 1);

    // the right is checked where the statement runs: a console held by someone without 1698 changes nothing
    const struct {
        const char *permission;
        bool runs;
    } holders[] = {{"1697;", false}, {"16980;", false}, {"", false}, {"1698;", true}};
    for (const auto &h : holders) {
        TSQLForm console(&app().Db(), QString::fromUtf8(h.permission), {});
        console.show();
        TestProgram::TypeInto(console.mmoSQL, QStringLiteral("UPDATE TBRESOURCE SET REMARK='y' WHERE RESNO='GJ-001'"));
        TestProgram::Tick(console.rbDelete, true);
        const QString outcome = console.Execute();
        EXPECT_EQ(outcome == QStringLiteral("没有执行SQL的权限！"), !h.runs) << h.permission;
        EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM TBRESOURCE WHERE REMARK='y'")).toInt(),
                  h.runs ? 1 : 0)
            << h.permission;
    }

    app().SetRights(app().EveryRight().remove(QStringLiteral("1698;")));
    EXPECT_NE(app().MainCommand(QStringLiteral("SQL")), CommandState::Enabled);
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportSummaryTest, AllBackends(), BackendName);

} // namespace reportsummarytest
} // namespace testenv
