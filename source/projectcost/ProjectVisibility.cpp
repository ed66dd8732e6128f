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
    if (settlement::SeesAllProjects(viewer))
        return std::nullopt;
    const QStringList numbers = settlement::CostProjectNumbers(settlement::CostProjects(db, {}, viewer));
    return QSet<QString>(numbers.cbegin(), numbers.cend());
}

} // namespace senvara::projectcost
