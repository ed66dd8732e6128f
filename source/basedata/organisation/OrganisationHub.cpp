/*
 * Supplies the default rights collection for hubs, passing the request on to CollectAllRights.
 */
#include "basedata/organisation/OrganisationHub.h"

#include "basedata/organisation/RightsControl.h"

namespace senvara::organisation {

void TOrganisationHub::CollectRights(QList<TRightsControlList *> &lists)
{
    CollectAllRights(lists);
}

} // namespace senvara::organisation
