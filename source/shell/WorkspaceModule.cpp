#include "shell/WorkspaceModule.h"

#include <QHash>

namespace senvara::shell {

TWorkspaceManager::TWorkspaceManager(TDocumentMan &workspace, QObject *parent) : QObject(parent), m_workspace(workspace)
{}

TWorkspaceManager::~TWorkspaceManager() = default;

TModuleForm::TModuleForm(QWidget *parent) : QWidget(parent) {}

TModuleForm::~TModuleForm() = default;

namespace {

QHash<int, TWorkspaceManagerFactory> &ManagerFactories()
{
    static QHash<int, TWorkspaceManagerFactory> factories;
    return factories;
}

QHash<QString, TModuleFormFactory> &FormFactories()
{
    static QHash<QString, TModuleFormFactory> factories;
    return factories;
}

} // namespace

void RegisterWorkspaceManager(int slot, TWorkspaceManagerFactory factory)
{
    ManagerFactories().insert(slot, std::move(factory));
}

void UnregisterWorkspaceManager(int slot)
{
    ManagerFactories().remove(slot);
}

TWorkspaceManagerFactory RegisteredWorkspaceManager(int slot)
{
    return ManagerFactories().value(slot);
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

} // namespace senvara::shell
