#pragma once
// The windows of the finance hub, registered by the finance library's registration (FinanceModule.cpp) so the hub
// (FinanceMan.h) creates them without knowing their classes:
//  - list forms, by tab title ("收付款单列表" ...): created once after the login, docked into the tab of their title
//    when the main window asks, reloaded when their tab is activated;
//  - editors, by document kind (1 payment, 2 receipt, 3 advance): opened modally by TPayRecMan::OpenEditor.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
namespace senvara::organisation {
class TRightsControlList;
}

namespace senvara::finance {

class TFinanceMan;
class TPayRec;
class TPayRecMan;

// What a list form of the hub offers besides being a widget.
class TIntfFinanceListForm {
public:
    virtual ~TIntfFinanceListForm() = default;
    // Reads its list again (on activation of its tab).
    virtual void ReloadModule() = 0;
    // Reloads and focuses the document of that number; false when it is not in the list.
    virtual bool LocateDocument(const QString &docNo) { return false; }
    // May its tab close (false while it edits and the user keeps editing)?
    virtual bool CanClose() { return true; }
    // Its guarded controls, for the rights editor; nullptr when it has none.
    virtual organisation::TRightsControlList *RightsList() { return nullptr; }
};

// Creates the list form (hidden; the hub owns it). The widget must implement TIntfFinanceListForm.
using TFinanceFormFactory = std::function<QWidget *(TFinanceMan &hub)>;
void RegisterFinanceForm(const QString &title, TFinanceFormFactory factory);
void UnregisterFinanceForm(const QString &title);
// The registered titles, in registration order.
QStringList RegisteredFinanceForms();
TFinanceFormFactory FinanceFormFactory(const QString &title);

// Opens the editor of a document kind modally: mode 0 browse, 1 add, 2 alter; record nullptr for a new document.
using TPayEditorOpener = std::function<void(TPayRecMan &man, int mode, TPayRec *record)>;
void RegisterPayEditor(int kind, TPayEditorOpener opener);
void UnregisterPayEditor(int kind);
TPayEditorOpener PayEditor(int kind);

} // namespace senvara::finance
