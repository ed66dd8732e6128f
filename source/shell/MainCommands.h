#pragma once
// The command surface of the main window as data: pages, groups, buttons, their rights codes and actions.
#include <QList>
#include <QString>
#include <QStringList>

namespace senvara::shell {

enum class TCommandKind {
    Tab,        // opens the module whose tab has the title `target` (workspace or another hub)
    FinanceTab, // the same through the finance hub
    Command,    // runs the named operation `target` (the builder or a hub publishes it)
    Popup,      // opens the popup menu `target`
    Submenu     // opens a menu that the builder fills as it opens (TAppBuilder::FillSubmenu of `target`)
};

struct TMainPage {
    const char *name;
    const char *caption;
    const char *right;
    const char *rightName;
    bool needsProject; // cannot be entered while no project is open
};

struct TMainCommand {
    const char *page;  // page name; "" for the right-hand panel
    const char *group; // group box caption; "" when the button sits on the page
    const char *name;  // control name
    const char *caption;
    const char *right;     // rights code; "" when the button is not guarded
    const char *rightName; // "" when another row registers the code (the button shares its right)
    TCommandKind kind;
    const char *target;
};

struct TPopupItem {
    const char *menu;
    const char *name;
    const char *caption;
    TCommandKind kind;
    const char *target;
};

struct TRightOnly {
    const char *right;
    const char *rightName;
};

const QList<TMainPage> &MainPages();
const QList<TMainCommand> &MainCommands();
const QList<TPopupItem> &PopupItems();
// Rights without a control: the tabs a project opens by itself.
const QList<TRightOnly> &DefaultTabRights();
// Items of the classic menu that stay hidden; they carry a right of the window all the same.
const QList<TMainCommand> &HiddenItems();
// Controls that exist only while the maintenance marker "$APPDIR/_DeBug.Log" does.
const QList<const char *> &MaintenanceOnlyControls();
// Popup items guarded by a right.
struct TPopupItemRight {
    const char *item;
    const char *right;
};
const QList<TPopupItemRight> &PopupItemRights();
// The rights a user holds to reach a main-window command (control name): its page's and its own, where they have
// one; empty for a control that is no command.
QStringList MainCommandRights(const QString &controlName);
// The pages and controls whose rights the window registers, in this order (after its root "100").
const QList<const char *> &RightsRegistrationOrder();

} // namespace senvara::shell
