#pragma once
// Hubs beside the master-data hub (the project workspace, the finance hub, ...) plug into the application
// builder through a registry of factories: a module library registers its hub's factory at program start and
// the shell never includes the module. The builder creates the registered hubs in their order, hands them the
// database operation and the logged-in user, and routes tabs to them by title.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTabWidget;
class QWidget;
class TAppBuilder;
class TDocForm;
class TIntfDbOp;
class TBasicDataMan;
namespace senvara::organisation {
class TRightsControlList;
class TSysUser;
}

using TFormShownHook = std::function<void(QWidget *form)>;

class TShellHub : public QObject {
    Q_OBJECT
public:
    explicit TShellHub(TAppBuilder &builder, QObject *parent = nullptr) : QObject(parent), m_builder(builder) {}
    ~TShellHub() override = default;

    TAppBuilder &Builder() const { return m_builder; }

    // The finance hub answers true: finance tabs and document kinds 20 to 49 go to it.
    virtual bool IsFinanceHub() const { return false; }
    // After the login: the logged-in user (owned by the master-data hub).
    virtual void SetUser(senvara::organisation::TSysUser *user) {}
    // After the login: every module form is created once and kept hidden.
    virtual void CreateForms() {}
    // Every form goes through the hook immediately before it is shown.
    void SetFormShownHook(TFormShownHook hook) { m_formShown = std::move(hook); }
    void ApplyFormShownHook(QWidget *form) const {
        if (m_formShown && form)
            m_formShown(form);
    }

    // Tabs by title.
    virtual bool HasModule(const QString &title) const { return false; }
    // Docks the module's form into the tab host page of its title and shows it; false when it has none.
    virtual bool OpenModule(const QString &title, TDocForm &host) { return false; }
    // May the module of that title close? (asks while it is editing)
    virtual bool CanCloseModule(const QString &title) { return true; }
    // Undocks the module of that title; a blank title undocks every module.
    virtual void CloseModuleByTitle(const QString &title) {}
    virtual void ReloadModuleByTitle(const QString &title) {}
    // May the tab host switch to the page of that index?
    virtual bool AllowTabChange(QTabWidget *pages, int newIndex) { return true; }

    // The rights lists of the hub's forms, for the rights editor.
    virtual void CollectRights(QList<senvara::organisation::TRightsControlList *> &lists) {}
    // Numbered services (nullptr when the hub has none of that number).
    virtual QObject *GetService(int number) { return nullptr; }

private:
    TAppBuilder &m_builder;
    TFormShownHook m_formShown;
};

using TShellHubFactory = std::function<std::unique_ptr<TShellHub>(TAppBuilder &builder, TIntfDbOp &dbOp)>;

// Registers a hub; hubs are created in ascending order (the workspace before the finance hub). A second
// registration under the same name replaces the first.
void RegisterShellHub(const QString &name, int order, TShellHubFactory factory);
void UnregisterShellHub(const QString &name);
struct TShellHubEntry {
    QString name;
    int order = 0;
    TShellHubFactory factory;
};
QList<TShellHubEntry> RegisteredShellHubs();

// Managers of the master-data hub that live in module libraries (materials, suppliers, depots, flow control,
// ...) register here under their class name; the hub creates them with its other managers.
using TBasicManagerFactory = std::function<QObject *(TBasicDataMan &hub, TIntfDbOp &dbOp)>;
void RegisterBasicManager(const QString &className, TBasicManagerFactory factory);
void UnregisterBasicManager(const QString &className);
QList<QPair<QString, TBasicManagerFactory>> RegisteredBasicManagers();

// Numbered services of the master-data hub provided by module libraries.
using TBasicServiceFn = std::function<QObject *(TBasicDataMan &hub)>;
void RegisterBasicService(int number, TBasicServiceFn fn);
void UnregisterBasicService(int number);
TBasicServiceFn RegisteredBasicService(int number);
