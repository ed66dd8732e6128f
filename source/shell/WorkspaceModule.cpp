/*
 * Keeps three registries that modules fill and the workspace reads: manager factories by slot,
 * form factories by class name, and table functions by class name. Registering only stores a
 * function, and lookups hand back a copy for the caller to run.
 */
#include "shell/WorkspaceModule.h"

#include "shell/ModuleTables.h"

#include <QHash>
#include <map>

namespace senvara::shell {

// The workspace is held by reference, so it must outlive the manager.
TWorkspaceManager::TWorkspaceManager(TDocumentMan &workspace, QObject *parent) : QObject(parent), m_workspace(workspace)
{}

TWorkspaceManager::~TWorkspaceManager() = default;

TModuleForm::TModuleForm(QWidget *parent) : QWidget(parent) {}

TModuleForm::~TModuleForm() = default;

namespace {

// A function-local static is built on first use, so a module may register during its own static
// initialisation, whatever the order.
std::map<TManagerId, TWorkspaceManagerFactory> &ManagerFactories()
{
    static std::map<TManagerId, TWorkspaceManagerFactory> factories;
    return factories;
}

QHash<QString, TModuleFormFactory> &FormFactories()
{
    static QHash<QString, TModuleFormFactory> factories;
    return factories;
}

QHash<QString, TModuleTablesFn> &TableMakers()
{
    static QHash<QString, TModuleTablesFn> makers;
    return makers;
}

} // namespace

void RegisterWorkspaceManager(TManagerId slot, TWorkspaceManagerFactory factory)
{
    ManagerFactories()[slot] = std::move(factory);
}

void UnregisterWorkspaceManager(TManagerId slot)
{
    ManagerFactories().erase(slot);
}

// An unknown slot yields an empty function. Test the result before calling it, as calling an empty
// std::function throws.
TWorkspaceManagerFactory RegisteredWorkspaceManager(TManagerId slot)
{
    const auto it = ManagerFactories().find(slot);
    return it == ManagerFactories().end() ? TWorkspaceManagerFactory() : it->second;
}

void RegisterModuleForm(const QString &formClass, TModuleFormFactory factory)
{
    FormFactories().insert(formClass, std::move(factory));
}

void UnregisterModuleForm(const QString &formClass)
{
    FormFactories().remove(formClass);
}

TModuleFormFactory RegisteredModuleForm(const QString &formClass)
{
    return FormFactories().value(formClass);
}

void RegisterModuleTables(const QString &formClass, TModuleTablesFn fn)
{
    TableMakers().insert(formClass, std::move(fn));
}

void UnregisterModuleTables(const QString &formClass)
{
    TableMakers().remove(formClass);
}

// Sorted by class name because QHash has no stable order; this way the functions come in the same
// sequence on every run.
QList<TModuleTablesFn> RegisteredModuleTables()
{
    QStringList classes = TableMakers().keys();
    classes.sort();
    QList<TModuleTablesFn> makers;
    for (const QString &formClass : classes)
        makers << TableMakers().value(formClass);
    return makers;
}

// Compares each registered class with the class names in WorkspaceFormSlots, including case, and
// sorts the leftovers for a repeatable result.
QStringList UnplacedModuleForms()
{
    QStringList unplaced;
    for (auto it = FormFactories().cbegin(); it != FormFactories().cend(); ++it) {
        bool placed = false;
        for (const TFormSlot &slot : WorkspaceFormSlots())
            placed = placed || it.key() == QLatin1String(slot.className);
        if (!placed)
            unplaced << it.key();
    }
    unplaced.sort();
    return unplaced;
}

} // namespace senvara::shell
