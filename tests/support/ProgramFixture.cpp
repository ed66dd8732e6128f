/*
 * Starts the whole program inside a test process on a database of its own and drives it as a user
 * would: a command or field is looked up, checked for visibility, state and blocking modal
 * windows, then clicked or typed into. Unless a test asks for a first start, its database is a
 * copy of one seeded earlier and kept beside the test program or on the server. Start() installs
 * the message, dialog and input hooks before the program's modules are registered and the builder
 * runs; Stop() removes them after builder and window are gone. Answers to dialogs are queued
 * before the command that opens them.
 */
#include "support/ProgramFixture.h"

#include "DB/Engine/InstAdoOp.h"
#include "DB/Engine/IntfDbOp.h"
#include "DB/Engine/IoObject.h"
#include "basedata/materials/MaterialPanes.h"
#include "basedata/materials/ResInfoForm.h"
#include "basedata/materials/ResourceTable.h"
#include "basedata/organisation/CompanyTables.h"
#include "basedata/organisation/EmployeeTables.h"
#include "basedata/organisation/ItemInfoForm.h"
#include "basedata/organisation/LibInfoTable.h"
#include "basedata/organisation/OrganisationTables.h"
#include "basedata/organisation/PasswordHash.h"
#include "basedata/organisation/PickerForm.h"
#include "basedata/organisation/ProjectInfoTable.h"
#include "basedata/organisation/RightsControl.h"
#include "platform/core/AppDir.h"
#include "platform/core/ClassName.h"
#include "platform/core/MessagePresenter.h"
#include "platform/core/ModalRunner.h"
#include "platform/data/DataSet.h"
#include "platform/grid/TreeList.h"
#include "platform/grid/TreeListView.h"
#include "program/Program.h"
#include "reports/ReportPreviewForm.h"
#include "shell/AppBuilder.h"
#include "shell/DocumentMan.h"
#include "shell/LoginForm.h"
#include "shell/MainCommands.h"
#include "shell/MainForm.h"
#include "shell/ShellHub.h"
#include "support/LedgerCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <filesystem>
#include <map>

using namespace senvara;
using namespace senvara::shell;

namespace testenv {

namespace {

// The first start enters this account in the first-start dialog, and later starts on a copy of
// that database log in with the same pair. A kept database is named after the test program's
// build, so after a change here and a rebuild a new one is made with the new values.
const QString kAdminAccount = QStringLiteral("admin");
const QString kAdminPassword = QStringLiteral("Admin-Pass-1");
const QString kClerkAccount = QStringLiteral("clerk");
// AddUser stores the hash of this password for the users it makes, whatever their account, which
// is why LogInAs needs nothing but the account name.
const QString kClerkPassword = QStringLiteral("Clerk-Pass-1");

// Takes out the '&' signs only, so a mnemonic in brackets keeps its letter: "保存(&S)" becomes
// "保存(S)" and has to be asked for in that form.
QString WithoutAccelerator(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

// The page of the main window's command bar that holds the widget (-1: none, the right-hand panel).
int PageOf(const TMainForm &window, const QWidget *w)
{
    // The index returned is the one ToolBarPages() uses, so RunMain can pass it to
    // setCurrentIndex. isAncestorOf is false for the widget itself, so a page passed as w gives
    // -1.
    QTabWidget *pages = window.ToolBarPages();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(w))
            return i;
    return -1;
}

// The tab widget whose page w is (nullptr when w is no page of a tab widget).
QTabWidget *TabHostOfPage(const QWidget *w, int *index)
{
    // QTabWidget keeps its pages in an internal stacked widget, so a page's tab widget is its
    // grandparent, not its parent. The grandparent alone proves nothing: a scroll button of the
    // tab bar has the tab widget as grandparent too, and only indexOf, which gives -1 for it,
    // tells it from a page.
    QWidget *stack = w->parentWidget();
    auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
    if (!tabs)
        return nullptr;
    *index = tabs->indexOf(const_cast<QWidget *>(w));
    return *index >= 0 ? tabs : nullptr;
}

// Whether the user can see w inside top: no widget on the way is hidden, except pages of tab widgets that are
// merely not the current page (the user switches to them), whose tab must be shown.
bool Shown(const QWidget *w, const QWidget *top)
{
    // The walk stops before top, so whether top itself is shown is not looked at; ShownToUser adds
    // that for a window. With w equal to top the loop does not run and the result is true.
    for (const QWidget *p = w; p && p != top; p = p->parentWidget()) {
        int index = -1;
        if (QTabWidget *tabs = TabHostOfPage(p, &index)) {
            if (!tabs->isTabVisible(index))
                return false;
            // A page behind another one is hidden by the stack, so its own isHidden() must not be
            // asked. The walk goes on with the page's parents, where a hidden tab widget still
            // counts.
            continue;
        }
        // isHidden() is true for a widget hidden itself, while isVisible() would also be false for
        // a widget whose ancestor is not shown, such as everything on a page that is not current.
        if (p->isHidden())
            return false;
    }
    return true;
}

// Brings the tab pages that hold w to the front, as the user does before clicking w.
void BringForward(QWidget *w, const QWidget *top)
{
    // Works from the inside out through nested tab widgets. The order does not matter, because a
    // tab widget that is not on screen yet still takes its current index.
    for (QWidget *p = w; p && p != top; p = p->parentWidget()) {
        int index = -1;
        if (QTabWidget *tabs = TabHostOfPage(p, &index))
            tabs->setCurrentIndex(index);
    }
}

// The state of a command button of the main window: hidden by rights (the button, its group or its page) or
// disabled (a page that needs an open project while none is open).
CommandState ButtonState(const TMainForm &window, const QWidget *button)
{
    // Hidden is decided before disabled, so a button that is both reports Hidden. Tests of rights
    // can thereby tell a command taken away from one that merely waits for a project.
    if (!Shown(button, &window))
        return CommandState::Hidden;
    const int page = PageOf(window, button);
    QTabWidget *pages = window.ToolBarPages();
    if (page >= 0) {
        // The page's property decides here even when the button itself is enabled: on a page that
        // needs a project, with none open, an enabled button still gives Disabled. A button
        // outside the pages (page -1) skips this test.
        if (pages->widget(page)->property("needsProject").toBool() && !window.ProjectOpen())
            return CommandState::Disabled;
    }
    return button->isEnabled() ? CommandState::Enabled : CommandState::Disabled;
}

// The window's own lookup is asked first. Only when it finds nothing are the tool buttons marked
// as command buttons compared by caption, and with equal captions the first one found wins.
// Visibility plays no part here; ButtonState judges that.
QToolButton *MainButton(const TMainForm &window, const QString &captionOrName)
{
    if (QToolButton *b = window.Button(captionOrName))
        return b;
    for (QToolButton *b : window.findChildren<QToolButton *>()) {
        if (b->property(organisation::kCommandButtonProperty).toBool() &&
            WithoutAccelerator(b->text()) == captionOrName)
            return b;
    }
    return nullptr;
}

// A popup item of the main window by caption or name, and the button that opens its menu.
QAction *PopupAction(const TMainForm &window, const QString &captionOrName, QToolButton **button)
{
    // Looks only at menus whose parent object is a command button, so a submenu, whose parent is
    // another menu, is passed over. The button pointer is written only on success, so callers set
    // it to nullptr before the call.
    for (QMenu *menu : window.findChildren<QMenu *>()) {
        auto *owner = qobject_cast<QToolButton *>(menu->parent());
        if (!owner || !owner->property(organisation::kCommandButtonProperty).toBool())
            continue;
        for (QAction *a : menu->actions()) {
            if (a->objectName() == captionOrName || WithoutAccelerator(a->text()) == captionOrName) {
                *button = owner;
                return a;
            }
        }
    }
    return nullptr;
}

// Whether the action belongs to the material browser docked in a form (its lists' popups have commands of the
// same captions as the form's own, such as "导出Excel").
bool InDockedBrowser(const QAction *a)
{
    for (const QObject *o = a->parent(); o; o = o->parent())
        if (qobject_cast<const materials::TResInfoForm *>(o))
            return true;
    return false;
}

// An object name anywhere in the form, the docked browser included, wins over a caption, because
// the names are searched completely first. Whether the user can see the action is not tested here:
// FormCommand does that with ActionPlace.
QAction *FormAction(QWidget *form, const QString &captionOrId)
{
    const QList<QAction *> actions = form->findChildren<QAction *>();
    for (QAction *a : actions)
        if (a->objectName() == captionOrId)
            return a;
    // the form's own command before the browser's of the same caption
    for (const bool browser : {false, true})
        for (QAction *a : actions)
            if (InDockedBrowser(a) == browser && WithoutAccelerator(a->text()) == captionOrId)
                return a;
    return nullptr;
}

// Tool buttons that show a default action are left out: such a button mirrors its action, and
// FormAction finds that action first with its own state. The cast to QToolButton is evaluated only
// when the test before it has shown that b is one.
QAbstractButton *FormButton(QWidget *form, const QString &caption)
{
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        if (!qobject_cast<QToolButton *>(b) || !static_cast<QToolButton *>(b)->defaultAction())
            if (WithoutAccelerator(b->text()) == caption || b->objectName() == caption)
                return b;
    return nullptr;
}

// Declared ahead because it and ReachableMenu call each other: an action may sit in a menu that is
// opened by another action. The set of objects already looked at ends the recursion when menus and
// actions refer to one another in a circle.
bool ReachableAction(const QAction *a, QSet<const QObject *> &seen);

// Whether the user sees w: its window is shown and nothing on the way to it is hidden (pages of tab widgets may be
// behind another page: the user switches to them).
bool ShownToUser(const QWidget *w)
{
    // The window is tested with isVisible() and the way up to it with Shown(), so a control on a
    // tab page in the background counts as shown while one in a closed window does not. A null
    // widget gives false.
    return w && w->window()->isVisible() && Shown(w, w->window());
}

// Whether the user can open the menu: it is open now, it is the submenu or the menu of an action the user reaches,
// the menu of a tool button, the context menu of a grid that is shown, or the menu of a shown widget that opens its
// own context menu.
bool ReachableMenu(const QMenu *menu, QSet<const QObject *> &seen)
{
    if (menu->isVisible())
        return true;
    // A submenu is reached through the action that stands for it in the parent menu, so the
    // question goes back to ReachableAction and climbs level by level until a shown bar, button or
    // opener is found.
    if (ReachableAction(menu->menuAction(), seen))
        return true;
    // A widget with a custom context menu opens the menu from its own code, which leaves no link
    // from widget to menu in Qt. The menu's parent widget is therefore taken as the opener.
    if (const QWidget *opener = menu->parentWidget();
        opener && opener->contextMenuPolicy() == Qt::CustomContextMenu && ShownToUser(opener))
        return true;
    // A menu with a parent widget is looked for only among the buttons and grids of that widget's
    // window; one without a parent could be used from elsewhere, so then the top-level windows are
    // searched one after another.
    const QWidget *owner = menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
    const QList<QWidget *> tops =
        owner ? QList<QWidget *>{const_cast<QWidget *>(owner)} : QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        for (QToolButton *b : top->findChildren<QToolButton *>())
            if (b->menu() == menu && ShownToUser(b))
                return true;
        for (platform::TdxTreeListView *view : top->findChildren<platform::TdxTreeListView *>())
            if (view->grid() && view->grid()->popupMenu() == menu && ShownToUser(view))
                return true;
    }
    return false;
}

// Whether the user can trigger the action: it is visible and stands on a shown toolbar, menu bar or button, in a
// menu the user can open, in the context menu of a shown widget that lists its actions, or it is the shortcut of a
// shown widget.
bool ReachableAction(const QAction *a, QSet<const QObject *> &seen)
{
    // Only visibility counts here, not whether the action is enabled; the callers ask isEnabled()
    // themselves, so a greyed-out command reports Disabled and not Hidden.
    if (!a || !a->isVisible())
        return false;
    // associatedObjects() names the widgets and menus the action was added to. An object met
    // before is skipped, because the earlier look at it either gave the answer already or is still
    // running further up the recursion.
    for (QObject *o : a->associatedObjects()) {
        if (seen.contains(o))
            continue;
        seen.insert(o);
        if (auto *menu = qobject_cast<QMenu *>(o)) {
            if (ReachableMenu(menu, seen))
                return true;
            continue;
        }
        auto *w = qobject_cast<QWidget *>(o);
        if (!ShownToUser(w))
            continue;
        // Being added to a shown widget is not enough by itself: a form that merely holds an
        // action gives the user nothing to click. The widget must be a bar or a button, list its
        // actions as a context menu, or serve the action's shortcut.
        if (qobject_cast<QToolBar *>(w) || qobject_cast<QMenuBar *>(w) || qobject_cast<QAbstractButton *>(w) ||
            w->contextMenuPolicy() == Qt::ActionsContextMenu || !a->shortcuts().isEmpty())
            return true;
    }
    return false;
}

// The shown widget through which the user reaches the action (a toolbar, a button, the opener of its menu ...),
// nullptr when there is none.
QWidget *ActionPlace(const QAction *a)
{
    QSet<const QObject *> seen;
    if (!ReachableAction(a, seen))
        return nullptr;
    // Places that are not menus come first, since they can be brought forward by switching tabs.
    // If the action stands on a toolbar and in a menu as well, the toolbar is returned.
    for (QObject *o : a->associatedObjects())
        if (auto *w = qobject_cast<QWidget *>(o); w && !qobject_cast<QMenu *>(w) && ShownToUser(w))
            return w;
    for (QObject *o : a->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(o)) {
            if (menu->isVisible())
                return menu;
            // Climbs from the menu to the place of its own action, so for an entry in a submenu of
            // the menu bar the result is the menu bar. When the menu's action is on nothing shown,
            // as with a grid's popup, the menu's parent widget below stands in.
            if (QWidget *opener = ActionPlace(menu->menuAction()))
                return opener;
            if (menu->parentWidget())
                return menu->parentWidget();
        }
    return nullptr;
}

// A class name without its namespace.
QString ClassOnly(const QString &name)
{
    // With a namespace, "testpeer::PeerSite" gives "PeerSite". Without a colon lastIndexOf returns
    // -1, the start becomes 0 and the whole name is kept.
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

// Whether the dialog is of the class or derives from it (names without their namespace).
bool IsOfClass(const QDialog &dlg, QString name)
{
    // Climbs the meta-object chain from the dialog's own class, so an answer queued for a base
    // class also takes dialogs derived from it. The requested name loses its namespace first, so
    // both spellings can be used in tests.
    name = ClassOnly(name);
    for (const QMetaObject *meta = dlg.metaObject(); meta; meta = meta->superClass())
        if (platform::ClassNameOf(meta) == name)
            return true;
    return false;
}

void CopyReportTemplates(const QString &appDir)
{
    // copies of their own (a test may write into the folder), made by the system's file copy
    const std::filesystem::path target = QDir(appDir).filePath(QStringLiteral("Report")).toStdString();
    // The error code overloads keep a failed copy from throwing: without the template folder the
    // loop has no entries and the program still starts, and a file already present in the target
    // stays as it is. Subfolders are not copied.
    std::error_code error;
    std::filesystem::create_directories(target, error);
    for (const auto &shipped :
         std::filesystem::directory_iterator(std::filesystem::path(SENVARA_REPORT_TEMPLATE_DIR), error))
        if (shipped.is_regular_file())
            std::filesystem::copy_file(shipped.path(), target / shipped.path().filename(), error);
}

} // namespace

const char *CommandStateName(CommandState state)
{
    // There is no default branch, so a compiler that checks switches can point at a state added
    // later without a name. The last return serves only values outside the enumeration.
    switch (state) {
    case CommandState::Missing: return "missing";
    case CommandState::Hidden: return "hidden";
    case CommandState::Disabled: return "disabled";
    case CommandState::Enabled: return "enabled";
    }
    return "?";
}

// ---- modality ---------------------------------------------------------------------------------------------------

namespace {

// Whether window belongs to owner: owner itself, one of its child windows, or a window made for it.
bool BelongsTo(const QWidget *window, const QWidget *owner)
{
    // Dialogs are windows of their own but keep their parent widget, so the parent chain crosses
    // window borders: a message box made with a dialog as parent belongs to that dialog.
    for (const QWidget *p = window; p; p = p->parentWidget())
        if (p == owner)
            return true;
    // A window without a parent widget can still be tied to its owner as a transient window, which
    // only the QWindow level knows. Both handles are null until the native windows exist, and then
    // the answer is no.
    const QWindow *handle = window->windowHandle();
    const QWindow *ownerHandle = owner->windowHandle();
    return handle && ownerHandle && ownerHandle->isAncestorOf(handle, QWindow::IncludeTransients);
}

// The widget and its window as a failure names them: class "window title" (the window's class when w is one).
QString WindowName(const QWidget *w)
{
    // Gives, for a field in a dialog, its class, "in", the dialog's class and the title in quotes;
    // for the dialog itself only class and title. w must not be null, so the callers report a
    // missing widget before they come here.
    const QString title = QLatin1Char('"') + w->window()->windowTitle() + QLatin1Char('"');
    if (w->isWindow())
        return platform::ClassNameOf(w) + QLatin1Char(' ') + title;
    return platform::ClassNameOf(w) + QStringLiteral(" in ") + platform::ClassNameOf(w->window()) + QLatin1Char(' ') +
           title;
}

} // namespace

// Works out what the window system would do: returns the modal window that keeps input from w, or
// nullptr when w is free. The test events are handed to widgets directly and would pass a modal
// window that stops a real mouse.
QWidget *BlockingModal(const QWidget *w)
{
    if (!w)
        return nullptr;
    const QWidget *window = w->window();
    // an open popup (a menu, a drop-down list) takes the input until it closes
    if (window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
        return nullptr;
    // The newest modal window decides first. If dialog A has opened dialog B, a widget in B
    // belongs to B and is free; for a widget in A the search below skips A, as its own window, and
    // returns B.
    QWidget *newest = QApplication::activeModalWidget();
    if (!newest || BelongsTo(window, newest))
        return nullptr;
    QWidget *blocking = nullptr;
    // Several modal windows may block at once. The first one found is kept, but the newest
    // replaces it, so that a failure names the dialog the user would actually have in front.
    for (QWidget *m : QApplication::topLevelWidgets()) {
        if (m == window || !m->isVisible() || m->windowModality() == Qt::NonModal || BelongsTo(window, m))
            continue;
        // an application-modal window blocks every other window; a window-modal one the windows it belongs to
        if (m->windowModality() == Qt::ApplicationModal || BelongsTo(m, window))
            if (!blocking || m == newest)
                blocking = m;
    }
    return blocking;
}

// Tests modality only, neither visibility nor the enabled state, which UserCanUse adds. The text
// in what begins the failure message, so it is written as a noun such as "a click" or "typing".
bool UserCanReach(const QWidget *w, const char *what)
{
    if (!w) {
        ADD_FAILURE() << what << ": no widget";
        return false;
    }
    if (const QWidget *modal = BlockingModal(w)) {
        ADD_FAILURE() << what << " on " << WindowName(w).toStdString() << " while the modal window "
                      << WindowName(modal).toStdString() << " is up: the user cannot reach it";
        return false;
    }
    return true;
}

// The order matters: the tabs are brought forward only after the modal test has passed, so a
// blocked window is left as it was. Calling this can therefore change the current page even when
// the widget then turns out to be disabled.
bool UserCanUse(QWidget *w, const char *what)
{
    if (!w) {
        ADD_FAILURE() << what << ": no widget";
        return false;
    }
    if (!ShownToUser(w)) {
        ADD_FAILURE() << what << " on " << WindowName(w).toStdString() << ", which is hidden: the user cannot see it";
        return false;
    }
    if (!UserCanReach(w, what))
        return false;
    BringForward(w, w->window());
    if (!w->isEnabled()) {
        ADD_FAILURE() << what << " on " << WindowName(w).toStdString() << ", which is disabled: the user cannot use it";
        return false;
    }
    return true;
}

// Installed on the application: a mouse button, key or wheel that the test sends to a widget of a window a modal
// dialog blocks fails the test and goes nowhere, as the window system keeps it from that window.
class TestProgram::InputGuard : public QObject {
public:
    // A filter on the application object sees an event before the widget it is meant for, so one
    // guard covers the windows that are opened later too. It needs an application instance at
    // construction and again at destruction.
    InputGuard() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputGuard() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // One user action makes several events, and only the first kind is reported: a click is a
        // press and a release, a key is a shortcut query, a press and a release. The others are
        // swallowed silently, so a blocked click gives one failure and not two.
        bool report = false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel: report = true; break;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: break;
        default: return false;
        }
        // QTest marks the mouse and key events it sends as spontaneous, as if they came from the
        // window system, while events the program sends to its own widgets are not marked. Only
        // the first kind is guarded, so the program's internal events pass.
        if (!event->spontaneous() || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        const QWidget *modal = BlockingModal(w);
        if (!modal)
            return false;
        if (report)
            ADD_FAILURE() << (event->type() == QEvent::KeyPress ? "a key" : "a click") << " on "
                          << WindowName(w).toStdString() << " while the modal window "
                          << WindowName(modal).toStdString() << " is up: the user cannot reach it";
        // Returning true ends the delivery, so the blocked widget does not change and the test
        // goes on with the state a real user would see.
        return true;
    }
};

// ---- start ------------------------------------------------------------------------------------------------------

// Installed in front of the scripted presenter: runs the action waiting for a message box, then lets the scripted
// presenter record and answer it.
class TestProgram::MessageHooks : public platform::TMessagePresenter {
public:
    // Replaces the current presenter and remembers it, so the destructor can put it back. That
    // demands nesting: the hooks are made after the scripted presenter's scope and removed before
    // it, as Start and Stop do, and the scripted presenter must outlive this object.
    explicit MessageHooks(platform::TScriptedPresenter &scripted)
        : m_scripted(scripted), m_previous(platform::SetMessagePresenter(this))
    {}
    ~MessageHooks() override { platform::SetMessagePresenter(m_previous); }

    void Add(const QString &part, std::function<void()> fn) { m_waiting.append({part, std::move(fn)}); }
    // The texts still awaited.
    QStringList Waiting() const
    {
        QStringList parts;
        for (const auto &waiting : m_waiting)
            parts << waiting.first;
        return parts;
    }

    int Message(const platform::TMessageRequest &request) override
    {
        // One message box runs at most one action, the earliest added whose text occurs in the
        // message. With actions waiting for "保存" and "保存成功", the message "保存成功" runs the first and
        // leaves the second waiting.
        for (qsizetype i = 0; i < m_waiting.size(); ++i)
            if (request.text.contains(m_waiting[i].first)) {
                // Taken out of the list before it runs: the action may bring up another message
                // box or add further actions, and it must not meet itself there. The index is not
                // used again after the call because the loop ends.
                const std::function<void()> fn = m_waiting.takeAt(i).second;
                fn();
                break;
            }
        return m_scripted.Message(request);
    }
    // Input boxes and file dialogs pass straight to the scripted presenter; waiting actions are
    // matched against message boxes only.
    std::optional<QString> Input(const platform::TMessageRequest &request) override
    {
        return m_scripted.Input(request);
    }
    std::optional<QString> SelectFile(const platform::TMessageRequest &request) override
    {
        return m_scripted.SelectFile(request);
    }

private:
    platform::TScriptedPresenter &m_scripted;
    platform::TMessagePresenter *m_previous;
    QList<QPair<QString, std::function<void()>>> m_waiting;
};

// The seeded database of a backend, with the identifiers of its seeded records and every right that gives. It is
// made once for each build of the test program and kept for the build's later runs and other processes (CTest runs
// each test in a process of its own): beside the test program, in the folder "<program>.seeded", the SQLite file
// and the record of each backend (identifiers and rights); on the PostgreSQL server a database named for the
// program and its build. The first process that needs it makes it under a lock, the others wait for it; a new build
// drops the older build's databases.
struct TestProgram::SeededDatabase {
    QString kept; // the kept database's file or server name (empty when none could be made)
    // One map serves the different kinds of records: materials are keyed by their number;
    // suppliers, the buyer, the department and employees by name. The keys in the seed must
    // therefore differ across kinds, or a later one replaces the earlier.
    QHash<QString, QString> ids;
    // Every right that gives, as the maker collected it after its start (every tab's form made). The rights lists
    // are the build's own (the modules' registration), so the text holds for every start on a copy whose
    // registration is the program's own.
    QString everyRight;
    QString error;
    // Set before the work begins, so a failed attempt is not repeated by later tests of the same
    // process; they get the stored error at once.
    bool tried = false;
};

namespace {

// Ten hexadecimal digits of the digest, enough to keep names apart and short enough for file and
// database names. Qt's own qHash would not do, since its seed may differ between processes and
// these names must be found again by later runs.
QString ShortHash(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
}

// The record kept beside the seeded database: {"ids": {name: identifier}, "everyRight": "codes"}.
bool ReadSeedRecord(const QString &file, QHash<QString, QString> &ids, QString &everyRight)
{
    // A file that is missing, unreadable or not JSON ends in the same way as an empty record:
    // false, and the caller makes the database again. The identifiers are replaced only once the
    // record has proved usable.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject record = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject object = record.value(QStringLiteral("ids")).toObject();
    everyRight = record.value(QStringLiteral("everyRight")).toString();
    if (object.isEmpty() || everyRight.isEmpty())
        return false;
    ids.clear();
    for (auto it = object.begin(); it != object.end(); ++it)
        ids.insert(it.key(), it.value().toString());
    return true;
}

bool WriteSeedRecord(const QString &file, const QHash<QString, QString> &ids, const QString &everyRight)
{
    QJsonObject object;
    for (auto it = ids.begin(); it != ids.end(); ++it)
        object.insert(it.key(), it.value());
    QJsonObject record;
    record.insert(QStringLiteral("ids"), object);
    record.insert(QStringLiteral("everyRight"), everyRight);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a process that
    // dies midway leaves no half-written record. Seeded() writes the record after the database is
    // kept, which makes a readable record the sign that the making was finished.
    QSaveFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(record).toJson()) >= 0 && f.commit();
}

} // namespace

const TestProgram::SeededDatabase &TestProgram::Seeded(Backend backend)
{
    // one of SQLite and one per PostgreSQL server (a test may point the test databases at a server of its own)
    static std::map<QString, SeededDatabase> seeded;
    QString where = QStringLiteral("sqlite");
    if (backend == Backend::PostgreSQL) {
        const std::optional<PgServer> server = TestPgServer();
        where =
            QStringLiteral("pg-") + ShortHash(server ? server->host + QLatin1Char(':') + QString::number(server->port) +
                                                           QLatin1Char(':') + server->user
                                                     : QString());
    }
    // The entry is created on the first call for this key. References into a std::map stay valid
    // when others are added, so the caller may hold the returned one for the life of the process.
    SeededDatabase &s = seeded[where];
    if (s.tried)
        return s;
    s.tried = true;

    const QFileInfo program(QCoreApplication::applicationFilePath());
    // Two keys with different lives: programKey depends on the path alone and stays the same
    // across builds, while build also takes size and modification time. The common prefix finds
    // the older builds' databases and the second part tells them from the current one.
    const QString programKey = ShortHash(program.absoluteFilePath());
    const QString build = ShortHash(program.absoluteFilePath() + QString::number(program.size()) +
                                    QString::number(program.lastModified().toMSecsSinceEpoch()));
    const QDir folder(program.absoluteFilePath() + QStringLiteral(".seeded"));
    if (!folder.mkpath(QStringLiteral("."))) {
        s.error = QStringLiteral("cannot make the folder ") + folder.path();
        return s;
    }
    // On the server the name has 13 + 10 + 1 + 10 = 34 characters, and a named seed adds 11 more,
    // 45 in all. PostgreSQL cuts identifiers after 63 bytes, so a longer prefix has limited room.
    const QString kept = backend == Backend::SQLite
                             ? folder.filePath(build + QStringLiteral("-sqlite.db"))
                             : QStringLiteral("senvara_seed_") + programKey + QLatin1Char('_') + build;
    const QString idsFile = folder.filePath(build + QLatin1Char('-') + where + QStringLiteral(".json"));

    // One lock for each backend or server, so a process making the SQLite database does not hold
    // up one that needs PostgreSQL. The lock is released when the function returns, on the error
    // paths as well.
    QLockFile lock(folder.filePath(where + QStringLiteral(".lock")));
    lock.setStaleLockTime(0); // held as long as its process lives, however long the first start takes
    // Waits up to ten minutes (600000 ms), which has to cover another process's complete first
    // start including the collection of rights.
    if (!lock.tryLock(600000)) {
        s.error = QStringLiteral("the seeded database is locked: ") + lock.fileName();
        return s;
    }
    // Asked again under the lock, because another process may have finished the work while this
    // one waited. Record and database must both be there; if either was deleted, both are made
    // anew.
    if (ReadSeedRecord(idsFile, s.ids, s.everyRight) && TestDatabase::KeptExists(backend, kept)) {
        s.kept = kept;
        return s;
    }
    // The seed stored in a fresh database and the program's first start on it; the older builds' go.
    const QStringList mine = backend == Backend::SQLite
                                 ? QStringList{QStringLiteral("*-sqlite.json"), QStringLiteral("*-sqlite.db")}
                                 : QStringList{QStringLiteral("*-") + where + QStringLiteral(".json")};
    // The patterns keep to this backend, so records of other servers stay. For SQLite they also
    // match the files of named seeds, whose names do not begin with the build either; those are
    // made again when next needed.
    for (const QString &older : folder.entryList(mine, QDir::Files))
        if (!older.startsWith(build))
            QFile::remove(folder.filePath(older));
    if (backend == Backend::PostgreSQL)
        TestDatabase::DropKept(QStringLiteral("senvara_seed_") + programKey + QLatin1Char('_'), kept);
    // The first start is what ends the recursion: with firstStart set the constructor works on an
    // empty database and does not ask Seeded(), and EveryRight() collects the codes instead of
    // reading them from here.
    ProgramOptions first;
    first.firstStart = true;
    TestProgram maker(backend, first);
    if (!maker.ready()) {
        s.error = QStringLiteral("the seeded database was not made: ") + maker.error();
        return s;
    }
    // collected live: the maker's is a first start
    const QString everyRight = maker.EveryRight();
    // Stopped before the database is kept, so the builder and window no longer work on it. Stop()
    // leaves m_db and m_ids alone, which is why both can still be used below.
    maker.Stop();
    // The database first and the record second: if keeping fails, no record is written, and the
    // next process starts over.
    if (!maker.m_db->Keep(kept) || !WriteSeedRecord(idsFile, maker.m_ids, everyRight)) {
        s.error = QStringLiteral("the seeded database was not kept: ") + maker.m_db->error();
        return s;
    }
    s.ids = maker.m_ids;
    s.everyRight = everyRight;
    s.kept = kept;
    return s;
}

const TestProgram::SeededDatabase &TestProgram::Seeded(Backend backend, const ProgramOptions &options)
{
    // A named seed builds on the plain seeded database, so that one is made or found first, under
    // its own lock. Its error is passed on when there is none.
    const SeededDatabase &base = Seeded(backend);
    static std::map<QString, SeededDatabase> seeded;
    // the seed's days count back from today: a database kept yesterday is not today's
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The key holds the backend and the seed's name, not the function or the other options. Two
    // seeds with the same name would share one database, so a name must stand for one content.
    SeededDatabase &s = seeded[QString::number(int(backend)) + options.seedName];
    if (s.tried)
        return s;
    s.tried = true;
    if (base.kept.isEmpty()) {
        s.error = base.error;
        return s;
    }
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QDir folder(program.absoluteFilePath() + QStringLiteral(".seeded"));
    // The base name already contains the build, so a rebuild, another seed name or another day
    // each lead to a new name, and an outdated database is simply not found.
    const QString name = ShortHash(base.kept + options.seedName + day);
    const QString kept = backend == Backend::SQLite ? folder.filePath(name + QStringLiteral("-sqlite.db"))
                                                    : base.kept + QLatin1Char('_') + name;
    const QString idsFile = folder.filePath(
        name + (backend == Backend::SQLite ? QStringLiteral("-sqlite.json") : QStringLiteral("-pg.json")));
    QLockFile lock(folder.filePath(name + QStringLiteral(".lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(600000)) {
        s.error = QStringLiteral("the seeded database is locked: ") + lock.fileName();
        return s;
    }
    if (ReadSeedRecord(idsFile, s.ids, s.everyRight) && TestDatabase::KeptExists(backend, kept)) {
        s.kept = kept;
        return s;
    }
    // The seed is taken out of the options for the maker. Left in, the constructor would call this
    // function again, find the entry already tried but with no kept name, and fail.
    ProgramOptions plain = options;
    plain.seed = nullptr;
    plain.seedName.clear();
    TestProgram maker(backend, plain);
    if (!maker.ready()) {
        s.error = QStringLiteral("the seeded database was not made: ") + maker.error();
        return s;
    }
    // The seed is entered through the running program, by the same methods a test uses. When it
    // returns false nothing is kept, so a half-entered state is not handed to other tests.
    if (!options.seed(maker)) {
        s.error = QStringLiteral("the seed ") + options.seedName + QStringLiteral(" was not entered");
        return s;
    }
    maker.Stop();
    // The rights are copied from the base record and not collected again: they come from the
    // registered modules, not from the data the seed has added.
    if (!maker.m_db->Keep(kept) || !WriteSeedRecord(idsFile, maker.m_ids, base.everyRight)) {
        s.error = QStringLiteral("the seeded database was not kept: ") + maker.m_db->error();
        return s;
    }
    s.ids = maker.m_ids;
    s.everyRight = base.everyRight;
    s.kept = kept;
    return s;
}

// The constructor does not throw: a failure leaves ready() false and the reason in error(), and
// the test must look at ready() before it uses the program. Only a complete Start() sets it to
// true.
TestProgram::TestProgram(Backend backend, ProgramOptions options) : m_options(std::move(options))
{
    if (!m_options.firstStart) {
        // Three ways to a database: an empty one for a first start, a copy of the named seed, or a
        // copy of the plain seed. The identifiers come along with the copy, since its records have
        // the same ones as the original.
        const SeededDatabase &seeded = m_options.seed ? Seeded(backend, m_options) : Seeded(backend);
        if (!seeded.kept.isEmpty()) {
            m_db = TestDatabase::CopyOfKept(backend, seeded.kept);
            m_ids = seeded.ids;
        } else {
            // no server (ok() says so) or no start: the reason is the test's failure
            m_db = std::make_unique<TestDatabase>(backend);
            if (m_db->ok()) {
                m_error = seeded.error;
                return;
            }
        }
    } else {
        m_db = std::make_unique<TestDatabase>(backend);
    }
    if (!m_db->ok()) {
        m_error = m_db->error();
        return;
    }
    m_ready = Start();
}

TestProgram::~TestProgram()
{
    Stop();
}

void TestProgram::Stop()
{
    // May be called more than once: the seeding code stops its maker explicitly and the destructor
    // then calls this again. It also copes with a start that failed halfway, where builder and
    // window may not exist yet.
    if (m_stopped)
        return;
    m_stopped = true;
    // a test that failed on the way leaves its later answers unused: no more to say then
    if (m_ready && !::testing::Test::HasFailure())
        ExpectAnswersUsed();
    // The program ends as main() ends it: the builder first (its hubs take their forms out of the window).
    if (m_window)
        m_window->hide();
    // main()'s event loop has returned by then: nothing posted is delivered any more. The deletions the test's
    // loop would still have made go first; the other events are dropped at once (else every object the builder
    // takes with it searches the whole queue for its own).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::removePostedEvents(nullptr);
    m_builder.reset();
    m_window.reset();
    // Taking down builder and window can post deletions of its own. They are carried out while the
    // dialog and message hooks still stand, so anything that comes up on the way is handled by the
    // test and not shown.
    ProcessEvents();
    // Removed in the reverse of the order in which Start() put them in, because each hook restores
    // what it found. The message hooks in particular refer to the presenter and have to go before
    // it.
    m_inputGuard.reset();
    m_modal.reset();
    m_hooks.reset();
    m_presenter.reset();
    // Module registration and the application folder belong to the process, not to this object.
    // Both are given back so that the next TestProgram in the same process can register and set
    // its own.
    program::UnregisterAllModules();
    platform::SetAppDir(QString());
}

void TestProgram::ProcessEvents()
{
    // Handles what is waiting for up to 50 ms and returns at once when nothing is. It does not
    // wait for work still to come, for which ProcessEventsUntil is the tool.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Objects given to deleteLater() are normally deleted by a running event loop, and
    // processEvents() called from test code does not do it. Without this line closed forms would
    // live on and still be found by the searches in this file.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool TestProgram::ProcessEventsUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is asked before the first sleep, so one already true costs nothing, and asked
    // once more at the end, so one met in the last round still counts. The limit can be overrun by
    // the length of one round.
    while (!done() && waited.elapsed() < ms) {
        QThread::msleep(2);
        ProcessEvents();
    }
    return done();
}

bool TestProgram::Start()
{
    // Comes first because the steps below write into the application folder or read from it. The
    // folder belongs to this object, so tests do not see each other's files.
    platform::SetAppDir(m_dir.path());
    CopyReportTemplates(m_dir.path());
    if (m_options.maintenanceMarker) {
        QFile marker(m_dir.file(QStringLiteral("_DeBug.Log")));
        marker.open(QIODevice::WriteOnly);
    }
    // The four hooks go in before any program code runs, since the start itself can bring up
    // dialogs and messages. The message hooks wrap the scripted presenter and therefore follow it.
    m_presenter = std::make_unique<platform::TScriptedPresenterScope>();
    m_hooks = std::make_unique<MessageHooks>(m_presenter->presenter());
    m_modal = std::make_unique<platform::TModalHandlerScope>([this](QDialog &dlg) { HandleDialog(dlg); });
    m_inputGuard = std::make_unique<InputGuard>();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        program::SetUpApplication(*app);
    program::RegisterAllModules();
    // The program connects with the string stored here. A test can have a different one stored,
    // for example one that leads through another service, while m_db->connectionString() still
    // names the test database itself and the seed goes there directly.
    db::TInstAdoOp().SaveConnectionString(
        m_options.storedConnection ? m_options.storedConnection(m_db->connectionString()) : m_db->connectionString());

    // At this point neither builder nor window exists. The test's function may queue dialogs and
    // answers or prepare files and settings, but must not call Db() or Workspace(), which go
    // through the builder.
    if (m_options.beforeStart)
        m_options.beforeStart(*this);
    m_builder = std::make_unique<TAppBuilder>();
    m_window = std::make_unique<TMainForm>(m_builder.get());
    // The first start gives its answer as a standing one, which ExpectAnswersUsed does not count;
    // the login of a later start is a queued one that has to be used. Either answer closes the
    // dialog if it cannot be completed.
    if (m_options.firstStart) {
        // The first start: the administrator's account is set in the first-start dialog.
        StandingDialog(QStringLiteral("TFirstAdminForm"),
                       FillLoginDialogs(kAdminAccount, kAdminPassword, QStringLiteral("系统管理员"),
                                        [](QDialog &dlg) { dlg.reject(); }));
        // The seed is in the database before the program starts, as in a database kept for a while.
        db::TInstAdoOp seedOp;
        if (!seedOp.ConnectTo(m_db->connectionString())) {
            m_error = QStringLiteral("no connection for the seed");
            return false;
        }
        if (!StoreSeed(seedOp))
            return false;
    } else {
        // A start after the first: the administrator logs in.
        QueueDialog(QStringLiteral("TLoginForm"),
                    FillLoginDialogs(kAdminAccount, kAdminPassword, QString(), [](QDialog &dlg) { dlg.reject(); }));
    }
    // The messages shown up to here go into the error text, because the program explains a failed
    // start only in message boxes and the scripted presenter keeps them from the screen.
    if (!program::StartBuilder(*m_builder)) {
        m_error = QStringLiteral("the program did not start: ") + MessageTexts().join(QLatin1Char('|'));
        return false;
    }
    if (m_options.rights && !LogInWithRights())
        return false;

    // The first activation offers the project list: the seeded project is opened there (or the list closed).
    const bool open = m_options.openProject;
    // Queued before the window is shown, because the list opens during the work that
    // ShowMainWindow sets off. A row that cannot be opened closes the list without a failure here;
    // the test of ProjectOpen() further down reports it with the dialogs seen.
    QueueDialog(QStringLiteral("TItemInfoForm"), [open](QDialog &dlg) {
        auto *list = qobject_cast<organisation::TItemInfoForm *>(&dlg);
        if (!open || !list) {
            dlg.reject();
            return;
        }
        if (!DoubleClickRow(list->tlItemInfoView, Seed::ProName))
            dlg.reject();
    });
    program::ShowMainWindow(*m_builder, *m_window);
    // ShowMainWindow may return before the work after the login has run, so the start waits for
    // the window's own flag. A test that went on earlier would meet a window still without its
    // project.
    if (!ProcessEventsUntil([this] { return m_window->PostLoginDone(); })) {
        m_error = QStringLiteral("the work after the login did not run");
        return false;
    }
    // The material browser's list is read by a worker; the test waits for it as for the work after the login
    // (asleep between looks, where the cache's own wait would spin on the event queue the whole time).
    if (auto *browser = ServiceObject<materials::TResInfoForm>(m_builder->GetBasicService(TBasicService::ResPicker)))
        ProcessEventsUntil([browser] { return !browser->Cache().Loading(); });
    ProcessEvents();
    // Looked at only after the browser's list has arrived and the remaining events are through, so
    // the project state is final when the test gets the program.
    if (open && !Workspace().ProjectOpen()) {
        m_error = QStringLiteral("the project was not opened: ") + MessageTexts().join(QLatin1Char('|')) +
                  QStringLiteral(" dialogs: ") + m_dialogsSeen.join(QLatin1Char('|'));
        return false;
    }
    return true;
}

// Stores the records through the program's own table classes, so identifiers and field handling
// are the program's. Owners come before what refers to them: categories before materials, supplier
// and buyer groups before their members, the department before its staff.
bool TestProgram::StoreSeed(db::TIntfDbOp &seedOp)
{
    db::TIntfDbOp *op = &seedOp;
    // Turns a failed save into the fixture's error with the name of the record. The callers return
    // false at once, so the first failure is the one reported.
    const auto saved = [this](db::TIoObject *record, const QString &what) {
        if (record->Save())
            return true;
        m_error = QStringLiteral("seed not stored: ") + what;
        return false;
    };

    // The condition 1=0 matches no row, so the table is opened with its fields but without data.
    // This and the tables below only take new records, and existing rows would be read for
    // nothing.
    auto depots = db::TIoTable::Create<organisation::TLibInfoTable>(op, QStringLiteral("1=0"));
    depots->Open();
    for (const auto &[no, name] : {std::pair{Seed::Depot, Seed::DepotName}, {Seed::OtherDepot, Seed::OtherDepotName}}) {
        // Workers is given the employee's name and not an identifier, so the depot can be stored
        // before the staff record that is made at the end.
        auto *d = depots->NewRecordAs<organisation::TLibInfo>(db::NewObjectID());
        d->LibNo = no;
        d->Name = name;
        d->Workers = Seed::Employee;
        if (!saved(d, name))
            return false;
    }

    auto projects = db::TIoTable::Create<organisation::TProjectInfoTable>(op, QStringLiteral("1=0"));
    projects->Open();
    int seq = 0;
    for (const auto &[no, name, prefix, depot] :
         {std::tuple{Seed::ProNo, Seed::ProName, Seed::ProPrefix, Seed::Depot},
          {Seed::OtherProNo, Seed::OtherProName, Seed::OtherProPrefix, Seed::OtherDepot}}) {
        // A project points to its depot by the depot's number, the same value given to LibNo
        // above. The two projects have different depots, so a test can tell their stock apart. SEQ
        // runs 0, 1 in the order of the list.
        auto *p = projects->NewRecordAs<organisation::TProjectInfo>(db::NewObjectID());
        p->ProNo = no;
        p->Name = name;
        p->RecNo = prefix;
        p->LibNo = depot;
        p->ParentID = QStringLiteral("-1");
        p->SEQ = seq++;
        p->BeginDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        if (!saved(p, name))
            return false;
    }

    auto categories = db::TIoTable::Create<materials::TResIndexTable>(op, QStringLiteral("1=0"));
    categories->Open();
    // Remembers each new category's identifier under its name, so the materials below can name
    // their category in plain words. For the rebar, "钢材" leads to the identifier of category 0001;
    // a misspelt name would give an empty one without an error.
    QHash<QString, QString> categoryIds;
    seq = 0;
    for (const auto &[no, name] : {std::pair{QStringLiteral("0001"), QStringLiteral("钢材")},
                                   {QStringLiteral("0002"), QStringLiteral("水泥")}}) {
        auto *c = categories->NewRecordAs<materials::TResIndex>(db::NewObjectID());
        c->NodeID = no;
        c->NodeName = name;
        c->Seq = seq++;
        if (!saved(c, name))
            return false;
        categoryIds.insert(name, c->ID);
    }
    auto materials = db::TIoTable::Create<materials::TResourceTable>(op, QStringLiteral("1=0"));
    materials->Open();
    seq = 0;
    for (const auto &[no, name, spec, price, category] :
         {std::tuple{Seed::Rebar, QStringLiteral("螺纹钢"), QStringLiteral("HRB400 Φ12"), 4000.0,
                     QStringLiteral("钢材")},
          {Seed::RoundBar, QStringLiteral("圆钢"), QStringLiteral("HPB300 Φ8"), 3900.0, QStringLiteral("钢材")},
          {Seed::Cement, QStringLiteral("水泥"), QStringLiteral("P.O 42.5"), 450.0, QStringLiteral("水泥")}}) {
        // A material carries both the identifier and the name of its category, so a change of a
        // category name here has to be made in both lists. The cement's own name equals its
        // category's by chance, and only the last column is looked up.
        auto *m = materials->NewRecordAs<materials::TResource>(db::NewObjectID());
        m->ResNo = no;
        m->Name = name;
        m->Spec = spec;
        m->Unt = QStringLiteral("吨");
        m->Price = price;
        m->ResIndexID = categoryIds.value(category);
        m->ResType = category;
        m->Seq = seq++;
        if (!saved(m, no))
            return false;
        // Keyed by material number, which is what MaterialId() is asked with. The map is later
        // written to the seed record, so tests on copies find the same identifiers.
        m_ids.insert(no, m->ID);
    }

    auto supplierCats = db::TIoTable::Create<organisation::TSuppliersIndexTable>(op, QStringLiteral("1=0"));
    supplierCats->Open();
    auto *supplierCat = supplierCats->NewRecordAs<organisation::TSuppliersIndex>(db::NewObjectID());
    supplierCat->NodeID = QStringLiteral("0001");
    supplierCat->NodeName = QStringLiteral("材料供应商");
    if (!saved(supplierCat, QStringLiteral("材料供应商")))
        return false;
    auto suppliers = db::TIoTable::Create<organisation::TSuppliersTable>(op, QStringLiteral("1=0"));
    suppliers->Open();
    for (const QString &name : {Seed::Supplier, Seed::OtherSupplier}) {
        // Both suppliers share one group, whose identifier was assigned at creation and is used
        // here after the group has been saved.
        auto *s = suppliers->NewRecordAs<organisation::TSuppliers>(db::NewObjectID());
        s->CompanyName = name;
        s->IndexID = supplierCat->ID;
        s->ConTact = QStringLiteral("李经理");
        if (!saved(s, name))
            return false;
        m_ids.insert(name, s->ID);
    }

    auto buyerCats = db::TIoTable::Create<organisation::TBuyerIndexTable>(op, QStringLiteral("1=0"));
    buyerCats->Open();
    auto *buyerCat = buyerCats->NewRecordAs<organisation::TBuyerIndex>(db::NewObjectID());
    buyerCat->NodeID = QStringLiteral("0001");
    buyerCat->NodeName = QStringLiteral("客户");
    if (!saved(buyerCat, QStringLiteral("客户")))
        return false;
    auto buyers = db::TIoTable::Create<organisation::TBuyerTable>(op, QStringLiteral("1=0"));
    buyers->Open();
    // The buyer is tied to the first project by its number, so it belongs to that project and not
    // to the other.
    auto *buyer = buyers->NewRecordAs<organisation::TBuyer>(db::NewObjectID());
    buyer->CompanyName = Seed::Buyer;
    buyer->IndexID = buyerCat->ID;
    buyer->ProNo = Seed::ProNo;
    if (!saved(buyer, Seed::Buyer))
        return false;
    m_ids.insert(Seed::Buyer, buyer->ID);

    auto departments = db::TIoTable::Create<organisation::TDepartIndexTable>(op, QStringLiteral("1=0"));
    departments->Open();
    auto *department = departments->NewRecordAs<organisation::TDepartIndex>(db::NewObjectID());
    department->NodeID = QStringLiteral("0001");
    department->NodeName = Seed::Department;
    if (!saved(department, Seed::Department))
        return false;
    m_ids.insert(Seed::Department, department->ID);
    auto staff = db::TIoTable::Create<organisation::TStaffIndexTable>(op, QStringLiteral("1=0"));
    staff->Open();
    for (const QString &name : {Seed::Employee, Seed::OtherEmployee}) {
        // Both employees belong to the one department by its identifier. They differ only in their
        // names, so a test must choose them by name.
        auto *e = staff->NewRecordAs<organisation::TStaffIndex>(db::NewObjectID());
        e->Name = name;
        e->StaffIndexID = department->ID;
        e->Sex = QStringLiteral("男");
        e->Post = QStringLiteral("材料员");
        if (!saved(e, name))
            return false;
        m_ids.insert(name, e->ID);
    }
    return true;
}

// EveryRight() is called while the administrator is still logged in, and the test's function cuts
// the text down to the clerk's rights. Failures are in m_error when this returns, because AddUser
// sets it as well.
bool TestProgram::LogInWithRights()
{
    // The administrator sets up the clerk; the program ends and starts again, and the clerk logs in at its login
    // dialog: the main window and the forms are built under the clerk's rights.
    if (AddUser(kClerkAccount, QStringLiteral("张三"), m_options.rights(EveryRight())).isEmpty())
        return false;
    // The builder goes before the window, as in Stop(). Only these two are rebuilt: the database,
    // the module registration and the hooks stay, so the second start sees the user just stored.
    m_builder.reset();
    m_window.reset();
    ProcessEvents();
    m_builder = std::make_unique<TAppBuilder>();
    m_window = std::make_unique<TMainForm>(m_builder.get());
    QueueDialog(QStringLiteral("TLoginForm"),
                FillLoginDialogs(kClerkAccount, kClerkPassword, QString(), [](QDialog &dlg) { dlg.reject(); }));
    // A successful start is not enough, since it has to be the clerk who is logged in. Accounts
    // are compared without regard to case.
    if (!program::StartBuilder(*m_builder) || !m_builder->User() ||
        m_builder->User()->SysUserID.compare(kClerkAccount, Qt::CaseInsensitive) != 0) {
        m_error = QStringLiteral("the start logged in with the test's rights failed: ") +
                  MessageTexts().join(QLatin1Char('|'));
        return false;
    }
    return true;
}

// Replaces the user on the running builder and leaves the main window untouched. It returns false
// without a test failure, which lets a test check a refused login; LogInAs is the variant that
// reports and refreshes.
bool TestProgram::LogIn(const QString &account, const QString &password)
{
    QueueDialog(QStringLiteral("TLoginForm"),
                FillLoginDialogs(account, password, QString(), [](QDialog &dlg) { dlg.reject(); }));
    return m_builder->Login() && m_builder->User() &&
           m_builder->User()->SysUserID.compare(account, Qt::CaseInsensitive) == 0;
}

QString TestProgram::AddUser(const QString &account, const QString &name, const QString &rights,
                             const QString &roleName)
{
    db::TIntfDbOp *op = &Db();
    auto roles = db::TIoTable::Create<organisation::TUserTypeTable>(op, QStringLiteral("1=0"));
    roles->Open();
    auto *role = roles->NewRecordAs<organisation::TUserType>(db::NewObjectID());
    // Without a role name each user gets a role of its own, named after the person: "张三" gives
    // "张三的角色".
    role->Name = roleName.isEmpty() ? name + QStringLiteral("的角色") : roleName;
    role->Competence = rights;
    role->Seq = 2;
    auto users = db::TIoTable::Create<organisation::TSysUserTable>(op, QStringLiteral("1=0"));
    users->Open();
    auto *user = users->NewRecordAs<organisation::TSysUser>(db::NewObjectID());
    user->SysUserID = account;
    user->SysUserName = name;
    user->SysPassWord = organisation::HashPassword(kClerkPassword);
    // The role's identifier exists from the moment the record is created, so the user can point to
    // it before either has been saved. The same rights go into the role and into the user's own
    // permission field.
    user->SysUserTypeID = role->ID;
    user->Permission = rights;
    // The role is saved first, and if that fails the user is not attempted, so no user is left
    // pointing to a role that is not there. On failure the identifier returned is empty.
    if (!role->Save() || !user->Save()) {
        m_error = QStringLiteral("the user ") + account + QStringLiteral(" was not stored: ") +
                  MessageTexts().join(QLatin1Char('|'));
        ADD_FAILURE() << m_error.toStdString();
        return QString();
    }
    return user->ID;
}

bool TestProgram::LogInAs(const QString &account)
{
    if (!LogIn(account, kClerkPassword)) {
        ADD_FAILURE() << "the login of " << account.toStdString()
                      << " failed: " << MessageTexts().join(QLatin1Char('|')).toStdString();
        return false;
    }
    // The login alone leaves the window as the last user had it. These two calls renew the
    // operator's display and the commands for the new user; the project stays as it was, and its
    // state is only reported again as 1 or 0.
    m_window->ShowOperator();
    m_window->ProjectStateChanged(Workspace().ProjectOpen() ? 1 : 0);
    return true;
}

bool TestProgram::OpenProject(const QString &name)
{
    // Queued first because the command runs the dialog to its end before RunMain returns. When the
    // row is missing, the list is closed so that the command can come back.
    QueueDialog(QStringLiteral("TItemInfoForm"), [name](QDialog &dlg) {
        auto *list = qobject_cast<organisation::TItemInfoForm *>(&dlg);
        if (!DoubleClickRow(list->tlItemInfoView, name)) {
            ADD_FAILURE() << "the project list shows no " << name.toStdString();
            dlg.reject();
        }
    });
    if (!RunMain(QStringLiteral("btnOpenItemInfo2")))
        return false;
    // The name is compared too: a project that was open before would otherwise pass for a
    // successful change.
    const bool open = Workspace().ProjectOpen() && Workspace().CurrentProject()->Name == name;
    if (!open)
        ADD_FAILURE() << "the project " << name.toStdString() << " did not open";
    return open;
}

void TestProgram::AnswerProjectPicker(const QString &name)
{
    AnswerRow(QStringLiteral("TItemInfoForm"), name);
}

namespace {

// Compares whole cell texts in the grid's node order and keeps the first match, whatever its
// column and whether or not the column is visible. The walk over the nodes cannot be stopped, so
// found keeps the later ones from replacing it.
platform::TdxTreeListNode *RowShowing(platform::TdxTreeList *grid, const QString &text)
{
    platform::TdxTreeListNode *found = nullptr;
    grid->forEachNode([&](platform::TdxTreeListNode *node) {
        for (int c = 0; c < grid->columnCount() && !found; ++c)
            if (node->text(c) == text)
                found = node;
    });
    return found;
}

} // namespace

bool TestProgram::ClickRow(platform::TdxTreeListView *view, const QString &text)
{
    platform::TdxTreeListNode *node = RowShowing(view->grid(), text);
    if (!node || !UserCanReach(view, "a click"))
        return false;
    // The row may lie in a closed branch or outside the viewport. Once it is made visible the
    // events must run, so that cellRect below measures the new layout.
    view->grid()->makeNodeVisible(node);
    ProcessEvents();
    // Looks for the first visible column, since a hidden one has no area to click.
    int column = 0;
    while (column < view->grid()->columnCount() && !view->grid()->column(column)->isVisible())
        ++column;
    const QRect cell = view->cellRect(node, column);
    if (cell.isEmpty())
        return false;
    QTest::mouseClick(view->treeView()->viewport(), Qt::LeftButton, {}, cell.center());
    ProcessEvents();
    // True only when the click really moved the focus, so a grid that refuses to leave its current
    // row gives false. No test failure is recorded for that, and the caller has to look at the
    // result.
    return view->grid()->focusedNode() == node;
}

bool TestProgram::DoubleClickRow(platform::TdxTreeListView *view, const QString &text)
{
    platform::TdxTreeListNode *found = RowShowing(view->grid(), text);
    return found && DoubleClickNode(view, found);
}

bool TestProgram::DoubleClickNode(platform::TdxTreeListView *view, platform::TdxTreeListNode *node)
{
    platform::TdxTreeList *grid = view->grid();
    int column = 0;
    while (column < grid->columnCount() && !grid->column(column)->isVisible())
        ++column;
    return DoubleClickCell(view, node, column);
}

// The common end of the double-click helpers. True means that the clicks were sent, not that they
// had an effect, and false for a missing or blocked cell leaves the message about it to the
// caller.
bool TestProgram::DoubleClickCell(platform::TdxTreeListView *view, platform::TdxTreeListNode *node, int column)
{
    if (!view || !node || !UserCanReach(view, "a double-click"))
        return false;
    view->grid()->makeNodeVisible(node);
    view->treeView()->scrollTo(view->grid()->indexOf(node, column));
    ProcessEvents();
    const QRect cell = view->cellRect(node, column);
    if (cell.isEmpty())
        return false;
    QWidget *viewport = view->treeView()->viewport();
    // The single click goes first, as in a real double-click, so the row is current when the
    // second event arrives. Program code that acts on the focused row depends on this.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
    ProcessEvents();
    return true;
}

// ---- parts ------------------------------------------------------------------------------------------------------

TDocumentMan &TestProgram::Workspace() const
{
    // Valid only while the builder lives, from its creation in Start() to Stop(). After
    // LogInWithRights has rebuilt the builder, an earlier reference no longer holds, and the same
    // goes for Db().
    return *m_builder->Workspace();
}

db::TIntfDbOp &TestProgram::Db() const
{
    return *m_builder->DbOp();
}

QString TestProgram::MaterialId(const QString &resNo) const
{
    // An unknown key gives an empty string and no failure. The four lookups read the same map, so
    // the different names serve the reader of a test and do not check the kind of record.
    return m_ids.value(resNo);
}

QString TestProgram::SupplierId(const QString &name) const
{
    return m_ids.value(name);
}

QString TestProgram::EmployeeId(const QString &name) const
{
    return m_ids.value(name);
}

QString TestProgram::DepartmentId(const QString &name) const
{
    return m_ids.value(name);
}

// ---- rights -----------------------------------------------------------------------------------------------------

void TestProgram::SetRights(const QString &rights)
{
    // Somebody must be logged in. The new rights are stored in the user's record and also take
    // effect at once on the user object the builder holds, without another login.
    organisation::TSysUser *user = m_builder->User();
    user->Permission = rights;
    EXPECT_TRUE(user->Save());
    // The main window's commands are renewed first, then the open tabs one by one. A tab opened
    // later needs nothing here, because it is built under the new rights.
    m_window->ProjectStateChanged(Workspace().ProjectOpen() ? 1 : 0);
    if (TDocForm *host = m_builder->TabHost()) {
        for (int i = 0; i < host->PageControl()->count(); ++i) {
            // Module forms can reload themselves. A docked form of another kind is taken for one
            // of the finance hub's lists and reloaded through the hub, which finds it by the tab's
            // title.
            if (auto *form = qobject_cast<TModuleForm *>(host->FindDockedForm(host->PageControl()->widget(i))))
                form->ReloadModule();
            else if (auto *finance = dynamic_cast<TShellHub *>(m_builder->FinanceHub()))
                finance->ReloadModuleByTitle(host->PageControl()->tabText(i)); // the finance hub's lists
        }
    }
}

QString TestProgram::EveryRight() const
{
    // A start on a copy of the seeded database whose registration is the program's own (no first start, no
    // maintenance marker, nothing done before the start, the test database itself) takes the text the seeded
    // database's maker collected; any other start collects it as the rights editor does, every tab's form made.
    if (m_db && !m_options.firstStart && !m_options.maintenanceMarker && !m_options.beforeStart &&
        !m_options.storedConnection) {
        // Cheap after the first call, since the entry is already in memory. A start on a named
        // seed takes this way too, with the plain seed's text, because the added data does not
        // change which rights exist.
        const QString &kept = Seeded(m_db->backend()).everyRight;
        if (!kept.isEmpty())
            return kept;
    }
    // Collecting makes the forms behind the rights lists, which is slow, so starts on a seeded
    // copy avoid it. It remains for a first start, for changed registrations and for a record
    // without the text.
    QList<organisation::TRightsControlList *> lists;
    m_builder->CollectRights(lists);
    return organisation::GrantableRightsCodes(lists);
}

QString RightsBut(const QString &rights, const QStringList &removed, const QString &added)
{
    // For "a;b;c" with "b" removed and "d" added the result is "a;c;d". Empty parts are dropped
    // when splitting, removal compares whole codes, and with nothing to add the text ends in a
    // semicolon.
    QStringList codes = rights.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &code : removed)
        codes.removeAll(code);
    return codes.join(QLatin1Char(';')) + QLatin1Char(';') + added;
}

QString TestProgram::EveryRightBut(const QStringList &removed, const QString &added) const
{
    return RightsBut(EveryRight(), removed, added);
}

// ---- main window ------------------------------------------------------------------------------------------------

CommandState TestProgram::MainCommand(const QString &captionOrName) const
{
    // A button with the caption wins over a menu item of the same caption. RunMain searches in the
    // same order, so the state reported here belongs to the control it then presses.
    if (QToolButton *b = MainButton(*m_window, captionOrName))
        return ButtonState(*m_window, b);
    QToolButton *owner = nullptr;
    if (QAction *a = PopupAction(*m_window, captionOrName, &owner)) {
        // The button that opens the menu decides first: an enabled item under a disabled button is
        // Disabled and under a hidden one Hidden, because the user cannot get to the menu.
        const CommandState ownerState = ButtonState(*m_window, owner);
        if (ownerState != CommandState::Enabled)
            return ownerState;
        if (!a->isVisible())
            return CommandState::Hidden;
        return a->isEnabled() ? CommandState::Enabled : CommandState::Disabled;
    }
    return CommandState::Missing;
}

bool TestProgram::RunMain(const QString &captionOrName)
{
    const CommandState state = MainCommand(captionOrName);
    if (state != CommandState::Enabled) {
        ADD_FAILURE() << "main-window command " << captionOrName.toStdString() << " is " << CommandStateName(state);
        return false;
    }
    // The state was Enabled, so one of the two lookups succeeds and onPage is not null. An item of
    // a menu lies on the page of the button that opens it.
    QToolButton *button = MainButton(*m_window, captionOrName);
    QToolButton *owner = nullptr;
    QAction *item = button ? nullptr : PopupAction(*m_window, captionOrName, &owner);
    QWidget *onPage = button ? button : owner;
    if (!UserCanReach(onPage, "a main-window command"))
        return false;
    const int page = PageOf(*m_window, onPage);
    // A page of -1 means the button stands on the panel beside the pages, and nothing has to be
    // switched. Otherwise the page is entered, and the index is read back because the window may
    // refuse the change.
    if (page >= 0) {
        m_window->ToolBarPages()->setCurrentIndex(page);
        if (m_window->ToolBarPages()->currentIndex() != page) {
            ADD_FAILURE() << "the page of " << captionOrName.toStdString() << " could not be entered";
            return false;
        }
    }
    if (button) {
        button->click();
    } else {
        owner->click(); // the button opens its menu; the item is chosen in it
        item->trigger();
        // trigger() runs the command but does not close the menu as a mouse click would. Left
        // open, the popup would stay on screen and make its items count as reachable.
        if (auto *menu = qobject_cast<QMenu *>(item->parent()))
            menu->hide();
    }
    ProcessEvents();
    return true;
}

bool TestProgram::OpenTabWidget(const QString &title)
{
    QString control;
    // Searches the table of main commands for one that opens the tab and has a button in this
    // window. The loop does not stop at a match, so the last of several wins.
    for (const TMainCommand &cmd : MainCommands())
        if ((cmd.kind == TCommandKind::Tab || cmd.kind == TCommandKind::FinanceTab) &&
            QString::fromUtf8(cmd.target) == title && MainButton(*m_window, QString::fromUtf8(cmd.name)))
            control = QString::fromUtf8(cmd.name);
    // Only when no button opens the tab are the popup items searched. Plain commands are left out
    // there, because their target does not name a tab.
    if (control.isEmpty())
        for (const TPopupItem &item : PopupItems())
            if (item.kind != TCommandKind::Command && QString::fromUtf8(item.target) == title)
                control = QString::fromUtf8(item.name);
    if (control.isEmpty()) {
        ADD_FAILURE() << "no main-window command opens the tab " << title.toStdString();
        return false;
    }
    if (!RunMain(control))
        return false;
    // Checked by title after the command, since a module may refuse to open and say so in a
    // message; the failure text therefore includes the messages shown so far.
    if (!TabForm(title)) {
        ADD_FAILURE() << "the tab " << title.toStdString()
                      << " did not open; messages: " << MessageTexts().join(QLatin1Char('|')).toStdString();
        return false;
    }
    return true;
}

// Gives the first docked form whose tab text equals the title exactly, or nullptr when no tab host
// or no such tab exists. It does not bring the tab forward.
QWidget *TestProgram::TabForm(const QString &title) const
{
    TDocForm *host = m_builder->TabHost();
    if (!host)
        return nullptr;
    QTabWidget *pages = host->PageControl();
    for (int i = 0; i < pages->count(); ++i)
        if (pages->tabText(i) == title)
            return host->FindDockedForm(pages->widget(i));
    return nullptr;
}

// ---- forms ------------------------------------------------------------------------------------------------------

CommandState TestProgram::FormCommand(QWidget *form, const QString &captionOrId) const
{
    if (!form)
        return CommandState::Missing;
    // An action is looked for before a button. It must be reachable on screen with its window
    // open, while a plain button is judged only inside the form, whose own visibility is not part
    // of the answer.
    if (QAction *a = FormAction(form, captionOrId)) {
        if (!ActionPlace(a))
            return CommandState::Hidden; // on no toolbar, menu or button the user sees
        return a->isEnabled() ? CommandState::Enabled : CommandState::Disabled;
    }
    if (QAbstractButton *b = FormButton(form, captionOrId)) {
        if (!Shown(b, form))
            return CommandState::Hidden;
        return b->isEnabled() ? CommandState::Enabled : CommandState::Disabled;
    }
    return CommandState::Missing;
}

bool TestProgram::Click(QWidget *form, const QString &captionOrId)
{
    const CommandState state = FormCommand(form, captionOrId);
    if (state != CommandState::Enabled) {
        ADD_FAILURE() << "command " << captionOrId.toStdString() << " of "
                      << (form ? platform::ClassNameOf(form).toStdString() : std::string("(no form)")) << " is "
                      << CommandStateName(state);
        return false;
    }
    // Repeats the lookup of FormCommand in the same order, so the control pressed is the one whose
    // state was tested. The place is not null here, because an action without one would have been
    // Hidden.
    if (QAction *a = FormAction(form, captionOrId)) {
        QWidget *place = ActionPlace(a);
        if (!UserCanReach(place, "a click"))
            return false;
        // The toolbar or button that carries the action may lie on a background page; the user
        // would have to go there first, and the program may rely on that page being current.
        BringForward(place, place->window());
        a->trigger();
    } else {
        QAbstractButton *button = FormButton(form, captionOrId);
        if (!UserCanReach(button, "a click"))
            return false;
        BringForward(button, form);
        button->click();
    }
    ProcessEvents();
    return true;
}

// ---- the material browser ---------------------------------------------------------------------------------------

materials::TResInfoForm *TestProgram::Browser(QWidget *form) const
{
    // The browser is a child of the form it is docked in, so a form without one gives nullptr, as
    // does a null form. Pick and RefreshBrowser report that as a failure.
    return form ? form->findChild<materials::TResInfoForm *>() : nullptr;
}

bool TestProgram::Pick(QWidget *form, const QString &resNo)
{
    materials::TResInfoForm *browser = Browser(form);
    if (!browser) {
        ADD_FAILURE() << "no material browser is docked in " << platform::ClassNameOf(form).toStdString();
        return false;
    }
    // Tested before the double-click so that a blocked window is reported as such. Without it the
    // helper's false would be reported as a missing material.
    if (!UserCanReach(browser->tlResInfoView, "a pick in the material browser"))
        return false;
    if (DoubleClickRow(browser->tlResInfoView, resNo))
        return true;
    ADD_FAILURE() << "the browser lists no material " << resNo.toStdString();
    return false;
}

bool TestProgram::RefreshBrowser(QWidget *form)
{
    materials::TResInfoForm *browser = Browser(form);
    if (!browser) {
        ADD_FAILURE() << "no material browser is docked in " << platform::ClassNameOf(form).toStdString();
        return false;
    }
    if (!Click(browser, QStringLiteral("刷新")))
        return false;
    // the cache the worker rebuilds is back when the command is enabled again
    ProcessEventsUntil([browser] { return browser->tbxRefresh->isEnabled(); }, 30000);
    ProcessEvents();
    if (!browser->tbxRefresh->isEnabled()) {
        ADD_FAILURE() << "the browser's 刷新 did not come back";
        return false;
    }
    return true;
}

// ---- typing -----------------------------------------------------------------------------------------------------

void TestProgram::TypeText(QWidget *widget, const QString &text)
{
    // Asked once for the whole text. The guard on the application watches keys but not
    // input-method events, so without this test Chinese text could still reach a blocked window.
    // Whether the widget is enabled or read-only is for TypeInto to check.
    if (!UserCanReach(widget, "typing"))
        return;
    // Characters go in one by one: "A1钢" and a line break make two key clicks, one committed
    // input-method text and a Return. Chinese has no key of its own, and the commit is how an
    // input method delivers it.
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (ch.unicode() < 0x80) {
            QTest::keyClick(widget, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QCoreApplication::sendEvent(widget, &commit);
        }
    }
}

bool TestProgram::TypeInto(QWidget *field, const QString &text)
{
    if (!UserCanUse(field, "typing"))
        return false;
    const auto refuse = [field](const char *why) {
        ADD_FAILURE() << "typing into " << WindowName(field).toStdString() << ", which " << why;
        return false;
    };
    // For an editable combo box the keys go to its line edit. A list-only box is refused, since
    // typing there would jump between items and not enter text; Choose() is meant for those.
    QWidget *typed = field;
    if (auto *box = qobject_cast<QComboBox *>(field)) {
        if (!box->isEditable() || !box->lineEdit())
            return refuse("takes no typing (a list to choose from)");
        typed = box->lineEdit();
    }
    // the field entered and its text selected, as the user's select-all does; -1: no field, 0: read-only
    const auto enter = [](auto *editor) {
        if (!editor)
            return -1;
        if (editor->isReadOnly())
            return 0;
        editor->setFocus();
        editor->selectAll();
        return 1;
    };
    // The four kinds of editor have isReadOnly() and selectAll() in common but no base class that
    // offers both, hence the generic lambda and one cast after another until a kind fits. Date
    // editors count as spin boxes.
    int entered = enter(qobject_cast<QLineEdit *>(typed));
    if (entered < 0)
        entered = enter(qobject_cast<QAbstractSpinBox *>(typed));
    if (entered < 0)
        entered = enter(qobject_cast<QPlainTextEdit *>(typed));
    if (entered < 0)
        entered = enter(qobject_cast<QTextEdit *>(typed));
    if (entered < 0)
        return refuse("is no field to type into");
    if (entered == 0)
        return refuse("is read-only");
    // Deletes the selected old value before typing, so an empty text clears the field. Without it
    // an empty text would leave the old value in place.
    QTest::keyClick(typed, Qt::Key_Delete);
    TypeText(typed, text);
    ProcessEvents();
    return true;
}

// ---- the user's hand --------------------------------------------------------------------------------------------

namespace {

// The name of the item for a failure.
std::string Quoted(const QString &text)
{
    return "\"" + text.toStdString() + "\"";
}

} // namespace

bool TestProgram::Press(QAbstractButton *button)
{
    // click() on a disabled button does nothing and says nothing, so without this test a press
    // that had no effect would go unnoticed.
    if (!UserCanUse(button, "a press"))
        return false;
    button->click();
    ProcessEvents();
    return true;
}

bool TestProgram::Tick(QAbstractButton *box, bool on)
{
    if (!UserCanUse(box, "a tick"))
        return false;
    if (!box->isCheckable()) {
        ADD_FAILURE() << "a tick on " << WindowName(box).toStdString() << ", which has no state to tick";
        return false;
    }
    // A box already in the wanted state is not clicked, so no signal is sent. A test that needs
    // the signal has to start from the other state.
    if (box->isChecked() == on)
        return true;
    if (!on && box->autoExclusive()) {
        ADD_FAILURE() << "a click on " << WindowName(box).toStdString()
                      << " to take it off: a radio button is taken off only by choosing another";
        return false;
    }
    box->click();
    ProcessEvents();
    // The program may undo a click in its own handler, for instance after a refused question. The
    // state is therefore read back once the events have run.
    if (box->isChecked() != on) {
        ADD_FAILURE() << "a click on " << WindowName(box).toStdString() << " left it " << (on ? "off" : "on");
        return false;
    }
    return true;
}

bool TestProgram::PickDate(QDateTimeEdit *edit, const QDate &date)
{
    if (!UserCanUse(edit, "a date pick"))
        return false;
    if (edit->isReadOnly()) {
        ADD_FAILURE() << "a date pick on " << WindowName(edit).toStdString() << ", which is read-only";
        return false;
    }
    // Checked beforehand because setDate() reports nothing when a date lies outside the permitted
    // range. Both ends of the range are allowed.
    if (!date.isValid() || date < edit->minimumDate() || date > edit->maximumDate()) {
        ADD_FAILURE() << "a date pick of " << date.toString(Qt::ISODate).toStdString() << " on "
                      << WindowName(edit).toStdString() << ", which offers "
                      << edit->minimumDate().toString(Qt::ISODate).toStdString() << " to "
                      << edit->maximumDate().toString(Qt::ISODate).toStdString() << " only";
        return false;
    }
    edit->setDate(date);
    ProcessEvents();
    return true;
}

bool TestProgram::Choose(QComboBox *box, const QString &text)
{
    if (!UserCanUse(box, "a choice in a list"))
        return false;
    // The whole text must match, and of two equal items the first is chosen. The failure lists
    // what the box offers, which usually shows at once whether the list was empty or the text
    // differed.
    const int index = box->findText(text, Qt::MatchExactly);
    if (index < 0) {
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        ADD_FAILURE() << "the list of " << WindowName(box).toStdString() << " offers no " << Quoted(text)
                      << " (it offers " << Quoted(offered.join(QLatin1Char('|'))) << ")";
        return false;
    }
    return Choose(box, index);
}

bool TestProgram::Choose(QComboBox *box, int index)
{
    if (!UserCanUse(box, "a choice in a list"))
        return false;
    if (index < 0 || index >= box->count()) {
        ADD_FAILURE() << "the list of " << WindowName(box).toStdString() << " has no item " << index << " (it has "
                      << box->count() << ")";
        return false;
    }
    // Whether an item is disabled is known to the model and not to the box. The index is built
    // from the box's own column and root, so boxes that show another column of a larger model are
    // covered too.
    const QModelIndex item = box->model()->index(index, box->modelColumn(), box->rootModelIndex());
    if (!(box->model()->flags(item) & Qt::ItemIsEnabled)) {
        ADD_FAILURE() << "the list of " << WindowName(box).toStdString() << " offers " << Quoted(box->itemText(index))
                      << " disabled";
        return false;
    }
    // the list opened and the item clicked: the box takes the item and says it was chosen
    box->setCurrentIndex(index);
    // setCurrentIndex() announces a changed index but does not emit the activated signals, which
    // Qt keeps for choices by the user. They are emitted here by hand, also when the item was
    // current before, as choosing it again would.
    emit box->activated(index);
    emit box->textActivated(box->itemText(index));
    ProcessEvents();
    return true;
}

bool TestProgram::Choose(QTabWidget *tabs, int index)
{
    if (!UserCanUse(tabs, "a click on a tab"))
        return false;
    // A negative index, which the overload for a page passes on for a null tab widget, ends before
    // it gets here, in UserCanUse. An index past the end or a tab hidden by rights is reported
    // here.
    if (index < 0 || index >= tabs->count() || !tabs->isTabVisible(index)) {
        ADD_FAILURE() << "a click on tab " << index << " of " << WindowName(tabs).toStdString()
                      << ", which is not shown";
        return false;
    }
    if (!tabs->isTabEnabled(index)) {
        ADD_FAILURE() << "a click on the tab " << Quoted(tabs->tabText(index)) << " of "
                      << WindowName(tabs).toStdString() << ", which is disabled";
        return false;
    }
    tabs->setCurrentIndex(index);
    ProcessEvents();
    return true;
}

bool TestProgram::Choose(QTabWidget *tabs, const QString &title)
{
    // A null tab widget is handed to UserCanUse only to get its failure message and its false.
    if (!tabs)
        return UserCanUse(tabs, "a click on a tab");
    // The accelerator is taken out of the tab's text and both sides are trimmed. The first tab
    // with the title is used even if it is hidden, and the overload by index then reports that.
    for (int i = 0; i < tabs->count(); ++i)
        if (WithoutAccelerator(tabs->tabText(i)) == title.trimmed())
            return Choose(tabs, i);
    ADD_FAILURE() << WindowName(tabs).toStdString() << " has no tab " << Quoted(title);
    return false;
}

bool TestProgram::Choose(QTabWidget *tabs, QWidget *page)
{
    // With a null tab widget the index stays -1 and the overload by index reports the missing
    // widget, so only a page that does not belong to the tabs is reported here.
    const int index = tabs ? tabs->indexOf(page) : -1;
    if (tabs && index < 0) {
        ADD_FAILURE() << WindowName(tabs).toStdString() << " has no such page";
        return false;
    }
    return Choose(tabs, index);
}

namespace {

// A click on the point of the item view's viewport; whether the view's current index is then the item.
bool ClickItem(QAbstractItemView *view, const QModelIndex &index, const char *what)
{
    view->scrollTo(index);
    TestProgram::ProcessEvents();
    // Cut to the viewport so that the click lands on the part of the item that can be seen. If an
    // item spans 90 to 130 in a viewport 100 high, its own centre at 110 would miss, while the
    // centre of the visible part is about 95.
    const QRect rect = view->visualRect(index).intersected(view->viewport()->rect());
    if (rect.isEmpty()) {
        ADD_FAILURE() << what << " on " << WindowName(view).toStdString() << ": the item is not on screen";
        return false;
    }
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    TestProgram::ProcessEvents();
    // A view can refuse the change, for instance when the program sets another row in answer to
    // it. The click then counts as failed, although it was sent.
    if (view->currentIndex() != index) {
        ADD_FAILURE() << what << " on " << WindowName(view).toStdString() << " did not make the item current";
        return false;
    }
    return true;
}

} // namespace

bool TestProgram::Choose(QListWidget *list, int row)
{
    if (!UserCanUse(list, "a click on a row"))
        return false;
    // item() gives nullptr for a row outside the list, including the -1 that the overload below
    // passes for a null item. Both cases end in the same failure.
    QListWidgetItem *item = list->item(row);
    if (!item || item->isHidden()) {
        ADD_FAILURE() << "a click on row " << row << " of " << WindowName(list).toStdString()
                      << ", which shows no such row";
        return false;
    }
    if (!(item->flags() & Qt::ItemIsEnabled)) {
        ADD_FAILURE() << "a click on the row " << Quoted(item->text()) << " of " << WindowName(list).toStdString()
                      << ", which is disabled";
        return false;
    }
    return ClickItem(list, list->indexFromItem(item), "a click on a row");
}

bool TestProgram::Choose(QListWidget *list, QListWidgetItem *item)
{
    return Choose(list, list && item ? list->row(item) : -1);
}

bool TestProgram::Choose(QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (!UserCanUse(tree, "a click on an item"))
        return false;
    if (!item || item->treeWidget() != tree) {
        ADD_FAILURE() << "a click on an item " << WindowName(tree).toStdString() << " does not show";
        return false;
    }
    // Checks the item and its ancestors: an item that is itself enabled cannot be reached under a
    // hidden branch, and one under a disabled branch counts as disabled too.
    for (QTreeWidgetItem *i = item; i; i = i->parent())
        if (i->isHidden() || !(i->flags() & Qt::ItemIsEnabled)) {
            ADD_FAILURE() << "a click on the item " << Quoted(item->text(0)) << " of " << WindowName(tree).toStdString()
                          << ", which is " << (i->isHidden() ? "hidden" : "disabled");
            return false;
        }
    // An item in a closed branch has no rectangle in the view, and ClickItem would report it as
    // not on screen.
    for (QTreeWidgetItem *parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true); // the user opens the branches on the way
    return ClickItem(tree, tree->indexFromItem(item), "a click on an item");
}

bool TestProgram::Choose(platform::TdxTreeList *grid, platform::TdxTreeListNode *node)
{
    // Tests hold the grid, but clicks need the widget that shows it. Only shown views count, so a
    // second view of the same grid in a hidden form is passed over.
    platform::TdxTreeListView *view = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *v = qobject_cast<platform::TdxTreeListView *>(w); v && v->grid() == grid && ShownToUser(v))
            view = v;
    if (!grid || !node) {
        ADD_FAILURE() << "a click on a row of a grid: no " << (grid ? "row" : "grid");
        return false;
    }
    if (!view) {
        ADD_FAILURE() << "a click on a row of the grid " << grid->objectName().toStdString()
                      << ", which no shown view shows";
        return false;
    }
    if (!UserCanUse(view->treeView()->viewport(), "a click on a row"))
        return false;
    grid->makeNodeVisible(node);
    ProcessEvents();
    QWidget *viewport = view->treeView()->viewport();
    // Goes through the columns until one has a visible part inside the viewport. The first visible
    // column alone might be scrolled out of sight to the left. Only one cell is clicked.
    for (int column = 0; column < grid->columnCount(); ++column) {
        if (!grid->column(column)->isVisible())
            continue;
        const QRect cell = view->cellRect(node, column).intersected(viewport->rect());
        if (cell.isEmpty())
            continue;
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
        ProcessEvents();
        if (grid->focusedNode() != node) {
            ADD_FAILURE() << "a click on a row of " << WindowName(view).toStdString() << " did not focus it";
            return false;
        }
        return true;
    }
    ADD_FAILURE() << "a click on a row of " << WindowName(view).toStdString() << ": the row is not on screen";
    return false;
}

bool TestProgram::Choose(QAction *action)
{
    if (!action) {
        ADD_FAILURE() << "a command: no action";
        return false;
    }
    // A command that shows only an icon has no text, so its object name stands in for it in the
    // failure messages.
    const QString name =
        WithoutAccelerator(action->text()).isEmpty() ? action->objectName() : WithoutAccelerator(action->text());
    QWidget *place = ActionPlace(action);
    if (!place) {
        ADD_FAILURE() << "the command " << Quoted(name) << " is on nothing shown: the user cannot see it";
        return false;
    }
    // The place and not the action is tested here: its window must be free of modal dialogs and
    // the widget enabled, and its tab page is brought forward. The action's own state follows
    // separately.
    if (!UserCanUse(place, "a command"))
        return false;
    if (!action->isEnabled()) {
        ADD_FAILURE() << "the command " << Quoted(name) << " is disabled: the user cannot use it";
        return false;
    }
    action->trigger();
    ProcessEvents();
    return true;
}

bool TestProgram::PickInPane(QWidget *form, materials::TResPaneKind pane, const QString &text)
{
    materials::TResInfoForm *browser = Browser(form);
    materials::TResHistoryPane *history = browser ? browser->Pane(pane) : nullptr;
    auto *view = history ? history->Widget()->findChild<platform::TdxTreeListView *>() : nullptr;
    if (!view) {
        ADD_FAILURE() << "no such pane in the browser of " << platform::ClassNameOf(form).toStdString();
        return false;
    }
    // With a text the row showing it is taken, without one the first row of the pane. An empty
    // pane or a text not found gives false without a test failure, so the caller checks the
    // result.
    if (!text.isEmpty())
        return DoubleClickRow(view, text);
    platform::TdxTreeListNode *first = view->grid()->item(0);
    return first && DoubleClickNode(view, first);
}

// ---- grids ------------------------------------------------------------------------------------------------------

platform::TdxTreeListView *TestProgram::ViewOf(platform::TdxTreeList *grid) const
{
    // Takes the first view of the grid whether it is shown or not, unlike Choose() for a grid row.
    // TypeCell finds out later, by the empty cell rectangle, that a cell is not on screen.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *view = qobject_cast<platform::TdxTreeListView *>(w); view && view->grid() == grid)
            return view;
    return nullptr;
}

int TestProgram::Column(platform::TdxTreeList *grid, const QString &caption)
{
    // The column's own caption comes first: "数量" gives the first column of that caption even if it
    // stands under a band. Only when no column has the whole text is it read as band plus caption,
    // "维修" and "数量" for "维修数量".
    for (int c = 0; c < grid->columnCount(); ++c)
        if (grid->column(c)->caption().trimmed() == caption)
            return c;
    // a column under a band by the band's caption and its own ("维修数量"), as the prints name it
    for (int c = 0; c < grid->columnCount(); ++c)
        if (const platform::TdxTreeListBand *band = grid->column(c)->band();
            band && !band->caption().trimmed().isEmpty() &&
            band->caption().trimmed() + grid->column(c)->caption().trimmed() == caption)
            return c;
    return -1;
}

int TestProgram::LineOfMaterial(platform::TdxTreeList *lines, const QString &resNo, int from)
{
    // The search begins at from, so the next line of the same material is found by passing the
    // last result plus one. A grid without the number column gives -1, because Cell() then returns
    // an empty text.
    for (int i = from; i < lines->count(); ++i)
        if (Cell(lines, i, QStringLiteral("材料编号")) == resNo)
            return i;
    return -1;
}

QString TestProgram::Cell(platform::TdxTreeList *grid, int row, const QString &columnCaption)
{
    const int column = Column(grid, columnCaption);
    platform::TdxTreeListNode *node = grid->item(row);
    // A missing row, a missing column and an empty cell all give an empty text. A test that
    // expects an empty cell should therefore make sure that the row and column exist.
    return node && column >= 0 ? node->text(column) : QString();
}

bool TestProgram::TypeCell(platform::TdxTreeList *grid, int row, const QString &columnCaption, const QString &text,
                           int commitKey)
{
    const int column = Column(grid, columnCaption);
    platform::TdxTreeListNode *node = grid->item(row);
    platform::TdxTreeListView *view = ViewOf(grid);
    if (column < 0 || !node || !view) {
        ADD_FAILURE() << "no cell " << columnCaption.toStdString() << " in row " << row;
        return false;
    }
    if (!UserCanReach(view, "typing into a cell"))
        return false;
    QTreeView *tree = view->treeView();
    // The row is opened and the column scrolled into view in two steps, because making the row
    // visible does not move the view sideways to a column outside it.
    grid->makeNodeVisible(node);
    tree->scrollTo(tree->model()->index(node->index(), column));
    ProcessEvents();
    const QRect cell = view->cellRect(node, column);
    if (cell.isEmpty()) {
        ADD_FAILURE() << "the cell " << columnCaption.toStdString() << " of row " << row << " is not shown";
        return false;
    }
    // A click focuses the cell: on a row already selected the click itself opens the editor a moment later (as a
    // second click on a selected cell does), else F2 opens it. The grid's edit gate decides both ways.
    const bool selected = node->isSelected() || grid->focusedNode() == node;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    if (selected) {
        QElapsedTimer waited;
        waited.start();
        // Qt holds the editor back for the double-click interval, to see whether a second click
        // follows. With an interval of 400 ms the wait ends after at most 900 ms, or as soon as
        // the editor is there.
        while (!view->activeEditor() && waited.elapsed() < QApplication::doubleClickInterval() + 500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }
    if (!view->activeEditor())
        QTest::keyClick(tree, Qt::Key_F2);
    QWidget *editor = view->activeEditor();
    // No editor means that the grid does not let the cell be edited. This is no test failure, so a
    // test can check a locked cell by expecting false.
    if (!editor)
        return false;
    // The keys must reach the widget that holds the text. This may be the editor itself, the line
    // edit of an editable combo box or a line edit inside a composite editor; spin boxes are
    // addressed directly although they contain a line edit too.
    QWidget *typed = editor;
    if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->lineEdit()) {
        typed = combo->lineEdit();
    } else if (combo) {
        // a list-only choice: the item chosen from the list, as its drop-down does
        const int item = combo->findText(text);
        if (item < 0) {
            ADD_FAILURE() << "the list of " << columnCaption.toStdString() << " offers no " << text.toStdString();
            return false;
        }
        combo->setCurrentIndex(item);
        QTest::keyClick(combo, Qt::Key(commitKey));
        ProcessEvents();
        return true;
    } else if (auto *inner = editor->findChild<QLineEdit *>();
               inner && !qobject_cast<QLineEdit *>(editor) && !qobject_cast<QAbstractSpinBox *>(editor)) {
        typed = inner; // an editor with a button: the keys go to its text, which holds the focus
    }
    // The keys go in as a user types them: the editor itself selects its value on entry, so what is typed
    // replaces it; nothing to type clears the cell (the selected text deleted).
    if (text.isEmpty())
        QTest::keyClick(typed, Qt::Key_Backspace);
    // The commit key follows the text as a key click of its own. Until it arrives the value stands
    // in the editor and not in the grid's cell.
    TypeText(typed, text);
    QTest::keyClick(typed, Qt::Key(commitKey));
    ProcessEvents();
    return true;
}

// ---- messages and dialogs ---------------------------------------------------------------------------------------

void TestProgram::WhileShowing(const QString &part, std::function<void()> fn)
{
    m_hooks->Add(part, std::move(fn));
}

platform::TScriptedPresenter &TestProgram::Messages() const
{
    return m_presenter->presenter();
}

QStringList TestProgram::ClickMessages(QWidget *form, const QString &captionOrId)
{
    // The presenter keeps the messages of the whole run, so the count before the click marks where
    // the new ones begin: with two before and three after, the result is the third. A click that
    // fails gives an empty list.
    const qsizetype before = MessageTexts().size();
    Click(form, captionOrId);
    return MessageTexts().mid(before);
}

QStringList TestProgram::MessageTexts() const
{
    return m_presenter->presenter().Texts();
}

void TestProgram::QueueDialog(const QString &className, std::function<void(QDialog &)> fn)
{
    // Answers for the same class are used in the order they were queued, so two calls prepare two
    // dialogs in a row. Each is used once; an answer left over is reported when the program stops.
    m_queued.push_back({className, std::move(fn)});
}

QString TestProgram::UserPassword()
{
    return kClerkPassword;
}

void TestProgram::ForgetAnswers(const QString &className)
{
    // Compares the names themselves without their namespaces and does not follow inheritance: an
    // answer queued for a base class stays when the derived class is forgotten.
    std::erase_if(m_queued, [&](const DialogAnswer &a) { return ClassOnly(a.className) == ClassOnly(className); });
}

void TestProgram::AnswerPicker(const QString &text)
{
    AnswerRow(QStringLiteral("TTreePickerForm"), text);
}

void TestProgram::AnswerRow(const QString &className, const QString &text)
{
    QueueDialog(className, [text](QDialog &dlg) {
        // The views in the dialog are tried in turn and the first one that lists the text takes
        // the double-click. isVisibleTo() asks about the dialog's inside only, so lists on a
        // background tab are left out.
        for (platform::TdxTreeListView *view : dlg.findChildren<platform::TdxTreeListView *>())
            if (view->isVisibleTo(&dlg) && DoubleClickRow(view, text))
                return;
        ADD_FAILURE() << "the dialog " << dlg.windowTitle().toStdString() << " lists no " << text.toStdString();
        // Closes the dialog after the failure, so the command that opened it returns and the test
        // can end.
        dlg.reject();
    });
}

void TestProgram::StandingDialog(const QString &className, std::function<void(QDialog &)> fn)
{
    m_standing.append({className, std::move(fn)});
}

// Called for a dialog in place of showing it and waiting for a user. Queued answers are tried
// before standing ones, so a test can answer one dialog differently from the standing rule.
void TestProgram::HandleDialog(QDialog &dlg)
{
    const QString className = platform::ClassNameOf(&dlg);
    m_dialogsSeen << className + QLatin1Char('|') + dlg.windowTitle();
    for (auto it = m_queued.begin(); it != m_queued.end(); ++it) {
        if (IsOfClass(dlg, it->className)) {
            // The answer is copied and taken off the queue before it runs. It may open another
            // dialog, which comes back into this function, or queue further answers; the iterator
            // would not survive that, and the same answer could be used twice.
            const std::function<void(QDialog &)> act = it->act;
            m_queued.erase(it);
            act(dlg);
            return;
        }
    }
    // A standing answer stays in its list and serves any number of dialogs, none included.
    for (const DialogAnswer &answer : std::as_const(m_standing)) {
        if (IsOfClass(dlg, answer.className)) {
            answer.act(dlg);
            return;
        }
    }
    ADD_FAILURE() << "an unexpected dialog " << className.toStdString() << " \"" << dlg.windowTitle().toStdString()
                  << "\" came: no answer was queued for it (a test that lets the user close it says so with "
                     "CancelNext / CancelAlways)";
    // Closed in spite of the failure, because nobody would answer the dialog and the test would
    // hang in it.
    dlg.reject();
}

void TestProgram::CancelNext(const QString &className)
{
    QueueDialog(className, [](QDialog &dlg) { dlg.reject(); });
}

void TestProgram::CancelAlways(const QString &className)
{
    StandingDialog(className, [](QDialog &dlg) { dlg.reject(); });
}

// An answer that was not used means that the program took another way than the test assumed.
// Dialogs, message or input boxes and waiting actions are counted separately; standing answers are
// left out, since they need not occur.
void TestProgram::ExpectAnswersUsed()
{
    if (!m_queued.empty()) {
        QStringList classes;
        for (const DialogAnswer &answer : m_queued)
            classes << answer.className;
        ADD_FAILURE() << "answers queued for dialogs that never came: "
                      << classes.join(QStringLiteral(", ")).toStdString();
    }
    if (const int pending = Messages().PendingAnswers(); pending > 0)
        ADD_FAILURE() << pending << " answer(s) queued for message boxes, input boxes or file dialogs that never came";
    if (const QStringList waiting = m_hooks->Waiting(); !waiting.isEmpty())
        ADD_FAILURE() << "actions waiting for message boxes that never came: "
                      << waiting.join(QStringLiteral(", ")).toStdString();
}

// ---- printing ---------------------------------------------------------------------------------------------------

PrintedPages TestProgram::Print(QWidget *form, const QString &captionOrId)
{
    // A click that fails has already reported itself; the result then has printed false and an
    // empty text.
    return PrintBy([&] { Click(form, captionOrId); });
}

namespace {

// The previews print into this PDF file until the factory is reset.
void PrintInto(const QString &pdf)
{
    // The factory holds the file name by value, because the preview calls it later, when it
    // prints. It applies to the previews of the whole process, so the printing methods set it back
    // once the print is done.
    reports::TReportPreviewForm::SetPrinterFactory([pdf] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
}

// The text of the printed PDF read back into out (printed: true once it is).
void ReadBackPdf(PrintedPages &out)
{
    // A missing file is no failure here: printed stays false and the test decides whether a print
    // was expected.
    if (!QFile::exists(out.pdf))
        return;
    // Needs the pdftotext program on the search path. If it cannot be started, the wait gives
    // false as it does after 30 seconds, and the failure is the same. The option -layout keeps
    // columns side by side, and "-" sends the text to the standard output.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), out.pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << out.pdf.toStdString();
        return;
    }
    out.text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    out.printed = true;
}

// What the preview shows, and its print.
void PrintPreview(reports::TReportPreviewForm &preview, PrintedPages &out)
{
    // What the preview shows is read before printing, so title and page count are known even if
    // the print produces no file. Without a print action only this part happens.
    out.templateFile = preview.TemplateFile();
    out.title = preview.windowTitle();
    out.pages = preview.Document().PageCount();
    if (QAction *print = preview.findChild<QAction *>(QStringLiteral("btnPrint")))
        print->trigger();
}

} // namespace

QString TestProgram::NextPdf()
{
    QDir().mkpath(m_dir.file(QStringLiteral("Printed")));
    // The number grows with each call, print-1.pdf, then print-2.pdf, so an old file cannot be
    // mistaken for the result of a print that failed. The folder is made when needed.
    return m_dir.file(QStringLiteral("Printed/print-%1.pdf").arg(++m_prints));
}

// Takes any command that leads to a modal preview. The answer to the preview is queued and the
// printer redirected to a file before the command runs, since the preview opens and closes within
// it.
PrintedPages TestProgram::PrintBy(const std::function<void()> &command)
{
    PrintedPages out;
    out.pdf = NextPdf();
    PrintInto(out.pdf);
    bool previewed = false;
    QueueDialog(QStringLiteral("TReportPreviewForm"), [&](QDialog &dlg) {
        // Tells a preview that came but printed nothing from one that did not come at all; only in
        // the first case is there a PDF to look for afterwards.
        previewed = true;
        PrintPreview(*qobject_cast<reports::TReportPreviewForm *>(&dlg), out);
        dlg.reject();
    });
    const size_t queued = m_queued.size();
    command();
    reports::TReportPreviewForm::SetPrinterFactory({});
    if (!previewed && m_queued.size() == queued) // the preview never came: its answer goes
        for (auto it = m_queued.begin(); it != m_queued.end(); ++it)
            if (it->className == QLatin1String("TReportPreviewForm")) { // the one queued above
                m_queued.erase(it);
                break;
            }
    if (previewed)
        ReadBackPdf(out);
    return out;
}

PrintedPages TestProgram::PrintDocked(QWidget *sheet)
{
    PrintedPages out;
    // the preview of the last run (an earlier one may still wait for its deletion)
    const QList<reports::TReportPreviewForm *> previews =
        sheet ? sheet->findChildren<reports::TReportPreviewForm *>() : QList<reports::TReportPreviewForm *>();
    // A sheet without a preview, or a null sheet, gives an empty result with printed false and no
    // failure.
    if (previews.isEmpty())
        return out;
    return PrintShown(previews.last());
}

PrintedPages TestProgram::PrintShown(QWidget *widget)
{
    PrintedPages out;
    auto *preview = qobject_cast<reports::TReportPreviewForm *>(widget);
    // Serves a preview that is already open, so no dialog answer is needed. A widget of another
    // class or a preview without a print action gives an empty result, and no file number is used
    // up.
    if (!preview || !preview->findChild<QAction *>(QStringLiteral("btnPrint")))
        return out;
    out.pdf = NextPdf();
    PrintInto(out.pdf);
    PrintPreview(*preview, out);
    // Set back before the file is read, so that a later print outside these helpers does not write
    // into this file.
    reports::TReportPreviewForm::SetPrinterFactory({});
    ReadBackPdf(out);
    return out;
}

// ---- data -------------------------------------------------------------------------------------------------------

QVariant TestProgram::Value(const QString &sql, const QVariantList &params) const
{
    return Db().QueryValue(sql, params);
}

QList<QVariantList> TestProgram::Rows(const QString &sql, const QVariantList &params) const
{
    QList<QVariantList> rows;
    std::unique_ptr<platform::TDataSet> ds = Db().OpenQuery(sql, params);
    // A query that could not be opened gives the same empty list as one without rows. The values
    // of a row stand in the order of the columns in the query.
    if (!ds)
        return rows;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QVariantList row;
        for (int i = 0; i < ds->FieldCount(); ++i)
            row << ds->Fields(i).Value();
        rows << row;
    }
    return rows;
}

::testing::AssertionResult TestProgram::LedgerConsistent() const
{
    return LedgerMatchesDocuments(Db());
}

} // namespace testenv
