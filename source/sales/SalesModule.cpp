#include "sales/SalesModule.h"

namespace senvara::sales {

void RegisterModule()
{
}

void UnregisterModule()
{
}

} // namespace senvara::sales
