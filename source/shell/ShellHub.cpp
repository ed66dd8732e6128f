#include "shell/ShellHub.h"

#include <QHash>
#include <algorithm>

namespace senvara::shell {

namespace {

QList<TShellHubEntry> &Hubs()
{
    static QList<TShellHubEntry> hubs;
    return hubs;
}

QList<QPair<QString, TBasicManagerFactory>> &Managers()
{
    static QList<QPair<QString, TBasicManagerFactory>> managers;
    return managers;
}

QHash<int, TBasicServiceFn> &Services()
{
    static QHash<int, TBasicServiceFn> services;
    return services;
}

} // namespace

void RegisterShellHub(const QString &name, int order, TShellHubFactory factory)
{
    UnregisterShellHub(name);
    Hubs().append({name, order, std::move(factory)});
    std::stable_sort(Hubs().begin(), Hubs().end(),
                     [](const TShellHubEntry &a, const TShellHubEntry &b) { return a.order < b.order; });
}

void UnregisterShellHub(const QString &name)
{
    Hubs().removeIf([&](const TShellHubEntry &e) { return e.name == name; });
}

QList<TShellHubEntry> RegisteredShellHubs()
{
    return Hubs();
}

void RegisterBasicManager(const QString &className, TBasicManagerFactory factory)
{
    UnregisterBasicManager(className);
    Managers().append({className, std::move(factory)});
}

void UnregisterBasicManager(const QString &className)
{
    Managers().removeIf([&](const QPair<QString, TBasicManagerFactory> &e) { return e.first == className; });
}

QList<QPair<QString, TBasicManagerFactory>> RegisteredBasicManagers()
{
    return Managers();
}

void RegisterBasicService(int number, TBasicServiceFn fn)
{
    Services().insert(number, std::move(fn));
}

void UnregisterBasicService(int number)
{
    Services().remove(number);
}

TBasicServiceFn RegisteredBasicService(int number)
{
    return Services().value(number);
}

} // namespace senvara::shell
