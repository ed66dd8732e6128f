#pragma once
// The program fixture: the whole program started as main() starts it, offscreen, on a fresh database of either
// backend, and driven the way a user drives it.
//
// Start: every module registered by the program's own registration (program::RegisterAllModules), the builder and
// the main window, on a database of its own that holds the seed (below) and the administrator (who holds every
// right) and in which the program has started once: the seeded database. It is made once per backend for each
// build of the test program and kept beside it (the seed stored in a fresh database, then the program's first
// start, in which the administrator's account is set); each test starts on a copy of it (an SQLite file copied, a
// server database cloned), logging in as the administrator, as on every start of a site after its first. With
// ProgramOptions::firstStart the test's own start is the first one. When the test gives rights, the administrator
// sets up a user of a role holding exactly those rights, the administrator's program ends there and the program
// starts again with that user logged in at its login dialog, so the main window and every form are built under that
// user. The main window is shown; its first activation offers the project list, in which the fixture opens the
// seeded project "一号楼"; the work after the login (material cache, stock warning) runs as in the program.
//
// Seed (every name of the table is a constant of TestProgram::Seed):
//   depots       0001 一号仓库, 0002 二号仓库
//   projects     XM-01 一号楼 (number prefix "YH", depot 0001), XM-02 二号楼 (prefix "EH", depot 0002)
//   materials    categories 0001 钢材 and 0002 水泥; GJ-001 螺纹钢 HRB400 Φ12 吨 4000, GJ-002 圆钢 HPB300 Φ8 吨
//                3900, SN-001 水泥 P.O 42.5 吨 450
//   suppliers    华东建材有限公司, 江南水泥厂 (category 0001 材料供应商); buyer 城建集团 (category 0001 客户)
//   people       department 0001 工程部 with the employees 王五 and 赵六
//
// Driving:
//   RunMain("打开仓库") / RunMain("ShowDepotForm")   a main-window button by caption or control name, or a popup
//                                                   item by caption: its page is entered and it is clicked;
//                                                   refused (false) when it is missing, hidden or disabled
//   OpenTab<TMatStorageForm>("材料入库")             the main-window button (or popup item) of that tab clicked; the
//                                                   form docked in the tab page, typed
//   Click(form, "新增单据")                          a command of a form (its QAction or button) by caption or id,
//                                                   through the click path: hidden or disabled commands, and actions
//                                                   on no shown toolbar, menu, button or context menu, are refused
//   Pick(form, "GJ-001")                            a double-click on the material's row of the browser docked in
//                                                   the form as it lists them now (Browser(form) gives the browser and
//                                                   its panes; a stale list is refreshed by its "刷新", as a user does)
//   TypeCell(grid, row, "数量", "5")                  the cell focused by a click, its editor opened with F2 (the
//                                                   grid's edit gate decides), the text typed, Enter (or Tab) pressed
//   Messages() / AnswerNext<TDlg>(fn)               message boxes: the scripted presenter (queue answers, read every
//                                                   text); modal dialogs: answers queued by class, every dialog seen
//                                                   listed by DialogsSeen(); a dialog no answer takes fails the test
//                                                   (CancelNext / CancelAlways: the user closes it); an answer still
//                                                   unused at the end fails it too; WhileShowing(text, fn) acts while
//                                                   a message box is open
//
//   Press(button) / Tick(box, on) / PickDate(edit, date) / Choose(combo | tabs | list | tree | grid | action, ...)
//   / TypeInto(field, text)                         the user's hand on one widget (below): refused where a user
//                                                   could not do it
//
// Modality is the program's: a dialog the program runs modal is modal in the test (every other window takes no
// input while it is up), and a click, key or command the test sends to a window a modal dialog blocks fails the
// test, as the user could not do it.
//   Print(form, "打印A4")                            the print command clicked, the preview's "打印" pressed into a
//                                                   PDF file; the page text read back with pdftotext
//   Value(sql) / Rows(sql), LedgerConsistent()      raw reads for assertions (values bound), the ledger check
#include "support/TestEnv.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <tuple>

class QAbstractButton;
class QAction;
class QComboBox;
class QDate;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace senvara::db {
class TIntfDbOp;
}
namespace senvara::platform {
class TScriptedPresenter;
class TScriptedPresenterScope;
class TModalHandlerScope;
class TdxTreeList;
class TdxTreeListNode;
class TdxTreeListView;
} // namespace senvara::platform
namespace senvara::shell {
class TAppBuilder;
class TDocumentMan;
class TMainForm;
} // namespace senvara::shell
namespace senvara::materials {
class TResInfoForm;
enum class TResPaneKind;
} // namespace senvara::materials

namespace testenv {

// How a command of the program looks to the user right now.
enum class CommandState { Missing, Hidden, Disabled, Enabled };
const char *CommandStateName(CommandState state);

class TestProgram;

// A rights text without the removed codes and with the added text after them (e.g. every right but one).
QString RightsBut(const QString &rights, const QStringList &removed, const QString &added = {});

struct ProgramOptions {
    // Starts the program logged in as a clerk ("clerk", 张三) of a role of their own holding the rights this gives
    // from every right that gives (TestProgram::EveryRight()), e.g. every right and the hidden prices:
    // [](const QString &every) { return every + "259;2591;"; }. Unset: the first administrator, who holds every
    // right.
    std::function<QString(const QString &everyRight)> rights;
    // The program's first start, on a fresh database holding the seed only: the administrator's account is set in
    // the first start's dialog (the default: a start on a copy of the test program's seeded database).
    bool firstStart = false;
    // Open the seeded project "一号楼" from the project list at the first activation.
    bool openProject = true;
    // Start with the maintenance marker "$APPDIR/_DeBug.Log" (the maintenance commands and popups exist).
    bool maintenanceMarker = false;
    // The connection stored in the program's settings, made from the test database's connection string (unset:
    // that string itself), e.g. a data file or server database that is not there; the seed still goes into the
    // test database.
    std::function<QString(const QString &testConnection)> storedConnection;
    // Runs once the program's message boxes and dialogs are scripted and before the builder starts (answers to
    // the start's own dialogs are queued here).
    std::function<void(TestProgram &)> beforeStart;
    // A seed of the tests' own over the program's seed (documents entered through the windows, say): entered once
    // a day and build, by a program started for it as the options above start this one, and kept under seedName;
    // this program then starts on a copy of what it left. Unset: the program's seed alone.
    QString seedName;
    std::function<bool(TestProgram &)> seed;
};

// What a print put on paper.
struct PrintedPages {
    bool printed = false; // the preview came and its print was written
    QString text;         // pdftotext of the PDF (layout kept)
    QString pdf;          // the PDF file
    QString templateFile; // the template used (empty: the generic layout)
    QString title;        // the preview's title
    int pages = 0;
};

class TestProgram {
public:
    struct Seed {
        static inline const QString ProNo = QStringLiteral("XM-01");
        static inline const QString ProName = QStringLiteral("一号楼");
        static inline const QString ProPrefix = QStringLiteral("YH");
        static inline const QString OtherProNo = QStringLiteral("XM-02");
        static inline const QString OtherProName = QStringLiteral("二号楼");
        static inline const QString OtherProPrefix = QStringLiteral("EH");
        static inline const QString Depot = QStringLiteral("0001");
        static inline const QString DepotName = QStringLiteral("一号仓库");
        static inline const QString OtherDepot = QStringLiteral("0002");
        static inline const QString OtherDepotName = QStringLiteral("二号仓库");
        static inline const QString Supplier = QStringLiteral("华东建材有限公司");
        static inline const QString OtherSupplier = QStringLiteral("江南水泥厂");
        static inline const QString Buyer = QStringLiteral("城建集团");
        static inline const QString Department = QStringLiteral("工程部");
        static inline const QString Employee = QStringLiteral("王五");
        static inline const QString OtherEmployee = QStringLiteral("赵六");
        // material numbers; MaterialId(number) gives the identifier
        static inline const QString Rebar = QStringLiteral("GJ-001");
        static inline const QString RoundBar = QStringLiteral("GJ-002");
        static inline const QString Cement = QStringLiteral("SN-001");
    };

    explicit TestProgram(Backend backend, ProgramOptions options = {});
    ~TestProgram();
    TestProgram(const TestProgram &) = delete;
    TestProgram &operator=(const TestProgram &) = delete;

    // False when the database or the start failed; error() says why.
    bool ready() const { return m_ready; }
    QString error() const { return m_error; }
    const TestDatabase &Database() const { return *m_db; }
    QString AppDir() const { return m_dir.path(); }

    senvara::shell::TAppBuilder &Builder() const { return *m_builder; }
    senvara::shell::TMainForm &Window() const { return *m_window; }
    senvara::shell::TDocumentMan &Workspace() const;
    senvara::db::TIntfDbOp &Db() const;

    // ---- seeded records ----
    QString MaterialId(const QString &resNo) const;
    QString SupplierId(const QString &name) const;
    QString EmployeeId(const QString &name) const;
    QString DepartmentId(const QString &name) const;

    // ---- users and projects ----
    // A user of a role of their own (named roleName, by default after the user) holding exactly these rights
    // (stored; password: the fixture's); its ID.
    QString AddUser(const QString &account, const QString &name, const QString &rights,
                    const QString &roleName = QString());
    // Logs in again as that user through the login dialog (as the walkthrough of several users does); the main
    // window shows the operator and applies the user's rights.
    bool LogInAs(const QString &account);
    // "打开项目": the project list, the project of that name focused and opened.
    bool OpenProject(const QString &name);
    // Answers the next project list in pick mode (a transfer's project pickers) with the project of that name.
    void AnswerProjectPicker(const QString &name);

    // ---- rights ----
    // Gives the logged-in user these rights (stored with the user) and applies them as a new login does: the
    // main window's buttons and pages and the forms of the open tabs.
    void SetRights(const QString &rights);
    // Every right the program knows that gives (the first administrator's); the restricting ones are given one by
    // one (SetRights(EveryRight() + "259;")).
    QString EveryRight() const;
    // Every right but those named, and the ones added ("259;").
    QString EveryRightBut(const QStringList &removed, const QString &added = {}) const;

    // ---- main window ----
    // The state of a main-window button (caption or control name) or popup item (caption).
    CommandState MainCommand(const QString &captionOrName) const;
    // Clicks it (its page entered first, a popup item through its menu); false when it is not Enabled.
    bool RunMain(const QString &captionOrName);
    // The main-window button or popup item that opens the tab of that title; true when clicked.
    bool OpenTabWidget(const QString &title);
    // The form docked in the tab page of that title (nullptr when there is none).
    QWidget *TabForm(const QString &title) const;
    // Opens the tab through its main-window command and returns its form (nullptr and a failure when it did not
    // open or holds another class).
    template <class Form>
    Form *OpenTab(const QString &title)
    {
        if (!OpenTabWidget(title))
            return nullptr;
        auto *form = qobject_cast<Form *>(TabForm(title));
        if (!form)
            ADD_FAILURE() << "tab " << title.toStdString() << " holds no " << Form::staticMetaObject.className();
        return form;
    }

    // ---- forms ----
    // A command of a form (QAction by text or object name, or a button by text), as the user sees it.
    CommandState FormCommand(QWidget *form, const QString &captionOrId) const;
    // Clicks it; false when it is not Enabled.
    bool Click(QWidget *form, const QString &captionOrId);
    // Clicks it; the texts of the message boxes (input boxes, file dialogs) that came while it ran.
    QStringList ClickMessages(QWidget *form, const QString &captionOrId);

    // ---- the material browser ----
    // The shared browser while docked in the form (nullptr otherwise).
    senvara::materials::TResInfoForm *Browser(QWidget *form) const;
    // Double-clicks the browser row of the material number (the browser docked in form) as the list shows it now;
    // false, and a failure, when it does not list it.
    bool Pick(QWidget *form, const QString &resNo);
    // Presses the browser's "刷新" (the browser docked in form) and waits until the list is back, as a user waits:
    // materials stored since it was filled (by another client) are listed then.
    bool RefreshBrowser(QWidget *form);
    // Double-clicks the row that shows text (a batch number, a price) in a history pane of the browser docked in
    // the form; an empty text takes the pane's first row. False when the pane lists no such row.
    bool PickInPane(QWidget *form, senvara::materials::TResPaneKind pane, const QString &text = {});

    // ---- the user's hand ----
    // One way for a test to press, pick, choose and type on a widget it holds (a form's button, a dialog's field):
    // each acts as the user does and, where the user could not, does nothing, fails the test with what was tried
    // and why, and gives false. The user cannot use a widget that is hidden (its window is not shown, or it or a
    // widget on the way is hidden; a page of a tab widget that is merely not the current one is brought to the
    // front first, as the user switches to it), that is disabled, or that lies in a window a modal dialog blocks
    // (while the program shows one, only the widgets of the active modal dialog and of the windows it opened take
    // input). The answer of a dialog (AnswerNext, AnswerAlways, QueueDialog) acts inside the modal dialog the
    // program showed, so it uses them too. Focus stays where it was: a press does not move it off a field.
    //
    // A click on the button (a check box or radio button changes its state as the click does).
    static bool Press(QAbstractButton *button);
    // The check box (or radio button) brought to the state on by a click where it is not in it; a radio button
    // that is on cannot be clicked off.
    static bool Tick(QAbstractButton *box, bool on = true);
    // The date picked in the date edit (from its calendar or typed in full); refused where the edit is read-only
    // or the date lies outside the dates it offers.
    static bool PickDate(QDateTimeEdit *edit, const QDate &date);
    // The item of that text (or index) chosen from the combo box's list (the list opened and the item clicked:
    // activated is emitted); refused where the list holds no such item or offers it disabled.
    static bool Choose(QComboBox *box, const QString &text);
    static bool Choose(QComboBox *box, int index);
    // The tab of that index, title or page clicked in its bar; refused where the tab is hidden or disabled.
    static bool Choose(QTabWidget *tabs, int index);
    static bool Choose(QTabWidget *tabs, const QString &title);
    static bool Choose(QTabWidget *tabs, QWidget *page);
    // A click on the row of the list (scrolled into view); refused where the row is missing or disabled.
    static bool Choose(QListWidget *list, int row);
    static bool Choose(QListWidget *list, QListWidgetItem *item);
    // A click on the item of the tree (its parents expanded and the item scrolled into view, as the user opens
    // them); refused where the item is hidden or disabled.
    static bool Choose(QTreeWidget *tree, QTreeWidgetItem *item);
    // A click on the row of the grid in the view that shows it (the row scrolled into view): the focused row.
    static bool Choose(senvara::platform::TdxTreeList *grid, senvara::platform::TdxTreeListNode *node);
    // The action triggered where the user meets it (a toolbar, a menu the user can open, a button, a shortcut of
    // a shown widget); refused where it is on nothing the user sees, hidden or disabled.
    static bool Choose(QAction *action);
    // Clears the field and types text into it (the user's select-all and typing; a new line is the Return key): a
    // line edit, an editable combo box, a spin box or date edit, a plain or rich text edit. Refused where the field
    // is read-only or the combo box takes no typing.
    static bool TypeInto(QWidget *field, const QString &text);
    // Types text into the widget as a user does: ASCII through key presses, other characters (Chinese) through
    // the input method's commit, as an input method hands them over (typed where the focus is: no clearing).
    static void TypeText(QWidget *widget, const QString &text);

    // ---- grids ----
    // Double-clicks the first row that shows text in some column (the row scrolled into view first); false when
    // there is none.
    static bool DoubleClickRow(senvara::platform::TdxTreeListView *view, const QString &text);
    // Clicks the first row that shows text (focusing it); false when there is none.
    static bool ClickRow(senvara::platform::TdxTreeListView *view, const QString &text);
    static bool DoubleClickNode(senvara::platform::TdxTreeListView *view, senvara::platform::TdxTreeListNode *node);
    // Double-clicks the cell of the row and column (scrolled into view, clicked first, so that the grid's focused row
    // and column are the cell's); false when the cell is not shown.
    static bool DoubleClickCell(senvara::platform::TdxTreeListView *view, senvara::platform::TdxTreeListNode *node,
                                int column);
    // The view that shows the grid.
    senvara::platform::TdxTreeListView *ViewOf(senvara::platform::TdxTreeList *grid) const;
    // The index of the grid's column of that caption, or of band caption and caption ("维修数量"); -1 when none.
    static int Column(senvara::platform::TdxTreeList *grid, const QString &caption);
    // Types text into a cell through its editor and commits with commitKey (Qt::Key_Return or Qt::Key_Tab); a
    // list-only choice takes the item of that text from its list. The keys replace the cell's value only where the
    // editor selects it on entry, as a user's typing does. False when the editor did not open (the grid
    // refused), the cell is not shown or the list offers no such item. An empty text clears the cell.
    bool TypeCell(senvara::platform::TdxTreeList *grid, int row, const QString &columnCaption, const QString &text,
                  int commitKey = 0x01000004 /* Qt::Key_Return */);
    // The cell's text.
    static QString Cell(senvara::platform::TdxTreeList *grid, int row, const QString &columnCaption);
    // The first line from row from on whose 材料编号 shows the material number; -1 when none.
    static int LineOfMaterial(senvara::platform::TdxTreeList *lines, const QString &resNo, int from = 0);

    // ---- messages and dialogs ----
    senvara::platform::TScriptedPresenter &Messages() const;
    // The texts of every message box, input box and file dialog so far.
    QStringList MessageTexts() const;
    // Runs fn once while the next message box whose text contains part is open, before it is answered (what
    // another user does while this one reads a question).
    void WhileShowing(const QString &part, std::function<void()> fn);
    // Answers the next modal dialog of class Dlg (dialogs of other classes before it go their own way).
    template <class Dlg>
    void AnswerNext(std::function<void(Dlg &)> fn)
    {
        QueueDialog(Dlg::staticMetaObject.className(), [fn](QDialog &d) {
            if (auto *dlg = qobject_cast<Dlg *>(&d))
                fn(*dlg);
        });
    }
    // Answers every dialog of class Dlg that no queued answer takes.
    template <class Dlg>
    void AnswerAlways(std::function<void(Dlg &)> fn)
    {
        StandingDialog(Dlg::staticMetaObject.className(), [fn](QDialog &d) {
            if (auto *dlg = qobject_cast<Dlg *>(&d))
                fn(*dlg);
        });
    }
    // The next dialog of the class comes and the user closes it without choosing (a test that lets it be
    // cancelled says so: a dialog no answer takes fails the test).
    void CancelNext(const QString &className);
    // Every dialog of the class that no queued answer takes is closed by the user.
    void CancelAlways(const QString &className);
    // Answers the next picker dialog (the registers' TTreePickerForm: suppliers, employees, departments, depots of
    // a project ...) by focusing the list row that shows text and pressing "确定"; a missing row fails the test.
    void AnswerPicker(const QString &text);
    // Answers the next dialog of the class by double-clicking the row that shows text in one of its grids (the
    // depot window "TLibManForm", a project list, any picker); a missing row fails the test.
    void AnswerRow(const QString &className, const QString &text);
    void QueueDialog(const QString &className, std::function<void(QDialog &)> fn);
    // The password of the users AddUser makes, which LogInAs types.
    static QString UserPassword();
    // Drops the answers still queued for dialogs of the class: the test expected the dialog may not come (a window
    // that came up modeless, or none), and says so.
    void ForgetAnswers(const QString &className);
    void StandingDialog(const QString &className, std::function<void(QDialog &)> fn);
    // Fails the test for every answer still queued for a dialog, a message box, an input box or a file dialog, and
    // every action still waiting for a message box (the end of every test does this).
    void ExpectAnswersUsed();
    // "class|title" of every modal dialog shown so far, in order.
    QStringList DialogsSeen() const { return m_dialogsSeen; }
    int PendingDialogAnswers() const { return int(m_queued.size()); }

    // ---- printing ----
    // Clicks the form's print command; the preview that comes is printed ("打印") into a PDF whose text is read
    // back. Dialogs before the preview (a choice of layout, a question) are answered by what the test queued.
    PrintedPages Print(QWidget *form, const QString &captionOrId);
    // The same for a print that command starts (a main-window command, a shell command).
    PrintedPages PrintBy(const std::function<void()> &command);
    // The preview docked in the sheet (the tab a report window shows its report in) printed the same way.
    PrintedPages PrintDocked(QWidget *sheet);
    // The "打印" of a preview shown in a tab (a summary report's), into a PDF read back.
    PrintedPages PrintShown(QWidget *preview);

    // ---- data ----
    QVariant Value(const QString &sql, const QVariantList &params = {}) const;
    QList<QVariantList> Rows(const QString &sql, const QVariantList &params = {}) const;
    // The ledger check (support/LedgerCheck.h) on the program's database: EXPECT_TRUE(app().LedgerConsistent()),
    // the same as EXPECT_LEDGER_CONSISTENT(app().Db()).
    ::testing::AssertionResult LedgerConsistent() const;

    // Lets queued events run (timers of the program, deferred deletes).
    static void ProcessEvents();
    // Lets events run, asleep a moment between looks, until done() holds or ms have passed; the outcome of done().
    static bool ProcessEventsUntil(const std::function<bool()> &done, int ms = 20000);

private:
    struct SeededDatabase;
    // The seeded database of the backend for this build of the test program (made by the first that needs it).
    static const SeededDatabase &Seeded(Backend backend);
    // The database of the options' own seed over it (made by the first that needs it).
    static const SeededDatabase &Seeded(Backend backend, const ProgramOptions &options);
    bool Start();
    // Ends the program as main() ends it (the database stays).
    void Stop();
    bool StoreSeed(senvara::db::TIntfDbOp &op);
    bool LogInWithRights();
    bool LogIn(const QString &account, const QString &password);
    void HandleDialog(QDialog &dlg);

    struct DialogAnswer {
        QString className;
        std::function<void(QDialog &)> act;
    };

    ProgramOptions m_options;
    std::unique_ptr<TestDatabase> m_db;
    TempAppDir m_dir;
    std::unique_ptr<senvara::platform::TScriptedPresenterScope> m_presenter;
    class MessageHooks;
    std::unique_ptr<MessageHooks> m_hooks; // in front of the scripted presenter
    std::unique_ptr<senvara::platform::TModalHandlerScope> m_modal;
    class InputGuard;
    std::unique_ptr<InputGuard> m_inputGuard; // refuses input to windows a modal dialog blocks
    std::deque<DialogAnswer> m_queued;
    QList<DialogAnswer> m_standing;
    QStringList m_dialogsSeen;
    std::unique_ptr<senvara::shell::TAppBuilder> m_builder;
    std::unique_ptr<senvara::shell::TMainForm> m_window;
    QHash<QString, QString> m_ids; // seeded names and numbers -> identifiers
    int m_prints = 0;
    QString NextPdf(); // the file of the next print
    bool m_ready = false;
    bool m_stopped = false;
    QString m_error;
};

// The modal window that keeps w from the user's input (the last one opened that is not w's own window nor one of
// its ancestors); nullptr when the user can reach w.
QWidget *BlockingModal(const QWidget *w);
// Whether the user can reach w with the mouse or the keys (no modal window blocks it); a failure of the test naming
// what the test tried (what) when not.
bool UserCanReach(const QWidget *w, const char *what);
// Whether the user can use w: it is shown (a tab page that is not the current one is brought to the front), no modal
// window blocks it and it is enabled; a failure of the test naming what the test tried (what) when not.
bool UserCanUse(QWidget *w, const char *what);

// The backend of a test parameter: the backend itself, or the first member of a tuple.
inline Backend BackendOf(Backend backend)
{
    return backend;
}
template <class... More>
Backend BackendOf(const std::tuple<Backend, More...> &param)
{
    return std::get<0>(param);
}

// The GoogleTest fixture of program tests: SetUp starts the program on the parameter's backend (a missing
// PostgreSQL server fails the test unless SENVARA_TEST_NO_PG=1); a derived fixture may override Options().
// ProgramFixture runs over the backends alone (INSTANTIATE with testenv::AllBackends()); a table of cases
// runs as ProgramTest<std::tuple<Backend, Case>> over ::testing::Combine(AllBackends(), ValuesIn(cases)).
template <class Param>
class ProgramTest : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override
    {
        const Backend backend = BackendOf(this->GetParam());
        m_program = std::make_unique<TestProgram>(backend, Options());
        if (!m_program->Database().ok()) {
            if (backend == Backend::PostgreSQL && qEnvironmentVariable("SENVARA_TEST_NO_PG") == QLatin1String("1"))
                GTEST_SKIP() << "SENVARA_TEST_NO_PG=1: no PostgreSQL server";
            FAIL() << m_program->Database().error().toStdString();
        }
        ASSERT_TRUE(m_program->ready()) << m_program->error().toStdString();
    }
    void TearDown() override { m_program.reset(); }
    virtual ProgramOptions Options() const { return {}; }
    TestProgram &app() const { return *m_program; }

private:
    std::unique_ptr<TestProgram> m_program;
};

using ProgramFixture = ProgramTest<Backend>;

} // namespace testenv
