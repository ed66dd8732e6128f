#include "projectcost/ProjectCostModule.h"

#include "shell/WorkspaceModule.h"

namespace senvara::projectcost {

using namespace senvara::shell;

void RegisterModule()
{
}

void UnregisterModule()
{
}

} // namespace senvara::projectcost
