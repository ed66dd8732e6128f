#pragma once
// Hubs beside the master-data hub (the project workspace, the finance hub, ...) plug into the application
// builder through a registry of factories: a module library registers its hub's factory at program start and
// the shell never includes the module. The builder creates the registered hubs in their order, hands them the
// database operation and the logged-in user, and routes tabs to them by title.
#include "DB/Engine/IoTable.h"
#include "platform/data/DataSet.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QTabWidget;
class QWidget;
namespace senvara::organisation {
class TRightsControlList;
class TSysUser;
} // namespace senvara::organisation

namespace senvara::db {
class TIntfDbOp;
}

namespace senvara::shell {

class TAppBuilder;
class TDocForm;
class TBasicDataMan;

using TFormShownHook = std::function<void(QWidget *form)>;

// Numbered services answer with a QVariant: an object (QObject *), a table (TIoTable *), a dataset
// (TDataSet *) or a quantity map (material -> quantity). An invalid QVariant: nothing of that number.
using TQtyMap = QHash<QString, double>;
template <class T>
T *ServiceObject(const QVariant &service)
{
    if constexpr (std::is_base_of_v<QObject, T>)
        return qobject_cast<T *>(service.value<QObject *>());
    else
        return service.value<T *>();
}

// A published method of a manager, found by name: the object and the method's name. Call it with Invoke.
struct TPublishedMethod {
    QPointer<QObject> object;
    QByteArray name;
    bool IsValid() const { return !object.isNull() && !name.isEmpty(); }
    // Calls the method on the main thread (direct call); false when it could not be called.
    template <class... Args>
    bool Invoke(Args &&...args) const
    {
        return IsValid() && QMetaObject::invokeMethod(object.data(), name.constData(), Qt::DirectConnection,
                                                      std::forward<Args>(args)...);
    }
};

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
    // After the login: the forms the hub needs from the start (module forms are made when first opened).
    virtual void CreateForms() {}
    // Makes (or brings up to date) the tables the hub's modules own; the builder runs it once the user has logged
    // in, before any form is made.
    virtual void EnsureTables() {}
    // Every form goes through the hook immediately before it is shown.
    void SetFormShownHook(TFormShownHook hook) { m_formShown = std::move(hook); }
    void ApplyFormShownHook(QWidget *form) const
    {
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
    // May the tab host leave the page of that title for the page of that index?
    virtual bool AllowTabChange(const QString &leavingTitle, int newIndex) { return true; }
    // Finance: the default tabs of the rights after a project was opened, and locating one of its documents.
    virtual void OpenDefaultTabs(const QString &rights) {}
    virtual void LocateDocument(int kind, const QString &recordId, const QString &docNo) {}

    // The rights lists of the hub's forms, for the rights editor.
    virtual void CollectRights(QList<senvara::organisation::TRightsControlList *> &lists) {}
    // Numbered services (invalid when the hub has none of that number).
    virtual QVariant GetService(int number) { return {}; }

private:
    TAppBuilder &m_builder;
    TFormShownHook m_formShown;
};

using TShellHubFactory = std::function<std::unique_ptr<TShellHub>(TAppBuilder &builder, db::TIntfDbOp &dbOp)>;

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

} // namespace senvara::shell

Q_DECLARE_METATYPE(senvara::db::TIoTable *)
Q_DECLARE_METATYPE(senvara::platform::TDataSet *)
