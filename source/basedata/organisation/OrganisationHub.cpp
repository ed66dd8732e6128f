#include "OrganisationHub.h"

#include "RightsControl.h"

namespace senvara::organisation {

void TOrganisationHub::CollectRights(QList<TRightsControlList *> &lists)
{
    CollectAllRights(lists);
}

} // namespace senvara::organisation
