// The machinery register reached from the main window (其他管理 -> 机械管理 -> tab "机械设备管理") and driven as a
// user drives it, on both backends: machines through "机械信息" (the proposed number, the checks in their order, a
// number taken twice on one day, a stored number that never changes); records through their dialogs on the page of
// the focused machine (a project typed instead of picked, the look-ups, numbers that are no numbers, the fuel's
// amount, the repairs' footer); only the page shown read, with project names as they are now; a machine deleted with
// all its records; the two summaries searched, exported and printed; every list printed and read back; and the
// rights of the changes kept by the manager.
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoTable.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "lease/machinery/JXMan.h"
#include "lease/machinery/JXManForm.h"
#include "lease/machinery/JXRecordDlg.h"
#include "lease/machinery/JXRecordPage.h"
#include "lease/machinery/JXStore.h"
#include "lease/machinery/JXTables.h"
#include "platform/core/MessageBoxes.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "reports/PrintFields.h"
#include "reports/RptDataForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "support/FailingWrites.h"
#include "support/ProgramFixture.h"
#include "support/ProgramFixtureExtras.h"
#include "support/SheetTexts.h"
#include "toolkit/DocRoutines.h"
#include "toolkit/SmallDialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace testenv {
namespace machineryprogramtest {

using namespace senvara;
using namespace senvara::machinery;
using Seed = TestProgram::Seed;

// Runs the machinery register's scenarios in a test program, once per backend. A scenario usually
// stores its rows first, then opens the ledger tab and works through clicks, queued answers and
// typed text; the outcome is read from the grids, the messages, the printed pages or the database
// by SQL. Order matters: the answer to a dialog, question or file prompt is queued before the
// click that brings it up, and what a dialog handler noted in local variables is checked after
// that click returns. Database changes made behind the open form stand for other users' work.
const QString kTab = QStringLiteral("机械设备管理");

// The shared fixture: it stores rows without the dialogs, opens the tab and reads controls back.
// The test parameter is the backend, and googletest builds a new object for each test and
// parameter, so nothing held here carries over from one scenario to the next.
class MachineryProgramTest : public ProgramFixture {
protected:
    // The menu state is checked with EXPECT because googletest's ASSERT macros return without a
    // value and cannot stand in a function that returns one. A tab that did not open therefore
    // comes back as a pointer the caller has to test, which is why the scenarios follow this call
    // with ASSERT_TRUE(form).
    TJXManForm *OpenLedger()
    {
        EXPECT_EQ(app().MainCommand(QStringLiteral("机械管理")), CommandState::Enabled);
        return app().OpenTab<TJXManForm>(kTab);
    }
    // The manager is looked up by its id and cast, so the result is null when the workspace holds
    // no manager of that type; a caller asserts it before use.
    TJXMan *Man() const { return qobject_cast<TJXMan *>(app().Workspace().Manager(shell::TManagerId::JX)); }

    // A machine and records stored as the dialogs store them.
    void StoreMachine(const char *num, const char *name, double total = 0, const char *spec = "",
                      const char *source = "公司采购")
    {
        TJXInfo m;
        m.Num = QString::fromUtf8(num);
        m.Name = QString::fromUtf8(name);
        m.Spec = QString::fromUtf8(spec);
        m.Unt = QStringLiteral("台");
        m.Source = QString::fromUtf8(source);
        m.Total = total;
        // The counter is shared with StoreRecord, so positions run on across machines and records.
        // With two machines and one use record stored, the machines get 1 and 2 and the record
        // gets 3.
        m.Seq = ++m_seq;
        const TJXWrite w = StoreJXRecord(app().Db(), TJXKind::Machine, m, nullptr);
        // A refused seed is reported in the store's own words, which explains the failures that
        // follow from the missing row.
        EXPECT_TRUE(w.Ok) << w.Refusal.toStdString();
    }
    void StoreRecord(TJXKind kind, const char *machine, const QString &proNo, const QVariantHash &values = {})
    {
        // The object is made from the kind's class name and filled by column name, so one helper
        // serves the use, repair, depreciation, other-cost and fuel records without knowing their
        // types.
        std::unique_ptr<db::TIoObject> r = db::TIoObject::CreateOfClass(JXRecordClass(kind), nullptr);
        r->SetValue(QStringLiteral("JXNo"), QString::fromUtf8(machine));
        r->SetValue(QStringLiteral("ProNo"), proNo);
        r->SetValue(QStringLiteral("Seq"), ++m_seq);
        // The test's own values come after the machine, project and position, so they can replace
        // those three, and before the mandatory texts are filled in, so a name given by the test
        // is kept.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r->SetValue(it.key(), it.value());
        // the mandatory 负责人, 维修人 or 经办人, where the test gave none
        for (const TJXField &field : JXKindRow(kind).fields)
            if (field.required && field.kind == TJXFieldKind::Text &&
                r->Value(QLatin1String(field.column)).toString().isEmpty())
                r->SetValue(QLatin1String(field.column), QStringLiteral("王五"));
        const TJXWrite w = StoreJXRecord(app().Db(), kind, *r, nullptr);
        // Required fields of other kinds than text are not filled in above; a test that leaves one
        // out would see the store's refusal printed here.
        EXPECT_TRUE(w.Ok) << w.Refusal.toStdString();
    }

    // A click on the tab of that caption, as the user shows another page.
    static void ShowPage(QTabWidget *tabs, const QString &caption)
    {
        // Captions are compared without surrounding blanks, so a tab padded for looks is still
        // found. The first match ends the search; a caption that matches nothing is reported as a
        // failure, yet the calling test goes on.
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).trimmed() == caption.trimmed()) {
                TestProgram::Choose(tabs, i); // brought into view first when the bar scrolls
                // The tab's rectangle is asked for after the tab was brought into view, since
                // scrolling the bar moves it and an earlier rectangle could miss.
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                // Events posted by the click run here, so that the caller can look at the page
                // straight away.
                TestProgram::ProcessEvents();
                return;
            }
        ADD_FAILURE() << "no page " << caption.toStdString();
    }
    static QLineEdit *Edit(TJXRecordDlg &dlg, const char *name)
    {
        // The name has to be that of a line edit: the cast gives null for a combo box or a date,
        // and callers use the pointer at once. Those other controls are cast where they are
        // needed.
        return qobject_cast<QLineEdit *>(dlg.Control(QString::fromLatin1(name)));
    }
    static QString Cells(platform::TdxTreeList *grid, const QString &caption)
    {
        // One column is joined into one text, so a single comparison covers the count, the order
        // and the values, as in "M1|M1|M2". Two rows with empty cells give "|", while one empty
        // cell and an empty grid both give an empty text; the row count has to tell those two
        // apart.
        QStringList cells;
        for (int r = 0; r < grid->count(); ++r)
            cells << TestProgram::Cell(grid, r, caption);
        return cells.join(QLatin1Char('|'));
    }
    // This is the latest message whenever it came, so an old one still answers. Where the same
    // text could stand from before, a test counts the messages or clears them first.
    QString LastMessage() const { return app().Messages().Last().text(); }

    // The names the window handed its print are those the table of print names declares for the code.
    void ExpectSentAsDeclared(int code) { testenv::ExpectPrintSentAsDeclared(app(), code); }

    // A print of the form's command; with SENVARA_PRINT_SHOTS=<folder> its pages are kept there as pictures.
    PrintedPages Print(TJXManForm *form, const char *command)
    {
        const PrintedPages printed = app().Print(form, QString::fromLatin1(command));
        const QString shots = qEnvironmentVariable("SENVARA_PRINT_SHOTS");
        // Pictures are made only on request and only of a successful print. The outcome of the
        // converter is ignored, so a machine without pdftoppm still runs the tests.
        if (!shots.isEmpty() && printed.printed) {
            QDir().mkpath(shots);
            // The call waits until the converter has ended, so the PDF is still there while it is
            // read. The command's name begins the names of the pictures, so a second print of the
            // same command, such as that on the other backend, writes over the first.
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"), printed.pdf,
                               QDir(shots).filePath(QString::fromLatin1(command))});
        }
        return printed;
    }

    // The position given to the last stored row. It is raised before use, so the first row of a
    // test gets 1.
    int m_seq = 0;
};

// Adds one machine through all the refusals, then two more on the same proposed number, changes
// the first and cancels a fourth. The counts build on one another: 1, then 3, and still 3 after
// the cancel.
TEST_P(MachineryProgramTest, MachinesThroughTheirDialog)
{
    TJXManForm *form = OpenLedger();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->tlJXList->count(), 0);
    // the proposal: "JXSB" and the database's date of today, read here
    const QString proposed =
        QStringLiteral("JXSB") + app()
                                     .Value(GetParam() == testenv::Backend::PostgreSQL
                                                ? QStringLiteral("SELECT to_char(CURRENT_DATE,'YYYYMMDD')")
                                                : QStringLiteral("SELECT strftime('%Y%m%d','now','localtime')"))
                                     .toString();
    // Four letters and eight digits of the date make 12, for example JXSB20260301. A date query
    // that gave nothing would leave 4 and stop the test here, before the proposal is compared.
    ASSERT_EQ(proposed.size(), 12) << proposed.toStdString();

    // the checks in their order, each leaving the dialog open with what was typed
    QStringList said;
    // Both flags start as false, so the checks after the click also fail when the dialog did not
    // come up at all.
    bool numberFree = false, redLabels = false;
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("机械信息"));
        QLineEdit *number = Edit(dlg, "edtJXNO");
        numberFree = number->text() == proposed && !number->isReadOnly();
        // The red captions are those of the number, the name and the source, the same three whose
        // absence is refused below.
        redLabels = dlg.Caption(QStringLiteral("edtJXNO"))->palette().color(QPalette::WindowText) == Qt::red &&
                    dlg.Caption(QStringLiteral("edtName"))->palette().color(QPalette::WindowText) == Qt::red &&
                    dlg.Caption(QStringLiteral("cbbSource"))->palette().color(QPalette::WindowText) == Qt::red;
        // the proposal cleared: no number
        TestProgram::TypeInto(number, QStringLiteral("  "));
        TestProgram::Press(dlg.btnOK);
        // The text is noted right after the press, because the next refusal takes its place as the
        // last message.
        said << LastMessage();
        // a number typed with blanks is kept without them
        TestProgram::TypeInto(number, QStringLiteral("  JX-001 "));
        TestProgram::Press(dlg.btnOK);
        said << LastMessage();
        // With the name typed but no source chosen, the refusal moves on to the source. Model and
        // unit are filled at the same time, so nothing else is left to complain about but the
        // amount.
        TestProgram::TypeInto(Edit(dlg, "edtName"), QStringLiteral("挖掘机"));
        TestProgram::TypeInto(Edit(dlg, "edtSpec"), QStringLiteral("PC200-8"));
        TestProgram::TypeInto(Edit(dlg, "edtUnt"), QStringLiteral("台"));
        TestProgram::Press(dlg.btnOK);
        said << LastMessage();
        TestProgram::Choose(qobject_cast<QComboBox *>(dlg.Control(QStringLiteral("cbbSource"))),
                            QStringLiteral("公司采购"));
        // Everything else is in order by now, so the refusal of "abc" can only concern the amount.
        TestProgram::TypeInto(Edit(dlg, "edtTotal"), QStringLiteral("abc"));
        TestProgram::Press(dlg.btnOK);
        said << LastMessage();
        EXPECT_TRUE(dlg.isVisible());
        TestProgram::TypeInto(Edit(dlg, "edtTotal"), QStringLiteral("350000.5"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddJX")));
    EXPECT_TRUE(numberFree);
    EXPECT_TRUE(redLabels);
    // The order of the texts shows the order of the checks: at the first press the number, the
    // name and the source were all missing, yet only the number was named.
    EXPECT_EQ(said, (QStringList{QStringLiteral("请输入机械编号！"), QStringLiteral("请输入设备名称！"),
                                 QStringLiteral("请输入设备来源！"), QStringLiteral("请输入正确的金额！")}));
    EXPECT_EQ(LastMessage(), QStringLiteral("保存成功！"));
    const QList<QVariantList> stored =
        app().Rows(QStringLiteral("SELECT NUM, NAME, SPEC, SOURCE, TOTAL, SEQ FROM tbJXInfo"));
    // The rows are indexed below, so an empty result has to end the test here.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), QStringLiteral("JX-001"));
    EXPECT_EQ(stored[0][1].toString(), QStringLiteral("挖掘机"));
    EXPECT_EQ(stored[0][3].toString(), QStringLiteral("公司采购"));
    EXPECT_DOUBLE_EQ(stored[0][4].toDouble(), 350000.5);
    // The dialog gives the first machine of an empty ledger position 1.
    EXPECT_EQ(stored[0][5].toInt(), 1);
    ASSERT_EQ(form->tlJXList->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->tlJXList, 0, QStringLiteral("机械编号")), QStringLiteral("JX-001"));

    // two machines the same day: the second keeps the proposal only after the first was given another number
    const auto addKeepingProposal = [&](const char *name, const QString &otherwise) {
        // The handler runs inside the click below, while this lambda's parameters still exist, so
        // they may be held by reference.
        app().AnswerNext<TJXRecordDlg>([&, name](TJXRecordDlg &dlg) {
            TestProgram::TypeInto(Edit(dlg, "edtName"), QString::fromUtf8(name));
            TestProgram::TypeInto(Edit(dlg, "edtTotal"), QStringLiteral("2.5"));
            TestProgram::Choose(qobject_cast<QComboBox *>(dlg.Control(QStringLiteral("cbbSource"))),
                                QStringLiteral("借入"));
            TestProgram::Press(dlg.btnOK);
            // A dialog still visible after the press means the save was refused; only then is the
            // other number typed and the press repeated.
            if (dlg.isVisible() && !otherwise.isEmpty()) {
                said << LastMessage();
                TestProgram::TypeInto(Edit(dlg, "edtJXNO"), otherwise);
                TestProgram::Press(dlg.btnOK);
            }
        });
        // ASSERT leaves this lambda, not the test; a failure here is recorded and the test
        // continues with the next call.
        ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddJX")));
    };
    said.clear();
    // The first machine takes the proposal without a refusal, so its "-X" is not used. The second
    // is offered the same number, is refused once and is stored with "-2", which is why one
    // message is expected and not two.
    addKeepingProposal("装载机", proposed + QStringLiteral("-X"));
    addKeepingProposal("吊车", proposed + QStringLiteral("-2"));
    EXPECT_EQ(said, QStringList{QStringLiteral("设备编号已存在，请修改！")});
    EXPECT_EQ(Cells(form->tlJXList, QStringLiteral("机械编号")),
              QStringLiteral("JX-001|") + proposed + QLatin1Char('|') + proposed + QStringLiteral("-2"));
    // the footer sums the amounts with three decimals
    EXPECT_EQ(form->tlJXList->footerText(TestProgram::Column(form->tlJXList, QStringLiteral("金额"))),
              QStringLiteral("350005.500"));

    // a stored machine's number is shown and fixed; its change is stored, no duplicate check asked
    bool fixed = false;
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        // The amount comes back in the dialog as it was typed, without the footer's three
        // decimals.
        fixed = Edit(dlg, "edtJXNO")->text() == QStringLiteral("JX-001") && Edit(dlg, "edtJXNO")->isReadOnly() &&
                Edit(dlg, "edtTotal")->text() == QStringLiteral("350000.5");
        TestProgram::TypeInto(Edit(dlg, "edtName"), QStringLiteral("履带挖掘机"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->Page(TJXKind::Machine)->View(), QStringLiteral("JX-001")));
    EXPECT_TRUE(fixed);
    EXPECT_EQ(TestProgram::Cell(form->tlJXList, 0, QStringLiteral("设备名称")), QStringLiteral("履带挖掘机"));
    // Name and number stand in one condition, so the count of 1 shows that the change reached the
    // row that kept its number and that no second row was made.
    EXPECT_EQ(
        app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXInfo WHERE NAME='履带挖掘机' AND NUM='JX-001'")).toInt(),
        1);

    // 取消 stores nothing and leaves the list as it was
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        TestProgram::TypeInto(Edit(dlg, "edtName"), QStringLiteral("推土机"));
        TestProgram::Press(dlg.btnCancel);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddJX")));
    // The list and the table are both counted, since either could have gained the cancelled
    // machine without the other.
    EXPECT_EQ(form->tlJXList->count(), 3);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXInfo")).toInt(), 3);
}

// Follows one machine's records through the pages of the lower tab control. The steps share their
// data: the repairs booked on the second project are the ones whose project name disappears later,
// and the use record of JX-B serves both the look-up and the change of focus.
TEST_P(MachineryProgramTest, RecordsOnThePagesOfTheFocusedMachine)
{
    StoreMachine("JX-A", "挖掘机");
    StoreMachine("JX-B", "装载机");
    // The record belongs to the second machine on purpose: the first one's use page must be empty
    // although the table is not, and the name 李四 is the one stored value the look-up can offer.
    StoreRecord(TJXKind::Use, "JX-B", Seed::OtherProNo,
                {{QStringLiteral("XMFZR"), QStringLiteral("赵六")}, {QStringLiteral("DDR"), QStringLiteral("李四")}});
    TJXManForm *form = OpenLedger();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->tlJXList->count(), 2);
    // the first machine is focused and its use page shown
    EXPECT_EQ(form->FocusedMachine()->Num, QStringLiteral("JX-A"));
    platform::TdxTreeList *uses = form->Page(TJXKind::Use)->Grid();
    EXPECT_EQ(uses->count(), 0);

    // a project typed is no project: only the picker chooses one; the look-up offers what is stored
    QStringList said, offered;
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("机械使用记录"));
        TestProgram::Press(dlg.btnOK);
        said << LastMessage();
        // Even the exact name of an existing project is refused, because the dialog goes by the
        // number set through the picker and not by the text in the box.
        TestProgram::TypeInto(dlg.edtProNo, Seed::ProName);
        TestProgram::TypeInto(Edit(dlg, "edtXMFZR"), QStringLiteral("张三"));
        TestProgram::Press(dlg.btnOK);
        said << LastMessage();
        // The picker runs while the button is being pressed, so its answer has to be queued first.
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(dlg.btnGetProject);
        EXPECT_EQ(dlg.edtProNo->text(), Seed::ProName);
        EXPECT_EQ(dlg.ChosenProNo(), Seed::ProNo);
        // With the project settled, the empty leader is what remains to be refused, which shows
        // that the project is checked before the leader.
        Edit(dlg, "edtXMFZR")->clear();
        TestProgram::Press(dlg.btnOK);
        said << LastMessage();
        TestProgram::TypeInto(Edit(dlg, "edtXMFZR"), QStringLiteral("张三"));
        // The choice list opens on top of the record dialog, so its answer is queued from inside
        // the handler that is still running.
        app().AnswerNext<toolkit::TChoiceForm>([&](toolkit::TChoiceForm &choice) {
            for (int i = 0; i < choice.tlValueList->count(); ++i)
                offered << choice.tlValueList->item(i)->text();
            TestProgram::Choose(choice.tlValueList, 0);
            TestProgram::Press(choice.btnOK);
        });
        TestProgram::Press(dlg.LookUpButton(QStringLiteral("btnDDR")));
        // The kind of use is typed and not picked from the list; the cell checked below shows that
        // typed text is stored.
        TestProgram::TypeInto(qobject_cast<QComboBox *>(dlg.Control(QStringLiteral("cbbUseKind"))),
                              QStringLiteral("外租"));
        TestProgram::PickDate(qobject_cast<QDateEdit *>(dlg.Control(QStringLiteral("dtpBeginDate"))),
                              QDate(2026, 3, 1));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddUse")));
    EXPECT_EQ(said, (QStringList{QStringLiteral("请选择所属项目！"), QStringLiteral("请选择所属项目！"),
                                 QStringLiteral("请选择项目负责人！")}));
    // The name comes from a record of JX-B while JX-A is focused, so the look-up is not limited to
    // the machine at hand.
    EXPECT_EQ(offered, QStringList{QStringLiteral("李四")});
    EXPECT_EQ(LastMessage(), QStringLiteral("保存成功！"));
    ASSERT_EQ(uses->count(), 1);
    // The position counts within the machine: the stored record of JX-B has 3, and the first one
    // of JX-A still gets 1.
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("序号")), QStringLiteral("1"));
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("所属项目")), Seed::ProName);
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("调动人")), QStringLiteral("李四"));
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("使用类型")), QStringLiteral("外租"));
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("开始时间")), QStringLiteral("2026-03-01"));
    // Nothing in the dialog set the approval state; a new record starts as 待审.
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("审批状态")), QStringLiteral("待审"));
    // The table holds the project's number and the page shows its name, which is what lets a later
    // rename appear on the page.
    EXPECT_EQ(app().Value(QStringLiteral("SELECT PRONO FROM tbJXUse WHERE JXNO='JX-A'")).toString(), Seed::ProNo);

    // repairs of 10 and 2.5: the footer says 12.500
    ShowPage(form->pgcBottom, QStringLiteral("维修记录"));
    platform::TdxTreeList *repairs = form->Page(TJXKind::Repair)->Grid();
    // Both repairs go to the second project, on which the check of the deleted project's name
    // below relies.
    for (const char *amount : {"10", "2.5"}) {
        app().AnswerNext<TJXRecordDlg>([&, amount](TJXRecordDlg &dlg) {
            app().AnswerProjectPicker(Seed::OtherProName);
            TestProgram::Press(dlg.btnGetProject);
            TestProgram::TypeInto(Edit(dlg, "edtWXR"), QStringLiteral("王师傅"));
            TestProgram::TypeInto(Edit(dlg, "edtTotal"), QString::fromLatin1(amount));
            TestProgram::Press(dlg.btnOK);
        });
        ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddWX")));
    }
    ASSERT_EQ(repairs->count(), 2);
    EXPECT_EQ(Cells(repairs, QStringLiteral("序号")), QStringLiteral("1|2"));
    EXPECT_EQ(repairs->footerText(TestProgram::Column(repairs, QStringLiteral("金额"))), QStringLiteral("12.500"));

    // a depreciation ratio that is no number is refused
    ShowPage(form->pgcBottom, QStringLiteral("机械折旧"));
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(dlg.btnGetProject);
        // This control is named edtHandeld, the one in the fuel dialog edtHandled. Controls are
        // found by their exact name, so the two spellings have to match their dialogs.
        TestProgram::TypeInto(Edit(dlg, "edtHandeld"), QStringLiteral("王五"));
        TestProgram::TypeInto(Edit(dlg, "edtRate"), QStringLiteral("abc"));
        TestProgram::Press(dlg.btnOK);
        said << LastMessage();
        // The refusal leaves the dialog open, so it is closed here with nothing stored; the count
        // of 0 below confirms it.
        TestProgram::Press(dlg.btnCancel);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddZJ")));
    EXPECT_EQ(said.last(), QStringLiteral("请输入正确的折旧比例！"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXZJ")).toInt(), 0);

    // fuel of 3 at 2.5: the dialog's amount follows what is typed, the page shows 7.50
    ShowPage(form->pgcBottom, QStringLiteral("加油记录"));
    QString shownAmount;
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(dlg.btnGetProject);
        TestProgram::TypeInto(Edit(dlg, "edtHandled"), QStringLiteral("王五"));
        TestProgram::TypeInto(Edit(dlg, "edtName"), QStringLiteral("0号柴油"));
        TestProgram::TypeInto(Edit(dlg, "edtQty"), QStringLiteral("3"));
        TestProgram::TypeInto(Edit(dlg, "edtPrice"), QStringLiteral("2.5"));
        // Read before the press, so this is the dialog's own sum: 3 × 2.5 = 7.5, shown as 7.50.
        shownAmount = Edit(dlg, "edtTotal")->text();
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddFuel")));
    EXPECT_EQ(shownAmount, QStringLiteral("7.50"));
    platform::TdxTreeList *fuel = form->Page(TJXKind::Fuel)->Grid();
    ASSERT_EQ(fuel->count(), 1);
    EXPECT_EQ(TestProgram::Cell(fuel, 0, QStringLiteral("金额")), QStringLiteral("7.50"));

    // another machine focused while the fuel page is shown: only that page is read for it
    ASSERT_TRUE(TestProgram::ClickRow(form->Page(TJXKind::Machine)->View(), QStringLiteral("JX-B")));
    EXPECT_EQ(fuel->count(), 0);
    // JX-B has one use record too, so the count alone cannot tell whether the hidden page was read
    // again. The project name can: JX-A's record is on the first project, JX-B's on the second.
    EXPECT_EQ(uses->count(), 1);
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("所属项目")), Seed::ProName);
    // the use page shown reads the machine focused now, its project's name as the project is now
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET NAME='二号楼（北区）' WHERE PRONO=?"),
                                   {Seed::OtherProNo}));
    // The rename went to the database directly, so the new name can reach the page only by its
    // being read when it is shown.
    ShowPage(form->pgcBottom, QStringLiteral("使用记录"));
    ASSERT_EQ(uses->count(), 1);
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("所属项目")), QStringLiteral("二号楼（北区）"));
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("项目部负责人")), QStringLiteral("赵六"));

    // a change through the dialog: the project's name loaded and kept chosen, the row filled again
    ASSERT_TRUE(TestProgram::ClickRow(form->Page(TJXKind::Machine)->View(), QStringLiteral("JX-A")));
    QString loadedProject;
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        // The name and the number are joined to check both at once. If only the name were loaded,
        // the press below would be refused for want of a project, as in the new record above.
        loadedProject = dlg.edtProNo->text() + QLatin1Char('/') + dlg.ChosenProNo();
        TestProgram::TypeInto(Edit(dlg, "edtXMFZR"), QStringLiteral("钱七"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->Page(TJXKind::Use)->View(), Seed::ProName));
    EXPECT_EQ(loadedProject, Seed::ProName + QLatin1Char('/') + Seed::ProNo);
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("项目部负责人")), QStringLiteral("钱七"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT XMFZR FROM tbJXUse WHERE JXNO='JX-A'")).toString(),
              QStringLiteral("钱七"));

    // a project deleted since names nothing on the page
    ASSERT_TRUE(
        app().Db().ExecSQL(QStringLiteral("UPDATE tbProjectInfo SET DISABLE=1 WHERE PRONO=?"), {Seed::OtherProNo}));
    ShowPage(form->pgcBottom, QStringLiteral("维修记录"));
    // Both repairs are on the project just disabled, so two empty cells are joined by one bar. The
    // rows themselves stay.
    EXPECT_EQ(Cells(repairs, QStringLiteral("所属项目")), QStringLiteral("|"));

    // a repair deleted: "确定删除？" answered No keeps it, Yes takes it; positions are not renumbered
    ASSERT_TRUE(TestProgram::ClickRow(form->Page(TJXKind::Repair)->View(),
                                      TestProgram::Cell(repairs, 0, QStringLiteral("金额"))));
    // The same focused row is answered No first and Yes afterwards, so the unchanged count of 2 is
    // due to the answer alone.
    app().Messages().QueueButton(platform::mrNo);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnDelWX")));
    EXPECT_EQ(repairs->count(), 2);
    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnDelWX")));
    EXPECT_EQ(LastMessage(), QStringLiteral("删除成功！"));
    // The first repair is gone and the second keeps its position 2.
    EXPECT_EQ(Cells(repairs, QStringLiteral("序号")), QStringLiteral("2"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXRepair")).toInt(), 1);
}

// A save the database refuses is said as a failure, in the save's words with the database's cause: the dialog stays
// open with what was typed, nothing is stored and the page shows no row for it (a change refused leaves the row as it
// was); the same record is stored once the refusal is gone.
TEST_P(MachineryProgramTest, AFailedSaveKeepsTheDialogOpen)
{
    StoreMachine("JX-A", "挖掘机");
    TJXManForm *form = OpenLedger();
    ASSERT_TRUE(form);
    // The refusals depend on the values, so one set-up serves three saves: a new record with 张三 as
    // leader fails, one with 李四 goes through, and a change that puts 王五 into DDR fails.
    RefuseWrites(app().Db(), QStringLiteral("tbJXUse"), QStringLiteral("XMFZR"), QStringLiteral("张三"));
    RefuseWrites(app().Db(), QStringLiteral("tbJXUse"), QStringLiteral("DDR"), QStringLiteral("王五"),
                 RefusedWrite::Update);
    // what the user is told while the dialog's "确定" runs
    const auto toldOn = [&](TJXRecordDlg &dlg) {
        // One press can bring several messages, of which LastMessage would show the final one.
        // Counting before the press and taking the rest afterwards gives exactly those the press
        // caused.
        const int before = int(app().MessageTexts().size());
        TestProgram::Press(dlg.btnOK);
        return app().MessageTexts().mid(before);
    };
    QStringList told;
    bool stayed = false;
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(dlg.btnGetProject);
        TestProgram::TypeInto(Edit(dlg, "edtXMFZR"), QStringLiteral("张三"));
        told = toldOn(dlg);
        stayed = dlg.isVisible() && Edit(dlg, "edtXMFZR")->text() == QStringLiteral("张三");
        TestProgram::Press(dlg.btnCancel);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddUse")));
    EXPECT_TRUE(stayed);
    // Two texts are indexed next, so any other number stops the test and prints what was said.
    ASSERT_EQ(told.size(), 2) << told.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(told[0], QStringLiteral("保存数据失败！"));
    // The beginning must be the program's own words and the cause must be somewhere in the text;
    // the rest of the database's wording is not compared.
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("新增失败！")) && told[1].contains(QStringLiteral("refused by test")))
        << told[1].toStdString();
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXUse")).toInt(), 0);
    EXPECT_EQ(form->Page(TJXKind::Use)->Grid()->count(), 0);

    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        app().AnswerProjectPicker(Seed::ProName);
        TestProgram::Press(dlg.btnGetProject);
        TestProgram::TypeInto(Edit(dlg, "edtXMFZR"), QStringLiteral("李四"));
        told = toldOn(dlg);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddUse")));
    // The whole list is compared, so no left-over failure text may come with the success.
    EXPECT_EQ(told, QStringList{QStringLiteral("保存成功！")});
    platform::TdxTreeList *uses = form->Page(TJXKind::Use)->Grid();
    ASSERT_EQ(uses->count(), 1);

    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        TestProgram::TypeInto(Edit(dlg, "edtXMFZR"), QStringLiteral("赵六"));
        // The 王五 in this field is what makes the update fail. The new leader 赵六 travels in the
        // same save, and neither may remain afterwards.
        TestProgram::TypeInto(Edit(dlg, "edtDDR"), QStringLiteral("王五"));
        told = toldOn(dlg);
        stayed = dlg.isVisible();
        TestProgram::Press(dlg.btnCancel);
    });
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->Page(TJXKind::Use)->View(), Seed::ProName));
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().startsWith(QStringLiteral("更新失败！"))) << told.last().toStdString();
    // The grid and the table are checked separately: a refused change must not stay in the row the
    // page shows either.
    EXPECT_EQ(TestProgram::Cell(uses, 0, QStringLiteral("项目部负责人")), QStringLiteral("李四"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT XMFZR FROM tbJXUse")).toString(), QStringLiteral("李四"));
}

// Another clerk changes a machine after the ledger listed it: the user's change of the copy shown is refused in the
// dialog ("该记录已被他人修改，不能保存！"), which stays open with what was typed, and the other clerk's change stands.
TEST_P(MachineryProgramTest, AChangeIsNotWrittenOverAnotherClerksChange)
{
    StoreMachine("JX-A", "挖掘机", 1000);
    TJXManForm *form = OpenLedger();
    ASSERT_TRUE(form);
    // The other clerk changes the amount while the user below changes the name. The save is
    // refused although the two touch different fields, so the whole record counts as changed and
    // not just the field.
    ASSERT_TRUE(app().Db().ExecSQL(QStringLiteral("UPDATE tbJXInfo SET TOTAL=1200 WHERE NUM='JX-A'")));
    QStringList told;
    bool stayed = false;
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        TestProgram::TypeInto(Edit(dlg, "edtName"), QStringLiteral("履带挖掘机"));
        const int before = int(app().MessageTexts().size());
        TestProgram::Press(dlg.btnOK);
        told = app().MessageTexts().mid(before);
        stayed = dlg.isVisible() && Edit(dlg, "edtName")->text() == QStringLiteral("履带挖掘机");
        TestProgram::Press(dlg.btnCancel);
    });
    ASSERT_TRUE(TestProgram::DoubleClickRow(form->Page(TJXKind::Machine)->View(), QStringLiteral("JX-A")));
    EXPECT_TRUE(stayed);
    // Exactly one message is expected, so the refusal comes without a second text about a failed
    // save.
    EXPECT_EQ(told, QStringList{QStringLiteral("该记录已被他人修改，不能保存！")});
    EXPECT_EQ(app().Value(QStringLiteral("SELECT NAME FROM tbJXInfo WHERE NUM='JX-A'")).toString(),
              QStringLiteral("挖掘机"));
    EXPECT_DOUBLE_EQ(app().Value(QStringLiteral("SELECT TOTAL FROM tbJXInfo WHERE NUM='JX-A'")).toDouble(), 1200);
}

// A machine goes with every record of it, also on pages never shown; the next machine is focused; deleting the
// last one empties every page.
TEST_P(MachineryProgramTest, AMachineIsDeletedWithAllItsRecords)
{
    for (const char *machine : {"JX-A", "JX-B"}) {
        StoreMachine(machine, "挖掘机");
        // Each machine gets one record of each kind, so every table counted below must fall from
        // two rows to one.
        for (TJXKind kind : JXRecordKinds())
            StoreRecord(kind, machine, Seed::ProNo);
    }
    TJXManForm *form = OpenLedger();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Page(TJXKind::Use)->Grid()->count(), 1);

    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnDelJX")));
    EXPECT_EQ(LastMessage(), QStringLiteral("删除成功！"));
    ASSERT_EQ(form->tlJXList->count(), 1);
    EXPECT_EQ(form->FocusedMachine()->Num, QStringLiteral("JX-B"));
    for (const char *table : {"tbJXInfo", "tbJXUse", "tbJXRepair", "tbJXZJ", "tbJXQTF", "tbJXFuel"}) {
        // The machine's own table has the number in NUM, the record tables refer to it as JXNO.
        const QString column = QString::fromLatin1(qstrcmp(table, "tbJXInfo") == 0 ? "NUM" : "JXNO");
        EXPECT_EQ(app()
                      .Value(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table) +
                             QStringLiteral(" WHERE ") + column + QStringLiteral("='JX-A'"))
                      .toInt(),
                  0)
            << table;
        // The other machine's rows are counted as well, since a delete without a condition on the
        // machine would pass the check for JX-A.
        EXPECT_EQ(app()
                      .Value(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table) +
                             QStringLiteral(" WHERE ") + column + QStringLiteral("='JX-B'"))
                      .toInt(),
                  1)
            << table;
    }
    // the use page shows the machine focused now
    EXPECT_EQ(form->Page(TJXKind::Use)->Grid()->count(), 1);

    app().Messages().QueueButton(platform::mrYes);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnDelJX")));
    EXPECT_EQ(form->tlJXList->count(), 0);
    // Without a machine there is nothing left to focus, so the pages are emptied, including those
    // that have not been shown.
    for (TJXKind kind : JXRecordKinds())
        EXPECT_EQ(form->Page(kind)->Grid()->count(), 0) << JXKindRow(kind).table;
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXUse")).toInt(), 0);

    // nothing focused: nothing asked, nothing to delete; a record needs a machine
    const int shown = app().Messages().Messages().size();
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnDelJX")));
    // One message more and not two: the hint comes in place of the question, for which no answer
    // is queued.
    EXPECT_EQ(app().Messages().Messages().size(), shown + 1);
    EXPECT_EQ(LastMessage(), QStringLiteral("请选中一行进行删除！"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddUse")));
    // The hint is given before any dialog; no dialog answer was queued for this click.
    EXPECT_EQ(LastMessage(), QStringLiteral("请选择对应的机械增加使用记录！"));
}

// The data is laid out so that the two summaries differ: one has a row for each machine and
// project, the other a row for each name and model. M1 is on two projects, M2 on one, and M3 on
// none.
TEST_P(MachineryProgramTest, SummariesSearchExportAndPrint)
{
    StoreMachine("M1", "挖掘机", 300000, "PC200");
    StoreMachine("M2", "挖掘机", 280000, "PC200", "借入");
    StoreMachine("M3", "装载机", 150000, "ZL50", "租入"); // never on a project
    // The date is stored as the start of the day, and the summary shows the date without the time.
    StoreRecord(TJXKind::Use, "M1", Seed::ProNo, {{QStringLiteral("BeginDate"), QDate(2026, 3, 1).startOfDay()}});
    StoreRecord(TJXKind::Use, "M1", Seed::OtherProNo, {{QStringLiteral("BeginDate"), QDate(2026, 4, 1).startOfDay()}});
    StoreRecord(TJXKind::Use, "M2", Seed::ProNo, {{QStringLiteral("BeginDate"), QDate(2026, 5, 1).startOfDay()}});
    StoreRecord(TJXKind::Repair, "M1", Seed::ProNo, {{QStringLiteral("Total"), 1200.0}});
    StoreRecord(TJXKind::Repair, "M1", Seed::ProNo, {{QStringLiteral("Total"), 300.0}});
    StoreRecord(TJXKind::Fuel, "M1", Seed::ProNo, {{QStringLiteral("Qty"), 40.0}, {QStringLiteral("Price"), 7.5}});
    TJXManForm *form = OpenLedger();
    ASSERT_TRUE(form);

    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    // The search itself brings the summary's page to the front; the test has not shown it before.
    EXPECT_EQ(form->pgcClient->currentIndex(), 1);
    platform::TdxTreeList *sums = form->tlSumList;
    // M1 gives two rows and M2 one. M3 has no use record and gives none.
    ASSERT_EQ(sums->count(), 3);
    EXPECT_EQ(Cells(sums, QStringLiteral("设备编号")), QStringLiteral("M1|M1|M2"));
    EXPECT_EQ(Cells(sums, QStringLiteral("所属项目")),
              Seed::ProName + QLatin1Char('|') + Seed::OtherProName + QLatin1Char('|') + Seed::ProName);
    // The summary counts its own rows: the use records behind them were stored with the positions
    // 4, 5 and 6.
    EXPECT_EQ(Cells(sums, QStringLiteral("序号")), QStringLiteral("1|2|3"));
    // 1200 + 300 = 1500, both repairs being booked on M1's first project.
    EXPECT_DOUBLE_EQ(sums->item(0)->number(TestProgram::Column(sums, QStringLiteral("维修金额"))), 1500);
    EXPECT_DOUBLE_EQ(sums->item(0)->number(TestProgram::Column(sums, QStringLiteral("耗油"))), 40);
    EXPECT_EQ(TestProgram::Cell(sums, 0, QStringLiteral("调入时间")), QStringLiteral("2026-03-01"));
    // The repairs belong to one project of M1, so the row of its other project shows an empty cell
    // and not a zero.
    EXPECT_EQ(TestProgram::Cell(sums, 1, QStringLiteral("维修金额")), QString());

    // a project's name typed without the picker filters nothing; picked, it does
    TestProgram::TypeInto(form->edtProNo, Seed::OtherProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    EXPECT_EQ(sums->count(), 3);
    app().AnswerProjectPicker(Seed::OtherProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnProNo")));
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    EXPECT_EQ(Cells(sums, QStringLiteral("设备编号")), QStringLiteral("M1"));
    // Emptying the box takes back the picked project as well. Were it still in force, M2, which is
    // on the first project, would not be found by its source below.
    TestProgram::TypeInto(form->edtProNo, QString());
    TestProgram::TypeInto(form->cbbSource, QStringLiteral("借入"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    EXPECT_EQ(Cells(sums, QStringLiteral("设备编号")), QStringLiteral("M2"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("机械设备使用汇总.xlsx"));
    // The file's name is queued before the click, as the export asks for it while the click runs.
    app().Messages().QueueFile(file);
    ASSERT_TRUE(app().Click(form, QStringLiteral("Button1")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(SheetTexts(file, cells, &error, 25)) << error.toStdString();
    // Whole cells are compared here, one each for the sheet's title, its data and a column
    // heading.
    EXPECT_TRUE(cells.contains(QStringLiteral("机械设备管理")) && cells.contains(QStringLiteral("M2")) &&
                cells.contains(QStringLiteral("调入时间")))
        << cells.join(' ').toStdString();

    // The list still holds the row of the last search, so the print is expected to show M2 with
    // its source, project and date.
    PrintedPages printed = Print(form, "btnPrintSum");
    ASSERT_TRUE(printed.printed);
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("机械设备使用汇总.xml")))
        << printed.templateFile.toStdString();
    for (const QString &part : {QStringLiteral("机械设备使用汇总"), QStringLiteral("M2"), QStringLiteral("借入"),
                                QStringLiteral("2026-05-01"), Seed::ProName})
        EXPECT_TRUE(printed.text.contains(part)) << part.toStdString() << " missing in\n" << printed.text.toStdString();
    ExpectSentAsDeclared(kJXUsagePrintCode);

    // the machines counted: a name matched anywhere in it, "%" only itself
    ShowPage(form->pgcClient, QStringLiteral("机械设备数量汇总"));
    TestProgram::TypeInto(form->edtJXName1, QStringLiteral("挖掘"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch1")));
    // M1 and M2 share name and model but not their source, and still make one row with the
    // quantity 2.
    ASSERT_EQ(form->tlJXTotal->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->tlJXTotal, 0, QStringLiteral("规格型号")), QStringLiteral("PC200"));
    EXPECT_EQ(TestProgram::Cell(form->tlJXTotal, 0, QStringLiteral("数量")), QStringLiteral("2"));
    // Taken as a wildcard, "%" would bring both rows; as an ordinary character it is in no name,
    // so none is left.
    TestProgram::TypeInto(form->edtJXName1, QStringLiteral("%"));
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch1")));
    EXPECT_EQ(form->tlJXTotal->count(), 0);
    TestProgram::TypeInto(form->edtJXName1, QString());
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch1")));
    // Without a name there are two rows, 挖掘机 and 装载机. The latter is M3, counted here although it
    // is on no project.
    EXPECT_EQ(form->tlJXTotal->count(), 2);
    printed = Print(form, "btnPrintTotal");
    ASSERT_TRUE(printed.printed);
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("机械设备数量汇总.xml")));
    for (const QString &part : {QStringLiteral("机械设备数量汇总"), QStringLiteral("装载机"), QStringLiteral("ZL50")})
        EXPECT_TRUE(printed.text.contains(part)) << part.toStdString() << " missing in\n" << printed.text.toStdString();
    ExpectSentAsDeclared(kJXQuantityPrintCode);
}

// Every list of the first page prints on its own paper: the machines with their total, a machine's records of each
// kind under the machine's name.
TEST_P(MachineryProgramTest, EveryListPrintsAndExports)
{
    StoreMachine("JX-A", "挖掘机", 10, "PC200");
    StoreMachine("JX-B", "装载机", 2.5, "ZL50");
    StoreRecord(TJXKind::Use, "JX-A", Seed::ProNo, {{QStringLiteral("XMFZR"), QStringLiteral("张三")}});
    StoreRecord(TJXKind::Repair, "JX-A", Seed::ProNo,
                {{QStringLiteral("WXR"), QStringLiteral("王师傅")},
                 {QStringLiteral("Total"), 880.0},
                 {QStringLiteral("Pay"), 1}});
    StoreRecord(TJXKind::ZJ, "JX-A", Seed::ProNo,
                {{QStringLiteral("Handled"), QStringLiteral("王五")},
                 {QStringLiteral("Rate"), 0.05},
                 {QStringLiteral("Total"), 15000.0}});
    StoreRecord(TJXKind::QTF, "JX-A", Seed::ProNo,
                {{QStringLiteral("Kind"), QStringLiteral("运输费")}, {QStringLiteral("Total"), 600.0}});
    // The record is given a quantity and a price but no amount; the print below must still show 3
    // × 2.5 = 7.50.
    StoreRecord(TJXKind::Fuel, "JX-A", Seed::ProNo,
                {{QStringLiteral("Name"), QStringLiteral("0号柴油")},
                 {QStringLiteral("Qty"), 3.0},
                 {QStringLiteral("Price"), 2.5}});
    TJXManForm *form = OpenLedger();
    ASSERT_TRUE(form);

    PrintedPages printed = Print(form, "btnPrintJX");
    ASSERT_TRUE(printed.printed);
    EXPECT_TRUE(printed.templateFile.endsWith(QStringLiteral("机械设备列表.xml")));
    // The foot of the list is looked for too: 10 + 2.5 = 12.50 and the count of two machines.
    for (const QString &part : {QStringLiteral("机械设备列表"), QStringLiteral("JX-A"), QStringLiteral("装载机"),
                                QStringLiteral("12.50"), QStringLiteral("2 台")})
        EXPECT_TRUE(printed.text.contains(part)) << part.toStdString() << " missing in\n" << printed.text.toStdString();
    ExpectSentAsDeclared(1301);

    // One row per kind: the command, the template it must use and texts that come from that kind's
    // record alone. For the repair, the stored 1 in Pay is expected in print as 是, and the
    // depreciation's 15000 as 15,000.00.
    const struct {
        TJXKind kind;
        const char *command, *templateFile;
        QStringList parts;
    } pages[] = {
        {TJXKind::Use, "btnPrintUse", "机械使用记录.xml", {"张三", "待审"}},
        {TJXKind::Repair, "btnPrintWX", "机械维修记录.xml", {"王师傅", "880.00", "是"}},
        {TJXKind::ZJ, "btnPrintZJ", "机械折旧记录.xml", {"0.05", "15,000.00", "王五"}},
        {TJXKind::QTF, "btnPrintQTF", "机械其他费记录.xml", {"运输费", "600.00"}},
        {TJXKind::Fuel, "btnPrintFuel", "机械加油记录.xml", {"0号柴油", "7.50"}},
    };
    for (const auto &p : pages) {
        // Names the template in the message of any failure within this round.
        SCOPED_TRACE(p.templateFile);
        // A page is read when it is shown, so it has to be brought up before its list is counted
        // and printed.
        ShowPage(form->pgcBottom, QString::fromUtf8(JXKindRow(p.kind).pageCaption));
        ASSERT_EQ(form->Page(p.kind)->Grid()->count(), 1);
        printed = Print(form, p.command);
        ASSERT_TRUE(printed.printed);
        EXPECT_TRUE(printed.templateFile.endsWith(QString::fromUtf8(p.templateFile)));
        // The parts added here are common to the kinds: the machine's number, name and model, and
        // the project by its name.
        for (const QString &part : p.parts + QStringList{QStringLiteral("JX-A"), QStringLiteral("挖掘机"),
                                                         QStringLiteral("PC200"), Seed::ProName})
            EXPECT_TRUE(printed.text.contains(part)) << part.toStdString() << " missing in\n"
                                                     << printed.text.toStdString();
        ExpectSentAsDeclared(JXKindRow(p.kind).printCode);
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("加油记录.xlsx"));
    app().Messages().QueueFile(file);
    // The loop ended on the fuel page, whose record is looked for in the sheet. The amount is
    // there as 7.5, without the second decimal of the print.
    ASSERT_TRUE(app().Click(form, QStringLiteral("TBXItem6")));
    QStringList cells;
    QString error;
    ASSERT_TRUE(SheetTexts(file, cells, &error)) << error.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("机械设备管理")) && cells.contains(QStringLiteral("0号柴油")) &&
                cells.contains(QStringLiteral("7.5")))
        << cells.join(' ').toStdString();
}

// The manager keeps the rights whatever calls it: a change without its right is refused and stores nothing, a dialog
// whose change the user may not make does not open, and a machine is not deleted without its right.
TEST_P(MachineryProgramTest, ChangesNeedTheirRights)
{
    StoreMachine("JX-A", "挖掘机");
    StoreRecord(TJXKind::Use, "JX-A", Seed::ProNo);
    TJXManForm *form = OpenLedger();
    ASSERT_TRUE(form);
    // Starts from all rights and takes four away, so what is refused below is due to those four
    // and not to some other right the test forgot. Empty parts are dropped here, and the closing
    // semicolon is put back when the list is joined again.
    QStringList every = app().EveryRight().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const char *code : {"JX2", "JX4", "JX5", "JX7"})
        every.removeAll(QString::fromLatin1(code));
    app().SetRights(every.join(QLatin1Char(';')) + QLatin1Char(';'));
    // The rights change after the form was opened, so its commands have to follow the rights as
    // they are now and not as they were at opening.
    EXPECT_EQ(app().FormCommand(form, QStringLiteral("btnAddJX")), CommandState::Disabled);
    EXPECT_EQ(app().FormCommand(form, QStringLiteral("btnDelJX")), CommandState::Disabled);
    EXPECT_EQ(app().FormCommand(form, QStringLiteral("btnAddFuel")), CommandState::Disabled);
    // The right to change a machine was left in place, so this command shows that the others were
    // not disabled wholesale.
    EXPECT_EQ(app().FormCommand(form, QStringLiteral("btnAlterJX")), CommandState::Enabled);

    // From here on the manager is called directly, past the disabled buttons, to show that it
    // refuses by itself.
    TJXMan *man = Man();
    ASSERT_TRUE(man);
    // Machine, project and leader are all given, so the missing right is the one reason left for
    // the refusal.
    TJXUse use;
    use.JXNo = QStringLiteral("JX-A");
    use.ProNo = Seed::ProNo;
    use.XMFZR = QStringLiteral("张三");
    EXPECT_FALSE(man->SaveRecord(TJXKind::Use, use, nullptr));
    EXPECT_EQ(LastMessage(), QStringLiteral("没有此功能的权限！"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXUse")).toInt(), 1);
    const QString useId = app().Value(QStringLiteral("SELECT ID FROM tbJXUse")).toString();
    // The id is that of the record stored at the start, so a delete that was let through would
    // bring the count to 0.
    EXPECT_FALSE(man->DeleteRecord(TJXKind::Use, useId));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXUse")).toInt(), 1);

    // the dialog of a new record is not shown to a user who may not add one
    const int dialogs = int(app().DialogsSeen().size());
    db::TIoObject *record = man->NewRecord(TJXKind::Use, 2, QStringLiteral("JX-A"));
    EXPECT_FALSE(man->EditRecord(TJXKind::Use, *record, true));
    // An unchanged count of dialogs shows that the refusal came before the dialog was shown, not
    // after its OK.
    EXPECT_EQ(app().DialogsSeen().size(), dialogs);
    EXPECT_EQ(LastMessage(), QStringLiteral("没有此功能的权限！"));

    // the machine stays with its records
    const QString machineId = app().Value(QStringLiteral("SELECT ID FROM tbJXInfo")).toString();
    // The last message already has the text expected below. Without clearing, that check would
    // pass even if the delete said nothing.
    app().Messages().Clear();
    EXPECT_FALSE(man->DeleteMachine(machineId));
    EXPECT_EQ(LastMessage(), QStringLiteral("没有此功能的权限！"));
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXInfo")).toInt(), 1);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT COUNT(*) FROM tbJXUse")).toInt(), 1);
}

// The register needs no open project: without one its machines and records are kept, each record naming the project
// picked in its dialog, and the summaries find them.
class MachineryWithoutProject : public MachineryProgramTest {
protected:
    // Overrides the fixture's options to start with no project open; the other options keep their
    // defaults.
    ProgramOptions Options() const override
    {
        ProgramOptions options;
        options.openProject = false;
        return options;
    }
};

TEST_P(MachineryWithoutProject, TheRegisterWorks)
{
    // Gives the number of the open project, or an empty text when there is none. It is asked at
    // the start and again at the end, to show that picking a project in a dialog does not open it.
    const auto openProject = [this] {
        const organisation::TProjectInfo *project = app().Workspace().CurrentProject();
        return project ? project->ProNo : QString();
    };
    ASSERT_EQ(openProject(), QString());
    TJXManForm *form = OpenLedger();
    ASSERT_TRUE(form);
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        // The proposed number is typed over, so the test does not depend on today's date.
        TestProgram::TypeInto(Edit(dlg, "edtJXNO"), QStringLiteral("JX-1"));
        TestProgram::TypeInto(Edit(dlg, "edtName"), QStringLiteral("挖掘机"));
        TestProgram::Choose(qobject_cast<QComboBox *>(dlg.Control(QStringLiteral("cbbSource"))),
                            QStringLiteral("借入"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddJX")));
    ASSERT_EQ(form->tlJXList->count(), 1);
    app().AnswerNext<TJXRecordDlg>([&](TJXRecordDlg &dlg) {
        // The picker offers the projects although none is open, and the record takes its project
        // from this choice alone.
        app().AnswerProjectPicker(Seed::OtherProName);
        TestProgram::Press(dlg.btnGetProject);
        TestProgram::TypeInto(Edit(dlg, "edtXMFZR"), QStringLiteral("张三"));
        TestProgram::Press(dlg.btnOK);
    });
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnAddUse")));
    EXPECT_EQ(LastMessage(), QStringLiteral("保存成功！"));
    ASSERT_EQ(form->Page(TJXKind::Use)->Grid()->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->Page(TJXKind::Use)->Grid(), 0, QStringLiteral("所属项目")), Seed::OtherProName);
    EXPECT_EQ(app().Value(QStringLiteral("SELECT PRONO FROM tbJXUse")).toString(), Seed::OtherProNo);

    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch")));
    ASSERT_EQ(form->tlSumList->count(), 1);
    EXPECT_EQ(TestProgram::Cell(form->tlSumList, 0, QStringLiteral("所属项目")), Seed::OtherProName);
    ASSERT_TRUE(app().Click(form, QStringLiteral("btnSearch1")));
    // One machine in the register, so the quantity of the first row is 1.
    EXPECT_EQ(TestProgram::Cell(form->tlJXTotal, 0, QStringLiteral("数量")), QStringLiteral("1"));
    EXPECT_EQ(openProject(), QString());
}

// Tests written with TEST_P belong to the suite they name, so each suite needs its own line here.
// The derived one runs its single test and does not repeat those of its base class.
INSTANTIATE_TEST_SUITE_P(Backends, MachineryProgramTest, AllBackends(), BackendName);
INSTANTIATE_TEST_SUITE_P(Backends, MachineryWithoutProject, AllBackends(), BackendName);

} // namespace machineryprogramtest
} // namespace testenv
