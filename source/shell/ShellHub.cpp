/*
 * Keeps one program-wide list of hub factories, sorted again at each registration and handed out
 * as a copy.
 */
#include "shell/ShellHub.h"

#include <algorithm>

namespace senvara::shell {

namespace {

QList<TShellHubEntry> &Hubs()
{
    // Built on first use, so registrations made during static initialisation find it ready.
    static QList<TShellHubEntry> hubs;
    return hubs;
}

} // namespace

void RegisterShellHub(const QString &name, int order, TShellHubFactory factory)
{
    UnregisterShellHub(name);
    Hubs().append({name, order, std::move(factory)});
    // Stable, so hubs of equal order keep their registration order.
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

} // namespace senvara::shell
