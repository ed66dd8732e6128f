/*
 * Keeps one factory per pane kind in a map shared by all callers; looking up an unregistered kind
 * gives an empty factory, which must be tested before it is called.
 */
#include "basedata/materials/MaterialPanes.h"

#include <map>

namespace senvara::materials {

namespace {

std::map<TResPaneKind, TResPaneFactory> &Registry()
{
    // Built on first use, so registering during static initialization works too.
    static std::map<TResPaneKind, TResPaneFactory> registry;
    return registry;
}

} // namespace

void RegisterResPane(TResPaneKind kind, TResPaneFactory factory)
{
    Registry()[kind] = std::move(factory);
}

void UnregisterResPane(TResPaneKind kind)
{
    Registry().erase(kind);
}

TResPaneFactory RegisteredResPane(TResPaneKind kind)
{
    const auto it = Registry().find(kind);
    return it == Registry().end() ? TResPaneFactory() : it->second;
}

} // namespace senvara::materials
