#include "finance/FinanceModule.h"

#include "shell/ShellHub.h"

namespace senvara::finance {

using namespace senvara::shell;

void RegisterModule()
{
}

void UnregisterModule()
{
}

} // namespace senvara::finance
