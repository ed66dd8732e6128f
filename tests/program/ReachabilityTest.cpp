// Every row of the reachability table, walked in the running program: with every right each page, button, item
// and command is there and enabled where the user needs it, and what it opens appears; with its guarding right
// taken away it is hidden or disabled as the table says. The walk is one case per place (the main window's pages,
// a page or popup of its buttons, a tab, a window a button opens, a window a tab's command opens), each in a
// program of its own, so that the cases run side by side and a change of rights reloads only the place's tabs.
#include "ReachabilityTable.h"
#include "StockWalk.h"
#include "basedata/organisation/RightsControl.h"
#include "document/DocModuleForm.h"
#include "finance/FinanceForms.h"
#include "lease/RentalSingleMan.h"
#include "platform/core/ClassName.h"
#include "platform/core/MessagePresenter.h"
#include "platform/grid/TreeList.h"
#include "reports/ReportPreviewForm.h"
#include "reports/summary/ReportSummaryForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocForm.h"
#include "shell/DocumentMan.h"
#include "shell/MainCommands.h"
#include "shell/MainForm.h"
#include "shell/ShellNumbers.h"
#include "shell/WorkspaceModule.h"
#include "support/PeerSite.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>

using namespace senvara;
using namespace programtest;
using testenv::CommandState;

namespace {

QString Text(const char *s)
{
    return QString::fromUtf8(s);
}

QString RowName(const ReachRow &row)
{
    return (*row.place ? Text(row.place) + QLatin1Char('/') : QString()) + Text(row.caption) +
           (*row.right ? QStringLiteral(" [") + Text(row.right) + QLatin1Char(']') : QString());
}

// The rights text without one code.
QString Without(const QString &every, const QString &code)
{
    QStringList codes = every.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.removeAll(code);
    return codes.join(QLatin1Char(';')) + QLatin1Char(';');
}

// The rows of one place, in table order.
struct WalkPlace {
    QString name;
    QList<ReachRow> rows;
};

// The places of the rows that exist without the maintenance marker, or of those that exist only with it.
const QList<WalkPlace> &WalkPlaces(bool maintenance)
{
    static const auto places = [](bool withMarker) {
        QList<WalkPlace> list;
        QStringList keys;
        for (const ReachRow &row : ReachabilityRows()) {
            if (row.maintenance != withMarker)
                continue;
            const bool mainWindow =
                row.how == Reach::MainPage || row.how == Reach::MainButton || row.how == Reach::PopupItem;
            const QString name = row.how == Reach::MainPage ? QStringLiteral("主窗口的页") : Text(row.place);
            const QString key = QString::number(mainWindow ? -1 : int(row.how)) + QLatin1Char('|') + name;
            qsizetype at = keys.indexOf(key);
            if (at < 0) {
                keys << key;
                list.append({name, {}});
                at = list.size() - 1;
            }
            list[at].rows << row;
        }
        return list;
    };
    static const QList<WalkPlace> ordinary = places(false), marked = places(true);
    return maintenance ? marked : ordinary;
}

template <class Param>
class ReachabilityOf : public testenv::ProgramTest<Param> {
protected:
    using testenv::ProgramTest<Param>::app;

    // The program has a middleware node set up (its windows and the data exchange are walked too): the test node
    // serving a database of its own.
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options;
        options.beforeStart = [this](testenv::TestProgram &) {
            m_node = std::make_unique<testpeer::PeerSite>(m_nodeDatabase.connectionString());
            ASSERT_TRUE(m_node->start()) << m_node->error().toStdString();
        };
        return options;
    }
    testenv::TestDatabase m_nodeDatabase{testenv::Backend::SQLite};
    mutable std::unique_ptr<testpeer::PeerSite> m_node;

    // The state of a page of the main window: hidden when its tab is not shown.
    CommandState PageState(const QString &caption)
    {
        const int index = app().Window().PageIndex(caption);
        if (index < 0)
            return CommandState::Missing;
        return app().Window().ToolBarPages()->isTabVisible(index) ? CommandState::Enabled : CommandState::Hidden;
    }

    CommandState MainState(const ReachRow &row)
    {
        return row.how == Reach::MainPage ? PageState(Text(row.name)) : app().MainCommand(Text(row.name));
    }

    // Whether a form, dialog or window of the class appeared since the dialogs counted in seenBefore: a dialog,
    // a window that is now shown, or the form of the active tab.
    bool Appeared(const QString &cls, int seenBefore, const QSet<QWidget *> &shownBefore)
    {
        for (const QString &seen : app().DialogsSeen().mid(seenBefore))
            if (seen.section(QLatin1Char('|'), 0, 0) == cls)
                return true;
        bool found = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !shownBefore.contains(w)) {
                found = found || platform::ClassNameOf(w) == cls;
                w->close();
            }
        if (found)
            return true;
        shell::TDocForm *host = app().Builder().TabHost();
        QWidget *form = host ? app().TabForm(host->GetActiveTitle()) : nullptr;
        return form && platform::ClassNameOf(form) == cls;
    }

    // Walks the rows (of one place), each with every right and without its own.
    void WalkRows(const QList<ReachRow> &rows);
    // The commands the program must not offer, and those a window keeps hidden whatever the rights.
    void CheckAbsentAndHiddenCommands();
    // Closes the tab a main-window command opened (the tabs before it stay), as the user closes it.
    void CloseTabOpenedSince(const QStringList &titlesBefore)
    {
        shell::TDocForm *host = app().Builder().TabHost();
        if (!host || host->PageCount() < 2 || titlesBefore.contains(host->GetActiveTitle()))
            return;
        host->CloseActivePage();
        TestProgram::ProcessEvents();
    }

    // Runs a command that opens the window of the class: when it comes as a dialog, the user looks at it and closes
    // it; when it comes as a window or a tab instead, it takes no answer.
    void Opening(const QString &cls, const std::function<void()> &command)
    {
        app().CancelNext(cls);
        command();
        app().ForgetAnswers(cls);
    }

    // The class of the window the main-window button opens (its row's), "" when the table names none.
    static QString WindowClassOf(const QString &opener)
    {
        for (const ReachRow &row : ReachabilityRows())
            if ((row.how == Reach::MainButton || row.how == Reach::PopupItem) && Text(row.name) == opener)
                return row.opens ? Text(row.opens) : QString();
        return {};
    }

    // Clicks the main-window button and runs fn on the window of the class it opens, modal or not, then closes
    // the window; false when no such window came.
    bool InWindow(const QString &opener, const QString &cls, const std::function<void(QWidget *)> &fn)
    {
        TestProgram &p = app();
        auto seen = std::make_shared<bool>(false);
        p.QueueDialog(cls, [seen, fn](QDialog &dlg) {
            *seen = true;
            fn(&dlg);
            dlg.reject();
        });
        const QSet<QWidget *> shown = ShownWindows();
        const bool ran = p.RunMain(opener);
        p.ForgetAnswers(cls);
        if (!ran || *seen)
            return *seen;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !shown.contains(w) && platform::ClassNameOf(w) == cls) {
                fn(w);
                w->close();
                return true;
            }
        return false;
    }

    // A command of a window as the user sees it: an action or button by control name, or a grid column by its
    // caption (shown or hidden).
    CommandState WindowState(QWidget *window, const QString &name)
    {
        const CommandState state = app().FormCommand(window, name);
        if (state != CommandState::Missing)
            return state;
        for (platform::TdxTreeList *grid : window->findChildren<platform::TdxTreeList *>()) {
            const int c = TestProgram::Column(grid, name);
            if (c >= 0)
                return grid->column(c)->isVisible() ? CommandState::Enabled : CommandState::Hidden;
        }
        return CommandState::Missing;
    }

    // A command whose enabling also waits for the window's document: Enabled when shown and its right is held
    // (rights tag 1), Disabled when not.
    CommandState WindowRightState(QWidget *window, const QString &name)
    {
        auto *button = window->findChild<QAbstractButton *>(name);
        if (!button)
            return CommandState::Missing;
        if (!button->isVisibleTo(window))
            return CommandState::Hidden;
        return organisation::RightsTag(button) == 1 ? CommandState::Enabled : CommandState::Disabled;
    }

    // The state of a window command row in a window opened anew (Missing, and a failure, when no window came).
    // With run, a row that names a class is run when enabled and that class must appear.
    CommandState WindowRowState(const ReachRow &row, bool run = false)
    {
        CommandState state = CommandState::Missing;
        const QString cls = WindowClassOf(Text(row.place));
        EXPECT_TRUE(InWindow(Text(row.place), cls,
                             [&](QWidget *w) {
                                 if (row.state == FormState::OtherPayment) {
                                     auto *type = w->findChild<QComboBox *>(QStringLiteral("cbbType"));
                                     ASSERT_NE(type, nullptr);
                                     TestProgram::Choose(type, QStringLiteral("其他付款"));
                                 }
                                 state = row.state == FormState::RightOnly ? WindowRightState(w, Text(row.name))
                                                                           : WindowState(w, Text(row.name));
                                 if (!run || !row.opens || !*row.opens || state != CommandState::Enabled)
                                     return;
                                 auto *button = w->findChild<QAbstractButton *>(Text(row.name));
                                 ASSERT_NE(button, nullptr);
                                 const int seen = app().DialogsSeen().size();
                                 const QSet<QWidget *> shown = ShownWindows();
                                 Opening(Text(row.opens), [&] { TestProgram::Press(button); });
                                 EXPECT_TRUE(Appeared(Text(row.opens), seen, shown))
                                     << app().DialogsSeen().mid(seen).join('|').toStdString();
                             }))
            << "no " << cls.toStdString() << " came";
        return state;
    }

    QHash<QString, QString> documents; // tab -> the number of its document

    QSet<QWidget *> ShownWindows()
    {
        QSet<QWidget *> shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown << w;
        return shown;
    }

    // Puts the form of the tab into the state the row needs.
    QWidget *Prepare(const ReachRow &row)
    {
        TestProgram &p = app();
        const QString tab = Text(row.place);
        if (!p.TabForm(tab) || p.Builder().TabHost()->GetActiveTitle() != tab)
            p.OpenTabWidget(tab);
        QWidget *form = p.TabForm(tab);
        auto *doc = qobject_cast<document::TDocModuleForm *>(form);
        // a form of its own (not on the document core) that edits: put into editing by its "新增单据" all the same
        auto *editing = qobject_cast<shell::TModuleForm *>(form);
        if (editing && editing->EditStatus() != shell::esNone)
            p.Click(form, QStringLiteral("取消单据"));
        if (doc && row.state == FormState::OnDocument) {
            EXPECT_TRUE(ShowDocument(p, form, documents.value(tab)));
        }
        if (editing && (row.state == FormState::Editing || (doc && row.state == FormState::Picked)))
            p.Click(form, QStringLiteral("新增单据"));
        if (doc && row.state == FormState::Picked) {
            for (const WalkModule &m : WalkModules())
                if (Text(m.tab) == tab) {
                    m.header(p, form);
                    break;
                }
            EXPECT_TRUE(p.Pick(form, TestProgram::Seed::Rebar));
        }
        return form;
    }

    // The tab whose form's command opens the window a DialogCommand row names ("" for none).
    static QString OpenerTab(const QString &title)
    {
        for (const FormWindow &w : FormWindows())
            if (Text(w.title) == title)
                return Text(w.tab);
        return {};
    }

    // The window of a DialogCommand row, shown by its form's command on the form's saved document.
    QWidget *PrepareWindow(const ReachRow &row)
    {
        TestProgram &p = app();
        for (const FormWindow &w : FormWindows()) {
            if (Text(w.title) != Text(row.place))
                continue;
            const ReachRow opener{Reach::FormCommand,   w.tab, w.command, w.command, "", WhenNotHeld::Hidden, "",
                                  FormState::OnDocument};
            QWidget *form = Prepare(opener);
            if (!form || !p.Click(form, Text(w.command)))
                return nullptr;
            TestProgram::ProcessEvents();
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle() == Text(w.title))
                    return top;
            ADD_FAILURE() << w.tab << "/" << w.command << " showed no " << w.title;
            return nullptr;
        }
        ADD_FAILURE() << "no window row for " << row.place;
        return nullptr;
    }

    QWidget *ActiveTabForm()
    {
        shell::TDocForm *host = app().Builder().TabHost();
        return host ? app().TabForm(host->GetActiveTitle()) : nullptr;
    }

    // The tab whose documents a list tab lists (its commands need one of them), "" for other tabs: the party-A
    // query's one-document print of its first kind prints a stored party-A stock-in (none, no print).
    static QString DocumentsListedIn(const QString &tab)
    {
        if (tab == QStringLiteral("材料盘点单列表"))
            return QStringLiteral("材料盘点单");
        return tab == QStringLiteral("甲供材单据查询") ? QStringLiteral("甲供材入库") : QString();
    }

    // A rent bill of one line stored by its manager; its number.
    static QString StoreRentBill(TestProgram &p)
    {
        auto *man = qobject_cast<lease::TRentalSingleMan *>(p.Workspace().Manager(shell::TManagerId::RentalSingle));
        if (!man)
            return {};
        // a bill's lines come from a lease-in of the project and its lessor
        const QDate from = QDate::currentDate().addMonths(-1);
        if (!p.Db().ExecSQL(QStringLiteral("INSERT INTO tbLease (ID,RECNO,RECKIND,PRONO,SUPPLIERSID,SUPPLIERSNAME,"
                                           "LEASEDATE,BACKDATE,CALCKIND) VALUES ('ZR-1H','ZR-1',1,?,?,?,?,?,0)"),
                            {TestProgram::Seed::ProNo, p.SupplierId(TestProgram::Seed::Supplier),
                             TestProgram::Seed::Supplier, from.startOfDay(), QDate::currentDate().startOfDay()}))
            return {};
        lease::TRentalBill bill;
        bill.recNo = man->NewRecNo();
        bill.supplier = TestProgram::Seed::Supplier;
        bill.handled = TestProgram::Seed::Employee;
        bill.beginDate = from;
        bill.endDate = QDate::currentDate();
        lease::TRentalLine line;
        line.leaseNo = QStringLiteral("ZR-1");
        line.resNo = TestProgram::Seed::Rebar;
        line.name = QStringLiteral("钢筋");
        line.qty = 1;
        line.days = 1;
        line.price = 1;
        std::vector<lease::TRentalLine> lines{line};
        const bool saved = man->Save(bill, lines, true) == lease::TRentalSingleMan::TSaveResult::Saved;
        EXPECT_TRUE(saved) << man->LastError().toStdString();
        return saved ? bill.recNo : QString();
    }

    void Leave(QWidget *form)
    {
        auto *doc = qobject_cast<shell::TModuleForm *>(form);
        if (doc && doc->EditStatus() != shell::esNone)
            app().Click(form, QStringLiteral("取消单据"));
    }
};

class Reachability : public ReachabilityOf<testenv::Backend> {};

// The rights of the walks: every right but the fingerprint check of the receiver, which the clerk of the walks does
// without, and the stock-in's "审核控制", which holds back the A4 of the unapproved documents here
// (DocumentPrintTest).
QString WalkRights(TestProgram &p)
{
    return Without(ClerkRights(p), QStringLiteral("258-9"));
}

template <class Param>
void ReachabilityOf<Param>::WalkRows(const QList<ReachRow> &rows)
{
    TestProgram &p = app();
    const QString every = WalkRights(p);
    p.SetRights(every);

    // A saved document, not approved, in every document form whose commands need one: the stock the documents
    // take first, then one document each.
    QList<const WalkModule *> documented;
    for (const ReachRow &row : rows) {
        const bool window = row.how == Reach::DialogCommand;
        if (!window &&
            (row.how != Reach::FormCommand || (row.state != FormState::OnDocument && row.state != FormState::Picked)))
            continue;
        const QString tab = window ? OpenerTab(Text(row.place)) : Text(row.place);
        for (const WalkModule &m : WalkModules())
            if ((Text(m.tab) == tab || Text(m.tab) == DocumentsListedIn(tab)) && !documented.contains(&m))
                documented << &m;
    }
    for (const WalkModule *m : documented)
        m->before(p);
    for (const WalkModule *m : documented) {
        const QString number = EnterDocument(p, *m, TestProgram::Seed::Rebar, QStringLiteral("1"));
        ASSERT_FALSE(number.isEmpty()) << m->tab;
        documents.insert(Text(m->tab), number);
    }
    // a form of its own whose commands need a stored document shows the first it lists when its tab opens
    for (const ReachRow &row : rows)
        if (row.how == Reach::FormCommand && row.state == FormState::OnDocument &&
            Text(row.place) == QStringLiteral("材料租费单") && !documents.contains(Text(row.place))) {
            const QString number = StoreRentBill(p);
            ASSERT_FALSE(number.isEmpty());
            documents.insert(Text(row.place), number);
        }

    for (const ReachRow &row : rows) {
        SCOPED_TRACE(RowName(row).toStdString());
        // with every right
        if (row.how == Reach::WindowCommand) {
            const CommandState state = WindowRowState(row, true);
            EXPECT_EQ(state, CommandState::Enabled) << testenv::CommandStateName(state);
        } else if (row.how == Reach::DialogCommand) {
            QWidget *window = PrepareWindow(row);
            ASSERT_NE(window, nullptr);
            const CommandState state = p.FormCommand(window, Text(row.name));
            EXPECT_EQ(state, CommandState::Enabled) << testenv::CommandStateName(state);
            if (row.opens && *row.opens && state == CommandState::Enabled) {
                const int seen = p.DialogsSeen().size();
                const QSet<QWidget *> shown = ShownWindows();
                Opening(Text(row.opens), [&] { p.Click(window, Text(row.name)); });
                EXPECT_TRUE(Appeared(Text(row.opens), seen, shown))
                    << p.DialogsSeen().mid(seen).join('|').toStdString();
                if (QWidget *now = ActiveTabForm())
                    Leave(now);
            }
            window->close();
        } else if (row.how == Reach::CatalogueEntry) {
            // the entry focused, the project picked, 查询: the report shows in the tab " 报表"
            rptsum::TReportSummaryForm *form = qobject_cast<rptsum::TReportSummaryForm *>(Prepare(row));
            ASSERT_NE(form, nullptr);
            QTreeWidgetItem *entry = form->FindEntry(Text(row.name));
            ASSERT_NE(entry, nullptr);
            {
                const QSignalBlocker quiet(form->tlRptList);
                TestProgram::Choose(form->tlRptList, entry);
            }
            p.AnswerProjectPicker(TestProgram::Seed::ProName);
            p.Click(form, QStringLiteral("btnGetProject"));
            const int said = int(p.MessageTexts().size());
            p.Click(form, QStringLiteral("查询"));
            EXPECT_EQ(p.MessageTexts().mid(said), QStringList());
            bool found = false;
            for (QWidget *w : form->tsReport->findChildren<QWidget *>())
                found = found || platform::ClassNameOf(w) == Text(row.opens);
            EXPECT_TRUE(found);
            EXPECT_EQ(form->pcMain->currentWidget(), form->tsReport);
            Leave(form);
        } else if (row.how == Reach::FormCommand) {
            QWidget *form = Prepare(row);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(p.FormCommand(form, Text(row.name)), CommandState::Enabled)
                << testenv::CommandStateName(p.FormCommand(form, Text(row.name)));
            if (row.opens && *row.opens && p.FormCommand(form, Text(row.name)) == CommandState::Enabled) {
                const int seen = p.DialogsSeen().size();
                const QSet<QWidget *> shown = ShownWindows();
                Opening(Text(row.opens), [&] { p.Click(form, Text(row.name)); });
                EXPECT_TRUE(Appeared(Text(row.opens), seen, shown))
                    << p.DialogsSeen().mid(seen).join('|').toStdString();
                // a command that goes on in the form of another tab leaves that form browsing again
                if (QWidget *now = ActiveTabForm(); now && now != form)
                    Leave(now);
            }
            Leave(form);
        } else {
            EXPECT_EQ(MainState(row), CommandState::Enabled) << testenv::CommandStateName(MainState(row));
            if (row.opens && *row.opens && row.how != Reach::MainPage) {
                const int seen = p.DialogsSeen().size();
                const QSet<QWidget *> shown = ShownWindows();
                const QStringList tabs = p.Builder().TabHost() ? p.Builder().TabHost()->Titles() : QStringList();
                bool ran = false;
                Opening(Text(row.opens), [&] { ran = p.RunMain(Text(row.name)); });
                ASSERT_TRUE(ran);
                EXPECT_TRUE(Appeared(Text(row.opens), seen, shown))
                    << p.DialogsSeen().mid(seen).join('|').toStdString();
                CloseTabOpenedSince(tabs);
            }
        }
        if (!*row.right)
            continue;
        // without its right
        p.SetRights(Without(every, Text(row.right)));
        const CommandState expected =
            row.whenNotHeld == WhenNotHeld::Hidden ? CommandState::Hidden : CommandState::Disabled;
        if (row.how == Reach::WindowCommand) {
            const CommandState state = WindowRowState(row);
            EXPECT_EQ(state, expected) << testenv::CommandStateName(state);
        } else if (row.how == Reach::DialogCommand) {
            QWidget *window = PrepareWindow(row);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(p.FormCommand(window, Text(row.name)), expected)
                << testenv::CommandStateName(p.FormCommand(window, Text(row.name)));
            window->close();
        } else if (row.how == Reach::FormCommand) {
            QWidget *form = Prepare(row);
            EXPECT_EQ(p.FormCommand(form, Text(row.name)), expected)
                << testenv::CommandStateName(p.FormCommand(form, Text(row.name)));
            Leave(form);
        } else {
            EXPECT_EQ(MainState(row), expected) << testenv::CommandStateName(MainState(row));
        }
        p.SetRights(every);
    }
}

template <class Param>
void ReachabilityOf<Param>::CheckAbsentAndHiddenCommands()
{
    TestProgram &p = app();
    p.SetRights(WalkRights(p));
    for (const AbsentCommand &absent : AbsentCommands()) {
        p.OpenTabWidget(Text(absent.tab));
        QWidget *form = p.TabForm(Text(absent.tab));
        ASSERT_NE(form, nullptr) << absent.tab;
        EXPECT_EQ(p.FormCommand(form, Text(absent.caption)), CommandState::Missing)
            << absent.tab << '/' << absent.caption;
    }
    for (const HiddenWindowCommand &hidden : HiddenWindowCommands()) {
        const QString cls = WindowClassOf(Text(hidden.opener));
        CommandState state = CommandState::Missing;
        EXPECT_TRUE(InWindow(Text(hidden.opener), cls, [&](QWidget *w) { state = WindowState(w, Text(hidden.name)); }))
            << hidden.opener;
        EXPECT_EQ(state, CommandState::Hidden) << hidden.opener << '/' << hidden.name;
    }
}

// With every right held, the commands the program must not offer are missing from their forms, and those a window
// keeps hidden whatever the rights are hidden.
TEST_P(Reachability, NoRightShowsTheAbsentOrHiddenCommands)
{
    CheckAbsentAndHiddenCommands();
}

// The table is whole: every page, button and popup item the main window shows with every right has a row, and so
// has every command of a stock document form that a right guards.
TEST_P(Reachability, EveryVisibleCommandHasARow)
{
    TestProgram &p = app();
    p.SetRights(p.EveryRight());
    const auto hasRow = [](Reach how, const QString &place, const std::function<bool(const QString &)> &names) {
        for (const ReachRow &row : ReachabilityRows())
            if (row.how == how &&
                ((how != Reach::FormCommand && how != Reach::WindowCommand) || Text(row.place) == place) &&
                names(Text(row.name)))
                return true;
        return false;
    };
    const auto visible = [](CommandState s) { return s == CommandState::Enabled || s == CommandState::Disabled; };
    for (const shell::TMainPage &page : shell::MainPages()) {
        const QString caption = Text(page.caption);
        if (visible(PageState(caption))) {
            EXPECT_TRUE(hasRow(Reach::MainPage, {}, [&](const QString &n) { return n == caption; }))
                << "page " << page.caption;
        }
    }
    for (const shell::TMainCommand &cmd : shell::MainCommands()) {
        const QString name = Text(cmd.name);
        if (visible(p.MainCommand(name))) {
            EXPECT_TRUE(hasRow(Reach::MainButton, {}, [&](const QString &n) { return n == name; }))
                << "button " << cmd.name << " " << cmd.caption;
        }
    }
    for (const shell::TPopupItem &item : shell::PopupItems()) {
        const QString name = Text(item.name);
        if (visible(p.MainCommand(name))) {
            EXPECT_TRUE(hasRow(Reach::PopupItem, {}, [&](const QString &n) { return n == name; }))
                << "popup item " << item.menu << "/" << item.name << " " << item.caption;
        }
    }

    // Every tab the table names: the tabs of its form commands and of the walks, and each tab a main-window row
    // opens (run here, its form checked). Every command of the tab's form that a right guards and the user sees
    // (an action, a button or a menu button) has a row.
    QSet<QString> workspaceForms;
    for (const shell::TFormSlot &slot : shell::WorkspaceFormSlots())
        workspaceForms << Text(slot.className);
    QStringList tabs;
    const auto addTab = [&tabs](const QString &title) {
        if (!tabs.contains(title))
            tabs << title;
    };
    for (const WalkModule &m : WalkModules())
        addTab(Text(m.tab));
    for (const ReachRow &row : ReachabilityRows()) {
        if (row.maintenance)
            continue;
        if (row.how == Reach::FormCommand)
            addTab(Text(row.place));
        if ((row.how != Reach::MainButton && row.how != Reach::PopupItem) || !row.opens ||
            !workspaceForms.contains(Text(row.opens)))
            continue;
        SCOPED_TRACE(row.name);
        const int seen = p.DialogsSeen().size();
        bool ran = false;
        Opening(Text(row.opens), [&] { ran = p.RunMain(Text(row.name)); });
        ASSERT_TRUE(ran);
        // a form the workspace also shows as a dialog (the project list)
        bool dialog = false;
        for (const QString &shown : p.DialogsSeen().mid(seen))
            dialog = dialog || shown.section(QLatin1Char('|'), 0, 0) == Text(row.opens);
        if (dialog)
            continue;
        const QString title = p.Builder().TabHost()->GetActiveTitle();
        QWidget *form = p.TabForm(title);
        ASSERT_NE(form, nullptr) << "no tab came";
        EXPECT_EQ(platform::ClassNameOf(form), Text(row.opens)) << title.toStdString();
        addTab(title);
    }
    for (const QString &tab : tabs) {
        ASSERT_TRUE(p.OpenTabWidget(tab)) << tab.toStdString();
        QWidget *form = p.TabForm(tab);
        ASSERT_NE(form, nullptr) << tab.toStdString();
        // a module form of the workspace, or a list form of the finance hub
        QList<organisation::TRightsControlList *> lists;
        if (auto *module = qobject_cast<shell::TModuleForm *>(form))
            module->CollectRights(lists);
        else if (auto *list = dynamic_cast<finance::TIntfFinanceListForm *>(form); list && list->RightsList())
            lists.append(list->RightsList());
        else
            ADD_FAILURE() << tab.toStdString() << ": neither a module form nor a finance list";
        for (organisation::TRightsControlList *rights : lists)
            for (int i = 0; i < rights->Count(); ++i) {
                QObject *control = rights->Items(i).Control.data();
                auto *action = qobject_cast<QAction *>(control);
                auto *button = qobject_cast<QAbstractButton *>(control);
                const bool shown = (action && action->isVisible()) ||
                                   (button && form->isAncestorOf(button) && button->isVisibleTo(form));
                if (!shown)
                    continue;
                const QString caption = (action ? action->text() : button->text()).remove(QLatin1Char('&'));
                EXPECT_TRUE(hasRow(Reach::FormCommand, tab,
                                   [&](const QString &n) { return n == caption || n == control->objectName(); }))
                    << tab.toStdString() << "/" << caption.toStdString() << " [" << rights->Items(i).Code.toStdString()
                    << "]";
            }
    }

    // The windows the main window's buttons open: every command of theirs that a right guards and the user sees.
    QSet<QString> windows;
    for (const shell::TMainCommand &cmd : shell::MainCommands()) {
        const QString opener = Text(cmd.name);
        const QString cls = WindowClassOf(opener);
        if (cmd.kind != shell::TCommandKind::Command || cls.isEmpty() || windows.contains(cls) ||
            !visible(p.MainCommand(opener)))
            continue;
        windows << cls;
        const bool came = InWindow(opener, cls, [&](QWidget *window) {
            const QList<QAction *> own = window->findChildren<QAction *>();
            const QSet<QAction *> actions(own.begin(), own.end());
            for (organisation::TRightsControlList *rights : organisation::RegisteredRightsLists())
                for (int i = 0; i < rights->Count(); ++i) {
                    QObject *control = rights->Items(i).Control.data();
                    auto *action = qobject_cast<QAction *>(control);
                    auto *button = qobject_cast<QAbstractButton *>(control);
                    const bool shown = (action && actions.contains(action) && action->isVisible()) ||
                                       (button && window->isAncestorOf(button) && button->isVisibleTo(window));
                    if (!shown)
                        continue;
                    const QString caption = (action ? action->text() : button->text()).remove(QLatin1Char('&'));
                    EXPECT_TRUE(hasRow(Reach::WindowCommand, opener,
                                       [&](const QString &n) { return n == control->objectName(); }))
                        << opener.toStdString() << " " << cls.toStdString() << "/" << caption.toStdString() << " ["
                        << rights->Items(i).Code.toStdString() << "]";
                }
        });
        EXPECT_TRUE(came) << opener.toStdString() << ": no " << cls.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Reachability, testenv::AllBackends(), testenv::BackendName);

// The rows of the maintenance commands, in a program started with the maintenance marker.
class ReachabilityOfMaintenance : public Reachability {
protected:
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options = Reachability::Options();
        options.maintenanceMarker = true;
        return options;
    }
};

TEST_P(ReachabilityOfMaintenance, NoRightShowsTheAbsentOrHiddenCommands)
{
    CheckAbsentAndHiddenCommands();
}

INSTANTIATE_TEST_SUITE_P(Backends, ReachabilityOfMaintenance, testenv::AllBackends(), testenv::BackendName);

// The walk of one place: the backend and the place's index in WalkPlaces.
class ReachabilityWalk : public ReachabilityOf<std::tuple<testenv::Backend, int>> {
protected:
    virtual bool Maintenance() const { return false; }
    testenv::ProgramOptions Options() const override
    {
        testenv::ProgramOptions options = ReachabilityOf::Options();
        options.maintenanceMarker = Maintenance();
        return options;
    }
    const WalkPlace &Place() const { return WalkPlaces(Maintenance()).at(std::get<1>(GetParam())); }
};

TEST_P(ReachabilityWalk, EveryRowWithItsRightAndWithout)
{
    SCOPED_TRACE(Place().name.toStdString());
    WalkRows(Place().rows);
}

// The case's name: the backend and the place's number, with its first control name when that is plain ASCII
// ("SQLite_07_btnPayNewRec2").
std::string PlaceCaseName(const ::testing::TestParamInfo<std::tuple<testenv::Backend, int>> &info, bool maintenance)
{
    const auto [backend, index] = info.param;
    std::string name = (backend == testenv::Backend::SQLite ? "SQLite_" : "PostgreSQL_") +
                       QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0')).toStdString();
    const QString control = Text(WalkPlaces(maintenance).at(index).rows.first().name);
    bool plain = !control.isEmpty();
    for (const QChar c : control)
        plain = plain && c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    return plain ? name + "_" + control.toStdString() : name;
}

INSTANTIATE_TEST_SUITE_P(Places, ReachabilityWalk,
                         ::testing::Combine(testenv::AllBackends(), ::testing::Range(0, int(WalkPlaces(false).size()))),
                         [](const auto &info) { return PlaceCaseName(info, false); });

// The places of the maintenance commands, in a program started with the maintenance marker.
class ReachabilityWalkOfMaintenance : public ReachabilityWalk {
protected:
    bool Maintenance() const override { return true; }
};

TEST_P(ReachabilityWalkOfMaintenance, EveryRowWithItsRightAndWithout)
{
    SCOPED_TRACE(Place().name.toStdString());
    WalkRows(Place().rows);
}

INSTANTIATE_TEST_SUITE_P(Places, ReachabilityWalkOfMaintenance,
                         ::testing::Combine(testenv::AllBackends(), ::testing::Range(0, int(WalkPlaces(true).size()))),
                         [](const auto &info) { return PlaceCaseName(info, true); });

} // namespace
