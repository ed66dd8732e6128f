#include "reports/summary/SummaryModule.h"

namespace senvara::rptsum {

void RegisterModule()
{
}

void UnregisterModule()
{
}

} // namespace senvara::rptsum
