#pragma once
// What the built modules put in the program and how a user reaches it: one row per page, button, popup item
// and form command, with the right that guards it and what appears when it runs. The reachability test walks
// the table with every right and again with each row's right taken away. A module that lands adds its rows.
#include <QList>

namespace programtest {

enum class Reach {
    MainPage,      // a page of the main window's command bar (caption: the page)
    MainButton,    // a button of the main window (name: its control name)
    PopupItem,     // an item of a popup menu of the main window (name: its control name)
    FormCommand,   // a command of the form in a tab (place: the tab title; name: the caption)
    WindowCommand, // a command of a window a main-window button opens (place: that button's control name; name: the
                   // command's control name, or the caption of a grid column the right shows)
    DialogCommand, // a command of a window a tab form's command opens (place: the window's title, a FormWindows()
                   // row; name: the caption or control name)
    CatalogueEntry // an entry of the report catalogue of a tab (place: the tab; name: the entry), run on the
                   // seeded project (opens: what shows its report)
};

// What the user meets while the guarding right is not held.
enum class WhenNotHeld { Hidden, Disabled };

// The state a form command needs to be enabled.
enum class FormState {
    Browse,     // browsing, no document needed
    OnDocument, // browsing with a saved document shown
    Editing,    // after 新增单据
    Picked,     // after 新增单据, the header filled and a material picked in the docked browser (its panes show it)
    // WindowCommand rows: a command of an editor that opens adding and enables it only for a stored document it
    // shows (新增, 审核 ...); the walk reads the right from the command's rights tag in the window as it opens.
    RightOnly,
    // WindowCommand rows of the payment editor: opened adding, 付款类型 "其他付款" chosen (the fee commands)
    OtherPayment
};

struct ReachRow {
    Reach how;
    const char *place;   // MainButton and PopupItem: the page caption or popup ("" for the right-hand panel);
                         // FormCommand: the tab title
    const char *name;    // the control name (main window) or the command caption (form)
    const char *caption; // the caption the user reads
    const char *right;   // the guarding right; "" when nothing guards it
    WhenNotHeld whenNotHeld;
    // The class of the tab form, dialog or window that appears when it runs; "" when it opens none; nullptr when
    // the walk does not run it (it ends the program or replaces data: its presence and its right are checked).
    // A WindowCommand row is run in its window only when it names a class.
    const char *opens;
    FormState state;
    // Exists only while the maintenance marker "$APPDIR/_DeBug.Log" does (the program is started with it).
    bool maintenance = false;
};

const QList<ReachRow> &ReachabilityRows();

// The commands of the supplier ledger's lower pages, in the tab of the ledger form that holds them (the walk takes
// them there; SupplierBooksPagesProgramTest walks them on the pages alone). The table holds them whatever is
// registered: the walk's cases are counted from it before the program's modules are registered.
const QList<ReachRow> &SupplierBooksPageRows();

// A command the program must not offer in a form, with every right held and with the maintenance marker alike.
struct AbsentCommand {
    const char *tab;
    const char *caption;
};

const QList<AbsentCommand> &AbsentCommands();
// A window a command of a tab form opens, reached with the form showing its saved document.
struct FormWindow {
    const char *title;   // the window's title
    const char *tab;     // the tab of the form
    const char *command; // the form's command that shows it
};
const QList<FormWindow> &FormWindows();

// A command a window keeps hidden whatever the rights (its right is listed in the rights editor all the same).
struct HiddenWindowCommand {
    const char *opener; // the main-window button that opens the window
    const char *name;   // the command's control name
};

const QList<HiddenWindowCommand> &HiddenWindowCommands();

} // namespace programtest
