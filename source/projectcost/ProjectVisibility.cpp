/*
 * Turns a user into the set of project numbers settlement lists for them, ready for ProjectShown.
 */
#include "projectcost/ProjectVisibility.h"

#include "basedata/organisation/OrganisationTables.h"
#include "settlement/CostAnalysisMan.h"

namespace senvara::projectcost {

std::optional<QSet<QString>> VisibleProjectNumbers(db::TIntfDbOp *db, const organisation::TSysUser *user)
{
    settlement::TProjectViewer viewer;
    if (user) {
        viewer.UserName = user->SysUserName;
        viewer.Rights = user->Permission;
    }
    const std::optional<QStringList> numbers = settlement::ListedProjectNumbers(db, viewer);
    // No list means no restriction; an empty list is different and hides every project.
    if (!numbers)
        return std::nullopt;
    return QSet<QString>(numbers->cbegin(), numbers->cend());
}

} // namespace senvara::projectcost
