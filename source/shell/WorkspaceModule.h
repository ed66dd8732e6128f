#pragma once
// How business modules plug into the project workspace. A module library registers the managers and forms it
// provides (by slot number and by form class); the workspace creates them in its fixed order, binds each form
// to its manager, hands the open project to the managers that work per project, and shows the forms in tabs
// keyed by their titles. The tables of slots, titles and document kinds are data (WorkspaceTables.cpp), so a
// new module only registers its factories: its rows are already there.
#include "shell/SearchInfo.h"
#include "shell/ShellNumbers.h"
#include "toolkit/SearchFilter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

namespace senvara::organisation {
class TProjectInfo;
class TRightsControlList;
} // namespace senvara::organisation

namespace senvara::db {
class TIoTable;
}

namespace senvara::shell {

class TDocumentMan;
struct TPublishedMethod;

// The edit state of a module form, published as "EditStatus".
enum TEditStatus { esNone, esAdd, esAlter };

// Drill-down criteria handed from one cost-analysis form to another: 15 texts, the first three are the
// project's identifier, number and name.
struct TSearchRec {
    std::array<QString, 15> Fields;
};

// Base of every manager that the workspace creates and drives.
class TWorkspaceManager : public QObject {
    Q_OBJECT
public:
    explicit TWorkspaceManager(TDocumentMan &workspace, QObject *parent = nullptr);
    ~TWorkspaceManager() override;
    TDocumentMan &Workspace() const { return m_workspace; }

    // The workspace's one current project (a reference: it changes in place when another project opens).
    virtual void SetProject(senvara::organisation::TProjectInfo *project) { m_project = project; }
    senvara::organisation::TProjectInfo *Project() const { return m_project; }
    // Makes (or brings up to date) the tables the module owns on the program's database. Run for every manager
    // when the program starts on a database, before any form is made: the reports and queries read the tables of
    // modules whose tabs were never opened.
    virtual void EnsureTables() {}
    // Arrival reminders of plans and contracts, after the user opened a project from the project list.
    virtual void ShowArrivalReminder() {}

    // The shared material picker pointed at this manager (nullptr when there is none), and docking it below
    // the manager's form.
    virtual QWidget *CreateResPicker() { return nullptr; }
    virtual void DockResPicker(QWidget *picker) {}

    // Header and detail tables of the manager's document kind for the current project.
    virtual bool OpenDocumentTable() { return false; }
    virtual db::TIoTable *GetDocumentTable() { return nullptr; }
    virtual bool OpenDetailTable() { return false; }
    virtual db::TIoTable *GetDetailTable() { return nullptr; }
    // Shows one document in the manager's form.
    virtual void LocateDocument(const QString &proNo, const QString &recordId, const QString &docNo) {}
    // Material -> quantity of the given project (budgeted or planned, by manager).
    virtual QHash<QString, double> GetQtyMap(const QString &proNo) { return {}; }
    // Stock-in and return managers: the picker of documents to pay, with the payment manager's three published
    // operations (each paired with that manager). Their paid amounts are written by finance's write-back
    // (shell/PaidAmounts.h), not through the module.
    virtual void PickDocument(int kind, const TPublishedMethod &addInLib, const TPublishedMethod &getFormInfo,
                              const TPublishedMethod &calcPayRecInfo)
    {}
    // Labour-cost and other-fee managers: the modal list from which finance picks what it pays; each pick goes
    // to the callback with the payment manager.
    virtual void ShowPaymentPicker(const std::function<void(QObject *picked, QObject *payManager)> &pick,
                                   QObject *payManager)
    {}

private:
    TDocumentMan &m_workspace;
    senvara::organisation::TProjectInfo *m_project = nullptr;
};

// Base of every module form shown in a tab of the workspace.
class TModuleForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int EditStatus READ EditStatusValue)
public:
    explicit TModuleForm(QWidget *parent = nullptr);
    ~TModuleForm() override;

    // Binding, once, right after the form was created: the workspace, then the manager (nullptr for the forms
    // bound to the workspace itself).
    virtual void SetWorkspace(TDocumentMan *workspace) { m_workspace = workspace; }
    virtual void SetManager(TWorkspaceManager *manager) { m_manager = manager; }
    TDocumentMan *Workspace() const { return m_workspace; }
    TWorkspaceManager *Manager() const { return m_manager; }

    // Each time the form's tab becomes the active tab: reload for the current project, reset the edit state,
    // apply the user's rights.
    virtual void ReloadModule() {}
    // The tab opened again while it is the active tab, or the program's window activated again: a form whose list
    // other clients may have changed reads it again when they did (what is being edited is left alone).
    virtual void CatchUpWithOtherSaves() {}
    // Before the tab is closed or left, and before any other module tab opens. A form that is editing asks
    // "数据正在编辑中，是否保存？"; Yes saves (true only when the save left editing), No cancels the edit.
    virtual bool CanCloseModule() { return true; }
    virtual TEditStatus EditStatus() const { return esNone; }
    int EditStatusValue() const { return EditStatus(); }

    // The form's command toolbar dock: moved onto the tab page below the form while the form is in a tab.
    virtual QWidget *ToolbarDock() { return nullptr; }
    // Extra steps some openers take.
    virtual void SetPartyAMat(bool partyA) {}
    virtual void StartSearch(const TSearchRec &search) {}
    // The document line search shown with the conditions another window hands over, and run at once.
    virtual void SearchByConditions(const TSearchInfo &conditions) {}
    // The tracking dialog: follows the document the request names (the workspace has shown the dialog).
    virtual void TrackDocument(const TTrackRequest &request) {}
    // The form's rights lists, for the roles editor.
    virtual void CollectRights(QList<senvara::organisation::TRightsControlList *> &lists) {}
    // A shortcut key pressed while the mouse is over the form, in the window the key went to, with no popup
    // menu or modal dialog open: keyText as the shortcut settings store it ("F2", "Ctrl+S"). A document form
    // asks the workspace which action the key means in its module (TDocumentMan::FindShortCutAction) and
    // presses that control (PressShortCutControl). True when the form used the key.
    virtual bool ShortCutKey(const QString &keyText) { return false; }

private:
    TDocumentMan *m_workspace = nullptr;
    TWorkspaceManager *m_manager = nullptr;
};

using TWorkspaceManagerFactory = std::function<std::unique_ptr<TWorkspaceManager>(TDocumentMan &workspace)>;
using TModuleFormFactory = std::function<std::unique_ptr<TModuleForm>(TDocumentMan &workspace)>;

// A module provides the manager of a slot (the project manager, slot ItemInfo, is the workspace's own) and the
// forms of a class (a class that fills two slots is made twice). A second registration replaces the first. A
// manager may implement the typed interfaces the workspace forwards to (TIntfStockPosting in slot StockCount,
// TIntfReceiptAudit in slot ReceiptAudit).
void RegisterWorkspaceManager(TManagerId slot, TWorkspaceManagerFactory factory);
void UnregisterWorkspaceManager(TManagerId slot);
TWorkspaceManagerFactory RegisteredWorkspaceManager(TManagerId slot);
void RegisterModuleForm(const QString &formClass, TModuleFormFactory factory);
void UnregisterModuleForm(const QString &formClass);
TModuleFormFactory RegisteredModuleForm(const QString &formClass);
// Registered form classes that no form slot names (a misspelt class is never created).
QStringList UnplacedModuleForms();

// ---- the fixed tables of the workspace --------------------------------------------------------------------

// One manager slot, in creation order.
struct TManagerSlot {
    TManagerId slot;
    const char *className;
};
// One form slot, in creation order: the class and the manager slot it is bound to (None: the workspace itself).
struct TFormSlot {
    TFormId slot;
    const char *className;
    TManagerId managerSlot;
};
enum class TReloadKind {
    None,     // the tab's activation reloads nothing
    Document, // the manager's material picker is docked, then the form reloads
    Form      // the form reloads itself
};
// One tab title: the form shown under it, whether its toolbar moves onto the tab page, what activation does,
// and its place in the close question asked of every module (0: never asked).
struct TTitleRow {
    const char *title;
    TFormId formSlot;
    bool toolbar;
    TReloadKind reload;
    int question;
    int partyAFlag; // -1: none; 0 / 1: the opener sets the form's owner-supplied flag first
};
// A document kind of OpenDocument: the form whose tab opens and the manager that locates the document.
struct TDocumentKindRow {
    TDocumentKind kind;
    TFormId formSlot;
    TManagerId managerSlot;
};
// A table service of GetService: the manager, and whether it hands out the detail table.
struct TTableServiceRow {
    TDocumentService number;
    TManagerId managerSlot;
    bool detail;
};

const QList<TManagerSlot> &WorkspaceManagerSlots();
const QList<TFormSlot> &WorkspaceFormSlots();
const QList<TTitleRow> &WorkspaceTitleRows();
const QList<TDocumentKindRow> &WorkspaceDocumentKinds();
const QList<TTableServiceRow> &WorkspaceTableServices();
// The managers that hold the workspace's current project, in the order they receive it.
const QList<TManagerId> &ProjectManagerOrder();
// Default tabs by right: code -> form slot, in the order the rights are tried.
struct TDefaultTabRow {
    const char *right;
    TFormId formSlot;
};
const QList<TDefaultTabRow> &DefaultTabRows();

} // namespace senvara::shell
